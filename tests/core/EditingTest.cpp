/*
 * Checks the edits made to a tree: moving items, renaming them, turning the root's edited text
 * into a label, and bringing records up to date with the disk. Moves and renames work on trees
 * built in memory, where a moved item keeps its slot, so slots taken beforehand still serve
 * afterwards. Name conflicts go to a scripted host: host.renames holds the answers, conflictPolicy
 * on the tree a standing one, and the event list shows how often the host was asked. The update
 * tests scan a temporary directory, change it behind the tree and count what the updater notices.
 */
#include "core/Editing.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/DiskContent.h"
#include "tests/core/TreeHelpers.h"
#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"

namespace {

using core::CDiscTreeX;
using testing_support::ChildNamed;
using testing_support::ChildNames;
using testing_support::CHostEvent;
using testing_support::CScriptedHost;
using testing_support::DirRecord;
using testing_support::FileRecord;

// root/  A/ (B/ (C/, c.txt), a.txt)  D/ (d.txt)  f.txt
class Moving : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = Dir(0, "A");
        b = Dir(a, "B");
        c = Dir(b, "C");
        File(b, "c.txt");
        File(a, "a.txt");
        d = Dir(0, "D");
        File(d, "d.txt");
        f = File(0, "f.txt");
    }
    std::uint32_t Dir(std::uint32_t parent, const char* name)
    {
        auto r = DirRecord(name);
        return tree.Insert(parent, r, false);
    }
    std::uint32_t File(std::uint32_t parent, const char* name, std::uint32_t size = 1)
    {
        auto r = FileRecord(name, size);
        return tree.Insert(parent, r, false);
    }

    // Declared before the tree, which is built on it: members are constructed in this order and
    // destroyed in reverse, so the host outlives the tree.
    CScriptedHost host;
    CDiscTreeX tree{host};
    // Slots of the items made in SetUp. Slot 0 is the root, so 0 as a parent means the top level.
    std::uint32_t a = 0, b = 0, c = 0, d = 0, f = 0;
};

TEST_F(Moving, ValidTargetsAreDirectoriesOutsideTheItemAndNotItsParent)
{
    // A target at or below the item would cut the subtree off from the root and close it into a
    // ring: with A moved into C, the parents would run C, B, A, C. The present parent is refused
    // because nothing would change.
    const struct {
        const char* what;
        std::uint32_t item, target;
        bool valid;
    } cases[] = {
        {"onto itself", a, a, false},
        {"onto its parent", b, a, false},
        {"onto its child", a, b, false},
        {"deep inside its subtree", a, c, false},
        {"a file onto the root, its parent", f, 0, false},
        {"onto a file", a, f, false},
        {"the root", 0, d, false},
        {"up to its grandparent", c, a, true},
        {"up to the root", b, 0, true},
        {"across", b, d, true},
        {"a file into a directory", f, c, true},
    };
    for (const auto& t : cases)
        EXPECT_EQ(core::IsValidMoveTarget(tree, t.item, t.target), t.valid) << t.what;
    // MoveItem makes the check itself, so a caller that did not ask first still cannot break the
    // tree.
    EXPECT_FALSE(core::MoveItem(tree, a, c));
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST_F(Moving, SubtreeMovesWholeWithCountersAndIndex)
{
    const auto dirs = tree.DirectoryCount(), files = tree.FileCount();
    const auto rootCounter = tree.GetItem(0)->dirCounter, dCounter = tree.GetItem(d)->dirCounter;
    // C lies two levels below the moved item. Its handle is set to see that the move clears
    // handles inside the subtree, not just on A.
    tree.GetItem(c)->viewHandle = 7;
    ASSERT_TRUE(core::MoveItem(tree, a, d));
    EXPECT_EQ(tree.GetItem(a)->parent, d);
    EXPECT_EQ(ChildNames(tree, d), (std::vector<std::string>{"A", "d.txt"}));
    EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{"D", "f.txt"}));
    EXPECT_EQ(ChildNamed(tree, a, "B"), b);
    EXPECT_EQ(ChildNamed(tree, b, "C"), c);
    EXPECT_EQ(tree.GetItem(c)->viewHandle, 0u);
    EXPECT_EQ(tree.DirectoryCount(), dirs);
    EXPECT_EQ(tree.FileCount(), files);
    // Just the old and the new parent change, by one each, since the counter covers direct
    // subdirectories. B and C move along inside A, and the totals of the tree stay the same.
    EXPECT_EQ(tree.GetItem(0)->dirCounter, rootCounter - 1);
    EXPECT_EQ(tree.GetItem(d)->dirCounter, dCounter + 1);
    std::string problem;
    EXPECT_TRUE(tree.CheckInvariants(&problem)) << problem;
    EXPECT_TRUE(host.events.empty());
}

