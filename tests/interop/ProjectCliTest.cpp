// Project files through the batch tool: a project made with "project new" lists what it holds,
// unread directories included, and "build" makes the same image that mkimage makes of the same
// content, in every container, with the emulator list filled on request.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/interop/InteropSupport.h"

namespace {

using interop::CTempDir;
using interop::RunTool;

class ProjectCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZINTRAX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
        interop::WriteFile(dir / "src/top.txt", "top");
        interop::WriteFile(dir / "src/sub/inner/deep.txt", std::string(5000, 'd'));
        interop::WriteFile(dir / "src/flat/one.txt", "1");
        interop::WriteFile(dir / "more/extra.bin", std::string(3000, 'x'));
    }
    void TearDown() override { unsetenv("ZINTRAX_REGISTRY_DIR"); }
    CTempDir dir;
};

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

}  // namespace
