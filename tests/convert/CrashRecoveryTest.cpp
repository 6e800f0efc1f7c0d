// Killing a program in the middle of a write into an image: a child process converts an image in
// place, or saves edits into one, on real files, and dies (SIGKILL) at its n-th write, length
// change, flush, rename or delete, the write torn in half. Whatever n, once the next open has
// recovered, the image is byte for byte either the old one or the new one.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "convert/ConvertJob.h"
#include "explore/ExplorerDocument.h"
#include "image/ImageTypeList.h"
#include "image/Journal.h"
#include "tests/image/WriterFixture.h"

namespace {

namespace fsys = std::filesystem;

// Dies at the operation numbered crashAt (counted over all files), as a kill -9 would: a write
// then lands half. Flushes are counted but not made, as only the process dies here, not the machine.
class CCrashingFileSystem : public platform::IFileSystem {
public:
    explicit CCrashingFileSystem(platform::IFileSystem& real) : inner(real) {}
    long crashAt = -1;
    long operations = 0;

    // Counts an operation; kills the process at the chosen one, after half of a write when given.
    void Operation(const std::function<void()>& half = {})
    {
        if (operations++ != crashAt)
            return;
        if (half)
            half();
        raise(SIGKILL);
    }

    std::unique_ptr<platform::IFile> Open(std::string_view path, platform::OpenMode mode,
                                          platform::CFileError& error) override
    {
        if (mode == platform::OpenMode::Create)
            Operation();
        return Wrap(inner.Open(path, mode, error));
    }
    std::unique_ptr<platform::IFile> CreateTemporaryBeside(std::string_view path, std::string& tempPath,
                                                           platform::CFileError& error) override
    {
        Operation();
        return Wrap(inner.CreateTemporaryBeside(path, tempPath, error));
    }
    bool Delete(std::string_view path, platform::CFileError& error) override
    {
        Operation();
        return inner.Delete(path, error);
    }
    bool Rename(std::string_view from, std::string_view to, platform::CFileError& error) override
    {
        Operation();
        return inner.Rename(from, to, error);
    }
    bool SyncDirectoryOf(std::string_view, platform::CFileError&) override
    {
        Operation();
        return true;
    }

private:
    class CFile : public platform::IFile {
    public:
        CFile(CCrashingFileSystem& owner, std::unique_ptr<platform::IFile> file) : fs(owner), inner(std::move(file)) {}
        bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> data, std::size_t& bytesRead,
                    platform::CFileError& error) override
        {
            return inner->ReadAt(offset, data, bytesRead, error);
        }
        bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data, platform::CFileError& error) override
        {
            fs.Operation([&] { (void)inner->WriteAt(offset, data.first(data.size() / 2), error); });
            return inner->WriteAt(offset, data, error);
        }
        bool SetLength(std::uint64_t length, platform::CFileError& error) override
        {
            fs.Operation();
            return inner->SetLength(length, error);
        }
        bool GetLength(std::uint64_t& length, platform::CFileError& error) override
        {
            return inner->GetLength(length, error);
        }
        std::unique_ptr<platform::IFile> Duplicate(platform::CFileError& error) override
        {
            return fs.Wrap(inner->Duplicate(error));
        }
        bool Sync(platform::CFileError&) override
        {
            fs.Operation();
            return true;
        }
        bool Close(platform::CFileError& error) override { return inner->Close(error); }
        const std::string& Path() const override { return inner->Path(); }

    private:
        CCrashingFileSystem& fs;
        std::unique_ptr<platform::IFile> inner;
    };
    std::unique_ptr<platform::IFile> Wrap(std::unique_ptr<platform::IFile> file)
    {
        return file ? std::make_unique<CFile>(*this, std::move(file)) : nullptr;
    }
    platform::IFileSystem& inner;
};

