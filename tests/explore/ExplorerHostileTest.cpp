// Hand-built hostile images against the explorer's reading and in-place editing: a directory
// graph that is not a tree, a Joliet tree sorted unlike the primary one, records claiming more
// data than the image holds, and an old VCD header that only a save may bring up to date.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/explore/HostileImages.h"
#include "tests/explore/ImageFixture.h"

namespace {

using testing_support::CHostEvent;

class ExplorerHostile : public testing_support::ImageTest {
protected:
    std::uint32_t Le32At(const std::string& path, std::size_t offset)
    {
        const auto image = fs.Contents(path);
        EXPECT_EQ(core::GetLe32(core::At<4>(image.data() + offset)), core::GetBe32(core::At<4>(image.data() + offset + 4)));
        return core::GetLe32(core::At<4>(image.data() + offset));
    }
};

// Every entry below the directories not read into the tree, straight from the image as a listing
// walks it (depth first, each directory's entries in their order); the number of them.
std::uint32_t WalkUnread(explore::CDocumentE& document, const core::CDiscItem& dir, const core::CExplorerFields& fields,
                         int depth, std::vector<std::string>* seen = nullptr)
{
    std::uint32_t count = 0;
    document.ReadEntries(dir, fields, depth, [&](const core::CDiscItem& item, const core::CExplorerFields& itemFields) {
        ++count;
        if (seen)
            seen->push_back(std::string(item.Name()));
        if (item.IsDirectory())
            count += WalkUnread(document, item, itemFields, depth + 1, seen);
    });
    return count;
}

std::uint32_t WalkBelowRoot(explore::CDocumentE& document)
{
    std::uint32_t count = 0;
    for (auto c = document.Tree().GetItem(0)->firstChild; c != 0; c = document.Tree().GetItem(c)->nextSibling)
        if (document.Tree().GetItem(c)->IsDirectory())
            count += WalkUnread(document, *document.Tree().GetItem(c), document.Tree().Fields(c), 1);
    return count;
}

// 40 levels of three entries each sharing the next level's extent: 3^40 paths, 41 extents. Each
// extent is read once; every further way to it is damage, told once: read into the tree at once,
// level by level as browsing does, or walked without the tree as a listing does.
TEST_F(ExplorerHostile, SharedDirectoryExtentsAreReadOnce)
{
    fs.SetContents("/img/graph.iso", hostile::SharedExtentGraph(40));
    for (const char* how : {"recursive", "browsing", "walked"}) {
        host.events.clear();
        ASSERT_TRUE(document.LoadFromPath("/img/graph.iso", true));
        EXPECT_FALSE(document.DamageFound());
        std::uint32_t added = 3;  // the root's, read by the open
        if (how == std::string("recursive")) {
            added += document.ReadDirectory(0, true);
        } else if (how == std::string("walked")) {
            added += WalkBelowRoot(document);
        } else {  // browsing: every directory as it appears below the ones read
            std::vector<std::uint32_t> shown{0};
            while (!shown.empty()) {
                const std::uint32_t dir = shown.back();
                shown.pop_back();
                added += document.ReadDirectory(dir, false);
                for (auto c = document.Tree().GetItem(dir)->firstChild; c != 0; c = document.Tree().GetItem(c)->nextSibling)
                    if (document.Tree().GetItem(c)->IsDirectory())
                        shown.push_back(c);
            }
        }
        EXPECT_EQ(added, 3u * 40u) << how;
        const auto told = host.Of(CHostEvent::Kind::Message);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].id, 61971u);
        EXPECT_TRUE(document.DamageFound());
        EXPECT_TRUE(document.Tree().CheckInvariants());
        document.Close();
        EXPECT_FALSE(document.DamageFound());
    }
}

