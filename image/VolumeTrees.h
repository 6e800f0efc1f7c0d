#pragma once
// The trees a volume carries beside its primary one, when the writer's options ask for them:
// Rock Ridge entries in the primary tree's records and a Joliet tree with its own descriptor,
// path tables and directories, its files sharing their extents with the primary tree. With
// either, the volume is dated at the build and padded to at least 150 sectors (readers that
// take a short file for no volume at all then find one).
//
// Layout with the trees, in sectors:
//   16                       primary volume descriptor
//   17                       Joliet's supplementary volume descriptor (with Joliet)
//   then                     volume descriptor set terminator
//   then                     primary type M and type L path tables, then Joliet's (with Joliet)
//   firstDirSector           primary directories, each followed by the Rock Ridge continuation
//                            areas of its records (readers that read the volume in one pass take
//                            them only there), then Joliet's directories
//   firstFileSector          file data, as without the trees
//   ... 150                  zero sectors up to the least volume size

#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/RockRidge.h"

namespace image {

class CZintra;

struct CVolumeOptions {
    bool joliet = false;
    bool jolietLong = false;    // Joliet names of up to 103 characters instead of 64
    bool rockRidge = false;
    bool keepSymlinks = false;  // with Rock Ridge: symbolic links recorded as links, not followed
    std::time_t buildTime = 0;  // the time the volume is dated with; 0: the clock's at the build
    bool Any() const { return joliet || rockRidge; }
};

inline constexpr std::uint32_t kLeastVolumeSectors = 150;

class CVolumeTrees {
public:
    CVolumeTrees(CZintra& engine, bool stripHidden, std::time_t buildTime);

    // Before the layout, with Rock Ridge and keepSymlinks: every item whose source is a symbolic
    // link becomes an empty file that the Rock Ridge entries record as the link; what the tree
    // read through a linked directory leaves it. False (told) when the tree could not be changed.
    [[nodiscard]] bool TakeLinks();
    // Descriptors between the primary one and the terminator.
    std::uint32_t ExtraDescriptors() const { return options.joliet ? 1 : 0; }
    // After the engine's AssignExtents: sizes the primary directories with their Rock Ridge
    // entries, lays out the Joliet tree and the continuation areas, and moves the engine's
    // directory and file sectors to make room. False (untold) when out of memory.
    [[nodiscard]] bool Layout();
    // The build's dates in the primary descriptor at d, and the descriptors after it up to the
    // terminator, which is written with them. d has room for all of them.
    [[nodiscard]] bool WriteDescriptors(std::uint8_t* d);
    [[nodiscard]] bool WritePathTables();
    // A primary directory with its records' system use fields.
    [[nodiscard]] bool WritePrimaryDirectory(std::uint32_t index);
    // Joliet's directories, after the primary tree.
    [[nodiscard]] bool WriteOwnSectors();
    // Writes to the image (failures told); counted bytes go to the progress count.
    [[nodiscard]] bool Write(std::uint64_t at, const std::uint8_t* data, std::size_t n, bool counted);

private:
    struct CItem {
        std::u16string joliet;          // the item's Joliet name
        std::uint32_t jolietExtent = 0; // a directory's Joliet extent, relative to jolietFirst
        std::uint32_t jolietSize = 0;
        std::vector<std::uint32_t> jolietChildren;  // a directory's children in Joliet order
        CSystemUseField field;          // Rock Ridge entries of the item's record in its parent
        CSystemUseField dot, dotDot;    // a directory's own "." and ".." records
        CContinuations continuations;   // a directory's records' continuation areas
        std::uint32_t continuationSector = 0;  // where they lie, relative to firstDirSector
        CPosixAttributes attributes;
    };

    [[nodiscard]] bool LayoutRockRidge();
    [[nodiscard]] bool LayoutJoliet();
    void ReadAttributes(std::uint32_t index, std::uint32_t subdirectories);
    std::vector<std::string> EntriesOf(std::uint32_t index, bool withName) const;
    std::string FullName(std::uint32_t index) const;
    std::uint8_t FlagsOf(std::uint32_t index) const;
    [[nodiscard]] bool WriteJolietDirectory(std::uint32_t index);
    std::uint32_t PathTableSectors() const;

    CZintra& engine;
    CVolumeOptions options;
    bool stripHidden;
    std::time_t buildTime;
    std::vector<CItem> items;                  // by tree index
    std::unordered_map<std::uint32_t, std::string> linkTargets;  // by tree index, with keepSymlinks
    std::vector<std::uint32_t> jolietDirs;     // Joliet's path-table order
    std::vector<std::uint32_t> jolietParents;  // each one's parent directory number
    std::uint32_t jolietPathTableSize = 0;
    std::uint32_t primaryDirSectors = 0, jolietDirSectors = 0;
    std::uint32_t primaryPathTableSectors = 0;
    std::uint32_t jolietFirst = 0;
};

}  // namespace image
