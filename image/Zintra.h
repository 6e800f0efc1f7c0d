#pragma once
// CZintra, the image engine: owns one open image file and its sector geometry, and writes a whole
// ISO9660 volume from a disc tree. Each container format is a subclass that contributes its header,
// its recognition of an existing file, its emulator's image list and its type code.
//
// Volume sector n (n >= 16) lies at file offset dataStart + (n - 16) * sectorSize, its 2048 data
// bytes userDataOffset bytes further. The writer always uses 2048-byte sectors at offset 0.
//
// Operations returning bool have told the user (through the host) about what failed, except where
// a comment says otherwise.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/DiscTree.h"
#include "core/JobGate.h"
#include "host/Host.h"
#include "image/FileReadAhead.h"
#include "image/Iso9660.h"
#include "image/VolumeTrees.h"
#include "platform/DirectoryList.h"
#include "platform/File.h"
#include "platform/ListingPrefetch.h"

namespace image {

// Volume bytes per reader when a finished image is verified: larger volumes are read back on up
// to four threads (tests make it small).
inline std::uint64_t verifySliceBytes = 64ull << 20;

class CJournaledSave;

// Where the volume lies in the image file and what it holds, as Recognize read it or Build laid it out.
struct CVolumeGeometry {
    std::uint32_t dataStart = 0;       // the container header's length: the file offset of sector 16
    std::uint32_t sectorSize = kSectorBytes;  // bytes per stored sector (2352 for raw images)
    std::uint32_t userDataOffset = 0;  // the 2048 data bytes' offset inside a stored sector
    std::uint32_t firstDirSector = 0;  // the root directory's extent
    std::uint32_t jolietRoot = 0;      // the Joliet root directory's extent; 0 without Joliet
    std::uint32_t dataSize = 0;        // bytes of the volume from sector 16 on
    std::uint32_t pathTableSize = 0;   // bytes of one path table, unpadded
    std::uint32_t firstFileSector = 0; // the first sector of file data, when Build laid it out

    // The file offset of stored sector n (n >= 16), and of its first data byte.
    std::uint64_t StoredOffset(std::uint64_t sector) const { return dataStart + (sector - kFirstVolumeSector) * sectorSize; }
    std::uint64_t DataOffset(std::uint64_t sector) const { return StoredOffset(sector) + userDataOffset; }
};

class CZintra {
public:
    explicit CZintra(host::IHost& hostRef);
    virtual ~CZintra();
    CZintra(const CZintra&) = delete;
    CZintra& operator=(const CZintra&) = delete;

    // Moves up to count sectors from the transfer buffer into the image; the bytes written (forward).
    virtual std::uint32_t WriteSectors(std::uint32_t count);
    // Reads up to maximum sectors of the volume into the transfer buffer (2048 data bytes each);
    // 0 at the end of the transfer or after a read error (told; the gate is then aborted).
    virtual std::uint32_t ReadSectors(std::uint32_t maximum);
    virtual std::uint32_t GetTypeCode() const { return TypeCode::Fcd; }
    // Opens (mode Create: creates) the image at path, or at imagePath when path is empty. A created
    // image is written under a temporary name beside its target and takes the target's name in
    // CloseFile when it succeeded, so a failed build never touches a previous image. With validate,
    // the file must be recognised as this engine's format (61305 otherwise; the file stays open).
    [[nodiscard]] virtual bool OpenFile(platform::OpenMode mode, bool validate, std::string_view path);
    // Lets this engine use source's open file (the same file, for converting in place). False
    // (untold) when source has no open file.
    [[nodiscard]] virtual bool ShareFile(CZintra& source);
    // Enters the image into its emulator's list of images, silently; nothing when the format has no
    // list or the emulator's key does not exist (it is not installed). False only when the
    // registry file could not be used: damaged, or not read or written.
    [[nodiscard]] virtual bool AddToEmulatorList() { return true; }
    // Whether the open file holds this engine's format, reading the volume's geometry, label and
    // Joliet root from it. Tells nobody anything.
    [[nodiscard]] virtual bool Recognize();
    // Writes the whole volume of tree into the open image (see the layout in Zintra.cpp). False
    // when anything failed or the build was aborted; the caller then deletes the image.
    [[nodiscard]] virtual bool Build(core::CDiscTree& tree, std::string_view label, bool stripHidden,
                       host::IProgressSink* progress);
    // Starts moving the volume: from source's geometry when given (another engine), towards the
    // end of the file when forward, else from the end towards the start.
    [[nodiscard]] virtual bool BeginTransfer(CZintra* source, bool forward);
    // The item's directory extent and everything below it, or the file's data. False when a write
    // failed (told) or the build was stopped: the build cannot go on. A source file the user chose
    // to leave out is no failure: its sectors stay zero.
    [[nodiscard]] virtual bool WriteItem(std::uint32_t index, bool stripHidden);
    [[nodiscard]] virtual bool WriteFileData(std::uint32_t index);
    [[nodiscard]] virtual bool WriteVolumeDescriptors();
    [[nodiscard]] virtual bool WritePathTables();
    [[nodiscard]] virtual bool WriteDirectory(std::uint32_t index, bool stripHidden);
    // The container header, dataStart bytes at offset 0; the base writes zeros.
    [[nodiscard]] virtual bool WriteHeader();
    // Moves source's volume into this engine's file and writes this container's header around it
    // (see Convert.cpp); both files are open. In place, this engine shares source's file
    // (ShareFile) and the volume moves within it; a raw source cannot move towards a longer header
    // and is refused. progress may be null; the gate is passed between chunks. False when anything
    // failed (told) or either engine's gate stopped it (untold); in place
    // the source's file is then put back as it was, except a raw one, which cannot be: it finishes
    // despite an abort, and after a failed read or write its journal stays for the next open to finish.
    [[nodiscard]] virtual bool ConvertFrom(CZintra& source, bool inPlace, host::IProgressSink* progress);

