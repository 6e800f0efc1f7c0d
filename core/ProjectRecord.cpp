/*
 * Converts pool items and the project header to and from fixed 372-byte records, field by field at
 * the offsets of the layout constants. Text passes through PutText on the way out and through
 * GetText on the way in, and numbers through Put32, Get32 and their 16-bit counterparts, so the
 * layout does not depend on how the compiler arranges the structs. The functions keep no state and
 * report no errors; each works only on the record and object passed to it.
 */
#include "core/ProjectRecord.h"

#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"

namespace core::ProjectRecord {

namespace {

// A NUL-terminated text field: at most size - 1 bytes of text, the rest zero.
template <std::size_t At, std::size_t Size>
void PutText(Record out, std::string_view text)
{
    const auto field = Field<At, Size>(out);
    // Text shorter than the field goes in whole; otherwise CharBoundaryPrefix picks the cut with a
    // limit of Size - 1, leaving room for the NUL. In a 64-byte field, 63 bytes fit unchanged
    // while 64 are cut.
    const std::size_t n = text.size() < Size ? text.size() : platform::CharBoundaryPrefix(text, Size - 1);
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n != 0)
        std::memcpy(field.data(), text.data(), n);
}

template <std::size_t At, std::size_t Size>
std::string_view GetText(ConstRecord in)
{
    // The result points into the record, so it is valid only as long as the record's bytes are.
    const auto* p = reinterpret_cast<const char*>(in.data() + At);
    return CDiscItem::Text(p, Size);
}

// Copies a text field into a record's field of the same size, always NUL-terminated.
template <std::size_t Size>
void StoreText(char (&field)[Size], std::string_view text)
{
    const std::size_t n = text.size() < Size ? text.size() : platform::CharBoundaryPrefix(text, Size - 1);
    if (n != 0)
        std::memcpy(field, text.data(), n);
    // Clearing the whole tail, not just one byte, removes what a longer earlier text left in the
    // field.
    std::memset(field + n, 0, Size - n);
}

template <std::size_t At>
void Put32(Record out, std::uint32_t v)
{
    PutLe32(Field<At, 4>(out), v);
}

template <std::size_t At>
std::uint32_t Get32(ConstRecord in)
{
    return GetLe32(in.subspan<At, 4>());
}

}  // namespace

// Sets the record's bytes from offset 0 to 371 without clearing it first, so a field added to the
// layout must be written here too, or the record would carry stale buffer contents.
void WriteItem(const CDiscItem& item, Record out)
{
    PutText<kName, kNameField>(out, item.Name());
    Put32<kLongName>(out, static_cast<std::uint32_t>(item.longName));
    PutText<kSourcePath, kPathField>(out, item.SourcePath());
    Put32<kSize>(out, item.size);
    std::copy(std::begin(item.dateTime), std::end(item.dateTime), out.begin() + kDateTime);
    PutLe16(Field<kDirCounter, 2>(out), item.dirCounter);
    out[kScanState] = static_cast<std::uint8_t>(item.scanState);
    // Covers offsets 341 to 343, the gap before the view handle.
    std::fill_n(out.begin() + kPadding1, kViewHandle - kPadding1, std::uint8_t{0});
    Put32<kViewHandle>(out, 0);
    out[kAttributes] = item.attributes;
    std::fill_n(out.begin() + kPadding2, kParent - kPadding2, std::uint8_t{0});
    Put32<kParent>(out, item.parent);
    Put32<kFirstChild>(out, item.firstChild);
    Put32<kPrevSibling>(out, item.prevSibling);
    Put32<kNextSibling>(out, item.nextSibling);
    Put32<kExtent>(out, item.extent);
}

void ReadItem(ConstRecord in, CDiscItem& item)
{
    StoreText(item.name, GetText<kName, kNameField>(in));
    item.longName = static_cast<std::int32_t>(Get32<kLongName>(in));
    StoreText(item.sourcePath, GetText<kSourcePath, kPathField>(in));
    item.size = Get32<kSize>(in);
    std::copy_n(in.begin() + kDateTime, sizeof item.dateTime, item.dateTime);
    item.dirCounter = GetLe16(in.subspan<kDirCounter, 2>());
    // The byte is reinterpreted as signed, undoing the cast in WriteItem: -1 is stored as 255 and
    // comes back as -1.
    item.scanState = static_cast<std::int8_t>(in[kScanState]);
    std::fill(std::begin(item.padding1), std::end(item.padding1), std::uint8_t{0});
    item.viewHandle = 0;
    item.attributes = in[kAttributes];
    std::fill(std::begin(item.padding2), std::end(item.padding2), std::uint8_t{0});
    item.parent = Get32<kParent>(in);
    item.firstChild = Get32<kFirstChild>(in);
    item.prevSibling = Get32<kPrevSibling>(in);
    item.nextSibling = Get32<kNextSibling>(in);
    item.extent = Get32<kExtent>(in);
}

void WriteHeader(const CHeader& header, Record out)
{
    // Needed because the header fills only part of the record; offsets 332 to 351, for instance,
    // belong to no header field.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    PutText<kLabel, kNameField>(out, header.volumeLabel);
    PutText<kTargetImage, kPathField>(out, header.targetImage);
    Put32<kCapacity>(out, header.capacity);
    Put32<kDirectories>(out, static_cast<std::uint32_t>(header.directories));
    Put32<kFiles>(out, static_cast<std::uint32_t>(header.files));
    Put32<kFreeHead>(out, header.freeHead);
}

void ReadHeader(ConstRecord in, CHeader& header)
{
    const auto label = GetText<kLabel, kNameField>(in);
    const auto target = GetText<kTargetImage, kPathField>(in);
    // A label that fills all 64 bytes without a NUL is cut to at most 63, so it fits when
    // WriteHeader stores it again. The string owns its copy and does not depend on the record.
    header.volumeLabel = std::string(label.substr(0, platform::CharBoundaryPrefix(label, kNameField - 1)));
    header.targetImage = std::string(target.substr(0, platform::CharBoundaryPrefix(target, kPathField - 1)));
    header.capacity = Get32<kCapacity>(in);
    header.directories = static_cast<std::int32_t>(Get32<kDirectories>(in));
    header.files = static_cast<std::int32_t>(Get32<kFiles>(in));
    header.freeHead = Get32<kFreeHead>(in);
}

}  // namespace core::ProjectRecord
