/*
 * Saves and loads whole CDocumentX projects on an in-memory file system and checks the stored
 * bytes, the loaded tree and what the user is told. Most tests save the sample project first, then
 * load it into a second document, often after changing the file. Content unpacks the stored stream
 * and WriteContent packs it again, so a test can alter one field of one record and still leave a
 * well-formed stream around it. A recording host collects messages, status strings and file
 * errors, which keeps damage, reported by a message, distinct from input and output failures,
 * reported as file errors.
 */
#include "core/Document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/LzwFile.h"
#include "core/ProjectRecord.h"
#include "platform/CodePage.h"
#include "tests/core/TreeHelpers.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScriptedHost.h"

namespace {

using core::CDiscItem;
using core::CDocumentX;
using core::CLzwFile;
using testing_support::ChildNamed;
using testing_support::CHostEvent;
using testing_support::DirRecord;
using testing_support::FileRecord;
using Bytes = std::vector<std::uint8_t>;
namespace Rec = core::ProjectRecord;

constexpr const char* kPath = "/projects/disc.xcd";
constexpr std::size_t kRecord = Rec::kLength;
constexpr std::uint32_t kDamaged = 61331;

// Also keeps the wait cursor's state, which must be off again after every operation.
class CHost : public testing_support::CScriptedHost {
public:
    void SetBusy(bool value) override
    {
        // Each call has to change the state, so a second start without an end, or an end without a
        // start, fails the test. Adding the bool below counts starts alone.
        EXPECT_NE(value, busy);
        busy = value;
        busyStarts += value;
    }
    bool busy = false;
    int busyStarts = 0;

    std::vector<std::uint32_t> Messages() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& e : Of(CHostEvent::Kind::Message))
            ids.push_back(e.id);
        return ids;
    }
    std::vector<std::uint32_t> StatusStrings() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& e : Of(CHostEvent::Kind::StatusString))
            ids.push_back(e.id);
        return ids;
    }
};

// Reads the lowest byte first: B4 5B 0B 00 gives 0x000B5BB4, or 744372. An offset past the end
// makes at() throw, which fails the test instead of reading stray memory.
std::uint32_t Le32(const Bytes& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{bytes.at(at + i)} << 8 * i;
    return value;
}

void PutLe32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<std::uint8_t>(value >> 8 * i);
}

// Offset of a field of a record in the uncompressed content: record 0 is the header, record
// slot + 1 is the pool slot.
std::size_t SlotField(std::uint32_t slot, std::size_t field)
{
    // The root's size, field 328 of slot 0, is thus at 372 + 328 = 700.
    return (slot + 1) * kRecord + field;
}

class ProjectFile : public testing::Test {
protected:
    void SetUp() override { previous = platform::SetFileSystem(&fs); }
    void TearDown() override { platform::SetFileSystem(previous); }

    // The uncompressed content of the project file at path.
    Bytes Content(const char* path = kPath)
    {
        CLzwFile file;
        platform::CFileError error;
        // The ASSERT macros return from a void function and cannot be used in one that returns a
        // value, so failures here are noted and the function goes on.
        EXPECT_TRUE(file.Open(path, CLzwFile::Mode::Read, error));
        Bytes out(file.UncompressedLength());
        EXPECT_EQ(file.Read(out, error), out.size());
        return out;
    }

    // Stores content as the project file at path, as our writer would.
    void WriteContent(const Bytes& content, const char* path = kPath)
    {
        // This bypasses the document and any check it makes on saving. The lengths and codes are
        // made afresh for the changed content, so what a later load finds wrong lies in the
        // records and not in the stream.
        CLzwFile file;
        platform::CFileError error;
        ASSERT_TRUE(file.Open(path, CLzwFile::Mode::Create, error));
        ASSERT_TRUE(file.WriteCompressed(content, error));
        ASSERT_TRUE(file.Close(error));
    }

