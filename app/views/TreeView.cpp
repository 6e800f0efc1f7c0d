/*
 * Shows the disc's directories as a tree and tracks two slots: the selected directory, and the
 * command target, which a context menu can move by itself. Selection changes arrive in
 * SelectionMoved, which has the directory read, records its path from the root and emits
 * DirectoryChanged when the slot differs from the last one announced. Refresh has the model
 * rebuilt, then restores expansion, selection and target by slot, with 0 as the root. The derived
 * views supply the menu through NodeMenu.
 */
#include "app/views/TreeView.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace views {

CTreeViewA::CTreeViewA(CDiscSource sourceArg, QWidget* parentWidget)
    : QTreeView(parentWidget), source(std::move(sourceArg))
{
    model = new CDiscTreeModel(source, this);
    setModel(model);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Renaming is started by its own command, never by a click or F2 here.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Connected after setModel, because setModel gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CTreeViewA::SelectionMoved);
    connect(this, &QTreeView::expanded, this, &CTreeViewA::ReadIfUnread);
    // A new tree starts with the disc selected: the current directory is the root.
    Select(model->index(0, 0));
}

void CTreeViewA::ReadIfUnread(const QModelIndex& at)
{
    if (model->canFetchMore(at))
        model->fetchMore(at);
}

void CTreeViewA::Select(const QModelIndex& at)
{
    if (!at.isValid())
        return;
    // SelectionMoved runs inside this call when the selection changes, so commandTarget and
    // selectedPath are already overwritten when Select returns.
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    scrollTo(at);
}

void CTreeViewA::SelectionMoved()
{
    const QModelIndexList picked = selectionModel()->selectedIndexes();
    if (picked.isEmpty())
        return;
    const QModelIndex at = picked.first();
    // The list shows the directory's entries: it is read before anyone hears of it.
    ReadIfUnread(at);
    const std::uint32_t slot = CDiscTreeModel::Slot(at);
    commandTarget = slot;
    // Climbs from the node to the root, then turns the path round: slot 9 inside 4 is stored as
    // {0, 4, 9}. Refresh relies on this root-first order.
    selectedPath.clear();
    for (QModelIndex up = at; up.isValid(); up = up.parent())
        selectedPath.push_back(CDiscTreeModel::Slot(up));
    std::reverse(selectedPath.begin(), selectedPath.end());
    // Selecting the directory already shown still updates the target and path above, but emits
    // nothing.
    if (slot == shownDirectory)
        return;
    shownDirectory = slot;
    Q_EMIT DirectoryChanged(slot);
}

std::uint32_t CTreeViewA::CurrentDirectory() const
{
    // 0 means either the disc itself or no selection.
    const QModelIndexList picked = selectionModel()->selectedIndexes();
    return picked.isEmpty() ? 0 : CDiscTreeModel::Slot(picked.first());
}

std::uint32_t CTreeViewA::CommandTarget() const
{
    return HasNode(commandTarget) ? commandTarget : CurrentDirectory();
}

void CTreeViewA::CollectExpanded(const QModelIndex& at, std::vector<std::uint32_t>& open) const
{
    // Stops at a collapsed node, so open nodes hidden beneath it are not collected.
    if (!isExpanded(at))
        return;
    open.push_back(CDiscTreeModel::Slot(at));
    for (int row = 0; row < model->rowCount(at); ++row)
        CollectExpanded(model->index(row, 0, at), open);
}

void CTreeViewA::Refresh()
{
    // Copies, because the Select below overwrites both members through SelectionMoved.
    const std::vector<std::uint32_t> path = selectedPath;
    const std::uint32_t target = commandTarget;
    // Parents come before their children, so each one has its node again when it is expanded.
    std::vector<std::uint32_t> open;
    CollectExpanded(model->index(0, 0), open);
    model->Refresh();
    for (const std::uint32_t slot : open)
        if (const QModelIndex at = model->IndexOf(slot); at.isValid())
            expand(at);

    // The selection stays, or goes to the nearest of its ancestors that is still in place.
    std::uint32_t keep = 0;
    // Each step must still have its old parent. With path {0, 4, 9} and 9 moved under 7, depth 1
    // keeps 4, depth 2 finds parent 7 instead of 4 and stops, so 4 is selected.
    for (std::size_t depth = 1; depth < path.size(); ++depth) {
        const core::CDiscItem* item = source.tree->GetItem(path[depth]);
        if (!item || item->parent != path[depth - 1] || !HasNode(path[depth]))
            break;
        keep = path[depth];
    }
    Select(model->IndexOf(keep));
    // Set after Select, which has just made the selected slot the target.
    commandTarget = HasNode(target) ? target : keep;
}

void CTreeViewA::ShowNewTree()
{
    // With everything collapsed and the path cut to the root, Refresh carries over no slots from
    // the previous tree, where they stood for other entries.
    collapseAll();
    selectedPath = {0};
    commandTarget = 0;
    Refresh();
}

