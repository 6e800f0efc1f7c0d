/*
 * Turns a hive file's bytes into a tree of keys and values and writes such a tree back as text.
 * ParseHive first settles the encoding, so that CHiveParser sees only UTF-8; the parser takes
 * lines from CLineReader, creates keys with ChildCreated and stores values with PutValue.
 * Serialize walks the tree depth first and writes one section for each key below the root. Names
 * and texts are converted between UTF-8 and the system code page on the way, and quoting and
 * unquoting work on the UTF-8 side. Lookups rest on folded names and on children kept sorted by
 * them.
 */
#include "platform/RegistryText.h"

#include <cstdint>
#include <cstdio>

#include "platform/CodePage.h"

namespace platform::regtext {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// Accepted when reading; Serialize writes only kHeader.
constexpr std::string_view kOldHeader = "REGEDIT4";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Bom = "\xFF\xFE";  // regedit's own exports are UTF-16LE
// Characters a quoted text cannot hold: the format has no escape for them.
constexpr std::string_view kUnquotable{"\r\n\0", 3};
// Binary data continues on the next line after this column, as regedit wraps it.
constexpr std::size_t kWrapColumn = 76;

}  // namespace

// Upper-cases the ASCII letters, as Windows compares names. The second byte of a double-byte
// character may be an ASCII letter; it stays as it is.
std::string Fold(std::string_view name)
{
    std::string folded(name);
    for (std::size_t pos = 0; pos < folded.size();) {
        const std::size_t length = CharLengthAt(folded, pos);
        if (length == 1 && folded[pos] >= 'a' && folded[pos] <= 'z')
            folded[pos] = static_cast<char>(folded[pos] - 'a' + 'A');
        pos += length;
    }
    return folded;
}

// The key names of a path. A double-byte character may end in the byte of "\", so the path is
// split only between characters. Empty names (doubled or outer separators) are skipped.
std::vector<std::string_view> SplitKeyPath(std::string_view path)
{
    // The names are views into path, which must outlive them. The path "\A\\B\" gives "A" and "B";
    // an empty path gives no names.
    std::vector<std::string_view> names;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < path.size()) {
        if (path[pos] == '\\') {
            if (pos > start)
                names.push_back(path.substr(start, pos - start));
            start = ++pos;
        } else {
            pos += CharLengthAt(path, pos);
        }
    }
    if (pos > start)
        names.push_back(path.substr(start));
    return names;
}

// Text the file can hold: it must convert to UTF-8, or the next re-read would change it.
bool IsStorableText(std::string_view text)
{
    std::string utf8;
    return FromSystem(text, utf8);
}

// Stricter than IsStorableText: a text with a line break or a zero can still be written as hex(1),
// but a name has no such second form.
bool IsStorableName(std::string_view name)
{
    return name.find_first_of(kUnquotable) == std::string_view::npos && IsStorableText(name);
}

namespace {

bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && Fold(a) == Fold(b);
}

// ---- UTF-8 ---------------------------------------------------------------------------------

bool IsValidUtf8(std::string_view text)
{
    char32_t ignored = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (!NextUtf8CodePoint(text, pos, ignored))
            return false;
    }
    return true;
}

