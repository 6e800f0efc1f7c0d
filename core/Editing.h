#pragma once
// The builder's commands that rearrange a project's tree or bring it up to date with the disk,
// without their windows: which directories may receive an item, moving an item with its subtree,
// and refreshing items from the disk. Everything runs on the caller's thread; the window side
// marks the document and refreshes its views from the results.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/DiscTree.h"
#include "core/JobGate.h"

namespace core {

// Whether target may receive item: item is in use, target is a directory in use, and neither item
// itself, nor item's parent, nor inside item's subtree. The root is never moved.
bool IsValidMoveTarget(const CDiscTree& tree, std::uint32_t item, std::uint32_t target);

// Moves item with its subtree under target, keeping its index (so its descendants stay attached
// and the tree's counts do not change). A namesake in target goes through the rename question
// (CheckConflict with the tree's conflict policy): skip leaves item where it was, rename gives it
// the entered name, replace removes the namesake with its subtree - except when the namesake is
// an ancestor of item, which holds item itself: that answer then skips. False when nothing moved.
bool MoveItem(CDiscTreeX& tree, std::uint32_t item, std::uint32_t target);
// One move command: the conflict policy starts at 0 and each item is moved in order. An item that
// a replace of an earlier one removed (it lay below the namesake) is gone and not moved. Returns
// how many moved.
std::uint32_t MoveItems(CDiscTreeX& tree, std::span<const std::uint32_t> items, std::uint32_t target);

// The end of label editing on a non-root item: renamed (Rename, through the rename question with
// the policy at 0) when text differs byte for byte from its name. True when the name changed.
// A text that IsUsableName refuses is told (62120) and changes nothing.
bool RenameItem(CDiscTreeX& tree, std::uint32_t item, std::string_view text);
// The end of label editing on the root, whose label shows the volume label and " (X:)": the text
// loses trailing spaces and, when it is longer than 4 bytes and ends with "(", one byte and ":)",
// that suffix and the spaces before it. The result is the new volume label, unless it equals the
// current one with ASCII case ignored: then nothing (the edit is refused).
std::optional<std::string> LabelFromRootEdit(std::string_view text, std::string_view volumeLabel);

// Refreshing items from the disk. Each Update counts the changes it made into Count(): an item
// whose source has gone is removed (1), a changed size (1) and a changed last write time (1) are
// taken. A file that has grown to 4 GiB or more cannot be recorded: the host is told (as when
// adding it) and the item stays as it was, counted unchanged. Read directories are walked
// through, unread ones are left for the disk to fill when they are read.
class CUpdater {
public:
    explicit CUpdater(CDiscTree& treeRef, CJobGate* gateRef = nullptr) : tree(treeRef), gate(gateRef) {}

    // Refreshes item and the read part of its subtree; restart sets the count to 0 first. Returns
    // the count. An aborted gate stops between items; a paused one holds the walk there.
    std::uint32_t Update(std::uint32_t item, bool restart);
    std::uint32_t Count() const { return count; }

private:
    void UpdateItem(std::uint32_t item);

    CDiscTree& tree;
    CJobGate* gate;
    std::uint32_t count = 0;
};

}  // namespace core
