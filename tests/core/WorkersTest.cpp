/*
 * Runs the workers that change properties and empty files on a small tree, partly scanned from a
 * temporary directory and partly made up. The fixture builds the tree before each test. A worker
 * gets the document, item indexes, a gate that can abort or pause it, and two callbacks: one
 * records changed items, the other counts refreshes of the other views. Tests then compare both
 * the tree and what the views were told. The workers run on the test's own thread, except in the
 * last test, which has to watch one being held.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/DiskContent.h"
#include "core/EmptyingWorker.h"
#include "core/PropertiesWorker.h"
#include "tests/core/TreeHelpers.h"
#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"

namespace {

using testing_support::ChildNamed;
using testing_support::ChildNames;
using testing_support::CScriptedHost;
using testing_support::DirRecord;
using testing_support::FileRecord;

// data/ a.txt (3 bytes), big.bin (5000 bytes), sub/ (c.txt of 2 bytes), all from the disk; plus
// made-up files empty.txt (10 bytes) and hidden.txt (hidden and system) in the root.
class Workers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(disk.Valid());
        std::filesystem::create_directories(disk / "data/sub");
        disk.Write("data/a.txt", "abc");
        disk.Write("data/big.bin", std::string(5000, 'b'));
        disk.Write("data/sub/c.txt", "cc");
        core::CDiscItem record{};
        // The path goes in first, because it is what tells FillFromDisk which directory to read.
        ASSERT_TRUE(record.SetSourcePath(disk / "data"));
        ASSERT_EQ(core::FillFromDisk(record, host), core::FillResult::Directory);
        data = tree().Insert(0, record, false);
        // One level only, which leaves a directory that the workers must read for themselves when
        // they go down the tree.
        core::ScanDirectory(tree(), data, disk / "data", false);  // sub stays unread
        auto empty = FileRecord("empty.txt", 10), hidden = FileRecord("hidden.txt", 1, core::kAttrHidden | core::kAttrSystem);
        emptyFile = tree().Insert(0, empty, false);
        hiddenFile = tree().Insert(0, hidden, false);
    }
    core::CDiscTreeX& tree() { return doc.Tree(); }
    // Looks the item up by name at each call, so it also finds entries that a worker has just read
    // in. An unknown name gives 0, the root.
    std::uint32_t In(std::uint32_t dir, const char* name) { return ChildNamed(tree(), dir, name); }

    CTempDir disk;
    CScriptedHost host;
    // Built on host, so host must be declared before it.
    core::CDocumentX doc{host};
    core::CJobGate gate;
    std::vector<std::uint32_t> changed;
    int othersRefreshed = 0;
    // The callbacks write into changed and othersRefreshed through this, so a test can check them
    // right after a call.
    core::CWorkerViews views{[this](std::uint32_t i) { changed.push_back(i); }, [this] { ++othersRefreshed; }};
    std::uint32_t data = 0, emptyFile = 0, hiddenFile = 0;
};

TEST_F(Workers, SeveralEntriesTakeOnlyTheAttributeWhenOnlyItIsTicked)
{
    const std::uint32_t entries[] = {In(data, "a.txt"), In(data, "big.bin"), In(data, "sub")};
    // Whole records are kept, so the byte comparison below catches a change to any other field
    // too.
    std::vector<core::CDiscItem> before;
    for (auto e : entries)
        before.push_back(*tree().GetItem(e));
    core::CPropertiesRequest request;
    // -1 makes the entries hidden and 1 makes them normal. Either replaces the old bits: in the
    // last test, a file that was hidden and system ends up hidden only.
    request.attributeChange = -1;
    // The name is filled in but not ticked, so it must not be used.
    request.changeName = false;
    request.name = "ignored";
    core::ChangeEntryProperties(doc, entries, request, gate, views);
    for (std::size_t i = 0; i < 3; ++i) {
        core::CDiscItem expected = before[i];
        expected.attributes = core::kAttrHidden;
        EXPECT_EQ(std::memcmp(&expected, tree().GetItem(entries[i]), sizeof expected), 0) << i;
    }
    // An attribute change is reported item by item, once each and in the order given, without a
    // refresh of the other views.
    EXPECT_EQ(changed, (std::vector<std::uint32_t>(std::begin(entries), std::end(entries))));
    EXPECT_EQ(othersRefreshed, 0);
    EXPECT_TRUE(doc.IsModified());

    // Normal clears the system bit too.
    const std::uint32_t one[] = {hiddenFile};
    request.attributeChange = 1;
    core::ChangeEntryProperties(doc, one, request, gate, views);
    EXPECT_EQ(tree().GetItem(hiddenFile)->attributes, 0);
}

TEST_F(Workers, DateForADirectoryAndBelowReadsUnreadDirectoriesWithTheDate)
{
    core::CPropertiesRequest request;
    request.changeDate = true;
    request.includeSubdirectories = true;
    // Years count from 1900, so 102 is 2002. The impossible month and day show that the six bytes
    // are copied without being corrected.
    const std::uint8_t date[6] = {102, 13, 45, 10, 0, 0};  // 2002-13-45 10:00:00 stays as typed
    std::memcpy(request.date, date, 6);
    core::ChangeNodeProperties(doc, data, false, request, gate, views);
    const auto sub = In(data, "sub");
    // c.txt enters the tree only when the worker reads sub, so this must hold before the loop
    // looks inside it.
    ASSERT_EQ(tree().GetItem(sub)->scanState, core::kRead);
    for (const auto item : {data, In(data, "a.txt"), sub, In(sub, "c.txt")})
        EXPECT_EQ(std::memcmp(tree().GetItem(item)->dateTime, date, 6), 0) << tree().GetItem(item)->Name();
    // An item beside data, not below it, keeps its own date.
    EXPECT_NE(std::memcmp(tree().GetItem(emptyFile)->dateTime, date, 6), 0);
    EXPECT_EQ(othersRefreshed, 1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(tree().CheckInvariants());
}

TEST_F(Workers, OneEntryRenamesAndOnlyAFileWithoutSourceTakesASize)
{
    core::CPropertiesRequest request;
    request.changeSize = true;
    // The cases run in order on one tree, so a refused text must leave the size set before it. "
    // 77 bytes" gives 77, since leading blanks and the words after the number are skipped. Then
    // "abc", "-1" and 4294967296, which is one more than 32 bits can hold, leave 77 standing,
    // while 4294967295 just fits.
    const struct {
        std::uint32_t item;
        const char* text;
        std::uint32_t size;
    } cases[] = {
        {emptyFile, "4096", 4096},
        {emptyFile, "  77 bytes", 77},
        {emptyFile, "abc", 77},
        {emptyFile, "-1", 77},
        {emptyFile, "4294967296", 77},
        {emptyFile, "4294967295", 4294967295u},
        {In(data, "a.txt"), "100", 3},  // its size is the disk's
    };
    for (const auto& t : cases) {
        request.sizeText = t.text;
        const std::uint32_t one[] = {t.item};
        core::ChangeEntryProperties(doc, one, request, gate, views);
        EXPECT_EQ(tree().GetItem(t.item)->size, t.size) << t.text;
    }

    request = {};
    request.changeName = true;
    // In ASCII a capital Z comes before the small letters, yet the renamed entry must land last,
    // after hidden.txt. The invariant check below covers the links that moving it changes.
    request.name = "Zeta.txt";
    const std::uint32_t one[] = {emptyFile};
    othersRefreshed = 0;
    core::ChangeEntryProperties(doc, one, request, gate, views);
    EXPECT_EQ(tree().GetItem(emptyFile)->Name(), "Zeta.txt");
    EXPECT_EQ(ChildNames(tree(), 0).back(), "Zeta.txt");
    EXPECT_EQ(othersRefreshed, 1);
    EXPECT_TRUE(tree().CheckInvariants());
}

TEST_F(Workers, EmptyingCapsOrKeepsSizesAndDropsSources)
{
    // A list may mix directories and files. Emptying data goes down to c.txt, which first has to
    // be read from the disk.
    const std::uint32_t entries[] = {data, emptyFile};
    core::EmptyEntries(doc, entries, 0, gate, views);
    const auto sub = In(data, "sub");
    for (const auto item : {In(data, "a.txt"), In(data, "big.bin"), In(sub, "c.txt"), emptyFile}) {
        EXPECT_EQ(tree().GetItem(item)->size, 0u);
        EXPECT_TRUE(tree().GetItem(item)->SourcePath().empty());
    }
    EXPECT_FALSE(tree().GetItem(sub)->SourcePath().empty());  // directories keep where they came from
    // The callback names the listed file only; files emptied inside data are not reported one by
    // one.
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{emptyFile}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(tree().CheckInvariants());
}

TEST_F(Workers, EmptyingANodeKeepsSizesOrCapsThem)
{
    // With -1 the sizes stay, 5000 and 2 bytes, but big.bin still loses its source.
    core::EmptyNode(doc, data, true, -1, gate, views);
    EXPECT_EQ(tree().GetItem(In(data, "big.bin"))->size, 5000u);
    EXPECT_TRUE(tree().GetItem(In(data, "big.bin"))->SourcePath().empty());
    EXPECT_EQ(tree().GetItem(In(In(data, "sub"), "c.txt"))->size, 2u);
    EXPECT_EQ(othersRefreshed, 1);
    // The cap counts units of 1024 bytes, so a cap of 1 takes big.bin from 5000 down to 1024. The
    // refresh count stays at 1 after this call.
    core::EmptyNode(doc, data, false, 1, gate, views);
    EXPECT_EQ(tree().GetItem(In(data, "big.bin"))->size, 1024u);
    EXPECT_EQ(othersRefreshed, 1);

    // The root is never emptied as a whole.
    doc.SetModified(false);
    core::EmptyNode(doc, 0, true, 0, gate, views);
    EXPECT_EQ(tree().GetItem(emptyFile)->size, 10u);
    // The flag was cleared just before the call, as the earlier ones may have set it.
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Workers, AnAbortedGateChangesNothing)
{
    // Aborted before the start, so each of the three calls below must stop ahead of its first
    // item.
    gate.Abort();
    const std::uint32_t entries[] = {emptyFile, hiddenFile};
    core::CPropertiesRequest request;
    request.attributeChange = 1;
    core::ChangeEntryProperties(doc, entries, request, gate, views);
    core::EmptyEntries(doc, entries, 0, gate, views);
    core::EmptyNode(doc, data, true, 0, gate, views);
    EXPECT_EQ(tree().GetItem(emptyFile)->size, 10u);
    // Had the request gone through, this would be 0.
    EXPECT_NE(tree().GetItem(hiddenFile)->attributes, 0);
    EXPECT_FALSE(tree().GetItem(In(data, "a.txt"))->SourcePath().empty());
    EXPECT_TRUE(changed.empty());
}

// The worker holds between items while the gate is paused (the cancel question is open) and goes
// on once it is resumed.
TEST_F(Workers, APausedGateHoldsTheWorkerBetweenItems)
{
    const std::uint32_t entries[] = {emptyFile, hiddenFile};
    core::CPropertiesRequest request;
    request.attributeChange = -1;
    // Guards stage, which the callback sets on the worker's thread and this thread waits for.
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    core::CWorkerViews pausing{[&](std::uint32_t) {
                                   std::unique_lock lock(m);
                                   // Pauses on the first call only. A second pause could hold the
                                   // worker again with nobody left to resume it.
                                   if (stage == 0) {
                                       // The worker closes the gate on itself before it can reach
                                       // the next checkpoint, so the test depends on no sleeping
                                       // or timing.
                                       gate.Pause();
                                       stage = 1;
                                       cv.notify_all();
                                   }
                               },
                               {}};
    std::thread worker([&] { core::ChangeEntryProperties(doc, entries, request, gate, pausing); });
    {
        std::unique_lock lock(m);
        // The condition is tested before waiting, so it does not matter if the worker has paused
        // and notified already.
        cv.wait(lock, [&] { return stage == 1; });
    }
    // The second item is not touched while the gate is paused; it cannot pass the checkpoint.
    EXPECT_EQ(tree().GetItem(hiddenFile)->attributes, core::kAttrHidden | core::kAttrSystem);
    // Must come before join, which would otherwise wait for a worker that is still held.
    gate.Resume();
    worker.join();
    EXPECT_EQ(tree().GetItem(hiddenFile)->attributes, core::kAttrHidden);
}

}  // namespace
