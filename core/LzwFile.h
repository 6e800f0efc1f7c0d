#pragma once
// A file that holds one LZW code stream behind a 24-byte header:
//
//   0  13  "_ZintraX_QMQ_", each byte XORed with 0x10
//  13   1  0
//  14   2  format number 350, little-endian; written, never checked
//  16   4  uncompressed length: bytes handed to the compressor, little-endian
//  20   4  compressed length: bytes of the code stream, little-endian
//  24      the code stream
//
// A CLzwFile lives for one load or one save: opened, used in one direction, closed. Errors come
// back as platform::CFileError (cause and path); nothing is thrown.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "core/LzwCoder.h"
#include "platform/File.h"

namespace core {

class CLzwFile {
public:
    enum class Mode {
        Read = 0,         // an existing file
        Create = 0x1001,  // create or truncate, then write
    };

    static constexpr std::size_t kHeaderSize = 24;
    static constexpr std::uint64_t kLengthsOffset = 16;
    static constexpr std::uint16_t kFormatNumber = 350;

    CLzwFile();
    // A file still open is abandoned (see Abandon).
    ~CLzwFile();
    CLzwFile(const CLzwFile&) = delete;
    CLzwFile& operator=(const CLzwFile&) = delete;

    // Opens path through platform::FileSystem(). Create writes the header with both lengths 0;
    // Read takes the two lengths from the header (0 when the file is too short to hold them). False
    // when the file cannot be opened or written (error says why) or the coder's storage cannot be had.
    [[nodiscard]] bool Open(std::string_view path, Mode mode, platform::CFileError& error);
    // As Open, on a file that the caller has opened already (for example a temporary file beside
    // the one it will replace); the CLzwFile takes it over.
    [[nodiscard]] bool Attach(std::unique_ptr<platform::IFile> file, Mode mode, platform::CFileError& error);

    // True when the file starts with the tag: the first 16 bytes, each XORed with 0x10 up to the
    // first byte that is 0, read as "_ZintraX_QMQ_". False on a mismatch or a read error.
    bool CheckTag();

    // Compresses data as the continuation of the file's one stream.
    [[nodiscard]] bool WriteCompressed(std::span<const std::uint8_t> data, platform::CFileError& error);

    // Decompresses into buffer and returns the number of bytes produced: all of buffer unless the
    // stream ended, was found damaged (then Damaged() is true) or the file could not be read (then
    // error is set). Reading may stop in the middle of a string and goes on there at the next call.
    std::size_t Read(std::span<std::uint8_t> buffer, platform::CFileError& error);
    bool Damaged() const;

    // Writing: ends the stream, writes out the staging buffer and both lengths. Then closes the
    // file. False (error says why) when any of that fails; the file is closed either way.
    [[nodiscard]] bool Close(platform::CFileError& error);
    // Closes the file as it is, without finishing a stream being written (a save that failed).
    void Abandon();

    bool IsOpen() const { return file != nullptr; }
    // Read: the lengths from the header. Create: the counts so far (final after Close).
    std::uint32_t UncompressedLength() const;
    std::uint32_t CompressedLength() const;

private:
    class CChannel;

    std::unique_ptr<platform::IFile> file;
    std::unique_ptr<CLzwCoder> coder;
    std::unique_ptr<CChannel> channel;
    bool readMode = false;
    bool writeMode = false;
    std::uint32_t storedUncompressed = 0;
    std::uint32_t storedCompressed = 0;
};

}  // namespace core
