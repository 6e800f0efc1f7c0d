/*
 * Keeps a directory tree in one pool of index-linked records, where slots come from a free chain
 * and go back to it. A new item is copied into a slot and counted by AddUnlinked, then placed
 * among its siblings by LinkSorted, or by LinkChildren for a whole disk listing. Changes that
 * reach a directory not yet read go through ReadForUpdate, which lists the disk, prepares each
 * record and descends into subdirectories. CDiscTreeX adds exclusion and name conflicts on top of
 * Insert, and CDiscTreeE keeps a second array in step with the pool. Growth can move records out
 * from under a reference, so code here carries indexes across calls that may add items.
 */
#include "core/DiscTree.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/DiskContent.h"
#include "core/NameText.h"
#include "platform/DirectoryList.h"

namespace core {

namespace {

constexpr std::uint32_t kOutOfMemoryText = 61204;  // "内存不足，程序终止！"
// Directory sizes are whole multiples of this, and a record is never split across two blocks.
constexpr std::uint32_t kDirectoryBlock = 2048;
constexpr std::uint32_t kDotRecords = 68;          // "." and "..", 34 bytes each
constexpr std::uint32_t kRecordBase = 34;          // a directory record without its name

}  // namespace

// ---- CDiscTree ----------------------------------------------------------------------------

CDiscTree::CDiscTree(host::IHost& hostRef, std::int8_t rootState) : host(hostRef), rootScanState(rootState)
{
    if (!pool.Resize(kInitialCapacity)) {
        host.ShowMessage(kOutOfMemoryText, host::Buttons::Ok, host::Icon::Error);
        return;
    }
    // Reset is not virtual, so a derived tree with data beside the pool has to prepare that
    // itself, as the CDiscTreeE constructor does through ResetFields.
    Reset();
}

void CDiscTree::Reset()
{
    if (pool.Empty())
        return;
    pool.Zero();
    const auto capacity = Capacity();
    // Slot 0 is the root and stays out of the chain. With 2000 slots this links 1 to 2 and so on
    // up to 1998 to 1999; slot 1999 keeps the zero from Zero(), which ends the chain.
    for (std::uint32_t i = 1; i + 1 < capacity; ++i)
        pool[i].nextSibling = i + 1;
    freeHead = capacity > 1 ? 1 : 0;
    CDiscItem& root = pool[0];
    root.size = kDotRecords;
    // dirCounter is one more than the number of direct subdirectories, so nonzero also marks a
    // record as a directory. A file has 0.
    root.dirCounter = 1;
    root.scanState = rootScanState;
    directoryCount = 1;
    fileCount = 0;
    longSourcePaths.clear();
}

void CDiscTree::SetLongSourcePath(std::uint32_t index, std::string path)
{
    // Erasing instead of storing an empty string lets SourcePathOf fall back to the record's own
    // path.
    if (path.empty())
        longSourcePaths.erase(index);
    else
        longSourcePaths[index] = std::move(path);
}

std::string_view CDiscTree::SourcePathOf(std::uint32_t index) const
{
    // The view returned points into the map or into the pool record, so it must not be kept across
    // a change to either.
    if (!longSourcePaths.empty())
        if (const auto found = longSourcePaths.find(index); found != longSourcePaths.end())
            return found->second;
    return pool[index].SourcePath();
}

CDiscItem* CDiscTree::GetItem(std::uint32_t index)
{
    return index < pool.Size() ? &pool[index] : nullptr;
}

const CDiscItem* CDiscTree::GetItem(std::uint32_t index) const
{
    return index < pool.Size() ? &pool[index] : nullptr;
}

std::uint32_t CDiscTree::Grow()
{
    const std::uint32_t old = Capacity();
    // Keeps old + kGrowBy from wrapping round, which would cut the pool instead of enlarging it.
    if (old > UINT32_MAX - kGrowBy) {
        host.PoolGrown(false);
        return 0;
    }
    if (!pool.Resize(old + kGrowBy)) {  // the new slots arrive zeroed
        host.PoolGrown(false);
        return 0;
    }
    host.PoolGrown(true);
    // Growing from 2000 slots links 2000 to 2001 up to 2998 to 2999; the last new slot is joined
    // separately below.
    for (std::uint32_t i = old; i + 1 < old + kGrowBy; ++i)
        pool[i].nextSibling = i + 1;
    pool[old + kGrowBy - 1].nextSibling = freeHead;  // 0: Grow runs when the chain is empty
    freeHead = old;
    return old;
}

bool CDiscTree::IsExcluded(const CDiscItem&) const
{
    return false;
}

bool CDiscTree::IsExcluded(std::uint32_t index) const
{
    // An index outside the pool counts as not excluded. For a valid one the virtual overload
    // decides, so derived rules apply here too.
    const CDiscItem* item = GetItem(index);
    return item && IsExcluded(*item);
}

std::uint32_t CDiscTree::TakeFreeSlot()
{
    // A successful Grow has already set freeHead to its first new slot, so both cases go on below
    // in the same way.
    if (freeHead == 0 && Grow() == 0)
        return 0;
    const std::uint32_t slot = freeHead;
    freeHead = pool[slot].nextSibling;
    return slot;
}

// Copies record into a fresh slot and counts it, but leaves it out of the parent's child list;
// LinkSorted or LinkChildren must follow. A directory record has to arrive with dirCounter set to
// 1 plus the subdirectories it already has, normally just 1. Returns 0 with nothing counted when
// no slot is left.
std::uint32_t CDiscTree::AddUnlinked(std::uint32_t parent, const CDiscItem& record)
{
    const std::uint32_t slot = TakeFreeSlot();
    if (slot == 0)
        return 0;
    // The reference is taken only after TakeFreeSlot, which may have enlarged the pool.
    CDiscItem& item = pool[slot];
    item = record;
    item.parent = parent;
    if (item.dirCounter != 0) {
        ++directoryCount;
        ++pool[parent].dirCounter;
    } else {
        ++fileCount;
    }
    return slot;
}

void CDiscTree::LinkSorted(std::uint32_t parent, std::uint32_t index)
{
    const std::string_view name = pool[index].Name();
    std::uint32_t prev = 0;
    std::uint32_t next = pool[parent].firstChild;
    // Passing over equal names puts the new item behind them: B added to A, B, C lands between the
    // old B and C. The walk is linear in the number of children.
    while (next != 0 && CompareNames(pool[next].Name(), name) <= 0) {
        prev = next;
        next = pool[next].nextSibling;
    }
    pool[index].prevSibling = prev;
    pool[index].nextSibling = next;
    if (prev != 0)
        pool[prev].nextSibling = index;
    else
        pool[parent].firstChild = index;
    if (next != 0)
        pool[next].prevSibling = index;
}

void CDiscTree::LinkChildren(std::uint32_t parent, std::span<const std::uint32_t> added)
{
    // Existing children have to be merged with the new ones, so each new item looks for its own
    // place.
    if (pool[parent].firstChild != 0) {
        for (std::uint32_t index : added)
            LinkSorted(parent, index);
        return;
    }
    // Into an empty list, one sorted insertion each (a new name after its equals) builds exactly
    // the stable sort of the listing order.
    std::vector<std::string_view> names;  // each name measured once, not per comparison
    names.reserve(added.size());
    for (std::uint32_t index : added)
        names.push_back(pool[index].Name());
    std::uint32_t prev = 0;
    // NameOrder gives positions in names, which are also positions in added. For slots 5, 6, 7
    // named c, a, b the order is 1, 2, 0, and the list becomes 6, 7, 5.
    for (const std::uint32_t at : NameOrder(names)) {
        const std::uint32_t index = added[at];
        pool[index].prevSibling = prev;
        // Overwrites whatever link came with the copied record, so the last item ends the list.
        pool[index].nextSibling = 0;
        if (prev != 0)
            pool[prev].nextSibling = index;
        else
            pool[parent].firstChild = index;
        prev = index;
    }
}

// The conflict flag is ignored at this level: equal names simply end up side by side.
std::uint32_t CDiscTree::Insert(std::uint32_t parent, CDiscItem& record, bool)
{
    const std::uint32_t slot = AddUnlinked(parent, record);
    if (slot != 0)
        LinkSorted(parent, slot);
    return slot;
}

// Takes the item out of its sibling list only. Its own links, its parent field and the counts stay
// as they were, so the caller must then relink it or blank the slot.
void CDiscTree::Unlink(std::uint32_t index)
{
    CDiscItem& item = pool[index];
    if (item.prevSibling != 0)
        pool[item.prevSibling].nextSibling = item.nextSibling;
    else
        pool[item.parent].firstChild = item.nextSibling;
    if (item.nextSibling != 0)
        pool[item.nextSibling].prevSibling = item.prevSibling;
}

int CDiscTree::Remove(std::uint32_t index, bool withDescendants)
{
    if (index == 0 || index >= pool.Size())
        return 0;
    Unlink(index);
    if (withDescendants) {
        // With withDescendants false the children's slots are not given back, so that form suits
        // items without children.
        for (std::uint32_t child = pool[index].firstChild; child != 0;) {
            // Must be read before the child goes, because Remove reuses nextSibling for the free
            // chain and the loop would wander into free slots.
            const std::uint32_t next = pool[child].nextSibling;
            Remove(child, true);
            child = next;
        }
    }
    // The kind and the parent are needed for the counters, so they are used before the record is
    // blanked.
    const bool directory = pool[index].dirCounter != 0;
    if (directory) {
        --directoryCount;
        --pool[pool[index].parent].dirCounter;
    } else {
        --fileCount;
    }
    if (!longSourcePaths.empty())
        longSourcePaths.erase(index);
    // CheckInvariants expects a free slot to be blank except for its chain link. The slot becomes
    // the new head and is the first to be reused.
    pool[index] = CDiscItem{};
    pool[index].nextSibling = freeHead;
    freeHead = index;
    return directory ? 1 : 0;
}

// Counts only the direct children that are not excluded, in list order, since the order decides
// where a block boundary leaves a gap.
void CDiscTree::DirectorySize(std::uint32_t index)
{
    std::uint64_t s = kDotRecords;
    for (std::uint32_t c = pool[index].firstChild; c != 0; c = pool[c].nextSibling) {
        if (IsExcluded(pool[c]))
            continue;
        const std::uint32_t r = kRecordBase + static_cast<std::uint32_t>(pool[c].Name().size());
        // A record that does not fit in the rest of the block starts the next one. At s = 2040
        // only 8 bytes are left, so a 12-character name (46 bytes) moves to 2048 and ends at 2094.
        // At an exact multiple the remainder is 0 and the whole block counts as free.
        if (kDirectoryBlock - s % kDirectoryBlock < r)
            s = (s / kDirectoryBlock + 1) * kDirectoryBlock;
        s += r;
    }
    // Rounds up to full blocks: 68 becomes 2048 and 2094 becomes 4096. The 64-bit sum is then
    // clamped to fit the 32-bit field.
    s = (s + kDirectoryBlock - 1) / kDirectoryBlock * kDirectoryBlock;
    pool[index].size = static_cast<std::uint32_t>(std::min<std::uint64_t>(s, UINT32_MAX));
}

void CDiscTree::ClearViewHandles(std::uint32_t index)
{
    pool[index].viewHandle = 0;
    // Descends through directories only; handles of files below index are left alone.
    for (std::uint32_t c = pool[index].firstChild; c != 0; c = pool[c].nextSibling)
        if (pool[c].dirCounter != 0)
            ClearViewHandles(c);
}

bool CDiscTree::EnsureCapacity(std::uint32_t n, std::int32_t directories, std::int32_t files, std::uint32_t head)
{
    // Taking the larger value means this call never cuts the pool, unlike ResizePool.
    return ResizePool(std::max(n, Capacity()), directories, files, head);
}

bool CDiscTree::ResizePool(std::uint32_t n, std::int32_t directories, std::int32_t files, std::uint32_t head)
{
    // The counts and the free head are stored only after the resize has succeeded, so a failure
    // leaves the tree as it was.
    if (!pool.Resize(n)) {
        host.ShowMessage(kOutOfMemoryText, host::Buttons::Ok, host::Icon::Error);
        return false;
    }
    directoryCount = directories;
    fileCount = files;
    freeHead = head;
    return true;
}

namespace {

// The gate between two items of a walk: held there while the job is paused or its cancel question
// is open; false once aborted. A walk without a gate always goes on.
bool PassGate(CJobGate* gate)
{
    return !gate || gate->Checkpoint();
}

// The same between two entries of one directory listing, which goes on to its end even once
// aborted: a directory marked read holds every entry the disk gave, and only the descent into its
// subdirectories stops (they stay unread and are read again when needed).
void HoldAtGate(CJobGate* gate)
{
    if (gate)
        static_cast<void>(gate->Checkpoint());
}

}  // namespace

template <class Prepare, class Recurse>
void CDiscTree::ReadForUpdate(std::uint32_t index, Prepare prepare, Recurse recurse)
{
    // A copy, because the pool may grow while this directory is being filled and the record's text
    // must not be relied on until then.
    const std::string path(pool[index].SourcePath());
    host.ShowStatus(host::Status::Processing, path);
    std::vector<platform::CDirEntry> entries;
    platform::CFileError error;
    platform::CDirIdentity identity;
    // When the listing fails, the directory keeps its unread state and gains no entries. The
    // listing is collected in full before any record is added.
    if (!platform::ListDirectory(
            path, [&](const platform::CDirEntry& e) { return entries.push_back(e), true; }, error, &identity))
        return;
    pool[index].scanState = kRead;
    // A link back to a directory that is being read here would repeat it without end.
    if (std::find(activeReads.begin(), activeReads.end(), identity) != activeReads.end())
        return;
    activeReads.push_back(identity);
    std::vector<std::uint32_t> added;
    added.reserve(entries.size());
    std::vector<CDiscItem> namesakes;  // go through the conflict check once the others are in
    CListingNames names(*this, index, entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        // One staging record serves all levels of the recursion. That works because it is copied
        // into the pool, or into namesakes, before recurse can overwrite it.
        CDiscItem& record = staging;
        if (const auto refused = prepare(entry, record)) {
            host.ReportFileError(refused, host::Icon::Warning);
            continue;
        }
        if (names.Settle(i, record, host)) {
            namesakes.push_back(record);
            continue;
        }
        const std::uint32_t child = AddUnlinked(index, record);
        // Out of slots: the remaining entries are dropped, but those already added are still
        // linked below.
        if (child == 0)
            break;
        added.push_back(child);
        if (entry.isDirectory)
            recurse(child);
    }
    // Must come before the namesakes are inserted, since a conflict check sees only linked
    // siblings.
    LinkChildren(index, added);
    for (auto& namesake : namesakes)
        if (const std::uint32_t child = Insert(index, namesake, true); child != 0 && namesake.dirCounter != 0)
            recurse(child);
    activeReads.pop_back();
}

void CDiscTree::SetDates(std::uint32_t index, const std::uint8_t (&dateTime)[6], bool recursive, CJobGate* gate)
{
    if (!PassGate(gate))
        return;
    std::memcpy(pool[index].dateTime, dateTime, 6);
    if (pool[index].dirCounter == 0 || !recursive)
        return;
    if (pool[index].scanState == kRead) {
        // The walk holds an index rather than a pointer, so it survives pool growth when a
        // subdirectory is read from disk.
        for (std::uint32_t c = pool[index].firstChild; c != 0; c = pool[c].nextSibling)
            SetDates(c, dateTime, true, gate);
        return;
    }
    // Files get their date in the prepare step, because recurse is called for directories only.
    ReadForUpdate(
        index,
        [&](const platform::CDirEntry& entry, CDiscItem& record) {
            HoldAtGate(gate);
            auto refused = MakeRecord(entry, record);
            // Written after MakeRecord so that this date is the one that stays in the record.
            std::memcpy(record.dateTime, dateTime, 6);
            return refused;
        },
        [&](std::uint32_t child) { SetDates(child, dateTime, true, gate); });
}

// Walks the tree breadth first from the root, then the free chain, and finally compares the
// totals. It changes nothing, and problem may be null.
bool CDiscTree::CheckInvariants(std::string* problem) const
{
    auto fail = [problem](std::string what) {
        if (problem)
            *problem = std::move(what);
        return false;
    };
    const std::uint32_t capacity = Capacity();
    if (capacity == 0)
        return fail("no pool");
    if (pool[0].dirCounter == 0 || pool[0].parent != 0 || pool[0].prevSibling != 0 || pool[0].nextSibling != 0)
        return fail("root is not a lone directory");
    // Marks each slot once reached. Meeting a marked slot again is an error, which is what ends
    // the walk on a circular link.
    std::vector<bool> seen(capacity, false);
    seen[0] = true;
    std::vector<std::uint32_t> queue{0};
    std::int64_t directories = 0, files = 0;
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::uint32_t dir = queue[q];
        ++directories;
        std::uint32_t subdirs = 0, prev = 0;
        for (std::uint32_t c = pool[dir].firstChild; c != 0; prev = c, c = pool[c].nextSibling) {
            // The range is tested first, because a damaged link must not be used as an index.
            if (c >= capacity || seen[c])
                return fail("child link " + std::to_string(c) + " of " + std::to_string(dir) + " is out of range or repeated");
            seen[c] = true;
            const CDiscItem& item = pool[c];
            if (item.parent != dir || item.prevSibling != prev)
                return fail("links of " + std::to_string(c) + " disagree with its list");
            if (prev != 0 && CompareNames(pool[prev].Name(), item.Name()) > 0)
                return fail("children of " + std::to_string(dir) + " are out of order");
            if (item.dirCounter != 0) {
                ++subdirs;
                queue.push_back(c);
            } else {
                ++files;
                if (item.firstChild != 0)
                    return fail("file " + std::to_string(c) + " has children");
            }
        }
        // A directory without subdirectories must hold 1, and one with two must hold 3.
        if (pool[dir].dirCounter != subdirs + 1)
            return fail("directory counter of " + std::to_string(dir) + " is wrong");
    }
    if (directories != directoryCount || files != fileCount)
        return fail("counts do not match the records");
    std::uint32_t freeSlots = 0;
    for (std::uint32_t f = freeHead; f != 0; f = pool[f].nextSibling) {
        // Shares seen with the tree walk, so a slot that is both in the tree and in the free chain
        // is caught here.
        if (f >= capacity || seen[f])
            return fail("free chain link " + std::to_string(f) + " is out of range or in use");
        seen[f] = true;
        ++freeSlots;
        CDiscItem blank{};
        // The chain link is the one field that may differ from a blank record, so it is copied
        // before comparing. The comparison runs in separate pieces to leave padding bytes out.
        blank.nextSibling = pool[f].nextSibling;
        if (std::memcmp(&blank, &pool[f], offsetof(CDiscItem, padding1)) != 0 ||
            std::memcmp(&blank.viewHandle, &pool[f].viewHandle, sizeof(std::uint32_t) + 1) != 0 ||
            std::memcmp(&blank.parent, &pool[f].parent, sizeof(std::uint32_t) * 5) != 0)
            return fail("free slot " + std::to_string(f) + " is not blank");
    }
    // Catches slots that are in neither the tree nor the free chain.
    if (static_cast<std::uint64_t>(directories + files) + freeSlots != capacity)
        return fail("slots neither in use nor free");
    return true;
}

