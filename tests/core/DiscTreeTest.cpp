/*
 * Exercises the disc tree, a pool of item records linked by index, and the functions that turn
 * disk entries and names into such records. Index 0 is the root and also ends a sibling or free
 * chain; unused slots wait in a chain that begins at FreeHead. The tests fill a tree through
 * Insert, let a scripted host answer name conflicts from a queue set beforehand, and then check
 * order, counters, slot use and CheckInvariants. The last tests need no tree: they cover the
 * limits of a record and the shortening of long names.
 */
#include "core/DiscTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DirectoryList.h"
#include "platform/FileError.h"
#include "tests/core/TreeHelpers.h"
#include "tests/support/ScriptedHost.h"

namespace {

using core::CDiscItem;
using core::CDiscTreeE;
using core::CDiscTreeX;
using testing_support::ChildNames;
using testing_support::CHostEvent;
using testing_support::CScriptedHost;
using testing_support::DirRecord;
using testing_support::FileRecord;

std::vector<std::string> Names(std::initializer_list<const char*> list)
{
    return {list.begin(), list.end()};
}

TEST(DiscTree, ResetMakesALoneRoot)
{
    CScriptedHost host;
    CDiscTreeX x(host);
    CDiscTreeE e(host);
    // The casts give the list one element type, the shared base. Both kinds of tree must start
    // alike, apart from the root's scan state checked after the loop.
    for (const core::CDiscTree* tree : {static_cast<core::CDiscTree*>(&x), static_cast<core::CDiscTree*>(&e)}) {
        EXPECT_EQ(tree->Capacity(), 2000u);
        EXPECT_EQ(tree->DirectoryCount(), 1);
        EXPECT_EQ(tree->FileCount(), 0);
        EXPECT_EQ(tree->FreeHead(), 1u);
        EXPECT_EQ(tree->GetItem(0)->firstChild, 0u);
        // An empty directory starts at 68 bytes, the same figure that the sector sums in
        // DirectorySizeFollowsSectorBoundaries begin with.
        EXPECT_EQ(tree->GetItem(0)->size, 68u);
        EXPECT_EQ(tree->GetItem(0)->dirCounter, 1);
        // Slot 1999 is the last of the 2000, so its link ends the free chain with 0. Index 2000 is
        // one past the pool and gives a null pointer.
        EXPECT_EQ(tree->GetItem(1999)->nextSibling, 0u);
        EXPECT_EQ(tree->GetItem(2000), nullptr);
        std::string problem;
        EXPECT_TRUE(tree->CheckInvariants(&problem)) << problem;
    }
    EXPECT_EQ(x.GetItem(0)->scanState, core::kRead);
    EXPECT_EQ(e.GetItem(0)->scanState, core::kUnread);
}

TEST(DiscTree, InsertKeepsNameOrderWithNewAfterEqual)
{
    CScriptedHost host;
    CDiscTreeX tree(host);
    // "A" comes before "a" and is equal to it once folded, so the result must keep that order of
    // arrival. "B10" comes before "b1", yet must end up behind it, because a prefix sorts first.
    for (const char* n : {"b", "A", "a", "B10", "b1", "_", "~"}) {
        auto r = FileRecord(n);
        EXPECT_NE(tree.Insert(0, r, false), 0u);
    }
    // '_' (0x5F) sorts before the folded letters (0x61..), '~' after them.
    EXPECT_EQ(ChildNames(tree, 0), Names({"_", "A", "a", "b", "b1", "B10", "~"}));
    EXPECT_EQ(tree.FileCount(), 7);
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST(DiscTree, CompareNamesFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(core::CompareNames("ABC", "abc"), 0);
    EXPECT_LT(core::CompareNames("ab", "abc"), 0);
    // These two bytes differ by 0x20, just as ASCII letters of different case do, but they lie
    // outside ASCII and must stay distinct.
    EXPECT_NE(core::CompareNames("\xC0", "\xE0"), 0);
    EXPECT_LT(core::CompareNames("Z", "\x80"), 0);      // bytes compare unsigned
}

// The keyed sort agrees with a stable sort by CompareNames, ties kept in their given order: names
// that agree in their first eight or sixteen bytes (folded or not), prefixes, bytes above 0x7F and
// given orders already sorted and shuffled.
TEST(DiscTree, NameOrderIsTheStableOrderOfCompareNames)
{
    std::vector<std::string> pool = {"", "a", "A", "ab", "abcdefgh", "ABCDEFGH", "abcdefghi", "abcdefghI",
                                     "abcdefgh\x80", "abcdefg", "Z", "_", "\x80", "\xE0\xC0", "b10", "B1",
                                     "player24113.htm", "PLAYER24113.HTM", "player24113.ht", "player24113.htmx",
                                     "player24113.htm2", "player24187.htm", "abcdefghijklmnopq", "abcdefghijklmnop"};
    // A fixed seed repeats the same lists on every run, so the round number printed on a failure
    // is enough to find the case again.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string_view> names;
        // Lengths run from 0 to 49, which includes the empty list and the single name. Every third
        // round sorts its names beforehand.
        const int n = round % 50;
        for (int i = 0; i < n; ++i)
            names.push_back(pool[random() % pool.size()]);
        if (round % 3 == 1)
            std::stable_sort(names.begin(), names.end(),
                             [](auto a, auto b) { return core::CompareNames(a, b) < 0; });
        // The result is a list of positions, not of names: entry k tells which given name comes
        // k-th. Starting from 0, 1, 2 and so on, the stable sort keeps equal names in their given
        // order.
        std::vector<std::uint32_t> expected(names.size());
        for (std::uint32_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](auto a, auto b) { return core::CompareNames(names[a], names[b]) < 0; });
        ASSERT_EQ(core::NameOrder(names), expected) << round;
    }
}

