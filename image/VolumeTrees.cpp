/*
 * Plans and writes the Rock Ridge entries of the primary directories and a whole Joliet tree
 * beside them. TakeLinks may change the tree, so it comes before Layout, which sizes everything
 * into items, one slot per tree index, and then moves the engine's directory and file sectors. The
 * writing methods depend on those sizes and on extents kept relative to firstDirSector,
 * jolietFirst or firstFileSector. Directory records are packed by CAssembler, whose sector rule
 * the layout loops repeat in arithmetic. All output passes through CVolumeTrees::Write to the
 * engine's image.
 */
#include "image/VolumeTrees.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>

#include "core/Bytes.h"
#include "image/JolietTree.h"
#include "image/TransferBuffer.h"
#include "image/Zintra.h"
#include "platform/CodePage.h"

namespace image {

namespace {

namespace Record = DirectoryRecord;
constexpr std::size_t kRecordBase = Record::kName;  // a directory record without its identifier
constexpr std::size_t kRecordMax = 254;            // the longest even record

// Where a record's system use field begins: after the identifier and the pad byte that keeps it
// at an even offset. Without a field the record keeps the writer's usual 34 + L bytes.
std::size_t FieldOffset(std::size_t identifierBytes)
{
    // An identifier of 8 bytes ends at 33 + 8 = 41, so a pad byte moves the field to 42; one of 7
    // bytes ends at 40 and needs none.
    return kRecordBase + identifierBytes + (identifierBytes % 2 == 0 ? 1 : 0);
}

// The layout and the writing both take record lengths from here, so that the planned sectors match
// the written ones. With a field the length is rounded up to even: an 8-byte identifier and a
// 45-byte field give 42 + 45 = 87, recorded as 88.
std::size_t RecordLength(std::size_t identifierBytes, const CSystemUseField& field, bool dot = false)
{
    if (field.bytes.empty())
        return dot ? Record::kBaseLength : kRecordBase + 1 + identifierBytes;
    const std::size_t n = FieldOffset(identifierBytes) + field.bytes.size();
    return n + (n & 1);
}

// What PutRecord needs for one record. The identifier and the field are only borrowed, so what
// they point at must outlive the call that writes the record.
struct CRecord {
    std::uint32_t extent = 0;
    std::uint32_t size = 0;
    std::uint8_t date[7] = {};
    std::uint8_t flags = 0;
    std::string_view identifier;
    const CSystemUseField* field = nullptr;
    bool dot = false;  // "." or ".."
};

// Fills r with one record of exactly the given length, which must come from RecordLength for the
// same identifier and field. continuationFirst is the absolute sector of the directory's
// continuation areas; it matters only when the field holds an entry that points there.
void PutRecord(std::uint8_t* r, std::size_t length, const CRecord& c, std::uint32_t continuationFirst)
{
    // Clears the pad bytes and the fields not set below, since the buffer still holds earlier
    // records.
    std::memset(r, 0, length);
    // The length has a single byte, which is why fields are placed with kRecordMax as their limit.
    r[0] = static_cast<std::uint8_t>(length);
    core::PutBoth32(core::At<8>(r + 2), c.extent);
    core::PutBoth32(core::At<8>(r + 10), c.size);
    std::memcpy(r + 18, c.date, 7);
    r[25] = c.flags;
    core::PutBoth16(core::At<4>(r + 28), 1);
    r[32] = static_cast<std::uint8_t>(c.identifier.size());
    std::memcpy(r + 33, c.identifier.data(), c.identifier.size());
    if (c.field && !c.field->bytes.empty()) {
        std::uint8_t* f = r + FieldOffset(c.identifier.size());
        std::memcpy(f, c.field->bytes.data(), c.field->bytes.size());
        // A negative ceAt means that the field has no continuation entry. The sector is put into
        // the copy in the buffer, so the stored field stays independent of where the directories
        // end up.
        if (c.field->ceAt >= 0)
            RelocateContinuationEntry(f + c.field->ceAt, continuationFirst);
    }
}

// The date bytes of a directory record from an item's six (local time, recorded as it stands).
void ItemDate(std::uint8_t (&out)[7], const core::CDiscItem& item)
{
    std::memcpy(out, item.dateTime, 6);
    out[6] = 0;
}

// Reads the item's six date bytes as local time: the year counts from 1900 as in tm, while the
// month counts from 1 and is lowered by one. A date that mktime can't convert becomes 0.
std::time_t ItemTime(const core::CDiscItem& item)
{
    std::tm t{};
    t.tm_year = item.dateTime[0];
    t.tm_mon = item.dateTime[1] - 1;
    t.tm_mday = item.dateTime[2];
    t.tm_hour = item.dateTime[3];
    t.tm_min = item.dateTime[4];
    t.tm_sec = item.dateTime[5];
    // Lets mktime find out whether daylight saving time held on that date.
    t.tm_isdst = -1;
    const std::time_t v = std::mktime(&t);
    return v == static_cast<std::time_t>(-1) ? 0 : v;
}

// Places records in the transfer buffer one after another, never across a sector, writing each
// full buffer as it goes.
class CAssembler {
public:
    // start is the image offset of the directory's first sector. The buffer must hold
    // kTransferBytes and is borrowed until Finish.
    CAssembler(CVolumeTrees& t, std::uint8_t* buffer, std::uint64_t start) : trees(t), b(buffer), at(start) {}
    // Room for a record of r bytes; null when a write failed (told).
    std::uint8_t* Take(std::size_t r)
    {
        // At a sector's start the whole sector is free, so nothing is skipped there. With
        // 2048-byte sectors, a 60-byte record at position 2000 finds 48 bytes left: they are
        // zeroed and the record goes to 2048.
        if (r > kSectorBytes - position % kSectorBytes) {
            const std::size_t next = (position / kSectorBytes + 1) * kSectorBytes;
            std::memset(b + position, 0, next - position);
            position = next;
        }
        // A full buffer is written when the next record asks for room, not when it fills up. The
        // pointer handed out before thus stays good until the next Take, and Finish still has the
        // last sectors to write.
        if (position == kTransferBytes) {
            if (!Write(kTransferBytes))
                return nullptr;
            position = 0;
        }
        std::uint8_t* r0 = b + position;
        position += r;
        return r0;
    }
    // Zeroes the rest of the last sector and writes what the buffer still holds, in whole sectors.
    // It must follow the last Take, or the end of the directory never reaches the image.
    bool Finish()
    {
        const std::size_t n = (position + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
        std::memset(b + position, 0, n - position);
        return Write(n);
    }

private:
    bool Write(std::size_t n);
    CVolumeTrees& trees;
    std::uint8_t* b;
    std::uint64_t at;
    std::size_t position = 0;
};

}  // namespace

// The image offset moves on only after a successful write, so that each buffer lands right behind
// the one before it.
bool CAssembler::Write(std::size_t n)
{
    if (!trees.Write(at, b, n, true))
        return false;
    at += n;
    return true;
}

// The options are copied here, so later changes to the engine's own do not reach this object.
CVolumeTrees::CVolumeTrees(CZintra& e, bool strip, std::time_t time)
    : engine(e), options(e.volumeOptions), stripHidden(strip), buildTime(time)
{
}

// Any nonzero attribute value of the item sets the hidden flag, unless stripHidden suppresses it.
// Both trees take the flags of their child records from here.
std::uint8_t CVolumeTrees::FlagsOf(std::uint32_t index) const
{
    const core::CDiscItem& item = *engine.tree->GetItem(index);
    std::uint8_t flags = item.IsDirectory() ? Record::kDirectory : 0;
    if (!stripHidden && item.attributes != 0)
        flags |= Record::kHidden;
    return flags;
}

// The name (UTF-8) that the item's record stands for: its source's last component as on the disk,
// unless the item was renamed in the project, which leaves its own name.
std::string CVolumeTrees::FullName(std::uint32_t index) const
{
    const core::CDiscItem& item = *engine.tree->GetItem(index);
    const std::string_view name = item.Name();
    const std::string_view source = engine.tree->SourcePathOf(index);
    if (!source.empty()) {
        // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole source is the
        // component.
        const std::string_view component = source.substr(source.rfind('/') + 1);
        const std::string shown = platform::NameOfComponent(component);
        // A name too long for the tree is kept there shortened, which fills nearly all 63 bytes.
        const bool shortened = shown.size() >= core::kNameField && name.size() >= 40 &&
                               std::string_view(shown).substr(0, 8) == name.substr(0, 8);
        // A match shows that the item still bears its source's name, so the fuller one from the
        // disk may replace it. Otherwise the item was renamed and its own name is used below.
        if (shown == name || shortened) {
            // Disk bytes that are not UTF-8 carry no characters of their own: the tree's reading
            // of them in the code page, which the primary tree records, names them in all trees.
            if (!component.empty() && component.front() == platform::kRawNameMarker)
                return platform::FromSystem(shown);
            const std::string native = platform::NativePath(source);
            return native.substr(native.rfind('/') + 1);
        }
    }
    return platform::FromSystem(name);
}

// Fills the attributes of one item, from its source where that can be asked. It runs on several
// threads at once: it writes nothing but the item's own slot, and linkTargets must not change
// meanwhile.
void CVolumeTrees::ReadAttributes(std::uint32_t index, std::uint32_t subdirectories)
{
    const core::CDiscItem& item = *engine.tree->GetItem(index);
    CPosixAttributes& a = items[index].attributes;
    const bool directory = item.IsDirectory();
    // Counting from 1 keeps the root, index 0, from getting serial 0.
    a.serial = index + 1;
    // A directory is linked from its parent, from its own "." and from the ".." of each
    // subdirectory: with three subdirectories it has 5 links.
    a.links = directory ? 2 + subdirectories : 1;
    // Read-only defaults, which stand when there is no source or it can't be read.
    a.mode = directory ? (S_IFDIR | 0555) : (S_IFREG | 0444);
    struct stat st {};
    const std::string_view source = engine.tree->SourcePathOf(index);
    const bool link = linkTargets.count(index) != 0;
    const std::string native = platform::NativePath(source);
    // An item recorded as a link is asked about itself with lstat, others about what they lead to.
    // Just the permission bits are taken from the answer; the file type follows the tree, so that
    // it agrees with the record's directory flag.
    if (!source.empty() && (link ? lstat(native.c_str(), &st) : stat(native.c_str(), &st)) == 0) {
        // Other links were followed when the tree was read: the record is what they point at.
        a.mode = (st.st_mode & 07777) | (link ? S_IFLNK : directory ? S_IFDIR : S_IFREG);
        a.uid = st.st_uid;
        a.gid = st.st_gid;
        a.modified = st.st_mtime;
        a.accessed = st.st_atime;
        a.changed = st.st_ctime;
    } else {
        // Without a source to ask, the item's own date (a conversion worth making only then).
        a.modified = a.accessed = a.changed = index == 0 ? buildTime : ItemTime(item);
    }
}

// Builds the entries of one record in the order they are to be placed. withName is false for "."
// and "..", which carry neither a name nor a link target.
std::vector<std::string> CVolumeTrees::EntriesOf(std::uint32_t index, bool withName) const
{
    // The name first: of what overflows into a continuation area, some readers take the
    // attributes but not the name.
    std::vector<std::string> entries;
    if (withName)
        rr::AlternateName(FullName(index), entries);
    entries.push_back(rr::PosixAttributes(items[index].attributes));
    entries.push_back(rr::Timestamps(items[index].attributes));
    if (const auto link = linkTargets.find(index); withName && link != linkTargets.end())
        rr::SymbolicLink(link->second, entries);
    return entries;
}

// Walks the tree with a stack of directories, starting at the root. A linked directory is replaced
// instead of being put on the stack, so nothing behind the link is visited.
bool CVolumeTrees::TakeLinks()
{
    if (!options.rockRidge || !options.keepSymlinks)
        return true;
    core::CDiscTree& tree = *engine.tree;
    std::vector<std::uint32_t> pending = {0};
    while (!pending.empty()) {
        const std::uint32_t d = pending.back();
        pending.pop_back();
        for (std::uint32_t c = tree.GetItem(d)->firstChild, next = 0; c != 0; c = next) {
            // Taken before the item is touched, because replacing a linked directory removes it
            // from the sibling list.
            next = tree.GetItem(c)->nextSibling;
            if (tree.IsExcluded(c))
                continue;
            const std::string native = platform::NativePath(tree.SourcePathOf(c));
            struct stat st {};
            std::string target(4096, '\0');
            // n stays -1 for items without a source, for those that are not links and for links
            // that can't be read; these keep what the tree read for them.
            const ssize_t n = native.empty() || lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)
                                  ? -1
                                  : readlink(native.c_str(), target.data(), target.size());
            if (n < 0) {
                if (tree.GetItem(c)->IsDirectory())
                    pending.push_back(c);
                continue;
            }
            // readlink adds no terminating zero, so its count gives the target's length.
            target.resize(static_cast<std::size_t>(n));
            std::uint32_t link = c;
            if (tree.GetItem(c)->IsDirectory()) {
                // The directory the link led to leaves the tree with what was read from it.
                core::CDiscItem record = *tree.GetItem(c);
                // Copied out before Remove, as the path belongs to the item that goes. Paths of
                // kPathField bytes or more are set again separately after the insertion.
                const std::string longSource(tree.SourcePathOf(c).size() >= core::kPathField ? tree.SourcePathOf(c) : "");
                // Clears what described the directory's contents, so that the new item does not
                // point at the removed children.
                record.dirCounter = 0;
                record.scanState = 0;
                record.firstChild = 0;
                (void)tree.Remove(c, true);
                link = tree.Insert(d, record, false);
                // Index 0 is the root and can't be a new item, so it serves as the failure result.
                if (link == 0)
                    return false;
                if (!longSource.empty())
                    tree.SetLongSourcePath(link, longSource);
            }
            tree.GetItem(link)->size = 0;  // a link has no data of its own
            // Keyed by the new index when the item was replaced; the attributes and the entries
            // look the target up by it.
            linkTargets[link] = std::move(target);
        }
        if (engine.Aborted())
            return false;
    }
    return true;
}

// Sizes both trees first, because the place of each region follows from the sizes of those before
// it. Once this has succeeded, the engine's sector numbers are final for the descriptors and the
// directories.
bool CVolumeTrees::Layout()
{
    try {
        // Sized by the tree's capacity so that any tree index can be used directly; it comes after
        // TakeLinks, whose insertions may add indexes.
        items.resize(engine.tree->Capacity());
        primaryPathTableSectors = SectorsFor(engine.pathTableSize);
        primaryDirSectors = engine.dirSectors;
        if (options.rockRidge && !LayoutRockRidge())
            return false;
        if (options.joliet && !LayoutJoliet())
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each path table is written in two byte orders, hence the doubling. With Joliet and tables of
    // one sector each, the directories start 1 + 2 + 2 = 5 sectors after kPathTableSector.
    const std::uint32_t firstDir = kPathTableSector + ExtraDescriptors() + 2 * primaryPathTableSectors +
                                   2 * PathTableSectors();
    jolietFirst = firstDir + primaryDirSectors;
    const std::uint32_t firstFile = jolietFirst + jolietDirSectors;
    engine.firstDirSector = firstDir;
    engine.dirSectors = firstFile - firstDir;
    engine.firstFileSector = firstFile;
    const std::uint64_t total = std::uint64_t(firstFile) + engine.fileSectors;
    // With the first file at sector 30 and 20 sectors of data the total is 50, so 100 sectors are
    // added. This must come before the volume's length is computed below.
    if (total < kLeastVolumeSectors)  // the padding counts with the file data, written as zeros
        engine.fileSectors += static_cast<std::uint32_t>(kLeastVolumeSectors - total);
    // Counts from the first volume sector, so the sectors in front of it are in neither the data
    // size nor the image length.
    const std::uint64_t volumeBytes =
        (std::uint64_t(firstFile) + engine.fileSectors - kFirstVolumeSector) * kSectorBytes;
    engine.dataSize = static_cast<std::uint32_t>(volumeBytes);
    engine.imageLength = engine.dataStart + volumeBytes;
    return true;
}

// The size of one Joliet table in one byte order; callers double it or step by it. It is 0 without
// Joliet, so the layout sums need no case of their own.
std::uint32_t CVolumeTrees::PathTableSectors() const
{
    return options.joliet ? SectorsFor(jolietPathTableSize) : 0;
}

// Reads all attributes first, then places the entries directory by directory. The two steps can't
// be merged, because a ".." record needs the attributes of the parent and a "." record those of
// the directory itself.
bool CVolumeTrees::LayoutRockRidge()
{
    core::CDiscTree& tree = *engine.tree;
    // Each item's attributes come from a stat of its source: independent of one another and the
    // slow part, so they are read on a few threads, each item's into its own slot.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> wanted;  // item, its subdirectories
    // Files are collected through their parent, directories through their own place in dirList, so
    // that each directory arrives with its count of subdirectories.
    for (const auto& entry : engine.dirList) {
        std::uint32_t subdirectories = 0;
        for (std::uint32_t c = tree.GetItem(entry.item)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling) {
            if (tree.IsExcluded(c))
                continue;
            if (tree.GetItem(c)->IsDirectory())
                ++subdirectories;
            else
                wanted.emplace_back(c, 0);
        }
        wanted.emplace_back(entry.item, subdirectories);
    }
    constexpr std::size_t kBatch = 64;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Each thread claims 64 items at a time from the shared counter, so no item is read twice.
        // An abort is noticed between batches.
        for (std::size_t from; (from = next.fetch_add(kBatch)) < wanted.size() && !engine.Aborted();)
            for (std::size_t i = from; i < std::min(wanted.size(), from + kBatch); ++i)
                ReadAttributes(wanted[i].first, wanted[i].second);
    };
    std::vector<std::thread> readers;
    try {
        // This thread works too, so at most three more are started, and only while there are
        // batches for them: 100 items bring one more, 64 or fewer bring none.
        for (unsigned t = 1; t < 4 && t * kBatch < wanted.size(); ++t)
            readers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and this one read them all.
    }
    work();
    // All readers must be done before the code below uses the attributes.
    for (auto& t : readers)
        t.join();
    if (engine.Aborted())
        return false;
    // Counts the sectors used so far from the first primary directory. A directory of 3 sectors at
    // 0 with 1 sector of continuation areas puts the next one at 4.
    std::uint64_t dirs = 0;
    for (const auto& entry : engine.dirList) {
        const std::uint32_t d = entry.item;
        CItem& dir = items[d];
        CContinuations& continuations = dir.continuations;
        std::vector<std::string> dot = EntriesOf(d, false);
        if (d == 0) {
            // The sharing protocol's entry has to be the very first in the root's "." record,
            // where readers look for it to learn that system use fields are present.
            dot.insert(dot.begin(), rr::SharingProtocol());
            dot.push_back(rr::Extensions());
        }
        dir.dot = PlaceSystemUse(dot, kRecordMax - Record::kBaseLength, continuations);
        dir.dotDot = PlaceSystemUse(EntriesOf(tree.GetItem(d)->parent, false), kRecordMax - Record::kBaseLength, continuations);
        std::size_t position = RecordLength(1, dir.dot, true) + RecordLength(1, dir.dotDot, true);
        for (std::uint32_t c = tree.GetItem(d)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling) {
            if (tree.IsExcluded(c))
                continue;
            const std::size_t l = tree.GetItem(c)->Name().size();
            // The longer the name, the less room the record has for entries: an 8-byte name leaves
            // 254 - 42 = 212 bytes. What doesn't fit goes to the directory's continuation areas.
            items[c].field = PlaceSystemUse(EntriesOf(c, true), kRecordMax - FieldOffset(l), continuations);
            const std::size_t r = RecordLength(l, items[c].field);
            // The same rule as in CAssembler::Take. If the two differed, a directory could outgrow
            // its planned sectors and run into what follows.
            if (r > kSectorBytes - position % kSectorBytes)
                position = (position / kSectorBytes + 1) * kSectorBytes;
            position += r;
        }
        // Replaces the size and extent set for a tree without Rock Ridge. The extent stays
        // relative, since firstDirSector is not settled yet.
        core::CDiscItem& item = *tree.GetItem(d);
        item.size = SectorsFor(position) * kSectorBytes;
        item.extent = static_cast<std::uint32_t>(dirs);
        dirs += item.size / kSectorBytes;
        dir.continuationSector = static_cast<std::uint32_t>(dirs);
        dirs += continuations.Sectors();
    }
    primaryDirSectors = static_cast<std::uint32_t>(dirs);
    return true;
}

// Visits directories level by level, with the children of each sorted by Joliet name. That order
// is the one a path table needs, so jolietDirs serves both as the work list and as the table's
// order.
bool CVolumeTrees::LayoutJoliet()
{
    core::CDiscTree& tree = *engine.tree;
    const std::size_t maxUnits = options.jolietLong ? joliet::kLongNameUnits : joliet::kNameUnits;
    jolietDirs = {0};
    // Directory numbers count from 1, and the root is its own parent.
    jolietParents = {1};
    // The root's entry: 8 fixed bytes, an identifier of one byte and a pad byte.
    jolietPathTableSize = 10;
    std::vector<std::uint32_t> children;
    std::vector<std::u16string> names;
    // Goes by index because the loop body appends to jolietDirs, which may move its storage.
    for (std::size_t i = 0; i < jolietDirs.size(); ++i) {
        const std::uint32_t d = jolietDirs[i];
        children.clear();
        names.clear();
        for (std::uint32_t c = tree.GetItem(d)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling)
            if (!tree.IsExcluded(c)) {
                children.push_back(c);
                names.push_back(joliet::NameOf(FullName(c), maxUnits));
            }
        // Shortening can make two names equal, so they are made distinct before being sorted and
        // measured.
        joliet::MakeUnique(names, maxUnits);
        for (std::size_t k = 0; k < children.size(); ++k)
            items[children[k]].joliet = std::move(names[k]);
        std::sort(children.begin(), children.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return joliet::Before(items[a].joliet, items[b].joliet); });
        std::size_t position = 2 * Record::kBaseLength;
        for (std::uint32_t c : children) {
            // Each unit takes two bytes, so the length is even and the path table entry below
            // needs no pad byte. A name of 10 units gives a record of 34 + 20 = 54 bytes.
            const std::size_t l = items[c].joliet.size() * 2;
            const std::size_t r = kRecordBase + 1 + l;
            if (r > kSectorBytes - position % kSectorBytes)
                position = (position / kSectorBytes + 1) * kSectorBytes;
            position += r;
            if (tree.GetItem(c)->IsDirectory()) {
                jolietDirs.push_back(c);
                jolietParents.push_back(static_cast<std::uint32_t>(i + 1));
                jolietPathTableSize += 8 + static_cast<std::uint32_t>(l);
            }
        }
        items[d].jolietChildren = children;
        items[d].jolietSize = SectorsFor(position) * kSectorBytes;
        if (engine.Aborted())
            return false;
    }
    // A second pass in path-table order gives the directories consecutive extents, relative to
    // jolietFirst, which Layout sets later.
    std::uint32_t sectors = 0;
    for (std::uint32_t d : jolietDirs) {
        items[d].jolietExtent = sectors;
        sectors += items[d].jolietSize / kSectorBytes;
    }
    jolietDirSectors = sectors;
    return true;
}

