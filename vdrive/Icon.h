#pragma once
// Icons for assistant documents: read from icon files (".ICO") and from the group-icon resources
// of programs and libraries (PE files), and written as one icon file. Every count, offset and size
// read from a file is checked against the file before it is used.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "host/Host.h"

namespace vdrive {

struct CIconImage {
    // The directory entry as the source gave it (icon file or icon group).
    std::uint8_t width = 0;   // 0 stands for 256
    std::uint8_t height = 0;
    std::uint8_t colorCount = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::vector<std::uint8_t> data;  // a bitmap header and its bits, or a PNG stream
};

// An icon file: header (reserved 0, type 1, count), count 16-byte entries, each image at the
// offset and of the size its entry gives. False when any of that lies beyond the file, the
// header is not an icon file's, or the images together exceed 64 MiB (entries sharing bytes).
[[nodiscard]] bool ParseIconFile(std::span<const std::uint8_t> file, std::vector<CIconImage>& images);

enum class PeIconResult {
    Ok,
    NoSuchGroup,  // a readable program with fewer icon groups than the index asks for
    Unreadable,   // not a PE file, or its resources do not fit the file
};

// The images of the group-icon resource at position index of the program's resource enumeration
// order (named resources first, then numbered ones, each as the resource directory lists them),
// each image being the icon resource that the group names by number (its first language).
PeIconResult ReadPeIconGroup(std::span<const std::uint8_t> file, int index, std::vector<CIconImage>& images);
// How many group-icon resources the program has; none when it is not readable.
std::optional<std::size_t> CountPeIconGroups(std::span<const std::uint8_t> file);

// A new icon file of images. Each entry is made from the image's bitmap header: its width, half
// its height (the header counts the mask too), the colour count for fewer than 8 bits per pixel,
// planes and bits; each image goes out with the header's image-size field cleared. An image that
// has no bitmap header (a PNG stream) keeps its own entry and bytes.
std::vector<std::uint8_t> BuildIconFile(const std::vector<CIconImage>& images);

// The image the dialog's button shows: the first 32 x 32 one, else the first; none when empty.
std::optional<std::size_t> FirstLargeIcon(const std::vector<CIconImage>& images);

// Takes the icon at index of source (an icon file, or a program or library) and writes it as an
// icon file to target. A source that is neither fails without a message; an unreadable source or
// target gives 176, a program whose resources cannot be read 175; a program without a group at
// index fails without a message. stored receives the images written.
[[nodiscard]] bool StoreIcon(std::string_view source, int index, std::string_view target, host::IHost& host,
                             std::vector<CIconImage>* stored = nullptr);

}  // namespace vdrive
