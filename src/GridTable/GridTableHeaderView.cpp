/*
 * Draws and sizes a multi-level header from its grid model. In a horizontal header the model rows
 * are levels and the model columns are sections; in a vertical one it is the reverse. Each cell's
 * size hint gives its extent. paintSection and sectionSizeFromContents sum these hints and follow
 * span origins, so each spanned block becomes one merged rectangle. Resizing a section writes the
 * new size back into the hints of that section's cells. Presses are mapped through the same span
 * origins to a range of sections, which sectionPressed emits.
 */
#include "GridTableHeaderView.h"

#include "GridTableHeaderModel.h"

#include <QBrush>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

GridTableHeaderView::GridTableHeaderView(Qt::Orientation orientation, int rows, int columns, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    // The header owns its model, so both go together.
    auto* model = new GridTableHeaderModel(rows, columns, this);
    // Default hint per cell: a horizontal level is 20 pixels deep and one section wide; a vertical
    // level is 50 wide and one section high.
    const QSize hint = orientation == Qt::Horizontal ? QSize(defaultSectionSize(), 20)
                                                     : QSize(50, defaultSectionSize());
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            model->setData(model->index(row, column), hint, Qt::SizeHintRole);
    setModel(model);
    // Keeps the cell hints in step with a section when it is resized.
    connect(this, &QHeaderView::sectionResized, this, &GridTableHeaderView::onSectionResized);
}

GridTableHeaderView::~GridTableHeaderView() = default;

GridTableHeaderModel* GridTableHeaderView::gridModel() const
{
    // Null if another model was set on the header; each caller checks for this.
    return qobject_cast<GridTableHeaderModel*>(model());
}

int GridTableHeaderView::levelCount() const
{
    const GridTableHeaderModel* m = gridModel();
    if (!m)
        return 0;
    // Levels are model rows when horizontal and model columns when vertical.
    return orientation() == Qt::Horizontal ? m->rowCount() : m->columnCount();
}

QModelIndex GridTableHeaderView::cell(int level, int section) const
{
    const GridTableHeaderModel* m = gridModel();
    if (!m)
        return QModelIndex();
    // Maps (level, section) to the model's (row, column) by orientation, so callers walk levels
    // the same way in both orientations.
    return orientation() == Qt::Horizontal ? m->index(level, section) : m->index(section, level);
}

QSize GridTableHeaderView::cellSize(int row, int column) const
{
    const GridTableHeaderModel* m = gridModel();
    if (!m)
        return QSize();
    return m->index(row, column).data(Qt::SizeHintRole).toSize();
}

int GridTableHeaderView::columnsWidth(int row, int firstColumn, int count) const
{
    int width = 0;
    // Sums the width hints of count cells in one model row; a count of 0 gives 0.
    for (int column = firstColumn; column < firstColumn + count; ++column)
        width += cellSize(row, column).width();
    return width;
}

int GridTableHeaderView::rowsHeight(int column, int firstRow, int count) const
{
    int height = 0;
    for (int row = firstRow; row < firstRow + count; ++row)
        height += cellSize(row, column).height();
    return height;
}

int GridTableHeaderView::span(const QModelIndex& index, int role) const
{
    const QVariant value = index.data(role);
    // An unset span reads as 0, which the origin searches treat as no span.
    return value.isValid() ? value.toInt() : 0;
}

// The nearest cell to the left in the same row whose column span reaches
// this cell.
QModelIndex GridTableHeaderView::columnSpanOrigin(const QModelIndex& index) const
{
    const GridTableHeaderModel* m = gridModel();
    if (!m || !index.isValid())
        return QModelIndex();
    // The scan starts at the cell itself, so a cell with its own span is its own origin. Example:
    // a span of 3 at column 2 covers columns 2 to 4, so for column 4 the test 4 < 2+3 holds and
    // column 2 is returned.
    for (int n = index.column(); n >= 0; --n) {
        const QModelIndex candidate = m->index(index.row(), n);
        const int s = span(candidate, GridTableHeaderModel::ColumnSpanRole);
        if (s > 0 && index.column() < n + s)
            return candidate;
    }
    return QModelIndex();
}

// The nearest cell above in the same column whose row span reaches this
// cell.
QModelIndex GridTableHeaderView::rowSpanOrigin(const QModelIndex& index) const
{
    const GridTableHeaderModel* m = gridModel();
    if (!m || !index.isValid())
        return QModelIndex();
    // Same scan as columnSpanOrigin, but upward: a row span of 2 at row 0 reaches row 1, because 1
    // < 0+2.
    for (int n = index.row(); n >= 0; --n) {
        const QModelIndex candidate = m->index(n, index.column());
        const int s = span(candidate, GridTableHeaderModel::RowSpanRole);
        if (s > 0 && index.row() < n + s)
            return candidate;
    }
    return QModelIndex();
}

