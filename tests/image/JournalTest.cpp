// The journal of writes into an image: undoing an interrupted save, finishing an interrupted move,
// and telling a journal torn by a crash (discarded, or its torn record left out) from one damaged
// otherwise (the image refused until it is dealt with).

#include <gtest/gtest.h>

#include <numeric>

#include "image/ImageTypeList.h"
#include "image/Journal.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScriptedHost.h"

namespace {

using testing_support::CHostEvent;

constexpr const char* kImage = "/img/disc.iso";
constexpr std::uint32_t kUndoneText = 61955;
constexpr std::uint32_t kFinishedText = 61956;
constexpr std::uint32_t kUnrecoverableText = 61957;
constexpr std::uint32_t kPutBackText = 61958;

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) ^ (i >> 11));
    return bytes;
}

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Journal : public ::testing::Test {
protected:
    void SetUp() override { previous = platform::SetFileSystem(&fs); }
    void TearDown() override
    {
        platform::SetFileSystem(previous);
        image::moveStepSectors = kDefaultStep;
    }

    std::vector<std::uint32_t> MessageIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& e : host.Of(CHostEvent::Kind::Message))
            ids.push_back(e.id);
        return ids;
    }
    std::unique_ptr<platform::IFile> Open(const std::string& path)
    {
        platform::CFileError error;
        auto file = fs.Open(path, platform::OpenMode::ReadWrite, error);
        EXPECT_TRUE(file) << path;
        return file;
    }
    // An undo journal for an image of length bytes holding records (offset, old bytes).
    std::vector<std::uint8_t> UndoJournal(std::uint64_t length,
                                          const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& records)
    {
        auto journal = image::JournalHeader(image::JournalKind::Undo, length, nullptr);
        const std::uint32_t crc = journal[28] | journal[29] << 8 | journal[30] << 16 | std::uint32_t(journal[31]) << 24;
        std::uint32_t sequence = 0;
        for (const auto& [offset, bytes] : records)
            journal = journal + image::JournalRecord(crc, sequence++, offset, 0, bytes);
        return journal;
    }
    // The move of plan run on a copy of image to its end, as the reference for an interrupted one.
    std::vector<std::uint8_t> MovedWhole(const std::vector<std::uint8_t>& bytes, const image::CMovePlan& plan)
    {
        fs.SetContents("/ref/whole.iso", bytes);
        auto file = Open("/ref/whole.iso");
        platform::CFileError error;
        auto move = image::CJournaledMove::Create(*file, "/ref/whole.iso", plan, error);
        EXPECT_TRUE(move);
        while (move && !move->Done())
            EXPECT_TRUE(move->Step(error));
        EXPECT_TRUE(move && move->Finish(error));
        return fs.Contents("/ref/whole.iso");
    }

    CMemoryFileSystem fs;
    platform::IFileSystem* previous = nullptr;
    testing_support::CScriptedHost host;
    const std::string journalPath = image::JournalPath(kImage);
    const std::uint32_t kDefaultStep = image::moveStepSectors;
};

TEST(JournalFormat, ChecksumIsTheZipCrc32)
{
    const std::string text = "123456789";
    EXPECT_EQ(image::Crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), 0xCBF43926u);
    EXPECT_EQ(image::Crc32({}), 0u);
    std::vector<std::uint8_t> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    EXPECT_EQ(image::Crc32(bytes), 0x1ED57BB9u);
    EXPECT_EQ(image::Crc32(std::span(bytes).subspan(500), image::Crc32(std::span(bytes).first(500))), 0x1ED57BB9u);
}

TEST_F(Journal, NoJournalOpensAsItIs)
{
    fs.SetContents(kImage, Pattern(4096, 1));
    EXPECT_TRUE(image::RecoverInterruptedWrite(host, kImage));
    EXPECT_TRUE(host.events.empty());
}

// The old bytes go back newest first, so a range written twice in one save ends as it first was,
// and a write that grew the file is cut off again.
TEST_F(Journal, InterruptedSaveIsUndone)
{
    const auto original = Pattern(20000, 2);
    auto changed = original;
    std::fill(changed.begin() + 100, changed.begin() + 300, 0xAA);
    changed.resize(21000, 0xBB);
    auto firstWrite = original;
    std::fill(firstWrite.begin() + 100, firstWrite.begin() + 200, 0x11);
    fs.SetContents(kImage, changed);
    fs.SetContents(journalPath,
                   UndoJournal(original.size(), {{100, {original.begin() + 100, original.begin() + 300}},
                                                 {100, {firstWrite.begin() + 100, firstWrite.begin() + 200}},
                                                 {20000, {}}}));
    EXPECT_TRUE(image::RecoverInterruptedWrite(host, kImage));
    EXPECT_TRUE(fs.Contents(kImage) == original);
    EXPECT_FALSE(fs.Exists(journalPath));
    EXPECT_EQ(MessageIds(), std::vector<std::uint32_t>{kUndoneText});
    EXPECT_EQ(host.events[0].args, std::vector<std::string>{kImage});
}

