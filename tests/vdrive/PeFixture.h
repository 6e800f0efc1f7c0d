#pragma once
// Small files for the icon readers, built byte by byte from the formats' layouts: bitmap icon
// images, icon files, icon groups, and a PE32 program with one ".rsrc" section whose resource
// tree holds the given resources in the given order.

#include <fstream>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Bytes.h"

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const Bytes& b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    if (b.size() < at + 2)
        b.resize(at + 2);
    core::PutLe16(core::At<2>(b.data() + at), static_cast<std::uint16_t>(v));
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    core::PutLe32(core::At<4>(b.data() + at), v);
}

// A bitmap icon image: a 40-byte header (height doubled for the mask, a non-zero image size that
// writers must clear) and payload bytes of value mark.
inline Bytes BitmapImage(int width, int height, int bits, std::uint8_t mark, std::size_t payload = 24)
{
    Bytes b(40 + payload, mark);
    Put32(b, 0, 40);
    Put32(b, 4, static_cast<std::uint32_t>(width));
    Put32(b, 8, static_cast<std::uint32_t>(2 * height));
    Put16(b, 12, 1);
    Put16(b, 14, static_cast<std::uint32_t>(bits));
    Put32(b, 16, 0);
    Put32(b, 20, 1234);
    return b;
}

// An icon directory, as icon files and icon groups begin: reserved 0, type 1 (icons), the count,
// and room for count entries of entrySize bytes.
inline Bytes IconDirectory(std::size_t count, std::size_t entrySize)
{
    Bytes b(6 + entrySize * count);
    Put16(b, 2, 1);
    Put16(b, 4, static_cast<std::uint32_t>(count));
    return b;
}

struct CIconEntry {
    std::uint8_t width, height, colors;
    std::uint16_t planes, bits;
    Bytes data;
};

// An icon file whose directory entries carry the given values, which need not match the bitmaps.
inline Bytes IconFile(const std::vector<CIconEntry>& images)
{
    Bytes b = IconDirectory(images.size(), 16);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::size_t e = 6 + 16 * i;
        b[e] = images[i].width, b[e + 1] = images[i].height, b[e + 2] = images[i].colors;
        Put16(b, e + 4, images[i].planes);
        Put16(b, e + 6, images[i].bits);
        Put32(b, e + 8, static_cast<std::uint32_t>(images[i].data.size()));
        Put32(b, e + 12, static_cast<std::uint32_t>(b.size()));
        b.insert(b.end(), images[i].data.begin(), images[i].data.end());
    }
    return b;
}

struct CGroupMember {
    std::uint8_t width, height;
    std::uint16_t bits;
    std::uint32_t size;
    std::uint16_t id;
};

inline Bytes IconGroup(const std::vector<CGroupMember>& members)
{
    Bytes b = IconDirectory(members.size(), 14);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t e = 6 + 14 * i;
        b[e] = members[i].width, b[e + 1] = members[i].height;
        Put16(b, e + 4, 1);
        Put16(b, e + 6, members[i].bits);
        Put32(b, e + 8, members[i].size);
        Put16(b, e + 12, members[i].id);
    }
    return b;
}

struct CResource {
    std::uint32_t type;
    std::string name;  // ASCII; empty: identified by id
    std::uint16_t id;
    Bytes data;
};

inline constexpr std::uint32_t kRtIcon = 3, kRtGroupIcon = 14;
inline constexpr std::uint32_t kSectionRva = 0x1000, kSectionFileOffset = 0x200;

