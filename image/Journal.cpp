#include "image/Journal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace image {

namespace {

constexpr std::uint8_t kMagic[8] = {'Z', 'X', 'J', 'R', 'N', 'L', '\r', '\n'};
constexpr std::uint8_t kRecordMagic[4] = {'Z', 'X', 'R', 'C'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kRecordHeaderBytes = 28;
constexpr std::uint32_t kMaxPlanBytes = 40u << 20;  // a step's bytes as a final block, the header, a tail
constexpr std::uint32_t kMaxRecordBytes = 32u << 20;
constexpr std::uint32_t kMaxStepSectors = kMaxRecordBytes / 2048;
constexpr std::uint32_t kMaxBlocks = 16;
constexpr std::uint32_t kMaxPathBytes = 4096;
constexpr std::uint64_t kMaxOffset = std::uint64_t(1) << 40;
// How far a move may reach beyond the file: the longest header's difference, with room to spare.
constexpr std::uint64_t kMaxShift = 1u << 20;
constexpr std::size_t kSaveBatchBytes = 8u << 20;  // writes gathered before their old bytes are journaled
constexpr std::size_t kCheckChunk = 1u << 16;

constexpr std::uint32_t kSaveUndoneText = 61955;
constexpr std::uint32_t kConversionFinishedText = 61956;
constexpr std::uint32_t kUnrecoverableText = 61957;
constexpr std::uint32_t kConversionUndoneText = 61958;

// Tables for CRC-32 eight bytes at a time ("slicing by 8"): every moved byte passes through it.
using CCrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CCrcTables MakeCrcTables()
{
    CCrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}
constexpr CCrcTables kCrc = MakeCrcTables();

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t Get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint64_t Get64(const std::uint8_t* p)
{
    return std::uint64_t(Get32(p)) | std::uint64_t(Get32(p + 4)) << 32;
}

bool AllZero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Reads exactly data.size() bytes; a short read is an end-of-file error.
bool ReadExactly(platform::IFile& file, std::uint64_t at, std::span<std::uint8_t> data, platform::CFileError& error)
{
    std::size_t got = 0;
    if (!file.ReadAt(at, data, got, error))
        return false;
    if (got != data.size()) {
        error = {platform::FileErrorCause::EndOfFile, file.Path(), 0};
        return false;
    }
    return true;
}

// Reads the plan's fields from p (n bytes); false when it is no plan a journal of ours holds.
bool ParsePlan(const std::uint8_t* p, std::size_t n, CMovePlan& plan)
{
    std::size_t at = 0;
    auto need = [&](std::size_t k) { return n - at >= k; };
    if (!need(44))
        return false;
    plan.from = Get64(p);
    plan.to = Get64(p + 8);
    plan.sectors = Get32(p + 16);
    plan.sourceSectorSize = Get32(p + 20);
    plan.sourceUserOffset = Get32(p + 24);
    plan.stepSectors = Get32(p + 28);
    plan.finalLength = Get64(p + 32);
    const std::uint32_t blocks = Get32(p + 40);
    at = 44;
    const bool raw = plan.sourceSectorSize == 2352 && (plan.sourceUserOffset == 16 || plan.sourceUserOffset == 24);
    const bool cooked = plan.sourceSectorSize == 2048 && plan.sourceUserOffset == 0;
    if ((!raw && !cooked) || plan.stepSectors == 0 || plan.stepSectors > kMaxStepSectors || blocks > kMaxBlocks ||
        plan.from > kMaxOffset || plan.to > plan.from + kMaxShift || (raw && plan.to > plan.from))
        return false;
    const std::uint64_t movedEnd = plan.to + std::uint64_t(plan.sectors) * 2048;
    if (plan.finalLength > kMaxOffset || plan.finalLength < movedEnd)
        return false;
    plan.finalBlocks.clear();
    for (std::uint32_t b = 0; b < blocks; ++b) {
        if (!need(12))
            return false;
        const std::uint64_t offset = Get64(p + at);
        const std::uint32_t length = Get32(p + at + 8);
        at += 12;
        if (!need(length) || offset > kMaxOffset)
            return false;
        // The blocks are written after the move, which must not undo any of it.
        if (offset < movedEnd && offset + length > plan.to && plan.sectors != 0)
            return false;
        plan.finalBlocks.emplace_back(offset, std::vector<std::uint8_t>(p + at, p + at + length));
        at += length;
    }
    if (!need(4))
        return false;
    const std::uint32_t pathBytes = Get32(p + at);
    at += 4;
    if (pathBytes > kMaxPathBytes || !need(pathBytes))
        return false;
    plan.renameTo.assign(reinterpret_cast<const char*>(p + at), pathBytes);
    at += pathBytes;
    return at == n;
}

// The CRC of a record whose header is at h (24 bytes checked) and whose payload lies in the journal.
bool RecordCrcMatches(platform::IFile& journal, const std::uint8_t* h, std::uint64_t payloadAt, std::uint32_t length,
                      std::uint32_t headerCrc)
{
    std::uint32_t crc = Crc32({h, 24}, headerCrc);
    std::vector<std::uint8_t> chunk(std::min<std::size_t>(length, kCheckChunk));
    platform::CFileError error;
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kCheckChunk));
        if (!ReadExactly(journal, payloadAt + done, {chunk.data(), n}, error))
            return false;
        crc = Crc32({chunk.data(), n}, crc);
        done += n;
    }
    return crc == Get32(h + 24);
}

