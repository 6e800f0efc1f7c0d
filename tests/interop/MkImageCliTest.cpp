// zintrax-cli mkimage from the outside: what its options put into the image, how it fails, and that a
// failed build leaves nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/interop/InteropSupport.h"

namespace interop {
namespace {

namespace fs = std::filesystem;

using CFiles = std::map<std::string, std::string>;  // relative path -> content; "dir/" for an empty directory

void MakeFiles(const fs::path& root, const CFiles& files)
{
    for (const auto& [path, content] : files) {
        if (path.ends_with('/'))
            fs::create_directories(root / path);
        else
            WriteFile(root / path, content);
    }
}

// The tree that files describe: each file with its digest, each directory on the way.
CTree TreeOf(const CFiles& files)
{
    CTree tree;
    for (const auto& [path, content] : files) {
        std::string p = path;
        if (p.ends_with('/')) {
            p.pop_back();
        } else {
            CEntry e;
            e.size = content.size();
            e.digest = Fnv1a64(content);
            tree[p] = e;
        }
        for (std::size_t slash = p.find('/'); slash != std::string::npos; slash = p.find('/', slash + 1))
            tree[p.substr(0, slash)].isDirectory = true;
        if (path.ends_with('/'))
            tree[p].isDirectory = true;
    }
    return tree;
}

// Extracts image into directory with the first extracting tool installed; false when there is none.
// bsdtar only comes second: libarchive reads 32768 + 8 * 2048 bytes before it recognises an ISO9660
// volume, so it finds nothing in an image of fewer than 24 sectors (and still exits with 0), which
// the small images here are.
bool Extract(const std::string& image, const std::string& directory, CRunResult& run)
{
    fs::create_directories(directory);
    if (HasProgram("7z"))
        run = RunTool({"7z", "x", "-y", "-o" + directory, image});
    else if (HasProgram("bsdtar") && fs::file_size(image) >= 49152)
        run = RunTool({"bsdtar", "-xf", image, "-C", directory});
    else
        return false;
    return true;
}

std::vector<std::string> MkImage(const std::string& output, const std::vector<std::string>& options,
                                 const std::vector<std::string>& paths)
{
    std::vector<std::string> argv = {ZINTRAX_CLI, "mkimage", "-q", "-o", output};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), paths.begin(), paths.end());
    return argv;
}

struct CContentCase {
    const char* name;
    CFiles files;                    // below the source folder
    std::vector<std::string> paths;  // command-line paths, relative to the source folder
    std::vector<std::string> options;
    CFiles image;                    // what the image must hold, exactly
};

