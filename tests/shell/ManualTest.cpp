/*
 * Checks how the manual's start page is found from the program's own path and a language.
 * ManualPage derives a path whether or not the page is there, while ManualToOpen looks at the disk
 * and may settle for another language. The tests cover the first with fixed paths and the build
 * tree, and the second with pages created in a temporary folder.
 */
#include "shell/Manual.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/TempDir.h"

namespace {

TEST(Manual, PageLiesInTheShareFolderBesideThePrograms)
{
    struct CRow {
        const char* program;
        res::Language language;
        const char* page;
    };
    // The last two parts of the program path give way to the share folder: "/usr/bin/zintrax"
    // leaves "/usr", and "share/zintrax/manual/zh_CN/index.html" follows.
    for (const CRow& r : {CRow{"/usr/bin/zintrax", res::Language::Chinese, "/usr/share/zintrax/manual/zh_CN/index.html"},
                          CRow{"/usr/bin/zintrax", res::Language::English, "/usr/share/zintrax/manual/en/index.html"},
                          CRow{"/opt/z 1.2/bin/zintrax", res::Language::English, "/opt/z 1.2/share/zintrax/manual/en/index.html"}})
        EXPECT_EQ(shell::ManualPage(r.program, r.language), r.page) << r.program;
}

// F1 works from a build: the build tree links the place beside app/zintrax to the sources.
TEST(Manual, BuildTreeHasBothLanguages)
{
    for (const res::Language language : {res::Language::Chinese, res::Language::English}) {
        // ZINTRAX_BUILD_DIR has to be a string literal, as it is joined to the next one at compile
        // time.
        const std::string page = shell::ManualPage(ZINTRAX_BUILD_DIR "/app/zintrax", language);
        EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
    }
}

// A language whose pages are not installed falls back to the Chinese ones.
TEST(Manual, MissingLanguageOpensTheChinesePage)
{
    CTempDir dir;
    const std::string program = dir.Path() + "/bin/zintrax";
    const auto page = [&](res::Language language) { return shell::ManualPage(program, language); };
    // An output stream creates no folders, so they have to exist before the page is written.
    std::filesystem::create_directories(std::filesystem::path(page(res::Language::Chinese)).parent_path());
    // The temporary stream closes at the end of the statement, so the page is complete before it
    // is looked for.
    std::ofstream(page(res::Language::Chinese)) << "<html></html>";
    EXPECT_EQ(shell::ManualToOpen(program, res::Language::English), page(res::Language::Chinese));
    std::filesystem::create_directories(std::filesystem::path(page(res::Language::English)).parent_path());
    std::ofstream(page(res::Language::English)) << "<html></html>";
    // The same call as before now gives the English page, so the choice follows what is on disk at
    // each call.
    EXPECT_EQ(shell::ManualToOpen(program, res::Language::English), page(res::Language::English));
    EXPECT_EQ(shell::ManualToOpen(program, res::Language::Chinese), page(res::Language::Chinese));
}

}  // namespace
