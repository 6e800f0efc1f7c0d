/*
 * Moves a whole file to or from memory in one open, one transfer and one checked close, stopping
 * at the first step that fails and passing on its error.
 */
#include "platform/FileBytes.h"

namespace platform {

bool ReadWholeFile(std::string_view path, std::vector<std::uint8_t>& bytes, CFileError& error,
                   bool* openFailed, std::uint64_t maxBytes)
{
    bytes.clear();
    auto file = OpenFile(path, OpenMode::Read, error);
    if (openFailed != nullptr)
        *openFailed = !file;
    if (!file)
        return false;
    std::uint64_t length = 0;
    if (!file->GetLength(length, error))
        return false;
    // Tested before the resize, so an oversized file costs no memory; exactly maxBytes still
    // passes.
    if (length > maxBytes) {
        error = {FileErrorCause::FileTooLarge, std::string(path), 0};
        return false;
    }
    bytes.resize(static_cast<std::size_t>(length));
    std::size_t got = 0;
    if (!file->ReadAt(0, bytes, got, error))
        return false;
    bytes.resize(got);  // the file may have shrunk meanwhile
    return file->Close(error);
}

bool WriteWholeFile(std::string_view path, std::span<const std::uint8_t> bytes, CFileError& error)
{
    auto file = OpenFile(path, OpenMode::Create, error);
    if (!file)
        return false;
    // Empty input skips the write and leaves a file of length 0.
    return (bytes.empty() || file->WriteAt(0, bytes, error)) && file->SetLength(bytes.size(), error) &&
           file->Close(error);
}

}  // namespace platform
