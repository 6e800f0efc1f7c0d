#pragma once
// The builder's commands that edit the project's items, for the tree or the list, whichever had
// the focus last: delete, rename by label editing and update. The tree acts on its command target
// (the node last right-clicked, else the selected one), the list on its selected entries.

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "app/commands/CommandSet.h"

namespace core {
class CDocumentX;
class CJobGate;
}

namespace app {

class CFrameX;

class CEditCommandsX final : public ICommandTarget {
public:
    // Made once the frame's views exist: it lets both views edit names in place.
    CEditCommandsX(CFrameX& frame, core::CDocumentX& document);

    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

    void Delete();
    void StartRename();
    void Update();
    // Empties the tree's command target or the list's selected entries behind the wait dialog,
    // after the emptying question while EmptyPrompt is set.
    void Empty();
    // The end of label editing with text: the disc's label for slot 0, else the item's name.
    bool Rename(std::uint32_t slot, const QString& text);
    // Ctrl+M: the drag of the selection starts without a mouse press; it follows the mouse.
    void StartMove();
    // A drop of dragged items on the directory at target.
    bool CanMove(const std::vector<std::uint32_t>& slots, std::uint32_t target) const;
    bool Move(const std::vector<std::uint32_t>& slots, std::uint32_t target);

private:
    bool ListActive() const;
    void Changed();
    // Runs worker behind the wait dialog. The views are not painted meanwhile: the worker may move
    // the tree's pool while it reads directories. Afterwards they show the tree anew.
    void RunBehindWaitDialog(std::uint32_t caption, std::function<void(core::CJobGate&)> worker);

    CFrameX& frame;
    core::CDocumentX& document;
};

}  // namespace app
