/*
 * Turns a list of frames into one GIF byte array in two passes, because the shared colour table
 * has to be complete before the first index can be written. The first pass counts the opaque
 * colours of the frames, ReducePalette brings them down to at most 255, and the second pass maps
 * each pixel to an index and appends the frame's compressed data. Palette position p is stored as
 * index p + 1, so that 0 stays free for transparency; Nearest and the copy into the colour table
 * must agree on that shift. CompressLzw keeps nothing between calls, so each frame starts with an
 * empty code table.
 */
#include "res/ui/tools/GifWriter.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace drawimages {
namespace {

constexpr int kMinCodeSize = 8;
// Codes 0 to 255 stand for the indices themselves, 256 clears the table and 257 ends the stream,
// so the first code a string can get is 258.
constexpr int kClearCode = 1 << kMinCodeSize;
constexpr int kEndCode = kClearCode + 1;
constexpr int kMaxCodeBits = 12;
// The table is cleared one entry short of 4096, as most encoders do, so no decoder ever has to
// take a 13-bit step.
constexpr int kLastCode = (1 << kMaxCodeBits) - 1;
constexpr std::uint8_t kTransparentIndex = 0;

// Packs codes of varying width into bytes, lowest bit first. Fewer than 8 bits are pending between
// calls, so a 12-bit code makes at most 19 and fits the 32-bit buffer.
class CBitWriter {
public:
    void Put(int code, int bits)
    {
        // The new code goes above the bits still waiting. Code 256 at 9 bits gives the byte 0x00
        // and leaves a single 1 bit; 257 at 9 bits then gives 0x03 and leaves 2 bits holding the
        // value 2.
        pending |= std::uint32_t(code) << pendingBits;
        pendingBits += bits;
        while (pendingBits >= 8) {
            out.append(char(pending & 0xFF));
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    // The last partial byte is filled up with zero bits. The bytes stay in out, so one writer
    // serves one stream.
    QByteArray Finish()
    {
        if (pendingBits > 0)
            out.append(char(pending & 0xFF));
        pending = 0;
        pendingBits = 0;
        return out;
    }

private:
    QByteArray out;
    std::uint32_t pending = 0;
    int pendingBits = 0;
};

struct CColourCount {
    QRgb colour;
    int count;
};

int Channel(QRgb c, int channel)
{
    return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
}

// Median cut over the colours in use, weighted by how often each occurs.
std::vector<QRgb> ReducePalette(const QHash<QRgb, int>& histogram, std::size_t limit)
{
    std::vector<CColourCount> colours;
    colours.reserve(std::size_t(histogram.size()));
    for (auto it = histogram.cbegin(); it != histogram.cend(); ++it)
        colours.push_back({it.key(), it.value()});
    // A QHash has no fixed order, so sorting by colour is what makes the palette the same from run
    // to run.
    std::sort(colours.begin(), colours.end(), [](const CColourCount& a, const CColourCount& b) { return a.colour < b.colour; });
    if (colours.size() <= limit) {
        std::vector<QRgb> palette;
        for (const CColourCount& c : colours)
            palette.push_back(c.colour);
        return palette;
    }
    using Box = std::pair<std::size_t, std::size_t>;  // [first, last) in colours
    std::vector<Box> boxes{{0, colours.size()}};
    // Returns the largest spread of the box over red, green and blue and stores that channel; on a
    // tie the earlier channel wins.
    auto widest = [&](const Box& box, int* channelOut) {
        int best = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int low = 255, high = 0;
            for (std::size_t i = box.first; i < box.second; ++i) {
                low = std::min(low, Channel(colours[i].colour, ch));
                high = std::max(high, Channel(colours[i].colour, ch));
            }
            if (high - low > best) {
                best = high - low;
                *channelOut = ch;
            }
        }
        return best;
    };
    // Each round splits the box with the widest channel spread, so the number of boxes grows by
    // one until it reaches the limit. Boxes of a single colour cannot be split and are passed
    // over.
    while (boxes.size() < limit) {
        std::size_t pick = boxes.size();
        int pickRange = 0, pickChannel = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].second - boxes[b].first < 2)
                continue;
            int channel = 0;
            const int range = widest(boxes[b], &channel);
            if (range > pickRange) {
                pick = b;
                pickRange = range;
                pickChannel = channel;
            }
        }
        if (pick == boxes.size())
            break;
        const Box box = boxes[pick];
        std::sort(colours.begin() + std::ptrdiff_t(box.first), colours.begin() + std::ptrdiff_t(box.second),
                  [pickChannel](const CColourCount& a, const CColourCount& b) {
                      return Channel(a.colour, pickChannel) < Channel(b.colour, pickChannel);
                  });
        long long total = 0;
        for (std::size_t i = box.first; i < box.second; ++i)
            total += colours[i].count;
        long long running = 0;
        std::size_t split = box.first + 1;
        // Cuts where the pixel count reaches half, but stops before the last colour so that
        // neither part is empty. Counts 5, 1, 1, 1 split after the first colour; counts 1, 1, 1, 9
        // split before the last.
        for (std::size_t i = box.first; i + 1 < box.second; ++i) {
            running += colours[i].count;
            split = i + 1;
            if (2 * running >= total)
                break;
        }
        boxes[pick] = {box.first, split};
        boxes.push_back({split, box.second});
    }
    std::vector<QRgb> palette;
    for (const Box& box : boxes) {
        long long r = 0, g = 0, b = 0, n = 0;
        for (std::size_t i = box.first; i < box.second; ++i) {
            r += qRed(colours[i].colour) * (long long)colours[i].count;
            g += qGreen(colours[i].colour) * (long long)colours[i].count;
            b += qBlue(colours[i].colour) * (long long)colours[i].count;
            n += colours[i].count;
        }
        // The mean is weighted by pixel count, and adding n / 2 rounds it to the nearest value:
        // red 10 three times and red 20 once give (50 + 2) / 4 = 13. Boxes are never empty, so n
        // is not zero.
        palette.push_back(qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n)));
    }
    return palette;
}

