#include "image/Zintra.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "core/Bytes.h"
#include "core/DiskContent.h"
#include "image/Digest.h"
#include "image/Journal.h"
#include "image/TransferBuffer.h"
#include "image/WriteBehind.h"

namespace image {

namespace {

// Volume layout, in sectors:
//   16                      primary volume descriptor
//   17                      volume descriptor set terminator
//   18 .. 17+P              type M path table (big-endian), P = ceil(pathTableSize / 2048)
//   18+P .. 17+2P           type L path table (little-endian)
//   firstDirSector = 18+2P  directory extents, the root's first, in dirList order
//   firstFileSector         file data, in the same order
constexpr std::uint32_t kDescriptorBytes = 2 * kSectorBytes;
constexpr std::uint32_t kMaxDirectories = 65535;   // directory numbers are 16-bit in the path tables

constexpr std::uint32_t kScanningJobText = 61237;  // "正在扫描目录..."
constexpr std::uint32_t kWritingJobText = 61239;   // "正在写入文件..."
constexpr std::uint32_t kInvalidImageText = 61305;
constexpr std::uint32_t kImageTooLargeText = 61900;
constexpr std::uint32_t kTooManyDirectoriesText = 61901;

namespace Record = DirectoryRecord;
namespace Descriptor = VolumeDescriptor;

// One directory record (ECMA-119 9.1); every byte of it is written. A child's record is 34 + L
// bytes, its name followed by a zero byte even when 33 + L is already even; the "." and ".."
// records are 34 bytes, their one-byte identifier being the last.
void PutRecord(std::uint8_t* r, std::size_t recordLength, std::uint32_t extent, std::uint32_t length,
               const std::uint8_t* dateTime, std::uint8_t flags, std::string_view name)
{
    const std::size_t l = name.size();
    std::memset(r, 0, recordLength);
    r[Record::kLength] = static_cast<std::uint8_t>(recordLength);
    core::PutBoth32(core::At<8>(r + Record::kExtent), extent);
    core::PutBoth32(core::At<8>(r + Record::kDataLength), length);
    std::memcpy(r + Record::kDateTime, dateTime, 6);
    r[Record::kFlags] = flags;
    core::PutBoth16(core::At<4>(r + Record::kSequenceNumber), 1);
    r[Record::kNameLength] = static_cast<std::uint8_t>(l);
    std::memcpy(r + Record::kName, name.data(), l);
}

void PutChildRecord(std::uint8_t* r, std::uint32_t extent, std::uint32_t length, const std::uint8_t* dateTime,
                    std::uint8_t flags, std::string_view name)
{
    PutRecord(r, Record::kBaseLength + name.size(), extent, length, dateTime, flags, name);
}

// "." (identifier 0) or ".." (identifier 1).
void PutDotRecord(std::uint8_t* r, std::uint32_t extent, std::uint32_t length, const std::uint8_t* dateTime,
                  char identifier)
{
    PutRecord(r, Record::kBaseLength, extent, length, dateTime, Record::kDirectory, std::string_view(&identifier, 1));
}

// The first seven bytes of a volume descriptor of type (ECMA-119 8.1).
void PutDescriptorHead(std::uint8_t* d, std::uint8_t type)
{
    d[Descriptor::kType] = type;
    std::memcpy(d + Descriptor::kStandardId, Descriptor::kStandardIdentifier.data(), Descriptor::kStandardIdentifier.size());
    d[Descriptor::kVersion] = Descriptor::kDescriptorVersion;
}

// The name a status text shows: the source path, or the name for an item without one.
std::string_view ShownPath(const core::CDiscItem& item)
{
    return item.SourcePath().empty() ? item.Name() : item.SourcePath();
}

}  // namespace

CZintra::CZintra(host::IHost& hostRef) : host(hostRef) {}

bool CZintra::TakeTransferBuffer()
{
    transfer = AcquireTransferBuffer();
    if (transfer && !holdsTransfer) {
        HoldTransferBuffer();
        holdsTransfer = true;
    }
    return transfer != nullptr;
}

CZintra::~CZintra()
{
    sourceFile.reset();
    if (holdsTransfer)
        UnholdTransferBuffer();
    ReleaseTransferBuffer();
    if (imageFile) {
        platform::CFileError ignored;
        (void)imageFile->Close(ignored);
        imageFile.reset();
        // A file still open here was never finished; only a temporary one is ours to remove.
        if (!tempPath.empty())
            (void)platform::DeleteFile(tempPath, ignored);
    }
}

void CZintra::ReportImageError(platform::CFileError error)
{
    error.path = imagePath;
    host.ReportFileError(error, host::Icon::Error);
}

// Every report is also a checkpoint of the gate: a pause holds the job within one chunk of its
// work, and an abort is seen by the loops' next check.
void CZintra::SendJobText(std::uint32_t id)
{
    if (progress)
        progress->SetJobText(id);
    (void)gate->Checkpoint();
}

void CZintra::SendTotal(std::uint64_t bytes)
{
    if (progress)
        progress->SetTotal(bytes);
    (void)gate->Checkpoint();
}

void CZintra::SendDone(std::uint64_t bytes)
{
    if (progress)
        progress->Advance(bytes);
    (void)gate->Checkpoint();
}

bool CZintra::OpenFile(platform::OpenMode mode, bool validate, std::string_view path)
{
    if (!path.empty())
        imagePath = std::string(path);
    if (mode != platform::OpenMode::Create && !RecoverInterruptedWrite(host, imagePath))
        return false;  // an interrupted write left it unfit to read (told)
    platform::CFileError error;
    tempPath.clear();
    if (mode == platform::OpenMode::Create)
        imageFile = platform::FileSystem().CreateTemporaryBeside(imagePath, tempPath, error);
    else
        imageFile = platform::OpenFile(imagePath, mode, error);
    if (!imageFile) {
        tempPath.clear();
        ReportImageError(error);
        return false;
    }
    if (!TakeTransferBuffer()) {
        ReportImageError({platform::FileErrorCause::Generic, imagePath, ENOMEM});
        return false;
    }
    if (validate && !Recognize()) {
        host.ShowMessage(kInvalidImageText, host::Buttons::Ok, host::Icon::None);
        return false;
    }
    return true;
}

bool CZintra::CloseFile(bool succeeded, bool deleteOnFailure)
{
    if (!imageFile)
        return true;
    bool ok = true;
    platform::CFileError error;
    if (!imageFile->Close(error)) {
        error.path = imagePath;
        host.ReportFileError(error, host::Icon::None);
        ok = succeeded = false;
    }
    imageFile.reset();
    if (succeeded && !tempPath.empty())  // a journal left by the image this one replaces is not its own
        (void)DiscardJournal(imagePath, error);
    const std::string written = tempPath.empty() ? imagePath : tempPath;
    if (!succeeded && deleteOnFailure) {
        if (!platform::DeleteFile(written, error)) {
            error.path = imagePath;
            host.ReportFileError(error, host::Icon::None);
            ok = false;
        }
    } else if (!tempPath.empty() && !platform::RenameFile(tempPath, imagePath, error)) {
        error.path = imagePath;
        host.ReportFileError(error, host::Icon::None);
        (void)platform::DeleteFile(tempPath, error);
        ok = false;
    }
    tempPath.clear();
    return ok;
}

std::unique_ptr<CJournaledSave> CZintra::JournalWrites()
{
    return std::make_unique<CJournaledSave>(host, imageFile, imagePath);
}

bool CZintra::WriteImage(std::uint64_t offset, const std::uint8_t* data, std::size_t size)
{
    platform::CFileError error;
    if (imageFile->WriteAt(offset, {data, size}, error))
        return true;
    ReportImageError(error);
    return false;
}

bool CZintra::Build(core::CDiscTree& discTree, std::string_view label, bool stripHidden,
                    host::IProgressSink* progressSink)
{
    tree = &discTree;
    progress = progressSink;
    if (!TakeTransferBuffer())
        return false;
    volumeLabel = std::string(label);
    // Reading the unread directories adds to the tree as a command does: a namesake found there is
    // asked about afresh, not settled by what an earlier command's "all" box chose.
    if (auto* builder = dynamic_cast<core::CDiscTreeX*>(tree))
        builder->conflictPolicy = 0;
    SendJobText(kScanningJobText);
    if (!ExpandDirectories(0))
        return false;
    return LayOutVolume(stripHidden) && EmitVolume(stripHidden);
}

bool CZintra::LayOutVolume(bool stripHidden)
{
    trees.reset();
    if (volumeOptions.Any()) {
        trees = std::make_unique<CVolumeTrees>(
            *this, stripHidden, volumeOptions.buildTime != 0 ? volumeOptions.buildTime : std::time(nullptr));
        if (!trees->TakeLinks())
            return false;
    }
    if (!BuildDirectoryList())
        return false;
    AssignExtents();
    if (trees && !trees->Layout())
        return false;
    // The formats keep sector numbers, lengths and offsets in 32 bits and directory numbers in 16:
    // refuse a volume that does not fit rather than write wrapped values.
    if (dirCount > kMaxDirectories) {
        host.ShowMessage(kTooManyDirectoriesText, host::Buttons::Ok, host::Icon::Error);
        return false;
    }
    if (imageLength > UINT32_MAX) {
        host.ShowMessage(kImageTooLargeText, host::Buttons::Ok, host::Icon::Error);
        return false;
    }
    platform::CFileError error;
    if (!imageFile->SetLength(imageLength, error)) {
        ReportImageError(error);
        return false;
    }
    return true;
}

bool CZintra::EmitVolume(bool stripHidden)
{
    platform::CFileError error;
    SendJobText(kWritingJobText);
    SendTotal(imageLength);
    if (!WriteHeader() || !WriteVolumeDescriptors() || !WritePathTables())
        return false;
    SendDone(std::uint64_t(dataStart) + pathTableSize + kDescriptorBytes);
    std::vector<CFileReadAhead::CFile> small;
    CollectSmallFiles(0, small);
    CFileReadAhead prefetcher(std::move(small), readAheadWorkers);
    readAheadFiles = &prefetcher;
    // The tree's many small writes reach the file as few large ones.
    CWriteBehind::Wrap(imageFile);
    writtenFiles.clear();
    bool written = WriteItem(0, stripHidden);
    readAheadFiles = nullptr;
    if (written && trees && !Aborted())
        written = trees->WriteOwnSectors();
    if (!CWriteBehind::Unwrap(imageFile, error) && !Aborted()) {
        ReportImageError(error);
        Abort();
    }
    if (written && verify && !Aborted())
        written = VerifyImage();
    return written && !Aborted();
}

bool CZintra::ExpandDirectories(std::uint32_t index)
{
    // Listings are read ahead on worker threads for the length of this walk only.
    platform::CListingPrefetcher prefetcher(readAheadWorkers);
    readAhead = &prefetcher;
    std::vector<platform::CDirIdentity> reading;
    const bool expanded = ExpandDirectories(index, reading);
    readAhead = nullptr;
    return expanded;
}

// Asks about an entry the tree cannot hold (4 GiB or more, a path too long): Retry looks at the
// disk again, Ignore leaves it out, Abort ends the build. True when scratchItem holds the entry.
bool CZintra::TakeDiskEntry(const platform::CDirEntry& listed)
{
    const platform::CDirEntry* entry = &listed;
    platform::CDirEntry again;
    for (;;) {
        platform::CFileError refused = core::MakeRecord(
            *entry, scratchItem, {.longSource = tree->keepsLongPaths ? &scratchLongSource : nullptr});
        if (!refused)
            return true;
        switch (host.ShowFileError(refused, host::Buttons::AbortRetryIgnore, host::Icon::Warning, host::Answer::Abort)) {
        case host::Answer::Retry:
            if (!platform::GetEntry(listed.fullPath, again, refused))
                return false;  // gone from the disk meanwhile: nothing left to take
            entry = &again;
            break;
        case host::Answer::Ignore:
            return false;
        default:
            Abort();
            return false;
        }
    }
}

bool CZintra::ExpandDirectories(std::uint32_t index, std::vector<platform::CDirIdentity>& reading)
{
    if (Aborted())
        return false;
    if (tree->IsExcluded(index))
        return true;
    bool listed = false;
    if (tree->GetItem(index)->scanState < core::kRead) {
        const std::string path(tree->SourcePathOf(index));
        host.ShowStatus(host::Status::Scanning, path);
        tree->GetItem(index)->scanState = core::kRead;
        auto listing = readAhead->Take(path);
        // A directory that cannot be read would silently leave its files off the disc: ask.
        while (!listing->listed) {
            const auto answer = host.ShowFileError(listing->error, host::Buttons::AbortRetryIgnore, host::Icon::Warning,
                                                   host::Answer::Abort);
            if (answer == host::Answer::Abort)
                Abort();
            if (answer != host::Answer::Retry)
                return false;  // the directory stays empty
            listing = readAhead->Take(path);
        }
        // A link back to a directory being read here would nest it in itself without end: it stays empty.
        if (std::find(reading.begin(), reading.end(), listing->identity) == reading.end()) {
            for (const auto& entry : listing->entries)
                if (entry.isDirectory)
                    readAhead->Request(entry.fullPath);
            std::vector<std::uint32_t> added;
            added.reserve(listing->entries.size());
            // Go through the conflict check once the others are in, each with its long source path.
            std::vector<std::pair<core::CDiscItem, std::string>> namesakes;
            core::CListingNames names(*tree, index, listing->entries);
            for (std::size_t i = 0; i < listing->entries.size(); ++i) {
                const auto& entry = listing->entries[i];
                if (!TakeDiskEntry(entry)) {
                    if (Aborted())
                        break;
                    continue;
                }
                if (entry.isDirectory && readAhead->HasSubdirectory(entry.fullPath))
                    scratchItem.scanState = core::kUnreadWithSubdirs;
                if (names.Settle(i, scratchItem, host)) {
                    namesakes.emplace_back(scratchItem, scratchLongSource);
                    continue;
                }
                const std::uint32_t child = tree->AddUnlinked(index, scratchItem);
                if (child == 0)
                    break;
                added.push_back(child);
                tree->SetLongSourcePath(child, scratchLongSource);
            }
            tree->LinkChildren(index, added);
            for (auto& [namesake, longSource] : namesakes)
                if (!Aborted())
                    if (const std::uint32_t child = tree->Insert(index, namesake, true))
                        tree->SetLongSourcePath(child, std::move(longSource));
            if (Aborted())
                return false;
            reading.push_back(listing->identity);
            listed = true;
        }
    }
    for (std::uint32_t c = tree->GetItem(index)->firstChild; c != 0; c = tree->GetItem(c)->nextSibling) {
        if (Aborted()) {
            if (listed)
                reading.pop_back();
            return false;
        }
        if (tree->GetItem(c)->IsDirectory() && !tree->IsExcluded(c))
            (void)ExpandDirectories(c, reading);
    }
    if (listed)
        reading.pop_back();
    return true;
}

bool CZintra::BuildDirectoryList()
{
    dirList.clear();
    try {
        dirList.reserve(static_cast<std::size_t>(std::max(tree->DirectoryCount(), 0)) + 1);
        dirList.push_back({0, 1});  // the root is its own parent, directory number 1
        pathTableSize = PathTableRecord::kRootLength;
        for (std::size_t i = 0; i < dirList.size(); ++i) {
            for (std::uint32_t c = tree->GetItem(dirList[i].item)->firstChild; c != 0;
                 c = tree->GetItem(c)->nextSibling) {
                const core::CDiscItem& child = *tree->GetItem(c);
                if (!child.IsDirectory() || tree->IsExcluded(child))
                    continue;
                pathTableSize += PathTableRecord::LengthFor(child.Name().size());
                dirList.push_back({c, static_cast<std::uint32_t>(i + 1)});
            }
        }
        dirList.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        return false;
    }
    dirCount = static_cast<std::uint32_t>(std::min<std::size_t>(dirList.size(), UINT32_MAX));
    return true;
}

void CZintra::AssignExtents()
{
    std::uint64_t dirs = 0, files = 0;
    tree->DirectorySize(0);
    core::CDiscItem* root = tree->GetItem(0);
    root->extent = 0;
    dirs += root->size / kSectorBytes;
    for (const auto& entry : dirList) {
        for (std::uint32_t c = tree->GetItem(entry.item)->firstChild; c != 0; c = tree->GetItem(c)->nextSibling) {
            if (tree->IsExcluded(c))
                continue;
            core::CDiscItem* child = tree->GetItem(c);
            if (child->IsDirectory()) {
                tree->DirectorySize(c);
                child->extent = static_cast<std::uint32_t>(dirs);
                dirs += child->size / kSectorBytes;
            } else {
                child->extent = static_cast<std::uint32_t>(files);
                files += SectorsFor(child->size);
            }
        }
    }
    const std::uint32_t p = SectorsFor(pathTableSize);
    dirSectors = static_cast<std::uint32_t>(dirs);
    fileSectors = static_cast<std::uint32_t>(files);
    firstDirSector = kPathTableSector + 2 * p;
    firstFileSector = firstDirSector + dirSectors;
    const std::uint64_t volumeBytes = (firstDirSector + dirs + files - kFirstVolumeSector) * kSectorBytes;
    dataSize = static_cast<std::uint32_t>(volumeBytes);
    imageLength = dataStart + volumeBytes;
}

bool CZintra::WriteHeader()
{
    for (std::uint64_t done = 0; done < dataStart;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(dataStart - done, kTransferBytes));
        std::memset(transfer, 0, n);
        if (!WriteImage(done, transfer, n))
            return false;
        done += n;
    }
    return true;
}