const CContentCase kContentCases[] = {
    {"FilePathAndDirectoryContents",
     {{"a/x.txt", "x"}, {"a/sub/y.txt", "yy"}, {"b/single.txt", "one file"}},
     {"a", "b/single.txt"},
     {},
     {{"x.txt", "x"}, {"sub/y.txt", "yy"}, {"single.txt", "one file"}}},
    {"ConflictSkipKeepsFirst",
     {{"a/same.txt", "from a"}, {"a/only-a.txt", "a"}, {"b/same.txt", "from b, longer"}, {"b/only-b.txt", "b"}},
     {"a", "b"},
     {"--on-conflict=skip"},
     {{"same.txt", "from a"}, {"only-a.txt", "a"}, {"only-b.txt", "b"}}},
    {"ConflictReplaceTakesSecond",
     {{"a/same.txt", "from a"}, {"a/only-a.txt", "a"}, {"b/same.txt", "from b, longer"}, {"b/only-b.txt", "b"}},
     {"a", "b"},
     {"--on-conflict=replace"},
     {{"same.txt", "from b, longer"}, {"only-a.txt", "a"}, {"only-b.txt", "b"}}},
    // A namesake directory is one item: skipping keeps the first whole, replacing takes the second whole.
    {"DirectoryConflictSkipKeepsFirstWhole",
     {{"a/sub/x.txt", "x"}, {"b/sub/y.txt", "y"}},
     {"a", "b"},
     {"--on-conflict=skip"},
     {{"sub/x.txt", "x"}}},
    {"DirectoryConflictReplaceTakesSecondWhole",
     {{"a/sub/x.txt", "x"}, {"b/sub/y.txt", "y"}},
     {"a", "b"},
     {"--on-conflict=replace"},
     {{"sub/y.txt", "y"}}},
    // Extensions match whole and without regard to case; a name without a dot has no extension.
    {"ExcludeExtension",
     {{"s/a.bak", "1"}, {"s/b.BAK", "2"}, {"s/c.bakx", "3"}, {"s/bak", "4"}, {"s/keep.txt", "5"},
      {"s/sub/d.bak", "6"}, {"s/sub/e.tmp", "7"}, {"s/x.tmp.bak", "8"}, {"s/y.bak.txt", "9"}},
     {"s"},
     {"--exclude-ext", "bak"},
     {{"c.bakx", "3"}, {"bak", "4"}, {"keep.txt", "5"}, {"sub/e.tmp", "7"}, {"y.bak.txt", "9"}}},
    {"ExcludeExtensionList",
     {{"s/a.bak", "1"}, {"s/e.tmp", "2"}, {"s/keep.txt", "3"}},
     {"s"},
     {"--exclude-ext", "bak,tmp"},
     {{"keep.txt", "3"}}},
    // A hidden directory goes with everything below it.
    {"ExcludeHidden",
     {{"s/.hidden", "h"}, {"s/visible.txt", "v"}, {"s/.hiddendir/inner.txt", "i"}, {"s/sub/.deep", "d"},
      {"s/sub/shown.txt", "s"}},
     {"s"},
     {"--exclude-hidden"},
     {{"visible.txt", "v"}, {"sub/shown.txt", "s"}}},
    // A source path longer than a record holds (260 bytes) is built all the same, wherever it is
    // found: in a directory read when the path is added, or in one read during the build. Its
    // 100-byte name is shortened to 63.
    {"SourcePathTooLongInPath",
     {{std::string(200, 'p') + "/" + std::string(100, 'q') + "/x.txt", "x"}, {std::string(200, 'p') + "/y.txt", "y"}},
     {std::string(200, 'p')},
     {},
     {{std::string(63, 'q') + "/x.txt", "x"}, {"y.txt", "y"}}},
    {"SourcePathTooLongBelowPath",
     {{std::string(200, 'p') + "/r/" + std::string(100, 'q') + "/x.txt", "x"}, {std::string(200, 'p') + "/y.txt", "y"}},
     {std::string(200, 'p')},
     {"--verify"},
     {{"r/" + std::string(63, 'q') + "/x.txt", "x"}, {"y.txt", "y"}}},
    {"HiddenKeptByDefault",
     {{"s/.hidden", "h"}, {"s/visible.txt", "v"}, {"s/.hiddendir/inner.txt", "i"}},
     {"s"},
     {},
     {{".hidden", "h"}, {"visible.txt", "v"}, {".hiddendir/inner.txt", "i"}}},
};

void PrintTo(const CContentCase& c, std::ostream* os)
{
    *os << c.name;
}

class MkImageContent : public ::testing::TestWithParam<CContentCase> {};

TEST_P(MkImageContent, ImageHoldsExactly)
{
    const CContentCase& c = GetParam();
    CTempDir work;
    const fs::path source = work.Path() / "src";
    MakeFiles(source, c.files);
    std::vector<std::string> paths;
    for (const auto& p : c.paths)
        paths.push_back((source / p).native());
    const std::string image = work / "out.iso";

    const CRunResult build = RunTool(MkImage(image, c.options, paths));
    ASSERT_EQ(build.exitCode, 0) << build.out << build.err;
    CRunResult extract;
    if (!Extract(image, work / "x", extract))
        GTEST_SKIP() << "no tool installed that extracts this image (7z; bsdtar for 24 sectors and more)";
    EXPECT_EQ(DescribeDifferences(TreeOf(c.image), SnapshotDisk(work.Path() / "x")), "") << extract.err;
}