void GridTableHeaderView::setCellData(int row, int column, const QVariant& value, int role)
{
    GridTableHeaderModel* m = gridModel();
    if (!m)
        return;
    const QModelIndex index = m->index(row, column);
    // Positions outside the grid fail hasIndex and are ignored with no error.
    if (!index.isValid())
        return;
    m->setData(index, value, role);
}

// The model sends no change signals; a header already on screen is told
// here that its cells or sizes changed.
void GridTableHeaderView::contentsChanged()
{
    if (count() > 0)
        headerDataChanged(orientation(), 0, count() - 1);
    viewport()->update();
    updateGeometry();
    emit geometriesChanged();
}

void GridTableHeaderView::setCellText(int row, int column, const QString& text)
{
    // Text may change a section's size, so it goes through contentsChanged; the colour setters
    // below only repaint.
    setCellData(row, column, text, Qt::DisplayRole);
    contentsChanged();
}

void GridTableHeaderView::setCellBackgroundColor(int row, int column, const QColor& color)
{
    setCellData(row, column, color, Qt::BackgroundRole);
    viewport()->update();
}

void GridTableHeaderView::setCellForegroundColor(int row, int column, const QColor& color)
{
    setCellData(row, column, color, Qt::ForegroundRole);
    viewport()->update();
}

void GridTableHeaderView::setRowHeight(int row, int height)
{
    GridTableHeaderModel* m = gridModel();
    if (!m || row < 0 || row >= m->rowCount())
        return;
    for (int column = 0; column < m->columnCount(); ++column) {
        const QModelIndex index = m->index(row, column);
        QSize size = index.data(Qt::SizeHintRole).toSize();
        size.setHeight(height);
        m->setData(index, size, Qt::SizeHintRole);
    }
    // In a vertical header model rows are sections, so the section itself is resized too. In a
    // horizontal header a model row is a level, so only the hints change.
    if (orientation() == Qt::Vertical)
        resizeSection(row, height);
    contentsChanged();
}

void GridTableHeaderView::setColumnWidth(int column, int width)
{
    GridTableHeaderModel* m = gridModel();
    if (!m || column < 0 || column >= m->columnCount())
        return;
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex index = m->index(row, column);
        QSize size = index.data(Qt::SizeHintRole).toSize();
        size.setWidth(width);
        m->setData(index, size, Qt::SizeHintRole);
    }
    // Model columns are sections only in a horizontal header.
    if (orientation() == Qt::Horizontal)
        resizeSection(column, width);
    contentsChanged();
}

void GridTableHeaderView::setSpan(int row, int column, int rowSpanCount, int columnSpanCount)
{
    // A count of zero or less leaves the existing span as it is; the model also clamps counts that
    // run past the grid.
    if (rowSpanCount > 0)
        setCellData(row, column, rowSpanCount, GridTableHeaderModel::RowSpanRole);
    if (columnSpanCount > 0)
        setCellData(row, column, columnSpanCount, GridTableHeaderModel::ColumnSpanRole);
    contentsChanged();
}

void GridTableHeaderView::spanAllLevels(int row, int column)
{
    const GridTableHeaderModel* m = gridModel();
    if (!m)
        return;
    // Horizontal levels are model rows, so a row span of rowCount covers every level from row
    // downward once the model clamps it. Vertical levels are model columns.
    if (orientation() == Qt::Horizontal)
        setSpan(row, column, m->rowCount(), 1);
    else
        setSpan(row, column, 1, m->columnCount());
}

