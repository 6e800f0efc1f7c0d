// Moving a volume from one container into another, into a new file or within the source's own file.

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Bytes.h"
#include "core/JobGate.h"
#include "image/Journal.h"
#include "image/CopyRange.h"
#include "image/TransferBuffer.h"
#include "image/Zintra.h"

namespace image {

namespace {

// Bytes the kernel copies between two looks at the gate and two progress reports: about a
// hundredth of the volume, so that the bar moves by whole percents and a cancel lands soon, but
// at least what one buffer pass moves and at most 4 MiB.
constexpr std::uint32_t kMaxRangeStepBytes = 4 << 20;

std::uint32_t RangeStepBytes(std::uint32_t volumeBytes)
{
    const std::uint32_t least = CZintra::kTransferSectors * kSectorBytes;
    const std::uint32_t hundredth = volumeBytes / 100 / kSectorBytes * kSectorBytes;
    return std::clamp(hundredth, least, kMaxRangeStepBytes);
}
constexpr std::uint32_t kRawInPlaceText = 61950;     // raw sectors cannot move towards a longer header
constexpr std::uint32_t kConvertTooLargeText = 61951;
constexpr std::uint32_t kIncompleteSourceText = 61952;

constexpr std::uint32_t kMaxDescriptors = 64;        // sectors 16.. looked at for volume descriptors
constexpr std::size_t kMaxDirectories = 1u << 20;    // directory extents walked at most

namespace Record = DirectoryRecord;
namespace Descriptor = VolumeDescriptor;

// The volume's sectors as the source stores them, read for the walk below; no sector beyond the file.
struct CVolumeReader {
    platform::IFile& file;
    CVolumeGeometry geometry;
    std::uint64_t length;

