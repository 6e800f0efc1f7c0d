/*
 * Sorts errno values into a small set of causes, and maps each cause to the string-table number of
 * its message. MakeFileError does the first step and keeps the raw errno beside the cause.
 * MessageIdOf needs the cause alone, so errors found without an errno get a message too.
 */
#include "platform/FileError.h"

#include <cerrno>
#include <utility>

namespace platform {

namespace {

// String-table numbers of the file-error messages, one per cause.
constexpr unsigned kMsgNotFound = 61850;
constexpr unsigned kMsgAccessDenied = 61851;
constexpr unsigned kMsgSharingViolation = 61852;
constexpr unsigned kMsgDiskFull = 61853;
constexpr unsigned kMsgBadPath = 61854;
// Outside the run 61850 to 61860, so numbers cannot be computed from the enum's order.
constexpr unsigned kMsgPathTooLong = 62123;
constexpr unsigned kMsgTooManyOpenFiles = 61855;
constexpr unsigned kMsgEndOfFile = 61856;
constexpr unsigned kMsgGeneric = 61857;
constexpr unsigned kMsgFileTooLarge = 61858;
constexpr unsigned kMsgSymbolicLink = 61859;
constexpr unsigned kMsgSourceChanged = 61860;

}  // namespace

// An errno without a case, even 0, gives Generic and never None, so an error built from the result
// always tests true.
FileErrorCause CauseFromErrno(int error)
{
    // EWOULDBLOCK is EAGAIN on Linux, so it cannot be a case label of its own there.
    if (error == EAGAIN || error == EWOULDBLOCK)
        return FileErrorCause::SharingViolation;
    switch (error) {
    case ENOENT:
        return FileErrorCause::NotFound;
    case ENOTDIR:
    // A name the system finds too long counts as BadPath; PathTooLong is not returned here.
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case ELOOP:
        return FileErrorCause::BadPath;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileErrorCause::AccessDenied;
    case EBUSY:
    case ETXTBSY:
        return FileErrorCause::SharingViolation;
    case ENOSPC:
    case EDQUOT:
        return FileErrorCause::DiskFull;
    case EMFILE:
    case ENFILE:
        return FileErrorCause::TooManyOpenFiles;
    case EFBIG:
        return FileErrorCause::FileTooLarge;
    default:
        return FileErrorCause::Generic;
    }
}

// ENOSPC, for example, gives DiskFull with osError ENOSPC, which MessageIdOf turns into 61853.
CFileError MakeFileError(int error, std::string path)
{
    CFileError result;
    result.cause = CauseFromErrno(error);
    result.path = std::move(path);
    result.osError = error;
    return result;
}

unsigned MessageIdOf(FileErrorCause cause)
{
    switch (cause) {
    case FileErrorCause::None:
        return 0;
    case FileErrorCause::NotFound:
        return kMsgNotFound;
    case FileErrorCause::AccessDenied:
        return kMsgAccessDenied;
    case FileErrorCause::SharingViolation:
        return kMsgSharingViolation;
    case FileErrorCause::DiskFull:
        return kMsgDiskFull;
    case FileErrorCause::BadPath:
        return kMsgBadPath;
    case FileErrorCause::TooManyOpenFiles:
        return kMsgTooManyOpenFiles;
    case FileErrorCause::EndOfFile:
        return kMsgEndOfFile;
    case FileErrorCause::FileTooLarge:
        return kMsgFileTooLarge;
    case FileErrorCause::SymbolicLink:
        return kMsgSymbolicLink;
    case FileErrorCause::PathTooLong:
        return kMsgPathTooLong;
    case FileErrorCause::SourceChanged:
        return kMsgSourceChanged;
    case FileErrorCause::Generic:
        // Listed without a default label, so compilers can warn when a new cause has no case.
        break;
    }
    return kMsgGeneric;
}

}  // namespace platform
