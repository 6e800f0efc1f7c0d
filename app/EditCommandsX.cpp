#include "app/EditCommandsX.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QListView>
#include <QTimer>

#include <string>
#include <vector>

#include "app/DocumentXWindow.h"
#include "app/FrameX.h"
#include "app/views/DirectoryContentsModel.h"
#include "app/views/DiscTreeModel.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/QtText.h"
#include "core/Document.h"
#include "core/Editing.h"
#include "core/EmptyingWorker.h"
#include "core/ui/EmptyFilesDlg.h"
#include "core/ui/WaitDlg.h"

namespace app {

namespace {

constexpr std::uint32_t kMove = 32777;
constexpr std::uint32_t kDelete = 32778;
constexpr std::uint32_t kRename = 32834;
constexpr std::uint32_t kUpdate = 32859;
constexpr std::uint32_t kEmpty = 32839;

constexpr std::uint32_t kNothingSelected = 61214;    // "未选择任何文件或目录！"
constexpr std::uint32_t kDeleteEntriesQuestion = 61215;
constexpr std::uint32_t kDeleteDirectoryQuestion = 61216;
constexpr std::uint32_t kRootNotRemoved = 61217;     // "不能去掉当前选择的对象！"
constexpr std::uint32_t kUpdatedCount = 61336;       // "更新了 %ld 个文件（目录）的信息"
constexpr std::uint32_t kUpdating = 61337;           // "正在更新文件信息..."
constexpr std::uint32_t kEmptyingCaption = 61352;    // "清空文件/目录"

// Update stats the disk source of every item it walks, about 3.5 microseconds each: up to this many
// the user's thread is held for well below a tenth of a second, more go behind the wait dialog.
constexpr std::size_t kItemsUpdatedInPlace = 5000;

// The items that updating these walks (each, and the read part of its subtree), counted up to a
// little over limit.
std::size_t ReadItemsBelow(const core::CDiscTree& tree, const std::vector<std::uint32_t>& items, std::size_t limit)
{
    std::vector<std::uint32_t> pending(items.begin(), items.end());
    std::size_t count = 0;
    while (!pending.empty() && count <= limit) {
        const core::CDiscItem* item = tree.GetItem(pending.back());
        pending.pop_back();
        if (!item)
            continue;
        ++count;
        if (item->IsDirectory() && item->scanState == core::kRead)
            for (std::uint32_t c = item->firstChild; c != 0; c = tree.GetItem(c)->nextSibling)
                pending.push_back(c);
    }
    return count;
}

// Editing starts on F2 (through the command) and on a click on an entry that is already selected.
constexpr QAbstractItemView::EditTriggers kEditTriggers = QAbstractItemView::SelectedClicked;

}  // namespace

CEditCommandsX::CEditCommandsX(CFrameX& frameX, core::CDocumentX& doc) : frame(frameX), document(doc)
{
    auto rename = [this](std::uint32_t slot, const QString& text) { return Rename(slot, text); };
    frame.Tree()->Model()->SetRenameHandler(rename);
    frame.List()->Model()->SetRenameHandler(rename);
    views::CMoveHandler move;
    move.canMove = [this](const views::CDraggedSlots& dragged, std::uint32_t target) { return CanMove(dragged.slots, target); };
    move.move = [this](const views::CDraggedSlots& dragged, std::uint32_t target) { return Move(dragged.slots, target); };
    frame.Tree()->Model()->SetMoveHandler(move);
    frame.List()->Model()->SetMoveHandler(move);
    // The icon modes place their icons in the list's order: a drag moves items, never icons.
    frame.List()->IconView()->setMovement(QListView::Static);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(frame.Tree()),
                                    static_cast<QAbstractItemView*>(frame.List()->IconView()),
                                    static_cast<QAbstractItemView*>(frame.List()->DetailsView())}) {
        view->setEditTriggers(kEditTriggers);
        view->setDragEnabled(true);
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        view->setDragDropMode(QAbstractItemView::DragDrop);
        view->setDefaultDropAction(Qt::MoveAction);
        view->setDropIndicatorShown(true);
        // Drops go onto an item (or the list's empty area), never between two.
        view->setDragDropOverwriteMode(true);
    }
}

bool CEditCommandsX::ListActive() const
{
    return frame.ActiveView() == frame.List();
}

