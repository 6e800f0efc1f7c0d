#include "res/Captions.h"

#include <algorithm>

namespace res {

namespace detail {
std::span<const CCaptionEntry> GeneratedCaptionTable();  // CaptionTableData.cpp, made from captions.txt
}

std::string_view Caption(std::int32_t dialog, std::int32_t control)
{
    const auto table = detail::GeneratedCaptionTable();
    const auto it = std::lower_bound(table.begin(), table.end(), std::pair{dialog, control},
                                     [](const CCaptionEntry& e, const std::pair<std::int32_t, std::int32_t>& key) {
                                         return std::pair{e.dialog, e.control} < key;
                                     });
    return it != table.end() && it->dialog == dialog && it->control == control ? it->text : std::string_view{};
}

std::vector<std::string_view> UnnumberedCaptions(std::int32_t dialog)
{
    std::vector<std::string_view> labels;
    for (const CCaptionEntry& e : detail::GeneratedCaptionTable())
        if (e.dialog == dialog && e.control == -1)
            labels.push_back(e.text);
    return labels;
}

}  // namespace res