    // A project with directories read and unread, Chinese names, attributes, dates and a free
    // chain that does not start at slot 1.
    void FillSample(CDocumentX& doc)
    {
        auto& tree = doc.Tree();
        doc.volumeLabel = "MY DISC";
        doc.targetImage = platform::ToSystem("/out/光盘.fcd");
        auto docs = DirRecord("Docs");
        const auto docsIndex = tree.Insert(0, docs, false);
        auto report = FileRecord(platform::ToSystem("报告.txt"), 123456, core::kAttrHidden | core::kAttrSystem);
        report.longName = -75;  // a Chinese alias: its first byte, sign-extended
        ASSERT_TRUE(report.SetSourcePath(platform::ToSystem("/src/文档/报告.txt")));
        core::SetDateTime(report, 2003, 12, 31, 23, 59, 58);
        report.extent = 1234;
        tree.Insert(docsIndex, report, false);
        auto a = FileRecord("a.TXT", 7);
        tree.Insert(docsIndex, a, false);
        auto gone = FileRecord("gone.bin", 1);
        // This item is removed again after later inserts have taken their slots, which leaves a
        // free slot among used ones.
        const auto goneIndex = tree.Insert(0, gone, false);
        auto unread = DirRecord(platform::ToSystem("未读"));
        unread.scanState = core::kUnreadWithSubdirs;
        ASSERT_TRUE(unread.SetSourcePath("/src/unread"));
        tree.Insert(0, unread, false);
        auto plain = DirRecord("PLAIN");
        plain.scanState = core::kUnread;
        ASSERT_TRUE(plain.SetSourcePath("/src/plain"));
        tree.Insert(0, plain, false);
        tree.Remove(goneIndex, true);
        // View handles belong to the running window and are stored as 0; nonzero values here make
        // a handle that slips into the file visible.
        for (std::uint32_t i = 0; i < 4; ++i)
            tree.GetItem(i)->viewHandle = 0xABCD0000 + i;
        // The document is left modified so that a save has a flag to clear.
        doc.SetModified();
    }

    // The state after New, and after a load that failed once the old content had been given up.
    // The volume label and target image are left out on purpose: both can outlive the reset, as
    // later tests show.
    void ExpectLoneUntitledRoot(const CDocumentX& doc)
    {
        const auto& tree = doc.Tree();
        EXPECT_EQ(tree.DirectoryCount(), 1);
        EXPECT_EQ(tree.FileCount(), 0);
        EXPECT_EQ(tree.FreeHead(), 1u);
        EXPECT_EQ(tree.GetItem(0)->firstChild, 0u);
        std::string problem;
        EXPECT_TRUE(tree.CheckInvariants(&problem)) << problem;
        EXPECT_EQ(doc.Path(), "");
        EXPECT_EQ(doc.TitleText(), "ZINTRA Extension - 无标题");
        EXPECT_FALSE(doc.IsModified());
    }

    CMemoryFileSystem fs;
    platform::IFileSystem* previous = nullptr;
};

TEST_F(ProjectFile, EmptyProjectIsTwoThousandAndOneRecords)
{
    CHost host;
    CDocumentX doc(host);
    ASSERT_TRUE(doc.SaveToPath(kPath));

    const Bytes file = fs.Contents(kPath);
    const Bytes tag = {0x4F, 0x4A, 0x79, 0x7E, 0x64, 0x62, 0x71, 0x48, 0x4F, 0x41, 0x5D, 0x41, 0x4F, 0x00, 0x5E, 0x01};
    ASSERT_GT(file.size(), 24u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), tag);
    // One header record and 2000 slots of 372 bytes make 2001 * 372 = 744372. The field at 20
    // counts the codes alone, without the 24 bytes before them.
    EXPECT_EQ(Le32(file, 16), 744372u);
    EXPECT_EQ(Le32(file, 20), file.size() - 24);

    const Bytes content = Content();
    ASSERT_EQ(content.size(), 744372u);
    Bytes expected(content.size(), 0);
    PutLe32(expected, 328, 2000);             // capacity
    PutLe32(expected, 352, 1);                // directories
    PutLe32(expected, 368, 1);                // free head
    PutLe32(expected, SlotField(0, 328), 68);  // the root: size, directory counter, read
    expected[SlotField(0, 338)] = 1;
    expected[SlotField(0, 340)] = 1;
    // Slot 1 links to 2 and so on up to slot 1998, which links to 1999. The last slot keeps 0,
    // which ends the chain; that value is free for this use because slot 0 is the root.
    for (std::uint32_t slot = 1; slot < 1999; ++slot)
        PutLe32(expected, SlotField(slot, 364), slot + 1);
    // Comparing the whole content also catches stray bytes in padding and unused fields, which
    // have to be 0.
    EXPECT_TRUE(content == expected);

    EXPECT_EQ(host.StatusStrings(), (std::vector<std::uint32_t>{61333, 61334}));
    EXPECT_EQ(host.Count(CHostEvent::Kind::Message) + host.Count(CHostEvent::Kind::FileError), 0u);
    EXPECT_EQ(host.busyStarts, 1);
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(doc.Path(), kPath);
    EXPECT_EQ(doc.TitleText(), std::string("ZINTRA Extension - ") + kPath);
}

