#pragma once
// Copies between two files of the real file system made by the kernel (copy_file_range): the
// bytes go from page cache to page cache, or are shared outright by file systems that can, and
// never pass through this process. Where the kernel cannot (files not on the real file system,
// file systems that cannot copy between each other, a kernel without the call) or stops short,
// the caller copies the rest itself, and meets any real read or write error there.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/File.h"

namespace image {

// The kernel's copy call; tests replace it to watch the steps or to make them fail.
using RangeCopyCall = ssize_t (*)(int fromFd, off64_t* fromAt, int toFd, off64_t* toAt, std::size_t bytes, unsigned flags);
extern RangeCopyCall rangeCopyCall;

// Reserves the disk space of bytes at at in file, about to be written whole, so that the file
// system allocates it in one go instead of block by block as the writes come; the file's length
// stays. Nothing happens where the file system cannot; a disk too small shows in the writes.
void ReserveRange(platform::IFile& file, std::uint64_t at, std::uint64_t bytes);

// Copies up to bytes from from at fromAt to to at toAt; the number of bytes copied, all of them
// unless the kernel could not go on (0 when it could not start).
std::uint64_t CopyRange(platform::IFile& from, std::uint64_t fromAt, platform::IFile& to, std::uint64_t toAt,
                        std::uint64_t bytes);

}  // namespace image
