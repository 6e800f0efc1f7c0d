#pragma once
// What mkimage and build share: taking command-line paths into a tree, and running a build of a
// tree into an image with a progress bar, interruptible with Ctrl+C.

#include <string>

#include "cli/CliHost.h"
#include "core/DiscTree.h"

namespace cli {

// The image types that can be written, for messages.
inline constexpr const char* kWritableExtensions = ".fcd .vcd .cdi .vdi .VaporCD .iso";

// Whether name (UTF-8, a path) ends in the extension of an image type (one that can be written).
bool HasImageType(const std::string& name, bool forWriting);

// Adds one command-line path (UTF-8) to the root: a directory's contents (contents set) or the
// directory itself unread, or a file. False when it could not be added (told).
bool AddPath(core::CDiscTreeX& tree, CCliHost& host, const std::string& utf8Path, bool contents);

// Builds tree into output (system code page) with the engine of its type; returns the exit code.
int BuildImage(core::CDiscTree& tree, const std::string& output, const std::string& label, bool stripHidden,
               bool addToList, bool quiet, CCliHost& host);

}  // namespace cli
