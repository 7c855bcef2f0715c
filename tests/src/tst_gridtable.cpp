/*
 * Tests the multi-level table header: GridTableHeaderItem as a tree of cells keyed by row and
 * column, GridTableHeaderModel storing per-cell roles and clamping spans to the grid,
 * GridTableHeaderView mapping levels and sections onto that model, and GridTableView creating one
 * header view per orientation. For a horizontal header, model rows are levels and model columns
 * are sections; a vertical header is the transpose. Cell sizes live in Qt::SizeHintRole and spans
 * in two custom roles, and the view reads them back for sizing, for mapping a mouse press to a
 * section range and for painting merged cells. Pixel and press tests use TGridFixture, a shown 4×6
 * table under a two-level header.
 */
#include "GridTable/GridTableHeaderItem.h"
#include "GridTable/GridTableHeaderModel.h"
#include "GridTable/GridTableHeaderView.h"
#include "GridTable/GridTableView.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QtTest>

namespace {

using Range = QPair<int, int>;

// selectedColumns lists only fully selected columns. Sorting makes the result comparable with an
// ascending list, whatever order the selection model reports.
QList<int> selectedColumns(const QTableView& table)
{
    QList<int> columns;
    for (const QModelIndex& index : table.selectionModel()->selectedColumns())
        columns << index.column();
    std::sort(columns.begin(), columns.end());
    return columns;
}

QList<int> selectedRows(const QTableView& table)
{
    QList<int> rows;
    for (const QModelIndex& index : table.selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Reads the size stored for one header cell; the header views keep cell sizes in this role.
QSize hintOf(const QAbstractItemModel* model, int row, int column)
{
    return model->index(row, column).data(Qt::SizeHintRole).toSize();
}

// A shown table of 4 rows and 6 columns under a two-level header:
// "№" and "Фаза" span both levels, "tg δ" is a group over columns 2 to 4.
struct TGridFixture
{
    QStandardItemModel model{4, 6};
    GridTableView table;
    GridTableHeaderView* header = nullptr;

    // setModel must come before setHeaderLevels, so the header is created with the model's 6
    // sections.
    explicit TGridFixture(QAbstractItemView::SelectionMode mode = QAbstractItemView::ExtendedSelection)
    {
        table.setModel(&model);
        table.setSelectionMode(mode);
        table.setHeaderLevels(Qt::Horizontal, 2);
        header = table.headerView(Qt::Horizontal);
        // Column 0 covers both levels through spanAllLevels. Column 1 gets a row span of 2, and
        // its column span of 0 is not stored. The cell at (0, 2) spans columns 2 to 4 as the group
        // title.
        header->spanAllLevels(0, 0);
        header->setSpan(0, 1, 2, 0);
        header->setSpan(0, 2, 1, 3);
        header->setCellText(0, 0, QStringLiteral("№"));
        header->setCellText(0, 1, QStringLiteral("Фаза"));
        header->setCellText(0, 2, QStringLiteral("tg δ"));
        header->setCellText(1, 2, QStringLiteral("A"));
        header->setCellText(1, 3, QStringLiteral("B"));
        header->setCellText(1, 4, QStringLiteral("C"));
        header->setCellText(0, 5, QStringLiteral("t"));
        // The table is resized and shown so section positions and sizes are real viewport values
        // for the press and pixel tests.
        table.resize(700, 300);
        table.show();
    }

    int centreOf(int column) const
    {
        // x of the section's middle in viewport coordinates: its left edge plus half its width.
        return header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    }
};

} // namespace

class tst_GridTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The pixel checks in mergedCellIsDrawnWhole depend on how the style draws header
        // sections, so one named style is used for every run.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    void itemOwnsChildrenByPosition()
    {
        GridTableHeaderItem root;
        QCOMPARE(root.parent(), nullptr);
        // Children are keyed by (row, column), so child(2, 1) is a different, empty slot.
        GridTableHeaderItem* child = root.insertChild(1, 2);
        QCOMPARE(root.child(1, 2), child);
        QCOMPARE(child->parent(), &root);
        QCOMPARE(child->row(), 1);
        QCOMPARE(child->column(), 2);
        QCOMPARE(root.child(2, 1), nullptr);

        QVERIFY(!child->data(Qt::DisplayRole).isValid());
        child->setData(QStringLiteral("a"), Qt::DisplayRole);
        // A second value under the same role replaces the first.
        child->setData(QStringLiteral("b"), Qt::DisplayRole);
        QCOMPARE(child->data(Qt::DisplayRole).toString(), QStringLiteral("b"));

        // The cell at (1, 2) is gone after clear(), even though it had a child of its own.
        child->insertChild(0, 0);
        root.clear();
        QCOMPARE(root.child(1, 2), nullptr);
    }

    void modelCellsAndBounds()
    {
        GridTableHeaderModel model(2, 3);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 3);

        const QModelIndex cell = model.index(1, 2);
        QVERIFY(cell.isValid());
        // Repeated index() calls for one cell carry the same internal pointer, so indexes of one
        // cell compare equal.
        QCOMPARE(model.index(1, 2).internalPointer(), cell.internalPointer());
        QCOMPARE(model.flags(cell) & Qt::ItemIsEnabled, Qt::ItemIsEnabled);

        // Negative positions and positions one past the last row or column all give invalid
        // indexes.
        for (const auto& [row, column] : {Range{-1, 0}, Range{2, 0}, Range{0, 3}, Range{0, -1}})
            QVERIFY2(!model.index(row, column).isValid(), qPrintable(QStringLiteral("%1,%2").arg(row).arg(column)));
        QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
        QVERIFY(!model.setData(QModelIndex(), 1, Qt::DisplayRole));
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

        QVERIFY(model.setData(cell, QColor(Qt::red), Qt::BackgroundRole));
        QCOMPARE(model.data(cell, Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
        // Setting one role leaves the others unset.
        QVERIFY(!model.data(cell, Qt::DisplayRole).isValid());
    }

    void modelClampsSpans_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("value");
        QTest::addColumn<QVariant>("stored");

        const int colSpan = GridTableHeaderModel::ColumnSpanRole;
        const int rowSpan = GridTableHeaderModel::RowSpanRole;
        QTest::newRow("column span fits") << 0 << 2 << colSpan << 3 << QVariant(3);
        // Spans are clamped to the space left in the grid. A column span of 5 at column 8 of 10
        // becomes 10 − 8 = 2, and a row span of 3 at row 1 of 2 becomes 2 − 1 = 1. A zero or
        // negative span is stored as no value, although setData still returns true.
        QTest::newRow("column span 5 at 8 of 10") << 0 << 8 << colSpan << 5 << QVariant(2);
        QTest::newRow("column span zero") << 0 << 2 << colSpan << 0 << QVariant();
        QTest::newRow("column span negative") << 0 << 2 << colSpan << -2 << QVariant();
        QTest::newRow("row span fits") << 0 << 0 << rowSpan << 2 << QVariant(2);
        QTest::newRow("row span 3 at 1 of 2") << 1 << 0 << rowSpan << 3 << QVariant(1);
        QTest::newRow("row span zero") << 1 << 0 << rowSpan << 0 << QVariant();
    }

    void modelClampsSpans()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(int, value);
        QFETCH(QVariant, stored);

        // Qt::UserRole is 256, so the span roles are UserRole + 1 and UserRole + 2.
        QCOMPARE(GridTableHeaderModel::ColumnSpanRole, 257);
        QCOMPARE(GridTableHeaderModel::RowSpanRole, 258);
        GridTableHeaderModel model(2, 10);
        const QModelIndex cell = model.index(row, column);
        QVERIFY(model.setData(cell, value, role));
        QCOMPARE(model.data(cell, role), stored);
    }

