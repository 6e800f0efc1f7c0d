/*
 * Presents the disc's directories to a Qt tree view by walking the sibling chains of the disc tree
 * at each question, with no row table of its own. An index holds a row and a pool slot; slot 0 is
 * the disc itself, which is why 0 can also end a chain and mean "no child". Rows under a directory
 * exist only once it has been read, and fetchMore does that reading and announces the result.
 * Renames and drops are passed to handlers, which change the tree, while this model only checks
 * and forwards them. When the tree changes in another way, Refresh must follow, or the view keeps
 * indexes with outdated rows.
 */
#include "app/views/DiscTreeModel.h"

#include <QApplication>
#include <QStyle>

#include "platform/CodePage.h"
#include "res/ui/Images.h"

namespace views {

namespace {

// The fallback from the application's style covers desktops without an icon theme, where fromTheme
// alone would give a null icon.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

}  // namespace

CDiscTreeModel::CDiscTreeModel(CDiscSource sourceArg, QObject* parentObject)
    : QAbstractItemModel(parentObject), source(std::move(sourceArg))
{
    // The program's own disc, once it is drawn; until then the desktop's.
    discIcon = res::ui::DiscIcon();
    if (discIcon.isNull())
        discIcon = ThemeIcon("media-optical", QStyle::SP_DriveCDIcon);
    // A selected or expanded folder shows open. A theme's icon takes no added pixmaps, so the
    // folder icon is made of both icons' pixmaps.
    const QIcon closed = ThemeIcon("folder", QStyle::SP_DirClosedIcon);
    const QIcon open = ThemeIcon("folder-open", QStyle::SP_DirOpenIcon);
    // Pixmaps are added at several sizes so that the view can pick a near one. On is the expanded
    // state, Selected the chosen node; just the closed, unselected case gets the closed folder.
    for (const int side : {16, 22, 32, 48}) {
        folderIcon.addPixmap(closed.pixmap(side), QIcon::Normal, QIcon::Off);
        folderIcon.addPixmap(open.pixmap(side), QIcon::Normal, QIcon::On);
        folderIcon.addPixmap(open.pixmap(side), QIcon::Selected, QIcon::Off);
        folderIcon.addPixmap(open.pixmap(side), QIcon::Selected, QIcon::On);
    }
}

// The one test for having a row. Counting, finding and numbering rows all use it, since rows that
// disagree between them would corrupt the view.
bool CDiscTreeModel::Shown(std::uint32_t slot) const
{
    const core::CDiscItem* item = source.tree->GetItem(slot);
    return item && item->IsDirectory() && !source.tree->IsExcluded(*item);
}

bool CDiscTreeModel::Loaded(std::uint32_t slot) const
{
    // The separate flag is needed because fetching may hold 0 for the disc, a valid slot, so the
    // number alone cannot say that nothing is being read.
    if (isFetching && slot == fetching)
        return false;
    const core::CDiscItem* item = source.tree->GetItem(slot);
    return item && item->scanState == core::kRead;
}

std::uint32_t CDiscTreeModel::ChildAt(std::uint32_t dir, int row) const
{
    // Counts down over shown directories: for row 2 the first two lower it to 0 and the third is
    // returned. Files and excluded items do not touch the count.
    for (std::uint32_t c = source.tree->GetItem(dir)->firstChild; c != 0; c = source.tree->GetItem(c)->nextSibling)
        if (Shown(c) && row-- == 0)
            return c;
    return 0;
}

int CDiscTreeModel::RowOf(std::uint32_t slot) const
{
    if (slot == 0)
        return 0;
    int row = 0;
    const std::uint32_t dir = source.tree->GetItem(slot)->parent;
    for (std::uint32_t c = source.tree->GetItem(dir)->firstChild; c != 0; c = source.tree->GetItem(c)->nextSibling) {
        // Compared before Shown is asked, so -1 means that the slot is not in its parent's chain,
        // not that it is excluded. The row is the number of shown directories before it.
        if (c == slot)
            return row;
        if (Shown(c))
            ++row;
    }
    return -1;
}

int CDiscTreeModel::ShownDirectories(std::uint32_t dir) const
{
    int count = 0;
    for (std::uint32_t c = source.tree->GetItem(dir)->firstChild; c != 0; c = source.tree->GetItem(c)->nextSibling)
        count += Shown(c) ? 1 : 0;
    return count;
}

// The top level has just row 0, the disc. Below it a row past the end gives an invalid index,
// because ChildAt then returns 0.
QModelIndex CDiscTreeModel::index(int row, int column, const QModelIndex& parentIndex) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parentIndex.isValid())
        return row == 0 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    const std::uint32_t dir = Slot(parentIndex);
    if (!Loaded(dir))
        return {};
    const std::uint32_t child = ChildAt(dir, row);
    return child != 0 ? createIndex(row, 0, quintptr(child)) : QModelIndex();
}