std::string_view AsChars(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

const CKey& EmptyKey()
{
    // One shared, immutable key that lives until the program ends, so the reference can be kept.
    static const CKey empty;
    return empty;
}

// Inserting moves the siblings behind the new child and may reallocate the whole vector, so
// references and pointers to other children of key, or to anything inside them, must not be kept
// across this call.
CKey& ChildCreated(CKey& key, std::string_view name)
{
    std::string folded = Fold(name);
    // The search needs the children in ascending folded order, and inserting at the position it
    // finds keeps them so: with "A" and "C" present, "b" folds to "B" and goes between them.
    const auto it = std::lower_bound(key.children.begin(), key.children.end(), folded,
                                     [](const CKey& child, const std::string& f) { return child.folded < f; });
    if (it != key.children.end() && it->folded == folded)
        return *it;
    CKey child;
    child.name = name;
    child.folded = std::move(folded);
    return *key.children.insert(it, std::move(child));
}

namespace {

bool SameData(const CRegValue& a, const CRegValue& b)
{
    return a.type == b.type && a.text == b.text && a.number == b.number && a.bytes == b.bytes;
}

}  // namespace

// Sets a value, keeping the place and spelling of one of that name; false when nothing changed.
bool PutValue(CKey& key, CRegValue value)
{
    if (CValueEntry* entry = FindValue(key, value.name)) {
        if (SameData(entry->value, value))
            return false;
        // The old spelling is taken over before the entry is overwritten. Putting "a" over an
        // existing "A" leaves one value, still named "A", with the new type and data; its folded
        // name stays right because both spellings fold alike.
        value.name = std::move(entry->value.name);
        entry->value = std::move(value);
        return true;
    }
    std::string folded = Fold(value.name);
    key.values.push_back({std::move(folded), std::move(value)});
    return true;
}

namespace {

// ---- Reading the export format -------------------------------------------------------------

std::string_view Trim(std::string_view text)
{
    // The carriage return counts as a blank, so lines ending in CR LF read like those ending in
    // LF.
    constexpr std::string_view kBlanks = " \t\r";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A number of 1 to 8 hex digits, nothing else.
bool ParseHexNumber(std::string_view text, std::uint32_t& number)
{
    // Eight digits fill the 32 bits exactly, so the shift below cannot lose a digit. "1f" gives 1,
    // then 1 * 16 + 15 = 31.
    if (text.empty() || text.size() > 8)
        return false;
    number = 0;
    for (const char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return false;
        number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// Hands out views into the text it was given, without copying; that text must outlive the reader
// and the lines taken from it.
class CLineReader {
public:
    explicit CLineReader(std::string_view textIn) : text(textIn) {}

    // The next line without its line break and outer blanks; false after the last.
    bool Next(std::string_view& line)
    {
        if (pos >= text.size())
            return false;
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        line = Trim(text.substr(pos, end - pos));
        // At the last line without a break this goes one past the end, which the test at the top
        // of the next call allows for.
        pos = end + 1;
        ++number;
        return true;
    }

    // The number of the line last handed out, counted from 1 and including blank and comment
    // lines, so that it matches what an editor shows.
    std::size_t Number() const { return number; }

private:
    std::string_view text;
    std::size_t pos = 0;
    std::size_t number = 0;
};

// Works through one text once: the line reader is shared by Parse and ParseHex and does not go
// back. The Parse... steps leave their message in reason, and Parse adds the line number to it
// through Fail.
class CHiveParser {
public:
    CHiveParser(Hive hiveIn, std::string_view textIn) : hive(hiveIn), lines(textIn) {}

    // Reads the whole text into root; false with reason when the text is damaged.
    bool Parse(CKey& root, std::string& reasonOut)
    {
        bool headerSeen = false;
        CKey* current = nullptr;
        bool inDeletedKey = false;  // values of a key marked for deletion are skipped with it
        std::string_view line;
        while (lines.Next(line)) {
            if (line.empty() || line.front() == ';')
                continue;
            if (!headerSeen) {
                // The header must match exactly, case included; only blanks around it are ignored.
                // Blank lines and comments may come before it.
                if (line != kHeader && line != kOldHeader)
                    return Fail(reasonOut, "not a registry file");
                headerSeen = true;
            } else if (line.front() == '[') {
                if (!ParseSection(line, root, current, inDeletedKey))
                    return Fail(reasonOut, reason);
            } else if (line.front() == '"' || line.front() == '@') {
                CRegValue value;
                bool deleted = false;
                if (!ParseValue(line, value, deleted))
                    return Fail(reasonOut, reason);
                if (current == nullptr && !inDeletedKey)
                    return Fail(reasonOut, "a value outside any key");
                // A value named twice within a key ends up once, in the place and spelling of the
                // first and with the data of the last.
                if (current != nullptr && !deleted)
                    PutValue(*current, std::move(value));
            } else {
                return Fail(reasonOut, "neither a key nor a value");
            }
        }
        return true;
    }

private:
    bool Fail(std::string& reasonOut, std::string_view what) const
    {
        // For a hex list that runs over several lines, this is the last line read, not the one
        // with the value's name.
        reasonOut.assign("line ").append(std::to_string(lines.Number())).append(": ").append(what);
        return false;
    }

    bool Error(std::string_view what)
    {
        reason.assign(what);
        return false;
    }

    bool ParseSection(std::string_view line, CKey& root, CKey*& current, bool& inDeletedKey)
    {
        // Only the last character closes the section, so a name may itself hold "]":
        // "[HKEY_CURRENT_USER\a]b]" names the key "a]b".
        if (line.size() < 2 || line.back() != ']')
            return Error("a key name without \"]\"");
        const std::string_view inner = line.substr(1, line.size() - 2);
        // Cleared before anything is inserted, because new children can move the key it points to.
        current = nullptr;
        inDeletedKey = !inner.empty() && inner.front() == '-';
        if (inDeletedKey)
            return true;
        std::string path;
        if (!ToSystem(inner, path))
            return Error("a key name not in the system code page");
        // Splitting waits until the path is in the system code page, since SplitKeyPath steps by
        // that code page's characters. The names point into path, and ChildCreated copies what it
        // keeps.
        const auto names = SplitKeyPath(path);
        if (names.empty() || !EqualsAsciiNoCase(names.front(), HiveName(hive))) {
            // The line is refused either way; the loop only picks the more exact message.
            for (const Hive other : kHives) {
                if (!names.empty() && EqualsAsciiNoCase(names.front(), HiveName(other)))
                    return Error("a key of another hive");
            }
            return Error("a key of an unknown hive");
        }
        // The hive's own name does not count towards the depth.
        if (names.size() - 1 > kMaxDepth)
            return Error("keys nested too deeply");
        // Each section walks down from the root again, creating whatever is missing, so a key may
        // appear before its parent or more than once; its values then gather in the same key.
        CKey* key = &root;
        for (std::size_t i = 1; i < names.size(); ++i)
            key = &ChildCreated(*key, names[i]);
        current = key;
        return true;
    }

    // A quoted text at the start of rest, unescaped into out (UTF-8); rest moves past it.
    bool ParseQuoted(std::string_view& rest, std::string& out)
    {
        out.clear();
        // The caller has seen the opening quote at position 0. Going byte by byte is right in
        // UTF-8, where no byte of a longer character equals a quote or a backslash.
        for (std::size_t pos = 1; pos < rest.size(); ++pos) {
            char c = rest[pos];
            if (c == '"') {
                rest.remove_prefix(pos + 1);
                return true;
            }
            if (c == '\\') {
                // Just two escapes exist, for the backslash and the quote; a backslash before
                // anything else, or at the end of the line, is damage.
                if (++pos == rest.size() || (rest[pos] != '\\' && rest[pos] != '"'))
                    return Error("a bad escape");
                c = rest[pos];
            }
            out += c;
        }
        return Error("a text without its closing quote");
    }

    // The text is unescaped first and converted afterwards: in the system code page the second
    // byte of a character can equal "\" and would be taken for an escape.
    bool ParseSystemQuoted(std::string_view& rest, std::string& out)
    {
        std::string utf8;
        if (!ParseQuoted(rest, utf8))
            return false;
        if (!ToSystem(utf8, out))
            return Error("a text not in the system code page");
        return true;
    }

    bool ParseValue(std::string_view line, CRegValue& value, bool& deleted)
    {
        std::string_view rest = line;
        // "@" leaves the name empty, which is how the tree marks the default value.
        if (rest.front() == '@')
            rest.remove_prefix(1);
        else if (!ParseSystemQuoted(rest, value.name))
            return false;
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=')
            return Error("a value name without \"=\"");
        rest = Trim(rest.substr(1));
        // Such a line carries no data; Parse checks its syntax but stores nothing.
        deleted = rest == "-";
        if (deleted)
            return true;
        if (!rest.empty() && rest.front() == '"') {
            value.type = RegType::String;
            if (!ParseSystemQuoted(rest, value.text))
                return false;
            if (!Trim(rest).empty())
                return Error("text after a quoted value");
            return true;
        }
        constexpr std::string_view kDWord = "dword:";
        if (StartsWithNoCase(rest, kDWord)) {
            value.type = RegType::DWord;
            if (!ParseHexNumber(rest.substr(kDWord.size()), value.number))
                return Error("a bad dword");
            return true;
        }
        if (StartsWithNoCase(rest, "hex"))
            return ParseHex(rest.substr(3), value);
        return Error("a value of an unknown kind");
    }

    // "hex:" or "hex(N):" and a list of bytes, which may continue on the following lines.
    bool ParseHex(std::string_view rest, CRegValue& value)
    {
        std::uint32_t kind = 3;  // REG_BINARY
        if (!rest.empty() && rest.front() == '(') {
            const auto close = rest.find(')');
            // The kind is in hex as well: for "(1):" the bracket closes at 2 and the one digit
            // between gives 1.
            if (close == std::string_view::npos || !ParseHexNumber(rest.substr(1, close - 1), kind))
                return Error("a bad value kind");
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':')
            return Error("a bad value kind");
        std::string list(Trim(rest.substr(1)));
        std::string_view next;
        // Each further line arrives trimmed, so "00,\" followed by "  01" joins to "00,01". If the
        // text ends after a backslash, the backslash stays in the list and is refused below as bad
        // hex.
        while (!list.empty() && list.back() == '\\' && lines.Next(next)) {
            list.pop_back();
            list.append(next);
        }

        std::string bytes;
        std::string_view items = list;
        while (!Trim(items).empty()) {
            const auto comma = items.find(',');
            const std::string_view item = Trim(items.substr(0, comma));
            // One digit is enough: "a" is read as 0a. An empty or longer item sets low to -1 and
            // is refused.
            const int high = item.size() == 2 ? HexDigit(item[0]) : 0;
            const int low = item.empty() || item.size() > 2 ? -1 : HexDigit(item.back());
            if (high < 0 || low < 0)
                return Error("bad hex");
            bytes += static_cast<char>(high << 4 | low);
            if (comma == std::string_view::npos)
                break;
            items.remove_prefix(comma + 1);
            // A comma must be followed by another byte, while a list with nothing in it is valid
            // and gives empty data.
            if (Trim(items).empty())
                return Error("bad hex");
        }

        // Strings are written this way when they hold line breaks; any other kind is kept as its bytes.
        constexpr std::uint32_t kString = 1;
        std::string utf8;
        // For example 41,00,00,00 becomes "A" and a zero, and the zero is dropped. If the bytes
        // are not valid UTF-16, the value is kept as binary rather than refused.
        if (kind == kString && Utf16LeToUtf8(bytes, utf8)) {
            // Only one zero is removed, the one AppendValue adds, so a text that itself ends in a
            // zero comes back whole.
            if (!utf8.empty() && utf8.back() == '\0')
                utf8.pop_back();
            value.type = RegType::String;
            if (!ToSystem(utf8, value.text))
                return Error("a text not in the system code page");
            return true;
        }
        value.type = RegType::Binary;
        value.bytes.assign(bytes.begin(), bytes.end());
        return true;
    }

    Hive hive;
    CLineReader lines;
    std::string reason;
};

}  // namespace

// Fills root from a hive file's bytes; false with reason when the file is damaged.
bool ParseHive(Hive hive, std::string_view bytes, CKey& root, std::string& reason)
{
    // Declared out here because the parser reads through views into it until the end of the
    // function.
    std::string converted;
    if (bytes.starts_with(kUtf16Bom)) {
        if (!Utf16LeToUtf8(bytes.substr(kUtf16Bom.size()), converted)) {
            reason = "invalid UTF-16";
            return false;
        }
        bytes = converted;
    } else {
        if (bytes.starts_with(kUtf8Bom))
            bytes.remove_prefix(kUtf8Bom.size());
        if (!IsValidUtf8(bytes)) {
            reason = "invalid UTF-8";
            return false;
        }
    }
    // On failure root may already hold the keys and values read before the bad line.
    return CHiveParser(hive, bytes).Parse(root, reason);
}

namespace {

// ---- Writing the export format -------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view utf8)
{
    // The reverse of ParseQuoted. The text must be free of line breaks and zeros; AppendValue
    // tests string data for them, but not names.
    out += '"';
    for (const char c : utf8) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// Comma-separated hex bytes; column is where the list starts on its line.
void AppendHexList(std::string& out, std::string_view bytes, std::size_t column)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
        if (i + 1 == bytes.size())
            break;
        out += ',';
        // Two digits and a comma. After "A"=hex: the list starts at column 8, so the line breaks
        // after 23 bytes (8 + 69 = 77); continued lines start at 2 and hold 25. The last byte
        // leaves the loop earlier, so no line ends in a dangling comma.
        column += 3;
        if (column > kWrapColumn) {
            out.append("\\\n  ");
            column = 2;
        }
    }
}

void AppendValue(std::string& out, const CRegValue& value)
{
    const std::size_t lineStart = out.size();
    if (value.name.empty())
        out += '@';
    else
        AppendQuoted(out, FromSystem(value.name));
    out += '=';
    switch (value.type) {
    case RegType::String: {
        const std::string text = FromSystem(value.text);
        // Quoting would break the line or lose the zero, so such a text goes out as UTF-16 bytes:
        // "a" with a line feed becomes hex(1):61,00,0a,00,00,00.
        if (text.find_first_of(kUnquotable) == std::string::npos) {
            AppendQuoted(out, text);
            break;
        }
        // The registry's own string kind, UTF-16 with its terminating zero.
        std::string utf16 = Utf8ToUtf16Le(text);
        utf16.append(2, '\0');
        out.append("hex(1):");
        AppendHexList(out, utf16, out.size() - lineStart);
        break;
    }
    case RegType::DWord: {
        char digits[16];
        // Padded to eight digits, so 31 is written as dword:0000001f; the buffer has room for
        // these and the closing zero.
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value.number));
        out.append("dword:").append(digits);
        break;
    }
    case RegType::Binary:
        out.append("hex:");
        AppendHexList(out, AsChars(value.bytes), out.size() - lineStart);
        break;
    }
    out += '\n';
}

void AppendSection(std::string& out, const std::string& path, const CKey& key)
{
    out.append("[").append(path).append("]\n");
    for (const auto& entry : key.values)
        AppendValue(out, entry.value);
    out += '\n';
}

// A key is written before its children, and also when it has no values, or an empty key would be
// gone after the next read.
void AppendTree(std::string& out, const std::string& parentPath, const CKey& key)
{
    std::string path = parentPath;
    path.append("\\").append(FromSystem(key.name));
    AppendSection(out, path, key);
    for (const auto& child : key.children)
        AppendTree(out, path, child);
}

}  // namespace

std::string Serialize(Hive hive, const CKey& root)
{
    std::string out(kHeader);
    out.append("\n\n");
    const std::string hiveName(HiveName(hive));
    // Without values the root needs no section, because parsing starts with a root anyway.
    if (!root.values.empty())
        AppendSection(out, hiveName, root);
    for (const auto& child : root.children)
        AppendTree(out, hiveName, child);
    return out;
}

}  // namespace platform::regtext
