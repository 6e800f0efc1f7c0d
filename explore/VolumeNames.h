#pragma once
// The names an image gives its entries beyond the primary directory's d-characters: the Joliet
// tree's UCS-2 names, or else the Rock Ridge NM entries of the primary records. The explorer shows
// and extracts its entries under these, so a name the primary tree could only hold as "____.TXT"
// comes back as it was written.
//
// The two trees are sorted differently and their directories lie apart, so a Joliet entry is
// paired with a primary one by what it names, never by its position: a file by its extent and
// size, a directory by the first file of its own (the lowest extent among its files, as a few
// sectors of it show). Whatever finds no partner keeps its primary name.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/DiscTree.h"

namespace explore {

// Reads the 2048 data bytes of a volume sector; false (told by the reader) when it cannot.
using SectorReader = std::function<bool(std::uint32_t sector, std::uint8_t* out)>;

// A Joliet identifier (UCS-2 big-endian) as UTF-8, without a ";1" version; empty when it is no
// valid UTF-16 or holds a NUL.
std::string JolietName(std::span<const std::uint8_t> identifier);
// The bytes to skip at the start of each system use area, from the SP entry of the root's "."
// record; -1 when the volume uses no system use entries.
int SuspSkip(const std::uint8_t* rootDotRecord);
// The Rock Ridge name (NM, its CONTINUE parts joined) of a primary record, also from continuation
// areas (CE) read through readSector; empty when the record has none, or names "." or "..".
std::string RockRidgeName(const std::uint8_t* record, int skip, const SectorReader& readSector);

class CVolumeNames {
public:
    // The names for the entries of one directory: the Joliet directory at jolietExtent (0: none)
    // or, without one, the Rock Ridge entries when rockRidgeSkip >= 0. sectorsOfPrimary: the
    // primary directory's length in sectors, which bounds what is read of the Joliet one.
    CVolumeNames(SectorReader readSector, std::uint32_t jolietExtent, int rockRidgeSkip, std::uint32_t sectorsOfPrimary);

    // For the primary record about to become item (fields.recordOffset set): its name (system code
    // page, shortened to fit) and, from the Joliet partner, fields' Joliet extent and record
    // offset. Nothing changes when the record has no other name.
    void Apply(const std::uint8_t* record, core::CDiscItem& item, core::CExplorerFields& fields);

    // The file offset of the Joliet record at byte at of volume sector; set by the document.
    std::function<std::uint32_t(std::uint32_t sector, std::size_t at)> recordOffsetOf;

private:
    struct CEntry {
        std::string name;  // UTF-8
        std::uint32_t extent = 0;
        std::uint32_t size = 0;
        std::uint32_t sector = 0;
        std::size_t at = 0;
        bool directory = false;
        bool taken = false;
    };
    void ReadJoliet(std::uint32_t extent, std::uint32_t sectorsOfPrimary);
    // The lowest (extent, size) of a non-empty file in the first sectors of the directory at extent; 0: none.
    std::uint64_t Signature(std::uint32_t extent);
    std::uint64_t ReadSignature(std::uint32_t extent);
    CEntry* Partner(const std::uint8_t* record);
    void Take(CEntry& entry, core::CDiscItem& item, core::CExplorerFields& fields);

    SectorReader read;
    int skip = -1;
    std::vector<CEntry> entries;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> filesByKey;
    std::unordered_map<std::uint32_t, std::uint64_t> signatures;  // by directory extent
};

}  // namespace explore
