/*
 * Counts a part of the tree by mutual recursion: CountItem adds one item and sends a directory on
 * to CountThrough, which reads it from the disk if need be and calls CountItem for each child not
 * excluded. An aborted gate ends every level of the walk, leaving the counts reached so far.
 */
#include "core/ItemStatistics.h"

#include "core/DiskContent.h"

namespace core {

void CItemStatistics::CountEntries(std::span<const std::uint32_t> items)
{
    for (const std::uint32_t index : items) {
        if (Stopped())
            return;
        if (tree.GetItem(index))
            CountItem(index);
    }
}

void CItemStatistics::CountItem(std::uint32_t index)
{
    const CDiscItem& item = *tree.GetItem(index);
    if (item.IsDirectory()) {
        ++counts.directories;
        if (onCounted)
            onCounted(counts);
        CountThrough(index);
        return;
    }
    ++counts.files;
    // Rounds up: 1 byte gives 1, 1025 bytes give 2, an empty file 0.
    counts.kilobytes += (std::uint64_t{item.size} + 1023) / 1024;
    if (onCounted)
        onCounted(counts);
}

void CItemStatistics::CountThrough(std::uint32_t dir)
{
    if (Stopped() || tree.IsExcluded(dir))
        return;
    if (tree.GetItem(dir)->scanState != kRead) {
        const std::string path(tree.GetItem(dir)->SourcePath());
        tree.Host().ShowStatus(host::Status::Scanning, path);
        // Marks the directory read; a directory that cannot be listed adds nothing.
        ScanDirectory(tree, dir, path, false);
    }
    for (std::uint32_t c = tree.GetItem(dir)->firstChild; c != 0; c = tree.GetItem(c)->nextSibling) {
        if (Stopped())
            return;
        if (!tree.IsExcluded(c))
            CountItem(c);
    }
}

std::string GroupedNumber(std::uint64_t n)
{
    const std::string digits = std::to_string(n);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: 12345 gets it at i = 2, with 3
        // left.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace core
