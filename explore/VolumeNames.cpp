/*
 * Finds longer names for the entries of one primary directory. Construction reads the Joliet
 * directory, if there is one, into a list of entries, with its files also indexed by extent and
 * size. Apply then runs once per primary record: it looks for an unclaimed Joliet entry that names
 * the same data and claims it, or, on a volume without Joliet, collects the name from the record's
 * own system use entries. Because claims last as long as the object, records with identical
 * contents get their names in the order of the Apply calls.
 */
#include "explore/VolumeNames.h"

#include <algorithm>

#include "core/Bytes.h"
#include "core/DiscItem.h"
#include "image/Iso9660.h"
#include "platform/CodePage.h"

namespace explore {

namespace {

namespace Record = image::DirectoryRecord;
constexpr std::size_t kSector = 2048;
constexpr std::uint32_t kSignatureSectors = 16;  // what is read of a directory to know it by its files
constexpr int kMaxContinuations = 16;            // CE areas followed for one record

// The extent fills the high half, so comparing keys compares extents first and sizes second. A key
// is 0 only when both are 0, which lets ReadSignature use 0 for "none".
std::uint64_t Key(std::uint32_t extent, std::uint32_t size)
{
    return std::uint64_t(extent) << 32 | size;
}

// The system use area of a record: after the identifier and its pad byte (ECMA-119 9.1.12).
std::span<const std::uint8_t> SystemUse(const std::uint8_t* record, int skip)
{
    const std::size_t length = record[Record::kLength];
    const std::size_t nameLength = record[Record::kNameLength];
    // The pad byte follows only identifiers of even length: with the name at byte 33, 12
    // characters put the area at 46, and 1 character at 34. A negative skip counts as 0.
    std::size_t at = Record::kName + nameLength + (nameLength % 2 == 0 ? 1 : 0) + static_cast<std::size_t>(std::max(skip, 0));
    // Without this test, a record filled by its name would make the subtraction below wrap around.
    if (at >= length)
        return {};
    return {record + at, length - at};
}

}  // namespace

std::string JolietName(std::span<const std::uint8_t> identifier)
{
    // The identifier is big-endian and the converter takes little-endian, so each pair of bytes
    // changes places.
    std::string swapped;
    swapped.reserve(identifier.size());
    for (std::size_t i = 0; i + 1 < identifier.size(); i += 2) {
        swapped.push_back(static_cast<char>(identifier[i + 1]));
        swapped.push_back(static_cast<char>(identifier[i]));
    }
    std::string name;
    if (identifier.size() % 2 != 0 || !platform::Utf16LeToUtf8(swapped, name) || name.find('\0') != std::string::npos)
        return {};
    // A name that is nothing but ";1" keeps it, since an empty result means there is no name.
    if (name.size() > 2 && name.ends_with(";1"))
        name.resize(name.size() - 2);
    return name;
}

int SuspSkip(const std::uint8_t* rootDotRecord)
{
    // SUSP 5.3: "SP", length 7, version 1, the check bytes BE EF, then LEN_SKP.
    const std::span<const std::uint8_t> use = SystemUse(rootDotRecord, 0);
    // Seven bytes are needed because the skip length is the seventh. A result of 0 is valid and
    // differs from -1: entries are in use and nothing is skipped.
    if (use.size() < 7 || use[0] != 'S' || use[1] != 'P' || use[2] < 7 || use[4] != 0xBE || use[5] != 0xEF)
        return -1;
    return use[6];
}

std::string RockRidgeName(const std::uint8_t* record, int skip, const SectorReader& readSector)
{
    std::string name;
    std::vector<std::uint8_t> area;
    std::span<const std::uint8_t> use = SystemUse(record, skip);
    // Each pass walks one area, first the record's own and then one continuation area. A CE entry
    // is only noted during the walk and followed afterwards, so name parts behind it in the same
    // area still come first.
    for (int continuations = 0;;) {
        std::uint32_t ceBlock = 0, ceOffset = 0, ceLength = 0;
        for (std::size_t at = 0; at + 4 <= use.size();) {
            const std::size_t length = use[at + 2];
            // A length below 4 cannot cover the entry's own header, and 0 would keep the walk at
            // the same place for ever.
            if (length < 4 || at + length > use.size())
                break;
            const std::uint8_t* entry = use.data() + at;
            if (entry[0] == 'N' && entry[1] == 'M' && length >= 5) {
                // RRIP 4.1.4: flags 2 and 4 name "." and ".."; bit 0 says more parts follow.
                if ((entry[4] & 6) != 0)
                    return {};
                name.append(reinterpret_cast<const char*>(entry + 5), length - 5);
            } else if (entry[0] == 'C' && entry[1] == 'E' && length >= 28) {
                // These numbers are stored in both byte orders, eight bytes each; the
                // little-endian half comes first.
                ceBlock = core::GetLe32(core::At<4>(entry + 4));
                ceOffset = core::GetLe32(core::At<4>(entry + 12));
                ceLength = core::GetLe32(core::At<4>(entry + 20));
            } else if (entry[0] == 'S' && entry[1] == 'T') {
                break;  // the end of the entries
            }
            at += length;
        }
        // The count ends a chain of areas that leads back to itself: 16 are read, the next is not.
        // Name parts gathered so far are kept.
        if (ceLength == 0 || ++continuations > kMaxContinuations || ceOffset >= kSector)
            break;
        area.assign(kSector, 0);
        if (!readSector(ceBlock, area.data()))
            break;
        // An area is cut at the end of its sector: offset 2000 with length 100 leaves 48 bytes.
        use = std::span<const std::uint8_t>(area).subspan(ceOffset, std::min<std::size_t>(ceLength, kSector - ceOffset));
    }
    if (name.find('\0') != std::string::npos)
        return {};
    return name;
}

// A Joliet extent turns Rock Ridge off even if reading that directory then fails; the entries keep
// their primary names in that case.
CVolumeNames::CVolumeNames(SectorReader readSector, std::uint32_t jolietExtent, int rockRidgeSkip,
                           std::uint32_t sectorsOfPrimary)
    : read(std::move(readSector)), skip(jolietExtent != 0 ? -1 : rockRidgeSkip)
{
    if (jolietExtent != 0)
        ReadJoliet(jolietExtent, sectorsOfPrimary);
}

void CVolumeNames::ReadJoliet(std::uint32_t extent, std::uint32_t sectorsOfPrimary)
{
    std::vector<std::uint8_t> sector(kSector);
    if (!read(extent, sector.data()))
        return;
    // The first record describes the directory itself, so its data length is the whole
    // directory's; 2049 bytes round up to 2 sectors.
    const std::uint64_t length = (std::uint64_t(core::GetLe32(core::At<4>(sector.data() + Record::kDataLength))) + kSector - 1) / kSector;
    // UCS-2 names take up to twice the bytes: a Joliet directory far longer than its primary one
    // is damage, and is read no further than that.
    const std::uint64_t sectors = std::min<std::uint64_t>(length, 4 * std::uint64_t(sectorsOfPrimary) + 4);
    for (std::uint64_t s = 0; s < sectors; ++s) {
        const auto at = static_cast<std::uint32_t>(extent + s);
        if (s != 0 && !read(at, sector.data()))
            return;
        const std::uint8_t* base = sector.data();
        (void)Record::ForEachIn(sector, [&](const std::uint8_t* r) {
            // Joliet identifiers are UCS-2: only the one-byte ones are "." and "..".
            if (Record::IsDotRecord(r))
                return;
            std::string name = JolietName({r + Record::kName, r[Record::kNameLength]});
            if (name.empty())
                return;
            CEntry entry;
            entry.name = std::move(name);
            entry.extent = Record::Extent(r);
            entry.size = Record::DataLength(r);
            entry.sector = at;
            entry.at = static_cast<std::size_t>(r - base);
            entry.directory = Record::IsDirectory(r);
            // The index is stored, not a pointer, because entries may move as the list grows. It
            // is taken before the push, when the size equals the new entry's position.
            if (!entry.directory)
                filesByKey[Key(entry.extent, entry.size)].push_back(entries.size());
            entries.push_back(std::move(entry));
        });
    }
}

std::uint64_t CVolumeNames::Signature(std::uint32_t extent)
{
    // Entries naming one extent (however many: a damaged image may have thousands) read it once.
    if (const auto known = signatures.find(extent); known != signatures.end())
        return known->second;
    // A result of 0 is remembered too, so an unreadable directory is not tried again for every
    // entry.
    return signatures[extent] = ReadSignature(extent);
}

std::uint64_t CVolumeNames::ReadSignature(std::uint32_t extent)
{
    std::vector<std::uint8_t> sector(kSector);
    // The first 16 sectors of a volume are its system area, where no directory can lie.
    if (extent < 16 || !read(extent, sector.data()))
        return 0;
    const std::uint64_t length = (std::uint64_t(core::GetLe32(core::At<4>(sector.data() + Record::kDataLength))) + kSector - 1) / kSector;
    std::uint64_t lowest = 0;
    for (std::uint64_t s = 0; s < std::min<std::uint64_t>(length, kSignatureSectors); ++s) {
        if (s != 0 && !read(static_cast<std::uint32_t>(extent + s), sector.data()))
            break;
        (void)Record::ForEachIn(sector, [&](const std::uint8_t* r) {
            // Empty files have no data to be known by, and leaving them out keeps every key above
            // 0.
            if (Record::IsDotRecord(r) || Record::IsDirectory(r) || Record::DataLength(r) == 0)
                return;
            const std::uint64_t key = Key(Record::Extent(r), Record::DataLength(r));
            // The minimum does not depend on how the records are sorted: files at extents 300 and
            // 250 give the key of 250 in either order.
            if (lowest == 0 || key < lowest)
                lowest = key;
        });
    }
    return lowest;
}

// The pointer returned stays valid because the list no longer grows after construction.
CVolumeNames::CEntry* CVolumeNames::Partner(const std::uint8_t* record)
{
    if (!Record::IsDirectory(record)) {
        const auto found = filesByKey.find(Key(Record::Extent(record), Record::DataLength(record)));
        if (found == filesByKey.end())
            return nullptr;
        // Namesakes of one content (the same data under several names) pair up in their order.
        for (const std::size_t i : found->second)
            if (!entries[i].taken)
                return &entries[i];
        return nullptr;
    }
    const std::uint64_t own = Signature(Record::Extent(record));
    CEntry* empty = nullptr;
    for (CEntry& entry : entries) {
        if (!entry.directory || entry.taken)
            continue;
        const std::uint64_t theirs = Signature(entry.extent);
        // Two zeros are no match here, as 0 only says that no file was found.
        if (theirs == own && own != 0)
            return &entry;
        // Directories without a file of their own are known by nothing else: they pair in order.
        if (own == 0 && theirs == 0 && !empty)
            empty = &entry;
    }
    return empty;
}

void CVolumeNames::Take(CEntry& entry, core::CDiscItem& item, core::CExplorerFields& fields)
{
    entry.taken = true;
    item.SetName(core::ShortenedName(platform::ToSystem(entry.name)));
    item.longName = 1;
    fields.jolietExtent = entry.extent;
    // Without the callback the record offset stays as the caller set it.
    if (recordOffsetOf)
        fields.jolietRecordOffset = recordOffsetOf(entry.sector, entry.at);
}

void CVolumeNames::Apply(const std::uint8_t* record, core::CDiscItem& item, core::CExplorerFields& fields)
{
    // Once Joliet entries exist they alone decide: a record without a partner keeps its primary
    // name.
    if (!entries.empty()) {
        CEntry* partner = Partner(record);
        // A "Joliet" directory that is the primary one itself holds no names of its own.
        if (partner && recordOffsetOf && recordOffsetOf(partner->sector, partner->at) == fields.recordOffset)
            return;
        if (partner)
            Take(*partner, item, fields);
        return;
    }
    if (skip < 0)
        return;
    const std::string name = RockRidgeName(record, skip, read);
    if (name.empty())
        return;
    item.SetName(core::ShortenedName(platform::ToSystem(name)));
    item.longName = 1;
}

}  // namespace explore
