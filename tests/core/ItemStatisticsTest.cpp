/*
 * Checks the counting of directories, files and kilobytes in an item tree against totals worked
 * out by hand. The counting tests build a tree on a scripted host that records events, then run a
 * counter through one subtree or over a list of entries. Directories not yet read are read from
 * disk during the count, so the tree itself fills in as the totals form. An optional callback sees
 * the running counts, and an optional gate can stop the count early and leave it incomplete. The
 * last test covers digit grouping.
 */
#include "core/ItemStatistics.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Document.h"
#include "core/DiskContent.h"
#include "tests/core/TreeHelpers.h"
#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"

namespace {

using core::CItemCounts;
using testing_support::ChildNamed;
using testing_support::CHostEvent;
using testing_support::CScriptedHost;
using testing_support::DirRecord;
using testing_support::FileRecord;

TEST(ItemStatistics, FilesCountWholeKilobytesAndTheSubjectItselfIsNotCounted)
{
    CScriptedHost host;
    core::CDiscTreeX tree(host);
    auto dir = DirRecord("dir"), one = FileRecord("one", 1), more = FileRecord("more", 1025), none = FileRecord("none", 0);
    const auto d = tree.Insert(0, dir, false);
    tree.Insert(d, one, false);
    tree.Insert(d, more, false);
    tree.Insert(d, none, false);
    core::CItemStatistics inDir(tree);
    inDir.CountThrough(d);
    // Each size is rounded up before it is added: 1 byte gives 1, 1025 bytes give 2 and an empty
    // file gives 0, so 3 in total.
    EXPECT_EQ(inDir.Counts(), (CItemCounts{0, 3, 3}));
    core::CItemStatistics fromRoot(tree);
    fromRoot.CountThrough(0);
    EXPECT_EQ(fromRoot.Counts(), (CItemCounts{1, 3, 3}));
    EXPECT_TRUE(fromRoot.Complete());

    // A list selection counts the selected entries themselves.
    std::vector<CItemCounts> shown;
    core::CItemStatistics selection(tree, nullptr, [&](const CItemCounts& c) { shown.push_back(c); });
    // The entries overlap and nothing is merged: dir brings 3 files and 3 KB, then "more" adds
    // itself again as 1 file and 2 KB, giving 4 and 5.
    const std::uint32_t entries[] = {d, ChildNamed(tree, d, "more")};
    selection.CountEntries(entries);
    EXPECT_EQ(selection.Counts(), (CItemCounts{1, 4, 5}));
    EXPECT_EQ(shown.size(), 5u);  // after each counted item
}

TEST(ItemStatistics, UnreadDirectoriesAreReadAndTheDocumentStaysUnmodified)
{
    CTempDir disk;
    ASSERT_TRUE(disk.Valid());
    std::filesystem::create_directories(disk / "data/sub/deeper");
    disk.Write("data/a.txt", std::string(2048, 'a'));
    disk.Write("data/sub/b.bin", "b");
    disk.Write("data/sub/skip.tmp", std::string(5000, 't'));
    disk.Write("data/sub/deeper/c.txt", "c");
    CScriptedHost host;
    core::CDocumentX doc(host);
    core::CDiscItem record{};
    ASSERT_TRUE(record.SetSourcePath(disk / "data"));
    ASSERT_EQ(core::FillFromDisk(record, host), core::FillResult::Directory);
    auto& tree = doc.Tree();
    // Set before the count, because the directories are read during it; skip.tmp would otherwise
    // add a fourth file and 5 KB.
    tree.SetExcludedExtensions("tmp");
    const auto data = tree.Insert(0, record, false);
    ASSERT_NE(tree.GetItem(data)->scanState, core::kRead);

    core::CItemStatistics stats(tree);
    stats.CountThrough(0);
    EXPECT_EQ(stats.Counts(), (CItemCounts{3, 3, 4}));  // data, sub, deeper; a.txt 2 KB, b.bin, c.txt
    EXPECT_EQ(tree.GetItem(data)->scanState, core::kRead);
    EXPECT_FALSE(doc.IsModified());
    const auto scans = host.Of(CHostEvent::Kind::Status);
    // One status event for each directory read: data, sub and deeper.
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans[0].id, static_cast<std::uint32_t>(host::Status::Scanning));
    EXPECT_EQ(scans[0].text, disk / "data");
    EXPECT_TRUE(tree.CheckInvariants());

    // Counting again reads nothing more.
    host.events.clear();
    core::CItemStatistics again(tree);
    again.CountThrough(0);
    EXPECT_EQ(again.Counts(), stats.Counts());
    EXPECT_TRUE(host.events.empty());
}

TEST(ItemStatistics, AnAbortedGateStopsTheCount)
{
    CScriptedHost host;
    core::CDiscTreeX tree(host);
    for (const char* name : {"a", "b", "c"}) {
        auto r = FileRecord(name, 1);
        tree.Insert(0, r, false);
    }
    core::CJobGate gate;
    // The callback aborts from inside the count once the second file is in, so the third is never
    // added.
    core::CItemStatistics stats(tree, &gate, [&](const CItemCounts& c) {
        if (c.files == 2)
            gate.Abort();
    });
    stats.CountThrough(0);
    EXPECT_EQ(stats.Counts().files, 2u);
    EXPECT_FALSE(stats.Complete());
}

TEST(ItemStatistics, GroupedNumbers)
{
    // The values sit at group edges: 999 has no comma, 1000 gets the first, 123456 gets no leading
    // one, and the largest 64-bit value needs six.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"}, {123456, "123,456"}, {1234567, "1,234,567"},
        {18446744073709551615ull, "18,446,744,073,709,551,615"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(core::GroupedNumber(n), text);
}

}  // namespace
