#include "core/DiscItem.h"

#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/DirectoryList.h"
#include "platform/FileError.h"

namespace core {

std::string_view CDiscItem::Text(const char* field, std::size_t size)
{
    const void* end = std::memchr(field, 0, size);
    return {field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size};
}

void CDiscItem::SetName(std::string_view text)
{
    const std::size_t n = platform::CharBoundaryPrefix(text, kNameField - 1);
    if (n != 0)  // an empty view may carry no address at all
        std::memcpy(name, text.data(), n);
    std::memset(name + n, 0, kNameField - n);
}

bool CDiscItem::SetSourcePath(std::string_view path)
{
    if (path.size() >= kPathField)
        return false;
    if (!path.empty())
        std::memcpy(sourcePath, path.data(), path.size());
    std::memset(sourcePath + path.size(), 0, kPathField - path.size());
    return true;
}

int CompareNames(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

namespace {

// Eight bytes of a name from at on, folded as CompareNames folds them, the first byte highest, a
// shorter name padded with zeros: keys that differ order their names as CompareNames does.
std::uint64_t NameKey(std::string_view name, std::size_t at)
{
    std::uint64_t key = 0;
    for (std::size_t i = at; i < at + 8; ++i) {
        unsigned c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        key = key << 8 | c;
    }
    return key;
}

struct CKeyedName {
    std::uint64_t first, second;  // the name's first sixteen bytes
    std::uint32_t at;
};

}  // namespace

std::vector<std::uint32_t> NameOrder(std::span<const std::string_view> names)
{
    std::vector<std::uint32_t> order(names.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    bool sorted = true;
    for (std::size_t i = 1; i < names.size() && sorted; ++i)
        sorted = CompareNames(names[i - 1], names[i]) <= 0;
    if (sorted)
        return order;
    // Names of a directory often share their first eight bytes ("player24113.htm", "player24187.htm"):
    // sixteen leave the names themselves to very few comparisons.
    std::vector<CKeyedName> keyed(names.size());
    for (std::uint32_t i = 0; i < keyed.size(); ++i)
        keyed[i] = {NameKey(names[i], 0), NameKey(names[i], 8), i};
    std::stable_sort(keyed.begin(), keyed.end(), [&](const CKeyedName& a, const CKeyedName& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        return CompareNames(names[a.at], names[b.at]) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].at;
    return order;
}

void SetDateTime(CDiscItem& item, int year, int month, int day, int hour, int minute, int second)
{
    item.dateTime[0] = static_cast<std::uint8_t>(std::clamp(year - 1900, 0, 255));
    item.dateTime[1] = static_cast<std::uint8_t>(month);
    item.dateTime[2] = static_cast<std::uint8_t>(day);
    item.dateTime[3] = static_cast<std::uint8_t>(hour);
    item.dateTime[4] = static_cast<std::uint8_t>(minute);
    item.dateTime[5] = static_cast<std::uint8_t>(second);
}

namespace {

constexpr std::size_t kNameBytes = kNameField - 1;
constexpr std::size_t kMaxExtensionBytes = 16;  // with its "."; a longer tail is no extension to keep

// Where the kept extension starts in a name that does not fit; the name's size when none is kept.
std::size_t ExtensionStart(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes)
        return name.size();
    return dot;
}

// The stem cut at a whole character to at most room bytes, followed by tail.
std::string Joined(std::string_view stem, std::size_t room, std::string_view tail)
{
    std::string out(stem.substr(0, platform::CharBoundaryPrefix(stem, room)));
    return out.append(tail);
}

}  // namespace

bool IsUsableName(std::string_view name)
{
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == '/' || b < 0x20 || b == 0x7F;
    });
}

std::string ShortenedName(std::string_view diskName)
{
    if (diskName.size() <= kNameBytes)
        return std::string(diskName);
    const std::size_t dot = ExtensionStart(diskName);
    const std::string_view extension = diskName.substr(dot);
    return Joined(diskName.substr(0, dot), kNameBytes - extension.size(), extension);
}

std::string NumberedName(std::string_view diskName, unsigned n)
{
    const std::size_t dot = ExtensionStart(diskName);
    const std::string tail = std::string("~").append(std::to_string(n)).append(diskName.substr(dot));
    return Joined(diskName.substr(0, dot), kNameBytes - std::min(tail.size(), kNameBytes), tail);
}

bool IsShortenedFrom(std::string_view name, std::string_view diskName)
{
    if (diskName.size() <= kNameBytes)
        return false;
    if (name == ShortenedName(diskName))
        return true;
    // "NAME~n.EXT": n is read back from the name and the form made again.
    const std::size_t tilde = name.rfind('~');
    if (tilde == std::string_view::npos)
        return false;
    unsigned n = 0;
    std::size_t digits = 0;
    for (std::size_t i = tilde + 1; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 9; ++i, ++digits)
        n = n * 10 + static_cast<unsigned>(name[i] - '0');
    return digits != 0 && name == NumberedName(diskName, n);
}

platform::CFileError MakeRecord(const platform::CDirEntry& entry, CDiscItem& record, const CRecordOptions& options)
{
    const std::uint64_t size = entry.isDirectory ? 0 : std::min(entry.size, options.sizeCap);
    if (size > UINT32_MAX)
        return {platform::FileErrorCause::FileTooLarge, entry.fullPath, 0};
    record = CDiscItem{};
    if ((options.keepSource || entry.isDirectory) && !record.SetSourcePath(entry.fullPath)) {
        if (!options.longSource)
            return {platform::FileErrorCause::PathTooLong, entry.fullPath, 0};
        *options.longSource = entry.fullPath;
    } else if (options.longSource) {
        options.longSource->clear();
    }
    record.SetName(ShortenedName(entry.name));
    // The alias's first byte, sign-extended as a char: a Chinese alias gives a negative flag.
    record.longName = entry.shortName.empty() ? 0 : static_cast<std::int32_t>(static_cast<signed char>(entry.shortName[0]));
    record.size = static_cast<std::uint32_t>(size);
    const auto& t = entry.lastWrite;
    SetDateTime(record, t.year, t.month, t.day, t.hour, t.minute, t.second);
    record.dirCounter = entry.isDirectory ? 1 : 0;
    record.attributes = static_cast<std::uint8_t>((entry.hidden ? kAttrHidden : 0) | (entry.system ? kAttrSystem : 0));
    return {};
}

}  // namespace core
