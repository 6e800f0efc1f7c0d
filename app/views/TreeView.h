#pragma once
// The tree pane: the disc as its one top node and the directories under it, read from the disk or
// the image only when a directory is first expanded or selected. The selected node is the current
// directory that the list pane shows; the node last right-clicked is the target of the pane's
// commands until the selection moves again.

#include <QPoint>
#include <QTreeView>

#include <cstdint>
#include <vector>

#include "app/views/DiscSource.h"
#include "app/views/DiscTreeModel.h"

namespace views {

class CTreeViewA : public QTreeView {
    Q_OBJECT
public:
    explicit CTreeViewA(CDiscSource source, QWidget* parent = nullptr);

    CDiscTreeModel* Model() const { return model; }
    // After the disc tree changed: the disc's label is shown again, nodes of removed or excluded
    // directories go and new directories appear. Expanded nodes stay expanded; when the selected
    // directory is gone, its nearest remaining ancestor is selected (DirectoryChanged follows).
    void Refresh();
    // After the document took a new tree (another image, a new project): the disc alone, collapsed
    // and selected, as at the start; nothing of the old tree's selection or expansion stays.
    void ShowNewTree();
    // Selects the directory's node, expanding its ancestors and reading the unread ones. Nothing
    // happens for a directory that has no node (excluded, a file, not in the tree).
    void SelectDirectory(std::uint32_t slot);
    // The selected node's slot; 0 (the disc) when none is selected.
    std::uint32_t CurrentDirectory() const;
    // The node last right-clicked, else the selected one.
    std::uint32_t CommandTarget() const;
    // A directory entry of the list was activated: the selected node is expanded and, when it then
    // has child nodes, slot's node is selected.
    void OpenChild(std::uint32_t slot);

Q_SIGNALS:
    // The selection moved to another directory; it has been read by then.
    void DirectoryChanged(std::uint32_t slot);
    void ContextMenuRequested(int menu, int subMenu, QPoint globalPos);
    void FocusIn();

protected:
    // A node was right-clicked (it is the command target by now). Each application shows its
    // own menu; the base shows none.
    virtual void NodeMenu(std::uint32_t slot, QPoint globalPos);

    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Dotted lines between the nodes and a box with "+" or "-" on each node that has children: the
    // platform's style draws arrows only, which hide how deep a directory sits.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void SelectionMoved();
    void ReadIfUnread(const QModelIndex& at);
    void Select(const QModelIndex& at);
    void CollectExpanded(const QModelIndex& at, std::vector<std::uint32_t>& open) const;
    bool HasNode(std::uint32_t slot) const { return model->IndexOf(slot).isValid(); }

    CDiscSource source;
    CDiscTreeModel* model = nullptr;
    std::uint32_t shownDirectory = 0;  // the directory last announced as selected
    // The disc down to the selected directory, noted while the tree still had them: a removed
    // directory's record may be reused by the time the tree is refreshed.
    std::vector<std::uint32_t> selectedPath{0};
    std::uint32_t commandTarget = 0;
    bool refreshing = false;
};

// The builder's tree: menu 146, its first sub-menu on the disc and the second on a directory.
class CTreeViewX : public CTreeViewA {
    Q_OBJECT
public:
    explicit CTreeViewX(CDiscSource source, QWidget* parent = nullptr);

    static constexpr int kMenu = 146;

protected:
    void NodeMenu(std::uint32_t slot, QPoint globalPos) override;
};

}  // namespace views

namespace views {

// The explorer's tree: menu 212, its first sub-menu (empty, restore, extract) on every node.
class CTreeViewE : public CTreeViewA {
    Q_OBJECT
public:
    explicit CTreeViewE(CDiscSource source, QWidget* parent = nullptr);

    static constexpr int kMenu = 212;

protected:
    void NodeMenu(std::uint32_t slot, QPoint globalPos) override;
};

}  // namespace views
