#include "core/LzwCoder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using core::CLzwCoder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kEnd = 256, kWiden = 257, kReset = 258;

Bytes Of(std::string_view text)
{
    return {text.begin(), text.end()};
}

Bytes Compress(const Bytes& source)
{
    CLzwCoder coder;
    Bytes out(CLzwCoder::MaxCompressedSize(source.size()));
    out.resize(coder.Compress(source, out));
    return out;
}

// Expands stream into exactly n bytes; fails the test when the coder reports damage.
Bytes Expand(const Bytes& stream, std::size_t n)
{
    CLzwCoder coder;
    Bytes out(n);
    std::size_t produced = 0;
    EXPECT_TRUE(coder.Expand(stream, out, produced));
    out.resize(produced);
    return out;
}

// The code stream read as the format describes it, independently of the coder: codes most
// significant bit first, 9 bits wide at first and after each reset code, one bit wider after each
// width code. A last code cut short by the end of the stream is completed with zero bits.
struct CCode {
    std::uint32_t code;
    int width;
};

std::vector<CCode> ParseCodes(const Bytes& stream)
{
    std::vector<CCode> codes;
    const std::size_t totalBits = stream.size() * 8;
    std::size_t bit = 0;
    int width = 9;
    while (bit < totalBits) {
        std::uint32_t code = 0;
        for (int i = 0; i < width; ++i, ++bit) {
            const unsigned value = bit < totalBits ? (stream[bit / 8] >> (7 - bit % 8)) & 1 : 0;
            code = code << 1 | value;
        }
        codes.push_back({code, width});
        if (code == kEnd)
            break;
        if (code == kWiden)
            ++width;
        if (code == kReset)
            width = 9;
    }
    return codes;
}

// Packs codes the same way, for streams that no encoder would write; a last partial byte is kept.
Bytes PackCodes(const std::vector<std::uint32_t>& codes)
{
    Bytes out;
    std::uint64_t buffer = 0;
    int bits = 0;
    int width = 9;
    for (std::uint32_t code : codes) {
        buffer = buffer << width | code;
        bits += width;
        while (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
        }
        if (code == kWiden)
            ++width;
        if (code == kReset)
            width = 9;
    }
    if (bits > 0)
        out.push_back(static_cast<std::uint8_t>(buffer << (8 - bits)));
    return out;
}

std::vector<std::uint32_t> CodeValues(const std::vector<CCode>& codes)
{
    std::vector<std::uint32_t> values;
    for (const auto& c : codes)
        values.push_back(c.code);
    return values;
}

Bytes RandomBytes(std::size_t n, unsigned seed, unsigned alphabet = 256)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned> pick(0, alphabet - 1);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(pick(random));
    return out;
}

// Long runs, short repeats and noise: strings of every length, and codes defined while in use.
Bytes MixedBytes(std::size_t n)
{
    Bytes out;
    std::mt19937 random(7);
    while (out.size() < n) {
        switch (random() % 3) {
        case 0:
            out.insert(out.end(), random() % 3000, static_cast<std::uint8_t>(random()));
            break;
        case 1: {
            const std::string word = "项目" + std::to_string(random() % 50);
            for (int i = random() % 20; i >= 0; --i)
                out.insert(out.end(), word.begin(), word.end());
            break;
        }
        default:
            for (int i = random() % 200; i >= 0; --i)
                out.push_back(static_cast<std::uint8_t>(random()));
        }
    }
    out.resize(n);
    return out;
}

// Records are mostly zero padding between short texts.
Bytes ZeroHeavyBytes(std::size_t n)
{
    Bytes out;
    std::mt19937 random(11);
    while (out.size() < n) {
        out.insert(out.end(), random() % 400, std::uint8_t{0});
        for (int i = random() % 12; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>('a' + random() % 4));
    }
    out.resize(n);
    return out;
}