// Needs the final sector numbers, so Layout must have succeeded. d holds the finished primary
// descriptor, whose dates are replaced before it is written together with the descriptors that
// follow.
bool CVolumeTrees::WriteDescriptors(std::uint8_t* d)
{
    rr::PutVolumeTime(d + 813, buildTime);  // creation
    rr::PutVolumeTime(d + 830, buildTime);  // modification
    rr::PutRecordingTime(d + 156 + 18, buildTime);
    std::uint8_t* next = d + kSectorBytes;
    std::memset(next, 0, kSectorBytes * (1 + ExtraDescriptors()));
    if (options.joliet) {
        // The extra descriptor pushes the tables back by one sector. The type M table comes first
        // and type L one table later, as WritePathTables writes them; the two places must agree.
        const std::uint32_t table = kPathTableSector + 1 + 2 * primaryPathTableSectors;
        joliet::PutSupplementaryDescriptor(
            next, {engine.volumeLabel, engine.firstFileSector + engine.fileSectors, jolietPathTableSize,
                   table + PathTableSectors(), table, jolietFirst + items[0].jolietExtent, items[0].jolietSize,
                   buildTime});
        next += kSectorBytes;
    }
    next[0] = 255;  // volume descriptor set terminator
    std::memcpy(next + 1, "CD001", 5);
    next[6] = 1;
    return Write(engine.SectorOffset(kFirstVolumeSector), d, kSectorBytes * (2 + ExtraDescriptors()), false);
}

