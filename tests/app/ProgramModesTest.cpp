// The window-free modes of both executables, run as the desktop and a user would run them, each in
// its own registry store and data directory.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/Process.h"
#include "platform/Registry.h"
#include "tests/platform/TempDir.h"

namespace {

using platform::Hive;

// Runs the two built executables as child processes and checks what they leave behind: registry
// keys, desktop files, a log and printed text. SetUp points two environment variables into a
// temporary folder, and since children inherit the environment, they and the registries opened
// here work on one store. Modes that end by themselves go through Run, which hands back their
// success and output; a mode that stays open goes through RunWindowUntil, which polls a condition
// and then kills the child.
class ProgramModes : public ::testing::Test {
protected:
    CTempDir dir;

    void SetUp() override
    {
        // The 1 replaces a value inherited from the caller, which would otherwise lead the
        // children to another store.
        setenv("ZINTRAX_REGISTRY_DIR", (dir / "reg").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
        std::filesystem::create_directories(dir / "reg");
    }
    void TearDown() override
    {
        unsetenv("ZINTRAX_REGISTRY_DIR");
        unsetenv("XDG_DATA_HOME");
    }
    bool Run(std::vector<std::string> argv, std::string* out = nullptr)
    {
        std::string ignored;
        return platform::RunAndCapture(argv, out != nullptr ? *out : ignored);
    }
    // Starts a windowed mode on the offscreen platform, waits until done() holds (at most 20 s),
    // then ends the program, which would otherwise wait for its user.
    bool RunWindowUntil(const std::vector<std::string>& argv, const std::function<bool()>& done)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // execv wants a null-terminated array of char pointers; these point into argv's
            // strings, which live until the exec replaces the process.
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached only when execv fails. _exit skips the exit handlers and stream buffers
            // copied from the test process; the parent is not told and polls on.
            _exit(127);
        }
        bool reached = false;
        for (int i = 0; i < 400 && !reached; ++i) {
            reached = done();
            if (!reached)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGKILL);
        // Reaps the killed child, so it is gone before the caller looks at its files or starts
        // another mode.
        waitpid(pid, nullptr, 0);
        return reached;
    }
};

TEST_F(ProgramModes, InstallRegistersAndUninstallRemoves)
{
    // The install mode registers and then shows the builder's window.
    ASSERT_TRUE(RunWindowUntil({ZINTRAX_APP, "/INSTALL"}, [this] {
        // The program is killed once this file exists, so the checks below need the registry and
        // the desktop entry to be written before it.
        return std::filesystem::exists(dir / "share/mime/packages/zintrax.xml");
    }));
    {
        platform::CRegistry registry(dir / "reg");
        const auto command = registry.GetString(Hive::ClassesRoot, "ZintraX.Assistant\\Shell\\Open\\Command", "");
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(*command, std::filesystem::canonical(ZINTRAX_APP).string() + " /RUN \"%1\"");
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "share/applications/zintrax-assistant.desktop"));
    EXPECT_TRUE(std::filesystem::exists(dir / "share/mime/packages/zintrax.xml"));

    ASSERT_TRUE(Run({ZINTRAX_APP, "/UNINSTALL"}));
    platform::CRegistry registry(dir / "reg");
    EXPECT_TRUE(registry.SubKeys(Hive::ClassesRoot, "").empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "share/applications/zintrax-assistant.desktop"));
}

TEST_F(ProgramModes, DocumentMadeByTheCliRunsThroughBothPrograms)
{
    const std::string tool = dir / "tools/CDMAN.EXE";
    std::filesystem::create_directories(dir / "tools");
    std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << (dir / "log") << "'\n";
    chmod(tool.c_str(), 0755);
    {
        platform::CRegistry registry(dir / "reg");
        const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\cdman.exe";
        registry.CreateKey(Hive::LocalMachine, key);
        registry.SetString(Hive::LocalMachine, key, "PATH", dir / "tools");
    }
    std::ofstream(dir / "my disc.cdi") << "disc";
    const std::string doc = dir / "Demo.YCD";
    // The drive goes in as "k" and is expected back as "K". The command names a program that does
    // not exist, yet the /RUN below must still succeed.
    ASSERT_TRUE(Run({ZINTRAX_CLI, "assistant", "new", doc, "--type", "3", "--drive", "k", "--image", dir / "my disc.cdi",
                     "--command", "\"" + (dir / "no such game") + "\" -x", "--autorun"}));
    std::string shown;
    ASSERT_TRUE(Run({ZINTRAX_CLI, "assistant", "show", doc}, &shown));
    EXPECT_NE(shown.find("type\t3\tParagon 虚拟光驱\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("drive\tK\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("autorun\tallowed\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("title\tZintraX/光盘助手 - Demo\n"), std::string::npos) << shown;

    ASSERT_TRUE(Run({ZINTRAX_APP, "/RUN", doc}));
    std::ifstream log(dir / "log");
    std::string eject, insert;
    // Line one must be the eject and line two the insert; a call that was not made leaves its
    // string empty and fails the comparison.
    std::getline(log, eject), std::getline(log, insert);
    EXPECT_EQ(eject, "/command:e-K:");
    EXPECT_EQ(insert, "/command:i-K=" + (dir / "my disc.cdi"));

    std::ofstream(dir / "junk.YCD") << "junk";
    EXPECT_FALSE(Run({ZINTRAX_CLI, "run", dir / "junk.YCD"}));
    EXPECT_FALSE(Run({ZINTRAX_CLI, "assistant", "show", dir / "junk.YCD"}));
    EXPECT_FALSE(Run({ZINTRAX_CLI, "assistant", "new", doc, "--type", "5", "--drive", "K", "--image", "x"}));
}

}  // namespace