// One record's header read at at; false when there is none whole there.
bool ReadRecordHeader(platform::IFile& journal, std::uint64_t at, std::uint64_t length, std::uint8_t* h,
                      bool& empty)
{
    empty = true;
    if (at >= length)
        return false;
    std::size_t got = 0;
    platform::CFileError error;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kRecordHeaderBytes, length - at));
    if (!journal.ReadAt(at, {h, want}, got, error))
        return false;
    empty = AllZero({h, got});
    return got == kRecordHeaderBytes && std::memcmp(h, kRecordMagic, 4) == 0;
}

bool RestIsZero(platform::IFile& journal, std::uint64_t at, std::uint64_t length)
{
    std::vector<std::uint8_t> chunk(kCheckChunk);
    platform::CFileError error;
    while (at < length) {
        std::size_t got = 0;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length - at, kCheckChunk));
        if (!journal.ReadAt(at, {chunk.data(), n}, got, error) || got != n || !AllZero({chunk.data(), n}))
            return false;
        at += n;
    }
    return true;
}

bool SyncDirectory(std::string_view path)
{
    platform::CFileError ignored;  // matters only for a crash of the machine; the data is flushed either way
    return platform::FileSystem().SyncDirectoryOf(path, ignored);
}

}  // namespace

std::string JournalPath(std::string_view imagePath)
{
    return std::string(imagePath) + std::string(kJournalSuffix);
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc)
{
    crc = ~crc;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t lo = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                        std::uint32_t(p[3]) << 24);
        crc = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24] ^
              kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
    }
    for (; n > 0; --n, ++p)
        crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::pair<std::uint32_t, std::uint32_t> CMovePlan::StepAfter(std::uint32_t moved) const
{
    const std::uint32_t n = std::min(stepSectors, sectors - std::min(moved, sectors));
    return {HighFirst() ? sectors - moved - n : moved, n};
}

