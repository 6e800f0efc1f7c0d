/*
 * Runs vdrive::RunAssistant on packed documents in a simulated world and compares the ordered log
 * of what it did with the log expected. Each test builds a record, has the world write it out as a
 * document, and passes the path in with the scripted host and the world's services. Tool runs,
 * Shift keys, pauses and program starts land in world.Events(), while messages and file errors
 * land in host.events. A failing run is therefore checked on both sides: what the user was told
 * and what was left undone.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/ScriptedHost.h"
#include "tests/vdrive/DriveFixture.h"
#include "vdrive/Assistant.h"

namespace {

using Lines = std::vector<std::string>;
using testing_support::CHostEvent;

// Google Test builds a new fixture for each test, so a log or a replaced service does not carry
// over.
class RunMode : public ::testing::Test {
protected:
    CDriveWorld world;
    testing_support::CScriptedHost host;

    void SetUp() override
    {
        // Type 2 is the drive type of the default record, so its tool has to be installed or the
        // insertion would be refused.
        world.Tool("FCDCMD.EXE");
        world.Register(vdrive::kFantomAppPath, "PATH", world.ToolsDir());
    }
    vdrive::AssistantRecord Record(bool allowAutorun)
    {
        vdrive::AssistantRecord r;
        r.imagePath = world.Image("disc.iso");
        r.driveLetter = 'H';
        r.typeCode = 2;
        r.version = 1;
        r.allowAutorun = allowAutorun;
        // The doubled backslashes are really in the command. Windows splitting treats backslashes
        // as escapes only before a quote, so the last argument has to keep both pairs.
        r.command = "\"/opt/my game/start\" -level \"two words\" C:\\\\path\\\\";
        r.workDir = "/opt/my game";
        return r;
    }
};

TEST_F(RunMode, InsertsThenStartsTheCommandSplitAsWindowsWouldWithoutAShell)
{
    ASSERT_TRUE(vdrive::RunAssistant(world.Document(Record(false)), host, world.services));
    const std::string image = world.dir / "disc.iso";
    // Shift goes down after the unmount and comes up after the pause, and the command starts only
    // then, with the key released.
    EXPECT_EQ(world.Events(), (Lines{"run FCDCMD.EXE [H:] [/U]", "shift down", "run FCDCMD.EXE [H:] [" + image + "] [/M]",
                                     "pause 2000", "shift up", "start /opt/my game/start"}));
    ASSERT_EQ(world.processes.started.size(), 1u);
    EXPECT_EQ(world.processes.started[0].argv, (Lines{"/opt/my game/start", "-level", "two words", "C:\\\\path\\\\"}));
    EXPECT_EQ(world.processes.started[0].directory, "/opt/my game");
    EXPECT_FALSE(world.processes.started[0].hidden);
    EXPECT_EQ(host.MessageIds(), std::vector<std::uint32_t>{});
}

TEST_F(RunMode, AutorunAllowedNeverStartsTheCommand)
{
    ASSERT_TRUE(vdrive::RunAssistant(world.Document(Record(true)), host, world.services));
    EXPECT_EQ(world.Events().size(), 3u);  // two tool runs and the pause, no key
    EXPECT_TRUE(world.processes.started.empty());
}

TEST_F(RunMode, FailuresAreToldAndStartNothing)
{
    // The image path points into the world's folder, but no file is made there.
    vdrive::AssistantRecord missingImage = Record(false);
    missingImage.imagePath = world.dir / "gone.iso";
    vdrive::AssistantRecord unknownType = Record(false);
    unknownType.typeCode = 7;
    std::ofstream(world.dir / "junk.YCD") << "not a document at all";
    struct CCase {
        std::string path;
        std::vector<std::uint32_t> messages;
        std::size_t fileErrors;
    };
    // An absent document is reported as a file error without a message number; the other three get
    // a message and no file error.
    for (const CCase& c : {CCase{world.Document(missingImage, "a.YCD"), {61369}, 0},
                           CCase{world.Document(unknownType, "b.YCD"), {61997}, 0},
                           CCase{world.dir / "junk.YCD", {173}, 0}, CCase{world.dir / "absent.YCD", {}, 1}}) {
        host.events.clear();
        EXPECT_FALSE(vdrive::RunAssistant(c.path, host, world.services)) << c.path;
        EXPECT_EQ(host.MessageIds(), c.messages) << c.path;
        EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), c.fileErrors) << c.path;
    }
    EXPECT_EQ(world.Events(), Lines{});
    EXPECT_TRUE(world.processes.started.empty());
}

// The image is inserted, but a command that cannot be started fails the run and is named.
TEST_F(RunMode, CommandThatCannotBeStartedFailsTheRun)
{
    // Tool runs are passed on to the recording processes, so the insertion still shows in the log;
    // only starting the command fails.
    struct CFailingStart final : platform::IProcesses {
        explicit CFailingStart(platform::IProcesses& realRef) : real(realRef) {}
        bool RunAndWait(const platform::CProcessStart& start) override { return real.RunAndWait(start); }
        bool Start(const platform::CProcessStart&) override { return false; }
        bool ShellOpen(std::string_view) override { return false; }
        platform::IProcesses& real;
    } failing(world.processes);
    world.services.processes = &failing;
    EXPECT_FALSE(vdrive::RunAssistant(world.Document(Record(false)), host, world.services));
    const auto errors = host.Of(CHostEvent::Kind::FileError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.path, "/opt/my game/start");
    EXPECT_EQ(world.Events().size(), 5u);  // the insertion happened
    // The real platform refuses a program that does not exist, and so does the run.
    world.services.processes = &platform::Processes();
    auto missing = Record(false);
    missing.command = world.dir / "no-such-program";
    // Without a working folder, the missing program is the only thing left that can make the start
    // fail.
    missing.workDir.clear();
    host.events.clear();
    EXPECT_FALSE(vdrive::RunAssistant(world.Document(missing, "m.YCD"), host, world.services));
    EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 1u);
}

// An empty path counts as success, unlike the path of an absent file, which fails with a file
// error.
TEST_F(RunMode, EmptyPathDoesNothing)
{
    EXPECT_TRUE(vdrive::RunAssistant("", host, world.services));
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(world.Events(), Lines{});
}

}  // namespace