void CTreeViewA::SelectDirectory(std::uint32_t slot)
{
    std::vector<std::uint32_t> ancestors;
    // The step count, bounded by the tree's capacity, ends the climb if parents form a loop. Slot
    // 9 inside 4 collects 4, then 0; nothing in the view has changed yet if this returns early.
    for (std::uint32_t at = slot, steps = source.tree->Capacity(); at != 0; --steps) {
        const core::CDiscItem* item = source.tree->GetItem(at);
        if (!item || steps == 0)
            return;
        at = item->parent;
        ancestors.push_back(at);
    }
    std::reverse(ancestors.begin(), ancestors.end());
    // Goes from the root down, since reading a directory is what gives the next one its node.
    for (const std::uint32_t dir : ancestors) {
        const QModelIndex at = model->IndexOf(dir);
        if (!at.isValid())
            return;
        ReadIfUnread(at);
        expand(at);
    }
    Select(model->IndexOf(slot));
}

void CTreeViewA::OpenChild(std::uint32_t slot)
{
    const QModelIndex current = model->IndexOf(CurrentDirectory());
    if (!current.isValid())
        return;
    ReadIfUnread(current);
    expand(current);
    if (model->rowCount(current) > 0)
        Select(model->IndexOf(slot));
}

void CTreeViewA::NodeMenu(std::uint32_t, QPoint) {}

void CTreeViewA::mousePressEvent(QMouseEvent* event)
{
    // A right click names the command target; the selection stays where it is.
    if (event->button() == Qt::RightButton) {
        // The base class is not called, as it would select the node; contextMenuEvent sets the
        // target instead.
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void CTreeViewA::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex at;
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        at = indexAt(event->pos());
    } else {
        // A menu opened from the keyboard has no node under a pointer, so it belongs to the
        // selected one and opens at its centre.
        at = model->IndexOf(CurrentDirectory());
        globalPos = viewport()->mapToGlobal(visualRect(at).center());
    }
    if (!at.isValid())
        return;
    // Stored before NodeMenu, so whoever handles the menu request can already ask for
    // CommandTarget.
    commandTarget = CDiscTreeModel::Slot(at);
    NodeMenu(commandTarget, globalPos);
}

void CTreeViewA::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    Q_EMIT FocusIn();
}

CTreeViewX::CTreeViewX(CDiscSource sourceArg, QWidget* parentWidget) : CTreeViewA(std::move(sourceArg), parentWidget) {}

void CTreeViewX::NodeMenu(std::uint32_t slot, QPoint globalPos)
{
    // The disc itself gets sub-menu 0, a directory inside it sub-menu 1.
    Q_EMIT ContextMenuRequested(kMenu, slot == 0 ? 0 : 1, globalPos);
}

CTreeViewE::CTreeViewE(CDiscSource sourceArg, QWidget* parentWidget) : CTreeViewA(std::move(sourceArg), parentWidget) {}

void CTreeViewE::NodeMenu(std::uint32_t, QPoint globalPos)
{
    Q_EMIT ContextMenuRequested(kMenu, 0, globalPos);
}

void CTreeViewA::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const int indent = indentation();
    if (indent <= 0 || !index.isValid())
        return;
    painter->save();
    const QPen dotted(palette().color(QPalette::Mid), 1, Qt::DotLine);
    // The node's own column is the rightmost; each ancestor's lies one indentation further left.
    QRect cell(rect.right() + 1 - indent, rect.top(), indent, rect.height());
    const int cy = cell.top() + cell.height() / 2;
    bool own = true;
    for (QModelIndex at = index; at.isValid() && cell.right() >= rect.left(); at = at.parent()) {
        const int cx = cell.left() + cell.width() / 2;
        const bool siblingBelow = at.row() + 1 < model->rowCount(at.parent());
        painter->setPen(dotted);
        if (own) {
            painter->drawLine(cx, cy, cell.right(), cy);
            // The last sibling's line ends at mid-row, forming a corner; otherwise it runs on to
            // the row below.
            painter->drawLine(cx, cell.top(), cx, siblingBelow ? cell.bottom() : cy);
            if (model->hasChildren(at)) {
                // Drawn after the dotted lines and filled, so it covers their crossing. The
                // horizontal stroke alone marks an open node; the vertical one added below makes a
                // plus.
                const QRect box(cx - 4, cy - 4, 8, 8);
                painter->setPen(palette().color(QPalette::Dark));
                painter->setBrush(palette().color(QPalette::Base));
                painter->drawRect(box);
                painter->setPen(palette().color(QPalette::Text));
                painter->drawLine(box.left() + 2, cy, box.right() - 2, cy);
                if (!isExpanded(at))
                    painter->drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
            }
        } else if (siblingBelow) {
            // An ancestor's line passes through this row only while a later sibling of that
            // ancestor is still to come below.
            painter->drawLine(cx, cell.top(), cx, cell.bottom());
        }
        own = false;
        cell.translate(-indent, 0);
    }
    painter->restore();
}

}  // namespace views
