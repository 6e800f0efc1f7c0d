// Directory handles: whatever is made through one stays inside its directory. Links already there
// (to a file, to a directory, dangling) are refused with their names and their targets stay as
// they were; regular files are replaced, directories reused.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/DirectoryHandle.h"
#include "platform/File.h"
#include "tests/platform/TempDir.h"
#include "tests/support/MemoryFileSystem.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file is there.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes from offset 0 and then closes; a failed write skips the close, and either failure gives
// false. It does not shorten the file itself, so old content past the new text would show if
// CreateFile had left it there.
bool WriteAll(IFile& file, std::string_view text)
{
    CFileError error;
    return file.WriteAt(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error) && file.Close(error);
}

// Each test gets a fresh "target", held open by the handle, and beside it "outside" with one file
// whose content must survive whatever is tried through the handle.
class DirectoryHandle : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.Valid());
        fs::create_directory(dir / "target");
        fs::create_directory(dir / "outside");
        dir.Write("outside/victim", "precious");
        CFileError error;
        target = OpenDirectoryHandle(dir / "target", error);
        ASSERT_NE(target, nullptr);
    }

    CTempDir dir;
    std::unique_ptr<IDirectory> target;
};

TEST_F(DirectoryHandle, MakesFilesAndDirectoriesInsideAndReusesWhatIsThere)
{
    // The path of a handle ends in a slash, so a name can be appended to it directly.
    EXPECT_EQ(target->Path(), dir / "target/");
    CFileError error;
    auto file = target->CreateFile("new.txt", error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Path(), dir / "target/new.txt");
    ASSERT_TRUE(WriteAll(*file, "first and long"));
    // The second text is shorter on purpose: written over the 14 old bytes without emptying the
    // file, "second" would leave "secondand long".
    file = target->CreateFile("new.txt", error);  // an existing regular file is emptied and written anew
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WriteAll(*file, "second"));
    EXPECT_EQ(Slurp(dir / "target/new.txt"), "second");

    auto sub = target->CreateDirectory("sub", error);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Path(), dir / "target/sub/");
    // This file marks the directory: it must still be there after the second CreateDirectory,
    // which shows that reuse neither empties nor replaces what exists.
    ASSERT_NE(sub->CreateFile("inner", error), nullptr);
    sub = target->CreateDirectory("sub", error);  // it exists: the same directory, held again
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(fs::exists(dir / "target/sub/inner"));

    // The time is set after WriteAll has closed the file, since a later write would change the
    // modification time again.
    ASSERT_TRUE(target->SetFileTime("new.txt", {2001, 2, 3, 4, 5, 6}, error));
    struct stat st {};
    ASSERT_EQ(stat((dir / "target/new.txt").c_str(), &st), 0);
    // The fields are local time, so the expected seconds go through FromLocalTime and the check
    // holds in whatever zone the test runs.
    EXPECT_EQ(st.st_mtim.tv_sec, FromLocalTime({2001, 2, 3, 4, 5, 6}));
}