void GridTableHeaderView::mousePressEvent(QMouseEvent* event)
{
    // The base press handling runs first; the code below only adds the ranged signal.
    QHeaderView::mousePressEvent(event);
    if (!gridModel())
        return;

    const bool horizontal = orientation() == Qt::Horizontal;
    const QPoint pos = event->position().toPoint();
    const int section = logicalIndexAt(horizontal ? pos.x() : pos.y());
    if (section < 0)
        return;

    // The level is the first one whose running extent reaches the press.
    const int along = horizontal ? pos.y() : pos.x();
    const int levels = levelCount();
    QModelIndex pressed;
    int extent = 0;
    // Example: level heights of 20 and 20 with a press at y=30. Level 0 ends at 20 and level 1 at
    // 40, so level 1 is chosen. A press past the last level emits nothing.
    for (int level = 0; level < levels; ++level) {
        const QModelIndex index = cell(level, section);
        const QSize size = index.data(Qt::SizeHintRole).toSize();
        extent += horizontal ? size.height() : size.width();
        if (along <= extent) {
            pressed = index;
            break;
        }
    }
    if (!pressed.isValid())
        return;

    int begin = section;
    int end = section;
    bool found = false;
    // A column span is checked first. In a horizontal header it spans sections directly. In a
    // vertical header sections are model rows, so only a row span on that same origin widens the
    // range.
    const QModelIndex columnOrigin = columnSpanOrigin(pressed);
    if (columnOrigin.isValid()) {
        if (horizontal) {
            begin = columnOrigin.column();
            end = begin + span(columnOrigin, GridTableHeaderModel::ColumnSpanRole) - 1;
            found = true;
        } else if (const int rows = span(columnOrigin, GridTableHeaderModel::RowSpanRole); rows > 0) {
            begin = columnOrigin.row();
            end = begin + rows - 1;
            found = true;
        }
    }
    if (!found) {
        // Otherwise a row span is used. In a vertical header it spans sections; in a horizontal
        // one only a column span on that origin does. With no span at all, begin and end both stay
        // at the pressed section.
        const QModelIndex rowOrigin = rowSpanOrigin(pressed);
        if (rowOrigin.isValid()) {
            if (!horizontal) {
                begin = rowOrigin.row();
                end = begin + span(rowOrigin, GridTableHeaderModel::RowSpanRole) - 1;
            } else if (const int columns = span(rowOrigin, GridTableHeaderModel::ColumnSpanRole);
                       columns > 0) {
                begin = rowOrigin.column();
                end = begin + columns - 1;
            }
        }
    }
    emit sectionPressed(begin, end);
}

void GridTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!gridModel()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }

    const bool horizontal = orientation() == Qt::Horizontal;
    const int levels = levelCount();
    // One pass per level. A merged cell moves i past the levels its rectangle already covers, so
    // the block is not drawn again for those levels.
    for (int i = 0; i < levels; ++i) {
        const QModelIndex index = cell(i, logicalIndex);
        const QSize hint = index.data(Qt::SizeHintRole).toSize();
        const QModelIndex columnOrigin = columnSpanOrigin(index);
        const QModelIndex rowOrigin = rowSpanOrigin(index);

        int left = rect.left();
        int top = rect.top();
        // Levels stack from 0 across the header's depth, each starting after the summed hints of
        // the levels before it. Along the sections, the edge of the paint rect is kept.
        if (horizontal)
            top = rowsHeight(logicalIndex, 0, i);
        else
            left = columnsWidth(logicalIndex, 0, i);
        int right = 0;
        int bottom = top + hint.height() - 1;
        QModelIndex drawn = index;

        // The cell is part of a column span: the rectangle starts at the origin, and its width
        // sums the origin row's hints over n columns. Horizontally, the origin's section position
        // gives left. Vertically, columns are levels, so left sums the levels before c0 and i
        // jumps to the span's last level.
        if (columnOrigin.isValid()) {
            const int c0 = columnOrigin.column();
            const int n = span(columnOrigin, GridTableHeaderModel::ColumnSpanRole);
            const int width = columnsWidth(index.row(), c0, n);
            if (horizontal) {
                left = sectionViewportPosition(c0);
            } else {
                left = columnsWidth(logicalIndex, 0, c0);
                i = c0 + n - 1;
            }
            right = left + width - 1;
            // An origin that also spans rows grows the rectangle over its m rows, using the
            // heights in column c0.
            if (const int m = span(columnOrigin, GridTableHeaderModel::RowSpanRole); m > 0) {
                const int r0 = columnOrigin.row();
                const int height = rowsHeight(c0, r0, m);
                if (horizontal) {
                    top = rowsHeight(c0, 0, r0);
                    i = r0 + m - 1;
                } else {
                    top = sectionViewportPosition(r0);
                }
                bottom = top + height - 1;
            }
            // The merged block takes its text and colours from its origin cell.
            drawn = columnOrigin;
        } else {
            right = left + hint.width() - 1;
        }

        // A row span is applied after the column span and overrides top and bottom. Its own column
        // span, if it has one, sets left and right. The same swap of roles by orientation holds.
        if (rowOrigin.isValid()) {
            const int r1 = rowOrigin.row();
            const int m = span(rowOrigin, GridTableHeaderModel::RowSpanRole);
            const int height = rowsHeight(drawn.column(), r1, m);
            if (horizontal) {
                top = rowsHeight(logicalIndex, 0, r1);
                i = r1 + m - 1;
            } else {
                top = sectionViewportPosition(r1);
            }
            bottom = top + height - 1;
            if (const int n = span(rowOrigin, GridTableHeaderModel::ColumnSpanRole); n > 0) {
                const int c1 = rowOrigin.column();
                const int width = columnsWidth(r1, c1, n);
                if (horizontal) {
                    left = sectionViewportPosition(c1);
                } else {
                    left = columnsWidth(r1, 0, c1);
                    i = c1 + n - 1;
                }
                right = left + width - 1;
            }
            drawn = rowOrigin;
        }

        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = logicalIndex;
        option.textAlignment = Qt::AlignCenter;
        option.iconAlignment = Qt::AlignVCenter;
        option.text = drawn.data(Qt::DisplayRole).toString();
        option.rect = QRect(QPoint(left, top), QPoint(right, bottom));
        const QVariant background = drawn.data(Qt::BackgroundRole);
        // The background brush goes into the Button and Window palette roles and the foreground
        // into ButtonText. A cell without these roles keeps the header's palette.
        if (background.canConvert<QBrush>()) {
            const QBrush brush = qvariant_cast<QBrush>(background);
            option.palette.setBrush(QPalette::Button, brush);
            option.palette.setBrush(QPalette::Window, brush);
        }
        const QVariant foreground = drawn.data(Qt::ForegroundRole);
        if (foreground.canConvert<QBrush>())
            option.palette.setBrush(QPalette::ButtonText, qvariant_cast<QBrush>(foreground));

        // Saving and restoring keeps one level's drawing from changing the painter state for the
        // next level.
        painter->save();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->restore();
    }
}

