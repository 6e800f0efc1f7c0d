/*
 * Builds one small tree through the engine that each file extension selects, and checks the bytes
 * and the geometry that come out. The plain ISO image is the reference: what follows its first
 * 32768 bytes is the volume, and the other containers must carry the same volume behind their own
 * header. From those images the tests derive raw, damaged and Joliet variants, store them in the
 * memory file system and open them for reading, or copy them from one container to another. The
 * last test needs no image and checks only the table of types and its name matching.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "image/ImageTypeList.h"
#include "tests/image/WriterFixture.h"

namespace {

using image::CImageTypeList;
using image::CZintra;

std::unique_ptr<CZintra> EngineFor(const std::string& path, host::IHost& host)
{
    return CImageTypeList().CreateEngine(path, host);
}

class Containers : public testing_support::WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        AddFile(0, "README.TXT", "read me");
        // 5000 bytes take three 2048-byte sectors with the last one partly filled, and the
        // subdirectory gives the path table a second entry.
        AddFile(AddDir(0, "DIR"), "DATA.BIN", std::string(5000, 'd'));
    }
    // Builds the tree with the engine for path; returns the file's bytes.
    std::vector<std::uint8_t> BuildAs(const std::string& path, const std::string& label = "LABEL")
    {
        // The order matters: the file is created, the tree written, and the contents are fetched
        // only after the engine has closed the file.
        auto engine = EngineFor(path, host);
        EXPECT_TRUE(engine);
        EXPECT_TRUE(engine->OpenFile(platform::OpenMode::Create, false, {}));
        EXPECT_TRUE(engine->Build(tree, label, true, nullptr));
        EXPECT_TRUE(engine->CloseFile(true, true));
        return fs.Contents(path);
    }
    // Throws when the image is shorter than expected, while Text and ZeroExcept do no bounds check
    // and rely on the caller's range.
    std::uint8_t At(const std::vector<std::uint8_t>& b, std::size_t i) { return b.at(i); }
    std::string Text(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n)
    {
        return {reinterpret_cast<const char*>(b.data()) + at, n};
    }
    // True when each byte below length is zero unless a field, given as offset and length, covers
    // it. With {5, 1} and {8, 4}, byte 5 and bytes 8 to 11 may hold anything, but 6 and 7 must be
    // zero. It catches stray header bytes that the single checks would miss.
    bool ZeroExcept(const std::vector<std::uint8_t>& b, std::size_t length, std::initializer_list<std::pair<std::size_t, std::size_t>> fields)
    {
        for (std::size_t i = 0; i < length; ++i) {
            bool inField = false;
            for (auto [at, n] : fields)
                inField |= i >= at && i < at + n;
            if (!inField && b[i] != 0)
                return false;
        }
        return true;
    }
};

TEST_F(Containers, EveryContainerHoldsTheSameVolumeAfterItsHeader)
{
    const auto iso = BuildAs("/out/a.iso");
    const std::vector<std::uint8_t> volume(iso.begin() + 32768, iso.end());
    struct Case {
        const char* path;
        std::uint32_t dataStart, typeCode;
    };
    for (const Case c : {Case{"/out/a.fcd", 512, 0}, Case{"/out/a.vcd", 32768, 1}, Case{"/out/a.cdi", 33932, 2},
                         Case{"/out/a.vdi", 32768, 3}, Case{"/out/a.VaporCD", 98304, 4}, Case{"/out/a.iso", 32768, 65536}}) {
        // This engine has opened nothing, so its data start and type code follow from the
        // extension alone.
        auto engine = EngineFor(c.path, host);
        ASSERT_TRUE(engine) << c.path;
        EXPECT_EQ(engine->Geometry().dataStart, c.dataStart) << c.path;
        EXPECT_EQ(engine->GetTypeCode(), c.typeCode) << c.path;
        const auto bytes = BuildAs(c.path);
        // Must hold before the comparison below, which would otherwise read past the end of a
        // short image. It also shows that nothing trails the volume.
        ASSERT_EQ(bytes.size(), c.dataStart + volume.size()) << c.path;
        EXPECT_TRUE(std::equal(volume.begin(), volume.end(), bytes.begin() + c.dataStart)) << c.path;
    }
}

TEST_F(Containers, HeadersByteForByte)
{
    const auto iso = BuildAs("/out/a.iso");
    const std::uint32_t dataSize = static_cast<std::uint32_t>(iso.size() - 32768);
    // The volume's sectors plus 16: 20480 bytes of data would give 10 + 16 = 26. The CDI header
    // repeats this number in both byte orders.
    const std::uint32_t t = dataSize / 2048 + 16;

    const auto fcd = BuildAs("/out/a.fcd", "FCD LABEL");
    EXPECT_EQ(At(fcd, 5), 0x80);
    EXPECT_EQ(core::GetLe32(core::At<4>(fcd.data() + 8)), dataSize + 32768);
    // One character more than the label is compared, so the terminating zero is checked as well.
    EXPECT_EQ(Text(fcd, 12, 10), std::string("FCD LABEL") + '\0');
    EXPECT_EQ(Text(fcd, 140, 9), std::string("FCD V1.0") + '\0');
    EXPECT_TRUE(ZeroExcept(fcd, 512, {{5, 1}, {8, 4}, {12, 9}, {140, 8}}));

    const auto vcd = BuildAs("/out/a.vcd", "VCD LABEL");
    EXPECT_EQ(Text(vcd, 0, 17), std::string("FarStone$CDA_001") + '\0');
    EXPECT_EQ(Text(vcd, 48, 10), std::string("VCD LABEL") + '\0');
    EXPECT_TRUE(ZeroExcept(vcd, 32768, {{0, 16}, {48, 9}}));

    const auto cdi = BuildAs("/out/a.cdi");
    EXPECT_EQ(Text(cdi, 0, 4), "CDIM");
    EXPECT_EQ(core::GetLe16(core::At<2>(cdi.data() + 80)), 892);
    EXPECT_EQ(core::GetLe32(core::At<4>(cdi.data() + 88)), 0x01012403u);
    EXPECT_EQ(core::GetLe32(core::At<4>(cdi.data() + 92)), 70656u);
    // Big-endian here, but little-endian at 892; at 964 the same length stands in bytes, which
    // equals dataSize + 32768.
    EXPECT_EQ(core::GetBe32(core::At<4>(cdi.data() + 104)), t);
    EXPECT_EQ(core::GetLe32(core::At<4>(cdi.data() + 892)), t);
    EXPECT_EQ(core::GetLe32(core::At<4>(cdi.data() + 964)), t * 2048);
    const std::pair<std::size_t, std::uint8_t> bytes[] = {{4, 1}, {9, 1}, {72, 0x58}, {102, 0xAA}, {896, 1},
                                                          {932, 0x30}, {940, 2}, {949, 8}, {952, 1}, {956, 0xE0}};
    for (auto [at, value] : bytes)
        EXPECT_EQ(At(cdi, at), value) << at;
    // Neighbouring fields are merged: {0, 5} is the four letters and byte 4, {88, 8} the two
    // numbers at 88 and 92, and {892, 5} the sector count and byte 896.
    EXPECT_TRUE(ZeroExcept(cdi, 33932, {{0, 5}, {9, 1}, {72, 1}, {80, 2}, {88, 8}, {102, 1}, {104, 4}, {892, 5},
                                        {932, 1}, {940, 1}, {949, 1}, {952, 1}, {956, 1}, {964, 4}}));

    const auto vapor = BuildAs("/out/a.VaporCD");
    EXPECT_EQ(Text(vapor, 0, 24), std::string("VaporCD image file v1.0") + '\0');
    EXPECT_EQ(At(vapor, 2053), 22);
    EXPECT_TRUE(ZeroExcept(vapor, 98304, {{0, 23}, {2053, 1}}));

    const auto vdi = BuildAs("/out/a.vdi");
    // With no fields listed, the whole header has to be zero.
    EXPECT_TRUE(ZeroExcept(vdi, 32768, {}));
}

// Raw images: each 2048-byte sector of the cooked volume inside a 2352-byte one.
std::vector<std::uint8_t> ToRaw(const std::vector<std::uint8_t>& iso, std::uint32_t dataOffset)
{
    // The 0xEE filler stands in the bytes around the user data, so an engine that reads at a wrong
    // offset gets filler instead of volume data.
    std::vector<std::uint8_t> raw(iso.size() / 2048 * 2352, 0xEE);
    for (std::size_t s = 0; s < iso.size() / 2048; ++s)
        std::memcpy(raw.data() + s * 2352 + dataOffset, iso.data() + s * 2048, 2048);
    return raw;
}

TEST_F(Containers, RecognizeEachGeometry)
{
    const auto iso = BuildAs("/out/a.iso", "LABEL   ");
    struct Case {
        const char* path;
        std::vector<std::uint8_t> bytes;
        std::uint32_t dataStart, sectorSize, userDataOffset, typeCode;
    };
    // The volume begins at sector 16, so the data start is 16 * 2048 = 32768 in a cooked image and
    // 16 * 2352 = 37632 in a raw one. The offset of the user data within the sector is kept apart
    // and not added to it.
    const Case cases[] = {
        {"/in/cooked.iso", iso, 32768, 2048, 0, 65536},
        {"/in/mode1.iso", ToRaw(iso, 16), 37632, 2352, 16, 65544},
        {"/in/mode2.bin", ToRaw(iso, 24), 37632, 2352, 24, 65544},
        {"/in/image.fcd", BuildAs("/out/a.fcd"), 512, 2048, 0, 0},
    };
    for (const auto& c : cases) {
        fs.SetContents(c.path, c.bytes);
        auto engine = EngineFor(c.path, host);
        ASSERT_TRUE(engine->OpenFile(platform::OpenMode::Read, true, {})) << c.path;
        EXPECT_EQ(engine->Geometry().dataStart, c.dataStart) << c.path;
        EXPECT_EQ(engine->Geometry().sectorSize, c.sectorSize) << c.path;
        EXPECT_EQ(engine->Geometry().userDataOffset, c.userDataOffset) << c.path;
        EXPECT_EQ(engine->GetTypeCode(), c.typeCode) << c.path;
        // Counted in user bytes, so raw images give the same size as the cooked one.
        EXPECT_EQ(engine->Geometry().dataSize, iso.size() - 32768) << c.path;
        EXPECT_EQ(engine->Geometry().firstDirSector, 20u) << c.path;
        // A path table entry is 8 bytes plus the identifier padded to even length: 10 for the root
        // and 12 for "DIR".
        EXPECT_EQ(engine->Geometry().pathTableSize, 22u) << c.path;
        EXPECT_EQ(engine->GetLabel(), "LABEL") << c.path;  // trailing spaces removed
        EXPECT_EQ(engine->Geometry().jolietRoot, 0u);
    }
}

TEST_F(Containers, RecognizeComparesAllEightBytesAndFindsJoliet)
{
    auto fcd = BuildAs("/out/a.fcd", std::string(32, 'X'));
    auto bad = fcd;
    // Changes only the last of the eight bytes that open the first descriptor, so a comparison of
    // the first seven would still accept the image.
    bad[512 + 7] = 1;
    fs.SetContents("/in/bad.fcd", bad);
    auto engine = EngineFor("/in/bad.fcd", host);
    EXPECT_FALSE(engine->OpenFile(platform::OpenMode::Read, true, {}));
    // The refusal is reported to the user exactly once.
    ASSERT_EQ(host.Count(testing_support::CHostEvent::Kind::Message), 1u);
    EXPECT_EQ(host.events.back().id, 61305u);

    // A supplementary descriptor in sector 17 names the Joliet root when it is one (UCS-2 level 3).
    auto joliet = fcd;
    // The volume starts at 512 with sector 16, so sector 17 lies 2048 bytes further on. The type
    // byte 2 marks a supplementary descriptor.
    const std::uint8_t svd[8] = {2, 'C', 'D', '0', '0', '1', 1, 0};
    std::memcpy(joliet.data() + 512 + 2048, svd, 8);
    // The escape sequence at byte 88 is what tells a Joliet descriptor from any other
    // supplementary one.
    for (std::size_t i = 0; i < 3; ++i)
        joliet[512 + 2048 + 88 + i] = static_cast<std::uint8_t>("%/E"[i]);
    // The root directory record starts at byte 156 of the descriptor and its extent 2 bytes into
    // it, hence 158.
    core::PutLe32(core::At<4>(joliet.data() + 512 + 2048 + 158), 777);
    fs.SetContents("/in/joliet.fcd", joliet);
    engine = EngineFor("/in/joliet.fcd", host);
    ASSERT_TRUE(engine->OpenFile(platform::OpenMode::Read, true, {}));
    EXPECT_EQ(engine->Geometry().jolietRoot, 777u);
    // The label still comes from the primary descriptor, and at 32 characters it fills its field
    // with no space or zero to end it.
    EXPECT_EQ(engine->GetLabel(), std::string(32, 'X'));
}

TEST_F(Containers, TransferMovesTheVolumeBetweenContainers)
{
    const auto iso = BuildAs("/out/a.iso");
    // Both directions must give the same file. The second pass writes to targets that the first
    // one left behind.
    for (bool forward : {true, false}) {
        for (const auto& [from, bytes, to] :
             {std::tuple{"/in/mode1.bin", ToRaw(iso, 16), "/out/t.fcd"}, std::tuple{"/in/c.iso", iso, "/out/t.VaporCD"}}) {
            fs.SetContents(from, bytes);
            auto source = EngineFor(from, host);
            auto target = EngineFor(to, host);
            ASSERT_TRUE(source->OpenFile(platform::OpenMode::Read, true, {}));
            ASSERT_TRUE(target->OpenFile(platform::OpenMode::Create, false, {}));
            // The fixture's ban on overwriting is lifted for the copy and restored after the
            // target is closed.
            fs.failOverwrites = false;
            ASSERT_TRUE(source->BeginTransfer(nullptr, forward));
            // The target is given the source, which has begun its own transfer by then, so the
            // loop below passes only sector counts between them.
            ASSERT_TRUE(target->BeginTransfer(source.get(), forward));
            // A count of 0 ends the copy.
            while (const std::uint32_t n = source->ReadSectors(CZintra::kTransferSectors))
                target->WriteSectors(n);
            // The header is written after the volume, and the size check below counts it as part
            // of the file.
            ASSERT_TRUE(target->WriteHeader());
            ASSERT_TRUE(target->FinishTransfer());
            ASSERT_TRUE(target->CloseFile(true, true));
            fs.failOverwrites = true;
            const auto out = fs.Contents(to);
            const std::uint32_t dataStart = target->Geometry().dataStart;
            ASSERT_EQ(out.size(), dataStart + iso.size() - 32768) << to << forward;
            EXPECT_TRUE(std::equal(iso.begin() + 32768, iso.end(), out.begin() + dataStart)) << to << forward;
            EXPECT_EQ(source->TransferLeft(), 0u);
        }
    }
}

TEST(ImageTypeList, RowsLookupsAndEngines)
{
    CImageTypeList list;
    ASSERT_EQ(list.Rows().size(), 8u);
    EXPECT_EQ(std::count_if(list.Rows().begin(), list.Rows().end(), [](const auto& r) { return r.Writable(); }), 6);
    // Case is ignored, but the description must match as a whole, as the next line shows.
    EXPECT_EQ(list.FindByDescription("iso9660 cdrom image (*.iso)")->extension, "ISO");
    EXPECT_EQ(list.FindByDescription("ISO9660"), nullptr);
    EXPECT_EQ(list.FindByFileName("x.vaporcd")->typeCode, 4u);
    EXPECT_EQ(list.FindByFileName("BIN")->typeCode, 524288u);  // no dot: the whole name
    // The dot and at least one character before it are required, so neither a bare ".fcd" nor
    // "afcd" counts.
    EXPECT_TRUE(CImageTypeList::EndsWithExtension(list.Rows()[0], "a.fcd"));
    EXPECT_FALSE(CImageTypeList::EndsWithExtension(list.Rows()[0], ".fcd"));
    EXPECT_FALSE(CImageTypeList::EndsWithExtension(list.Rows()[0], "afcd"));

    // Known extensions are stripped repeatedly, so "Disc.iso.FCD" loses FCD and then iso. Outer
    // spaces and a trailing dot go too, but an unknown extension stays, and so does a name that
    // would end up empty.
    const std::pair<const char*, const char*> strips[] = {
        {"Disc.iso.FCD", "Disc"}, {"Disc.fcd.", "Disc"}, {"Disc.txt", "Disc.txt"}, {"  Disc.vcd ", "Disc"},
        {".iso", ".iso"}, {"", ""}};
    for (auto [in, out] : strips)
        EXPECT_EQ(list.StripImageExtensions(in), out) << in;

    testing_support::CScriptedHost host;
    // Only the last path component counts: the dot in "dir.iso/image" belongs to the directory, so
    // there is no extension and no engine.
    const std::pair<const char*, const char*> engines[] = {
        {"image.fcd", "FCD"}, {"image.Iso", "ISO"}, {"/a.b/image.BIN", "BIN"}, {"image", nullptr},
        {"image.txt", nullptr}, {"dir.iso/image", nullptr}};
    for (auto [path, type] : engines) {
        auto engine = list.CreateEngine(path, host);
        // An unknown type yields null rather than a default engine, so callers have to test the
        // result.
        EXPECT_EQ(engine != nullptr, type != nullptr) << path;
        if (engine) {
            EXPECT_EQ(engine->imagePath, path);
        }
    }
}

}  // namespace
