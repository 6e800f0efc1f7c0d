#pragma once
// Items of a project as the batch tool's commands name them: "/DIR/NAME" from the disc's root, in
// UTF-8, names compared as the disc compares them (ASCII letters without regard to case).

#include <cstdint>
#include <string>

#include "core/Document.h"

namespace cli {

// Whether arg is written as a disc path (it begins with "/").
bool IsDiscPath(const std::string& arg);

// The item that utf8Path names in doc's tree, reading each unread directory on the way from the disk
// as showing it would (and the item itself when enter is set and it is a directory: something is
// about to go into it). "/" names the root (0). False when the path names nothing; the caller tells.
bool ResolveDiscPath(core::CDocumentX& doc, const std::string& utf8Path, bool enter, std::uint32_t& index);

// The disc path of the item at index ("/" for the root), in UTF-8, for messages.
std::string DiscPathOf(const core::CDiscTree& tree, std::uint32_t index);

// Whether index is item itself or lies below it.
bool IsAtOrBelow(const core::CDiscTree& tree, std::uint32_t index, std::uint32_t item);

}  // namespace cli