// The codes of LZW done the plain way, with an ordered map as the dictionary.
std::vector<std::uint32_t> ReferenceCodes(const Bytes& input)
{
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint32_t> dictionary;
    std::uint32_t next = 259, limit = 511;
    std::vector<std::uint32_t> codes;
    std::uint32_t prefix = input[0];
    for (std::size_t i = 1; i < input.size(); ++i) {
        const auto found = dictionary.find({prefix, input[i]});
        if (found != dictionary.end()) {
            prefix = found->second;
            continue;
        }
        dictionary[{prefix, input[i]}] = next++;
        codes.push_back(prefix);
        prefix = input[i];
        if (next > 32767) {
            codes.push_back(kReset);
            dictionary.clear();
            next = 259, limit = 511;
        } else if (next > limit) {
            codes.push_back(kWiden);
            limit = limit * 2 + 1;
        }
    }
    codes.push_back(prefix);
    codes.push_back(kEnd);
    return codes;
}

TEST(LzwCoder, AbcIsFourBytesWithTheEndCodeCutShort)
{
    // 0x61, 0x62, 0x63, 256 at 9 bits = 36 bits; the last 4 (zero) bits are not written.
    EXPECT_EQ(Compress(Of("abc")), (Bytes{0x30, 0x98, 0x8C, 0x70}));
    EXPECT_EQ(Expand({0x30, 0x98, 0x8C, 0x70}, 3), Of("abc"));
}

struct CKnownStream {
    const char* input;
    std::vector<std::uint32_t> codes;
};

void PrintTo(const CKnownStream& row, std::ostream* os)
{
    *os << '"' << row.input << '"';
}

class LzwKnownStreams : public testing::TestWithParam<CKnownStream> {};

TEST_P(LzwKnownStreams, EmitTheCodesOfTheDictionary)
{
    const auto& [input, codes] = GetParam();
    const Bytes stream = Compress(Of(input));
    EXPECT_EQ(CodeValues(ParseCodes(stream)), codes);
    EXPECT_EQ(Expand(stream, std::string_view(input).size()), Of(input));
}

// 259 is the first string code; "aaaa" and "aaa" use it while it is being defined.
INSTANTIATE_TEST_SUITE_P(Small, LzwKnownStreams,
                         testing::Values(CKnownStream{"ab", {0x61, 0x62, kEnd}},
                                         CKnownStream{"abab", {0x61, 0x62, 259, kEnd}},
                                         CKnownStream{"aaa", {0x61, 259, kEnd}},
                                         CKnownStream{"aaaa", {0x61, 259, 0x61, kEnd}},
                                         CKnownStream{"abcabcabc", {0x61, 0x62, 0x63, 259, 261, 260, kEnd}}));

// The width grows when the next code passes 511, 1023, ... 16383, and the dictionary is reset
// instead once it passes 32767: counted in codes written since the last reset, after the 253rd,
// 765th, 1789th, 3837th, 7933rd and 16125th a width code follows, after the 32509th a reset code.
TEST(LzwCoder, WidensAndResetsWhereTheCodeCountSays)
{
    const std::vector<std::size_t> widenAfter = {253, 765, 1789, 3837, 7933, 16125};
    for (const Bytes& input : {RandomBytes(120000, 1), MixedBytes(3000000)}) {
        const Bytes stream = Compress(input);
        const auto codes = ParseCodes(stream);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back().code, kEnd);

        std::size_t written = 0, resets = 0, totalBits = 0;
        std::vector<std::size_t> widened;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const auto [code, width] = codes[i];
            totalBits += width;
            if (code == kWiden) {
                widened.push_back(written);
                continue;
            }
            if (code == kReset) {
                EXPECT_EQ(written, 32509u);
                EXPECT_EQ(widened, widenAfter);
                written = 0, widened.clear(), ++resets;
                continue;
            }
            if (code == kEnd)
                break;
            // The first code after a reset is a byte; later ones name a string defined before
            // (or, the largest possible, the one being defined by this very code).
            ASSERT_LE(code, written == 0 ? 255u : 258u + written) << "code " << i;
            ++written;
        }
        EXPECT_GE(resets, 2u);
        EXPECT_EQ(stream.size(), totalBits / 8);  // only whole bytes are written
        EXPECT_EQ(Expand(stream, input.size()), input);
    }
}

