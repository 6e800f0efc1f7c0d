#include "explore/ExplorerDocument.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ByteReader.h"
#include "core/Bytes.h"
#include "core/NameText.h"
#include "explore/VolumeNames.h"
#include "image/Containers.h"
#include "image/Iso9660.h"
#include "image/JolietTree.h"
#include "image/Journal.h"
#include "image/TransferBuffer.h"
#include "platform/CodePage.h"
#include "res/Strings.h"

namespace explore {

namespace {

using image::kSectorBytes;
namespace Record = image::DirectoryRecord;
namespace Descriptor = image::VolumeDescriptor;
namespace Header = image::ContainerHeader;
namespace TypeCode = image::TypeCode;
constexpr std::size_t kCopyChunk = 73728;            // zero-fill and replacement copies
constexpr std::size_t kZeroBytes = 75264;
constexpr int kMaxDepth = 255;                        // deeper nesting is taken for damage
constexpr std::uint32_t kSavedText = 61334;
constexpr std::uint32_t kDamagedText = 61970;
constexpr std::uint32_t kLoopText = 61971;
constexpr std::uint32_t kNotAllSavedText = 61972;
constexpr std::uint32_t kNoImageText = 61973;       // "“%1”…不是有效的虚拟光盘"
constexpr std::uint32_t kUnknownTypeText = 61974;   // "无法打开“%1”：…扩展名…"

// In the primary tree a name never begins with a zero or one byte: whatever begins so is "." or "..".
bool IsDotRecord(const std::uint8_t* record)
{
    return record[Record::kName] == 0 || record[Record::kName] == 1;
}

// The first byte at or after at that is not zero, or data's end: the padding after a sector's
// last record is most of a small directory's bytes, so it is passed over a word at a time.
std::size_t SkipZeros(const std::vector<std::uint8_t>& data, std::size_t at)
{
    const std::size_t end = data.size();
    for (std::uint64_t word = 0; at + sizeof word <= end; at += sizeof word) {
        std::memcpy(&word, data.data() + at, sizeof word);
        if (word != 0)
            break;
    }
    while (at < end && data[at] == 0)
        ++at;
    return at;
}

}  // namespace

// One directory extent being walked record by record, one stored sector at a time. A guarded walk
// reads each sector only if no directory of its tree was read from it before during this open.
struct CDocumentE::CDirectoryWalk {
    CDocumentE& doc;
    bool guarded = false;
    bool jolietTree = false;
    std::uint32_t sector = 0;
    std::uint32_t left = 0;  // bytes of the directory from the current sector on
    std::size_t at = 0;
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(kSectorBytes);
    bool failed = false;