// ---- CDiscTreeX ---------------------------------------------------------------------------

bool CDiscTreeX::IsExcluded(const CDiscItem& item) const
{
    // The attribute mask applies to directories as well as files, while the extension list below
    // concerns files only. A mask of 0 excludes nothing.
    if ((item.attributes & exclusionMask) != 0)
        return true;
    if (item.dirCounter != 0 || excludedExtensions.empty())
        return false;
    const std::string_view name = item.Name();
    const auto dot = name.rfind('.');
    // Only the part after the last dot counts: a.tar.gz has the extension gz. A name without a dot
    // has an empty one.
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    for (const auto& e : excludedExtensions)
        if (CompareNames(extension, e) == 0)
            return true;
    return false;
}

std::uint32_t CDiscTreeX::Insert(std::uint32_t parent, CDiscItem& record, bool checkConflicts)
{
    // The check runs before a slot is taken, so skipping leaves the pool and the counts untouched
    // by the new item.
    if (checkConflicts && CheckConflict(parent, record, 0) == 0)
        return 0;
    return CDiscTree::Insert(parent, record, false);
}

// Policy 2 skips the new item and 3 removes the existing one; both act without asking. With other
// values the host is asked, and its answer becomes the new policy. A negative answer has the same
// effect once: -2 skips this item, but the stored -2 matches neither shortcut, so the next
// conflict asks again. exceptIndex lets Rename ignore the item itself; Insert passes 0, which is
// never a child.
int CDiscTreeX::CheckConflict(std::uint32_t parent, CDiscItem& record, std::uint32_t exceptIndex)
{
restart:
    for (std::uint32_t c = pool[parent].firstChild; c != 0; c = pool[c].nextSibling) {
        if (c == exceptIndex || CompareNames(pool[c].Name(), record.Name()) != 0)
            continue;
        if (conflictPolicy == 2)
            return 0;
        if (conflictPolicy == 3) {
            // Returns at once, since c now belongs to the free chain and its link no longer leads
            // to a sibling.
            Remove(c, true);
            return 1;
        }
        host::CRenameRequest request;
        request.proposedName = std::string(record.Name());
        request.newSource = std::string(record.SourcePath());
        request.existingSource = std::string(pool[c].SourcePath());
        request.policy = conflictPolicy;
        host.AskRename(request);
        conflictPolicy = request.policy;
        const int choice = conflictPolicy < 0 ? -conflictPolicy : conflictPolicy;
        if (choice == 2)
            return 0;
        if (choice == 3) {
            Remove(c, true);
            return 1;
        }
        record.SetName(TrimBlanks(request.enteredName));
        // The entered name may equal that of a sibling already passed, so the search starts over
        // from the first child.
        goto restart;
    }
    return 1;
}

