#pragma once
// The emptying command's work over the project: files lose their disk source and keep their size,
// or are cut to capKB KiB when capKB is not negative; a directory has every file below it emptied,
// unread directories read from the disk first. Nothing on the disk is touched. Runs on the wait
// dialog's worker thread under the gate, as the properties worker does.

#include <cstdint>
#include <span>

#include "core/Document.h"
#include "core/JobGate.h"
#include "core/WorkerViews.h"

namespace core {

// The directory of a tree node; the root is never emptied as a whole (nothing happens).
// listShowsNode: the list shows the node's directory (it is the tree's selected node).
void EmptyNode(CDocumentX& doc, std::uint32_t node, bool listShowsNode, std::int32_t capKB, CJobGate& gate,
               const CWorkerViews& views);

// The list view's selected entries, in order.
void EmptyEntries(CDocumentX& doc, std::span<const std::uint32_t> entries, std::int32_t capKB, CJobGate& gate,
                  const CWorkerViews& views);

}  // namespace core