    // Closes the image. A created image takes its target's name when succeeded, and is deleted when
    // it failed and deleteOnFailure is set. False when closing, renaming or deleting failed (told).
    [[nodiscard]] bool CloseFile(bool succeeded, bool deleteOnFailure);
    // Reads every unread directory at or below index from the disk into the tree.
    [[nodiscard]] bool ExpandDirectories(std::uint32_t index);
    // The directories of the volume in path-table (breadth-first) order. False (untold) when out of memory.
    [[nodiscard]] bool BuildDirectoryList();
    void AssignExtents();
    std::string GetLabel() const { return volumeLabel; }
    CVolumeGeometry Geometry() const
    {
        return {dataStart, sectorSize, userDataOffset, firstDirSector, jolietRoot, dataSize, pathTableSize, firstFileSector};
    }
    bool IsOpen() const { return imageFile != nullptr; }
    // The open image as it stands, for reading and changing it in place (the explorer): positioned
    // reads and writes and its length; errors are returned, not told.
    [[nodiscard]] bool ReadFileAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got,
                                  platform::CFileError& error) const
    {
        return imageFile->ReadAt(offset, out, got, error);
    }
    [[nodiscard]] bool WriteFileAt(std::uint64_t offset, std::span<const std::uint8_t> data, platform::CFileError& error)
    {
        return imageFile->WriteAt(offset, data, error);
    }
    [[nodiscard]] bool FileLength(std::uint64_t& length, platform::CFileError& error) const
    {
        return imageFile->GetLength(length, error);
    }
    // Puts every write into the open image from here on through a journal beside it, until it is
    // committed (Journal.h). The journal must end before the file closes.
    std::unique_ptr<CJournaledSave> JournalWrites();
    // Gives the image its final length, dataStart + dataSize.
    [[nodiscard]] bool FinishTransfer();
    // Bytes of the volume still to move since BeginTransfer.
    std::uint32_t TransferLeft() const { return transferLeft; }
    // The most sectors one transfer call moves.
    static constexpr std::uint32_t kTransferSectors = 64;

    // Worker threads that read disk directories and source files ahead of the build; 0 reads
    // everything on the build's own thread (the image is the same either way).
    unsigned readAheadWorkers = platform::CListingPrefetcher::DefaultWorkers();

    // The trees beside the primary one that Build writes (none by default: the primary tree alone).
    CVolumeOptions volumeOptions;
    // Build reads the finished volume back (VerifyImage) before it reports success.
    bool verify = false;

    // The gate the engine passes at each of its progress reports and between chunks, and stops
    // through: its own, or the job's from UseGate on (which then outlives the engine's use). Aborted
    // by the user (from any thread) or by a failed write; never cleared.
    core::CJobGate& Gate() const { return *gate; }
    void UseGate(core::CJobGate& jobGate) { gate = &jobGate; }
    void Abort() { gate->Abort(); }
    bool Aborted() const { return gate->Aborted(); }

    // The image's path: its target's name while a created image is written under another.
    std::string imagePath;

protected:
    friend class CVolumeTrees;
    // The geometry (see CVolumeGeometry): each container's constructor sets dataStart.
    std::uint32_t dataStart = 0;
    std::uint32_t sectorSize = kSectorBytes;
    std::uint32_t userDataOffset = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t firstDirSector = 0;
    std::uint32_t jolietRoot = 0;
    std::uint32_t pathTableSize = 0;
    std::string volumeLabel;
    std::unique_ptr<platform::IFile> imageFile;