// A crash tears at most what was being appended, whose writes never began: the whole records
// before it are undone, the torn one is left out. A header that never became whole means nothing
// was written: the journal is dropped without a word.
TEST_F(Journal, TornJournalKeepsWhatWasWhole)
{
    const auto original = Pattern(8192, 3);
    auto changed = original;
    std::fill(changed.begin(), changed.begin() + 50, 0xCC);
    const auto journal = UndoJournal(original.size(), {{0, {original.begin(), original.begin() + 50}},
                                                       {4000, std::vector<std::uint8_t>(3000, 0xEE)}});
    const std::size_t lastRecord = journal.size() - 3000 - 28;
    const std::size_t cuts[] = {lastRecord + 5, lastRecord + 28 + 1000, journal.size() - 1};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        host.events.clear();
        fs.SetContents(kImage, changed);
        fs.SetContents(journalPath, {journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(cut)});
        EXPECT_TRUE(image::RecoverInterruptedWrite(host, kImage));
        EXPECT_TRUE(fs.Contents(kImage) == original);  // 4000.. untouched: its record was torn
        EXPECT_FALSE(fs.Exists(journalPath));
    }
    // The last record complete but its checksum wrong, as when its last page never arrived.
    auto bad = journal;
    bad.back() ^= 1;
    fs.SetContents(kImage, changed);
    fs.SetContents(journalPath, bad);
    EXPECT_TRUE(image::RecoverInterruptedWrite(host, kImage));
    EXPECT_TRUE(fs.Contents(kImage) == original);

    for (std::size_t cut : {std::size_t(0), std::size_t(20), std::size_t(40)}) {
        SCOPED_TRACE(cut);
        host.events.clear();
        auto torn = journal;
        torn.resize(cut);
        if (cut == 40)
            torn[30] ^= 0xFF;  // the header's checksum does not match: never flushed whole
        fs.SetContents(kImage, original);
        fs.SetContents(journalPath, torn);
        EXPECT_TRUE(image::RecoverInterruptedWrite(host, kImage));
        EXPECT_TRUE(fs.Contents(kImage) == original);
        EXPECT_FALSE(fs.Exists(journalPath));
        EXPECT_TRUE(host.events.empty());
    }
}