int CDiscTreeX::Rename(std::uint32_t index, std::string_view newName)
{
    // The new name is tried on a copy, so a skipped rename leaves the item unchanged.
    CDiscItem copy = pool[index];
    copy.SetName(newName);
    if (CheckConflict(copy.parent, copy, index) == 0)
        return 0;
    // Only the name is copied back. CheckConflict may have altered it, and may also have removed a
    // neighbour, so the links in the copy can be out of date.
    std::memcpy(pool[index].name, copy.name, kNameField);
    pool[index].longName = 1;
    // The new name may sort elsewhere. Unlink goes by links alone, so it works although the name
    // has already changed.
    Unlink(index);
    LinkSorted(pool[index].parent, index);
    return 1;
}

void CDiscTreeX::SetScanFilter(bool excludeHidden, bool excludeSystem)
{
    exclusionMask = static_cast<std::uint8_t>((excludeHidden ? kAttrHidden : 0) | (excludeSystem ? kAttrSystem : 0));
}

void CDiscTreeX::SetExcludedExtensions(std::string_view text)
{
    excludedExtensions.clear();
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view entry = comma == std::string_view::npos || comma == 0 ? text : text.substr(0, comma);
        excludedExtensions.emplace_back(entry);
        // Drops the entry and its comma: "iso,tmp" loses 4 characters and leaves "tmp". The last
        // entry has no comma, so the minimum keeps the removal within the text. Entries are stored
        // untrimmed, and blanks count when comparing.
        text.remove_prefix(std::min(entry.size() + 1, text.size()));
    }
}

