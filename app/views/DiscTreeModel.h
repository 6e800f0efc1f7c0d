#pragma once
// The tree pane's model: the disc as its one top row, under it the directories that are not
// excluded, in disc-tree order. Each index carries its item's pool slot, never an address, since
// the pool moves when it grows.
//
// Directories are loaded lazily: an unread directory shows no rows but answers hasChildren from its
// directory counter or its "holds subdirectories" note; fetchMore reads it through the source and
// then inserts its rows. A read directory shows its rows at once.

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>

#include "app/views/DiscSource.h"

namespace views {

class CDiscTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CDiscTreeModel(CDiscSource source, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Editing a node's label hands the text typed to the rename handler.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Dragging directories onto other nodes, through the move handler.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The index of the directory at slot, or an invalid one when it has no row: excluded, not a
    // directory, or below a directory that has not been read.
    QModelIndex IndexOf(std::uint32_t slot) const;
    static std::uint32_t Slot(const QModelIndex& index) { return static_cast<std::uint32_t>(index.internalId()); }

    // Everything is asked again: after the tree was changed without the model (a worker, a
    // command, other options).
    void Refresh();

    // Takes the slot and the text typed for its label (the disc's label for slot 0) and says
    // whether it was taken. Without one, labels are not editable. The edit box starts with the
    // stored name, so that an edit left unchanged renames nothing.
    using RenameHandler = std::function<bool(std::uint32_t slot, const QString& text)>;
    void SetRenameHandler(RenameHandler handler) { renameHandler = std::move(handler); }
    // Without one, nodes are neither dragged nor dropped on.
    void SetMoveHandler(CMoveHandler handler) { moveHandler = std::move(handler); }

private:
    bool Shown(std::uint32_t slot) const;
    bool Loaded(std::uint32_t slot) const;
    // The row-th shown directory under dir, or 0.
    std::uint32_t ChildAt(std::uint32_t dir, int row) const;
    int RowOf(std::uint32_t slot) const;
    int ShownDirectories(std::uint32_t dir) const;

    CDiscSource source;
    QIcon discIcon;
    QIcon folderIcon;
    std::uint32_t fetching = 0;  // the directory being read: it keeps showing no rows until inserted
    bool isFetching = false;
    RenameHandler renameHandler;
    CMoveHandler moveHandler;
};

}  // namespace views
