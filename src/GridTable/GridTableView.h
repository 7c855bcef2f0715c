#pragma once

#include <QTableView>

class GridTableHeaderView;

// A table view that can carry grid headers of several levels; a press on a
// merged header cell selects every column (or row) under it.
//
// Set the table's model first: the header's cell count is taken from it.
// After a model change call setHeaderLevels again.
class GridTableView : public QTableView
{
    Q_OBJECT

public:
    explicit GridTableView(QWidget* parent = nullptr);

    void setHeaderLevels(Qt::Orientation orientation, int levels);
    GridTableHeaderView* headerView(Qt::Orientation orientation) const;

private Q_SLOTS:
    void horizontalHeaderSectionPressed(int beginSection, int endSection);
    void verticalHeaderSectionPressed(int beginSection, int endSection);

private:
    // Selects the columns or rows (by select) beginSection..endSection in
    // place of the selection.
    void selectSections(int beginSection, int endSection, void (QTableView::*select)(int));
};
