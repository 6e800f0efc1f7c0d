// Project files through the batch tool: a project made with "project new" lists what it holds,
// unread directories included, and "build" makes the same image that mkimage makes of the same
// content, in every container, with the emulator list filled on request. The editing commands
// change a project as the builder's commands do, and a command that fails leaves the file as it was.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/interop/InteropSupport.h"

namespace {

using interop::CTempDir;
using interop::RunTool;

// src/  top.txt (3 bytes), sub/inner/deep.txt (5000), flat/one.txt (1)     more/  extra.bin (3000)
// other/  top.txt (9), sub/x.txt (1)
class ProjectCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
        setenv("ZINTRAX_LANG", "en", 1);
        interop::WriteFile(dir / "src/top.txt", "top");
        interop::WriteFile(dir / "src/sub/inner/deep.txt", std::string(5000, 'd'));
        interop::WriteFile(dir / "src/flat/one.txt", "1");
        interop::WriteFile(dir / "more/extra.bin", std::string(3000, 'x'));
        interop::WriteFile(dir / "other/top.txt", "other top");
        interop::WriteFile(dir / "other/sub/x.txt", "x");
    }
    void TearDown() override
    {
        unsetenv("ZINTRAX_REGISTRY_DIR");
        unsetenv("ZINTRAX_LANG");
    }

    // "P" stands for the project, an argument beginning with "@" for a path below the test's folder.
    std::vector<std::string> Command(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {ZINTRAX_CLI, "project"};
        for (const std::string& a : args)
            argv.push_back(a == "P" ? Project() : a.starts_with('@') ? dir / a.substr(1) : a);
        return argv;
    }
    std::string Project() const { return dir / "p.xcd"; }
    // The project most cases start from: src's contents and more, unread.
    void MakeProject() const
    {
        const auto made = RunTool(Command({"new", "P", "-V", "PROJ", "--contents", "@src", "@more"}));
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    CTempDir dir;
};

struct CShownItem {
    char kind = '-';
    std::string path, state, source;
};

// The items of "project show": kind, size, date, path, state, source, tab-separated.
std::vector<CShownItem> ShownItems(const std::string& out)
{
    std::vector<CShownItem> items;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (fields.size() == 5)
            fields.emplace_back();  // no source
        if (fields.size() == 6 && (fields[0] == "d" || fields[0] == "-"))
            items.push_back({fields[0][0], fields[3], fields[4], fields[5]});
    }
    return items;
}

// "d /sub" or "- /top.txt" for each shown item, in the order shown.
std::vector<std::string> ShownPaths(const std::string& out)
{
    std::vector<std::string> paths;
    for (const auto& item : ShownItems(out))
        paths.push_back(std::string(1, item.kind) + " " + item.path);
    return paths;
}

// The image's tree from sizes by path (-1 for a directory).
interop::CTree ImageTree(const std::map<std::string, std::int64_t>& entries)
{
    interop::CTree tree;
    for (const auto& [path, size] : entries) {
        interop::CEntry entry;
        entry.isDirectory = size < 0;
        entry.size = size < 0 ? 0 : static_cast<std::uint64_t>(size);
        tree[path] = entry;
    }
    return tree;
}

