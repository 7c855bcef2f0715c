#include "GridTableView.h"

#include "GridTableHeaderView.h"

GridTableView::GridTableView(QWidget* parent)
    : QTableView(parent)
{
}

void GridTableView::setHeaderLevels(Qt::Orientation orientation, int levels)
{
    const QAbstractItemModel* table = model();
    if (orientation == Qt::Horizontal) {
        auto* header = new GridTableHeaderView(Qt::Horizontal, levels, table ? table->columnCount() : 0);
        setHorizontalHeader(header);
        connect(header, &GridTableHeaderView::sectionPressed, this,
                &GridTableView::horizontalHeaderSectionPressed);
    } else {
        auto* header = new GridTableHeaderView(Qt::Vertical, table ? table->rowCount() : 0, levels);
        setVerticalHeader(header);
        connect(header, &GridTableHeaderView::sectionPressed, this,
                &GridTableView::verticalHeaderSectionPressed);
    }
}

GridTableHeaderView* GridTableView::headerView(Qt::Orientation orientation) const
{
    return qobject_cast<GridTableHeaderView*>(orientation == Qt::Horizontal ? horizontalHeader()
                                                                            : verticalHeader());
}

void GridTableView::horizontalHeaderSectionPressed(int beginSection, int endSection)
{
    clearSelection();
    const SelectionMode mode = selectionMode();
    setSelectionMode(QAbstractItemView::MultiSelection);
    for (int column = beginSection; column <= endSection; ++column)
        selectColumn(column);
    setSelectionMode(mode);
}

void GridTableView::verticalHeaderSectionPressed(int beginSection, int endSection)
{
    clearSelection();
    const SelectionMode mode = selectionMode();
    setSelectionMode(QAbstractItemView::MultiSelection);
    for (int row = beginSection; row <= endSection; ++row)
        selectRow(row);
    setSelectionMode(mode);
}
