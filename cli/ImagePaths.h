#pragma once
// Images and paths inside them as the batch tool's commands name them: the image by its path on
// the disk, an entry by a "/"-separated path from the root, both in UTF-8.

#include <cstdint>
#include <string>

#include "explore/ExplorerDocument.h"

namespace cli {

// Opens the image at path into doc; false when it cannot be (told).
bool Open(explore::CDocumentE& doc, const std::string& image, bool readOnly);

// The item at utf8Path below the root (names compared as the disc compares them), reading
// directories on the way; "", "/" and "." name the root itself (0). 0 with found false when there
// is none.
std::uint32_t Resolve(explore::CDocumentE& doc, const std::string& utf8Path, bool& found);

}  // namespace cli