TEST_F(DirectoryHandle, RefusesEveryLinkInTheWayAndLeavesItsTargetAlone)
{
    fs::create_symlink(dir / "outside/victim", dir / "target/file-link");
    fs::create_symlink(dir / "outside", dir / "target/dir-link");
    fs::create_symlink(dir / "outside/not-yet", dir / "target/dangling");
    // Both calls are tried on each kind of link, so a link to a directory is refused even by
    // CreateDirectory, which would reuse a real directory of that name.
    for (const char* name : {"file-link", "dir-link", "dangling"}) {
        CFileError error;
        EXPECT_EQ(target->CreateFile(name, error), nullptr) << name;
        EXPECT_EQ(error.cause, FileErrorCause::SymbolicLink) << name;
        EXPECT_EQ(error.path, dir / "target/" + name);
        // Cleared so that the cause and path checked below can only come from CreateDirectory, not
        // from the refusal just before.
        error = {};
        EXPECT_EQ(target->CreateDirectory(name, error), nullptr) << name;
        EXPECT_EQ(error.cause, FileErrorCause::SymbolicLink) << name;
        EXPECT_EQ(error.path, dir / "target/" + name);
        EXPECT_TRUE(fs::is_symlink(dir / "target/" + name)) << name;
    }
    EXPECT_EQ(Slurp(dir / "outside/victim"), "precious");
    // Creating a file by following the dangling link would have made this one.
    EXPECT_FALSE(fs::exists(dir / "outside/not-yet"));
    // Only "victim" is left in the directory, so nothing was made through dir-link either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "outside"), fs::directory_iterator()), 1);

    // A link's own times may be set; its target's stay.
    struct stat before {}, after {};
    // The victim is examined by its own path before and after, so a time set through the link
    // would show up as a difference.
    ASSERT_EQ(stat((dir / "outside/victim").c_str(), &before), 0);
    CFileError error;
    EXPECT_TRUE(target->SetFileTime("file-link", {1999, 1, 1, 0, 0, 0}, error));
    ASSERT_EQ(stat((dir / "outside/victim").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST_F(DirectoryHandle, RefusesWhatIsNoRegularFileOrNoDirectoryAndNamesThatArePaths)
{
    fs::create_directory(dir / "target/a-dir");
    dir.Write("target/a-file", "x");
    // Opening a pipe for writing normally blocks until a reader appears, so a CreateFile that
    // waited would hang the test here.
    ASSERT_EQ(mkfifo((dir / "target/a-pipe").c_str(), 0600), 0);
    CFileError error;
    EXPECT_EQ(target->CreateFile("a-dir", error), nullptr);
    EXPECT_EQ(error.cause, FileErrorCause::BadPath);
    EXPECT_EQ(target->CreateFile("a-pipe", error), nullptr);  // at once: no reader is waited for
    EXPECT_EQ(error.path, dir / "target/a-pipe");
    error = {};
    EXPECT_EQ(target->CreateDirectory("a-file", error), nullptr);
    EXPECT_EQ(error.cause, FileErrorCause::BadPath);
    EXPECT_EQ(Slurp(dir / "target/a-file"), "x");
    // The empty name, the two dot names and names with a slash are refused as names. No "sub"
    // exists here, yet the cause is BadPath and not NotFound.
    for (const char* name : {"", ".", "..", "../outside/victim", "sub/name"}) {
        error = {};
        EXPECT_EQ(target->CreateFile(name, error), nullptr) << name;
        EXPECT_EQ(error.cause, FileErrorCause::BadPath) << name;
        EXPECT_EQ(target->CreateDirectory(name, error), nullptr) << name;
    }
    EXPECT_EQ(Slurp(dir / "outside/victim"), "precious");
}

TEST_F(DirectoryHandle, StaysOnItsDirectoryWhenThePathChanges)
{
    // The target is swapped for a link to elsewhere after it was opened: the handle keeps
    // writing where it was opened, never through the new link.
    fs::rename(dir / "target", dir / "moved");
    // After the rename the old path leads to "outside", while the open handle still refers to the
    // directory now called "moved". Code that looked the path up again would create "late" in
    // "outside".
    fs::create_directory_symlink(dir / "outside", dir / "target");
    CFileError error;
    auto file = target->CreateFile("late", error);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WriteAll(*file, "here"));
    EXPECT_EQ(Slurp(dir / "moved/late"), "here");
    EXPECT_FALSE(fs::exists(dir / "outside/late"));
}

TEST_F(DirectoryHandle, RemovesAFileOrALinkItselfInsideItsDirectory)
{
    // The target is moved away after it was opened and a link takes its path: the removal still
    // happens in the opened directory, and removing a link leaves what it points to.
    dir.Write("target/made", "x");
    fs::create_symlink(dir / "outside/victim", dir / "target/link");
    fs::rename(dir / "target", dir / "moved");
    fs::create_directory_symlink(dir / "outside", dir / "target");
    // A decoy with the same name as the file to remove: a removal that went by the path would
    // follow the new link and delete this one instead.
    dir.Write("outside/made", "not this one");
    CFileError error;
    EXPECT_TRUE(target->RemoveFile("made", error));
    EXPECT_TRUE(target->RemoveFile("link", error));
    EXPECT_FALSE(fs::exists(dir / "moved/made"));
    // is_symlink looks at the link itself, whereas exists would follow it to the victim.
    EXPECT_FALSE(fs::is_symlink(dir / "moved/link"));
    EXPECT_EQ(Slurp(dir / "outside/made"), "not this one");
    EXPECT_EQ(Slurp(dir / "outside/victim"), "precious");
    EXPECT_FALSE(target->RemoveFile("missing", error));
    EXPECT_EQ(error.cause, FileErrorCause::NotFound);
    // The error names the path the handle was opened with, even though the directory has since
    // moved to "moved".
    EXPECT_EQ(error.path, dir / "target/missing");
}

TEST(DirectoryHandleOpen, FollowsTheChosenPathButNeedsADirectory)
{
    CTempDir dir;
    ASSERT_TRUE(dir.Valid());
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "chosen");
    dir.Write("file", "x");
    CFileError error;
    // Links are followed only in the path given to open the handle; names used through the handle
    // afterwards are held to the stricter rule of the tests above.
    auto chosen = OpenDirectoryHandle(dir / "chosen", error);  // the user's own path may hold links
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(chosen->CreateFile("in", error), nullptr);
    // Seen through the real path, which shows that the handle refers to the directory behind the
    // link.
    EXPECT_TRUE(fs::exists(dir / "real/in"));
    EXPECT_EQ(OpenDirectoryHandle(dir / "file", error), nullptr);
    EXPECT_EQ(error.cause, FileErrorCause::BadPath);
    EXPECT_EQ(error.path, dir / "file");
    EXPECT_EQ(OpenDirectoryHandle(dir / "missing", error), nullptr);
    EXPECT_EQ(error.cause, FileErrorCause::NotFound);
    // The real file system hands out these handles.
    EXPECT_NE(FileSystem().OpenDirectory(dir / "real", error), nullptr);
    EXPECT_EQ(FileSystem().OpenDirectory(dir / "file", error), nullptr);
}

// The same IDirectory calls run against a file system held in memory, and their results are read
// back through its own full paths, such as /out/d/f for file "f" in directory "d" under "/out".
TEST(DirectoryHandleOpen, PathFileSystemsGetAHandleOverTheirOwnOperations)
{
    CMemoryFileSystem memory;
    CFileError error;
    auto root = memory.OpenDirectory("/out", error);
    ASSERT_NE(root, nullptr);
    auto sub = root->CreateDirectory("d", error);
    ASSERT_NE(sub, nullptr);
    auto file = sub->CreateFile("f", error);
    ASSERT_NE(file, nullptr);
    // WriteAll also closes the file, so the content is complete before it is compared.
    ASSERT_TRUE(WriteAll(*file, "mem"));
    EXPECT_TRUE(memory.IsDirectory("/out/d"));
    EXPECT_EQ(memory.Contents("/out/d/f"), (std::vector<std::uint8_t>{'m', 'e', 'm'}));
    EXPECT_TRUE(sub->SetFileTime("f", {2000, 1, 1, 0, 0, 0}, error));
    EXPECT_TRUE(sub->RemoveFile("f", error));
    EXPECT_FALSE(memory.Exists("/out/d/f"));
}

}  // namespace
