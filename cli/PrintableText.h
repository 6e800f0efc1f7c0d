#pragma once
// Names as a listing line may hold them: control characters and the backslash in C escapes, as
// "ls -b" writes them ("\n", "\t", "\\", others as "\ooo" in octal), so that every entry stays one
// line and no name can drive the terminal.

#include <string>
#include <string_view>

namespace cli {

void AppendPrintable(std::string& out, std::string_view utf8);
std::string Printable(std::string_view utf8);

}  // namespace cli