// The resource section's bytes for the resources, every directory in the order given.
inline Bytes ResourceSection(const std::vector<CResource>& resources)
{
    std::vector<std::uint32_t> types;
    for (const auto& r : resources)
        if (std::find(types.begin(), types.end(), r.type) == types.end())
            types.push_back(r.type);
    std::size_t at = 16 + 8 * types.size();
    std::vector<std::size_t> typeDir(types.size());
    for (std::size_t t = 0; t < types.size(); ++t) {
        typeDir[t] = at;
        at += 16 + 8 * std::count_if(resources.begin(), resources.end(), [&](const CResource& r) { return r.type == types[t]; });
    }
    std::vector<std::size_t> langDir(resources.size()), dataEntry(resources.size()), name(resources.size()), blob(resources.size());
    for (std::size_t i = 0; i < resources.size(); ++i)
        langDir[i] = at, at += 24;
    for (std::size_t i = 0; i < resources.size(); ++i)
        dataEntry[i] = at, at += 16;
    for (std::size_t i = 0; i < resources.size(); ++i)
        if (!resources[i].name.empty())
            name[i] = at, at += 2 + 2 * resources[i].name.size();
    for (std::size_t i = 0; i < resources.size(); ++i) {
        at = (at + 3) & ~std::size_t(3);
        blob[i] = at, at += resources[i].data.size();
    }
    Bytes b(at);
    Put16(b, 14, static_cast<std::uint32_t>(types.size()));
    for (std::size_t t = 0; t < types.size(); ++t) {
        Put32(b, 16 + 8 * t, types[t]);
        Put32(b, 16 + 8 * t + 4, 0x80000000u | static_cast<std::uint32_t>(typeDir[t]));
        std::size_t named = 0, ids = 0, slot = 0;
        for (std::size_t i = 0; i < resources.size(); ++i) {
            if (resources[i].type != types[t])
                continue;
            (resources[i].name.empty() ? ids : named)++;
            const std::size_t e = typeDir[t] + 16 + 8 * slot++;
            Put32(b, e, resources[i].name.empty() ? resources[i].id : 0x80000000u | static_cast<std::uint32_t>(name[i]));
            Put32(b, e + 4, 0x80000000u | static_cast<std::uint32_t>(langDir[i]));
        }
        Put16(b, typeDir[t] + 12, static_cast<std::uint32_t>(named));
        Put16(b, typeDir[t] + 14, static_cast<std::uint32_t>(ids));
    }
    for (std::size_t i = 0; i < resources.size(); ++i) {
        Put16(b, langDir[i] + 14, 1);
        Put32(b, langDir[i] + 16, 0x409);
        Put32(b, langDir[i] + 20, static_cast<std::uint32_t>(dataEntry[i]));
        Put32(b, dataEntry[i], kSectionRva + static_cast<std::uint32_t>(blob[i]));
        Put32(b, dataEntry[i] + 4, static_cast<std::uint32_t>(resources[i].data.size()));
        if (!resources[i].name.empty()) {
            Put16(b, name[i], static_cast<std::uint32_t>(resources[i].name.size()));
            for (std::size_t c = 0; c < resources[i].name.size(); ++c)
                Put16(b, name[i] + 2 + 2 * c, static_cast<std::uint8_t>(resources[i].name[c]));
        }
        std::copy(resources[i].data.begin(), resources[i].data.end(), b.begin() + static_cast<std::ptrdiff_t>(blob[i]));
    }
    return b;
}

// A PE32 file: DOS header, "PE" header, 224-byte optional header with the resource directory,
// one section ".rsrc" at file offset 0x200 mapped at 0x1000.
inline Bytes Program(const std::vector<CResource>& resources)
{
    const Bytes section = ResourceSection(resources);
    Bytes b(kSectionFileOffset);
    b[0] = 'M', b[1] = 'Z';
    Put32(b, 0x3C, 0x40);
    b[0x40] = 'P', b[0x41] = 'E';
    Put16(b, 0x44, 0x14C);
    Put16(b, 0x46, 1);
    Put16(b, 0x54, 224);
    const std::size_t optional = 0x58;
    Put16(b, optional, 0x10B);
    Put32(b, optional + 92, 16);
    Put32(b, optional + 96 + 16, kSectionRva);
    Put32(b, optional + 96 + 20, static_cast<std::uint32_t>(section.size()));
    const std::size_t s = optional + 224;
    std::copy_n(".rsrc", 5, b.begin() + static_cast<std::ptrdiff_t>(s));
    Put32(b, s + 8, static_cast<std::uint32_t>(section.size()));
    Put32(b, s + 12, kSectionRva);
    Put32(b, s + 16, static_cast<std::uint32_t>(section.size()));
    Put32(b, s + 20, kSectionFileOffset);
    // Copied into place rather than appended: GCC 12 sees the append write past the headers.
    b.resize(kSectionFileOffset + section.size());
    std::copy(section.begin(), section.end(), b.begin() + kSectionFileOffset);
    return b;
}

// A program with three icon groups: "MAIN" (icon 1, 32 x 32), 20 (icons 2 and 3) and 21 (icon 4,
// 16 x 16); the images' payloads are marked 0xA1, 0xA2, 0xA3 and 0xA4.
inline Bytes ThreeGroupProgram()
{
    const Bytes i1 = BitmapImage(32, 32, 4, 0xA1), i2 = BitmapImage(48, 48, 8, 0xA2), i3 = BitmapImage(32, 32, 8, 0xA3),
                i4 = BitmapImage(16, 16, 1, 0xA4);
    auto size = [](const Bytes& b) { return static_cast<std::uint32_t>(b.size()); };
    return Program({
        {kRtIcon, "", 1, i1},
        {kRtIcon, "", 2, i2},
        {kRtIcon, "", 3, i3},
        {kRtIcon, "", 4, i4},
        {kRtGroupIcon, "MAIN", 0, IconGroup({{32, 32, 4, size(i1), 1}})},
        {kRtGroupIcon, "", 20, IconGroup({{48, 48, 8, size(i2), 2}, {32, 32, 8, size(i3), 3}})},
        {kRtGroupIcon, "", 21, IconGroup({{16, 16, 1, size(i4), 4}})},
    });
}

}  // namespace fixture
