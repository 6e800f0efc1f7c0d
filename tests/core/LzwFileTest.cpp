/*
 * Checks the compressed stream CLzwFile writes and reads, byte for byte where the format matters,
 * on an in-memory file system. The fixture swaps that file system in around each test, and its
 * Write helper runs a whole create, write and close cycle whose stored bytes the tests then
 * compare, alter or read back. Damage in the stream and errors of the file system are kept apart:
 * the first shows in Damaged(), the second in the CFileError.
 */
#include "core/LzwFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/MemoryFileSystem.h"

namespace {

using core::CLzwFile;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPath = "/p/a.xcd";

// "_ZintraX_QMQ_" with each byte XORed with 0x10, then 0.
const Bytes kTag = {0x4F, 0x4A, 0x79, 0x7E, 0x64, 0x62, 0x71, 0x48, 0x4F, 0x41, 0x5D, 0x41, 0x4F, 0x00};

class LzwFile : public testing::Test {
protected:
    void SetUp() override { previous = platform::SetFileSystem(&fs); }
    void TearDown() override { platform::SetFileSystem(previous); }

    // Writes data as one stream in pieces of the given size; false when any step failed.
    bool Write(const Bytes& data, std::size_t piece = SIZE_MAX, platform::CFileError* failure = nullptr)
    {
        CLzwFile file;
        platform::CFileError error;
        bool ok = file.Open(kPath, CLzwFile::Mode::Create, error);
        // With the default piece of SIZE_MAX the first step takes all the data and ends the loop;
        // empty data makes no write call. For 1000 bytes in pieces of 372 the calls carry 372, 372
        // and 256 bytes.
        for (std::size_t at = 0; ok && at < data.size(); at += piece)
            ok = file.WriteCompressed({data.data() + at, std::min(piece, data.size() - at)}, error);
        // Close stands before ok in the expression, so it runs even after a failed step.
        ok = file.Close(error) && ok;
        if (failure)
            *failure = error;
        return ok;
    }