    // Reads the first sector and the length its "." record gives; false for an empty or unreadable one.
    bool Start(std::uint32_t extent)
    {
        sector = extent;
        if ((guarded && !doc.FirstVisit(jolietTree, sector)) || !doc.ReadSector(sector, data.data()))
            return failed = true, false;
        const core::CByteReader bytes(data);
        left = static_cast<std::uint32_t>(image::SectorBytesFor(bytes.U32(Record::kDataLength).value_or(0)));
        at = 0;
        return left != 0;
    }
    // The next record, or null at the end (or after damage, told). A record comes back only when
    // it lies inside its sector with its whole identifier.
    const std::uint8_t* Next()
    {
        const core::CByteReader bytes(data);
        while (left != 0) {
            at = SkipZeros(data, at);
            const auto length = bytes.U8(at);
            if (!length) {
                if (left <= kSectorBytes)
                    return nullptr;
                ++sector;
                if ((guarded && !doc.FirstVisit(jolietTree, sector)) || !doc.ReadSector(sector, data.data()))
                    return failed = true, nullptr;
                left -= kSectorBytes;
                at = 0;
                continue;
            }
            const auto record = bytes.Span(at, *length);
            if (record.empty()) {  // does not end inside its sector: that sector is done
                at = kSectorBytes;
                continue;
            }
            if (record.size() < Record::kBaseLength || Record::kName + record[Record::kNameLength] > record.size()) {
                doc.ReportDamage(kDamagedText);
                return failed = true, nullptr;
            }
            recordAt = at;
            at += record.size();
            return record.data();
        }
        return nullptr;
    }
    std::uint32_t RecordOffset() const
    {
        return static_cast<std::uint32_t>(doc.geometry.DataOffset(sector) + recordAt);
    }
    std::size_t recordAt = 0;
};

CDocumentE::CDocumentE(host::IHost& hostRef) : CDocumentA(hostRef, "ZINTRA Explorer"), tree(hostRef) {}

CDocumentE::~CDocumentE() = default;

std::string CDocumentE::WindowTitle() const
{
    return imagePath.empty() ? std::string("ZINTRA Explorer") : "ZINTRA Explorer - " + platform::FromSystem(imagePath);
}

void CDocumentE::ReportDamage(std::uint32_t id)
{
    if (damageReported)
        return;
    damageReported = true;
    const std::string args[] = {imagePath};
    host.ShowMessage(id, args, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
}

bool CDocumentE::ReadSector(std::uint32_t sector, std::uint8_t* out)
{
    if (!engine || sector < 16) {
        ReportDamage(kDamagedText);
        return false;
    }
    CReadWindow* window = nullptr;
    for (CReadWindow& w : readWindows)
        if (w.Holds(sector))
            window = &w;
    if (!window) {
        window = &*std::min_element(std::begin(readWindows), std::end(readWindows),
                                    [](const CReadWindow& a, const CReadWindow& b) { return a.lastUse < b.lastUse; });
        if (!FillReadWindow(*window, sector))
            return false;
    }
    window->lastUse = ++windowUses;
    std::memcpy(out, window->bytes.data() + std::size_t(sector - window->first) * geometry.sectorSize + geometry.userDataOffset, kSectorBytes);
    return true;
}

bool CDocumentE::FillReadWindow(CReadWindow& window, std::uint32_t sector)
{
    constexpr std::size_t kWindowSectors = 32;
    window.sectors = 0;
    window.bytes.resize(kWindowSectors * geometry.sectorSize);
    std::size_t n = 0;
    platform::CFileError error;
    if (!engine->ReadFileAt(geometry.StoredOffset(sector), window.bytes, n, error)) {
        error.path = imagePath;
        host.ReportFileError(error, host::Icon::Error);
        readFailed = true;
        return false;
    }
    // Only stored sectors whose data bytes were read whole count; none: beyond the end of the image.
    if (n < geometry.userDataOffset + kSectorBytes) {
        ReportDamage(kDamagedText);
        return false;
    }
    window.first = sector;
    window.sectors = static_cast<std::uint32_t>((n - geometry.userDataOffset - kSectorBytes) / geometry.sectorSize + 1);
    return true;
}

void CDocumentE::DropReadWindows()
{
    for (CReadWindow& window : readWindows)
        window.sectors = 0;
}

bool CDocumentE::WriteImage(std::uint64_t offset, const std::uint8_t* data, std::size_t size)
{
    DropReadWindows();  // what they hold may be what this changes
    platform::CFileError error;
    if (engine->WriteFileAt(offset, {data, size}, error))
        return true;
    error.path = imagePath;
    host.ReportFileError(error, host::Icon::Error);
    return false;
}

void CDocumentE::ShowStatusText(std::uint32_t id, const std::string& systemArg)
{
    const std::string args[] = {platform::FromSystem(systemArg)};
    host.ShowStatus(host::Status::Text, platform::ToSystem(res::FormatText(id, args)));
}

bool CDocumentE::LoadFromPath(std::string_view name, bool readOnlyWanted)
{
    Close();
    readOnly = readOnlyWanted;
    damageReported = false;
    // Whatever stops the open names the image and says why, as an error.
    const std::string named[] = {std::string(name)};
    engine = types.CreateEngine(name, host);
    if (!engine) {
        host.ShowMessage(kUnknownTypeText, named, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
        return false;
    }
    // Held exclusively for writing even to look at it, so that nobody changes it meanwhile; an
    // image that may only be read (a read-only medium or file) still opens for looking.
    bool opened = false;
    {
        platform::CFileError probe;
        auto file = platform::OpenFile(name, platform::OpenMode::ReadWriteExclusive, probe);
        if (!file && readOnly && probe.cause == platform::FileErrorCause::AccessDenied)
            opened = engine->OpenFile(platform::OpenMode::Read, false, name);
        else if (file) {
            file.reset();
            opened = engine->OpenFile(platform::OpenMode::ReadWriteExclusive, false, name);
        } else {
            opened = engine->OpenFile(platform::OpenMode::ReadWriteExclusive, false, name);
        }
    }
    if (opened && !engine->Recognize()) {
        host.ShowMessage(kNoImageText, named, host::Buttons::Ok, host::Icon::Error, host::Answer::Ok);
        (void)engine->CloseFile(true, false);
        opened = false;
    }
    if (!opened) {
        engine.reset();
        return false;
    }
    imagePath = std::string(name);
    geometry = engine->Geometry();
    {
        // A sound image's directories take less than the image; its probes read each at most once.
        std::uint64_t length = 0;
        platform::CFileError ignored;
        (void)engine->FileLength(length, ignored);
        probeSectorsLeft = 4 * (length / std::max<std::uint32_t>(geometry.sectorSize, 1)) + 1024;
    }
    tree.GetItem(0)->extent = geometry.firstDirSector;
    tree.Fields(0).jolietExtent = geometry.jolietRoot;
    volumeLabel = engine->GetLabel();
    if (engine->GetTypeCode() > TypeCode::Iso)  // raw sectors
        readOnly = true;
    tree.GetItem(0)->scanState = core::kUnread;
    ReadDirectory(0, false);
    SetPath(name);
    return true;
}

void CDocumentE::Close()
{
    DropReadWindows();
    tree.Reset();
    currentDir = 0;
    labelChanged = false;
    volumeLabel.clear();
    SetModified(false);
    if (engine) {
        (void)engine->CloseFile(true, false);
        engine.reset();
    }
    imagePath.clear();
    SetPath({});
    damageReported = false;
    readFailed = false;
    directorySectors.clear();
    subdirectoryProbes.clear();
    probeSectorsLeft = 0;
    jolietRecords.clear();
    jolietTreeRead = false;
}

bool CDocumentE::FirstVisit(bool jolietTree, std::uint32_t sector)
{
    if (directorySectors.insert(std::uint64_t(jolietTree) << 32 | sector).second)
        return true;
    ReportDamage(kLoopText);
    return false;
}

std::uint32_t CDocumentE::ReadDirectory(std::uint32_t index, bool recursive)
{
    return ReadDirectory(index, recursive, 0);
}

std::uint32_t CDocumentE::ReadDirectory(std::uint32_t index, bool recursive, int depth)
{
    if (!engine)
        return 0;
    if (tree.GetItem(index)->scanState == core::kRead) {
        std::uint32_t count = 0;
        if (recursive)
            for (std::uint32_t c = tree.GetItem(index)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling)
                if (tree.GetItem(c)->IsDirectory())
                    count += ReadDirectory(c, true, depth + 1);
        return count;
    }
    const std::uint32_t extent = tree.GetItem(index)->extent;
    tree.GetItem(index)->scanState = core::kRead;
    if (extent == 0)
        return 0;
    if (depth > kMaxDepth) {
        ReportDamage(kLoopText);
        return 0;
    }
    std::vector<std::uint32_t> entries;
    ReadRecords(extent, tree.Fields(index).jolietExtent, index == 0,
                [&](core::CDiscItem& item, const core::CExplorerFields& fields) {
                    if (!recursive && item.dirCounter != 0 && HasSubdirectory(item.extent))
                        item.scanState = core::kUnreadWithSubdirs;
                    // Slots are taken in the directory's order and linked in name order once at the
                    // end: a sorted insert per entry would cost the square of a large directory's entries.
                    const std::uint32_t added = tree.AddUnlinked(index, item);
                    if (added == 0)
                        return false;
                    tree.Fields(added) = fields;
                    entries.push_back(added);
                    return true;
                });
    tree.LinkChildren(index, entries);
    std::uint32_t count = static_cast<std::uint32_t>(entries.size());
    if (recursive)
        for (const std::uint32_t added : entries)
            if (tree.GetItem(added)->IsDirectory())
                count += ReadDirectory(added, true, depth + 1);
    return count;
}

std::uint32_t CDocumentE::ReadEntries(const core::CDiscItem& directory, const core::CExplorerFields& fields, int depth,
                                      const EntryVisitor& visit)
{
    if (!engine || directory.extent == 0)
        return 0;
    if (depth > kMaxDepth) {
        ReportDamage(kLoopText);
        return 0;
    }
    std::uint32_t count = 0;
    ReadRecords(directory.extent, fields.jolietExtent, false,
                [&](core::CDiscItem& item, const core::CExplorerFields& itemFields) {
                    ++count;
                    visit(item, itemFields);
                    return true;
                });
    return count;
}

void CDocumentE::ReadRecords(std::uint32_t extent, std::uint32_t jolietExtent, bool root,
                             const std::function<bool(core::CDiscItem&, const core::CExplorerFields&)>& take)
{
    // A directory whose sectors were read before (its own ancestor, or one extent shared by several
    // entries) is damage: a graph that is not a tree would otherwise be read over and over.
    CDirectoryWalk primary{*this, true, false};
    if (root)
        rockRidgeSkip = -1;
    if (!primary.Start(extent))
        return;
    // Rock Ridge says so in the root's "." record, the first one read.
    if (root)
        rockRidgeSkip = SuspSkip(primary.data.data());
    CVolumeNames names([this](std::uint32_t sector, std::uint8_t* out) { return ReadSector(sector, out); },
                       jolietExtent, rockRidgeSkip, primary.left / kSectorBytes);
    names.recordOffsetOf = [this](std::uint32_t sector, std::size_t at) {
        return static_cast<std::uint32_t>(geometry.DataOffset(sector) + at);
    };
    while (const std::uint8_t* record = primary.Next()) {
        if (IsDotRecord(record))
            continue;
        std::size_t nameLength = std::min<std::size_t>(record[Record::kNameLength], core::kNameField - 1);
        std::string_view name(reinterpret_cast<const char*>(record + Record::kName), nameLength);
        if (name.size() > 2 && name.ends_with(";1"))
            name.remove_suffix(2);
        core::CExplorerFields fields;
        fields.recordOffset = primary.RecordOffset();
        core::CDiscItem item{};
        item.SetName(name);
        item.size = Record::DataLength(record);
        std::memcpy(item.dateTime, record + Record::kDateTime, 6);
        item.dirCounter = Record::IsDirectory(record) ? 1 : 0;
        item.extent = Record::Extent(record);
        names.Apply(record, item, fields);
        if (!take(item, fields))
            break;
    }
}

bool CDocumentE::HasSubdirectory(std::uint32_t extent)
{
    if (const auto known = subdirectoryProbes.find(extent); known != subdirectoryProbes.end())
        return known->second;
    if (probeSectorsLeft == 0)
        return true;
    CDirectoryWalk walk{*this};
    bool found = false;
    if (walk.Start(extent)) {
        while (const std::uint8_t* record = walk.Next()) {
            if (!IsDotRecord(record) && Record::IsDirectory(record)) {
                found = true;
                break;
            }
            if (walk.sector - extent >= probeSectorsLeft) {  // out of budget: reading will tell
                found = true;
                break;
            }
        }
    }
    probeSectorsLeft -= std::min<std::uint64_t>(probeSectorsLeft, std::uint64_t(walk.sector - extent) + 1);
    subdirectoryProbes.emplace(extent, found);
    return found;
}

// ---- the Joliet tree ----------------------------------------------------------------------

// The two trees sort their names differently ("AA", "A_B" against "a_b", "aa") and their
// directories lie in different extents, so a file's Joliet record is found by what it names: the
// same data, at the same extent with the same size. Only saving a new size needs them.
void CDocumentE::ReadJolietTree()
{
    jolietTreeRead = true;
    std::vector<std::uint32_t> pending;
    if (tree.Fields(0).jolietExtent != 0)
        pending.push_back(tree.Fields(0).jolietExtent);
    while (!pending.empty()) {
        CDirectoryWalk walk{*this, true, true};
        const bool started = walk.Start(pending.back());
        pending.pop_back();
        if (!started)
            continue;
        while (const std::uint8_t* record = walk.Next()) {
            // Joliet identifiers are UCS-2, so a real name may begin with a zero byte: there only the
            // one-byte identifiers are "." and "..".
            if (Record::IsDotRecord(record))
                continue;
            if (Record::IsDirectory(record))
                pending.push_back(Record::Extent(record));
            else
                jolietRecords[std::uint64_t(Record::Extent(record)) << 32 | Record::DataLength(record)].push_back(
                    walk.RecordOffset());
        }
    }
}

const std::vector<std::uint32_t>& CDocumentE::JolietRecordsOf(std::uint32_t extent, std::uint32_t size)
{
    static const std::vector<std::uint32_t> none;
    if (!jolietTreeRead)
        ReadJolietTree();
    const auto found = jolietRecords.find(std::uint64_t(extent) << 32 | size);
    return found == jolietRecords.end() ? none : found->second;
}

// ---- pending changes ----------------------------------------------------------------------

// Drops a pending replacement's size and source; the file is then in state.
void CDocumentE::SetPlainState(std::uint32_t file, std::uint8_t state)
{
    core::CDiscItem& item = *tree.GetItem(file);
    core::CExplorerFields& f = tree.Fields(file);
    if (f.priorSize != 0)
        item.size = f.priorSize;
    f.priorSize = 0;
    f.changeState = state;
    item.SetSourcePath({});
}

// Every file of the loaded subtree below directory, at any depth.
void CDocumentE::ForEachFile(std::uint32_t directory, std::uint8_t state)
{
    for (std::uint32_t c = tree.GetItem(directory)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling) {
        if (tree.GetItem(c)->IsDirectory())
            ForEachFile(c, state);
        else
            SetPlainState(c, state);
    }
}

void CDocumentE::EmptyItem(std::uint32_t file)
{
    SetPlainState(file, core::kEmptied);
}

void CDocumentE::MarkEmptied(std::uint32_t directory)
{
    ForEachFile(directory, core::kEmptied);
}

void CDocumentE::RestoreItem(std::uint32_t file)
{
    SetPlainState(file, core::kUnchanged);
}

void CDocumentE::RestoreDirectory(std::uint32_t directory)
{
    ForEachFile(directory, core::kUnchanged);
}

void CDocumentE::Replace(std::uint32_t file, std::string_view source, bool keepSize, std::uint32_t newSize)
{
    core::CDiscItem& item = *tree.GetItem(file);
    core::CExplorerFields& f = tree.Fields(file);
    f.changeState = core::kReplaced;
    item.SetSourcePath(source);
    if (!keepSize) {
        if (f.priorSize == 0)
            f.priorSize = item.size;
        // The file's data may not grow beyond the sectors it has.
        item.size = std::min(newSize, LargestSize(f.priorSize));
    }
    SetModified(true);
}

bool CDocumentE::RenameVolume(std::string_view text)
{
    if (text.empty())
        return false;
    auto trimSpaces = [](std::string_view s) {
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    };
    text = trimSpaces(text);
    // The root node shows "label (X:)"; an edit that kept that suffix drops it.
    if (text.size() > 4 && text.ends_with(":)") && text[text.size() - 4] == '(')
        text = trimSpaces(text.substr(0, text.size() - 4));
    if (core::EqualsNoCase(text, volumeLabel))
        return false;
    volumeLabel = std::string(text);
    SetModified(true);
    labelChanged = true;
    return true;
}

// ---- writing the changes ------------------------------------------------------------------

bool CDocumentE::WriteVolumeLabel()
{
    std::uint8_t d[kSectorBytes];
    // The supplementary descriptors' label as the writer makes it, zero-padded here.
    const std::string ucs2 = image::joliet::BigEndian(image::joliet::LabelOf(volumeLabel));
    for (std::uint32_t sector = 16;; ++sector) {
        std::size_t n = 0;
        platform::CFileError error;
        const std::uint64_t at = geometry.DataOffset(sector);
        if (!engine->ReadFileAt(at, {d, kSectorBytes}, n, error)) {
            error.path = imagePath;
            host.ReportFileError(error, host::Icon::Error);
            return false;
        }
        const std::string_view standard(reinterpret_cast<const char*>(d + Descriptor::kStandardId), 5);
        const std::uint8_t type = d[Descriptor::kType];
        if (n < kSectorBytes || !core::EqualsNoCase(standard, Descriptor::kStandardIdentifier) ||
            d[Descriptor::kVersion] != Descriptor::kDescriptorVersion || d[Descriptor::kFlags] != 0 ||
            (type != Descriptor::kPrimary && type != Descriptor::kSupplementary))
            break;
        std::uint8_t* field = d + Descriptor::kVolumeId;
        std::memset(field, 0, Descriptor::kIdentifierField);
        if (type == Descriptor::kPrimary)
            std::memcpy(field, volumeLabel.data(), std::min(volumeLabel.size(), Descriptor::kIdentifierField));
        else
            std::memcpy(field, ucs2.data(), ucs2.size());
        if (!WriteImage(at, d, kSectorBytes))
            return false;
    }
    const std::uint32_t code = engine->GetTypeCode();
    if (code == TypeCode::Fcd || code == TypeCode::Vcd) {
        std::size_t n = 0;
        platform::CFileError error;
        if (!engine->ReadFileAt(0, {d, kSectorBytes}, n, error)) {
            error.path = imagePath;
            host.ReportFileError(error, host::Icon::Error);
            return false;
        }
        // The label's first 32 bytes, as in the primary descriptor.
        std::uint8_t* field = d + (code == TypeCode::Fcd ? Header::kFcdLabel : Header::kVcdLabel);
        std::memset(field, 0, Descriptor::kIdentifierField);
        std::memcpy(field, volumeLabel.data(), std::min(volumeLabel.size(), Descriptor::kIdentifierField));
        if (!WriteImage(0, d, n))
            return false;
    }
    labelChanged = false;
    return true;
}

bool CDocumentE::EmptyFileData(std::uint32_t file)
{
    const core::CDiscItem& item = *tree.GetItem(file);
    std::uint8_t* zeros = image::AcquireTransferBuffer();
    std::memset(zeros, 0, kZeroBytes);
    if (!InsideImage(item.extent, item.size))
        return false;
    const std::uint64_t at = geometry.StoredOffset(item.extent);
    for (std::uint64_t done = 0; done < item.size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, item.size - done));
        if (!WriteImage(at + done, zeros, n))
            return false;
        done += n;
    }
    return true;
}

bool CDocumentE::WriteReplacement(std::uint32_t file)
{
    const core::CDiscItem& item = *tree.GetItem(file);
    const core::CExplorerFields& f = tree.Fields(file);
    platform::CFileError error;
    const std::string source(item.SourcePath());
    auto input = platform::OpenFile(source, platform::OpenMode::Read, error);
    std::uint64_t sourceLength = 0;
    if (!input || !input->GetLength(sourceLength, error)) {
        host.ReportFileError(error, host::Icon::Error);
        return false;
    }
    // The file ends up holding exactly the size shown: the replacement's bytes as far as they go,
    // zeros after them to the end of the file's own sectors, so nothing of the old data stays and
    // nothing is written beyond those sectors, nor beyond the image's end where its last sector is cut.
    const std::uint64_t copy = std::min<std::uint64_t>(sourceLength, item.size);
    const std::uint64_t recorded = std::max(item.size, f.priorSize != 0 ? f.priorSize : item.size);
    if (!InsideImage(item.extent, recorded))
        return false;
    // A new size goes into every Joliet record of these data too: they are found before anything
    // is written, and afterwards under the new size.
    const bool resized = f.priorSize != 0 && f.priorSize != item.size;
    const std::vector<std::uint32_t> joliet = resized ? JolietRecordsOf(item.extent, f.priorSize) : std::vector<std::uint32_t>();
    const std::uint64_t at = geometry.StoredOffset(item.extent);
    std::uint64_t length = 0;
    if (!engine->FileLength(length, error)) {
        error.path = imagePath;
        host.ReportFileError(error, host::Icon::Error);
        return false;
    }
    const std::uint64_t size = std::min(image::SectorBytesFor(recorded), length - at);
    std::uint8_t* buffer = image::AcquireTransferBuffer();
    for (std::uint64_t done = 0; done < size;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, size - done));
        std::size_t got = 0;
        if (done < copy) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, copy - done));
            if (!input->ReadAt(done, {buffer, want}, got, error)) {
                host.ReportFileError(error, host::Icon::Error);
                return false;
            }
        }
        std::memset(buffer + got, 0, n - got);
        if (!WriteImage(at + done, buffer, n))
            return false;
        done += n;
    }
    if (resized) {
        std::uint8_t both[8];
        core::PutBoth32(core::Bytes<8>(both), item.size);
        if (!WriteImage(std::uint64_t(f.recordOffset) + Record::kDataLength, both, 8))
            return false;
        for (std::uint32_t offset : joliet)
            if (!WriteImage(std::uint64_t(offset) + Record::kDataLength, both, 8))
                return false;
        if (!joliet.empty()) {
            tree.Fields(file).jolietExtent = item.extent;
            tree.Fields(file).jolietRecordOffset = joliet.front();
            jolietRecords.erase(std::uint64_t(item.extent) << 32 | f.priorSize);
            auto& moved = jolietRecords[std::uint64_t(item.extent) << 32 | item.size];
            moved.insert(moved.end(), joliet.begin(), joliet.end());
        }
    }
    return true;
}