std::vector<std::uint8_t> JournalHeader(JournalKind kind, std::uint64_t imageLength, const CMovePlan* plan)
{
    std::vector<std::uint8_t> body;
    if (plan) {
        Put64(body, plan->from);
        Put64(body, plan->to);
        Put32(body, plan->sectors);
        Put32(body, plan->sourceSectorSize);
        Put32(body, plan->sourceUserOffset);
        Put32(body, plan->stepSectors);
        Put64(body, plan->finalLength);
        Put32(body, static_cast<std::uint32_t>(plan->finalBlocks.size()));
        for (const auto& [offset, bytes] : plan->finalBlocks) {
            Put64(body, offset);
            Put32(body, static_cast<std::uint32_t>(bytes.size()));
            body.insert(body.end(), bytes.begin(), bytes.end());
        }
        Put32(body, static_cast<std::uint32_t>(plan->renameTo.size()));
        body.insert(body.end(), plan->renameTo.begin(), plan->renameTo.end());
    }
    std::vector<std::uint8_t> out(kMagic, kMagic + 8);
    Put32(out, kVersion);
    Put32(out, static_cast<std::uint32_t>(kind));
    Put64(out, imageLength);
    Put32(out, static_cast<std::uint32_t>(body.size()));
    Put32(out, Crc32(body, Crc32(out)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> JournalRecord(std::uint32_t headerCrc, std::uint32_t sequence, std::uint64_t imageOffset,
                                        std::uint32_t done, std::span<const std::uint8_t> payload)
{
    std::vector<std::uint8_t> out(kRecordMagic, kRecordMagic + 4);
    Put32(out, sequence);
    Put64(out, imageOffset);
    Put32(out, static_cast<std::uint32_t>(payload.size()));
    Put32(out, done);
    Put32(out, Crc32(payload, Crc32(out, headerCrc)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

JournalState ReadJournal(platform::IFile& journal, CJournalContents& out)
{
    out = {};
    platform::CFileError error;
    std::uint64_t length = 0;
    if (!journal.GetLength(length, error))
        return JournalState::Damaged;
    std::uint8_t h[kHeaderBytes] = {};
    std::size_t got = 0;
    if (!journal.ReadAt(0, h, got, error))
        return JournalState::Damaged;
    // The header is flushed before the image is touched: a header that never became whole (a
    // beginning of ours, or nothing) means the image was not written.
    const bool magicSoFar = std::memcmp(h, kMagic, std::min<std::size_t>(got, 8)) == 0;
    if (got < kHeaderBytes)
        return magicSoFar || AllZero({h, got}) ? JournalState::Torn : JournalState::Damaged;
    if (!magicSoFar)
        return AllZero(h) ? JournalState::Torn : JournalState::Damaged;
    const std::uint32_t planBytes = Get32(h + 24);
    if (planBytes > kMaxPlanBytes || kHeaderBytes + planBytes > length)
        return JournalState::Torn;
    std::vector<std::uint8_t> plan(planBytes);
    if (!ReadExactly(journal, kHeaderBytes, plan, error))
        return JournalState::Damaged;
    out.headerCrc = Crc32(plan, Crc32({h, 28}));
    if (out.headerCrc != Get32(h + 28))
        return JournalState::Torn;
    const std::uint32_t kind = Get32(h + 12);
    if (Get32(h + 8) != kVersion || (kind != std::uint32_t(JournalKind::Undo) && kind != std::uint32_t(JournalKind::Move)))
        return JournalState::Damaged;
    out.kind = static_cast<JournalKind>(kind);
    out.imageLength = Get64(h + 16);
    out.recordsAt = kHeaderBytes + planBytes;
    if (out.imageLength > kMaxOffset)
        return JournalState::Damaged;

    std::uint8_t r[kRecordHeaderBytes];
    bool empty = false;
    if (out.kind == JournalKind::Undo) {
        if (planBytes != 0)
            return JournalState::Damaged;
        // Records were appended and flushed in order: only the last can be torn, and its writes
        // never began. Anything after a bad record is damage.
        for (std::uint64_t at = out.recordsAt; at < length;) {
            if (!ReadRecordHeader(journal, at, length, r, empty)) {
                // A torn tail: too short for a header, or never written (zeros to the end).
                if (length - at < kRecordHeaderBytes || RestIsZero(journal, at, length))
                    break;
                return JournalState::Damaged;
            }
            const std::uint32_t n = Get32(r + 16);
            const std::uint64_t end = at + kRecordHeaderBytes + n;
            if (end > length)
                break;  // torn: its payload never arrived whole
            if (n > kMaxRecordBytes)
                return JournalState::Damaged;
            if (!RecordCrcMatches(journal, r, at + kRecordHeaderBytes, n, out.headerCrc)) {
                if (end == length)
                    break;  // torn, as the last record
                return JournalState::Damaged;
            }
            const std::uint64_t offset = Get64(r + 8);
            // Old bytes exist only inside the image as it was; beyond it a write kept none.
            if (Get32(r + 4) != out.records.size() || offset > kMaxOffset || Get32(r + 20) != 0 ||
                (n != 0 && offset + n > out.imageLength))
                return JournalState::Damaged;
            out.records.push_back({Get32(r + 4), offset, n, 0, at + kRecordHeaderBytes});
            at = end;
        }
        return JournalState::Whole;
    }

    if (!ParsePlan(plan.data(), plan.size(), out.plan))
        return JournalState::Damaged;
    // Two slots, written in turn; the one being written at a crash may be torn, never both.
    const CMovePlan& p = out.plan;
    const std::uint64_t slotBytes = kRecordHeaderBytes + std::uint64_t(p.stepSectors) * 2048;
    int bad = 0;
    for (std::uint32_t slot = 0; slot < 2; ++slot) {
        const std::uint64_t at = out.recordsAt + slot * slotBytes;
        const bool whole = ReadRecordHeader(journal, at, length, r, empty);
        const std::uint32_t n = whole ? Get32(r + 16) : 0;
        const std::uint32_t sequence = whole ? Get32(r + 4) : 0;
        const std::uint64_t offset = whole ? Get64(r + 8) : 0;
        const std::uint32_t doneAfter = whole ? Get32(r + 20) : 0;
        bool valid = whole && n != 0 && n % 2048 == 0 && n / 2048 <= p.stepSectors && sequence % 2 == slot &&
                     doneAfter <= p.sectors && doneAfter >= n / 2048 && offset >= p.to &&
                     (offset - p.to) % 2048 == 0 && at + kRecordHeaderBytes + n <= length;
        if (valid) {
            const auto [first, count] = p.StepAfter(doneAfter - n / 2048);
            valid = count == n / 2048 && (offset - p.to) / 2048 == first;
        }
        valid = valid && RecordCrcMatches(journal, r, at + kRecordHeaderBytes, n, out.headerCrc);
        if (!valid) {
            bad += empty ? 0 : 1;
            continue;
        }
        if (out.records.empty() || sequence > out.records[0].sequence)
            out.records.assign(1, {sequence, offset, n, doneAfter, at + kRecordHeaderBytes});
    }
    return bad == 2 ? JournalState::Damaged : JournalState::Whole;
}

bool DiscardJournal(std::string_view imagePath, platform::CFileError& error)
{
    if (!platform::DeleteFile(JournalPath(imagePath), error))
        return false;
    (void)SyncDirectory(imagePath);
    return true;
}

// ---- moves ----------------------------------------------------------------------------------

bool CJournaledMove::WriteHeaderFile(std::unique_ptr<platform::IFile>& file, std::string_view at,
                                     std::uint64_t imageLength, platform::CFileError& error)
{
    file = platform::OpenFile(at, platform::OpenMode::Create, error);
    if (!file)
        return false;
    const auto header = JournalHeader(JournalKind::Move, imageLength, &plan);
    if (!file->WriteAt(0, header, error) || !file->Sync(error))
        return false;
    headerCrc = Get32(header.data() + 28);
    recordsAt = header.size();
    return true;
}

std::unique_ptr<CJournaledMove> CJournaledMove::Create(platform::IFile& image, std::string_view imagePath,
                                                       const CMovePlan& plan, platform::CFileError& error)
{
    std::unique_ptr<CJournaledMove> move(new CJournaledMove(image, std::string(imagePath), plan));
    std::uint64_t length = 0;
    if (!image.GetLength(length, error) || !move->WriteHeaderFile(move->journal, JournalPath(imagePath), length, error))
        return nullptr;
    (void)SyncDirectory(imagePath);
    return move;
}

std::unique_ptr<CJournaledMove> CJournaledMove::Resume(platform::IFile& image, std::unique_ptr<platform::IFile> journal,
                                                       const CJournalContents& contents, platform::CFileError& error)
{
    std::unique_ptr<CJournaledMove> move(new CJournaledMove(image, image.Path(), contents.plan));
    move->journal = std::move(journal);
    move->headerCrc = contents.headerCrc;
    move->recordsAt = contents.recordsAt;
    if (!contents.records.empty()) {
        const CJournalRecord& last = contents.records[0];
        std::vector<std::uint8_t> payload(last.length);
        if (!ReadExactly(*move->journal, last.payloadAt, payload, error))
            return nullptr;
        if (!image.WriteAt(last.imageOffset, payload, error) || !image.Sync(error))
            return nullptr;
        move->done = last.done;
        move->sequence = last.sequence + 1;
    }
    return move;
}

bool CJournaledMove::ReadChunk(std::uint32_t first, std::uint32_t count, std::uint8_t* out, platform::CFileError& error)
{
    const std::uint64_t at = plan.from + std::uint64_t(first) * plan.sourceSectorSize;
    if (plan.sourceSectorSize == 2048)
        return ReadExactly(image, at, {out, std::size_t(count) * 2048}, error);
    std::vector<std::uint8_t> raw(std::size_t(count) * plan.sourceSectorSize);
    if (!ReadExactly(image, at, raw, error))
        return false;
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(out + i * 2048, raw.data() + i * plan.sourceSectorSize + plan.sourceUserOffset, 2048);
    return true;
}

bool CJournaledMove::ReadStep(const std::function<bool(std::uint64_t)>& afterRead, platform::CFileError& error)
{
    const auto [first, count] = plan.StepAfter(done);
    buffer.resize(std::size_t(count) * 2048);
    pendingFirst = first;
    pendingCount = 0;
    constexpr std::uint32_t kChunk = 64;
    for (std::uint32_t at = 0; at < count; at += kChunk) {
        const std::uint32_t n = std::min(kChunk, count - at);
        if (!ReadChunk(first + at, n, buffer.data() + std::size_t(at) * 2048, error))
            return false;
        if (afterRead && !afterRead(std::uint64_t(n) * 2048))
            return true;  // dropped: nothing of this step is written
    }
    pendingCount = count;
    return true;
}

bool CJournaledMove::WriteStep(platform::CFileError& error)
{
    if (pendingCount == 0)
        return true;
    const std::uint64_t target = plan.to + std::uint64_t(pendingFirst) * 2048;
    const std::span<const std::uint8_t> payload(buffer.data(), std::size_t(pendingCount) * 2048);
    const std::uint64_t slot = recordsAt + (sequence % 2) * (kRecordHeaderBytes + std::uint64_t(plan.stepSectors) * 2048);
    // The record's header alone: the payload is written beside it rather than copied into it.
    std::vector<std::uint8_t> header(kRecordMagic, kRecordMagic + 4);
    Put32(header, sequence);
    Put64(header, target);
    Put32(header, static_cast<std::uint32_t>(payload.size()));
    Put32(header, done + pendingCount);
    Put32(header, Crc32(payload, Crc32(header, headerCrc)));
    if (!journal->WriteAt(slot, header, error) || !journal->WriteAt(slot + kRecordHeaderBytes, payload, error) ||
        !journal->Sync(error))
        return false;
    if (!image.WriteAt(target, payload, error) || !image.Sync(error))
        return false;
    done += pendingCount;
    ++sequence;
    pendingCount = 0;
    return true;
}

bool CJournaledMove::Step(platform::CFileError& error)
{
    return ReadStep({}, error) && WriteStep(error);
}

bool CJournaledMove::Finish(platform::CFileError& error)
{
    for (const auto& [offset, bytes] : plan.finalBlocks)
        if (!image.WriteAt(offset, bytes, error))
            return false;
    return image.SetLength(plan.finalLength, error) && image.Sync(error);
}

bool CJournaledMove::Replan(const CMovePlan& newPlan, platform::CFileError& error)
{
    const CMovePlan old = plan;
    plan = newPlan;
    const std::string finalPath = JournalPath(path);
    const std::string next = finalPath + ".new";
    std::unique_ptr<platform::IFile> file;
    std::uint64_t length = 0;
    if (!image.GetLength(length, error) || !WriteHeaderFile(file, next, length, error) ||
        !platform::RenameFile(next, finalPath, error)) {
        plan = old;
        return false;
    }
    (void)SyncDirectory(path);
    if (journal) {
        platform::CFileError ignored;
        (void)journal->Close(ignored);
    }
    journal = std::move(file);
    done = 0;
    sequence = 0;
    pendingCount = 0;
    return true;
}

// ---- recovery -------------------------------------------------------------------------------

bool RecoverInterruptedWrite(host::IHost& host, std::string_view imagePath)
{
    const std::string journalPath = JournalPath(imagePath);
    platform::CFileError error;
    auto journal = platform::OpenFile(journalPath, platform::OpenMode::ReadWrite, error);
    if (!journal && error.cause == platform::FileErrorCause::NotFound)
        return true;
    const std::string args[] = {std::string(imagePath), journalPath};
    auto refuse = [&](const platform::CFileError* cause) {
        if (cause)
            host.ReportFileError(*cause, host::Icon::Error);
        host.ShowMessage(kUnrecoverableText, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
        return false;
    };
    if (!journal)
        return refuse(&error);
    CJournalContents contents;
    switch (ReadJournal(*journal, contents)) {
    case JournalState::Torn:
        (void)journal->Close(error);
        journal.reset();
        if (!DiscardJournal(imagePath, error))
            return refuse(&error);
        return true;
    case JournalState::Damaged:
        return refuse(nullptr);
    case JournalState::Whole:
        break;
    }

    auto image = platform::OpenFile(imagePath, platform::OpenMode::ReadWriteExclusive, error);
    if (!image && error.cause == platform::FileErrorCause::NotFound) {
        // The image is gone, a conversion's rename done: the journal is left over from its end.
        journal.reset();
        if (!DiscardJournal(imagePath, error))
            return refuse(&error);
        return true;
    }
    if (!image)
        return refuse(&error);
    std::uint64_t length = 0;
    if (!image->GetLength(length, error))
        return refuse(&error);

    if (contents.kind == JournalKind::Undo) {
        if (length < contents.imageLength)
            return refuse(nullptr);  // not the image this journal was written for
        std::vector<std::uint8_t> bytes;
        for (auto r = contents.records.rbegin(); r != contents.records.rend(); ++r) {
            bytes.resize(r->length);
            if (!ReadExactly(*journal, r->payloadAt, bytes, error))
                return refuse(&error);
            if (!image->WriteAt(r->imageOffset, bytes, error))
                return refuse(&error);
        }
        if (!image->SetLength(contents.imageLength, error) || !image->Sync(error) || !image->Close(error))
            return refuse(&error);
        (void)journal->Close(error);
        journal.reset();
        if (!DiscardJournal(imagePath, error))
            return refuse(&error);
        host.ShowMessage(kSaveUndoneText, std::span(args, 1), host::Buttons::Ok, host::Icon::Information,
                         host::Answer::Ok);
        return true;
    }

    // A move: the sectors still to move must be in the file, and nothing it writes may reach
    // further beyond the file than a header's difference.
    const CMovePlan& plan = contents.plan;
    std::uint64_t reach = std::max({contents.imageLength, plan.finalLength, plan.to + std::uint64_t(plan.sectors) * 2048});
    for (const auto& [offset, bytes] : plan.finalBlocks)
        reach = std::max(reach, offset + bytes.size());
    if (reach > length + kMaxShift)
        return refuse(nullptr);
    const std::uint32_t done = contents.records.empty() ? 0 : contents.records[0].done;
    const std::uint32_t left = plan.sectors - done;
    const std::uint64_t sourceEnd =
        plan.from + std::uint64_t(plan.HighFirst() ? left : plan.sectors) * plan.sourceSectorSize;
    if (left != 0 && length < sourceEnd)
        return refuse(nullptr);
    auto move = CJournaledMove::Resume(*image, std::move(journal), contents, error);
    if (!move)
        return refuse(&error);
    while (!move->Done())
        if (!move->Step(error))
            return refuse(&error);
    if (!move->Finish(error) || !image->Close(error))
        return refuse(&error);
    move.reset();
    const bool renamed = !plan.renameTo.empty() && plan.renameTo != imagePath;
    if (renamed && !platform::RenameFile(imagePath, plan.renameTo, error))
        return refuse(&error);
    if (!DiscardJournal(imagePath, error))
        return refuse(&error);
    // A move that keeps the file's name is the move back of a conversion that was stopped.
    const std::string finished[] = {std::string(imagePath), plan.renameTo};
    host.ShowMessage(renamed ? kConversionFinishedText : kConversionUndoneText, std::span(finished, renamed ? 2 : 1),
                     host::Buttons::Ok, host::Icon::Information, host::Answer::Ok);
    // Under its new name the image is another type's: this open, by the old name, cannot go on.
    return !renamed;
}

// ---- saves ----------------------------------------------------------------------------------

// The image's file during a save: writes are gathered and go through the undo journal in batches.
class CJournaledSave::CFile final : public platform::IFile {
public:
    CFile(std::unique_ptr<platform::IFile> imageFile, std::unique_ptr<platform::IFile> journalFile,
          std::uint32_t crc, std::uint64_t end)
        : inner(std::move(imageFile)), journal(std::move(journalFile)), headerCrc(crc), journalEnd(end)
    {
    }

    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> data, std::size_t& bytesRead,
                platform::CFileError& error) override
    {
        const bool overlaps = std::any_of(pending.begin(), pending.end(), [&](const auto& w) {
            return w.first < offset + data.size() && offset < w.first + w.second.size();
        });
        bytesRead = 0;
        if (overlaps && !Flush(error))
            return false;
        return inner->ReadAt(offset, data, bytesRead, error);
    }
    bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data, platform::CFileError& error) override
    {
        for (std::size_t at = 0; at < data.size(); at += kMaxRecordBytes) {
            const auto part = data.subspan(at, std::min<std::size_t>(kMaxRecordBytes, data.size() - at));
            pending.emplace_back(offset + at, std::vector<std::uint8_t>(part.begin(), part.end()));
            pendingBytes += part.size();
        }
        return pendingBytes < kSaveBatchBytes || Flush(error);
    }
    bool SetLength(std::uint64_t length, platform::CFileError& error) override
    {
        return Flush(error) && inner->SetLength(length, error);
    }
    bool GetLength(std::uint64_t& length, platform::CFileError& error) override
    {
        return Flush(error) && inner->GetLength(length, error);
    }
    // A second object would write past the journal.
    std::unique_ptr<platform::IFile> Duplicate(platform::CFileError& error) override
    {
        error = {platform::FileErrorCause::SharingViolation, inner->Path(), 0};
        return nullptr;
    }
    bool Sync(platform::CFileError& error) override { return Flush(error) && inner->Sync(error); }
    bool Close(platform::CFileError& error) override { return Flush(error) && inner->Close(error); }
    const std::string& Path() const override { return inner->Path(); }

    // Journals the old bytes of every pending write (one flush), then makes the writes.
    bool Flush(platform::CFileError& error)
    {
        if (pending.empty())
            return true;
        auto writes = std::move(pending);
        pending.clear();
        pendingBytes = 0;
        std::vector<std::uint8_t> records;
        std::vector<std::uint8_t> old;
        for (const auto& [offset, bytes] : writes) {
            old.resize(bytes.size());
            std::size_t got = 0;
            if (!inner->ReadAt(offset, old, got, error))
                return false;
            const auto record = JournalRecord(headerCrc, sequence++, offset, 0, {old.data(), got});
            records.insert(records.end(), record.begin(), record.end());
        }
        if (!journal->WriteAt(journalEnd, records, error) || !journal->Sync(error))
            return false;
        journalEnd += records.size();
        for (const auto& [offset, bytes] : writes)
            if (!inner->WriteAt(offset, bytes, error))
                return false;
        return true;
    }

    std::unique_ptr<platform::IFile> inner;
    std::unique_ptr<platform::IFile> journal;

private:
    std::uint32_t headerCrc;
    std::uint64_t journalEnd;
    std::uint32_t sequence = 0;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> pending;
    std::size_t pendingBytes = 0;
};

CJournaledSave::CJournaledSave(host::IHost& hostRef, std::unique_ptr<platform::IFile>& imageFile,
                               std::string_view imagePath)
    : host(hostRef), slot(imageFile), path(imagePath)
{
}

CJournaledSave::~CJournaledSave()
{
    (void)Commit();
}

bool CJournaledSave::Begin()
{
    if (journaled || !slot)
        return journaled != nullptr;
    platform::CFileError error;
    std::uint64_t length = 0;
    if (!slot->GetLength(length, error)) {
        error.path = path;
        host.ReportFileError(error, host::Icon::Error);
        return false;
    }
    const std::string journalPath = JournalPath(path);
    auto journal = platform::OpenFile(journalPath, platform::OpenMode::Create, error);
    const auto header = JournalHeader(JournalKind::Undo, length, nullptr);
    if (!journal || !journal->WriteAt(0, header, error) || !journal->Sync(error)) {
        host.ReportFileError(error, host::Icon::Error);
        if (journal) {
            journal.reset();
            (void)platform::DeleteFile(journalPath, error);
        }
        return false;
    }
    (void)SyncDirectory(path);
    auto file = std::make_unique<CFile>(std::move(slot), std::move(journal), Get32(header.data() + 28), header.size());
    journaled = file.get();
    slot = std::move(file);
    return true;
}

bool CJournaledSave::Commit()
{
    if (!journaled)
        return true;
    CFile* file = journaled;
    journaled = nullptr;
    platform::CFileError error;
    const bool written = file->Flush(error) && file->inner->Sync(error);
    std::unique_ptr<platform::IFile> journal = std::move(file->journal);
    auto plain = std::move(file->inner);
    slot = std::move(plain);  // destroys the wrapper
    if (!written) {
        if (error.path.empty())
            error.path = path;
        host.ReportFileError(error, host::Icon::Error);
        return false;
    }
    (void)journal->Close(error);
    journal.reset();
    if (!DiscardJournal(path, error)) {
        host.ReportFileError(error, host::Icon::Error);
        return false;
    }
    return true;
}

}  // namespace image