QModelIndex CDiscTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || Slot(child) == 0)
        return {};
    const core::CDiscItem* item = source.tree->GetItem(Slot(child));
    if (!item)
        return {};
    // The parent's own row has to be found among its siblings, since Qt compares indexes by row
    // and column as well as by the slot.
    const int row = RowOf(item->parent);
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(item->parent));
}

QModelIndex CDiscTreeModel::IndexOf(std::uint32_t slot) const
{
    if (slot == 0)
        return createIndex(0, 0, quintptr(0));
    if (!Shown(slot))
        return {};
    const std::uint32_t dir = source.tree->GetItem(slot)->parent;
    // Climbs to the disc by recursion: one unread or excluded directory anywhere above makes the
    // result invalid, as the view has no row to show there.
    if (!Loaded(dir) || !IndexOf(dir).isValid())
        return {};
    return createIndex(RowOf(slot), 0, quintptr(slot));
}

int CDiscTreeModel::rowCount(const QModelIndex& parentIndex) const
{
    if (!parentIndex.isValid())
        return 1;
    // An unread directory answers 0 here while hasChildren may answer true; that pair makes the
    // view draw an expander and call fetchMore when it is opened.
    if (parentIndex.column() != 0 || !Loaded(Slot(parentIndex)))
        return 0;
    return ShownDirectories(Slot(parentIndex));
}

int CDiscTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CDiscTreeModel::hasChildren(const QModelIndex& parentIndex) const
{
    if (!parentIndex.isValid())
        return true;
    if (parentIndex.column() != 0)
        return false;
    // The control's children flag: a subdirectory in the tree (excluded ones count too) or, for a
    // directory not read yet, one noted on the disk or in the image.
    const core::CDiscItem* item = source.tree->GetItem(Slot(parentIndex));
    return item && (item->dirCounter > 1 || item->scanState == core::kUnreadWithSubdirs);
}

QVariant CDiscTreeModel::data(const QModelIndex& at, int role) const
{
    if (!at.isValid())
        return {};
    const std::uint32_t slot = Slot(at);
    const core::CDiscItem* item = source.tree->GetItem(slot);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (slot == 0)
            return QString::fromStdString(platform::FromSystem(source.volumeLabel())) + QStringLiteral(" (X:)");
        return DisplayName(*item);
    // Differs from the display text below the disc: the editor gets the stored name, without the
    // lower-casing that DisplayName applies to short names.
    case Qt::EditRole:
        if (slot == 0)
            return QString::fromStdString(platform::FromSystem(source.volumeLabel())) + QStringLiteral(" (X:)");
        return QString::fromStdString(platform::FromSystem(item->Name()));
    case Qt::DecorationRole:
        return slot == 0 ? discIcon : folderIcon;
    case IndexRole:
        return QVariant::fromValue<quint32>(slot);
    case IsDirectoryRole:
        return true;
    case HiddenRole:
        return (item->attributes & (core::kAttrHidden | core::kAttrSystem)) != 0;
    case ChangeStateRole:
        // The builder has no explorer tree, so its nodes report 0.
        return source.explorerTree ? int(source.explorerTree->Fields(slot).changeState) : 0;
    default:
        return {};
    }
}

