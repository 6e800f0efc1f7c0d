#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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
        {5000, 4900, Answer::Ignore, true},      // shrank by less than a sector
        {5000, 4900, Answer::Abort, false},
        {4096, 4095, Answer::Ignore, true},      // by one byte, at a sector's end
        {264144, 263144, Answer::Ignore, true},  // in the second chunk, by less than a sector
        {2048, 2049, Answer::Ignore, true},      // grew by one byte
        {262144, 262145, Answer::Ignore, true},  // grew by one byte past a whole chunk
        {524288, 524289, Answer::Abort, false},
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
        EXPECT_EQ(errors[0].error.cause, FileErrorCause::SourceChanged);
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

// The scan recorded a size; by the time of the copy the file holds a little less (or more). Read
// ahead or read in turn, the copy asks the "file changed" question instead of padding with zeros.
TEST_F(WriterFailure, SourceChangedAfterTheScanIsAskedAboutWithOrWithoutReadAhead)
{
    struct Case {
        std::size_t scanned, now;
    };
    const Case cases[] = {{5000, 4999}, {5000, 4097}, {2048, 2047}, {100, 0}, {5000, 5001}, {2048, 4096}};
    for (const unsigned workers : {0u, 2u}) {
        configure = [workers](image::CZintra& engine) { engine.readAheadWorkers = workers; };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.scanned) + " -> " + std::to_string(c.now) + ", workers " +
                         std::to_string(workers));
            host.events.clear();
            tree.Reset();
            AddFile(0, "BEFORE", std::string(3000, 'b'));
            const auto f = AddFile(0, "F", std::string(c.scanned, 'c'));
            AddFile(0, "LATER", std::string(3000, 'l'));
            const std::string source(tree.GetItem(f)->SourcePath());
            fs.SetContents(source, std::vector<std::uint8_t>(c.now, 'c'));  // changed after the scan
            EXPECT_FALSE(Build());                                          // the default answer is Abort
            const auto errors = FileErrors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].error.cause, FileErrorCause::SourceChanged);
            EXPECT_EQ(errors[0].error.path, source);
            EXPECT_EQ(errors[0].buttons, host::Buttons::AbortRetryIgnore);
            EXPECT_FALSE(fs.Exists(kImagePath));
        }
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
    EXPECT_FALSE(engine.IsOpen());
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

// Twins found while the build reads a directory (GBK bytes beside the UTF-8 name) are asked about
// as namesakes; renamed, each name of the image holds its own file's bytes.
TEST(DiskNames, CodePageTwinsReadDuringTheBuildEachKeepTheirBytes)
{
    CTempDir dir;
    ASSERT_TRUE(dir.Valid());
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt", gb = "\xD6\xD0\xCE\xC4.txt";
    std::filesystem::create_directories(dir / "src");
    dir.Write("src/" + utf8, std::string(3000, 'u'));
    dir.Write("src/" + gb, std::string(3000, 'g'));
    for (const unsigned workers : {0u, 2u}) {
        testing_support::CScriptedHost host;
        host.recordStatus = false;
        host.renames = {{0, "second.txt"}};
        core::CDiscTreeX tree(host);
        auto d = testing_support::DirRecord("src");
        d.scanState = core::kUnread;
        d.SetSourcePath(dir / "src");
        const auto src = tree.Insert(0, d, false);
        image::CZintraISO engine(host);
        engine.readAheadWorkers = workers;
        const std::string out = dir / "out.iso";
        ASSERT_TRUE(engine.OpenFile(platform::OpenMode::Create, false, out));
        ASSERT_TRUE(engine.Build(tree, "TWINS", true, nullptr));
        ASSERT_TRUE(engine.CloseFile(true, true));
        EXPECT_EQ(host.Count(testing_support::CHostEvent::Kind::Rename), 1u);
        EXPECT_EQ(testing_support::ChildNames(tree, src), (std::vector<std::string>{"second.txt", gb}));
        std::ifstream in(out, std::ios::binary);
        for (const auto& [name, fill] : {std::pair{std::string("second.txt"), 'g'}, std::pair{gb, 'u'}}) {
            const core::CDiscItem& item = *tree.GetItem(testing_support::ChildNamed(tree, src, name));
            in.seekg(std::streamoff(32768) + std::streamoff(engine.Geometry().firstFileSector + item.extent - 16) * 2048);
            std::string copied(3000, '\0');
            in.read(copied.data(), 3000);
            EXPECT_EQ(copied, std::string(3000, fill)) << name << ", workers " << workers;
        }
    }
}