TEST_F(ProjectFile, RoundTripKeepsEveryRecordButTheViewHandles)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));
    EXPECT_FALSE(doc.IsModified());

    const Bytes content = Content();
    const auto capacity = doc.Tree().Capacity();
    ASSERT_EQ(content.size(), kRecord * (capacity + 1));
    for (std::uint32_t slot = 0; slot < capacity; ++slot)
        ASSERT_EQ(Le32(content, SlotField(slot, 344)), 0u) << slot;

    CHost host2;
    CDocumentX loaded(host2);
    // The flag and the current directory start out wrong, so the checks below prove that the load
    // resets them.
    loaded.SetModified();
    loaded.currentDir = 3;
    ASSERT_TRUE(loaded.LoadFromPath(kPath, false));
    EXPECT_EQ(host2.StatusStrings(), std::vector<std::uint32_t>{61332});
    EXPECT_EQ(host2.events.size(), 1u);
    EXPECT_FALSE(host2.busy);
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(loaded.currentDir, 0u);
    EXPECT_EQ(loaded.Path(), kPath);
    EXPECT_EQ(loaded.TitleText(), std::string("ZINTRA Extension - ") + kPath);
    EXPECT_EQ(loaded.volumeLabel, "MY DISC");
    EXPECT_EQ(loaded.targetImage, platform::ToSystem("/out/光盘.fcd"));

    const auto& a = doc.Tree();
    const auto& b = loaded.Tree();
    ASSERT_EQ(b.Capacity(), capacity);
    EXPECT_EQ(b.DirectoryCount(), a.DirectoryCount());
    EXPECT_EQ(b.FileCount(), a.FileCount());
    EXPECT_EQ(b.FreeHead(), a.FreeHead());
    EXPECT_NE(b.FreeHead(), 1u);
    // Records are compared as raw bytes, free slots and padding included, so a field added to
    // CDiscItem is covered without a change here. The view handle is the one permitted difference.
    for (std::uint32_t slot = 0; slot < capacity; ++slot) {
        CDiscItem expected = *a.GetItem(slot);
        expected.viewHandle = 0;
        ASSERT_EQ(std::memcmp(&expected, b.GetItem(slot), sizeof expected), 0) << "slot " << slot;
    }
    const auto unread = ChildNamed(b, 0, platform::ToSystem("未读"));
    // Index 0 is the root and cannot be its own child, so a 0 from the lookup means that the name
    // was not found.
    ASSERT_NE(unread, 0u);
    EXPECT_EQ(b.GetItem(unread)->scanState, core::kUnreadWithSubdirs);
    EXPECT_EQ(b.GetItem(ChildNamed(b, 0, "PLAIN"))->scanState, core::kUnread);
    const auto report = ChildNamed(b, ChildNamed(b, 0, "Docs"), platform::ToSystem("报告.txt"));
    ASSERT_NE(report, 0u);
    EXPECT_EQ(b.GetItem(report)->longName, -75);
    EXPECT_EQ(b.GetItem(report)->attributes, core::kAttrHidden | core::kAttrSystem);
}

TEST_F(ProjectFile, FormatNumberIsNotChecked)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));
    Bytes file = fs.Contents(kPath);
    // The two bytes after the tag now read 0x1234 instead of 0x015E, and the load has to succeed
    // all the same.
    file[14] = 0x34, file[15] = 0x12;
    fs.SetContents(kPath, file);
    CDocumentX loaded(host);
    EXPECT_TRUE(loaded.LoadFromPath(kPath, false));
    EXPECT_EQ(loaded.Tree().FileCount(), 2);
}

