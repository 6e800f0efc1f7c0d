#include "core/LzwCoder.h"

#include <algorithm>
#include <cstring>

namespace core {

namespace {

constexpr std::size_t kCodeCount = CLzwCoder::kLastCode + 1;

// A code stream held in memory: Put appends to a fixed destination, Get takes from a fixed source.
class CMemoryChannel final : public ILzwChannel {
public:
    CMemoryChannel(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination)
        : in(source), out(destination)
    {
    }

    bool Put(std::span<const std::uint8_t> data) override
    {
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
      prefixOf(new std::uint16_t[kCodeCount]),
      lastByteOf(new std::uint8_t[kCodeCount]),
      firstByteOf(new std::uint8_t[kCodeCount]),
      lengthOf(new std::uint16_t[kCodeCount]),
      stack(new std::uint8_t[kDecodeStackSize]),
      staging(new std::uint8_t[kStagingSize])
{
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
    constexpr std::int32_t kSize = static_cast<std::int32_t>(kDictionarySize);
    std::uint32_t p = prefix;
    for (const std::size_t n = data.size(); i < n; ++i) {
        const std::uint32_t c = data[i];
        const std::uint32_t key = p << 8 | c;
        std::int32_t index = static_cast<std::int32_t>(c << 7 ^ p);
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
        ++nextCode;
        Emit(p);
        p = c;
        if (nextCode > kLastCode) {
            // Searching a nearly full table would get slow; starting afresh also lets the codes
            // follow a change in the data.
            Emit(kResetCode);
            InitEncoderDictionary();
        } else if (nextCode > widthLimit) {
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
    stackFill = 0;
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

std::size_t CLzwCoder::Decode(std::span<std::uint8_t> buffer)
{
    if (status != LzwStatus::Ok)
        return 0;
    std::uint8_t* const out = buffer.data();
    const std::size_t n = buffer.size();
    std::size_t produced = 0;
    while (stackFill > 0 && produced < n)
        out[produced++] = stack[--stackFill];

    while (produced < n) {
        std::uint32_t code;
        if (!ReadCode(code))
            return produced;
        if (code == kEndCode)
            return Fail(LzwStatus::End, produced);
        if (code == kResetCode) {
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
        if (code > nextCode || nextCode > kLastCode)
            return Fail(LzwStatus::Damaged, produced);

        // The new entry is the previous string followed by the first byte of this one; for the
        // code that is being defined right now that byte is the previous string's first.
        const std::uint32_t prev = previousCode;
        const std::uint8_t prevFirst = prev <= 0xFF ? static_cast<std::uint8_t>(prev) : firstByteOf[prev];
        const std::uint32_t prevLength = prev <= 0xFF ? 1 : lengthOf[prev];
        const std::uint8_t first =
            code <= 0xFF ? static_cast<std::uint8_t>(code) : code == nextCode ? prevFirst : firstByteOf[code];
        if (prevLength >= kDecodeStackSize)
            return Fail(LzwStatus::Damaged, produced);
        prefixOf[nextCode] = static_cast<std::uint16_t>(prev);
        lastByteOf[nextCode] = first;
        firstByteOf[nextCode] = prevFirst;
        lengthOf[nextCode] = static_cast<std::uint16_t>(prevLength + 1);
        ++nextCode;
        previousCode = code;

        if (code <= 0xFF) {
            out[produced++] = static_cast<std::uint8_t>(code);
            continue;
        }
        const std::size_t length = lengthOf[code];
        std::uint32_t c = code;
        if (length <= n - produced) {
            std::uint8_t* p = out + produced + length - 1;
            while (c > 0xFF) {
                *p-- = lastByteOf[c];
                c = prefixOf[c];
            }
            *p = static_cast<std::uint8_t>(c);
            produced += length;
            continue;
        }
        // The string does not fit: keep it on the stack, first byte on top, and give what fits.
        std::size_t fill = 0;
        while (c > 0xFF) {
            stack[fill++] = lastByteOf[c];
            c = prefixOf[c];
        }
        stack[fill++] = static_cast<std::uint8_t>(c);
        stackFill = fill;
        while (stackFill > 0 && produced < n)
            out[produced++] = stack[--stackFill];
    }
    return produced;
}

// ---- Memory form ---------------------------------------------------------------------------

std::size_t CLzwCoder::Compress(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination)
{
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
    return produced == destination.size() || status == LzwStatus::End;
}

}  // namespace core
