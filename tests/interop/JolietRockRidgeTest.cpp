// Images built with a Joliet tree and Rock Ridge entries (-J --joliet-long -R), read back by the
// readers of this platform: every name as it is on the disk (Chinese, mixed case, 100 characters),
// every size and content, and where the reader shows them, every mode and modification time.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tests/interop/InteropSupport.h"

namespace interop {
namespace {

namespace fs = std::filesystem;

std::string Repeat(std::string_view s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Content seeded by the path, so that every file differs.
std::string Content(const std::string& path, std::size_t size)
{
    std::string s(size, '\0');
    std::uint64_t v = Fnv1a64(path);
    for (std::size_t i = 0; i < size; ++i) {
        v = v * 6364136223846793005ull + 1442695040888963407ull;
        s[i] = static_cast<char>(v >> 56);
    }
    return s;
}

constexpr std::time_t kBaseTime = 981173106;  // 2001-02-03 04:05:06 UTC

void MakeSourceTree(const fs::path& root)
{
    int n = 0;
    auto file = [&](const std::string& relative, std::size_t size, mode_t mode = 0644) {
        WriteFile(root / relative, Content(relative, size));
        ::chmod((root / relative).c_str(), mode);
        const struct timespec times[2] = {{kBaseTime + n * 3601, 0}, {kBaseTime + n * 3601, 0}};
        ::utimensat(AT_FDCWD, (root / relative).c_str(), times, 0);
        ++n;
    };
    for (const std::size_t size : {0u, 1u, 2048u, 2049u, 262145u, 700001u})
        file("sizes/size-" + std::to_string(size) + ".bin", size);
    file("MixedCase.Txt", 12);
    file("UPPER/README.TXT", 13);
    file("lower/MiXeD.dat", 14, 0600);
    file("run.sh", 30, 0755);
    file("中文目录/说明文件.txt", 1000, 0640);
    file("中文目录/子目录/数据.bin", 2049);
    file(Repeat("长", 80) + ".txt", 9);                 // 244 bytes in UTF-8, 84 characters
    file(Repeat("n", 96) + ".txt", 100);                // 100 characters
    file("long/" + Repeat("Mixed", 20), 20);            // 100 characters, mixed case
    // Enough names of 100 characters that their directory's continuation areas take more than
    // one sector.
    for (int i = 0; i < 40; ++i) {
        const std::string number = std::to_string(1000 + i);
        file("wide/" + number + Repeat("w", 92) + ".bin", static_cast<std::size_t>(i * 37));
    }
    fs::create_directories(root / "emptydir");
    ::chmod((root / "中文目录").c_str(), 0750);
}

struct CCorpus {
    CTempDir dir;
    fs::path source = dir.Path() / "tree";
    fs::path image = dir.Path() / "image.iso";
    CTree expected;
    CRunResult build;

    CCorpus()
    {
        MakeSourceTree(source);
        expected = SnapshotDisk(source);
        build = RunTool({ZINTRAX_CLI, "mkimage", "-q", "-J", "--joliet-long", "-R", "-o", image.native(), "-V",
                         "TESTVOL", source.native() + "/"});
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

// isoinfo shows a Joliet name in the C locale with "_" for each character beyond ASCII.
std::string AsciiOnly(std::string_view component)
{
    std::string name;
    for (std::size_t i = 0; i < component.size(); ++i) {
        const auto c = static_cast<unsigned char>(component[i]);
        if (c < 0x80)
            name += static_cast<char>(c);
        else if ((c & 0xC0) != 0x80)
            name += '_';
    }
    return name;
}

// iso-info (libcdio) converts a Joliet name into UTF-8 in a buffer as long as the UCS-2 name, so a
// name whose UTF-8 is longer (most Chinese names) comes out cut to that many bytes.
std::string LibcdioJolietName(std::string_view component)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < component.size(); ++i) {
        const auto c = static_cast<unsigned char>(component[i]);
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return std::string(component.substr(0, std::min(component.size(), 2 * units)));
}

// Every entry of the extracted tree keeps its source's permissions and modification time.
std::string DescribeAttributeDifferences(const fs::path& source, const fs::path& extracted)
{
    std::string problems;
    int shown = 0;
    for (const auto& [path, entry] : SnapshotDisk(source)) {
        struct stat want {}, got {};
        if (::stat((source / path).c_str(), &want) != 0 || ::stat((extracted / path).c_str(), &got) != 0)
            continue;  // missing entries are the tree comparison's to report
        const bool modeDiffers = (want.st_mode & 07777) != (got.st_mode & 07777);
        const bool timeDiffers = !entry.isDirectory && want.st_mtime != got.st_mtime;
        if ((modeDiffers || timeDiffers) && shown++ < 5)
            problems += path + ": mode " + std::to_string(want.st_mode & 07777) + " -> " +
                        std::to_string(got.st_mode & 07777) + ", mtime " + std::to_string(want.st_mtime) + " -> " +
                        std::to_string(got.st_mtime) + "\n";
    }
    return problems;
}

struct CReader {
    const char* name;
    const char* program;
    CToolCommand command;
    CListingParser parse;  // null for extracting tools
    CNameMap names;
    bool attributes;  // an extracting tool that keeps modes and times (from the Rock Ridge entries)
    CNameMap shown = nullptr;  // what the tool makes of a name, applied to the expected side only
};

const CReader kReaders[] = {
    {"BsdtarRockRidge", "bsdtar",
     [](const std::string& image, const std::string& dir) -> std::vector<std::string> {
         return {"bsdtar", "-xpf", image, "-C", dir};
     },
     nullptr, KeepName, true},
    {"XorrisoRockRidge", "xorriso",
     [](const std::string& image, const std::string& dir) -> std::vector<std::string> {
         return {"xorriso", "-osirrox", "on", "-indev", image, "-extract", "/", dir};
     },
     nullptr, KeepName, true},
    {"IsoinfoRockRidge", "isoinfo",
     [](const std::string& image, const std::string&) -> std::vector<std::string> {
         return {"isoinfo", "-R", "-l", "-i", image};
     },
     ParseIsoinfoListing, KeepName, false},
    {"IsoinfoJoliet", "isoinfo",
     [](const std::string& image, const std::string&) -> std::vector<std::string> {
         return {"isoinfo", "-J", "-l", "-i", image};
     },
     ParseIsoinfoListing, AsciiOnly, false},
    {"SevenZipJoliet", "7z",
     [](const std::string& image, const std::string& dir) -> std::vector<std::string> {
         return {"7z", "x", "-y", "-o" + dir, image};
     },
     nullptr, KeepName, false},
    {"LibcdioIsoInfoJoliet", "iso-info",
     [](const std::string& image, const std::string&) -> std::vector<std::string> {
         return {"iso-info", "-l", image};
     },
     ParseIsoInfoListing, KeepName, false, LibcdioJolietName},
};

void PrintTo(const CReader& reader, std::ostream* os)
{
    *os << reader.name;
}

class JolietRockRidgeReadBack : public ::testing::TestWithParam<CReader> {};

TEST_P(JolietRockRidgeReadBack, AgreesWithSourceTree)
{
    const CReader& reader = GetParam();
    if (!HasProgram(reader.program))
        GTEST_SKIP() << reader.program << " is not installed";
    const CCorpus& corpus = Corpus();
    ASSERT_EQ(corpus.build.exitCode, 0) << corpus.build.out << corpus.build.err;

    CTempDir work;
    const CToolReading reading = ReadWithTool(reader.command, reader.parse, corpus.image.native(), work);
    ASSERT_TRUE(reading.run.started) << reading.run.err;
    CTree expected = AsShownBy(corpus.expected, reader.parse);
    if (reader.shown)
        expected = MapNames(expected, reader.shown);
    EXPECT_EQ(DescribeDifferences(MapNames(expected, reader.names), MapNames(reading.tree, reader.names)), "")
        << reader.program << " exit code " << reading.run.exitCode << "\n"
        << reading.run.err.substr(0, 2000);
    if (reader.attributes) {
        EXPECT_EQ(DescribeAttributeDifferences(corpus.source, reading.folder), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, JolietRockRidgeReadBack, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<CReader>& row) { return std::string(row.param.name); });

// The kernel's reader, through a loop device: names, sizes, contents, modes and times.
TEST(JolietRockRidgeMount, KernelShowsTheRockRidgeTree)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    if (!HasProgram("mount") || !HasProgram("umount"))
        GTEST_SKIP() << "mount is not installed";
    const CCorpus& corpus = Corpus();
    ASSERT_EQ(corpus.build.exitCode, 0) << corpus.build.out << corpus.build.err;
    CTempDir work;
    const std::string point = work / "mnt";
    fs::create_directory(point);
    const CRunResult mounted = RunTool({"mount", "-o", "loop,ro", "-t", "iso9660", corpus.image.native(), point});
    if (mounted.exitCode != 0)
        GTEST_SKIP() << "cannot mount here: " << mounted.err;
    const std::string differences = DescribeDifferences(corpus.expected, SnapshotDisk(point));
    const std::string attributes = DescribeAttributeDifferences(corpus.source, point);
    RunTool({"umount", point});
    EXPECT_EQ(differences, "");
    EXPECT_EQ(attributes, "");
}

// Below 150 sectors a volume is padded, and both with and without the trees the descriptor's
// volume space size accounts for the whole file; the build's time dates the volume.
TEST(JolietRockRidgeVolume, PaddedAndDatedAtTheBuild)
{
    CTempDir dir;
    WriteFile(dir.Path() / "src" / "one.txt", "1");
    for (const bool trees : {false, true}) {
        const std::string image = dir / (trees ? "trees.iso" : "plain.iso");
        std::vector<std::string> argv = {ZINTRAX_CLI, "mkimage", "-q", "-o", image};
        if (trees)
            argv.insert(argv.end(), {"-J", "-R"});
        argv.push_back(dir / "src");
        const std::time_t before = std::time(nullptr);
        ASSERT_EQ(RunTool(argv).exitCode, 0);
        const std::string bytes = ReadFile(image);
        ASSERT_GE(bytes.size(), 34816u);
        const auto* pvd = reinterpret_cast<const unsigned char*>(bytes.data()) + 32768;
        const std::uint32_t sectors = pvd[80] | pvd[81] << 8 | pvd[82] << 16 | std::uint32_t(pvd[83]) << 24;
        EXPECT_EQ(bytes.size(), 32768u + (std::uint64_t(sectors) - 16) * 2048);
        EXPECT_EQ(sectors, trees ? 150u : 22u);
        const std::string created(reinterpret_cast<const char*>(pvd) + 813, 16);
        if (!trees) {
            EXPECT_EQ(created, std::string(16, '0'));
            continue;
        }
        std::tm u{};
        gmtime_r(&before, &u);
        char year[16];
        std::snprintf(year, sizeof year, "%04d", u.tm_year + 1900);
        EXPECT_EQ(created.substr(0, 4), year) << created;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd) + 830, 16), created);
        if (HasProgram("bsdtar")) {  // a volume shorter than 48 KiB is no volume to libarchive
            const CRunResult listed = RunTool({"bsdtar", "-tf", image});
            EXPECT_NE(listed.out.find("one.txt"), std::string::npos) << listed.out << listed.err;
        }
    }
}

// The explorer's in-place edits keep the Joliet records right: a file replaced with a new size
// shows it in every tree, an emptied one keeps its size and reads as zeros through each, and a new
// label reaches both descriptors.
TEST(JolietRockRidgeEdit, EmptyAndReplaceReachEveryTree)
{
    if (!HasProgram("isoinfo"))
        GTEST_SKIP() << "isoinfo is not installed";
    CTempDir dir;
    WriteFile(dir.Path() / "src" / "Keep.txt", "keep");
    WriteFile(dir.Path() / "src" / "Empty Me.txt", std::string(5000, 'e'));
    WriteFile(dir.Path() / "src" / "sub" / "Replace Me.bin", std::string(3000, 'r'));
    WriteFile(dir.Path() / "new.bin", std::string(7000, 'n'));
    const std::string image = dir / "edit.iso";
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "mkimage", "-q", "-J", "-R", "-o", image, dir / "src"}).exitCode, 0);
    const CRunResult edited = RunTool({ZINTRAX_CLI, "edit", image, "--label", "NEWLABEL", "--empty", "Empty Me.txt",
                                       "--replace", "sub/Replace Me.bin=" + dir / "new.bin" + ":2000"});
    ASSERT_EQ(edited.exitCode, 0) << edited.out << edited.err;
    for (const char* tree : {"-J", "-R"}) {
        const CTree listed = ParseIsoinfoListing(RunTool({"isoinfo", tree, "-l", "-i", image}).out);
        ASSERT_TRUE(listed.count("Empty Me.txt")) << tree;
        EXPECT_EQ(listed.at("Empty Me.txt").size, 5000u) << tree;
        ASSERT_TRUE(listed.count("sub/Replace Me.bin")) << tree;
        EXPECT_EQ(listed.at("sub/Replace Me.bin").size, 2000u) << tree;
        EXPECT_EQ(listed.at("Keep.txt").size, 4u) << tree;
        const std::string described = RunTool({"isoinfo", tree, "-d", "-i", image}).out;
        EXPECT_NE(described.find("\nVolume id: NEWLABEL\n"), std::string::npos) << tree << described;
    }
    if (HasProgram("7z")) {  // the replaced content through the Joliet tree
        const std::string out = dir / "out";
        ASSERT_EQ(RunTool({"7z", "x", "-y", "-o" + out, image}).exitCode, 0);
        EXPECT_EQ(ReadFile(fs::path(out) / "sub" / "Replace Me.bin"), std::string(2000, 'n'));
        EXPECT_EQ(ReadFile(fs::path(out) / "Empty Me.txt"), std::string(5000, '\0'));
    }
}

