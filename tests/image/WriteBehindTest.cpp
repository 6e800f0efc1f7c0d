/*
 * Runs lists of positioned writes through image::CWriteBehind over an in-memory file system and
 * compares the resulting file with a plain byte array. WriteAll sends the pieces and reports the
 * number of file writes, while Expected builds the array from the same list, giving piece i the
 * byte i + 1 in both. Further tests set a write limit to provoke a full disk, or wrap an open file
 * and use it through the ordinary file interface. Contents are compared after Flush or Unwrap,
 * because until then bytes may still be held in memory.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "image/WriteBehind.h"
#include "tests/support/MemoryFileSystem.h"

namespace {

struct CPiece {
    std::uint64_t offset;
    std::size_t size;
};

// Writes each piece (filled with its own number) through a write-behind of small buffers and
// checks that the file then holds what writing each piece directly would have left.
class WriteBehind : public ::testing::Test {
protected:
    // The case offsets are chosen around this size: 100 + 2000 + 1 + 1995 comes to exactly 4096.
    static constexpr std::size_t kRun = 4096;

    void SetUp() override { previous = platform::SetFileSystem(&fs); }
    // The memory file system is a member and dies with the fixture, so the global pointer has to
    // be put back first.
    void TearDown() override { platform::SetFileSystem(previous); }

    std::vector<std::uint8_t> Expected(const std::vector<CPiece>& pieces) const
    {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto& p = pieces[i];
            // Grows but never shrinks, filling gaps with zeros: {9000, 10} as the first piece
            // gives 9010 bytes, and a later {0, 10} overwrites the start of them.
            if (bytes.size() < p.offset + p.size)
                bytes.resize(p.offset + p.size);
            // Counting from 1 keeps a piece's bytes distinct from the zeros of a gap. The value
            // fits a byte up to 255 pieces; the longest list here has 200.
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(p.offset), p.size, std::uint8_t(i + 1));
        }
        return bytes;
    }

    // The file writes it took.
    std::size_t WriteAll(const std::vector<CPiece>& pieces, std::size_t buffers, std::size_t runs)
    {
        platform::CFileError error;
        image::CWriteBehind behind(Open(), kRun, buffers, runs);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::vector<std::uint8_t> data(pieces[i].size, std::uint8_t(i + 1));
            EXPECT_TRUE(behind.WriteAt(pieces[i].offset, data, error));
        }
        // Must come before the count is read, or the writes for pieces still held would be left
        // out of it.
        EXPECT_TRUE(behind.Flush(error));
        return behind.FileWrites();
    }

    std::unique_ptr<platform::IFile> Open()
    {
        platform::CFileError error;
        auto file = platform::OpenFile("/out", platform::OpenMode::Create, error);
        EXPECT_TRUE(file);
        return file;
    }

    CMemoryFileSystem fs;
    platform::IFileSystem* previous = nullptr;
};

TEST_F(WriteBehind, LeavesTheBytesOfWritingEachPieceAtOnce)
{
    struct Case {
        const char* what;
        std::vector<CPiece> pieces;
        std::size_t buffers, runs;
        // An upper limit: joining more pieces than expected still passes.
        std::size_t mostWrites;
    };
    const Case cases[] = {
        {"one run of small pieces", {{0, 100}, {100, 2000}, {2100, 1}, {2101, 1995}}, 4, 8, 2},
        {"a run filling its buffer exactly", {{0, 2048}, {2048, 2048}, {4096, 10}}, 4, 8, 2},
        {"two runs interleaved, as a directory's files around a subdirectory's",
         {{0, 1000}, {50000, 300}, {1000, 1000}, {50300, 300}, {2000, 96}, {50600, 4}}, 4, 8, 2},
        {"pieces in no order at all", {{9000, 10}, {0, 10}, {4000, 10}, {10, 10}, {9010, 10}, {4010, 10}}, 2, 3, 6},
        {"a large piece between small ones of its run", {{0, 100}, {100, 10000}, {10100, 50}}, 4, 8, 3},
        {"a large piece alone", {{8192, 20000}}, 1, 2, 1},
        {"more runs than buffers", {{0, 10}, {1000, 10}, {2000, 10}, {3000, 10}, {10, 10}, {1010, 10}}, 2, 3, 6},
        {"a piece over bytes still held: the later bytes win", {{0, 3000}, {1000, 500}, {3000, 10}}, 4, 8, 3},
        {"a piece over bytes written already", {{0, 5000}, {100, 10}}, 4, 8, 2},
        {"an empty piece", {{0, 10}, {10, 0}, {10, 10}}, 4, 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases write the same bytes twice on purpose, such as {0, 3000} followed by {1000,
        // 500}.
        fs.failOverwrites = false;
        const std::size_t writes = WriteAll(c.pieces, c.buffers, c.runs);
        EXPECT_EQ(fs.Contents("/out"), Expected(c.pieces));
        EXPECT_LE(writes, c.mostWrites);
    }
}

// A build writes every byte once: so does the write-behind, however its runs are cut.
TEST_F(WriteBehind, WritesEveryByteOnce)
{
    fs.failOverwrites = true;
    std::vector<CPiece> pieces;
    // Piece 0 goes to offset 0, piece 1 to 1000000, piece 3 to 700. Three streams share two
    // buffers, and since 4096 is no multiple of 700, the sixth piece of a stream crosses the end
    // of a run.
    for (std::uint64_t i = 0; i < 200; ++i)  // three streams, as a directory and two of its subdirectories
        pieces.push_back({(i % 3) * 1000000 + (i / 3) * 700, 700});
    WriteAll(pieces, 2, 3);
    EXPECT_EQ(fs.Contents("/out"), Expected(pieces));
}

TEST_F(WriteBehind, AFailedWriteIsReportedByWriteOrFlush)
{
    fs.writeLimit = 6000;
    platform::CFileError error;
    {
        image::CWriteBehind behind(Open(), kRun, 4, 8);
        const std::vector<std::uint8_t> data(3001, 1);
        EXPECT_TRUE(behind.WriteAt(0, std::span(data).first(3000), error));  // held
        // Either call may report the error. If WriteAt does, Flush is skipped and the cause
        // checked next is still the one WriteAt set.
        EXPECT_FALSE(behind.WriteAt(3000, data, error) && behind.Flush(error));  // 1 byte too many
        EXPECT_EQ(error.cause, platform::FileErrorCause::DiskFull);
    }
    {
        image::CWriteBehind behind(Open(), kRun, 4, 8);
        const std::vector<std::uint8_t> data(10000, 1);
        EXPECT_FALSE(behind.WriteAt(0, data, error));  // large: written at once
        EXPECT_EQ(error.cause, platform::FileErrorCause::DiskFull);
    }
    {
        std::unique_ptr<platform::IFile> file = Open();
        image::CWriteBehind::Wrap(file);
        const std::vector<std::uint8_t> data(3001, 1);
        // Ends at offset 6001, one past the limit, yet succeeds because the bytes are merely held;
        // the failure surfaces in Unwrap.
        EXPECT_TRUE(file->WriteAt(3000, data, error));
        error = {};
        EXPECT_FALSE(image::CWriteBehind::Unwrap(file, error));
        EXPECT_EQ(error.cause, platform::FileErrorCause::DiskFull);
        EXPECT_FALSE(dynamic_cast<image::CWriteBehind*>(file.get()));  // given back all the same
    }
}

// Standing in for the image file, it shows every operation the bytes written so far: a byte read
// back and changed behind the writer's back stays changed.
TEST_F(WriteBehind, ReadsLengthsAndLaterWritesSeeWhatWasWritten)
{
    std::unique_ptr<platform::IFile> file = Open();
    platform::CFileError error;
    image::CWriteBehind::Wrap(file);
    const std::vector<std::uint8_t> data(1000, 7);
    ASSERT_TRUE(file->WriteAt(2000, data, error));
    std::uint64_t length = 0;
    // The length has to cover held bytes too: 2000 + 1000.
    ASSERT_TRUE(file->GetLength(length, error));
    EXPECT_EQ(length, 3000u);
    ASSERT_TRUE(file->WriteAt(3000, data, error));  // held again
    std::uint8_t byte = 0;
    std::size_t n = 0;
    ASSERT_TRUE(file->ReadAt(3500, {&byte, 1}, n, error));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(byte, 7);
    byte = 9;
    ASSERT_TRUE(file->WriteAt(3500, {&byte, 1}, error));
    // Continues the run after the changed byte; writing it out must not bring the old 7 back at
    // 3500.
    ASSERT_TRUE(file->WriteAt(4000, data, error));
    ASSERT_TRUE(image::CWriteBehind::Unwrap(file, error));
    // The first 2000 bytes were never written and read as zeros; three pieces of 1000 follow.
    std::vector<std::uint8_t> expected(5000, 0);
    std::fill(expected.begin() + 2000, expected.end(), 7);
    expected[3500] = 9;
    EXPECT_EQ(fs.Contents("/out"), expected);
    EXPECT_TRUE(file->Close(error));
}

}  // namespace