bool CEditCommandsX::OnCommand(std::uint32_t id)
{
    switch (id) {
    case kDelete: Delete(); return true;
    case kMove:
        // Posted: the drag runs its own loop, which must not start inside the key's handling.
        QTimer::singleShot(0, &frame, [this] { StartMove(); });
        return true;
    case kRename: StartRename(); return true;
    case kUpdate: Update(); return true;
    case kEmpty: Empty(); return true;
    default: return false;
    }
}

bool CEditCommandsX::OnUpdateCommand(std::uint32_t id, CCommandState& state)
{
    switch (id) {
    case kDelete:
        state.enabled = ListActive() ? !frame.List()->SelectedSlots().empty() : frame.Tree()->CommandTarget() != 0;
        return true;
    case kMove:
        state.enabled = ListActive() ? !frame.List()->SelectedSlots().empty() : frame.Tree()->CommandTarget() != 0;
        return true;
    case kRename:
        state.enabled = !ListActive() || frame.List()->SelectedSlots().size() == 1;
        return true;
    case kUpdate:
    case kEmpty:
        state.enabled = !ListActive() || !frame.List()->SelectedSlots().empty();
        return true;
    default:
        return false;
    }
}

void CEditCommandsX::Changed()
{
    document.SetModified(true);
    frame.DocumentWindow().Undo().Record();
    frame.UpdateTitle();
}

void CEditCommandsX::Delete()
{
    host::IHost& host = document.Host();
    const bool ask = document.settings.NoConfirm == 0;
    if (ListActive()) {
        const std::vector<std::uint32_t> slots = frame.List()->SelectedSlots();
        if (slots.empty()) {
            host.ShowMessage(kNothingSelected, host::Buttons::Ok, host::Icon::Warning);
            return;
        }
        if (ask && host.ShowMessage(kDeleteEntriesQuestion, host::Buttons::YesNo, host::Icon::Question) != host::Answer::Yes)
            return;
        // The entries of one directory: none lies inside another, so each slot is still in use.
        for (const std::uint32_t slot : slots)
            if (slot != 0)
                document.Tree().Remove(slot, true);
    } else {
        const std::uint32_t slot = frame.Tree()->CommandTarget();
        if (slot == 0) {
            host.ShowMessage(kRootNotRemoved, host::Buttons::Ok, host::Icon::Warning);
            return;
        }
        if (ask && host.ShowMessage(kDeleteDirectoryQuestion, host::Buttons::YesNo, host::Icon::Question) != host::Answer::Yes)
            return;
        document.Tree().Remove(slot, true);
    }
    Changed();
    frame.UpdateAllViews();
    frame.UpdateCounts();
}

void CEditCommandsX::StartRename()
{
    if (ListActive()) {
        const std::vector<std::uint32_t> slots = frame.List()->SelectedSlots();
        if (slots.size() != 1)
            return;
        QAbstractItemView* view = frame.List()->CurrentView();
        const QModelIndex at = frame.List()->Model()->index(frame.List()->Model()->RowOf(slots.front()),
                                                            views::CDirectoryContentsModel::Name);
        view->setCurrentIndex(at);
        view->edit(at);
        return;
    }
    const QModelIndex at = frame.Tree()->Model()->IndexOf(frame.Tree()->CurrentDirectory());
    frame.Tree()->edit(at);
}

bool CEditCommandsX::Rename(std::uint32_t slot, const QString& text)
{
    const std::string typed = components::ToSystem(text);
    if (slot == 0) {
        const auto label = core::LabelFromRootEdit(typed, document.volumeLabel);
        if (!label)
            return false;
        document.volumeLabel = *label;
        Changed();
        return true;
    }
    if (!core::RenameItem(document.Tree(), slot, typed))
        return false;
    Changed();
    // Once the edit box has closed: the new name may sort elsewhere, in the tree and in the list.
    QTimer::singleShot(0, &frame, [this] { frame.UpdateAllViews(); });
    return true;
}

bool CEditCommandsX::CanMove(const std::vector<std::uint32_t>& slots, std::uint32_t target) const
{
    if (slots.empty())
        return false;
    for (const std::uint32_t slot : slots)
        if (!core::IsValidMoveTarget(document.Tree(), slot, target))
            return false;
    return true;
}

