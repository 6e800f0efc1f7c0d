/*
 * Reads icon images out of icon files and PE programs and writes them back as a single icon file.
 * StoreIcon drives the whole path: it loads the source, picks a reader by the first bytes, and
 * passes the images through BuildIconFile to the target. For programs, CPeResources finds the
 * resource tree, ReadPeIconGroup takes one group from it, and GroupImages collects the icons that
 * group names. The readers copy image data into CIconImage, so their results do not depend on the
 * file buffer.
 */
#include "vdrive/Icon.h"

#include <cstring>
#include <map>

#include "core/ByteReader.h"
#include "core/Bytes.h"
#include "platform/FileBytes.h"

namespace vdrive {

namespace {

constexpr std::uint32_t kFileError = 176;      // "文件操作出现错误！"
constexpr std::uint32_t kResourceError = 175;  // "无法读取图标资源！"

// A group entry is two bytes shorter than a file entry because it ends in a 16-bit icon number
// instead of a 32-bit offset.
constexpr std::size_t kIconHeaderSize = 6, kIconEntrySize = 16, kGroupEntrySize = 14;
constexpr std::size_t kBitmapHeaderSize = 40;
constexpr std::uint32_t kResourceIcon = 3, kResourceGroupIcon = 14;
// Entries may share their bytes, so a small file can name far more image data than it holds; a
// real icon's images together stay far below this.
constexpr std::size_t kMaxIconBytes = std::size_t(64) << 20;

bool HasBitmapHeader(const std::vector<std::uint8_t>& data)
{
    return data.size() >= kBitmapHeaderSize && core::GetLe32(core::At<4>(data.data())) >= kBitmapHeaderSize;
}

// ---- PE resources --------------------------------------------------------------------------

struct CSection {
    std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

// Finds resources in a PE file held by the caller, whose bytes must outlive this object and the
// spans it returns. Two kinds of position occur: directory offsets count from the start of the
// resource tree and go through resources, while data addresses are relative to the loaded image
// and go through RvaToOffset into the whole file. Check ok before using the other methods.
class CPeResources {
public:
    explicit CPeResources(std::span<const std::uint8_t> file) : in(file) { ok = Load(); }

    bool ok = false;

    // The entries of the directory at dirOffset (resource-relative): name or id, and the target
    // (high bit set: a subdirectory). False when the directory does not fit.
    struct CEntry {
        std::uint32_t name, target;
    };
    bool Entries(std::uint32_t dirOffset, std::vector<CEntry>& out) const
    {
        out.clear();
        // A directory is a 16-byte header, with the counts of named and numbered entries at 12 and
        // 14, followed by 8-byte entries. Adding in 64 bits keeps a large dirOffset from wrapping
        // to a small one.
        const auto named = U16(dirOffset + std::uint64_t(12)), ids = U16(dirOffset + std::uint64_t(14));
        if (!named || !ids)
            return false;
        const std::uint64_t count = std::uint64_t(*named) + *ids;
        if (!HasRes(dirOffset + std::uint64_t(16), count * 8))
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t at = dirOffset + std::uint64_t(16) + i * 8;
            out.push_back({*U32(at), *U32(at + 4)});
        }
        return true;
    }

    // The first language's data below the entry target (a subdirectory, or the data entry itself).
    bool FirstData(std::uint32_t target, std::span<const std::uint8_t>& data) const
    {
        // At most one language level is followed: its first entry has to lead to a data entry, not
        // to another directory, so a tree that points back at itself cannot cause a loop.
        if (target & 0x80000000u) {
            std::vector<CEntry> languages;
            if (!Entries(target & 0x7FFFFFFFu, languages) || languages.empty() || (languages[0].target & 0x80000000u))
                return false;
            target = languages[0].target;
        }
        const auto rva = U32(target), size = U32(target + std::uint64_t(4));
        if (!rva || !size)
            return false;
        std::uint64_t offset = 0;
        if (!RvaToOffset(*rva, *size, offset))
            return false;
        data = in.Span(offset, *size);
        return true;
    }

