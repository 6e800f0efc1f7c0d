#pragma once
// Crash-safe writes into an existing image: a journal file beside the image ("IMAGE.zjournal") is
// written and flushed before the image is touched, and deleted once the image has been flushed.
// Every open of an image first looks for its journal (RecoverInterruptedWrite) and finishes or
// undoes the interrupted write, so no reader ever sees a half-written image as if it were whole.
//
// Two kinds of journal:
// - Undo (edits in place): before each batch of writes, the old bytes of every range the batch
//   covers are appended to the journal and flushed; then the batch is written. An interrupted save
//   is undone (the old bytes go back, newest first): the image is as it was before the save.
// - Move (converting in place): the plan (which sectors go where, the header and the length the
//   file has at the end, the name it then takes) and, in one of two alternating slots, the step
//   being made: the bytes it writes and how far the move stands with it. A step is journaled and
//   flushed before its bytes reach the image, and the image is flushed before the slot of the step
//   before is reused, so the newest whole slot always describes a step that may be written again
//   harmlessly; the sectors not moved yet are still in their old places. An interrupted move is
//   finished.
//
// Layout (little-endian). Header: "ZXJRNL\r\n", u32 version, u32 kind, u64 image length when the
// write began, u32 plan length P, u32 CRC-32 over these 28 bytes and the plan, then the plan (P
// bytes; empty for an undo journal). Records follow the plan: "ZXRC", u32 sequence number, u64
// image offset, u32 payload length, u32 sectors moved (move) or 0, u32 CRC-32 (seeded with the
// header's) over these 24 bytes and the payload, then the payload. Only the last record of an undo
// journal, or one slot of a move journal, can be torn by a crash; any other damage refuses the open.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/Host.h"
#include "platform/File.h"

namespace image {

inline constexpr std::string_view kJournalSuffix = ".zjournal";

// The journal's path beside the image.
std::string JournalPath(std::string_view imagePath);

// CRC-32 (the polynomial of zip and PNG), continuing from crc.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

enum class JournalKind : std::uint32_t { Undo = 1, Move = 2 };

// Sectors moved within one file: sector i (0-based) from `from` + i * sourceSectorSize (its 2048
// data bytes userDataOffset further) to `to` + i * 2048. Towards the end of the file the last
// sectors go first, otherwise the first. Then the blocks are written and the file gets its length.
struct CMovePlan {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::uint32_t sectors = 0;
    std::uint32_t sourceSectorSize = 2048;
    std::uint32_t sourceUserOffset = 0;
    std::uint32_t stepSectors = 1;  // sectors journaled and written in one step
    std::uint64_t finalLength = 0;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> finalBlocks;
    std::string renameTo;  // system code page; empty: the file keeps its name

    bool HighFirst() const { return to > from; }
    // The first sector and the count of the step that follows `done` moved sectors.
    std::pair<std::uint32_t, std::uint32_t> StepAfter(std::uint32_t done) const;
};

// A record as found in a journal file: where its payload lies in the journal.
struct CJournalRecord {
    std::uint32_t sequence = 0;
    std::uint64_t imageOffset = 0;
    std::uint32_t length = 0;
    std::uint32_t done = 0;
    std::uint64_t payloadAt = 0;  // offset of the payload in the journal file
};

struct CJournalContents {
    JournalKind kind = JournalKind::Undo;
    std::uint64_t imageLength = 0;
    std::uint32_t headerCrc = 0;
    std::uint64_t recordsAt = 0;  // where the records begin in the journal file
    CMovePlan plan;
    std::vector<CJournalRecord> records;  // undo: in the order written; move: the newest whole step, if any
};

enum class JournalState {
    Whole,    // every record checked; apply it
    Torn,     // the header never became whole: nothing was written to the image, discard it
    Damaged,  // not a journal of ours, or damaged beyond what a crash leaves: refuse the image
};

// Reads and checks a journal file (reading only; nothing is applied).
JournalState ReadJournal(platform::IFile& journal, CJournalContents& out);

// The serialized header (with the plan) of a journal.
std::vector<std::uint8_t> JournalHeader(JournalKind kind, std::uint64_t imageLength, const CMovePlan* plan);
// One serialized record.
std::vector<std::uint8_t> JournalRecord(std::uint32_t headerCrc, std::uint32_t sequence, std::uint64_t imageOffset,
                                        std::uint32_t done, std::span<const std::uint8_t> payload);

// Looks for the journal of an interrupted write beside the image and finishes (move) or undoes
// (edit) that write, telling the user so. True when there was none, it was torn before anything
// was written (discarded silently) or it has been applied; false (told) when the image must not be
// opened: the journal cannot be applied (damaged, the image read-only or held by another program).
[[nodiscard]] bool RecoverInterruptedWrite(host::IHost& host, std::string_view imagePath);

// Deletes the journal of a finished write (and makes that durable). False (untold) on failure.
[[nodiscard]] bool DiscardJournal(std::string_view imagePath, platform::CFileError& error);

// A move made through a move journal. Create writes and flushes the journal, then Step moves one
// step at a time and Finish writes the final blocks and length; the journal stays until the caller
// has done what follows (the rename) and calls DiscardJournal.
class CJournaledMove {
public:
    // Creates the journal for plan (replacing any) and extends the image when the move needs it.
    // Null with error set (naming the file that failed) on failure.
    static std::unique_ptr<CJournaledMove> Create(platform::IFile& image, std::string_view imagePath,
                                                  const CMovePlan& plan, platform::CFileError& error);
    // Continues a move from its journal (already read), first writing its newest step again.
    static std::unique_ptr<CJournaledMove> Resume(platform::IFile& image, std::unique_ptr<platform::IFile> journal,
                                                  const CJournalContents& contents, platform::CFileError& error);

