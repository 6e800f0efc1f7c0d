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

TEST(CodePage, Utf16LeBothWaysAndInvalidUnitsRefused)
{
    // "a", U+4E2D, U+1F600 as a surrogate pair, an embedded zero and a byte order mark kept as text.
    const std::string utf8 = std::string("a\xE4\xB8\xAD\xF0\x9F\x98\x80", 8) + std::string("\0", 1) + "\xEF\xBB\xBF";
    const std::string utf16("a\0\x2D\x4E\x3D\xD8\x00\xDE\0\0\xFF\xFE", 12);
    EXPECT_EQ(Utf8ToUtf16Le(utf8), utf16);
    EXPECT_EQ(Utf8ToUtf16Be("a\xF0\x9F\x98\x80"), std::string("\0a\xD8\x3D\xDE\x00", 6));
    std::string back;
    EXPECT_TRUE(Utf16LeToUtf8(utf16, back));
    EXPECT_EQ(back, utf8);

    struct Case {
        std::string utf16;
        std::string before;  // what comes before the fault
    };
    for (const Case& c : {Case{std::string("a\0b", 3), "a"},                    // odd length
                          Case{std::string("a\0\x00\xDC", 4), "a"},            // a low surrogate alone
                          Case{std::string("a\0\x3D\xD8", 4), "a"},            // a high one at the end
                          Case{std::string("\x3D\xD8\x41\x00", 4), ""}}) {    // and before a letter
        std::string out = "stale";
        EXPECT_FALSE(Utf16LeToUtf8(c.utf16, out)) << testing::PrintToString(c.utf16);
        EXPECT_EQ(out, c.before);
    }
    // Of text that is not UTF-8, what comes before the first invalid sequence.
    EXPECT_EQ(Utf8ToUtf16Le("ab\xED\xA0\x80z"), std::string("a\0b\0", 4));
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

// A disk name that is not UTF-8 keeps its bytes in a path behind the marker, so that it never
// meets the converted form of its UTF-8 twin, and NativePath finds the disk's own file again. Its
// name is made of its bytes as far as they are characters of the code page.
TEST(CodePage, NamesThatAreNotUtf8KeepTheirBytesInPaths)
{
    const std::string gbName = std::string(kChineseGb) + ".txt";
    struct Case {
        std::string native, component;
        bool raw;
        std::string name;
    };
    const Case cases[] = {
        {std::string(kChineseUtf8) + ".txt", gbName, false, gbName},
        {gbName, "\xFF" + gbName, true, gbName},  // the twin: the same name, another path
        {"caf\xE9", "\xFF" "caf\xE9", true, "caf_"},
        {"\xFF\xFE", "\xFF\xFF\xFE", true, "__"},
        {"\x81\x30x", "\xFF\x81\x30x", true, "_0x"},  // a four-byte character cut short
        {"a\xE4\xB8", "\xFF" "a\xE4\xB8", true, "a\xE4\xB8"},  // UTF-8 cut short, yet a GB18030 character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.native));
        bool raw = !c.raw;
        EXPECT_EQ(SystemPathComponent(c.native, &raw), c.component);
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(NameOfComponent(c.component), c.name);
        const std::string native = std::string("/d/") + kChineseUtf8 + "/" + c.native + "/x";
        const std::string system = std::string("/d/") + kChineseGb + "/" + c.component + "/x";
        EXPECT_EQ(SystemPath(native), system);
        EXPECT_EQ(NativePath(system), native);
    }
    // Paths without the marker read as they always did (project files keep them).
    EXPECT_EQ(NativePath(std::string("/d/") + kChineseGb), std::string("/d/") + kChineseUtf8);
    EXPECT_EQ(SystemPath("/plain/ascii"), "/plain/ascii");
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

// Character boundaries by the rules of GB18030, whatever bytes follow a lead byte.
TEST(CodePage, CharLengthAtFollowsTheCodePagesRules)
{
    struct Case {
        std::string text;
        std::vector<std::size_t> lengths;  // of the characters, front to back
    };
    const Case cases[] = {
        {"a/", {1, 1}},
        {kChineseGb, {2, 2}},
        {"\x81\x5C", {2}},                      // a backslash as second byte belongs to its character
        {"\x81\x40\xFE\x7E\x81\x80\xFE\xFE", {2, 2, 2, 2}},  // the trail ranges' ends
        {"\xA1/evil", {1, 1, 1, 1, 1, 1}},        // no trail: the lead stands alone, "/" too
        {"\xA1\x7F\xA1\xFF\xA1 ", {1, 1, 1, 1, 1, 1}},
        {"\x80\x41\xFF\x41", {1, 1, 1, 1}},        // 0x80 and 0xFF lead nothing
        {kEmojiGb, {4}},
        {"\x81\x30\x81\x30\xFE\x39\xFE\x39", {4, 4}},
        {"\x81\x30/\x30", {1, 1, 1, 1}},            // a four-byte form broken by "/"
        {"\x81\x30\x81/", {1, 1, 1, 1}},
        {"\x81\x30\x81", {1, 1, 1}},                // cut off by the end of the text
        {"\x81", {1}},
    };
    for (const auto& [text, lengths] : cases) {
        std::vector<std::size_t> got;
        for (std::size_t pos = 0; pos < text.size(); pos += got.back())
            got.push_back(CharLengthAt(text, pos));
        EXPECT_EQ(got, lengths) << testing::PrintToString(text);
    }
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
