/*
 * Packs bytes into a stream of codes of growing width and unpacks it again, passing the code bytes
 * to or from a channel through a staging buffer. Encoding is StartEncoding, Encode as often as
 * needed, then FinishEncoding, which sends the string still held in prefix; decoding is
 * StartDecoding, then Decode until status is no longer Ok. Both sides number new strings alike, so
 * the dictionary itself is not sent, and width and reset codes keep them in step. The two
 * directions share the staging and bit buffers, nextCode and status, so one object handles one
 * stream at a time.
 */
#include "core/LzwCoder.h"

#include <algorithm>
#include <cstring>

namespace core {

namespace {

constexpr std::size_t kCodeCount = CLzwCoder::kLastCode + 1;
constexpr std::uint64_t kNoCode = CLzwCoder::kEndCode;  // the link of a string's first chunk

// A decoder's entry for a string: see CLzwCoder::chunkOf.
constexpr std::uint64_t Chunk(std::uint64_t length, std::uint64_t link, std::uint32_t bytes)
{
    // The length lies from bit 48 up, the link in bits 32 to 47 and up to four bytes below, the
    // string's latest byte lowest.
    return length << 48 | link << 32 | bytes;
}

// A code stream held in memory: Put appends to a fixed destination, Get takes from a fixed source.
class CMemoryChannel final : public ILzwChannel {
public:
    CMemoryChannel(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination)
        : in(source), out(destination)
    {
    }

    bool Put(std::span<const std::uint8_t> data) override
    {
        // outUsed never passes out.size(), so this subtraction cannot wrap. Data that does not fit
        // is refused whole.
        if (data.size() > out.size() - outUsed)
            return false;
        if (!data.empty())
            std::memcpy(out.data() + outUsed, data.data(), data.size());
        outUsed += data.size();
        return true;
    }

