// The English tables against the Chinese ones: the same numbers, and in each text the same places
// for arguments, line breaks, filter separators and mnemonics, so that no translation can break a
// message, a file filter or a menu. A string added to one table only shows up here.

#include "res/Captions.h"
#include "res/CommandTable.h"
#include "res/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using res::Language;

// What a text must keep in any language.
struct Shape {
    std::vector<std::string> printfPlaces;   // "%s", "%d", "%ld", "%u", "%c", "%%" in their order
    std::multiset<std::string> numbered;     // "%1" ... "%9": FormatString takes them by number
    int lineBreaks = 0;
    int tabs = 0;
    int bars = 0;                            // the "|" of a file filter
    int mnemonics = 0;                       // "&" before a letter or digit; "&&" is a plain "&"

    bool operator==(const Shape&) const = default;
};

Shape ShapeOf(std::string_view text)
{
    Shape shape;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("%ld")) {
            shape.printfPlaces.emplace_back("%ld");
            i += 2;
        } else if (rest.size() >= 2 && rest[0] == '%' && std::string_view("sducl%").find(rest[1]) != std::string_view::npos) {
            shape.printfPlaces.emplace_back(rest.substr(0, 2));
            ++i;
        } else if (rest.size() >= 2 && rest[0] == '%' && rest[1] >= '1' && rest[1] <= '9') {
            shape.numbered.emplace(rest.substr(0, 2));
            ++i;
        } else if (rest.starts_with("&&")) {
            ++i;
        } else if (rest[0] == '&') {
            ++shape.mnemonics;
        } else {
            shape.lineBreaks += rest[0] == '\n';
            shape.tabs += rest[0] == '\t';
            shape.bars += rest[0] == '|';
        }
    }
    return shape;
}

std::string Describe(const Shape& s)
{
    std::string out = "places [";
    for (const auto& p : s.printfPlaces)
        out += p + " ";
    out += "] numbered [";
    for (const auto& p : s.numbered)
        out += p + " ";
    return out + "] \\n x" + std::to_string(s.lineBreaks) + " \\t x" + std::to_string(s.tabs) + " | x" +
           std::to_string(s.bars) + " & x" + std::to_string(s.mnemonics);
}

// True when text holds a character of the CJK blocks (U+3000 to U+9FFF, U+F900 to U+FAFF) or of the
// full-width forms (U+FF00 to U+FFEF); the typographic quotes and dashes are allowed.
bool HasChineseText(std::string_view text)
{
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0xE3 && b <= 0xEF) {
            const unsigned code = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            if ((code >= 0x3000 && code <= 0x9FFF) || (code >= 0xF900 && code <= 0xFAFF) ||
                (code >= 0xFF00 && code <= 0xFFEF))
                return true;
        }
    }
    return false;
}

TEST(TranslationTest, ShapeOfSeesEveryKindOfPlace)
{
    const Shape s = ShapeOf("%s %ld%% %2 %1 a&&b &Open|x\n\t%d");
    EXPECT_EQ(s.printfPlaces, (std::vector<std::string>{"%s", "%ld", "%%", "%d"}));
    EXPECT_EQ(s.numbered, (std::multiset<std::string>{"%1", "%2"}));
    EXPECT_EQ(s.mnemonics, 1);
    EXPECT_EQ(s.bars, 1);
    EXPECT_EQ(s.lineBreaks, 1);
    EXPECT_EQ(s.tabs, 1);
    EXPECT_TRUE(HasChineseText("打开"));
    EXPECT_TRUE(HasChineseText("a（b"));
    EXPECT_FALSE(HasChineseText("Scanning \xE2\x80\x9C" "a\xE2\x80\x9D"));
}

TEST(TranslationTest, StringTablesHoldTheSameNumbersAndPlaces)
{
    std::map<std::uint32_t, std::string_view> english;
    for (const res::CStringEntry& e : res::StringTable(Language::English))
        english.emplace(e.id, e.text);
    for (const res::CStringEntry& zh : res::StringTable(Language::Chinese)) {
        const auto it = english.find(zh.id);
        if (it == english.end()) {
            ADD_FAILURE() << "string " << zh.id << " has no English text (strings_en.txt): " << zh.text;
            continue;
        }
        const Shape expected = ShapeOf(zh.text);
        const Shape actual = ShapeOf(it->second);
        EXPECT_EQ(actual, expected) << "string " << zh.id << ": English " << Describe(actual) << ", Chinese "
                                    << Describe(expected) << "\n  " << it->second;
        EXPECT_FALSE(HasChineseText(it->second)) << "string " << zh.id << " is not translated: " << it->second;
        english.erase(it);
    }
    for (const auto& [id, text] : english)
        ADD_FAILURE() << "string " << id << " is only in strings_en.txt: " << text;
}

