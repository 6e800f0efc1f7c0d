// The Linux loop device drive: which images qualify and at which offset, the udisksctl argument
// vectors (a fake udisksctl on PATH records them and plays the loop devices and the mount table
// in a temporary folder), the reuse of a mount, the failures with their own messages, and one
// real loop mount where this runs as root with udisks at hand.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/DiscTree.h"
#include "image/ImageTypeList.h"
#include "platform/Process.h"
#include "tests/core/TreeHelpers.h"
#include "tests/support/ScriptedHost.h"
#include "tests/vdrive/DriveFixture.h"
#include "vdrive/Assistant.h"
#include "vdrive/VdriverLoop.h"

namespace {

using Lines = std::vector<std::string>;

// A small volume with one file, built by the image engine of path's type.
void BuildImage(const std::string& path, const std::string& fileSource)
{
    // ASSERT macros need a void function, and a failure here leaves this helper but not its
    // caller, which goes on with a missing or incomplete file.
    testing_support::CScriptedHost host;
    core::CDiscTreeX tree{host};
    auto record = testing_support::FileRecord("HELLO.TXT", static_cast<std::uint32_t>(std::filesystem::file_size(fileSource)));
    record.SetSourcePath(fileSource);
    tree.Insert(0, record, false);
    const image::CImageTypeList types;
    auto engine = types.CreateEngine(path, host);
    ASSERT_TRUE(engine) << path;
    ASSERT_TRUE(engine->OpenFile(platform::OpenMode::Create, false, path)) << path;
    ASSERT_TRUE(engine->Build(tree, "LOOPTEST", true, nullptr)) << path;
    ASSERT_TRUE(engine->CloseFile(true, true)) << path;
}

// Each 2048-byte sector inside a 2352-byte raw one (mode 1: data at 16).
void MakeRaw(const std::string& iso, const std::string& raw)
{
    // The 16 bytes before the data and the 288 after it stay zero. Sector 16 has its data at 16 *
    // 2352 + 16 = 37648 instead of 32768, and as the sectors lie 2352 bytes apart, no single
    // offset lines them all up.
    std::ifstream in(iso, std::ios::binary);
    std::ofstream out(raw, std::ios::binary);
    std::vector<char> sector(2048), frame(2352, 0);
    while (in.read(sector.data(), 2048)) {
        std::copy(sector.begin(), sector.end(), frame.begin() + 16);
        out.write(frame.data(), 2352);
    }
}

// Runs the loop drive against a fake udisksctl, loop device folder and mount table, all inside
// world.dir. world comes first because the paths below are built from it while the members are
// initialised in order.
class LoopDevice : public ::testing::Test {
protected:
    CDriveWorld world;
    testing_support::CScriptedHost host;
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string fakeBin = world.dir / "bin";
    std::string sys = world.dir / "sys";
    std::string mounts = world.dir / "mounts";
    std::string mountDir = world.dir / "media/LOOP TEST";  // a blank, escaped in the mount table
    std::string calls = world.dir / "udisksctl.log";

