/*
 * Checks how a disc tree is filled from real directories: scanning one directory into it, probing
 * a single path, and the walks that date or empty a branch and read its directories on the way.
 * The fixture lays out files in a temporary directory; the tests scan them into a tree whose
 * questions and messages go to a scripted host, then compare the records with the events the host
 * kept. A scan adds one level and leaves subdirectories unread; a later walk reads those from
 * their source paths. The last test walks on a second thread, so its order of promises and gate
 * calls matters.
 */
#include "core/DiskContent.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "platform/CodePage.h"
#include "tests/core/TreeHelpers.h"
#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"

namespace {

using core::CDiscTreeX;
using testing_support::ChildNamed;
using testing_support::ChildNames;
using testing_support::CHostEvent;
using testing_support::CScriptedHost;

// data/            a.txt (3 bytes), b.bin (5000 bytes), sub/ (holds deeper/ and c.txt), flat/ (d.txt)
class DiskContent : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing is scanned from a
        // directory that could not be made.
        ASSERT_TRUE(dir.Valid());
        std::filesystem::create_directories(dir / "data/sub/deeper");
        std::filesystem::create_directories(dir / "data/flat");
        dir.Write("data/a.txt", "abc");
        // 5000 bytes lie above the 1 KiB cap of the emptying test and the 3 bytes of a.txt below
        // it, so one size is cut and the other stays.
        dir.Write("data/b.bin", std::string(5000, 'b'));
        dir.Write("data/sub/c.txt", "cc");
        dir.Write("data/sub/deeper/e.txt", "eeeee");
        dir.Write("data/flat/d.txt", "d");
    }
    std::string Data() const { return dir / "data"; }

    CTempDir dir;
    CScriptedHost host;
};

// Twins of one name on the disk (GBK bytes beside the UTF-8 name) are namesakes: the one whose
// name is a stand-in goes through the rename question; renamed, each keeps its own file.
TEST_F(DiskContent, CodePageTwinsGoThroughTheRenameQuestion)
{
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt", gb = "\xD6\xD0\xCE\xC4.txt";
    std::filesystem::create_directories(dir / "twins");
    dir.Write("twins/" + utf8, "from utf8");
    dir.Write("twins/" + gb, "from gbk");
    dir.Write("twins/z.txt", "z");
    for (const bool rename : {true, false}) {
        host.events.clear();
        CDiscTreeX tree(host);
        // The scripted answer is used up in the first round. In the second the question is still
        // asked but finds no answer, and the twin is left out.
        if (rename)
            host.renames = {{0, "other.txt"}};
        // The result is 3 in both rounds, although the second adds two items: a skipped namesake
        // still counts as an entry.
        EXPECT_EQ(core::ScanDirectory(tree, 0, dir / "twins", false), 3u);
        const auto questions = host.Of(CHostEvent::Kind::Rename);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, gb);
        if (!rename) {  // skipped
            EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{"z.txt", gb}));
            continue;
        }
        EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{"other.txt", "z.txt", gb}));
        for (const auto& [name, content] : {std::pair{std::string("other.txt"), "from gbk"}, std::pair{gb, "from utf8"}}) {
            // NativePath turns the record's path into the one to open. Reading the content shows
            // that each item points at its own twin and that the rename did not swap the two
            // sources.
            std::ifstream in(platform::NativePath(tree.GetItem(ChildNamed(tree, 0, name))->SourcePath()));
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << name;
        }
    }
}

