/*
 * Checks how images are opened and read: directories on demand or by a walk without the tree, raw
 * sectors, old container headers, Joliet descriptors and damaged records. SetUp describes a small
 * source tree, and Build turns it into image bytes that many tests copy and patch at fixed offsets
 * before storing them under a path. The document then opens that path, reads directories into its
 * tree and reports faults to the host, whose recorded events the tests inspect. Offsets follow the
 * ISO layout: the first descriptor is at 32768 in these images and the root directory in sector
 * 20.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "tests/explore/ImageFixture.h"

namespace {

using testing_support::CHostEvent;
using testing_support::ChildNames;

class ExplorerRead : public testing_support::ImageTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since File and Dir add to the source tree it provides.
        ImageTest::SetUp();
        File(0, "README.TXT", "read me");
        const auto docs = Dir(0, "DOCS");
        File(docs, "A.TXT", std::string(3000, 'a'));
        Dir(Dir(docs, "DEEP"), "DEEPER");
        Dir(0, "EMPTY");
    }
};

TEST_F(ExplorerRead, OpensAndReadsDirectoriesOnDemand)
{
    Build("/img/disc.iso", "MY DISC");
    ASSERT_TRUE(document.LoadFromPath("/img/disc.iso", false));
    EXPECT_EQ(document.volumeLabel, "MY DISC");
    EXPECT_FALSE(document.readOnly);
    EXPECT_EQ(document.WindowTitle(), "ZINTRA Explorer - /img/disc.iso");
    // The open has read the root already, so its entries are there, in name order, before any
    // ReadDirectory.
    EXPECT_EQ(ChildNames(document.Tree(), 0), (std::vector<std::string>{"DOCS", "EMPTY", "README.TXT"}));
    const auto docs = Child(0, "DOCS");
    // Unread directories are still probed: DOCS holds DEEP and is marked as having subdirectories,
    // while EMPTY is not.
    EXPECT_EQ(document.Tree().GetItem(docs)->scanState, core::kUnreadWithSubdirs);
    EXPECT_EQ(document.Tree().GetItem(Child(0, "EMPTY"))->scanState, core::kUnread);
    const auto readme = Child(0, "README.TXT");
    EXPECT_EQ(document.Tree().GetItem(readme)->size, 7u);
    // The first date byte counts years from 1900, so 120 is 2020.
    EXPECT_EQ(document.Tree().GetItem(readme)->dateTime[0], 120);
    // The count covers all levels below DOCS: A.TXT, DEEP and DEEPER.
    EXPECT_EQ(document.ReadDirectory(docs, true), 3u);
    EXPECT_EQ(document.ReadDirectory(docs, true), 0u);  // read once only
    EXPECT_EQ(document.Tree().GetItem(Child(docs, "A.TXT"))->size, 3000u);
    EXPECT_TRUE(document.Tree().CheckInvariants());
    EXPECT_TRUE(host.events.empty());
    document.Close();
    EXPECT_EQ(document.WindowTitle(), "ZINTRA Explorer");
}

// A walk of the image without the tree gives each entry as reading it into the tree does: name,
// size, date, kind, extent and its place in the image, in the directory's own order.
TEST_F(ExplorerRead, EntriesWalkedAsTheTreeReadsThem)
{
    Build("/img/disc.iso");
    struct CSeen {
        std::string name;
        std::uint32_t size, extent, recordOffset;
        std::uint8_t year;
        bool directory;
        bool operator==(const CSeen&) const = default;
    };
    // The name is copied into a string, so that a row does not depend on the item once the
    // callback has returned.
    auto seen = [](const core::CDiscItem& item, const core::CExplorerFields& fields) {
        return CSeen{std::string(item.Name()), item.size, item.extent, fields.recordOffset, item.dateTime[0],
                     item.IsDirectory()};
    };
    ASSERT_TRUE(document.LoadFromPath("/img/disc.iso", true));
    const auto docs = Child(0, "DOCS");
    std::vector<CSeen> walked;
    // The lambda calls itself, which needs a declared std::function; it goes into a directory
    // right after noting it, giving the order A.TXT, DEEP, DEEPER.
    std::function<void(const core::CDiscItem&, const core::CExplorerFields&, int)> walk =
        [&](const core::CDiscItem& dir, const core::CExplorerFields& fields, int depth) {
            document.ReadEntries(dir, fields, depth, [&](const core::CDiscItem& item, const core::CExplorerFields& f) {
                walked.push_back(seen(item, f));
                if (item.IsDirectory())
                    walk(item, f, depth + 1);
            });
        };
    // DOCS lies one level below the root, so the walk starts at depth 1, and each nested call adds
    // one.
    walk(*document.Tree().GetItem(docs), document.Tree().Fields(docs), 1);
    EXPECT_EQ(document.Tree().GetItem(docs)->firstChild, 0u);  // nothing taken into the tree
    document.Close();

    // The image is opened afresh, so the reading into the tree starts from the same state as the
    // walk did.
    ASSERT_TRUE(document.LoadFromPath("/img/disc.iso", true));
    const auto read = Child(0, "DOCS");
    document.ReadDirectory(read, true);
    std::vector<CSeen> inTree;
    const auto a = Child(read, "A.TXT"), deep = Child(read, "DEEP");
    // The rows are listed depth first by hand, because the vectors are compared place by place
    // with the walk's.
    for (const auto i : {a, deep, Child(deep, "DEEPER")})
        inTree.push_back(seen(*document.Tree().GetItem(i), document.Tree().Fields(i)));
    EXPECT_EQ(walked, inTree);
    EXPECT_EQ(walked.front().year, 120);
    EXPECT_TRUE(host.events.empty());
}

TEST_F(ExplorerRead, VersionSuffixRules)
{
    // One ";1" is removed from the end and only when a name remains before it: "C;1;1" keeps its
    // first suffix, ";1" stays whole and other version numbers are left alone.
    const std::pair<std::string, std::string> cases[] = {
        {"A.TXT;1", "A.TXT"}, {";1", ";1"}, {"B;2", "B;2"}, {"C;1;1", "C;1"},
        {std::string(61, 'x') + ";1", std::string(61, 'x')}};
    source_tree.Reset();
    for (const auto& [stored, shown] : cases)
        File(0, stored, "x");
    Build("/img/v.iso");
    ASSERT_TRUE(document.LoadFromPath("/img/v.iso", true));
    // Index 0 is the root, which is nobody's child, so Child can give 0 for a name it does not
    // find.
    for (const auto& [stored, shown] : cases)
        EXPECT_NE(Child(0, shown), 0u) << stored;
}

TEST_F(ExplorerRead, RawImagesOpenReadOnly)
{
    const auto cooked = Build("/img/c.iso");
    // In 2352-byte sectors the user data starts at 16 in Mode 1 and at 24 in Mode 2 Form 1.
    for (std::uint32_t offset : {16u, 24u}) {
        std::vector<std::uint8_t> raw(cooked.size() / 2048 * 2352, 0);
        // Sector s moves from s * 2048 to s * 2352 + offset. The bytes around the data stay zero,
        // so the layout has to be found without a sync pattern.
        for (std::size_t s = 0; s < cooked.size() / 2048; ++s)
            std::memcpy(raw.data() + s * 2352 + offset, cooked.data() + s * 2048, 2048);
        fs.SetContents("/img/raw.bin", raw);
        ASSERT_TRUE(document.LoadFromPath("/img/raw.bin", false));
        // The open asked for write access with false, yet a raw image is still held read-only.
        EXPECT_TRUE(document.readOnly);
        EXPECT_EQ(document.geometry.sectorSize, 2352u);
        EXPECT_EQ(document.geometry.userDataOffset, offset);
        EXPECT_EQ(document.ReadDirectory(0, true), 3u);
        ASSERT_TRUE(document.ExtractFile(Child(Child(0, "DOCS"), "A.TXT"), "/out/"));
        // 3000 bytes cross a sector border: 2048 from the first and 952 from the second, with the
        // bytes between the two left out.
        EXPECT_EQ(fs.Contents("/out/A.TXT"), std::vector<std::uint8_t>(3000, 'a'));
    }
}

TEST_F(ExplorerRead, OldVcdHeaderIsWrittenAnewOnlyWhenSaved)
{
    auto& vcd = Build("/img/d.vcd", "LBL");
    // Only mark 22 makes a save write the header anew. Mark 21 is the counter-case, whose header
    // has to come through the same save unchanged.
    for (std::uint8_t mark : {21, 22}) {
        auto patched = vcd;
        patched[4878] = mark;
        // This byte is zero in the built header, so whether 0x55 survives shows if the header was
        // rewritten.
        patched[100] = 0x55;
        fs.SetContents("/img/old.vcd", patched);
        // Storing the test image may count as a write too, so the count is taken after it.
        const auto writes = fs.writeCount;
        ASSERT_TRUE(document.LoadFromPath("/img/old.vcd", true));
        document.ReadDirectory(0, true);
        document.Close();
        EXPECT_EQ(fs.writeCount, writes);  // looking never writes
        ASSERT_TRUE(document.LoadFromPath("/img/old.vcd", false));
        EXPECT_TRUE(document.SaveToPath(document.imagePath));
        document.Close();
        const auto after = fs.Contents("/img/old.vcd");
        EXPECT_EQ(after[100], mark == 22 ? 0 : 0x55);
        EXPECT_EQ(after[4878], mark == 22 ? 0 : mark);
        EXPECT_EQ(std::string(after.begin() + 48, after.begin() + 51), "LBL");
        if (mark == 22) {  // written anew: byte for byte the header the builder wrote
            // The comparison stops at 32768, where the header ends and the volume's descriptors
            // begin.
            EXPECT_TRUE(std::equal(vcd.begin(), vcd.begin() + 32768, after.begin()));
        }
    }
}

// Hostile images: every fault is told once and ends the reading of that directory.
TEST_F(ExplorerRead, DamagedDirectoriesNeitherCrashNorHang)
{
    auto& good = Build("/img/g.iso");
    const std::size_t root = 20 * 2048;
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> patch;
        std::uint32_t message;
    };
    // The root's records for itself and its parent take 34 bytes each, which puts the first child,
    // DOCS, at 68.
    const std::size_t first = root + 68;  // the first child's record
    // Within a record, byte 0 is its length, 2 the extent, 10 the data size and 32 the
    // identifier's length. Broken records and ranges give 61970; an extent already read, as when
    // DOCS points back to sector 20, gives 61971.
    const Case cases[] = {
        {"record shorter than its header", [&](auto& b) { b[first] = 20; }, 61970},
        {"identifier longer than the record", [&](auto& b) { b[first + 32] = 200; }, 61970},
        {"directory extent beyond the image", [&](auto& b) { core::PutLe32(core::At<4>(b.data() + first + 2), 0x00FFFFFF); }, 61970},
        {"directory that is its own parent", [&](auto& b) { core::PutLe32(core::At<4>(b.data() + first + 2), 20); }, 61971},
        {"directory of absurd length", [&](auto& b) { core::PutLe32(core::At<4>(b.data() + root + 10), 0xFFFFF800u); }, 61970},
    };
    for (const auto& c : cases) {
        host.events.clear();
        auto patched = good;
        c.patch(patched);
        fs.SetContents("/img/bad.iso", patched);
        // Refusing the image outright is an accepted outcome too; the checks below are for images
        // that do open.
        if (!document.LoadFromPath("/img/bad.iso", true))
            continue;
        document.ReadDirectory(0, true);
        const auto told = host.Of(CHostEvent::Kind::Message);
        // The open and the full read both run after events was cleared, so a fault met in the open
        // must not be told again by the read.
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_EQ(told[0].id, c.message) << c.what;
        EXPECT_TRUE(document.Tree().CheckInvariants()) << c.what;
    }
}

TEST_F(ExplorerRead, FilesWithoutAKnownTypeOrVolumeAreRefused)
{
    Build("/img/g.iso");
    // The bytes are those of a good image, so only the extension can be the cause of the refusal.
    fs.SetContents("/img/g.txt", bytes);
    // Each refusal names the file and says why, as an error.
    EXPECT_FALSE(document.LoadFromPath("/img/g.txt", true));
    EXPECT_EQ(host.events.back().id, 61974u);
    EXPECT_EQ(host.events.back().args, std::vector<std::string>{"/img/g.txt"});
    EXPECT_EQ(host.events.back().icon, host::Icon::Error);
    auto broken = bytes;
    // This is the first letter of the "CD001" identifier in the descriptor at sector 16; without
    // it no volume is recognised.
    broken[32768 + 1] = 'X';
    fs.SetContents("/img/broken.iso", broken);
    EXPECT_FALSE(document.LoadFromPath("/img/broken.iso", true));
    EXPECT_EQ(host.events.back().id, 61973u);
    EXPECT_EQ(host.events.back().args, std::vector<std::string>{"/img/broken.iso"});
    EXPECT_EQ(host.events.back().icon, host::Icon::Error);
    // A refused open leaves no path and no engine behind.
    EXPECT_TRUE(document.imagePath.empty());
    EXPECT_EQ(document.Engine(), nullptr);
}

}  // namespace

namespace {

// A Joliet descriptor whose root is the primary root itself: a new size reaches the one record
// once through each tree, and a new label reaches both descriptors (the second as UCS-2).
TEST_F(ExplorerRead, JolietDescriptorTakesSizesAndLabel)
{
    auto& image = Build("/img/j.vdi", "PRIMARY");
    // The copy in sector 17 keeps the primary's root record, so both trees lead to the one
    // directory in sector 20. Type 2 and the escape sequence at 88 make it a Joliet descriptor.
    std::memcpy(image.data() + 32768 + 2048, image.data() + 32768, 2048);
    image[32768 + 2048] = 2;
    std::memcpy(image.data() + 32768 + 2048 + 88, "%/E", 3);
    // image refers to the fixture's own bytes, so the patches above reach the stored file only
    // through this call.
    Store("/img/j.vdi");
    ASSERT_TRUE(document.LoadFromPath("/img/j.vdi", false));
    EXPECT_EQ(document.Tree().Fields(0).jolietExtent, 20u);
    document.ReadDirectory(0, true);
    const auto readme = Child(0, "README.TXT");
    fs.SetContents("/new/r", {'n', 'e', 'w'});
    document.Replace(readme, "/new/r", false, 3);
    ASSERT_TRUE(document.RenameVolume(platform::ToSystem("新盘")));
    ASSERT_TRUE(document.SaveToPath(document.imagePath));
    EXPECT_EQ(document.Tree().Fields(readme).jolietRecordOffset, document.Tree().Fields(readme).recordOffset);
    const auto after = fs.Contents("/img/j.vdi");
    // README.TXT had 7 bytes; its only record must now say 3 after being reached through both
    // trees.
    EXPECT_EQ(core::GetLe32(core::At<4>(after.data() + document.Tree().Fields(readme).recordOffset + 10)), 3u);
    // Joliet text is big-endian, two bytes a character. The closing zeros lie where "PRIMARY" had
    // its fifth and sixth letters, so they also show that the old label is gone.
    const std::uint8_t ucs2[] = {0x65, 0xB0, 0x76, 0xD8, 0, 0};  // U+65B0 U+76D8
    EXPECT_EQ(std::memcmp(after.data() + 32768 + 2048 + 40, ucs2, 6), 0);
    EXPECT_FALSE(document.DamageFound());
}

}  // namespace

namespace {

TEST_F(ExplorerRead, DirectoryLengthIsTakenInWholeSectors)
{
    auto& image = Build("/img/len.iso");
    // This is the little-endian size in the root's record for itself; the big-endian copy stays as
    // built, so the reading goes by this half.
    const std::size_t rootDot = 20 * 2048 + 10;
    // A length of 100 ends inside the first child's record at 68, but rounds up to one sector and
    // gives all three entries. Zero stays zero and gives none, and neither counts as damage.
    for (const auto& [length, entries] : {std::pair{100u, 3u}, std::pair{0u, 0u}}) {
        auto patched = image;
        core::PutLe32(core::At<4>(patched.data() + rootDot), length);
        fs.SetContents("/img/patched.iso", patched);
        ASSERT_TRUE(document.LoadFromPath("/img/patched.iso", true));
        EXPECT_EQ(testing_support::ChildNames(document.Tree(), 0).size(), entries) << length;
        EXPECT_TRUE(host.events.empty());
    }
}

}  // namespace