// Damage a crash cannot leave, or a journal that does not fit the image, refuses the open and
// changes nothing, the journal included; so does an image that cannot be written.
TEST_F(Journal, JournalThatCannotBeAppliedRefusesTheImage)
{
    const auto original = Pattern(8192, 4);
    const auto journal = UndoJournal(original.size(), {{0, Pattern(50, 9)}, {4000, Pattern(100, 8)}});
    auto midRecordFlipped = journal;
    midRecordFlipped[32 + 28 + 10] ^= 1;  // the first record's payload: a record follows it
    auto notOurs = journal;
    notOurs[0] = 'Q';
    auto newerVersion = image::JournalHeader(image::JournalKind::Undo, original.size(), nullptr);
    newerVersion[8] = 9;
    const std::uint32_t crc = image::Crc32({newerVersion.data(), 28});
    for (int i = 0; i < 4; ++i)
        newerVersion[28 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    const struct {
        const char* what;
        std::vector<std::uint8_t> journal;
        std::uint64_t imageLength;
    } cases[] = {
        {"a damaged record with another after it", midRecordFlipped, original.size()},
        {"no journal of ours", notOurs, original.size()},
        {"a version of the future", newerVersion, original.size()},
        {"an image shorter than the journal's", journal, original.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.events.clear();
        const std::vector<std::uint8_t> imageBytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(c.imageLength));
        fs.SetContents(kImage, imageBytes);
        fs.SetContents(journalPath, c.journal);
        EXPECT_FALSE(image::RecoverInterruptedWrite(host, kImage));
        EXPECT_EQ(MessageIds(), std::vector<std::uint32_t>{kUnrecoverableText});
        EXPECT_EQ(host.events.back().args, (std::vector<std::string>{kImage, journalPath}));
        EXPECT_TRUE(fs.Contents(kImage) == imageBytes);
        EXPECT_TRUE(fs.Contents(journalPath) == c.journal);
    }

    // A read-only image: the file error, then the refusal; both files stay.
    host.events.clear();
    fs.SetContents(kImage, original);
    fs.SetContents(journalPath, journal);
    fs.FailOpen(kImage, platform::FileErrorCause::AccessDenied);
    EXPECT_FALSE(image::RecoverInterruptedWrite(host, kImage));
    ASSERT_EQ(host.Count(CHostEvent::Kind::FileError), 1u);
    EXPECT_EQ(host.Of(CHostEvent::Kind::FileError)[0].error.path, kImage);
    EXPECT_EQ(MessageIds(), std::vector<std::uint32_t>{kUnrecoverableText});
    EXPECT_TRUE(fs.Exists(journalPath));
    // And every open of it goes through the journal first: the engine refuses too.
    testing_support::CScriptedHost engineHost;
    auto engine = image::CImageTypeList().CreateEngine(kImage, engineHost);
    EXPECT_FALSE(engine->OpenFile(platform::OpenMode::Read, true, {}));
    EXPECT_EQ(engineHost.Count(CHostEvent::Kind::Message), 1u);
    fs.FailOpen(kImage, platform::FileErrorCause::None);
}

// A move interrupted after any step, or with the newest slot torn, ends as the move run whole;
// both directions, raw sectors, and the rename the plan asks for.
TEST_F(Journal, InterruptedMoveIsFinished)
{
    image::moveStepSectors = 3;
    struct CCase {
        const char* what;
        std::uint64_t from, to;
        std::uint32_t sectorSize, userOffset;
        const char* renameTo;
    };
    const CCase cases[] = {
        {"towards the start", 32768, 512, 2048, 0, ""},
        {"towards the end", 512, 33932, 2048, 0, ""},
        {"raw sectors", 37632, 32768, 2352, 16, "/img/disc.fcd"},
    };
    for (const auto& c : cases) {
        image::CMovePlan plan;
        plan.from = c.from;
        plan.to = c.to;
        plan.sectors = 10;
        plan.sourceSectorSize = c.sectorSize;
        plan.sourceUserOffset = c.userOffset;
        plan.stepSectors = 3;
        plan.finalLength = c.to + 10 * 2048;
        plan.finalBlocks.emplace_back(0, std::vector<std::uint8_t>(c.to, 0x42));
        const auto source = Pattern(c.from + 10 * c.sectorSize + 777, 5);
        const auto whole = MovedWhole(source, plan);
        plan.renameTo = c.renameTo;
        for (int steps = 0; steps <= 4; ++steps) {
            for (const bool tearNewest : {false, true}) {
                // A slot is torn only while it is written, before its step reaches the image.
                if (tearNewest && (steps == 0 || steps == 4))
                    continue;
                SCOPED_TRACE(std::string(c.what) + ", after " + std::to_string(steps) + " steps" +
                             (tearNewest ? ", newest slot torn" : ""));
                host.events.clear();
                fs.SetContents(kImage, source);
                std::vector<std::uint8_t> beforeLast;
                {
                    auto file = Open(kImage);
                    platform::CFileError error;
                    auto move = image::CJournaledMove::Create(*file, kImage, plan, error);
                    ASSERT_TRUE(move);
                    for (int s = 0; s < steps; ++s) {
                        beforeLast = fs.Contents(kImage);
                        ASSERT_TRUE(move->Step(error));
                    }
                    if (steps == 4) {
                        ASSERT_TRUE(move->Finish(error));
                    }
                }
                if (tearNewest) {
                    auto journal = fs.Contents(journalPath);
                    const std::size_t slotBytes = 28 + 3 * 2048;
                    const std::size_t recordsAt = journal.size() - (steps >= 2 ? 2 : 1) * slotBytes;
                    journal[recordsAt + std::size_t((steps - 1) % 2) * slotBytes + 40] ^= 0x5A;
                    fs.SetContents(journalPath, journal);
                    fs.SetContents(kImage, beforeLast);  // the crash came before the step's writes
                }
                const bool renamed = !std::string(c.renameTo).empty();
                EXPECT_EQ(image::RecoverInterruptedWrite(host, kImage), !renamed);
                EXPECT_TRUE(fs.Contents(renamed ? c.renameTo : kImage) == whole);
                EXPECT_FALSE(fs.Exists(journalPath));
                EXPECT_EQ(fs.Exists(kImage), !renamed);
                // Keeping its name, the move is the move back of a stopped conversion.
                EXPECT_EQ(MessageIds(), std::vector<std::uint32_t>{renamed ? kFinishedText : kPutBackText});
                const std::vector<std::string> told =
                    renamed ? std::vector<std::string>{kImage, c.renameTo} : std::vector<std::string>{kImage};
                EXPECT_EQ(host.events.back().args, told);
            }
        }
    }
}

// A conversion's journal left after its rename (the image gone from its old name) is stale: it
// goes, and the open goes on to find no image. A move journal with both slots damaged is refused.
TEST_F(Journal, StaleAndDamagedMoveJournals)
{
    image::CMovePlan plan;
    plan.from = 32768;
    plan.to = 512;
    plan.sectors = 4;
    plan.stepSectors = 1;
    plan.finalLength = 512 + 4 * 2048;
    plan.renameTo = "/img/disc.fcd";
    fs.SetContents(kImage, Pattern(32768 + 4 * 2048, 6));
    {
        auto file = Open(kImage);
        platform::CFileError error;
        auto move = image::CJournaledMove::Create(*file, kImage, plan, error);
        ASSERT_TRUE(move);
        ASSERT_TRUE(move->Step(error) && move->Step(error));
    }
    const auto journal = fs.Contents(journalPath);
    auto bothBad = journal;
    bothBad[journal.size() - 100] ^= 1;
    bothBad[journal.size() - 100 - (28 + 2048)] ^= 1;
    const auto before = fs.Contents(kImage);
    fs.SetContents(journalPath, bothBad);
    EXPECT_FALSE(image::RecoverInterruptedWrite(host, kImage));
    EXPECT_EQ(MessageIds(), std::vector<std::uint32_t>{kUnrecoverableText});
    EXPECT_TRUE(fs.Contents(kImage) == before);

    host.events.clear();
    fs.SetContents(journalPath, journal);
    platform::CFileError error;
    ASSERT_TRUE(platform::DeleteFile(kImage, error));
    EXPECT_TRUE(image::RecoverInterruptedWrite(host, kImage));
    EXPECT_FALSE(fs.Exists(journalPath));
    EXPECT_TRUE(host.events.empty());
}

// An image built or converted over one with a journal beside it replaces that image: the journal,
// left by an interrupted write into the old one, must not be applied to the new one.
TEST_F(Journal, ANewImageDropsTheJournalOfTheOneItReplaces)
{
    fs.SetContents(kImage, Pattern(4096, 1));
    fs.SetContents(journalPath, UndoJournal(4096, {{0, Pattern(100, 2)}}));
    auto engine = image::CImageTypeList().CreateEngine(kImage, host);
    ASSERT_TRUE(engine->OpenFile(platform::OpenMode::Create, false, {}));
    EXPECT_TRUE(fs.Exists(journalPath));  // until the new image is complete
    ASSERT_TRUE(engine->CloseFile(true, true));
    EXPECT_FALSE(fs.Exists(journalPath));
    EXPECT_TRUE(host.events.empty());
}

// A save's writes are gathered: the old bytes of a batch are journaled and flushed once, then the
// batch is written; a read of a range still pending sees the new bytes; Commit leaves no journal.
TEST_F(Journal, SaveJournalsOldBytesBeforeWriting)
{
    const auto original = Pattern(300000, 7);
    fs.SetContents(kImage, original);
    std::unique_ptr<platform::IFile> file = Open(kImage);
    image::CJournaledSave save(host, file, kImage);
    ASSERT_TRUE(save.Begin());
    EXPECT_TRUE(fs.Exists(journalPath));
    platform::CFileError error;
    const auto a = Pattern(73728, 10), b = Pattern(100, 11);
    ASSERT_TRUE(file->WriteAt(2048, a, error));
    ASSERT_TRUE(file->WriteAt(250000, b, error));
    EXPECT_TRUE(fs.Contents(kImage) == original);  // nothing written yet
    std::vector<std::uint8_t> seen(100);
    std::size_t got = 0;
    ASSERT_TRUE(file->ReadAt(250000, seen, got, error));
    EXPECT_TRUE(seen == b);
    // Now a crash would find the old bytes of both writes in the journal.
    const auto journal = fs.Contents(journalPath);
    const auto written = fs.Contents(kImage);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), written.begin() + 2048));
    ASSERT_TRUE(save.Commit());
    EXPECT_FALSE(fs.Exists(journalPath));

    fs.SetContents(journalPath, journal);
    EXPECT_TRUE(image::RecoverInterruptedWrite(host, kImage));
    EXPECT_TRUE(fs.Contents(kImage) == original);
}

}  // namespace
