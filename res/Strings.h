#pragma once
// The string table: every message, prompt, tooltip and status text of the program by its number.
// Texts are UTF-8; "%1" ... "%9" are the places for arguments (see FormatString). The table exists
// in Chinese (strings.txt) and in English (strings_en.txt) under the same numbers; lookups take the
// table of CurrentLanguage (res/Language.h).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "res/Language.h"

namespace res {

struct CStringEntry {
    std::uint32_t id;
    std::string_view text;
};

// The whole table of the current language, sorted by number.
std::span<const CStringEntry> StringTable();
// The whole table of language, sorted by number.
std::span<const CStringEntry> StringTable(Language language);

// The text of string id in the current language, or an empty view when the table has none. A
// number that only the Chinese table holds gives the Chinese text rather than nothing.
std::string_view String(std::uint32_t id);
bool HasString(std::uint32_t id);

// Replaces each "%1" ... "%9" of pattern with the argument of that number (missing ones become
// empty); every other character, "%" included, stays as it is.
std::string FormatString(std::string_view pattern, std::span<const std::string> args);
std::string FormatString(std::uint32_t id, std::span<const std::string> args);

// For the texts written in the printf manner ("共提取了%d个文件！"): each "%s", "%d", "%ld" or "%u"
// takes the next argument, already as text; "%%" is one "%". Other "%" sequences stay.
std::string FormatPrintf(std::string_view pattern, std::span<const std::string> args);
// FormatString for texts with numbered places, else FormatPrintf.
std::string FormatText(std::uint32_t id, std::span<const std::string> args);

}  // namespace res
