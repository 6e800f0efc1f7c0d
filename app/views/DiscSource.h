#pragma once
// What the tree and list models need of a document: its disc tree, the volume label, the date
// format and the way an unread directory is read (from the disk in the builder, from the image in
// the explorer). The models keep no names or texts of their own; they ask the tree each time.

#include <QMimeData>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/DiscTree.h"
#include "core/Settings.h"

namespace core {
class CDocumentX;
}
namespace explore {
class CDocumentE;
}

namespace views {

struct CDiscSource {
    core::CDiscTree* tree = nullptr;
    const core::CDiscTreeE* explorerTree = nullptr;  // set in the explorer: change states, no source icons
    std::function<std::string()> volumeLabel;        // system code page
    // Reads the unread directory at index into the tree. It may grow the pool and ask the host.
    std::function<void(std::uint32_t)> readDirectory;
    const core::CSettings* settings = nullptr;       // read each time: options change while running

    bool IsExplorer() const { return explorerTree != nullptr; }
};

// The builder reads a directory from its source on the disk, checking names against what the
// directory already holds in the project (items moved or added into it before it was read).
CDiscSource BuilderSource(core::CDocumentX& document, const core::CSettings& settings);
// The explorer reads the directory alone from the image, without its subtree.
CDiscSource ExplorerSource(explore::CDocumentE& document, const core::CSettings& settings);

// Roles beyond Qt's own, for the views' delegates and the frames' commands.
enum Role : int {
    IndexRole = Qt::UserRole + 1,  // the item's pool slot (quint32)
    IsDirectoryRole,               // bool
    HiddenRole,                    // bool: hidden or system attribute, drawn ghosted with its own name cell
    SortColumnRole,                // bool: the cell lies in the sort column (details mode paints it kSortBackground)
    ChangeStateRole,               // explorer: core::kUnchanged, kEmptied or kReplaced
};

// A count of KB with a comma before every group of three digits from the right: "1,234,567KB".
QString FormatSize(std::uint64_t kilobytes);
// The name as the views show it: a long name as stored; a short (8.3) name with its first
// character as stored and the ASCII letters after it in lower case ("README.TXT" -> "Readme.txt").
QString DisplayName(const core::CDiscItem& item);

// Items dragged inside the project, between and within the two panes of one window: their slots
// in order and whether they come from the tree. Only this process reads them back.
struct CDraggedSlots {
    bool fromTree = false;
    std::vector<std::uint32_t> slots;
};
inline constexpr char kDraggedSlotsType[] = "application/x-zintrax-slots";
QMimeData* EncodeDraggedSlots(const CDraggedSlots& dragged);
// Nothing for data of another kind or of another process.
std::optional<CDraggedSlots> DecodeDraggedSlots(const QMimeData* data);

// Whether the dragged items may go into the directory at target, and moving them there (true when
// anything moved). Without one, the panes take no drags of their own.
struct CMoveHandler {
    std::function<bool(const CDraggedSlots& dragged, std::uint32_t target)> canMove;
    std::function<bool(const CDraggedSlots& dragged, std::uint32_t target)> move;
    explicit operator bool() const { return canMove && move; }
};

}  // namespace views