// Three names that meet once shortened, beside a plain name that the first shortened form would
// repeat: each takes a numbered form, nobody is asked, the host hears of each; a second scan
// into the same directory numbers on past the names already there.
TEST_F(DiskContent, LongNamesThatMeetTakeNumberedForms)
{
    // 70 letters and "1.txt" make 75 bytes. Cut to 63 with the extension kept, all three names
    // would become 59 letters and ".txt", the name of the plain file below. A numbered form gives
    // up two more letters: 57 + 2 for "~1" + 4 for ".txt" is 63 again.
    const std::string stem(70, 'a');
    std::filesystem::create_directories(dir / "long");
    for (const char* tail : {"1.txt", "2.txt", "3.txt"})
        dir.Write("long/" + stem + tail, tail);
    dir.Write("long/" + std::string(59, 'a') + ".txt", "plain");
    CDiscTreeX tree(host);
    std::uint32_t shortened = 0;
    EXPECT_EQ(core::ScanDirectory(tree, 0, dir / "long", false, &shortened), 4u);
    EXPECT_EQ(shortened, 3u);
    EXPECT_EQ(host.Count(CHostEvent::Kind::Rename), 0u);
    const std::string a57(57, 'a');
    EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{std::string(59, 'a') + ".txt", a57 + "~1.txt",
                                                             a57 + "~2.txt", a57 + "~3.txt"}));
    const auto told = host.Of(CHostEvent::Kind::NameShortened);
    ASSERT_EQ(told.size(), 3u);
    // The test does not fix which file gets which number. Three different contents in the set show
    // that no two items share a source.
    std::set<std::string> contents;
    for (const auto& t : told) {
        const auto index = ChildNamed(tree, 0, t.text);
        // ChildNamed gives 0 when nothing matches, which is also the root's slot, so a miss has to
        // stop the test before the slot is used.
        ASSERT_NE(index, 0u) << t.text;
        EXPECT_EQ(tree.GetItem(index)->SourcePath(), t.args[0]);
        // The full name is the last component of the source path, so the letters cut from the
        // item's own name are not lost.
        EXPECT_EQ(core::FullName(tree, index), platform::NameOfComponent(t.args[0].substr(t.args[0].rfind('/') + 1)));
        std::ifstream in(t.args[0]);
        contents.insert(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    EXPECT_EQ(contents, (std::set<std::string>{"1.txt", "2.txt", "3.txt"}));
    // The plain one and a renamed one keep their own names as full names.
    EXPECT_EQ(core::FullName(tree, ChildNamed(tree, 0, std::string(59, 'a') + ".txt")), std::string(59, 'a') + ".txt");
    EXPECT_TRUE(tree.Rename(ChildNamed(tree, 0, a57 + "~3.txt"), "renamed.txt"));
    EXPECT_EQ(core::FullName(tree, ChildNamed(tree, 0, "renamed.txt")), "renamed.txt");

    EXPECT_EQ(core::ScanDirectory(tree, 0, dir / "long", true, &shortened), 4u);
    // The second scan sets the counter anew: it reads 3 again, not 6.
    EXPECT_EQ(shortened, 3u);
    EXPECT_EQ(host.Count(CHostEvent::Kind::Rename), 1u);  // only the plain name is a namesake
    for (const char* numbered : {"~3.txt", "~4.txt", "~5.txt"})  // ~3 is free again after the rename
        EXPECT_NE(ChildNamed(tree, 0, a57 + numbered), 0u) << numbered;
    EXPECT_TRUE(tree.CheckInvariants());
}

// A path longer than a record's field is refused by name and as too long, unless the tree keeps
// such paths beside its records (a batch build); removing the item drops it.
TEST_F(DiskContent, LongSourcePathsAreKeptBesideTheRecordOnlyWhereAsked)
{
    std::string deep = dir / "d";
    // Each turn adds 21 bytes, so the path ends up between 300 and 320 bytes while every added
    // component stays short. It is the path that is too long here, not a name.
    while (deep.size() < 300)
        deep += "/" + std::string(20, 'x');
    std::filesystem::create_directories(deep);
    // Write takes a path relative to the temporary directory, so that prefix and the slash after
    // it are cut off.
    dir.Write(deep.substr(dir.Path().size() + 1) + "/f.txt", "far");
    // Scanning the parent makes the overlong directory the one entry found, so the count is 1 or 0
    // depending on whether its path can be kept.
    const std::string parent = deep.substr(0, deep.rfind('/'));
    for (const bool keep : {false, true}) {
        host.events.clear();
        CDiscTreeX tree(host);
        tree.keepsLongPaths = keep;
        EXPECT_EQ(core::ScanDirectory(tree, 0, parent, false), keep ? 1u : 0u);
        const auto errors = host.Of(CHostEvent::Kind::FileError);
        if (!keep) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].error.cause, platform::FileErrorCause::PathTooLong);
            EXPECT_EQ(errors[0].error.path, deep);
            EXPECT_EQ(tree.GetItem(0)->firstChild, 0u);
            continue;
        }
        EXPECT_TRUE(errors.empty());
        const auto index = tree.GetItem(0)->firstChild;
        ASSERT_NE(index, 0u);
        // The record's own field stays empty for a long path. Code that needs the source has to
        // ask SourcePathOf, or it would take the item for one without a source.
        EXPECT_TRUE(tree.GetItem(index)->SourcePath().empty());
        EXPECT_EQ(tree.SourcePathOf(index), deep);
        EXPECT_EQ(core::ScanDirectory(tree, index, tree.SourcePathOf(index), false), 1u);
        const auto file = tree.GetItem(index)->firstChild;
        EXPECT_EQ(tree.SourcePathOf(file), deep + "/f.txt");
        // One entry for the directory and one for the file in it; removing the directory takes the
        // file along, so both must go.
        EXPECT_EQ(tree.LongSourcePaths().size(), 2u);
        tree.Remove(index, true);
        EXPECT_TRUE(tree.LongSourcePaths().empty());
    }
}

