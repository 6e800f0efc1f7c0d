#pragma once
// Small ISO9660 volumes put together record by record, for images that no writer would make: a
// directory graph that is not a tree, a Joliet tree sorted unlike the primary one, a record that
// claims more data than the image holds, names with control characters. Header only and without
// dependencies, so that the tests and the seed generator of the fuzzers share it.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace hostile {

constexpr std::uint32_t kSector = 2048;

// A volume from sector 16 on; Bytes() puts headerBytes of zeros (the system area of a plain image,
// a container's header) before it.
class CIsoSketch {
public:
    explicit CIsoSketch(std::uint32_t sectors) : volume(std::size_t(sectors - 16) * kSector, 0) {}

    std::uint8_t* Sector(std::uint32_t n) { return volume.data() + std::size_t(n - 16) * kSector; }

    // A primary (type 1) or Joliet (type 2 with "%/E") descriptor whose root directory is at root.
    void Descriptor(std::uint32_t at, std::uint8_t type, std::uint32_t root, const char* label = "HOSTILE")
    {
        std::uint8_t* d = Sector(at);
        d[0] = type;
        std::memcpy(d + 1, "CD001", 5);
        d[6] = 1;
        std::memset(d + 40, ' ', 32);
        std::memcpy(d + 40, label, std::strlen(label));
        Both32(d + 80, static_cast<std::uint32_t>(volume.size() / kSector + 16));
        Both16(d + 128, kSector);
        if (type == 2)
            std::memcpy(d + 88, "%/E", 3);
        Record(d + 156, std::string(1, '\0'), root, kSector, true);
    }
    void Terminator(std::uint32_t at)
    {
        std::uint8_t* d = Sector(at);
        d[0] = 255;
        std::memcpy(d + 1, "CD001", 5);
        d[6] = 1;
    }
    // Starts the directory at extent with its "." and ".." records; returns the next record's place.
    std::size_t Directory(std::uint32_t extent, std::uint32_t parent, std::uint32_t length = kSector)
    {
        std::uint8_t* d = Sector(extent);
        std::size_t at = Record(d, std::string(1, '\0'), extent, length, true);
        at += Record(d + at, std::string(1, '\1'), parent, kSector, true);
        return at;
    }
    // Appends a record to the directory at extent at place at (from Directory or an earlier Entry);
    // returns the place after it. offset receives the record's place in the volume's bytes.
    std::size_t Entry(std::uint32_t directory, std::size_t at, const std::string& id, std::uint32_t extent,
                      std::uint32_t size, bool isDirectory, std::size_t* offset = nullptr)
    {
        if (offset)
            *offset = std::size_t(directory - 16) * kSector + at;
        return at + Record(Sector(directory) + at, id, extent, size, isDirectory);
    }
    // The identifier as Joliet stores it: UCS-2 big-endian (ASCII here).
    static std::string Ucs2(const std::string& ascii)
    {
        std::string out;
        for (char c : ascii)
            out += std::string(1, '\0') + c;
        return out;
    }
    std::vector<std::uint8_t> Bytes(std::size_t headerBytes = 16 * kSector) const
    {
        std::vector<std::uint8_t> out(headerBytes, 0);
        out.insert(out.end(), volume.begin(), volume.end());
        return out;
    }