// 300 nested directories, each its own extent: the reading stops below 255 levels, told once as
// damage, whether the tree reads them or a listing walks them; nothing above that level is lost.
TEST_F(ExplorerHostile, NestingDeeperThanADiscHoldsIsDamage)
{
    fs.SetContents("/img/chain.iso", hostile::DirectoryChain(300));
    for (const bool walked : {false, true}) {
        host.events.clear();
        ASSERT_TRUE(document.LoadFromPath("/img/chain.iso", true));
        const std::uint32_t entries = 1 + (walked ? WalkBelowRoot(document) : document.ReadDirectory(0, true));
        EXPECT_EQ(entries, 256u) << walked;
        const auto told = host.Of(CHostEvent::Kind::Message);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].id, 61971u);
        document.Close();
    }
}

// A directory whose extent lies inside another directory's sectors reads no sector twice either.
TEST_F(ExplorerHostile, OverlappingDirectoriesAreDamage)
{
    hostile::CIsoSketch iso(24);
    iso.Descriptor(16, 1, 18);
    iso.Terminator(17);
    std::size_t at = iso.Directory(18, 18, 4 * hostile::kSector);  // sectors 18-21
    at = iso.Entry(18, at, "INSIDE", 19, hostile::kSector, true);
    iso.Entry(18, at, "OUTSIDE", 22, hostile::kSector, true);
    iso.Directory(22, 18);
    fs.SetContents("/img/overlap.iso", iso.Bytes());
    ASSERT_TRUE(document.LoadFromPath("/img/overlap.iso", true));
    document.ReadDirectory(0, true);
    ASSERT_EQ(host.Of(CHostEvent::Kind::Message).size(), 1u);
    EXPECT_EQ(host.Of(CHostEvent::Kind::Message)[0].id, 61971u);
    EXPECT_EQ(document.Tree().GetItem(Child(0, "OUTSIDE"))->scanState, core::kRead);
}

// Six hundred entries whose directories overlap, each reaching to the end of the volume: probing
// each for a subdirectory (the expand buttons) would read them all, entries times the image. The
// probes share a budget of a few times the image; past it an entry shows its button unprobed and
// reading it when it is opened decides.
TEST_F(ExplorerHostile, SubdirectoryProbesStayWithinABudget)
{
    constexpr std::uint32_t kEntries = 600, kRoot = 18, kRootSectors = 12, kFirst = kRoot + kRootSectors;
    hostile::CIsoSketch iso(kFirst + kEntries);
    iso.Descriptor(16, 1, kRoot);
    iso.Terminator(17);
    std::size_t at = iso.Directory(kRoot, kRoot, kRootSectors * hostile::kSector);
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        const std::string id = "D" + std::to_string(1000 + i);
        if (at % hostile::kSector + 40 > hostile::kSector)  // no record crosses a sector
            at = (at / hostile::kSector + 1) * hostile::kSector;
        at = iso.Entry(kRoot, at, id, kFirst + i, hostile::kSector, true);
        iso.Directory(kFirst + i, kRoot, (kEntries - i) * hostile::kSector);
    }
    fs.SetContents("/img/probes.iso", iso.Bytes());
    ASSERT_TRUE(document.LoadFromPath("/img/probes.iso", true));
    EXPECT_EQ(document.Tree().GetItem(Child(0, "D1000"))->scanState, core::kUnread);  // probed: none below
    const std::uint32_t last = Child(0, "D1599");
    EXPECT_EQ(document.Tree().GetItem(last)->scanState, core::kUnreadWithSubdirs);  // past the budget
    EXPECT_EQ(document.ReadDirectory(last, false), 0u);
    EXPECT_FALSE(document.DamageFound());
}

