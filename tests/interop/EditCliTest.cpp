// Editing an image in place from the batch tool, checked with isoinfo: the label, an emptied file
// and a replaced one (with and without a new size), and the neighbours left as they were; hostile
// images read and edited from the terminal.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "tests/explore/HostileImages.h"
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
    // A label longer than the volume identifier is refused, not cut.
    const auto tooLong = RunTool({ZINTRAX_CLI, "edit", image, "--label", std::string(33, 'L')});
    EXPECT_EQ(tooLong.exitCode, 2);
    EXPECT_NE(tooLong.err.find("33 bytes"), std::string::npos) << tooLong.err;
    EXPECT_TRUE(interop::ReadFile(image) == kept);
}

}  // namespace

namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The primary tree sorts "AA." before "A_B.", the Joliet tree "a_b" before "aa": a new size given
// to AA reaches its Joliet record, in a plain image as the kernel and most readers see it.
TEST(EditCli, NewSizeReachesTheJolietTreeOfAPlainImage)
{
    if (!interop::HasProgram("genisoimage") || !interop::HasProgram("isoinfo"))
        GTEST_SKIP() << "genisoimage or isoinfo is not installed";
    interop::CTempDir dir;
    interop::WriteFile(dir / "src/aa", std::string(100, 'a'));
    interop::WriteFile(dir / "src/a_b", std::string(200, 'b'));
    interop::WriteFile(dir / "new.txt", "NEW");
    const std::string image = dir / "j.iso";
    ASSERT_EQ(RunTool({"genisoimage", "-quiet", "-J", "-o", image, dir / "src"}).exitCode, 0);
    EXPECT_NE(RunTool({ZINTRAX_CLI, "info", image}).out.find("joliet\tyes\n"), std::string::npos);
    // The image's entries go by their Joliet names.
    const auto edited = RunTool({ZINTRAX_CLI, "edit", image, "--replace", "aa=" + dir / "new.txt" + ":50"});
    ASSERT_EQ(edited.exitCode, 0) << edited.out << edited.err;
    EXPECT_EQ(RunTool({"isoinfo", "-J", "-i", image, "-x", "/aa"}).out, "NEW" + std::string(47, '\0'));
    EXPECT_EQ(RunTool({"isoinfo", "-J", "-i", image, "-x", "/a_b"}).out, std::string(200, 'b'));
    EXPECT_EQ(RunTool({"isoinfo", "-i", image, "-x", "/AA.;1"}).out, "NEW" + std::string(47, '\0'));
    EXPECT_EQ(RunTool({"isoinfo", "-i", image, "-x", "/A_B.;1"}).out, std::string(200, 'b'));
}

TEST(EditCli, HostileImagesFromTheTerminal)
{
    interop::CTempDir dir;
    // A directory graph that is not a tree: listed once, told as damage, exit 1.
    const std::string graph = dir / "graph.iso";
    interop::WriteFile(graph, AsText(hostile::SharedExtentGraph(40)));
    const auto listed = RunTool({ZINTRAX_CLI, "ls", "-R", graph});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 3 * 40);
    // Emptying it meets the same damage: nothing is written.
    const auto graphBytes = interop::ReadFile(graph);
    EXPECT_EQ(RunTool({ZINTRAX_CLI, "edit", graph, "--empty", "/"}).exitCode, 1);
    EXPECT_TRUE(interop::ReadFile(graph) == graphBytes);

    // Control characters in names reach the terminal as C escapes, one line per entry.
    const std::string named = dir / "named.iso";
    interop::WriteFile(named, AsText(hostile::OneFileNamed("A\nB\x1b[31m\\;1")));
    const auto escaped = RunTool({ZINTRAX_CLI, "ls", named});
    EXPECT_EQ(escaped.exitCode, 0);
    EXPECT_NE(escaped.out.find("\t/A\\nB\\033[31m\\\\\n"), std::string::npos) << escaped.out;

    // A record claiming 4 GiB: nothing written, the image keeps its length, exit 1.
    const std::string big = dir / "big.iso";
    const auto bigBytes = AsText(hostile::ClaimsFourGiB());
    interop::WriteFile(big, bigBytes);
    for (const char* path : {"BIG", "/"}) {
        const auto refused = RunTool({ZINTRAX_CLI, "edit", big, "--empty", path});
        EXPECT_EQ(refused.exitCode, 1) << path;
        EXPECT_EQ(interop::ReadFile(big).size(), bigBytes.size()) << path;
    }

    // "/" is the root: every file of the image is emptied; a directory is never replaced.
    interop::WriteFile(named, AsText(hostile::OneFileNamed("FILE.TXT;1")));
    EXPECT_EQ(RunTool({ZINTRAX_CLI, "edit", named, "--empty", "/"}).exitCode, 0);
    EXPECT_EQ(interop::ReadFile(named).substr(19 * 2048, 3), std::string(3, '\0'));
    const auto directory = RunTool({ZINTRAX_CLI, "edit", named, "--replace", "/=" + big});
    EXPECT_EQ(directory.exitCode, 1);
    EXPECT_NE((directory.out + directory.err).find("a directory"), std::string::npos) << directory.out << directory.err;
}

// Reading an old VCD, also a read-only one, leaves every byte as it was; an edit brings its header
// up to date.
TEST(EditCli, ReadingAnOldVcdNeverWritesIt)
{
    interop::CTempDir dir;
    const std::string vcd = dir / "old.vcd";
    const auto old = AsText(hostile::OldVcdHeader());
    interop::WriteFile(vcd, old);
    ASSERT_EQ(chmod(vcd.c_str(), 0444), 0);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ls", "-R", vcd}, {"info", vcd}, {"extract", vcd, "-d", dir / "out"}}) {
        std::vector<std::string> argv{ZINTRAX_CLI};
        argv.insert(argv.end(), command.begin(), command.end());
        const auto read = RunTool(argv);
        EXPECT_EQ(read.exitCode, 0) << command[0] << read.out << read.err;
        EXPECT_TRUE(interop::ReadFile(vcd) == old) << command[0];
    }
    ASSERT_EQ(chmod(vcd.c_str(), 0644), 0);
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "edit", vcd, "--label", "NEW"}).exitCode, 0);
    const auto header = interop::ReadFile(vcd).substr(0, 32768);
    EXPECT_EQ(header.substr(0, 16), "FarStone$CDA_001");
    EXPECT_EQ(header.substr(48, 4), std::string("NEW") + '\0');
    EXPECT_EQ(header[4878], 0);
    EXPECT_EQ(header[100], 0);
}

}  // namespace
