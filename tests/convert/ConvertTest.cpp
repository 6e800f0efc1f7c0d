// Conversions between containers, into a new file and in place, checked against the target built
// directly from the same tree: the volume is the same in every container, so a conversion that
// moves every sector to its place gives exactly the bytes of that build.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "convert/ConvertJob.h"
#include "image/ImageTypeList.h"
#include "image/Journal.h"
#include "tests/image/WriterFixture.h"

namespace {

using testing_support::CHostEvent;

constexpr std::uint32_t kRawInPlaceText = 61950;
constexpr std::uint32_t kTooLargeText = 61951;
constexpr std::uint32_t kIncompleteText = 61952;

// Each 2048-byte sector of a cooked image (system area included) inside a 2352-byte raw one.
std::vector<std::uint8_t> ToRaw(const std::vector<std::uint8_t>& iso, std::uint32_t dataOffset)
{
    std::vector<std::uint8_t> raw(iso.size() / 2048 * 2352, 0xEE);
    for (std::size_t s = 0; s < iso.size() / 2048; ++s)
        std::memcpy(raw.data() + s * 2352 + dataOffset, iso.data() + s * 2048, 2048);
    return raw;
}

// Reports progress and runs a hook at one step, for stopping a conversion in its middle.
class CHookedProgress : public testing_support::CRecordingProgress {
public:
    std::function<void()> atFirstStep;  // run at step atStep
    int atStep = 1;
    void Advance(std::uint64_t bytes) override
    {
        CRecordingProgress::Advance(bytes);
        if (atFirstStep && ++advances == atStep)
            atFirstStep();
    }

private:
    int advances = 0;
};

class Convert : public testing_support::WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        fs.failOverwrites = false;  // converting in place rewrites the file by design
        image::moveStepSectors = 64;  // an in-place move of several steps, the last one partial
        AddFile(0, "README.TXT", "read me");
        // About 170 sectors, none like another: several transfer chunks, the last one partial, and a
        // sector landing in the wrong place shows.
        std::string data(340000, '\0');
        for (std::size_t i = 0; i + 4 <= data.size(); i += 4)
            std::memcpy(data.data() + i, &i, 4);
        AddFile(AddDir(0, "DIR"), "DATA.BIN", data);
    }
    void TearDown() override
    {
        image::moveStepSectors = kDefaultStep;
        WriterTest::TearDown();
    }
    const std::uint32_t kDefaultStep = image::moveStepSectors;

    // The tree built directly into path's container.
    std::vector<std::uint8_t> Built(const std::string& path)
    {
        auto engine = types.CreateEngine(path, host);
        EXPECT_TRUE(engine && engine->OpenFile(platform::OpenMode::Create, false, {})) << path;
        EXPECT_TRUE(engine->Build(tree, "LABEL", true, nullptr)) << path;
        EXPECT_TRUE(engine->CloseFile(true, true)) << path;
        auto bytes = fs.Contents(path);
        platform::CFileError ignored;
        (void)platform::DeleteFile(path, ignored);
        return bytes;
    }
    // Source contents for a path: the direct build, or a raw image for "raw1"/"raw2" in the name.
    std::vector<std::uint8_t> SourceBytes(const std::string& path)
    {
        if (path.find("raw") != std::string::npos)
            return ToRaw(Built("/ref/cooked.iso"), path.find("raw2") != std::string::npos ? 24 : 16);
        return Built(path);
    }
    std::unique_ptr<convert::CConvertJob> Job(const std::string& from, const std::string& to, bool inPlace,
                                              host::IProgressSink* sink = nullptr)
    {
        auto job = converter.MakeJob(from, to, inPlace);
        EXPECT_TRUE(job) << from << " -> " << to;
        if (job)
            job->progress = sink ? sink : &progress;
        return job;
    }
    bool Run(const std::string& from, const std::string& to, bool inPlace)
    {
        return converter.Run(Job(from, to, inPlace));
    }
    std::vector<std::uint32_t> MessageIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& e : host.Of(CHostEvent::Kind::Message))
            ids.push_back(e.id);
        return ids;
    }
    // The image files present, whatever their order, and any journal left beside them.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const char* p : {"/in/a.fcd", "/in/a.iso", "/in/a.vcd", "/in/a.vdi", "/in/a.cdi", "/in/a.VaporCD",
                              "/in/raw1.bin", "/in/raw2.iso", "/in/raw1.img"})
            for (const std::string& name : {std::string(p), image::JournalPath(p), image::JournalPath(p) + ".new"})
                if (fs.Exists(name))
                    names.insert(name);
        return names;
    }

    image::CImageTypeList types;
    convert::CConverter converter{host};
};

