// What the batch tool tells a user who asks for help on one command, or who hands a command a file
// that is not what it should be: the command's own usage, and a failure that names the file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/interop/InteropSupport.h"

namespace {

using interop::CTempDir;
using interop::RunTool;

TEST(CliHelp, EachCommandShowsItsOwnUsageAsTheFullHelpDoes)
{
    struct Case {
        std::vector<std::string> args;
        const char* usage;   // the line that begins the command's usage
        const char* absent;  // another command's usage, not shown
    };
    const Case cases[] = {
        {{"mkimage", "--help"}, "  mkimage -o OUT.", "  info IMAGE"},
        {{"mkimage", "-o", "x.iso", "--help"}, "  mkimage -o OUT.", "  build PROJECT"},
        {{"info", "--help"}, "  info IMAGE\n", "  mkimage"},
        {{"build", "-h"}, "  build PROJECT.XCD [-o IMAGE]", "  ls [-R]"},
        {{"ls", "-R", "--help"}, "  ls [-R] IMAGE [PATH]\n", "  extract"},
        {{"extract", "--help"}, "  extract IMAGE [PATH...] -d DEST\n", "  edit"},
        {{"edit", "--help"}, "  edit IMAGE [--label TEXT]", "  ls"},
        {{"convert", "--help"}, "  convert [--in-place] [-q] SOURCE TARGET\n", "  run"},
        {{"run", "--help"}, "  run DOC.YCD\n", "  assistant"},
        {{"assistant", "--help"}, "  assistant new DOC.YCD", "  run DOC"},
    };
    const auto full = RunTool({ZINTRAX_CLI, "--help"});
    ASSERT_EQ(full.exitCode, 0) << full.err;
    for (const Case& c : cases) {
        std::vector<std::string> argv{ZINTRAX_CLI};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto one = RunTool(argv);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(one.exitCode, 0) << one.err;
        EXPECT_TRUE(one.err.empty()) << one.err;
        ASSERT_EQ(one.out.rfind("usage:\n", 0), 0u) << one.out;
        const std::string body = one.out.substr(7);
        EXPECT_EQ(body.rfind(c.usage, 0), 0u) << one.out;
        EXPECT_EQ(body.find(c.absent), std::string::npos) << one.out;
        EXPECT_NE(full.out.find(body), std::string::npos) << "not in the full help: " << body;
    }
    // After "--" a "--help" is an operand, not a request for help.
    const auto operand = RunTool({ZINTRAX_CLI, "info", "--", "--help"});
    EXPECT_NE(operand.exitCode, 0);
    EXPECT_EQ(operand.out.find("usage:"), std::string::npos) << operand.out;
}

// A file of the wrong kind is refused by every command that reads it, naming it, and stays as it was.
TEST(CliMessages, AFileOfTheWrongKindIsNamedInTheFailure)
{
    CTempDir dir;
    setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    setenv("ZINTRAX_LANG", "en", 1);
    const std::string bytes = "not what it claims to be, \"quoted\" and long enough to be read\n";
    struct Case {
        const char* file;  // created with the bytes above
        std::vector<std::string> args;  // the file's path goes where "@" stands
    };
    const Case cases[] = {
        {"odd name.iso", {"info", "@"}},
        {"odd name.iso", {"convert", "@", "@.fcd"}},
        {"odd name.iso", {"convert", "--in-place", "@", "@.cdi"}},
        {"odd name.XCD", {"project", "show", "@"}},
        {"odd name.XCD", {"project", "label", "@", "NEW"}},
        {"odd name.XCD", {"project", "stats", "@"}},
        {"odd name.XCD", {"build", "@", "-o", "@.iso"}},
        {"odd name.YCD", {"assistant", "show", "@"}},
        {"odd name.YCD", {"run", "@"}},
    };
    for (const Case& c : cases) {
        const std::string path = dir / c.file;
        interop::WriteFile(path, bytes);
        std::vector<std::string> argv{ZINTRAX_CLI};
        for (const std::string& a : c.args)
            argv.push_back(a == "@" ? path : a[0] == '@' ? path + a.substr(1) : a);
        const auto result = RunTool(argv);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(path + ": "), std::string::npos) << result.err;
        EXPECT_EQ(interop::ReadFile(path), bytes);
    }
}