TEST_F(ProjectCli, NewShowAndBuild)
{
    const std::string project = dir / "p.XCD";
    auto made = RunTool({ZINTRAX_CLI, "project", "new", project, "-V", "PROJ", "-t", dir / "out.iso", "--contents",
                         dir / "src", dir / "more"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto shown = RunTool({ZINTRAX_CLI, "project", "show", project});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("label\tPROJ\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("directories\t4\n"), std::string::npos) << shown.out;  // root, flat, more, sub
    EXPECT_NE(shown.out.find("\t/sub\tunread+\t"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\t/flat\tunread\t"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\t/more\tunread\t"), std::string::npos) << shown.out;

    const auto built = RunTool({ZINTRAX_CLI, "build", "-q", project});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    std::filesystem::copy(dir / "src", dir / "same", std::filesystem::copy_options::recursive);
    std::filesystem::copy(dir / "more", dir / "same/more", std::filesystem::copy_options::recursive);
    // The project's tree as mkimage would make it from one directory holding the same entries.
    const auto direct = RunTool({ZINTRAX_CLI, "mkimage", "-q", "-V", "PROJ", "-o", dir / "direct.iso", dir / "same"});
    ASSERT_EQ(direct.exitCode, 0) << direct.err;
    const auto listedBuild = RunTool({"isoinfo", "-l", "-i", dir / "out.iso"});
    const auto listedDirect = RunTool({"isoinfo", "-l", "-i", dir / "direct.iso"});
    if (!listedBuild.started)
        GTEST_SKIP() << "isoinfo is not installed";
    EXPECT_EQ(interop::DescribeDifferences(interop::ParseIsoinfoListing(listedDirect.out),
                                           interop::ParseIsoinfoListing(listedBuild.out)),
              "");

    // The stored project keeps its directories unread: building reads the disk again.
    const auto again = RunTool({ZINTRAX_CLI, "project", "show", project});
    EXPECT_EQ(again.out, shown.out);
}

TEST_F(ProjectCli, BuildIntoEachContainerAndTheEmulatorList)
{
    const std::string project = dir / "p.xcd";
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "project", "new", project, "-V", "LIST", "--contents", dir / "src"}).exitCode, 0);
    // No target stored and none given.
    EXPECT_EQ(RunTool({ZINTRAX_CLI, "build", "-q", project}).exitCode, 1);
    EXPECT_EQ(RunTool({ZINTRAX_CLI, "build", "-q", project, "-o", dir / "x.txt"}).exitCode, 2);
    for (const char* extension : {"fcd", "vcd", "cdi", "vdi", "VaporCD", "iso"}) {
        const std::string image = dir / (std::string("disc.") + extension);
        const auto built = RunTool({ZINTRAX_CLI, "build", "-q", "--add-to-list", project, "-o", image});
        ASSERT_EQ(built.exitCode, 0) << extension << built.err;
        const auto info = RunTool({ZINTRAX_CLI, "info", image});
        ASSERT_EQ(info.exitCode, 0) << extension << info.err;
        EXPECT_NE(info.out.find("label\tLIST\n"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("root extent\t20\n"), std::string::npos) << info.out;
    }
    // The Paragon list is created by the first build into its container; the others need their keys.
    const std::string user = interop::ReadFile(dir / "registry/HKEY_CURRENT_USER.reg");
    EXPECT_NE(user.find("[HKEY_CURRENT_USER\\Software\\Paragon Software\\Virtual CD Shell\\CDs]"), std::string::npos)
        << user;
    EXPECT_NE(user.find("disc.cdi"), std::string::npos) << user;
}

// A file whose size changed after it was read into the project stops the build with a message
// that says so, naming the file, instead of an unknown error.
TEST_F(ProjectCli, BuildOfAFileChangedSinceItWasReadSaysSo)
{
    interop::WriteFile(dir / "v/d/one", "12345\n");
    ASSERT_EQ(RunTool(Command({"new", "P", "--contents", "@v/d"})).exitCode, 0);
    interop::WriteFile(dir / "v/d/one", "longer_text\n");
    const std::string image = dir / "v.iso";
    const auto built = RunTool({ZINTRAX_CLI, "build", "-q", Project(), "-o", image});
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find(dir / "v/d/one" + " has changed since it was read into the project"), std::string::npos)
        << built.err;
    EXPECT_EQ(built.err.find("unknown error"), std::string::npos) << built.err;
    EXPECT_FALSE(std::filesystem::exists(image));
}

struct CEditCase {
    const char* name;
    std::vector<std::vector<std::string>> commands;  // run in order on the project MakeProject makes
    const char* label;
    std::vector<std::string> shown;                 // what "project show" lists then
    std::map<std::string, std::int64_t> image;       // what a build of it holds (sizes, -1 a directory)
};