// build takes the same flags for a project: the stored project keeps its format, the image gets
// the trees.
TEST(JolietRockRidgeVolume, BuildOfAProjectTakesTheFlags)
{
    if (!HasProgram("isoinfo"))
        GTEST_SKIP() << "isoinfo is not installed";
    CTempDir dir;
    setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    WriteFile(dir.Path() / "src" / (Repeat("p", 70) + ".txt"), "project");
    const std::string project = dir / "p.xcd";
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "project", "new", project, "-V", "PROJ", "--contents", dir / "src"}).exitCode, 0);
    const std::string stored = ReadFile(project);
    const std::string image = dir / "p.iso";
    const CRunResult built = RunTool({ZINTRAX_CLI, "build", "-q", "-J", "-R", "-o", image, project});
    unsetenv("ZINTRAX_REGISTRY_DIR");
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    EXPECT_EQ(ReadFile(project), stored);
    const std::string described = RunTool({"isoinfo", "-d", "-i", image}).out;
    EXPECT_NE(described.find("Joliet with UCS level 3 found"), std::string::npos) << described;
    EXPECT_NE(described.find("Rock Ridge signatures version 1 found"), std::string::npos) << described;
    const CTree listed = ParseIsoinfoListing(RunTool({"isoinfo", "-R", "-l", "-i", image}).out);
    EXPECT_TRUE(listed.count(Repeat("p", 70) + ".txt")) << DescribeDifferences({}, listed);
}

