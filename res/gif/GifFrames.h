#pragma once
// Cuts a GIF stream into stand-alone one-frame GIFs, one for each image of the stream, so that a
// picture loader that only reads the first image of a file can show every frame of an animation.
// Each cut-out frame is the stream's header and global colour table, the graphic control block
// that belonged to the image (its delay and transparency), the image itself with its local colour
// table and compressed data, and a trailer.
//
// The input comes from outside the program: every length is checked against what is left, the
// sizes are capped, and a malformed stream is a failure with its reason, never a read past the end.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gif {

// An image (logical screen or frame) larger than this many pixels is refused: its decoded form
// would not fit any window anyway, and a hostile header must not make the decoder allocate it.
inline constexpr std::uint64_t kMaxPixels = 4096u * 4096u;
// More frames than this is refused.
inline constexpr std::size_t kMaxFrames = 4096;

// The logical screen descriptor and what follows from it.
struct CGifScreen {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool hasGlobalTable = false;
    std::size_t globalTableBytes = 0;  // 3 * 2^(n + 1) for the size field n; 0 without a table
    std::uint8_t background = 0;       // index of the background colour in the global table
};

struct CGifFrame {
    std::vector<std::uint8_t> bytes;  // a complete GIF file holding this image alone
    std::uint16_t delay = 0;          // hundredths of a second; 0 when the stream names none
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

struct CGifSplit {
    CGifScreen screen;
    std::vector<CGifFrame> frames;  // in stream order; never empty after a successful split
};

enum class GifFailure {
    None,
    NotGif,     // the data does not begin with "GIF87a" or "GIF89a"
    Truncated,  // the data ends inside a header, block or table
    BadBlock,   // an unknown block, a malformed image descriptor or compressed data
    TooLarge,   // a screen or image above kMaxPixels, or more than kMaxFrames images
    NoImage,    // a well-formed stream without a single image
};

// Splits data into its frames. On failure, split is left empty and failure says why. A stream
// that ends after a complete image without its trailer is accepted: many writers leave it out.
[[nodiscard]] bool SplitGif(std::span<const std::uint8_t> data, CGifSplit& split, GifFailure& failure);
[[nodiscard]] bool SplitGif(std::span<const std::uint8_t> data, CGifSplit& split);

// A short English name of failure for diagnostics and test output ("truncated").
const char* FailureName(GifFailure failure);

}  // namespace gif