TEST(LzwCoder, CodesAreThoseOfThePlainAlgorithm)
{
    for (const Bytes& input : {ZeroHeavyBytes(2000000), MixedBytes(500000), RandomBytes(50000, 9, 3)}) {
        const Bytes stream = Compress(input);
        EXPECT_TRUE(CodeValues(ParseCodes(stream)) == ReferenceCodes(input));
        EXPECT_TRUE(Expand(stream, input.size()) == input);
    }
}

TEST(LzwCoder, StaysWithinTheWorstCase)
{
    for (std::size_t n : {2u, 3u, 100u, 70000u}) {
        const Bytes input = RandomBytes(n, static_cast<unsigned>(n));
        const Bytes stream = Compress(input);
        EXPECT_GT(stream.size(), 0u);
        EXPECT_LE(stream.size(), CLzwCoder::MaxCompressedSize(n));
        EXPECT_EQ(Expand(stream, n), input);
    }
    CLzwCoder coder;
    Bytes small(CLzwCoder::MaxCompressedSize(100) - 1);
    EXPECT_EQ(coder.Compress(RandomBytes(100, 3), small), 0u);
}

TEST(LzwCoder, ExpandStopsAtTheEndCodeOrWhenFull)
{
    const Bytes stream = Compress(Of("hello, hello, hello"));
    CLzwCoder coder;
    Bytes out(100);
    std::size_t produced = 0;
    ASSERT_TRUE(coder.Expand(stream, out, produced));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced)), Of("hello, hello, hello"));
    Bytes five(5);
    ASSERT_TRUE(coder.Expand(stream, five, produced));
    EXPECT_EQ(produced, 5u);
    EXPECT_EQ(five, Of("hello"));
}

// A channel that hands out its input in pieces of a chosen size, as a file read at a boundary would.
class CPiecewiseChannel : public core::ILzwChannel {
public:
    CPiecewiseChannel(const Bytes& input, std::size_t pieceSize) : data(input), piece(pieceSize) {}
    bool Put(std::span<const std::uint8_t> bytes) override
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool Get(std::span<std::uint8_t> buffer, std::size_t& got) override
    {
        got = std::min({buffer.size(), piece, data.size() - taken});
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(taken), got, buffer.begin());
        taken += got;
        return true;
    }
    Bytes data;

private:
    std::size_t piece;
    std::size_t taken = 0;
};

TEST(LzwCoder, DecodingResumesInsideAString)
{
    // Long runs make strings of hundreds of bytes, so small reads stop inside them.
    const Bytes input = MixedBytes(120000);
    const Bytes stream = Compress(input);
    for (std::size_t readSize : {1u, 7u, 372u, 4093u, 40000u}) {
        for (std::size_t pieceSize : {1u, 32768u}) {
            CPiecewiseChannel channel(stream, pieceSize);
            CLzwCoder coder;
            coder.StartDecoding(channel);
            Bytes out;
            Bytes buffer(readSize);
            while (out.size() < input.size()) {
                const std::size_t n = coder.Decode({buffer.data(), std::min(readSize, input.size() - out.size())});
                ASSERT_GT(n, 0u) << "read size " << readSize;
                out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
            }
            EXPECT_TRUE(out == input) << "read size " << readSize << ", piece " << pieceSize;
            EXPECT_EQ(coder.Decode(buffer), 0u);
            EXPECT_EQ(coder.Status(), core::LzwStatus::End);
        }
    }
}