    // The sector of the type M path table, after the descriptors.
    std::uint32_t PathTableSector() const;
    // File offset of the first data byte of volume sector n.
    std::uint64_t SectorOffset(std::uint64_t sector) const { return Geometry().DataOffset(sector); }
    // Writes to the image at offset; a failure is told naming imagePath with the error icon.
    [[nodiscard]] bool WriteImage(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
    void ReportImageError(platform::CFileError error);
    void SendJobText(std::uint32_t id);
    void SendTotal(std::uint64_t bytes);
    void SendDone(std::uint64_t bytes);

    host::IHost& host;
    std::uint8_t* transfer = nullptr;  // the process's transfer buffer while a file is open
    // Points transfer at the buffer and holds it for this engine's life. False without memory.
    [[nodiscard]] bool TakeTransferBuffer();
    bool holdsTransfer = false;

    // Reads the primary descriptor's geometry and label from a sector at buffer d (2048 bytes).
    // False when it is no primary volume descriptor or describes a volume beyond 4 GiB.
    [[nodiscard]] bool TakeVolumeDescriptor(const std::uint8_t* d);
    // Sets jolietRoot from the first Joliet descriptor (type 2 with the escape sequence of a UCS-2
    // level) among the descriptors after sector 16's, at d + k * stride for k = 1, 2, ... within
    // bytes; 0 when the set ends first.
    void FindJolietRoot(const std::uint8_t* d, std::size_t stride, std::size_t bytes);
    // Bytes of the volume as stored in this engine's file (sectors of sectorSize bytes).
    std::uint64_t StoredVolumeBytes() const { return std::uint64_t(dataSize) / kSectorBytes * sectorSize; }

private:
    // Build's layout phase: every extent assigned, the trees beside the primary one laid out, the
    // volume checked to fit its 32-bit fields; the file is given its final length. Then its emit
    // phase writes the header, descriptors, path tables, directories and file data.
    [[nodiscard]] bool LayOutVolume(bool stripHidden);
    [[nodiscard]] bool EmitVolume(bool stripHidden);

    struct CDirEntryRef {
        std::uint32_t item;    // tree index of the directory
        std::uint32_t parent;  // its parent's directory number (1-based position in dirList)
    };

    // Transfers (Transfer.cpp): the file offset of the next sector, the bytes left, the direction.
    std::uint32_t transferPos = 0;
    std::uint32_t transferLeft = 0;
    std::uint32_t transferForward = 1;
    host::IProgressSink* progress = nullptr;
    // Build's working state: the layout, the directories in path-table order and the path tables
    // being filled, the entry read from the disk, the file being copied and the tree written.
    std::uint32_t firstFileSector = 0;
    std::uint32_t dirCount = 0;
    std::uint32_t dirSectors = 0;
    std::uint32_t fileSectors = 0;
    std::vector<CDirEntryRef> dirList;
    std::uint32_t pathTableFill = 0;
    std::vector<std::uint8_t> pathTableL;
    std::vector<std::uint8_t> pathTableM;
    std::unique_ptr<platform::IFile> sourceFile;
    core::CDiscItem scratchItem{};
    std::string scratchLongSource;  // scratchItem's source path when too long for its field
    core::CDiscTree* tree = nullptr;

    core::CJobGate ownGate;
    core::CJobGate* gate = &ownGate;

    [[nodiscard]] bool ExpandDirectories(std::uint32_t index, std::vector<platform::CDirIdentity>& reading);
    [[nodiscard]] bool TakeDiskEntry(const platform::CDirEntry& entry);
    bool SourceEndsAt(std::uint64_t end, platform::CFileError& error, bool& read);

    platform::CListingPrefetcher* readAhead = nullptr;  // while ExpandDirectories runs
    void CollectSmallFiles(std::uint32_t index, std::vector<CFileReadAhead::CFile>& files) const;
    CFileReadAhead* readAheadFiles = nullptr;           // while WriteItem runs
    CFileReadAhead::CBlock readAheadData;

    std::unique_ptr<CVolumeTrees> trees;  // while Build runs with volumeOptions

    // Verifying: the digest of each file's bytes as WriteFileData wrote them, and the check of the
    // image against them (Verify.cpp).
    struct CWrittenFile {
        std::uint32_t sector;  // the file's first volume sector
        std::uint32_t item;    // its tree index
        std::uint64_t digest;
    };
    std::vector<CWrittenFile> writtenFiles;
    // Reads the volume's primary directory tree back from the image and compares each file's data
    // with its digest. False (told: 62124 naming the files that differ or are missing) when any
    // file's data, length or record is not what was written, or the volume cannot be read back.
    [[nodiscard]] bool VerifyImage();
    std::string tempPath;              // a created image's name until it is complete
    std::uint64_t imageLength = 0;     // dataStart + dataSize, before it is known to fit in 32 bits
};

}  // namespace image
