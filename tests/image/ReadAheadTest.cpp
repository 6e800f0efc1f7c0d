#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "image/Containers.h"
#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"

namespace {

std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reading ahead on worker threads changes when the disk is read, never what the image holds or
// in which order the tree's slots are taken.
TEST(ReadAhead, GivesTheSameImageAsReadingInTurn)
{
    CTempDir dir;
    ASSERT_TRUE(dir.Valid());
    for (int i = 0; i < 30; ++i) {
        const std::string sub = "src/dir" + std::to_string(i % 7) + "/sub" + std::to_string(i);
        std::filesystem::create_directories(dir / (sub + "/leaf"));
        dir.Write(sub + "/file" + std::to_string(i) + ".dat", std::string(100 + i * 997, char('a' + i % 26)));
        dir.Write(sub + "/leaf/.hidden", "h");
    }
    dir.Write("src/big.bin", std::string(700000, 'b'));
    std::vector<std::vector<char>> images;
    std::vector<std::vector<std::uint32_t>> extents;
    for (unsigned workers : {0u, 5u}) {
        testing_support::CScriptedHost host;
        host.recordStatus = false;
        core::CDiscTreeX tree(host);
        auto root = core::CDiscItem{};
        root.SetName("src");
        root.SetSourcePath(dir / "src");
        root.dirCounter = 1;
        tree.Insert(0, root, false);
        image::CZintraISO engine(host);
        engine.readAheadWorkers = workers;
        const std::string out = dir / ("out" + std::to_string(workers) + ".iso");
        ASSERT_TRUE(engine.OpenFile(platform::OpenMode::Create, false, out));
        ASSERT_TRUE(engine.Build(tree, "SAME", false, nullptr));
        ASSERT_TRUE(engine.CloseFile(true, true));
        images.push_back(Bytes(out));
        std::vector<std::uint32_t> slots;
        for (std::uint32_t i = 0; i < tree.Capacity(); ++i)
            slots.push_back(tree.GetItem(i)->parent * 31 + tree.GetItem(i)->nextSibling);
        extents.push_back(slots);
        EXPECT_TRUE(host.events.empty());
    }
    EXPECT_GT(images[0].size(), 800000u);
    EXPECT_TRUE(images[0] == images[1]);
    EXPECT_TRUE(extents[0] == extents[1]);
}

}  // namespace
