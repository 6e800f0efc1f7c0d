#include "platform/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <random>
#include <utility>

#include "platform/CodePage.h"
#include "platform/DirectoryHandle.h"
#include "platform/PosixFile.h"

namespace platform {

namespace {

// Attempts at a fresh temporary name before giving up; six random characters make a clash rare.
constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kTemporaryRandomChars = 6;
constexpr off_t kSequentialHintBytes = 1 << 20;

bool FitsOffset(std::uint64_t offset, std::size_t size)
{
    constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    return offset <= kMaxOffset && size <= kMaxOffset - offset;
}

class CPosixFile final : public IFile {
public:
    CPosixFile(int fileDescriptor, std::string systemPath) : descriptor(fileDescriptor), path(std::move(systemPath)) {}
    CPosixFile(const CPosixFile&) = delete;
    CPosixFile& operator=(const CPosixFile&) = delete;

    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> data, std::size_t& bytesRead,
                CFileError& error) override
    {
        bytesRead = 0;
        if (!CheckOpen(error))
            return false;
        if (!FitsOffset(offset, data.size())) {
            error = MakeFileError(EINVAL, path);
            return false;
        }
        while (bytesRead < data.size()) {
            const ssize_t n = pread(descriptor.Get(), data.data() + bytesRead, data.size() - bytesRead,
                                    static_cast<off_t>(offset + bytesRead));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = MakeFileError(errno, path);
                return false;
            }
            if (n == 0)
                break;
            bytesRead += static_cast<std::size_t>(n);
            // A short read that ends where the file ended when it was opened is its end: asking
            // again only to be told so would cost a call per file.
            if (offset + bytesRead == lengthAtOpen)
                break;
        }
        return true;
    }

    // For a file opened for reading only: its length then, which no write of ours can change.
    std::uint64_t lengthAtOpen = std::numeric_limits<std::uint64_t>::max();

    bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data, CFileError& error) override
    {
        if (!CheckOpen(error))
            return false;
        if (!FitsOffset(offset, data.size())) {
            error = MakeFileError(EFBIG, path);
            return false;
        }
        std::size_t written = 0;
        while (written < data.size()) {
            const ssize_t n = pwrite(descriptor.Get(), data.data() + written, data.size() - written,
                                     static_cast<off_t>(offset + written));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = MakeFileError(errno, path);
                return false;
            }
            if (n == 0) {
                // No progress and no error: the device has no room left.
                error = CFileError{FileErrorCause::DiskFull, path, 0};
                return false;
            }
            written += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool SetLength(std::uint64_t length, CFileError& error) override
    {
        if (!CheckOpen(error))
            return false;
        if (!FitsOffset(length, 0)) {
            error = MakeFileError(EFBIG, path);
            return false;
        }
        while (ftruncate(descriptor.Get(), static_cast<off_t>(length)) != 0) {
            if (errno != EINTR) {
                error = MakeFileError(errno, path);
                return false;
            }
        }
        return true;
    }

    bool GetLength(std::uint64_t& length, CFileError& error) override
    {
        length = 0;
        if (!CheckOpen(error))
            return false;
        struct stat st {};
        if (fstat(descriptor.Get(), &st) != 0) {
            error = MakeFileError(errno, path);
            return false;
        }
        length = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    std::unique_ptr<IFile> Duplicate(CFileError& error) override
    {
        if (!CheckOpen(error))
            return nullptr;
        const int copy = fcntl(descriptor.Get(), F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            error = MakeFileError(errno, path);
            return nullptr;
        }
        return std::make_unique<CPosixFile>(copy, path);
    }

    bool Sync(CFileError& error) override
    {
        if (!CheckOpen(error))
            return false;
        while (fdatasync(descriptor.Get()) != 0) {
            if (errno != EINTR) {
                error = MakeFileError(errno, path);
                return false;
            }
        }
        return true;
    }

    bool Close(CFileError& error) override
    {
        if (!CheckOpen(error))
            return false;
        if (!descriptor.Close()) {
            error = MakeFileError(errno, path);
            return false;
        }
        return true;
    }

    const std::string& Path() const override { return path; }
    int NativeDescriptor() const override { return descriptor.Get(); }

private:
    bool CheckOpen(CFileError& error) const
    {
        if (descriptor.Get() >= 0)
            return true;
        error = MakeFileError(EBADF, path);
        return false;
    }

    CDescriptor descriptor;
    std::string path;
};

}  // namespace

