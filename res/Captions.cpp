/*
 * Looks up dialog captions by dialog and control number in the current language's table, and turns
 * to the Chinese table when that has none. Caption gives a single text, UnnumberedCaptions the
 * labels stored under control -1.
 */
#include "res/Captions.h"

#include <algorithm>
#include <utility>

namespace res {

namespace detail {
std::span<const CCaptionEntry> GeneratedCaptionTable();    // CaptionTableData.cpp, made from captions.txt
std::span<const CCaptionEntry> GeneratedCaptionTableEn();  // CaptionTableEnData.cpp, from captions_en.txt
}  // namespace detail

namespace {

// A binary search: the table must ascend by dialog, then control, or entries would be missed. Null
// when the pair is absent.
const CCaptionEntry* Find(std::span<const CCaptionEntry> table, std::int32_t dialog, std::int32_t control)
{
    const auto it = std::lower_bound(table.begin(), table.end(), std::pair{dialog, control},
                                     [](const CCaptionEntry& e, const std::pair<std::int32_t, std::int32_t>& key) {
                                         return std::pair{e.dialog, e.control} < key;
                                     });
    return it != table.end() && it->dialog == dialog && it->control == control ? &*it : nullptr;
}

// Several labels of a dialog can share control -1, so this scans the whole table and keeps its
// order.
std::vector<std::string_view> Unnumbered(std::span<const CCaptionEntry> table, std::int32_t dialog)
{
    std::vector<std::string_view> labels;
    for (const CCaptionEntry& e : table)
        if (e.dialog == dialog && e.control == -1)
            labels.push_back(e.text);
    return labels;
}

}  // namespace

std::span<const CCaptionEntry> CaptionTable(Language language)
{
    return language == Language::English ? detail::GeneratedCaptionTableEn() : detail::GeneratedCaptionTable();
}

std::string_view Caption(std::int32_t dialog, std::int32_t control)
{
    // An entry with an empty text counts as found and stops the fallback.
    if (const CCaptionEntry* entry = Find(CaptionTable(CurrentLanguage()), dialog, control))
        return entry->text;
    const CCaptionEntry* chinese = Find(CaptionTable(Language::Chinese), dialog, control);
    return chinese ? chinese->text : std::string_view{};
}

std::vector<std::string_view> UnnumberedCaptions(std::int32_t dialog)
{
    std::vector<std::string_view> labels = Unnumbered(CaptionTable(CurrentLanguage()), dialog);
    // The fallback is all or nothing: a single label in the current language keeps the Chinese
    // ones out.
    if (labels.empty())
        labels = Unnumbered(CaptionTable(Language::Chinese), dialog);
    return labels;
}

}  // namespace res
