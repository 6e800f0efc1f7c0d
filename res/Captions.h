#pragma once
// The captions of the dialogs' controls (captions.txt): the dialog's own title as control 0, the
// numbered controls by number, and the unnumbered labels and group boxes as control -1 in the order
// they appear. Texts are UTF-8 and keep their "&" mnemonics. The table exists in Chinese
// (captions.txt) and in English (captions_en.txt); lookups take the one of CurrentLanguage.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "res/Language.h"

namespace res {

struct CCaptionEntry {
    std::int32_t dialog;
    std::int32_t control;
    std::string_view text;
};

// The whole table of language, sorted by dialog and control (unnumbered labels in their order).
std::span<const CCaptionEntry> CaptionTable(Language language);

// The caption of control in dialog (0 for the dialog's title) in the current language, or an empty
// view. A caption that only the Chinese table holds gives the Chinese text.
std::string_view Caption(std::int32_t dialog, std::int32_t control);
// The unnumbered labels of dialog in their order; the Chinese ones when the current language's
// table has none for dialog.
std::vector<std::string_view> UnnumberedCaptions(std::int32_t dialog);

}  // namespace res
