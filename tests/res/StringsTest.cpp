/*
 * Checks the lookup of texts by id and the two ways of filling in arguments: in turn for printf
 * places, and by number for places such as %1.
 */
#include "res/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(StringTable, IsSortedWithUniqueNumbers)
{
    const auto table = res::StringTable();
    ASSERT_FALSE(table.empty());
    // The predicate matches a falling or repeated id, such as 5 followed by 5, so finding no match
    // means strictly ascending ids.
    EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(), [](const auto& a, const auto& b) {
                    return a.id >= b.id;
                }) == table.end());
}

TEST(StringTable, LooksUpQuotedTexts)
{
    EXPECT_EQ(res::String(61204), "内存不足，程序终止！");
    EXPECT_EQ(res::String(61857), "在对 %1 进行访问时发生了一个不明错误。");
    EXPECT_EQ(res::String(61235), "全部文件 (*.*)%c*.*%c%c");
    EXPECT_EQ(res::String(32776), "添加目录下的所有文件和子目录\n添加目录下的文件和子目录");
    EXPECT_TRUE(res::String(1).empty());
    EXPECT_FALSE(res::HasString(1));
    EXPECT_TRUE(res::HasString(61305));
}

TEST(StringTable, EveryFileErrorTextNamesTheFile)
{
    for (std::uint32_t id = 61850; id <= 61858; ++id)
        EXPECT_NE(res::String(id).find("%1"), std::string_view::npos) << id;
}

TEST(FormatString, PrintfTextsTakeTheirArgumentsInTurn)
{
    const std::vector<std::string> args = {"3", "x"};
    // %d takes "3" and %s takes "x"; %ld finds no argument left and becomes empty, while %c stays
    // as written.
    EXPECT_EQ(res::FormatPrintf("[%d%%] %s %ld %c", args), "[3%] x  %c");
    EXPECT_EQ(res::FormatText(61372, std::vector<std::string>{"12"}), "共提取了12个文件！");
    EXPECT_EQ(res::FormatText(61266, args), "正在扫描“3”");
}

TEST(FormatString, ReplacesNumberedPlacesOnly)
{
    const std::vector<std::string> args = {"A", "B"};
    // %3 has no argument and becomes empty; a lone % at the end is kept.
    EXPECT_EQ(res::FormatString("%2-%1-%3-%d-%%-%", args), "B-A--%d-%%-%");
    EXPECT_EQ(res::FormatString(61266, args), "正在扫描“A”");
}

}  // namespace