// The record goes in with just its source path and comes back with the name and read state found
// on the disk. The probe looks one level down: sub/ holds deeper/ and is marked as having
// subdirectories, flat/ holds a file and is not.
TEST_F(DiskContent, FillFromDiskProbesDirectories)
{
    struct Case {
        const char* path;
        core::FillResult result;
        std::int8_t scanState;
    };
    const Case cases[] = {
        {"data/sub", core::FillResult::Directory, core::kUnreadWithSubdirs},
        {"data/flat", core::FillResult::Directory, core::kUnread},
        {"data/a.txt", core::FillResult::File, 0},
        {"data/missing", core::FillResult::Missing, 0},
    };
    for (const auto& c : cases) {
        core::CDiscItem r{};
        r.SetSourcePath(dir / c.path);
        EXPECT_EQ(core::FillFromDisk(r, host), c.result) << c.path;
        // Nothing was found to fill the record from, so its other fields are not checked.
        if (c.result == core::FillResult::Missing)
            continue;
        EXPECT_EQ(r.scanState, c.scanState) << c.path;
        EXPECT_EQ(r.SourcePath(), dir / c.path);
        EXPECT_EQ(r.Name(), std::filesystem::path(c.path).filename().string());
    }
}

TEST_F(DiskContent, ScanDirectoryAddsEntriesUnreadInNameOrder)
{
    CDiscTreeX tree(host);
    EXPECT_EQ(core::ScanDirectory(tree, 0, Data(), false), 4u);
    EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{"a.txt", "b.bin", "flat", "sub"}));
    const auto sub = ChildNamed(tree, 0, "sub");
    EXPECT_EQ(tree.GetItem(sub)->scanState, core::kUnreadWithSubdirs);
    EXPECT_EQ(tree.GetItem(sub)->firstChild, 0u);
    EXPECT_EQ(tree.GetItem(ChildNamed(tree, 0, "b.bin"))->size, 5000u);
    // The counter stands one above the number of directories directly below: flat and sub give 3.
    // What lies deeper does not add to it.
    EXPECT_EQ(tree.GetItem(0)->dirCounter, 3);
    EXPECT_TRUE(tree.CheckInvariants());

    // A second scan of the same directory, with the conflict check, asks for every namesake.
    host.renames = {{2, ""}};
    // All four names meet, but the one answer of 2 settles the whole scan, so the host is asked
    // once and the file count stays 2. The result is still 4, since skipped entries count.
    EXPECT_EQ(core::ScanDirectory(tree, 0, Data(), true), 4u);
    EXPECT_EQ(tree.FileCount(), 2);
    EXPECT_EQ(host.Count(CHostEvent::Kind::Rename), 1u);
}

TEST_F(DiskContent, ScanOfAnUnlistableDirectoryAddsNothingButMarksItRead)
{
    CDiscTreeX tree(host);
    auto d = testing_support::DirRecord("gone");
    d.scanState = core::kUnread;
    const auto index = tree.Insert(0, d, false);
    EXPECT_EQ(core::ScanDirectory(tree, index, dir / "nothing-here", false), 0u);
    // The state changes even though nothing could be listed, so code that reads whatever is not
    // yet kRead does not try this directory again.
    EXPECT_EQ(tree.GetItem(index)->scanState, core::kRead);
    EXPECT_EQ(tree.GetItem(index)->firstChild, 0u);
}

