#pragma once
// How large the image of a project will be, worked out without touching the project while the
// user goes on editing it. The user's thread takes a snapshot: what the tree already holds, and the
// source paths of the directories that have not been read from the disk yet. A worker then lists
// those directories on the disk, as a build would read them, under the same exclusion rules, and
// adds what it finds. The tree itself is never read by the worker and never changed by either.
//
// The size is the image's: every file takes whole 2048-byte sectors, every directory its records'
// sectors, and the volume its system area, descriptors and path tables.

#include <cstdint>
#include <string>
#include <vector>

#include "core/JobGate.h"

namespace core {
class CDiscTreeX;
}

namespace app {

struct CUnreadDirectory {
    std::string sourcePath;          // system code page
    std::uint64_t recordBytes = 0;   // the records of what the tree already holds in it
};

struct CProjectSizeSnapshot {
    std::uint64_t sectors = 0;                         // what the tree holds already
    std::vector<CUnreadDirectory> unreadDirectories;   // to be listed on the disk
    std::uint8_t exclusionMask = 0;              // the tree's exclusion rules at the time
    std::vector<std::string> excludedExtensions;
};

// The user's thread, while no job is changing the tree: one walk over the project.
CProjectSizeSnapshot TakeProjectSizeSnapshot(const core::CDiscTreeX& tree);

// Any thread: the snapshot's sectors plus those of the unread directories on the disk, in bytes.
// Stops early (and returns 0) once gate is aborted. Directories that cannot be listed add nothing,
// as in a build that skips them; a directory reached again through a link is counted once.
std::uint64_t CountProjectBytes(const CProjectSizeSnapshot& snapshot, const core::CJobGate& gate);

inline constexpr std::uint64_t kSectorBytes = 2048;

}  // namespace app
