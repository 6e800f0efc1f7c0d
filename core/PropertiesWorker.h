#pragma once
// The properties command's work over the project: a new name, size, hidden attribute or date and
// time for the items the dialog was opened on, the date optionally for everything below a
// directory (unread directories are read from the disk with that date set). Runs on the wait
// dialog's worker thread; the gate holds it between items while the cancel question is open and
// stops it once aborted. What changed until then stays changed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/Document.h"
#include "core/JobGate.h"
#include "core/WorkerViews.h"

namespace core {

// What the properties dialog asks for.
struct CPropertiesRequest {
    bool changeName = false;
    std::string name;              // system code page
    bool changeDate = false;
    std::uint8_t date[6] = {};     // the dialog's date text through ParseDate
    bool includeSubdirectories = false;
    bool changeSize = false;
    std::string sizeText;          // decimal bytes
    int attributeChange = 0;       // 0 none, +1 normal, -1 hidden
};

// A size typed in decimal: digits after optional blanks, up to 4294967295; anything after the
// digits is ignored. Nothing for text that does not start with a digit or a value too large.
std::optional<std::uint32_t> ParseSizeText(std::string_view text);

// The directory of a tree node (never the root: the root has the disc properties instead).
// listShowsNode: the node's parent is the tree's selected directory, so the list shows the item
// and must be refreshed when its name or attribute changed.
void ChangeNodeProperties(CDocumentX& doc, std::uint32_t node, bool listShowsNode, const CPropertiesRequest& request,
                          CJobGate& gate, const CWorkerViews& views);

// The list view's selected entries. With one entry every change applies; with several only the
// attribute and the date do (several items cannot take one name). A size is only taken by a file
// without a disk source: any other item's size is the disk's or the writer's.
void ChangeEntryProperties(CDocumentX& doc, std::span<const std::uint32_t> entries, const CPropertiesRequest& request,
                           CJobGate& gate, const CWorkerViews& views);

}  // namespace core