TEST_F(DiskContent, SetDatesReadsUnreadDirectoriesAndDatesEverything)
{
    CDiscTreeX tree(host);
    core::ScanDirectory(tree, 0, Data(), false);
    const std::uint8_t date[6] = {100, 1, 2, 3, 4, 5};
    tree.SetDates(0, date, true, nullptr);
    const auto sub = ChildNamed(tree, 0, "sub");
    const auto deeper = ChildNamed(tree, sub, "deeper");
    // Without this stop a miss would go on as slot 0, and the next lookup would search the root
    // instead.
    ASSERT_NE(deeper, 0u);
    const auto e = ChildNamed(tree, deeper, "e.txt");
    ASSERT_NE(e, 0u);
    for (auto index : {0u, sub, deeper, e, ChildNamed(tree, 0, "a.txt")})
        EXPECT_EQ(std::memcmp(tree.GetItem(index)->dateTime, date, 6), 0) << index;
    EXPECT_EQ(tree.GetItem(sub)->scanState, core::kRead);
    // Each disk directory read announced itself once.
    std::vector<std::string> read;
    for (const auto& ev : host.Of(CHostEvent::Kind::Status)) {
        EXPECT_EQ(ev.id, 1555u);
        read.push_back(ev.text);
    }
    // The test does not depend on the order in which the walk reads directories, so the paths are
    // sorted before they are compared. data/ itself is not among them, as the test scanned it
    // directly before the walk.
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{dir / "data/flat", dir / "data/sub", dir / "data/sub/deeper"}));
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST_F(DiskContent, SetDatesStopsAtAnAbortedGate)
{
    CDiscTreeX tree(host);
    core::ScanDirectory(tree, 0, Data(), false);
    core::CJobGate gate;
    // The gate is aborted before the walk starts, so not even the item it starts from is dated and
    // sub/ is not read.
    gate.Abort();
    const std::uint8_t date[6] = {100, 1, 2, 3, 4, 5};
    tree.SetDates(0, date, true, &gate);
    EXPECT_NE(tree.GetItem(0)->dateTime[0], 100);
    EXPECT_EQ(tree.GetItem(ChildNamed(tree, 0, "sub"))->scanState, core::kUnreadWithSubdirs);
}

