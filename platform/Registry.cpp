#include "platform/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <span>
#include <type_traits>
#include <utility>

#include "platform/CodePage.h"

namespace platform {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Bom = "\xFF\xFE";  // regedit's own exports are UTF-16LE
constexpr std::string_view kLockName = ".lock";
constexpr std::string_view kDamagedSuffix = ".damaged";
// Characters a quoted text cannot hold: the format has no escape for them.
constexpr std::string_view kUnquotable{"\r\n\0", 3};
constexpr std::array<Hive, 3> kHives = {Hive::CurrentUser, Hive::LocalMachine, Hive::ClassesRoot};

// Windows refuses deeper keys; the limit also bounds the recursion over a hand-written tree.
constexpr std::size_t kMaxDepth = 512;
// Binary data continues on the next line after this column, as regedit wraps it.
constexpr std::size_t kWrapColumn = 76;
// File times come from a coarse clock and inodes are reused, so a file replaced within this many
// seconds of being read may look unchanged by its size, inode and time; until it is older, its
// contents are compared instead.
constexpr std::time_t kRacySeconds = 2;

// ---- Names in the system code page --------------------------------------------------------

// Length of the character at pos: a GB18030 lead byte starts a two-byte character, or a four-byte
// one when a digit follows.
std::size_t CharLength(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    if (lead >= 0x81 && lead <= 0xFE && pos + 1 < text.size())
        length = text[pos + 1] >= '0' && text[pos + 1] <= '9' ? 4 : 2;
    return std::min(length, text.size() - pos);
}

// Upper-cases the ASCII letters, as Windows compares names. The second byte of a double-byte
// character may be an ASCII letter; it stays as it is.
std::string Fold(std::string_view name)
{
    std::string folded(name);
    for (std::size_t pos = 0; pos < folded.size();) {
        const std::size_t length = CharLength(folded, pos);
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
    std::vector<std::string_view> names;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < path.size()) {
        if (path[pos] == '\\') {
            if (pos > start)
                names.push_back(path.substr(start, pos - start));
            start = ++pos;
        } else {
            pos += CharLength(path, pos);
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

bool IsStorableName(std::string_view name)
{
    return name.find_first_of(kUnquotable) == std::string_view::npos && IsStorableText(name);
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && Fold(a) == Fold(b);
}

// ---- UTF-8 and UTF-16 ----------------------------------------------------------------------

// Decodes one strictly valid UTF-8 sequence at pos (no overlong forms, no surrogates).
bool NextCodePoint(std::string_view text, std::size_t& pos, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        codePoint = lead;
        ++pos;
        return true;
    }
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return false;
    }
    if (text.size() - pos < length)
        return false;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0u) != 0x80u)
            return false;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return false;
    pos += length;
    return true;
}

bool IsValidUtf8(std::string_view text)
{
    char32_t ignored = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (!NextCodePoint(text, pos, ignored))
            return false;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool Utf16ToUtf8(std::string_view bytes, std::string& out)
{
    out.clear();
    if (bytes.size() % 2 != 0)
        return false;
    const auto unitAt = [&](std::size_t pos) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[pos]) |
                                     static_cast<unsigned char>(bytes[pos + 1]) << 8);
    };
    for (std::size_t pos = 0; pos < bytes.size(); pos += 2) {
        char32_t codePoint = unitAt(pos);
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
            return false;
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            pos += 2;
            if (pos >= bytes.size())
                return false;
            const char32_t low = unitAt(pos);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, codePoint);
    }
    return true;
}