TEST(DiscTree, RemoveReturnsSlotsAndTheDirectoryIsReusedFirst)
{
    CScriptedHost host;
    CDiscTreeX tree(host);
    auto d = DirRecord("dir");
    const auto dir = tree.Insert(0, d, false);
    auto sub = DirRecord("sub");
    const auto subIndex = tree.Insert(dir, sub, false);
    for (const char* n : {"x", "y"}) {
        auto f = FileRecord(n, 5);
        tree.Insert(subIndex, f, false);
    }
    auto keep = FileRecord("keep");
    tree.Insert(0, keep, false);
    EXPECT_EQ(tree.GetItem(0)->dirCounter, 2);
    // Removing "dir" takes "sub", "x" and "y" with it. Three directories become one, the root, and
    // three files become one, "keep".
    EXPECT_EQ(tree.Remove(dir, true), 1);
    EXPECT_EQ(tree.DirectoryCount(), 1);
    EXPECT_EQ(tree.FileCount(), 1);
    EXPECT_EQ(tree.GetItem(0)->dirCounter, 1);
    EXPECT_EQ(ChildNames(tree, 0), Names({"keep"}));
    // The removed directory's own slot is at the head of the free chain, ahead of those of its
    // descendants, and the next Insert takes the head.
    EXPECT_EQ(tree.FreeHead(), dir);
    auto again = FileRecord("again");
    EXPECT_EQ(tree.Insert(0, again, false), dir);
    std::string problem;
    EXPECT_TRUE(tree.CheckInvariants(&problem)) << problem;
    EXPECT_EQ(tree.Remove(0, true), 0);  // the root stays
    EXPECT_EQ(tree.DirectoryCount(), 1);
}

TEST(DiscTree, FullPoolGrowsByExactlyOneThousand)
{
    CScriptedHost host;
    CDiscTreeX tree(host);
    // The root holds slot 0, so a fresh pool hands out 1 to 1999 in rising order.
    for (int i = 1; i < 2000; ++i) {
        auto r = FileRecord("f" + std::to_string(i));
        ASSERT_EQ(tree.Insert(0, r, false), static_cast<std::uint32_t>(i));
    }
    // A free head of 0 means that the pool is full. It does not grow yet: growth waits for the
    // insert that needs a slot.
    EXPECT_EQ(tree.FreeHead(), 0u);
    EXPECT_EQ(host.Count(CHostEvent::Kind::PoolGrown), 0u);
    auto r = FileRecord("next");
    // The new item takes 2000, the first of the thousand added slots, and the free chain goes on
    // at 2001.
    EXPECT_EQ(tree.Insert(0, r, false), 2000u);
    EXPECT_EQ(tree.Capacity(), 3000u);
    EXPECT_EQ(tree.FreeHead(), 2001u);
    ASSERT_EQ(host.Count(CHostEvent::Kind::PoolGrown), 1u);
    EXPECT_EQ(host.events.back().answer, host::Answer::Ok);
    EXPECT_TRUE(tree.CheckInvariants());
}