struct CCase {
    const char* from;
    const char* to;
    bool inPlace;
};

TEST_F(Convert, EveryConversionGivesTheTargetAsBuiltDirectly)
{
    const CCase cases[] = {
        {"/in/a.fcd", "/in/a.iso", true},       // longer header: moves backward, towards the end
        {"/in/a.iso", "/in/a.fcd", true},       // shorter header: forward, and the file shrinks
        {"/in/a.cdi", "/in/a.VaporCD", true},   // backward over a distance of about 64 KiB
        {"/in/a.VaporCD", "/in/a.fcd", true},
        {"/in/a.vcd", "/in/a.vdi", true},       // equal headers
        {"/in/raw1.bin", "/in/a.iso", true},    // raw sectors packed towards a shorter header
        {"/in/raw2.iso", "/in/a.cdi", true},
        {"/in/a.fcd", "/in/a.iso", false},
        {"/in/a.iso", "/in/a.fcd", false},
        {"/in/a.vdi", "/in/a.VaporCD", false},
        {"/in/raw1.bin", "/in/a.fcd", false},
        {"/in/raw2.iso", "/in/a.VaporCD", false},
        {"/in/raw1.img", "/in/a.vcd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + (c.inPlace ? " in place" : ""));
        const auto expected = Built(c.to);
        const auto source = SourceBytes(c.from);
        fs.SetContents(c.from, source);
        host.events.clear();

        ASSERT_TRUE(Run(c.from, c.to, c.inPlace));
        EXPECT_EQ(host.events.size(), 0u);
        EXPECT_TRUE(fs.Contents(c.to) == expected);
        // In place the source's file became the target; otherwise the source is as it was.
        const std::set<std::string> present = c.inPlace ? std::set<std::string>{c.to} : std::set<std::string>{c.from, c.to};
        EXPECT_EQ(Files(), present);
        if (!c.inPlace) {
            EXPECT_TRUE(fs.Contents(c.from) == source);
        }
        ASSERT_GE(progress.steps.size(), 2u);
        EXPECT_EQ(progress.total, expected.size() - types.CreateEngine(c.to, host)->Geometry().dataStart);
        EXPECT_EQ(progress.done, progress.total);
        platform::CFileError ignored;
        (void)platform::DeleteFile(c.to, ignored);
        (void)platform::DeleteFile(c.from, ignored);
    }
}

TEST_F(Convert, InPlaceWithEqualHeadersRewritesOnlyTheHeader)
{
    for (const auto& [from, to] : {std::pair{"/in/a.vcd", "/in/a.vdi"}, std::pair{"/in/a.vdi", "/in/a.iso"},
                                   std::pair{"/in/a.iso", "/in/a.vcd"}}) {
        SCOPED_TRACE(std::string(from) + " -> " + to);
        const auto expected = Built(to);
        fs.SetContents(from, Built(from));
        fs.bytesWritten = 0;
        progress.steps.clear();
        ASSERT_TRUE(Run(from, to, true));
        EXPECT_LE(fs.bytesWritten, 2 * 32768u + 512u);  // the header, and once more in the move's journal
        EXPECT_TRUE(fs.Contents(to) == expected);
        // The bar jumps from nothing to everything.
        using Kind = testing_support::CRecordingProgress::CStep::Kind;
        ASSERT_EQ(progress.steps.size(), 2u);
        EXPECT_EQ(progress.steps[0].kind, Kind::Total);
        EXPECT_EQ(progress.steps[1].kind, Kind::Advance);
        EXPECT_EQ(progress.steps[1].value, progress.steps[0].value);
        platform::CFileError ignored;
        (void)platform::DeleteFile(to, ignored);
    }
}

TEST_F(Convert, RawImageInPlaceIntoALongerHeaderIsRefusedButConvertsIntoANewFile)
{
    const auto raw = SourceBytes("/in/raw1.bin");
    fs.SetContents("/in/raw1.bin", raw);
    EXPECT_FALSE(Run("/in/raw1.bin", "/in/a.VaporCD", true));
    EXPECT_EQ(MessageIds(), std::vector<std::uint32_t>{kRawInPlaceText});
    EXPECT_EQ(host.events.back().icon, host::Icon::Error);
    EXPECT_TRUE(fs.Contents("/in/raw1.bin") == raw);
    EXPECT_EQ(Files(), std::set<std::string>{"/in/raw1.bin"});

    const auto expected = Built("/in/a.VaporCD");
    ASSERT_TRUE(Run("/in/raw1.bin", "/in/a.VaporCD", false));
    EXPECT_TRUE(fs.Contents("/in/a.VaporCD") == expected);
}

// A source cut short must not turn into a volume padded with zeros, whichever way it would move.
TEST_F(Convert, SourceShorterThanItsVolumeFailsAndChangesNothing)
{
    for (const CCase c : {CCase{"/in/a.fcd", "/in/a.iso", true}, CCase{"/in/a.iso", "/in/a.fcd", true},
                          CCase{"/in/a.vcd", "/in/a.iso", true}, CCase{"/in/raw1.bin", "/in/a.fcd", false},
                          CCase{"/in/a.iso", "/in/a.fcd", false}}) {
        for (std::size_t cut : {std::size_t(1), std::size_t(2048 * 70)}) {
            SCOPED_TRACE(std::string(c.from) + " -> " + c.to + (c.inPlace ? " in place, cut " : ", cut ") +
                         std::to_string(cut));
            auto source = SourceBytes(c.from);
            source.resize(source.size() - cut);
            fs.SetContents(c.from, source);
            host.events.clear();
            EXPECT_FALSE(Run(c.from, c.to, c.inPlace));
            ASSERT_EQ(MessageIds(), std::vector<std::uint32_t>{kIncompleteText});
            EXPECT_EQ(host.events.back().args, std::vector<std::string>{c.from});
            EXPECT_TRUE(fs.Contents(c.from) == source);
            EXPECT_EQ(Files(), std::set<std::string>{c.from});
            platform::CFileError ignored;
            (void)platform::DeleteFile(c.from, ignored);
        }
    }
}

TEST_F(Convert, AVolumeThatWouldNotFitTheTargetIsRefused)
{
    // An FCD volume of 2^21 - 1 sectors fits its 512-byte header in 32 bits, not a 98304-byte one.
    auto fcd = SourceBytes("/in/a.fcd");
    core::PutBoth32(core::At<8>(fcd.data() + 512 + 80), (1u << 21) + 15);
    fs.SetContents("/in/a.fcd", fcd);
    EXPECT_FALSE(Run("/in/a.fcd", "/in/a.VaporCD", false));
    EXPECT_EQ(MessageIds(), std::vector<std::uint32_t>{kTooLargeText});
    EXPECT_EQ(Files(), std::set<std::string>{"/in/a.fcd"});
}

// The descriptor may record a volume smaller than what its directories name, and readers show the
// files beyond that size: every conversion keeps them, up to the end of the last extent named.
TEST_F(Convert, FilesBeyondTheRecordedVolumeSizeAreKept)
{
    // The volume as recorded ends before DATA.BIN, the last file, begins.
    auto shrink = [](std::vector<std::uint8_t> bytes, std::size_t descriptorAt) {
        core::PutBoth32(core::At<8>(bytes.data() + descriptorAt + 80), 16 + 22);
        return bytes;
    };
    for (const CCase c : {CCase{"/in/a.fcd", "/in/a.iso", true}, CCase{"/in/a.iso", "/in/a.fcd", true},
                          CCase{"/in/a.vcd", "/in/a.vdi", true}, CCase{"/in/a.iso", "/in/a.cdi", false},
                          CCase{"/in/raw1.bin", "/in/a.VaporCD", false}, CCase{"/in/raw1.bin", "/in/a.iso", true}}) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + (c.inPlace ? " in place" : ""));
        const bool raw = std::string(c.from).find("raw") != std::string::npos;
        const auto target = types.CreateEngine(c.to, host);
        const auto expected = shrink(Built(c.to), target->Geometry().dataStart);
        auto source = SourceBytes(c.from);
        source = raw ? shrink(source, 16 * 2352 + 16) : shrink(source, types.CreateEngine(c.from, host)->Geometry().dataStart);
        fs.SetContents(c.from, source);
        host.events.clear();
        ASSERT_TRUE(Run(c.from, c.to, c.inPlace));
        EXPECT_EQ(host.events.size(), 0u);
        EXPECT_TRUE(fs.Contents(c.to) == expected);
        EXPECT_EQ(progress.total, expected.size() - target->Geometry().dataStart);
        platform::CFileError ignored;
        (void)platform::DeleteFile(c.to, ignored);
        (void)platform::DeleteFile(c.from, ignored);
    }
}

