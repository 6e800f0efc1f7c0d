/*
 * Checks reading icons from icon files and PE programs, and writing them back as an icon file. The
 * fixture builders make the inputs in memory and fill each bitmap's payload with a mark byte, so a
 * test can tell which image came back. The parsing tests work on byte vectors; the StoreIconTest
 * cases go through files in a temporary folder and also check message numbers and what a failure
 * leaves in the target.
 */
#include "vdrive/Icon.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"
#include "tests/vdrive/PeFixture.h"

namespace {

using fixture::Bytes;
using testing_support::CScriptedHost;

using fixture::ReadAll;
using fixture::WriteAll;

std::uint8_t Mark(const vdrive::CIconImage& image)
{
    // BitmapImage fills the payload with its mark, so the last byte identifies the image; the data
    // must not be empty.
    return image.data.back();
}

TEST(IconFile, WrittenEntriesComeFromTheBitmapHeaders)
{
    // The source's directory entries are wrong on purpose: the writer trusts the bitmaps.
    const Bytes source = fixture::IconFile({{99, 99, 99, 7, 7, fixture::BitmapImage(32, 32, 4, 0xB1)},
                                            {1, 1, 1, 1, 1, fixture::BitmapImage(16, 16, 8, 0xB2)}});
    std::vector<vdrive::CIconImage> images;
    ASSERT_TRUE(vdrive::ParseIconFile(source, images));
    ASSERT_EQ(images.size(), 2u);
    // Parsing keeps the directory's 99 although the bitmap says 32; the correction happens when
    // the file is built.
    EXPECT_EQ(images[0].width, 99);

    const Bytes out = vdrive::BuildIconFile(images);
    // A 40-byte header plus the default payload of 24 bytes. The images thus start at 6 + 2 * 16 =
    // 38 and 38 + 64 = 102, the offsets expected below.
    const std::size_t imageSize = 64;
    ASSERT_EQ(out.size(), 6 + 2 * 16 + 2 * imageSize);
    const Bytes header = {0, 0, 1, 0, 2, 0};
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), header);
    // width, height (half the bitmap's), colours (16 for 4 bits, 0 from 8 on), reserved, planes,
    // bits, size, offset
    const Bytes first = {32, 32, 16, 0, 1, 0, 4, 0, 64, 0, 0, 0, 38, 0, 0, 0};
    const Bytes second = {16, 16, 0, 0, 1, 0, 8, 0, 64, 0, 0, 0, 102, 0, 0, 0};
    EXPECT_EQ(Bytes(out.begin() + 6, out.begin() + 22), first);
    EXPECT_EQ(Bytes(out.begin() + 22, out.begin() + 38), second);
    // The images follow in order, each with its image-size field cleared.
    Bytes expected = fixture::BitmapImage(32, 32, 4, 0xB1);
    fixture::Put32(expected, 20, 0);
    EXPECT_EQ(Bytes(out.begin() + 38, out.begin() + 102), expected);
    EXPECT_EQ(out[102 + 40], 0xB2);

    std::vector<vdrive::CIconImage> again;
    ASSERT_TRUE(vdrive::ParseIconFile(out, again));
    EXPECT_EQ(again[1].width, 16);
}

TEST(IconFile, EveryTruncationAndBadFieldIsRefused)
{
    const Bytes good = fixture::IconFile({{32, 32, 0, 1, 4, fixture::BitmapImage(32, 32, 4, 1)}});
    std::vector<vdrive::CIconImage> images;
    // The file has 6 + 16 + 64 = 86 bytes and the image ends at the last one, so even the cut of
    // 85 bytes lacks data that the entry claims.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(vdrive::ParseIconFile(cut, images)) << n;
    }
    struct CPatch {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        bool wide;
    };
    // Two values aim at 32-bit sums: offset 0xFFFFFFF0 plus size 64 wraps to 48, and size
    // 0xFFFFFFFF plus offset 22 wraps to 21, both inside the 86 bytes. With a count of 2, the
    // second entry falls on the bitmap header at 22 and reads as size 64 at offset 0x00040001, far
    // past the end.
    for (const CPatch& p : {CPatch{"reserved", 0, 1, false}, CPatch{"type", 2, 2, false},
                            CPatch{"count beyond the entries", 4, 2, false}, CPatch{"size", 14, 0xFFFFFFFF, true},
                            CPatch{"offset", 18, 0xFFFFFFF0, true}}) {
        Bytes bad = good;
        p.wide ? fixture::Put32(bad, p.at, p.value) : fixture::Put16(bad, p.at, p.value);
        EXPECT_FALSE(vdrive::ParseIconFile(bad, images)) << p.what;
    }
}

