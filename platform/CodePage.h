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

// Length in bytes of the character that begins at text[pos] (pos < text.size()), by the rules of
// GB18030: a lead byte 0x81-0xFE with a trail 0x40-0x7E or 0x80-0xFE makes two bytes; a lead byte,
// a digit, a byte 0x81-0xFE and a digit make four; every other byte (a lone or cut-off lead byte
// included) stands alone. So an ASCII byte that follows a lead byte without forming a character
// with it, "/" for instance, is always a character of its own.
std::size_t CharLengthAt(std::string_view text, std::size_t pos);

// Disk names that are not UTF-8 (written by a program in another encoding) are kept in a path
// as this marker followed by the name's bytes unchanged. The marker is no byte of any code page
// 936 (GB18030) text, so such a component can never be taken for the converted form of a UTF-8
// name, and NativePath gives back exactly the disk's bytes.
inline constexpr char kRawNameMarker = '\xFF';

// A disk name (native bytes) as a path component in the system code page: a UTF-8 name converted,
// any other one as kRawNameMarker and its bytes; raw (when given) tells which.
std::string SystemPathComponent(std::string_view nativeName, bool* raw = nullptr);
// A native path (as the command line gives it) in the system code page, component by component
// as SystemPathComponent does, so that it names the same file again.
std::string SystemPath(std::string_view nativePath);
// The name stored in the tree and the image for a path component in the system code page: the
// component itself, or for a raw one its bytes where they form characters of the code page and
// "_" for each byte that does not.
std::string NameOfComponent(std::string_view systemComponent);

// UTF-16LE (no byte order mark taken off) to UTF-8. False when utf16 is not valid UTF-16LE: an odd
// length, or a surrogate without its partner; out then holds what came before.
bool Utf16LeToUtf8(std::string_view utf16, std::string& out);
// Decodes the UTF-8 sequence at text[pos] (pos < text.size()) when it is strictly valid: no
// overlong form, no surrogate, nothing beyond U+10FFFF, not cut off. Then codePoint holds it and
// pos is past it; otherwise false and pos is unchanged.
bool NextUtf8CodePoint(std::string_view text, std::size_t& pos, char32_t& codePoint);
// UTF-8 to UTF-16LE or UTF-16BE; of text that is not valid UTF-8, what comes before the first
// invalid sequence.
std::string Utf8ToUtf16Le(std::string_view utf8);
std::string Utf8ToUtf16Be(std::string_view utf8);

// Length of the longest prefix of text (system code page) not longer than maxBytes that does not
// end inside a double- or four-byte character.
std::size_t CharBoundaryPrefix(std::string_view text, std::size_t maxBytes);

}  // namespace platform
