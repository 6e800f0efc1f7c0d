/*
 * Makes text fit for one field of one output line by copying it and writing control characters,
 * DEL and backslashes as escapes.
 */
#include "cli/PrintableText.h"

namespace cli {

void AppendPrintable(std::string& out, std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        // Runs of plain characters go in whole; only the bytes that need an escape stop them.
        std::size_t plain = i;
        // The cast matters: where char is signed, UTF-8 bytes from 0x80 up would compare as
        // negative and be escaped.
        while (plain < utf8.size() && static_cast<unsigned char>(utf8[plain]) >= 0x20 && utf8[plain] != 0x7F &&
               utf8[plain] != '\\')
            ++plain;
        out.append(utf8, i, plain - i);
        if (plain == utf8.size())
            return;
        const unsigned char c = static_cast<unsigned char>(utf8[plain]);
        out += '\\';
        switch (c) {
        case '\\': out += '\\'; break;
        case '\a': out += 'a'; break;
        case '\b': out += 'b'; break;
        case '\t': out += 't'; break;
        case '\n': out += 'n'; break;
        case '\v': out += 'v'; break;
        case '\f': out += 'f'; break;
        case '\r': out += 'r'; break;
        default:
            // Always three octal digits, so a digit that follows is not taken for part of the
            // escape: 0x1B becomes \033, 0x7F \177.
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + (c >> 3 & 7));
            out += static_cast<char>('0' + (c & 7));
        }
        i = plain + 1;
    }
}

std::string Printable(std::string_view utf8)
{
    std::string out;
    // Enough when nothing is escaped; escapes make the string grow.
    out.reserve(utf8.size());
    AppendPrintable(out, utf8);
    return out;
}

}  // namespace cli