bool CDocumentE::InsideImage(std::uint32_t extent, std::uint64_t bytes)
{
    if (bytes == 0)
        return true;
    std::uint64_t length = 0;
    platform::CFileError error;
    if (!engine->FileLength(length, error)) {
        error.path = imagePath;
        host.ReportFileError(error, host::Icon::Error);
        return false;
    }
    if (extent >= 16 && geometry.StoredOffset(extent) + bytes <= length)
        return true;
    ReportDamage(kDamagedText);
    return false;
}

// An old VCD header (marked by 22 at 4878) is written anew as the builder writes it: only when
// the image is saved, never by reading it.
bool CDocumentE::UpdateOldVcdHeader()
{
    if (engine->GetTypeCode() != TypeCode::Vcd)
        return true;
    std::vector<std::uint8_t> header(Header::kVcdLength, 0);
    std::size_t n = 0;
    platform::CFileError error;
    if (!engine->ReadFileAt(0, header, n, error)) {
        error.path = imagePath;
        host.ReportFileError(error, host::Icon::Error);
        return false;
    }
    if (n < Header::kVcdLength || header[Header::kVcdOldMarkAt] != Header::kVcdOldMark)
        return true;
    // With the label's first 32 bytes, as the label is kept in the primary descriptor.
    image::CZintraVCD::PutHeader(core::Bytes<Header::kVcdLength>(header.data(), header.size()),
                                 std::string_view(volumeLabel).substr(0, Descriptor::kIdentifierField));
    return WriteImage(0, header.data(), header.size());
}