TEST_F(Moving, NamesakeInTheTargetGoesThroughTheQuestion)
{
    // D gets its own "a" with a subtree; moving A there meets it.
    const auto namesake = Dir(d, "a");
    File(Dir(namesake, "deep"), "x.txt");
    // The refusal comes first because it leaves the tree as it was, so the replacing answer can be
    // tried on the same items.
    for (const int answer : {-2, -3}) {
        host.events.clear();
        host.renames = {{answer, ""}};
        const bool moved = core::MoveItems(tree, std::vector<std::uint32_t>{a}, d) == 1;
        EXPECT_EQ(host.Count(CHostEvent::Kind::Rename), 1u);
        if (answer == -2) {
            EXPECT_FALSE(moved);
            EXPECT_EQ(tree.GetItem(a)->parent, 0u);
            continue;
        }
        ASSERT_TRUE(moved);
        EXPECT_EQ(ChildNames(tree, d), (std::vector<std::string>{"A", "d.txt"}));
        EXPECT_EQ(ChildNamed(tree, a, "B"), b);  // the moved subtree is intact
        EXPECT_EQ(tree.DirectoryCount(), 5);      // root, A, B, C, D: a and deep are gone
        // x.txt went with the replaced directory; a.txt, c.txt, d.txt and f.txt are left. Names
        // meet regardless of letter case, which is why A could replace a.
        EXPECT_EQ(tree.FileCount(), 4);
    }
    std::string problem;
    EXPECT_TRUE(tree.CheckInvariants(&problem)) << problem;
}

TEST_F(Moving, RenameAnswerGivesTheMovedItemTheEnteredName)
{
    Dir(d, "B");
    // Answer 0 gives a new name, and the blanks around it are cut: "  B2 " arrives as "B2". The B
    // already in the target keeps its name.
    host.renames = {{0, "  B2 "}};
    ASSERT_TRUE(core::MoveItems(tree, std::vector<std::uint32_t>{b}, d));
    EXPECT_EQ(ChildNames(tree, d), (std::vector<std::string>{"B", "B2", "d.txt"}));
    EXPECT_EQ(tree.GetItem(b)->longName, 1);
    EXPECT_TRUE(tree.CheckInvariants());
}

// One command moves D and then A/B into the root's new namesake "d": replacing it with D removes
// its subtree. A B inside that namesake, moved second, is gone by then and must not be linked
// back from its free slot; the B outside moves as asked.
TEST_F(Moving, ItemsRemovedByAnEarlierReplaceAreNotMoved)
{
    const auto target = Dir(0, "T");
    const auto namesake = Dir(target, "d");
    const auto inside = Dir(namesake, "inner");
    host.renames = {{3, ""}};  // replace all
    const std::vector<std::uint32_t> items{d, inside, b};
    // Three items were asked for and two moved; the one removed along with the replaced namesake
    // is not counted.
    EXPECT_EQ(core::MoveItems(tree, items, target), 2u);
    EXPECT_EQ(host.Count(CHostEvent::Kind::Rename), 1u);
    EXPECT_EQ(ChildNames(tree, target), (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(ChildNamed(tree, b, "C"), c);
    // The slot number outlives its item. A list of slots taken before a command can still hold it,
    // so the check has to refuse a slot that is no longer in use.
    EXPECT_FALSE(core::IsValidMoveTarget(tree, inside, 0));
    std::string problem;
    EXPECT_TRUE(tree.CheckInvariants(&problem)) << problem;
}

// Moving A/B/A up to the root meets A, which holds the moved item: replacing it would remove the
// item being moved. Replace, asked or as a standing policy, leaves everything where it was.
TEST(MovingUp, ReplaceNeverRemovesAnAncestorOfTheMovedItem)
{
    // With policy 0 the host is asked and answers replace; with 3 the replacement is settled
    // without a question. Both have to be refused.
    for (const int policy : {0, 3}) {
        CScriptedHost host;
        CDiscTreeX tree(host);
        auto ra = DirRecord("A"), rb = DirRecord("B"), inner = DirRecord("a"), file = FileRecord("keep.txt");
        const auto outer = tree.Insert(0, ra, false);
        const auto mid = tree.Insert(outer, rb, false);
        const auto item = tree.Insert(mid, inner, false);
        tree.Insert(item, file, false);
        // The target is valid as such: the root is a directory and not the item's parent. The
        // refusal below therefore comes from the name conflict and not from this check.
        ASSERT_TRUE(core::IsValidMoveTarget(tree, item, 0));
        tree.conflictPolicy = policy;
        host.renames = {{-3, ""}};
        EXPECT_FALSE(core::MoveItem(tree, item, 0)) << policy;
        EXPECT_EQ(tree.GetItem(item)->parent, mid);
        EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{"A"}));
        EXPECT_EQ(tree.DirectoryCount(), 4);
        EXPECT_EQ(tree.FileCount(), 1);
        EXPECT_TRUE(tree.CheckInvariants());

        // Renamed in the question, it moves; a name that meets the ancestor again is asked again.
        tree.conflictPolicy = 0;
        // The assignment also drops an answer that the refused move may have left unused. "A"
        // meets the outer directory again and brings the second question, which "up" settles.
        host.renames = {{0, "A"}, {0, "up"}};
        host.events.clear();
        EXPECT_TRUE(core::MoveItem(tree, item, 0));
        EXPECT_EQ(host.Count(CHostEvent::Kind::Rename), 2u);
        EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{"A", "up"}));
        EXPECT_EQ(ChildNames(tree, item), (std::vector<std::string>{"keep.txt"}));
        EXPECT_TRUE(tree.CheckInvariants());
    }
}