TEST_F(ProjectFile, FullPoolLoadsWithNoFreeSlotAndGrowsOnTheNextInsert)
{
    CHost host;
    CDocumentX doc(host);
    // The root holds slot 0, so 1999 files fill the pool of 2000 and the free head becomes 0,
    // meaning that no slot is left.
    for (int i = 1; i < 2000; ++i) {
        auto r = FileRecord("f" + std::to_string(i));
        ASSERT_NE(doc.Tree().Insert(0, r, false), 0u);
    }
    ASSERT_EQ(doc.Tree().FreeHead(), 0u);
    ASSERT_TRUE(doc.SaveToPath(kPath));

    CHost host2;
    CDocumentX loaded(host2);
    ASSERT_TRUE(loaded.LoadFromPath(kPath, false));
    auto& tree = loaded.Tree();
    EXPECT_EQ(tree.FreeHead(), 0u);
    // The name is copied out because growing the pool may move the records.
    const std::string first(tree.GetItem(1)->Name());
    auto r = FileRecord("new");
    // The first new slot is 2000, directly after the old ones, and the pool grows by 1000.
    EXPECT_EQ(tree.Insert(0, r, false), 2000u);
    EXPECT_EQ(tree.Capacity(), 3000u);
    EXPECT_EQ(host2.Count(CHostEvent::Kind::PoolGrown), 1u);
    EXPECT_EQ(tree.GetItem(1)->Name(), first);
}

TEST_F(ProjectFile, LargerPoolKeepsItsExtraSlotsOnTheFreeChain)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));

    CDocumentX loaded(host);
    // The pool has 3000 slots before the load, but the file describes 2000. Slots 2000 to 2999
    // must still be reachable as free ones, or the invariant check fails, and they have to follow
    // the file's own chain, since the free head equals the saved one.
    ASSERT_NE(loaded.Tree().Grow(), 0u);
    ASSERT_TRUE(loaded.LoadFromPath(kPath, false));
    std::string problem;
    EXPECT_TRUE(loaded.Tree().CheckInvariants(&problem)) << problem;
    EXPECT_EQ(loaded.Tree().Capacity(), 3000u);
    EXPECT_EQ(loaded.Tree().FreeHead(), doc.Tree().FreeHead());
}

TEST_F(ProjectFile, FreeSlotContentsOtherThanTheLinkAreIgnored)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));
    Bytes content = Content();
    const std::uint32_t freeSlot = doc.Tree().FreeHead();
    // Name, size, parent and a padding byte are filled in a slot that is not in use. Its link at
    // 364 is left alone, since the free chain runs through it. After the load the slot has to be
    // blank again apart from that link.
    std::memcpy(content.data() + SlotField(freeSlot, 0), "stale", 5);
    PutLe32(content, SlotField(freeSlot, 328), 99);
    PutLe32(content, SlotField(freeSlot, 352), 3);
    content[SlotField(freeSlot, 341)] = 0xEE;  // padding
    WriteContent(content);

    CDocumentX loaded(host);
    ASSERT_TRUE(loaded.LoadFromPath(kPath, false));
    const CDiscItem& slot = *loaded.Tree().GetItem(freeSlot);
    EXPECT_EQ(slot.Name(), "");
    EXPECT_EQ(slot.size, 0u);
    EXPECT_EQ(slot.parent, 0u);
    EXPECT_TRUE(loaded.Tree().CheckInvariants());
}

struct CFailedSave {
    const char* what;
    // A limit of 10 stops the save inside the 24-byte file header, one of 2000 after it, among the
    // compressed records.
    std::uint64_t writeLimit;
    bool inRecords;  // the failure came after the header: "文件保存失败！" is shown too
};

void PrintTo(const CFailedSave& row, std::ostream* os)
{
    *os << row.what;
}

class ProjectFileFailedSave : public ProjectFile, public testing::WithParamInterface<CFailedSave> {};