bool CEditCommandsX::Move(const std::vector<std::uint32_t>& slots, std::uint32_t target)
{
    if (!CanMove(slots, target) || core::MoveItems(document.Tree(), slots, target) == 0)
        return false;
    Changed();
    // Once the drag is over: the views that the items left and entered show them anew.
    QTimer::singleShot(0, &frame, [this] {
        frame.UpdateAllViews();
        frame.UpdateCounts();
    });
    return true;
}

void CEditCommandsX::StartMove()
{
    views::CDraggedSlots dragged;
    QWidget* source = nullptr;
    if (ListActive()) {
        dragged.slots = frame.List()->SelectedSlots();
        source = frame.List()->CurrentView();
    } else if (const std::uint32_t slot = frame.Tree()->CommandTarget(); slot != 0) {
        dragged = {true, {slot}};
        source = frame.Tree();
    }
    if (dragged.slots.empty())
        return;
    auto* drag = new QDrag(source);
    drag->setMimeData(views::EncodeDraggedSlots(dragged));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void CEditCommandsX::RunBehindWaitDialog(std::uint32_t caption, std::function<void(core::CJobGate&)> worker)
{
    frame.Tree()->setUpdatesEnabled(false);
    frame.List()->setUpdatesEnabled(false);
    core::ui::CWaitDlg::Run(components::Text(caption), std::move(worker), &frame);
    frame.Tree()->setUpdatesEnabled(true);
    frame.List()->setUpdatesEnabled(true);
    frame.UpdateTitle();
    frame.UpdateAllViews();
    frame.UpdateCounts();
}

void CEditCommandsX::Empty()
{
    const bool list = ListActive();
    const std::vector<std::uint32_t> entries = list ? frame.List()->SelectedSlots() : std::vector<std::uint32_t>{};
    const std::uint32_t node = list ? 0 : frame.Tree()->CommandTarget();
    if (list && entries.empty())
        return;
    if (document.settings.EmptyPrompt != 0) {
        core::ui::CEmptyFilesDlg question(document.settings, &frame);
        if (question.exec() != QDialog::Accepted)
            return;
    }
    const std::int32_t capKB = document.settings.EmptySize;
    // The views are refreshed as a whole afterwards: the worker tells them nothing meanwhile.
    RunBehindWaitDialog(kEmptyingCaption, [this, list, entries, node, capKB](core::CJobGate& gate) {
        if (list)
            core::EmptyEntries(document, entries, capKB, gate, {});
        else
            core::EmptyNode(document, node, false, capKB, gate, {});
    });
    frame.DocumentWindow().Undo().Record();  // what the worker emptied until it ended or was cancelled
}

void CEditCommandsX::Update()
{
    host::IHost& host = document.Host();
    const bool wasModified = document.IsModified();
    document.SetModified(false);
    frame.ShowStatusString(kUpdating);
    const bool list = ListActive();
    const std::vector<std::uint32_t> items = list ? frame.List()->SelectedSlots()
                                                  : std::vector<std::uint32_t>{frame.Tree()->CommandTarget()};
    std::uint32_t changes = 0;
    auto update = [this, list, &items, &changes](core::CJobGate* gate) {
        core::CUpdater updater(document.Tree(), gate);
        if (list) {
            // The entries' items stay where they are while the others are updated: none holds another.
            for (const std::uint32_t slot : items)
                updater.Update(slot, false);
        } else {
            updater.Update(items.front(), true);
        }
        changes = updater.Count();
    };
    if (ReadItemsBelow(document.Tree(), items, kItemsUpdatedInPlace) > kItemsUpdatedInPlace) {
        // The views are shown anew afterwards, whatever changed.
        RunBehindWaitDialog(kUpdate, [&update](core::CJobGate& gate) { update(&gate); });
        if (changes != 0)
            Changed();
    } else {
        host.SetBusy(true);
        update(nullptr);
        host.SetBusy(false);
        if (changes != 0) {
            Changed();
            frame.UpdateAllViews();
        }
    }
    if (changes == 0)
        document.SetModified(wasModified);
    const std::string count[] = {std::to_string(changes)};
    frame.ShowStatusText(components::Text(kUpdatedCount, count));
}

}  // namespace app