    bool Read(std::uint64_t sector, std::uint8_t* out) const
    {
        if (sector < kFirstVolumeSector)
            return false;
        const std::uint64_t at = geometry.DataOffset(sector);
        std::size_t got = 0;
        platform::CFileError error;
        return at + kSectorBytes <= length && file.ReadAt(at, {out, kSectorBytes}, got, error) && got == kSectorBytes;
    }
};

// One past the last sector that the volume's descriptors, path tables and directory trees (primary
// and supplementary) name, however far beyond the volume size the descriptor records. Each
// directory extent is read once, so a directory graph that is no tree ends; what cannot be read or
// makes no sense is left out, as a reader would leave it.
std::uint64_t NamedVolumeEnd(const CVolumeReader& volume)
{
    std::uint64_t end = 0;
    auto reach = [&end](std::uint64_t extent, std::uint64_t bytes) {
        if (extent != 0)
            end = std::max(end, extent + SectorsFor(bytes));
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending;  // directory extent, length
    std::unordered_set<std::uint32_t> visited;
    std::uint8_t d[kSectorBytes];
    for (std::uint32_t s = kFirstVolumeSector; s < kFirstVolumeSector + kMaxDescriptors; ++s) {
        if (!volume.Read(s, d) ||
            std::memcmp(d + Descriptor::kStandardId, Descriptor::kStandardIdentifier.data(), 5) != 0 ||
            d[Descriptor::kType] == Descriptor::kTerminator)
            break;
        if (d[Descriptor::kType] != Descriptor::kPrimary && d[Descriptor::kType] != Descriptor::kSupplementary)
            continue;
        const std::uint32_t tableBytes = core::GetLe32(core::At<4>(d + Descriptor::kPathTableSize));
        for (std::size_t at : {Descriptor::kPathTableL, Descriptor::kOptionalPathTableL})
            reach(core::GetLe32(core::At<4>(d + at)), tableBytes);
        for (std::size_t at : {Descriptor::kPathTableM, Descriptor::kOptionalPathTableM})
            reach(core::GetBe32(core::At<4>(d + at)), tableBytes);
        const std::uint32_t root = Record::Extent(d + Descriptor::kRootRecord);
        const std::uint32_t rootBytes = Record::DataLength(d + Descriptor::kRootRecord);
        reach(root, rootBytes);
        if (root != 0 && visited.insert(root).second)
            pending.emplace_back(root, rootBytes);
    }
    while (!pending.empty()) {
        const auto [extent, bytes] = pending.back();
        pending.pop_back();
        for (std::uint32_t i = 0; i < SectorsFor(bytes) && volume.Read(std::uint64_t(extent) + i, d); ++i) {
            // A record that makes no sense ends its sector.
            (void)Record::ForEachIn(d, [&](const std::uint8_t* r) {
                if (Record::IsDotRecord(r))
                    return;
                const std::uint32_t childExtent = Record::Extent(r);
                const std::uint32_t childBytes = Record::DataLength(r);
                reach(childExtent, childBytes);
                if (Record::IsDirectory(r) && childExtent != 0 && visited.size() < kMaxDirectories &&
                    visited.insert(childExtent).second)
                    pending.emplace_back(childExtent, childBytes);
            });
        }
    }
    return end;
}

// An image file that only keeps what is written to it, for taking a container's header as bytes.
class CCapturedWrites final : public platform::IFile {
public:
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> blocks;

    bool ReadAt(std::uint64_t, std::span<std::uint8_t>, std::size_t& bytesRead, platform::CFileError&) override
    {
        bytesRead = 0;
        return true;
    }
    bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data, platform::CFileError&) override
    {
        blocks.emplace_back(offset, std::vector<std::uint8_t>(data.begin(), data.end()));
        return true;
    }
    bool SetLength(std::uint64_t, platform::CFileError&) override { return true; }
    bool GetLength(std::uint64_t& length, platform::CFileError&) override
    {
        length = 0;
        return true;
    }
    std::unique_ptr<platform::IFile> Duplicate(platform::CFileError&) override { return nullptr; }
    bool Close(platform::CFileError&) override { return true; }
    const std::string& Path() const override { return path; }

private:
    std::string path;
};

// The bytes [from, to) of file (none when empty).
bool ReadRange(platform::IFile& file, std::uint64_t from, std::uint64_t to, std::vector<std::uint8_t>& out,
               platform::CFileError& error)
{
    out.assign(static_cast<std::size_t>(to > from ? to - from : 0), 0);
    std::size_t got = 0;
    if (out.empty())
        return true;
    if (!file.ReadAt(from, out, got, error))
        return false;
    if (got != out.size()) {
        error = {platform::FileErrorCause::EndOfFile, {}, 0};
        return false;
    }
    return true;
}

}  // namespace

// In place the volume moves through a journal beside the file (Journal.h), so that a crash at any
// point leaves a move that the next open finishes. When this engine's imagePath differs from the
// source's, the journal names it as the file's name once converted, and stays for the caller to
// rename the file and then discard it (DiscardJournal); otherwise it is discarded here. A stop in
// the middle moves the sectors back through a journal of its own.
bool CZintra::ConvertFrom(CZintra& source, bool inPlace, host::IProgressSink* progressSink)
{
    assert(source.imageFile && imageFile);
    progress = progressSink;
    if (!TakeTransferBuffer()) {
        ReportImageError({platform::FileErrorCause::Generic, imagePath, ENOMEM});
        return false;
    }

    // Raw sectors shrink from 2352 to 2048 bytes on the way. Towards a shorter header the writes stay
    // behind the reads; towards a longer one they start ahead and the reads only catch up after a few
    // hundred sectors, so either direction would overwrite sectors not yet read.
    if (inPlace && source.sectorSize != kSectorBytes && dataStart > source.dataStart) {
        host.ShowMessage(kRawInPlaceText, host::Buttons::Ok, host::Icon::Error);
        return false;
    }
    platform::IFile& file = *source.imageFile;
    auto sourceError = [&](platform::CFileError error) {
        if (error.path.empty() || error.path == file.Path())
            error.path = source.imagePath;
        host.ReportFileError(error, host::Icon::Error);
        return false;
    };
    // This container keeps its length in 32 bits as well; a longer header may push it past them.
    if (std::uint64_t(dataStart) + source.dataSize > UINT32_MAX) {
        host.ShowMessage(kConvertTooLargeText, host::Buttons::Ok, host::Icon::Error);
        return false;
    }
    // A cut-off image would otherwise convert into a volume padded with zeros.
    std::uint64_t length = 0;
    if (platform::CFileError error; !file.GetLength(length, error))
        return sourceError(error);
    if (length < source.dataStart + source.StoredVolumeBytes()) {
        const std::string args[] = {source.imagePath};
        host.ShowMessage(kIncompleteSourceText, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
        return false;
    }
    // Readers show files whose sectors lie beyond the volume size the descriptor records: they
    // move as well, as far as the file holds them.
    const std::uint64_t storedSectors = (length - source.dataStart) / source.sectorSize;
    const std::uint64_t named = NamedVolumeEnd({file, source.Geometry(), length});
    const std::uint64_t sectors = std::min(
        std::max<std::uint64_t>(source.dataSize / kSectorBytes, named > kFirstVolumeSector ? named - kFirstVolumeSector : 0),
        storedSectors);
    if (std::uint64_t(dataStart) + sectors * kSectorBytes > UINT32_MAX ||
        source.dataStart + sectors * source.sectorSize > UINT32_MAX) {
        host.ShowMessage(kConvertTooLargeText, host::Buttons::Ok, host::Icon::Error);
        return false;
    }
    source.dataSize = static_cast<std::uint32_t>(sectors * kSectorBytes);

    if (!inPlace) {
        if (!source.BeginTransfer(nullptr, true) || !BeginTransfer(&source, true))
            return false;
        SendTotal(transferLeft);
        // Cooked sectors go from file to file inside the kernel while it can (CopyRange.h), a few
        // MiB between two looks at the gate; what it leaves, and raw sectors, through the buffer.
        if (source.sectorSize == kSectorBytes && sectorSize == kSectorBytes) {
            ReserveRange(*imageFile, transferPos, source.transferLeft);
            const std::uint32_t stepBytes = RangeStepBytes(source.transferLeft);
            while (source.transferLeft != 0) {
                const std::uint32_t step = std::min(stepBytes, source.transferLeft);
                const auto copied = static_cast<std::uint32_t>(
                    CopyRange(file, source.transferPos, *imageFile, transferPos, step) / kSectorBytes * kSectorBytes);
                source.transferPos += copied;
                source.transferLeft -= copied;
                transferPos += copied;
                if ((gate && !gate->Checkpoint()) || Aborted() || source.Aborted())
                    return false;
                if (copied != 0)
                    SendDone(copied);
                if (copied != step)
                    break;
            }
        }
        for (;;) {
            const std::uint32_t expected = std::min(kTransferSectors, source.transferLeft / source.sectorSize);
            const std::uint32_t n = source.ReadSectors(kTransferSectors);
            if (n == 0)
                break;
            if ((gate && !gate->Checkpoint()) || Aborted() || source.Aborted())
                return false;
            // A short read means the source shrank under us; what was read would land out of place.
            if (n != expected)
                break;
            if (WriteSectors(n) == 0) {
                Abort();
                return false;
            }
            SendDone(std::uint64_t(n) * kSectorBytes);
        }
        if (source.Aborted() || Aborted())
            return false;
        if (source.transferLeft != 0) {
            const std::string args[] = {source.imagePath};
            host.ShowMessage(kIncompleteSourceText, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
            return false;
        }
        return WriteHeader() && FinishTransfer();
    }

    // In place. The header this container gets, as bytes for the journal.
    if (!BeginTransfer(&source, true))
        return false;
    CMovePlan plan;
    {
        auto captured = std::make_unique<CCapturedWrites>();
        CCapturedWrites* blocks = captured.get();
        std::unique_ptr<platform::IFile> own = std::move(imageFile);
        imageFile = std::move(captured);
        const bool headerMade = WriteHeader();
        plan.finalBlocks = std::move(blocks->blocks);
        imageFile = std::move(own);
        if (!headerMade)
            return false;
    }
    const bool sameGeometry = source.dataStart == dataStart && source.sectorSize == sectorSize &&
                              source.userDataOffset == userDataOffset;
    plan.from = source.dataStart;
    plan.to = dataStart;
    plan.sectors = sameGeometry ? 0 : static_cast<std::uint32_t>(sectors);
    plan.sourceSectorSize = source.sectorSize;
    plan.sourceUserOffset = source.userDataOffset;
    plan.stepSectors = std::max<std::uint32_t>(1, moveStepSectors);
    plan.finalLength = std::uint64_t(dataStart) + dataSize;
    if (imagePath != source.imagePath)
        plan.renameTo = imagePath;

    // Raw sectors lose their framing on the way, so a raw image moved in place cannot be moved back:
    // once its move has begun, only finishing keeps the volume whole, and aborts wait.
    const bool rawInPlace = source.sectorSize != kSectorBytes;
    // What a move back puts where the move wrote besides the volume's own places: the old header
    // (moving forward the volume overwrites its end) and, moving towards the end, what followed the
    // volume; then the old length.
    std::vector<std::uint8_t> oldHeader, oldTail;
    const std::uint64_t volumeEnd = source.dataStart + sectors * kSectorBytes;
    if (platform::CFileError error;
        !rawInPlace && (!ReadRange(file, 0, source.dataStart, oldHeader, error) ||
                        !ReadRange(file, volumeEnd, std::min(length, dataStart + sectors * kSectorBytes), oldTail, error)))
        return sourceError(error);

    platform::CFileError error;
    auto move = CJournaledMove::Create(file, source.imagePath, plan, error);
    if (!move) {
        sourceError(error);
        (void)DiscardJournal(source.imagePath, error);
        return false;
    }
    SendTotal(dataSize);
    if (plan.sectors == 0)
        SendDone(dataSize);

    // Moves back what has moved, the step whose writes failed included, and the old header, tail
    // and length. A failure here leaves the journal, and the next open finishes the move back.
    auto putBack = [&](bool failedStep) {
        if (rawInPlace)
            return false;  // the journal stays: the next open finishes the move
        const std::uint32_t done = move->SectorsDone();
        const std::uint32_t first = plan.HighFirst() ? plan.sectors - done : 0;
        CMovePlan back;
        back.from = plan.to + std::uint64_t(first) * kSectorBytes;
        back.to = plan.from + std::uint64_t(first) * kSectorBytes;
        back.sectors = done;
        back.stepSectors = plan.stepSectors;
        back.finalLength = length;
        back.finalBlocks.emplace_back(0, oldHeader);
        if (!oldTail.empty())
            back.finalBlocks.emplace_back(volumeEnd, oldTail);
        if (failedStep) {
            const auto data = move->PendingData();
            back.finalBlocks.emplace_back(plan.from + std::uint64_t(move->PendingFirst()) * kSectorBytes,
                                          std::vector<std::uint8_t>(data.begin(), data.end()));
        }
        platform::CFileError backError;
        if (!move->Replan(back, backError))
            return sourceError(backError);
        while (!move->Done())
            if (!move->Step(backError))
                return sourceError(backError);
        if (!move->Finish(backError))
            return sourceError(backError);
        if (!DiscardJournal(source.imagePath, backError))
            return sourceError(backError);
        return false;
    };

    bool stopped = false;
    auto afterRead = [&](std::uint64_t bytes) {
        const bool goOn = gate ? gate->Checkpoint() : true;
        if (!rawInPlace && (!goOn || Aborted() || source.Aborted())) {
            stopped = true;
            return false;
        }
        SendDone(bytes);
        return true;
    };
    while (!move->Done()) {
        if (!move->ReadStep(afterRead, error)) {
            sourceError(error);
            return putBack(false);
        }
        if (stopped)
            return putBack(false);
        if (!move->WriteStep(error)) {
            sourceError(error);
            return putBack(true);
        }
    }
    if (!move->Finish(error)) {
        sourceError(error);
        return putBack(false);
    }
    if (plan.renameTo.empty() && !DiscardJournal(source.imagePath, error))
        return sourceError(error);
    return true;
}

}  // namespace image
