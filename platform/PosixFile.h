#pragma once
// For the POSIX implementations of the platform layer only: the file object over a descriptor
// opened elsewhere (e.g. with openat below a directory handle).

#include <memory>
#include <string>

#include "platform/File.h"

namespace platform {

// The file takes fd over and closes it; systemPath names it in error messages.
std::unique_ptr<IFile> AdoptFileDescriptor(int fd, std::string systemPath);

}  // namespace platform