TEST(LzwCoder, StreamSplitAcrossEncodeCallsIsOneStream)
{
    const Bytes input = MixedBytes(100000);
    CPiecewiseChannel sink({}, 0);
    CLzwCoder coder;
    coder.StartEncoding(sink);
    for (std::size_t at = 0; at < input.size(); at += 373)
        ASSERT_TRUE(coder.Encode({input.data() + at, std::min<std::size_t>(373, input.size() - at)}));
    ASSERT_TRUE(coder.FinishEncoding());
    EXPECT_EQ(coder.UncompressedCount(), input.size());
    EXPECT_EQ(coder.CompressedCount(), sink.data.size());
    EXPECT_EQ(sink.data, Compress(input));
}

std::vector<std::uint32_t> WithoutReset()
{
    // 'a' again and again, widening on time but never resetting: the dictionary would overflow.
    std::vector<std::uint32_t> codes;
    for (std::size_t written = 1; written <= 32600; ++written) {
        codes.push_back(0x61);
        for (std::size_t w : {253u, 765u, 1789u, 3837u, 7933u, 16125u})
            if (written == w)
                codes.push_back(kWiden);
    }
    codes.push_back(kEnd);
    return codes;
}

struct CDamagedStream {
    const char* what;
    Bytes stream;
    std::size_t producedBefore;  // the bytes that come out before the damage is found
};
constexpr std::size_t kAny = SIZE_MAX;

void PrintTo(const CDamagedStream& row, std::ostream* os)
{
    *os << row.what;
}

class LzwDamagedStreams : public testing::TestWithParam<CDamagedStream> {};

TEST_P(LzwDamagedStreams, AreRefusedWithoutReadingBeyondThem)
{
    const Bytes& stream = GetParam().stream;
    // An exactly sized copy, so that reading past it is caught by the address sanitizer.
    auto exact = std::make_unique<std::uint8_t[]>(stream.size() + 1);
    std::copy(stream.begin(), stream.end(), exact.get());
    CLzwCoder coder;
    Bytes out(1 << 20);
    std::size_t produced = 0;
    EXPECT_FALSE(coder.Expand({exact.get(), stream.size()}, out, produced));
    if (GetParam().producedBefore != kAny) {
        EXPECT_EQ(produced, GetParam().producedBefore);
    }
}

Bytes Truncated(std::size_t keep)
{
    Bytes stream = Compress(MixedBytes(50000));
    stream.resize(keep);
    return stream;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LzwDamagedStreams,
    testing::Values(CDamagedStream{"empty", {}, 0},
                    CDamagedStream{"one byte", {0x30}, 0},
                    CDamagedStream{"truncated", Truncated(1000), kAny},
                    CDamagedStream{"code above the next code", PackCodes({0x61, 260, kEnd}), 1},
                    CDamagedStream{"string code first", PackCodes({259, kEnd}), 0},
                    CDamagedStream{"string code first after a reset", PackCodes({0x61, kReset, 259, kEnd}), 1},
                    CDamagedStream{"width above 15 bits",
                                   PackCodes({0x61, kWiden, kWiden, kWiden, kWiden, kWiden, kWiden, kWiden, 0x61, kEnd}), 1},
                    // 32510 codes fill the dictionary up to code 32767; the next would go beyond.
                    CDamagedStream{"no reset before the dictionary is full", PackCodes(WithoutReset()), 32510},
                    CDamagedStream{"end cut short to a nonzero code", {0x30, 0x98, 0x8C, 0x71}, 3}),
    [](const testing::TestParamInfo<CDamagedStream>& row) {
        std::string name = row.param.what;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(LzwCoder, WideningToFifteenBitsAndResettingByHandDecode)
{
    // Six width codes reach 15 bits; a reset goes back to 9 and a new dictionary.
    const Bytes stream = PackCodes({0x61, kWiden, kWiden, kWiden, kWiden, kWiden, kWiden, 259, 0x62, kReset, 0x63, 259, kEnd});
    EXPECT_EQ(Expand(stream, 100), Of("aaabccc"));
}

}  // namespace
