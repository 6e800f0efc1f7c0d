/*
 * Exercises the commands that put directories, files, dropped paths and made-up items into a
 * document's tree. Each test starts with a fresh temporary folder, a scripted host and an empty
 * document that reports to that host. A test queues the host's answers to rename questions first,
 * then runs a command, and last reads back the return value, the child names, the fields of the
 * new items and the questions the host recorded. File sizes tell which source folder an item came
 * from, and the modified flag shows whether a command changed the document.
 */
#include "core/AddContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/DiskContent.h"
#include "platform/Clock.h"
#include "tests/core/TreeHelpers.h"
#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"

namespace {

using testing_support::ChildNamed;
using testing_support::ChildNames;
using testing_support::CHostEvent;
using testing_support::CScriptedHost;
using Names = std::vector<std::string>;

// one/    a.txt (1 byte), b.txt        two/   a.txt (2 bytes), b.txt
// data/   sub/deeper/, flat/d.txt      empty/
class AddContent : public ::testing::Test {
protected:
    // The fatal check comes first so that nothing is created when the temporary folder could not
    // be made. Files in "one" hold one byte and those in "two" hold two, which later lets a size
    // of 1 or 2 name the source.
    void SetUp() override
    {
        ASSERT_TRUE(dir.Valid());
        std::filesystem::create_directories(dir / "data/sub/deeper");
        std::filesystem::create_directories(dir / "data/flat");
        std::filesystem::create_directories(dir / "one");
        std::filesystem::create_directories(dir / "two");
        std::filesystem::create_directories(dir / "empty");
        dir.Write("one/a.txt", "1");
        dir.Write("one/b.txt", "1");
        dir.Write("two/a.txt", "22");
        dir.Write("two/b.txt", "22");
        dir.Write("data/flat/d.txt", "d");
    }
    core::CDiscTreeX& Tree() { return doc.Tree(); }
    const core::CDiscItem& Child(std::string_view name) { return *Tree().GetItem(ChildNamed(Tree(), 0, name)); }
    // The host's record is never cleared within a test, so this counts every question since the
    // test began, over all documents that share the host.
    std::vector<CHostEvent> Renames() const { return host.Of(CHostEvent::Kind::Rename); }