TEST_P(ProjectFileFailedSave, KeepsThePreviousFileAndLeavesTheDocumentUntitled)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));
    const Bytes before = fs.Contents(kPath);
    // Dropping the events of the good save leaves those of the two failing ones to be counted
    // below.
    host.events.clear();

    auto more = FileRecord("more");
    doc.Tree().Insert(0, more, false);
    // The first failing save has an earlier file to preserve, the second has none and must not
    // leave a new one behind.
    fs.writeLimit = GetParam().writeLimit;
    EXPECT_FALSE(doc.SaveToPath(kPath));
    EXPECT_FALSE(doc.SaveToPath("/projects/new.xcd"));

    EXPECT_EQ(fs.Contents(kPath), before);
    EXPECT_FALSE(fs.Exists("/projects/new.xcd"));
    // The loop variable is a std::string because the list holds plain character pointers, to which
    // the suffix could not be added. The names tried are those of temporary files beside the
    // target, which a failed save has to clear away.
    for (const std::string path : {kPath, "/projects/new.xcd"})
        for (int i = 1; i <= 4; ++i)
            EXPECT_FALSE(fs.Exists(path + ".tmp" + std::to_string(i))) << path << i;
    const auto errors = host.Of(CHostEvent::Kind::FileError);
    ASSERT_EQ(errors.size(), 2u);
    // The error names the file the user asked for, not a temporary one.
    EXPECT_EQ(errors[0].error.path, kPath);
    EXPECT_EQ(errors[0].error.cause, platform::FileErrorCause::DiskFull);
    EXPECT_EQ(errors[0].icon, host::Icon::Error);
    EXPECT_EQ(errors[1].error.path, "/projects/new.xcd");
    const auto statuses = host.StatusStrings();
    // Both saves fail at the same stage, so this status appears twice or not at all. The one that
    // ends a good save must be absent in either case.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 61335u), GetParam().inRecords ? 2 : 0);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 61334u), 0);
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(doc.Path(), "");
    EXPECT_EQ(doc.TitleText(), "ZINTRA Extension - 无标题");
}

// Test names may hold just letters, digits and underscores, so the text in what has to keep to
// these.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectFileFailedSave,
                         testing::Values(CFailedSave{"header", 10, false}, CFailedSave{"records", 2000, true}),
                         [](const auto& row) { return std::string(row.param.what); });

// A damaged project: the content of the sample project changed by edit, or its file by patch.
struct CDamage {
    const char* what;
    // Runs on the uncompressed records; the tree is the intact sample, for looking up slots. An
    // empty function is skipped.
    std::function<void(Bytes& content, const core::CDiscTreeX& tree)> edit;
    // Runs on the stored bytes, after edit when both are given, because packing the content again
    // would overwrite a length field that had been patched earlier.
    std::function<void(Bytes& file)> patch;
};

void PrintTo(const CDamage& row, std::ostream* os)
{
    *os << row.what;
}

class ProjectFileDamaged : public ProjectFile, public testing::WithParamInterface<CDamage> {};

TEST_P(ProjectFileDamaged, IsRefusedWithALoneUntitledRoot)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));
    if (GetParam().edit) {
        Bytes content = Content();
        GetParam().edit(content, doc.Tree());
        WriteContent(content);
    }
    if (GetParam().patch) {
        Bytes file = fs.Contents(kPath);
        GetParam().patch(file);
        fs.SetContents(kPath, file);
    }

    CHost host2;
    CDocumentX loaded(host2);
    // A refused load has to clear this flag too, along with the path and the tree.
    loaded.SetModified();
    EXPECT_FALSE(loaded.LoadFromPath(kPath, false));
    EXPECT_EQ(host2.Messages(), std::vector<std::uint32_t>{kDamaged});
    EXPECT_EQ(host2.Count(CHostEvent::Kind::FileError), 0u);
    EXPECT_FALSE(host2.busy);
    ExpectLoneUntitledRoot(loaded);
    EXPECT_EQ(loaded.Tree().Capacity(), 2000u);
}

// A null dir stands for the root. The names have to exist in the sample: a failed lookup gives 0,
// and the edit would then hit the root's record.
std::uint32_t Child(const core::CDiscTreeX& tree, const char* dir, const std::string& name)
{
    const auto d = dir ? ChildNamed(tree, 0, dir) : 0;
    return ChildNamed(tree, d, name);
}

void SetLink(Bytes& content, std::uint32_t slot, std::size_t field, std::uint32_t value)
{
    PutLe32(content, SlotField(slot, field), value);
}

void SetHeader(Bytes& content, std::size_t field, std::uint32_t value)
{
    PutLe32(content, field, value);
}

