#include "res/gif/GifFrames.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace gif {

namespace {

constexpr std::size_t kSignatureBytes = 6;
constexpr std::size_t kHeaderBytes = 13;  // signature and logical screen descriptor
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint8_t kTableFlag = 0x80;
// LZW codes never grow past 12 bits, so the initial code size (one less than the first code
// width) is at most 11.
constexpr std::uint8_t kMaxMinimumCodeSize = 11;

std::uint16_t GetLe16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::size_t ColourTableBytes(std::uint8_t packed)
{
    return (packed & kTableFlag) != 0 ? 3u << ((packed & 0x07) + 1) : 0;
}

// Reads forward through the stream; every read states how many bytes it needs first.
class CCursor {
public:
    explicit CCursor(std::span<const std::uint8_t> bytes) : data(bytes) {}

    std::size_t Position() const { return position; }
    bool AtEnd() const { return position == data.size(); }
    bool Has(std::size_t count) const { return count <= data.size() - position; }

    bool Byte(std::uint8_t& value)
    {
        if (!Has(1))
            return false;
        value = data[position++];
        return true;
    }
    bool Take(std::size_t count, std::span<const std::uint8_t>& out)
    {
        if (!Has(count))
            return false;
        out = data.subspan(position, count);
        position += count;
        return true;
    }
    bool Skip(std::size_t count)
    {
        if (!Has(count))
            return false;
        position += count;
        return true;
    }
    // A chain of data sub-blocks: each a length byte and that many bytes, ended by a zero length.
    bool SkipSubBlocks()
    {
        for (;;) {
            std::uint8_t length = 0;
            if (!Byte(length))
                return false;
            if (length == 0)
                return true;
            if (!Skip(length))
                return false;
        }
    }
    std::span<const std::uint8_t> Since(std::size_t start) const
    {
        return data.subspan(start, position - start);
    }

private:
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

struct CGraphicControl {
    std::span<const std::uint8_t> bytes;  // the whole extension, introducer to terminator
    std::uint16_t delay = 0;
};

// The stream from the introducer of an extension on (the introducer already read at start).
GifFailure ReadExtension(CCursor& cursor, std::size_t start, std::optional<CGraphicControl>& control)
{
    std::uint8_t label = 0;
    if (!cursor.Byte(label))
        return GifFailure::Truncated;
    if (label != kGraphicControl)
        return cursor.SkipSubBlocks() ? GifFailure::None : GifFailure::Truncated;
    // packed fields, delay (two bytes), transparent index
    std::uint8_t length = 0;
    if (!cursor.Byte(length))
        return GifFailure::Truncated;
    std::span<const std::uint8_t> body;
    if (!cursor.Take(length, body))
        return GifFailure::Truncated;
    if (length != 0 && !cursor.SkipSubBlocks())
        return GifFailure::Truncated;
    // A control block of another size than its fixed four bytes is ignored rather than copied
    // into the frame, where the decoder would stumble over it.
    if (length == 4)
        control = CGraphicControl{cursor.Since(start), GetLe16(body, 1)};
    else
        control.reset();
    return GifFailure::None;
}

GifFailure ReadImage(CCursor& cursor, std::size_t start, std::span<const std::uint8_t> header,
                     std::span<const std::uint8_t> globalTable, const std::optional<CGraphicControl>& control,
                     CGifFrame& frame)
{
    std::span<const std::uint8_t> descriptor;  // left, top, width, height, packed fields
    if (!cursor.Take(9, descriptor))
        return GifFailure::Truncated;
    frame.left = GetLe16(descriptor, 0);
    frame.top = GetLe16(descriptor, 2);
    frame.width = GetLe16(descriptor, 4);
    frame.height = GetLe16(descriptor, 6);
    if (frame.width == 0 || frame.height == 0)
        return GifFailure::BadBlock;
    if (std::uint64_t{frame.width} * frame.height > kMaxPixels)
        return GifFailure::TooLarge;
    if (!cursor.Skip(ColourTableBytes(descriptor[8])))
        return GifFailure::Truncated;
    std::uint8_t minimumCodeSize = 0;
    if (!cursor.Byte(minimumCodeSize))
        return GifFailure::Truncated;
    if (minimumCodeSize == 0 || minimumCodeSize > kMaxMinimumCodeSize)
        return GifFailure::BadBlock;
    if (!cursor.SkipSubBlocks())
        return GifFailure::Truncated;
    const std::span<const std::uint8_t> image = cursor.Since(start);

    auto& out = frame.bytes;
    out.reserve(header.size() + globalTable.size() + (control ? control->bytes.size() : 0) + image.size() + 1);
    out.assign(header.begin(), header.end());
    // The graphic control block only exists from version 89a on; a frame that carries one says so,
    // whatever the stream's own header claimed.
    if (control)
        std::copy_n("89a", 3, out.begin() + 3);
    out.insert(out.end(), globalTable.begin(), globalTable.end());
    if (control) {
        out.insert(out.end(), control->bytes.begin(), control->bytes.end());
        frame.delay = control->delay;
    }
    out.insert(out.end(), image.begin(), image.end());
    out.push_back(kTrailer);
    return GifFailure::None;
}

GifFailure Split(std::span<const std::uint8_t> data, CGifSplit& split)
{
    if (data.size() < kSignatureBytes)
        return GifFailure::NotGif;
    const std::string_view signature(reinterpret_cast<const char*>(data.data()), kSignatureBytes);
    if (signature != "GIF87a" && signature != "GIF89a")
        return GifFailure::NotGif;
    CCursor cursor(data);
    std::span<const std::uint8_t> header;
    if (!cursor.Take(kHeaderBytes, header))
        return GifFailure::Truncated;
    CGifScreen& screen = split.screen;
    screen.width = GetLe16(header, 6);
    screen.height = GetLe16(header, 8);
    screen.hasGlobalTable = (header[10] & kTableFlag) != 0;
    screen.globalTableBytes = ColourTableBytes(header[10]);
    screen.background = header[11];
    if (std::uint64_t{screen.width} * screen.height > kMaxPixels)
        return GifFailure::TooLarge;
    std::span<const std::uint8_t> globalTable;
    if (!cursor.Take(screen.globalTableBytes, globalTable))
        return GifFailure::Truncated;

    // A graphic control block belongs to the next image only.
    std::optional<CGraphicControl> control;
    for (;;) {
        if (cursor.AtEnd())
            break;
        const std::size_t start = cursor.Position();
        std::uint8_t introducer = 0;
        (void)cursor.Byte(introducer);
        if (introducer == kTrailer)
            break;
        if (introducer == kExtension) {
            if (const GifFailure failure = ReadExtension(cursor, start, control); failure != GifFailure::None)
                return failure;
        } else if (introducer == kImage) {
            if (split.frames.size() == kMaxFrames)
                return GifFailure::TooLarge;
            CGifFrame frame;
            if (const GifFailure failure = ReadImage(cursor, start, header, globalTable, control, frame);
                failure != GifFailure::None)
                return failure;
            split.frames.push_back(std::move(frame));
            control.reset();
        } else {
            return GifFailure::BadBlock;
        }
    }
    return split.frames.empty() ? GifFailure::NoImage : GifFailure::None;
}

}  // namespace

bool SplitGif(std::span<const std::uint8_t> data, CGifSplit& split, GifFailure& failure)
{
    split = {};
    failure = Split(data, split);
    if (failure == GifFailure::None)
        return true;
    split = {};
    return false;
}

bool SplitGif(std::span<const std::uint8_t> data, CGifSplit& split)
{
    GifFailure failure = GifFailure::None;
    return SplitGif(data, split, failure);
}

const char* FailureName(GifFailure failure)
{
    switch (failure) {
    case GifFailure::None:
        return "none";
    case GifFailure::NotGif:
        return "not a GIF";
    case GifFailure::Truncated:
        return "truncated";
    case GifFailure::BadBlock:
        return "bad block";
    case GifFailure::TooLarge:
        return "too large";
    case GifFailure::NoImage:
        return "no image";
    }
    return "unknown";
}

}  // namespace gif
