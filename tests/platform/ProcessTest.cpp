/*
 * Starts real child programs and checks what they receive, what is refused and what is captured.
 * The fixture supplies a temporary folder and a script that records its working directory and
 * arguments in a file there. A test runs the script to its end, reads that file back and compares
 * it with what it passed. Side effects such as a stray file in the folder show whether a shell
 * took part.
 */
#include "platform/Process.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/platform/TempDir.h"

namespace {

class Processes : public ::testing::Test {
protected:
    CTempDir dir;

    // A script that writes its working directory and then each argument on a line of out.
    std::string Recorder() const
    {
        // The first redirection truncates out, so each run starts a fresh record; arguments are
        // then appended. printf is used since echo may interpret backslashes or a leading dash.
        const std::string path = dir / "record.sh";
        std::ofstream(path) << "#!/bin/sh\npwd > '" << (dir / "out") << "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                            << (dir / "out") << "'; done\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    std::vector<std::string> Output() const
    {
        // An empty argument comes back as an empty entry, but one holding a line break would come
        // back as two.
        std::vector<std::string> lines;
        std::ifstream in(dir / "out");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(Processes, ArgumentsArriveExactlyAndNoShellSeesThem)
{
    // A shell would run the touch, split at the semicolon and the pipe, expand the star and lose
    // the empty argument.
    const std::vector<std::string> args = {"two words", "\"quoted\"", "$(touch " + (dir / "pwned") + ")", "a;b|c", "*", ""};
    std::vector<std::string> argv = {Recorder()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::filesystem::create_directories(dir / "work dir");
    ASSERT_TRUE(platform::Processes().RunAndWait({argv, dir / "work dir", true}));
    std::vector<std::string> expected = {dir / "work dir"};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(Output(), expected);
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST_F(Processes, ProgramsThatCannotStartAreReported)
{
    std::ofstream(dir / "plain.txt") << "echo hi\n";
    // Executable but no program: a shell would run it as a script; we must not.
    std::ofstream(dir / "script-without-interpreter") << "touch '" << (dir / "ran") << "'\n";
    // With the execute bit set, only the missing interpreter line is left to stop it. execvp would
    // pass such a file to sh by itself.
    chmod((dir / "script-without-interpreter").c_str(), 0755);
    EXPECT_FALSE(platform::Processes().RunAndWait({{dir / "script-without-interpreter"}, {}, true}));
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
    for (const std::string& program : {dir / "absent", dir / "plain.txt", std::string("no-such-program-anywhere"), std::string()})
        EXPECT_FALSE(platform::Processes().RunAndWait({{program}, {}, true})) << program;
    EXPECT_FALSE(platform::Processes().RunAndWait({{}, {}, true}));
    // The script itself can start, so the refusal comes from the working directory.
    EXPECT_FALSE(platform::Processes().RunAndWait({{Recorder()}, dir / "no such dir", true}));
}

TEST_F(Processes, CaptureCollectsStandardOutputAndTheExitStatus)
{
    std::string out;
    ASSERT_TRUE(platform::RunAndCapture({"printf", "%s-%s", "a b", "c"}, out));
    EXPECT_EQ(out, "a b-c");
    // This program starts normally and exits with 1, so false also stands for a non-zero status.
    EXPECT_FALSE(platform::RunAndCapture({"false"}, out));
    EXPECT_TRUE(platform::IsExecutableInPath("sh"));
    EXPECT_FALSE(platform::IsExecutableInPath("no-such-program-anywhere"));
    EXPECT_FALSE(platform::ExecutablePath().empty());
}

}  // namespace