// Stopping after the second chunk through either engine or the job's gate: into a new file nothing
// is left and a file already at the target's path is kept; in place the moved sectors go back and
// the source is as it was, bytes after its volume included, and is not renamed.
TEST_F(Convert, AbortEndsAsFailedAndLeavesEverythingAsItWas)
{
    enum class Via { Source, Target, Gate };
    for (const auto& [from, to] : {std::pair{"/in/a.fcd", "/in/a.iso"}, std::pair{"/in/a.iso", "/in/a.fcd"}}) {
        for (const Via via : {Via::Source, Via::Target, Via::Gate}) {
            for (const bool inPlace : {false, true}) {
                SCOPED_TRACE(std::string(from) + " -> " + to + " via " + std::to_string(int(via)) +
                             (inPlace ? " in place" : " new file"));
                auto source = SourceBytes(from);
                source.insert(source.end(), 5000, 0x5A);
                fs.SetContents(from, source);
                const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
                fs.SetContents(to, old);
                CHookedProgress sink;
                sink.atStep = 2;
                auto job = Job(from, to, inPlace, &sink);
                convert::CConvertJob* running = job.get();
                sink.atFirstStep = [&] {
                    switch (via) {
                    case Via::Source: running->source->Abort(); break;
                    case Via::Target: running->target->Abort(); break;
                    case Via::Gate: running->gate.Abort(); break;
                    }
                };
                host.events.clear();
                EXPECT_FALSE(converter.Run(std::move(job)));
                EXPECT_EQ(host.events.size(), 0u);  // an abort is not an error to report
                EXPECT_LT(sink.done, sink.total);
                EXPECT_TRUE(fs.Contents(from) == source);
                EXPECT_TRUE(fs.Contents(to) == old);
            }
        }
    }
}

