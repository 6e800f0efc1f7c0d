#pragma once
// The disc tree: one growable pool of fixed-size records linked by index. Slot 0 is the root; 0
// also means "none" in every link. Free slots are chained through the next-sibling link. Children
// of a directory are kept in ascending name order (CompareNames), a new item after equal names.
//
// Record addresses from GetItem stay valid only until the next operation that can enlarge the
// pool (Insert, Grow, EnsureCapacity and everything that reads disk directories); re-fetch by index.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/DiscItem.h"
#include "core/JobGate.h"
#include "platform/DirectoryList.h"
#include "platform/MappedArray.h"
#include "host/Host.h"

namespace core {

class CDiscTree {
public:
    static constexpr std::uint32_t kInitialCapacity = 2000;
    static constexpr std::uint32_t kGrowBy = 1000;

    // Allocates the first 2000 slots and resets. If that fails, the host shows 61204 and the
    // tree has no slots (Usable() is false).
    explicit CDiscTree(host::IHost& hostRef) : CDiscTree(hostRef, kRead) {}
    virtual ~CDiscTree() = default;
    CDiscTree(const CDiscTree&) = delete;
    CDiscTree& operator=(const CDiscTree&) = delete;

    // Enlarges the pool by 1000 slots and returns the first new one, which heads the free chain;
    // 0 when the memory could not be had (the host was told either way; the pool is unchanged).
    virtual std::uint32_t Grow();
    virtual bool IsExcluded(const CDiscItem& item) const;
    bool IsExcluded(std::uint32_t index) const;
    // Index of the new item, or 0 when the conflict resolution chose to skip it or no slot could
    // be had. record's name may have been changed by the conflict resolution.
    virtual std::uint32_t Insert(std::uint32_t parent, CDiscItem& record, bool checkConflicts);

    void Reset();
    CDiscItem* GetItem(std::uint32_t index);
    const CDiscItem* GetItem(std::uint32_t index) const;
    // Returns 1 when the removed item was a directory, 0 for a file. The root is never removed.
    int Remove(std::uint32_t index, bool withDescendants);
    // Stores the directory's extent size into its record (see the writer's record placement).
    void DirectorySize(std::uint32_t index);
    void ClearViewHandles(std::uint32_t index);
    // Sets the counts and the free head, and enlarges the pool to n slots when n is larger than
    // the capacity. False (the host was told 61204, nothing changed) when memory runs out.
    bool EnsureCapacity(std::uint32_t n, std::int32_t directories, std::int32_t files, std::uint32_t freeHead);
    // The pool made exactly n slots long (cut or enlarged with blank slots) with the counts and the
    // free head given, for putting back a pool recorded earlier: the records and the long paths
    // are the caller's to restore. False (the host was told 61204, nothing changed) when memory
    // runs out; cutting never fails.
    bool ResizePool(std::uint32_t n, std::int32_t directories, std::int32_t files, std::uint32_t freeHead);

    // Held between items (between the entries of one directory too) while gate (may be null) is
    // paused; stops between items once it is aborted. What changed until then stays changed.
    void SetDates(std::uint32_t index, const std::uint8_t (&dateTime)[6], bool recursive, CJobGate* gate);

    // Reading disk directories in one go: AddUnlinked takes a slot for each entry in listing order
    // (counting it, parent set) and LinkChildren then links all of them under parent, with the same
    // slots and the same order as one Insert each, but without walking the list once per entry.
    std::uint32_t AddUnlinked(std::uint32_t parent, const CDiscItem& record);
    void LinkChildren(std::uint32_t parent, std::span<const std::uint32_t> added);

    // Source paths longer than a record's field (259 bytes), kept beside the record by item index
    // for as long as the item lives. Only a tree that keepsLongPaths takes such entries (a batch
    // build: the image needs no source path); elsewhere they are refused, as a project file
    // cannot hold them. SourcePathOf gives the long path, else the record's own.
    bool keepsLongPaths = false;
    void SetLongSourcePath(std::uint32_t index, std::string path);
    std::string_view SourcePathOf(std::uint32_t index) const;
    const std::unordered_map<std::uint32_t, std::string>& LongSourcePaths() const { return longSourcePaths; }

    std::int32_t DirectoryCount() const { return directoryCount; }
    std::int32_t FileCount() const { return fileCount; }
    std::uint32_t FreeHead() const { return freeHead; }
    std::uint32_t Capacity() const { return static_cast<std::uint32_t>(pool.Size()); }
    bool Usable() const { return !pool.Empty(); }
    host::IHost& Host() const { return host; }

