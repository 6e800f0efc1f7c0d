#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "image/TransferBuffer.h"
#include "tests/image/WriterFixture.h"
#include "tests/platform/TempDir.h"

namespace {

using host::Answer;
using testing_support::CHostEvent;
using testing_support::kImagePath;
using platform::FileErrorCause;

class WriterFailure : public testing_support::WriterTest {
protected:
    std::vector<CHostEvent> FileErrors() const { return host.Of(CHostEvent::Kind::FileError); }

    // Builds, on the real disk, a tree whose one directory is read from source during the build,
    // answering the one question with answer; checks that question and returns the build's result.
    bool BuildFromDisk(const std::string& source, const std::string& target, Answer answer, FileErrorCause cause,
                       const std::string& named)
    {
        host.events.clear();
        tree.Reset();
        auto d = testing_support::DirRecord("src");
        d.scanState = core::kUnread;
        d.SetSourcePath(source);
        tree.Insert(0, d, false);
        host.answers = {answer};
        image::CZintraISO engine(host);
        EXPECT_TRUE(engine.OpenFile(platform::OpenMode::Create, false, target));
        const bool ok = engine.Build(tree, "L", true, nullptr);
        EXPECT_TRUE(engine.CloseFile(ok, true));
        const auto errors = FileErrors();
        EXPECT_EQ(errors.size(), 1u);
        if (!errors.empty()) {
            EXPECT_EQ(errors[0].error.cause, cause);
            EXPECT_EQ(errors[0].error.path, named);
            EXPECT_EQ(errors[0].buttons, host::Buttons::AbortRetryIgnore);
        }
        return ok;
    }
};

TEST_F(WriterFailure, VanishedSourceAsksAbortRetryIgnore)
{
    struct Case {
        std::vector<Answer> answers;
        bool built;
        std::size_t questions;
    };
    const Case cases[] = {
        {{Answer::Ignore}, true, 1},                 // its sectors stay zero, the build goes on
        {{Answer::Abort}, false, 1},
        {{Answer::Retry, Answer::Ignore}, true, 2},
    };
    for (const auto& c : cases) {
        host.events.clear();
        tree.Reset();
        const auto f = AddFile(0, "GONE", std::string(3000, 'g'));
        AddFile(0, "LATER", "after");
        const std::string source(tree.GetItem(f)->SourcePath());
        fs.FailOpen(source, FileErrorCause::NotFound);
        host.answers = {c.answers.begin(), c.answers.end()};
        EXPECT_EQ(Build(), c.built);
        const auto errors = FileErrors();
        ASSERT_EQ(errors.size(), c.questions);
        EXPECT_EQ(errors[0].error.cause, FileErrorCause::NotFound);
        EXPECT_EQ(errors[0].error.path, source);
        EXPECT_EQ(errors[0].buttons, host::Buttons::AbortRetryIgnore);
        EXPECT_EQ(errors[0].icon, host::Icon::Question);
        EXPECT_EQ(errors[0].byDefault, Answer::Retry);
        if (c.built) {
            EXPECT_EQ(std::count(image.begin(), image.end(), 'g'), 0);
            EXPECT_EQ(std::string(image.begin() + (firstFileSector + 2 - 16) * 2048 + 32768,
                                  image.begin() + (firstFileSector + 2 - 16) * 2048 + 32768 + 5),
                      "after");
        } else {
            EXPECT_FALSE(fs.Exists(kImagePath));  // a failed build leaves nothing behind
        }
        fs.FailOpen(source, FileErrorCause::None);
        platform::CFileError ignored;
        (void)fs.Delete(kImagePath, ignored);
    }
}

TEST_F(WriterFailure, SourceThatGrewOrShrankNoLongerMatches)
{
    struct Case {
        std::size_t recorded, actual;
        Answer answer;
        bool built;
    };
    const Case cases[] = {
        {262145, 300000, Answer::Ignore, true},  // grew: asked on the last chunk
        {262145, 300000, Answer::Abort, false},
        {5000, 1000, Answer::Ignore, true},      // shrank: the missing part stays zero
    };
    for (const auto& c : cases) {
        host.events.clear();
        tree.Reset();
        std::string content(c.actual, 'c');
        const auto f = AddFile(0, "F", content);
        tree.GetItem(f)->size = static_cast<std::uint32_t>(c.recorded);
        host.answers = {c.answer};
        EXPECT_EQ(Build(), c.built);
        const auto errors = FileErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].error.cause, FileErrorCause::Generic);
        EXPECT_EQ(errors[0].icon, host::Icon::Information);
        EXPECT_EQ(errors[0].byDefault, Answer::Abort);
        if (!c.built)
            continue;
        const std::size_t at = 32768 + std::size_t(firstFileSector - 16) * 2048;
        const std::size_t sectors = (c.recorded + 2047) / 2048;
        EXPECT_EQ(image.size(), at + sectors * 2048);  // only what the recorded size covers
        const std::size_t copied = std::min(c.recorded, c.actual);
        EXPECT_EQ(std::count(image.begin() + at, image.end(), 'c'), static_cast<std::ptrdiff_t>(copied));
    }
}

