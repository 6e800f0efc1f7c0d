// Moving a volume from one container into another, into a new file or within the source's own file.

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <string>

#include "core/JobGate.h"
#include "image/TransferBuffer.h"
#include "image/Zintra.h"

namespace image {

namespace {

constexpr std::uint32_t kRawInPlaceText = 61950;     // raw sectors cannot move towards a longer header
constexpr std::uint32_t kConvertTooLargeText = 61951;
constexpr std::uint32_t kIncompleteSourceText = 61952;

}  // namespace

bool CZintra::ConvertFrom(CZintra& source, bool inPlace, host::IProgressSink* progressSink, core::CJobGate* gate)
{
    assert(source.imageFile && imageFile);
    progress = progressSink;
    transfer = AcquireTransferBuffer();
    if (!transfer) {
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
    // A cut-off image would otherwise convert into a volume padded with zeros (a backward transfer
    // even extends the source to the length it claims).
    {
        std::uint64_t length = 0;
        platform::CFileError error;
        if (!source.imageFile->GetLength(length, error)) {
            error.path = source.imagePath;
            host.ReportFileError(error, host::Icon::Error);
            return false;
        }
        if (length < source.dataStart + source.StoredVolumeBytes()) {
            const std::string args[] = {source.imagePath};
            host.ShowMessage(kIncompleteSourceText, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
            return false;
        }
    }

    const bool forward = !(inPlace && source.dataStart < dataStart);
    if (!source.BeginTransfer(nullptr, forward) || !BeginTransfer(&source, forward))
        return false;
    SendTotal(transferLeft);

    const bool alreadyInPlace = inPlace && source.dataStart == dataStart && source.sectorSize == sectorSize &&
                                source.userDataOffset == userDataOffset;
    if (alreadyInPlace) {
        SendDone(transferLeft);
    } else {
        for (;;) {
            const std::uint32_t expected = std::min(kTransferSectors, source.transferLeft / source.sectorSize);
            const std::uint32_t n = source.ReadSectors(kTransferSectors);
            if (n == 0)
                break;
            if (gate && !gate->Checkpoint())
                return false;
            if (Aborted() || source.Aborted())
                return false;
            // A short read means the source shrank under us; what was read would land out of place.
            if (n != expected)
                break;
            (void)WriteSectors(n);
            SendDone(std::uint64_t(n) * kSectorBytes);
        }
        if (source.Aborted() || Aborted())
            return false;
        if (source.transferLeft != 0) {
            const std::string args[] = {source.imagePath};
            host.ShowMessage(kIncompleteSourceText, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
            return false;
        }
    }
    return WriteHeader() && FinishTransfer();
}

}  // namespace image