    // The subdirectory of resources of a type (by number), in the root's order.
    bool TypeDirectory(std::uint32_t type, std::vector<CEntry>& names) const
    {
        std::vector<CEntry> types;
        if (!Entries(0, types))
            return false;
        for (const auto& t : types)
            if (!(t.name & 0x80000000u) && t.name == type)
                return (t.target & 0x80000000u) && Entries(t.target & 0x7FFFFFFFu, names);
        names.clear();
        return true;  // a program without resources of the type
    }

private:
    // Walks from the DOS header to the PE header, the optional header and the section table,
    // checking that each fits before reading it, then locates the section that holds the resource
    // tree.
    bool Load()
    {
        if (in.Size() < 0x40 || in.Span(0, 2)[0] != 'M' || in.Span(0, 2)[1] != 'Z')
            return false;
        const std::uint64_t pe = *in.U32(0x3C);
        if (!in.Has(pe, 24) || std::memcmp(in.Span(pe, 4).data(), "PE\0\0", 4) != 0)
            return false;
        const std::uint16_t sectionCount = *in.U16(pe + 6);
        const std::uint16_t optionalSize = *in.U16(pe + 20);
        const std::uint64_t optional = pe + 24;
        if (!in.Has(optional, optionalSize))
            return false;
        const auto magic = in.U16(optional);
        std::uint64_t countAt = 0, dirs = 0;
        if (magic == 0x10b)
            countAt = 92, dirs = 96;
        else if (magic == 0x20b)
            countAt = 108, dirs = 112;
        else
            return false;
        // The resource directory is the third 8-byte entry, so three have to fit; its address then
        // sits at dirs + 16.
        if (optionalSize < dirs + 3 * 8)
            return false;
        const auto dirCount = in.U32(optional + countAt);
        if (!dirCount || *dirCount < 3)
            return false;
        const std::uint32_t resourceRva = *in.U32(optional + dirs + 16);
        const std::uint64_t sectionTable = optional + optionalSize;
        if (!in.Has(sectionTable, std::uint64_t(sectionCount) * 40))
            return false;
        for (std::uint16_t i = 0; i < sectionCount; ++i) {
            const std::uint64_t s = sectionTable + std::uint64_t(i) * 40;
            sections.push_back({*in.U32(s + 12), *in.U32(s + 8), *in.U32(s + 16), *in.U32(s + 20)});
        }
        if (resourceRva == 0)
            return false;
        // The resource tree's offsets are relative to its start and stay inside its section's
        // bytes in the file.
        for (const auto& s : sections) {
            if (resourceRva < s.virtualAddress || resourceRva - s.virtualAddress >= s.rawSize)
                continue;
            const std::uint64_t start = std::uint64_t(s.rawOffset) + (resourceRva - s.virtualAddress);
            const std::uint64_t end = std::uint64_t(s.rawOffset) + s.rawSize;
            if (end > in.Size() || start >= end)
                return false;
            resources = core::CByteReader(in.Span(start, end - start));
            return true;
        }
        return false;
    }

    // Maps an address range to file bytes through a section that holds it completely. With a
    // section at 0x5000 whose raw data starts at 0x2000, address 0x5100 becomes 0x2100. The range
    // is compared with rawSize, since bytes past that have no place in the file, and in 64 bits so
    // that a huge size cannot wrap.
    bool RvaToOffset(std::uint32_t rva, std::uint32_t size, std::uint64_t& offset) const
    {
        for (const auto& s : sections) {
            if (rva < s.virtualAddress)
                continue;
            const std::uint64_t inside = rva - s.virtualAddress;
            if (inside + size > s.rawSize)
                continue;
            offset = s.rawOffset + inside;
            return in.Has(offset, size);
        }
        return false;
    }

    bool HasRes(std::uint64_t offset, std::uint64_t size) const { return resources.Has(offset, size); }
    std::optional<std::uint16_t> U16(std::uint64_t offset) const { return resources.U16(offset); }
    std::optional<std::uint32_t> U32(std::uint64_t offset) const { return resources.U32(offset); }