std::unique_ptr<IFile> AdoptFileDescriptor(int fd, std::string systemPath)
{
    return std::make_unique<CPosixFile>(fd, std::move(systemPath));
}

namespace {

// The directory part of path including its final "/" (empty for a bare name) and the name after it.
std::pair<std::string_view, std::string_view> SplitPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {std::string_view(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string RandomSuffix()
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string suffix(kTemporaryRandomChars, ' ');
    for (char& c : suffix)
        c = kAlphabet[pick(generator)];
    return suffix;
}

class CPosixFileSystem final : public IFileSystem {
public:
    std::unique_ptr<IFile> Open(std::string_view path, OpenMode mode, CFileError& error) override
    {
        int flags = O_RDWR;
        mode_t permissions = 0;
        switch (mode) {
        case OpenMode::Read:
            flags = O_RDONLY;
            break;
        case OpenMode::ReadWrite:
        case OpenMode::ReadWriteExclusive:
            break;
        case OpenMode::Create:
            flags = O_RDWR | O_CREAT | O_TRUNC;
            permissions = 0666;
            break;
        }
        // Non-blocking only for the open itself, so that a named pipe given as a path is refused
        // below instead of waiting for a writer forever.
        const int fd = OpenRetrying(NativePath(path), flags | O_NONBLOCK, permissions);
        if (fd < 0) {
            error = MakeFileError(errno, std::string(path));
            return nullptr;
        }
        auto file = std::make_unique<CPosixFile>(fd, std::string(path));

        struct stat st {};
        if (fstat(fd, &st) != 0) {
            error = MakeFileError(errno, std::string(path));
            return nullptr;
        }
        if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
            error = MakeFileError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, std::string(path));
            return nullptr;
        }
        // Reads and writes of a regular file never block whatever the flag says; devices must.
        if (!S_ISREG(st.st_mode))
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

        if (mode == OpenMode::ReadWriteExclusive) {
            int locked;
            do {
                locked = flock(fd, LOCK_EX | LOCK_NB);
            } while (locked != 0 && errno == EINTR);
            if (locked != 0) {
                error = MakeFileError(errno, std::string(path));
                return nullptr;
            }
        }
        if (mode == OpenMode::Read && S_ISREG(st.st_mode)) {
            file->lengthAtOpen = static_cast<std::uint64_t>(st.st_size);
            // Sources are read once, front to back; for small files the hint would cost more than it saves.
            if (st.st_size > kSequentialHintBytes)
                posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
        return file;
    }

    std::unique_ptr<IFile> CreateTemporaryBeside(std::string_view path, std::string& tempPath,
                                                 CFileError& error) override
    {
        const auto [directory, name] = SplitPath(path);
        // The file will replace path: refuse at once what opening path for writing would refuse,
        // rather than after the whole file has been written beside it.
        const std::string nativeTarget = NativePath(path);
        struct stat target {};
        if (stat(nativeTarget.c_str(), &target) == 0) {
            if (!S_ISREG(target.st_mode) || access(nativeTarget.c_str(), W_OK) != 0) {
                error = MakeFileError(S_ISDIR(target.st_mode) ? EISDIR : EACCES, std::string(path));
                return nullptr;
            }
        }
        // Hidden, and ending in .tmp, so that a leftover after a crash is recognisable and out of the way.
        int lastErrno = EEXIST;
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            std::string candidate;
            candidate.append(directory).append(".").append(name).append(".").append(RandomSuffix()).append(".tmp");
            const int fd = OpenRetrying(NativePath(candidate), O_RDWR | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) {
                tempPath = candidate;
                return std::make_unique<CPosixFile>(fd, std::move(candidate));
            }
            lastErrno = errno;
            if (lastErrno != EEXIST)
                break;
        }
        error = MakeFileError(lastErrno, std::string(path));
        return nullptr;
    }

    bool Delete(std::string_view path, CFileError& error) override
    {
        if (unlink(NativePath(path).c_str()) != 0) {
            error = MakeFileError(errno, std::string(path));
            return false;
        }
        return true;
    }