// The primary tree sorts "AA" before "A_B", the Joliet tree "a_b" before "aa": a new size of AA
// reaches AA's records in both trees and nothing of A_B's, in every container with a volume at
// a sector boundary and in a plain image.
TEST_F(ExplorerHostile, JolietRecordsFollowTheirDataNotTheirPlace)
{
    const auto pair = hostile::JolietPair();
    struct Case {
        const char* path;
        std::size_t header;
    };
    for (const Case& c : {Case{"/img/j.iso", 32768}, Case{"/img/j.vdi", 32768}, Case{"/img/j.vcd", 32768}, Case{"/img/j.fcd", 512}}) {
        auto image_bytes = pair.bytes;
        image_bytes.erase(image_bytes.begin(), image_bytes.begin() + static_cast<std::ptrdiff_t>(32768 - c.header));
        fs.SetContents(c.path, image_bytes);
        ASSERT_TRUE(document.LoadFromPath(c.path, false)) << c.path;
        ASSERT_EQ(document.Tree().Fields(0).jolietExtent, 20u) << c.path;
        // Shown under their Joliet names.
        const auto aa = Child(0, "aa"), ab = Child(0, "a_b");
        ASSERT_NE(aa, 0u);
        fs.SetContents("/new/short", {'s', 'h', 'o', 'r', 't'});
        for (std::uint32_t size : {50u, 20u}) {  // twice in one open: the second finds the first's size
            document.Replace(aa, "/new/short", false, size);
            document.EmptyItem(ab);
            ASSERT_TRUE(document.SaveToPath(c.path)) << c.path;
            EXPECT_EQ(Le32At(c.path, c.header + pair.primaryAA + 10), size) << c.path;
            EXPECT_EQ(Le32At(c.path, c.header + pair.jolietAA + 10), size) << c.path;
            EXPECT_EQ(Le32At(c.path, c.header + pair.primaryAB + 10), pair.kABSize) << c.path;
            EXPECT_EQ(Le32At(c.path, c.header + pair.jolietAB + 10), pair.kABSize) << c.path;
        }
        EXPECT_EQ(document.Tree().Fields(aa).jolietRecordOffset, c.header + pair.jolietAA);
        const auto image = fs.Contents(c.path);
        EXPECT_EQ(image[c.header + (pair.kABExtent - 16) * 2048], 0);  // A_B emptied
        EXPECT_EQ(image.size(), image_bytes.size());
        EXPECT_FALSE(document.DamageFound());
        EXPECT_TRUE(host.Of(CHostEvent::Kind::Message).empty());
        document.Close();
    }
}

// A supplementary descriptor without a Joliet escape sequence names no Joliet tree.
TEST_F(ExplorerHostile, OnlyAJolietDescriptorNamesAJolietTree)
{
    auto image_bytes = hostile::JolietPair().bytes;
    image_bytes[32768 + 2048 + 90] = 'X';
    fs.SetContents("/img/nojoliet.iso", image_bytes);
    ASSERT_TRUE(document.LoadFromPath("/img/nojoliet.iso", false));
    EXPECT_EQ(document.Tree().Fields(0).jolietExtent, 0u);
}

// Records whose data would lie beyond the image's end: the change is refused as damage before any
// byte is written, the others are saved, and the image keeps its length.
TEST_F(ExplorerHostile, DataBeyondTheImageIsNeverWritten)
{
    const auto image_bytes = hostile::ClaimsFourGiB();
    struct Case {
        const char* what;
        std::uint32_t extent;
        std::uint32_t size;
        bool replace;
    };
    const Case cases[] = {
        {"4 GiB claimed, emptied", 19, 0xFFFFFFFFu, false},
        {"4 GiB claimed, replaced", 19, 0xFFFFFFFFu, true},
        {"extent beyond the end", 5000, 100, false},
        {"one sector too many", 20, 2 * 2048, true},
        {"extent in the system area", 3, 100, false},
    };
    fs.SetContents("/new/r", std::vector<std::uint8_t>(10, 'r'));
    for (const auto& c : cases) {
        host.events.clear();
        auto patched = image_bytes;
        const std::size_t big = 32768 + 2 * 2048 + 68;  // BIG's record in the root
        for (int i = 0; i < 4; ++i) {
            patched[big + 2 + i] = patched[big + 9 - i] = static_cast<std::uint8_t>(c.extent >> (8 * i));
            patched[big + 10 + i] = patched[big + 17 - i] = static_cast<std::uint8_t>(c.size >> (8 * i));
        }
        fs.SetContents("/img/big.iso", patched);
        fs.writeLimit = patched.size();
        ASSERT_TRUE(document.LoadFromPath("/img/big.iso", false)) << c.what;
        const auto bigItem = Child(0, "BIG"), ok = Child(0, "OK");
        if (c.replace)
            document.Replace(bigItem, "/new/r", true, 0);
        else
            document.EmptyItem(bigItem);
        document.EmptyItem(ok);
        document.SetModified(true);
        EXPECT_FALSE(document.SaveToPath("/img/big.iso")) << c.what;
        EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 0u) << c.what;  // nothing reached the limit
        const auto told = host.Of(CHostEvent::Kind::Message);
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_EQ(told[0].id, 61970u) << c.what;
        EXPECT_NE(document.Tree().Fields(bigItem).changeState, core::kUnchanged) << c.what;  // stays pending
        EXPECT_EQ(document.Tree().Fields(ok).changeState, core::kUnchanged) << c.what;
        const auto after = fs.Contents("/img/big.iso");
        ASSERT_EQ(after.size(), patched.size()) << c.what;
        EXPECT_EQ(after[32768 + 4 * 2048], 0) << c.what;  // OK was emptied
        EXPECT_EQ(std::memcmp(after.data() + 32768 + 3 * 2048, patched.data() + 32768 + 3 * 2048, 2048), 0) << c.what;
        document.Close();
        fs.writeLimit = std::numeric_limits<std::uint64_t>::max();
    }
}

