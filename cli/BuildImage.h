#pragma once
// What mkimage and build share: taking command-line paths into a tree, and running a build of a
// tree into an image with a progress bar, interruptible with Ctrl+C.

#include <string>

#include "cli/CliHost.h"
#include "core/DiscTree.h"
#include "image/VolumeTrees.h"

namespace cli {

// The image types that can be written, for messages.
inline constexpr const char* kWritableExtensions = ".fcd .vcd .cdi .vdi .VaporCD .iso";

// Whether name (UTF-8, a path) ends in the extension of an image type (one that can be written).
bool HasImageType(const std::string& name, bool forWriting);

// Adds one command-line path (UTF-8) to the directory parent (the root unless given): a directory's
// contents (contents set) or the directory itself unread, or a file. False when it could not be
// added (told).
bool AddPath(core::CDiscTreeX& tree, CCliHost& host, const std::string& utf8Path, bool contents,
             std::uint32_t parent = 0);

// The most bytes a volume label may have in the system code page: the volume identifier's field.
inline constexpr std::size_t kMaxLabelBytes = 32;
// Checks a label given on the command line (UTF-8); -1 when it fits, else the usage error's exit
// code (the message says the limit).
int CheckLabel(const std::string& option, const std::string& utf8Label);

// Takes a writer option the platform's mastering tools name the same way: -J/--joliet,
// --joliet-long (Joliet names of up to 103 characters), -R/--rock-ridge, --keep-symlinks (with
// -R: symbolic links recorded as links instead of followed). False for any other arg.
bool TakeVolumeOption(const std::string& arg, image::CVolumeOptions& options);

// Builds tree into output (system code page; a relative path is taken from the current directory
// and made absolute, so that an emulator's list names the image wherever it is read) with the
// engine of its type; returns the exit code.
// A name conflict that the host could not settle fails the build and leaves no image; with
// addToList, an image that could not be entered into its emulator's list is built but exits 1.
// With verify, the image is read back and its files compared with what was copied before success.
int BuildImage(core::CDiscTree& tree, const std::string& output, const std::string& label, bool stripHidden,
               bool addToList, bool quiet, CCliHost& host, const image::CVolumeOptions& volume = {},
               bool verify = false);

}  // namespace cli
