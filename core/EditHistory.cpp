/*
 * Records edits of the document as steps that hold only the changed pool slots, and applies them
 * backwards or forwards. The history keeps its own copy of the pool and its shape, as they stood
 * at the last Reset, Record or applied step. Record compares the live document with that copy and
 * brings the copy up to date. Undo and Redo first return the document to the copy, then write one
 * side of the step into both, so steps must be applied in stack order. An empty copy means that
 * memory ran out.
 */
#include "core/EditHistory.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "core/Document.h"

namespace core {

namespace {

// Compares raw bytes, any padding included, so records with equal fields may still count as
// different; that only adds a slot to a step.
bool SameRecord(const CDiscItem& a, const CDiscItem& b)
{
    return std::memcmp(&a, &b, sizeof(CDiscItem)) == 0;
}

// The directory and its ancestors up to the root, nearest first; bounded on a damaged pool.
std::vector<std::uint32_t> Ancestry(const CDiscTree& tree, std::uint32_t directory)
{
    std::vector<std::uint32_t> chain;
    // For directory 7 inside directory 3 under the root this gives 7, 3, 0. The step limit ends a
    // parent chain that runs in a circle.
    for (std::uint32_t at = directory, steps = 0; steps <= tree.Capacity(); ++steps) {
        chain.push_back(at);
        const CDiscItem* item = tree.GetItem(at);
        if (at == 0 || !item)
            break;
        at = item->parent;
    }
    // Apply needs a directory that survives any step, so a chain cut short still ends at the root.
    if (chain.back() != 0)
        chain.push_back(0);
    return chain;
}

// A slot in use as a directory: free slots are blank, so their directory counter is 0.
bool IsDirectoryInUse(const CDiscTree& tree, std::uint32_t slot)
{
    const CDiscItem* item = tree.GetItem(slot);
    return item && (slot == 0 || item->dirCounter != 0);
}

}  // namespace

CEditHistory::CEditHistory(CDocumentX& doc) : document(doc)
{
    Reset();
}

void CEditHistory::Reset()
{
    restarted = false;
    const CDiscTree& tree = document.Tree();
    try {
        const CDiscItem* pool = tree.GetItem(0);
        copy.assign(pool, pool + tree.Capacity());
        // Copy and shape must describe the same moment; if either runs out of memory, both are
        // cleared.
        copyShape = ShapeNow();
    } catch (const std::bad_alloc&) {
        // No copy to compare with: nothing can be recorded until a later Reset succeeds.
        copy.clear();
        copyShape = {};
        restarted = true;
    }
}

CEditStep::CShape CEditHistory::ShapeNow() const
{
    const CDiscTreeX& tree = document.Tree();
    CEditStep::CShape shape;
    shape.capacity = tree.Capacity();
    shape.directories = tree.DirectoryCount();
    shape.files = tree.FileCount();
    shape.freeHead = tree.FreeHead();
    shape.volumeLabel = document.volumeLabel;
    shape.targetImage = document.targetImage;
    shape.longSourcePaths = tree.LongSourcePaths();
    return shape;
}

std::optional<CEditStep> CEditHistory::Record()
{
    if (copy.empty()) {  // a copy that could not be had earlier: start again from here
        Reset();
        return std::nullopt;
    }
    try {
        const CDiscTree& tree = document.Tree();
        const CDiscItem* pool = tree.GetItem(0);
        const auto capacity = static_cast<std::uint32_t>(tree.Capacity());
        const auto old = static_cast<std::uint32_t>(copy.size());
        CEditStep step;
        // Slots that exist on one side only are always recorded, with a blank record for the other
        // side: growth from 8 to 16 slots records 8 to 15 with a blank before. The slots come out
        // in ascending order, which Put relies on.
        for (std::uint32_t i = 0, end = std::max(capacity, old); i < end; ++i) {
            if (i < capacity && i < old && SameRecord(pool[i], copy[i]))
                continue;
            step.slots.push_back(i);
            step.before.push_back(i < old ? copy[i] : CDiscItem{});
            step.after.push_back(i < capacity ? pool[i] : CDiscItem{});
        }
        step.shapeBefore = copyShape;
        step.shapeAfter = ShapeNow();
        // The shape can change alone, as when only the volume label was edited; that is still a
        // step.
        if (step.slots.empty() && step.shapeBefore == step.shapeAfter)
            return std::nullopt;
        copy.resize(capacity);
        for (const std::uint32_t slot : step.slots)
            if (slot < capacity)
                copy[slot] = pool[slot];
        copyShape = step.shapeAfter;
        return step;
    } catch (const std::bad_alloc&) {
        // The exception may have left the copy half updated, so it is taken afresh and this edit
        // is not recorded. The flag is set after Reset, which clears it.
        Reset();
        restarted = true;
        return std::nullopt;
    }
}

// Gives document and copy the same shape and records, so that the next Record finds no difference.
// The parameter shape may be copyShape itself, as when DropUnrecorded calls.
bool CEditHistory::Put(const CEditStep::CShape& shape, const std::vector<std::uint32_t>& slots,
                       const std::vector<CDiscItem>& records)
{
    CDiscTreeX& tree = document.Tree();
    try {
        copy.reserve(shape.capacity);  // so that resizing the copy below cannot fail
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!tree.ResizePool(shape.capacity, shape.directories, shape.files, shape.freeHead))
        return false;
    copy.resize(shape.capacity);
    // Slots ascend, so the first one beyond the capacity ends the work: undoing growth from 8 to
    // 16 writes nothing from slot 8 on.
    for (std::size_t k = 0; k < slots.size() && slots[k] < shape.capacity; ++k) {
        *tree.GetItem(slots[k]) = records[k];
        copy[slots[k]] = records[k];
    }
    document.volumeLabel = shape.volumeLabel;
    document.targetImage = shape.targetImage;
    // Walks a temporary copy of the map, because SetLongSourcePath may alter the tree's own while
    // the loop runs.
    for (const auto& [slot, path] : std::unordered_map(tree.LongSourcePaths()))
        if (!shape.longSourcePaths.contains(slot))
            tree.SetLongSourcePath(slot, {});
    for (const auto& [slot, path] : shape.longSourcePaths)
        tree.SetLongSourcePath(slot, path);
    copyShape = shape;
    return true;
}

// Takes the document back to the copy, losing changes made since the last Record. Without this, a
// step would be laid over slots it knows nothing of.
bool CEditHistory::DropUnrecorded()
{
    CDiscTreeX& tree = document.Tree();
    const auto length = static_cast<std::uint32_t>(copy.size());
    if (!tree.ResizePool(length, copyShape.directories, copyShape.files, copyShape.freeHead))
        return false;
    CDiscItem* pool = tree.GetItem(0);
    for (std::uint32_t i = 0; i < length; ++i)
        if (!SameRecord(pool[i], copy[i]))
            pool[i] = copy[i];
    // The records already match; this call restores the label, the target image and the long
    // source paths.
    return Put(copyShape, {}, {});
}

bool CEditHistory::Apply(const CEditStep& step, bool forward)
{
    if (copy.empty())
        return false;
    // Taken before anything is changed, while the parent links of the current directory can still
    // be followed.
    const std::vector<std::uint32_t> ancestry = Ancestry(document.Tree(), document.currentDir);
    if (!DropUnrecorded())
        return false;
#ifndef NDEBUG
    // The step leaves the state that the history stands at: stack order was kept.
    const auto& leaving = forward ? step.before : step.after;
    for (std::size_t k = 0; k < step.slots.size(); ++k)
        assert(step.slots[k] >= copy.size() || SameRecord(copy[step.slots[k]], leaving[k]));
#endif
    if (!Put(forward ? step.shapeAfter : step.shapeBefore, step.slots, forward ? step.after : step.before))
        return false;
    // If undoing removes current directory 7, its slot is blank now and the view moves to its
    // nearest ancestor still in use.
    const auto kept = std::find_if(ancestry.begin(), ancestry.end(),
                                   [this](std::uint32_t slot) { return IsDirectoryInUse(document.Tree(), slot); });
    document.currentDir = kept != ancestry.end() ? *kept : 0;
    return true;
}

// The step must be the one that led to the present state of the history.
bool CEditHistory::Undo(const CEditStep& step)
{
    return Apply(step, false);
}

// The step must start from the present state, as the one undone last does.
bool CEditHistory::Redo(const CEditStep& step)
{
    return Apply(step, true);
}

}  // namespace core
