/*
 * Shows one directory of a disc tree as a flat Qt table. Fill collects the tree slots of the
 * directory's children into rows and SortRows puts them in order; the other methods turn a row
 * back into its slot and read the item from the tree when asked. Renames and moves are passed to
 * handlers, and without a handler the matching flags are not offered. As rows holds slots and not
 * items, a change in the list of children shows only after Refresh or SetDirectory has filled it
 * again.
 */
#include "app/views/DirectoryContentsModel.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"
#include "res/Strings.h"

namespace views {

namespace {

constexpr std::uint32_t kHeadings[] = {61209, 61210, 61211, 61212, 61213};
constexpr std::uint32_t kExplorerSourceHeading = 61340;
// A hidden or system item's icon is blended a quarter with the background.
constexpr qreal kGhostOpacity = 0.75;

QString Text(std::string_view system)
{
    return QString::fromStdString(platform::FromSystem(system));
}

// Cuts a difference down to -1, 0 or 1, so that SortRows can multiply it by the direction without
// overflow, whatever memcmp returns.
int Sign(long long v)
{
    return (v > 0) - (v < 0);
}

// Only A to Z are folded, so "ZIP" equals "zip", while other characters compare by their UTF-16
// code. When one text begins with the other the shorter comes first, which also puts an empty type
// name ahead of the rest.
int CompareAsciiCaseless(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
        const char16_t x = fold(a.at(i).unicode()), y = fold(b.at(i).unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return Sign(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

// Paints a faded copy of the icon at three sizes. pixmap may return less than the size asked for,
// so each copy takes the size of what came back.
QIcon Ghosted(const QIcon& icon)
{
    QIcon ghost;
    for (const int side : {16, 32, 48}) {
        const QPixmap original = icon.pixmap(side);
        QPixmap faded(original.size());
        // A new pixmap has undefined content, and the half-clear icon would be blended with it.
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(kGhostOpacity);
        painter.drawPixmap(0, 0, original);
        painter.end();
        ghost.addPixmap(faded);
    }
    return ghost;
}

}  // namespace

CDirectoryContentsModel::CDirectoryContentsModel(CDiscSource sourceArg, QObject* parentObject)
    : QAbstractTableModel(parentObject), source(std::move(sourceArg))
{
    QStyle* style = QApplication::style();
    folderIcon = QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon));
    fileIcon = QIcon::fromTheme(QStringLiteral("text-x-generic"), style->standardIcon(QStyle::SP_FileIcon));
    Fill();
}

const core::CDiscItem* CDirectoryContentsModel::Item(int row) const
{
    return row >= 0 && row < static_cast<int>(rows.size()) ? source.tree->GetItem(Slot(row)) : nullptr;
}

// Searches the rows one by one and gives -1 for a slot that is not listed, such as an excluded
// item.
int CDirectoryContentsModel::RowOf(std::uint32_t slot) const
{
    const auto found = std::find(rows.begin(), rows.end(), slot);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

int CDirectoryContentsModel::rowCount(const QModelIndex& parentIndex) const
{
    return parentIndex.isValid() ? 0 : static_cast<int>(rows.size());
}

int CDirectoryContentsModel::columnCount(const QModelIndex& parentIndex) const
{
    return parentIndex.isValid() ? 0 : ColumnCount;
}

QString CDirectoryContentsModel::TypeName(const core::CDiscItem& item) const
{
    // Files are matched by name alone: the item lives in the disc tree, so there need be no file
    // of that name on disk to look into.
    const QMimeType type = item.IsDirectory()
        ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
        : mimes.mimeTypeForFile(Text(item.Name()), QMimeDatabase::MatchExtension);
    // A name the desktop knows no type for shows no type name.
    if (!type.isValid() || type.isDefault())
        return {};
    // The comment is read from the type's description each time it is asked for: keep it by type.
    const QString name = type.name();
    if (const auto found = typeNameCache.constFind(name); found != typeNameCache.cend())
        return *found;
    return *typeNameCache.insert(name, type.comment());
}

// Keeps one icon per type and look. A hidden text file is stored under "text/plain#ghost", apart
// from "text/plain", so the fading is done once per type and not for each item drawn.
QIcon CDirectoryContentsModel::Icon(const core::CDiscItem& item) const
{
    const QString key = item.IsDirectory() ? QStringLiteral("inode/directory")
                                     : mimes.mimeTypeForFile(Text(item.Name()), QMimeDatabase::MatchExtension).name();
    const bool ghosted = (item.attributes & (core::kAttrHidden | core::kAttrSystem)) != 0;
    const QString cacheKey = key + (ghosted ? QStringLiteral("#ghost") : QString());
    if (const auto found = iconCache.constFind(cacheKey); found != iconCache.cend())
        return *found;
    QIcon icon = folderIcon;
    if (!item.IsDirectory()) {
        const QMimeType type = mimes.mimeTypeForName(key);
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fileIcon));
    }
    if (ghosted)
        icon = Ghosted(icon);
    iconCache.insert(cacheKey, icon);
    return icon;
}

QVariant CDirectoryContentsModel::data(const QModelIndex& at, int role) const
{
    const core::CDiscItem* item = at.isValid() ? Item(at.row()) : nullptr;
    if (!item)
        return {};
    const bool hidden = (item->attributes & (core::kAttrHidden | core::kAttrSystem)) != 0;
    switch (role) {
    case Qt::DisplayRole:
        switch (at.column()) {
        case Name: return DisplayName(*item);
        case Size:
            // Whole KB, rounded up: 1 byte and 1024 bytes both show as 1, 1025 as 2, and an empty
            // file as 0. Widening before the addition keeps it from wrapping in a narrower type.
            return item->IsDirectory() ? QString() : FormatSize((std::uint64_t{item->size} + 1023) / 1024);
        case Type: return TypeName(*item);
        case Date: return QString::fromStdString(core::FormatDate(source.settings->DateFormat, item->dateTime));
        case Source: return Text(item->SourcePath());
        default: return {};
        }
    case Qt::EditRole:
        return at.column() == Name ? Text(item->Name()) : QVariant();
    case Qt::DecorationRole:
        return at.column() == Name ? Icon(*item) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (at.column() == Size ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::ForegroundRole:
        // The view draws a hidden item's name itself, in the button-text colour.
        if (hidden && at.column() == Name)
            return QApplication::palette().color(QPalette::ButtonText);
        return {};
    case IndexRole: return QVariant::fromValue<quint32>(Slot(at.row()));
    case IsDirectoryRole: return item->IsDirectory();
    case HiddenRole: return hidden;
    case SortColumnRole: return at.column() == sortColumn;
    case ChangeStateRole:
        return source.explorerTree ? int(source.explorerTree->Fields(Slot(at.row())).changeState) : 0;
    default: return {};
    }
}

QVariant CDirectoryContentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::uint32_t id = section == Source && source.IsExplorer() ? kExplorerSourceHeading : kHeadings[section];
        const std::string_view text = res::String(id);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (section == Size ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::InitialSortOrderRole:
        // A click on another heading sorts it ascending.
        return QVariant::fromValue(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags CDirectoryContentsModel::flags(const QModelIndex& at) const
{
    if (!at.isValid())  // the empty area
        return moveHandler ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (renameHandler && at.column() == Name)
        flags |= Qt::ItemIsEditable;
    if (moveHandler) {
        flags |= Qt::ItemIsDragEnabled;
        if (const core::CDiscItem* item = Item(at.row()); item && item->IsDirectory())
            flags |= Qt::ItemIsDropEnabled;
    }
    return flags;
}

QStringList CDirectoryContentsModel::mimeTypes() const
{
    return {QString::fromLatin1(kDraggedSlotsType)};
}

QMimeData* CDirectoryContentsModel::mimeData(const QModelIndexList& indexes) const
{
    CDraggedSlots dragged{false, {}};
    // One index per cell of a selected row: each row once, in the list's order.
    std::vector<int> picked;
    for (const QModelIndex& at : indexes)
        if (at.isValid())
            picked.push_back(at.row());
    // With rows 3 and 1 selected, the indexes name each row once per column; sorting and removing
    // the repeats leaves 1, 3.
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    for (const int row : picked)
        dragged.slots.push_back(Slot(row));
    return dragged.slots.empty() ? nullptr : EncodeDraggedSlots(dragged);
}

// Turns a drop position into the slot of the receiving directory. The empty area stands for the
// directory shown and takes only drags that come from the tree; a row counts only if it is a
// folder. When ok is false the result must not be used.
std::uint32_t CDirectoryContentsModel::DropTarget(const CDraggedSlots& dragged, const QModelIndex& parentIndex,
                                                  bool& ok) const
{
    ok = false;
    if (!parentIndex.isValid()) {
        ok = dragged.fromTree;
        return directory;
    }
    const core::CDiscItem* item = Item(parentIndex.row());
    ok = item && item->IsDirectory();
    return ok ? Slot(parentIndex.row()) : 0;
}

bool CDirectoryContentsModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                              const QModelIndex& parentIndex) const
{
    const auto dragged = DecodeDraggedSlots(data);
    // A drop on a row arrives with row -1. A valid parent together with a row would be a place
    // among that row's children, which it does not have. Between two rows the parent is invalid,
    // so the drop counts as one on the directory shown.
    if (!moveHandler || !dragged || (parentIndex.isValid() && row >= 0))
        return false;
    bool ok = false;
    const std::uint32_t target = DropTarget(*dragged, parentIndex, ok);
    return ok && moveHandler.canMove(*dragged, target);
}

bool CDirectoryContentsModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                           const QModelIndex& parentIndex)
{
    if (!canDropMimeData(data, action, row, column, parentIndex))
        return false;
    bool ok = false;
    // The check above has decoded the same data, so there is a value to use here and the target is
    // valid.
    const auto dragged = DecodeDraggedSlots(data);
    moveHandler.move(*dragged, DropTarget(*dragged, parentIndex, ok));
    // The items are moved and the views refreshed: the view that dragged them removes nothing.
    return false;
}

// The rename itself is the handler's work, and it is called last, once the other tests have
// passed. If it returns false the edit is refused and no change is announced.
bool CDirectoryContentsModel::setData(const QModelIndex& at, const QVariant& value, int role)
{
    // An invalid value is no text typed (a view clearing an item after a drag).
    if (!at.isValid() || at.column() != Name || role != Qt::EditRole || !value.isValid() || !renameHandler ||
        !renameHandler(Slot(at.row()), value.toString()))
        return false;
    Q_EMIT dataChanged(at, at);
    return true;
}

// Tells the views nothing, so outside the constructor it has to run within a model reset, as in
// SetDirectory. If the slot does not hold a directory the list stays empty.
void CDirectoryContentsModel::Fill()
{
    rows.clear();
    const core::CDiscItem* dir = source.tree->GetItem(directory);
    if (!dir || !dir->IsDirectory())
        return;
    // Slot 0 marks the end of the sibling chain. Excluded items are left out here, so they get no
    // row at all.
    for (std::uint32_t c = dir->firstChild; c != 0; c = source.tree->GetItem(c)->nextSibling)
        if (!source.tree->IsExcluded(c))
            rows.push_back(c);
    SortRows();
}

void CDirectoryContentsModel::SortRows()
{
    // Type names come from the desktop's database: looked up once per item, not per comparison.
    QHash<std::uint32_t, QString> types;
    if (sortColumn == Type)
        for (const std::uint32_t slot : rows)
            types.insert(slot, TypeName(*source.tree->GetItem(slot)));
    const int d = sortOrder == Qt::AscendingOrder ? 1 : -1;
    const core::CDiscTree& tree = *source.tree;
    auto compare = [&](std::uint32_t sa, std::uint32_t sb) {
        const core::CDiscItem& a = *tree.GetItem(sa);
        const core::CDiscItem& b = *tree.GetItem(sb);
        // Folders and files stay in separate blocks whatever the column. Ascending puts the
        // folders first; descending turns the whole order round, so they come last.
        if (a.IsDirectory() != b.IsDirectory())
            return b.IsDirectory() ? d : -d;
        int by = 0;
        switch (sortColumn) {
        case Name: by = core::CompareNames(a.Name(), b.Name()); break;
        case Size: by = Sign(static_cast<long long>(a.size) - static_cast<long long>(b.size)); break;
        case Type: by = CompareAsciiCaseless(types.value(sa), types.value(sb)); break;
        case Date: by = std::memcmp(a.dateTime, b.dateTime, sizeof a.dateTime); break;
        case Source: by = core::CompareNames(a.SourcePath(), b.SourcePath()); break;
        default: break;
        }
        return Sign(by) * d;
    };
    // Stable, so items that compare equal keep their order: sorting by name and then by type
    // leaves the names in order within each type.
    std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
}

void CDirectoryContentsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Persistent indexes, which also carry the selection, know only row numbers. Their slots are
    // noted before the rows move, so that each can follow its item: if slot 40 is selected in row
    // 2 and sorts to row 0, the selection moves to row 0.
    std::vector<std::uint32_t> kept;
    for (const QModelIndex& at : before)
        kept.push_back(Slot(at.row()));
    sortColumn = column;
    sortOrder = order;
    SortRows();
    // A selection of thousands of rows keeps as many persistent indexes: their new rows are
    // looked up in one pass, not searched for one by one.
    QHash<std::uint32_t, int> newRows;
    if (!kept.empty()) {
        newRows.reserve(static_cast<qsizetype>(rows.size()));
        for (std::size_t row = 0; row < rows.size(); ++row)
            newRows.insert(rows[row], static_cast<int>(row));
    }
    QModelIndexList after;
    for (std::size_t i = 0; i < kept.size(); ++i)
        after.push_back(index(newRows.value(kept[i], -1), before[static_cast<qsizetype>(i)].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The sort column's cells change their background.
    if (!rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(rows.size()) - 1, ColumnCount - 1), {SortColumnRole});
}

// The reset makes views drop their selection and their indexes into the old rows. The sort column
// and order are kept, and Fill applies them to the new directory.
void CDirectoryContentsModel::SetDirectory(std::uint32_t slot)
{
    beginResetModel();
    directory = slot;
    Fill();
    endResetModel();
}

// This is a full reset too, so a caller that wants to keep a selection has to note the slots first
// and find their rows again with RowOf.
void CDirectoryContentsModel::Refresh()
{
    SetDirectory(directory);
}

}  // namespace views