    void newHeaderCellSizes()
    {
        // Horizontal: 2 levels by 5 sections, each cell defaulting to the section width by 20.
        // Vertical: 4 sections by 2 levels, each cell defaulting to 50 by the section height.
        GridTableHeaderView horizontal(Qt::Horizontal, 2, 5);
        QCOMPARE(horizontal.count(), 5);
        QCOMPARE(horizontal.model()->rowCount(), 2);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 5; ++column)
                QCOMPARE(hintOf(horizontal.model(), row, column), QSize(horizontal.defaultSectionSize(), 20));

        GridTableHeaderView vertical(Qt::Vertical, 4, 2);
        QCOMPARE(vertical.count(), 4);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 2; ++column)
                QCOMPARE(hintOf(vertical.model(), row, column), QSize(50, vertical.defaultSectionSize()));
    }

    void setSpanStoresPositiveCounts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("rowSpan");
        QTest::addColumn<int>("columnSpan");
        QTest::addColumn<QVariant>("storedRowSpan");
        QTest::addColumn<QVariant>("storedColumnSpan");

        // Only positive counts are stored. A row span of 2 with a column span of 0 keeps just the
        // row span.
        QTest::newRow("both levels of a column") << 0 << 0 << 2 << 0 << QVariant(2) << QVariant();
        QTest::newRow("nothing") << 1 << 3 << 0 << 0 << QVariant() << QVariant();
        QTest::newRow("group title") << 0 << 2 << 1 << 3 << QVariant(1) << QVariant(3);
        // In a header of 2 levels and 5 sections, row 1 leaves 2 − 1 = 1 level and column 3 leaves
        // 5 − 3 = 2 sections.
        QTest::newRow("clamped both ways") << 1 << 3 << 4 << 9 << QVariant(1) << QVariant(2);
    }

    void setSpanStoresPositiveCounts()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, rowSpan);
        QFETCH(int, columnSpan);
        QFETCH(QVariant, storedRowSpan);
        QFETCH(QVariant, storedColumnSpan);

        GridTableHeaderView header(Qt::Horizontal, 2, 5);
        header.setSpan(row, column, rowSpan, columnSpan);
        const QModelIndex cell = header.model()->index(row, column);
        QCOMPARE(cell.data(GridTableHeaderModel::RowSpanRole), storedRowSpan);
        QCOMPARE(cell.data(GridTableHeaderModel::ColumnSpanRole), storedColumnSpan);
    }

    void spanAllLevelsFollowsOrientation()
    {
        GridTableHeaderView horizontal(Qt::Horizontal, 3, 4);
        // A horizontal header spans its levels as rows (3, 1). A vertical one spans them as
        // columns (1, 3).
        horizontal.spanAllLevels(0, 1);
        const QModelIndex h = horizontal.model()->index(0, 1);
        QCOMPARE(h.data(GridTableHeaderModel::RowSpanRole), QVariant(3));
        QCOMPARE(h.data(GridTableHeaderModel::ColumnSpanRole), QVariant(1));

        GridTableHeaderView vertical(Qt::Vertical, 4, 3);
        vertical.spanAllLevels(2, 0);
        const QModelIndex v = vertical.model()->index(2, 0);
        QCOMPARE(v.data(GridTableHeaderModel::RowSpanRole), QVariant(1));
        QCOMPARE(v.data(GridTableHeaderModel::ColumnSpanRole), QVariant(3));
    }

    void rowHeightAndColumnWidth()
    {
        GridTableHeaderView horizontal(Qt::Horizontal, 2, 3);
        const int width = horizontal.defaultSectionSize();
        // For a horizontal header a row is a level. Its height changes every cell of that level
        // but no section size.
        horizontal.setRowHeight(1, 40);
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(hintOf(horizontal.model(), 0, column), QSize(width, 20));
            QCOMPARE(hintOf(horizontal.model(), 1, column), QSize(width, 40));
            QCOMPARE(horizontal.sectionSize(column), width);
        }
        // A column is a section here. Its width goes to the section size and to the hints of both
        // of its levels.
        horizontal.setColumnWidth(2, 77);
        QCOMPARE(hintOf(horizontal.model(), 0, 2), QSize(77, 20));
        QCOMPARE(hintOf(horizontal.model(), 1, 2), QSize(77, 40));
        QCOMPARE(hintOf(horizontal.model(), 1, 1), QSize(width, 40));
        QCOMPARE(horizontal.sectionSize(2), 77);

        GridTableHeaderView vertical(Qt::Vertical, 3, 2);
        // For a vertical header the row is the section, so its height also becomes the section
        // size.
        vertical.setRowHeight(1, 44);
        QCOMPARE(hintOf(vertical.model(), 1, 0).height(), 44);
        QCOMPARE(hintOf(vertical.model(), 1, 1).height(), 44);
        QCOMPARE(vertical.sectionSize(1), 44);
        vertical.setColumnWidth(1, 70);
        QCOMPARE(hintOf(vertical.model(), 0, 1), QSize(70, vertical.defaultSectionSize()));
        QCOMPARE(hintOf(vertical.model(), 1, 1), QSize(70, 44));
    }

    void resizedSectionMovesItsCells()
    {
        TGridFixture f;
        // Resizing a section through QHeaderView writes the new width back into the hints of every
        // level of that section.
        f.header->resizeSection(3, 130);
        QCOMPARE(hintOf(f.header->model(), 0, 3).width(), 130);
        QCOMPARE(hintOf(f.header->model(), 1, 3).width(), 130);
    }

    // The header is as deep as all its levels, whether or not a column
    // spans them all.
    void headerDepthIsSumOfLevels_data()
    {
        QTest::addColumn<bool>("spanAll");
        QTest::newRow("no column spans all levels") << false;
        QTest::newRow("first column spans all levels") << true;
    }

    void headerDepthIsSumOfLevels()
    {
        QFETCH(bool, spanAll);
        QStandardItemModel model(2, 4);
        GridTableView table;
        table.setModel(&model);
        table.setHeaderLevels(Qt::Horizontal, 3);
        GridTableHeaderView* header = table.headerView(Qt::Horizontal);
        header->setSpan(0, 1, 1, 3);
        if (spanAll)
            header->spanAllLevels(0, 0);
        header->setRowHeight(0, 20);
        header->setRowHeight(1, 30);
        header->setRowHeight(2, 25);
        table.resize(600, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // The header height is the sum of the levels: 20 + 30 + 25 = 75.
        QCOMPARE(header->sizeHint().height(), 75);
        QCOMPARE(header->height(), 75);

        // A level changed while shown reaches the screen.
        header->setRowHeight(2, 35);
        // After the change the height is 20 + 30 + 35 = 85. QTRY waits because the new height
        // reaches the widget only after the layout updates.
        QTRY_COMPARE(header->height(), 85);
    }

    void pressSelectsSpan_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");

        const int ext = QAbstractItemView::ExtendedSelection;
        const int single = QAbstractItemView::SingleSelection;
        // Each level is 20 pixels high: y 0 to 20 hits the upper level and y 21 to 40 the lower
        // one, as the two boundary rows show. A press on the group title selects columns 2 to 4,
        // even in single selection. Column 1 spans both levels, so y 35 still selects only column
        // 1. y 41 is below both levels, so nothing is emitted.
        QTest::newRow("group title") << ext << 3 << 10 << true << 2 << 4;
        QTest::newRow("group title, single selection") << single << 4 << 10 << true << 2 << 4;
        QTest::newRow("column under group") << ext << 3 << 30 << true << 3 << 3;
        QTest::newRow("y 20 is still the upper level") << ext << 3 << 20 << true << 2 << 4;
        QTest::newRow("y 21 is the lower level") << ext << 3 << 21 << true << 3 << 3;
        QTest::newRow("column spanning both levels") << ext << 1 << 35 << true << 1 << 1;
        QTest::newRow("plain column, upper level") << ext << 5 << 5 << true << 5 << 5;
        QTest::newRow("below every level") << ext << 3 << 41 << false << -1 << -1;
    }

    void pressSelectsSpan()
    {
        QFETCH(int, mode);
        QFETCH(int, column);
        QFETCH(int, y);
        QFETCH(bool, emitted);
        QFETCH(int, from);
        QFETCH(int, to);

        TGridFixture f{QAbstractItemView::SelectionMode(mode)};
        QVERIFY(QTest::qWaitForWindowExposed(&f.table));
        QSignalSpy spy(f.header, &GridTableHeaderView::sectionPressed);
        // Press and release at the same point, in the middle of the section.
        QTest::mousePress(f.header->viewport(), Qt::LeftButton, {}, QPoint(f.centreOf(column), y));
        QTest::mouseRelease(f.header->viewport(), Qt::LeftButton, {}, QPoint(f.centreOf(column), y));

        QCOMPARE(spy.count(), emitted ? 1 : 0);
        if (emitted) {
            QCOMPARE(spy.at(0).at(0).toInt(), from);
            QCOMPARE(spy.at(0).at(1).toInt(), to);
            QList<int> expected;
            for (int c = from; c <= to; ++c)
                expected << c;
            QCOMPARE(selectedColumns(f.table), expected);
        }
        // The press selects a range but leaves the table's selection mode as it was.
        QCOMPARE(int(f.table.selectionMode()), mode);
    }

    void verticalPressSelectsRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // The two levels are columns 50 pixels wide, so x 10 hits the outer level and x 60 the
        // inner one. Rows 1 and 2 are merged only in the outer level.
        QTest::newRow("merged outer level") << 2 << 10 << 1 << 2;
        QTest::newRow("inner level") << 2 << 60 << 2 << 2;
        QTest::newRow("row outside the merge") << 3 << 10 << 3 << 3;
    }

    void verticalPressSelectsRows()
    {
        QFETCH(int, row);
        QFETCH(int, x);
        QFETCH(int, from);
        QFETCH(int, to);

        QStandardItemModel model(4, 3);
        GridTableView table;
        table.setModel(&model);
        table.setHeaderLevels(Qt::Vertical, 2);
        GridTableHeaderView* header = table.headerView(Qt::Vertical);
        QVERIFY(header);
        QCOMPARE(header->count(), 4);
        // Merges rows 1 and 2 in level 0. A column span of 0 is not stored.
        header->setSpan(1, 0, 2, 0);
        table.resize(500, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Two levels at the default width of 50 each give 100.
        QCOMPARE(header->width(), 100);

        QSignalSpy spy(header, &GridTableHeaderView::sectionPressed);
        const QPoint at(x, header->sectionViewportPosition(row) + header->sectionSize(row) / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), from);
        QCOMPARE(spy.at(0).at(1).toInt(), to);
        QList<int> expected;
        for (int r = from; r <= to; ++r)
            expected << r;
        QCOMPARE(selectedRows(table), expected);
    }

    // A merged cell is drawn as one: no section edge inside the group
    // title, while the level below keeps its edges.
    void mergedCellIsDrawnWhole()
    {
        TGridFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.table));
        const QColor fill(Qt::yellow);
        // The title cell (0, 2) and two lower cells are filled yellow.
        f.header->setCellBackgroundColor(0, 2, fill);
        f.header->setCellBackgroundColor(1, 2, fill);
        f.header->setCellBackgroundColor(1, 3, fill);
        // Cells (0, 3) and (1, 0) are covered by spans. They are coloured blue so that any blue
        // pixel would show a covered cell being painted.
        f.header->setCellBackgroundColor(0, 3, Qt::blue); // covered, never drawn
        f.header->setCellBackgroundColor(1, 0, Qt::blue); // covered, never drawn
        const QImage image = f.header->grab().toImage();

        // The last pixel before section 3 starts, where a plain section would draw its edge.
        const int edge = f.header->sectionViewportPosition(3) - 1;
        const auto pixel = [&](int x, int y) { return image.pixelColor(x, y); };
        // Upper level: the pixel on the section edge matches the inside.
        QVERIFY(pixel(edge - 8, 10).red() - pixel(edge - 8, 10).blue() > 60);
        QCOMPARE(pixel(edge, 10), pixel(edge - 8, 10));
        QCOMPARE(pixel(f.centreOf(3) + 7, 10), pixel(edge - 8, 10));
        // The title is written once, in the middle of the merged cell.
        const auto hasText = [&](int centreX, int top, int bottom) {
            for (int x = centreX - 20; x <= centreX + 20; ++x)
                for (int y = top; y <= bottom; ++y)
                    if (pixel(x, y).lightness() < 100)
                        return true;
            return false;
        };
        // The title of the merged columns 2 to 4 is drawn once, around the middle column. The
        // areas of columns 2 and 4 at that level stay empty.
        QVERIFY(hasText(f.centreOf(3), 2, 17));
        QVERIFY(!hasText(f.centreOf(2), 2, 17));
        QVERIFY(!hasText(f.centreOf(4), 2, 17));
        // Lower level: the edge is drawn.
        QVERIFY(pixel(edge, 30) != pixel(edge - 8, 30));
        // Column 0 spans both levels: no edge between the levels (a plain
        // column has one there), and the covered cell's colour is not used.
        const auto near = [](const QColor& a, const QColor& b) {
            // Two colours count as near when their channel differences add up to less than 30.
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 30;
        };
        // The +17 offset keeps the sample points away from the header text. Column 5 is plain and
        // shows a line between the levels near y 20; column 0 spans both levels and shows none.
        const int x0 = f.centreOf(0) + 17;
        const int x5 = f.centreOf(5) + 17;
        QVERIFY(!near(pixel(x5, 19), pixel(x5, 21)));
        QVERIFY(near(pixel(x0, 19), pixel(x0, 21)));
        // Blue must not dominate inside column 0's lower level, so the covered cell (1, 0) is not
        // painted.
        QVERIFY(pixel(x0, 30).blue() - pixel(x0, 30).red() < 40);
    }

    void headerViewOnlyForGridHeaders()
    {
        QStandardItemModel model(2, 2);
        GridTableView table;
        // No grid header exists until setHeaderLevels is called.
        QCOMPARE(table.headerView(Qt::Horizontal), nullptr);
        QCOMPARE(table.headerView(Qt::Vertical), nullptr);
        table.setModel(&model);
        table.setHeaderLevels(Qt::Horizontal, 2);
        QVERIFY(table.headerView(Qt::Horizontal));
        // The header takes its section count from the model set before it: 2 columns.
        QCOMPARE(table.headerView(Qt::Horizontal)->count(), 2);
        QCOMPARE(table.headerView(Qt::Vertical), nullptr);

        // A header given another model draws as a plain one.
        QStandardItemModel other(3, 3);
        table.setModel(&other);
        table.resize(300, 200);
        QVERIFY(!table.grab().isNull());
        // A press on the header with the new model must be handled without error.
        QTest::mousePress(table.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        table.setHeaderLevels(Qt::Horizontal, 3);
        // Setting levels again builds a header sized to the current model's 3 columns.
        QCOMPARE(table.headerView(Qt::Horizontal)->count(), 3);
    }
};

QTEST_MAIN(tst_GridTable)
#include "tst_gridtable.moc"