    core::CByteReader in;
    core::CByteReader resources{{}};
    std::vector<CSection> sections;
};

// Turns a group into images by looking up each entry's icon number among the program's icon
// resources. One missing or unreadable icon fails the whole group; images may then be partly
// filled, and ReadPeIconGroup clears it.
bool GroupImages(const CPeResources& pe, std::span<const std::uint8_t> group, std::vector<CIconImage>& images)
{
    const core::CByteReader g(group);
    const auto reserved = g.U16(0), type = g.U16(2), count = g.U16(4);
    if (!reserved || !type || !count || !g.Has(kIconHeaderSize, std::uint64_t(*count) * kGroupEntrySize))
        return false;
    std::vector<CPeResources::CEntry> iconEntries;
    if (!pe.TypeDirectory(kResourceIcon, iconEntries))
        return false;
    std::map<std::uint32_t, std::uint32_t> icons;  // number -> target; the first of equal numbers counts
    for (const auto& icon : iconEntries)
        if (!(icon.name & 0x80000000u))
            icons.emplace(icon.name, icon.target);
    std::size_t total = 0;
    for (std::uint16_t i = 0; i < *count; ++i) {
        const std::uint64_t e = kIconHeaderSize + std::uint64_t(i) * kGroupEntrySize;
        const auto entry = g.Span(e, kGroupEntrySize);
        CIconImage image;
        image.width = entry[0], image.height = entry[1], image.colorCount = entry[2];
        image.planes = *g.U16(e + 4), image.bitCount = *g.U16(e + 6);
        // The data's length comes from the icon's own data entry, not from the size field in the
        // group entry.
        const auto icon = icons.find(*g.U16(e + 12));
        std::span<const std::uint8_t> data;
        if (icon == icons.end() || !pe.FirstData(icon->second, data) || (total += data.size()) > kMaxIconBytes)
            return false;
        image.data.assign(data.begin(), data.end());
        images.push_back(std::move(image));
    }
    return true;
}

}  // namespace

bool ParseIconFile(std::span<const std::uint8_t> file, std::vector<CIconImage>& images)
{
    images.clear();
    const core::CByteReader in(file);
    const auto reserved = in.U16(0), type = in.U16(2), count = in.U16(4);
    if (!reserved || *reserved != 0 || type != 1 || !in.Has(kIconHeaderSize, std::uint64_t(*count) * kIconEntrySize))
        return false;
    std::size_t total = 0;
    for (std::uint16_t i = 0; i < *count; ++i) {
        const std::uint64_t e = kIconHeaderSize + std::uint64_t(i) * kIconEntrySize;
        const auto entry = in.Span(e, kIconEntrySize);
        const std::uint32_t size = *in.U32(e + 8), offset = *in.U32(e + 12);
        // The bounds check alone does not limit the total: a hundred entries sharing one 1 MiB
        // image would fit a file little larger than that, but fail here at the 65th, when the sum
        // passes 64 MiB.
        if (!in.Has(offset, size) || (total += size) > kMaxIconBytes) {
            images.clear();
            return false;
        }
        CIconImage image;
        image.width = entry[0], image.height = entry[1], image.colorCount = entry[2];
        image.planes = *in.U16(e + 4), image.bitCount = *in.U16(e + 6);
        const auto data = in.Span(offset, size);
        image.data.assign(data.begin(), data.end());
        images.push_back(std::move(image));
    }
    return true;
}

PeIconResult ReadPeIconGroup(std::span<const std::uint8_t> file, int index, std::vector<CIconImage>& images)
{
    images.clear();
    const CPeResources pe(file);
    std::vector<CPeResources::CEntry> groups;
    // A readable program without icon groups passes with an empty list, so index 0 then gives
    // NoSuchGroup, not Unreadable.
    if (!pe.ok || !pe.TypeDirectory(kResourceGroupIcon, groups))
        return PeIconResult::Unreadable;
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size())
        return PeIconResult::NoSuchGroup;
    std::span<const std::uint8_t> group;
    if (!pe.FirstData(groups[static_cast<std::size_t>(index)].target, group) || !GroupImages(pe, group, images)) {
        images.clear();
        return PeIconResult::Unreadable;
    }
    return PeIconResult::Ok;
}

std::optional<std::size_t> CountPeIconGroups(std::span<const std::uint8_t> file)
{
    const CPeResources pe(file);
    std::vector<CPeResources::CEntry> groups;
    if (!pe.ok || !pe.TypeDirectory(kResourceGroupIcon, groups))
        return std::nullopt;
    return groups.size();
}

