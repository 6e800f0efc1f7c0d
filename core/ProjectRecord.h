#pragma once
// The 372-byte records of a project file's uncompressed content: one header record, then one
// record per pool slot in slot order, free slots included. Integers are little-endian.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Bytes.h"
#include "core/DiscItem.h"

namespace core::ProjectRecord {

// A pool slot (each check ties a field's size to the next field's offset).
inline constexpr std::size_t kName = 0, kLongName = 64, kSourcePath = 68, kSize = 328, kDateTime = 332,
                             kDirCounter = 338, kScanState = 340, kPadding1 = 341, kViewHandle = 344,
                             kAttributes = 348, kPadding2 = 349, kParent = 352, kFirstChild = 356,
                             kPrevSibling = 360, kNextSibling = 364, kExtent = 368, kLength = 372;
static_assert(kName + kNameField == kLongName && kLongName + 4 == kSourcePath);
static_assert(kSourcePath + kPathField == kSize && kSize + 4 == kDateTime && kDateTime + 6 == kDirCounter);
static_assert(kDirCounter + 2 == kScanState && kScanState + 1 == kPadding1 && kPadding1 + 3 == kViewHandle);
static_assert(kViewHandle + 4 == kAttributes && kAttributes + 1 == kPadding2 && kPadding2 + 3 == kParent);
static_assert(kParent + 4 == kFirstChild && kFirstChild + 4 == kPrevSibling && kPrevSibling + 4 == kNextSibling);
static_assert(kNextSibling + 4 == kExtent && kExtent + 4 == kLength);

// The header record has the same shape; its other bytes are zero.
inline constexpr std::size_t kLabel = kName, kTargetImage = kSourcePath, kCapacity = kSize,
                             kDirectories = kParent, kFiles = kFirstChild, kFreeHead = kExtent;

using Record = Bytes<kLength>;
using ConstRecord = ConstBytes<kLength>;

struct CHeader {
    std::string volumeLabel;  // at most 63 bytes are stored
    std::string targetImage;  // at most 259 bytes are stored
    std::uint32_t capacity = 0;
    std::int32_t directories = 0;
    std::int32_t files = 0;
    std::uint32_t freeHead = 0;
};

// The padding is written as zero and the view handle as 0: neither means anything in a file.
void WriteItem(const CDiscItem& item, Record out);
// Text fields are taken up to their first NUL (a name or path filling its whole field is cut to
// fit with its NUL); padding is ignored and the view handle becomes 0.
void ReadItem(ConstRecord in, CDiscItem& item);

void WriteHeader(const CHeader& header, Record out);
void ReadHeader(ConstRecord in, CHeader& header);

}  // namespace core::ProjectRecord