TEST(TranslationTest, CaptionTablesHoldTheSameControlsAndLabels)
{
    // Unnumbered labels count by their position within the dialog.
    using Key = std::pair<std::pair<std::int32_t, std::int32_t>, int>;
    const auto keyed = [](Language language) {
        std::map<Key, std::string_view> table;
        std::map<std::int32_t, int> labels;
        for (const res::CCaptionEntry& e : res::CaptionTable(language))
            table.emplace(Key{{e.dialog, e.control}, e.control == -1 ? labels[e.dialog]++ : 0}, e.text);
        return table;
    };
    std::map<Key, std::string_view> english = keyed(Language::English);
    for (const auto& [key, zh] : keyed(Language::Chinese)) {
        const auto where = "dialog " + std::to_string(key.first.first) + " control " +
                           std::to_string(key.first.second) +
                           (key.first.second == -1 ? " label " + std::to_string(key.second) : std::string());
        const auto it = english.find(key);
        if (it == english.end()) {
            ADD_FAILURE() << where << " has no English caption (captions_en.txt): " << zh;
            continue;
        }
        EXPECT_EQ(ShapeOf(it->second), ShapeOf(zh))
            << where << ": English " << Describe(ShapeOf(it->second)) << ", Chinese " << Describe(ShapeOf(zh));
        EXPECT_FALSE(HasChineseText(it->second)) << where << " is not translated: " << it->second;
        english.erase(it);
    }
    for (const auto& [key, text] : english)
        ADD_FAILURE() << "dialog " << key.first.first << " control " << key.first.second
                      << " is only in captions_en.txt: " << text;
}

// The key part after "\t" of a menu text.
std::string_view KeyPart(std::string_view text)
{
    const auto tab = text.find('\t');
    return tab == std::string_view::npos ? std::string_view{} : text.substr(tab + 1);
}

TEST(TranslationTest, CommandTextsKeepTheirKeysAndMnemonics)
{
    const auto zh = res::Commands(Language::Chinese);
    const auto en = res::Commands(Language::English);
    ASSERT_EQ(zh.size(), en.size());
    for (std::size_t i = 0; i < zh.size(); ++i) {
        ASSERT_EQ(zh[i].id, en[i].id);
        EXPECT_EQ(zh[i].check, en[i].check);
        EXPECT_EQ(KeyPart(en[i].text), KeyPart(zh[i].text)) << "command " << zh[i].id;
        EXPECT_EQ(ShapeOf(en[i].text), ShapeOf(zh[i].text)) << "command " << zh[i].id << ": " << en[i].text;
        EXPECT_FALSE(HasChineseText(en[i].text)) << "command " << zh[i].id << " has no English text: " << en[i].text;
    }
    for (const std::int32_t menu : {128, 129})
        for (const res::CMenuPopup& popup : res::FindMenu(menu, Language::English)->popups)
            EXPECT_FALSE(HasChineseText(popup.text)) << "menu " << menu << " has no English title: " << popup.text;
}

// The letter after the single "&" of a menu text, in lower case; 0 when it has none.
char Mnemonic(std::string_view text)
{
    for (std::size_t i = 0; i + 1 < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&' && text[i + 1] == '&')
            ++i;
        else if (text[i] == '&')
            return static_cast<char>(text[i + 1] >= 'A' && text[i + 1] <= 'Z' ? text[i + 1] - 'A' + 'a' : text[i + 1]);
    }
    return 0;
}

// The Chinese menus are as the program always had them (the explorer's File menu gives "&C" twice);
// the English ones need not repeat that.
TEST(TranslationTest, EnglishMnemonicsAreUniqueWithinEachMenu)
{
    for (const Language language : {Language::English})
        for (const std::int32_t menu : {128, 129}) {
            const res::CMenuEntry* entry = res::FindMenu(menu, language);
            std::set<char> titles;
            for (const res::CMenuPopup& popup : entry->popups) {
                EXPECT_TRUE(titles.insert(Mnemonic(popup.text)).second) << menu << ": " << popup.text;
                std::set<char> letters;
                for (const res::CMenuItem& item : popup.items) {
                    if (item.command == res::kSeparator)
                        continue;
                    const auto commands = res::Commands(language);
                    const auto it = std::find_if(commands.begin(), commands.end(),
                                                 [&](const res::CCommandEntry& c) { return c.id == item.command; });
                    ASSERT_NE(it, commands.end());
                    const char m = Mnemonic(it->text);
                    EXPECT_TRUE(m == 0 || letters.insert(m).second)
                        << "menu " << menu << " " << popup.text << ": \"" << it->text << "\" repeats &" << m;
                }
            }
        }
}

}  // namespace
