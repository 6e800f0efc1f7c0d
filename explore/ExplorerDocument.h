#pragma once
// The explorer's document without its windows: one opened image, its directories read into the
// explorer's disc tree as they are needed, pending changes to its files and label, writing them
// back into the image in place, and extraction of files and directories to the disk.
//
// Reading trusts nothing in the image: record and identifier lengths, extents beyond the image and
// a directory sector met a second time (a directory that contains itself, an ancestor, or a
// directory reached before along another path) are errors, told once, that end the reading of that
// directory; every directory sector is read at most once per open, so reading stays linear in the
// image's size. Reading never writes to the image.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Document.h"
#include "core/JobGate.h"
#include "image/ImageTypeList.h"
#include "image/Zintra.h"

namespace explore {

class CDocumentE final : public core::CDocumentA {
public:
    explicit CDocumentE(host::IHost& hostRef);
    ~CDocumentE() override;

    // Opens the image at path; the engine is chosen by its extension. False (told) when it cannot
    // be opened or is no image of its type; the document is then empty.
    [[nodiscard]] bool LoadFromPath(std::string_view path, bool readOnly) override;
    // Writes the pending label and file changes into the image. False when any write failed (told):
    // those changes stay pending and the document stays modified.
    [[nodiscard]] bool SaveToPath(std::string_view path) override;
    void Close();

    // Reads the directory of item from the image (when not read yet) and, when recursive, every
    // directory below it. Returns the number of entries added.
    std::uint32_t ReadDirectory(std::uint32_t index, bool recursive);
    // The entries of the directory item straight from the image, in the order the image keeps
    // them, each as the tree would hold it with its explorer fields, but not taken into the tree:
    // a walk that looks once at every entry of a large image needs no tree of them all. visit may
    // read a subdirectory of its own in turn, at depth + 1 (deeper than the tree allows is told as
    // damage). Only for directories not read into the tree: the sectors count as read, so a second
    // read of one is damage, as for ReadDirectory. Returns the number of entries visited.
    using EntryVisitor = std::function<void(const core::CDiscItem&, const core::CExplorerFields&)>;
    std::uint32_t ReadEntries(const core::CDiscItem& directory, const core::CExplorerFields& fields, int depth,
                              const EntryVisitor& visit);
    // Whether the directory at extent holds a subdirectory record.
    [[nodiscard]] bool HasSubdirectory(std::uint32_t extent);
    // True once damage or a read error was reported since the image was opened: some entries or
    // data of the image could not be read.
    bool DamageFound() const { return damageReported || readFailed; }

    // "ZINTRA Explorer - path", or "ZINTRA Explorer" with no image open.
    std::string WindowTitle() const;

    // Pending changes.
    void EmptyItem(std::uint32_t file);
    void MarkEmptied(std::uint32_t directory);
    void RestoreItem(std::uint32_t file);
    void RestoreDirectory(std::uint32_t directory);
    // Replaces the file's data with the file at source: keeping the size, or with newSize bytes,
    // which is cut to LargestSize. The document becomes modified.
    void Replace(std::uint32_t file, std::string_view source, bool keepSize, std::uint32_t newSize);
    // The largest size a replacement may give: the file's sectors (a size kept in 32 bits).
    static std::uint32_t LargestSize(std::uint32_t size)
    {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(image::SectorBytesFor(size), UINT32_MAX));
    }
    // Renames the volume as the tree's root node edit does; false when the label stays as it was.
    [[nodiscard]] bool RenameVolume(std::string_view text);

    [[nodiscard]] bool WriteVolumeLabel();
    [[nodiscard]] bool EmptyFileData(std::uint32_t file);
    [[nodiscard]] bool WriteReplacement(std::uint32_t file);

    // Extracts into the existing folder: a file under its own name, a directory's content (its
    // subdirectories as folders, read before with ReadDirectory). Names from the image are made safe
    // first (SafeName), nothing is written through a symbolic link found in the folder (an error
    // naming it), and a second entry of one name in a directory is written as "name (2).ext", told
    // as a warning. An existing file of a name is replaced.
    [[nodiscard]] bool ExtractFile(std::uint32_t file, std::string_view folder);
    // The number of files extracted, or -1 when an error stopped it (told).
    int ExtractDirectory(std::uint32_t directory, std::string_view folder);
    // Each of items (from any directories) into folder as ExtractFile does, a directory as a folder
    // of its name with its content; the number of files, or -1.
    int ExtractItems(std::span<const std::uint32_t> items, std::string_view folder);
    // A name that can only land inside the folder it is extracted into: "/", "\" and NUL, where
    // they are characters of their own in the code page, become "_"; "." becomes "_", ".." "__".
    static std::string SafeName(std::string_view name);

