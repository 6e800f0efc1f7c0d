/*
 * Checks the in-memory file system that tests can install in place of the real one: its contents,
 * its write counters, and the settings that make writes, overwrites and opens fail. The fixture
 * holds one instance for each test and calls it directly, without installing it. Contents and
 * counters belong to the file system and not to an open file, so they can be read after the file
 * is closed. The setting for overwrites also acts on files that are already open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/MemoryFileSystem.h"

using namespace platform;

namespace {

// Copies the text into a vector that owns its bytes. Zero bytes inside survive if the caller gives
// a length, as with std::string("abc\0\0de", 7).
std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

class MemoryFileSystem : public testing::Test {
protected:
    std::unique_ptr<IFile> Create(const std::string& path)
    {
        CFileError error;
        auto file = fs.Open(path, OpenMode::Create, error);
        EXPECT_TRUE(file);
        return file;
    }

    // Passes the result on without judging it, because several tests expect the write to fail.
    bool Write(IFile& file, std::uint64_t offset, std::string_view text, CFileError& error)
    {
        const auto bytes = Bytes(text);
        return file.WriteAt(offset, bytes, error);
    }

    CMemoryFileSystem fs;
};

TEST_F(MemoryFileSystem, WrittenBytesOutliveTheFileAndCountersAddUp)
{
    auto file = Create("out.iso");
    CFileError error;
    ASSERT_TRUE(Write(*file, 0, "abc", error));
    ASSERT_TRUE(Write(*file, 5, "de", error));
    ASSERT_TRUE(file->Close(error));
    EXPECT_EQ(fs.Contents("out.iso"), Bytes(std::string("abc\0\0de", 7)));
    EXPECT_EQ(fs.writeCount, 2u);
    // Counts bytes handed over, 3 + 2 = 5, although the file is 7 long: the gap at 3 and 4 is
    // filled with zeros but not counted.
    EXPECT_EQ(fs.bytesWritten, 5u);
    EXPECT_FALSE(Write(*file, 0, "x", error));  // closed

    fs.SetContents("source.txt", Bytes("0123456789"));
    auto reader = fs.Open("source.txt", OpenMode::Read, error);
    ASSERT_TRUE(reader);
    std::vector<std::uint8_t> buffer(8);
    std::size_t got = 0;
    // Only 10 - 6 = 4 bytes are left, so half the buffer is filled and the read still succeeds.
    ASSERT_TRUE(reader->ReadAt(6, buffer, got, error));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 4), Bytes("6789"));
    EXPECT_FALSE(Write(*reader, 0, "x", error));  // opened for reading only
}

TEST_F(MemoryFileSystem, WriteLimitFailsWritesPastItWithDiskFull)
{
    // The limit applies to where a write ends and not to the total written: 6 + 4 = 10 passes,
    // while 8 + 3 = 11 fails although only 4 bytes have been written so far.
    fs.writeLimit = 10;
    auto file = Create("out.iso");
    CFileError error;
    EXPECT_TRUE(Write(*file, 6, "1234", error));  // ends exactly at the limit
    EXPECT_FALSE(Write(*file, 8, "abc", error));
    EXPECT_EQ(error.cause, FileErrorCause::DiskFull);
    EXPECT_EQ(error.path, "out.iso");
    EXPECT_EQ(fs.Contents("out.iso").size(), 10u);  // the failed write left nothing behind
    EXPECT_EQ(fs.writeCount, 1u);
}

TEST_F(MemoryFileSystem, OverwritesFailWhenAsked)
{
    fs.failOverwrites = true;
    auto file = Create("out.iso");
    struct Step {
        std::uint64_t offset;
        std::string_view text;
        bool succeeds;
    };
    // The steps build on each other, with ranges that include their start but not their end. After
    // the fourth, everything in [0, 30) is written. The last step touches 33, the final byte of
    // tail, and 34, which is new; one shared byte is enough to refuse the whole write.
    const Step steps[] = {
        {10, "0123456789", true},   // [10, 20)
        {0, "0123456789", true},    // [0, 10), touching but not overlapping
        {25, "abcde", true},        // [25, 30)
        {20, "abcde", true},        // fills the gap exactly
        {29, "z", false},           // last byte written
        {5, "z", false},            // inside
        {30, "", true},             // nothing written, nothing touched
        {30, "tail", true},
        {33, "xy", false},          // straddles the end of a written range
    };
    for (const auto& [offset, text, succeeds] : steps) {
        CFileError error;
        EXPECT_EQ(Write(*file, offset, text, error), succeeds) << "write at " << offset;
        if (!succeeds) {
            EXPECT_EQ(error.cause, FileErrorCause::Generic);
        }
    }
    // Creating the file again starts a new record of written bytes.
    file = Create("out.iso");
    CFileError error;
    EXPECT_TRUE(Write(*file, 0, "again", error));

    // Bytes written while overwrites were allowed count once the knob is set.
    fs.failOverwrites = false;
    auto other = Create("other.iso");
    ASSERT_TRUE(Write(*other, 10, "0123456789", error));
    // Overlaps the first write, which is allowed while the setting is off, and leaves [0, 30)
    // written. Byte 25 was covered by this second write alone, so refusing it later shows that the
    // record grew; byte 30 lies just outside and passes.
    ASSERT_TRUE(Write(*other, 0, std::string(30, 'x'), error));
    fs.failOverwrites = true;
    EXPECT_FALSE(Write(*other, 25, "z", error));
    EXPECT_TRUE(Write(*other, 30, "z", error));
}

TEST_F(MemoryFileSystem, OpenFailuresAndExclusiveHolds)
{
    fs.SetContents("a.iso", Bytes("x"));
    CFileError error;
    EXPECT_FALSE(fs.Open("missing.iso", OpenMode::Read, error));
    EXPECT_EQ(error.cause, FileErrorCause::NotFound);

    fs.FailOpen("a.iso", FileErrorCause::AccessDenied);
    EXPECT_FALSE(fs.Open("a.iso", OpenMode::Read, error));
    EXPECT_EQ(error.cause, FileErrorCause::AccessDenied);
    EXPECT_EQ(error.path, "a.iso");
    // Setting None takes the planned failure away again, which the opens below rely on.
    fs.FailOpen("a.iso", FileErrorCause::None);

    auto holder = fs.Open("a.iso", OpenMode::ReadWriteExclusive, error);
    ASSERT_TRUE(holder);
    EXPECT_FALSE(fs.Open("a.iso", OpenMode::ReadWriteExclusive, error));
    EXPECT_EQ(error.cause, FileErrorCause::SharingViolation);
    EXPECT_TRUE(fs.Open("a.iso", OpenMode::Read, error));
    ASSERT_TRUE(holder->Close(error));
    // Closing releases the hold, even though holder still points to the closed file.
    EXPECT_TRUE(fs.Open("a.iso", OpenMode::ReadWriteExclusive, error));
}

TEST_F(MemoryFileSystem, TemporaryRenameAndDelete)
{
    fs.SetContents("out.iso", Bytes("old"));
    CFileError error;
    std::string tempPath;
    auto temp = fs.CreateTemporaryBeside("out.iso", tempPath, error);
    ASSERT_TRUE(temp);
    // The name can be foretold here, the target with .tmp1 added, whereas the real file system
    // puts random characters in it.
    EXPECT_EQ(tempPath, "out.iso.tmp1");
    EXPECT_EQ(fs.Contents("out.iso"), Bytes("old"));
    ASSERT_TRUE(Write(*temp, 0, "new", error));

    ASSERT_TRUE(fs.Rename(tempPath, "out.iso", error));
    EXPECT_FALSE(fs.Exists(tempPath));
    EXPECT_EQ(fs.Contents("out.iso"), Bytes("new"));
    // The file stayed open across the rename. Offset 3 is just behind "new", so the mark is added
    // to what is now out.iso.
    ASSERT_TRUE(Write(*temp, 3, "!", error));  // the open file follows its bytes
    EXPECT_EQ(fs.Contents("out.iso"), Bytes("new!"));

    // The first rename moved this name away, so nothing is left to rename, and the target must
    // survive the failed attempt for the delete that follows.
    EXPECT_FALSE(fs.Rename(tempPath, "out.iso", error));
    EXPECT_EQ(error.cause, FileErrorCause::NotFound);
    ASSERT_TRUE(fs.Delete("out.iso", error));
    EXPECT_FALSE(fs.Exists("out.iso"));
    EXPECT_FALSE(fs.Delete("out.iso", error));
}

}  // namespace
