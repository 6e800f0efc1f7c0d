#pragma once
// The list pane's model: the items of one directory that are not excluded, in five columns (name,
// size, type, date and time, source path; in the explorer the replacement file), in the sort
// order of the list. Rows are pool slots only; every text is asked of the tree when shown.
//
// The model does not read an unread directory: the tree model does that when the directory is
// selected, then the frame sets it here.

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>

#include <array>
#include <functional>
#include <vector>

#include "app/views/DiscSource.h"

namespace views {

class CDirectoryContentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name = 0, Size, Type, Date, Source, ColumnCount };
    static constexpr std::array<int, ColumnCount> kDefaultWidths{200, 100, 48, 200, 400};
    // The background of the sort column's cells in the details mode.
    static inline const QColor kSortBackground{244, 244, 244};

    explicit CDirectoryContentsModel(CDiscSource source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Editing an entry's name hands the text typed to the rename handler.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Dragging entries onto directory entries or onto the tree, and tree nodes onto the empty area
    // (into the directory shown), through the move handler.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // A file sorts after a directory in ascending order and before it in descending order; two of
    // a kind compare by the column, names, types and paths with only ASCII case ignored.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Shows the directory at slot; it keeps the sort column and direction.
    void SetDirectory(std::uint32_t slot);
    std::uint32_t Directory() const { return directory; }
    // Lists the directory again from the tree and sorts it.
    void Refresh();

    int SortColumn() const { return sortColumn; }
    Qt::SortOrder SortOrder() const { return sortOrder; }
    std::uint32_t Slot(int row) const { return rows.at(static_cast<std::size_t>(row)); }
    // The row of the item at slot, or -1.
    int RowOf(std::uint32_t slot) const;

    // Takes the slot and the name typed for it and says whether it was taken. Without one, names
    // are not editable. The edit box starts with the stored name, so that an edit left unchanged
    // renames nothing.
    using RenameHandler = std::function<bool(std::uint32_t slot, const QString& text)>;
    void SetRenameHandler(RenameHandler handler) { renameHandler = std::move(handler); }
    // Without one, entries are neither dragged nor dropped on.
    void SetMoveHandler(CMoveHandler handler) { moveHandler = std::move(handler); }

private:
    void Fill();
    void SortRows();
    const core::CDiscItem* Item(int row) const;
    QString TypeName(const core::CDiscItem& item) const;
    QIcon Icon(const core::CDiscItem& item) const;

    CDiscSource source;
    std::uint32_t directory = 0;
    std::vector<std::uint32_t> rows;
    int sortColumn = Name;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QMimeDatabase mimes;
    QIcon folderIcon;
    QIcon fileIcon;
    // Icons by type, made once: a directory holds thousands of items of a few types.
    mutable QHash<QString, QIcon> iconCache;
    mutable QHash<QString, QString> typeNameCache;  // MIME type name -> its comment
    RenameHandler renameHandler;
    CMoveHandler moveHandler;
    // The directory a drop would go into: a directory entry, or the directory shown for the empty
    // area (only for a tree node); 0 with ok false when there is none.
    std::uint32_t DropTarget(const CDraggedSlots& dragged, const QModelIndex& parent, bool& ok) const;
};

}  // namespace views
