#pragma once
// System Use Sharing Protocol entries (SUSP 1.12) carrying the Rock Ridge Interchange Protocol
// (RRIP 1.12): the POSIX attributes, times, full names and symbolic links that readers on this
// platform show instead of the primary tree's own fields. Each entry is built whole as a byte
// string; CSystemUseArea places a record's entries in the record and, past what fits, in a
// continuation area.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace image {

// What PX and TF say of one file or directory.
struct CPosixAttributes {
    std::uint32_t mode = 0;    // file type bits and permissions, as st_mode
    std::uint32_t links = 1;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::uint32_t serial = 0;  // the file serial number (inode) a reader shows
    std::time_t modified = 0;
    std::time_t accessed = 0;
    std::time_t changed = 0;   // the attributes' last change
};

inline constexpr std::size_t kContinuationEntryBytes = 28;  // one CE entry

namespace rr {

std::string SharingProtocol();                       // SP: in the root's "." only, first
std::string Extensions();                            // ER naming RRIP 1.12, in the root's "."
std::string PosixAttributes(const CPosixAttributes& a);  // PX, 44 bytes
std::string Timestamps(const CPosixAttributes& a);   // TF: modify, access, attributes
// NM: the name in as many entries as it needs (each holds up to 250 bytes, continued).
void AlternateName(std::string_view name, std::vector<std::string>& entries);
// SL: the link's target as components ("/" at the start: from the root; "." and ".."), in as
// many entries as it needs.
void SymbolicLink(std::string_view target, std::vector<std::string>& entries);
// The 7-byte recording date of a directory record for a time, in UTC.
void PutRecordingTime(std::uint8_t* out, std::time_t t);
// The 17-byte volume date ("YYYYMMDDHHMMSScc" and the zone) for a time, in UTC.
void PutVolumeTime(std::uint8_t* out, std::time_t t);

}  // namespace rr

// The continuation areas of a volume, sector after sector from sector 0 of their own region,
// which the writer moves to its place: CE entries name sectors relative to the region until
// Relocate adds the region's first sector to every one of them.
class CContinuations {
public:
    // Appends entries to the areas (one area never crosses a sector; a longer run continues in
    // the next one) and returns the CE entry that points at the first of them.
    std::string Place(const std::vector<std::string>& entries, std::size_t from = 0);
    std::uint32_t Sectors() const { return static_cast<std::uint32_t>((bytes.size() + 2047) / 2048); }
    // The bytes of all areas, their CE entries naming sectors from first on.
    std::vector<std::uint8_t> Relocated(std::uint32_t first) const;

private:
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> ceEntries;  // positions of the CE entries inside bytes
};

// Adds first to the sector named by the CE entry at ce.
void RelocateContinuationEntry(std::uint8_t* ce, std::uint32_t first);

// A record's system use field: the entries that fit in room bytes, and when they do not all fit,
// as many as fit before a CE entry that points at the rest in continuations. ceAt is the CE
// entry's position in the field, or -1.
struct CSystemUseField {
    std::string bytes;
    int ceAt = -1;
};
CSystemUseField PlaceSystemUse(const std::vector<std::string>& entries, std::size_t room,
                               CContinuations& continuations);

}  // namespace image