// A raw image moved in place cannot be moved back, so an abort once sectors have moved is not
// obeyed: the conversion finishes.
TEST_F(Convert, RawImageInPlaceFinishesDespiteAnAbort)
{
    const auto expected = Built("/in/a.iso");
    fs.SetContents("/in/raw1.bin", SourceBytes("/in/raw1.bin"));
    CHookedProgress sink;
    auto job = Job("/in/raw1.bin", "/in/a.iso", true, &sink);
    convert::CConvertJob* running = job.get();
    sink.atFirstStep = [&] {
        running->target->Abort();
        running->gate.Abort();
    };
    EXPECT_TRUE(converter.Run(std::move(job)));
    EXPECT_TRUE(fs.Contents("/in/a.iso") == expected);
    EXPECT_EQ(Files(), std::set<std::string>{"/in/a.iso"});
}

// Fails the write with a given number (counted over all files, or over those into onlyPath when
// set) and no other, half done.
class CFailingWrites : public platform::IFileSystem {
public:
    explicit CFailingWrites(platform::IFileSystem& real) : inner(real) {}
    int failAt = -1;
    int writes = 0;
    std::string onlyPath;

    std::unique_ptr<platform::IFile> Open(std::string_view path, platform::OpenMode mode,
                                          platform::CFileError& error) override
    {
        return Wrap(inner.Open(path, mode, error));
    }
    std::unique_ptr<platform::IFile> CreateTemporaryBeside(std::string_view path, std::string& tempPath,
                                                           platform::CFileError& error) override
    {
        return Wrap(inner.CreateTemporaryBeside(path, tempPath, error));
    }
    bool Delete(std::string_view path, platform::CFileError& error) override { return inner.Delete(path, error); }
    bool Rename(std::string_view from, std::string_view to, platform::CFileError& error) override
    {
        return inner.Rename(from, to, error);
    }

private:
    class CFile : public platform::IFile {
    public:
        CFile(CFailingWrites& owner, std::unique_ptr<platform::IFile> file) : fs(owner), inner(std::move(file)) {}
        bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> data, std::size_t& bytesRead,
                    platform::CFileError& error) override
        {
            return inner->ReadAt(offset, data, bytesRead, error);
        }
        bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data, platform::CFileError& error) override
        {
            if ((fs.onlyPath.empty() || Path() == fs.onlyPath) && fs.writes++ == fs.failAt) {
                // As a disk may: part of the data lands before the error.
                (void)inner->WriteAt(offset, data.first(data.size() / 2), error);
                error = {platform::FileErrorCause::Generic, Path(), EIO};
                return false;
            }
            return inner->WriteAt(offset, data, error);
        }
        bool SetLength(std::uint64_t length, platform::CFileError& error) override
        {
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
        bool Close(platform::CFileError& error) override { return inner->Close(error); }
        const std::string& Path() const override { return inner->Path(); }

    private:
        CFailingWrites& fs;
        std::unique_ptr<platform::IFile> inner;
    };
    std::unique_ptr<platform::IFile> Wrap(std::unique_ptr<platform::IFile> file)
    {
        return file ? std::make_unique<CFile>(*this, std::move(file)) : nullptr;
    }
    platform::IFileSystem& inner;
};

