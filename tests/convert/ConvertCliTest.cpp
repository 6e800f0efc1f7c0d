// zintrax-cli convert from the outside: on real files, into a new file and in place, the result is
// the image mkimage makes of the same tree in the target's container; refusals and wrong usage
// leave every file as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/interop/InteropSupport.h"

namespace {

using interop::CTempDir;
using interop::ReadFile;
using interop::RunTool;

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and
// source tree.
class ConvertCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 300000 bytes fill 146 sectors of 2048 and part of another. The term i * 7 repeats every
        // 256 bytes and alone would make all sectors alike; i / 2048 adds one per sector, so a
        // misplaced sector shows.
        std::string data(300000, '\0');
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 7 + i / 2048);
        interop::WriteFile(dir / "tree/big.bin", data);
        interop::WriteFile(dir / "tree/sub/small.txt", "small");
    }
    // The tree made by mkimage into name (in dir).
    std::string Make(const std::string& name)
    {
        // The fixed label keeps images made by separate calls comparable.
        const auto made = RunTool({ZINTRAX_CLI, "mkimage", "-q", "-V", "CLI", "-o", dir / name, dir / "tree"});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return ReadFile(dir / name);
    }
    CTempDir dir;
};

TEST_F(ConvertCli, NewFileAndInPlaceGiveWhatMkimageMakes)
{
    struct Case {
        const char *from, *to;
        bool inPlace;
    };
    for (const Case c : {Case{"s.fcd", "t.iso", false}, Case{"s.fcd", "t.iso", true}, Case{"s.iso", "t.fcd", true},
                         Case{"s.vcd", "t.vdi", true}, Case{"s.cdi", "t.VaporCD", false}}) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + (c.inPlace ? " in place" : ""));
        const std::string source = Make(c.from);
        // The extension selects the container: "t.iso" gives "ref.iso", made directly from the
        // same tree.
        const std::string expected = Make(std::string("ref.") + (std::strchr(c.to, '.') + 1));
        std::vector<std::string> argv = {ZINTRAX_CLI, "convert", "-q"};
        if (c.inPlace)
            argv.push_back("--in-place");
        argv.insert(argv.end(), {dir / c.from, dir / c.to});
        const auto run = RunTool(argv);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Compared as a plain condition, so a mismatch does not print both images in full.
        EXPECT_TRUE(ReadFile(dir / c.to) == expected);
        EXPECT_EQ(std::filesystem::exists(dir / c.from), !c.inPlace);
        if (!c.inPlace) {
            EXPECT_TRUE(ReadFile(dir / c.from) == source);
        }
        // Cases reuse names such as s.fcd, so nothing may carry over. Removing a source that an
        // in-place run has already consumed is no error.
        std::filesystem::remove(dir / c.from);
        std::filesystem::remove(dir / c.to);
    }
}

TEST_F(ConvertCli, RawImageInPlaceIntoVaporCdIsRefused)
{
    const std::string iso = Make("cooked.iso");
    std::string raw(iso.size() / 2048 * 2352, '\0');
    // Puts each 2048-byte sector 16 bytes into its 2352-byte raw one: sector 1 moves from 2048 to
    // 2368. Replacing equal lengths keeps the later offsets valid.
    for (std::size_t s = 0; s < iso.size() / 2048; ++s)
        raw.replace(s * 2352 + 16, 2048, iso, s * 2048, 2048);
    interop::WriteFile(dir / "raw.bin", raw);

    const auto refused = RunTool({ZINTRAX_CLI, "convert", "--in-place", dir / "raw.bin", dir / "raw.VaporCD"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("VaporCD"), std::string::npos) << refused.err;
    EXPECT_TRUE(ReadFile(dir / "raw.bin") == raw);
    EXPECT_FALSE(std::filesystem::exists(dir / "raw.VaporCD"));

    // The same conversion into a new file works, so the refusal concerns only doing it in place.
    const auto converted = RunTool({ZINTRAX_CLI, "convert", dir / "raw.bin", dir / "raw.VaporCD"});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_TRUE(ReadFile(dir / "raw.VaporCD") == Make("ref.VaporCD"));
}

TEST_F(ConvertCli, WrongUsageChangesNothing)
{
    const std::string source = Make("s.fcd");
    const std::vector<std::vector<std::string>> cases = {
        {"convert"}, {"convert", dir / "s.fcd"}, {"convert", dir / "s.fcd", dir / "t.bin"},
        {"convert", dir / "s.fcd", dir / "t.txt"}, {"convert", "--bogus", dir / "s.fcd", dir / "t.iso"},
        {"convert", dir / "s.fcd", dir / "t.iso", dir / "u.iso"}};
    for (auto argv : cases) {
        // The loop variable is a copy, so the table keeps its rows without the program name.
        argv.insert(argv.begin(), ZINTRAX_CLI);
        const auto run = RunTool(argv);
        EXPECT_EQ(run.exitCode, 2) << argv.size();
    }
    // Well-formed arguments with a missing source end with 1, a failed run, rather than 2 for
    // wrong usage.
    const auto missing = RunTool({ZINTRAX_CLI, "convert", dir / "none.fcd", dir / "t.iso"});
    EXPECT_EQ(missing.exitCode, 1);
    // Counting entries also catches leftovers under unexpected names. The iterator does not
    // descend, so the tree counts once.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 2u);  // the tree and s.fcd
    EXPECT_TRUE(ReadFile(dir / "s.fcd") == source);
}

}  // namespace
