/*
 * Checks the drive controllers and the list that creates them by comparing the actions they take
 * with an expected log. A test installs an emulator by creating its tool file and registry value,
 * then inserts an image through the controller made for a type code. The world's registry,
 * windows, processes and pause are reached through world.services, so order and arguments can be
 * compared exactly. The remaining tests read the emulators' image lists from the registry and look
 * up drive types by code and label.
 */
#include "vdrive/Vdriver.h"
#include "vdrive/VdriverLoop.h"

#include <gtest/gtest.h>

#include "tests/vdrive/DriveFixture.h"
#include "vdrive/DriveTypeList.h"

namespace {

using Lines = std::vector<std::string>;

class Controllers : public ::testing::Test {
protected:
    CDriveWorld world;

    // Logicraft's registry value is the full path of its program. The other two families register
    // only a folder under PATH, to which the controller adds the program's name.
    void InstallLogicraft() { world.Register(vdrive::kLogicraftAppPath, "", world.Tool("manager")); }
    void InstallFantom()
    {
        world.Tool("FCDCMD.EXE");
        world.Register(vdrive::kFantomAppPath, "PATH", world.ToolsDir());
    }
    void InstallParagon()
    {
        world.Tool("CDMAN.EXE");
        world.Register(vdrive::kParagonAppPath, "PATH", world.ToolsDir());
    }
    bool Insert(std::uint8_t code, const std::string& image, char letter, bool allowAutorun)
    {
        // Create gives null for an unknown code, which counts here as a refused insertion.
        auto controller = vdrive::CDriveTypeList().Create(code, world.services);
        return controller && controller->Insert(image, letter, allowAutorun);
    }
};

TEST_F(Controllers, MissingImageRunsNothingInAnyFamily)
{
    InstallLogicraft(), InstallFantom(), InstallParagon();
    // With a manager window open, a controller that closed it before looking for the image would
    // leave a close event in the log.
    world.windows.Open("Virtual CD");
    for (std::uint8_t code : {1, 2, 3}) {
        // The cast prints the code as a number; a uint8_t would be streamed as a character.
        EXPECT_FALSE(Insert(code, world.dir / "absent.iso", 'E', false)) << int(code);
    }
    EXPECT_EQ(world.Events(), Lines{});
}

TEST_F(Controllers, MissingOrUnusableToolRefusesTheInsert)
{
    const std::string image = world.Image("disc.iso");
    // Nothing is registered yet, so the refusal comes from the missing registry values. The image
    // exists, which rules it out as the cause.
    for (std::uint8_t code : {1, 2, 3})
        EXPECT_FALSE(Insert(code, image, 'E', true)) << "not installed: " << int(code);
    // Registered, but the files are not there.
    world.Register(vdrive::kLogicraftAppPath, "", world.dir / "tools/gone");
    world.Register(vdrive::kFantomAppPath, "PATH", world.dir / "nowhere");
    world.Register(vdrive::kParagonAppPath, "PATH", world.dir / "nowhere");
    for (std::uint8_t code : {1, 2, 3})
        EXPECT_FALSE(Insert(code, image, 'E', true)) << "no file: " << int(code);
    // A path longer than the emulators' own 260-byte buffer is no path of theirs, even when a
    // file is there.
    const std::string deep = std::string(200, 'd') + "/" + std::string(60, 'e');
    // The two folder names alone take 200 + 1 + 60 = 261 characters. They are split because one
    // file name of that length would exceed the usual limit of 255.
    std::filesystem::create_directories(world.dir / ("tools/" + deep));
    const std::string longPath = world.Tool(deep + "/manager");
    // A 260-byte buffer holds 259 characters and the closing zero, so a path has to be longer than
    // 259 to be refused.
    ASSERT_GT(longPath.size(), 259u);
    world.Register(vdrive::kLogicraftAppPath, "", longPath);
    EXPECT_FALSE(Insert(1, image, 'E', true));
    EXPECT_EQ(world.Events(), Lines{});
}

TEST_F(Controllers, FantomUnmountsThenMountsWithShiftHeldOverTheLastRunAndPause)
{
    InstallFantom();
    // Quotes, blanks and $(x) have to reach the tool unchanged inside a single argument, which
    // shows that no shell reads the command line.
    const std::string image = world.Image("my \"best\" disc $(x).iso");
    ASSERT_TRUE(Insert(2, image, 'G', false));
    EXPECT_EQ(world.Events(), (Lines{"run FCDCMD.EXE [G:] [/U]", "shift down",
                                     "run FCDCMD.EXE [G:] [" + image + "] [/M]", "pause 2000", "shift up"}));
}

// The eject (e-F:) has to come before the insert (i-F=), so that the drive is free for the new
// image.
TEST_F(Controllers, ParagonEjectsThenInsertsAndLeavesTheKeyboardAloneWhenAutorunIsAllowed)
{
    InstallParagon();
    const std::string image = world.Image("two words.cdi");
    ASSERT_TRUE(Insert(3, image, 'F', true));
    EXPECT_EQ(world.Events(), (Lines{"run CDMAN.EXE [/command:e-F:]", "run CDMAN.EXE [/command:i-F=" + image + "]",
                                     "pause 2000"}));
}

TEST_F(Controllers, RunningLogicraftManagerIsClosedAndStartedAgain)
{
    InstallLogicraft();
    const std::string manager = world.dir / "tools/manager";
    const std::string image = world.Image("a disc.fcd");
    // Both titles belong to managers the controller looks for, so the log shows how many windows
    // it closes when several match.
    world.windows.Open("Virtual CD-ROM");
    world.windows.Open("IMSI CD Copier Gamers' Edition");
    ASSERT_TRUE(Insert(1, image, 'E', false));
    // The first title in the search order is the only one closed.
    EXPECT_EQ(world.Events(), (Lines{"close Virtual CD-ROM", "shift down", "run manager [" + image + "]",
                                     "shell open " + manager, "pause 2000", "shift up"}));
}

// Only a manager that was found running is started again, so without a window there is neither a
// close nor a shell open.
TEST_F(Controllers, LogicraftWithoutRunningManagerStartsNone)
{
    InstallLogicraft();
    const std::string image = world.Image("a.fcd");
    ASSERT_TRUE(Insert(1, image, 'E', true));
    EXPECT_EQ(world.Events(), (Lines{"run manager [" + image + "]", "pause 2000"}));
}

TEST_F(Controllers, ToolThatCannotStartStillCountsAsRun)
{
    // The false makes a file that exists but cannot be started. The controller checks only that
    // the file is there and ignores how the run went, so both runs leave no event and the
    // insertion still succeeds.
    world.Tool("FCDCMD.EXE", false);
    world.Register(vdrive::kFantomAppPath, "PATH", world.ToolsDir());
    EXPECT_TRUE(Insert(2, world.Image("a.iso"), 'E', false));
    EXPECT_EQ(world.Events(), (Lines{"shift down", "pause 2000", "shift up"}));
}

TEST_F(Controllers, ShortenedPauseIsSpentAsConfigured)
{
    InstallParagon();
    world.services.pause = std::chrono::milliseconds(5);
    // The pause event comes from the sleep function. With none set, only the eject and the insert
    // remain in the log.
    world.services.sleep = nullptr;  // sleeps for real, briefly
    ASSERT_TRUE(Insert(3, world.Image("a.cdi"), 'E', true));
    EXPECT_EQ(world.Events().size(), 2u);
}

TEST_F(Controllers, LogicraftImageListWalksContainerIndexBackwards)
{
    vdrive::CVdriverLogicraft logicraft(world.services);
    EXPECT_EQ(logicraft.ImageList(), 0u);
    // Only the first list that exists counts, in the order Logicraft, Microtest, IMSI.
    world.registry.CreateKey(platform::Hive::LocalMachine, vdrive::kLogicraftListKeys[2]);
    world.registry.SetString(platform::Hive::LocalMachine, vdrive::kLogicraftListKeys[2], "ContainerIndex", "C:\\IMSI.FCD");
    world.registry.CreateKey(platform::Hive::LocalMachine, vdrive::kLogicraftListKeys[1]);
    world.registry.SetString(platform::Hive::LocalMachine, vdrive::kLogicraftListKeys[1], "ContainerIndex",
                             "C:\\A.FCD;;C:\\B.FCD;");
    // Read from the end, the value gives an empty part, B, an empty part and A. Empty parts are
    // skipped, which leaves two images with B first.
    EXPECT_EQ(logicraft.ImageList(), 2u);
    EXPECT_EQ(logicraft.images, (Lines{"C:\\B.FCD", "C:\\A.FCD"}));
}

TEST_F(Controllers, FantomImageListHoldsEachLocationValue)
{
    vdrive::CVdriverFantom fantom(world.services);
    EXPECT_EQ(fantom.ImageList(), 0u);
    world.registry.CreateKey(platform::Hive::CurrentUser, vdrive::kFantomImagesKey);
    world.registry.SetString(platform::Hive::CurrentUser, vdrive::kFantomImagesKey, "0", "/images/one.iso");
    world.registry.SetString(platform::Hive::CurrentUser, vdrive::kFantomImagesKey, "1", "/images/two.mds");
    EXPECT_EQ(fantom.ImageList(), 2u);
    EXPECT_EQ(fantom.images, (Lines{"/images/one.iso", "/images/two.mds"}));
    vdrive::CVdriverParagon paragon(world.services);
    EXPECT_EQ(paragon.ImageList(), 0u);
}

TEST(DriveTypeList, FamiliesAndTheLoopDeviceInOrderWithTheirLookups)
{
    const vdrive::CDriveTypeList list;
    ASSERT_EQ(list.Entries().size(), 4u);
    struct CRow {
        std::uint8_t code;
        std::uint32_t icon;
        const char* label;
    };
    const CRow rows[] = {{1, 156, "Logicaft 虚拟光驱"}, {2, 162, "Fantom 虚拟光驱"}, {3, 158, "Paragon 虚拟光驱"},
                         {4, 163, "Linux 循环设备"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.Entries()[i].code, rows[i].code);
        EXPECT_EQ(list.Entries()[i].icon, rows[i].icon);
        EXPECT_EQ(list.Entries()[i].label, rows[i].label);
        // Codes start at 1 and indexes at 0, so code 3 is found at index 2.
        EXPECT_EQ(list.IndexOfCode(rows[i].code), int(i));
    }
    EXPECT_TRUE(list.Entries()[0].filter.starts_with("Logicraft 虚拟光盘(*.FCD)|*.fcd|"));
    // The lookup ignores the case of Latin letters but needs the whole label, so the bare word
    // Fantom finds nothing.
    EXPECT_EQ(list.ByLabel("fANTOM 虚拟光驱"), &list.Entries()[1]);
    EXPECT_EQ(list.ByLabel("Fantom"), nullptr);
    // 0 and 5 lie just outside the codes in use, 1 to 4.
    EXPECT_EQ(list.ByCode(0), nullptr);
    EXPECT_EQ(list.ByCode(5), nullptr);

    CDriveWorld world;
    EXPECT_NE(dynamic_cast<vdrive::CVdriverLogicraft*>(list.Create(1, world.services).get()), nullptr);
    EXPECT_NE(dynamic_cast<vdrive::CVdriverFantom*>(list.Create(2, world.services).get()), nullptr);
    EXPECT_NE(dynamic_cast<vdrive::CVdriverParagon*>(list.Create(3, world.services).get()), nullptr);
    EXPECT_NE(dynamic_cast<vdrive::CVdriverLoop*>(list.Create(4, world.services).get()), nullptr);
    EXPECT_EQ(list.Create(9, world.services), nullptr);
}

}  // namespace
