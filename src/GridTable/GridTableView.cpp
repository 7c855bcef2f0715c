/*
 * Table view that installs grid headers sized from its current model. It turns a header's ranged
 * press into a selection of every column or row in that range.
 */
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
        // A horizontal header has levels model rows and one model column per table column; the
        // vertical header is the transpose.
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

void GridTableView::selectSections(int beginSection, int endSection, void (QTableView::*select)(int))
{
    clearSelection();
    const SelectionMode mode = selectionMode();
    // MultiSelection makes each select call add to the selection instead of replacing it; the old
    // mode is put back afterwards. Example: a press on a cell spanning columns 2 to 4 calls
    // selectColumn for 2, 3 and 4.
    setSelectionMode(QAbstractItemView::MultiSelection);
    for (int section = beginSection; section <= endSection; ++section)
        (this->*select)(section);
    setSelectionMode(mode);
}

void GridTableView::horizontalHeaderSectionPressed(int beginSection, int endSection)
{
    selectSections(beginSection, endSection, &QTableView::selectColumn);
}

void GridTableView::verticalHeaderSectionPressed(int beginSection, int endSection)
{
    selectSections(beginSection, endSection, &QTableView::selectRow);
}