// A write into the image failing in the middle of an in-place move: the chunk being written and
// those before it go back, and the source is as it was.
TEST_F(Convert, AFailedWriteInPlacePutsTheSourceBack)
{
    CFailingWrites failing(fs);
    platform::SetFileSystem(&failing);
    for (const auto& [from, to] : {std::pair{"/in/a.fcd", "/in/a.iso"}, std::pair{"/in/a.iso", "/in/a.fcd"}}) {
        failing.onlyPath = from;
        for (int failAt : {0, 1, 2}) {
            SCOPED_TRACE(std::string(from) + " -> " + to + ", write " + std::to_string(failAt) + " fails");
            auto source = SourceBytes(from);
            source.insert(source.end(), 5000, 0x5A);
            fs.SetContents(from, source);
            host.events.clear();
            failing.writes = 0;
            failing.failAt = failAt;
            EXPECT_FALSE(Run(from, to, true));
            failing.failAt = -1;
            const auto errors = host.Of(CHostEvent::Kind::FileError);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].error.path, from);  // the file being written, under its present name
            EXPECT_TRUE(fs.Contents(from) == source);
            EXPECT_EQ(Files(), std::set<std::string>{from});
            platform::CFileError ignored;
            (void)platform::DeleteFile(from, ignored);
        }
    }
}

