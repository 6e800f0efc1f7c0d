/*
 * Checks how a language is chosen from environment values and how the lookups of res follow the
 * choice. ChooseLanguage is tried on values passed in as arguments, so the tests never change the
 * real environment. SetCurrentLanguage changes a state shared by the whole executable, which is
 * why the test that calls it runs in a fixture that puts the old value back. The last test names
 * its language in each call and needs no such care.
 */
#include "res/Captions.h"
#include "res/CommandTable.h"
#include "res/Language.h"
#include "res/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using res::Language;

// A null pointer stands for an unset variable and "" for one that is set but empty; the fields are
// in the order in which ChooseLanguage takes them.
struct EnvironmentCase {
    const char* zintraxLang;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
};

// A locale of "C" in LC_ALL is a decision too: it gives Chinese although LC_MESSAGES and LANG say
// en_US. The override minds case, so "EN" is ignored and LANG "C" decides.
TEST(LanguageChoice, FollowsTheMessageLocaleWithTheOverrideFirst)
{
    constexpr Language zh = Language::Chinese;
    constexpr Language en = Language::English;
    const EnvironmentCase cases[] = {
        // No locale, and the locales of no language: the program's own texts.
        {nullptr, nullptr, nullptr, nullptr, zh},
        {nullptr, "", "", "", zh},
        {nullptr, nullptr, nullptr, "C", zh},
        {nullptr, nullptr, nullptr, "C.UTF-8", zh},
        {nullptr, nullptr, nullptr, "C.utf8", zh},
        {nullptr, nullptr, nullptr, "POSIX", zh},
        // Chinese locales of any region and code set.
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", zh},
        {nullptr, nullptr, nullptr, "zh_TW.Big5", zh},
        {nullptr, nullptr, nullptr, "zh", zh},
        {nullptr, nullptr, nullptr, "zh_HK@stroke", zh},
        // Any other language is English.
        {nullptr, nullptr, nullptr, "en_US.UTF-8", en},
        {nullptr, nullptr, nullptr, "en", en},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", en},
        {nullptr, nullptr, nullptr, "fr_FR@euro", en},
        {nullptr, nullptr, nullptr, "ja_JP.eucJP", en},
        // LC_ALL before LC_MESSAGES before LANG; an empty variable counts as unset.
        {nullptr, "en_GB.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", en},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", "en_US.UTF-8", zh},
        {nullptr, "C", "en_US.UTF-8", "en_US.UTF-8", zh},
        {nullptr, nullptr, "en_US.UTF-8", "zh_CN.UTF-8", en},
        {nullptr, "", "zh_CN.UTF-8", "en_US.UTF-8", zh},
        {nullptr, "", "", "en_US.UTF-8", en},
        // ZINTRAX_LANG decides when it says zh or en; any other value of it is ignored.
        {"en", nullptr, nullptr, nullptr, en},
        {"en", "zh_CN.UTF-8", nullptr, nullptr, en},
        {"zh", "en_US.UTF-8", "en_US.UTF-8", "en_US.UTF-8", zh},
        {"", nullptr, nullptr, "en_US.UTF-8", en},
        {"fr", nullptr, nullptr, "zh_CN.UTF-8", zh},
        {"EN", nullptr, nullptr, "C", zh},
    };
    for (const EnvironmentCase& c : cases) {
        // A std::string must not be built from a null pointer, so an unset value is shown as a
        // word and an empty one as a pair of quotes.
        const auto show = [](const char* v) { return v ? "\"" + std::string(v) + "\"" : std::string("unset"); };
        EXPECT_EQ(res::ChooseLanguage(c.zintraxLang, c.lcAll, c.lcMessages, c.lang), c.expected)
            << "ZINTRAX_LANG=" << show(c.zintraxLang) << " LC_ALL=" << show(c.lcAll)
            << " LC_MESSAGES=" << show(c.lcMessages) << " LANG=" << show(c.lang);
    }
}

// Restores the language the test executable runs in.
class LanguageSwitch : public ::testing::Test {
protected:
    // GoogleTest calls this even after a failed ASSERT in the test body, so later tests do not
    // inherit the language.
    void TearDown() override { res::SetCurrentLanguage(before); }
    // Read when the fixture is built, before the test body can change the language.
    const Language before = res::CurrentLanguage();
};

TEST_F(LanguageSwitch, EveryLookupTakesTheChosenLanguage)
{
    res::SetCurrentLanguage(Language::English);
    EXPECT_EQ(res::CurrentLanguage(), Language::English);
    EXPECT_EQ(res::String(61209), "Name");
    EXPECT_EQ(res::FormatText(61372, std::vector<std::string>{"12"}), "Extracted 12 files in all!");
    EXPECT_EQ(res::Caption(140, 0), "New Virtual Disc");
    EXPECT_EQ(res::UnnumberedCaptions(144).size(), 2u);
    EXPECT_EQ(res::UnnumberedCaptions(144)[0], "Directories:");
    EXPECT_EQ(res::FindCommand(57665)->text, "E&xit\tAlt+X");
    EXPECT_EQ(res::FindMenu(128)->popups[0].text, "&File");
    EXPECT_TRUE(res::HasString(61209));
    EXPECT_FALSE(res::HasString(1));
    EXPECT_TRUE(res::String(1).empty());
    EXPECT_EQ(res::LanguageCode(res::CurrentLanguage()), "en");

    // Switching again within one test catches a lookup that keeps the text it found first.
    res::SetCurrentLanguage(Language::Chinese);
    EXPECT_EQ(res::String(61209), "名称");
    EXPECT_EQ(res::Caption(140, 0), "新建虚拟光盘");
    EXPECT_EQ(res::UnnumberedCaptions(144)[0], "目录数:");
    EXPECT_EQ(res::FindCommand(57665)->text, "退出(&X)\tAlt+X");
    EXPECT_EQ(res::FindMenu(128)->popups[0].text, "文件(&F)");
    EXPECT_EQ(res::LanguageCode(res::CurrentLanguage()), "zh_CN");
}

// Both languages must point at the same item arrays, not at equal copies, so a change to the items
// of a menu reaches both. The popup counts are asserted first because the loop indexes both lists.
TEST(MenuLanguages, ShareTheirItems)
{
    for (const std::int32_t menu : {128, 129, 146, 212}) {
        const auto& zh = res::FindMenu(menu, Language::Chinese)->popups;
        const auto& en = res::FindMenu(menu, Language::English)->popups;
        ASSERT_EQ(zh.size(), en.size()) << menu;
        for (std::size_t p = 0; p < zh.size(); ++p)
            EXPECT_EQ(zh[p].items.data(), en[p].items.data()) << menu << " " << p;
    }
}

}  // namespace