// With --keep-symlinks the Rock Ridge tree records symbolic links as links (SL), a link to a
// directory without what lies behind it; without it they are followed as before.
TEST(JolietRockRidgeVolume, SymbolicLinksKeptOrFollowed)
{
    CTempDir dir;
    const fs::path source = dir.Path() / "src";
    WriteFile(source / "real" / "file.txt", "data");
    WriteFile(source / "real" / "sub" / "deep.txt", "deep");
    fs::create_symlink("real/file.txt", source / "filelink");
    fs::create_symlink("real", source / "dirlink");
    // Absolute, and longer than one SL entry holds.
    const std::string absolute = (source / Repeat("./", 150)).native() + "real";
    fs::create_symlink(absolute, source / "abslink");
    {
        const std::string image = dir / "kept.iso";
        ASSERT_EQ(RunTool({ZINTRAX_CLI, "mkimage", "-q", "-J", "-R", "--keep-symlinks", "-o", image, source.native()})
                      .exitCode,
                  0);
        for (const char* program : {"bsdtar", "xorriso"}) {
            if (!HasProgram(program))
                continue;
            const std::string out = dir / (std::string(program) + "-out");
            fs::create_directory(out);
            if (program == std::string("bsdtar"))
                RunTool({"bsdtar", "-xf", image, "-C", out});
            else
                RunTool({"xorriso", "-osirrox", "on", "-indev", image, "-extract", "/", out});
            const fs::path o(out);
            EXPECT_TRUE(fs::is_symlink(o / "filelink")) << program;
            EXPECT_EQ(fs::is_symlink(o / "filelink") ? fs::read_symlink(o / "filelink").native() : "", "real/file.txt");
            EXPECT_EQ(fs::is_symlink(o / "dirlink") ? fs::read_symlink(o / "dirlink").native() : "", "real");
            EXPECT_EQ(fs::is_symlink(o / "abslink") ? fs::read_symlink(o / "abslink").native() : "", absolute)
                << program;
            EXPECT_EQ(ReadFile(o / "real" / "sub" / "deep.txt"), "deep") << program;
        }
    }
    const std::string followed = dir / "followed.iso";
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "mkimage", "-q", "-R", "-o", followed, source.native()}).exitCode, 0);
    if (HasProgram("bsdtar")) {
        const std::string out = dir / "followed-out";
        fs::create_directory(out);
        RunTool({"bsdtar", "-xf", followed, "-C", out});
        EXPECT_FALSE(fs::is_symlink(fs::path(out) / "filelink"));
        EXPECT_EQ(ReadFile(fs::path(out) / "filelink"), "data");
        EXPECT_EQ(ReadFile(fs::path(out) / "dirlink" / "sub" / "deep.txt"), "deep");
        EXPECT_EQ(ReadFile(fs::path(out) / "abslink" / "file.txt"), "data");
    }
}

