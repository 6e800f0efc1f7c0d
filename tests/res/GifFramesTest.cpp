/*
 * Builds small GIF streams with giftest::MakeGif and checks how gif::SplitGif cuts them into
 * frames that each form a complete GIF. Split serves tests that expect success, SplitFailure those
 * that look only at the reason given. Tests that read single bytes rely on the layout MakeGif
 * writes: 13 bytes of header and screen data, then 12 bytes of global table if there is one, so
 * the first block starts at 25 or at 13. Damaged streams come from a table that feeds one
 * parameterized test.
 */
#include "res/gif/GifFrames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/res/GifBytes.h"

namespace {

using gif::GifFailure;
using giftest::CFrameSpec;
using giftest::CStreamSpec;
using Bytes = std::vector<std::uint8_t>;

// Ties three results together: success, the reason None and a non-empty frame list must come as
// one, so a failed split may leave no frames behind.
GifFailure SplitFailure(const Bytes& data)
{
    gif::CGifSplit split;
    GifFailure failure = GifFailure::None;
    const bool ok = gif::SplitGif(data, split, failure);
    EXPECT_EQ(ok, failure == GifFailure::None);
    EXPECT_EQ(ok, !split.frames.empty());
    return failure;
}

// A failed split is reported but does not stop the caller, so callers assert the frame count
// before they index into frames.
gif::CGifSplit Split(const Bytes& data)
{
    gif::CGifSplit split;
    GifFailure failure = GifFailure::None;
    EXPECT_TRUE(gif::SplitGif(data, split, failure)) << gif::FailureName(failure);
    return split;
}

Bytes Header(const Bytes& data, std::size_t bytes)
{
    return Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(bytes));
}

TEST(GifFrames, OneFrameIsTheWholeStreamMinusItsExtras)
{
    CStreamSpec spec;
    spec.frames = {{2, 2, 1, -1}};
    const Bytes data = giftest::MakeGif(spec);
    const gif::CGifSplit split = Split(data);
    EXPECT_EQ(split.screen.width, 2);
    EXPECT_EQ(split.screen.height, 2);
    EXPECT_TRUE(split.screen.hasGlobalTable);
    EXPECT_EQ(split.screen.globalTableBytes, 12u);
    ASSERT_EQ(split.frames.size(), 1u);
    // Nothing to drop from such a stream: the frame is the stream itself.
    EXPECT_EQ(split.frames[0].bytes, data);
    EXPECT_EQ(split.frames[0].delay, 0);
}

TEST(GifFrames, ThreeFramesEachStandAloneWithItsDelay)
{
    CStreamSpec spec = giftest::ThreeFrames();
    spec.comment = true;
    const Bytes data = giftest::MakeGif(spec);
    const gif::CGifSplit split = Split(data);
    ASSERT_EQ(split.frames.size(), 3u);
    const std::vector<int> delays{10, 0, 25};
    for (std::size_t i = 0; i < 3; ++i) {
        const gif::CGifFrame& frame = split.frames[i];
        EXPECT_EQ(frame.delay, delays[i]);
        // header and global table, then the frame's own control block and image, then the trailer
        EXPECT_EQ(Header(frame.bytes, 25), Header(data, 25));
        // The control block takes the 8 bytes 25 to 32, so the image descriptor follows at 33.
        EXPECT_EQ(frame.bytes[25], 0x21);
        EXPECT_EQ(frame.bytes[26], 0xF9);
        EXPECT_EQ(frame.bytes[33], 0x2C);
        EXPECT_EQ(frame.bytes.back(), 0x3B);
        // the loop block and the comments stay behind
        EXPECT_EQ(std::string(frame.bytes.begin(), frame.bytes.end()).find("NETSCAPE"), std::string::npos);
        EXPECT_EQ(std::string(frame.bytes.begin(), frame.bytes.end()).find("hi!"), std::string::npos);
        // Splitting a frame again must give one frame with the same bytes, which shows that the
        // output is a full GIF with nothing left to drop.
        const gif::CGifSplit again = Split(frame.bytes);
        ASSERT_EQ(again.frames.size(), 1u);
        EXPECT_EQ(again.frames[0].bytes, frame.bytes);
    }
}

