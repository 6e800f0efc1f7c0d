#pragma once
// The captions of the dialogs' controls (captions.txt): the dialog's own title as control 0, the
// numbered controls by number, and the unnumbered labels and group boxes as control -1 in the order
// they appear. Texts are UTF-8 and keep their "&" mnemonics.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace res {

struct CCaptionEntry {
    std::int32_t dialog;
    std::int32_t control;
    std::string_view text;
};

// The caption of control in dialog (0 for the dialog's title), or an empty view.
std::string_view Caption(std::int32_t dialog, std::int32_t control);
// The unnumbered labels of dialog in their order.
std::vector<std::string_view> UnnumberedCaptions(std::int32_t dialog);

}  // namespace res