// Reading an old VCD (open, every directory, extraction) writes nothing to it; saving brings the
// header up to date, through the same path as every other write of a save.
TEST_F(ExplorerHostile, OldVcdHeaderWaitsForASave)
{
    const auto old = hostile::OldVcdHeader();
    fs.SetContents("/img/old.vcd", old);
    ASSERT_TRUE(document.LoadFromPath("/img/old.vcd", true));
    document.ReadDirectory(0, true);
    EXPECT_EQ(fs.writeCount, 0u);
    EXPECT_EQ(document.ExtractDirectory(0, "/out/"), 1);
    EXPECT_TRUE(fs.Contents("/img/old.vcd") == old);
    document.Close();
    ASSERT_TRUE(document.LoadFromPath("/img/old.vcd", false));
    EXPECT_TRUE(fs.Contents("/img/old.vcd") == old);
    ASSERT_TRUE(document.RenameVolume("NEW"));
    ASSERT_TRUE(document.SaveToPath(document.imagePath));
    const auto after = fs.Contents("/img/old.vcd");
    EXPECT_EQ(std::string(after.begin(), after.begin() + 16), "FarStone$CDA_001");
    EXPECT_EQ(std::string(after.begin() + 48, after.begin() + 52), std::string("NEW") + '\0');
    EXPECT_EQ(after[4878], 0);
    EXPECT_EQ(after[100], 0);
}

}  // namespace

namespace {

// The hostile images are also the reader fuzzer's seeds (fuzz/corpus/fuzz_reader/), each below the
// fuzzer's 64 KiB input limit. ZINTRAX_WRITE_SEEDS=1 writes them anew after a change here.
TEST(ReaderFuzzSeeds, AreTheHostileImages)
{
    const std::pair<const char*, std::vector<std::uint8_t>> seeds[] = {
        {"shared-extents.iso", hostile::SharedExtentGraph(12)},
        {"joliet-sort-orders.iso", hostile::JolietPair().bytes},
        {"claims-4gib.iso", hostile::ClaimsFourGiB()},
        {"control-characters.iso", hostile::OneFileNamed("A\nB\x1b[31m;1")},
        {"old-header.vcd", hostile::OldVcdHeader()},
    };
    const std::string folder = std::string(ZINTRAX_SOURCE_DIR) + "/fuzz/corpus/fuzz_reader/";
    const bool write = std::getenv("ZINTRAX_WRITE_SEEDS") != nullptr;
    for (const auto& [name, image] : seeds) {
        EXPECT_LT(image.size(), 65536u) << name;
        const std::string path = folder + name;
        if (write) {
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                        static_cast<std::streamsize>(image.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(stored == image) << path << " differs from its generator; ZINTRAX_WRITE_SEEDS=1 writes it";
    }
}

}  // namespace
