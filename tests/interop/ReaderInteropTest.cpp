// Images made by other tools, read by us: what `ls -R` lists agrees with isoinfo's listing of the
// tree whose names we show (Joliet, else Rock Ridge, else the primary tree), and what `extract`
// writes agrees with the files isoinfo takes out of the image. Raw images of 2352-
// byte sectors made from them read like their cooked originals.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/interop/InteropSupport.h"

namespace {

using interop::CTempDir;
using interop::CTree;
using interop::RunTool;

struct CMaker {
    const char* name;
    std::vector<std::string> argv;  // followed by -o IMAGE SOURCE
    // isoinfo's option for the tree whose names we show: Joliet's, else Rock Ridge's, else none.
    std::string namesTree;
};

class ReaderInterop : public ::testing::TestWithParam<CMaker> {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 40; ++i)
            interop::WriteFile(dir / ("src/dir" + std::to_string(i % 5) + "/file" + std::to_string(i) + ".txt"),
                               std::string(100 + 517 * i, char('a' + i % 26)));
        std::string deep = "src";
        for (int level = 0; level < 7; ++level)
            deep += "/level" + std::to_string(level);
        interop::WriteFile(dir / (deep + "/bottom.dat"), std::string(4097, 'z'));
        interop::WriteFile(dir / "src/a-rather-long-file-name-for-the-volume.text", "long");
        interop::WriteFile(dir / "src/empty.bin", "");
    }
    CTempDir dir;
};

// Our listing as a tree of paths (no leading slash) to kinds and sizes.
CTree ListingOf(const std::string& text)
{
    CTree tree;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, size, date, time, path;
        std::getline(fields, kind, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, date, '\t');
        std::getline(fields, path);
        interop::CEntry e;
        e.isDirectory = kind == "d";
        e.size = e.isDirectory ? 0 : std::stoull(size);
        tree[path.substr(1)] = e;
    }
    return tree;
}

std::string WithoutVersion(std::string_view name)
{
    std::string n(name);
    if (n.size() > 2 && n.ends_with(";1"))
        n.resize(n.size() - 2);
    return n;
}

TEST_P(ReaderInterop, ListsAndExtractsWhatTheToolWrote)
{
    const auto& maker = GetParam();
    if (!interop::HasProgram(maker.argv[0]) || !interop::HasProgram("isoinfo"))
        GTEST_SKIP() << maker.argv[0] << " or isoinfo is not installed";
    auto argv = maker.argv;
    const std::string image = dir / "made.iso";
    argv.insert(argv.end(), {"-o", image, dir / "src"});
    const auto made = RunTool(argv);
    ASSERT_EQ(made.exitCode, 0) << made.err;

    const auto listed = RunTool({ZINTRAX_CLI, "ls", "-R", image});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::string> isoinfo{"isoinfo"};
    if (!maker.namesTree.empty())
        isoinfo.push_back(maker.namesTree);
    const auto withTree = [&isoinfo](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), isoinfo.begin(), isoinfo.end());
        return arguments;
    };
    const auto theirs = RunTool(withTree({"-l", "-i", image}));
    ASSERT_EQ(theirs.exitCode, 0);
    CTree expected = interop::MapNames(interop::ParseIsoinfoListing(theirs.out), WithoutVersion);
    for (auto& [path, entry] : expected) {
        entry.flags = -1;
        if (entry.isDirectory)
            entry.size = 0;
    }
    const CTree ours = ListingOf(listed.out);
    EXPECT_EQ(interop::DescribeDifferences(expected, ours), "");
    EXPECT_GT(ours.size(), 50u);

    // A plain ISO image and the same bytes named as a VDI container (an ordinary ISO9660 image too)
    // both find the Joliet tree, and list the same.
    const bool joliet = std::string(maker.name).find("Joliet") != std::string::npos;
    EXPECT_NE(RunTool({ZINTRAX_CLI, "info", image}).out.find(joliet ? "joliet\tyes\n" : "joliet\tno\n"), std::string::npos);
    const std::string vdi = dir / "made.vdi";
    std::filesystem::copy_file(image, vdi);
    const auto info = RunTool({ZINTRAX_CLI, "info", vdi});
    EXPECT_NE(info.out.find(joliet ? "joliet\tyes\n" : "joliet\tno\n"), std::string::npos) << info.out;
    EXPECT_EQ(RunTool({ZINTRAX_CLI, "ls", "-R", vdi}).out, listed.out);

    // Extraction: each file as isoinfo takes it out of the image.
    ASSERT_EQ(RunTool({ZINTRAX_CLI, "extract", image, "-d", dir / "out"}).exitCode, 0);
    int compared = 0;
    for (const auto& [path, entry] : ours) {
        if (entry.isDirectory || compared > 25)
            continue;
        std::string isoPath = "/" + path;
        for (const auto& [raw, e] : interop::ParseIsoinfoListing(theirs.out))
            if (!e.isDirectory && WithoutVersion(raw) == path)
                isoPath = "/" + raw;
        const auto content = RunTool(withTree({"-i", image, "-x", isoPath}));
        EXPECT_TRUE(interop::ReadFile(dir / ("out/" + path)) == content.out) << path;
        ++compared;
    }
    EXPECT_GT(compared, 20);

    // The same volume in raw 2352-byte sectors, mode 1 and mode 2 form 1, lists the same.
    const std::string cooked = interop::ReadFile(image);
    for (std::size_t offset : {16u, 24u}) {
        std::string raw;
        for (std::size_t s = 0; s < cooked.size() / 2048; ++s) {
            std::string sector(2352, '\0');
            sector.replace(offset, 2048, cooked, s * 2048, 2048);
            raw += sector;
        }
        const std::string rawImage = dir / ("raw" + std::to_string(offset) + ".bin");
        std::ofstream(rawImage, std::ios::binary) << raw;
        const auto rawListed = RunTool({ZINTRAX_CLI, "ls", "-R", rawImage});
        ASSERT_EQ(rawListed.exitCode, 0) << rawListed.err;
        EXPECT_EQ(rawListed.out, listed.out) << offset;
        const std::string out = dir / ("rawout" + std::to_string(offset));
        ASSERT_EQ(RunTool({ZINTRAX_CLI, "extract", rawImage, "-d", out}).exitCode, 0);
        EXPECT_EQ(interop::DescribeDifferences(interop::SnapshotDisk(dir / "out"), interop::SnapshotDisk(out)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ReaderInterop,
    ::testing::Values(CMaker{"genisoimage", {"genisoimage", "-quiet"}, ""},
                      CMaker{"genisoimageJoliet", {"genisoimage", "-quiet", "-J", "-l"}, "-J"},
                      CMaker{"xorriso", {"xorriso", "-as", "mkisofs", "-quiet"}, "-R"},
                      CMaker{"xorrisoJoliet", {"xorriso", "-as", "mkisofs", "-quiet", "-J"}, "-J"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
