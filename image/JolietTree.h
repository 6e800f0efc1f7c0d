#pragma once
// Joliet: the supplementary volume descriptor and the names of its directory tree, UCS-2 (here
// UTF-16, so that a character beyond the basic plane survives as its surrogate pair) big-endian,
// made from the names on the disk.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace image::joliet {

inline constexpr std::size_t kNameUnits = 64;       // what every Joliet reader takes
inline constexpr std::size_t kLongNameUnits = 103;  // the most a directory record holds

// The Joliet name of a disk name (UTF-8; bytes that are not become U+FFFD): the characters that
// Joliet forbids ("*", "/", ":", ";", "?", "\" and control characters) turned into "_", cut to
// maxUnits code units at a whole character, the extension (from the last ".", up to 16 units)
// kept when the name is cut.
std::u16string NameOf(std::string_view utf8, std::size_t maxUnits);

// Numbers every name of one directory that another one already holds ("NAME~1.EXT", counting up),
// keeping each within maxUnits; the first of equal names keeps its own.
void MakeUnique(std::vector<std::u16string>& names, std::size_t maxUnits);

// The name's bytes as recorded: each code unit big-endian.
std::string BigEndian(std::u16string_view name);

// Joliet's order of names: by code units.
inline bool Before(const std::u16string& a, const std::u16string& b)
{
    return a < b;
}

// A supplementary descriptor's volume identifier: the label (system code page) in as many whole
// characters as fit in its 32 bytes, kLabelUnits code units; a character beyond the basic plane is
// taken with both its surrogates or not at all.
inline constexpr std::size_t kLabelUnits = 16;
std::u16string LabelOf(std::string_view systemLabel);

struct CDescriptorFields {
    std::string_view label;          // system code page
    std::uint32_t totalSectors = 0;
    std::uint32_t pathTableSize = 0;
    std::uint32_t pathTableL = 0;    // sector of the type L path table
    std::uint32_t pathTableM = 0;
    std::uint32_t rootExtent = 0;
    std::uint32_t rootSize = 0;
    std::time_t created = 0;         // the build's time
};

// The supplementary volume descriptor (2048 bytes at d, zero-filled by the caller).
void PutSupplementaryDescriptor(std::uint8_t* d, const CDescriptorFields& f);

}  // namespace image::joliet