INSTANTIATE_TEST_SUITE_P(Options, MkImageContent, ::testing::ValuesIn(kContentCases),
                         [](const ::testing::TestParamInfo<CContentCase>& row) { return std::string(row.param.name); });

// The hidden attribute ("existence" bit) is recorded only when asked for; it never applies to a
// visible name, and a directory keeps its directory bit.
TEST(MkImageAttributes, HiddenBitOnlyWithKeepAttributes)
{
    if (!HasProgram("isoinfo"))
        GTEST_SKIP() << "isoinfo is not installed";
    CTempDir work;
    MakeFiles(work.Path() / "src", {{".hidden", "h"}, {"plain.txt", "p"}, {".dir/inner.txt", "i"}});
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "--keep-attributes" : "no options");
        const std::string image = work / (keep ? "keep.iso" : "plain.iso");
        std::vector<std::string> options;
        if (keep)
            options.push_back("--keep-attributes");
        const CRunResult build = RunTool(MkImage(image, options, {work / "src"}));
        ASSERT_EQ(build.exitCode, 0) << build.out << build.err;
        const CTree listed = ParseIsoinfoListing(RunTool({"isoinfo", "-l", "-i", image}).out);
        const int hidden = keep ? 1 : 0;
        CTree expected = {{".hidden", {false, 1, {}, hidden}},
                          {"plain.txt", {false, 1, {}, 0}},
                          {".dir", {true, 0, {}, 2 | hidden}},
                          {".dir/inner.txt", {false, 1, {}, 0}}};
        EXPECT_EQ(DescribeDifferences(expected, listed), "");
    }
}

struct CFailureCase {
    const char* name;
    CFiles files;
    std::vector<std::string> paths;  // relative to the source folder
    std::vector<std::string> options;
    const char* output;              // relative to the output folder; null: no -o at all
    bool outputExists;               // an earlier image lies at the output path
    const char* unreadable;          // a source file made unreadable (the build then runs unprivileged)
    int exitCode;
    std::vector<std::string> messages;  // each must appear in the output; "{src}" is the source folder
};

const CFailureCase kFailureCases[] = {
    {"ConflictWithoutPolicy",
     {{"a/same.txt", "a"}, {"b/same.txt", "b"}},
     {"a", "b"},
     {},
     "out.iso",
     true,
     nullptr,
     1,
     {"{src}/a/same.txt", "{src}/b/same.txt"}},
    {"ConflictFailIsTheDefault",
     {{"a/same.txt", "a"}, {"b/same.txt", "b"}},
     {"a", "b"},
     {"--on-conflict=fail"},
     "out.iso",
     false,
     nullptr,
     1,
     {"{src}/a/same.txt", "{src}/b/same.txt"}},
    {"MissingPath", {{"a/x.txt", "x"}}, {"a", "no-such-path"}, {}, "out.iso", true, nullptr, 1, {"no-such-path"}},
    {"NoOutput", {{"a/x.txt", "x"}}, {"a"}, {}, nullptr, false, nullptr, 2, {}},
    {"NoPath", {}, {}, {}, "out.iso", false, nullptr, 2, {}},
    {"OutputWithoutIsoExtension", {{"a/x.txt", "x"}}, {"a"}, {}, "out.img", false, nullptr, 2, {}},
    {"OutputInMissingDirectory", {{"a/x.txt", "x"}}, {"a"}, {}, "missing/out.iso", false, nullptr, 1, {}},
    // The volume identifier holds 32 bytes of the label in the system code page: a longer label is
    // refused, not cut ("中" takes two bytes there, three in UTF-8).
    {"LabelOver32Bytes", {{"a/x.txt", "x"}}, {"a"}, {"-V", std::string(33, 'L')}, "out.iso", true, nullptr, 2,
     {"at most 32"}},
    {"LabelOver32BytesInTheCodePage", {{"a/x.txt", "x"}}, {"a"}, {"-V", "L中中中中中中中中中中中中中中中中"}, "out.iso", true,
     nullptr, 2, {"takes 33 bytes"}},
    // A name written in GBK beside its UTF-8 twin shows the same name: a namesake, as any other,
    // whether it is found while adding or while the build reads a directory.
    {"CodePageTwinsWhileAdding",
     {{"a/\xE4\xB8\xAD\xE6\x96\x87.txt", "utf8"}, {"a/\xD6\xD0\xCE\xC4.txt", "gbk"}},
     {"a"},
     {},
     "out.iso",
     true,
     nullptr,
     1,
     {"name conflict", "\xE4\xB8\xAD\xE6\x96\x87.txt"}},
    {"CodePageTwinsWhileBuilding",
     {{"a/d/\xE4\xB8\xAD\xE6\x96\x87.txt", "utf8"}, {"a/d/\xD6\xD0\xCE\xC4.txt", "gbk"}},
     {"a"},
     {},
     "out.iso",
     true,
     nullptr,
     1,
     {"name conflict", "\xE4\xB8\xAD\xE6\x96\x87.txt"}},
    {"UnknownOption", {{"a/x.txt", "x"}}, {"a"}, {"--on-conflict=ask"}, "out.iso", false, nullptr, 2, {}},
    // A file that cannot be read stops the build half way, after the image file was opened.
    {"UnreadableSourceAborts",
     {{"a/first.txt", std::string(5000, 'f')}, {"a/locked.txt", "secret"}, {"a/zzz.txt", "z"}},
     {"a"},
     {"--on-error=abort"},
     "out.iso",
     true,
     "a/locked.txt",
     1,
     {"locked.txt"}},
};

