#pragma once
// The builder's commands on the properties of items (32794) and their statistics (32806), for the
// tree or the list, whichever had the focus last. The tree acts on its command target (the node
// last right-clicked, else the selected one), the list on its selected entries, or on the tree's
// command target when none is selected. The disc's own properties (the tree's root) are the
// document window's.

#include <cstdint>
#include <functional>
#include <vector>

#include "app/commands/CommandSet.h"

namespace core {
class CDocumentX;
class CJobGate;
struct CPropertiesRequest;
}

namespace app {

class CFrameX;

class CPropertiesCommandsX final : public ICommandTarget {
public:
    CPropertiesCommandsX(CFrameX& frame, core::CDocumentX& document);

    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

    // False when the command is not this target's: the tree's root has the disc properties.
    bool Properties();
    void Statistics();

private:
    bool ListActive() const;
    // The properties worker behind the wait dialog, then every view shows the tree anew; the
    // list keeps the selection of what it still shows.
    void ApplyProperties(const core::CPropertiesRequest& request, bool treeMode, std::uint32_t node,
                         const std::vector<std::uint32_t>& entries);
    void Reselect(const std::vector<std::uint32_t>& entries);
    // While a worker reads or changes the tree the views are not painted: its pool may move.
    void HoldViews(bool hold);

    CFrameX& frame;
    core::CDocumentX& document;
};

}  // namespace app
