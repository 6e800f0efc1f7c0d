/*
 * Checks that settings survive a trip through the registry and that dates turn into text and back.
 * The fixture gives each test a registry in its own temporary directory, so stored values do not
 * leak from one test to the next. Loading the builder's settings also needs a disc tree, which
 * receives the exclusions; the explorer's load takes the registry alone. Tests either save and
 * load into a second object, or write raw values first and check how loading reads them.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/TempDir.h"
#include "tests/support/ScriptedHost.h"

namespace {

using core::CBuilderSettings;
using core::CSettings;
using platform::CRegistry;
using platform::Hive;

class Settings : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The registry needs the directory's
    // path and the tree needs the host, so each must stay declared after what it uses.
    CTempDir dir;
    CRegistry registry{dir.Path()};
    testing_support::CScriptedHost host;
    core::CDiscTreeX tree{host};
};

TEST_F(Settings, FirstStartGivesTheDefaults)
{
    CBuilderSettings b;
    // Starts away from the default, so the later check for 1 proves that loading sets the field
    // even when nothing is stored.
    b.SendFCD = 0;
    core::LoadSettings(b, tree, registry);
    EXPECT_EQ(b.DateFormat, core::kMonthDayYear);
    EXPECT_EQ(b.FlatToolBar, 1);
    EXPECT_EQ(b.NoTips, 0);
    EXPECT_EQ(b.NoConfirm, 0);
    EXPECT_EQ(b.WinXY, 1u);
    EXPECT_EQ(b.LVStyle, 1u);
    EXPECT_EQ(b.TreeW, 250);
    EXPECT_EQ(b.CDType, "FCD");
    EXPECT_EQ(b.SendFCD, 1u);
    EXPECT_EQ(b.Startup, 1u);
    EXPECT_EQ(b.KeepNormal, 1u);
    // -1 means that emptied files keep their size; 0 and above are a cap.
    EXPECT_EQ(b.EmptySize, -1);
    EXPECT_EQ(b.EmptyPrompt, 1u);
    EXPECT_EQ(b.JolietRR, 0u);  // the primary tree alone unless asked
    EXPECT_EQ(b.VerifyBuild, 0u);
    CSettings e;
    core::LoadSettings(e, registry);
    EXPECT_EQ(e.DateFormat, core::kMonthDayYear);
    EXPECT_EQ(e.TreeW, 250);
    EXPECT_EQ(e.CDType, "FCD");
}

TEST_F(Settings, BuilderRoundTripAndExclusionsReachTheTree)
{
    CBuilderSettings b;
    core::LoadSettings(b, tree, registry);
    b.DateFormat = core::kDayMonthYear;
    // This filter and ScanHide come back out of the tree below, as the excluded extensions and the
    // hidden bit of the mask.
    b.ExtFilter = "bak,tmp";
    b.ScanHide = 1;
    b.EmptySize = 512;
    // The registry takes unsigned numbers, so -8 must come back as -8 and not as 4294967288.
    b.WinX = -8, b.WinW = 800, b.WinH = 600, b.TreeW = 300;
    b.LVCWidth = {100, 0, 80, 120, 60};
    b.LVCOrder = {4, 3, 2, 1, 0};
    b.CDType = "ISO";
    b.JolietRR = 1;
    b.VerifyBuild = 1;
    core::SaveSettings(b, registry);
    // Looks at the raw values, so a mistake made alike in saving and loading cannot cancel itself
    // out.
    EXPECT_EQ(registry.GetDWord(Hive::CurrentUser, core::kBuilderKey, "JolietRR"), 1u);
    EXPECT_EQ(registry.GetString(Hive::CurrentUser, core::kBuilderKey, "LVCWidth"), "100|0|80|120|60");
    EXPECT_EQ(registry.GetDWord(Hive::CurrentUser, core::kBuilderKey, "EmptySize"), 512u);

    CBuilderSettings again;
    // A fresh tree: its exclusions can only have come from the registry through this load.
    core::CDiscTreeX other(host);
    core::LoadSettings(again, other, registry);
    EXPECT_EQ(again.DateFormat, core::kDayMonthYear);
    EXPECT_EQ(again.ExtFilter, "bak,tmp");
    EXPECT_EQ(again.WinX, -8);
    EXPECT_EQ(again.TreeW, 300);
    EXPECT_EQ(again.LVCWidth, b.LVCWidth);
    EXPECT_EQ(again.LVCOrder, b.LVCOrder);
    EXPECT_EQ(again.CDType, "ISO");
    // Only hidden files are excluded here, so this stays 1. The next test excludes system files as
    // well, and there it drops to 0.
    EXPECT_EQ(again.KeepNormal, 1u);
    EXPECT_EQ(again.JolietRR, 1u);
    EXPECT_EQ(again.VerifyBuild, 1u);
    EXPECT_EQ(other.ExcludedExtensions(), (std::vector<std::string>{"bak", "tmp"}));
    EXPECT_EQ(other.ExclusionMask(), core::kAttrHidden);
}

TEST_F(Settings, StoredValuesAreReadAsTheyAreWritten)
{
    ASSERT_TRUE(registry.CreateKey(Hive::CurrentUser, core::kBuilderKey));
    const auto set = [&](const char* name, std::uint32_t v) { registry.SetDWord(Hive::CurrentUser, core::kBuilderKey, name, v); };
    set("ScanHide", 7);  // any nonzero number is set
    set("ScanSys", 1);
    set("KeepNormal", 1);
    set("TreeW", 0);
    registry.SetString(Hive::CurrentUser, core::kBuilderKey, "LVCOrder", "2|1");  // fewer numbers: the rest stay
    registry.SetString(Hive::CurrentUser, core::kBuilderKey, "CDType", "");
    registry.SetString(Hive::CurrentUser, core::kBuilderKey, "DateFormat", "0");  // wrong type: ignored
    CBuilderSettings b;
    core::LoadSettings(b, tree, registry);
    EXPECT_EQ(b.ScanHide, 1u);
    EXPECT_EQ(b.KeepNormal, 0u);  // both excluded: nothing to clear
    // The stored 0 gives way to the default width.
    EXPECT_EQ(b.TreeW, 250);
    // The text "2|1" fills the first two places and the last three keep 2, 3 and 4, so a 2 now
    // appears twice and loading lets that stand.
    EXPECT_EQ(b.LVCOrder, (std::array<std::int32_t, 5>{2, 1, 2, 3, 4}));
    EXPECT_EQ(b.CDType, "FCD");
    EXPECT_EQ(b.DateFormat, core::kMonthDayYear);
}

TEST_F(Settings, LayoutIsStoredOnlyWithWinXY)
{
    CBuilderSettings b;
    core::LoadSettings(b, tree, registry);
    // WinXY is still 1 from the defaults, so the first save stores this width.
    b.WinW = 640;
    core::SaveSettings(b, registry);
    // With WinXY off, the second save stores the flag but leaves the layout alone. Loading
    // therefore finds 640 and style 1 from the first save, not 1024 and 3.
    b.WinXY = 0;
    b.WinW = 1024;
    b.LVStyle = 3;
    core::SaveSettings(b, registry);
    CBuilderSettings again;
    core::LoadSettings(again, tree, registry);
    EXPECT_EQ(again.WinXY, 0u);
    EXPECT_EQ(again.WinW, 640);
    EXPECT_EQ(again.LVStyle, 1u);
}

TEST_F(Settings, ExplorerSharesFourOptionsThroughTheBuildersKey)
{
    CSettings e;
    core::LoadSettings(e, registry);
    e.DateFormat = core::kYearMonthDay;
    e.NoTips = 1;
    e.CDType = "CDI";
    core::SaveSettings(e, registry);
    CBuilderSettings b;
    core::LoadSettings(b, tree, registry);
    EXPECT_EQ(b.DateFormat, core::kYearMonthDay);
    EXPECT_EQ(b.NoTips, 1);
    EXPECT_EQ(b.CDType, "FCD");  // the explorer's last type is its own
    EXPECT_EQ(registry.GetString(Hive::CurrentUser, core::kExplorerKey, "CDType"), "CDI");
}

TEST(DateText, FormatAndParseInEachOrder)
{
    // The year is counted from 1900, so 126 is 2026. Month, day, hour, minute and second follow.
    const std::uint8_t date[6] = {126, 2, 3, 4, 5, 6};
    const std::pair<std::int32_t, const char*> cases[] = {
        {core::kYearMonthDay, "2026-02-03 04:05:06"},
        {core::kMonthDayYear, "02-03-2026 04:05:06"},
        {core::kDayMonthYear, "03-02-2026 04:05:06"},
    };
    for (auto [format, text] : cases) {
        EXPECT_EQ(core::FormatDate(format, date), text);
        // Zeroed, and no byte of the date is 0, so a part that parsing skipped would show in the
        // comparison.
        std::uint8_t parsed[6] = {};
        ASSERT_TRUE(core::ParseDate(format, text, parsed)) << text;
        EXPECT_EQ(std::memcmp(parsed, date, 6), 0) << text;
    }
    std::uint8_t parsed[6];
    // The seconds are missing, and such a text is refused instead of being filled up.
    EXPECT_FALSE(core::ParseDate(core::kYearMonthDay, "2026-02-03 04:05", parsed));
    // Without a date the text still has the full width: 10 characters for the day, a blank and 8
    // for the time.
    EXPECT_EQ(core::FormatDate(core::kYearMonthDay, nullptr).size(), 19u);
}

}  // namespace