std::uint32_t CZintra::PathTableSector() const
{
    return kPathTableSector + (trees ? trees->ExtraDescriptors() : 0);
}

bool CZintra::WriteVolumeDescriptors()
{
    std::uint8_t* d = transfer;
    std::memset(d, 0, kDescriptorBytes);
    // Primary volume descriptor (ECMA-119 8.4).
    PutDescriptorHead(d, Descriptor::kPrimary);
    std::memcpy(d + Descriptor::kSystemId, "ZintraX By QMQ47", 16);  // zero-padded
    // Volume identifier: the label's bytes as typed, no conversion to the d-characters, zero-padded.
    std::memcpy(d + Descriptor::kVolumeId, volumeLabel.data(), std::min(volumeLabel.size(), Descriptor::kIdentifierField));
    const std::uint32_t totalSectors = firstFileSector + fileSectors;
    core::PutBoth32(core::At<8>(d + Descriptor::kVolumeSpaceSize), totalSectors);
    core::PutBoth16(core::At<4>(d + Descriptor::kVolumeSetSize), 1);
    core::PutBoth16(core::At<4>(d + Descriptor::kSequenceNumber), 1);
    core::PutBoth16(core::At<4>(d + Descriptor::kBlockSize), kSectorBytes);
    core::PutBoth32(core::At<8>(d + Descriptor::kPathTableSize), pathTableSize);
    const std::uint32_t p = SectorsFor(pathTableSize);
    core::PutLe32(core::At<4>(d + Descriptor::kPathTableL), PathTableSector() + p);  // after the type M one
    core::PutBe32(core::At<4>(d + Descriptor::kPathTableM), PathTableSector());
    const std::uint8_t noDate[6] = {};
    const core::CDiscItem& root = *tree->GetItem(0);
    PutDotRecord(d + Descriptor::kRootRecord, firstDirSector, root.size, noDate, 0);
    // Volume set, publisher, preparer, application and the three file identifiers: spaces.
    std::memset(d + Descriptor::kVolumeSetId, ' ', Descriptor::kCreationDate - Descriptor::kVolumeSetId);
    for (std::size_t at : {Descriptor::kCreationDate, Descriptor::kModificationDate, Descriptor::kExpirationDate,
                           Descriptor::kEffectiveDate})
        std::memset(d + at, '0', 16);  // no date: digits zero, the zone byte zero
    d[Descriptor::kStructureVersion] = 1;
    if (trees)
        return trees->WriteDescriptors(d);
    PutDescriptorHead(d + kSectorBytes, Descriptor::kTerminator);
    return WriteImage(SectorOffset(kPrimaryDescriptorSector), d, kDescriptorBytes);
}

