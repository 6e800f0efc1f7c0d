/*
 * Exercises opening, reading, writing, locking, duplicating, renaming and deleting files on the
 * real file system, then the swapping of the installed file system and the message numbers of the
 * error causes. Small helpers turn text into byte spans and reads back into text, and FileText
 * goes through a standard stream so that a result can be checked without the code under test. Two
 * tests install a memory file system through SetFileSystem; that choice is shared by later
 * callers, so each of them puts the previous one back before it ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/File.h"
#include "tests/platform/TempDir.h"
#include "tests/support/MemoryFileSystem.h"

using namespace platform;

namespace {

// The ull suffix makes this a 64-bit product, so that 5 * kGiB gives 5368709120 instead of
// wrapping at 32 bits.
constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// Only a view of the text, which must outlive its use; the callers here pass string literals,
// which last for the whole program. The length comes from the string_view, so a literal ends at
// its first zero byte.
std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Reads up to size bytes at offset as text, or "<error>".
std::string ReadText(IFile& file, std::uint64_t offset, std::size_t size)
{
    std::string text(size, '\0');
    std::size_t got = 0;
    CFileError error;
    if (!file.ReadAt(offset, {reinterpret_cast<std::uint8_t*>(text.data()), size}, got, error))
        return "<error>";
    // The string was made at full size to give the read room. Cutting it to what arrived makes a
    // short read show as shorter text, so an empty result means success with no bytes, distinct
    // from <error>.
    text.resize(got);
    return text;
}

// The contents of a file named natively, read past the code under test.
std::string FileText(const std::string& nativePath)
{
    std::ifstream in(nativePath, std::ios::binary);
    if (!in)
        return "<missing>";
    // An existing but empty file gives an empty string, which keeps it apart from <missing>.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test its own directory and a helper for opens that are meant to succeed. Tests that
// expect a refusal call OpenFile directly, since Open would record it as a test failure.
class File : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Valid()); }

    std::unique_ptr<IFile> Open(const std::string& path, OpenMode mode)
    {
        CFileError error;
        auto file = OpenFile(path, mode, error);
        // An ASSERT cannot be used in a function that returns a value, so a failed open is only
        // recorded and a null pointer goes back. Callers that go on to use the file have to check
        // it first.
        EXPECT_TRUE(file) << path << ": cause " << static_cast<int>(error.cause) << ", errno " << error.osError;
        return file;
    }

    CTempDir dir;
};

TEST_F(File, CreateWriteReadBack)
{
    const std::string path = dir / "image.iso";
    auto file = Open(path, OpenMode::Create);
    ASSERT_TRUE(file);
    CFileError error;
    ASSERT_TRUE(file->WriteAt(0, Bytes("hello"), error));
    ASSERT_TRUE(file->WriteAt(10, Bytes("world"), error));  // leaves a hole of zeros
    std::uint64_t length = 0;
    ASSERT_TRUE(file->GetLength(length, error));
    // Ten bytes skipped or written before the second text plus its five make 15; bytes 5 to 9 were
    // never written.
    EXPECT_EQ(length, 15u);
    EXPECT_EQ(ReadText(*file, 0, 15), std::string("hello\0\0\0\0\0world", 15));
    // Offset 12 leaves 3 of the 15 bytes, so 3 come back although 100 were asked for. At or past
    // the end the read still succeeds, with nothing.
    EXPECT_EQ(ReadText(*file, 12, 100), "rld");  // short only at the end
    EXPECT_EQ(ReadText(*file, 15, 4), "");
    EXPECT_EQ(ReadText(*file, 1000, 4), "");
    EXPECT_EQ(file->Path(), path);
    ASSERT_TRUE(file->Close(error));

    // Create again truncates.
    file = Open(path, OpenMode::Create);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->GetLength(length, error));
    EXPECT_EQ(length, 0u);
}

TEST_F(File, ModesOnAnExistingFile)
{
    const std::string path = dir / "data.bin";
    dir.Write("data.bin", "0123456789");
    CFileError error;

    auto reader = Open(path, OpenMode::Read);
    ASSERT_TRUE(reader);
    EXPECT_EQ(ReadText(*reader, 2, 3), "234");
    // It is the handle that refuses, not the file: the next open writes to the same path.
    EXPECT_FALSE(reader->WriteAt(0, Bytes("x"), error));
    EXPECT_TRUE(error);

    auto writer = Open(path, OpenMode::ReadWrite);
    ASSERT_TRUE(writer);
    // Four bytes from offset 8 replace 89 and carry the file from 10 bytes to 12.
    ASSERT_TRUE(writer->WriteAt(8, Bytes("ABCD"), error));
    EXPECT_EQ(ReadText(*reader, 0, 20), "01234567ABCD");  // not truncated, seen by the other open
    // Cuts the 12 bytes to 4. The reader was opened before the change and must still see the new
    // length.
    ASSERT_TRUE(writer->SetLength(4, error));
    std::uint64_t length = 0;
    ASSERT_TRUE(reader->GetLength(length, error));
    EXPECT_EQ(length, 4u);
}

TEST_F(File, ExclusiveOpenRefusesASecondExclusiveOpen)
{
    const std::string path = dir / "locked.dat";
    dir.Write("locked.dat", "x");
    auto first = Open(path, OpenMode::ReadWriteExclusive);
    ASSERT_TRUE(first);

    CFileError error;
    // Both opens come from one process, so the hold has to belong to the open file and not to the
    // process as a whole.
    EXPECT_FALSE(OpenFile(path, OpenMode::ReadWriteExclusive, error));
    EXPECT_EQ(error.cause, FileErrorCause::SharingViolation);
    EXPECT_EQ(error.path, path);
    EXPECT_TRUE(Open(path, OpenMode::Read));  // plain opens are not affected

    // A duplicate shares the hold: the file stays locked until both are closed.
    auto copy = first->Duplicate(error);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(first->Close(error));
    EXPECT_FALSE(OpenFile(path, OpenMode::ReadWriteExclusive, error));
    ASSERT_TRUE(copy->Close(error));
    EXPECT_TRUE(Open(path, OpenMode::ReadWriteExclusive));
}

TEST_F(File, OffsetsBeyondFourGiB)
{
    auto file = Open(dir / "big.iso", OpenMode::Create);
    ASSERT_TRUE(file);
    CFileError error;
    if (!file->SetLength(5 * kGiB, error))
        GTEST_SKIP() << "the file system refuses a 5 GiB sparse file (errno " << error.osError << ")";
    // These four bytes end exactly at 5 GiB, so the length set above must not change.
    ASSERT_TRUE(file->WriteAt(5 * kGiB - 4, Bytes("TAIL"), error));
    ASSERT_TRUE(file->WriteAt(4 * kGiB + 1, Bytes("Q"), error));
    // Starts two bytes before TAIL and asks for 16, but only 6 are left: two zeros and the four
    // letters.
    EXPECT_EQ(ReadText(*file, 5 * kGiB - 6, 16), std::string("\0\0TAIL", 6));
    EXPECT_EQ(ReadText(*file, 4 * kGiB, 3), std::string("\0Q\0", 3));
    // An offset cut to 32 bits would turn 4 GiB + 1 into 1, and the Q would show up here.
    EXPECT_EQ(ReadText(*file, 0, 3), std::string(3, '\0'));  // nothing wrapped round to the start
    std::uint64_t length = 0;
    ASSERT_TRUE(file->GetLength(length, error));
    EXPECT_EQ(length, 5 * kGiB);
}

TEST_F(File, DuplicateIsIndependentOfTheOriginal)
{
    auto file = Open(dir / "dup.bin", OpenMode::Create);
    ASSERT_TRUE(file);
    CFileError error;
    auto copy = file->Duplicate(error);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Path(), file->Path());
    // Written through one handle and read through the other, which shows that both stand for the
    // same file.
    ASSERT_TRUE(copy->WriteAt(0, Bytes("via copy"), error));
    EXPECT_EQ(ReadText(*file, 0, 100), "via copy");
    ASSERT_TRUE(file->Close(error));
    // The copy goes on working after the original is closed. Offset 4 of "via copy" is where the
    // second word starts.
    EXPECT_EQ(ReadText(*copy, 4, 100), "copy");

    // A closed file refuses everything, including a second close.
    std::uint64_t length = 0;
    EXPECT_FALSE(file->GetLength(length, error));
    EXPECT_EQ(ReadText(*file, 0, 1), "<error>");
    EXPECT_FALSE(file->Close(error));
    // The path can still be asked for after closing, and the failed close reports it.
    EXPECT_EQ(error.path, file->Path());
}

TEST_F(File, OpenFailuresNameThePathAsGiven)
{
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    // A link to itself: following it never arrives, so the system gives up with an error.
    ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
    dir.Write("plain", "x");
    struct Case {
        std::string path;
        OpenMode mode;
        FileErrorCause cause;
    };
    // What is not there is NotFound, also when a parent directory is missing. BadPath covers what
    // is there but is no regular file, and names that cannot be resolved, such as one of 300
    // characters where common file systems take at most 255.
    const Case cases[] = {
        {dir / "missing", OpenMode::Read, FileErrorCause::NotFound},
        {dir / "missing", OpenMode::ReadWrite, FileErrorCause::NotFound},
        {dir / "missing", OpenMode::ReadWriteExclusive, FileErrorCause::NotFound},
        {dir / "no/such/dir", OpenMode::Create, FileErrorCause::NotFound},
        {dir / "\xD6\xD0\xCE\xC4.iso", OpenMode::Read, FileErrorCause::NotFound},  // system code page
        {dir / "plain/below", OpenMode::Read, FileErrorCause::BadPath},
        {dir / std::string(300, 'n'), OpenMode::Create, FileErrorCause::BadPath},
        {dir / "loop", OpenMode::Read, FileErrorCause::BadPath},
        {dir / "folder", OpenMode::Read, FileErrorCause::BadPath},
        {dir / "folder", OpenMode::ReadWrite, FileErrorCause::BadPath},
        {dir / "folder", OpenMode::Create, FileErrorCause::BadPath},
        {dir / "fifo", OpenMode::Read, FileErrorCause::BadPath},  // refused, not waited on
    };
    for (const auto& [path, mode, cause] : cases) {
        // A fresh error for each case, so that values left by the one before cannot satisfy the
        // checks.
        CFileError error;
        EXPECT_FALSE(OpenFile(path, mode, error)) << path;
        EXPECT_EQ(error.cause, cause) << path << " mode " << static_cast<int>(mode);
        EXPECT_EQ(error.path, path);
        // Holds for the folder and the fifo too: these paths exist, yet the refusal must still
        // carry a system error number.
        EXPECT_NE(error.osError, 0);
    }
}

TEST_F(File, DeleteAndRename)
{
    dir.Write("old.iso", "old");
    dir.Write("new.iso", "new");
    CFileError error;
    // Renaming onto an existing file replaces it, and the old name disappears.
    ASSERT_TRUE(RenameFile(dir / "new.iso", dir / "old.iso", error));
    EXPECT_EQ(FileText(dir / "old.iso"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.iso"));

    // The source went away with the first rename. The error has to name the source and not the
    // target, which still exists.
    EXPECT_FALSE(RenameFile(dir / "new.iso", dir / "old.iso", error));
    EXPECT_EQ(error.cause, FileErrorCause::NotFound);
    EXPECT_EQ(error.path, dir / "new.iso");

    ASSERT_TRUE(DeleteFile(dir / "old.iso", error));
    EXPECT_FALSE(std::filesystem::exists(dir / "old.iso"));
    // The failed rename left NotFound behind; clearing it makes the check below depend on what
    // this delete reports.
    error = {};
    EXPECT_FALSE(DeleteFile(dir / "old.iso", error));
    EXPECT_EQ(error.cause, FileErrorCause::NotFound);
}

TEST_F(File, TemporaryBesideLeavesTheTargetAlone)
{
    // Target name 中文.iso in the system code page; on disk it is UTF-8.
    const std::string target = dir / "\xD6\xD0\xCE\xC4.iso";
    // The same name as the bytes on disk, for the helpers that bypass the conversion.
    const std::string nativeTarget = dir / "\xE4\xB8\xAD\xE6\x96\x87.iso";
    dir.Write("\xE4\xB8\xAD\xE6\x96\x87.iso", "original");

    CFileError error;
    std::string first;
    std::string second;
    auto temp = FileSystem().CreateTemporaryBeside(target, first, error);
    ASSERT_TRUE(temp);
    auto other = FileSystem().CreateTemporaryBeside(target, second, error);
    ASSERT_TRUE(other);
    // Two temporaries for one target are open at the same time here, so their names must not
    // clash.
    EXPECT_NE(first, second);
    EXPECT_EQ(temp->Path(), first);

    // The temporary lies in the target's directory, under the target's name with a dot in front,
    // and its reported path stays in the system code page. A name would look like
    // .X.iso.a1b2c3.tmp for a target X.iso.
    const std::string prefix = dir.Path() + "/.\xD6\xD0\xCE\xC4.iso.";
    ASSERT_EQ(first.compare(0, prefix.size(), prefix), 0) << first;
    const std::string rest = first.substr(prefix.size());  // six random characters, then ".tmp"
    ASSERT_EQ(rest.size(), 10u) << rest;
    EXPECT_TRUE(std::all_of(rest.begin(), rest.begin() + 6,
                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }))
        << rest;
    EXPECT_EQ(rest.substr(6), ".tmp");
    EXPECT_EQ(FileText(nativeTarget), "original");

    // The order for replacing a file: write the temporary, close it, then rename it over the
    // target. Until the rename the target keeps its old contents.
    ASSERT_TRUE(temp->WriteAt(0, Bytes("replacement"), error));
    ASSERT_TRUE(temp->Close(error));
    ASSERT_TRUE(RenameFile(first, target, error));
    EXPECT_EQ(FileText(nativeTarget), "replacement");

    // Beside a target that does not exist, the target is not created.
    std::string third;
    EXPECT_TRUE(FileSystem().CreateTemporaryBeside(dir / "absent.iso", third, error));
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.iso"));

    // A target that could not be opened for writing is refused before anything is written.
    std::filesystem::create_directory(dir / "folder.iso");
    EXPECT_FALSE(FileSystem().CreateTemporaryBeside(dir / "folder.iso", third, error));
    EXPECT_EQ(error.cause, platform::FileErrorCause::BadPath);
    if (geteuid() != 0) {  // root may write anything
        dir.Write("locked.iso", "keep");
        // Takes write permission away from the owner as well. New files can still be made in the
        // directory, so the refusal has to come from looking at the target itself.
        chmod((dir / "locked.iso").c_str(), 0444);
        EXPECT_FALSE(FileSystem().CreateTemporaryBeside(dir / "locked.iso", third, error));
        EXPECT_EQ(error.cause, platform::FileErrorCause::AccessDenied);
    }
}

// A small file read whole at once: all of it, or as much as the room takes; what is no regular
// file fails or reads nothing, without waiting on a pipe nobody writes to; the real file system
// and the default of any other (the memory one) agree.
TEST_F(File, ReadFileStartReadsASmallFileWhole)
{
    dir.Write("plain", "hello world");
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    std::vector<std::uint8_t> room(32);
    // More than the 32 bytes of room could ever give, so a call that succeeds without setting the
    // count is noticed.
    std::size_t read = 99;
    CFileError error;
    ASSERT_TRUE(FileSystem().ReadFileStart(dir / "plain", room, read, error));
    EXPECT_EQ(std::string(room.begin(), room.begin() + static_cast<long>(read)), "hello world");
    // Room for 5 of the 11 bytes: filling it counts as success, and the rest is left unread.
    ASSERT_TRUE(FileSystem().ReadFileStart(dir / "plain", std::span(room).first(5), read, error));
    EXPECT_EQ(read, 5u);
    EXPECT_FALSE(FileSystem().ReadFileStart(dir / "missing", room, read, error));
    EXPECT_EQ(error.cause, FileErrorCause::NotFound);
    EXPECT_EQ(error.path, dir / "missing");
    for (const char* odd : {"folder", "fifo"}) {
        const bool good = FileSystem().ReadFileStart(dir / odd, room, read, error);
        EXPECT_TRUE(!good || read == 0) << odd;
    }

    CMemoryFileSystem memory;
    // From here FileSystem() answers with the memory one. It is a local object, so leaving it
    // installed would give later tests a pointer to something destroyed.
    IFileSystem* previous = SetFileSystem(&memory);
    memory.SetContents("/m/plain", {'h', 'i'});
    EXPECT_TRUE(FileSystem().ReadFileStart("/m/plain", room, read, error));
    EXPECT_EQ(read, 2u);
    EXPECT_FALSE(FileSystem().ReadFileStart("/m/missing", room, read, error));
    SetFileSystem(previous);
}

TEST(FileSystem, InstalledFileSystemServesTheWrappers)
{
    CMemoryFileSystem memory;
    IFileSystem* previous = SetFileSystem(&memory);
    CFileError error;
    // OpenFile is not told which file system to use, so the file turning up in memory shows that
    // it asks the installed one.
    EXPECT_TRUE(OpenFile("in/memory.iso", OpenMode::Create, error));
    EXPECT_TRUE(memory.Exists("in/memory.iso"));
    // SetFileSystem returns the one it replaces, so this line puts the old one back and at the
    // same time confirms that memory was installed until now.
    EXPECT_EQ(SetFileSystem(previous), &memory);
    EXPECT_EQ(&FileSystem(), previous);
    // With the previous file system back, the same relative path is not found: the create above
    // went to memory alone.
    EXPECT_FALSE(OpenFile("in/memory.iso", OpenMode::Read, error));
}

TEST(FileError, EveryCauseHasItsOwnMessage)
{
    // Written out by hand, so a new cause has to be added here as well or its message goes
    // unchecked.
    const FileErrorCause causes[] = {
        FileErrorCause::Generic,      FileErrorCause::NotFound,         FileErrorCause::BadPath,
        FileErrorCause::TooManyOpenFiles, FileErrorCause::AccessDenied, FileErrorCause::SharingViolation,
        FileErrorCause::DiskFull,     FileErrorCause::EndOfFile,        FileErrorCause::FileTooLarge,
        FileErrorCause::SymbolicLink, FileErrorCause::PathTooLong,      FileErrorCause::SourceChanged,
    };
    std::vector<unsigned> ids;
    for (const auto cause : causes) {
        EXPECT_NE(MessageIdOf(cause), 0u);
        ids.push_back(MessageIdOf(cause));
    }
    // adjacent_find compares neighbours only, so equal numbers have to be sorted next to each
    // other first.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    // Zero is the answer for None, which is why no cause in the list may have it.
    EXPECT_EQ(MessageIdOf(FileErrorCause::None), 0u);
    EXPECT_EQ(MessageIdOf(FileErrorCause::Generic), 61857u);  // the generic text is quoted elsewhere
}

}  // namespace
