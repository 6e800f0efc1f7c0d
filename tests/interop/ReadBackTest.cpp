// Images built by zintrax-cli, read back by the ISO9660 tools users have, file by file.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/interop/InteropSupport.h"

namespace interop {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameLimit = 63;  // names are cut to this many bytes in the system code page

// SplitMix64: a small deterministic generator, so that every run builds the same tree.
class CRandom {
public:
    explicit CRandom(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::string Bytes(std::size_t n)
    {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; i += 8) {
            const std::uint64_t v = Next();
            std::memcpy(s.data() + i, &v, std::min<std::size_t>(8, n - i));
        }
        return s;
    }

private:
    std::uint64_t state;
};

// The test tree; file contents are seeded by their path. Names are UTF-8 on disk.
void MakeSourceTree(const fs::path& root)
{
    auto file = [&](const std::string& relative, std::size_t size) {
        CRandom random(Fnv1a64(relative));
        WriteFile(root / relative, random.Bytes(size));
    };

    // Sizes around the sector (2048) and transfer buffer (262144) boundaries, and empty files.
    for (const std::size_t size : {1u, 2047u, 2048u, 2049u, 262143u, 262144u, 262145u, 300000u, 700001u})
        file("sizes/size-" + std::to_string(size) + ".bin", size);
    file("sizes/zero.bin", 0);
    file("empty.txt", 0);
    fs::create_directories(root / "emptydir");

    // Names of every length from 1 to 63 bytes, odd and even, some with an extension.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789_-";
    for (std::size_t length = 1; length <= kNameLimit; ++length) {
        std::string name;
        for (std::size_t i = 0; i < length; ++i)
            name += kChars[(length * 7 + i * 3) % (sizeof kChars - 1)];
        name[0] = 'n';
        if (length >= 6)
            name[length - 4] = '.';
        file("names/" + name, length * 3);
    }
    const std::string longDir(kNameLimit, 'd');
    file("names/" + longDir + "/" + std::string(62, 'f'), 100);
    // Longer names are cut to 63 bytes, keeping their extension.
    file("names/" + std::string(70, 'l') + ".txt", 70);

    // One chain of 30 nested directories, a file at every level. Short names: source paths are held
    // in 260 bytes, temporary folder included.
    std::string deep = "deep";
    for (int level = 1; level <= 30; ++level) {
        deep += "/d" + std::to_string(100 + level).substr(1);
        file(deep + "/at-" + std::to_string(level) + ".txt", static_cast<std::size_t>(level * 11));
    }

    // One wide directory whose records fill more than one 256 KiB transfer buffer, in names of many
    // lengths (odd and even), so that records meet every sector boundary.
    for (int i = 0; i < 4000; ++i) {
        char name[80];
        const std::string padding(static_cast<std::size_t>(i % 50), 'x');
        std::snprintf(name, sizeof name, "wide/entry%04d-%s.dat", i, padding.c_str());
        file(name, static_cast<std::size_t>(i % 300));
    }

    // Names keep their case.
    file("MixedCase.Txt", 12);
    file("UPPER/README.TXT", 13);

    // Hidden entries are built like any other unless excluded.
    file(".hidden", 7);
    file(".config/settings.ini", 33);

    // Chinese names: stored in the image in the system code page (GB18030 bytes).
    file("中文目录/说明.txt", 1000);
    file("中文目录/子目录/数据.bin", 2049);
    file("文档.txt", 5);
    file("表1.txt", 4);  // 7 bytes in GB18030: an odd length
    // 64 bytes in GB18030: the cut must not split the last character, leaving 62.
    std::string longChinese = "ab";
    for (int i = 0; i < 31; ++i)
        longChinese += "长";
    file("names/" + longChinese, 9);
}

// A name as the image should hold it: in GB18030; one over 63 bytes cut at a whole character to
// fit, an extension of up to 16 bytes (from the last ".", not the first byte) kept after the cut.
std::string ImageName(std::string_view utf8)
{
    const std::string whole = Utf8ToGb18030(utf8);
    if (whole.size() <= kNameLimit)
        return whole;
    const std::size_t dot = utf8.rfind('.');
    std::string_view extension;
    if (dot != std::string_view::npos && dot != 0 && whole.size() - Utf8ToGb18030(utf8.substr(0, dot)).size() <= 16)
        extension = utf8.substr(dot);  // ASCII here
    return Utf8ToGb18030(utf8.substr(0, utf8.size() - extension.size()), kNameLimit - extension.size()) +
           std::string(extension);
}

// The source tree as the image should hold it: each name as ImageName makes it.
CTree ExpectedImageTree(const fs::path& source)
{
    CTree expected;
    for (const auto& [path, entry] : SnapshotDisk(source)) {
        std::string key;
        std::size_t start = 0;
        while (true) {
            const std::size_t slash = path.find('/', start);
            key += ImageName(std::string_view(path).substr(start, slash - start));
            if (slash == std::string::npos)
                break;
            key += '/';
            start = slash + 1;
        }
        expected[key] = entry;
    }
    return expected;
}

// One tree and one image for all readers, built on first use and removed at exit.
struct CCorpus {
    CTempDir dir;
    fs::path source = dir.Path() / "tree";
    fs::path image = dir.Path() / "image.iso";
    CTree expected;
    CRunResult build;

