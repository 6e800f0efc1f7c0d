/*
 * Checks the texts of the desktop entries and the MIME package that shell::DesktopFiles builds
 * from a program command. All of it happens in memory: the tests ask for the list, pick an entry
 * by path through Find or walk the whole list, and search the text. The MIME package is expected
 * in last place, and the tests that read it with back() depend on that.
 */
#include "shell/DesktopFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "shell/Registration.h"

namespace {

// The quotes belong to the value. The command goes into the Exec line as it stands, so a path with
// a blank has to arrive already quoted.
const std::string kProgram = "\"/opt/my tools/zintrax\"";

// The pointer leads into the vector passed in, so the caller keeps that vector alive while using
// it. An unknown path gives null.
const shell::CDesktopFile* Find(const std::vector<shell::CDesktopFile>& files, const std::string& path)
{
    const auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.path == path; });
    return it == files.end() ? nullptr : &*it;
}

TEST(DesktopFiles, EachApplicationStartsWithItsSwitch)
{
    struct CRow {
        const char* path;
        const char* arguments;
        const char* mimeType;  // empty: none
        bool inMenus;
    };
    const auto files = shell::DesktopFiles(kProgram);
    for (const CRow& r : {CRow{"applications/zintrax.desktop", "%f", shell::kDocumentMimeType, true},
                          CRow{"applications/zintrax-explorer.desktop", "/EXPLORE %f", shell::kImageMimeType, true},
                          CRow{"applications/zintrax-converter.desktop", "/CONVERT", "", true},
                          CRow{"applications/zintrax-assistant-editor.desktop", "/EDIT", "", true},
                          CRow{"applications/zintrax-assistant.desktop", "/RUN %f", shell::kAssistantMimeType, false}}) {
        const shell::CDesktopFile* file = Find(files, r.path);
        // ASSERT rather than EXPECT, since the pointer is followed on the next line.
        ASSERT_NE(file, nullptr) << r.path;
        const std::string& text = file->text;
        EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;
        // The line breaks at both ends make this match a whole line. The converter's line must end
        // right after /CONVERT, so an added %f would fail.
        EXPECT_NE(text.find("\nExec=" + kProgram + " " + r.arguments + "\n"), std::string::npos) << text;
        // Holds in both directions: a row with an empty type requires that the entry has no
        // MimeType line at all.
        EXPECT_EQ(text.find("\nMimeType=") != std::string::npos, *r.mimeType != '\0') << text;
        if (*r.mimeType != '\0') {
            EXPECT_NE(text.find("\nMimeType=" + std::string(r.mimeType) + ";\n"), std::string::npos) << text;
        }
        // The NoDisplay line has to be there exactly when the row says the entry stays out of the
        // menus, here the one for /RUN.
        EXPECT_EQ(text.find("\nNoDisplay=true\n") == std::string::npos, r.inMenus) << text;
    }
    // Opening an assistant document runs it; Edit is its second verb.
    EXPECT_NE(Find(files, "applications/zintrax-assistant.desktop")->text.find(
                  "\n[Desktop Action Edit]\nName=编辑\nName[en]=Edit\nExec=" + kProgram + " /EDIT %f\n"),
              std::string::npos);
    // The five entries of the table and the MIME package.
    EXPECT_EQ(files.size(), 6u);
    EXPECT_EQ(files.back().path, "mime/packages/zintrax.xml");
}

// The entry format: groups, and "key=value" lines with each key once per group; Chinese names by
// default and English ones under [en] where they differ; no menu mnemonics.
TEST(DesktopFiles, EntriesAreWellFormedInBothLanguages)
{
    for (const shell::CDesktopFile& file : shell::DesktopFiles(kProgram)) {
        if (!file.path.ends_with(".desktop"))
            continue;
        std::istringstream lines(file.text);
        std::set<std::string> keys;
        for (std::string line; std::getline(lines, line);) {
            // A blank line or a group header starts a fresh set, so Name and Exec may appear again
            // under [Desktop Action Edit].
            if (line.empty() || line.starts_with("[")) {
                keys.clear();
                continue;
            }
            const auto eq = line.find('=');
            ASSERT_NE(eq, std::string::npos) << file.path << ": " << line;
            // insert reports false for a key already seen in the group. "Name[en]" is a key of its
            // own and does not clash with "Name".
            EXPECT_TRUE(keys.insert(line.substr(0, eq)).second) << file.path << ": " << line;
            EXPECT_EQ(line.find('&'), std::string::npos) << file.path << ": " << line;
        }
        // By now the set holds just the keys of the last group read, so this asks for Exec in that
        // group.
        EXPECT_TRUE(keys.count("Exec") == 1) << file.path;
    }
    const auto files = shell::DesktopFiles(kProgram);
    EXPECT_NE(Find(files, "applications/zintrax-converter.desktop")->text.find("\nName=ZintraX/光盘转换\nName[en]="),
              std::string::npos);
    // The same text in both languages is written once.
    EXPECT_EQ(Find(files, "applications/zintrax.desktop")->text.find("Name[en]"), std::string::npos);
}

TEST(DesktopFiles, MimePackageNamesBothTypesInBothLanguages)
{
    // The text is copied out, because the list it comes from is gone at the end of this statement.
    const std::string mime = shell::DesktopFiles(kProgram).back().text;
    for (const char* part :
         {"<mime-type type=\"application/x-zintrax-document\">\n    <comment>ZintraX 文档</comment>\n"
          "    <comment xml:lang=\"en\">",
          "<glob pattern=\"*.xcd\"/>", "<mime-type type=\"application/x-zintrax-assistant\">\n    <comment>光盘助手文件</comment>",
          "<glob pattern=\"*.ycd\"/>"})
        EXPECT_NE(mime.find(part), std::string::npos) << part << "\n" << mime;
}

TEST(DesktopFiles, PathsAreThoseOfTheFiles)
{
    std::vector<std::string> paths;
    for (const auto& f : shell::DesktopFiles("zintrax"))
        paths.push_back(f.path);
    // Order and count are compared too. DesktopFilePaths takes no program, so the paths must not
    // depend on which one is given.
    EXPECT_EQ(shell::DesktopFilePaths(), paths);
}

}  // namespace
