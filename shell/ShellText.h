#pragma once
// Text helpers of the shell's files (desktop entries, MIME descriptions, menu texts): one escape
// routine with a table of replacements, and the lines of the string table's multi-line strings.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

namespace shell {

struct CReplacement {
    char c;
    std::string_view with;
};

inline std::string Escaped(std::string_view text, std::initializer_list<CReplacement> table)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto found = std::find_if(table.begin(), table.end(), [c](const CReplacement& r) { return r.c == c; });
        if (found != table.end())
            out += found->with;
        else
            out += c;
    }
    return out;
}

// Line i (from 0) of a text with several lines; empty past its last line.
inline std::string LineOf(std::string_view text, std::size_t i)
{
    for (std::size_t n = 0; n < i; ++n) {
        const auto nl = text.find('\n');
        if (nl == std::string_view::npos)
            return {};
        text.remove_prefix(nl + 1);
    }
    return std::string(text.substr(0, text.find('\n')));
}

}  // namespace shell