TEST(Renaming, NonRootItemsRenameWhenTheTextDiffersByteForByte)
{
    CScriptedHost host;
    CDiscTreeX tree(host);
    auto r = FileRecord("Read.me"), other = FileRecord("other");
    const auto item = tree.Insert(0, r, false);
    tree.Insert(0, other, false);
    EXPECT_FALSE(core::RenameItem(tree, item, "Read.me"));
    EXPECT_TRUE(core::RenameItem(tree, item, "READ.ME"));  // case only: the item is no conflict of its own
    EXPECT_EQ(tree.GetItem(item)->Name(), "READ.ME");
    tree.conflictPolicy = 3;  // a standing "replace all" of an earlier command settles nothing here
    EXPECT_FALSE(core::RenameItem(tree, item, "Other"));
    // The order ignores letter case: "other" stands before "READ.ME", where a comparison of bytes
    // would put the capital R first.
    EXPECT_EQ(ChildNames(tree, 0), (std::vector<std::string>{"other", "READ.ME"}));
    EXPECT_FALSE(core::RenameItem(tree, 0, "root"));
    EXPECT_FALSE(core::RenameItem(tree, item, ""));  // an edit left empty keeps the name
    EXPECT_EQ(tree.GetItem(item)->Name(), "READ.ME");
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST(Renaming, RootLabelEditKeepsTheLabelWithoutItsDriveSuffix)
{
    // Trailing blanks go first, then a "(X:)" at the end if the text is longer than those 4 bytes,
    // then the blanks before it: "Data (X:)   " gives "Data (X:)", then "Data". What is left is
    // compared with the present label without regard to case, so "BACKUP (X:)" on "Backup" changes
    // nothing and is refused.
    const struct {
        const char* text;
        const char* label;
        const char* result;  // nullptr: refused
    } cases[] = {
        {"Backup (X:)", "Data", "Backup"},
        {"backup", "Backup", nullptr},
        {"BACKUP (X:)", "Backup", nullptr},
        {"Data   ", "Old", "Data"},
        {"Data (X:)   ", "", "Data"},
        {"Data  (Q:)", "", "Data"},
        {"(X:)", "", "(X:)"},       // not longer than 4 bytes: no suffix to cut
        {"a(X:)", "", "a"},
        {"Data (X:", "", "Data (X:"},
        {"   ", "Data", ""},
        {"", "", nullptr},
    };
    for (const auto& t : cases) {
        const auto result = core::LabelFromRootEdit(t.text, t.label);
        // An empty result and no result differ: three blanks over "Data" clear the label, while an
        // empty text over an empty label is refused as no change.
        if (t.result == nullptr)
            EXPECT_FALSE(result) << t.text;
        else
            EXPECT_EQ(result.value_or("<refused>"), t.result) << t.text;
    }
}

// data/ a.txt (3 bytes), b.txt (2 bytes), sub/ (c.txt), unread/ (u.txt)
class Updating : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.Valid());
        std::filesystem::create_directories(dir / "data/sub");
        std::filesystem::create_directories(dir / "data/unread");
        dir.Write("data/a.txt", "abc");
        dir.Write("data/b.txt", "bb");
        dir.Write("data/sub/c.txt", "c");
        dir.Write("data/unread/u.txt", "u");
        // Set after the last write, because creating an entry changes its directory's time. With
        // one fixed time in the past, a later change shows however fast the test runs.
        for (const char* name : {"data/a.txt", "data/b.txt", "data/sub/c.txt", "data/sub", "data/unread/u.txt", "data/unread"})
            Touch(name, 1000000000);
        core::ScanDirectory(tree, 0, dir / "data", false);
        core::ScanDirectory(tree, Item("sub"), dir / "data/sub", false);
        // unread/ is left unscanned on purpose; the tests rely on the updater passing over what it
        // holds.
        ASSERT_EQ(tree.GetItem(Item("unread"))->scanState, core::kUnread);
    }
    void Touch(const char* name, time_t when)
    {
        // utimes takes the access time first and the modification time second; both get the same
        // value.
        const timeval times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimes((dir / name).c_str(), times), 0);
    }
    // Looks the name up anew each time and gives 0 once the item has gone, so it also serves to
    // test for removal. It finds direct children of the root only.
    std::uint32_t Item(const char* name) const { return ChildNamed(tree, 0, name); }

    CTempDir dir;
    CScriptedHost host;
    CDiscTreeX tree{host};
};