// Each tree also stands alone: Joliet's names through 7z, Rock Ridge's through bsdtar, and the
// primary tree beside either through isoinfo.
TEST(JolietRockRidgeVolume, EachTreeAlone)
{
    CTempDir dir;
    const fs::path source = dir.Path() / "src";
    WriteFile(source / "中文名.txt", "zh");
    WriteFile(source / "Mixed Case" / (Repeat("x", 59) + ".Data"), "long");  // 64: too long for the primary tree
    const CTree expected = SnapshotDisk(source);
    struct CCase {
        const char* option;
        const char* program;
        std::vector<std::string> (*extract)(const std::string& image, const std::string& out);
    };
    const CCase cases[] = {
        {"-J", "7z",
         [](const std::string& image, const std::string& out) -> std::vector<std::string> {
             return {"7z", "x", "-y", "-o" + out, image};
         }},
        {"-R", "bsdtar",
         [](const std::string& image, const std::string& out) -> std::vector<std::string> {
             return {"bsdtar", "-xf", image, "-C", out};
         }},
    };
    for (const auto& c : cases) {
        const std::string image = dir / (std::string(c.option + 1) + ".iso");
        ASSERT_EQ(RunTool({ZINTRAX_CLI, "mkimage", "-q", c.option, "-o", image, source.native()}).exitCode, 0);
        if (HasProgram("isoinfo")) {  // the primary tree: GB18030 names, sizes as on the disk
            const CTree primary = ParseIsoinfoListing(RunTool({"isoinfo", "-l", "-i", image}).out);
            EXPECT_EQ(primary.size(), expected.size()) << c.option;
        }
        if (!HasProgram(c.program))
            continue;
        const std::string out = dir / (std::string(c.option + 1) + "-out");
        fs::create_directory(out);
        RunTool(c.extract(image, out));
        EXPECT_EQ(DescribeDifferences(expected, SnapshotDisk(out)), "") << c.option;
    }
}

