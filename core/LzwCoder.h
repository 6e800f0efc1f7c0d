#pragma once
// The system's LZW codec: codes 9 to 15 bits wide, packed most significant bit first. Codes 0-255
// are the bytes themselves, 256 ends the stream, 257 widens the codes by one bit, 258 resets the
// dictionary, and strings start at 259; once a string would get code 32768 the dictionary starts
// afresh. The encoder finds its strings in a hash table of 35023 entries (a prime, so that the
// probe steps reach every entry); the decoder looks codes up directly.
//
// One coder encodes or decodes one stream at a time. Bytes go to and come from an ILzwChannel (a
// file, or memory) through a 32768-byte staging buffer, so the channel sees 32768-byte transfers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace core {

// Where a coder's staging buffer is emptied to (encoding) or filled from (decoding).
class ILzwChannel {
public:
    virtual ~ILzwChannel() = default;
    // Takes all of data; false on an error, which the channel keeps for its owner.
    [[nodiscard]] virtual bool Put(std::span<const std::uint8_t> data) = 0;
    // Fills up to buffer.size() bytes into buffer; got is 0 only at the end of the input. False on
    // an error, which the channel keeps for its owner.
    [[nodiscard]] virtual bool Get(std::span<std::uint8_t> buffer, std::size_t& got) = 0;
};

enum class LzwStatus {
    Ok,            // more may follow
    End,           // the end code was read (decoding)
    Damaged,       // a code above the next code, a width above 15 bits, a string that does not fit
                   // the decode stack, or the input ended before the end code
    ChannelError,  // the channel failed; it holds the error
};

class CLzwCoder {
public:
    static constexpr std::uint32_t kEndCode = 256;
    static constexpr std::uint32_t kWidthCode = 257;
    static constexpr std::uint32_t kResetCode = 258;
    static constexpr std::uint32_t kFirstStringCode = 259;
    static constexpr std::uint32_t kLastCode = 32767;  // the dictionary is reset once this is passed
    static constexpr int kFirstWidth = 9;
    static constexpr int kMaxWidth = 15;
    static constexpr std::size_t kDictionarySize = 35023;
    static constexpr std::size_t kDecodeStackSize = 35020;
    static constexpr std::size_t kStagingSize = 32768;

    // Allocates the dictionary and the staging buffer; throws std::bad_alloc when they cannot be had.
    CLzwCoder();
    ~CLzwCoder();
    CLzwCoder(const CLzwCoder&) = delete;
    CLzwCoder& operator=(const CLzwCoder&) = delete;

    // ---- Streams through a channel ----

    // Starts a new code stream to channel (which must outlive the stream).
    void StartEncoding(ILzwChannel& channel);
    // Encodes data as the continuation of the stream. False once the channel has failed.
    [[nodiscard]] bool Encode(std::span<const std::uint8_t> data);
    // Emits the last string and the end code, drops the bits that do not fill a whole byte, and
    // hands the rest of the staging buffer to the channel. False when the channel failed.
    [[nodiscard]] bool FinishEncoding();
    // Bytes handed to Encode, and whole bytes of code stream produced, since StartEncoding.
    std::uint64_t UncompressedCount() const { return uncompressedCount; }
    std::uint64_t CompressedCount() const { return compressedCount; }

    // Starts decoding a code stream from channel (which must outlive the stream).
    void StartDecoding(ILzwChannel& channel);
    // Decodes into buffer and returns how many bytes were produced: all of buffer unless the stream
    // ended, was found damaged or the channel failed (Status tells which). A call may stop in the
    // middle of a string; the next one goes on from there.
    std::size_t Decode(std::span<std::uint8_t> buffer);
    LzwStatus Status() const { return status; }

    // ---- Memory form ----

    // The most bytes that Compress can produce from n bytes.
    static constexpr std::size_t MaxCompressedSize(std::size_t n) { return 2 * n + 64; }
    // Compresses source as one stream into destination and returns the number of bytes written;
    // 0 for an empty source, or when destination is smaller than MaxCompressedSize(source.size()).
    std::size_t Compress(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);
    // Decodes the stream in source into destination until it is full or the end code is met;
    // produced tells how many bytes came out. False when the stream is damaged (truncated before
    // destination was filled or the end code was met included).
    [[nodiscard]] bool Expand(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                              std::size_t& produced);

private:
    struct CHashEntry {
        std::int32_t code;   // -1: empty
        std::uint32_t key;   // prefix code << 8 | byte
    };

    void InitEncoderDictionary();
    void Emit(std::uint32_t code);
    bool FlushStaging();

    bool ReadCode(std::uint32_t& code);
    bool FillStaging();
    std::size_t Fail(LzwStatus why, std::size_t produced);

    // Encoder: the hash table of strings, and beside it the string that a code followed by a 0
    // byte makes (0: none yet), since the records are mostly zero padding.
    std::unique_ptr<CHashEntry[]> hash;
    std::unique_ptr<std::uint16_t[]> zeroChild;
    // zeroRun[k] is the code of k + 1 zero bytes, for k below zeroRunLength: a long run of zeros
    // is crossed in one step from the single zero at which each new string of it starts.
    std::unique_ptr<std::uint16_t[]> zeroRun;
    std::uint32_t zeroRunLength = 1;
    // Decoder: per code its length (bits 48-63), the code of its string without the last
    // 1 to 4 bytes (bits 32-47; that count is (length - 1) % 4 + 1), and those bytes (bits 0-31,
    // the last one lowest), so a string is written four bytes per step; and its first byte.
    std::unique_ptr<std::uint64_t[]> chunkOf;
    std::unique_ptr<std::uint8_t[]> firstByteOf;
    // A string that did not fit the caller's buffer, and how much of it has gone out.
    std::unique_ptr<std::uint8_t[]> stack;
    std::size_t stackFill = 0;
    std::size_t stackPos = 0;

    std::unique_ptr<std::uint8_t[]> staging;
    std::size_t stagingFill = 0;  // encoding: bytes waiting; decoding: bytes held
    std::size_t stagingPos = 0;   // decoding: next byte to take
    ILzwChannel* channel = nullptr;
    LzwStatus status = LzwStatus::Ok;

    std::uint32_t nextCode = kFirstStringCode;
    int width = kFirstWidth;
    std::uint32_t widthLimit = 511;

    bool started = false;  // encoder: the first byte has been taken
    std::uint32_t prefix = 0;
    std::uint64_t uncompressedCount = 0;
    std::uint64_t compressedCount = 0;

    // Bits not yet gone out (encoder) or not yet used (decoder); the newest in the low bits.
    std::uint64_t bitBuffer = 0;
    int bitCount = 0;
    bool inputEnded = false;

    enum class DecodeState { Start, Running };
    DecodeState decodeState = DecodeState::Start;
    std::uint32_t previousCode = 0;
};

}  // namespace core
