#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/CodePage.h"

using namespace platform;

namespace {

// "中文", "文件" and U+1F600 (outside the basic plane, so four bytes in GB18030).
constexpr char kChineseUtf8[] = "\xE4\xB8\xAD\xE6\x96\x87";
constexpr char kChineseGb[] = "\xD6\xD0\xCE\xC4";
constexpr char kEmojiUtf8[] = "\xF0\x9F\x98\x80";
constexpr char kEmojiGb[] = "\x94\x39\xFC\x36";
constexpr char kReplacement[] = "\xEF\xBF\xBD";

struct RoundTripCase {
    std::string utf8;
    std::string system;
};

class CodePageRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CodePageRoundTrip, BothDirectionsAndNativePath)
{
    const auto& [utf8, system] = GetParam();
    std::string out;
    EXPECT_TRUE(ToSystem(utf8, out));
    EXPECT_EQ(out, system);
    EXPECT_TRUE(FromSystem(system, out));
    EXPECT_EQ(out, utf8);
    EXPECT_EQ(NativePath(system), utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageRoundTrip,
    testing::Values(RoundTripCase{"", ""}, RoundTripCase{"AUTORUN.INF", "AUTORUN.INF"},
                    RoundTripCase{kChineseUtf8, kChineseGb}, RoundTripCase{kEmojiUtf8, kEmojiGb},
                    RoundTripCase{std::string("/d/") + kChineseUtf8 + "-" + kEmojiUtf8 + ".iso",
                                  std::string("/d/") + kChineseGb + "-" + kEmojiGb + ".iso"},
                    // an embedded zero byte must not end the conversion
                    RoundTripCase{std::string("a\0", 2) + kChineseUtf8, std::string("a\0", 2) + kChineseGb}));

TEST(CodePage, InvalidUtf8IsRefusedAndKeptAsItIs)
{
    for (const std::string& bad : {std::string("caf\xE9"), std::string(kChineseUtf8) + "\xE4\xB8",
                                  std::string("\xED\xA0\x80"), std::string("\xC0\xAF")}) {
        std::string out = "stale";
        EXPECT_FALSE(ToSystem(bad, out)) << testing::PrintToString(bad);
        EXPECT_EQ(out, bad);
    }
}

TEST(CodePage, UndecodableSystemBytesBecomeReplacementCharacters)
{
    struct Case {
        std::string system;
        std::string utf8;
    };
    const Case cases[] = {
        {"a\x80" "b", std::string("a") + kReplacement + "b"},
        {std::string(kChineseGb) + "\xFF", std::string(kChineseUtf8) + kReplacement},
        {"\xD6", kReplacement},                                     // a lead byte cut off by the end
        {"\x81\x30", std::string(kReplacement) + "0"},              // half of a four-byte character
        {"\x80\x80", std::string(kReplacement) + kReplacement},     // one mark per byte
    };
    for (const auto& [system, utf8] : cases) {
        std::string out;
        EXPECT_FALSE(FromSystem(system, out)) << testing::PrintToString(system);
        EXPECT_EQ(out, utf8) << testing::PrintToString(system);
    }
}

TEST(CodePage, NativePathPassesUndecodableBytesThrough)
{
    // A name listed from disk that was not UTF-8 comes back as its raw bytes.
    EXPECT_EQ(NativePath("/d/caf\xFF"), "/d/caf\xFF");
    EXPECT_EQ(NativePath(std::string(kChineseGb) + "/\x80.iso"), std::string(kChineseUtf8) + "/\x80.iso");
}

TEST(CodePage, ConvertersAreSafeOnSeveralThreads)
{
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (std::size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string utf8 = std::string(kChineseUtf8) + std::to_string(i) + kEmojiUtf8;
                if (FromSystem(ToSystem(utf8)) != utf8)
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(CodePage, CharBoundaryPrefixNeverSplitsACharacter)
{
    // "a", two two-byte characters, a four-byte character, "b": boundaries at 0, 1, 3, 5, 9, 10.
    const std::string text = std::string("a") + kChineseGb + kEmojiGb + "b";
    ASSERT_EQ(text.size(), 10u);
    const std::size_t expected[] = {0, 1, 1, 3, 3, 5, 5, 5, 5, 9, 10, 10};
    for (std::size_t max = 0; max < std::size(expected); ++max)
        EXPECT_EQ(CharBoundaryPrefix(text, max), expected[max]) << "max " << max;
}

}  // namespace
