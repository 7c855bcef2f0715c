#pragma once

#include <QHeaderView>

class GridTableHeaderModel;

// A header of several levels whose cells may be merged across sections
// (column span) or across levels (row span). A press on a merged cell is
// reported as a press on the whole range of sections under it.
class GridTableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    GridTableHeaderView(Qt::Orientation orientation, int rows, int columns, QWidget* parent = nullptr);
    ~GridTableHeaderView() override;

    void setCellText(int row, int column, const QString& text);
    void setCellBackgroundColor(int row, int column, const QColor& color);
    void setCellForegroundColor(int row, int column, const QColor& color);
    void setRowHeight(int row, int height);
    void setColumnWidth(int column, int width);
    void setSpan(int row, int column, int rowSpanCount, int columnSpanCount);
    void spanAllLevels(int row, int column);

Q_SIGNALS:
    void sectionPressed(int from, int to);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

protected Q_SLOTS:
    void onSectionResized(int logicalIndex, int oldSize, int newSize);

private:
    GridTableHeaderModel* gridModel() const;
    int levelCount() const;
    QModelIndex cell(int level, int section) const;
    QSize cellSize(int row, int column) const;
    int columnsWidth(int row, int firstColumn, int count) const;
    int rowsHeight(int column, int firstRow, int count) const;
    int span(const QModelIndex& index, int role) const;
    QModelIndex columnSpanOrigin(const QModelIndex& index) const;
    QModelIndex rowSpanOrigin(const QModelIndex& index) const;
    void setCellData(int row, int column, const QVariant& value, int role);
    void contentsChanged();
};
