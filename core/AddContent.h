#pragma once
// The builder's commands that add content to a project, without their windows: the caller asks
// for the paths or the name (folder chooser, file dialog, new-folder dialog, a drop) and hands the
// answer over. Everything goes into the document's current directory. Where a command checks name
// conflicts, it does so only when that directory already has children, and it starts with the
// conflict policy at 0 so that an earlier command's "all" answer does not carry over.
//
// Each returns true when the project changed as far as the command goes: the document has then
// been marked modified and the caller refreshes every view. Paths and names are in the system
// code page; paths use "/" between their parts.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/Document.h"

namespace core {

// Adds the directory at systemPath (one trailing "/" removed) as one unread item, noting whether it
// holds a subdirectory. False when the path is not a directory that can be had.
bool AddDirectory(CDocumentX& doc, std::string_view systemPath);

// Adds the entries of the directory at systemPath (one trailing "/" removed) as children of the
// current directory, subdirectories unread; the directory itself is not added. False when no
// entry was handed over (an empty or unlistable directory).
bool AddDirectoryContents(CDocumentX& doc, std::string_view systemPath);

// Adds directory + "/" + name for each name in order (a directory ending in "/", the file system's
// root, loses that "/" first). Files that have gone are skipped. False only when names is empty.
bool AddFiles(CDocumentX& doc, std::string_view directory, std::span<const std::string> names);

// Adds each dropped path in order, never asking about names: dropping the same file twice gives
// two items of the same name (but for a name too long for the disc, which takes a numbered form).
// Every command that takes disk names shortens those too long for the disc (see CListingNames)
// and, when it shortened any, shows their number in the status bar (62122). False only when paths is empty.
bool AddDropped(CDocumentX& doc, std::span<const std::string> paths);

// A made-up directory named name (cut to 63 bytes at a character boundary), dated now, without a
// disk source; it starts read, so showing it never touches the disk. A name that IsUsableName
// refuses is told (62120) and nothing is added; so for AddEmptyFile.
bool AddEmptyDirectory(CDocumentX& doc, std::string_view name);

// A made-up file of size bytes, dated now, without a disk source. The new-folder dialog only
// hands over sizes from 0 to 2147483647: a negative size is refused there.
bool AddEmptyFile(CDocumentX& doc, std::string_view name, std::uint32_t size);

}  // namespace core
