#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "image/Containers.h"
#include "image/FileReadAhead.h"
#include "tests/platform/TempDir.h"
#include "tests/support/MemoryFileSystem.h"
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

// The read-ahead on its own, over files in a memory file system.
class FileReadAhead : public ::testing::Test {
protected:
    void SetUp() override { previous = platform::SetFileSystem(&fs); }
    void TearDown() override { platform::SetFileSystem(previous); }

    // A file of size bytes, each its position's low byte plus seed (never zero).
    image::CFileReadAhead::CFile Add(std::uint32_t item, std::size_t size, std::uint32_t recorded)
    {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = std::uint8_t(i % 251 + 1 + item);
        const std::string path = "/src/f" + std::to_string(item);
        fs.SetContents(path, bytes);
        contents[item] = bytes;
        return {item, path, recorded};
    }
    image::CFileReadAhead::CFile Add(std::uint32_t item, std::size_t size)
    {
        return Add(item, size, static_cast<std::uint32_t>(size));
    }

    CMemoryFileSystem fs;
    platform::IFileSystem* previous = nullptr;
    std::map<std::uint32_t, std::vector<std::uint8_t>> contents;
};

// Every file comes out as its bytes and zeros to its last sector's end, whatever the budget and
// the number of workers; the budget bounds what is held, except that a file larger than all of it
// is still read, alone.
TEST_F(FileReadAhead, GivesEachFileWithItsSectorPaddingWithinTheBudget)
{
    const std::size_t sizes[] = {1, 2047, 2048, 2049, 0, 10000, 262143, 3, 4096, 70000, 1, 5000};
    for (const std::size_t budget : {std::size_t(16) << 20, std::size_t(8192), std::size_t(1)}) {
        for (const unsigned workers : {1u, 3u, 8u}) {
            SCOPED_TRACE("budget " + std::to_string(budget) + ", workers " + std::to_string(workers));
            std::vector<image::CFileReadAhead::CFile> files;
            for (std::uint32_t i = 0; i < std::size(sizes); ++i)
                files.push_back(Add(i + 1, sizes[i]));
            image::CFileReadAhead ahead(files, workers, budget);
            image::CFileReadAhead::CBlock block;
            std::size_t largest = 0;
            for (const auto& f : files) {
                ASSERT_TRUE(ahead.Take(f.item, block));
                ASSERT_EQ(block.Size(), f.size);
                ASSERT_EQ(block.Padded(), (f.size + 2047) / 2048 * 2048);
                const std::vector<std::uint8_t> got(block.Data(), block.Data() + block.Padded());
                std::vector<std::uint8_t> want = contents[f.item];
                want.resize(block.Padded(), 0);
                EXPECT_TRUE(got == want) << "file " << f.item;
                largest = std::max<std::size_t>(largest, (f.size + 1 + 2047) / 2048 * 2048);
            }
            EXPECT_LE(ahead.PeakBytesAhead(), std::max(budget, largest));
        }
    }
}

// A file that no longer holds its recorded size, or cannot be opened, is left to the writer (which
// asks about it); the files after it still come read ahead. So does a file asked for out of turn.
TEST_F(FileReadAhead, LeavesChangedMissingAndOutOfTurnFilesToTheWriter)
{
    struct Case {
        const char* what;
        std::size_t actual;
        std::uint32_t recorded;
    };
    const Case cases[] = {
        {"shrank by a byte", 4999, 5000},
        {"shrank to nothing", 0, 100},
        {"grew by a byte", 2049, 2048},
        {"grew by a byte within its last sector", 1001, 1000},
        {"grew by a whole sector", 4096, 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<image::CFileReadAhead::CFile> files{Add(1, 3000), Add(2, c.actual, c.recorded), Add(3, 700)};
        files.push_back({4, "/src/missing", 10});
        files.push_back(Add(5, 10));
        image::CFileReadAhead ahead(files, 2);
        image::CFileReadAhead::CBlock block;
        EXPECT_TRUE(ahead.Take(1, block));
        EXPECT_FALSE(ahead.Take(2, block));
        EXPECT_EQ(block.Data(), nullptr);
        EXPECT_FALSE(ahead.Take(4, block));  // out of turn: 3 comes first
        EXPECT_TRUE(ahead.Take(3, block));
        EXPECT_EQ(block.Size(), 700u);
        EXPECT_FALSE(ahead.Take(4, block));  // missing
        EXPECT_TRUE(ahead.Take(5, block));
        EXPECT_FALSE(ahead.Take(5, block));  // taken already
    }
}

TEST_F(FileReadAhead, WithoutWorkersOrFilesNothingIsReadAhead)
{
    image::CFileReadAhead none({Add(1, 10)}, 0);
    image::CFileReadAhead::CBlock block;
    EXPECT_FALSE(none.Take(1, block));
    image::CFileReadAhead empty({}, 4);
    EXPECT_FALSE(empty.Take(1, block));
}

}  // namespace