// Each case breaks one rule that a loaded tree must keep. The sample has 2000 slots, so 2000 is
// the first free head out of range, and a capacity of 2001 would need 2002 records where 2001 are
// stored. Renaming PLAIN to AAA puts it out of order because Docs now precedes it. A directory
// counter of 0 marks a file, and 1 a directory without subdirectories, hence the 2 for Docs. The
// claim of eleven million slots gives a length of 4092000372, which still fits the 32-bit field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectFileDamaged,
    testing::Values(
        CDamage{"child_beyond_capacity", [](Bytes& c, auto&) { SetLink(c, 0, Rec::kFirstChild, 5000); }, {}},
        CDamage{"child_index_huge", [](Bytes& c, auto&) { SetLink(c, 0, Rec::kFirstChild, 0xFFFFFFFF); }, {}},
        CDamage{"sibling_cycle",
                [](Bytes& c, auto& sample) { SetLink(c, Child(sample, "Docs", "a.TXT"), Rec::kNextSibling, Child(sample, "Docs", "a.TXT")); },
                {}},
        CDamage{"sibling_list_back_to_its_start",
                [](Bytes& c, auto& sample) {
                    // In Docs, a.TXT comes before the Chinese name, so this link closes a ring
                    // through the whole list. The case above is the shortest ring, an item that
                    // follows itself; a walk without a bound would not end in either.
                    SetLink(c, Child(sample, "Docs", platform::ToSystem("报告.txt")), Rec::kNextSibling, Child(sample, "Docs", "a.TXT"));
                },
                {}},
        CDamage{"item_in_two_lists",
                [](Bytes& c, auto& sample) { SetLink(c, Child(sample, nullptr, "PLAIN"), Rec::kFirstChild, Child(sample, "Docs", "a.TXT")); },
                {}},
        CDamage{"parent_disagrees",
                [](Bytes& c, auto& sample) { SetLink(c, Child(sample, "Docs", "a.TXT"), Rec::kParent, Child(sample, nullptr, "PLAIN")); },
                {}},
        CDamage{"children_out_of_order",
                [](Bytes& c, auto& sample) { std::memcpy(c.data() + SlotField(Child(sample, nullptr, "PLAIN"), 0), "AAA", 4); },
                {}},
        CDamage{"directory_counter_wrong",
                [](Bytes& c, auto& sample) { c[SlotField(Child(sample, nullptr, "Docs"), Rec::kDirCounter)] = 2; }, {}},
        CDamage{"directory_count_wrong", [](Bytes& c, auto& sample) { SetHeader(c, Rec::kDirectories, sample.DirectoryCount() + 1); }, {}},
        CDamage{"file_count_wrong", [](Bytes& c, auto& sample) { SetHeader(c, Rec::kFiles, sample.FileCount() - 1); }, {}},
        CDamage{"free_chain_cycle",
                [](Bytes& c, auto& sample) { SetLink(c, sample.Capacity() - 1, Rec::kNextSibling, sample.FreeHead()); }, {}},
        CDamage{"free_chain_through_a_used_slot",
                [](Bytes& c, auto& sample) { SetLink(c, sample.FreeHead(), Rec::kNextSibling, Child(sample, nullptr, "PLAIN")); }, {}},
        CDamage{"free_head_beyond_capacity", [](Bytes& c, auto&) { SetHeader(c, Rec::kFreeHead, 2000); }, {}},
        CDamage{"free_slot_lost", [](Bytes& c, auto&) { SetHeader(c, Rec::kFreeHead, 0); }, {}},
        CDamage{"root_with_a_sibling", [](Bytes& c, auto& sample) { SetLink(c, 0, Rec::kNextSibling, sample.FreeHead()); }, {}},
        CDamage{"root_is_a_file", [](Bytes& c, auto&) { c[SlotField(0, Rec::kDirCounter)] = 0; }, {}},
        CDamage{"capacity_zero", [](Bytes& c, auto&) { SetHeader(c, Rec::kCapacity, 0); }, {}},
        CDamage{"capacity_beyond_the_records", [](Bytes& c, auto&) { SetHeader(c, Rec::kCapacity, 2001); }, {}},
        CDamage{"fewer_records_than_the_capacity", [](Bytes& c, auto&) { c.resize(c.size() - kRecord); }, {}},
        // Header and length field agree on 11 million slots, but the stream holds 2000: the
        // pool must not be enlarged for records that never come.
        CDamage{"header_claims_eleven_million_slots",
                [](Bytes& c, auto&) { SetHeader(c, Rec::kCapacity, 11000000); },
                [](Bytes& f) { PutLe32(f, 16, static_cast<std::uint32_t>(kRecord * 11000001)); }},
        CDamage{"length_field_wrong", {}, [](Bytes& f) { PutLe32(f, 16, Le32(f, 16) + kRecord); }},
        CDamage{"stream_cut_in_half", {}, [](Bytes& f) { f.resize(24 + (f.size() - 24) / 2); }},
        CDamage{"stream_cut_to_nothing", {}, [](Bytes& f) { f.resize(24); }},
        CDamage{"file_of_the_tag_alone", {}, [](Bytes& f) { f.resize(16); }},
        CDamage{"stream_overwritten", {}, [](Bytes& f) { std::fill(f.begin() + 30, f.begin() + 60, 0xFF); }}),
    [](const auto& row) { return std::string(row.param.what); });