    // Checks every invariant of the pool (links, counts, order, the free chain), stopping at the
    // first broken one, which problem describes; bounded in time on any pool content.
    bool CheckInvariants(std::string* problem = nullptr) const;

protected:
    CDiscTree(host::IHost& hostRef, std::int8_t rootState);

    // Links the item at index (already counted, parent set) into parent's children in name order.
    void LinkSorted(std::uint32_t parent, std::uint32_t index);
    void Unlink(std::uint32_t index);
    std::uint32_t TakeFreeSlot();
    // Reads a disk directory under index with dates replaced (SetDates) or sizes capped (emptying).
    template <class Prepare, class Recurse>
    void ReadForUpdate(std::uint32_t index, Prepare prepare, Recurse recurse);

    host::IHost& host;
    const std::int8_t rootScanState;
    platform::CMappedArray<CDiscItem> pool;  // grows without copying; new slots arrive zeroed
    std::int32_t directoryCount = 1;
    std::int32_t fileCount = 0;
    std::uint32_t freeHead = 1;
    CDiscItem staging{};
    std::unordered_map<std::uint32_t, std::string> longSourcePaths;
    std::vector<platform::CDirIdentity> activeReads;  // directories being read by the recursion
};

// The builder's tree: exclusion by attributes and extensions, and name conflicts settled through
// the host's rename question.
class CDiscTreeX : public CDiscTree {
public:
    using CDiscTree::CDiscTree;
    using CDiscTree::IsExcluded;

    bool IsExcluded(const CDiscItem& item) const override;
    std::uint32_t Insert(std::uint32_t parent, CDiscItem& record, bool checkConflicts) override;

    // 1 to go on (possibly after renaming record or removing the same-named sibling), 0 to skip.
    int CheckConflict(std::uint32_t parent, CDiscItem& record, std::uint32_t exceptIndex);
    // 1 when renamed, 0 when the conflict resolution chose to skip.
    int Rename(std::uint32_t index, std::string_view newName);

    void SetScanFilter(bool excludeHidden, bool excludeSystem);
    void SetExcludedExtensions(std::string_view text);
    const std::vector<std::string>& ExcludedExtensions() const { return excludedExtensions; }
    std::uint8_t ExclusionMask() const { return exclusionMask; }

    // The file part of emptying a directory: every file below index loses its source and, when
    // capKB is not negative, is cut to capKB KiB; unread directories are read from the disk first.
    // Held and stopped through gate as SetDates is.
    void EmptyFiles(std::uint32_t index, std::int32_t capKB, CJobGate* gate);

    // Each adding or moving command sets 0 before it starts.
    int conflictPolicy = 0;

private:
    std::vector<std::string> excludedExtensions;
    std::uint8_t exclusionMask = 0;
};

// What the explorer keeps of each item beyond the record: its place in the opened image and its
// pending change.
struct CExplorerFields {
    std::uint32_t jolietExtent = 0;        // first sector in the Joliet directory; 0 without a counterpart
    std::uint32_t recordOffset = 0;        // file offset of the item's record in the primary directory
    std::uint32_t jolietRecordOffset = 0;  // file offset of its Joliet record; 0 when none
    std::uint8_t changeState = 0;          // kUnchanged, kEmptied or kReplaced
    std::uint32_t priorSize = 0;           // size before a pending size change; 0 when none
};

inline constexpr std::uint8_t kUnchanged = 0;
inline constexpr std::uint8_t kEmptied = 1;
inline constexpr std::uint8_t kReplaced = 2;

// The explorer's tree: nothing is excluded and inserts never check conflicts. The explorer's own
// fields of each item live beside the pool, slot for slot.
class CDiscTreeE : public CDiscTree {
public:
    // The explorer's root starts unread: the image's root directory is read when first shown.
    explicit CDiscTreeE(host::IHost& hostRef) : CDiscTree(hostRef, kUnread) { ResetFields(); }
    using CDiscTree::IsExcluded;
    bool IsExcluded(const CDiscItem&) const override { return false; }
    std::uint32_t Insert(std::uint32_t parent, CDiscItem& record, bool) override;
    // Inserts record with its explorer fields; 0 when no slot could be had.
    std::uint32_t Insert(std::uint32_t parent, CDiscItem& record, const CExplorerFields& fields);

    void Reset();
    CExplorerFields& Fields(std::uint32_t index);
    const CExplorerFields& Fields(std::uint32_t index) const;

private:
    void ResetFields();

    platform::CMappedArray<CExplorerFields> fields;
};

}  // namespace core
