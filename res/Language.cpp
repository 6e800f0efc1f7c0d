#include "res/Language.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace res {

namespace {

constexpr int kNotSet = -1;
std::atomic<int> chosenLanguage{kNotSet};

bool IsSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// The language part of a locale name ("en" of "en_US.UTF-8@euro"), in lower case.
std::string LanguagePart(std::string_view locale)
{
    const std::size_t end = locale.find_first_of("_.@");
    std::string part(locale.substr(0, end));
    for (char& c : part)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return part;
}

}  // namespace

Language ChooseLanguage(const char* zintraxLang, const char* lcAll, const char* lcMessages, const char* lang)
{
    if (IsSet(zintraxLang)) {
        const std::string_view wanted = zintraxLang;
        if (wanted == "zh")
            return Language::Chinese;
        if (wanted == "en")
            return Language::English;
    }
    const char* locale = IsSet(lcAll) ? lcAll : IsSet(lcMessages) ? lcMessages : lang;
    if (!IsSet(locale))
        return Language::Chinese;
    // "C" and "POSIX" (with or without a code set) are the locale of no language in particular: the
    // program keeps its own texts there, as it does on a Chinese desktop.
    const std::string part = LanguagePart(locale);
    if (part.empty() || part == "c" || part == "posix" || part == "zh")
        return Language::Chinese;
    return Language::English;
}

Language LanguageFromEnvironment()
{
    return ChooseLanguage(std::getenv("ZINTRAX_LANG"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                          std::getenv("LANG"));
}

Language CurrentLanguage()
{
    const int chosen = chosenLanguage.load(std::memory_order_relaxed);
    if (chosen != kNotSet)
        return static_cast<Language>(chosen);
    static const Language fromEnvironment = LanguageFromEnvironment();
    return fromEnvironment;
}

void SetCurrentLanguage(Language language)
{
    chosenLanguage.store(static_cast<int>(language), std::memory_order_relaxed);
}

std::string_view LanguageCode(Language language)
{
    return language == Language::English ? "en" : "zh_CN";
}

}  // namespace res
