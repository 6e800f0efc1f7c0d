/*
 * Finds texts by number in the generated tables and fills arguments into them. String tries the
 * current language's table first and the Chinese one second; the formatters that take a number go
 * through it, so an unknown number formats an empty pattern and gives an empty string. Inserted
 * arguments are not scanned again, so a "%1" or "%s" inside an argument stays as it is.
 */
#include "res/Strings.h"

#include <algorithm>

namespace res {

namespace detail {
std::span<const CStringEntry> GeneratedStringTable();    // StringTableData.cpp, made from strings.txt
std::span<const CStringEntry> GeneratedStringTableEn();  // StringTableEnData.cpp, from strings_en.txt
}  // namespace detail

namespace {

const CStringEntry* Find(std::span<const CStringEntry> table, std::uint32_t id)
{
    // Needs the table sorted by id; the search may stop at the next larger number, so the id is
    // compared again.
    const auto it = std::lower_bound(table.begin(), table.end(), id,
                                     [](const CStringEntry& e, std::uint32_t v) { return e.id < v; });
    return it != table.end() && it->id == id ? &*it : nullptr;
}

}  // namespace

std::span<const CStringEntry> StringTable(Language language)
{
    return language == Language::English ? detail::GeneratedStringTableEn() : detail::GeneratedStringTable();
}

std::span<const CStringEntry> StringTable()
{
    return StringTable(CurrentLanguage());
}

std::string_view String(std::uint32_t id)
{
    if (const CStringEntry* entry = Find(StringTable(), id))
        return entry->text;
    // A string added to the Chinese table whose translation has not followed yet.
    const CStringEntry* chinese = Find(StringTable(Language::Chinese), id);
    return chinese ? chinese->text : std::string_view{};
}

bool HasString(std::uint32_t id)
{
    // Asks the Chinese table alone, so the answer does not change with the language; a number held
    // only by the English table counts as absent.
    const auto table = StringTable(Language::Chinese);
    return std::binary_search(table.begin(), table.end(), CStringEntry{id, {}},
                              [](const CStringEntry& a, const CStringEntry& b) { return a.id < b.id; });
}

std::string FormatString(std::string_view pattern, std::span<const std::string> args)
{
    std::string out;
    out.reserve(pattern.size() + 64);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // One digit is read: "%10" is argument 1 followed by "0". A "%" at the very end fails the
        // length test and is copied.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < args.size())
                out += args[n];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string FormatString(std::uint32_t id, std::span<const std::string> args)
{
    return FormatString(String(id), args);
}

std::string FormatPrintf(std::string_view pattern, std::span<const std::string> args)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::string_view rest = pattern.substr(i);
        std::size_t spec = 0;
        if (rest.starts_with("%ld"))
            spec = 3;
        else if (rest.starts_with("%s") || rest.starts_with("%d") || rest.starts_with("%u"))
            spec = 2;
        if (spec != 0) {
            if (next < args.size())
                out += args[next];
            // Counts the place even when the arguments have run out: "%s-%d" with the single
            // argument "a" gives "a-".
            ++next;
            i += spec - 1;
        } else if (rest.starts_with("%%")) {
            out += '%';
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string FormatText(std::uint32_t id, std::span<const std::string> args)
{
    const std::string_view pattern = String(id);
    // One numbered place anywhere decides for the whole text: in "%1: %s" the "%s" is then copied,
    // not filled.
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i)
        if (pattern[i] == '%' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9')
            return FormatString(pattern, args);
    return FormatPrintf(pattern, args);
}

}  // namespace res
