// Moving a volume from one container into another, into a new file or within the source's own file.

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "core/JobGate.h"
#include "image/TransferBuffer.h"
#include "image/Zintra.h"

namespace image {

namespace {

constexpr std::uint32_t kRawInPlaceText = 61950;     // raw sectors cannot move towards a longer header
constexpr std::uint32_t kConvertTooLargeText = 61951;
constexpr std::uint32_t kIncompleteSourceText = 61952;

// Bytes of a file kept aside, with its length, to be written back.
struct CSourceBackup {
    std::uint64_t length = 0;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> ranges;

    // Keeps the bytes [from, to) (nothing when empty), read through buffer.
    bool Keep(platform::IFile& file, std::uint64_t from, std::uint64_t to, std::uint8_t* buffer,
              platform::CFileError& error)
    {
        if (from >= to)
            return true;
        std::vector<std::uint8_t> bytes;
        for (std::uint64_t at = from; at < to;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, kTransferBytes));
            std::size_t got = 0;
            if (!file.ReadAt(at, {buffer, n}, got, error))
                return false;
            if (got != n) {
                error = {platform::FileErrorCause::EndOfFile, {}, 0};
                return false;
            }
            bytes.insert(bytes.end(), buffer, buffer + n);
            at += n;
        }
        ranges.emplace_back(from, std::move(bytes));
        return true;
    }
    // Gives the file its kept length and bytes again.
    bool Restore(platform::IFile& file, platform::CFileError& error) const
    {
        if (!file.SetLength(length, error))
            return false;
        for (const auto& [at, bytes] : ranges)
            if (!file.WriteAt(at, bytes, error))
                return false;
        return true;
    }
};

// Moves bytes (whole transfer chunks but the last) within file from `from` to `to`, in the order
// that never overwrites bytes not yet moved: from the end when moving towards the end.
bool MoveWithin(platform::IFile& file, std::uint64_t from, std::uint64_t to, std::uint64_t bytes, std::uint8_t* buffer,
                platform::CFileError& error)
{
    const std::uint64_t chunk = CZintra::kTransferSectors * std::uint64_t(kSectorBytes);
    for (std::uint64_t done = 0; done < bytes;) {
        const std::uint64_t n = std::min(bytes - done, chunk);
        const std::uint64_t offset = to < from ? done : bytes - done - n;
        std::size_t got = 0;
        if (!file.ReadAt(from + offset, {buffer, static_cast<std::size_t>(n)}, got, error))
            return false;
        if (got != n) {
            error = {platform::FileErrorCause::EndOfFile, {}, 0};
            return false;
        }
        if (!file.WriteAt(to + offset, {buffer, static_cast<std::size_t>(n)}, error))
            return false;
        done += n;
    }
    return true;
}

}  // namespace