TEST_F(DiskContent, EmptyFilesDropsSourcesAndCapsSizes)
{
    CDiscTreeX tree(host);
    core::ScanDirectory(tree, 0, Data(), false);
    // c.txt has no record before this call. The walk has to read sub/ first, or the file would
    // come in later with its source and full size.
    tree.EmptyFiles(0, 1, nullptr);  // 1 KiB
    const auto b = ChildNamed(tree, 0, "b.bin");
    // The cap lowers sizes and never raises them: 5000 becomes 1024, while the 3 bytes of a.txt
    // stay 3.
    EXPECT_EQ(tree.GetItem(b)->size, 1024u);
    EXPECT_TRUE(tree.GetItem(b)->SourcePath().empty());
    EXPECT_EQ(tree.GetItem(ChildNamed(tree, 0, "a.txt"))->size, 3u);
    const auto sub = ChildNamed(tree, 0, "sub");
    const auto c = ChildNamed(tree, sub, "c.txt");
    ASSERT_NE(c, 0u);
    EXPECT_TRUE(tree.GetItem(c)->SourcePath().empty());
    EXPECT_EQ(tree.GetItem(c)->size, 2u);
    EXPECT_FALSE(tree.GetItem(sub)->SourcePath().empty());  // directories keep where they came from
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST_F(DiskContent, DirectoryLinkedToItselfIsNotReadForever)
{
    // The target is relative to the directory holding the link, so data/sub/up leads back to
    // data/, where sub/up is found again, and so on without end.
    std::filesystem::create_directory_symlink("..", dir / "data/sub/up");
    CDiscTreeX tree(host);
    core::ScanDirectory(tree, 0, Data(), false);
    const std::uint8_t date[6] = {100, 1, 2, 3, 4, 5};
    tree.SetDates(0, date, true, nullptr);
    // The real directories are four: the root, flat, sub and deeper. The bound leaves open how
    // often the link is followed, as long as the walk ends.
    EXPECT_LT(tree.DirectoryCount(), 20);
    EXPECT_TRUE(tree.CheckInvariants());
}

// A host that lets the test pause the walk from its own thread once the walk starts reading the
// first subdirectory of big/, and counts the subdirectories it started to read.
class CPausingHost : public CScriptedHost {
public:
    // Counted up on the walking thread and read by the test while that thread still runs, hence
    // atomic.
    std::atomic<int> subdirectoriesRead{0};
    // Set by the walk and awaited by the test; paused goes the other way. A promise can be set
    // just once, so each run needs a new host.
    std::promise<void> reached;
    std::promise<void> paused;

    void ShowStatus(host::Status which, std::string_view text) override
    {
        // With a slash on both sides the text matches top/big/s100 but not top/big, so reading big
        // itself neither counts nor stops the walk.
        if (which != host::Status::Processing || text.find("/big/") == std::string_view::npos)
            return;
        // fetch_add gives the value before the addition, so the first call alone enters. A second
        // set_value or get_future would throw.
        if (subdirectoriesRead.fetch_add(1) == 0) {
            reached.set_value();
            paused.get_future().wait();
        }
    }
};

// A pause (or the cancel question) holds a walk between the entries of one directory, not only
// between the commands' items; an abort then stops it, leaving each directory it read whole.
TEST_F(DiskContent, APausedGateHoldsTheWalkInsideOneDirectory)
{
    constexpr int kSubdirectories = 40;
    for (int i = 0; i < kSubdirectories; ++i) {
        const std::string sub = "top/big/s" + std::to_string(100 + i);
        std::filesystem::create_directories(dir / sub);
        dir.Write(sub + "/f.txt", "ffff");
    }
    const std::uint8_t date[6] = {101, 2, 3, 4, 5, 6};
    const struct {
        const char* what;
        // Whether the children of big are in the tree before the walk starts, or the walk has to
        // read big itself first. The gate must hold it either way.
        bool bigRead;
        bool empty;
        bool abort;
    } cases[] = {
        {"dates, big read", true, false, false},  {"dates, big unread", false, false, false},
        {"empty, big read", true, true, false},   {"empty, big unread", false, true, false},
        {"dates, aborted", true, false, true},    {"empty, aborted", false, true, true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        CPausingHost pausing;
        CDiscTreeX tree(pausing);
        core::ScanDirectory(tree, 0, dir / "top", false);
        const auto big = ChildNamed(tree, 0, "big");
        ASSERT_NE(big, 0u);
        if (t.bigRead)
            core::ScanDirectory(tree, big, dir / "top/big", false);
        core::CJobGate gate;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            if (t.empty)
                tree.EmptyFiles(big, 0, &gate);
            else
                tree.SetDates(big, date, true, &gate);
            done = true;
        });
        // The order matters: wait until the walk is blocked inside its first subdirectory, pause
        // the gate, then let the walk go. Released before the pause, it could start further
        // subdirectories and the count below would vary.
        pausing.reached.get_future().wait();
        gate.Pause();
        pausing.paused.set_value();
        // Held: no further subdirectory is started while paused.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(pausing.subdirectoriesRead.load(), 1);
        EXPECT_FALSE(done.load());
        // The abort comes while the walk is held, so it has to wake it as well; otherwise the join
        // would wait forever.
        if (t.abort)
            gate.Abort();
        else
            gate.Resume();
        worker.join();
        EXPECT_TRUE(tree.CheckInvariants());
        // All 40 entries are there even after an abort, also where the walk itself read big: a
        // directory is read whole or not at all.
        ASSERT_EQ(ChildNames(tree, big).size(), std::size_t{kSubdirectories});
        int read = 0;
        for (std::uint32_t s = tree.GetItem(big)->firstChild; s != 0; s = tree.GetItem(s)->nextSibling) {
            if (tree.GetItem(s)->scanState != core::kRead)
                continue;
            ++read;
            const auto f = ChildNamed(tree, s, "f.txt");
            ASSERT_NE(f, 0u);  // a directory marked read holds what the disk gave
            // The abort may fall before or after the file itself was changed, so its size and date
            // are left unchecked.
            if (t.abort)
                continue;
            if (t.empty)
                EXPECT_EQ(tree.GetItem(f)->size, 0u);
            else
                EXPECT_EQ(std::memcmp(tree.GetItem(f)->dateTime, date, 6), 0);
        }
        // An aborted walk still finishes the subdirectory it had started, which makes 1; the other
        // 39 stay unread.
        EXPECT_EQ(read, t.abort ? 1 : kSubdirectories);
        EXPECT_EQ(pausing.subdirectoriesRead.load(), t.abort ? 1 : kSubdirectories);
    }
}

}  // namespace