    // For an extraction run on a worker thread. Checkpoint is passed before each entry and after
    // each chunk of a file; once it fails the extraction stops (-1 or false, nothing told) with
    // ExtractCancelled set, and the file it was writing is removed, so only whole files remain.
    // extractProgress is called before each file (its path, bytes so far 0) and after each chunk
    // (bytes of that file written so far). Files of one chunk are written on a few threads of the
    // extraction's own, which pass the gate before each file and report their progress too: the
    // calls come from those threads as well as the worker, one call at a time.
    core::CJobGate* extractGate = nullptr;
    std::function<void(const std::string& path, std::uint64_t written)> extractProgress;
    // For a save run on a worker thread. saveGate is passed before each changed file; once it
    // fails the save stops there: what was written is kept (and journaled), the files not reached
    // keep their pending changes, the document stays modified and false is returned. saveProgress
    // is called after each changed file the save has dealt with.
    core::CJobGate* saveGate = nullptr;
    std::function<void(std::uint32_t file)> saveProgress;
    bool ExtractCancelled() const { return extractCancelled; }

    core::CDiscTreeE& Tree() { return tree; }
    const core::CDiscTreeE& Tree() const { return tree; }
    const image::CZintra* Engine() const { return engine.get(); }

    std::string volumeLabel;   // system code page
    std::string imagePath;     // empty when no image is open
    std::string lastImageType = "FCD";
    image::CImageTypeList types;
    std::uint32_t currentDir = 0;
    bool readOnly = true;
    image::CVolumeGeometry geometry;  // of the image open, or of the last one
    bool labelChanged = false;

private:
    friend class CExtraction;
    struct CDirectoryWalk;
    // Stored sectors read for ReadSector a few dozen at a time: the directories of one level lie
    // one after the other, so one read serves the sectors of many directories. A walk goes down
    // through the levels of both trees at once, so a window is kept for each place it reads from,
    // and the one unused longest gives way.
    struct CReadWindow {
        std::vector<std::uint8_t> bytes;
        std::uint32_t first = 0;
        std::uint32_t sectors = 0;
        std::uint64_t lastUse = 0;
        bool Holds(std::uint32_t sector) const { return sector >= first && sector - first < sectors; }
    };
    // The 2048 data bytes of volume sector n; false (told) outside the image or on a read error.
    [[nodiscard]] bool ReadSector(std::uint32_t sector, std::uint8_t* out);
    // Reads the stored sectors from sector on into a read window; false (told) as ReadSector.
    [[nodiscard]] bool FillReadWindow(CReadWindow& window, std::uint32_t sector);
    std::uint32_t ReadDirectory(std::uint32_t index, bool recursive, int depth);
    // Walks the records of the directory at extent (the root's when root: it tells whether Rock
    // Ridge is in use) and hands each entry to take, until take returns false.
    void ReadRecords(std::uint32_t extent, std::uint32_t jolietExtent, bool root,
                     const std::function<bool(core::CDiscItem&, const core::CExplorerFields&)>& take);
    // False (told as damage) when a directory sector of this tree was read before during this open.
    [[nodiscard]] bool FirstVisit(bool jolietTree, std::uint32_t sector);
    // Whether the file's sectors, as its size needs them, lie inside the image; damage (told) if not.
    [[nodiscard]] bool InsideImage(std::uint32_t extent, std::uint64_t bytes);
    // The file offsets of the Joliet records naming the same data as a primary record: the same
    // extent and size. The Joliet tree is read for it once per open, when a save first needs it.
    const std::vector<std::uint32_t>& JolietRecordsOf(std::uint32_t extent, std::uint32_t size);
    void ReadJolietTree();
    [[nodiscard]] bool UpdateOldVcdHeader();
    void ReportDamage(std::uint32_t id);
    [[nodiscard]] bool WriteImage(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
    void ShowStatusText(std::uint32_t id, const std::string& systemArg);
    void SetPlainState(std::uint32_t file, std::uint8_t state);
    void ForEachFile(std::uint32_t directory, std::uint8_t state);

    core::CDiscTreeE tree;
    std::unique_ptr<image::CZintra> engine;
    bool damageReported = false;
    bool readFailed = false;
    CReadWindow readWindows[16];
    std::uint64_t windowUses = 0;
    void DropReadWindows();
    // Directory sectors read during this open, by tree (the Joliet tree's marked in bit 32).
    std::unordered_set<std::uint64_t> directorySectors;
    // Joliet file records by extent (high half) and size (low half); read when first needed.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> jolietRecords;
    bool jolietTreeRead = false;
    bool extractCancelled = false;
    // Bytes before the system use entries of each primary record (Rock Ridge); -1: none in use.
    int rockRidgeSkip = -1;
    // Whether a directory extent holds a subdirectory, as probed before (the expand buttons), and
    // the sectors all probes of this open may read: many entries pointing at long or overlapping
    // directories would otherwise cost entries times the image. Past the budget a directory is
    // taken to have subdirectories, and reading it when it is opened decides.
    std::unordered_map<std::uint32_t, bool> subdirectoryProbes;
    std::uint64_t probeSectorsLeft = 0;
};

}  // namespace explore