TEST_F(ProjectFile, DamagedFileKeepsTheLabelAndTargetOfItsHeader)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));
    Bytes content = Content();
    // The header record stays valid and the fault is in the first slot. Label and target are
    // therefore already taken over when the load is refused, and they stay although the tree is
    // reset.
    SetLink(content, 0, Rec::kFirstChild, 5000);
    WriteContent(content);

    CDocumentX loaded(host);
    EXPECT_FALSE(loaded.LoadFromPath(kPath, false));
    EXPECT_EQ(loaded.volumeLabel, "MY DISC");
    EXPECT_EQ(loaded.targetImage, doc.targetImage);
}

// A source path kept beside its record (too long for the field) cannot be stored: the save is
// refused naming that path as too long, the previous file stays, the document keeps its name.
TEST_F(ProjectFile, SaveRefusesASourcePathTooLongForTheRecord)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));
    const Bytes saved = fs.Contents(kPath);
    // This path has 5 + 300 + 8 = 313 bytes, beyond the 259 that the message below gives as the
    // limit.
    const std::string longPath = "/src/" + std::string(300, 'p') + "/far.txt";
    auto far = testing_support::FileRecord("far.txt", 3);
    const auto index = doc.Tree().Insert(0, far, false);
    doc.Tree().SetLongSourcePath(index, longPath);
    doc.SetModified();
    host.events.clear();

    EXPECT_FALSE(doc.SaveToPath(kPath));
    const auto errors = host.Of(CHostEvent::Kind::FileError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.cause, platform::FileErrorCause::PathTooLong);
    EXPECT_EQ(errors[0].error.path, longPath);
    EXPECT_EQ(host::FileErrorText(errors[0].error),
              "路径“" + longPath + "”太长（超过 259 字节），项目文件无法保存它。");
    EXPECT_TRUE(fs.Contents(kPath) == saved);
    // Unlike a save that runs out of space, this refusal leaves the path and the modified flag as
    // they were, so the document still counts as unsaved work on the same file.
    EXPECT_EQ(doc.Path(), kPath);
    EXPECT_TRUE(doc.IsModified());

    doc.Tree().Remove(index, true);  // gone with its item
    EXPECT_TRUE(doc.SaveToPath(kPath));
}

TEST_F(ProjectFile, WrongTagOrMissingFileChangesNothing)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));
    const auto files = doc.Tree().FileCount();
    // A hundred spaces are enough for a full header, so it is the tag text alone that gets this
    // file refused. That counts as damage, while the missing file is a file error.
    fs.SetContents("/other.xcd", Bytes(100, 0x20));
    host.events.clear();
    doc.SetModified();

    EXPECT_FALSE(doc.LoadFromPath("/other.xcd", false));
    EXPECT_FALSE(doc.LoadFromPath("/missing.xcd", false));
    EXPECT_EQ(host.Messages(), std::vector<std::uint32_t>{kDamaged});
    const auto errors = host.Of(CHostEvent::Kind::FileError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.cause, platform::FileErrorCause::NotFound);
    EXPECT_EQ(errors[0].error.path, "/missing.xcd");
    EXPECT_EQ(errors[0].icon, host::Icon::Error);
    // Clearing the events does not reset this counter. Both loads are thus turned away before the
    // wait cursor starts, and before the old document is touched.
    EXPECT_EQ(host.busyStarts, 1);  // only the save's
    EXPECT_EQ(doc.Path(), kPath);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.Tree().FileCount(), files);
    EXPECT_EQ(doc.volumeLabel, "MY DISC");
}

