/*
 * Splits a command line into arguments in one left-to-right scan, and builds such a line from
 * arguments. The program name is read by a simpler loop than the rest, in which backslashes have
 * no special meaning. Quoting doubles the backslashes that the splitting loop would halve, so the
 * two must be changed together.
 */
#include "platform/CommandLine.h"

namespace platform {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n && IsBlank(text[pos]))
        ++pos;
    if (pos == n)
        return out;

    std::string program;
    for (bool quoted = false; pos < n && (quoted || !IsBlank(text[pos])); ++pos) {
        if (text[pos] == '"')
            quoted = !quoted;
        else
            program += text[pos];
    }
    out.push_back(std::move(program));

    while (true) {
        while (pos < n && IsBlank(text[pos]))
            ++pos;
        if (pos == n)
            break;
        std::string arg;
        bool quoted = false;
        while (pos < n) {
            // The run of backslashes is counted first, since its meaning depends on whether a
            // quote follows: three and a quote give one backslash and a literal quote.
            std::size_t backslashes = 0;
            while (pos < n && text[pos] == '\\')
                ++backslashes, ++pos;
            if (pos < n && text[pos] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    arg += '"';
                    ++pos;
                } else if (quoted && pos + 1 < n && text[pos + 1] == '"') {
                    arg += '"';
                    pos += 2;
                } else {
                    quoted = !quoted;
                    ++pos;
                }
                continue;
            }
            arg.append(backslashes, '\\');
            if (pos == n || (!quoted && IsBlank(text[pos])))
                break;
            arg += text[pos++];
        }
        // Pushed even when empty, so a bare pair of quotes yields an empty argument.
        out.push_back(std::move(arg));
    }
    return out;
}

std::string QuoteArgument(std::string_view argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(argument);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        out += c;
        backslashes = 0;
    }
    out.append(2 * backslashes, '\\');  // they now stand before the closing quote
    out += '"';
    return out;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string out;
    for (const auto& a : arguments) {
        // QuoteArgument never returns an empty text, so out is empty only before the first
        // argument.
        if (!out.empty())
            out += ' ';
        out += QuoteArgument(a);
    }
    return out;
}

}  // namespace platform