    std::vector<std::uint8_t> volume;

private:
    static void Both16(std::uint8_t* p, std::uint16_t v)
    {
        p[0] = p[3] = static_cast<std::uint8_t>(v);
        p[1] = p[2] = static_cast<std::uint8_t>(v >> 8);
    }
    static void Both32(std::uint8_t* p, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = p[7 - i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    static std::size_t Record(std::uint8_t* r, const std::string& id, std::uint32_t extent, std::uint32_t size, bool isDirectory)
    {
        const std::size_t length = (33 + id.size() + 1) / 2 * 2;
        r[0] = static_cast<std::uint8_t>(length);
        Both32(r + 2, extent);
        Both32(r + 10, size);
        const std::uint8_t date[7] = {120, 1, 2, 3, 4, 5, 0};
        std::memcpy(r + 18, date, 7);
        r[25] = isDirectory ? 2 : 0;
        Both16(r + 28, 1);
        r[32] = static_cast<std::uint8_t>(id.size());
        std::memcpy(r + 33, id.data(), id.size());
        return length;
    }
};

// levels directories below the root, each one extent, each holding one entry of every name in
// names, all pointing at the next level's extent.
inline std::vector<std::uint8_t> DirectoryLevels(std::uint32_t levels, std::initializer_list<const char*> names)
{
    CIsoSketch iso(18 + levels + 1);
    iso.Descriptor(16, 1, 18);
    iso.Terminator(17);
    for (std::uint32_t k = 0; k <= levels; ++k) {
        const std::uint32_t extent = 18 + k;
        std::size_t at = iso.Directory(extent, k == 0 ? extent : extent - 1);
        if (k < levels)
            for (const char* name : names)
                at = iso.Entry(extent, at, name, extent + 1, kSector, true);
    }
    return iso.Bytes();
}

// Every directory holds three entries "A", "B", "C" that all point at the next level's extent:
// 3^levels paths through levels + 1 extents.
inline std::vector<std::uint8_t> SharedExtentGraph(std::uint32_t levels)
{
    return DirectoryLevels(levels, {"A", "B", "C"});
}

// A chain of directories each holding one entry "D" for the next: a tree deeper than any a disc
// holds, but no sector read twice.
inline std::vector<std::uint8_t> DirectoryChain(std::uint32_t levels)
{
    return DirectoryLevels(levels, {"D"});
}

// Two files whose names sort one way in the primary tree ("AA;1" before "A_B;1") and the other way
// in the Joliet tree ("a_b" before "aa"). The offsets name each record in the volume's bytes.
struct CJolietPair {
    std::vector<std::uint8_t> bytes;  // a plain image: the volume from 32768 on
    std::size_t primaryAA = 0, primaryAB = 0, jolietAB = 0, jolietAA = 0;
    static constexpr std::uint32_t kAAExtent = 21, kABExtent = 22;
    static constexpr std::uint32_t kAASize = 100, kABSize = 200;
};
inline CJolietPair JolietPair()
{
    CJolietPair pair;
    CIsoSketch iso(23);
    iso.Descriptor(16, 1, 19);
    iso.Descriptor(17, 2, 20);
    iso.Terminator(18);
    std::size_t at = iso.Directory(19, 19);
    at = iso.Entry(19, at, "AA;1", CJolietPair::kAAExtent, CJolietPair::kAASize, false, &pair.primaryAA);
    iso.Entry(19, at, "A_B;1", CJolietPair::kABExtent, CJolietPair::kABSize, false, &pair.primaryAB);
    at = iso.Directory(20, 20);
    at = iso.Entry(20, at, CIsoSketch::Ucs2("a_b"), CJolietPair::kABExtent, CJolietPair::kABSize, false, &pair.jolietAB);
    iso.Entry(20, at, CIsoSketch::Ucs2("aa"), CJolietPair::kAAExtent, CJolietPair::kAASize, false, &pair.jolietAA);
    std::memset(iso.Sector(CJolietPair::kAAExtent), 'a', CJolietPair::kAASize);
    std::memset(iso.Sector(CJolietPair::kABExtent), 'b', CJolietPair::kABSize);
    pair.bytes = iso.Bytes();
    return pair;
}

// A file "BIG" whose record claims 4 GiB - 1 bytes in an image of a few sectors, beside an honest
// file "OK" of 5 bytes.
inline std::vector<std::uint8_t> ClaimsFourGiB()
{
    CIsoSketch iso(21);
    iso.Descriptor(16, 1, 18);
    iso.Terminator(17);
    std::size_t at = iso.Directory(18, 18);
    at = iso.Entry(18, at, "BIG;1", 19, 0xFFFFFFFFu, false);
    iso.Entry(18, at, "OK;1", 20, 5, false);
    std::memcpy(iso.Sector(20), "okay!", 5);
    return iso.Bytes();
}

// One file of the given identifier, 3 bytes "abc", in the root.
inline std::vector<std::uint8_t> OneFileNamed(const std::string& id)
{
    CIsoSketch iso(20);
    iso.Descriptor(16, 1, 18);
    iso.Terminator(17);
    iso.Entry(18, iso.Directory(18, 18), id, 19, 3, false);
    std::memcpy(iso.Sector(19), "abc", 3);
    return iso.Bytes();
}

// A VCD container with the old header: the builder's header marked by 22 at 4878, before a volume
// with one file.
inline std::vector<std::uint8_t> OldVcdHeader()
{
    auto bytes = OneFileNamed("FILE.TXT;1");
    std::memcpy(bytes.data(), "FarStone$CDA_001", 16);
    std::memcpy(bytes.data() + 48, "HOSTILE", 7);
    bytes[4878] = 22;
    bytes[100] = 0x55;
    return bytes;
}

}  // namespace hostile
