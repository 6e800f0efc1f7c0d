/*
 * Checks platform::SplitCommandLine against a table of command lines and the argument lists they
 * must give. It then goes the other way: JoinCommandLine writes a list of arguments as one line
 * and the splitter must read the same list back. Two direct calls to QuoteArgument fix the exact
 * text, with and without quotes.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

struct CSplitRow {
    const char* text;
    Args args;
};

class SplitCommandLine : public ::testing::TestWithParam<CSplitRow> {};

TEST_P(SplitCommandLine, FollowsTheWindowsStartupRules)
{
    EXPECT_EQ(platform::SplitCommandLine(GetParam().text), GetParam().args) << GetParam().text;
}

// Backslashes count in pairs only before a quote: a\\\"b gives a\"b (one pair, then an escaped
// quote), while a\\"b c" gives a\b c because the quote after the pair opens a group.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLine,
    ::testing::Values(
        CSplitRow{"", {}}, CSplitRow{"   ", {}}, CSplitRow{"game.exe", {"game.exe"}},
        CSplitRow{"  game.exe   -x  ", {"game.exe", "-x"}},
        // The program name: quotes group, backslashes are plain.
        CSplitRow{"\"C:\\Program Files\\Game\\game.exe\" -x", {"C:\\Program Files\\Game\\game.exe", "-x"}},
        CSplitRow{"C:\\dir\\\"a b\"\\x.exe arg", {"C:\\dir\\a b\\x.exe", "arg"}},
        // Later arguments: quoted parts, doubled and escaped quotes, backslash runs.
        CSplitRow{"p \"two words\" three", {"p", "two words", "three"}}, CSplitRow{"p a\"b c\"d", {"p", "ab cd"}},
        CSplitRow{"p \"\"", {"p", ""}}, CSplitRow{"p \\\"x\\\"", {"p", "\"x\""}},
        CSplitRow{"p a\\\\\\\"b", {"p", "a\\\"b"}}, CSplitRow{"p a\\\\\"b c\"", {"p", "a\\b c"}},
        CSplitRow{"p C:\\dir\\ next", {"p", "C:\\dir\\", "next"}}, CSplitRow{"p \"a\"\"b\"", {"p", "a\"b"}},
        CSplitRow{"p \"unterminated arg", {"p", "unterminated arg"}}, CSplitRow{"p\ta\tb", {"p", "a", "b"}},
        // What a shell would expand stays as it is.
        CSplitRow{"p $(rm -rf x) ; `y` | z", {"p", "$(rm", "-rf", "x)", ";", "`y`", "|", "z"}}));

TEST(QuoteArgument, SplitGivesEveryArgumentBack)
{
    const Args arguments = {"plain", "", "two words", "tab\there", "say \"hi\"", "C:\\dir\\", "C:\\my dir\\",
                            "a\\\\\"b", "\\\\server\\share", "$HOME;`x`"};
    // The leading word takes the program name's place, where backslashes escape nothing, so the
    // arguments under test all fall under the later rules.
    const Args back = platform::SplitCommandLine("program " + platform::JoinCommandLine(arguments));
    ASSERT_EQ(back.size(), arguments.size() + 1);
    EXPECT_EQ(Args(back.begin() + 1, back.end()), arguments);
    EXPECT_EQ(platform::QuoteArgument("plain"), "plain");
    // The last backslash is doubled, or it would escape the closing quote.
    EXPECT_EQ(platform::QuoteArgument("C:\\my dir\\"), "\"C:\\my dir\\\\\"");
}

}  // namespace
