#pragma once
// A failed file operation: what went wrong and with which file. Paths are in the system code page.

#include <string>

namespace platform {

enum class FileErrorCause {
    None,
    Generic,           // anything the other causes do not cover
    NotFound,
    BadPath,           // malformed name, a path that does not fit, a non-directory on the way
    TooManyOpenFiles,
    AccessDenied,
    SharingViolation,  // another program holds the file exclusively
    DiskFull,
    EndOfFile,         // a read or seek past the end
    FileTooLarge,      // 4 GiB or more: the disc formats keep lengths in 32 bits
    SymbolicLink,      // a symbolic link where a file or directory is to be made; never followed
    PathTooLong,       // a path that a record or a project file cannot hold (259 bytes)
    SourceChanged,     // a source file no longer holds the size it had when it was read in
};

struct CFileError {
    FileErrorCause cause = FileErrorCause::None;
    std::string path;  // system code page
    int osError = 0;   // errno, 0 when the cause was found by us

    explicit operator bool() const { return cause != FileErrorCause::None; }
};

// The errno of a failed call, mapped to its cause.
FileErrorCause CauseFromErrno(int error);
CFileError MakeFileError(int error, std::string path);

// String-table number of the message that explains the cause; %1 names the file.
unsigned MessageIdOf(FileErrorCause cause);

}  // namespace platform