// Files whose reads fail from a given offset on, as a disk with a bad sector would.
class CFailingReads : public platform::IFileSystem {
public:
    // The wrapped file system is held by reference, not owned, and has to outlive this object.
    CFailingReads(CMemoryFileSystem& inner, std::uint64_t from) : fs(inner), failFrom(from) {}

    std::unique_ptr<platform::IFile> Open(std::string_view path, platform::OpenMode mode,
                                          platform::CFileError& error) override
    {
        auto file = fs.Open(path, mode, error);
        // A failed open is passed on as null, with the error already filled in by the inner call.
        return file ? std::make_unique<CFile>(std::move(file), failFrom) : nullptr;
    }
    std::unique_ptr<platform::IFile> CreateTemporaryBeside(std::string_view path, std::string& tempPath,
                                                           platform::CFileError& error) override
    {
        return fs.CreateTemporaryBeside(path, tempPath, error);
    }
    bool Delete(std::string_view path, platform::CFileError& error) override { return fs.Delete(path, error); }
    bool Rename(std::string_view from, std::string_view to, platform::CFileError& error) override
    {
        return fs.Rename(from, to, error);
    }

private:
    class CFile : public platform::IFile {
    public:
        CFile(std::unique_ptr<platform::IFile> file, std::uint64_t from) : inner(std::move(file)), failFrom(from) {}
        bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> data, std::size_t& bytesRead,
                    platform::CFileError& error) override
        {
            // The test looks at the end of the requested range. With failFrom at 60, reading 24
            // bytes at 0 works, but 100 bytes at 24 fail as a whole since 124 is above 60, even
            // though the range begins before the bad spot.
            if (offset + data.size() > failFrom) {
                error = {platform::FileErrorCause::Generic, inner->Path(), 5};
                return false;
            }
            return inner->ReadAt(offset, data, bytesRead, error);
        }
        bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data, platform::CFileError& error) override
        {
            return inner->WriteAt(offset, data, error);
        }
        bool SetLength(std::uint64_t length, platform::CFileError& error) override
        {
            return inner->SetLength(length, error);
        }
        bool GetLength(std::uint64_t& length, platform::CFileError& error) override
        {
            return inner->GetLength(length, error);
        }
        std::unique_ptr<platform::IFile> Duplicate(platform::CFileError& error) override
        {
            return inner->Duplicate(error);
        }
        bool Close(platform::CFileError& error) override { return inner->Close(error); }
        const std::string& Path() const override { return inner->Path(); }

    private:
        std::unique_ptr<platform::IFile> inner;
        std::uint64_t failFrom;
    };

    CMemoryFileSystem& fs;
    std::uint64_t failFrom;
};

TEST_F(ProjectFile, ReadErrorIsReportedAsAFileErrorNotAsDamage)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));

    // An offset of 60 lies behind the 24-byte file header, so the tag can be read and the failure
    // comes later. The lone root expected at the end confirms this: a load refused at the tag
    // would leave the document unchanged.
    CFailingReads failing(fs, 60);
    platform::SetFileSystem(&failing);
    CHost host2;
    CDocumentX loaded(host2);
    EXPECT_FALSE(loaded.LoadFromPath(kPath, false));
    // The setting holds a plain pointer to a local object, so it is put back before that object
    // goes out of scope. The fixture's own saved pointer is not affected.
    platform::SetFileSystem(&fs);

    // A read that fails also yields too little data, yet it must not be taken for damage: the user
    // would blame the project instead of the disk.
    EXPECT_EQ(host2.Messages(), std::vector<std::uint32_t>{});
    const auto errors = host2.Of(CHostEvent::Kind::FileError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.path, kPath);
    EXPECT_EQ(errors[0].icon, host::Icon::Error);
    EXPECT_FALSE(host2.busy);
    ExpectLoneUntitledRoot(loaded);
}

TEST_F(ProjectFile, NewMakesAnUntitledLoneRoot)
{
    CHost host;
    CDocumentX doc(host);
    FillSample(doc);
    ASSERT_TRUE(doc.SaveToPath(kPath));
    // The path, flag, tree and current directory all differ from their initial state here, so New
    // has to reset every one of them.
    doc.currentDir = 1;
    doc.SetModified();
    doc.New();
    ExpectLoneUntitledRoot(doc);
    EXPECT_EQ(doc.currentDir, 0u);
    // New leaves the label of the earlier project in place.
    EXPECT_EQ(doc.volumeLabel, "MY DISC");
}

}  // namespace