std::vector<std::uint8_t> ReadAll(const fsys::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteAll(const fsys::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class CrashRecovery : public testing_support::WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        fs.failOverwrites = false;
        AddFile(0, "README.TXT", std::string(5000, 'r'));
        std::string data(512 << 10, '\0');
        for (std::size_t i = 0; i + 4 <= data.size(); i += 4)
            std::memcpy(data.data() + i, &i, 4);
        AddFile(AddDir(0, "DIR"), "DATA.BIN", data);
        dir = fsys::temp_directory_path() / ("zintrax-crash-" + std::to_string(getpid()));
        fsys::remove_all(dir);
        fsys::create_directories(dir);
        image::moveStepSectors = 8;  // some thirty steps
    }
    void TearDown() override
    {
        image::moveStepSectors = kDefaultStep;
        fsys::remove_all(dir);
        WriterTest::TearDown();
    }

    // The tree built directly in path's container (in memory).
    std::vector<std::uint8_t> Built(const std::string& name)
    {
        const std::string path = "/built/" + name;
        auto engine = types.CreateEngine(path, host);
        EXPECT_TRUE(engine && engine->OpenFile(platform::OpenMode::Create, false, {}));
        EXPECT_TRUE(engine->Build(tree, "LABEL", true, nullptr));
        EXPECT_TRUE(engine->CloseFile(true, true));
        return fs.Contents(path);
    }

    // Runs job in a child on the real files, killed at operation crashAt (never when -1); the
    // number of operations it made when it ran to its end.
    long RunChild(long crashAt, const std::function<bool()>& job)
    {
        const pid_t child = fork();
        if (child == 0) {
            CCrashingFileSystem crashing(*previous);
            crashing.crashAt = crashAt;
            platform::SetFileSystem(&crashing);
            const bool ok = job();
            // The count goes back through the exit status, in units the status can hold.
            _exit(ok ? static_cast<int>(std::min<long>(crashing.operations, 250)) : 255);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
            return -1;
        }
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 255) << "the job failed without a crash";
        return WEXITSTATUS(status);
    }

    // Kills job at ~20 points over its operations; after each, recovery through the next open of
    // `opened` must leave old bytes at oldPath or new ones at newPath, and no journal.
    void CrashEverywhere(const std::function<void()>& prepare, const std::function<bool()>& job,
                         const fsys::path& oldPath, const std::vector<std::uint8_t>& oldBytes,
                         const fsys::path& newPath, const std::vector<std::uint8_t>& newBytes)
    {
        platform::SetFileSystem(previous);  // the real files from here on
        prepare();
        const long total = RunChild(-1, job);
        ASSERT_GT(total, 0);
        ASSERT_LT(total, 250);
        ASSERT_TRUE(ReadAll(newPath) == newBytes);
        int olds = 0, news = 0;
        for (long n = 0; n < total; n += std::max<long>(1, total / 20)) {
            SCOPED_TRACE("killed at operation " + std::to_string(n) + " of " + std::to_string(total));
            prepare();
            EXPECT_EQ(RunChild(n, job), -1);
            testing_support::CScriptedHost recovering;
            // The open of the name the user knows; a finished conversion has moved it on.
            auto engine = types.CreateEngine(oldPath.string(), recovering);
            (void)engine->OpenFile(platform::OpenMode::Read, true, {});
            (void)engine->CloseFile(true, false);
            const bool isOld = fsys::exists(oldPath) && ReadAll(oldPath) == oldBytes &&
                               (oldPath == newPath || !fsys::exists(newPath));
            const bool isNew = fsys::exists(newPath) && ReadAll(newPath) == newBytes &&
                               (oldPath == newPath || !fsys::exists(oldPath));
            EXPECT_TRUE(isOld || isNew);
            EXPECT_FALSE(fsys::exists(image::JournalPath(oldPath.string())));
            olds += isOld ? 1 : 0;
            news += isNew ? 1 : 0;
        }
        // Kills both before the point of no return and after it.
        EXPECT_GT(olds, 0);
        EXPECT_GT(news, 0);
        platform::SetFileSystem(&fs);
    }

    image::CImageTypeList types;
    fsys::path dir;
    const std::uint32_t kDefaultStep = image::moveStepSectors;
};

TEST_F(CrashRecovery, InPlaceConversionIsFinishedOrNeverBegun)
{
    for (const auto& [from, to] : {std::pair{"a.fcd", "a.iso"}, std::pair{"a.iso", "a.fcd"}}) {
        SCOPED_TRACE(std::string(from) + " -> " + to);
        const auto oldBytes = Built(from);
        const auto newBytes = Built(to);
        const fsys::path source = dir / from, target = dir / to;
        CrashEverywhere(
            [&] {
                fsys::remove(target);
                WriteAll(source, oldBytes);
            },
            [&] {
                testing_support::CScriptedHost childHost;
                convert::CConverter converter(childHost);
                return converter.Run(converter.MakeJob(source.string(), target.string(), true));
            },
            source, oldBytes, target, newBytes);
    }
}

TEST_F(CrashRecovery, SaveInPlaceIsWholeOrUndone)
{
    const auto oldBytes = Built("edit.iso");
    const fsys::path imagePath = dir / "edit.iso", replacement = dir / "new.bin";
    std::vector<std::uint8_t> content(512 << 10);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 7 + 3);
    auto prepare = [&] {
        WriteAll(imagePath, oldBytes);
        WriteAll(replacement, content);
    };
    auto save = [&] {
        testing_support::CScriptedHost childHost;
        explore::CDocumentE doc(childHost);
        if (!doc.LoadFromPath(imagePath.string(), false))
            return false;
        doc.ReadDirectory(0, true);
        for (std::uint32_t i = 1; i < doc.Tree().Capacity(); ++i) {
            const core::CDiscItem* item = doc.Tree().GetItem(i);
            if (item->Name() == "README.TXT")
                doc.EmptyItem(i);
            else if (item->Name() == "DATA.BIN")
                doc.Replace(i, replacement.string(), false, 300000);
        }
        (void)doc.RenameVolume("SAVED");
        doc.SetModified(true);
        return doc.SaveToPath(imagePath.string());
    };
    platform::SetFileSystem(previous);
    prepare();
    ASSERT_TRUE(save());
    const auto newBytes = ReadAll(imagePath);
    ASSERT_FALSE(newBytes == oldBytes);
    CrashEverywhere(prepare, save, imagePath, oldBytes, imagePath, newBytes);
}

}  // namespace