    CCorpus()
    {
        MakeSourceTree(source);
        expected = ExpectedImageTree(source);
        build = RunTool({ZINTRAX_CLI, "mkimage", "-q", "-o", image.native(), "-V", "TESTVOL", source.native() + "/"});
    }
};

const CCorpus& Corpus()
{
    static const CCorpus corpus;
    return corpus;
}

std::string KeepName(std::string_view component)
{
    return std::string(component);
}

// xorriso (libisofs) does not pass bytes above 0x7f of a plain ISO9660 name through: it replaces each
// with "_", pads the result with "_" to at least 8 bytes and appends the 32 hex digits of the MD5 of
// the original name ("表1.txt" -> "__1.txt_" + digest). Both sides are brought to that form with the
// digits replaced by a marker, so the ASCII part of such names is still compared byte for byte, and
// every other name exactly.
std::string XorrisoName(std::string_view component)
{
    constexpr std::string_view kDigestMark = "<md5>";
    bool high = false;
    std::string name;
    for (const char c : component) {
        high |= static_cast<unsigned char>(c) >= 0x80;
        name += static_cast<unsigned char>(c) >= 0x80 ? '_' : c;
    }
    if (high) {
        if (name.size() < 8)
            name.resize(8, '_');
        return name + std::string(kDigestMark);
    }
    if (name.size() > 32 && name.find('_') < name.size() - 32 &&
        name.find_first_not_of("0123456789abcdef", name.size() - 32) == std::string::npos)
        return name.substr(0, name.size() - 32) + std::string(kDigestMark);
    return name;
}

// iso-info (libcdio) shows names translated the way it does for plain ISO9660 volumes: in lower
// case. Both sides are compared in lower case; the other readers check the case.
std::string IsoInfoName(std::string_view component)
{
    std::string name(component);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

struct CReader {
    const char* name;
    const char* program;
    // Extracting tools write into the directory; listing tools print what the parser reads.
    CToolCommand command;
    CListingParser parse;  // null for extracting tools
    CNameMap names;
};

const CReader kReaders[] = {
    {"SevenZip", "7z",
     [](const std::string& image, const std::string& dir) -> std::vector<std::string> {
         return {"7z", "x", "-y", "-o" + dir, image};
     },
     nullptr, KeepName},
    {"Bsdtar", "bsdtar",
     [](const std::string& image, const std::string& dir) -> std::vector<std::string> {
         return {"bsdtar", "-xf", image, "-C", dir};
     },
     nullptr, KeepName},
    {"Xorriso", "xorriso",
     [](const std::string& image, const std::string& dir) -> std::vector<std::string> {
         return {"xorriso", "-osirrox", "on", "-indev", image, "-extract", "/", dir};
     },
     nullptr, XorrisoName},
    {"GenisoimageIsoinfo", "isoinfo",
     [](const std::string& image, const std::string&) -> std::vector<std::string> {
         return {"isoinfo", "-l", "-i", image};
     },
     ParseIsoinfoListing, KeepName},
    {"LibcdioIsoInfo", "iso-info",
     [](const std::string& image, const std::string&) -> std::vector<std::string> {
         return {"iso-info", "-l", image};
     },
     ParseIsoInfoListing, IsoInfoName},
};

void PrintTo(const CReader& reader, std::ostream* os)
{
    *os << reader.name;
}

class ReadBack : public ::testing::TestWithParam<CReader> {};

// Names, sizes and (for extracting tools) contents of every file and directory agree with the
// source tree. Exit codes and warnings are not judged: our volumes depart from the standard on
// purpose (no version suffixes, odd record lengths, zero descriptor dates).
TEST_P(ReadBack, AgreesWithSourceTree)
{
    const CReader& reader = GetParam();
    if (!HasProgram(reader.program))
        GTEST_SKIP() << reader.program << " is not installed";
    const CCorpus& corpus = Corpus();
    ASSERT_EQ(corpus.build.exitCode, 0) << corpus.build.out << corpus.build.err;

    CTempDir work;
    const CToolReading reading = ReadWithTool(reader.command, reader.parse, corpus.image.native(), work);
    ASSERT_TRUE(reading.run.started) << reading.run.err;
    const CTree expected = AsShownBy(corpus.expected, reader.parse);  // listings show no content
    EXPECT_EQ(DescribeDifferences(MapNames(expected, reader.names), MapNames(reading.tree, reader.names)), "")
        << reader.program << " exit code " << reading.run.exitCode << "\n"
        << reading.run.err.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Tools, ReadBack, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<CReader>& row) { return std::string(row.param.name); });

std::uint32_t GetLe32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t GetBe32(const unsigned char* p)
{
    return p[3] | p[2] << 8 | p[1] << 16 | static_cast<std::uint32_t>(p[0]) << 24;
}

// The primary descriptor's volume space size (both halves) accounts for the whole file, and the
// label reaches the tools.
TEST(Volume, SpaceSizeMatchesFileAndLabelIsShown)
{
    const CCorpus& corpus = Corpus();
    ASSERT_EQ(corpus.build.exitCode, 0) << corpus.build.out << corpus.build.err;

    const std::string bytes = ReadFile(corpus.image);
    ASSERT_GE(bytes.size(), 34816u);
    const auto* pvd = reinterpret_cast<const unsigned char*>(bytes.data()) + 32768;
    EXPECT_EQ(pvd[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd) + 1, 5), "CD001");
    const std::uint32_t sectors = GetLe32(pvd + 80);
    EXPECT_EQ(GetBe32(pvd + 84), sectors);
    EXPECT_EQ(bytes.size(), 32768u + (static_cast<std::uint64_t>(sectors) - 16) * 2048);

    if (!HasProgram("isoinfo"))
        GTEST_SKIP() << "isoinfo is not installed";
    const CRunResult info = RunTool({"isoinfo", "-d", "-i", corpus.image.native()});
    EXPECT_NE(info.out.find("\nVolume id: TESTVOL\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\nVolume size is: " + std::to_string(sectors) + "\n"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace interop
