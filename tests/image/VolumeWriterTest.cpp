/*
 * Builds ISO 9660 volumes from small trees of made-up files and checks the resulting image byte by
 * byte at fixed offsets. A test first adds items to the fixture's tree, then builds, and only then
 * reads the image, the recorded table size and the first sector numbers, so a failed build ends
 * the test at once. Expected positions follow one layout: 16 zero sectors, two descriptors, the
 * type M and type L path tables, the directories, then file data. The tests on chunked copying
 * also read the steps recorded by the progress object.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/image/WriterFixture.h"

namespace {

using testing_support::CHostEvent;
using testing_support::CRecordingProgress;
using testing_support::kImagePath;
using Step = CRecordingProgress::CStep;

class VolumeWriter : public testing_support::WriterTest {};

// Takes an explicit length, so zero bytes stay in the string and padding can be compared too.
// Nothing is bounds-checked: at + n must stay within the span.
std::string Text(std::span<const std::uint8_t> s, std::size_t at, std::size_t n)
{
    return {reinterpret_cast<const char*>(s.data()) + at, n};
}

TEST_F(VolumeWriter, OneByteFileGivesTheSmallestVolume)
{
    AddFile(0, "A.TXT", "x");
    // Six sectors follow the 16 of the system area: two descriptors (16, 17), two path tables (18,
    // 19), the root (20) and the file (21).
    fs.writeLimit = 32768 + 6 * 2048;  // nothing may be written beyond the final length
    ASSERT_TRUE(Build());
    ASSERT_EQ(image.size(), 32768u + 6 * 2048);
    const auto pvd = Sector(16);
    // The volume size counts sectors from the start of the image, system area included: 16 + 6 =
    // 22, stored in both byte orders.
    EXPECT_EQ(Le32(pvd, 80), 22u);
    EXPECT_EQ(Be32(pvd, 84), 22u);
    EXPECT_EQ(Le32(pvd, 158), 20u);  // root extent
    EXPECT_EQ(pathTableSize, 10u);
    EXPECT_EQ(firstFileSector, 21u);
    const auto data = Sector(21);
    EXPECT_EQ(data[0], 'x');
    EXPECT_TRUE(std::all_of(data.begin() + 1, data.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(image.begin(), image.begin() + 32768, [](std::uint8_t b) { return b == 0; }));
    EXPECT_FALSE(fs.Exists(std::string(kImagePath) + ".tmp1"));  // the temporary took the target's name
}

TEST_F(VolumeWriter, PrimaryDescriptorAndTerminatorBytes)
{
    AddFile(0, "A.TXT", "x");
    ASSERT_TRUE(Build("MY DISC"));
    const auto d = Sector(16);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(Text(d, 1, 5), "CD001");
    EXPECT_EQ(d[6], 1);
    EXPECT_EQ(d[7], 0);
    EXPECT_EQ(Text(d, 8, 32), std::string("ZintraX By QMQ47") + std::string(16, '\0'));
    EXPECT_EQ(Text(d, 40, 32), "MY DISC" + std::string(25, '\0'));
    EXPECT_EQ(Text(d, 72, 8), std::string(8, '\0'));
    EXPECT_EQ(Text(d, 88, 32), std::string(32, '\0'));
    // Both-endian 16-bit fields hold the little-endian value and then the big-endian one: 1 is
    // 1,0,0,1 and 2048 (0x0800) is 0,8,8,0.
    const std::uint8_t both16one[] = {1, 0, 0, 1}, both16block[] = {0, 8, 8, 0};
    EXPECT_EQ(std::memcmp(d.data() + 120, both16one, 4), 0);
    EXPECT_EQ(std::memcmp(d.data() + 124, both16one, 4), 0);
    EXPECT_EQ(std::memcmp(d.data() + 128, both16block, 4), 0);
    // The root alone takes 8 fixed bytes, a one-byte name and a pad byte.
    EXPECT_EQ(Le32(d, 132), 10u);
    EXPECT_EQ(Be32(d, 136), 10u);
    EXPECT_EQ(Le32(d, 140), 19u);  // type L table after the one sector of type M
    EXPECT_EQ(Le32(d, 144), 0u);
    EXPECT_EQ(Be32(d, 148), 18u);
    EXPECT_EQ(Le32(d, 152), 0u);
    // Root record: 34 bytes, extent 20, one sector, no date, a directory, identifier 0.
    const std::uint8_t root[34] = {34, 0, 20, 0, 0, 0, 0, 0, 0, 20, 0, 8, 0, 0, 0, 0, 8, 0,
                                   0,  0, 0,  0, 0, 0, 0, 2, 0, 0, 1, 0, 0, 1, 1, 0};
    EXPECT_EQ(std::memcmp(d.data() + 156, root, 34), 0);
    // Four identifiers of 128 bytes and three file names of 37 make 623 bytes, all left blank with
    // spaces up to the first date at 813.
    EXPECT_EQ(Text(d, 190, 623), std::string(623, ' '));
    // Four 17-byte dates, each sixteen '0' digits and a zero offset byte, which stands for a date
    // not given.
    for (std::size_t at : {813, 830, 847, 864})
        EXPECT_EQ(Text(d, at, 17), std::string(16, '0') + '\0') << at;
    EXPECT_EQ(d[881], 1);
    EXPECT_EQ(Text(d, 882, 1166), std::string(1166, '\0'));
    const auto t = Sector(17);
    // The literal is split after \xFF because C and D are hex digits and would otherwise be read
    // as part of the escape.
    EXPECT_EQ(Text(t, 0, 7), "\xFF" "CD001\x01");
    EXPECT_EQ(Text(t, 7, 2041), std::string(2041, '\0'));
}

TEST_F(VolumeWriter, LabelKeepsItsFirst32Bytes)
{
    AddFile(0, "A", "x");
    ASSERT_TRUE(Build(std::string(40, 'L')));
    EXPECT_EQ(Text(Sector(16), 40, 32), std::string(32, 'L'));
    // The field ends at 72, so a zero here shows that the other eight characters did not spill
    // into the next one.
    EXPECT_EQ(Sector(16)[72], 0);
}

TEST_F(VolumeWriter, PathTablesInBothByteOrders)
{
    // BB goes in before A, so the rows below hold only if the table is ordered by name and not by
    // insertion.
    const auto b = AddDir(0, "BB");
    AddDir(0, "A");
    AddDir(b, "CCC");
    ASSERT_TRUE(Build());
    // Breadth first: root (1), A (2), BB (3), CCC (4, parent 3). Odd sums get a pad byte.
    EXPECT_EQ(pathTableSize, 10u + 10 + 10 + 12);
    const auto m = Sector(18), l = Sector(19);
    struct Row {
        std::size_t at;
        std::string name;
        std::uint16_t parent;
    };
    // A parent is given by its 1-based position in the table, not by its sector: CCC names 3,
    // which is BB.
    const Row rows[] = {{0, std::string(1, '\0'), 1}, {10, "A", 1}, {20, "BB", 1}, {30, "CCC", 3}};
    std::uint32_t expectedSector[] = {20, 21, 22, 23};  // directory extents follow dirList order
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(l[r.at], r.name.size());
        EXPECT_EQ(m[r.at], r.name.size());
        EXPECT_EQ(Le32(l, r.at + 2), expectedSector[i]);
        EXPECT_EQ(Be32(m, r.at + 2), expectedSector[i]);
        EXPECT_EQ(l[r.at + 6] | l[r.at + 7] << 8, r.parent);
        EXPECT_EQ(m[r.at + 6] << 8 | m[r.at + 7], r.parent);
        EXPECT_EQ(Text(l, r.at + 8, r.name.size()), r.name);
        EXPECT_EQ(Text(m, r.at + 8, r.name.size()), r.name);
    }
    EXPECT_EQ(Text(l, 42, 2048 - 42), std::string(2048 - 42, '\0'));
}

TEST_F(VolumeWriter, DirectoryRecordsOfOddLengthAndTheDotRecords)
{
    const auto d = AddDir(0, "DIR");
    // A marker value, looked for below both in the root's record of DIR and in DIR's own "."
    // record.
    tree.GetItem(d)->dateTime[0] = 99;
    const auto f = AddFile(0, "ABC", "hello");
    const std::uint8_t date[6] = {126, 12, 21, 9, 30, 5};
    std::memcpy(tree.GetItem(f)->dateTime, date, 6);
    ASSERT_TRUE(Build());
    const auto root = Sector(20);
    EXPECT_EQ(root[0], 34);
    // The dot records have one-byte identifiers: 0 for the directory itself, 1 for its parent.
    EXPECT_EQ(root[32], 1);
    EXPECT_EQ(root[33], 0);
    EXPECT_EQ(root[34], 34);
    EXPECT_EQ(root[34 + 33], 1);
    EXPECT_EQ(Le32(root, 34 + 2), 20u);  // the root's parent is the root
    // "ABC": 34 + 3 = 37 bytes, right after the dot records, not padded to an even length.
    const std::size_t a = 68;
    EXPECT_EQ(root[a], 37);
    EXPECT_EQ(Le32(root, a + 2), firstFileSector);
    EXPECT_EQ(Be32(root, a + 6), firstFileSector);
    EXPECT_EQ(Le32(root, a + 10), 5u);
    EXPECT_EQ(Be32(root, a + 14), 5u);
    EXPECT_EQ(std::memcmp(root.data() + a + 18, date, 6), 0);
    EXPECT_EQ(root[a + 24], 0);
    EXPECT_EQ(root[a + 25], 0);
    // The volume sequence number 1 in both orders: byte 28 is the low byte of the little-endian
    // half, byte 31 that of the big-endian half.
    EXPECT_EQ(root[a + 28] | root[a + 31] << 8, 1 | 1 << 8);
    EXPECT_EQ(root[a + 32], 3);
    // The name starts at 33, so the zero read after it is byte 36, the last of the 37 that belong
    // to this record.
    EXPECT_EQ(Text(root, a + 33, 4), std::string("ABC") + '\0');
    const std::size_t dirAt = a + 37;
    EXPECT_EQ(root[dirAt], 37);
    EXPECT_EQ(root[dirAt + 25], 2);
    EXPECT_EQ(Le32(root, dirAt + 2), 21u);
    EXPECT_EQ(root[dirAt + 18], 99);
    EXPECT_EQ(root[dirAt + 37], 0);  // nothing after the last record
    const auto sub = Sector(21);
    EXPECT_EQ(Le32(sub, 2), 21u);
    EXPECT_EQ(sub[18], 99);            // "." carries the directory's own date
    EXPECT_EQ(Le32(sub, 34 + 2), 20u);  // ".." the root's extent
}

TEST_F(VolumeWriter, HiddenBitFollowsStripHidden)
{
    struct Case {
        bool strip;
        std::uint8_t fileFlags, dirFlags;
    };
    // Bit 0 marks an item hidden and bit 1 a directory. The file has only the system attribute,
    // yet gets the hidden bit as well; stripping clears bit 0 and leaves the directory bit.
    for (const Case c : {Case{false, 1, 3}, Case{true, 0, 2}}) {
        tree.Reset();
        AddFile(0, "F", "x", core::kAttrSystem);
        AddDir(0, "H", core::kAttrHidden);
        // Both passes build to the same path, so what the first one left there is emptied before
        // the second.
        fs.SetContents(kImagePath, {});
        ASSERT_TRUE(Build("L", c.strip));
        const auto root = Sector(20);
        EXPECT_EQ(root[68 + 25], c.fileFlags) << c.strip;
        // F's record is 34 + 1 = 35 bytes, which puts H's at 68 + 35.
        EXPECT_EQ(root[68 + 35 + 25], c.dirFlags) << c.strip;
    }
}

TEST_F(VolumeWriter, EmptyFilesTakeNoSectorAndPointAtTheNextData)
{
    AddFile(0, "A", "");
    AddFile(0, "B", "b");
    AddFile(0, "C", "");
    ASSERT_TRUE(Build());
    const auto root = Sector(20);
    const std::size_t a = 68, b = a + 35, c = b + 35;
    EXPECT_EQ(Le32(root, a + 2), firstFileSector);
    EXPECT_EQ(Le32(root, a + 10), 0u);
    EXPECT_EQ(Le32(root, b + 2), firstFileSector);
    EXPECT_EQ(Le32(root, c + 2), firstFileSector + 1);  // the end of the volume
    EXPECT_EQ(Le32(Sector(16), 80), firstFileSector + 1);
    // Of the three files only B has data to copy, so the status text with this id must come up
    // once.
    std::size_t fileTexts = 0;
    for (const auto& e : host.Of(CHostEvent::Kind::Status))
        fileTexts += e.id == 1550;
    EXPECT_EQ(fileTexts, 1u);
}

TEST_F(VolumeWriter, FileDataInSectorsAndChunks)
{
    // One byte more than 128 sectors: the file needs a 129th sector holding a single q and zeros,
    // while the 4096-byte file fills two sectors exactly and gets no padding.
    const std::string big(262145, 'q');
    AddFile(0, "BIG", big);
    AddFile(0, "EXACT", std::string(4096, 'e'));
    ASSERT_TRUE(Build());
    const std::uint32_t bigAt = firstFileSector, exactAt = bigAt + 129;
    EXPECT_EQ(Text(Sector(bigAt + 128), 0, 2), std::string("q") + '\0');
    EXPECT_EQ(Text(Sector(exactAt), 0, 2048), std::string(2048, 'e'));
    EXPECT_EQ(Text(Sector(exactAt + 1), 0, 2048), std::string(2048, 'e'));
    EXPECT_EQ(image.size(), 32768 + std::size_t(exactAt + 2 - 16) * 2048);
    // Progress: total, the descriptors and path tables, the root, then the copies.
    std::vector<std::uint64_t> advances;
    for (const auto& s : progress.steps)
        if (s.kind == Step::Kind::Advance)
            advances.push_back(s.value);
    // BIG advances by a full 262144-byte chunk and then by 2048, since its last byte counts as a
    // padded sector. EXACT takes one step of 4096.
    EXPECT_EQ(advances, (std::vector<std::uint64_t>{32768 + 10 + 4096, 2048, 262144, 2048, 4096}));
    EXPECT_EQ(progress.steps.front().kind, Step::Kind::TextId);
    EXPECT_EQ(progress.steps.front().value, 61237u);
    EXPECT_EQ(progress.steps[1].value, 61239u);
    EXPECT_EQ(progress.steps[2].kind, Step::Kind::Total);
    EXPECT_EQ(progress.steps[2].value, image.size());
}

TEST_F(VolumeWriter, DirectoryBeyondTheBufferIsWrittenInChunks)
{
    const auto d = AddDir(0, "MANY");
    for (int i = 0; i < 3000; ++i) {
        // Counting from 100000 keeps the numbers six digits wide, so name order equals numeric
        // order. Padding to 63 characters makes each record 34 + 63 = 97 bytes.
        std::string name = std::to_string(100000 + i);
        name.resize(63, 'n');
        auto r = testing_support::FileRecord(name);
        tree.Insert(d, r, false);
    }
    ASSERT_TRUE(Build());
    const std::uint32_t size = tree.GetItem(d)->size;
    // 68 + 20 * 97 fill the first sector, then 21 records of 97 bytes per sector.
    EXPECT_EQ(size, 143 * 2048u);
    std::vector<std::uint64_t> advances;
    for (const auto& s : progress.steps)
        if (s.kind == Step::Kind::Advance)
            advances.push_back(s.value);
    ASSERT_GE(advances.size(), 4u);
    // Steps 0 and 1 are the tables and the root. This directory's 292864 bytes then go out as one
    // full chunk and a remainder of 30720.
    EXPECT_EQ(advances[2], 262144u);
    EXPECT_EQ(advances[3], size - 262144u);
    // Reading the extent back: every name in order, no record across a sector boundary.
    const std::uint32_t first = Le32(Sector(20), 68 + 2);
    std::size_t count = 0;
    for (std::uint32_t s = 0; s < size / 2048; ++s) {
        const auto sector = Sector(first + s);
        // The first sector starts past the two dot records. A zero length byte means the rest of a
        // sector is padding, because a record that does not fit moves whole to the next one.
        for (std::size_t at = s == 0 ? 68 : 0; at < 2048 && sector[at] != 0; at += sector[at]) {
            ASSERT_LE(at + sector[at], 2048u);
            EXPECT_EQ(Text(sector, at + 33, 6), std::to_string(100000 + count));
            ++count;
        }
    }
    EXPECT_EQ(count, 3000u);
}

TEST_F(VolumeWriter, TwoSectorsOfPathTableMoveTheRoot)
{
    for (int i = 0; i < 200; ++i)  // 200 * 18 + 10 bytes > 2048
        AddDir(0, "DIRECTORY" + std::to_string(i % 10) + std::string(1, char('A' + i / 10)));
    ASSERT_TRUE(Build());
    // With two sectors per table, type M takes 18 and 19 and type L takes 20 and 21, so the root
    // moves from 20 to 22.
    EXPECT_EQ(firstDirSector, 22u);
    EXPECT_EQ(Le32(Sector(16), 158), 22u);
    EXPECT_EQ(Le32(Sector(16), 140), 20u);
}

TEST_F(VolumeWriter, ExcludedItemsLeaveNoTrace)
{
    // The extension is given in lower case and the file is named OLD.BAK, so the match must ignore
    // case.
    tree.SetExcludedExtensions("bak");
    tree.SetScanFilter(true, false);
    AddFile(0, "KEEP.TXT", "k");
    const auto hidden = AddDir(0, "HIDDEN", core::kAttrHidden);
    auto unread = testing_support::FileRecord("INSIDE", 5);
    unread.SetSourcePath("/nowhere/INSIDE");  // would fail if read
    tree.Insert(hidden, unread, false);
    auto bak = testing_support::FileRecord("OLD.BAK", 5);
    bak.SetSourcePath("/nowhere/OLD.BAK");
    tree.Insert(0, bak, false);
    ASSERT_TRUE(Build());
    // Ten bytes is the root's entry alone: the hidden directory has no row in the path table.
    EXPECT_EQ(pathTableSize, 10u);
    EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 0u);
    const auto root = Sector(20);
    EXPECT_EQ(Text(root, 68 + 33, 8), "KEEP.TXT");
    // KEEP.TXT's record is 34 + 8 = 42 bytes, and a zero length byte right after it ends the
    // directory.
    EXPECT_EQ(root[68 + 42], 0);  // the only record
    // Sector 21 holds KEEP.TXT and the volume ends there, so neither excluded file was given space
    // despite its recorded size.
    EXPECT_EQ(Le32(Sector(16), 80), 22u);
}

}  // namespace