void CDiscTreeX::EmptyFiles(std::uint32_t index, std::int32_t capKB, CJobGate* gate)
{
    if (pool[index].dirCounter == 0 || !PassGate(gate))
        return;
    // A negative capKB means no limit and 4 gives 4096 bytes. Multiplying in 64 bits avoids
    // overflow for large values.
    const std::uint64_t cap = capKB < 0 ? UINT64_MAX : static_cast<std::uint64_t>(capKB) * 1024;
    if (pool[index].scanState == kRead) {
        for (std::uint32_t c = pool[index].firstChild; c != 0; c = pool[c].nextSibling) {
            if (!PassGate(gate))
                return;
            CDiscItem& child = pool[c];
            if (child.dirCounter != 0) {
                EmptyFiles(c, capKB, gate);
            } else {
                child.SetSourcePath({});
                // Both places must be cleared, because SourcePathOf prefers the long path to the
                // one in the record.
                SetLongSourcePath(c, {});
                // Only ever shortens: a file already below the cap keeps its size.
                child.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(child.size, cap));
            }
        }
        return;
    }
    ReadForUpdate(
        index,
        [&](const platform::CDirEntry& entry, CDiscItem& record) {
            HoldAtGate(gate);
            // Files from an unread directory enter the tree already emptied and capped, so only
            // subdirectories need the recursion.
            return MakeRecord(entry, record, {.keepSource = false, .sizeCap = cap});
        },
        [&](std::uint32_t child) { EmptyFiles(child, capKB, gate); });
}

