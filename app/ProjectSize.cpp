#include "app/ProjectSize.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/DiscTree.h"
#include "platform/DirectoryList.h"

namespace app {

namespace {

// System area (16 sectors), the primary descriptor and the terminator.
constexpr std::uint64_t kVolumeSectors = 18;
// The "." and ".." records that open every directory extent.
constexpr std::uint64_t kDotRecords = 2 * 34;
constexpr std::size_t kLongestName = 63;

std::uint64_t SectorsOf(std::uint64_t bytes)
{
    return (bytes + kSectorBytes - 1) / kSectorBytes;
}

// A directory record: 33 bytes and the name, padded to an even length.
std::uint64_t RecordBytes(std::size_t nameLength)
{
    const std::uint64_t length = 33 + std::min(nameLength, kLongestName);
    return length + (length & 1);
}

// A path table entry: 8 bytes and the name, padded to an even length.
std::uint64_t PathEntryBytes(std::size_t nameLength)
{
    const std::uint64_t length = 8 + std::max<std::size_t>(1, std::min(nameLength, kLongestName));
    return length + (length & 1);
}

// The tree's exclusion rule, for entries that are still on the disk: the attributes of the scan
// filter, and for files the excluded extensions.
bool Excluded(const CProjectSizeSnapshot& rules, const platform::CDirEntry& entry)
{
    const std::uint8_t attributes =
        static_cast<std::uint8_t>((entry.hidden ? core::kAttrHidden : 0) | (entry.system ? core::kAttrSystem : 0));
    if ((attributes & rules.exclusionMask) != 0)
        return true;
    if (entry.isDirectory)
        return false;
    const std::string_view name = entry.name;
    const auto dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    return std::any_of(rules.excludedExtensions.begin(), rules.excludedExtensions.end(),
                       [&](const std::string& e) { return core::CompareNames(extension, e) == 0; });
}

struct CDiskCount {
    const CProjectSizeSnapshot& rules;
    const core::CJobGate& gate;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::uint64_t sectors = 0;
    std::uint64_t pathTableBytes = 0;

    // The entries of the disk directory at path; its own record and path entry are counted by
    // whoever holds it. Depth-first with an explicit stack, so deep trees cannot exhaust the stack.
    void Directory(const CUnreadDirectory& top)
    {
        std::vector<std::string> pending{top.sourcePath};
        bool first = true;
        while (!pending.empty() && !gate.Aborted()) {
            const std::string path = std::move(pending.back());
            pending.pop_back();
            platform::CFileError error;
            platform::CDirIdentity identity;
            std::uint64_t extent = first ? top.recordBytes : kDotRecords;
            first = false;
            std::vector<std::string> below;
            const bool listed = platform::ListDirectory(
                path,
                [&](const platform::CDirEntry& entry) {
                    if (Excluded(rules, entry))
                        return !gate.Aborted();
                    extent += RecordBytes(entry.name.size());
                    if (entry.isDirectory) {
                        pathTableBytes += PathEntryBytes(entry.name.size());
                        below.push_back(entry.fullPath);
                    } else {
                        sectors += SectorsOf(entry.size);
                    }
                    return !gate.Aborted();
                },
                error, &identity);
            // A directory that cannot be listed is still written, with what the tree holds in it.
            if (listed && !seen.insert({identity.device, identity.inode}).second)
                continue;
            sectors += SectorsOf(extent);
            for (auto& directory : below)
                pending.push_back(std::move(directory));
        }
    }
};

}  // namespace

CProjectSizeSnapshot TakeProjectSizeSnapshot(const core::CDiscTreeX& tree)
{
    CProjectSizeSnapshot snapshot;
    snapshot.exclusionMask = tree.ExclusionMask();
    snapshot.excludedExtensions = tree.ExcludedExtensions();
    std::uint64_t pathTableBytes = PathEntryBytes(1);  // the root's entry
    std::vector<std::uint32_t> pending{0};
    while (!pending.empty()) {
        const std::uint32_t index = pending.back();
        pending.pop_back();
        const core::CDiscItem* directory = tree.GetItem(index);
        if (!directory)
            continue;
        // An unread directory's entries are still on the disk; what was moved into it before it
        // was read is in the tree and counts as well.
        const bool unread = directory->scanState != core::kRead && !directory->SourcePath().empty();
        std::uint64_t extent = kDotRecords;
        for (std::uint32_t child = directory->firstChild; child != 0;) {
            const core::CDiscItem* item = tree.GetItem(child);
            if (!item)
                break;
            if (!tree.IsExcluded(*item)) {
                extent += RecordBytes(item->Name().size());
                if (item->IsDirectory()) {
                    pathTableBytes += PathEntryBytes(item->Name().size());
                    pending.push_back(child);
                } else {
                    snapshot.sectors += SectorsOf(item->size);
                }
            }
            child = item->nextSibling;
        }
        // An unread directory's extent is finished by the count, with its entries on the disk.
        if (unread)
            snapshot.unreadDirectories.push_back({std::string(directory->SourcePath()), extent});
        else
            snapshot.sectors += SectorsOf(extent);
    }
    // Both path tables; the unread directories' entries are added by the count.
    snapshot.sectors += kVolumeSectors;
    snapshot.sectors += 2 * SectorsOf(pathTableBytes);
    return snapshot;
}

std::uint64_t CountProjectBytes(const CProjectSizeSnapshot& snapshot, const core::CJobGate& gate)
{
    CDiskCount count{snapshot, gate, {}, 0, 0};
    for (const CUnreadDirectory& directory : snapshot.unreadDirectories)
        count.Directory(directory);
    if (gate.Aborted())
        return 0;
    return (snapshot.sectors + count.sectors + 2 * SectorsOf(count.pathTableBytes)) * kSectorBytes;
}

}  // namespace app