TEST(GifFrames, ControlBlockBelongsToTheNextImageOnly)
{
    CStreamSpec spec;
    spec.frames = {{2, 2, 1, 7}, {2, 2, 2, -1}};
    const gif::CGifSplit split = Split(giftest::MakeGif(spec));
    ASSERT_EQ(split.frames.size(), 2u);
    EXPECT_EQ(split.frames[0].delay, 7);
    EXPECT_EQ(split.frames[1].delay, 0);
    // With no control block of its own, the second frame has its descriptor directly after the
    // global table, at 25; a block carried over from the first frame would put 0x21 there.
    EXPECT_EQ(split.frames[1].bytes[25], 0x2C);
}

TEST(GifFrames, LocalTableAndPlaceTravelWithTheFrame)
{
    CStreamSpec spec;
    spec.width = 8;
    spec.height = 8;
    spec.globalTable = false;
    spec.frames = {{3, 2, 1, -1, true, 4, 5}};
    const gif::CGifSplit split = Split(giftest::MakeGif(spec));
    ASSERT_EQ(split.frames.size(), 1u);
    const gif::CGifFrame& frame = split.frames[0];
    EXPECT_FALSE(split.screen.hasGlobalTable);
    EXPECT_EQ(frame.left, 4);
    EXPECT_EQ(frame.top, 5);
    EXPECT_EQ(frame.width, 3);
    EXPECT_EQ(frame.height, 2);
    // descriptor at 13, its local table right behind it
    EXPECT_EQ(frame.bytes[13], 0x2C);
    // The descriptor is 10 bytes long, so its packed byte is at 13 + 9 = 22 and the local table
    // starts at 23. The first entry is black, so byte 26 opens the second, white one.
    EXPECT_EQ(frame.bytes[22], 0x81);
    EXPECT_EQ(frame.bytes[26], 255);
}