Qt::ItemFlags CDiscTreeModel::flags(const QModelIndex& at) const
{
    if (!at.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (renameHandler)
        flags |= Qt::ItemIsEditable;
    // The disc takes drops but cannot be dragged itself, as there is nowhere to move it.
    if (moveHandler)
        flags |= Qt::ItemIsDropEnabled | (Slot(at) != 0 ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
    return flags;
}

QStringList CDiscTreeModel::mimeTypes() const
{
    return {QString::fromLatin1(kDraggedSlotsType)};
}

QMimeData* CDiscTreeModel::mimeData(const QModelIndexList& indexes) const
{
    CDraggedSlots dragged{true, {}};
    for (const QModelIndex& at : indexes)
        if (at.isValid() && Slot(at) != 0)
            dragged.slots.push_back(Slot(at));
    // With nothing but the disc selected the list is empty, and a null result keeps the view from
    // starting a drag.
    return dragged.slots.empty() ? nullptr : EncodeDraggedSlots(dragged);
}

// Decodes the data anew at each call, so foreign data ends the test before the handler is asked. A
// row of 0 or more would be a position between nodes.
bool CDiscTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                     const QModelIndex& parentIndex) const
{
    // Only onto a node itself, never between two.
    const auto dragged = DecodeDraggedSlots(data);
    return moveHandler && dragged && row < 0 && parentIndex.isValid() && moveHandler.canMove(*dragged, Slot(parentIndex));
}

bool CDiscTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parentIndex)
{
    if (!canDropMimeData(data, action, row, column, parentIndex))
        return false;
    // Decoding again cannot fail here, since canDropMimeData has just decoded the same data. The
    // handler's answer is not used.
    moveHandler.move(*DecodeDraggedSlots(data), Slot(parentIndex));
    // The items are moved and the views refreshed: the view that dragged them removes nothing.
    return false;
}

bool CDiscTreeModel::setData(const QModelIndex& at, const QVariant& value, int role)
{
    // An invalid value is no text typed (a view clearing an item after a drag).
    if (!at.isValid() || role != Qt::EditRole || !value.isValid() || !renameHandler ||
        !renameHandler(Slot(at), value.toString()))
        return false;
    // Sent only after the handler took the name, so a refused rename leaves the old label on
    // screen.
    Q_EMIT dataChanged(at, at);
    return true;
}

bool CDiscTreeModel::canFetchMore(const QModelIndex& parentIndex) const
{
    // While one directory is being read, no other may start: there is one fetching slot, and a
    // repaint or a question shown during the read can bring the view back here.
    if (!parentIndex.isValid() || isFetching)
        return false;
    const core::CDiscItem* item = source.tree->GetItem(Slot(parentIndex));
    return item && item->scanState != core::kRead;
}

void CDiscTreeModel::fetchMore(const QModelIndex& parentIndex)
{
    if (!canFetchMore(parentIndex))
        return;
    const std::uint32_t dir = Slot(parentIndex);
    // While the directory is read (the host may show a question meanwhile and views repaint) it
    // keeps answering no rows, as it did before; its rows are announced once it is complete.
    fetching = dir;
    isFetching = true;
    source.readDirectory(dir);
    // The item is looked up afresh because the read may have moved the pool. A directory still not
    // marked read after a failed or stopped read counts as having no rows and can be fetched
    // again.
    const int count = source.tree->GetItem(dir)->scanState == core::kRead ? ShownDirectories(dir) : 0;
    // Nothing may be announced for zero rows: the insertion would run from 0 to -1, which Qt does
    // not allow.
    if (count == 0) {
        isFetching = false;
        return;
    }
    // The flag falls between the two calls on purpose. At the begin call rowCount must still give
    // the old 0, and at the end call the new count; clearing it sooner or later would make the
    // view see the wrong number.
    beginInsertRows(parentIndex, 0, count - 1);
    isFetching = false;
    endInsertRows();
}

// A full reset makes indexes held by views invalid, and with them the expanded nodes and the
// selection; a caller that wants those back has to note slots first and use IndexOf.
void CDiscTreeModel::Refresh()
{
    beginResetModel();
    endResetModel();
}

}  // namespace views