const CEditCase kEditCases[] = {
    {"RemoveItemsOnceEachAndWithTheirSubtrees",
     {{"rm", "P", "/flat", "/SUB/Inner/deep.txt", "/top.txt", "/sub/inner", "/flat"}},
     "PROJ",
     {"d /more", "d /sub"},
     {{"more", -1}, {"more/extra.bin", 3000}, {"sub", -1}}},
    {"MoveIntoADirectoryReadOnTheWay",
     {{"mv", "P", "/top.txt", "/flat/ONE.TXT", "/sub/inner"}},
     "PROJ",
     {"d /flat", "d /more", "d /sub", "d /sub/inner", "- /sub/inner/deep.txt", "- /sub/inner/one.txt",
      "- /sub/inner/top.txt"},
     {{"flat", -1}, {"more", -1}, {"more/extra.bin", 3000}, {"sub", -1}, {"sub/inner", -1},
      {"sub/inner/deep.txt", 5000}, {"sub/inner/one.txt", 1}, {"sub/inner/top.txt", 3}}},
    {"MoveUpKeepsTheSubtree",
     {{"mv", "P", "/sub/inner", "/"}, {"rm", "P", "/sub"}},
     "PROJ",
     {"d /flat", "d /inner", "d /more", "- /top.txt"},  // inner moved unread
     {{"flat", -1}, {"flat/one.txt", 1}, {"inner", -1}, {"inner/deep.txt", 5000}, {"more", -1},
      {"more/extra.bin", 3000}, {"top.txt", 3}}},
    {"MoveOntoANamesakeWithReplaceTakesTheMovedOne",
     {{"add", "P", "--into", "/sub", "@other/top.txt"}, {"mv", "--on-conflict=replace", "P", "/sub/top.txt", "/"}},
     "PROJ",
     {"d /flat", "d /more", "d /sub", "d /sub/inner", "- /top.txt"},
     {{"flat", -1}, {"flat/one.txt", 1}, {"more", -1}, {"more/extra.bin", 3000}, {"sub", -1}, {"sub/inner", -1},
      {"sub/inner/deep.txt", 5000}, {"top.txt", 9}}},
    {"MoveOntoANamesakeWithSkipLeavesBoth",
     {{"add", "P", "--into", "/sub", "@other/top.txt"}, {"mv", "--on-conflict=skip", "P", "/sub/top.txt", "/"}},
     "PROJ",
     {"d /flat", "d /more", "d /sub", "d /sub/inner", "- /sub/top.txt", "- /top.txt"},
     {{"flat", -1}, {"flat/one.txt", 1}, {"more", -1}, {"more/extra.bin", 3000}, {"sub", -1}, {"sub/inner", -1},
      {"sub/inner/deep.txt", 5000}, {"sub/top.txt", 9}, {"top.txt", 3}}},
    {"RenameItemsAndTheVolume",
     {{"rename", "P", "/flat/one.txt", "Uno.txt"}, {"rename", "P", "/SUB", "Folder"}, {"rename", "P", "/", "Backup (X:)"},
      {"rename", "P", "/", "BACKUP"}, {"rename", "P", "/more", "MORE"}},
     "Backup",
     {"d /flat", "- /flat/Uno.txt", "d /Folder", "d /MORE", "- /top.txt"},
     {{"flat", -1}, {"flat/Uno.txt", 1}, {"Folder", -1}, {"Folder/inner", -1}, {"Folder/inner/deep.txt", 5000},
      {"MORE", -1}, {"MORE/extra.bin", 3000}, {"top.txt", 3}}},
    {"LabelAndAddWithContentsAndSkip",
     {{"label", "P", "NEW LABEL"}, {"add", "P", "--into", "/flat", "--contents", "@other"},
      {"add", "--on-conflict=skip", "P", "@other/top.txt", "@more/extra.bin"}},
     "NEW LABEL",
     {"- /extra.bin", "d /flat", "- /flat/one.txt", "d /flat/sub", "- /flat/top.txt", "d /more", "d /sub",
      "- /top.txt"},
     {{"extra.bin", 3000}, {"flat", -1}, {"flat/one.txt", 1}, {"flat/sub", -1}, {"flat/sub/x.txt", 1},
      {"flat/top.txt", 9}, {"more", -1}, {"more/extra.bin", 3000}, {"sub", -1}, {"sub/inner", -1},
      {"sub/inner/deep.txt", 5000}, {"top.txt", 3}}},
};