std::uint8_t Nearest(const std::vector<QRgb>& palette, QRgb colour)
{
    std::size_t best = 0;
    // Above any possible distance: the weights add up to 9, and 9 * 255 * 255 is 585225.
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(colour);
        const int dg = qGreen(palette[i]) - qGreen(colour);
        const int db = qBlue(palette[i]) - qBlue(colour);
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return std::uint8_t(best + 1);  // index 0 is the transparent colour
}

// Both passes of EncodeGif must use this same test, so that the colours looked up in the second
// are those counted in the first. Alpha 128 is already opaque.
bool IsTransparent(QRgb pixel)
{
    return qAlpha(pixel) < 128;
}

// Low byte first; only the lower 16 bits are kept, so sizes and delays have to lie within 0 to
// 65535.
void PutLe16(QByteArray& out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// A length byte holds at most 255, so longer data is cut: 300 bytes become blocks of 255 and 45.
// The closing zero length is written even for empty data, as it tells the reader where the image
// ends.
void PutSubBlocks(QByteArray& out, const QByteArray& data)
{
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const qsizetype n = std::min<qsizetype>(255, data.size() - at);
        out.append(char(n));
        out.append(data.mid(at, n));
    }
    out.append(char(0));
}

}  // namespace

// Greedy LZW: prefix is the code of the longest known string so far, and a code is written only
// when the next index no longer extends it. The indices 5, 5, 5, 5 give clear, 5, 258, 5, end,
// where 258 is the string 5, 5.
QByteArray CompressLzw(const QByteArray& indices)
{
    CBitWriter bits;
    // Code of the string (prefix code, next index); -1 where there is none yet.
    std::vector<std::int16_t> table(std::size_t(1 << kMaxCodeBits) * 256, -1);
    int codeBits = kMinCodeSize + 1;
    int nextCode = kEndCode + 1;
    // The width changes only after the code is written. The 255th code after a clear still takes 9
    // bits; nextCode is then 512, so the following one takes 10.
    auto put = [&](int code) {
        bits.Put(code, codeBits);
        // The decoder learns each string one code later than we do, so the width grows once the
        // code about to be assigned no longer fits.
        if (nextCode >= (1 << codeBits) && codeBits < kMaxCodeBits)
            ++codeBits;
    };
    auto reset = [&] {
        std::fill(table.begin(), table.end(), std::int16_t(-1));
        codeBits = kMinCodeSize + 1;
        nextCode = kEndCode + 1;
    };
    bits.Put(kClearCode, codeBits);
    if (indices.isEmpty()) {
        bits.Put(kEndCode, codeBits);
        return bits.Finish();
    }
    int prefix = std::uint8_t(indices[0]);
    for (qsizetype i = 1; i < indices.size(); ++i) {
        const int next = std::uint8_t(indices[i]);
        const std::size_t key = std::size_t(prefix) * 256 + std::size_t(next);
        if (table[key] >= 0) {
            prefix = table[key];
            continue;
        }
        put(prefix);
        if (nextCode < kLastCode) {
            table[key] = std::int16_t(nextCode++);
        } else {
            // The clear code must go out at the current width, before reset returns to 9 bits,
            // since the reader changes its width only after seeing it. The pending index is not
            // lost: it becomes the new prefix.
            bits.Put(kClearCode, codeBits);
            reset();
        }
        prefix = next;
    }
    put(prefix);
    bits.Put(kEndCode, codeBits);
    return bits.Finish();
}

