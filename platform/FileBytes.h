#pragma once
// Whole small files in memory, through the installed file system: assistant documents, icon files
// and the programs icons come from.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/File.h"

namespace platform {

// Reads the whole file at path (system code page). False on an open or read error (error filled
// in) or when the file is larger than maxBytes; openFailed tells whether it could not even be opened.
[[nodiscard]] bool ReadWholeFile(std::string_view path, std::vector<std::uint8_t>& bytes, CFileError& error,
                                 bool* openFailed = nullptr, std::uint64_t maxBytes = std::uint64_t(1) << 30);
// Creates or truncates the file at path and writes bytes to it.
[[nodiscard]] bool WriteWholeFile(std::string_view path, std::span<const std::uint8_t> bytes, CFileError& error);

}  // namespace platform