    // Reads the next step's sectors into memory; afterRead(bytes) is called after each 64 sectors
    // read and may return false to drop the step unread, so that nothing of it is written. False on
    // an error.
    [[nodiscard]] bool ReadStep(const std::function<bool(std::uint64_t)>& afterRead, platform::CFileError& error);
    // Journals the step read and writes it into the image. False on an error.
    [[nodiscard]] bool WriteStep(platform::CFileError& error);
    [[nodiscard]] bool Step(platform::CFileError& error);  // ReadStep without a callback, then WriteStep
    bool StepRead() const { return pendingCount != 0; }
    // The step read (after WriteStep failed: the step whose writes may have begun): its first
    // sector and its bytes.
    std::uint32_t PendingFirst() const { return pendingFirst; }
    std::span<const std::uint8_t> PendingData() const { return {buffer.data(), std::size_t(pendingCount) * 2048}; }
    // The final blocks and length; the image flushed. False on an error.
    [[nodiscard]] bool Finish(platform::CFileError& error);

    bool Done() const { return done == plan.sectors; }
    std::uint32_t SectorsDone() const { return done; }
    const CMovePlan& Plan() const { return plan; }
    // Replaces this move's journal by one for a new plan (through a temporary file and a rename, so
    // that there is always one whole journal) and continues with that plan. False on an error.
    [[nodiscard]] bool Replan(const CMovePlan& newPlan, platform::CFileError& error);

private:
    CJournaledMove(platform::IFile& imageFile, std::string imagePath, const CMovePlan& movePlan)
        : image(imageFile), path(std::move(imagePath)), plan(movePlan)
    {
    }
    [[nodiscard]] bool ReadChunk(std::uint32_t first, std::uint32_t count, std::uint8_t* out, platform::CFileError& error);
    [[nodiscard]] bool WriteHeaderFile(std::unique_ptr<platform::IFile>& file, std::string_view at, std::uint64_t imageLength,
                         platform::CFileError& error);

    platform::IFile& image;
    std::string path;  // the image's
    CMovePlan plan;
    std::unique_ptr<platform::IFile> journal;
    std::uint32_t headerCrc = 0;
    std::uint64_t recordsAt = 0;
    std::uint32_t sequence = 0;
    std::uint32_t done = 0;
    std::uint32_t pendingFirst = 0, pendingCount = 0;
    std::vector<std::uint8_t> buffer;
};

// For the length of a save in place: the image's file replaced by one that gathers the writes and
// puts them through an undo journal in batches (old bytes journaled, one flush, then the writes).
class CJournaledSave {
public:
    CJournaledSave(host::IHost& hostRef, std::unique_ptr<platform::IFile>& imageFile, std::string_view imagePath);
    ~CJournaledSave();  // without Commit, as Commit
    CJournaledSave(const CJournaledSave&) = delete;
    CJournaledSave& operator=(const CJournaledSave&) = delete;

    // Creates the journal. False (told) when it cannot be: nothing may then be written.
    [[nodiscard]] bool Begin();
    // Writes what is pending, flushes the image and deletes the journal; the image file is the
    // plain one again. False (told) on an error: the journal then stays and the next open of the
    // image undoes the save.
    [[nodiscard]] bool Commit();

private:
    host::IHost& host;
    std::unique_ptr<platform::IFile>& slot;
    std::string path;
    class CFile;
    CFile* journaled = nullptr;  // owned by slot while begun
};

// How many sectors one step of an in-place move journals and writes (tests make it small).
inline std::uint32_t moveStepSectors = 16384;  // 32 MiB: few flushes, each of them costs a disk round trip

}  // namespace image