TEST_F(Updating, CountsEachChangeAndRemovesWhatIsGone)
{
    core::CUpdater updater(tree);
    EXPECT_EQ(updater.Update(0, true), 0u);

    dir.Write("data/a.txt", "abcdef");  // grew and was touched: 2
    Touch("data/a.txt", 1100000000);
    Touch("data/sub", 1100000000);      // a directory's own time: 1
    std::filesystem::remove(dir / "data/sub/c.txt");  // gone: 1
    dir.Write("data/unread/u.txt", "changed, but its directory is unread");
    const auto b = Item("b.txt");
    // The date is copied out, as a pointer into the record would show whatever the update wrote
    // there.
    const std::vector<std::uint8_t> bDate(tree.GetItem(b)->dateTime, tree.GetItem(b)->dateTime + 6);

    // 2 for a.txt, 1 for the time of sub and 1 for c.txt make 4. Removing c.txt changes the time
    // of sub once more, but that is still one difference from the record. u.txt has no record to
    // compare.
    EXPECT_EQ(updater.Update(0, true), 4u);
    EXPECT_EQ(tree.GetItem(Item("a.txt"))->size, 6u);
    EXPECT_TRUE(ChildNames(tree, Item("sub")).empty());
    EXPECT_EQ(tree.GetItem(Item("unread"))->scanState, core::kUnread);
    EXPECT_EQ(tree.GetItem(Item("unread"))->firstChild, 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(tree.GetItem(b)->dateTime, tree.GetItem(b)->dateTime + 6), bDate);
    // The update stored what it found, so a second run over the same disk has nothing left to
    // count.
    EXPECT_EQ(updater.Update(0, true), 0u);

    // Without restart the counts add up; a whole directory gone counts once.
    std::filesystem::remove_all(dir / "data/sub");
    dir.Write("data/b.txt", "b");
    Touch("data/b.txt", 1000000000);  // the size alone changed
    // Just the item given is looked at: sub/ has gone from the disk by now but is not counted yet.
    EXPECT_EQ(updater.Update(Item("b.txt"), true), 1u);
    // Passing false goes on from the 1 of the call before, and the missing directory adds 1.
    EXPECT_EQ(updater.Update(Item("sub"), false), 2u);
    EXPECT_EQ(Item("sub"), 0u);
    EXPECT_TRUE(tree.CheckInvariants());
    EXPECT_TRUE(host.events.empty());
}

TEST_F(Updating, FileGrownTo4GiBIsRefusedAndKeepsItsRecord)
{
    // 4 GiB is 4294967296, one more than 32 bits can hold. The ull makes the shift run in 64 bits.
    std::filesystem::resize_file(dir / "data/b.txt", 4ull << 30);
    Touch("data/b.txt", 1100000000);
    // A copy of the whole record, compared byte for byte at the end: neither the new size nor the
    // new time may be taken over when the file is refused.
    const core::CDiscItem before = *tree.GetItem(Item("b.txt"));
    core::CUpdater updater(tree);
    EXPECT_EQ(updater.Update(0, true), 0u);
    const auto errors = host.Of(CHostEvent::Kind::FileError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.cause, platform::FileErrorCause::FileTooLarge);
    EXPECT_EQ(errors[0].error.path, dir / "data/b.txt");
    EXPECT_EQ(std::memcmp(&before, tree.GetItem(Item("b.txt")), sizeof before), 0);
}

TEST_F(Updating, MadeUpItemsAndAnAbortedGateChangeNothing)
{
    auto made = FileRecord("made.txt", 10);
    const auto item = tree.Insert(0, made, false);
    std::filesystem::remove(dir / "data/a.txt");
    core::CJobGate gate;
    gate.Abort();
    // The aborted gate stops this updater before it looks at anything, so a.txt keeps its record
    // although the file has gone.
    core::CUpdater stopped(tree, &gate);
    EXPECT_EQ(stopped.Update(0, true), 0u);
    EXPECT_NE(Item("a.txt"), 0u);
    core::CUpdater updater(tree);
    // The 1 is a.txt. The item made in memory has no file behind it, and that must not be taken
    // for a file that has gone.
    EXPECT_EQ(updater.Update(0, true), 1u);
    EXPECT_EQ(tree.GetItem(item)->size, 10u);
    EXPECT_EQ(Item("a.txt"), 0u);
}

}  // namespace