TEST(GifFrames, ControlBlockInAnOldStreamMakesTheFrameNewer)
{
    CStreamSpec spec;
    spec.signature = "GIF87a";
    spec.frames = {{2, 2, 1, 5}, {2, 2, 1, -1}};
    const gif::CGifSplit split = Split(giftest::MakeGif(spec));
    ASSERT_EQ(split.frames.size(), 2u);
    // Control blocks belong to GIF89a, so the frame that has one gets the newer signature; the
    // frame without one keeps the signature of the stream.
    EXPECT_EQ(std::string(split.frames[0].bytes.begin(), split.frames[0].bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(std::string(split.frames[1].bytes.begin(), split.frames[1].bytes.begin() + 6), "GIF87a");
}

TEST(GifFrames, MissingTrailerAfterACompleteImageIsAccepted)
{
    CStreamSpec spec = giftest::ThreeFrames();
    spec.trailer = false;
    EXPECT_EQ(Split(giftest::MakeGif(spec)).frames.size(), 3u);
}

struct CBadCase {
    const char* name;
    Bytes data;
    GifFailure expected;
};

Bytes Patched(CStreamSpec spec, std::size_t at, std::uint8_t value)
{
    Bytes data = giftest::MakeGif(spec);
    data.at(at) = value;
    return data;
}

CStreamSpec OneFrame(std::uint16_t screenWidth = 2, std::uint16_t screenHeight = 2, CFrameSpec frame = {})
{
    CStreamSpec spec;
    spec.width = screenWidth;
    spec.height = screenHeight;
    spec.frames = {frame};
    return spec;
}

// Each row pairs a damaged or oversized stream with the reason it must give. "extension cut" keeps
// 30 bytes: 25 up to the end of the global table, 3 that open the loop block and 2 of its 11 name
// bytes. "image data cut" drops the trailer, the terminator and 2 of the last frame's 3 data
// bytes.
std::vector<CBadCase> BadCases()
{
    const Bytes good = giftest::MakeGif(giftest::ThreeFrames());
    Bytes manyFrames = Header(giftest::MakeGif(OneFrame()), 25);
    const Bytes image = [] {
        // A 1 x 1 stream without its first 25 bytes and its trailer leaves one bare image block,
        // which can be repeated after a single header.
        const Bytes one = giftest::MakeGif(OneFrame(1, 1, {1, 1, 1, -1}));
        return Bytes(one.begin() + 25, one.end() - 1);
    }();
    // The <= adds kMaxFrames + 1 images, one more than the limit.
    for (std::size_t i = 0; i <= gif::kMaxFrames; ++i)
        manyFrames.insert(manyFrames.end(), image.begin(), image.end());
    // descriptor of the only frame at 25: left, top, width, height, packed; code size at 35
    return {
        {"empty", {}, GifFailure::NotGif},
        {"short signature", {'G', 'I', 'F', '8'}, GifFailure::NotGif},
        {"unknown version", Patched(giftest::ThreeFrames(), 4, '8'), GifFailure::NotGif},
        {"not a gif", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0}, GifFailure::NotGif},
        {"header cut", Header(good, 10), GifFailure::Truncated},
        {"global table cut", Header(good, 20), GifFailure::Truncated},
        {"no image", Header(good, 25), GifFailure::NoImage},
        {"trailer only", [&] { Bytes b = Header(good, 25); b.push_back(0x3B); return b; }(), GifFailure::NoImage},
        {"image data cut", Header(good, good.size() - 4), GifFailure::Truncated},
        {"extension cut", Header(good, 30), GifFailure::Truncated},
        {"unknown block", Patched(OneFrame(), 25, 0x99), GifFailure::BadBlock},
        {"zero width image", Patched(OneFrame(), 30, 0), GifFailure::BadBlock},
        {"code size 0", Patched(OneFrame(), 35, 0), GifFailure::BadBlock},
        {"code size 12", Patched(OneFrame(), 35, 12), GifFailure::BadBlock},
        {"huge screen", giftest::MakeGif(OneFrame(65535, 65535)), GifFailure::TooLarge},
        {"huge image", [] {
             Bytes b = giftest::MakeGif(OneFrame());
             b[30] = b[31] = b[32] = b[33] = 0xFF;  // 65535 x 65535
             return b;
         }(), GifFailure::TooLarge},
        {"too many frames", manyFrames, GifFailure::TooLarge},
    };
}

class GifFramesBad : public testing::TestWithParam<CBadCase> {};

TEST_P(GifFramesBad, FailsWithItsReason)
{
    const GifFailure failure = SplitFailure(GetParam().data);
    EXPECT_EQ(failure, GetParam().expected) << gif::FailureName(failure);
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterized case, so
// "code size 12" becomes "code_size_12". The names must stay distinct after this change.
std::string CaseName(const testing::TestParamInfo<CBadCase>& row)
{
    std::string name = row.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, GifFramesBad, testing::ValuesIn(BadCases()), CaseName);

TEST(GifFrames, LargestAllowedScreenSplits)
{
    // 4096 x 4096 is 16777216 pixels and passes; one more column goes over the limit. The frame
    // itself stays 2 x 2, so it is the screen size that decides.
    EXPECT_EQ(SplitFailure(giftest::MakeGif(OneFrame(4096, 4096))), GifFailure::None);
    EXPECT_EQ(SplitFailure(giftest::MakeGif(OneFrame(4097, 4096))), GifFailure::TooLarge);
}

TEST(GifFrames, EveryCutOfAStreamFailsOrKeepsWholeFrames)
{
    // The data is copied for each length so that the sanitizers see a read past the cut.
    const Bytes good = giftest::MakeGif(giftest::ThreeFrames());
    // The full length is left out, so each cut lacks at least the trailer. Frames from a
    // successful split must still end in 0x3B, which the splitter therefore has to add itself.
    for (std::size_t length = 0; length < good.size(); ++length) {
        const Bytes cut = Header(good, length);
        gif::CGifSplit split;
        GifFailure failure = GifFailure::None;
        if (gif::SplitGif(cut, split, failure)) {
            EXPECT_LE(split.frames.size(), 3u) << length;
            for (const gif::CGifFrame& frame : split.frames)
                EXPECT_EQ(frame.bytes.back(), 0x3B) << length;
        } else {
            EXPECT_NE(failure, GifFailure::None);
            EXPECT_TRUE(split.frames.empty());
        }
    }
}

}  // namespace
