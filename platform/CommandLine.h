#pragma once
// Command lines in the form Windows programs receive them: one text, split into arguments by the
// rules of the C runtime's startup code. Documents written for that platform hold such texts, and
// our own start-up sees its arguments joined the same way.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits text into arguments. The first argument is the program name: it ends at the first blank
// outside double quotes, and its quotes are dropped without any other rule. In the later
// arguments, 2n backslashes before a double quote give n backslashes and the quote opens or closes
// a quoted part; 2n + 1 backslashes before it give n backslashes and a literal quote; a doubled
// quote inside a quoted part gives one literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(std::string_view text);

// The reverse for one later argument: unchanged when it has no blank, tab or double quote and is
// not empty, else enclosed in double quotes with the backslashes and quotes escaped, so that
// SplitCommandLine gives it back exactly.
std::string QuoteArgument(std::string_view argument);

// The arguments joined with blanks, each quoted as QuoteArgument does.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

}  // namespace platform