// ---- CDiscTreeE ---------------------------------------------------------------------------

std::uint32_t CDiscTreeE::Insert(std::uint32_t parent, CDiscItem& record, bool)
{
    return Insert(parent, record, CExplorerFields{});
}

std::uint32_t CDiscTreeE::Insert(std::uint32_t parent, CDiscItem& record, const CExplorerFields& extra)
{
    const std::uint32_t index = CDiscTree::Insert(parent, record, false);
    // Written on each insert, because a reused slot still holds the fields of the item that had it
    // before; Remove does not clear them.
    if (index != 0)
        Fields(index) = extra;
    return index;
}

// Hides the base Reset rather than overriding it, so it must be called on a CDiscTreeE for the
// fields to be cleared along with the pool.
void CDiscTreeE::Reset()
{
    CDiscTree::Reset();
    ResetFields();
}

void CDiscTreeE::ResetFields()
{
    fields.Zero();
    // The array only grows here, never shrinks, and failure throws instead of going through the
    // host.
    if (fields.Size() < Capacity() && !fields.Resize(Capacity()))
        throw std::bad_alloc();
}

const CExplorerFields& CDiscTreeE::Fields(std::uint32_t index) const
{
    static const CExplorerFields none;
    // A slot the fields have not caught up with reads as all defaults, so the const form never has
    // to allocate.
    return index < fields.Size() ? fields[index] : none;
}

CExplorerFields& CDiscTreeE::Fields(std::uint32_t index)
{
    // The pool grows by itself inside Insert; the fields follow it here.
    if (fields.Size() < Capacity() && !fields.Resize(Capacity()))
        throw std::bad_alloc();
    return fields[index];
}

}  // namespace core