TEST_F(WriterFailure, FullDiskFailsTheBuildAndNamesTheImage)
{
    AddFile(0, "F", std::string(100000, 'f'));
    fs.writeLimit = 32768 + 4 * 2048;  // room for the descriptors, tables and root only
    EXPECT_FALSE(Build());
    const auto errors = FileErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.cause, FileErrorCause::DiskFull);
    EXPECT_EQ(errors[0].error.path, kImagePath);
    EXPECT_EQ(errors[0].icon, host::Icon::Error);
    EXPECT_FALSE(fs.Exists(kImagePath));
}

TEST_F(WriterFailure, FailedRebuildKeepsThePreviousImage)
{
    fs.SetContents(kImagePath, {'o', 'l', 'd'});
    AddFile(0, "F", "x");
    configure = [](image::CZintra& engine) { engine.Abort(); };
    EXPECT_FALSE(Build());
    EXPECT_EQ(fs.Contents(kImagePath), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST_F(WriterFailure, AbortDuringTheLastCopyFailsTheBuild)
{
    AddFile(0, "A", "a");
    AddFile(0, "Z", std::string(600000, 'z'));
    struct CAbortingProgress : testing_support::CRecordingProgress {
        image::CZintra* engine = nullptr;
        void Advance(std::uint64_t bytes) override
        {
            CRecordingProgress::Advance(bytes);
            if (bytes == 262144)
                engine->Abort();
        }
    };
    image::CZintraISO engine(host);
    ASSERT_TRUE(engine.OpenFile(platform::OpenMode::Create, false, kImagePath));
    CAbortingProgress aborting;
    aborting.engine = &engine;
    EXPECT_FALSE(engine.Build(tree, "L", true, &aborting));
    EXPECT_TRUE(engine.CloseFile(false, true));
    EXPECT_FALSE(fs.Exists(kImagePath));
}

TEST_F(WriterFailure, VolumesBeyondTheFormatsAreRefusedBeforeAnyWrite)
{
    // Two files of 4 GiB - 1 without a source: the volume would need more than 32 bits of offset.
    for (const char* n : {"A", "B"}) {
        auto r = testing_support::FileRecord(n, 0xFFFFFFFFu);
        tree.Insert(0, r, false);
    }
    EXPECT_FALSE(Build());
    ASSERT_EQ(host.Count(CHostEvent::Kind::Message), 1u);
    EXPECT_EQ(host.Of(CHostEvent::Kind::Message)[0].id, 61900u);
    EXPECT_EQ(fs.writeCount, 0u);
    EXPECT_FALSE(fs.Exists(kImagePath));
}

TEST_F(WriterFailure, MoreThan65535DirectoriesAreRefused)
{
    std::vector<std::uint32_t> added;
    for (int i = 0; i < 65535; ++i) {  // with the root, one too many
        auto r = testing_support::DirRecord("D" + std::to_string(i));
        added.push_back(tree.AddUnlinked(0, r));
    }
    tree.LinkChildren(0, added);
    EXPECT_FALSE(Build());
    ASSERT_EQ(host.Count(CHostEvent::Kind::Message), 1u);
    EXPECT_EQ(host.Of(CHostEvent::Kind::Message)[0].id, 61901u);
    EXPECT_EQ(fs.writeCount, 0u);
}

TEST_F(WriterFailure, UnopenableTargetIsReportedWithTheErrorIcon)
{
    platform::SetFileSystem(previous);  // the real disk: a folder that does not exist
    image::CZintraISO engine(host);
    EXPECT_FALSE(engine.OpenFile(platform::OpenMode::Create, false, "/nonexistent-folder/x.iso"));
    const auto errors = FileErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.path, "/nonexistent-folder/x.iso");
    EXPECT_EQ(errors[0].icon, host::Icon::Error);
    EXPECT_FALSE(engine.imageFile);
}

// Reading directories from the real disk during the build, with the memory file system only for
// the image: a file of 4 GiB or more cannot enter the tree.
TEST_F(WriterFailure, FileOf4GiBIsRefusedWhenTheBuildReadsItsDirectory)
{
    platform::SetFileSystem(previous);
    CTempDir dir;
    ASSERT_TRUE(dir.Valid());
    std::filesystem::create_directory(dir / "src");
    std::filesystem::resize_file((dir.Write("src/huge.bin", ""), dir / "src/huge.bin"), 0x100000000ull);
    dir.Write("src/small.txt", "s");
    for (Answer answer : {Answer::Ignore, Answer::Abort}) {
        std::filesystem::remove(dir / "out.iso");
        const bool ok = BuildFromDisk(dir / "src", dir / "out.iso", answer, FileErrorCause::FileTooLarge, dir / "src/huge.bin");
        EXPECT_EQ(ok, answer == Answer::Ignore);
        EXPECT_EQ(std::filesystem::exists(dir / "out.iso"), ok);
        if (ok) {
            EXPECT_EQ(std::filesystem::file_size(dir / "out.iso"), 32768u + 7 * 2048);
        }
    }
}

TEST(TransferBuffer, AnyEngineReleasesIt)
{
    testing_support::CScriptedHost host;
    EXPECT_NE(image::AcquireTransferBuffer(), nullptr);
    { image::CZintraISO engine(host); }
    EXPECT_FALSE(image::HasTransferBuffer());
}

TEST(TransferBuffer, AnEngineAtWorkKeepsItWhenAnotherIsDestroyed)
{
    // A second job made and thrown away while a build or conversion runs must not free the buffer
    // under the running one.
    testing_support::CScriptedHost host;
    CTempDir dir;
    {
        image::CZintraISO working(host);
        ASSERT_TRUE(working.OpenFile(platform::OpenMode::Create, false, dir / "a.iso"));
        { image::CZintraISO other(host); }
        EXPECT_TRUE(image::HasTransferBuffer());
        (void)working.CloseFile(false, true);
    }
    EXPECT_FALSE(image::HasTransferBuffer());
}

}  // namespace

namespace {

// A directory that cannot be read is asked about: Ignore leaves it empty on the disc, Abort ends
// the build.
TEST_F(WriterFailure, UnreadableDirectoryIsAskedAbout)
{
    platform::SetFileSystem(previous);
    CTempDir dir;
    ASSERT_TRUE(dir.Valid());
    for (Answer answer : {Answer::Ignore, Answer::Abort})
        EXPECT_EQ(BuildFromDisk(dir / "no-such-directory", dir / "out.iso", answer, FileErrorCause::NotFound,
                                dir / "no-such-directory"),
                  answer == Answer::Ignore);
}

}  // namespace
