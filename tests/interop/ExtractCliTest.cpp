// Extraction from the batch tool: "/" is the whole image, a file as target is "not a directory",
// a link in the target is refused and not followed, a damaged image fails the command although
// its readable files arrive, and a path named twice arrives twice, the second one numbered.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/interop/InteropSupport.h"

namespace {

using interop::RunTool;
namespace fs = std::filesystem;

class ExtractCli : public testing::Test {
protected:
    void SetUp() override
    {
        interop::WriteFile(dir / "src/a.txt", "aaa");
        interop::WriteFile(dir / "src/sub/c.txt", "ccc");
        interop::WriteFile(dir / "src/sub/d.txt", "ddd");
        interop::WriteFile(dir / "outside/victim", "precious");
        ASSERT_EQ(RunTool({ZINTRAX_CLI, "mkimage", "-q", "-o", image, dir / "src"}).exitCode, 0);
    }
    interop::CRunResult Extract(std::vector<std::string> args)
    {
        args.insert(args.begin(), {ZINTRAX_CLI, "extract", image});
        return RunTool(args);
    }

    interop::CTempDir dir;
    const std::string image = dir / "disc.iso";
};

TEST_F(ExtractCli, RootMeansTheWholeImageAndTheTargetMustBeAFolder)
{
    const auto whole = Extract({"/", "-d", dir / "out"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(interop::DescribeDifferences(interop::SnapshotDisk(dir / "src"), interop::SnapshotDisk(dir / "out")), "");

    const auto onFile = Extract({"-d", dir / "src/a.txt"});
    EXPECT_EQ(onFile.exitCode, 1);
    EXPECT_NE(onFile.err.find(dir / "src/a.txt: not a directory"), std::string::npos) << onFile.err;
    EXPECT_EQ(interop::ReadFile(dir / "src/a.txt"), "aaa");

    const auto twice = Extract({"sub", "/sub/", "-d", dir / "twice"});
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_EQ(interop::ReadFile(dir / "twice/sub/c.txt"), "ccc");
    EXPECT_EQ(interop::ReadFile(dir / "twice/sub (2)/c.txt"), "ccc");
    EXPECT_NE(twice.err.find(dir / "twice/sub (2)"), std::string::npos) << twice.err;
}

TEST_F(ExtractCli, ALinkInTheTargetFailsTheCommandAndIsNotFollowed)
{
    fs::create_directories(dir / "out");
    fs::create_directory_symlink(dir / "outside", dir / "out/sub");
    const auto linked = Extract({"-d", dir / "out"});
    EXPECT_EQ(linked.exitCode, 1);
    EXPECT_NE(linked.err.find(dir / "out/sub"), std::string::npos) << linked.err;
    EXPECT_FALSE(fs::exists(dir / "outside/c.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "out/sub"));

    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    fs::create_symlink(dir / "outside/victim", dir / "out/a.txt");
    EXPECT_EQ(Extract({"a.txt", "-d", dir / "out"}).exitCode, 1);
    EXPECT_EQ(interop::ReadFile(dir / "outside/victim"), "precious");
}

TEST_F(ExtractCli, DamageFailsTheCommandButTheReadableFilesArrive)
{
    // The identifier length of c.txt's record is made to reach beyond the record: the directory
    // "sub" cannot be read from there on.
    std::string bytes = interop::ReadFile(image);
    const auto at = bytes.find("c.txt");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find("c.txt", at + 1), std::string::npos);  // only the primary record spells it so
    bytes[at - 1] = static_cast<char>(200);
    interop::WriteFile(image, bytes);

    const auto damaged = Extract({"-d", dir / "out"});
    EXPECT_EQ(damaged.exitCode, 1) << damaged.err;
    EXPECT_FALSE(damaged.err.empty());
    EXPECT_EQ(interop::ReadFile(dir / "out/a.txt"), "aaa");
    EXPECT_FALSE(fs::exists(dir / "out/sub/c.txt"));
}

}  // namespace
