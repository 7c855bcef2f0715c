/*
 * Table model of a fixed size whose cells are children of one root item. Cells are created lazily
 * inside index(), even though that method is const. Span roles are clamped to the grid's edge when
 * they are written; every other role is stored as given.
 */
#include "GridTableHeaderModel.h"

#include "GridTableHeaderItem.h"

GridTableHeaderModel::GridTableHeaderModel(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent), rows(rows), columns(columns), root(new GridTableHeaderItem())
{
}

GridTableHeaderModel::~GridTableHeaderModel()
{
    root->clear();
    delete root;
}

QModelIndex GridTableHeaderModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    GridTableHeaderItem* parentItem =
        parent.isValid() ? static_cast<GridTableHeaderItem*>(parent.internalPointer()) : root;
    // Looking a cell up creates it on first use, so every valid index carries a non-null item
    // pointer.
    GridTableHeaderItem* item = parentItem->child(row, column);
    if (!item)
        item = parentItem->insertChild(row, column);
    return createIndex(row, column, item);
}

int GridTableHeaderModel::rowCount(const QModelIndex&) const
{
    return rows;
}

int GridTableHeaderModel::columnCount(const QModelIndex&) const
{
    return columns;
}

QVariant GridTableHeaderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rows || index.column() < 0
        || index.column() >= columns)
        return QVariant();
    return static_cast<GridTableHeaderItem*>(index.internalPointer())->data(role);
}

bool GridTableHeaderModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    auto* item = static_cast<GridTableHeaderItem*>(index.internalPointer());
    if (role == ColumnSpanRole) {
        // Clamped so the span ends at the grid's last column. With 5 columns, a span of 4 at
        // column 3 gives 3+4=7>5, so 5-3=2 is stored. A span of zero or less is dropped, but the
        // call still reports success.
        const int span = value.toInt();
        if (span > 0)
            item->setData(index.column() + span > columns ? columns - index.column() : span, role);
    } else if (role == RowSpanRole) {
        const int span = value.toInt();
        if (span > 0)
            item->setData(index.row() + span > rows ? rows - index.row() : span, role);
    } else {
        item->setData(value, role);
    }
    return true;
}

Qt::ItemFlags GridTableHeaderModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index);
}