QSize GridTableHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!gridModel())
        return size;

    // Across the levels the extents add up, so the header is as deep as all
    // of its levels; along the sections the last level visited counts.
    const bool horizontal = orientation() == Qt::Horizontal;
    const int levels = levelCount();
    int depth = 0;
    // Example: a horizontal header with three levels, each 20 high, where level 1 row-spans 2.
    // Level 0 adds 20, level 1 adds 40 and i jumps to 2, so the loop ends with a depth of 60.
    for (int i = 0; i < levels; ++i) {
        const QModelIndex index = cell(i, logicalIndex);
        const QSize hint = index.data(Qt::SizeHintRole).toSize();
        int width = hint.width();
        int height = hint.height();
        const QModelIndex columnOrigin = columnSpanOrigin(index);
        if (columnOrigin.isValid()) {
            const int c0 = columnOrigin.column();
            const int n = span(columnOrigin, GridTableHeaderModel::ColumnSpanRole);
            width = columnsWidth(columnOrigin.row(), c0, n);
            if (!horizontal)
                i = c0 + n - 1;
        }
        const QModelIndex rowOrigin = rowSpanOrigin(index);
        if (rowOrigin.isValid()) {
            const int r1 = rowOrigin.row();
            const int m = span(rowOrigin, GridTableHeaderModel::RowSpanRole);
            height = rowsHeight(rowOrigin.column(), r1, m);
            if (horizontal)
                i = r1 + m - 1;
        }
        depth += horizontal ? height : width;
        size = QSize(width, height);
    }
    // With no levels, the base size is returned unchanged.
    if (levels > 0) {
        if (horizontal)
            size.setHeight(depth);
        else
            size.setWidth(depth);
    }
    return size;
}

void GridTableHeaderView::onSectionResized(int logicalIndex, int, int newSize)
{
    GridTableHeaderModel* m = gridModel();
    if (!m)
        return;

    const bool horizontal = orientation() == Qt::Horizontal;
    const int levels = levelCount();
    // x and y are the top-left corner of the area to repaint, in viewport coordinates.
    int x = horizontal ? sectionViewportPosition(logicalIndex) : 0;
    int y = horizontal ? 0 : sectionViewportPosition(logicalIndex);
    for (int i = 0; i < levels; ++i) {
        const QModelIndex index = cell(i, logicalIndex);
        QSize size = index.data(Qt::SizeHintRole).toSize();
        if (horizontal) {
            // The new size becomes each level's hint along the sections, so later sums in the
            // paint and span code use it.
            size.setWidth(newSize);
            y = rowsHeight(logicalIndex, 0, i);
        } else {
            size.setHeight(newSize);
            x = columnsWidth(logicalIndex, 0, i);
        }
        m->setData(index, size, Qt::SizeHintRole);

        // A cell inside a span repaints from its origin, so a merged cell that starts in an
        // earlier section is redrawn whole.
        const QModelIndex columnOrigin = columnSpanOrigin(index);
        if (columnOrigin.isValid())
            x = horizontal ? sectionViewportPosition(columnOrigin.column())
                           : columnsWidth(logicalIndex, 0, columnOrigin.column());
        const QModelIndex rowOrigin = rowSpanOrigin(index);
        if (rowOrigin.isValid())
            y = horizontal ? rowsHeight(logicalIndex, 0, rowOrigin.row())
                           : sectionViewportPosition(rowOrigin.row());
        // Everything from that corner to the viewport's bottom-right is repainted, which also
        // covers the later sections that move.
        viewport()->update(QRect(QPoint(x, y), viewport()->rect().bottomRight()));
    }
}