    bool Rename(std::string_view from, std::string_view to, CFileError& error) override
    {
        const std::string nativeFrom = NativePath(from);
        if (rename(nativeFrom.c_str(), NativePath(to).c_str()) == 0)
            return true;
        const int failure = errno;
        // The user knows the target; the source is named only when it is the one that is missing.
        struct stat st {};
        const bool sourceMissing = failure == ENOENT && lstat(nativeFrom.c_str(), &st) != 0;
        error = MakeFileError(failure, std::string(sourceMissing ? from : to));
        return false;
    }

    std::unique_ptr<IDirectory> OpenDirectory(std::string_view path, CFileError& error) override
    {
        return OpenDirectoryHandle(path, error);
    }

    // Open, read, close: a build reads tens of thousands of small files so, and the checks Open
    // makes (no waiting on a named pipe, no directory) are the caller's size check here. Opened
    // without blocking, a pipe or device cannot hold the read up either.
    bool ReadFileStart(std::string_view path, std::span<std::uint8_t> data, std::size_t& read,
                       CFileError& error) override
    {
        read = 0;
        const CDescriptor file(OpenRetrying(NativePath(path), O_RDONLY | O_NONBLOCK | O_NOCTTY));
        if (file.Get() < 0) {
            error = MakeFileError(errno, std::string(path));
            return false;
        }
        // One read: a regular file gives all it has up to the room's size, and a second call only
        // to be told of its end would cost a call per file (the caller asks for a byte more than
        // it expects).
        ssize_t n;
        do {
            n = pread(file.Get(), data.data(), data.size(), 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            error = MakeFileError(errno, std::string(path));
            return false;
        }
        read = static_cast<std::size_t>(n);
        return true;
    }
};

IFileSystem& RealFileSystem()
{
    static CPosixFileSystem real;
    return real;
}

std::atomic<IFileSystem*> installed{nullptr};

}  // namespace

bool IFileSystem::CreateDirectory(std::string_view path, CFileError& error)
{
    const std::string native = NativePath(path);
    if (mkdir(native.c_str(), 0777) == 0)
        return true;
    const int failure = errno;
    struct stat st {};
    if (failure == EEXIST && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    error = MakeFileError(failure == EEXIST ? ENOTDIR : failure, std::string(path));
    return false;
}

bool IFileSystem::SyncDirectoryOf(std::string_view path, CFileError& error)
{
    const auto directory = SplitPath(path).first;
    const std::string native = NativePath(directory.empty() ? std::string_view(".") : directory);
    const CDescriptor directoryFile(OpenRetrying(native, O_RDONLY | O_DIRECTORY));
    if (directoryFile.Get() < 0) {
        error = MakeFileError(errno, std::string(path));
        return false;
    }
    if (fsync(directoryFile.Get()) != 0) {
        error = MakeFileError(errno, std::string(path));
        return false;
    }
    return true;
}

bool IFileSystem::SetFileTime(std::string_view path, const CLocalTime& time, CFileError& error)
{
    const std::time_t t = FromLocalTime(time);
    if (t == -1) {
        error = MakeFileError(EINVAL, std::string(path));
        return false;
    }
    const struct timespec times[2] = {{t, 0}, {t, 0}};
    if (utimensat(AT_FDCWD, NativePath(path).c_str(), times, 0) != 0) {
        error = MakeFileError(errno, std::string(path));
        return false;
    }
    return true;
}

bool IFileSystem::ReadFileStart(std::string_view path, std::span<std::uint8_t> data, std::size_t& read,
                                CFileError& error)
{
    read = 0;
    auto file = Open(path, OpenMode::Read, error);
    if (!file)
        return false;
    const bool good = file->ReadAt(0, data, read, error);
    CFileError ignored;
    (void)file->Close(ignored);
    return good;
}

IFileSystem& FileSystem()
{
    IFileSystem* fs = installed.load();
    return fs != nullptr ? *fs : RealFileSystem();
}

IFileSystem* SetFileSystem(IFileSystem* fs)
{
    IFileSystem* previous = installed.exchange(fs);
    return previous != nullptr ? previous : &RealFileSystem();
}

}  // namespace platform
