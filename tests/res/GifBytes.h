#pragma once
// Small GIF streams made on the spot for the tests. The pixel data is real LZW: each pixel goes out
// as a literal code, with a clear code before every second one so that the code width never grows
// past its first value; any decoder reads that back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace giftest {

struct CFrameSpec {
    std::uint16_t width = 2;
    std::uint16_t height = 2;
    std::uint8_t colour = 1;     // every pixel of the frame
    int delay = -1;              // hundredths of a second; -1: no graphic control block
    bool localTable = false;     // a 4-entry local colour table (colour 0 then 1 white)
    std::uint16_t left = 0;
    std::uint16_t top = 0;
};

struct CStreamSpec {
    std::string signature = "GIF89a";
    std::uint16_t width = 2;
    std::uint16_t height = 2;
    bool globalTable = true;      // 4 entries: black, red, green, blue
    std::uint8_t background = 0;
    bool loopBlock = false;       // an application extension before the first frame
    bool comment = false;         // a comment extension between the frames
    bool trailer = true;
    std::vector<CFrameSpec> frames;
};

inline void PutLe16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The image data of a frame with 2-bit colours: minimum code size, sub-blocks, terminator.
inline std::vector<std::uint8_t> LzwPixels(std::size_t pixels, std::uint8_t colour)
{
    constexpr unsigned kClear = 4;
    constexpr unsigned kEnd = 5;
    constexpr unsigned kWidth = 3;
    std::vector<unsigned> codes;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            codes.push_back(kClear);
        codes.push_back(colour & 3u);
    }
    codes.push_back(kEnd);
    std::vector<std::uint8_t> packed;
    unsigned long accumulator = 0;
    unsigned bits = 0;
    for (unsigned code : codes) {
        accumulator |= static_cast<unsigned long>(code) << bits;
        bits += kWidth;
        while (bits >= 8) {
            packed.push_back(static_cast<std::uint8_t>(accumulator & 0xFF));
            accumulator >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        packed.push_back(static_cast<std::uint8_t>(accumulator & 0xFF));
    std::vector<std::uint8_t> out{2};
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                   packed.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    out.push_back(0);
    return out;
}

inline const std::vector<std::uint8_t>& Palette()
{
    static const std::vector<std::uint8_t> colours{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    return colours;
}

inline std::vector<std::uint8_t> MakeGif(const CStreamSpec& spec)
{
    std::vector<std::uint8_t> out(spec.signature.begin(), spec.signature.end());
    PutLe16(out, spec.width);
    PutLe16(out, spec.height);
    out.push_back(spec.globalTable ? 0x81 : 0x00);  // table of 2^(1+1) entries
    out.push_back(spec.background);
    out.push_back(0);
    if (spec.globalTable)
        out.insert(out.end(), Palette().begin(), Palette().end());
    if (spec.loopBlock) {
        const std::string name = "NETSCAPE2.0";
        out.insert(out.end(), {0x21, 0xFF, 11});
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), {3, 1, 0, 0, 0});
    }
    bool first = true;
    for (const CFrameSpec& frame : spec.frames) {
        if (spec.comment && !first)
            out.insert(out.end(), {0x21, 0xFE, 3, 'h', 'i', '!', 0});
        first = false;
        if (frame.delay >= 0) {
            out.insert(out.end(), {0x21, 0xF9, 4, 0});
            PutLe16(out, static_cast<std::uint16_t>(frame.delay));
            out.insert(out.end(), {0, 0});
        }
        out.push_back(0x2C);
        PutLe16(out, frame.left);
        PutLe16(out, frame.top);
        PutLe16(out, frame.width);
        PutLe16(out, frame.height);
        out.push_back(frame.localTable ? 0x81 : 0x00);
        if (frame.localTable)
            out.insert(out.end(), {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0});
        const auto pixels = LzwPixels(std::size_t{frame.width} * frame.height, frame.colour);
        out.insert(out.end(), pixels.begin(), pixels.end());
    }
    if (spec.trailer)
        out.push_back(0x3B);
    return out;
}

// Three 2 x 2 frames in red, green and blue, shown for 10, 0 (the default) and 25 hundredths.
inline CStreamSpec ThreeFrames()
{
    CStreamSpec spec;
    spec.loopBlock = true;
    spec.frames = {{2, 2, 1, 10}, {2, 2, 2, 0}, {2, 2, 3, 25}};
    return spec;
}

}  // namespace giftest
