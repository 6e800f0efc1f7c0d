#pragma once
// Files as the engines use them: opened by a path in the system code page, read and written at
// explicit 64-bit offsets, errors returned as a cause plus the path, never thrown.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/FileError.h"

namespace platform {

enum class OpenMode {
    Read,                // existing file, reading; others may read and write it too
    ReadWrite,           // existing file, reading and writing
    ReadWriteExclusive,  // as ReadWrite, but refused while another exclusive open holds it
    Create,              // create or truncate, reading and writing
};

class IDirectory;

class IFile {
public:
    virtual ~IFile() = default;

    // Reads up to data.size() bytes at offset; fewer only at the end of the file. False on an error.
    [[nodiscard]] virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> data,
                                      std::size_t& bytesRead, CFileError& error) = 0;
    // Writes all of data at offset. False on an error (a short write is a full disk).
    [[nodiscard]] virtual bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                                       CFileError& error) = 0;
    [[nodiscard]] virtual bool SetLength(std::uint64_t length, CFileError& error) = 0;
    [[nodiscard]] virtual bool GetLength(std::uint64_t& length, CFileError& error) = 0;
    // A second, independent object for the same open file (shares the data, not the object).
    [[nodiscard]] virtual std::unique_ptr<IFile> Duplicate(CFileError& error) = 0;
    // Makes what was written so far durable, so that it survives a crash of the machine (fdatasync).
    // Files that need not outlive the process (in memory, fakes) keep the default.
    [[nodiscard]] virtual bool Sync(CFileError& error)
    {
        (void)error;
        return true;
    }
    // Closes the file; later calls fail. False when the close reported an error (e.g. a full disk).
    [[nodiscard]] virtual bool Close(CFileError& error) = 0;

    // Path the file was opened with (system code page), for error messages.
    virtual const std::string& Path() const = 0;
    // The descriptor of a file open on the real file system, for copies the kernel makes between
    // two such files (image/CopyRange.h); -1 for any other (in memory, fakes, wrappers that buffer).
    virtual int NativeDescriptor() const { return -1; }
};

// The operations on named files. Production code uses the one returned by FileSystem(); tests may
// install their own (see SetFileSystem) to fail writes or to keep images in memory.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    [[nodiscard]] virtual std::unique_ptr<IFile> Open(std::string_view path, OpenMode mode,
                                                      CFileError& error) = 0;
    // Creates a new, empty file beside path under a unique temporary name (returned in tempPath)
    // for a file that replaces path once complete (see Rename). Never touches path itself, but fails
    // as opening path for writing would when path exists and is not a writable file.
    [[nodiscard]] virtual std::unique_ptr<IFile> CreateTemporaryBeside(std::string_view path,
                                                                       std::string& tempPath,
                                                                       CFileError& error) = 0;
    [[nodiscard]] virtual bool Delete(std::string_view path, CFileError& error) = 0;
    // Renames from over to, replacing an existing file at to in one step.
    [[nodiscard]] virtual bool Rename(std::string_view from, std::string_view to, CFileError& error) = 0;
    // Creates the directory at path; true also when it existed already.
    [[nodiscard]] virtual bool CreateDirectory(std::string_view path, CFileError& error);
    // Makes the names created, renamed or deleted in the directory holding path durable (fsync of
    // the directory).
    [[nodiscard]] virtual bool SyncDirectoryOf(std::string_view path, CFileError& error);
    // Sets the file's last access and last write times to a local time.
    [[nodiscard]] virtual bool SetFileTime(std::string_view path, const CLocalTime& time, CFileError& error);
    // The existing directory at path, held open to make files and directories in it by name
    // (DirectoryHandle.h). The real file system never follows a link below it; this default joins
    // names to the path and goes through the operations above.
    [[nodiscard]] virtual std::unique_ptr<IDirectory> OpenDirectory(std::string_view path, CFileError& error);
    // Reads the file at path from its start into data: a regular file up to data's size or its end
    // (read holds the bytes read), for reading a small file whole and letting it go. Whatever is
    // not a regular file may fail or read anything: the caller knows the size it expects. This
    // default opens the file for reading and reads it; the real file system asks no more of the
    // system than one open, one read and one close.
    [[nodiscard]] virtual bool ReadFileStart(std::string_view path, std::span<std::uint8_t> data, std::size_t& read,
                                             CFileError& error);
};

IFileSystem& FileSystem();
// Installs fs as the process's file system and returns the previous one; nullptr restores the real one.
IFileSystem* SetFileSystem(IFileSystem* fs);

// Convenience wrappers over FileSystem().
inline std::unique_ptr<IFile> OpenFile(std::string_view path, OpenMode mode, CFileError& error)
{
    return FileSystem().Open(path, mode, error);
}
[[nodiscard]] inline bool DeleteFile(std::string_view path, CFileError& error)
{
    return FileSystem().Delete(path, error);
}
[[nodiscard]] inline bool RenameFile(std::string_view from, std::string_view to, CFileError& error)
{
    return FileSystem().Rename(from, to, error);
}

}  // namespace platform
