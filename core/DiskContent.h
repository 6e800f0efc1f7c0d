#pragma once
// Taking files and directories from the disk into the builder's tree. A directory enters unread,
// with a note whether it holds a subdirectory; its entries are read when first needed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/DiscTree.h"
#include "platform/DirectoryList.h"

namespace core {

enum class FillResult { Missing, File, Directory };

// A source path as the tree keeps it (system code page): full, from the file system's root, with
// empty, "." and ".." components worked out from the text alone, so a symbolic link on the way stays
// as it was named. A relative path is taken from the working directory, which a project outlives;
// it is left as given only when there is no working directory to go by. "" stays "".
std::string FullSourcePath(std::string_view systemPath);

// Fills record from the file or directory named by its source path (made full: FullSourcePath).
// Missing when the path does not exist, or when the record cannot hold it (the host was told why);
// record is then not to be inserted.
// A directory is probed: scan state -1 when it holds a subdirectory, else 0.
FillResult FillFromDisk(CDiscItem& record, host::IHost& host);

// The names that one disk listing's entries take under one directory of the tree. A disk name too
// long for the tree is shortened (ShortenedName) and, when that meets the name of another entry
// of the listing or of a child already there, takes the first numbered form (NumberedName) that
// meets none, so that it never asks and never repeats a name; each one is counted and the host
// told (NameShortened). A disk name that is not UTF-8 is shown through a stand-in that another
// entry may show too: such an entry is inserted with the conflict check, as any namesake. Disk
// names are unique otherwise, and need neither.
class CListingNames {
public:
    CListingNames(const CDiscTree& tree, std::uint32_t parent, const std::vector<platform::CDirEntry>& entries);
    // Gives the record made from entries[i] its name; true when it must go through the conflict check.
    bool Settle(std::size_t i, CDiscItem& record, host::IHost& host);
    std::uint32_t Shortened() const { return shortened; }

private:
    const std::vector<platform::CDirEntry>& listing;
    std::vector<std::string> names;  // per entry: the name settled for a long one, else empty
    std::vector<bool> repeated;      // per entry: a stand-in that another name already shows
    std::uint32_t shortened = 0;
};

// For a record filled from the disk at sourcePath, to go under parent: a disk name too long for the
// tree takes the first of its shortened and numbered forms that no child of parent shows, and the
// host is told. True when the name was shortened.
bool SettleDiskName(const CDiscTree& tree, std::uint32_t parent, CDiscItem& record, std::string_view sourcePath,
                    host::IHost& host);

// The full name on the disk of the item at index, for trees that can show a longer name than the
// primary one: the last component of its source path, when the item's name is that component
// shortened (it was not renamed); else the item's own name.
std::string FullName(const CDiscTree& tree, std::uint32_t index);

// Reads the disk directory at path (made full: FullSourcePath) into the tree under index (which
// becomes read), each entry probed as in FillFromDisk, named as CListingNames settles and inserted
// with the conflict check when checkConflicts is set. The tree keeps a path too long for a record when it keepsLongPaths. Returns the
// number of entries handed to Insert (also those it skipped); 0 when the directory cannot be listed.
// shortened (when given) receives the number of names that were shortened.
std::uint32_t ScanDirectory(CDiscTree& tree, std::uint32_t index, std::string_view path, bool checkConflicts,
                            std::uint32_t* shortened = nullptr);

}  // namespace core
