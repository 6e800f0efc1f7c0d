#pragma once
// Listing a disk directory the way the engines expect: each entry with its name, short alias,
// size, last write time and the hidden and system bits.
//
// On this platform a name that is already a plain upper-case 8.3 name has no alias; every other
// name gets a generated one ("LONGNA~1.TXT"), so "has an alias" means "is a long name". Hidden means
// the name begins with "."; there is no system bit. Symbolic links are followed. Entries that are
// neither regular files nor directories (devices, pipes, sockets, dangling links) are not listed:
// a disc can hold none of them and reading a pipe would never end.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/FileError.h"

namespace platform {

struct CDirEntry {
    std::string name;        // system code page; for a raw name, the stand-in NameOfComponent makes
    std::string shortName;   // 8.3 alias, empty when the name is itself a plain 8.3 name
    std::string fullPath;    // directory path + "/" + the name's path component, system code page
    // The disk's name is not UTF-8: fullPath keeps its bytes (see kRawNameMarker) and name is a
    // stand-in, which another entry of the same directory may also show.
    bool rawName = false;
    std::uint64_t size = 0;  // 0 for a directory
    CLocalTime lastWrite;    // local time
    bool isDirectory = false;
    bool hidden = false;
    bool system = false;
};

// Identity of a listed directory on its device, to recognise a directory reached twice through links.
struct CDirIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const CDirIdentity&) const = default;
};

// Calls onEntry for each entry of the directory at path (system code page), never for "." and "..",
// in the order the file system returns them. onEntry returns false to stop the listing early.
// False when the directory cannot be opened (error filled in); then onEntry was not called.
[[nodiscard]] bool ListDirectory(std::string_view path, const std::function<bool(const CDirEntry&)>& onEntry,
                                 CFileError& error, CDirIdentity* identity = nullptr);

// True when the directory at path holds at least one subdirectory (stops at the first one found).
bool HasSubdirectory(std::string_view path);

// Looks up exactly the file or directory at path. False (error filled in) when it does not exist
// or is neither a regular file nor a directory.
[[nodiscard]] bool GetEntry(std::string_view path, CDirEntry& entry, CFileError& error);

// The 8.3 alias rule on its own: empty for a plain upper-case 8.3 name, else the generated alias.
std::string ShortNameOf(std::string_view name);

}  // namespace platform