    CTempDir dir;
    CScriptedHost host;
    // Built from the host, so it must stay declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    core::CDocumentX doc{host};
    const Names both{"a.txt", "b.txt"};
};

// An added directory is not read at once. It has no children yet, and its scan state only notes
// whether the disk directory holds subdirectories: "data/sub" holds "deeper", while "data/flat"
// holds just a file.
TEST_F(AddContent, DirectoryEntersUnreadWithItsSubdirectoryNote)
{
    struct Case {
        const char* path;
        const char* source;
        std::int8_t scanState;
    };
    for (const Case c : {Case{"data/sub/", "data/sub", core::kUnreadWithSubdirs}, Case{"data/flat", "data/flat", core::kUnread}}) {
        // A new document for each case makes the root's first child the item just added. It also
        // lets the modified flag be checked from its initial state.
        core::CDocumentX fresh(host);
        EXPECT_TRUE(core::AddDirectory(fresh, dir / c.path)) << c.path;
        const core::CDiscItem& added = *fresh.Tree().GetItem(fresh.Tree().GetItem(0)->firstChild);
        EXPECT_EQ(added.scanState, c.scanState) << c.path;
        EXPECT_EQ(added.firstChild, 0u) << c.path;
        EXPECT_EQ(added.SourcePath(), dir / c.source);
        EXPECT_TRUE(fresh.IsModified());
    }
    // A file or a missing path is not a directory: nothing changes.
    for (const char* path : {"one/a.txt", "missing"}) {
        EXPECT_FALSE(core::AddDirectory(doc, dir / path)) << path;
        EXPECT_EQ(Tree().GetItem(0)->firstChild, 0u);
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(AddContent, DirectoryContentsBecomeChildrenOfTheCurrentDirectory)
{
    EXPECT_FALSE(core::AddDirectoryContents(doc, dir / "empty"));
    EXPECT_FALSE(core::AddDirectoryContents(doc, dir / "missing"));
    EXPECT_FALSE(doc.IsModified());

    core::CDiscItem in = testing_support::DirRecord("in");
    // The target is whatever currentDir names, here a directory put straight into the tree. The
    // entries of "data" land in it directly, with no "data" item between.
    doc.currentDir = Tree().Insert(0, in, false);
    EXPECT_TRUE(core::AddDirectoryContents(doc, dir / "data/"));
    EXPECT_EQ(ChildNames(Tree(), doc.currentDir), (Names{"flat", "sub"}));
    EXPECT_EQ(Tree().GetItem(ChildNamed(Tree(), doc.currentDir, "sub"))->scanState, core::kUnreadWithSubdirs);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(AddContent, NamesakeFromAnotherFolderAsksForTheSecond)
{
    ASSERT_TRUE(core::AddFiles(doc, dir / "one", Names{"a.txt"}));
    // Answer 0 takes the typed name, with the blanks around it removed. The question carries the
    // newcomer's path first and the path of the existing item second.
    host.renames.push_back({0, " c.txt "});
    ASSERT_TRUE(core::AddFiles(doc, dir / "two/", Names{"a.txt"}));
    const auto asked = Renames();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "a.txt");
    EXPECT_EQ(asked[0].args, (Names{dir / "two/a.txt", dir / "one/a.txt"}));
    EXPECT_EQ(ChildNames(Tree(), 0), (Names{"a.txt", "c.txt"}));
    // Two bytes prove that the renamed item is the one from "two", so the item that was there
    // first kept its name.
    EXPECT_EQ(Child("c.txt").size, 2u);
}

TEST_F(AddContent, AllWithReplaceReplacesLaterNamesakesWithoutAsking)
{
    ASSERT_TRUE(core::AddFiles(doc, dir / "one", both));
    // Answer 3 replaces this namesake and the later ones of the same command, so the clash on
    // "b.txt" is settled without a second question.
    host.renames.push_back({3, ""});
    ASSERT_TRUE(core::AddFiles(doc, dir / "two", both));
    EXPECT_EQ(Renames().size(), 1u);
    EXPECT_EQ(ChildNames(Tree(), 0), both);
    EXPECT_EQ(Child("a.txt").size, 2u);
    EXPECT_EQ(Child("b.txt").size, 2u);

    // The next command starts asking again; replacing only this one asks for the other.
    host.renames.push_back({-3, ""});
    // Answers are used in the order of the file list: -3 replaces "a.txt" with the one-byte file,
    // then -2 skips "b.txt", which keeps its two bytes. With the one question from before, the
    // total becomes three.
    host.renames.push_back({-2, ""});
    ASSERT_TRUE(core::AddFiles(doc, dir / "one", both));
    EXPECT_EQ(Renames().size(), 3u);
    EXPECT_EQ(Child("a.txt").size, 1u);
    EXPECT_EQ(Child("b.txt").size, 2u);
    EXPECT_TRUE(Tree().CheckInvariants());
}

TEST_F(AddContent, RenamingToAnotherExistingNameAsksAgain)
{
    ASSERT_TRUE(core::AddFiles(doc, dir / "one", both));
    // Names are compared without regard to ASCII case, so "B.TXT" meets "b.txt". The second
    // question shows the typed name and the source of the item it now clashes with, no longer that
    // of "a.txt".
    host.renames.push_back({0, "B.TXT"});
    host.renames.push_back({0, "c.txt"});
    ASSERT_TRUE(core::AddFiles(doc, dir / "two", Names{"a.txt"}));
    const auto asked = Renames();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, "B.TXT");
    EXPECT_EQ(asked[1].args[1], dir / "one/b.txt");
    EXPECT_EQ(ChildNames(Tree(), 0), (Names{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(AddContent, AddingIntoAnEmptyDirectoryNeverAsks)
{
    // Checked once, before the first file: the list's own names do not meet each other.
    ASSERT_TRUE(core::AddFiles(doc, dir / "one", Names{"a.txt", "a.txt", "gone.txt"}));
    // "gone.txt" does not exist on disk. It is left out, yet the command still succeeds because of
    // the others.
    EXPECT_EQ(ChildNames(Tree(), 0), (Names{"a.txt", "a.txt"}));
    core::CDocumentX other(host);
    ASSERT_TRUE(core::AddEmptyDirectory(other, "x"));
    ASSERT_TRUE(core::AddEmptyDirectory(other, "x"));  // the first one is now a namesake
    // Both documents report to one host: adding to the first asked nothing, and the second "x"
    // asked once. No answer was queued for it, and the call still returned true.
    EXPECT_EQ(Renames().size(), 1u);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(AddContent, DroppingTheSameFileTwiceGivesTwoItems)
{
    // One drop may mix files, directories and paths that do not exist. The missing one is passed
    // over and the directory enters unread, as with AddDirectory.
    const Names dropped{dir / "one/a.txt", dir / "two/a.txt", dir / "one/a.txt", dir / "missing", dir / "data/sub"};
    EXPECT_TRUE(core::AddDropped(doc, dropped));
    EXPECT_EQ(ChildNames(Tree(), 0), (Names{"a.txt", "a.txt", "a.txt", "sub"}));
    EXPECT_EQ(Renames().size(), 0u);
    EXPECT_EQ(Child("sub").scanState, core::kUnreadWithSubdirs);
    EXPECT_EQ(Child("sub").firstChild, 0u);
    EXPECT_FALSE(core::AddDropped(doc, Names{}));
}

// Paths as typed or handed over relative to the working directory are stored full and worked out
// by their text: the project is read again from anywhere, and "." or ".." never become names.
TEST_F(AddContent, EveryWayInStoresFullSourcePaths)
{
    // The old directory is noted when this object is made, so it must come before the change
    // below. Its destructor is needed because the ASSERT in the loop can leave the test early, and
    // it runs before the fixture's temporary folder is destroyed.
    struct CWorkingDirectory {  // put back however the test ends
        std::filesystem::path before = std::filesystem::current_path();
        ~CWorkingDirectory() { std::filesystem::current_path(before); }
    } restore;
    std::filesystem::current_path(dir / "data");
    const std::string here = std::filesystem::current_path().native();  // as the system names it
    // The parent of the working directory, cut at the last slash: "/t/data" gives "/t".
    const std::string base = here.substr(0, here.rfind('/'));
    struct Case {
        const char* name;
        std::function<bool(core::CDocumentX&)> add;
        const char* item;    // the child of the root to look at
        std::string source;  // its stored source path
    };
    // Each case reaches its source by an indirect path. In the first, "./sub/deeper/../" goes into
    // "deeper" and back out, which leaves "sub"; in the last, the ".." steps above the root stay
    // at the root.
    const Case cases[] = {
        {"directory", [](auto& d) { return core::AddDirectory(d, "./sub/deeper/../"); }, "sub", here + "/sub"},
        {"the working directory", [](auto& d) { return core::AddDirectory(d, "."); }, "data", here},
        {"files", [](auto& d) { return core::AddFiles(d, "..//one/.", Names{"a.txt"}); }, "a.txt", base + "/one/a.txt"},
        {"contents", [](auto& d) { return core::AddDirectoryContents(d, "../two"); }, "b.txt", base + "/two/b.txt"},
        {"dropped", [](auto& d) { return core::AddDropped(d, Names{"flat/./d.txt"}); }, "d.txt", here + "/flat/d.txt"},
        {"above the root", [&](auto& d) { return core::AddDirectory(d, "/../.." + base + "/empty"); }, "empty",
         base + "/empty"},
    };
    for (const Case& c : cases) {
        core::CDocumentX fresh(host);
        EXPECT_TRUE(c.add(fresh)) << c.name;
        const std::uint32_t item = ChildNamed(fresh.Tree(), 0, c.item);
        // Index 0 is the root and here means that no such child was found. Stopping keeps the
        // root's own source from being compared by mistake.
        ASSERT_NE(item, 0u) << c.name << ": " << testing::PrintToString(ChildNames(fresh.Tree(), 0));
        EXPECT_EQ(fresh.Tree().GetItem(item)->SourcePath(), c.source) << c.name;
    }
    // An empty path stays empty and does not turn into the working directory. Repeated and
    // trailing slashes go, except for the lone slash of the root.
    EXPECT_EQ(core::FullSourcePath(""), "");
    EXPECT_EQ(core::FullSourcePath("/"), "/");
    EXPECT_EQ(core::FullSourcePath("/a/../.."), "/");
    EXPECT_EQ(core::FullSourcePath("//a//b/"), "/a/b");
}

TEST_F(AddContent, MadeUpItemsHaveNoSourceAndAreDatedNow)
{
    // 62 ASCII bytes and a two-byte character: the cut must not split it.
    const std::string longName = std::string(62, 'n') + "\xD6\xD0";
    // The time is taken on both sides of the calls, so the test also holds when the minute or the
    // year changes between them.
    const platform::CLocalTime before = platform::LocalNow();
    ASSERT_TRUE(core::AddEmptyDirectory(doc, longName));
    ASSERT_TRUE(core::AddEmptyFile(doc, "f.bin", 123456));
    const platform::CLocalTime after = platform::LocalNow();

    const core::CDiscItem& folder = Child(std::string(62, 'n'));
    EXPECT_EQ(folder.dirCounter, 1);
    // There is nothing on disk to read for a made-up directory, so it counts as read from the
    // start.
    EXPECT_EQ(folder.scanState, core::kRead);
    EXPECT_EQ(folder.size, 0u);
    EXPECT_TRUE(folder.SourcePath().empty());
    EXPECT_TRUE(folder.dateTime[0] == before.year - 1900 || folder.dateTime[0] == after.year - 1900);
    EXPECT_TRUE(folder.dateTime[4] == before.minute || folder.dateTime[4] == after.minute);

    const core::CDiscItem& file = Child("f.bin");
    EXPECT_EQ(file.dirCounter, 0);
    EXPECT_EQ(file.scanState, 0);
    EXPECT_EQ(file.size, 123456u);
    EXPECT_TRUE(file.SourcePath().empty());
    // A directory's counter starts at 1 and rises with each direct subdirectory. The new folder
    // makes it 2, and the file adds nothing.
    EXPECT_EQ(Tree().GetItem(0)->dirCounter, 2);
    EXPECT_TRUE(doc.IsModified());
}

}  // namespace
