#pragma once
// Helpers the build-time generators share: the lines and escapes of the resource text files, C
// string literals that survive any compiler's source character set, numbers and output files.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace restool {

// Opens an input file in binary; false, told on stderr, when it cannot be opened.
inline bool OpenInput(std::ifstream& file, const char* path)
{
    file.open(path, std::ios::binary);
    if (!file) {
        std::cerr << path << ": cannot open\n";
        return false;
    }
    return true;
}

// Hands each line of in that is neither empty nor a comment, without its carriage return, to
// handle; false at the first line it refuses. lineNo counts the lines as they are read, for the
// handler's messages; after the last line it is one past it.
template <class Handle>
bool ForEachLine(std::istream& in, int& lineNo, Handle handle)
{
    std::string line;
    for (lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (!handle(line))
            return false;
    }
    return true;
}

// Undoes \n, \t and \\; false for any other escape or a trailing backslash.
inline bool Unescape(const std::string& in, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i == in.size())
            return false;
        switch (in[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

// Every byte outside printable ASCII becomes an octal escape: three digits always, so no
// following digit can extend it.
inline std::string CLiteral(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

// A decimal number of at most 11 characters, optionally negative.
inline bool ParseNumber(const std::string& field, long long& value)
{
    if (field.empty() || field.size() > 11)
        return false;
    std::size_t i = field[0] == '-' ? 1 : 0;
    if (i == field.size())
        return false;
    value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
        value = value * 10 + (field[i] - '0');
    }
    if (field[0] == '-')
        value = -value;
    return true;
}

inline bool WriteFile(const char* path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) {
        std::cerr << path << ": cannot write\n";
        return false;
    }
    return true;
}

}  // namespace restool
