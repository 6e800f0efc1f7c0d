/*
 * Takes the disk source from the chosen files and cuts their size to the cap, passing the gate
 * between items so that a paused job waits there and an aborted one stops. Directories are handed
 * whole to the tree's EmptyFiles with the same cap and gate. A run aborted halfway still marks the
 * document modified for the items it reached.
 */
#include "core/EmptyingWorker.h"

#include <algorithm>

namespace core {

void EmptyNode(CDocumentX& doc, std::uint32_t node, bool listShowsNode, std::int32_t capKB, CJobGate& gate,
               const CWorkerViews& views)
{
    CDiscTreeX& tree = doc.Tree();
    if (node == 0 || !tree.GetItem(node) || !gate.Checkpoint())
        return;
    tree.EmptyFiles(node, capKB, &gate);
    tree.Host().ShowStatus(host::Status::Processing, {});
    if (listShowsNode)
        views.OtherViewsChanged();
    doc.SetModified();
}

void EmptyEntries(CDocumentX& doc, std::span<const std::uint32_t> entries, std::int32_t capKB, CJobGate& gate,
                  const CWorkerViews& views)
{
    CDiscTreeX& tree = doc.Tree();
    bool changed = false;
    // Kept in 64 bits: 4194304 KiB is 4294967296 bytes, which would wrap to 0 in 32.
    const std::uint64_t cap = capKB < 0 ? UINT64_MAX : static_cast<std::uint64_t>(capKB) * 1024;
    for (const std::uint32_t item : entries) {
        if (!gate.Checkpoint())
            break;
        if (item == 0 || !tree.GetItem(item))
            continue;
        changed = true;
        if (tree.GetItem(item)->IsDirectory()) {
            tree.EmptyFiles(item, capKB, &gate);
            tree.Host().ShowStatus(host::Status::Processing, {});
            continue;
        }
        CDiscItem& file = *tree.GetItem(item);
        file.SetSourcePath({});
        file.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(file.size, cap));
        views.ItemChanged(item);
    }
    if (changed)
        doc.SetModified();
}

}  // namespace core