// Disk names that are not UTF-8 (here GB18030 bytes, and a byte that is no character at all) are
// read in the code page: the primary tree, Joliet (7z), Rock Ridge (bsdtar) and this system's own
// listing all name the same characters, the byte that forms none as "_".
TEST(JolietRockRidgeVolume, NamesNotInUtf8AreTheSameInEveryTree)
{
    CTempDir dir;
    const fs::path source = dir.Path() / "src";
    WriteFile(source / "\xb0\xa1\xb0\xa2" "b.txt", "gb");       // 啊阿 in GB18030
    WriteFile(source / "\xd6\xd0\xce\xc4" / "f.txt", "in dir");  // 中文
    WriteFile(source / "\xff" "x.txt", "ff");
    WriteFile(source / "说明.txt", "utf-8");
    CTree expected;
    for (const auto& [path, entry] : SnapshotDisk(source)) {
        std::string name = path;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"\xb0\xa1\xb0\xa2", "啊阿"},
                                       {"\xd6\xd0\xce\xc4", "中文"}, {"\xff", "_"}})
            if (const auto at = name.find(from); at != std::string::npos)
                name.replace(at, from.size(), to);
        expected[name] = entry;
    }
    ASSERT_EQ(expected.count("啊阿b.txt") + expected.count("中文/f.txt") + expected.count("_x.txt"), 3u);

    const std::string image = dir / "both.iso";
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "mkimage", "-q", "-J", "-R", "-o", image, source.native()}).exitCode, 0);
    const std::string listing = RunTool({ZINTRAX_CLI, "ls", "-R", image}).out;
    for (const char* name : {"/啊阿b.txt\n", "/中文/f.txt\n", "/_x.txt\n", "/说明.txt\n"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << " in:\n" << listing;
    if (HasProgram("isoinfo")) {
        const CTree primary = ParseIsoinfoListing(RunTool({"isoinfo", "-l", "-i", image}).out);
        const CTree inCodePage =
            MapNames(AsShownBy(expected, ParseIsoinfoListing), [](std::string_view c) { return Utf8ToGb18030(c); });
        EXPECT_EQ(DescribeDifferences(inCodePage, primary), "");
    }
    const std::string joliet = dir / "joliet", rockRidge = dir / "rockridge";
    const struct {
        const char* program;
        std::string out;
        std::vector<std::string> command;
    } readers[] = {
        {"7z", joliet, {"7z", "x", "-y", "-o" + joliet, image}},
        {"bsdtar", rockRidge, {"bsdtar", "-xf", image, "-C", rockRidge}},
    };
    for (const auto& [program, out, command] : readers) {
        if (!HasProgram(program))
            continue;
        fs::create_directories(out);
        RunTool(command);
        EXPECT_EQ(DescribeDifferences(expected, SnapshotDisk(out)), "") << program;
    }
}

}  // namespace
}  // namespace interop
