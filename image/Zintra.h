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
    virtual bool OpenFile(platform::OpenMode mode, bool validate, std::string_view path);
    // Lets this engine use source's open file (the same file, for converting in place). False
    // (untold) when source has no open file.
    virtual bool ShareFile(CZintra& source);
    // Enters the image into its emulator's list of images, silently; nothing when the format has no
    // list or the emulator's key does not exist (it is not installed). False only when the
    // registry file could not be used: damaged, or not read or written.
    virtual bool AddToEmulatorList() { return true; }
    // Whether the open file holds this engine's format, reading the volume's geometry, label and
    // Joliet root from it. Tells nobody anything.
    virtual bool Recognize();
    // Writes the whole volume of tree into the open image (see the layout in Zintra.cpp). False
    // when anything failed or the build was aborted; the caller then deletes the image.
    virtual bool Build(core::CDiscTree& tree, std::string_view label, bool stripHidden,
                       host::IProgressSink* progress);
    // Starts moving the volume: from source's geometry when given (another engine), towards the
    // end of the file when forward, else from the end towards the start.
    virtual bool BeginTransfer(CZintra* source, bool forward);
    virtual bool WriteItem(std::uint32_t index, bool stripHidden);
    virtual bool WriteFileData(std::uint32_t index);
    virtual bool WriteVolumeDescriptors();
    virtual bool WritePathTables();
    virtual bool WriteDirectory(std::uint32_t index, bool stripHidden);
    // The container header, dataStart bytes at offset 0; the base writes zeros.
    virtual bool WriteHeader();
    // Moves source's volume into this engine's file and writes this container's header around it
    // (see Convert.cpp); both files are open. In place, this engine shares source's file
    // (ShareFile) and the volume moves within it; a raw source cannot move towards a longer header
    // and is refused. progress may be null; the gate is passed between chunks. False when anything
    // failed (told) or either engine's gate stopped it (untold); in place
    // the source's file is then put back as it was, except a raw one, which cannot be: it finishes
    // despite an abort, and after a failed read or write its journal stays for the next open to finish.
    virtual bool ConvertFrom(CZintra& source, bool inPlace, host::IProgressSink* progress);

    // Closes the image. A created image takes its target's name when succeeded, and is deleted when
    // it failed and deleteOnFailure is set. False when closing, renaming or deleting failed (told).
    bool CloseFile(bool succeeded, bool deleteOnFailure);
    // Reads every unread directory at or below index from the disk into the tree.
    bool ExpandDirectories(std::uint32_t index);
    // The directories of the volume in path-table (breadth-first) order. False (untold) when out of memory.
    bool BuildDirectoryList();
    void AssignExtents();
    std::string GetLabel() const { return volumeLabel; }
    // Gives the image its final length, dataStart + dataSize.
    bool FinishTransfer();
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

    struct CDirEntryRef {
        std::uint32_t item;    // tree index of the directory
        std::uint32_t parent;  // its parent's directory number (1-based position in dirList)
    };

    std::uint32_t transferPos = 0;
    std::uint32_t transferLeft = 0;
    std::uint32_t transferForward = 1;
    host::IProgressSink* progress = nullptr;
    std::string volumeLabel;
    std::uint32_t dataSize = 0;
    std::uint32_t firstDirSector = 0;
    std::uint32_t jolietRoot = 0;
    std::uint32_t firstFileSector = 0;
    std::uint32_t pathTableSize = 0;
    std::uint32_t dirCount = 0;
    std::uint32_t dirSectors = 0;
    std::uint32_t fileSectors = 0;
    std::vector<CDirEntryRef> dirList;
    std::uint32_t pathTableFill = 0;
    std::vector<std::uint8_t> pathTableL;
    std::vector<std::uint8_t> pathTableM;
    std::unique_ptr<platform::IFile> imageFile;
    std::unique_ptr<platform::IFile> sourceFile;
    std::string imagePath;
    std::uint32_t dataStart = 0;
    std::uint32_t sectorSize = kSectorBytes;
    std::uint32_t userDataOffset = 0;
    core::CDiscItem scratchItem{};
    std::string scratchLongSource;  // scratchItem's source path when too long for its field
    core::CDiscTree* tree = nullptr;

protected:
    friend class CVolumeTrees;
    // The sector of the type M path table, after the descriptors.
    std::uint32_t PathTableSector() const;
    // File offset of the first data byte of volume sector n.
    std::uint64_t SectorOffset(std::uint64_t sector) const
    {
        return dataStart + (sector - kFirstVolumeSector) * sectorSize + userDataOffset;
    }
    // Writes to the image at offset; a failure is told naming imagePath with the error icon.
    bool WriteImage(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
    void ReportImageError(platform::CFileError error);
    void SendJobText(std::uint32_t id);
    void SendTotal(std::uint64_t bytes);
    void SendDone(std::uint64_t bytes);

    host::IHost& host;
    std::uint8_t* transfer = nullptr;  // the process's transfer buffer while a file is open
    // Points transfer at the buffer and holds it for this engine's life. False without memory.
    bool TakeTransferBuffer();
    bool holdsTransfer = false;

    // Reads the primary descriptor's geometry and label from a sector at buffer d (2048 bytes).
    // False when it is no primary volume descriptor or describes a volume beyond 4 GiB.
    bool TakeVolumeDescriptor(const std::uint8_t* d);
    // Sets jolietRoot from the first Joliet descriptor (type 2 with the escape sequence of a UCS-2
    // level) among the descriptors after sector 16's, at d + k * stride for k = 1, 2, ... within
    // bytes; 0 when the set ends first.
    void FindJolietRoot(const std::uint8_t* d, std::size_t stride, std::size_t bytes);
    // Bytes of the volume as stored in this engine's file (sectors of sectorSize bytes).
    std::uint64_t StoredVolumeBytes() const { return std::uint64_t(dataSize) / kSectorBytes * sectorSize; }

private:
    bool ExpandDirectories(std::uint32_t index, std::vector<platform::CDirIdentity>& reading);
    core::CJobGate ownGate;
    core::CJobGate* gate = &ownGate;

    bool TakeDiskEntry(const platform::CDirEntry& entry);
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
    bool VerifyImage();
    std::string tempPath;              // a created image's name until it is complete
    std::uint64_t imageLength = 0;     // dataStart + dataSize, before it is known to fit in 32 bits
};

}  // namespace image
