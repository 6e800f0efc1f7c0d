#pragma once
// A target directory held open, in which files and subdirectories are made one name at a time.
//
// The real handle keeps the directory's descriptor and resolves each name inside it alone
// (openat, mkdirat): what is made through it lands in that directory whatever happens to the path
// that led there, and an existing symbolic link under a name is refused, never followed, so a link
// planted in a target folder cannot send a file or a folder elsewhere. Walking down keeps one
// handle per level; a handle costs one open descriptor.
//
// File systems that know only paths (the tests' memory file system) get a handle that joins the
// names to its path and goes through their own operations; it knows nothing about links.

#include <memory>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/FileError.h"

namespace platform {

class IDirectory {
public:
    virtual ~IDirectory() = default;

    // The subdirectory name, made when it does not exist yet, held open. Null when it cannot be:
    // a symbolic link of that name fails with cause SymbolicLink, anything else that is no
    // directory with BadPath; the error names the entry.
    [[nodiscard]] virtual std::unique_ptr<IDirectory> CreateDirectory(std::string_view name, CFileError& error) = 0;
    // The file name, made or emptied, open for writing. Null when name is a symbolic link (cause
    // SymbolicLink), a directory, a device or anything else but a regular file; the error names it.
    [[nodiscard]] virtual std::unique_ptr<IFile> CreateFile(std::string_view name, CFileError& error) = 0;
    // Sets the last access and last write times of the entry name to a local time; a link of that
    // name would get its own times, its target none.
    [[nodiscard]] virtual bool SetFileTime(std::string_view name, const CLocalTime& time, CFileError& error) = 0;
    // Removes the file name from this directory (a link of that name itself, never its target).
    [[nodiscard]] virtual bool RemoveFile(std::string_view name, CFileError& error) = 0;
    // The directory's path (system code page) with a final "/": with a name after it, the path
    // that messages and status texts show for the entry.
    virtual const std::string& Path() const = 0;
    // Whether several threads may make, write, date and remove files through this handle at once.
    virtual bool ThreadSafe() const { return false; }
};

// The handle of the existing directory at path (system code page). Links on the way to it are
// followed: the path is the user's own choice of target.
std::unique_ptr<IDirectory> OpenDirectoryHandle(std::string_view path, CFileError& error);

// A handle over fs's path operations (CreateDirectory, Open with Create, SetFileTime) for the
// directory at path, which is taken to exist.
std::unique_ptr<IDirectory> OpenPathDirectory(IFileSystem& fs, std::string_view path);

}  // namespace platform
