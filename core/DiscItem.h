#pragma once
// One record of the disc tree's pool: a file or directory of the disc with its links. The project
// file stores these records field by field in this order (see the project file's record layout).
// Text fields are NUL-terminated, in the system code page.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct CDirEntry;
struct CFileError;
}

namespace core {

inline constexpr std::size_t kNameField = 64;   // at most 63 bytes and a NUL
inline constexpr std::size_t kPathField = 260;  // at most 259 bytes and a NUL

inline constexpr std::uint8_t kAttrHidden = 1;
inline constexpr std::uint8_t kAttrSystem = 2;

// Directory scan states.
inline constexpr std::int8_t kUnread = 0;               // not read yet, no subdirectory known
inline constexpr std::int8_t kUnreadWithSubdirs = -1;   // not read yet, holds a subdirectory on disk
inline constexpr std::int8_t kRead = 1;                 // entries are in the tree

struct CDiscItem {
    char name[kNameField];
    std::int32_t longName;           // nonzero: not a plain 8.3 name
    char sourcePath[kPathField];     // empty: no disk source (made up, or emptied)
    std::uint32_t size;              // file: bytes on the disc; directory: extent bytes
    std::uint8_t dateTime[6];        // year - 1900, month, day, hour, minute, second; local time
    std::uint16_t dirCounter;        // 0 for a file; directory: 1 + number of subdirectories
    std::int8_t scanState;
    std::uint8_t padding1[3];
    std::uint32_t viewHandle;
    std::uint8_t attributes;         // kAttrHidden | kAttrSystem
    std::uint8_t padding2[3];
    std::uint32_t parent;
    std::uint32_t firstChild;
    std::uint32_t prevSibling;
    std::uint32_t nextSibling;       // in a free slot: the next free slot
    std::uint32_t extent;            // relative logical block, assigned by the volume writer

    bool IsDirectory() const { return dirCounter != 0; }
    std::string_view Name() const { return Text(name, kNameField); }
    std::string_view SourcePath() const { return Text(sourcePath, kPathField); }
    // Stores name cut to 63 bytes, never inside a double-byte character.
    void SetName(std::string_view text);
    // Stores path when it fits in 259 bytes; false (and nothing changed) when it does not.
    bool SetSourcePath(std::string_view path);

    static std::string_view Text(const char* field, std::size_t size);
};

// Name order of the disc: bytes as unsigned values after folding only A-Z to a-z; a prefix sorts
// first. Negative, zero or positive.
int CompareNames(std::string_view a, std::string_view b);
// The positions of names in name order (CompareNames), equal names in the order given. Sorted by
// a key of each name's first sixteen bytes kept beside its position, so that a large directory's
// sort does not reach into the names' memory for every comparison; names already in order are
// only checked.
std::vector<std::uint32_t> NameOrder(std::span<const std::string_view> names);

// The date and time bytes of a record for a local time (years outside 1900-2155 are clamped).
void SetDateTime(CDiscItem& item, int year, int month, int day, int hour, int minute, int second);

// Whether a name typed by the user can name an item: not empty of meaning to the file systems that
// read the disc, so no "/", no NUL and no control character (bytes below 0x20 and 0x7F).
bool IsUsableName(std::string_view name);
// The string-table number of the message that refuses such a name, "%1" naming it.
inline constexpr std::uint32_t kUnusableNameText = 62120;

// The name a disk name takes in the tree: the name itself when it fits in 63 bytes, else cut at a
// whole character so that it fits, its extension (the bytes from the last ".", up to 16 of them)
// kept: 70 x "a" + ".txt" becomes 59 x "a" + ".txt".
std::string ShortenedName(std::string_view diskName);
// Form n (1, 2, ...) of a shortened name that met a namesake: "NAME~n.EXT", NAME cut further so
// that the whole fits in 63 bytes.
std::string NumberedName(std::string_view diskName, unsigned n);
// Whether name is diskName shortened, in its plain or a numbered form.
bool IsShortenedFrom(std::string_view name, std::string_view diskName);

struct CRecordOptions {
    bool keepSource = true;               // false: the record gets no source path (an emptied file)
    std::uint64_t sizeCap = UINT64_MAX;   // a file's size is cut to this many bytes
    // Given: a source path longer than 259 bytes is not refused but handed out here (the record's
    // field stays empty) for the caller to keep beside the record (CDiscTree::SetLongSourcePath).
    std::string* longSource = nullptr;
};

// Fills record from a disk entry: name (ShortenedName), long-name flag, source path, size, date
// and time of the last write, directory counter, attributes; scan state, view handle and links 0.
// Refuses (returns the error, record unspecified) an entry that the record cannot hold truthfully:
// a file whose size is 4 GiB or more (FileTooLarge) or a path longer than 259 bytes (PathTooLong)
// unless options.longSource takes it.
platform::CFileError MakeRecord(const platform::CDirEntry& entry, CDiscItem& record, const CRecordOptions& options = {});

}  // namespace core
