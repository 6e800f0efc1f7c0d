#pragma once
// The list pane: the entries of the current directory in one of four modes. Large icons, small
// icons and the list are one QListView; details is a QTreeView with the five columns. Both show
// the same model through one selection model, so a change of mode keeps the selection.

#include <QHeaderView>
#include <QItemSelection>
#include <QPoint>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/views/DirectoryContentsModel.h"
#include "app/views/DiscSource.h"

class QListView;
class QMimeData;
class QStackedLayout;

namespace views {

// Draws the entries of both views. In details, the sort column's cells lie on kSortBackground and
// the name cell of a hidden or system entry is drawn here in full: its colours stay those of a
// plain label even while it is selected.
class CEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CEntryDelegate(const QAbstractItemView* details, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // In the icon and list modes every entry takes its whole grid cell, so a name is cut only where
    // the cell ends rather than at the width of whichever entry happened to be measured.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // Large icons carry their names centred below them.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool InDetails(const QStyleOptionViewItem& option) const { return option.widget == details; }
    void PaintHiddenName(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    const QAbstractItemView* details;
};

// The details heading: the sort column shows the ascending or descending arrow to the right of its
// text, and no other heading shows one.
class CSortHeader : public QHeaderView {
    Q_OBJECT
public:
    CSortHeader(const CDirectoryContentsModel& contents, QWidget* parent);

    // The arrow of the current direction, or a null icon for a heading that is not sorted on.
    QIcon SortIcon(int logicalIndex) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    const CDirectoryContentsModel& contents;
};

// The details view: besides its rows, it carries the sort column's background down to the
// bottom of the pane.
class CDetailsView : public QTreeView {
    Q_OBJECT
public:
    CDetailsView(const CDirectoryContentsModel& contents, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CDirectoryContentsModel& contents;
};

class CListViewA : public QWidget {
    Q_OBJECT
public:
    enum Mode { LargeIcons = 0, Details = 1, SmallIcons = 2, List = 3 };

    explicit CListViewA(CDiscSource source, QWidget* parent = nullptr);

    CDirectoryContentsModel* Model() const { return model; }
    // 0 large icons, 1 details, 2 small icons, 3 list; other values change nothing.
    void SetMode(int lvStyle);
    int Mode() const { return mode; }
    // Lists the directory at slot; the sort stays. SelectionChanged follows (nothing is selected).
    void SetDirectory(std::uint32_t slot);
    // Lists the directory again after the disc tree changed; the sort stays, the selection goes.
    void Refresh();

    // The details heading's widths, by column number.
    std::array<int, 5> ColumnWidths() const;
    // A width of 0 (or less) gives the column its default width.
    void SetColumnWidths(const std::array<int, 5>& widths);
    // The column's default width in the font of the heading.
    int DefaultWidth(int column) const;
    // The column shown at each position, from the left.
    std::array<int, 5> ColumnOrder() const;
    // An order that is not a permutation of 0..4 is ignored.
    void SetColumnOrder(const std::array<int, 5>& order);
    // Sorts as a click on the column's heading does: the sorted column turns round, another one
    // starts ascending.
    void ClickHeading(int column);

    // The selected entries' slots, in the order the list shows them.
    std::vector<std::uint32_t> SelectedSlots() const;
    void SelectAll();
    void InvertSelection();
    bool HasFocusInside() const;

    QListView* IconView() const { return iconView; }
    CDetailsView* DetailsView() const { return detailsView; }
    CSortHeader* Header() const { return header; }
    // The view of the current mode.
    QAbstractItemView* CurrentView() const;

Q_SIGNALS:
    // The selection changed, or the list was filled again (and nothing is selected).
    void SelectionChanged();
    // A directory entry was activated (double click, or a click where the desktop opens on one).
    void DirectoryActivated(std::uint32_t slot);
    void ContextMenuRequested(int menu, int subMenu, QPoint globalPos);
    // Files dragged in from the file manager, local paths in the order they came.
    void FilesDropped(const QStringList& localPaths);
    void FocusIn();

protected:
    // A right click on an entry (onEntry) or on empty space. Each application shows its own menu;
    // the base shows none.
    virtual void EntryMenu(bool onEntry, QPoint globalPos);
    // Lets both views take files dragged from the file manager.
    void AcceptFileDrops();
    // The explorer draws more on its entries; the view takes ownership.
    void SetDelegate(CEntryDelegate* delegate);
    // The local files that drag data bring from the file manager, in their order.
    static QStringList LocalPaths(const QMimeData* data);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* ViewOfViewport(const QObject* viewport) const;
    void Activated(const QModelIndex& at);

    CDirectoryContentsModel* model = nullptr;
    QListView* iconView = nullptr;
    CDetailsView* detailsView = nullptr;
    CSortHeader* header = nullptr;
    CEntryDelegate* delegate = nullptr;
    QStackedLayout* stack = nullptr;
    int mode = -1;
    bool acceptFiles = false;
};

// The builder's list: menu 146, its second sub-menu on an entry and the third on empty space; files
// dropped from the file manager are offered to the project.
class CListViewX : public CListViewA {
    Q_OBJECT
public:
    explicit CListViewX(CDiscSource source, QWidget* parent = nullptr);

    static constexpr int kMenu = 146;

protected:
    void EntryMenu(bool onEntry, QPoint globalPos) override;
};

// The explorer's entries: a file with a pending change carries its mark (icon 206 emptied, 207
// replaced) before its icon, while the image may be changed at all.
class CMarkedEntryDelegate : public CEntryDelegate {
    Q_OBJECT
public:
    CMarkedEntryDelegate(const QAbstractItemView* detailsView, std::function<bool()> marksShown, QObject* parent);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    std::function<bool()> marksShown;
};

// The explorer's list: menu 212, its second sub-menu (replace, empty, restore, extract) wherever the
// click is; no names are edited here. Selected entries are dragged out to the file manager, and
// one file dragged in from it onto a file's entry offers to replace that file.
class CListViewE : public CListViewA {
    Q_OBJECT
public:
    // readOnly: whether the open image is only looked at (no marks are shown then, nothing replaced).
    CListViewE(CDiscSource source, std::function<bool()> readOnly, QWidget* parent = nullptr);

    static constexpr int kMenu = 212;

    // The entry a drop at pos of view's viewport would replace: the slot of a file's entry when the
    // data bring exactly one local file and the image may be changed; else 0. path takes the file.
    std::uint32_t ReplaceTarget(const QAbstractItemView* view, QPoint pos, const QMimeData* dragged, QString& path) const;

Q_SIGNALS:
    // The left button went down on a selected entry and the mouse moved far enough: a drag out.
    void DragOutStarted();
    // A local file was dropped onto the entry of the file at slot.
    void FileDroppedOnEntry(std::uint32_t slot, const QString& path);

protected:
    void EntryMenu(bool onEntry, QPoint globalPos) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> readOnly;
    QPoint pressedAt;
    bool pressedOnSelection = false;
    QItemSelection selectionAtPress;
};

}  // namespace views