TEST(IconFile, EntriesSharingOneImageCannotMultiplyItWithoutBound)
{
    // 65535 entries naming the same 2 KiB: a 1 MiB file that would unpack to 128 MiB.
    const std::size_t count = 65535, image = 2048;
    Bytes file(6 + 16 * count + image, 0);
    fixture::Put16(file, 2, 1);
    fixture::Put16(file, 4, count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each entry on its own lies inside the file, ending exactly at its last byte, so checking
        // entries one by one would not reveal the total of 65535 * 2048 = 134215680 bytes.
        fixture::Put32(file, 6 + 16 * i + 8, image);
        fixture::Put32(file, 6 + 16 * i + 12, static_cast<std::uint32_t>(6 + 16 * count));
    }
    std::vector<vdrive::CIconImage> images;
    EXPECT_FALSE(vdrive::ParseIconFile(file, images));
    EXPECT_TRUE(images.empty());
}

TEST(IconFile, FirstLargeIconPrefersThirtyTwoPixels)
{
    std::vector<vdrive::CIconImage> images(3);
    images[0].width = images[0].height = 16;
    images[1].width = images[1].height = 32;
    images[2].width = images[2].height = 32;
    EXPECT_EQ(vdrive::FirstLargeIcon(images), 1u);
    // The heights stay 32, but with no image 32 wide the answer falls back to index 0, although
    // that one is 16 wide. An empty list has no index to fall back to.
    images[1].width = images[2].width = 48;
    EXPECT_EQ(vdrive::FirstLargeIcon(images), 0u);
    EXPECT_EQ(vdrive::FirstLargeIcon({}), std::nullopt);
}

TEST(ProgramIcons, GroupsAreChosenByTheirPositionInTheResourceDirectory)
{
    const Bytes program = fixture::ThreeGroupProgram();
    EXPECT_EQ(vdrive::CountPeIconGroups(program), 3u);
    struct CCase {
        int index;
        std::vector<std::uint8_t> marks;
    };
    // Index 1 picks the group whose id is 20, and its two images come back in the order the group
    // lists them.
    for (const CCase& c : {CCase{0, {0xA1}}, CCase{1, {0xA2, 0xA3}}, CCase{2, {0xA4}}}) {
        std::vector<vdrive::CIconImage> images;
        ASSERT_EQ(vdrive::ReadPeIconGroup(program, c.index, images), vdrive::PeIconResult::Ok) << c.index;
        std::vector<std::uint8_t> marks;
        for (const auto& image : images)
            marks.push_back(Mark(image));
        EXPECT_EQ(marks, c.marks) << c.index;
    }
    std::vector<vdrive::CIconImage> images;
    EXPECT_EQ(vdrive::ReadPeIconGroup(program, 3, images), vdrive::PeIconResult::NoSuchGroup);
    EXPECT_EQ(vdrive::ReadPeIconGroup(program, -1, images), vdrive::PeIconResult::NoSuchGroup);
}

