#pragma once
// For the POSIX implementations of the platform layer only: the file object over a descriptor
// opened elsewhere (e.g. with openat below a directory handle), and the descriptor-level pieces
// the file system and the registry store share. Paths here are native (UTF-8).

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/File.h"

namespace platform {

// The file takes fd over and closes it; systemPath names it in error messages.
std::unique_ptr<IFile> AdoptFileDescriptor(int fd, std::string systemPath);

// Owns one descriptor and closes it when destroyed.
class CDescriptor {
public:
    explicit CDescriptor(int fdIn = -1) : fd(fdIn) {}
    ~CDescriptor() { Reset(); }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;

    int Get() const { return fd; }
    void Reset(int fdIn = -1);
    // Closes and reports whether the close succeeded (a full disk may show only here). Linux
    // releases the descriptor even when close is interrupted, so it is never retried.
    bool Close();

private:
    int fd;
};

// open(2) with O_CLOEXEC, again when a signal interrupts it; -1 with errno on failure.
int OpenRetrying(const std::string& nativePath, int flags, mode_t mode = 0);

enum class CReadResult { Read, Missing, Failed };

// The whole regular file at nativePath, also when it grows while being read; st describes the
// file as opened.
CReadResult ReadWholeNativeFile(const std::string& nativePath, std::string& bytes, struct stat& st);

// Creates every missing directory of nativePath with the owner's permissions only; true when it
// is a directory afterwards.
bool MakeDirectories(const std::string& nativePath);

// Replaces folder/name with contents in one step: written to a hidden temporary file beside it,
// then renamed over it. st describes the new file. On failure the old file is as it was.
bool WriteReplacing(const std::string& nativeFolder, std::string_view name, std::string_view contents,
                    struct stat& st);

}  // namespace platform
