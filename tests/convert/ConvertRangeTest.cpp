// Conversions into a new file on the real disk, where the kernel copies cooked sectors from file to
// file: the target is the same byte for byte when the kernel copies it all, when it cannot start,
// when it stops part-way (in the middle of a sector), and between two file systems.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include "convert/ConvertJob.h"
#include "image/CopyRange.h"
#include "image/ImageTypeList.h"
#include "tests/image/WriterFixture.h"
#include "tests/platform/TempDir.h"

namespace {

// What the replaced kernel call does in a test, and how often it was asked.
int calls = 0;
int failWith = 0;             // errno of a failing call; 0: copy
std::size_t firstStepBytes = 0;  // when not 0, the first call copies only this many bytes
int failFromCall = 0;         // when not 0, calls from this one on fail with failWith

ssize_t ScriptedCopy(int fromFd, off64_t* fromAt, int toFd, off64_t* toAt, std::size_t bytes, unsigned flags)
{
    ++calls;
    if (failWith != 0 && (failFromCall == 0 || calls >= failFromCall)) {
        errno = failWith;
        return -1;
    }
    if (calls == 1 && firstStepBytes != 0)
        bytes = std::min(bytes, firstStepBytes);
    return copy_file_range(fromFd, fromAt, toFd, toAt, bytes, flags);
}

class ConvertRange : public testing_support::WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        ASSERT_TRUE(temp.Valid());
        calls = failWith = failFromCall = 0;
        firstStepBytes = 0;
        image::rangeCopyCall = ScriptedCopy;
        AddFile(0, "README.TXT", "read me");
        // About 9 MB, three steps of the kernel's copy, and no sector like another, so that a
        // sector out of place shows.
        std::string data(9000000, '\0');
        for (std::size_t i = 0; i + 4 <= data.size(); i += 4)
            std::memcpy(data.data() + i, &i, 4);
        AddFile(AddDir(0, "DIR"), "DATA.BIN", data);
    }
    void TearDown() override
    {
        image::rangeCopyCall = kernelCopy;
        WriterTest::TearDown();
    }
    // The tree built directly into a container of name's extension, in memory.
    const std::vector<std::uint8_t>& Built(const std::string& name)
    {
        if (const auto known = built.find(name); known != built.end())
            return known->second;
        const std::string path = "/ref/" + name;
        auto engine = types.CreateEngine(path, host);
        EXPECT_TRUE(engine && engine->OpenFile(platform::OpenMode::Create, false, {})) << path;
        EXPECT_TRUE(engine->Build(tree, "LABEL", true, nullptr)) << path;
        EXPECT_TRUE(engine->CloseFile(true, true)) << path;
        return built[name] = fs.Contents(path);
    }
    static void Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Converts from into to on the real disk; false when the conversion failed.
    bool Convert(const std::string& from, const std::string& to)
    {
        platform::IFileSystem* memory = platform::SetFileSystem(previous);
        auto job = converter.MakeJob(from, to, false);
        EXPECT_TRUE(job) << from << " -> " << to;
        bool ok = false;
        if (job) {
            job->progress = &progress;
            ok = converter.Run(std::move(job));
        }
        platform::SetFileSystem(memory);
        return ok;
    }

    const image::RangeCopyCall kernelCopy = image::rangeCopyCall;
    std::map<std::string, std::vector<std::uint8_t>> built;
    CTempDir temp;
    image::CImageTypeList types;
    convert::CConverter converter{host};
};

struct CCase {
    const char* from;
    const char* to;
};
// The volume keeping its offset, moving off the page alignment and back onto it.
const CCase kCases[] = {{"a.iso", "a.vcd"}, {"a.fcd", "a.iso"}, {"a.iso", "a.fcd"}};

TEST_F(ConvertRange, TheKernelsCopyGivesTheTargetAsBuiltDirectly)
{
    for (const auto& [from, to] : kCases) {
        SCOPED_TRACE(std::string(from) + " -> " + to);
        const auto& expected = Built(to);
        Write(temp / from, Built(from));
        progress = {};
        calls = 0;
        host.events.clear();
        ASSERT_TRUE(Convert(temp / from, temp / to));
        EXPECT_EQ(host.events.size(), 0u);
        EXPECT_GT(calls, 0);
        EXPECT_TRUE(Read(temp / to) == expected);
        EXPECT_EQ(progress.done, progress.total);
    }
}

TEST_F(ConvertRange, WhereTheKernelCannotCopyTheBufferDoes)
{
    struct Failure {
        int error;              // 0: every call copies
        int fromCall;           // the first call that fails
        std::size_t firstStep;  // bytes of a short first call
        int calls;              // calls made in all
    };
    const Failure failures[] = {
        {EXDEV, 1, 0, 1}, {ENOSYS, 1, 0, 1}, {EINVAL, 1, 0, 1}, {EOPNOTSUPP, 1, 0, 1}, {EIO, 1, 0, 1},
        {0, 0, 100000, 1},   // stops short inside a sector: the buffer takes over from that sector
        {EXDEV, 3, 0, 3},    // gives up after two whole steps
    };
    for (const auto& [error, fromCall, firstStep, expectedCalls] : failures) {
        for (const auto& [from, to] : kCases) {
            SCOPED_TRACE(std::string(from) + " -> " + to + ": errno " + std::to_string(error) + " from call " +
                         std::to_string(fromCall));
            const auto& expected = Built(to);
            Write(temp / from, Built(from));
            progress = {};
            calls = 0;
            failWith = error;
            failFromCall = fromCall;
            firstStepBytes = firstStep;
            host.events.clear();
            ASSERT_TRUE(Convert(temp / from, temp / to));
            EXPECT_EQ(host.events.size(), 0u);
            EXPECT_EQ(calls, expectedCalls);
            EXPECT_TRUE(Read(temp / to) == expected);
            EXPECT_EQ(progress.done, progress.total);
        }
    }
}

TEST_F(ConvertRange, BetweenTwoFileSystemsTheTargetIsTheSame)
{
    // Memory-backed /dev/shm against the temporary folder's file system, when they differ.
    setenv("TMPDIR", "/dev/shm", 1);
    CTempDir shm;
    unsetenv("TMPDIR");
    struct stat a {}, b {};
    if (!shm.Valid() || stat(temp.Path().c_str(), &a) != 0 || stat(shm.Path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    for (const auto& [from, to] : kCases) {
        SCOPED_TRACE(std::string(from) + " -> " + to);
        Write(temp / from, Built(from));
        ASSERT_TRUE(Convert(temp / from, shm / to));
        EXPECT_TRUE(Read(shm / to) == Built(to));
        Write(shm / from, Built(from));
        ASSERT_TRUE(Convert(shm / from, temp / to));
        EXPECT_TRUE(Read(temp / to) == Built(to));
    }
}

TEST_F(ConvertRange, RawSectorsNeverGoToTheKernel)
{
    // Mode 1 sectors of 2352 bytes around the 2048 of each cooked one: their data must be picked out.
    const auto cooked = Built("a.iso");
    std::vector<std::uint8_t> raw(cooked.size() / 2048 * 2352, 0xEE);
    for (std::size_t s = 0; s < cooked.size() / 2048; ++s)
        std::memcpy(raw.data() + s * 2352 + 16, cooked.data() + s * 2048, 2048);
    Write(temp / "raw.bin", raw);
    ASSERT_TRUE(Convert(temp / "raw.bin", temp / "a.vcd"));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Read(temp / "a.vcd") == Built("a.vcd"));
}

}  // namespace
