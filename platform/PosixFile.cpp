/*
 * Wraps the POSIX calls that open, read, create and replace files, so that a signal interrupting
 * open, read or write does not show up as a failure. CDescriptor owns the descriptors, so early
 * returns close them. WriteReplacing fills a temporary file, checks its close and then renames it,
 * so a caller told of success finds the complete contents under the final name.
 */
#include "platform/PosixFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

void CDescriptor::Reset(int fdIn)
{
    if (fd >= 0)
        close(fd);
    fd = fdIn;
}

bool CDescriptor::Close()
{
    const int closing = fd;
    fd = -1;
    return close(closing) == 0 || errno == EINTR;
}

int OpenRetrying(const std::string& nativePath, int flags, mode_t mode)
{
    int fd;
    do {
        fd = open(nativePath.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

CReadResult ReadWholeNativeFile(const std::string& nativePath, std::string& bytes, struct stat& st)
{
    bytes.clear();
    CDescriptor file(OpenRetrying(nativePath, O_RDONLY));
    if (file.Get() < 0)
        return errno == ENOENT ? CReadResult::Missing : CReadResult::Failed;
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return CReadResult::Failed;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    for (;;) {
        // A 100-byte file fills the buffer with the first read; the buffer then grows to 100 * 2 +
        // 4096 = 4296 bytes so that the next read has room and can return 0, the end. The 4096
        // also gets a buffer of size 0 going.
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2 + 4096);  // grown while being read, or to see the end
        const ssize_t n = read(file.Get(), bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return CReadResult::Failed;
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return CReadResult::Read;
}

bool MakeDirectories(const std::string& nativePath)
{
    // Errors on the way are not final: an existing directory may refuse mkdir with EACCES or EROFS.
    for (std::size_t pos = 1; pos < nativePath.size(); ++pos) {
        if (nativePath[pos] == '/')
            mkdir(nativePath.substr(0, pos).c_str(), 0700);
    }
    mkdir(nativePath.c_str(), 0700);
    struct stat st {};
    return stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteReplacing(const std::string& nativeFolder, std::string_view name, std::string_view contents,
                    struct stat& st)
{
    std::string tempPath = nativeFolder;
    tempPath.append("/.").append(name).append(".XXXXXX");
    CDescriptor temp(mkostemp(tempPath.data(), O_CLOEXEC));
    if (temp.Get() < 0)
        return false;
    bool written = true;
    for (std::size_t done = 0; written && done < contents.size();) {
        const ssize_t n = write(temp.Get(), contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure, or the loop could go round without progress.
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    struct stat created {};
    // Taken while the descriptor is still open; the rename keeps inode, size and modification
    // time, so a later stat of the target gives the same values.
    written = written && fstat(temp.Get(), &created) == 0;
    // Close stands first so that it runs even after a failed write.
    written = temp.Close() && written;
    std::string target = nativeFolder;
    target.append("/").append(name);
    if (!written || rename(tempPath.c_str(), target.c_str()) != 0) {
        unlink(tempPath.c_str());
        return false;
    }
    st = created;
    return true;
}

}  // namespace platform