    bool Get(std::span<std::uint8_t> buffer, std::size_t& got) override
    {
        got = std::min(buffer.size(), in.size() - inUsed);
        if (got != 0)
            std::memcpy(buffer.data(), in.data() + inUsed, got);
        inUsed += got;
        return true;
    }

private:
    std::span<const std::uint8_t> in;
    std::span<std::uint8_t> out;
    std::size_t inUsed = 0;
    std::size_t outUsed = 0;
};

}  // namespace

CLzwCoder::CLzwCoder()
    : hash(new CHashEntry[kDictionarySize]),
      zeroChild(new std::uint16_t[kCodeCount]),
      zeroRun(new std::uint16_t[kCodeCount]),
      chunkOf(new std::uint64_t[kCodeCount]),
      firstByteOf(new std::uint8_t[kCodeCount]),
      stack(new std::uint8_t[kDecodeStackSize]),
      staging(new std::uint8_t[kStagingSize])
{
    // Only the one-byte strings are set up here. They outlast resets and new streams, as Decode
    // adds its entries from kFirstStringCode upwards.
    for (std::uint32_t b = 0; b <= 0xFF; ++b) {
        chunkOf[b] = Chunk(1, kNoCode, b);
        firstByteOf[b] = static_cast<std::uint8_t>(b);
    }
}

CLzwCoder::~CLzwCoder() = default;

// ---- Encoding ------------------------------------------------------------------------------

void CLzwCoder::StartEncoding(ILzwChannel& to)
{
    channel = &to;
    status = LzwStatus::Ok;
    started = false;
    prefix = 0;
    uncompressedCount = 0;
    compressedCount = 0;
    stagingFill = 0;
    bitBuffer = 0;
    bitCount = 0;
}

void CLzwCoder::InitEncoderDictionary()
{
    for (std::size_t i = 0; i < kDictionarySize; ++i)
        hash[i].code = -1;
    std::fill_n(zeroChild.get(), kCodeCount, std::uint16_t{0});
    // zeroRun[k] is the code of a string of k + 1 zeros; a single zero is its own code, 0. In
    // zeroChild, 0 means that no longer string is known.
    zeroRun[0] = 0;
    zeroRunLength = 1;
    nextCode = kFirstStringCode;
    width = kFirstWidth;
    widthLimit = 511;
}

bool CLzwCoder::FlushStaging()
{
    if (status != LzwStatus::Ok)
        return false;
    if (stagingFill != 0 && !channel->Put({staging.get(), stagingFill})) {
        status = LzwStatus::ChannelError;
        return false;
    }
    compressedCount += stagingFill;
    stagingFill = 0;
    return true;
}

void CLzwCoder::Emit(std::uint32_t code)
{
    // Codes go out high bit first. With width 9 and no bits pending, code 0x101 writes the byte
    // 0x80 and leaves one bit, a 1, for the next call.
    bitBuffer = bitBuffer << width | code;
    bitCount += width;
    while (bitCount >= 8) {
        bitCount -= 8;
        staging[stagingFill++] = static_cast<std::uint8_t>(bitBuffer >> bitCount);
        if (stagingFill == kStagingSize)
            FlushStaging();  // a failure stays in status; later bytes are dropped with it
        if (status != LzwStatus::Ok)
            stagingFill = 0;
    }
}

bool CLzwCoder::Encode(std::span<const std::uint8_t> data)
{
    if (status != LzwStatus::Ok)
        return false;
    if (data.empty())
        return true;
    uncompressedCount += data.size();
    std::size_t i = 0;
    if (!started) {
        started = true;
        InitEncoderDictionary();
        prefix = data[0];
        i = 1;
    }
    CHashEntry* const table = hash.get();
    std::uint16_t* const zeros = zeroChild.get();
    const std::uint16_t* const run = zeroRun.get();
    constexpr std::int32_t kSize = static_cast<std::int32_t>(kDictionarySize);
    std::uint32_t p = prefix;
    for (const std::size_t n = data.size(); i < n; ++i) {
        const std::uint32_t c = data[i];
        if (c == 0 && p == 0 && zeroRunLength > 1) {
            // From one zero, as many more as follow (up to the longest run known) make one string.
            const std::size_t most = std::min<std::size_t>(zeroRunLength - 1, n - i);
            std::size_t k = 1;
            while (k < most && data[i + k] == 0)
                ++k;
            // With runs of up to four zeros known, most is at most 3. If two more zeros follow the
            // one in p, k is 2, run[2] stands for three zeros, and i moves on to the second of
            // them, the loop's own step doing the rest.
            p = run[k];
            i += k - 1;
            continue;
        }
        if (c == 0 && zeros[p] != 0) {
            p = zeros[p];
            continue;
        }
        const std::uint32_t key = p << 8 | c;
        std::int32_t index = static_cast<std::int32_t>(c << 7 ^ p);
        // From slot 0 the step would be kSize, which leads back to slot 0, hence 1. The probing
        // ends at the key or at a free slot (code below 0), so the table must never be full.
        const std::int32_t step = index == 0 ? 1 : kSize - index;
        while (table[index].code >= 0 && table[index].key != key) {
            index -= step;
            if (index < 0)
                index += kSize;
        }
        if (table[index].code >= 0) {
            p = static_cast<std::uint32_t>(table[index].code);
            continue;
        }
        table[index] = {static_cast<std::int32_t>(nextCode), key};
        if (c == 0) {
            zeros[p] = static_cast<std::uint16_t>(nextCode);
            // Only a string that extends the longest known run of zeros lengthens the list, which
            // keeps zeroRun without gaps.
            if (p == zeroRun[zeroRunLength - 1])
                zeroRun[zeroRunLength++] = static_cast<std::uint16_t>(nextCode);
        }
        ++nextCode;
        // p is older than the string just added and still fits the present width, so it is sent
        // before any change of width.
        Emit(p);
        p = c;
        if (nextCode > kLastCode) {
            // Searching a nearly full table would get slow; starting afresh also lets the codes
            // follow a change in the data.
            Emit(kResetCode);
            InitEncoderDictionary();
        } else if (nextCode > widthLimit) {
            // Sent in the old width, as the reader widens only after reading it. When nextCode
            // reaches 512, codes of nine bits no longer suffice and the limit moves from 511 to
            // 1023.
            Emit(kWidthCode);
            ++width;
            widthLimit = widthLimit * 2 + 1;
        }
        if (status != LzwStatus::Ok) {
            prefix = p;
            return false;
        }
    }
    prefix = p;
    return status == LzwStatus::Ok;
}

bool CLzwCoder::FinishEncoding()
{
    if (status != LzwStatus::Ok)
        return false;
    if (started)
        Emit(prefix);
    Emit(kEndCode);
    // The bits of a last, partly filled byte are not written: they hold only the low bits of the
    // end code, which are zero, and the reader stops at the end code.
    bitCount = 0;
    return FlushStaging();
}

// ---- Decoding ------------------------------------------------------------------------------

void CLzwCoder::StartDecoding(ILzwChannel& from)
{
    channel = &from;
    status = LzwStatus::Ok;
    stagingFill = stagingPos = 0;
    stackFill = stackPos = 0;
    bitBuffer = 0;
    bitCount = 0;
    inputEnded = false;
    decodeState = DecodeState::Start;
    previousCode = 0;
    nextCode = kFirstStringCode;
    width = kFirstWidth;
    widthLimit = 511;
}

bool CLzwCoder::FillStaging()
{
    std::size_t got = 0;
    if (!channel->Get({staging.get(), kStagingSize}, got)) {
        status = LzwStatus::ChannelError;
        return false;
    }
    // Both failures return false, but the end of input leaves status at Ok, so that ReadCode can
    // still use the bits it holds.
    if (got == 0) {
        inputEnded = true;
        return false;
    }
    stagingFill = got;
    stagingPos = 0;
    return true;
}

bool CLzwCoder::ReadCode(std::uint32_t& code)
{
    const std::uint32_t mask = (1u << width) - 1;
    while (bitCount < width) {
        if (stagingPos == stagingFill && (inputEnded || !FillStaging()))
            break;
        bitBuffer = bitBuffer << 8 | staging[stagingPos++];
        bitCount += 8;
    }
    if (bitCount >= width) {
        bitCount -= width;
        code = static_cast<std::uint32_t>(bitBuffer >> bitCount) & mask;
        return true;
    }
    if (status != LzwStatus::Ok)
        return false;
    // The writer leaves out the last byte of the end code when it is not full; those bits are 0.
    if (bitCount > 0) {
        code = static_cast<std::uint32_t>(bitBuffer << (width - bitCount)) & mask;
        bitCount = 0;
        // Bits filled up with zeros are accepted as the end code only; any other value means that
        // the input was cut short.
        if (code == kEndCode)
            return true;
    }
    status = LzwStatus::Damaged;
    return false;
}

std::size_t CLzwCoder::Fail(LzwStatus why, std::size_t produced)
{
    status = why;
    return produced;
}

namespace {

// Writes the string of chunk backwards so that it ends just before end.
inline void WriteString(const std::uint64_t* chunks, std::uint64_t chunk, std::uint8_t* end)
{
    for (;;) {
        const auto length = static_cast<std::uint32_t>(chunk >> 48);
        // The first chunk links are full and only the newest may be partial: a string of 6 gives 2
        // bytes here, then follows the link to a chunk of length 4, which gives 4 and ends the
        // walk.
        const std::uint32_t count = ((length - 1) & 3) + 1;
        const auto bytes = static_cast<std::uint32_t>(chunk);
        end -= count;
        for (std::uint32_t i = 0; i < count; ++i)
            end[i] = static_cast<std::uint8_t>(bytes >> 8 * (count - 1 - i));
        if (length == count)
            return;
        chunk = chunks[static_cast<std::uint16_t>(chunk >> 32)];
    }
}

}  // namespace

std::size_t CLzwCoder::Decode(std::span<std::uint8_t> buffer)
{
    if (status != LzwStatus::Ok)
        return 0;
    std::uint8_t* const out = buffer.data();
    const std::size_t n = buffer.size();
    std::size_t produced = 0;
    auto drainStack = [&] {
        const std::size_t take = std::min(stackFill - stackPos, n - produced);
        std::memcpy(out + produced, stack.get() + stackPos, take);
        stackPos += take, produced += take;
    };
    if (stackPos < stackFill)
        drainStack();

    std::uint64_t* const chunks = chunkOf.get();
    while (produced < n) {
        std::uint32_t code;
        if (!ReadCode(code))
            return produced;
        if (code == kEndCode)
            return Fail(LzwStatus::End, produced);
        if (code == kResetCode) {
            // The old entries need no clearing: codes above nextCode are refused below, so each is
            // rewritten before a code can reach it.
            nextCode = kFirstStringCode;
            width = kFirstWidth;
            decodeState = DecodeState::Start;
            continue;
        }
        if (code == kWidthCode) {
            if (width == kMaxWidth)
                return Fail(LzwStatus::Damaged, produced);
            ++width;
            continue;
        }
        if (decodeState == DecodeState::Start) {
            // Nothing precedes the first code of a dictionary, so it can only be a byte.
            if (code > 0xFF)
                return Fail(LzwStatus::Damaged, produced);
            out[produced++] = static_cast<std::uint8_t>(code);
            previousCode = code;
            decodeState = DecodeState::Running;
            continue;
        }
        // A code equal to nextCode is valid, as its entry is made in this very step. The second
        // test keeps the writes inside the arrays, which end at kLastCode.
        if (code > nextCode || nextCode > kLastCode)
            return Fail(LzwStatus::Damaged, produced);

        // The new entry is the previous string followed by the first byte of this one; for the
        // code that is being defined right now that byte is the previous string's first.
        const std::uint32_t prev = previousCode;
        const std::uint64_t prevChunk = chunks[prev];
        const auto prevLength = static_cast<std::uint32_t>(prevChunk >> 48);
        // The new string is one byte longer and must still fit the stack, where it may have to be
        // written whole.
        if (prevLength >= kDecodeStackSize)
            return Fail(LzwStatus::Damaged, produced);
        const std::uint8_t last = code == nextCode ? firstByteOf[prev] : firstByteOf[code];
        // After a previous string of 4 bytes its chunk is full, so a new one starts with one byte
        // and links to prev. After one of 5 the partial chunk is copied with its link and takes
        // the byte as its second.
        chunks[nextCode] = (prevLength & 3) == 0
                               ? Chunk(prevLength + 1, prev, last)
                               : Chunk(prevLength + 1, prevChunk >> 32 & 0xFFFF,
                                       static_cast<std::uint32_t>(prevChunk) << 8 | last);
        firstByteOf[nextCode] = firstByteOf[prev];
        ++nextCode;
        previousCode = code;

        // Read only now, because code may name the entry just stored: the bytes 7 7 7 arrive as 7
        // and then kFirstStringCode, which is defined here as 7 7.
        const std::uint64_t chunk = chunks[code];
        const std::size_t length = chunk >> 48;
        if (length <= n - produced) {
            WriteString(chunks, chunk, out + produced + length);
            produced += length;
            continue;
        }
        // The string does not fit: keep it whole and give out what fits.
        WriteString(chunks, chunk, stack.get() + length);
        // The stack is empty at this point, since the loop goes on only after it has been drained.
        // Of a string of 5 with room for 2, the other 3 come first in the next call.
        stackFill = length;
        stackPos = 0;
        drainStack();
    }
    return produced;
}

// ---- Memory form ---------------------------------------------------------------------------

std::size_t CLzwCoder::Compress(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination)
{
    // The result 0 stands for an empty source and a destination below the bound as well as for a
    // failed encoding.
    if (source.empty() || destination.size() < MaxCompressedSize(source.size()))
        return 0;
    CMemoryChannel memory({}, destination);
    StartEncoding(memory);
    if (!Encode(source) || !FinishEncoding())
        return 0;
    return static_cast<std::size_t>(compressedCount);
}

bool CLzwCoder::Expand(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                       std::size_t& produced)
{
    CMemoryChannel memory(source, {});
    StartDecoding(memory);
    produced = Decode(destination);
    // A full destination is enough, as Decode then returns without reading on to the end code. A
    // stream that ends earlier also succeeds, with produced giving the shorter length.
    return produced == destination.size() || status == LzwStatus::End;
}

}  // namespace core