// One Insert per entry and the one-go path of disk reads must give the same pool byte for byte.
TEST(DiscTree, LinkChildrenEqualsOneInsertEach)
{
    std::mt19937 random(7);
    const char* stems[] = {"a", "A", "b", "readme", "README", "Read", "x1", "X1", "\xD6\xD0"};
    for (bool prefilled : {false, true}) {
        CScriptedHost host;
        CDiscTreeX one(host), batch(host);
        // The prefilled round gives both trees an "m" first, so that LinkChildren must also merge
        // its items with a child already in the chain.
        for (auto* tree : {&one, &batch}) {
            if (prefilled) {
                auto r = FileRecord("m");
                tree->Insert(0, r, false);
            }
        }
        std::vector<std::uint32_t> added;
        for (int i = 0; i < 2500; ++i) {  // crosses a pool growth
            // Nine stems and four digits make at most 36 names for 2500 items. Most items
            // therefore meet equals, which puts the order of ties to the test.
            auto r = FileRecord(std::string(stems[random() % std::size(stems)]) + std::to_string(random() % 4));
            // Every fifth record becomes a directory, so the directory counters must agree as
            // well.
            if (i % 5 == 0)
                r.dirCounter = 1;
            one.Insert(0, r, false);
            // AddUnlinked takes a slot but leaves the item out of its parent's chain. The indexes
            // are gathered in order of arrival, which LinkChildren needs to place equal names as
            // single inserts would.
            added.push_back(batch.AddUnlinked(0, r));
        }
        batch.LinkChildren(0, added);
        // This must stop the test on a difference, since the comparison below reads as many bytes
        // from both pools. It covers the free slots too, not just the items in use.
        ASSERT_EQ(one.Capacity(), batch.Capacity());
        EXPECT_EQ(std::memcmp(one.GetItem(0), batch.GetItem(0), sizeof(CDiscItem) * one.Capacity()), 0)
            << "prefilled " << prefilled;
        EXPECT_TRUE(batch.CheckInvariants());
    }
}

// One row of the table below, filled by position, so the order of the fields matters. The last
// field is the expected answer.
struct ExclusionCase {
    const char* extensions;
    const char* name;
    std::uint8_t attributes;
    bool directory;
    bool excludeHidden;
    bool excluded;
};

class Exclusion : public ::testing::TestWithParam<ExclusionCase> {};

TEST_P(Exclusion, FollowsMaskAndExtensions)
{
    const auto& c = GetParam();
    CScriptedHost host;
    CDiscTreeX tree(host);
    tree.SetScanFilter(c.excludeHidden, false);
    tree.SetExcludedExtensions(c.extensions);
    // The record is judged by itself and never inserted. The file size of 1 plays no part in the
    // result.
    CDiscItem r = c.directory ? DirRecord(c.name, c.attributes) : FileRecord(c.name, 1, c.attributes);
    EXPECT_EQ(tree.IsExcluded(r), c.excluded);
}