    void SetUp() override
    {
        std::filesystem::create_directories(fakeBin);
        std::filesystem::create_directories(sys);
        std::filesystem::create_directories(mountDir);
        std::ofstream(mounts) << "proc /proc proc rw 0 0\n";
        world.services.loopDevices = sys;
        world.services.mountTable = mounts;
        world.services.mountWait = std::chrono::milliseconds(300);
        std::ofstream(world.dir / "hello.txt") << "hello from the disc\n";
        // The fake folder goes first so that its udisksctl wins over an installed one. The old
        // PATH stays behind it because the script calls mkdir.
        setenv("PATH", (fakeBin + ":" + oldPath).c_str(), 1);
    }
    // The environment is shared by the whole process, so later tests would otherwise keep looking
    // for tools in this test's folder.
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    // The fake: records each call's arguments, one bracketed word each; loop-setup makes loop7
    // backed by the file at the offset given; mount enters loop7 into the mount table unless
    // told to fail.
    void FakeUdisks(bool mountWorks = true)
    {
        // The script writes the backing_file and offset files that Linux shows for a loop device,
        // and a later reuse depends on them. The mount point is an argument of printf, not part of
        // its format, so \040 reaches the table as four characters; in the format it would become
        // a blank. The paths stand in single quotes and must not contain one.
        const std::string path = fakeBin + "/udisksctl";
        std::ofstream script(path);
        script << "#!/bin/sh\nline=''\nfor a in \"$@\"; do line=\"$line [$a]\"; done\n"
               << "printf '%s\\n' \"$line\" >> '" << calls << "'\n"
               << "case \"$1\" in\n"
               << "loop-setup)\n  file=''; offset=0\n"
               << "  while [ $# -gt 0 ]; do case \"$1\" in -f) file=\"$2\"; shift;; --offset) offset=\"$2\"; shift;; esac; shift; done\n"
               << "  mkdir -p '" << sys << "/loop7/loop'\n"
               << "  printf '%s\\n' \"$file\" > '" << sys << "/loop7/loop/backing_file'\n"
               << "  printf '%s\\n' \"$offset\" > '" << sys << "/loop7/loop/offset'\n"
               << "  echo \"Mapped file $file as /dev/loop7.\";;\n"
               << "mount)\n"
               << (mountWorks ? "  printf '/dev/loop7 %s iso9660 ro 0 0\\n' '" + std::string(world.dir / "media") +
                                    "/LOOP\\040TEST' >> '" + mounts + "'\n  echo 'Mounted /dev/loop7'\n"
                              : "  echo 'Error mounting' >&2; exit 1\n")
               << ";;\nesac\n";
        script.close();
        chmod(path.c_str(), 0755);
    }
    Lines Calls() const
    {
        // The fake puts a blank before each bracket, so expected lines begin with a blank. With no
        // log yet the list is empty, which counts as no calls.
        Lines lines;
        std::ifstream in(calls);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string Document(const std::string& imagePath, const std::string& command = "", const std::string& workDir = "")
    {
        // Each call overwrites the same loop.YCD, so a path returned earlier then leads to the
        // newest record.
        vdrive::AssistantRecord r;
        r.imagePath = imagePath;
        r.driveLetter = 'L';
        r.typeCode = 4;
        r.version = 1;
        r.command = command;
        r.workDir = workDir;
        return world.Document(r, "loop.YCD");
    }
};

TEST_F(LoopDevice, OffsetsOfTheImagesThatQualify)
{
    const std::string hello = world.dir / "hello.txt";
    struct CCase {
        const char* name;
        bool qualifies;
        std::int64_t offset;  // -1: whatever the container's header is
    };
    // Each container keeps the system area or a longer header before sector 16: the offset puts
    // sector 16 at byte 32768 of the loop device. FCD leaves the system area out, so no offset can.
    const CCase cases[] = {{"a.iso", true, 0},      {"a.vcd", true, 0},     {"a.cdi", true, 1164},
                           {"a.vdi", true, -1},     {"a.VaporCD", true, -1}, {"a.fcd", false, 0}};
    for (const CCase& c : cases) {
        const std::string path = world.dir / c.name;
        BuildImage(path, hello);
        vdrive::CVdriverLoop loop(world.services);
        const auto offset = loop.LoopOffset(path);
        ASSERT_EQ(offset.has_value(), c.qualifies) << c.name;
        if (!offset) {
            EXPECT_EQ(loop.failureMessage, 61993u) << c.name;
            continue;
        }
        if (c.offset >= 0) {
            EXPECT_EQ(*offset, static_cast<std::uint64_t>(c.offset)) << c.name;
        }
        std::ifstream in(path, std::ios::binary);
        // The five letters follow the first byte of sector 16; for a.cdi that is 1164 + 32768 + 1
        // = 33933. This also checks the two containers for which the table gives no number.
        in.seekg(static_cast<std::streamoff>(*offset + 32768 + 1));
        char id[5] = {};
        in.read(id, 5);
        EXPECT_EQ(std::string(id, 5), "CD001") << c.name;
    }
    // Needs the a.iso built by the loop above. The same raw bytes under two extensions must give
    // the same message, so here the contents decide and not the name.
    MakeRaw(world.dir / "a.iso", world.dir / "raw.bin");
    MakeRaw(world.dir / "a.iso", world.dir / "raw.iso");
    std::ofstream(world.dir / "text.iso") << "not a disc";
    for (const auto& [name, message] : {std::pair{"raw.bin", 61992u}, {"raw.iso", 61992u}, {"text.iso", 61993u}}) {
        vdrive::CVdriverLoop loop(world.services);
        EXPECT_FALSE(loop.LoopOffset(world.dir / name).has_value()) << name;
        EXPECT_EQ(loop.failureMessage, message) << name;
        EXPECT_EQ(loop.failureArgument, world.dir / name) << name;
    }
}

TEST_F(LoopDevice, RunSetsUpMountsAndStartsTheCommandInTheMountThenReusesIt)
{
    FakeUdisks();
    const std::string image = world.dir / "disc.iso";
    BuildImage(image, world.dir / "hello.txt");
    const std::string doc = Document(image, "./setup.sh -x");
    ASSERT_TRUE(vdrive::RunAssistant(doc, host, world.services));
    // The drive hands udisksctl the canonical path, which differs from image when the temporary
    // folder is reached through a symbolic link.
    const std::string canonical = std::filesystem::canonical(image).string();
    EXPECT_EQ(Calls(), (Lines{" [loop-setup] [-f] [" + canonical + "] [--no-user-interaction]",
                              " [mount] [-b] [/dev/loop7] [--no-user-interaction]"}));
    ASSERT_EQ(world.processes.started.size(), 1u);
    EXPECT_EQ(world.processes.started[0].argv, (Lines{"./setup.sh", "-x"}));
    // The mount table holds LOOP\040TEST, so this also shows that the escape was undone before the
    // folder was used.
    EXPECT_EQ(world.processes.started[0].directory, mountDir);
    EXPECT_EQ(host.MessageIds(), std::vector<std::uint32_t>{});

    // The same image again: its loop device and mount are found, udisks is not asked.
    ASSERT_TRUE(vdrive::RunAssistant(doc, host, world.services));
    EXPECT_EQ(Calls().size(), 2u);
    ASSERT_EQ(world.processes.started.size(), 2u);
    EXPECT_EQ(world.processes.started[1].directory, mountDir);

    // A working directory of the document's own wins over the mount point.
    ASSERT_TRUE(vdrive::RunAssistant(Document(image, "./setup.sh", "/opt/elsewhere"), host, world.services));
    EXPECT_EQ(world.processes.started.back().directory, "/opt/elsewhere");
}

TEST_F(LoopDevice, ContainerIsSetUpWithTheOffsetOfItsHeader)
{
    FakeUdisks();
    const std::string image = world.dir / "disc.cdi";
    BuildImage(image, world.dir / "hello.txt");
    ASSERT_TRUE(vdrive::RunAssistant(Document(image), host, world.services));
    EXPECT_EQ(Calls().at(0), " [loop-setup] [-f] [" + std::filesystem::canonical(image).string() +
                                 "] [--offset] [1164] [--no-user-interaction]");
    // A loop device of the same file at another offset is not this image's.
    vdrive::CVdriverLoop loop(world.services);
    // loop7 still names this image as its backing file, so the changed offset is what rules out
    // reuse. The log is removed so that entry 0 is the call made by Insert.
    std::ofstream(sys + "/loop7/loop/offset") << "0\n";
    std::filesystem::remove(calls);
    ASSERT_TRUE(loop.Insert(image, 'L', false));
    EXPECT_EQ(Calls().at(0).substr(0, 13), " [loop-setup]");
}

TEST_F(LoopDevice, FailuresAreToldWithTheirOwnReasonAndRunNothing)
{
    const std::string image = world.dir / "disc.iso";
    BuildImage(image, world.dir / "hello.txt");
    MakeRaw(image, world.dir / "raw.bin");
    struct CCase {
        const char* what;
        std::string imagePath;
        int udisks;  // 0 none on PATH, 1 working, 2 mount fails
        std::uint32_t message;
        std::size_t calls;
    };
    // A raw image and a missing one are refused before udisksctl is called, although a working one
    // is there. When mounting fails, both loop-setup and mount have been called.
    const CCase cases[] = {
        {"raw image", world.dir / "raw.bin", 1, 61992, 0},
        {"no udisksctl", image, 0, 61994, 0},
        {"mount never comes", image, 2, 61996, 2},
        {"missing image", world.dir / "gone.iso", 1, 61369, 0},
    };
    for (const CCase& c : cases) {
        // Removing the loop devices keeps one case from reusing another's. The mount table is not
        // reset, which works because none of these cases enters a mount; a new case that does
        // would leave its entry for those after it.
        std::filesystem::remove_all(sys);
        std::filesystem::create_directories(sys);
        std::filesystem::remove(calls);
        std::filesystem::remove(fakeBin + "/udisksctl");
        if (c.udisks != 0)
            FakeUdisks(c.udisks == 1);
        host.events.clear();
        EXPECT_FALSE(vdrive::RunAssistant(Document(c.imagePath, "./setup.sh"), host, world.services)) << c.what;
        EXPECT_EQ(host.MessageIds(), std::vector<std::uint32_t>{c.message}) << c.what;
        EXPECT_EQ(Calls().size(), c.calls) << c.what;
        // The documents name a command, so an empty list shows that it was held back. The list is
        // not cleared between cases.
        EXPECT_TRUE(world.processes.started.empty()) << c.what;
    }
}

TEST(LoopDeviceMountTable, OctalEscapesAreUndone)
{
    EXPECT_EQ(vdrive::UnescapeMountField("/media/LOOP\\040TEST"), "/media/LOOP TEST");
    // Octal 011 is a tab, 134 a backslash and 012 a newline.
    EXPECT_EQ(vdrive::UnescapeMountField("a\\011b\\134c\\012"), "a\tb\\c\n");
    // Two digits are too few, and 9 is no octal digit, so this text and the next stay as they are.
    EXPECT_EQ(vdrive::UnescapeMountField("a\\04"), "a\\04");
    EXPECT_EQ(vdrive::UnescapeMountField("\\999"), "\\999");
}

// A real loop device through the system's udisks: only as root, with udisksctl and its daemon.
TEST(LoopDeviceReal, MountsAnIsoAndRunsTheCommandInIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to set up a loop device";
    if (!platform::IsExecutableInPath("udisksctl"))
        GTEST_SKIP() << "udisksctl is not installed (udisks2)";
    std::string status;
    if (!platform::RunAndCapture({"udisksctl", "status"}, status))
        GTEST_SKIP() << "the udisks daemon does not answer (no system bus or udisksd)";
    CTempDir dir;
    std::ofstream(dir / "hello.txt") << "hello from the disc\n";
    const std::string image = dir / "real.iso";
    BuildImage(image, dir / "hello.txt");
    vdrive::CDriveServices services = vdrive::DefaultDriveServices();
    testing_support::CScriptedHost host;
    vdrive::AssistantRecord r;
    r.imagePath = image;
    r.driveLetter = 'L';
    r.typeCode = 4;
    r.version = 1;
    // HELLO.TXT is named without a folder, so cat finds it when the command starts in the mount.
    // The output goes to the temporary folder because an ISO volume is mounted read-only. The
    // double quotes keep the script one argument of sh; the single quotes protect the path inside
    // it.
    r.command = "sh -c \"cat HELLO.TXT > '" + std::string(dir / "seen.txt") + "'\"";
    const auto bytes = vdrive::PackRecord(r);
    std::ofstream(dir / "real.YCD", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(vdrive::RunAssistant(dir / "real.YCD", host, services));
    std::string seen;
    // The command may still be running when RunAssistant returns, so this polls up to 100 times 50
    // ms, 5 seconds in all, and stops at the first line read.
    for (int i = 0; i < 100 && seen.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(dir / "seen.txt");
        std::getline(in, seen);
    }
    EXPECT_EQ(seen, "hello from the disc");
    // A second controller finds the mount again and tells its folder, which umount needs.
    vdrive::CVdriverLoop again(services);
    ASSERT_TRUE(again.Insert(image, 'L', false));
    const std::string mountPoint = again.DiscDirectory();
    std::string ignored;
    (void)platform::RunAndCapture({"umount", mountPoint}, ignored);
    // The loop device is released after the umount, since it is in use while mounted. Block
    // devices that are not loops have no backing_file, so they are passed over, and comparing the
    // canonical path leaves other images' loop devices alone.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block")) {
        std::ifstream backing(entry.path() / "loop/backing_file");
        std::string line;
        if (std::getline(backing, line) && line == std::filesystem::canonical(image).string())
            (void)platform::RunAndCapture({"losetup", "-d", "/dev/" + entry.path().filename().string()}, ignored);
    }
}

}  // namespace