TEST(ProgramIcons, DamagedProgramsAreUnreadableNeverOutOfBounds)
{
    const Bytes program = fixture::ThreeGroupProgram();
    std::vector<vdrive::CIconImage> images;
    // Every cut of the file fails cleanly: exact-size buffers show a stray read under ASan.
    for (std::size_t n = 0; n < program.size(); n += 7) {
        const Bytes cut(program.begin(), program.begin() + static_cast<std::ptrdiff_t>(n));
        // Group 2's data is the last block in the file, so even the longest cut takes some of it
        // away.
        EXPECT_NE(vdrive::ReadPeIconGroup(cut, 2, images), vdrive::PeIconResult::Ok) << n;
    }
    struct CPatch {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    const std::size_t rsrc = fixture::kSectionFileOffset;
    // The entry count patch covers two 16-bit counts: named entries become 0 and id entries 65535,
    // far more than the section can hold. A cleared resource directory address counts as
    // unreadable, unlike a program whose resources merely hold no icons.
    for (const CPatch& p : {CPatch{"PE header offset", 0x3C, 0x7FFFFFF0}, CPatch{"PE signature", 0x40, 0},
                            CPatch{"optional magic", 0x58, 0x999}, CPatch{"section raw size", 0x58 + 224 + 16, 0xFFFFFF00},
                            CPatch{"root entry count", rsrc + 12, 0xFFFF0000}, CPatch{"no resource directory", 0x58 + 112, 0}}) {
        Bytes bad = program;
        fixture::Put32(bad, p.at, p.value);
        EXPECT_EQ(vdrive::ReadPeIconGroup(bad, 0, images), vdrive::PeIconResult::Unreadable) << p.what;
    }
    // A group naming an icon that is not there.
    const Bytes orphan = fixture::Program({{fixture::kRtGroupIcon, "", 1, fixture::IconGroup({{32, 32, 4, 64, 9}})}});
    EXPECT_EQ(vdrive::ReadPeIconGroup(orphan, 0, images), vdrive::PeIconResult::Unreadable);
    // A program without icons simply has no group at any index.
    const Bytes plain = fixture::Program({{6, "", 1, Bytes(8, 0)}});
    EXPECT_EQ(vdrive::ReadPeIconGroup(plain, 0, images), vdrive::PeIconResult::NoSuchGroup);
}

class StoreIconTest : public ::testing::Test {
protected:
    CTempDir dir;
    CScriptedHost host;
    // Declared after dir, because members are initialised in order and the path is built from dir.
    const std::string target = dir / "icon.tmp";

};

TEST_F(StoreIconTest, ProgramGroupBecomesAnIconFile)
{
    WriteAll(dir / "game.exe", fixture::ThreeGroupProgram());
    std::vector<vdrive::CIconImage> stored;
    ASSERT_TRUE(vdrive::StoreIcon(dir / "game.exe", 1, target, host, &stored));
    std::vector<vdrive::CIconImage> written;
    ASSERT_TRUE(vdrive::ParseIconFile(ReadAll(target), written));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].width, 48);
    EXPECT_EQ(written[1].width, 32);
    EXPECT_EQ(Mark(written[1]), 0xA3);
    EXPECT_EQ(host.MessageIds(), std::vector<std::uint32_t>{});
}

TEST_F(StoreIconTest, FailuresAndTheirMessages)
{
    // Known contents in the target let each failing case show that it wrote nothing there.
    WriteAll(target, {1, 2, 3});
    WriteAll(dir / "notes.txt", {'h', 'i', '!', '!'});
    WriteAll(dir / "short.ico", {0, 0, 1, 0, 5, 0});
    WriteAll(dir / "game.exe", fixture::ThreeGroupProgram());
    Bytes noResources = fixture::ThreeGroupProgram();
    fixture::Put32(noResources, 0x58 + 112, 0);
    WriteAll(dir / "bare.dll", noResources);
    struct CCase {
        std::string source;
        int index;
        std::vector<std::uint32_t> messages;
    };
    // short.ico announces 5 entries and has none. The text file and an index past the last group
    // fail without a message, while a program with no resource directory gives 175.
    for (const CCase& c : {CCase{dir / "absent.ico", 0, {176}}, CCase{dir / "notes.txt", 0, {}},
                           CCase{dir / "short.ico", 0, {176}}, CCase{dir / "bare.dll", 0, {175}},
                           CCase{dir / "game.exe", 3, {}}}) {
        host.events.clear();
        EXPECT_FALSE(vdrive::StoreIcon(c.source, c.index, target, host)) << c.source;
        EXPECT_EQ(host.MessageIds(), c.messages) << c.source;
        EXPECT_EQ(ReadAll(target), (Bytes{1, 2, 3})) << "the icon stays unchanged: " << c.source;
    }
    host.events.clear();
    // The source is good here, so the failure comes from the target's missing folder.
    EXPECT_FALSE(vdrive::StoreIcon(dir / "game.exe", 0, dir / "no/such/dir/icon", host));
    EXPECT_EQ(host.MessageIds(), std::vector<std::uint32_t>{176});
}

}  // namespace
