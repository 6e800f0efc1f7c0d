#pragma once
// Counting directories, files and kilobytes of a part of a project, as the statistics command
// shows them. Unread directories are read from the disk on the way and stay read in the tree (the
// project can grow), but the document's modified flag is never touched: the project's content, as
// the disk gives it, is the same. Excluded items count nothing.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/DiscTree.h"
#include "core/JobGate.h"

namespace core {

struct CItemCounts {
    std::uint64_t directories = 0;
    std::uint64_t files = 0;
    std::uint64_t kilobytes = 0;  // each file's size rounded up to whole KiB
    bool operator==(const CItemCounts&) const = default;
};

class CItemStatistics {
public:
    // onCounted is called after each counted item with the counts so far (to update a display).
    CItemStatistics(CDiscTree& treeRef, CJobGate* gateRef = nullptr,
                    std::function<void(const CItemCounts&)> onCountedRef = {})
        : tree(treeRef), gate(gateRef), onCounted(std::move(onCountedRef))
    {
    }

    // Everything below directory dir; dir itself is not counted.
    void CountThrough(std::uint32_t dir);
    // A list selection: each directory counts one and is counted through, each file counts one.
    void CountEntries(std::span<const std::uint32_t> items);

    const CItemCounts& Counts() const { return counts; }
    // False once the gate was aborted: the counts are then those reached so far.
    bool Complete() const { return !gate || !gate->Aborted(); }

private:
    void CountItem(std::uint32_t index);
    bool Stopped() { return gate && !gate->Checkpoint(); }

    CDiscTree& tree;
    CJobGate* gate;
    std::function<void(const CItemCounts&)> onCounted;
    CItemCounts counts;
};

// A count as the statistics dialog shows it: groups of three digits parted by "," (12,345).
std::string GroupedNumber(std::uint64_t n);

}  // namespace core
