#include "platform/DirectoryHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/CodePage.h"
#include "platform/PosixFile.h"

namespace platform {

namespace {

std::string WithSlash(std::string_view path)
{
    std::string out(path.empty() ? std::string_view(".") : path);
    if (out.back() != '/')
        out += '/';
    return out;
}

// A single entry name: anything that could step out of the directory or name a path is refused.
bool IsPlainName(std::string_view native)
{
    return !native.empty() && native != "." && native != ".." && native.find('/') == std::string_view::npos &&
           native.find('\0') == std::string_view::npos;
}

template <typename Call>
int Retrying(Call call)
{
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

class CPosixDirectory final : public IDirectory {
public:
    CPosixDirectory(int descriptor, std::string systemPath) : fd(descriptor), path(std::move(systemPath)) {}
    ~CPosixDirectory() override { close(fd); }
    CPosixDirectory(const CPosixDirectory&) = delete;
    CPosixDirectory& operator=(const CPosixDirectory&) = delete;

    std::unique_ptr<IDirectory> CreateDirectory(std::string_view name, CFileError& error) override
    {
        const std::string native = NativePath(name);
        if (!IsPlainName(native)) {
            error = MakeFileError(EINVAL, path + std::string(name));
            return nullptr;
        }
        // An existing entry of the name is fine as long as it is a real directory: the open below
        // refuses a link to one and anything else.
        if (mkdirat(fd, native.c_str(), 0777) != 0 && errno != EEXIST) {
            error = MakeFileError(errno, path + std::string(name));
            return nullptr;
        }
        const int sub = Retrying([&] { return openat(fd, native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
        if (sub < 0) {
            error = Refusal(errno, native, name);
            return nullptr;
        }
        return std::make_unique<CPosixDirectory>(sub, path + std::string(name) + "/");
    }

    std::unique_ptr<IFile> CreateFile(std::string_view name, CFileError& error) override
    {
        const std::string native = NativePath(name);
        if (!IsPlainName(native)) {
            error = MakeFileError(EINVAL, path + std::string(name));
            return nullptr;
        }
        // Write-only and non-blocking, so that a named pipe of the name fails at once instead of
        // waiting for a reader; an existing regular file is emptied and written anew.
        const int file = Retrying([&] {
            return openat(fd, native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        });
        if (file < 0) {
            error = Refusal(errno, native, name);
            return nullptr;
        }
        struct stat st {};
        if (fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
            error = MakeFileError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, path + std::string(name));
            close(file);
            return nullptr;
        }
        return AdoptFileDescriptor(file, path + std::string(name));
    }

    bool SetFileTime(std::string_view name, const CLocalTime& time, CFileError& error) override
    {
        const std::time_t t = FromLocalTime(time);
        const struct timespec times[2] = {{t, 0}, {t, 0}};
        if (t == -1 || utimensat(fd, NativePath(name).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
            error = MakeFileError(t == -1 ? EINVAL : errno, path + std::string(name));
            return false;
        }
        return true;
    }

    bool RemoveFile(std::string_view name, CFileError& error) override
    {
        if (unlinkat(fd, NativePath(name).c_str(), 0) != 0) {
            error = MakeFileError(errno, path + std::string(name));
            return false;
        }
        return true;
    }

    const std::string& Path() const override { return path; }
    // Each call is one system call on a descriptor that no call changes.
    bool ThreadSafe() const override { return true; }

private:
    // The error of an open that met something else than it may make or use. With O_NOFOLLOW a
    // symbolic link of the name gives ELOOP, or ENOTDIR when a directory was asked for.
    CFileError Refusal(int failure, const std::string& native, std::string_view name) const
    {
        struct stat st {};
        const bool link = failure == ELOOP ||
                          (failure == ENOTDIR && fstatat(fd, native.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode));
        CFileError error = MakeFileError(failure, path + std::string(name));
        if (link)
            error.cause = FileErrorCause::SymbolicLink;
        return error;
    }

    int fd;
    std::string path;
};

class CPathDirectory final : public IDirectory {
public:
    CPathDirectory(IFileSystem& owner, std::string systemPath) : fs(owner), path(std::move(systemPath)) {}

    std::unique_ptr<IDirectory> CreateDirectory(std::string_view name, CFileError& error) override
    {
        const std::string full = path + std::string(name);
        if (!fs.CreateDirectory(full, error))
            return nullptr;
        return std::make_unique<CPathDirectory>(fs, full + "/");
    }
    std::unique_ptr<IFile> CreateFile(std::string_view name, CFileError& error) override
    {
        return fs.Open(path + std::string(name), OpenMode::Create, error);
    }
    bool SetFileTime(std::string_view name, const CLocalTime& time, CFileError& error) override
    {
        return fs.SetFileTime(path + std::string(name), time, error);
    }
    bool RemoveFile(std::string_view name, CFileError& error) override
    {
        return fs.Delete(path + std::string(name), error);
    }
    const std::string& Path() const override { return path; }

private:
    IFileSystem& fs;
    std::string path;
};

}  // namespace

std::unique_ptr<IDirectory> OpenDirectoryHandle(std::string_view path, CFileError& error)
{
    const std::string native = NativePath(path.empty() ? std::string_view(".") : path);
    const int fd = Retrying([&] { return open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        error = MakeFileError(errno, std::string(path));
        return nullptr;
    }
    return std::make_unique<CPosixDirectory>(fd, WithSlash(path));
}

std::unique_ptr<IDirectory> OpenPathDirectory(IFileSystem& fs, std::string_view path)
{
    return std::make_unique<CPathDirectory>(fs, WithSlash(path));
}

std::unique_ptr<IDirectory> IFileSystem::OpenDirectory(std::string_view path, CFileError&)
{
    return OpenPathDirectory(*this, path);
}

}  // namespace platform