// An extension is what follows the last dot, compared without regard to case, and blanks in the
// list belong to the entry. The hidden attribute counts just when hidden items are to be left out,
// and then for directories too; the system attribute alone excludes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Exclusion,
    ::testing::Values(ExclusionCase{"bak,tmp", "a.bak", 0, false, false, true},
                      ExclusionCase{"bak,tmp", "A.TMP", 0, false, false, true},
                      ExclusionCase{"bak,tmp", "a.bak.txt", 0, false, false, false},
                      ExclusionCase{"bak,tmp", "bak", 0, false, false, false},    // no "." at all
                      ExclusionCase{"bak,tmp", "x.", 0, false, false, false},     // empty extension
                      ExclusionCase{"bak,tmp", "d.bak", 0, true, false, false},   // directories never
                      ExclusionCase{"bak, tmp", "a.tmp", 0, false, false, false}, // " tmp" is the entry
                      ExclusionCase{"bak, tmp", "a. tmp", 0, false, false, true},
                      ExclusionCase{"", "h", core::kAttrHidden, true, true, true},
                      ExclusionCase{"", "h", core::kAttrHidden, false, false, false},
                      ExclusionCase{"", "s", core::kAttrSystem, false, true, false}));

TEST(DiscTree, ExcludedExtensionListParsing)
{
    CScriptedHost host;
    CDiscTreeX tree(host);
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"bak,tmp", {"bak", "tmp"}},
        {"bak,,tmp", {"bak", ",tmp"}},  // a comma first makes the whole rest one entry
        {",bak", {",bak"}},
        {"bak,", {"bak"}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        // The same tree serves all cases, so each call must replace the earlier list and not add
        // to it. A comma at the very end makes no empty entry.
        tree.SetExcludedExtensions(text);
        EXPECT_EQ(tree.ExcludedExtensions(), expected) << text;
    }
}

// A directory's size is given in whole sectors of 2048 bytes, and even an empty one takes a full
// sector. A record is not split across two sectors.
TEST(DiscTree, DirectorySizeFollowsSectorBoundaries)
{
    struct Case {
        std::vector<std::size_t> nameLengths;
        std::uint32_t size;
    };
    // Twenty names of 63 bytes give records of 97 bytes each: 68 + 1940 = 2008, which leaves 40
    // bytes in the first sector for the name under test.
    std::vector<std::size_t> twenty(20, 63);
    auto with = [&](std::size_t last) {
        auto v = twenty;
        v.push_back(last);
        return v;
    };
    const Case cases[] = {
        {{}, 2048},
        {with(6), 2048},  // 68 + 20 * 97 + 40 ends exactly on the boundary
        {with(7), 4096},  // one byte more moves the last record to the next sector
    };
    for (const auto& c : cases) {
        CScriptedHost host;
        CDiscTreeX tree(host);
        int i = 0;
        for (std::size_t len : c.nameLengths) {
            // The running number keeps the names distinct, and the filling brings each to its
            // exact length: number 20 at length 6 becomes "20nnnn".
            std::string name = std::to_string(i++);
            name.resize(len, 'n');
            auto r = FileRecord(name);
            tree.Insert(0, r, false);
        }
        tree.DirectorySize(0);
        EXPECT_EQ(tree.GetItem(0)->size, c.size) << c.nameLengths.size();
    }
}

TEST(DiscTree, ExcludedChildrenTakeNoRoomInTheDirectory)
{
    CScriptedHost host;
    CDiscTreeX tree(host);
    for (int i = 0; i < 21; ++i) {
        auto r = FileRecord(std::string(59, char('a' + i)) + ".bak");  // 97-byte records
        tree.Insert(0, r, false);
    }
    tree.DirectorySize(0);
    // 68 + 21 * 97 = 2105 bytes, so the last record needs a second sector. With all of them
    // excluded, the directory measures the same as an empty one.
    EXPECT_EQ(tree.GetItem(0)->size, 4096u);
    tree.SetExcludedExtensions("bak");
    tree.DirectorySize(0);
    EXPECT_EQ(tree.GetItem(0)->size, 2048u);
}