class ProjectEdit : public ProjectCli, public ::testing::WithParamInterface<CEditCase> {};

TEST_P(ProjectEdit, ShowAndBuildHoldWhatTheEditsLeft)
{
    const CEditCase& c = GetParam();
    MakeProject();
    for (const auto& command : c.commands) {
        const auto run = RunTool(Command(command));
        ASSERT_EQ(run.exitCode, 0) << command[0] << ": " << run.err;
    }
    const auto shown = RunTool(Command({"show", "P"}));
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find(std::string("label\t") + c.label + "\n"), std::string::npos) << shown.out;
    EXPECT_EQ(ShownPaths(shown.out), c.shown) << shown.out;

    const std::string image = dir / "edited.iso";
    const auto built = RunTool({ZINTRAX_CLI, "build", "-q", Project(), "-o", image});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const auto info = RunTool({ZINTRAX_CLI, "info", image});
    EXPECT_NE(info.out.find(std::string("label\t") + c.label + "\n"), std::string::npos) << info.out;
    const auto listed = RunTool({"isoinfo", "-l", "-i", image});
    if (!listed.started)
        GTEST_SKIP() << "isoinfo is not installed";
    EXPECT_EQ(interop::DescribeDifferences(ImageTree(c.image), interop::ParseIsoinfoListing(listed.out)), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectEdit, ::testing::ValuesIn(kEditCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A command that fails or is used wrongly changes nothing of the project file and says which
// path it could not take.
TEST_F(ProjectCli, FailuresAndUsageErrorsLeaveTheProjectAsItWas)
{
    MakeProject();
    // /sub/inner/sub is a namesake of /sub, which holds it; /sub is read on the way.
    ASSERT_EQ(RunTool(Command({"add", "P", "--into", "/sub/inner", "@other/sub"})).exitCode, 0);
    const std::string before = interop::ReadFile(Project());
    // A source path longer than a project file's field cannot be stored: such an entry fails adding.
    const std::string longName(250, 'n');
    interop::WriteFile(dir / ("long/" + longName), "n");
    const struct {
        std::vector<std::string> command;
        int exitCode;
        const char* told;  // a part of the message on stderr
    } cases[] = {
        {{"rm", "P", "/top.txt", "/nothing"}, 1, "/nothing: no such file or directory in the project"},
        {{"rm", "P", "/top.txt/x"}, 1, "/top.txt/x: no such"},
        {{"rm", "P", "/"}, 1, "the root cannot be removed"},
        {{"mv", "P", "/sub", "/sub/inner"}, 1, "cannot move /sub into /sub/inner, which lies inside it"},
        {{"mv", "P", "/sub", "/SUB"}, 1, "cannot move /sub into itself"},
        {{"mv", "P", "/top.txt", "/sub/inner", "/sub"}, 1, "/sub/inner is in /sub already"},
        {{"mv", "P", "/top.txt", "/flat/one.txt"}, 1, "/flat/one.txt: not a directory"},
        {{"mv", "P", "/missing", "/sub"}, 1, "/missing: no such"},
        {{"mv", "P", "/top.txt", "/missing"}, 1, "/missing: no such directory"},
        {{"mv", "P", "/", "/sub"}, 1, "the root cannot be moved"},
        {{"mv", "--on-conflict=replace", "P", "/sub/inner/sub", "/"}, 1, "cannot be replaced"},
        {{"mv", "P", "/sub/inner/sub", "/"}, 1, "name conflict"},
        {{"rename", "P", "/missing", "x"}, 1, "/missing: no such"},
        {{"rename", "P", "/top.txt", "a/b"}, 1, "a/b"},
        {{"rename", "P", "/top.txt", "  "}, 1, "cannot name an item"},
        {{"rename", "P", "/top.txt", "FLAT"}, 1, "name conflict"},
        {{"add", "P", "@missing.txt"}, 1, "missing.txt"},
        {{"add", "P", "--into", "/top.txt", "@more"}, 1, "/top.txt: not a directory"},
        {{"add", "P", "--into", "/nothing", "@more"}, 1, "/nothing: no such directory"},
        {{"add", "P", "--contents", "@src"}, 1, "name conflict"},
        {{"add", "P", "--into", "/sub/inner/sub", "--contents", "@long"}, 1, "long/nnnnnnnnnn"},
        {{"stats", "P", "/nothing"}, 1, "/nothing: no such"},
        {{"update", "P", "/", "/nothing"}, 1, "/nothing: no such"},
        {{"rm", "@none.xcd", "/top.txt"}, 1, "none.xcd"},
        {{}, 2, "project needs one of"},
        {{"frob", "P"}, 2, "unknown project command 'frob'"},
        {{"rm", "P"}, 2, "needs at least one /PATH"},
        {{"rm", "P", "top.txt"}, 2, "disc paths begin with \"/\""},
        {{"rm", "P", "--bogus", "/top.txt"}, 2, "unknown option '--bogus'"},
        {{"rm"}, 2, "needs PROJECT.XCD"},
        {{"mv", "P", "/sub"}, 2, "needs /PATH... and /TARGETDIR"},
        {{"mv", "P", "/sub", "flat"}, 2, "'flat'"},
        {{"rename", "P", "/sub"}, 2, "needs /PATH and NEWNAME"},
        {{"rename", "P", "/", std::string(33, 'L')}, 2, "33 bytes"},
        {{"label", "P"}, 2, "needs the TEXT"},
        {{"label", "P", std::string(33, 'L')}, 2, "33 bytes"},
        {{"stats", "P", "/sub", "/flat"}, 2, "takes one /PATH"},
        {{"add", "P"}, 2, "needs at least one PATH"},
        {{"add", "P", "--into"}, 2, "--into needs"},
        {{"add", "P", "--into", "sub", "@more"}, 2, "'sub'"},
        {{"update", "P", "flat"}, 2, "'flat'"},
    };
    for (const auto& c : cases) {
        const auto run = RunTool(Command(c.command));
        const std::string what = c.command.empty() ? "(none)" : c.command[0] + " " + c.told;
        EXPECT_EQ(run.exitCode, c.exitCode) << what << ": " << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << what << ": " << run.err;
        EXPECT_EQ(interop::ReadFile(Project()), before) << what;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "none.xcd"));
}

TEST_F(ProjectCli, HelpOnProjectAndEachOfItsCommands)
{
    const auto all = RunTool({ZINTRAX_CLI, "project", "--help"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    const auto tool = RunTool({ZINTRAX_CLI, "--help"});
    for (const char* command : {"new", "show", "add", "rm", "mv", "rename", "label", "update", "stats"}) {
        const std::string usage = std::string("project ") + command + " PROJECT.XCD";
        EXPECT_NE(all.out.find(usage), std::string::npos) << all.out;
        EXPECT_NE(tool.out.find(usage), std::string::npos) << command;
        const auto one = RunTool({ZINTRAX_CLI, "project", command, "--help"});
        EXPECT_EQ(one.exitCode, 0) << command << one.err;
        EXPECT_NE(one.out.find(usage), std::string::npos) << one.out;
        EXPECT_EQ(one.out.find("project show ") != std::string::npos, std::string(command) == "show") << one.out;
    }
}

// Update counts the changes it takes from the disk and saves them; statistics count what a build
// would hold and save nothing.
TEST_F(ProjectCli, UpdateCountsAndStatisticsCount)
{
    MakeProject();
    // Moving reads flat, sub and inner into the project; more stays unread.
    ASSERT_EQ(RunTool(Command({"mv", "P", "/flat/one.txt", "/sub/inner"})).exitCode, 0);
    const auto stats = RunTool(Command({"stats", "P"}));
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    // flat, more, sub, inner; top, extra.bin (read from more now), deep, one: 1 + 3 + 5 + 1 KB.
    EXPECT_EQ(stats.out, "directories\t4\nfiles\t4\nKB\t10\n");
    const auto file = RunTool(Command({"stats", "P", "/sub/inner/deep.txt"}));
    EXPECT_EQ(file.out, "directories\t0\nfiles\t1\nKB\t5\n");
    const std::string counted = interop::ReadFile(Project());

    // Times are set a day or two back, so that they differ in their seconds; the folders keep theirs.
    namespace fs = std::filesystem;
    const auto earlier = [](int hours) { return fs::file_time_type::clock::now() - std::chrono::hours(hours); };
    const auto flatTime = fs::last_write_time(dir / "src/flat");
    interop::WriteFile(dir / "src/sub/inner/deep.txt", std::string(6000, 'e'));  // size and time
    fs::last_write_time(dir / "src/sub/inner/deep.txt", earlier(24));
    fs::remove(dir / "src/flat/one.txt");  // gone
    fs::last_write_time(dir / "src/flat", flatTime);
    fs::last_write_time(dir / "src/top.txt", earlier(48));  // time only
    const auto some = RunTool(Command({"update", "P", "/sub/inner/one.txt", "/SUB/inner/one.txt"}));
    ASSERT_EQ(some.exitCode, 0) << some.err;
    EXPECT_EQ(some.out, "Updated the information of 1 files (directories)\n");
    EXPECT_NE(interop::ReadFile(Project()), counted);
    const auto all = RunTool(Command({"update", "P"}));
    EXPECT_EQ(all.out, "Updated the information of 3 files (directories)\n");
    const std::string updated = interop::ReadFile(Project());
    const auto again = RunTool(Command({"update", "P", "/"}));
    EXPECT_EQ(again.out, "Updated the information of 0 files (directories)\n");
    EXPECT_EQ(interop::ReadFile(Project()), updated);
    const auto shown = RunTool(Command({"show", "P"}));
    EXPECT_EQ(ShownPaths(shown.out), (std::vector<std::string>{"d /flat", "d /more", "d /sub", "d /sub/inner",
                                                               "- /sub/inner/deep.txt", "- /top.txt"}));
    EXPECT_NE(shown.out.find("-\t6000\t"), std::string::npos) << shown.out;
}

// Paths typed relative to the working directory are stored full, "." and ".." worked out, so that
// the project builds from anywhere.
TEST_F(ProjectCli, RelativePathsAreStoredFull)
{
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(chdir((dir / "src").c_str()), 0);
    const std::string here = std::filesystem::current_path().native();
    const std::string base = here.substr(0, here.rfind('/'));
    const auto made = RunTool({ZINTRAX_CLI, "project", "new", "../p.xcd", "flat/", "--contents", "./sub/../sub"});
    const auto added = RunTool({ZINTRAX_CLI, "project", "add", "../p.xcd", "--into", "/flat", ".", "../more/./extra.bin"});
    ASSERT_EQ(chdir(before.c_str()), 0);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const auto shown = RunTool(Command({"show", "P"}));
    std::map<std::string, std::string> sources;
    for (const auto& item : ShownItems(shown.out))
        sources[item.path] = item.source;
    EXPECT_EQ(sources, (std::map<std::string, std::string>{{"/flat", here + "/flat"},
                                                          {"/flat/extra.bin", base + "/more/extra.bin"},
                                                          {"/flat/one.txt", here + "/flat/one.txt"},
                                                          {"/flat/src", here},
                                                          {"/inner", here + "/sub/inner"}}))
        << shown.out;
    const auto built = RunTool({ZINTRAX_CLI, "build", "-q", Project(), "-o", dir / "relative.iso"});
    EXPECT_EQ(built.exitCode, 0) << built.err;
}

}  // namespace