bool CZintra::ConvertFrom(CZintra& source, bool inPlace, host::IProgressSink* progressSink, core::CJobGate* gate)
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
    // This container keeps its length in 32 bits as well; a longer header may push it past them.
    if (std::uint64_t(dataStart) + source.dataSize > UINT32_MAX) {
        host.ShowMessage(kConvertTooLargeText, host::Buttons::Ok, host::Icon::Error);
        return false;
    }
    platform::IFile& file = *source.imageFile;
    auto sourceError = [&](platform::CFileError error) {
        error.path = source.imagePath;
        host.ReportFileError(error, host::Icon::Error);
        return false;
    };
    // A cut-off image would otherwise convert into a volume padded with zeros (a backward transfer
    // even extends the source to the length it claims).
    std::uint64_t length = 0;
    if (platform::CFileError error; !file.GetLength(length, error))
        return sourceError(error);
    const std::uint64_t stored = source.StoredVolumeBytes();
    if (length < source.dataStart + stored) {
        const std::string args[] = {source.imagePath};
        host.ShowMessage(kIncompleteSourceText, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
        return false;
    }

    const bool forward = !(inPlace && source.dataStart < dataStart);
    // Raw sectors lose their framing on the way, so a raw image moved in place cannot be moved back:
    // once its first sectors have moved, only finishing keeps the volume whole, and aborts wait.
    const bool rawInPlace = inPlace && source.sectorSize != kSectorBytes;
    // A cooked image moved in place is put back as it was when the conversion stops halfway: the
    // moved sectors go back, and what the move overwrites besides them (the old header, and moving
    // backward, whatever followed the volume) is kept here.
    CSourceBackup backup;
    if (inPlace && !rawInPlace) {
        backup.length = length;
        if (platform::CFileError error;
            !backup.Keep(file, 0, source.dataStart, transfer, error) ||
            (!forward && !backup.Keep(file, source.dataStart + stored, std::min<std::uint64_t>(length, dataStart + stored),
                                      transfer, error)))
            return sourceError(error);
    }
    // Sectors [movedFirst, movedFirst + moved) of the volume have reached this container's places;
    // failedCount more from failedFirst were being written when a write failed, and are in the buffer.
    std::uint32_t moved = 0, movedFirst = 0, failedFirst = 0, failedCount = 0;
    auto putBack = [&] {
        if (!inPlace || rawInPlace)
            return false;
        platform::CFileError error;
        const std::uint64_t from = dataStart + std::uint64_t(movedFirst) * kSectorBytes;
        const std::uint64_t to = source.dataStart + std::uint64_t(movedFirst) * kSectorBytes;
        if ((failedCount != 0 &&
             !file.WriteAt(source.dataStart + std::uint64_t(failedFirst) * kSectorBytes,
                           {transfer, std::size_t(failedCount) * kSectorBytes}, error)) ||
            !MoveWithin(file, from, to, std::uint64_t(moved) * kSectorBytes, transfer, error) ||
            !backup.Restore(file, error))
            return sourceError(error);
        return false;
    };

    if (!source.BeginTransfer(nullptr, forward) || !BeginTransfer(&source, forward))
        return putBack();
    SendTotal(transferLeft);

    const bool alreadyInPlace = inPlace && source.dataStart == dataStart && source.sectorSize == sectorSize &&
                                source.userDataOffset == userDataOffset;
    if (alreadyInPlace) {
        SendDone(transferLeft);
        return (WriteHeader() && FinishTransfer()) || putBack();
    }

    const std::uint32_t volumeSectors = source.dataSize / kSectorBytes;
    for (;;) {
        const std::uint32_t expected = std::min(kTransferSectors, source.transferLeft / source.sectorSize);
        const std::uint32_t n = source.ReadSectors(kTransferSectors);
        if (n == 0)
            break;
        const bool mustFinish = rawInPlace && moved > 0;
        if (gate && !gate->Checkpoint() && !mustFinish)
            return putBack();
        if ((Aborted() || source.Aborted()) && !mustFinish)
            return putBack();
        // A short read means the source shrank under us; what was read would land out of place.
        if (n != expected)
            break;
        const std::uint32_t first = forward ? moved : volumeSectors - moved - n;
        const bool wasAborted = Aborted();
        const std::uint32_t written = WriteSectors(n);
        // A failed write sets this engine's abort flag (and, forward, returns 0).
        if (forward ? written == 0 : !wasAborted && Aborted()) {
            Abort();
            failedFirst = first;
            failedCount = n;
            return putBack();
        }
        movedFirst = forward ? 0 : first;
        moved += n;
        SendDone(std::uint64_t(n) * kSectorBytes);
    }
    if ((source.Aborted() || Aborted()) && !rawInPlace)
        return putBack();
    if (source.transferLeft != 0) {
        // Unless a failed read (told already) ended it, the source shrank or was cut short.
        if (!source.Aborted()) {
            const std::string args[] = {source.imagePath};
            host.ShowMessage(kIncompleteSourceText, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
        }
        return putBack();
    }
    return (WriteHeader() && FinishTransfer()) || putBack();
}

}  // namespace image
