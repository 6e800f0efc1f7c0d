/*
 * Checks the list of recently used files: its order and limit, the texts it gives the menu, and
 * how it is saved in and loaded from the registry. Add and Remove change the list in memory, and
 * the registry sees nothing until Save is called. Names are shortened by the free function
 * DisplayName, which is tested apart from the list.
 */
#include "shell/RecentFiles.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "tests/platform/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RecentFiles, NewestFirstFourAtMostNoDuplicates)
{
    shell::CRecentFileList list;
    for (const char* p : {"/a", "/b", "/c", "/d", "/e"})
        list.Add(p);
    // Five files for four places: the oldest, "/a", has dropped out.
    EXPECT_EQ(list.Entries(), (Lines{"/e", "/d", "/c", "/b"}));
    list.Add("/c");
    // Adding "/c" again moves it from third place to the front, and nothing is lost.
    EXPECT_EQ(list.Entries(), (Lines{"/c", "/e", "/d", "/b"}));
    list.Add("/C");  // another file on this platform
    EXPECT_EQ(list.Entries(), (Lines{"/C", "/c", "/e", "/d"}));
    list.Remove(1);
    EXPECT_EQ(list.Entries(), (Lines{"/C", "/e", "/d"}));
}

TEST(RecentFiles, MenuTextsNumberAndEscape)
{
    shell::CRecentFileList list;
    list.Add("/home/me/other/R&D.XCD");
    list.Add("/home/me/work/plan.XCD");
    // A file in the folder given shows its name alone. The single & marks the digit as the menu
    // key, and the one in "R&D" is doubled so that it shows as a plain character.
    EXPECT_EQ(list.MenuTexts("/home/me/work"), (Lines{"&1 plan.XCD", "&2 /home/me/other/R&&D.XCD"}));
}

TEST(RecentFiles, DisplayNamesAreShortenedKeepingTheFileName)
{
    struct CRow {
        const char* path;
        const char* shown;
    };
    // The 37-character demo path loses its leading folders. With the two long names the folders go
    // altogether. The Chinese path stays whole at 30 characters, although it takes 52 bytes in
    // UTF-8.
    for (const CRow& r : {CRow{"/cwd/file.XCD", "file.XCD"}, CRow{"/short/file.XCD", "/short/file.XCD"},
                          CRow{"/home/someone/projects/games/demo.XCD", "/.../projects/games/demo.XCD"},
                          CRow{"/home/someone/projects/games/a-very-long-project-name.XCD", "a-very-long-project-name.XCD"},
                          CRow{"/x/a-thirty-one-character-name.XCD", "a-thirty-one-character-name.XCD"},
                          CRow{"/home/someone/文档/光盘助手文件的名字.XCD", "/home/someone/文档/光盘助手文件的名字.XCD"}}) {
        const std::string shown = shell::DisplayName(platform::ToSystem(r.path), "/cwd");
        EXPECT_EQ(shown, r.shown) << r.path;
    }
}

TEST(RecentFiles, PersistedAsFileOneToFour)
{
    CTempDir dir;
    platform::CRegistry registry(dir.Path());
    const std::string app = "Software\\Oskar Veldane\\ZintraX\\ZINTRA Extension";
    shell::CRecentFileList list;
    for (const char* p : {"/a", "/b", "/c", "/d", "/e"})
        list.Add(p);
    list.Save(registry, app);
    const auto values = registry.Values(platform::Hive::CurrentUser, app + "\\Recent File List");
    // Stops the test here on a wrong count, because the values are indexed below.
    ASSERT_EQ(values.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(values[i].name, "File" + std::to_string(i + 1));
    EXPECT_EQ(values[0].text, "/e");

    // The second call removes what was entry 1, since the rest move up: "/e" and "/d" go.
    list.Remove(0), list.Remove(0);
    list.Save(registry, app);
    // Saving the shorter list also has to clear the old File3 and File4.
    EXPECT_EQ(registry.Values(platform::Hive::CurrentUser, app + "\\Recent File List").size(), 2u);
    shell::CRecentFileList loaded;
    loaded.Load(registry, app);
    EXPECT_EQ(loaded.Entries(), (Lines{"/c", "/b"}));
}

}  // namespace