// UTF-16LE of valid UTF-8.
std::string Utf8ToUtf16(std::string_view utf8)
{
    std::string out;
    const auto appendUnit = [&](char32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    char32_t codePoint = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        if (!NextCodePoint(utf8, pos, codePoint))
            break;
        if (codePoint < 0x10000) {
            appendUnit(codePoint);
        } else {
            appendUnit(0xD800 + ((codePoint - 0x10000) >> 10));
            appendUnit(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string_view AsChars(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// ---- The tree of one hive ------------------------------------------------------------------

struct CValueEntry {
    std::string folded;
    CRegValue value;
};

struct CKey {
    std::string name;  // as first created
    std::string folded;
    std::vector<CValueEntry> values;  // in creation order
    std::vector<CKey> children;       // ascending by folded name
};

const CKey& EmptyKey()
{
    static const CKey empty;
    return empty;
}

template <class Key>
Key* ChildOf(Key& key, std::string_view folded)
{
    const auto it = std::lower_bound(key.children.begin(), key.children.end(), folded,
                                     [](const CKey& child, std::string_view f) { return std::string_view(child.folded) < f; });
    return it != key.children.end() && it->folded == folded ? &*it : nullptr;
}

CKey& ChildCreated(CKey& key, std::string_view name)
{
    std::string folded = Fold(name);
    const auto it = std::lower_bound(key.children.begin(), key.children.end(), folded,
                                     [](const CKey& child, const std::string& f) { return child.folded < f; });
    if (it != key.children.end() && it->folded == folded)
        return *it;
    CKey child;
    child.name = name;
    child.folded = std::move(folded);
    return *key.children.insert(it, std::move(child));
}

template <class Key>
Key* FindKey(Key& root, std::span<const std::string_view> names)
{
    Key* key = &root;
    for (const std::string_view name : names) {
        key = ChildOf(*key, Fold(name));
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

template <class Key>
Key* FindKey(Key& root, std::string_view path)
{
    return FindKey(root, std::span<const std::string_view>(SplitKeyPath(path)));
}

template <class Key>
auto FindValue(Key& key, std::string_view name) -> decltype(key.values.data())
{
    const std::string folded = Fold(name);
    for (auto& entry : key.values) {
        if (entry.folded == folded)
            return &entry;
    }
    return nullptr;
}

bool SameData(const CRegValue& a, const CRegValue& b)
{
    return a.type == b.type && a.text == b.text && a.number == b.number && a.bytes == b.bytes;
}

// Sets a value, keeping the place and spelling of one of that name; false when nothing changed.
bool PutValue(CKey& key, CRegValue value)
{
    if (CValueEntry* entry = FindValue(key, value.name)) {
        if (SameData(entry->value, value))
            return false;
        value.name = std::move(entry->value.name);
        entry->value = std::move(value);
        return true;
    }
    std::string folded = Fold(value.name);
    key.values.push_back({std::move(folded), std::move(value)});
    return true;
}

// ---- Reading the export format -------------------------------------------------------------

std::string_view Trim(std::string_view text)
{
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
        pos = end + 1;
        ++number;
        return true;
    }

    std::size_t Number() const { return number; }

private:
    std::string_view text;
    std::size_t pos = 0;
    std::size_t number = 0;
};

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
        if (line.size() < 2 || line.back() != ']')
            return Error("a key name without \"]\"");
        const std::string_view inner = line.substr(1, line.size() - 2);
        current = nullptr;
        inDeletedKey = !inner.empty() && inner.front() == '-';
        if (inDeletedKey)
            return true;
        std::string path;
        if (!ToSystem(inner, path))
            return Error("a key name not in the system code page");
        const auto names = SplitKeyPath(path);
        if (names.empty() || !EqualsAsciiNoCase(names.front(), HiveName(hive))) {
            for (const Hive other : kHives) {
                if (!names.empty() && EqualsAsciiNoCase(names.front(), HiveName(other)))
                    return Error("a key of another hive");
            }
            return Error("a key of an unknown hive");
        }
        if (names.size() - 1 > kMaxDepth)
            return Error("keys nested too deeply");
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
        for (std::size_t pos = 1; pos < rest.size(); ++pos) {
            char c = rest[pos];
            if (c == '"') {
                rest.remove_prefix(pos + 1);
                return true;
            }
            if (c == '\\') {
                if (++pos == rest.size() || (rest[pos] != '\\' && rest[pos] != '"'))
                    return Error("a bad escape");
                c = rest[pos];
            }
            out += c;
        }
        return Error("a text without its closing quote");
    }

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
        if (rest.front() == '@')
            rest.remove_prefix(1);
        else if (!ParseSystemQuoted(rest, value.name))
            return false;
        rest = Trim(rest);
        if (rest.empty() || rest.front() != '=')
            return Error("a value name without \"=\"");
        rest = Trim(rest.substr(1));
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
            if (close == std::string_view::npos || !ParseHexNumber(rest.substr(1, close - 1), kind))
                return Error("a bad value kind");
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':')
            return Error("a bad value kind");
        std::string list(Trim(rest.substr(1)));
        std::string_view next;
        while (!list.empty() && list.back() == '\\' && lines.Next(next)) {
            list.pop_back();
            list.append(next);
        }

        std::string bytes;
        std::string_view items = list;
        while (!Trim(items).empty()) {
            const auto comma = items.find(',');
            const std::string_view item = Trim(items.substr(0, comma));
            const int high = item.size() == 2 ? HexDigit(item[0]) : 0;
            const int low = item.empty() || item.size() > 2 ? -1 : HexDigit(item.back());
            if (high < 0 || low < 0)
                return Error("bad hex");
            bytes += static_cast<char>(high << 4 | low);
            if (comma == std::string_view::npos)
                break;
            items.remove_prefix(comma + 1);
            if (Trim(items).empty())
                return Error("bad hex");
        }

        // Strings are written this way when they hold line breaks; any other kind is kept as its bytes.
        constexpr std::uint32_t kString = 1;
        std::string utf8;
        if (kind == kString && Utf16ToUtf8(bytes, utf8)) {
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

// Fills root from a hive file's bytes; false with reason when the file is damaged.
bool ParseHive(Hive hive, std::string_view bytes, CKey& root, std::string& reason)
{
    std::string converted;
    if (bytes.starts_with(kUtf16Bom)) {
        if (!Utf16ToUtf8(bytes.substr(kUtf16Bom.size()), converted)) {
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
    return CHiveParser(hive, bytes).Parse(root, reason);
}

// ---- Writing the export format -------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view utf8)
{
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
        if (text.find_first_of(kUnquotable) == std::string::npos) {
            AppendQuoted(out, text);
            break;
        }
        // The registry's own string kind, UTF-16 with its terminating zero.
        std::string utf16 = Utf8ToUtf16(text);
        utf16.append(2, '\0');
        out.append("hex(1):");
        AppendHexList(out, utf16, out.size() - lineStart);
        break;
    }
    case RegType::DWord: {
        char digits[16];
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

void AppendTree(std::string& out, const std::string& parentPath, const CKey& key)
{
    std::string path = parentPath;
    path.append("\\").append(FromSystem(key.name));
    AppendSection(out, path, key);
    for (const auto& child : key.children)
        AppendTree(out, path, child);
}

std::string Serialize(Hive hive, const CKey& root)
{
    std::string out(kHeader);
    out.append("\n\n");
    const std::string hiveName(HiveName(hive));
    if (!root.values.empty())
        AppendSection(out, hiveName, root);
    for (const auto& child : root.children)
        AppendTree(out, hiveName, child);
    return out;
}

// ---- Files ---------------------------------------------------------------------------------

struct CFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const CFileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

CFileStamp StampOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::time_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

class CDescriptor {
public:
    explicit CDescriptor(int fdIn = -1) : fd(fdIn) {}
    ~CDescriptor() { Reset(); }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;

    int Get() const { return fd; }
    void Reset(int fdIn = -1)
    {
        if (fd >= 0)
            close(fd);
        fd = fdIn;
    }
    // Closes and reports whether the close succeeded (a full disk may show only here).
    bool Close()
    {
        const int closing = fd;
        fd = -1;
        return close(closing) == 0 || errno == EINTR;
    }

private:
    int fd;
};

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

enum class CReadResult { Read, Missing, Failed };

CReadResult ReadWholeFile(const std::string& path, std::string& bytes, CFileStamp& stamp)
{
    bytes.clear();
    CDescriptor file(OpenRetrying(path, O_RDONLY));
    if (file.Get() < 0)
        return errno == ENOENT ? CReadResult::Missing : CReadResult::Failed;
    struct stat st {};
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return CReadResult::Failed;
    stamp = StampOf(st);
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2 + 4096);  // grown while being read, or to see the end
        const ssize_t n = read(file.Get(), bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return CReadResult::Failed;
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return CReadResult::Read;
}

// Creates every missing directory of path with the owner's permissions only.
bool MakeDirectories(const std::string& path)
{
    // Errors on the way are not final: an existing directory may refuse mkdir with EACCES or EROFS.
    for (std::size_t pos = 1; pos < path.size(); ++pos) {
        if (path[pos] == '/')
            mkdir(path.substr(0, pos).c_str(), 0700);
    }
    mkdir(path.c_str(), 0700);
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Replaces folder/name with contents in one step; stamp describes the new file.
bool WriteReplacing(const std::string& folder, std::string_view name, std::string_view contents, CFileStamp& stamp)
{
    std::string tempPath = folder;
    tempPath.append("/.").append(name).append(".XXXXXX");
    CDescriptor temp(mkostemp(tempPath.data(), O_CLOEXEC));
    if (temp.Get() < 0)
        return false;
    bool written = true;
    for (std::size_t done = 0; written && done < contents.size();) {
        const ssize_t n = write(temp.Get(), contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    struct stat st {};
    written = written && fstat(temp.Get(), &st) == 0;
    written = temp.Close() && written;
    std::string target = folder;
    target.append("/").append(name);
    if (!written || rename(tempPath.c_str(), target.c_str()) != 0) {
        unlink(tempPath.c_str());
        return false;
    }
    stamp = StampOf(st);
    return true;
}

// The folder's write lock, held until destruction. A separate file, because the hive files are
// replaced by rename and a lock on one would stay with the replaced file.
class CFolderLock {
public:
    bool Acquire(const std::string& folder)
    {
        std::string path = folder;
        path.append("/").append(kLockName);
        file.Reset(OpenRetrying(path, O_RDWR | O_CREAT, 0600));
        if (file.Get() < 0 && errno == ENOENT && MakeDirectories(folder))
            file.Reset(OpenRetrying(path, O_RDWR | O_CREAT, 0600));
        if (file.Get() < 0)
            return false;
        int locked;
        do {
            locked = flock(file.Get(), LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        return locked == 0;
    }

private:
    CDescriptor file;
};

// ---- Damage reports ------------------------------------------------------------------------

using CDamageHandler = std::function<void(const std::string&, const std::string&)>;

struct CDamageReport {
    std::string path;
    std::string reason;
};

// A damaged file is reported once per process, however many stores look at it.
bool FirstReportOf(const std::string& path)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    return reported.insert(path).second;
}

void Deliver(const std::vector<CDamageReport>& reports, const CDamageHandler& handler)
{
    for (const auto& report : reports) {
        if (handler)
            handler(report.path, report.reason);
        else
            std::fprintf(stderr, "zintrax: the settings file %s is damaged (%s); its values are not used\n",
                         NativePath(report.path).c_str(), report.reason.c_str());
    }
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return ".";
}

// The store's folder from the environment (native).
std::string FolderFromEnvironment()
{
    if (const char* folder = std::getenv("ZINTRAX_REGISTRY_DIR"); folder != nullptr && *folder != '\0')
        return folder;
    std::string base;
    // Relative values are to be ignored, as the XDG base directories say.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        base = config;
    else
        base = HomeFolder().append("/.config");
    return base.append("/zintrax");
}

enum class CChange { None, Made, Refused };

}  // namespace

// ---- The store -----------------------------------------------------------------------------

struct CRegistry::CState {
    struct CHiveCache {
        bool loaded = false;   // root and bytes are the file's as last read or written
        bool present = false;  // the file existed then
        bool damaged = false;
        CFileStamp stamp;
        std::time_t checkedAt = 0;  // when the contents were last read or written
        std::string bytes;
        CKey root;
    };

    explicit CState(const std::string& systemFolder)
    {
        std::string trimmed = systemFolder;
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        systemPrefix = trimmed + "/";
        nativeFolder = NativePath(trimmed);
    }

    static std::string FileName(Hive hive) { return std::string(HiveName(hive)).append(".reg"); }
    std::string NativeFile(Hive hive) const { return nativeFolder + "/" + FileName(hive); }
    CHiveCache& CacheOf(Hive hive) { return caches[static_cast<std::size_t>(hive)]; }

    // Runs read over the hive as it is on disk now.
    template <class Read>
    auto Inspect(Hive hive, Read read)
    {
        std::vector<CDamageReport> reports;
        CDamageHandler handler;
        auto result = [&] {
            std::lock_guard lock(mutex);
            auto found = read(Current(hive, reports));
            if (!reports.empty())
                handler = onDamage;
            return found;
        }();
        Deliver(reports, handler);
        return result;
    }

    // Applies change to the hive as it is on disk now and writes the result, under the folder's lock.
    template <class Change>
    bool Modify(Hive hive, Change change)
    {
        std::vector<CDamageReport> reports;
        CDamageHandler handler;
        bool done = false;
        {
            std::lock_guard lock(mutex);
            done = ModifyLocked(hive, change, reports);
            if (!reports.empty())
                handler = onDamage;
        }
        Deliver(reports, handler);
        return done;
    }

    const CKey& Current(Hive hive, std::vector<CDamageReport>& reports)
    {
        CHiveCache& cache = CacheOf(hive);
        const std::string path = NativeFile(hive);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                cache.loaded = false;
                return EmptyKey();
            }
            Adopt(hive, false, {}, {}, reports);
            return cache.root;
        }
        const bool racy = cache.stamp.modified.tv_sec + kRacySeconds >= cache.checkedAt;
        if (cache.loaded && cache.present && cache.stamp == StampOf(st) && !racy)
            return cache.root;
        std::string bytes;
        CFileStamp stamp;
        const CReadResult result = ReadWholeFile(path, bytes, stamp);
        if (result == CReadResult::Failed) {
            cache.loaded = false;
            return EmptyKey();
        }
        Adopt(hive, result == CReadResult::Read, std::move(bytes), stamp, reports);
        return cache.root;
    }

    // Takes the file's contents as read; parsed only when they differ from the cached ones.
    void Adopt(Hive hive, bool present, std::string bytes, const CFileStamp& stamp,
               std::vector<CDamageReport>& reports)
    {
        CHiveCache& cache = CacheOf(hive);
        cache.stamp = stamp;
        cache.checkedAt = Now();
        if (cache.loaded && cache.present == present && cache.bytes == bytes)
            return;
        CKey root;
        std::string reason;
        cache.damaged = present && !ParseHive(hive, bytes, root, reason);
        if (cache.damaged) {
            root = CKey();
            std::string systemPath = systemPrefix + FileName(hive);
            if (FirstReportOf(systemPath))
                reports.push_back({std::move(systemPath), std::move(reason)});
        }
        cache.root = std::move(root);
        cache.bytes = std::move(bytes);
        cache.present = present;
        cache.loaded = true;
    }

    template <class Change>
    bool ModifyLocked(Hive hive, Change& change, std::vector<CDamageReport>& reports)
    {
        CFolderLock lock;
        if (!lock.Acquire(nativeFolder))
            return false;
        CHiveCache& cache = CacheOf(hive);
        std::string bytes;
        CFileStamp stamp;
        const CReadResult read = ReadWholeFile(NativeFile(hive), bytes, stamp);
        if (read == CReadResult::Failed) {
            // What cannot be read must not be replaced by what the change would make of nothing.
            cache.loaded = false;
            return false;
        }
        Adopt(hive, read == CReadResult::Read, std::move(bytes), stamp, reports);

        CKey root = cache.root;
        CChange result;
        if constexpr (std::is_invocable_v<Change&, CKey&, bool>)
            result = change(root, cache.damaged);
        else
            result = change(root);
        if (result != CChange::Made)
            return result == CChange::None;
        CFileStamp ignored;
        if (cache.damaged && !WriteReplacing(nativeFolder, FileName(hive).append(kDamagedSuffix), cache.bytes, ignored))
            return false;
        std::string text = Serialize(hive, root);
        CFileStamp written;
        if (!WriteReplacing(nativeFolder, FileName(hive), text, written))
            return false;
        cache.root = std::move(root);
        cache.bytes = std::move(text);
        cache.stamp = written;
        cache.checkedAt = Now();
        cache.present = true;
        cache.damaged = false;
        return true;
    }

    std::mutex mutex;
    std::string systemPrefix;  // the folder and "/", for reports
    std::string nativeFolder;
    std::array<CHiveCache, kHives.size()> caches;
    CDamageHandler onDamage;
};

namespace {

// Writes value into the existing key at path.
template <class State>
bool SetValue(State& state, Hive hive, std::string_view key, CRegValue value)
{
    if (!IsStorableName(value.name) || (value.type == RegType::String && !IsStorableText(value.text)))
        return false;
    const auto names = SplitKeyPath(key);
    return state.Modify(hive, [&](CKey& root) {
        CKey* node = FindKey(root, std::span<const std::string_view>(names));
        if (node == nullptr)
            return CChange::Refused;
        return PutValue(*node, value) ? CChange::Made : CChange::None;
    });
}

// The hive's keys while an Update holds the lock; changes go to root, which Update then writes.
class CHiveEdit final : public IRegistryEdit {
public:
    explicit CHiveEdit(CKey& rootRef) : root(rootRef) {}
    bool Changed() const { return changed; }

    bool KeyExists(std::string_view key) const override { return FindKey(std::as_const(root), key) != nullptr; }
    bool CreateKey(std::string_view key) override
    {
        const auto names = SplitKeyPath(key);
        if (names.size() > kMaxDepth || !std::all_of(names.begin(), names.end(), IsStorableName))
            return false;
        CKey* node = &root;
        for (const std::string_view name : names) {
            CKey* child = ChildOf(*node, Fold(name));
            if (child == nullptr) {
                child = &ChildCreated(*node, name);
                changed = true;
            }
            node = child;
        }
        return true;
    }
    std::optional<std::string> GetString(std::string_view key, std::string_view name) const override
    {
        const CKey* node = FindKey(std::as_const(root), key);
        const CValueEntry* entry = node != nullptr ? FindValue(*node, name) : nullptr;
        if (entry == nullptr || entry->value.type != RegType::String)
            return std::nullopt;
        return entry->value.text;
    }
    bool ValueExists(std::string_view key, std::string_view name) const override
    {
        const CKey* node = FindKey(std::as_const(root), key);
        return node != nullptr && FindValue(*node, name) != nullptr;
    }
    std::vector<std::string> SubKeys(std::string_view key) const override
    {
        std::vector<std::string> names;
        if (const CKey* node = FindKey(std::as_const(root), key))
            for (const auto& child : node->children)
                names.push_back(child.name);
        return names;
    }
    std::vector<CRegValue> Values(std::string_view key) const override
    {
        std::vector<CRegValue> values;
        if (const CKey* node = FindKey(std::as_const(root), key))
            for (const auto& entry : node->values)
                values.push_back(entry.value);
        return values;
    }
    bool SetString(std::string_view key, std::string_view name, std::string_view text) override
    {
        CRegValue value;
        value.name = name;
        value.text = text;
        return Set(key, std::move(value));
    }
    bool SetDWord(std::string_view key, std::string_view name, std::uint32_t number) override
    {
        CRegValue value;
        value.name = name;
        value.type = RegType::DWord;
        value.number = number;
        return Set(key, std::move(value));
    }
    bool SetBinary(std::string_view key, std::string_view name, const std::vector<std::uint8_t>& bytes) override
    {
        CRegValue value;
        value.name = name;
        value.type = RegType::Binary;
        value.bytes = bytes;
        return Set(key, std::move(value));
    }

private:
    bool Set(std::string_view key, CRegValue value)
    {
        if (!IsStorableName(value.name) || (value.type == RegType::String && !IsStorableText(value.text)))
            return false;
        CKey* node = FindKey(root, key);
        if (node == nullptr)
            return false;
        changed |= PutValue(*node, std::move(value));
        return true;
    }

    CKey& root;
    bool changed = false;
};

template <class Get>
auto ValueOf(const CKey& root, std::string_view key, std::string_view name, RegType type, Get get)
    -> std::optional<decltype(get(std::declval<const CRegValue&>()))>
{
    const CKey* node = FindKey(root, key);
    const CValueEntry* entry = node != nullptr ? FindValue(*node, name) : nullptr;
    if (entry == nullptr || entry->value.type != type)
        return std::nullopt;
    return get(entry->value);
}

}  // namespace

CRegistry& CRegistry::Instance()
{
    static CRegistry instance(ToSystem(FolderFromEnvironment()));
    return instance;
}

CRegistry::CRegistry(std::string folderIn) : folder(std::move(folderIn)), state(std::make_unique<CState>(folder)) {}

CRegistry::~CRegistry() = default;

bool CRegistry::KeyExists(Hive hive, std::string_view key) const
{
    return state->Inspect(hive, [&](const CKey& root) { return FindKey(root, key) != nullptr; });
}

bool CRegistry::CreateKey(Hive hive, std::string_view key)
{
    const auto names = SplitKeyPath(key);
    if (names.size() > kMaxDepth || !std::all_of(names.begin(), names.end(), IsStorableName))
        return false;
    return state->Modify(hive, [&](CKey& root) {
        CKey* node = &root;
        bool made = false;
        for (const std::string_view name : names) {
            CKey* child = ChildOf(*node, Fold(name));
            if (child == nullptr) {
                child = &ChildCreated(*node, name);
                made = true;
            }
            node = child;
        }
        return made ? CChange::Made : CChange::None;
    });
}

bool CRegistry::DeleteKey(Hive hive, std::string_view key)
{
    const auto names = SplitKeyPath(key);
    if (names.empty())
        return false;  // the hive itself stays
    return state->Modify(hive, [&](CKey& root) {
        CKey* parent = FindKey(root, std::span<const std::string_view>(names).first(names.size() - 1));
        const CKey* child = parent != nullptr ? ChildOf(*parent, Fold(names.back())) : nullptr;
        if (child == nullptr)
            return CChange::None;
        parent->children.erase(parent->children.begin() + (child - parent->children.data()));
        return CChange::Made;
    });
}

std::optional<std::string> CRegistry::GetString(Hive hive, std::string_view key, std::string_view name) const
{
    return state->Inspect(hive, [&](const CKey& root) {
        return ValueOf(root, key, name, RegType::String, [](const CRegValue& v) { return v.text; });
    });
}

std::optional<std::uint32_t> CRegistry::GetDWord(Hive hive, std::string_view key, std::string_view name) const
{
    return state->Inspect(hive, [&](const CKey& root) {
        return ValueOf(root, key, name, RegType::DWord, [](const CRegValue& v) { return v.number; });
    });
}

std::optional<std::vector<std::uint8_t>> CRegistry::GetBinary(Hive hive, std::string_view key,
                                                              std::string_view name) const
{
    return state->Inspect(hive, [&](const CKey& root) {
        return ValueOf(root, key, name, RegType::Binary, [](const CRegValue& v) { return v.bytes; });
    });
}

bool CRegistry::ValueExists(Hive hive, std::string_view key, std::string_view name) const
{
    return state->Inspect(hive, [&](const CKey& root) {
        const CKey* node = FindKey(root, key);
        return node != nullptr && FindValue(*node, name) != nullptr;
    });
}

bool CRegistry::SetString(Hive hive, std::string_view key, std::string_view name, std::string_view text)
{
    CRegValue value;
    value.name = name;
    value.type = RegType::String;
    value.text = text;
    return SetValue(*state, hive, key, std::move(value));
}

bool CRegistry::SetDWord(Hive hive, std::string_view key, std::string_view name, std::uint32_t number)
{
    CRegValue value;
    value.name = name;
    value.type = RegType::DWord;
    value.number = number;
    return SetValue(*state, hive, key, std::move(value));
}

bool CRegistry::SetBinary(Hive hive, std::string_view key, std::string_view name,
                          const std::vector<std::uint8_t>& bytes)
{
    CRegValue value;
    value.name = name;
    value.type = RegType::Binary;
    value.bytes = bytes;
    return SetValue(*state, hive, key, std::move(value));
}

bool CRegistry::DeleteValue(Hive hive, std::string_view key, std::string_view name)
{
    const auto names = SplitKeyPath(key);
    return state->Modify(hive, [&](CKey& root) {
        CKey* node = FindKey(root, std::span<const std::string_view>(names));
        const CValueEntry* entry = node != nullptr ? FindValue(*node, name) : nullptr;
        if (entry == nullptr)
            return CChange::None;
        node->values.erase(node->values.begin() + (entry - node->values.data()));
        return CChange::Made;
    });
}

bool CRegistry::Update(Hive hive, const std::function<bool(IRegistryEdit& edit)>& apply)
{
    return state->Modify(hive, [&](CKey& root, bool damaged) {
        // What was read from a damaged file is nothing to decide on.
        if (damaged)
            return CChange::Refused;
        CHiveEdit edit(root);
        if (!apply(edit))
            return CChange::Refused;
        return edit.Changed() ? CChange::Made : CChange::None;
    });
}

std::vector<std::string> CRegistry::SubKeys(Hive hive, std::string_view key) const
{
    return state->Inspect(hive, [&](const CKey& root) {
        std::vector<std::string> names;
        if (const CKey* node = FindKey(root, key)) {
            for (const auto& child : node->children)
                names.push_back(child.name);
        }
        return names;
    });
}

std::vector<CRegValue> CRegistry::Values(Hive hive, std::string_view key) const
{
    return state->Inspect(hive, [&](const CKey& root) {
        std::vector<CRegValue> values;
        if (const CKey* node = FindKey(root, key)) {
            for (const auto& entry : node->values)
                values.push_back(entry.value);
        }
        return values;
    });
}

void CRegistry::SetDamageHandler(std::function<void(const std::string& path, const std::string& reason)> handler)
{
    std::lock_guard lock(state->mutex);
    state->onDamage = std::move(handler);
}

std::string_view HiveName(Hive hive)
{
    switch (hive) {
    case Hive::CurrentUser:
        return "HKEY_CURRENT_USER";
    case Hive::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case Hive::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    }
    return {};
}

}  // namespace platform