std::vector<std::uint8_t> BuildIconFile(const std::vector<CIconImage>& images)
{
    const std::size_t n = images.size();
    // The directory is allotted first, zeroed, and the image data is appended behind it, so an
    // image's offset is the size of out just before its insert. Two images start at 6 + 2 * 16 =
    // 38; if the first has 744 bytes, the second starts at 782.
    std::vector<std::uint8_t> out(kIconHeaderSize + kIconEntrySize * n);
    core::PutLe16(core::At<2>(out.data() + 2), 1);
    core::PutLe16(core::At<2>(out.data() + 4), static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const CIconImage& image = images[i];
        const std::size_t offset = out.size();
        out.insert(out.end(), image.data.begin(), image.data.end());
        // Taken after the insert, which may move the vector's storage and leave an earlier pointer
        // dangling.
        std::uint8_t* e = out.data() + kIconHeaderSize + kIconEntrySize * i;
        std::uint8_t width = image.width, height = image.height, colors = image.colorCount;
        std::uint16_t planes = image.planes, bits = image.bitCount;
        if (HasBitmapHeader(image.data)) {
            const std::uint8_t* h = image.data.data();
            // The entry's size fields are one byte each: a width of 256 is stored as 0, and a
            // header height of 64 gives 32.
            width = static_cast<std::uint8_t>(core::GetLe32(core::At<4>(h + 4)));
            height = static_cast<std::uint8_t>(static_cast<std::int32_t>(core::GetLe32(core::At<4>(h + 8))) / 2);
            planes = core::GetLe16(core::At<2>(h + 12));
            bits = core::GetLe16(core::At<2>(h + 14));
            // One plane of 4 bits gives depth 4 and 16 colours; from depth 8 on the count is 0, as
            // 256 does not fit the byte.
            const unsigned depth = unsigned(planes) * bits;
            colors = depth < 8 ? static_cast<std::uint8_t>(1u << depth) : 0;
            // Clears the field in the copy within out; the caller's image keeps its value.
            core::PutLe32(core::At<4>(out.data() + offset + 20), 0);
        }
        e[0] = width, e[1] = height, e[2] = colors, e[3] = 0;
        core::PutLe16(core::At<2>(e + 4), planes);
        core::PutLe16(core::At<2>(e + 6), bits);
        core::PutLe32(core::At<4>(e + 8), static_cast<std::uint32_t>(image.data.size()));
        core::PutLe32(core::At<4>(e + 12), static_cast<std::uint32_t>(offset));
    }
    return out;
}

// Compares the sizes the source listed, not the ones BuildIconFile derives from bitmap headers.
std::optional<std::size_t> FirstLargeIcon(const std::vector<CIconImage>& images)
{
    for (std::size_t i = 0; i < images.size(); ++i)
        if (images[i].width == 32 && images[i].height == 32)
            return i;
    if (images.empty())
        return std::nullopt;
    return 0;
}

// Reads and converts everything before touching the target, so a failure in the source leaves the
// target as it was. index matters for programs only; an icon file is taken with all its images.
bool StoreIcon(std::string_view source, int index, std::string_view target, host::IHost& host,
               std::vector<CIconImage>* stored)
{
    std::vector<std::uint8_t> bytes;
    platform::CFileError error;
    if (!ReadWholeFile(source, bytes, error)) {
        host.ShowMessage(kFileError, host::Buttons::Ok, host::Icon::Error);
        return false;
    }
    std::vector<CIconImage> images;
    if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0) {
        if (!ParseIconFile(bytes, images)) {
            host.ShowMessage(kFileError, host::Buttons::Ok, host::Icon::Error);
            return false;
        }
    } else if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') {
        switch (ReadPeIconGroup(bytes, index, images)) {
        case PeIconResult::Ok: break;
        case PeIconResult::NoSuchGroup: return false;
        case PeIconResult::Unreadable: host.ShowMessage(kResourceError, host::Buttons::Ok, host::Icon::Error); return false;
        }
    } else {
        return false;
    }
    if (!WriteWholeFile(target, BuildIconFile(images), error)) {
        host.ShowMessage(kFileError, host::Buttons::Ok, host::Icon::Error);
        return false;
    }
    // Reached only after a successful write, so on failure the caller's vector keeps its previous
    // contents.
    if (stored != nullptr)
        *stored = std::move(images);
    return true;
}

}  // namespace vdrive
