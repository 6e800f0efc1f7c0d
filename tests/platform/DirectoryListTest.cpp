/*
 * Builds a small tree on the real file system before each test and checks what listing it, looking
 * up a single path and asking for subdirectories report. Names are put on disk as raw bytes,
 * usually UTF-8, while the code under test is given and gives back names in the GBK code page, so
 * conversion is exercised both ways. List gathers entries into a map keyed by shown name, which
 * makes the order of reading irrelevant but needs distinct names; the test with twin names
 * collects into a vector instead. CFileError objects are sometimes reused between calls and are
 * then cleared by hand where an old value could mislead.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/DirectoryList.h"
#include "platform/File.h"
#include "tests/platform/TempDir.h"

using namespace platform;

namespace {

// The same two characters in both constants: three bytes each in UTF-8, two bytes each in GBK. The
// fixture creates the file under the first name and the tests expect it back under the second.
constexpr char kChineseNameUtf8[] = "\xE4\xB8\xAD\xE6\x96\x87.txt";  // 中文.txt
constexpr char kChineseNameGb[] = "\xD6\xD0\xCE\xC4.txt";
constexpr std::time_t kStamp = 1700000000;  // a fixed moment for the write time

// An empty shortName means that no separate short name is expected, as for A.TXT and SUB, whose
// names already fit the 8.3 form. Directories are expected with size 0, whatever stat says about
// them.
struct Expected {
    std::uint64_t size = 0;
    bool isDirectory = false;
    bool hidden = false;
    std::string shortName;
};

// A directory with one of each kind of entry the listing has to deal with.
class DirectoryList : public testing::Test {
protected:
    // SUB holds only a file and a link to that file, and LINKS only a link to a directory, so the
    // subdirectory test can tell a link to a file from a link to a directory. The dangling link
    // and the fifo are here to be left out of listings.
    void SetUp() override
    {
        ASSERT_TRUE(dir.Valid());
        dir.Write("A.TXT", "abc");
        dir.Write("Long name.dat", std::string(1000, 'x'));
        dir.Write(".hidden", "h");
        dir.Write(kChineseNameUtf8, "12345");
        ASSERT_EQ(mkdir((dir / "SUB").c_str(), 0777), 0);
        dir.Write("SUB/inner.txt", "in");
        ASSERT_EQ(symlink("inner.txt", (dir / "SUB/inner_link").c_str()), 0);
        ASSERT_EQ(mkdir((dir / "LINKS").c_str(), 0777), 0);
        ASSERT_EQ(symlink("../SUB", (dir / "LINKS/to_sub").c_str()), 0);
        ASSERT_EQ(symlink("A.TXT", (dir / "link.txt").c_str()), 0);
        ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
        // utimensat takes the access time first and the write time second; both get the same
        // stamp. This has to come after the file is written, as a later write would move the time
        // again.
        const timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / "A.TXT").c_str(), times, 0), 0);
    }

    // The callback returns whether emplace inserted, so a repeated name ends the listing early and
    // the map comes back short. Use it only for directories whose shown names differ.
    std::map<std::string, CDirEntry> List(const std::string& path)
    {
        std::map<std::string, CDirEntry> entries;
        CFileError error;
        EXPECT_TRUE(ListDirectory(
            path, [&](const CDirEntry& entry) { return entries.emplace(entry.name, entry).second; }, error))
            << error.osError;
        return entries;
    }

    CTempDir dir;
};

TEST_F(DirectoryList, ListsFilesAndDirectoriesFollowingLinks)
{
    // Seven of the nine entries made at the top level; dangling and fifo are missing on purpose.
    // link.txt is short enough for the 8.3 form but is still expected to get a short name, unlike
    // the upper-case A.TXT.
    const std::map<std::string, Expected> expected = {
        {"A.TXT", {3, false, false, ""}},
        {"Long name.dat", {1000, false, false, "LONGNA~1.DAT"}},
        {".hidden", {1, false, true, "HIDDEN~1"}},
        {kChineseNameGb, {5, false, false, "\xD6\xD0\xCE\xC4~1.TXT"}},
        {"SUB", {0, true, false, ""}},
        {"LINKS", {0, true, false, ""}},
        {"link.txt", {3, false, false, "LINK~1.TXT"}},  // the link's target, under the link's name
    };
    const auto entries = List(dir.Path());
    // Needed beside the loop, which looks up expected names only and would not notice an extra
    // entry such as the fifo.
    ASSERT_EQ(entries.size(), expected.size());
    for (const auto& [name, want] : expected) {
        const auto found = entries.find(name);
        ASSERT_NE(found, entries.end()) << testing::PrintToString(name);
        const CDirEntry& entry = found->second;
        EXPECT_EQ(entry.size, want.size) << name;
        EXPECT_EQ(entry.isDirectory, want.isDirectory) << name;
        EXPECT_EQ(entry.hidden, want.hidden) << name;
        EXPECT_FALSE(entry.system) << name;
        EXPECT_EQ(entry.shortName, want.shortName) << name;
        EXPECT_EQ(entry.fullPath, dir.Path() + "/" + name);
    }

    // The listing gives local time with the full year and months from 1, while tm counts years
    // from 1900 and months from 0. Converting kStamp here rather than writing the parts out lets
    // the test hold in whatever time zone it runs.
    std::tm local{};
    ASSERT_NE(localtime_r(&kStamp, &local), nullptr);
    const CLocalTime& written = entries.at("A.TXT").lastWrite;
    EXPECT_EQ(written.year, local.tm_year + 1900);
    EXPECT_EQ(written.month, local.tm_mon + 1);
    EXPECT_EQ(written.day, local.tm_mday);
    EXPECT_EQ(written.hour, local.tm_hour);
    EXPECT_EQ(written.minute, local.tm_min);
    EXPECT_EQ(written.second, local.tm_sec);
}

TEST_F(DirectoryList, FullPathHasNoDoubledSlashAndIdentityIsTheDirectory)
{
    std::set<std::string> fullPaths;
    CFileError error;
    CDirIdentity identity;
    // The path ends in a slash on purpose: simply joining with another one would give
    // SUB//inner.txt.
    ASSERT_TRUE(ListDirectory(
        dir.Path() + "/SUB/", [&](const CDirEntry& entry) { return fullPaths.insert(entry.fullPath).second; },
        error, &identity));
    EXPECT_EQ(fullPaths, (std::set<std::string>{dir.Path() + "/SUB/inner.txt", dir.Path() + "/SUB/inner_link"}));

    // The identity is the device and inode number of the directory, here compared with what stat
    // gives for the same path.
    struct stat st {};
    ASSERT_EQ(stat((dir / "SUB").c_str(), &st), 0);
    EXPECT_EQ(identity, (CDirIdentity{st.st_dev, st.st_ino}));
    // The same directory reached through a link has the same identity.
    CDirIdentity throughLink;
    ASSERT_TRUE(ListDirectory(dir.Path() + "/LINKS/to_sub", [](const CDirEntry&) { return true; }, error,
                              &throughLink));
    EXPECT_EQ(throughLink, identity);
}

TEST_F(DirectoryList, StopsWhenTheCallbackSaysSo)
{
    int calls = 0;
    CFileError error;
    // The callback answers 1 < 2, true, for the first entry and 2 < 2, false, for the second.
    // Stopping early still counts as success, and the exact count shows that no entry is delivered
    // after the refusal.
    EXPECT_TRUE(ListDirectory(dir.Path(), [&](const CDirEntry&) { return ++calls < 2; }, error));
    EXPECT_EQ(calls, 2);
}

TEST_F(DirectoryList, ListsADirectoryWithAChineseName)
{
    ASSERT_EQ(mkdir((dir / "\xE7\x9B\xAE\xE5\xBD\x95").c_str(), 0777), 0);  // 目录
    dir.Write(std::string("\xE7\x9B\xAE\xE5\xBD\x95/") + kChineseNameUtf8, "x");
    // The directory's name in GBK, while it was created with UTF-8 bytes, so the path must be
    // converted before it can be opened. The entry's full path keeps the caller's spelling and
    // adds the file's GBK name.
    const std::string systemDir = dir.Path() + "/\xC4\xBF\xC2\xBC";
    const auto entries = List(systemDir);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->second.fullPath, systemDir + "/" + kChineseNameGb);
}

// A name written in GBK beside its UTF-8 twin: both show the same name (the GBK bytes are that
// name in the code page), yet each entry's path reaches its own file, also through GetEntry.
TEST_F(DirectoryList, CodePageTwinsShowOneNameAndKeepTheirOwnPaths)
{
    ASSERT_EQ(mkdir((dir / "TWINS").c_str(), 0777), 0);
    dir.Write(std::string("TWINS/") + kChineseNameUtf8, "utf8");
    dir.Write(std::string("TWINS/") + kChineseNameGb, "gbk");
    // The byte E9 starts a longer character in both UTF-8 and GBK, but nothing follows it, so the
    // name is valid in neither. It is expected to show as caf_ and to be marked raw.
    dir.Write("TWINS/caf\xE9", "latin");
    std::vector<CDirEntry> entries;
    CFileError error;
    // push_back returns nothing, so the comma expression supplies the true that keeps the listing
    // going.
    ASSERT_TRUE(ListDirectory(dir / "TWINS", [&](const CDirEntry& e) { return entries.push_back(e), true; }, error));
    ASSERT_EQ(entries.size(), 3u);
    std::map<std::string, std::string> contentByPath;
    int twins = 0;
    for (const auto& entry : entries) {
        twins += entry.name == kChineseNameGb;
        auto file = OpenFile(entry.fullPath, OpenMode::Read, error);
        ASSERT_TRUE(file) << testing::PrintToString(entry.fullPath);
        // Sixteen bytes are more than the longest content, the five of latin, so n is the whole
        // length of the file.
        std::string content(16, '\0');
        std::size_t n = 0;
        ASSERT_TRUE(file->ReadAt(0, {reinterpret_cast<std::uint8_t*>(content.data()), content.size()}, n, error));
        content.resize(n);
        // The twins share one name, so the raw mark has to be part of the key; without it the
        // second would overwrite the first in the map.
        contentByPath[entry.name + (entry.rawName ? " raw" : "")] = content;
        CDirEntry again;
        // Looks the entry up again by the path the listing gave. That path must carry enough to
        // tell the raw name from its twin, or this would find the other file.
        ASSERT_TRUE(GetEntry(entry.fullPath, again, error));
        EXPECT_EQ(again.name, entry.name);
        EXPECT_EQ(again.rawName, entry.rawName);
    }
    EXPECT_EQ(twins, 2);
    EXPECT_EQ(contentByPath, (std::map<std::string, std::string>{{kChineseNameGb, "utf8"},
                                                                 {std::string(kChineseNameGb) + " raw", "gbk"},
                                                                 {"caf_ raw", "latin"}}));
}

TEST_F(DirectoryList, HasSubdirectory)
{
    // The call has no error to fill in, so a missing path answers false just as a directory
    // without subdirectories does.
    EXPECT_TRUE(HasSubdirectory(dir.Path()));
    EXPECT_FALSE(HasSubdirectory(dir.Path() + "/SUB"));  // a file and a link to it
    EXPECT_TRUE(HasSubdirectory(dir.Path() + "/LINKS"));  // only a link to a directory
    EXPECT_FALSE(HasSubdirectory(dir.Path() + "/missing"));
}

TEST_F(DirectoryList, DirectoriesThatCannotBeListed)
{
    struct Case {
        std::string path;
        FileErrorCause cause;
    };
    // A file where a directory is wanted is BadPath, while a dangling link is NotFound because
    // following it leads to nothing.
    const Case cases[] = {
        {dir.Path() + "/missing", FileErrorCause::NotFound},
        {dir.Path() + "/A.TXT", FileErrorCause::BadPath},
        {dir.Path() + "/dangling", FileErrorCause::NotFound},
    };
    for (const auto& [path, cause] : cases) {
        bool called = false;
        CFileError error;
        // The assignment both records that the callback ran and yields the true that would
        // continue the listing. A directory that cannot be opened must fail without delivering an
        // entry.
        EXPECT_FALSE(ListDirectory(path, [&](const CDirEntry&) { return called = true; }, error));
        EXPECT_FALSE(called);
        EXPECT_EQ(error.cause, cause) << path;
        EXPECT_EQ(error.path, path);
    }
}

TEST_F(DirectoryList, UnreadableDirectoryIsAccessDenied)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not deny root";
    ASSERT_EQ(chmod((dir / "SUB").c_str(), 0), 0);
    CFileError error;
    EXPECT_FALSE(ListDirectory(dir.Path() + "/SUB", [](const CDirEntry&) { return true; }, error));
    EXPECT_EQ(error.cause, FileErrorCause::AccessDenied);
    // With mode 0 an ordinary user can neither list nor empty SUB, so the mode is put back before
    // the test ends.
    chmod((dir / "SUB").c_str(), 0777);
}

TEST_F(DirectoryList, GetEntryLooksUpExactlyThatPath)
{
    CDirEntry entry;
    CFileError error;
    // A single lookup has to agree with the listing, short name included.
    ASSERT_TRUE(GetEntry(dir.Path() + "/" + kChineseNameGb, entry, error));
    EXPECT_EQ(entry.name, kChineseNameGb);
    EXPECT_EQ(entry.size, 5u);
    EXPECT_EQ(entry.shortName, "\xD6\xD0\xCE\xC4~1.TXT");

    // The trailing slash must not lead to an empty name: the last real component, SUB, is the
    // entry's name.
    ASSERT_TRUE(GetEntry(dir.Path() + "/SUB/", entry, error));
    EXPECT_EQ(entry.name, "SUB");
    EXPECT_TRUE(entry.isDirectory);
    EXPECT_EQ(entry.size, 0u);

    // The link is followed, so the size is the 3 bytes of A.TXT rather than the length of the
    // link's text.
    ASSERT_TRUE(GetEntry(dir.Path() + "/link.txt", entry, error));
    EXPECT_EQ(entry.size, 3u);
    EXPECT_FALSE(entry.isDirectory);

    EXPECT_FALSE(GetEntry(dir.Path() + "/missing", entry, error));
    EXPECT_EQ(error.cause, FileErrorCause::NotFound);
    EXPECT_EQ(error.path, dir.Path() + "/missing");
    // Clears the NotFound left by the lookup above; otherwise the last check would pass on that
    // old error even if the fifo set none.
    error = {};
    EXPECT_FALSE(GetEntry(dir.Path() + "/fifo", entry, error));
    EXPECT_TRUE(error);
}

}  // namespace