// Names with control characters and backslashes keep "project show" at one line per entry, written
// as ls writes them; none reaches the terminal raw.
TEST(CliMessages, ProjectShowWritesEveryEntryOnOneLine)
{
    CTempDir dir;
    setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    const struct {
        const char* name;
        const char* shown;
    } names[] = {
        {"new\nline", "new\\nline"},
        {"tab\tname", "tab\\tname"},
        {"esc\x1b[31mred", "esc\\033[31mred"},
        {"back\\slash", "back\\\\slash"},
    };
    for (const auto& n : names)
        interop::WriteFile(dir.Path() / "src" / n.name, "x");
    const std::string project = dir / "p.XCD";
    const auto made = RunTool({ZINTRAX_CLI, "project", "new", project, "-t", dir / "a\nb.iso", "--contents", dir / "src"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto shown = RunTool({ZINTRAX_CLI, "project", "show", project});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("target\t" + (dir / "a\\nb.iso") + "\n"), std::string::npos) << shown.out;
    for (const auto& n : names) {
        // The entry's disc path and its source, both escaped, on the one line of the entry.
        const std::string line = std::string("\t/") + n.shown + "\t-\t" + (dir / "src/") + n.shown + "\n";
        EXPECT_NE(shown.out.find(line), std::string::npos) << n.shown << "\n" << shown.out;
    }
    std::size_t lines = 0;
    for (char c : shown.out)
        lines += c == '\n';
    EXPECT_EQ(lines, 6u + std::size(names)) << shown.out;
}

// A new name that does not fit is refused whole, the project unchanged; one that fits is taken as typed.
TEST(CliMessages, ProjectRenameRefusesANameTooLongInsteadOfCuttingIt)
{
    CTempDir dir;
    setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    setenv("ZINTRAX_LANG", "en", 1);
    interop::WriteFile(dir / "src/file.txt", "x");
    const std::string project = dir / "p.XCD";
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "project", "new", project, "--contents", dir / "src"}).exitCode, 0);
    const std::string before = interop::ReadFile(project);
    // 64 bytes: ASCII, and 22 Chinese characters of two bytes each in the system code page with 20 ASCII.
    for (const std::string& name : {std::string(64, 'n'), std::string(20, 'a') + [] {
             std::string s;
             for (int i = 0; i < 22; ++i)
                 s += "\u4e2d";
             return s;
         }()}) {
        const auto refused = RunTool({ZINTRAX_CLI, "project", "rename", project, "/file.txt", name});
        EXPECT_EQ(refused.exitCode, 2) << refused.err;
        EXPECT_NE(refused.err.find("at most 63"), std::string::npos) << refused.err;
        EXPECT_EQ(interop::ReadFile(project), before);
    }
    const std::string fits(63, 'm');
    const auto renamed = RunTool({ZINTRAX_CLI, "project", "rename", project, "/file.txt", fits});
    ASSERT_EQ(renamed.exitCode, 0) << renamed.err;
    const auto shown = RunTool({ZINTRAX_CLI, "project", "show", project});
    EXPECT_NE(shown.out.find("\t/" + fits + "\t-\t"), std::string::npos) << shown.out;
}

// An icon that cannot be read is named in the one line that tells so; no document is written.
TEST(CliMessages, AnUnreadableIconIsNamedOnce)
{
    CTempDir dir;
    setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    setenv("ZINTRAX_LANG", "en", 1);
    interop::WriteFile(dir / "short.ico", std::string("\0\0\1\0\5\0", 6));  // five entries announced, none there
    for (const char* icon : {"absent.ico", "short.ico"}) {
        const std::string doc = dir / "doc.YCD";
        const auto result = RunTool({ZINTRAX_CLI, "assistant", "new", doc, "--type", "1", "--drive", "X", "--image",
                                     dir / "x.iso", "--icon", dir / icon});
        SCOPED_TRACE(icon);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.rfind("zintrax-cli: " + (dir / icon) + ": ", 0), 0u) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_FALSE(std::filesystem::exists(doc));
    }
}

// A relative target image is kept full, as the sources are, so that a build from elsewhere finds it.
TEST(CliMessages, ProjectNewKeepsTheTargetImageFull)
{
    CTempDir dir;
    setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    const std::string project = dir / "p.XCD";
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "project", "new", project, "-t", "sub/../rel.iso"}).exitCode, 0);
    const auto shown = RunTool({ZINTRAX_CLI, "project", "show", project});
    const std::string full = (std::filesystem::current_path() / "rel.iso").native();
    EXPECT_NE(shown.out.find("target\t" + full + "\n"), std::string::npos) << shown.out;
}

// A label with control characters, as an image may hold one, stays one field of one line of info.
TEST(CliMessages, InfoWritesTheLabelEscaped)
{
    CTempDir dir;
    setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    interop::WriteFile(dir / "src/a.txt", "a");
    const std::string image = dir / "l.iso";
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "mkimage", "-q", "-o", image, "-V", "a\tb\nc\\d", dir / "src"}).exitCode, 0);
    const auto info = RunTool({ZINTRAX_CLI, "info", image});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\nlabel\ta\\tb\\nc\\\\d\n"), std::string::npos) << info.out;
}

// The texts of an assistant document, with line breaks and terminal escapes, stay one field each.
TEST(CliMessages, AssistantShowWritesItsTextsEscaped)
{
    CTempDir dir;
    setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    const std::string doc = dir / "a.YCD";
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "assistant", "new", doc, "--type", "1", "--drive", "X", "--image", dir / "a\nb.iso",
                       "--command", "run\x1b[2J", "--workdir", "w\\d"})
                  .exitCode,
              0);
    const auto shown = RunTool({ZINTRAX_CLI, "assistant", "show", doc});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << shown.out;
    for (const std::string& line : {"\nimage\t" + (dir / "a\\nb.iso") + "\n", std::string("\ncommand\trun\\033[2J\n"),
                                   std::string("\nworkdir\tw\\\\d\n")})
        EXPECT_NE(shown.out.find(line), std::string::npos) << line << shown.out;
}

// The file system's root as a directory of its own would become an item named "/"; it is refused,
// in every spelling, and nothing is saved.
TEST(CliMessages, TheFileSystemRootIsNoDirectoryToAdd)
{
    CTempDir dir;
    setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    const std::string project = dir / "p.XCD";
    for (const char* root : {"/", "//", "/..", "/tmp/.."}) {
        const auto made = RunTool({ZINTRAX_CLI, "project", "new", project, root});
        EXPECT_EQ(made.exitCode, 1) << root;
        EXPECT_NE(made.err.find(std::string(root) + ": the file system's root"), std::string::npos) << made.err;
        EXPECT_FALSE(std::filesystem::exists(project)) << root;
    }
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "project", "new", project}).exitCode, 0);
    const std::string before = interop::ReadFile(project);
    EXPECT_EQ(RunTool({ZINTRAX_CLI, "project", "add", project, "/"}).exitCode, 1);
    EXPECT_EQ(interop::ReadFile(project), before);
}

}  // namespace