QByteArray EncodeGif(const QList<CGifFrame>& frames)
{
    if (frames.isEmpty())
        return {};
    const int width = frames.front().image.width();
    const int height = frames.front().image.height();
    QList<QImage> images;
    QHash<QRgb, int> histogram;
    for (const CGifFrame& frame : frames) {
        QImage image = frame.image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (!IsTransparent(pixel))
                    ++histogram[pixel | 0xFF000000u];
            }
        images.append(std::move(image));
    }
    const std::vector<QRgb> palette = ReducePalette(histogram, 255);

    QByteArray out("GIF89a");
    PutLe16(out, width);
    PutLe16(out, height);
    out.append(char(0xF7));  // global table of 256 entries, 8 bits of colour resolution
    out.append(char(kTransparentIndex));
    out.append(char(0));
    std::array<QRgb, 256> table{};
    // Entry 0 stays zero for the transparent index; at most 255 colours follow, which just fills
    // the table.
    std::copy(palette.begin(), palette.end(), table.begin() + 1);
    for (QRgb c : table) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append("\x21\xFF\x0B", 3);
    out.append("NETSCAPE2.0");
    out.append("\x03\x01", 2);
    PutLe16(out, 0);  // loop for ever
    out.append(char(0));

    // Shared by all frames, so the search through the palette runs once for each distinct colour.
    QHash<QRgb, std::uint8_t> mapped;
    for (qsizetype f = 0; f < images.size(); ++f) {
        const QImage& image = images[f];
        QByteArray indices;
        indices.reserve(width * height);
        bool anyTransparent = false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (IsTransparent(pixel)) {
                    anyTransparent = true;
                    indices.append(char(kTransparentIndex));
                    continue;
                }
                const QRgb opaque = pixel | 0xFF000000u;
                auto it = mapped.find(opaque);
                if (it == mapped.end())
                    it = mapped.insert(opaque, Nearest(palette, opaque));
                indices.append(char(it.value()));
            }
        // Graphic control: restore to the background after each frame, so transparent pixels
        // never show the frame before.
        out.append("\x21\xF9\x04", 3);
        // Bits 2 to 4 hold disposal method 2 and bit 0 says whether the transparent index counts:
        // 9 for a frame with transparent pixels, 8 for one without.
        out.append(char((2 << 2) | (anyTransparent ? 1 : 0)));
        PutLe16(out, frames[f].delay);
        out.append(char(kTransparentIndex));
        out.append(char(0));
        out.append(char(0x2C));
        PutLe16(out, 0);
        PutLe16(out, 0);
        PutLe16(out, width);
        PutLe16(out, height);
        out.append(char(0));
        out.append(char(kMinCodeSize));
        PutSubBlocks(out, CompressLzw(indices));
    }
    out.append(char(0x3B));
    return out;
}

}  // namespace drawimages
