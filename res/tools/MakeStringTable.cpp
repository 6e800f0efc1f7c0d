// Build-time generator: reads strings.txt (number TAB text, escapes \n \t \\, "#" comments) and
// writes a C++ source with the entries sorted by number. Any malformed line or repeated number
// stops the build with the line named. With --captions it reads captions.txt instead (dialog TAB
// control TAB text, control -1 for unnumbered labels, which may repeat) into a sorted table.
// --symbol NAME names the function that returns the table, so that the table of a second language
// (strings_en.txt, captions_en.txt) compiles beside the first.

#include "GeneratorText.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

namespace {

using restool::CLiteral;
using restool::ForEachLine;
using restool::OpenInput;
using restool::ParseNumber;
using restool::Unescape;
using restool::WriteFile;

// The name of the input file alone, for the generated file's first line.
std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The generated source: kTable holds rows, entries of entryType declared in header, and symbol
// returns it.
std::string TableSource(const char* inPath, const char* header, const char* entryType, const std::string& rows,
                        const std::string& symbol)
{
    std::ostringstream out;
    out << "// Generated from " << BaseName(inPath) << "; edit that file instead.\n"
        << "#include \"" << header << "\"\n\n"
           "namespace res::detail {\n\n"
           "namespace {\n"
        << "constexpr " << entryType << " kTable[] = {\n"
        << rows
        << "};\n"
           "}  // namespace\n\n"
        << "std::span<const " << entryType << "> " << symbol << "() { return kTable; }\n\n"
        << "}  // namespace res::detail\n";
    return out.str();
}

int MakeCaptions(const char* inPath, const char* outPath, const std::string& symbol)
{
    std::ifstream in;
    if (!OpenInput(in, inPath))
        return 1;
    // (dialog, control, order of appearance) -> text; unnumbered labels keep their file order.
    std::map<std::tuple<long long, long long, int>, std::string> table;
    int lineNo = 0;
    const bool read = ForEachLine(in, lineNo, [&](const std::string& line) {
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        long long dialog = 0, control = 0;
        std::string text;
        if (tab2 == std::string::npos || !ParseNumber(line.substr(0, tab1), dialog) || dialog < 0 ||
            !ParseNumber(line.substr(tab1 + 1, tab2 - tab1 - 1), control) || control < -1 ||
            !Unescape(line.substr(tab2 + 1), text)) {
            std::cerr << inPath << ":" << lineNo << ": expected DIALOG<TAB>CONTROL<TAB>TEXT\n";
            return false;
        }
        const int order = control == -1 ? lineNo : 0;
        if (!table.emplace(std::make_tuple(dialog, control, order), text).second) {
            std::cerr << inPath << ":" << lineNo << ": control " << control << " of dialog " << dialog
                      << " appears twice\n";
            return false;
        }
        return true;
    });
    if (!read)
        return 1;
    std::ostringstream rows;
    for (const auto& [key, text] : table)
        rows << "    {" << std::get<0>(key) << ", " << std::get<1>(key) << ", " << CLiteral(text) << "},\n";
    return WriteFile(outPath, TableSource(inPath, "res/Captions.h", "CCaptionEntry", rows.str(), symbol)) ? 0 : 1;
}

int MakeStrings(const char* inPath, const char* outPath, const std::string& symbol)
{
    std::ifstream in;
    if (!OpenInput(in, inPath))
        return 1;
    std::map<std::uint32_t, std::string> table;
    int lineNo = 0;
    const bool read = ForEachLine(in, lineNo, [&](const std::string& line) {
        const auto tab = line.find('\t');
        std::uint32_t id = 0;
        bool ok = tab != std::string::npos && tab > 0 && tab <= 10;
        for (std::size_t i = 0; ok && i < tab; ++i) {
            ok = line[i] >= '0' && line[i] <= '9';
            id = id * 10 + static_cast<std::uint32_t>(line[i] - '0');
        }
        std::string text;
        if (!ok || !Unescape(line.substr(tab + 1), text)) {
            std::cerr << inPath << ":" << lineNo << ": expected NUMBER<TAB>TEXT with \\n \\t \\\\ escapes\n";
            return false;
        }
        if (!table.emplace(id, text).second) {
            std::cerr << inPath << ":" << lineNo << ": string " << id << " appears twice\n";
            return false;
        }
        return true;
    });
    if (!read)
        return 1;
    std::ostringstream rows;
    for (const auto& [id, text] : table)
        rows << "    {" << id << "u, " << CLiteral(text) << "},\n";
    return WriteFile(outPath, TableSource(inPath, "res/Strings.h", "CStringEntry", rows.str(), symbol)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    bool captions = false;
    std::string symbol;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const std::string option = argv[i];
        if (option == "--captions")
            captions = true;
        else if (option == "--symbol" && i + 1 < argc)
            symbol = argv[++i];
        else
            break;
    }
    if (argc - i != 2) {
        std::cerr << "usage: MakeStringTable [--symbol NAME] strings.txt out.cpp\n"
                     "       MakeStringTable --captions [--symbol NAME] captions.txt out.cpp\n";
        return 2;
    }
    if (captions)
        return MakeCaptions(argv[i], argv[i + 1], symbol.empty() ? "GeneratedCaptionTable" : symbol);
    return MakeStrings(argv[i], argv[i + 1], symbol.empty() ? "GeneratedStringTable" : symbol);
}