TEST_F(Convert, AFailedWriteLeavesNoTarget)
{
    fs.SetContents("/in/a.iso", SourceBytes("/in/a.iso"));
    fs.writeLimit = 100000;
    EXPECT_FALSE(Run("/in/a.iso", "/in/a.fcd", false));
    const auto errors = host.Of(CHostEvent::Kind::FileError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.cause, platform::FileErrorCause::DiskFull);
    EXPECT_EQ(errors[0].error.path, "/in/a.fcd");
    EXPECT_EQ(Files(), std::set<std::string>{"/in/a.iso"});
}

TEST_F(Convert, SourceThatIsNoImageFailsBeforeATargetExists)
{
    fs.SetContents("/in/a.vcd", std::vector<std::uint8_t>(100000, 0));
    EXPECT_FALSE(Run("/in/a.vcd", "/in/a.iso", false));
    EXPECT_EQ(MessageIds(), std::vector<std::uint32_t>{61305});
    EXPECT_FALSE(Run("/in/a.fcd", "/in/a.iso", false));  // no such file
    EXPECT_EQ(host.Count(CHostEvent::Kind::FileError), 1u);
    EXPECT_EQ(Files(), std::set<std::string>{"/in/a.vcd"});
}

TEST_F(Convert, JobsOnlyForKnownTypesAndWritableTargets)
{
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"/in/a.fcd", "/in/a.iso", true},  {"/in/a.bin", "/in/a.cdi", true}, {"/in/a.img", "/in/a.VaporCD", true},
        {"/in/a.fcd", "/in/a.bin", false}, {"/in/a.iso", "/in/a.img", false}, {"/in/a.txt", "/in/a.iso", false},
        {"/in/a.iso", "/in/a", false},     {"/in/a.iso", "/in.fcd/a", false},
    };
    for (const auto& [from, to, made] : cases)
        EXPECT_EQ(converter.MakeJob(from, to, false) != nullptr, made) << from << " -> " << to;
}

// On the worker thread, as the dialog runs it: the end is announced from the worker, Finish then
// renames on the owner's thread; a paused job waits at its next chunk until resumed.
TEST_F(Convert, WorkerThreadPausesAndFinishesWithTheRename)
{
    const auto expected = Built("/in/a.iso");
    fs.SetContents("/in/a.fcd", SourceBytes("/in/a.fcd"));

    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false, ended = false, resumed = false, movedWhilePaused = false;
    CHookedProgress sink;
    struct CWatch : host::IProgressSink {
        CHookedProgress* inner;
        std::function<void()> onAdvance;
        void SetJobText(std::uint32_t id) override { inner->SetJobText(id); }
        void SetJobText(std::string_view text) override { inner->SetJobText(text); }
        void SetTotal(std::uint64_t bytes) override { inner->SetTotal(bytes); }
        void Advance(std::uint64_t bytes) override
        {
            onAdvance();
            inner->Advance(bytes);
        }
    } watch;
    watch.inner = &sink;
    watch.onAdvance = [&] {
        std::lock_guard lock(mutex);
        if (paused && !resumed)
            movedWhilePaused = true;
    };
    sink.atFirstStep = [&] {
        converter.Pause();  // from the worker itself: the very next chunk must wait
        std::lock_guard lock(mutex);
        paused = true;
        changed.notify_all();
    };
    auto job = Job("/in/a.fcd", "/in/a.iso", true, &watch);
    ASSERT_TRUE(converter.Start(std::move(job), [&](bool) {
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }));
    EXPECT_FALSE(converter.Start(Job("/in/a.fcd", "/in/a.vcd", false), nullptr));  // one at a time
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return paused; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // room for a gate that does not hold
    {
        std::lock_guard lock(mutex);
        resumed = true;
    }
    converter.Resume();
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ended; });
    }
    EXPECT_TRUE(converter.Finish());
    EXPECT_FALSE(movedWhilePaused);
    EXPECT_FALSE(converter.Running());
    EXPECT_TRUE(fs.Contents("/in/a.iso") == expected);
    EXPECT_EQ(Files(), std::set<std::string>{"/in/a.iso"});
}

}  // namespace
