// Recognising an existing image and moving its volume sector by sector between engines.

#include <algorithm>
#include <cstring>

#include "core/Bytes.h"
#include "core/NameText.h"
#include "image/TransferBuffer.h"
#include "image/Zintra.h"

namespace image {

namespace {

namespace Descriptor = VolumeDescriptor;

// Four 2048-byte sectors: the primary descriptor and up to three that follow it.
constexpr std::size_t kRecognizeBytes = 8192;

// Whether d starts a volume descriptor of version 1 (a zero byte after it) of type, or of any
// type when type is 0.
bool IsDescriptor(const std::uint8_t* d, std::uint8_t type)
{
    return (type == 0 || d[Descriptor::kType] == type) &&
           std::memcmp(d + Descriptor::kStandardId, Descriptor::kStandardIdentifier.data(), 5) == 0 &&
           d[Descriptor::kVersion] == Descriptor::kDescriptorVersion && d[Descriptor::kFlags] == 0;
}

}  // namespace

// Fields are assigned only after both checks have passed, so a rejected descriptor leaves the
// engine's previous values alone.
bool CZintra::TakeVolumeDescriptor(const std::uint8_t* d)
{
    if (!IsDescriptor(d, Descriptor::kPrimary))
        return false;
    const std::uint32_t totalSectors = core::GetLe32(core::At<4>(d + Descriptor::kVolumeSpaceSize));
    // The containers keep the volume's length in 32 bits; a larger or empty volume is not one of theirs.
    const std::uint64_t bytes = totalSectors >= kFirstVolumeSector
                                    ? std::uint64_t(totalSectors - kFirstVolumeSector) * kSectorBytes
                                    : 0;
    // The product is formed in 64 bits so that an overflow shows here. The most that passes is
    // 2097151 sectors after kFirstVolumeSector, or 4294965248 bytes.
    if (bytes > UINT32_MAX)
        return false;
    const std::uint8_t* label = d + Descriptor::kVolumeId;
    std::size_t n = 0;
    // The label may fill its whole field without a terminator, so the width bounds the scan;
    // trailing blanks are padding and are trimmed afterwards.
    while (n < Descriptor::kIdentifierField && label[n] != 0)
        ++n;
    while (n > 0 && core::IsBlank(static_cast<char>(label[n - 1])))
        --n;
    volumeLabel.assign(reinterpret_cast<const char*>(label), n);
    dataSize = static_cast<std::uint32_t>(bytes);
    pathTableSize = core::GetLe32(core::At<4>(d + Descriptor::kPathTableSize));
    firstDirSector = DirectoryRecord::Extent(d + Descriptor::kRootRecord);
    return true;
}

bool CZintra::Recognize()
{
    std::uint8_t* b = AcquireTransferBuffer();
    if (!b || !imageFile)
        return false;
    std::size_t n = 0;
    platform::CFileError error;
    if (!imageFile->ReadAt(dataStart, {b, kRecognizeBytes}, n, error))
        return false;
    // A short read is accepted. Clearing the rest keeps bytes from an earlier use of the shared
    // buffer from passing as descriptors.
    std::memset(b + n, 0, kRecognizeBytes - n);
    // The stored volume's end must fit in 32 bits because BeginTransfer puts it in transferPos.
    // When only this second test fails, the descriptor's fields have already been taken over.
    if (!TakeVolumeDescriptor(b) || std::uint64_t(dataStart) + StoredVolumeBytes() > UINT32_MAX)
        return false;
    FindJolietRoot(b, kSectorBytes, kRecognizeBytes);
    return true;
}

// The descriptor at offset 0 is skipped as the primary one, and stride is the distance between
// descriptor starts. A jolietRoot of 0 means none was found; it is reset first so that an earlier
// volume's root does not linger.
void CZintra::FindJolietRoot(const std::uint8_t* d, std::size_t stride, std::size_t bytes)
{
    jolietRoot = 0;
    for (std::size_t at = stride; at + kSectorBytes <= bytes; at += stride) {
        const std::uint8_t* s = d + at;
        if (s[Descriptor::kType] == Descriptor::kTerminator || !IsDescriptor(s, 0))
            return;  // the end of the set, or no descriptor
        // A supplementary descriptor is Joliet when its escape sequence names UCS-2 level 1, 2 or 3.
        const std::uint8_t* escapes = s + Descriptor::kEscapes;
        if (s[Descriptor::kType] == Descriptor::kSupplementary && escapes[0] == '%' && escapes[1] == '/' &&
            (escapes[2] == '@' || escapes[2] == 'C' || escapes[2] == 'E')) {
            jolietRoot = DirectoryRecord::Extent(s + Descriptor::kRootRecord);
            return;
        }
    }
}

// Call this before ReadSectors or WriteSectors, which advance the position and the remaining count
// set here. Going backward lets data move to a higher offset within one file without overwriting
// sectors still to be read.
bool CZintra::BeginTransfer(CZintra* source, bool forward)
{
    if (source && source != this) {
        dataSize = source->dataSize;
        pathTableSize = source->pathTableSize;
        firstDirSector = source->firstDirSector;
        volumeLabel = source->GetLabel();
    }
    transferLeft = static_cast<std::uint32_t>(StoredVolumeBytes());
    transferForward = forward ? 1 : 0;
    // Backward transfers start at the end of the stored sectors, which for raw 2352-byte sectors
    // lies beyond dataStart + dataSize.
    transferPos = forward ? dataStart : static_cast<std::uint32_t>(dataStart + StoredVolumeBytes());
    if (!forward) {
        std::uint64_t length = 0;
        platform::CFileError error;
        // The first backward write lands just below transferPos, so a shorter file is extended up
        // front; a longer one is not cut here.
        if (!imageFile->GetLength(length, error) || (length < transferPos && !imageFile->SetLength(transferPos, error))) {
            ReportImageError(error);
            return false;
        }
    }
    return true;
}

// Returns whole sectors, and 0 both at the end and after a failure, which also calls Abort.
// maximum times sectorSize must fit the 262144-byte buffer: 128 sectors of 2048 bytes or 111 of
// 2352. Raw sectors are packed in ascending order, so no sector's data is overwritten before it
// has been moved.
std::uint32_t CZintra::ReadSectors(std::uint32_t maximum)
{
    if (transferLeft == 0)
        return 0;
    std::uint32_t count = maximum;
    // The product is widened so it cannot wrap. With 23520 bytes left and 2352-byte sectors, a
    // maximum of 32 is cut to 10.
    if (transferLeft < std::uint64_t(maximum) * sectorSize)
        count = transferLeft / sectorSize;
    const std::uint32_t bytes = count * sectorSize;
    // Going backward, transferPos is the end of the block still to be read, so it moves down
    // before the read.
    if (!transferForward)
        transferPos -= bytes;
    std::uint8_t* b = AcquireTransferBuffer();
    std::size_t n = 0;
    platform::CFileError error;
    if (!imageFile->ReadAt(transferPos, {b, bytes}, n, error)) {
        error.path = imagePath;
        host.ReportFileError(error, host::Icon::None);
        Abort();
        return 0;
    }
    transferLeft -= static_cast<std::uint32_t>(n);
    if (transferForward)
        transferPos += static_cast<std::uint32_t>(n);
    // Raw sectors: keep only each one's 2048 data bytes, packed from the buffer's start.
    if (userDataOffset != 0)
        for (std::size_t i = 0; i < n / sectorSize; ++i)
            std::memmove(b + i * kSectorBytes, b + userDataOffset + i * sectorSize, kSectorBytes);
    return static_cast<std::uint32_t>(n / sectorSize);
}

// The buffer must already hold count sectors in this engine's stored layout, sectorSize bytes
// each.
std::uint32_t CZintra::WriteSectors(std::uint32_t count)
{
    const std::uint32_t bytes = count * sectorSize;
    if (!transferForward)
        transferPos -= bytes;
    platform::CFileError error;
    if (!imageFile->WriteAt(transferPos, {AcquireTransferBuffer(), bytes}, error)) {
        error.path = imagePath;
        host.ReportFileError(error, host::Icon::None);
        Abort();
        return 0;
    }
    // Backward writes return 0 even on success, so the result alone does not reveal a failure.
    if (!transferForward)
        return 0;
    transferPos += bytes;
    return bytes;
}

bool CZintra::ShareFile(CZintra& source)
{
    if (!source.imageFile)
        return false;
    platform::CFileError error;
    // Duplicating before replacing imageFile means a failure leaves this engine's file and
    // tempPath unchanged. The error is not reported here.
    auto duplicate = source.imageFile->Duplicate(error);
    if (!duplicate)
        return false;
    imageFile = std::move(duplicate);
    tempPath.clear();
    return true;
}

bool CZintra::FinishTransfer()
{
    platform::CFileError error;
    // Anything beyond this length is cut off, so this must wait until nothing more is to be read
    // from there.
    if (imageFile->SetLength(std::uint64_t(dataStart) + dataSize, error))
        return true;
    ReportImageError(error);
    return false;
}

}  // namespace image
