#pragma once
// The language of the program's texts. The string, caption and command tables exist in Simplified
// Chinese (the program's own texts) and in English; every text lookup asks CurrentLanguage, so the
// windows, the batch tool and whatever opens the manual agree on one choice.

#include <cstdint>
#include <string_view>

namespace res {

enum class Language : std::uint8_t { Chinese, English };

// The rule: ZINTRAX_LANG "zh" or "en" decides; any other value of it is ignored. Otherwise the
// message locale decides, taken as POSIX does from the first non-empty of LC_ALL, LC_MESSAGES and
// LANG: English when it names a language other than Chinese; Chinese for a Chinese locale ("zh",
// "zh_CN.UTF-8", "zh_TW"), the C and POSIX locales ("C", "C.UTF-8", "POSIX") and no locale at all.
// A null pointer stands for an unset variable.
Language ChooseLanguage(const char* zintraxLang, const char* lcAll, const char* lcMessages, const char* lang);

// ChooseLanguage applied to this process's environment.
Language LanguageFromEnvironment();

// The language of every text lookup: the one set by SetCurrentLanguage, else the environment's,
// read once on first use. Safe to call from any thread.
Language CurrentLanguage();
// Fixes the language for the rest of the process (start-up, tests). Call it before any window or
// worker exists: texts already shown do not change.
void SetCurrentLanguage(Language language);

// The language's code as locales and file names spell it: "zh_CN" or "en".
std::string_view LanguageCode(Language language);

}  // namespace res
