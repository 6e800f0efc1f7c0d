#include "app/PropertiesCommandsX.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "app/DocumentXWindow.h"
#include "app/FrameX.h"
#include "app/views/DirectoryContentsModel.h"
#include "app/views/DiscTreeModel.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/QtText.h"
#include "core/Document.h"
#include "core/PropertiesWorker.h"
#include "core/ui/PropertiesDlg.h"
#include "core/ui/StatisticsDlg.h"
#include "core/ui/WaitDlg.h"

namespace app {

namespace {

constexpr std::uint32_t kProperties = 32794;
constexpr std::uint32_t kStatistics = 32806;
constexpr std::uint32_t kPropertiesCaption = 61351;  // "更改属性"

}  // namespace

CPropertiesCommandsX::CPropertiesCommandsX(CFrameX& frameX, core::CDocumentX& doc) : frame(frameX), document(doc) {}

bool CPropertiesCommandsX::ListActive() const
{
    return frame.ActiveView() == frame.List();
}

bool CPropertiesCommandsX::OnCommand(std::uint32_t id)
{
    switch (id) {
    case kProperties: return Properties();
    case kStatistics: Statistics(); return true;
    default: return false;
    }
}

bool CPropertiesCommandsX::OnUpdateCommand(std::uint32_t id, CCommandState& state)
{
    switch (id) {
    case kProperties:
        // The tree's root included: there it opens the disc's properties.
        state.enabled = !ListActive() || !frame.List()->SelectedSlots().empty();
        return true;
    case kStatistics:
        state.enabled = true;
        return true;
    default:
        return false;
    }
}

bool CPropertiesCommandsX::Properties()
{
    const std::vector<std::uint32_t> entries = ListActive() ? frame.List()->SelectedSlots() : std::vector<std::uint32_t>{};
    const bool treeMode = entries.empty();
    const std::uint32_t node = frame.Tree()->CommandTarget();
    // The disc itself: from the tree its own properties (not this target's); the list has no
    // entry to show.
    if (treeMode && node == 0)
        return ListActive();
    const std::vector<std::uint32_t> shown = treeMode ? std::vector<std::uint32_t>{node} : entries;
    core::ui::CPropertiesDlg dialog(document.Tree(), shown, treeMode, document.settings.DateFormat, &frame);
    if (dialog.exec() != QDialog::Accepted)
        return true;
    ApplyProperties(dialog.Request(), treeMode, node, entries);
    return true;
}

void CPropertiesCommandsX::ApplyProperties(const core::CPropertiesRequest& request, bool treeMode, std::uint32_t node,
                                           const std::vector<std::uint32_t>& entries)
{
    // The list shows the node's item when the node's parent is the tree's selected directory.
    const core::CDiscItem* item = document.Tree().GetItem(node);
    const bool listShowsNode = item && item->parent == frame.Tree()->CurrentDirectory();
    HoldViews(true);
    // The views show the whole tree anew afterwards: the worker tells them nothing meanwhile.
    core::ui::CWaitDlg::Run(
        components::Text(kPropertiesCaption),
        [this, request, treeMode, node, entries, listShowsNode](core::CJobGate& gate) {
            if (treeMode)
                core::ChangeNodeProperties(document, node, listShowsNode, request, gate, {});
            else
                core::ChangeEntryProperties(document, entries, request, gate, {});
        },
        &frame);
    frame.DocumentWindow().Undo().Record();  // what the worker changed until it ended or was cancelled
    HoldViews(false);
    frame.UpdateTitle();
    frame.UpdateAllViews();
    Reselect(entries);
    frame.UpdateCounts();
}

void CPropertiesCommandsX::Reselect(const std::vector<std::uint32_t>& entries)
{
    auto* list = frame.List();
    QItemSelectionModel* selection = list->CurrentView()->selectionModel();
    if (entries.empty() || !selection)
        return;
    for (const std::uint32_t slot : entries) {
        const int row = list->Model()->RowOf(slot);
        if (row >= 0)
            selection->select(list->Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void CPropertiesCommandsX::Statistics()
{
    core::ui::CStatisticsSubject subject;
    if (ListActive())
        subject.entries = frame.List()->SelectedSlots();
    // Without a selection the list counts the tree's command target, as the tree does.
    subject.directory = frame.Tree()->CommandTarget();
    const views::CDiscTreeModel* model = frame.Tree()->Model();
    const QString nodeText = model->data(model->IndexOf(subject.directory)).toString();
    core::ui::CStatisticsDlg dialog(document.Tree(), std::move(subject), nodeText, &frame);
    // Directories read meanwhile show in the tree once the count has ended; the project grew, but
    // it holds what the disk gave, so it is not marked modified.
    QObject::connect(&dialog, &core::ui::CStatisticsDlg::Ended, &frame, [this] {
        HoldViews(false);
        frame.SetStatusLayout(kPanelLayout);
        // The list's entries are the same ones: only the tree gains nodes (and keeps the selection).
        frame.UpdateAllViews(frame.List());
    });
    HoldViews(true);
    dialog.exec();
    HoldViews(false);
}

void CPropertiesCommandsX::HoldViews(bool hold)
{
    frame.Tree()->setUpdatesEnabled(!hold);
    frame.List()->setUpdatesEnabled(!hold);
}

}  // namespace app
