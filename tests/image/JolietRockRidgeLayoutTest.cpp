// The bytes of a small volume with a Joliet tree and Rock Ridge entries, at their offsets: the
// supplementary descriptor, Joliet's path table, a record's NM entry and its CE entry pointing at
// the PX entry in the continuation area right after its directory, and the root's SP and ER.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/image/WriterFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::time_t kBuildTime = 1700000000;  // 2023-11-14 22:13:20 UTC

class JolietRockRidgeLayout : public testing_support::WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        configure = [](image::CZintra& engine) {
            engine.volumeOptions.joliet = true;
            engine.volumeOptions.rockRidge = true;
            engine.volumeOptions.buildTime = kBuildTime;
        };
        file = AddFile(0, "a.txt", "A");
        dir = AddDir(0, "Dir");
        // A disk name of 100 bytes, which the tree holds as its first 63.
        const std::string diskName(100, 'L');
        fs.SetContents("/src/long/" + diskName, {'B', 'B'});
        auto r = testing_support::FileRecord(std::string(63, 'L'), 2);
        r.SetSourcePath("/src/long/" + diskName);
        longFile = tree.Insert(dir, r, false);
    }

    Bytes At(std::uint32_t sector, std::size_t offset, std::size_t n) const
    {
        const auto s = Sector(sector);
        const auto from = s.begin() + static_cast<std::ptrdiff_t>(offset);
        return Bytes(from, from + static_cast<std::ptrdiff_t>(n));
    }
    static Bytes Both32(std::uint32_t v)
    {
        return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24),
                std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
    }
    static Bytes Cat(std::initializer_list<Bytes> parts)
    {
        Bytes out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    static Bytes Str(std::string_view s) { return Bytes(s.begin(), s.end()); }

    std::uint32_t file = 0, dir = 0, longFile = 0;
};

// 16 primary, 17 Joliet, 18 terminator, 19-20 primary path tables, 21-22 Joliet's, 23 root with
// its continuation area in 24, 25 Dir with its area in 26, 27-28 Joliet's directories, files from
// 29, the volume padded to 150 sectors.
TEST_F(JolietRockRidgeLayout, DescriptorsAndPathTables)
{
    ASSERT_TRUE(Build("JR"));
    ASSERT_EQ(image.size(), 32768u + (150 - 16) * 2048u);
    const auto pvd = Sector(16);
    EXPECT_EQ(Le32(pvd, 80), 150u);
    EXPECT_EQ(Le32(pvd, 140), 20u);    // primary type L table
    EXPECT_EQ(Be32(pvd, 148), 19u);    // primary type M table
    EXPECT_EQ(Le32(pvd, 158), 23u);    // root extent
    EXPECT_EQ(At(16, 813, 17), Cat({Str("2023111422132000"), {0}}));  // created at the build, UTC
    EXPECT_EQ(At(16, 830, 17), Cat({Str("2023111422132000"), {0}}));
    EXPECT_EQ(At(16, 847, 17), Cat({Str("0000000000000000"), {0}}));
    EXPECT_EQ(At(16, 156 + 18, 7), (Bytes{123, 11, 14, 22, 13, 20, 0}));  // the root record's date

    EXPECT_EQ(At(17, 0, 8), Cat({{2}, Str("CD001"), {1, 0}}));
    EXPECT_EQ(At(17, 8, 8), (Bytes{0, 'Z', 0, 'i', 0, 'n', 0, 't'}));
    EXPECT_EQ(At(17, 40, 8), (Bytes{0, 'J', 0, 'R', 0, ' ', 0, ' '}));  // label in UCS-2, space-padded
    EXPECT_EQ(At(17, 80, 8), Both32(150));
    EXPECT_EQ(At(17, 88, 3), Str("%/E"));
    EXPECT_EQ(At(17, 132, 8), Both32(24));                    // 10 + 8 + "Dir" in UCS-2
    EXPECT_EQ(At(17, 140, 4), (Bytes{22, 0, 0, 0}));          // Joliet type L table
    EXPECT_EQ(At(17, 148, 4), (Bytes{0, 0, 0, 21}));          // Joliet type M table
    EXPECT_EQ(At(17, 156, 18), Cat({{34, 0}, Both32(27), Both32(2048)}));
    EXPECT_EQ(At(17, 813, 17), Cat({Str("2023111422132000"), {0}}));
    EXPECT_EQ(At(17, 881, 1), Bytes{1});
    EXPECT_EQ(At(18, 0, 7), Cat({{255}, Str("CD001"), {1}}));

    EXPECT_EQ(At(22, 0, 26), (Bytes{1, 0, 27, 0, 0, 0, 1, 0, 0, 0,                   // root
                                    6, 0, 28, 0, 0, 0, 1, 0, 0, 'D', 0, 'i', 0, 'r',  // Dir
                                    0, 0}));
    EXPECT_EQ(At(21, 0, 24), (Bytes{1, 0, 0, 0, 0, 27, 0, 1, 0, 0, 6, 0, 0, 0, 0, 28, 0, 1, 0, 'D', 0, 'i', 0, 'r'}));
}