TEST(DiscTree, ConflictRenameAsksAgainForANameThatAlsoExists)
{
    CScriptedHost host;
    CDiscTreeX tree(host);
    for (const char* n : {"a.txt", "b.txt"}) {
        auto r = FileRecord(n);
        r.SetSourcePath(std::string("/old/") + n);
        tree.Insert(0, r, false);
    }
    // The first answer clashes once more, with "b.txt", and is asked about again. The second is
    // free after the blanks and the tab around it are removed.
    host.renames = {{0, "B.TXT"}, {0, "  c.txt \t"}};
    auto r = FileRecord("A.TXT");
    r.SetSourcePath("/new/A.TXT");
    // The last argument turns the conflict check on. With false, as in the setup above, a namesake
    // is simply inserted beside the other.
    const auto index = tree.Insert(0, r, true);
    ASSERT_NE(index, 0u);
    EXPECT_EQ(tree.GetItem(index)->Name(), "c.txt");
    EXPECT_EQ(r.Name(), "c.txt");  // the caller's copy carries the settled name
    const auto asked = host.Of(CHostEvent::Kind::Rename);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "A.TXT");
    EXPECT_EQ(asked[0].args, (std::vector<std::string>{"/new/A.TXT", "/old/a.txt"}));
    EXPECT_EQ(asked[1].text, "B.TXT");
    EXPECT_EQ(ChildNames(tree, 0), Names({"a.txt", "b.txt", "c.txt"}));
}

TEST(DiscTree, ConflictPoliciesSkipAndReplaceOnceOrForAll)
{
    // A negative answer settles one conflict; its positive twin is remembered by the tree and
    // settles the later ones too.
    struct Case {
        int answer;
        std::vector<std::string> kept;  // sources of the "x" items after two namesakes arrive
        std::size_t questions;
    };
    const Case cases[] = {
        {-2, {"/old"}, 2},    // skip this one: asked again for the second
        {2, {"/old"}, 1},     // skip all
        {-3, {"/new2"}, 2},   // replace this one: the second replaces the first new one
        {3, {"/new2"}, 1},    // replace all
    };
    for (const auto& c : cases) {
        CScriptedHost host;
        CDiscTreeX tree(host);
        auto old = FileRecord("x");
        old.SetSourcePath("/old");
        tree.Insert(0, old, false);
        // Two answers are queued for every case. For 2 and 3 the second one stays unused, which
        // the number of questions confirms.
        host.renames = {{c.answer, ""}, {c.answer, ""}};
        tree.conflictPolicy = 0;
        for (const char* source : {"/new1", "/new2"}) {
            auto r = FileRecord("X");
            r.SetSourcePath(source);
            tree.Insert(0, r, true);
        }
        std::vector<std::string> kept;
        // Walks the sibling chain to its end at 0. A single source in the list also shows that no
        // second namesake was left behind.
        for (std::uint32_t i = tree.GetItem(0)->firstChild; i != 0; i = tree.GetItem(i)->nextSibling)
            kept.emplace_back(tree.GetItem(i)->SourcePath());
        EXPECT_EQ(kept, c.kept) << c.answer;
        EXPECT_EQ(host.Count(CHostEvent::Kind::Rename), c.questions) << c.answer;
        EXPECT_TRUE(tree.CheckInvariants());
    }
}

