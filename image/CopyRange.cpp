#include "image/CopyRange.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace image {

RangeCopyCall rangeCopyCall = [](int fromFd, off64_t* fromAt, int toFd, off64_t* toAt, std::size_t bytes, unsigned flags) {
    return copy_file_range(fromFd, fromAt, toFd, toAt, bytes, flags);
};

void ReserveRange(platform::IFile& file, std::uint64_t at, std::uint64_t bytes)
{
    constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off64_t>::max());
    const int fd = file.NativeDescriptor();
    if (fd >= 0 && bytes != 0 && at <= kMaxOffset - bytes)
        (void)fallocate64(fd, FALLOC_FL_KEEP_SIZE, static_cast<off64_t>(at), static_cast<off64_t>(bytes));
}

std::uint64_t CopyRange(platform::IFile& from, std::uint64_t fromAt, platform::IFile& to, std::uint64_t toAt,
                        std::uint64_t bytes)
{
    const int fromFd = from.NativeDescriptor();
    const int toFd = to.NativeDescriptor();
    constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off64_t>::max());
    if (fromFd < 0 || toFd < 0 || fromAt > kMaxOffset - bytes || toAt > kMaxOffset - bytes)
        return 0;
    off64_t fromPos = static_cast<off64_t>(fromAt);
    off64_t toPos = static_cast<off64_t>(toAt);
    std::uint64_t copied = 0;
    while (copied < bytes) {
        // The call moves at most about 2 GiB at once; the caller's steps are far smaller anyway.
        const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - copied, 1u << 30));
        const ssize_t n = rangeCopyCall(fromFd, &fromPos, toFd, &toPos, ask, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // EXDEV, ENOSYS, EINVAL, EOPNOTSUPP and the like say the kernel cannot; a real error (EIO,
        // ENOSPC) shows again in the caller's own copy, which names the file. A short step may be
        // the end of a source that shrank: the caller's copy decides that too.
        if (n <= 0)
            break;
        copied += static_cast<std::uint64_t>(n);
        if (static_cast<std::size_t>(n) < ask)
            break;
    }
    return copied;
}

}  // namespace image
