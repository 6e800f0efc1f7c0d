#pragma once
// One escape routine for the texts the shell's files carry (desktop entries, MIME descriptions,
// menu texts): each character that the table names becomes its replacement.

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

}  // namespace shell