// A real race: another program keeps saving a source file alternately whole and less than a
// sector shorter (each save replacing the file at once, as editors do) while builds read it from
// the disk. Every build either asks about the changed file (and fails, Abort being the answer) or
// holds exactly the bytes the scan found; never zeros in their place. Bounded in builds and in
// time; the race need not be hit every run.
TEST(ChangingSource, ConcurrentSavesNeverPadWithZeros)
{
    CTempDir dir;
    ASSERT_TRUE(dir.Valid());
    constexpr std::size_t kFull = 5000, kCut = 4900;
    const std::string content(kFull, 'r');
    std::filesystem::create_directories(dir / "src");
    std::filesystem::create_directories(dir / "saving");
    dir.Write("src/f.bin", content);
    const std::string file = dir / "src/f.bin";
    const std::string saving = dir / "saving/f.bin";
    struct CSaver {
        std::atomic<bool> stop{false};
        std::thread thread;
        ~CSaver()
        {
            stop.store(true);
            if (thread.joinable())
                thread.join();
        }
    } saver;
    saver.thread = std::thread([&] {
        for (std::size_t round = 0; !saver.stop.load(); ++round) {
            const int fd = open(saving.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                return;
            const std::size_t length = round % 2 ? kCut : kFull;
            const bool written = write(fd, content.data(), length) == static_cast<ssize_t>(length);
            close(fd);
            if (!written || rename(saving.c_str(), file.c_str()) != 0)
                return;
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int asked = 0, whole = 0;
    for (int round = 0; round < 300 && std::chrono::steady_clock::now() < deadline; ++round) {
        testing_support::CScriptedHost host;
        host.recordStatus = false;
        core::CDiscTreeX tree(host);
        auto d = testing_support::DirRecord("src");
        d.scanState = core::kUnread;
        d.SetSourcePath(dir / "src");
        const auto src = tree.Insert(0, d, false);
        image::CZintraISO engine(host);
        engine.readAheadWorkers = round % 2;
        const std::string out = dir / "out.iso";
        ASSERT_TRUE(engine.OpenFile(platform::OpenMode::Create, false, out));
        const bool built = engine.Build(tree, "RACE", true, nullptr);
        ASSERT_TRUE(engine.CloseFile(built, true));
        const auto errors = host.Of(testing_support::CHostEvent::Kind::FileError);
        const auto questions = errors.size();
        if (!built) {
            ASSERT_EQ(questions, 1u);
            EXPECT_EQ(errors[0].error.path, file);  // the "file changed" question
            ++asked;
            continue;
        }
        EXPECT_EQ(questions, 0u);
        const core::CDiscItem& item = *tree.GetItem(tree.GetItem(src)->firstChild);
        ASSERT_TRUE(item.size == kFull || item.size == kCut) << item.size;
        std::ifstream in(out, std::ios::binary);
        in.seekg(std::streamoff(32768) + std::streamoff(engine.Geometry().firstFileSector + item.extent - 16) * 2048);
        std::string copied(item.size, '\0');
        in.read(copied.data(), std::streamsize(copied.size()));
        ASSERT_EQ(copied, content.substr(0, item.size)) << "round " << round;
        ++whole;
    }
    EXPECT_GT(asked + whole, 0);
}

}  // namespace