    CMemoryFileSystem fs;
    platform::IFileSystem* previous = nullptr;
};

TEST_F(LzwFile, AbcIsTheHeaderAndFourBytesOfCodes)
{
    ASSERT_TRUE(Write({'a', 'b', 'c'}));
    Bytes expected = kTag;
    // After the tag come the format number 0x015E, the lengths 3 and 4 in little-endian order,
    // then nine-bit codes packed from the high bit: 0x30 0x98 begins with 001100001, which is 97
    // or 'a'. Three codes take 27 of the 32 bits; the last five, 10000, start the end code.
    expected.insert(expected.end(), {0x5E, 0x01, 3, 0, 0, 0, 4, 0, 0, 0, 0x30, 0x98, 0x8C, 0x70});
    EXPECT_EQ(fs.Contents(kPath), expected);

    CLzwFile file;
    platform::CFileError error;
    ASSERT_TRUE(file.Open(kPath, CLzwFile::Mode::Read, error));
    EXPECT_TRUE(file.CheckTag());
    EXPECT_EQ(file.UncompressedLength(), 3u);
    EXPECT_EQ(file.CompressedLength(), 4u);
    // Asking for more than the stream holds reads the end code from its written half.
    Bytes out(10);
    EXPECT_EQ(file.Read(out, error), 3u);
    EXPECT_FALSE(file.Damaged());
    EXPECT_FALSE(error);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(file.Close(error));
}

TEST_F(LzwFile, LongStreamReadsBackInAnyPieces)
{
    Bytes data;
    for (int i = 0; i < 300000; ++i)
        data.push_back(static_cast<std::uint8_t>(i % 251 == 0 ? i / 7 : i % 13));
    ASSERT_TRUE(Write(data, 372));
    const Bytes stored = fs.Contents(kPath);

    CLzwFile file;
    platform::CFileError error;
    ASSERT_TRUE(file.Open(kPath, CLzwFile::Mode::Read, error));
    EXPECT_EQ(file.UncompressedLength(), data.size());
    EXPECT_EQ(file.CompressedLength(), stored.size() - CLzwFile::kHeaderSize);
    Bytes back;
    Bytes piece(1000);
    // The sizes asked for run from 1 to 999, beginning 1, 2, 4, 8, so reads stop at many different
    // places in the stream and stay within the 1000-byte piece.
    for (std::size_t n; (n = file.Read({piece.data(), 1 + back.size() % 999}, error)) > 0;)
        back.insert(back.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(file.Damaged());
    EXPECT_TRUE(back == data);
}

struct CTagCase {
    const char* what;
    Bytes head;  // the file's first bytes; the rest is a valid "abc" stream
    bool tagged;
};

void PrintTo(const CTagCase& row, std::ostream* os)
{
    *os << row.what;
}

class LzwFileTag : public LzwFile, public testing::WithParamInterface<CTagCase> {};

TEST_P(LzwFileTag, IsTheTextBeforeTheFirstZeroByte)
{
    ASSERT_TRUE(Write({'a', 'b', 'c'}));
    Bytes bytes = fs.Contents(kPath);
    const Bytes& head = GetParam().head;
    std::copy(head.begin(), head.end(), bytes.begin());
    // A head shorter than 16 bytes becomes the whole file; a longer one leaves the lengths and
    // codes as written.
    if (head.size() < 16)
        bytes.resize(head.size());
    fs.SetContents(kPath, bytes);

    CLzwFile file;
    platform::CFileError error;
    ASSERT_TRUE(file.Open(kPath, CLzwFile::Mode::Read, error));
    EXPECT_EQ(file.CheckTag(), GetParam().tagged);
}

Bytes TagWith(std::size_t at, std::uint8_t value)
{
    Bytes head = kTag;
    head.insert(head.end(), {0x5E, 0x01});
    // Index 12 holds the tag's last character and 13 its closing zero, while 14 and 15 are the
    // format number, so the index decides whether the tag text changes.
    head[at] = value;
    return head;
}

INSTANTIATE_TEST_SUITE_P(Cases, LzwFileTag,
                         testing::Values(CTagCase{"ours", TagWith(14, 0x5E), true},
                                         CTagCase{"another format number", TagWith(14, 0x99), true},
                                         CTagCase{"no zero after the tag", TagWith(13, 0x41), false},
                                         CTagCase{"a changed letter", TagWith(3, 0x7F), false},
                                         CTagCase{"cut short", TagWith(12, 0), false},
                                         CTagCase{"plain text", {'_', 'Z', 'i', 'n', 't', 'r', 'a', 'X', '_', 'Q', 'M', 'Q', '_', 0, 0, 0}, false},
                                         CTagCase{"a file of five bytes", {0x4F, 0x4A, 0x79, 0x7E, 0x64}, false}));

TEST_F(LzwFile, ShortFileOpensWithNoLengthsAndReadsAsDamaged)
{
    // The length fields at offsets 16 and 20 are absent here. The open still succeeds, and the
    // lack of codes surfaces at the first Read.
    fs.SetContents(kPath, Bytes(kTag.begin(), kTag.end()));
    CLzwFile file;
    platform::CFileError error;
    ASSERT_TRUE(file.Open(kPath, CLzwFile::Mode::Read, error));
    EXPECT_EQ(file.UncompressedLength(), 0u);
    Bytes out(4);
    EXPECT_EQ(file.Read(out, error), 0u);
    EXPECT_TRUE(file.Damaged());
    EXPECT_FALSE(error);
}

TEST_F(LzwFile, FullDiskIsReportedWithThePath)
{
    // Noise: its stream is longer than the data, so every limit below is met while writing.
    Bytes data(300000);
    std::mt19937 random(5);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(random());
    // The limit 10 falls inside the 24-byte header, the other two among the codes.
    for (std::uint64_t limit : {10u, 30000u, 200000u}) {
        fs.writeLimit = limit;
        platform::CFileError error;
        EXPECT_FALSE(Write(data, 372, &error)) << limit;
        EXPECT_EQ(error.cause, platform::FileErrorCause::DiskFull) << limit;
        EXPECT_EQ(error.path, kPath);
    }
}

TEST_F(LzwFile, MissingFileFailsToOpen)
{
    CLzwFile file;
    platform::CFileError error;
    EXPECT_FALSE(file.Open("/nowhere.xcd", CLzwFile::Mode::Read, error));
    EXPECT_EQ(error.cause, platform::FileErrorCause::NotFound);
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
