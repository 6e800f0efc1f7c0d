// Editing an image in place from the batch tool, checked with isoinfo: the label, an emptied file
// and a replaced one (with and without a new size), and the neighbours left as they were.

#include <gtest/gtest.h>

#include "tests/interop/InteropSupport.h"

namespace {

using interop::RunTool;

TEST(EditCli, LabelEmptyAndReplaceInPlace)
{
    if (!interop::HasProgram("isoinfo"))
        GTEST_SKIP() << "isoinfo is not installed";
    interop::CTempDir dir;
    interop::WriteFile(dir / "src/a.txt", std::string(3000, 'a'));
    interop::WriteFile(dir / "src/b.txt", std::string(5000, 'b'));
    interop::WriteFile(dir / "src/sub/c.txt", std::string(100, 'c'));
    interop::WriteFile(dir / "src/z.txt", "zzz");
    interop::WriteFile(dir / "new.txt", "NEW CONTENT");
    const std::string image = dir / "disc.iso";
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "mkimage", "-q", "-V", "OLD", "-o", image, dir / "src"}).exitCode, 0);
    const auto before = interop::ReadFile(image);

    const auto edited = RunTool({ZINTRAX_CLI, "edit", image, "--label", "NEWLABEL", "--empty", "sub", "--replace",
                                 "a.txt=" + dir / "new.txt" + ":11", "--replace", "b.txt=" + dir / "new.txt"});
    ASSERT_EQ(edited.exitCode, 0) << edited.err;
    EXPECT_EQ(interop::ReadFile(image).size(), before.size());
    EXPECT_NE(RunTool({"isoinfo", "-d", "-i", image}).out.find("Volume id: NEWLABEL"), std::string::npos);
    EXPECT_EQ(RunTool({"isoinfo", "-i", image, "-x", "/a.txt"}).out, "NEW CONTENT");
    EXPECT_EQ(RunTool({"isoinfo", "-i", image, "-x", "/b.txt"}).out, "NEW CONTENT" + std::string(5000 - 11, '\0'));
    EXPECT_EQ(RunTool({"isoinfo", "-i", image, "-x", "/sub/c.txt"}).out, std::string(100, '\0'));
    EXPECT_EQ(RunTool({"isoinfo", "-i", image, "-x", "/z.txt"}).out, "zzz");
    const auto listed = RunTool({ZINTRAX_CLI, "ls", image});
    EXPECT_NE(listed.out.find("-\t11\t"), std::string::npos) << listed.out;

    // A missing replacement file fails the command and leaves the image as it was.
    const auto kept = interop::ReadFile(image);
    EXPECT_EQ(RunTool({ZINTRAX_CLI, "edit", image, "--replace", "z.txt=" + dir / "missing"}).exitCode, 1);
    EXPECT_TRUE(interop::ReadFile(image) == kept);
    EXPECT_EQ(RunTool({ZINTRAX_CLI, "edit", image, "--empty", "nothing"}).exitCode, 1);
}

}  // namespace
