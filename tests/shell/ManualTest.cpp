#include "shell/Manual.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Manual, PageLiesInTheShareFolderBesideThePrograms)
{
    struct CRow {
        const char* program;
        res::Language language;
        const char* page;
    };
    for (const CRow& r : {CRow{"/usr/bin/zintrax", res::Language::Chinese, "/usr/share/zintrax/manual/zh_CN/index.html"},
                          CRow{"/usr/bin/zintrax", res::Language::English, "/usr/share/zintrax/manual/en/index.html"},
                          CRow{"/opt/z 1.2/bin/zintrax", res::Language::English, "/opt/z 1.2/share/zintrax/manual/en/index.html"}})
        EXPECT_EQ(shell::ManualPage(r.program, r.language), r.page) << r.program;
}

// F1 works from a build: the build tree links the place beside app/zintrax to the sources.
TEST(Manual, BuildTreeHasBothLanguages)
{
    for (const res::Language language : {res::Language::Chinese, res::Language::English}) {
        const std::string page = shell::ManualPage(ZINTRAX_BUILD_DIR "/app/zintrax", language);
        EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
    }
}

}  // namespace
