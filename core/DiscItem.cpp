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

void SetDateTime(CDiscItem& item, int year, int month, int day, int hour, int minute, int second)
{
    item.dateTime[0] = static_cast<std::uint8_t>(std::clamp(year - 1900, 0, 255));
    item.dateTime[1] = static_cast<std::uint8_t>(month);
    item.dateTime[2] = static_cast<std::uint8_t>(day);
    item.dateTime[3] = static_cast<std::uint8_t>(hour);
    item.dateTime[4] = static_cast<std::uint8_t>(minute);
    item.dateTime[5] = static_cast<std::uint8_t>(second);
}

platform::CFileError MakeRecord(const platform::CDirEntry& entry, CDiscItem& record, const CRecordOptions& options)
{
    const std::uint64_t size = entry.isDirectory ? 0 : std::min(entry.size, options.sizeCap);
    if (size > UINT32_MAX)
        return {platform::FileErrorCause::FileTooLarge, entry.fullPath, 0};
    record = CDiscItem{};
    if ((options.keepSource || entry.isDirectory) && !record.SetSourcePath(entry.fullPath))
        return {platform::FileErrorCause::BadPath, entry.fullPath, 0};
    record.SetName(entry.name);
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