TEST(DiscTree, ReplacingADirectoryRemovesItsDescendants)
{
    CScriptedHost host;
    CDiscTreeX tree(host);
    auto d = DirRecord("d");
    const auto dir = tree.Insert(0, d, false);
    auto f = FileRecord("inner");
    tree.Insert(dir, f, false);
    // Setting the policy directly to 3 replaces without a question, as if the user had already
    // answered so.
    tree.conflictPolicy = 3;
    auto replacement = FileRecord("D");
    tree.Insert(0, replacement, true);
    // The file "D" takes the place of the directory "d", and "inner" goes with it. What remains is
    // the root as the one directory and "D" as the one file.
    EXPECT_EQ(ChildNames(tree, 0), Names({"D"}));
    EXPECT_EQ(tree.DirectoryCount(), 1);
    EXPECT_EQ(tree.FileCount(), 1);
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST(DiscTree, RenameResortsAndMarksLongName)
{
    CScriptedHost host;
    CDiscTreeX tree(host);
    std::uint32_t a = 0;
    for (const char* n : {"a", "m", "z"}) {
        auto r = FileRecord(n);
        const auto i = tree.Insert(0, r, false);
        // Keeps the index of the first insert, "a". Zero can stand for "not set yet" because that
        // index belongs to the root.
        if (a == 0)
            a = i;
    }
    // The item moves between "m" and "z" but keeps its slot, so the index stays valid for the
    // renames that follow.
    EXPECT_EQ(tree.Rename(a, "q"), 1);
    EXPECT_EQ(ChildNames(tree, 0), Names({"m", "q", "z"}));
    EXPECT_EQ(tree.GetItem(a)->longName, 1);
    EXPECT_EQ(tree.Rename(a, "Q"), 1);  // its own name is no conflict
    EXPECT_EQ(host.Count(CHostEvent::Kind::Rename), 0u);
    // The new name "M" meets "m", and the answer -2 gives the rename up: the result is 0 and the
    // item is still called "Q".
    host.renames = {{-2, ""}};
    EXPECT_EQ(tree.Rename(a, "M"), 0);
    EXPECT_EQ(ChildNames(tree, 0), Names({"m", "Q", "z"}));
    EXPECT_TRUE(tree.CheckInvariants());
}

TEST(DiscTree, InsertIntoAnEmptyDirectoryNeverAsks)
{
    CScriptedHost host;
    CDiscTreeX tree(host);
    auto d = DirRecord("d");
    const auto dir = tree.Insert(0, d, false);
    auto f = FileRecord("d");  // same name as its parent: no conflict
    // The check is on, but it looks just at the children of the target directory, and there are
    // none yet.
    EXPECT_NE(tree.Insert(dir, f, true), 0u);
    EXPECT_EQ(host.Count(CHostEvent::Kind::Rename), 0u);
}

TEST(DiscItem, MakeRecordRefusesWhatItCannotHold)
{
    platform::CDirEntry e;
    e.name = "big.bin";
    e.fullPath = "/data/big.bin";
    e.shortName = "\xD6\xD0~1";
    e.size = 0xFFFFFFFFull;
    e.lastWrite = {2026, 12, 21, 9, 30, 5};
    CDiscItem r{};
    // MakeRecord returns an error that tests false on success, so EXPECT_FALSE means that the
    // record was made. This size is the largest that 32 bits hold.
    EXPECT_FALSE(core::MakeRecord(e, r));
    EXPECT_EQ(r.size, 0xFFFFFFFFu);
    // The field takes the first byte of the short name as a signed number: 0xD6 becomes -42, not
    // 214.
    EXPECT_EQ(r.longName, static_cast<std::int32_t>(static_cast<signed char>('\xD6')));
    // The year is stored less 1900, so 2026 becomes 126; the month stays as given.
    const std::uint8_t date[6] = {126, 12, 21, 9, 30, 5};
    EXPECT_EQ(std::memcmp(r.dateTime, date, 6), 0);

    // One byte more than the largest size is refused, and the error names the file. A cap of 1024
    // is applied before that check, so the same entry then passes.
    e.size = 0x100000000ull;
    auto refused = core::MakeRecord(e, r);
    EXPECT_EQ(refused.cause, platform::FileErrorCause::FileTooLarge);
    EXPECT_EQ(refused.path, "/data/big.bin");
    EXPECT_FALSE(core::MakeRecord(e, r, {.keepSource = false, .sizeCap = 1024}));  // emptied: fits
    EXPECT_EQ(r.size, 1024u);
    EXPECT_TRUE(r.SourcePath().empty());

    e.size = 1;
    // The slash makes this path 260 bytes long, one more than a record holds. Without a place for
    // long sources it is refused; with one, the path goes there and the record's own source stays
    // empty.
    e.fullPath = "/" + std::string(259, 'p');
    EXPECT_EQ(core::MakeRecord(e, r).cause, platform::FileErrorCause::PathTooLong);
    std::string longSource = "stale";
    EXPECT_FALSE(core::MakeRecord(e, r, {.longSource = &longSource}));  // kept beside the record
    EXPECT_EQ(longSource, e.fullPath);
    EXPECT_TRUE(r.SourcePath().empty());
    // At 259 bytes the path fits into the record again. The string beside it must then be emptied,
    // or the path of the entry before would seem to belong to this one.
    e.fullPath = "/" + std::string(258, 'p');
    EXPECT_FALSE(core::MakeRecord(e, r, {.longSource = &longSource}));
    EXPECT_TRUE(longSource.empty());
    EXPECT_EQ(r.SourcePath(), e.fullPath);
}

// Disk names too long for the tree keep their extension and are cut at a whole GB18030
// character; numbered forms fit in 63 bytes too.
TEST(DiscItem, ShortenedAndNumberedNames)
{
    const std::string zhong = "\xD6\xD0";                // a double-byte character
    const std::string fourByte = "\x81\x30\x81\x30";   // a four-byte one
    // The disk name, its form cut to 63 bytes, and the form numbered 2. An empty third field marks
    // a disk name that fits as it is.
    struct Case {
        std::string disk, shortened, second;
    };
    // The extension and the number are taken off the 63 bytes first: ".txt" leaves 59, and "~2"
    // then leaves 57. For double-byte characters 57 bytes hold 28 of them, with one byte unused.
    const Case cases[] = {
        {std::string(63, 'a'), std::string(63, 'a'), ""},  // fits: unchanged, never numbered
        {std::string(70, 'a') + ".txt", std::string(59, 'a') + ".txt", std::string(57, 'a') + "~2.txt"},
        {std::string(70, 'b'), std::string(63, 'b'), std::string(61, 'b') + "~2"},
        // No extension to keep: a leading dot, or a tail too long to be one.
        {"." + std::string(70, 'h'), "." + std::string(62, 'h'), "." + std::string(60, 'h') + "~2"},
        {"x." + std::string(70, 'e'), "x." + std::string(61, 'e'), "x." + std::string(59, 'e') + "~2"},
        // 32 double-byte characters and ".txt": 59 bytes leave room for 29 of them.
        {[&] { std::string n; for (int i = 0; i < 32; ++i) n += zhong; return n + ".txt"; }(),
         [&] { std::string n; for (int i = 0; i < 29; ++i) n += zhong; return n + ".txt"; }(),
         [&] { std::string n; for (int i = 0; i < 28; ++i) n += zhong; return n + "~2.txt"; }()},
        // Four-byte characters: 59 bytes hold 14 of them (56 bytes), never part of a fifteenth.
        {[&] { std::string n; for (int i = 0; i < 20; ++i) n += fourByte; return n + ".dat"; }(),
         [&] { std::string n; for (int i = 0; i < 14; ++i) n += fourByte; return n + ".dat"; }(),
         [&] { std::string n; for (int i = 0; i < 14; ++i) n += fourByte; return n + "~2.dat"; }()},
    };
    for (const auto& c : cases) {
        const std::string shortened = core::ShortenedName(c.disk);
        EXPECT_EQ(shortened, c.shortened) << c.disk;
        EXPECT_LE(shortened.size(), 63u);
        if (c.second.empty()) {
            // A name that fits was not shortened, so it does not count as a shortened form even of
            // itself.
            EXPECT_FALSE(core::IsShortenedFrom(shortened, c.disk));
            continue;
        }
        EXPECT_EQ(core::NumberedName(c.disk, 2), c.second) << c.disk;
        // A longer number takes its room from the stem: with ".txt", "~123456" leaves 63 - 4 - 7 =
        // 52 bytes.
        EXPECT_LE(core::NumberedName(c.disk, 123456).size(), 63u);
        EXPECT_TRUE(core::IsShortenedFrom(shortened, c.disk));
        EXPECT_TRUE(core::IsShortenedFrom(c.second, c.disk));
        // Any number is recognised, not just 2, while a name unrelated to the disk name is not.
        EXPECT_TRUE(core::IsShortenedFrom(core::NumberedName(c.disk, 17), c.disk));
        EXPECT_FALSE(core::IsShortenedFrom("renamed.txt", c.disk));
    }
}

TEST(DiscItem, NamesAreCutToWholeCharacters)
{
    CDiscItem r{};
    // 64 bytes in all. A plain cut at 63 would keep half of the last character, so the whole
    // character goes.
    r.SetName(std::string(62, 'a') + "\xD6\xD0");  // a double-byte character across byte 63
    EXPECT_EQ(r.Name(), std::string(62, 'a'));
    r.SetName(std::string(70, 'b'));
    EXPECT_EQ(r.Name(), std::string(63, 'b'));
}

}  // namespace
