#pragma once
// Taking files and directories from the disk into the builder's tree. A directory enters unread,
// with a note whether it holds a subdirectory; its entries are read when first needed.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/DiscTree.h"
#include "platform/DirectoryList.h"

namespace core {

enum class FillResult { Missing, File, Directory };

// Fills record from the file or directory named by its source path. Missing when the path does not
// exist, or when the record cannot hold it (the host was told why); record is then not to be inserted.
// A directory is probed: scan state -1 when it holds a subdirectory, else 0.
FillResult FillFromDisk(CDiscItem& record, host::IHost& host);

// Which entries of one disk listing would show a name that another entry of it shows too, byte
// for byte, in the tree: only a disk name that is not UTF-8 (shown through a stand-in) or one cut
// to 63 bytes can. Such an entry must be inserted with the conflict check, as any namesake; the
// others need none, disk names being unique. Empty (and no work done) when the listing holds
// neither kind, as it almost always does; else one flag per entry.
std::vector<bool> RepeatedNames(const std::vector<platform::CDirEntry>& entries);

// Reads the disk directory at path into the tree under index (which becomes read), each entry probed
// as in FillFromDisk and inserted with the conflict check when checkConflicts is set. Returns the
// number of entries handed to Insert (also those it skipped); 0 when the directory cannot be listed.
std::uint32_t ScanDirectory(CDiscTree& tree, std::uint32_t index, std::string_view path, bool checkConflicts);

}  // namespace core
