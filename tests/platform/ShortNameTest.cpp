#include <gtest/gtest.h>

#include <string>

#include "platform/DirectoryList.h"

using namespace platform;

namespace {

struct ShortNameCase {
    std::string name;       // system code page
    std::string shortName;  // empty: the name is its own 8.3 name
};

class ShortName : public testing::TestWithParam<ShortNameCase> {};

TEST_P(ShortName, MatchesTheAliasRule)
{
    const auto& [name, expected] = GetParam();
    const std::string alias = ShortNameOf(name);
    EXPECT_EQ(alias, expected);
    if (!expected.empty()) {
        EXPECT_NE(alias.front(), '\0');  // the first byte is stored as the long-name flag
    }
}

// GB18030: 中 D6D0, 文 CEC4, 件 BCFE, 名 C3FB; U+1F600 is the four bytes 94 39 FC 36.
INSTANTIATE_TEST_SUITE_P(
    PlainNames, ShortName,
    testing::Values(ShortNameCase{"README.TXT", ""}, ShortNameCase{"A", ""}, ShortNameCase{"AUTORUN.INF", ""},
                    ShortNameCase{"ABCDEFGH.ABC", ""}, ShortNameCase{"!#$%&'().-@^", ""},
                    ShortNameCase{"{_}~0", ""}));

INSTANTIATE_TEST_SUITE_P(
    LongNames, ShortName,
    testing::Values(
        ShortNameCase{"readme.txt", "README~1.TXT"}, ShortNameCase{"README.txt", "README~1.TXT"},
        ShortNameCase{"Long File Name.txt", "LONGFI~1.TXT"}, ShortNameCase{"A B", "AB~1"},
        ShortNameCase{"a.b.c", "A_B~1.C"}, ShortNameCase{".bashrc", "BASHRC~1"},
        ShortNameCase{"ABCDEFGHI", "ABCDEF~1"}, ShortNameCase{"X.ABCD", "X~1.ABC"},
        ShortNameCase{"a+b,c;d=e[f]", "A_B_C_~1"}, ShortNameCase{"...", "_~1"},
        ShortNameCase{".txt", "TXT~1"}, ShortNameCase{"AB.", "AB~1"},
        // multi-byte characters stay whole in both parts
        ShortNameCase{"\xD6\xD0\xCE\xC4\xCE\xC4\xBC\xFE\xC3\xFB.txt", "\xD6\xD0\xCE\xC4\xCE\xC4~1.TXT"},
        ShortNameCase{"a\xD6\xD0\xCE\xC4\xBC\xFE.txt", "A\xD6\xD0\xCE\xC4~1.TXT"},
        ShortNameCase{"x.\xD6\xD0\xCE\xC4", "X~1.\xD6\xD0"},
        ShortNameCase{"ab\x94\x39\xFC\x36.iso", "AB\x94\x39\xFC\x36~1.ISO"},
        ShortNameCase{"abc\x94\x39\xFC\x36.iso", "ABC~1.ISO"},
        // bytes that do not form a character are replaced like any other invalid one
        ShortNameCase{"\x81 x", "_X~1"}, ShortNameCase{std::string("\0A", 2), "_A~1"}));

}  // namespace