bool CZintra::WritePathTables()
{
    const std::size_t rounded = SectorBytesFor(pathTableSize);
    try {
        pathTableL.assign(rounded, 0);
        pathTableM.assign(rounded, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    pathTableFill = 0;
    for (const auto& entry : dirList) {
        const core::CDiscItem& item = *tree->GetItem(entry.item);
        const std::string_view name = entry.item == 0 ? std::string_view("\0", 1) : item.Name();
        const std::uint32_t l = static_cast<std::uint32_t>(name.size());
        const std::uint32_t sector = firstDirSector + item.extent;
        for (auto* table : {&pathTableL, &pathTableM}) {
            std::uint8_t* r = table->data() + pathTableFill;
            r[PathTableRecord::kNameLength] = static_cast<std::uint8_t>(l);
            std::memcpy(r + PathTableRecord::kName, name.data(), l);
        }
        std::uint8_t* rl = pathTableL.data() + pathTableFill;
        std::uint8_t* rm = pathTableM.data() + pathTableFill;
        core::PutLe32(core::At<4>(rl + PathTableRecord::kExtent), sector);
        core::PutBe32(core::At<4>(rm + PathTableRecord::kExtent), sector);
        core::PutLe16(core::At<2>(rl + PathTableRecord::kParent), static_cast<std::uint16_t>(entry.parent));
        core::PutBe16(core::At<2>(rm + PathTableRecord::kParent), static_cast<std::uint16_t>(entry.parent));
        pathTableFill += PathTableRecord::LengthFor(l);
    }
    const std::uint64_t at = SectorOffset(PathTableSector());
    const bool ok = WriteImage(at, pathTableM.data(), rounded) && WriteImage(at + rounded, pathTableL.data(), rounded);
    pathTableL = {};
    pathTableM = {};
    return ok && (!trees || trees->WritePathTables());
}

// The files WriteItem will copy, in its order, that are small enough to be read ahead whole.
void CZintra::CollectSmallFiles(std::uint32_t index, std::vector<CFileReadAhead::CFile>& files) const
{
    if (tree->IsExcluded(index))
        return;
    const core::CDiscItem& item = *tree->GetItem(index);
    if (!item.IsDirectory()) {
        if (item.size != 0 && item.size < CFileReadAhead::kMaxSize && !tree->SourcePathOf(index).empty())
            files.push_back({index, std::string(tree->SourcePathOf(index)), item.size});
        return;
    }
    for (std::uint32_t c = item.firstChild; c != 0; c = tree->GetItem(c)->nextSibling)
        CollectSmallFiles(c, files);
}

bool CZintra::WriteItem(std::uint32_t index, bool stripHidden)
{
    if (tree->IsExcluded(index))
        return true;
    if (!tree->GetItem(index)->IsDirectory())
        return WriteFileData(index);
    if (!WriteDirectory(index, stripHidden))
        return false;
    for (std::uint32_t c = tree->GetItem(index)->firstChild; c != 0; c = tree->GetItem(c)->nextSibling)
        if (Aborted() || !WriteItem(c, stripHidden))
            return false;
    return true;
}

bool CZintra::WriteDirectory(std::uint32_t index, bool stripHidden)
{
    if (trees)
        return trees->WritePrimaryDirectory(index);
    const core::CDiscItem& dir = *tree->GetItem(index);
    const core::CDiscItem& parent = *tree->GetItem(dir.parent);  // the root's parent is the root
    std::uint64_t at = SectorOffset(firstDirSector + dir.extent);
    host.ShowStatus(host::Status::WritingDirectory, ShownPath(dir));

    std::uint8_t* b = transfer;
    PutDotRecord(b, firstDirSector + dir.extent, dir.size, dir.dateTime, 0);
    PutDotRecord(b + Record::kBaseLength, firstDirSector + parent.extent, parent.size, parent.dateTime, 1);
    std::size_t position = Record::kDotRecordsLength;
    for (std::uint32_t c = dir.firstChild; c != 0; c = tree->GetItem(c)->nextSibling) {
        const core::CDiscItem& child = *tree->GetItem(c);
        if (tree->IsExcluded(child))
            continue;
        const std::size_t r = Record::kBaseLength + child.Name().size();
        if (r > kSectorBytes - position % kSectorBytes) {  // records never cross a sector boundary
            const std::size_t next = SectorBytesFor(position + 1);
            std::memset(b + position, 0, next - position);
            position = next;
        }
        if (position == kTransferBytes) {
            if (!WriteImage(at, b, kTransferBytes)) {
                Abort();
                return false;
            }
            SendDone(kTransferBytes);
            at += kTransferBytes;
            position = 0;
        }
        std::uint8_t flags = child.IsDirectory() ? Record::kDirectory : 0;
        if (!stripHidden && child.attributes != 0)
            flags |= Record::kHidden;
        const std::uint32_t extent = (child.IsDirectory() ? firstDirSector : firstFileSector) + child.extent;
        PutChildRecord(b + position, extent, child.size, child.dateTime, flags, child.Name());
        position += r;
    }
    const std::size_t n = SectorBytesFor(position);
    std::memset(b + position, 0, n - position);
    if (!WriteImage(at, b, n)) {
        Abort();
        return false;
    }
    SendDone(n);
    return true;
}

// Whether the open source file ends at end: one byte read there finds none. read tells whether
// the probe itself worked (error filled in when not).
bool CZintra::SourceEndsAt(std::uint64_t end, platform::CFileError& error, bool& read)
{
    std::uint8_t probe = 0;
    std::size_t n = 0;
    read = sourceFile->ReadAt(end, {&probe, 1}, n, error);
    return !read || n == 0;
}

bool CZintra::WriteFileData(std::uint32_t index)
{
    const core::CDiscItem& item = *tree->GetItem(index);
    const std::uint32_t size = item.size;
    if (size == 0)
        return true;
    const std::string source(tree->SourcePathOf(index));
    const std::uint64_t at = SectorOffset(firstFileSector + item.extent);
    host.ShowStatus(host::Status::WritingFile, source.empty() ? item.Name() : std::string_view(source));
    // With verify, the digest of the file's size bytes as they stand in the image once written.
    CDigest64 digest;
    auto digestWritten = [&](std::uint64_t position, std::size_t rounded) {
        if (verify)
            digest.Add(transfer, static_cast<std::size_t>(std::min<std::uint64_t>(rounded, size - position)));
    };
    auto keepDigest = [&] {
        if (verify)
            writtenFiles.push_back({firstFileSector + item.extent, index, digest.Value()});
    };

    // Read ahead as expected: only the copy is left to do.
    if (readAheadFiles && readAheadFiles->Take(index, readAheadData)) {
        if (Aborted())
            return false;
        if (!WriteImage(at, readAheadData.Data(), readAheadData.Padded())) {  // padded with zeros already
            Abort();
            return false;
        }
        SendDone(readAheadData.Padded());
        if (verify)
            digest.Add(readAheadData.Data(), readAheadData.Size());
        keepDigest();
        return true;
    }
    platform::CFileError error;
    if (!source.empty()) {
        while (!(sourceFile = platform::OpenFile(source, platform::OpenMode::Read, error))) {
            const auto answer =
                host.ShowFileError(error, host::Buttons::AbortRetryIgnore, host::Icon::Question, host::Answer::Retry);
            if (answer == host::Answer::Abort)
                Abort();
            if (answer != host::Answer::Retry)
                return !Aborted();  // left out: its sectors stay zero
        }
    }
    auto finish = [this](bool result) {
        if (sourceFile) {
            platform::CFileError ignored;
            (void)sourceFile->Close(ignored);
            sourceFile.reset();
        }
        return result;
    };

    std::uint64_t position = 0;
    while (position < size) {
        if (Aborted())
            return finish(false);
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size - position, kTransferBytes));
        std::size_t n = wanted, filled = 0;
        if (sourceFile) {
            error = {};
            bool read = sourceFile->ReadAt(position, {transfer, kTransferBytes}, n, error);
            filled = read ? n : 0;
            // The file must still hold exactly its recorded size: a chunk read short (by any amount,
            // also less than a sector) means it shrank, bytes beyond the recorded end that it grew.
            bool changed = read && n != wanted;
            if (read && !changed && position + wanted == size && wanted == kTransferBytes)
                changed = !SourceEndsAt(size, error, read);  // the buffer had no room to show growth
            if (!read || changed) {
                if (read)
                    error = {platform::FileErrorCause::SourceChanged, source, 0};
                const auto answer = host.ShowFileError(error, host::Buttons::AbortRetryIgnore, host::Icon::Information,
                                                       host::Answer::Abort);
                if (answer == host::Answer::Retry)
                    continue;
                if (answer != host::Answer::Ignore) {
                    Abort();
                    return finish(false);
                }
                n = wanted;  // go on with what the buffer holds; the rest of the file's sectors stay zero
                filled = std::min(filled, wanted);  // and bytes past the recorded size are not the file's
            }
        }
        const std::size_t rounded = SectorBytesFor(n);
        if (filled < rounded)
            std::memset(transfer + filled, 0, rounded - filled);
        if (!WriteImage(at + position, transfer, rounded)) {
            Abort();
            return finish(false);
        }
        digestWritten(position, rounded);
        position += rounded;
        SendDone(rounded);
    }
    keepDigest();
    return finish(true);
}

}  // namespace image
