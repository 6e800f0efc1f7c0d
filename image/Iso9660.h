#pragma once
// The ISO9660 layout (ECMA-119) as the engines write and read it: the volume descriptors, the
// directory records and the path table records as named 0-based offsets, each checked against
// the next; the sector arithmetic; the image type codes; the containers' signatures. Multi-byte
// fields are read and written with the helpers of core/Bytes.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/Bytes.h"

namespace image {

inline constexpr std::uint32_t kSectorBytes = 2048;
inline constexpr std::uint32_t kFirstVolumeSector = 16;  // sectors 0-15, the system area, are not stored

// Sectors of kSectorBytes that bytes take, the last one partly.
constexpr std::uint32_t SectorsFor(std::uint64_t bytes)
{
    return static_cast<std::uint32_t>(core::RoundUp(bytes, kSectorBytes) / kSectorBytes);
}
// bytes rounded up to whole sectors.
constexpr std::uint64_t SectorBytesFor(std::uint64_t bytes)
{
    return core::RoundUp(bytes, kSectorBytes);
}

// This system's volumes: the primary descriptor in the first volume sector, then the set terminator
// (after the supplementary descriptors when there are), then the path tables.
inline constexpr std::uint32_t kPrimaryDescriptorSector = kFirstVolumeSector;
inline constexpr std::uint32_t kPathTableSector = kPrimaryDescriptorSector + 2;  // without supplementary ones

// A volume descriptor (ECMA-119 8): the primary one (8.4), a supplementary one (8.5, Joliet's) and
// the set terminator (8.3) share their first seven bytes.
namespace VolumeDescriptor {

inline constexpr std::size_t kType = 0, kStandardId = 1, kVersion = 6, kFlags = 7, kSystemId = 8, kVolumeId = 40,
                             kUnused72 = 72, kVolumeSpaceSize = 80, kEscapes = 88, kVolumeSetSize = 120,
                             kSequenceNumber = 124, kBlockSize = 128, kPathTableSize = 132, kPathTableL = 140,
                             kOptionalPathTableL = 144, kPathTableM = 148, kOptionalPathTableM = 152,
                             kRootRecord = 156, kVolumeSetId = 190, kPublisherId = 318, kPreparerId = 446,
                             kApplicationId = 574, kCopyrightFile = 702, kAbstractFile = 739,
                             kBibliographicFile = 776, kCreationDate = 813, kModificationDate = 830,
                             kExpirationDate = 847, kEffectiveDate = 864, kStructureVersion = 881,
                             kLength = 2048;
inline constexpr std::size_t kIdentifierField = 32;    // system and volume identifiers
inline constexpr std::size_t kVolumeDateField = 17;    // "YYYYMMDDhhmmsscc" and the zone
inline constexpr std::size_t kRootRecordLength = 34;
static_assert(kStandardId + 5 == kVersion && kVersion + 1 == kFlags && kFlags + 1 == kSystemId);
static_assert(kSystemId + kIdentifierField == kVolumeId && kVolumeId + kIdentifierField == kUnused72);
static_assert(kUnused72 + 8 == kVolumeSpaceSize && kVolumeSpaceSize + 8 == kEscapes && kEscapes + 32 == kVolumeSetSize);
static_assert(kVolumeSetSize + 4 == kSequenceNumber && kSequenceNumber + 4 == kBlockSize && kBlockSize + 4 == kPathTableSize);
static_assert(kPathTableSize + 8 == kPathTableL && kPathTableL + 4 == kOptionalPathTableL);
static_assert(kOptionalPathTableL + 4 == kPathTableM && kPathTableM + 4 == kOptionalPathTableM);
static_assert(kOptionalPathTableM + 4 == kRootRecord && kRootRecord + kRootRecordLength == kVolumeSetId);
static_assert(kVolumeSetId + 128 == kPublisherId && kPublisherId + 128 == kPreparerId && kPreparerId + 128 == kApplicationId);
static_assert(kApplicationId + 128 == kCopyrightFile && kCopyrightFile + 37 == kAbstractFile);
static_assert(kAbstractFile + 37 == kBibliographicFile && kBibliographicFile + 37 == kCreationDate);
static_assert(kCreationDate + kVolumeDateField == kModificationDate && kModificationDate + kVolumeDateField == kExpirationDate);
static_assert(kExpirationDate + kVolumeDateField == kEffectiveDate && kEffectiveDate + kVolumeDateField == kStructureVersion);

inline constexpr std::uint8_t kPrimary = 1, kSupplementary = 2, kTerminator = 255;
inline constexpr std::string_view kStandardIdentifier = "CD001";
inline constexpr std::uint8_t kDescriptorVersion = 1;

using Sector = core::Bytes<kLength>;
using ConstSector = core::ConstBytes<kLength>;

}  // namespace VolumeDescriptor

// A directory record (ECMA-119 9.1): 33 bytes, the identifier, a pad byte when that leaves the
// length odd, then the system use field (Rock Ridge).
namespace DirectoryRecord {

inline constexpr std::size_t kLength = 0, kExtendedLength = 1, kExtent = 2, kDataLength = 10, kDateTime = 18,
                             kFlags = 25, kUnitSize = 26, kGapSize = 27, kSequenceNumber = 28,
                             kNameLength = 32, kName = 33;
inline constexpr std::size_t kDateTimeField = 7;  // six bytes from 1900 on, then the zone
static_assert(kExtendedLength + 1 == kExtent && kExtent + 8 == kDataLength && kDataLength + 8 == kDateTime);
static_assert(kDateTime + kDateTimeField == kFlags && kFlags + 1 == kUnitSize && kUnitSize + 1 == kGapSize);
static_assert(kGapSize + 1 == kSequenceNumber && kSequenceNumber + 4 == kNameLength && kNameLength + 1 == kName);

// This system's records: 34 bytes and the name, the name always followed by one zero byte.
inline constexpr std::size_t kBaseLength = kName + 1;
// The "." and ".." records at the start of every directory extent, 34 bytes each.
inline constexpr std::size_t kDotRecordsLength = 2 * kBaseLength;

inline constexpr std::uint8_t kHidden = 1;  // the "existence" bit: not shown by default
inline constexpr std::uint8_t kDirectory = 2;

// Whether the record r (at least kName + 1 bytes) is "." (identifier 0) or ".." (identifier 1).
constexpr bool IsDotRecord(const std::uint8_t* r)
{
    return r[kNameLength] == 1 && r[kName] <= 1;
}
constexpr bool IsDirectory(const std::uint8_t* r)
{
    return (r[kFlags] & kDirectory) != 0;
}
constexpr std::uint32_t Extent(const std::uint8_t* r)
{
    return core::GetLe32(core::At<4>(r + kExtent));
}
constexpr std::uint32_t DataLength(const std::uint8_t* r)
{
    return core::GetLe32(core::At<4>(r + kDataLength));
}

// Calls visit(record) for each record in sector, one sector of a directory extent (or what is
// left of its last one), up to the zero padding that ends it: records never cross a sector
// boundary. False at a record shorter than its identifier needs or running past the sector's end;
// the records before it were visited.
template <class Visit>
[[nodiscard]] bool ForEachIn(std::span<const std::uint8_t> sector, Visit&& visit)
{
    for (std::size_t at = 0; at < sector.size();) {
        const std::size_t length = sector[at + kLength];
        if (length == 0)
            return true;
        if (length < kBaseLength || length > sector.size() - at || kName + sector[at + kNameLength] > length)
            return false;
        visit(sector.data() + at);
        at += length;
    }
    return true;
}

}  // namespace DirectoryRecord

// A path table record (ECMA-119 9.4): its 8 bytes, the identifier, a pad byte to an even length.
namespace PathTableRecord {

inline constexpr std::size_t kNameLength = 0, kExtendedLength = 1, kExtent = 2, kParent = 6, kName = 8;
static_assert(kNameLength + 1 == kExtendedLength && kExtendedLength + 1 == kExtent && kExtent + 4 == kParent &&
              kParent + 2 == kName);

// The bytes a record of a name of nameLength bytes takes, padding included.
constexpr std::uint32_t LengthFor(std::size_t nameLength)
{
    const std::uint32_t n = static_cast<std::uint32_t>(kName + nameLength);
    return n + (n & 1);
}
// The root's record: a one-byte identifier (zero) and the pad byte.
inline constexpr std::uint32_t kRootLength = LengthFor(1);
static_assert(kRootLength == 10);

}  // namespace PathTableRecord

// The image type codes the engines report (GetTypeCode) and the image type list keeps: codes
// above Iso are raw images, which are only read; ReadOnly and up are types only opened.
namespace TypeCode {
enum : std::uint32_t {
    Fcd = 0,
    Vcd = 1,
    Cdi = 2,
    Vdi = 3,
    VaporCd = 4,
    Iso = 65536,
    RawIso = 65544,
    ReadOnly = 524288,
    Bin = ReadOnly,
    Img = ReadOnly + 1,
};
}  // namespace TypeCode

// The containers' headers: their lengths (each one's dataStart) and the fields this system writes.
namespace ContainerHeader {

inline constexpr std::uint32_t kFcdLength = 512, kVcdLength = 32768, kCdiLength = 33932, kVaporCdLength = 98304,
                               kPlainLength = kFirstVolumeSector * kSectorBytes;
// FCD: the volume's length with its system area at 8, the label at 12, the signature at 140.
inline constexpr std::size_t kFcdFlag = 5, kFcdVolumeLength = 8, kFcdLabel = 12, kFcdLabelField = 128,
                             kFcdSignatureAt = 140;
static_assert(kFcdLabel + kFcdLabelField == kFcdSignatureAt);
// VCD: the signature at 0, the label at 48; a header with 22 at 4878 is of an old kind.
inline constexpr std::size_t kVcdSignatureAt = 0, kVcdLabel = 48, kVcdOldMarkAt = 4878;
inline constexpr std::uint8_t kVcdOldMark = 22;
// CDI: the signature at 0; VaporCD: the signature at 0 and 22 at 2053.
inline constexpr std::size_t kVaporCdMarkAt = 2053;
inline constexpr std::uint8_t kVaporCdMark = 22;

// Each signature with its terminating zero byte, as it is written.
inline constexpr std::string_view kFcdSignature{"FCD V1.0", 9};
inline constexpr std::string_view kVcdSignature{"FarStone$CDA_001", 17};
inline constexpr std::string_view kCdiSignature{"CDIM", 4};
inline constexpr std::string_view kVaporCdSignature{"VaporCD image file v1.0", 24};

}  // namespace ContainerHeader

}  // namespace image
