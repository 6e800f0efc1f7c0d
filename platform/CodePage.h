#pragma once
// Conversion between the system code page, in which names, paths and labels are stored (code page
// 936, handled as GB18030, its superset that can encode every character) and UTF-8, in which this
// platform names files and shows text. Pure ASCII passes unchanged without a conversion.

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to the system code page. False when text is not valid UTF-8; out then holds the bytes unchanged.
bool ToSystem(std::string_view utf8, std::string& out);
std::string ToSystem(std::string_view utf8);

// System code page to UTF-8. False when text is not valid in the code page; out then holds what
// could be converted, with U+FFFD for each byte that could not.
bool FromSystem(std::string_view system, std::string& out);
std::string FromSystem(std::string_view system);

// The native (UTF-8) form of a path in the system code page, for the calls of the operating system.
// Bytes that are not valid in the code page are passed through unchanged.
std::string NativePath(std::string_view systemPath);

// Length of the longest prefix of text (system code page) not longer than maxBytes that does not
// end inside a double- or four-byte character.
std::size_t CharBoundaryPrefix(std::string_view text, std::size_t maxBytes);

}  // namespace platform