bool CVolumeTrees::WritePathTables()
{
    if (!options.joliet)
        return true;
    const std::size_t rounded = std::size_t(PathTableSectors()) * kSectorBytes;
    std::vector<std::uint8_t> l, m;
    try {
        l.assign(rounded, 0);
        m.assign(rounded, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Both tables have the same entry lengths and names, so one fill position serves them; just
    // the numbers differ in byte order.
    std::size_t fill = 0;
    for (std::size_t i = 0; i < jolietDirs.size(); ++i) {
        const std::uint32_t d = jolietDirs[i];
        // The root's identifier is a single zero byte, not an empty name.
        const std::string name = d == 0 ? std::string(1, '\0') : joliet::BigEndian(items[d].joliet);
        const std::uint32_t sector = jolietFirst + items[d].jolietExtent;
        for (auto* table : {&l, &m}) {
            std::uint8_t* r = table->data() + fill;
            r[0] = static_cast<std::uint8_t>(name.size());
            std::memcpy(r + 8, name.data(), name.size());
        }
        core::PutLe32(core::At<4>(l.data() + fill + 2), sector);
        core::PutBe32(core::At<4>(m.data() + fill + 2), sector);
        core::PutLe16(core::At<2>(l.data() + fill + 6), static_cast<std::uint16_t>(jolietParents[i]));
        core::PutBe16(core::At<2>(m.data() + fill + 6), static_cast<std::uint16_t>(jolietParents[i]));
        fill += 8 + name.size();
        // Takes effect for the root, whose 9 bytes become 10, the size that LayoutJoliet counted.
        fill += fill & 1;
    }
    const std::uint64_t at = engine.SectorOffset(kPathTableSector + 1 + 2 * primaryPathTableSectors);
    return Write(at, m.data(), rounded, true) && Write(at + rounded, l.data(), rounded, true);
}

// Writes a directory's records in the tree's child order, the order in which LayoutRockRidge
// measured them, and then its continuation areas. On failure it aborts the engine as well as
// returning false.
bool CVolumeTrees::WritePrimaryDirectory(std::uint32_t index)
{
    core::CDiscTree& tree = *engine.tree;
    const core::CDiscItem& dir = *tree.GetItem(index);
    const core::CDiscItem& parent = *tree.GetItem(dir.parent);
    engine.host.ShowStatus(host::Status::WritingDirectory, dir.SourcePath().empty() ? dir.Name() : dir.SourcePath());
    const CItem& own = items[index];
    const CSystemUseField none;
    const std::uint32_t continuationFirst = engine.firstDirSector + own.continuationSector;
    CAssembler out(*this, engine.transfer, engine.SectorOffset(engine.firstDirSector + dir.extent));
    auto put = [&](const CRecord& record) {
        const std::size_t r = RecordLength(record.identifier.size(), *record.field, record.dot);
        std::uint8_t* at = out.Take(r);
        if (at)
            PutRecord(at, r, record, continuationFirst);
        return at != nullptr;
    };
    // The length is given explicitly because a string_view made from the bare literal would end at
    // the zero byte and be empty.
    CRecord dot{engine.firstDirSector + dir.extent, dir.size, {}, Record::kDirectory, std::string_view("\0", 1),
                options.rockRidge ? &own.dot : &none, true};
    CRecord dotDot{engine.firstDirSector + parent.extent, parent.size, {}, Record::kDirectory, "\1",
                   options.rockRidge ? &own.dotDot : &none, true};
    ItemDate(dot.date, dir);
    ItemDate(dotDot.date, parent);
    // The root is dated with the build, both in its own "." and in the ".." of directories right
    // below it.
    if (index == 0)
        rr::PutRecordingTime(dot.date, buildTime);
    if (dir.parent == 0)
        rr::PutRecordingTime(dotDot.date, buildTime);
    bool ok = put(dot) && put(dotDot);
    for (std::uint32_t c = dir.firstChild; ok && c != 0; c = tree.GetItem(c)->nextSibling) {
        if (tree.IsExcluded(c))
            continue;
        const core::CDiscItem& child = *tree.GetItem(c);
        // Directory extents count from the first directory sector and file extents from the first
        // file sector, so each needs its own base.
        CRecord record{(child.IsDirectory() ? engine.firstDirSector : engine.firstFileSector) + child.extent,
                       child.size, {}, FlagsOf(c), child.Name(), options.rockRidge ? &items[c].field : &none};
        ItemDate(record.date, child);
        ok = put(record);
    }
    // The areas come from a vector of their own, relocated to the same first sector that the
    // records' continuation entries were given.
    if (ok && own.continuations.Sectors() != 0) {
        ok = out.Finish();
        const std::vector<std::uint8_t> areas = own.continuations.Relocated(continuationFirst);
        ok = ok && Write(engine.SectorOffset(continuationFirst), areas.data(), areas.size(), true);
    } else {
        ok = ok && out.Finish();
    }
    if (!ok) {
        engine.Abort();
        return false;
    }
    return true;
}

// Works like the primary directory, but takes the children, sizes and extents from items. Excluded
// items were already left out of jolietChildren by the layout.
bool CVolumeTrees::WriteJolietDirectory(std::uint32_t index)
{
    core::CDiscTree& tree = *engine.tree;
    const core::CDiscItem& dir = *tree.GetItem(index);
    const CSystemUseField none;
    CAssembler out(*this, engine.transfer, engine.SectorOffset(jolietFirst + items[index].jolietExtent));
    auto put = [&](const CRecord& record) {
        const std::size_t r = RecordLength(record.identifier.size(), none, record.dot);
        std::uint8_t* at = out.Take(r);
        if (at)
            PutRecord(at, r, record, 0);
        return at != nullptr;
    };
    const CItem& own = items[index];
    const CItem& up = items[dir.parent];
    CRecord dot{jolietFirst + own.jolietExtent, own.jolietSize, {}, Record::kDirectory, std::string_view("\0", 1),
                &none, true};
    CRecord dotDot{jolietFirst + up.jolietExtent, up.jolietSize, {}, Record::kDirectory, "\1", &none, true};
    ItemDate(dot.date, dir);
    ItemDate(dotDot.date, *tree.GetItem(dir.parent));
    if (index == 0)
        rr::PutRecordingTime(dot.date, buildTime);
    if (dir.parent == 0)
        rr::PutRecordingTime(dotDot.date, buildTime);
    bool ok = put(dot) && put(dotDot);
    // Lives outside the loop because the record only views it; it must keep its bytes until put
    // has copied them.
    std::string name;
    for (std::uint32_t c : own.jolietChildren) {
        if (!ok)
            break;
        const core::CDiscItem& child = *tree.GetItem(c);
        name = joliet::BigEndian(items[c].joliet);
        const bool directory = child.IsDirectory();
        // Files point at the same extents as in the primary tree, so their data is stored once;
        // directories have their own Joliet extents and sizes.
        CRecord record{directory ? jolietFirst + items[c].jolietExtent : engine.firstFileSector + child.extent,
                       directory ? items[c].jolietSize : child.size, {}, FlagsOf(c), name, &none};
        ItemDate(record.date, child);
        ok = put(record);
    }
    if (!ok || !out.Finish()) {
        engine.Abort();
        return false;
    }
    return true;
}

// Follows the order in which the extents were given out, so the image is written front to back.
// Without Joliet the list is empty and this succeeds at once.
bool CVolumeTrees::WriteOwnSectors()
{
    for (std::uint32_t d : jolietDirs) {
        if (engine.Aborted() || !WriteJolietDirectory(d))
            return false;
    }
    return true;
}

// Progress is counted after a successful write. The descriptors are passed as uncounted, while
// directories, continuation areas and path tables count.
bool CVolumeTrees::Write(std::uint64_t at, const std::uint8_t* data, std::size_t n, bool counted)
{
    if (!engine.WriteImage(at, data, n))
        return false;
    if (counted)
        engine.SendDone(n);
    return true;
}

}  // namespace image
