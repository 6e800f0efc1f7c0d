/*
 * Wraps one LZW stream in a file: Open or Attach takes ownership of the file, builds a coder and a
 * channel, and starts the coder in the direction of the mode. Data then flows from WriteCompressed
 * through the coder into the channel's Put, or from the channel's Get through the coder out of
 * Read. The channel keeps its own file offset and its last I/O error, which the methods copy to
 * the caller. When writing, Close must come last, because it fills in the two lengths that the
 * header holds as 0 until then.
 */
#include "core/LzwFile.h"

#include <array>
#include <new>
#include <string>

#include "core/Bytes.h"

namespace core {

namespace {

constexpr std::string_view kTag = "_ZintraX_QMQ_";
constexpr std::uint8_t kTagMask = 0x10;
constexpr std::size_t kTagArea = 16;

}  // namespace

// The code stream's channel: sequential reads or writes of the file from offset 24 on.
class CLzwFile::CChannel final : public ILzwChannel {
public:
    explicit CChannel(platform::IFile& target) : file(target) {}

    // The limit counts stream bytes without the header: at position 24 nothing has been written
    // yet, so the sum is just data.size(). A failed write leaves position where it was.
    bool Put(std::span<const std::uint8_t> data) override
    {
        // Both lengths are stored in 32 bits; a longer stream cannot be described by its header.
        if (position - kHeaderSize + data.size() > UINT32_MAX) {
            error = {platform::FileErrorCause::FileTooLarge, file.Path(), 0};
            return false;
        }
        if (!file.WriteAt(position, data, error))
            return false;
        position += data.size();
        return true;
    }

    bool Get(std::span<std::uint8_t> buffer, std::size_t& got) override
    {
        if (!file.ReadAt(position, buffer, got, error))
            return false;
        // A short read advances by what arrived, so the next call goes on right behind it.
        position += got;
        return true;
    }

    platform::IFile& file;
    std::uint64_t position = kHeaderSize;
    platform::CFileError error;
};

CLzwFile::CLzwFile() = default;

CLzwFile::~CLzwFile()
{
    Abandon();
}

void CLzwFile::Abandon()
{
    if (!file)
        return;
    // The close error is dropped, so a failing Attach still reports the error that stopped it.
    platform::CFileError ignored;
    (void)file->Close(ignored);
    file.reset();
}

bool CLzwFile::Open(std::string_view path, Mode mode, platform::CFileError& error)
{
    auto opened = platform::FileSystem().Open(
        path, mode == Mode::Create ? platform::OpenMode::Create : platform::OpenMode::Read, error);
    if (!opened)
        return false;
    return Attach(std::move(opened), mode, error);
}

bool CLzwFile::Attach(std::unique_ptr<platform::IFile> opened, Mode mode, platform::CFileError& error)
{
    // Ownership passes before anything can fail, so the failure returns below close the file
    // through Abandon.
    file = std::move(opened);
    try {
        coder = std::make_unique<CLzwCoder>();
    } catch (const std::bad_alloc&) {
        // Set before Abandon, which destroys the file object that supplies the path.
        error = {platform::FileErrorCause::Generic, file->Path(), 0};
        Abandon();
        return false;
    }
    channel = std::make_unique<CChannel>(*file);
    readMode = mode == Mode::Read;
    writeMode = mode == Mode::Create;

    std::array<std::uint8_t, kHeaderSize> header{};
    if (writeMode) {
        // The 13 tag bytes leave header[13] at 0, the byte that ends the text in CheckTag. For
        // example, '_' (0x5F) is stored as 0x4F.
        for (std::size_t i = 0; i < kTag.size(); ++i)
            header[i] = static_cast<std::uint8_t>(kTag[i] ^ kTagMask);
        PutLe16(Field<14, 2>(std::span(header)), kFormatNumber);
        if (!file->WriteAt(0, header, error)) {
            Abandon();
            return false;
        }
        coder->StartEncoding(*channel);
        return true;
    }
    std::array<std::uint8_t, 8> lengths{};
    std::size_t got = 0;
    if (!file->ReadAt(kLengthsOffset, lengths, got, error)) {
        Abandon();
        return false;
    }
    if (got == lengths.size()) {
        storedUncompressed = GetLe32(Field<0, 4>(std::span(lengths)));
        storedCompressed = GetLe32(Field<4, 4>(std::span(lengths)));
    }
    coder->StartDecoding(*channel);
    return true;
}

bool CLzwFile::CheckTag()
{
    if (!file)
        return false;
    std::array<std::uint8_t, kTagArea> area{};
    std::size_t got = 0;
    platform::CFileError error;
    if (!file->ReadAt(0, area, got, error))
        return false;
    std::string text;
    // Stops at the 0 in byte 13, so the format number in bytes 14 and 15 does not join the text. A
    // shorter file yields a shorter text, which fails the comparison.
    for (std::size_t i = 0; i < got && area[i] != 0; ++i)
        text.push_back(static_cast<char>(area[i] ^ kTagMask));
    return text == kTag;
}

bool CLzwFile::WriteCompressed(std::span<const std::uint8_t> data, platform::CFileError& error)
{
    if (!file || !writeMode) {
        error = {platform::FileErrorCause::Generic, file ? file->Path() : std::string(), 0};
        return false;
    }
    // Checked before the coder takes any byte, so a refused call leaves the stream unchanged. With
    // 4294967290 bytes already counted, 5 more are accepted and 6 are refused.
    if (coder->UncompressedCount() + data.size() > UINT32_MAX) {
        error = {platform::FileErrorCause::FileTooLarge, file->Path(), 0};
        return false;
    }
    if (!coder->Encode(data)) {
        error = channel->error;
        return false;
    }
    return true;
}

std::size_t CLzwFile::Read(std::span<std::uint8_t> buffer, platform::CFileError& error)
{
    if (!file || !readMode)
        return 0;
    const std::size_t produced = coder->Decode(buffer);
    if (coder->Status() == LzwStatus::ChannelError)
        error = channel->error;
    return produced;
}

bool CLzwFile::Damaged() const
{
    return coder && coder->Status() == LzwStatus::Damaged;
}

bool CLzwFile::Close(platform::CFileError& error)
{
    if (!file)
        return true;
    bool ok = true;
    if (writeMode) {
        ok = coder->FinishEncoding();
        if (!ok)
            error = channel->error;
        if (ok) {
            std::array<std::uint8_t, 8> lengths{};
            // Neither cast loses bits: WriteCompressed bounds the first count and the channel's
            // Put the second.
            PutLe32(Field<0, 4>(std::span(lengths)), static_cast<std::uint32_t>(coder->UncompressedCount()));
            PutLe32(Field<4, 4>(std::span(lengths)), static_cast<std::uint32_t>(coder->CompressedCount()));
            ok = file->WriteAt(kLengthsOffset, lengths, error);
        }
    }
    platform::CFileError closeError;
    const bool closed = file->Close(closeError);
    // The first failure wins: a close error is reported only if the stream and lengths went out.
    if (ok && !closed) {
        error = closeError;
        ok = false;
    }
    file.reset();
    return ok;
}

std::uint32_t CLzwFile::UncompressedLength() const
{
    // Close releases the file but keeps the coder, so the final counts can still be read
    // afterwards.
    return writeMode && coder ? static_cast<std::uint32_t>(coder->UncompressedCount()) : storedUncompressed;
}

std::uint32_t CLzwFile::CompressedLength() const
{
    return writeMode && coder ? static_cast<std::uint32_t>(coder->CompressedCount()) : storedCompressed;
}

}  // namespace core