std::string Substitute(std::string text, const std::string& source)
{
    const std::string mark = "{src}";
    if (const std::size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), source);
    return text;
}

std::vector<std::string> Names(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(directory))
        names.push_back(e.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

void PrintTo(const CFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class MkImageFailure : public ::testing::TestWithParam<CFailureCase> {};

// The exit code and message; the output folder afterwards holds just what it held before (no image,
// no temporary file), and an earlier image at the output path is untouched.
TEST_P(MkImageFailure, ExitsAndLeavesNothingBehind)
{
    const CFailureCase& c = GetParam();
    CTempDir work;
    const fs::path source = work.Path() / "src";
    const fs::path outDir = work.Path() / "out";
    fs::create_directories(source);
    fs::create_directories(outDir);
    MakeFiles(source, c.files);
    const std::string earlier = "an earlier image, kept when a build fails";
    if (c.outputExists)
        WriteFile(outDir / c.output, earlier);

    std::vector<std::string> argv = {ZINTRAX_CLI, "mkimage", "-q"};
    if (c.output) {
        argv.push_back("-o");
        argv.push_back((outDir / c.output).native());
    }
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    for (const auto& p : c.paths)
        argv.push_back((source / p).native());
    if (c.unreadable) {
        fs::permissions(source / c.unreadable, fs::perms::none);
        if (geteuid() == 0) {
            // root reads any file; run as nobody, who must reach the tree and write the output folder.
            if (!HasProgram("setpriv"))
                GTEST_SKIP() << "running as root without setpriv: cannot make a file unreadable";
            chmod(work.Path().c_str(), 0755);
            for (const auto& e : fs::recursive_directory_iterator(work.Path()))
                if (e.path() != source / c.unreadable)
                    chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
            argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        }
    }
    const std::vector<std::string> before = Names(outDir);

    const CRunResult run = RunTool(argv);
    ASSERT_TRUE(run.started) << run.err;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    for (const auto& m : c.messages) {
        const std::string text = Substitute(m, source.native());
        EXPECT_NE((run.out + run.err).find(text), std::string::npos) << "no \"" << text << "\" in:\n"
                                                                     << run.out << run.err;
    }
    EXPECT_EQ(Names(outDir), before);
    if (c.outputExists) {
        const std::string now = ReadFile(outDir / c.output);
        EXPECT_TRUE(now == earlier) << "the earlier image was replaced by " << now.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MkImageFailure, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<CFailureCase>& row) { return std::string(row.param.name); });

// The other side of the twins: with a policy the build goes on, and every name of the image holds
// its own file's bytes; a name that is not UTF-8 is taken (its bytes are valid GB18030) also when
// given on the command line, and names the disk's file exactly.
TEST(MkImageNames, CodePageTwinsAndNamesThatAreNotUtf8)
{
    CTempDir work;
    const fs::path source = work.Path() / "src";
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt", gbk = "\xD6\xD0\xCE\xC4.txt";
    MakeFiles(source, {{"a/" + utf8, "from the UTF-8 name"}, {"a/" + gbk, "from the GBK name"},
                       {"lone/\xC4\xE3\xBA\xC3.txt", "GBK only"}, {"lone/caf\xE9", "Latin-1"}});
    const std::string out = (work.Path() / "out.iso").native();
    struct CCase {
        std::string policy, content;  // the content the one name then holds
    };
    for (const CCase& c : {CCase{"--on-conflict=skip", "from the UTF-8 name"}, CCase{"--on-conflict=replace", "from the GBK name"}}) {
        const CRunResult run = RunTool(MkImage(out, {c.policy}, {(source / "a").native()}));
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        const CRunResult listing = RunTool({ZINTRAX_CLI, "ls", out});
        EXPECT_EQ(std::count(listing.out.begin(), listing.out.end(), '\n'), 1) << listing.out;
        const fs::path into = work.Path() / ("x" + c.policy.substr(14));
        const CRunResult extracted = RunTool({ZINTRAX_CLI, "extract", "-d", into.native(), out});
        ASSERT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
        EXPECT_EQ(ReadFile(into / utf8), c.content) << c.policy;
    }
    // Each of these was "not found" when its name was not UTF-8.
    for (const std::string& name : {std::string("\xC4\xE3\xBA\xC3.txt"), std::string("caf\xE9")}) {
        const CRunResult run = RunTool(MkImage(out, {}, {(source / "lone" / name).native()}));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    }
    const CRunResult whole = RunTool(MkImage(out, {}, {(source / "lone").native()}));
    ASSERT_EQ(whole.exitCode, 0) << whole.out << whole.err;
    const CRunResult extracted = RunTool({ZINTRAX_CLI, "extract", "-d", (work.Path() / "lone").native(), out});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
    EXPECT_EQ(ReadFile(work.Path() / "lone" / "\xE4\xBD\xA0\xE5\xA5\xBD.txt"), "GBK only");  // 你好
    EXPECT_EQ(ReadFile(work.Path() / "lone" / "caf_"), "Latin-1");  // 0xE9 alone is no character of the code page
}

// Names too long for the disc keep their extension and take numbered forms where they would meet:
// three files whose names share their first 63 bytes stay three files, each told once (not with -q).
TEST(MkImageNames, LongNamesAreShortenedUniquelyAndEachIsTold)
{
    CTempDir work;
    const fs::path source = work.Path() / "src";
    const std::string stem(70, 'a');
    MakeFiles(source, {{stem + "1.txt", "one"}, {stem + "2.txt", "two"}, {stem + "3.txt", "three"}});
    const std::string out = (work.Path() / "out.iso").native();
    for (const bool quiet : {false, true}) {
        std::vector<std::string> argv = {ZINTRAX_CLI, "mkimage", "--verify", "-o", out, source.native()};
        if (quiet)
            argv.insert(argv.begin() + 2, "-q");
        const CRunResult run = RunTool(argv);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        std::size_t warnings = 0;
        for (std::size_t at = run.err.find("warning: "); at != std::string::npos; at = run.err.find("warning: ", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, quiet ? 0u : 3u) << run.err;
        if (!quiet) {
            EXPECT_NE(run.err.find((source / (stem + "2.txt")).native()), std::string::npos) << run.err;
        }
    }
    const fs::path into = work.Path() / "x";
    const CRunResult extracted = RunTool({ZINTRAX_CLI, "extract", "-d", into.native(), out});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
    std::set<std::string> names, contents;
    for (const auto& entry : fs::directory_iterator(into)) {
        names.insert(entry.path().filename().string());
        contents.insert(ReadFile(entry.path()));
    }
    const std::string a59(59, 'a'), a57(57, 'a');
    EXPECT_EQ(names, (std::set<std::string>{a59 + ".txt", a57 + "~1.txt", a57 + "~2.txt"}));
    EXPECT_EQ(contents, (std::set<std::string>{"one", "two", "three"}));
}

// A tree far deeper than a record's source-path field can name (here 57 levels, over 500 bytes
// of path) is built whole by the batch build, and reads back, verified.
TEST(MkImageDeep, SourcePathsLongerThanARecordHolds)
{
    CTempDir work;
    fs::path deep = work.Path() / "s";
    std::string relative;
    for (int level = 1; level <= 57; ++level)
        relative += "level-" + std::to_string(100 + level).substr(1) + "/";
    MakeFiles(deep, {{relative + "bottom.txt", "at the bottom"}, {"top.txt", "at the top"}});
    ASSERT_GT((deep / relative).native().size(), 500u);
    const std::string out = (work.Path() / "deep.iso").native();
    const CRunResult run = RunTool(MkImage(out, {"--verify"}, {deep.native()}));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("无效"), std::string::npos) << run.err;
    const fs::path into = work.Path() / "x";
    const CRunResult extracted = RunTool({ZINTRAX_CLI, "extract", "-d", into.native(), out});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
    EXPECT_EQ(ReadFile(into / relative / "bottom.txt"), "at the bottom");
    EXPECT_EQ(ReadFile(into / "top.txt"), "at the top");

    // A project cannot hold such a path: adding it is refused, naming it as too long.
    const fs::path far = deep / relative;
    const CRunResult project = RunTool({ZINTRAX_CLI, "project", "new", (work.Path() / "p.xcd").native(),
                                        "--contents", far.parent_path().native()});
    EXPECT_EQ(project.exitCode, 1) << project.out << project.err;
    EXPECT_NE(project.err.find("太长"), std::string::npos) << project.err;
    EXPECT_NE(project.err.find(far.native().substr(0, far.native().size() - 1)), std::string::npos) << project.err;
    EXPECT_EQ(project.err.find("无效"), std::string::npos) << project.err;
}

// --add-to-list: the list names the image by its absolute path also when -o was relative; a
// registry file that cannot be used leaves the image built but fails the command, saying so.
TEST(MkImageList, RelativeOutputIsListedAbsoluteAndAFailedEntryFails)
{
    CTempDir work;
    const fs::path registry = work.Path() / "registry";
    fs::create_directories(registry);
    WriteFile(work.Path() / "src/x.txt", "x");
    const std::string hive = (registry / "HKEY_CURRENT_USER.reg").native();
    WriteFile(hive, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\NounName\\VaporCD\\Mount]\r\n");
    setenv("ZINTRAX_REGISTRY_DIR", registry.c_str(), 1);
    const auto run = [&](const std::string& output) {
        return RunTool({"env", "-C", work.Path().native(), ZINTRAX_CLI, "mkimage", "-q", "--add-to-list", "-o", output,
                        (work.Path() / "src").native()});
    };
    CRunResult listed = run("./rel.VaporCD");
    EXPECT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    const std::string absolute = (work.Path() / "rel.VaporCD").native();
    EXPECT_NE(ReadFile(hive).find("\"hist1\"=\"" + absolute + "\""), std::string::npos) << ReadFile(hive);

    WriteFile(hive, "this is no registry file");
    CRunResult failed = run("again.VaporCD");
    unsetenv("ZINTRAX_REGISTRY_DIR");
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_NE(failed.err.find("was built but not entered in the emulator's list"), std::string::npos) << failed.err;
    EXPECT_TRUE(fs::exists(work.Path() / "again.VaporCD"));
    EXPECT_EQ(ReadFile(hive), "this is no registry file");
}

}  // namespace
}  // namespace interop