// Joliet records by code units ("Dir" before "a.txt"), sharing the primary tree's file extents.
TEST_F(JolietRockRidgeLayout, JolietDirectoryRecords)
{
    ASSERT_TRUE(Build("JR"));
    const auto root = Sector(27);
    EXPECT_EQ(root[0], 34);
    EXPECT_EQ(At(27, 2, 8), Both32(27));
    std::size_t at = 68;
    EXPECT_EQ(root[at], 34 + 6);
    EXPECT_EQ(At(27, at + 2, 8), Both32(28));
    EXPECT_EQ(root[at + 25], 2);
    EXPECT_EQ(At(27, at + 32, 7), (Bytes{6, 0, 'D', 0, 'i', 0, 'r'}));
    at += 40;
    EXPECT_EQ(root[at], 34 + 10);
    EXPECT_EQ(At(27, at + 2, 8), Both32(29));  // a.txt's data, as in the primary tree
    EXPECT_EQ(At(27, at + 10, 8), Both32(1));
    EXPECT_EQ(At(27, at + 32, 11), (Bytes{10, 0, 'a', 0, '.', 0, 't', 0, 'x', 0, 't'}));
    // The long name in Joliet keeps 64 characters.
    const auto sub = Sector(28);
    EXPECT_EQ(sub[68], 34 + 128);
    EXPECT_EQ(sub[68 + 32], 128);
    EXPECT_EQ(At(28, 68 + 2, 8), Both32(30));
}

// The root's "." begins with SP and continues into sector 24, where ER names RRIP 1.12; the long
// name's record holds its NM and a CE entry for the PX and TF that follow in sector 26.
TEST_F(JolietRockRidgeLayout, SystemUseEntriesAndContinuation)
{
    ASSERT_TRUE(Build("JR"));
    const auto root = Sector(23);
    const std::size_t dotLength = root[0];
    EXPECT_EQ(At(23, 34, 7), (Bytes{'S', 'P', 7, 1, 0xBE, 0xEF, 0}));
    EXPECT_EQ(At(23, 41, 4), (Bytes{'P', 'X', 44, 1}));
    EXPECT_EQ(At(23, 41 + 4, 8), Both32(0040555));  // the root: a directory, r-x for all
    EXPECT_EQ(At(23, 41 + 12, 8), Both32(3));       // links: ".", its own entry, Dir's ".."
    EXPECT_EQ(At(23, 41 + 36, 8), Both32(1));       // serial: item 0 + 1
    EXPECT_EQ(At(23, 85, 5), (Bytes{'T', 'F', 26, 1, 0x0E}));
    EXPECT_EQ(At(23, 111, 4), (Bytes{'C', 'E', 28, 1}));
    EXPECT_EQ(dotLength, 111u + 28 + 1);  // made even
    EXPECT_EQ(At(23, 115, 8), Both32(24));
    EXPECT_EQ(At(23, 123, 8), Both32(0));
    const std::size_t erLength = Sector(24)[2];
    EXPECT_EQ(At(23, 131, 8), Both32(static_cast<std::uint32_t>(erLength)));
    EXPECT_EQ(At(24, 0, 8), (Bytes{'E', 'R', std::uint8_t(erLength), 1, 10, 73, 94, 1}));
    EXPECT_EQ(At(24, 8, 10), Str("IEEE_P1282"));
    EXPECT_EQ(8u + 10 + 73 + 94, erLength);

    // In Dir (sector 25): ".", ".." (PX and TF each), then the long name's record.
    const auto sub = Sector(25);
    const std::size_t at = sub[0] + sub[sub[0]];
    EXPECT_EQ(sub[0], 34 + 70);
    EXPECT_EQ(sub[sub[0]], 34 + 70);
    const std::size_t record = sub[at];
    EXPECT_EQ(record, 96u + 105 + 28 + 1);            // made even
    EXPECT_EQ(sub[at + 32], 63);                      // the primary name, cut
    EXPECT_EQ(At(25, at + 96, 5), (Bytes{'N', 'M', 105, 1, 0}));
    EXPECT_EQ(At(25, at + 101, 100), Bytes(100, 'L'));
    EXPECT_EQ(At(25, at + 201, 4), (Bytes{'C', 'E', 28, 1}));
    EXPECT_EQ(At(25, at + 205, 8), Both32(26));
    EXPECT_EQ(At(25, at + 213, 8), Both32(0));
    EXPECT_EQ(At(25, at + 221, 8), Both32(70));
    EXPECT_EQ(sub[at + record - 1], 0);

    EXPECT_EQ(At(26, 0, 4), (Bytes{'P', 'X', 44, 1}));
    EXPECT_EQ(At(26, 4, 8), Both32(0100444));          // a file with no disk attributes: r-- for all
    EXPECT_EQ(At(26, 12, 8), Both32(1));
    EXPECT_EQ(At(26, 36, 8), Both32(longFile + 1));
    EXPECT_EQ(At(26, 44, 5), (Bytes{'T', 'F', 26, 1, 0x0E}));
    EXPECT_EQ(Sector(26)[70], 0);
}

// Without the options nothing of this is written: the volume is the primary tree's alone.
TEST_F(JolietRockRidgeLayout, OffByDefault)
{
    configure = [](image::CZintra&) {};
    ASSERT_TRUE(Build("JR"));
    EXPECT_EQ(Le32(Sector(16), 80), 16u + 2 + 2 + 2 + 2);  // descriptors, path tables, 2 dirs, 2 files
    EXPECT_EQ(Sector(17)[0], 255);
    EXPECT_EQ(At(16, 813, 16), Str("0000000000000000"));
}

}  // namespace