bool CDocumentE::SaveToPath(std::string_view)
{
    if (!engine)
        return false;
    // Every write of the save goes through a journal: a crash leaves the image as it was or as saved.
    const auto journal = engine->JournalWrites();
    if (!journal->Begin())
        return false;
    bool all = UpdateOldVcdHeader();
    if (labelChanged)
        all = WriteVolumeLabel() && all;
    for (std::uint32_t i = 1; i < tree.Capacity(); ++i) {
        core::CExplorerFields& f = tree.Fields(i);
        if (f.changeState == core::kUnchanged)
            continue;
        if (saveGate && !saveGate->Checkpoint()) {
            all = false;  // stopped: the rest stays pending
            break;
        }
        const bool written = f.changeState == core::kEmptied ? EmptyFileData(i) : WriteReplacement(i);
        if (saveProgress)
            saveProgress(i);
        if (!written) {
            all = false;  // stays pending, to be saved again
            continue;
        }
        f.changeState = core::kUnchanged;
        f.priorSize = 0;
        tree.GetItem(i)->SetSourcePath({});
    }
    all = journal->Commit() && all;
    if (!all) {
        host.ShowStatusString(kNotAllSavedText);
        return false;
    }
    host.ShowStatusString(kSavedText);
    SetModified(false);
    return true;
}

}  // namespace explore
