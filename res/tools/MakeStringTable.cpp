// Build-time generator: reads strings.txt (number TAB text, escapes \n \t \\, "#" comments) and
// writes a C++ source with the entries sorted by number. Any malformed line or repeated number
// stops the build with the line named.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

bool Unescape(const std::string& in, std::string& out)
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
std::string CLiteral(const std::string& text)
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: MakeStringTable strings.txt out.cpp\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 1;
    }
    std::map<std::uint32_t, std::string> table;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        std::uint32_t id = 0;
        bool ok = tab != std::string::npos && tab > 0 && tab <= 10;
        for (std::size_t i = 0; ok && i < tab; ++i) {
            ok = line[i] >= '0' && line[i] <= '9';
            id = id * 10 + static_cast<std::uint32_t>(line[i] - '0');
        }
        std::string text;
        if (!ok || !Unescape(line.substr(tab + 1), text)) {
            std::cerr << argv[1] << ":" << lineNo << ": expected NUMBER<TAB>TEXT with \\n \\t \\\\ escapes\n";
            return 1;
        }
        if (!table.emplace(id, text).second) {
            std::cerr << argv[1] << ":" << lineNo << ": string " << id << " appears twice\n";
            return 1;
        }
    }

    std::ostringstream out;
    out << "// Generated from strings.txt; edit that file instead.\n"
           "#include \"res/Strings.h\"\n\n"
           "namespace res::detail {\n\n"
           "namespace {\n"
           "constexpr CStringEntry kTable[] = {\n";
    for (const auto& [id, text] : table)
        out << "    {" << id << "u, " << CLiteral(text) << "},\n";
    out << "};\n"
           "}  // namespace\n\n"
           "std::span<const CStringEntry> GeneratedStringTable() { return kTable; }\n\n"
           "}  // namespace res::detail\n";

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
