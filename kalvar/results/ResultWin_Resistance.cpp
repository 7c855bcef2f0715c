/*
 * Builds the resistance results view. BuildGroup3 packs the window's settings, results, passport
 * side, phases and flags into a TGroup3Input. BuildGroup3Results turns that into a TGroup3Output
 * holding texts, header spans, widths, codes and gauges, and the output is written into the result
 * table and the series table. The row structure, header levels, spans and sizes are set up only
 * while a model is empty; header texts and cell values are rewritten on every call. Gauge cells
 * get a widget from SetGaugeCell, while plain cells drop any earlier widget through
 * RemoveCellWidget.
 */
#include "ResultWin_Measurement.h"

#include "GridTable/GridTableHeaderView.h"
#include "GridTable/GridTableView.h"
#include "ProgressWidget.h"
#include "ResistanceResults.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "setup/WindingSchemes.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Takes the widget off a cell and gets rid of it at once.
void RemoveCellWidget(GridTableView* table, const QModelIndex& index)
{
    // An invalid index yields no widget, so cells outside the model leave the call as a no-op.
    QWidget* old = index.isValid() ? table->indexWidget(index) : nullptr;
    if (!old)
        return;
    table->setIndexWidget(index, nullptr);
    // Hiding takes the widget off the screen now, because deleteLater destroys it only when the
    // event loop runs.
    old->hide();
    old->deleteLater();
}

} // namespace

void TResultWin_Measurement::BuildGroup3(const std::vector<unsigned>& phases)
{
    TGroup3Input in;
    in.Settings = &Settings;
    in.Results = &Results;
    if (Object)
        in.Passport = PassportSide(*Object, Settings.Windings);
    in.Phases = phases;
    in.HasResults = HoldsResults();
    in.Clearing = ClearingResults;
    // Only an archived measurement shows its stored comment; a live run passes an empty one.
    in.Comment = IsArchive && Measurement ? Measurement->Comment : QString();
    if (TDevice::IsWindingTest(Settings.TestMode))
        in.WindingCaption = WindingPairCaption(Settings.Scheme);
    // The current unit and divisor go in, and the pair chosen by the builder is read back from out
    // below, so each build starts from the last one.
    in.Unit = ResistanceUnit;
    in.Divisor = ResistanceDivisor;
    // True only while the series table has no rows yet, that is, on the first build of this
    // window.
    in.SeriesHeader = SeriesModel->rowCount() == 0;
    TGroup3Output out;
    BuildGroup3Results(in, out);
    out.Report.AddToReport();

    // The chart drawn after this build shows the same unit.
    ResistanceUnit = out.Unit;
    ResistanceDivisor = out.Divisor;

    tabWidget_Data->show();
    tabWidget_Data->setMinimumHeight(300);
    label_Data->setWordWrap(false);
    label_Data->setText(out.DataLabel);
    label_Table->setText(out.TableLabel);
    label_Table->show();

    // The structure is built only once. Later builds reuse the rows and only rewrite the texts and
    // codes below.
    if (ResultModel->rowCount() == 0) {
        std::vector<unsigned> channels;
        for (const TResultRow& row : out.Rows)
            channels.push_back(row.Channel);
        // Column 0 holds the row caption, so the value-column count excludes it. This matches
        // SectionWidths being read at c - 1 below: with ColumnCount 4, three value columns take
        // widths 0 to 2.
        AddResultRows(channels, out.ColumnCount - 1);
        // Winding rows carry the winding-pair caption, centred, no icon.
        for (int r = 0; r < int(out.Rows.size()); ++r) {
            const TResultRow& row = out.Rows[std::size_t(r)];
            if (QStandardItem* item = ResultModel->item(r, 0); item && row.Icon.isEmpty()) {
                // The caption is the row's first cell. The value loop further down skips column 0,
                // so this is the only place it is written.
                item->setText(row.Cells.front().Text);
                item->setIcon(QIcon());
                item->setTextAlignment(Qt::AlignCenter);
            }
        }
        ResultTable->setHeaderLevels(Qt::Horizontal, 2);
        if (GridTableHeaderView* header = ResultTable->headerView(Qt::Horizontal)) {
            for (const THeaderCell& cell : out.Header)
                header->setSpan(cell.Row, cell.Column, cell.RowSpan, cell.ColumnSpan);
            for (int r = 0; r < 2; ++r)
                header->setRowHeight(r, out.RowHeight);
            // Value columns get fixed widths, with column 1 taking SectionWidths[0]. Column 0
            // stretches over whatever width is left.
            for (int c = 1; c < out.ColumnCount; ++c) {
                header->resizeSection(c, out.SectionWidths[std::size_t(c - 1)]);
                header->setSectionResizeMode(c, QHeaderView::Fixed);
            }
            header->setSectionResizeMode(0, QHeaderView::Stretch);
        }
        // Only the first three rows, at most, get the row height set here.
        for (int r = 0; r < ResultModel->rowCount() && r < 3; ++r)
            ResultTable->setRowHeight(r, out.RowHeight);
        // The minimum height fits every row plus the two header rows, for example (3 + 2) * 40 =
        // 200 for three rows 40 high.
        ResultTable->setMinimumHeight((ResultModel->rowCount() + 2) * out.RowHeight);
    }
    // The texts every time: the unit in the title follows the values.
    if (GridTableHeaderView* header = ResultTable->headerView(Qt::Horizontal))
        for (const THeaderCell& cell : out.Header)
            header->setCellText(cell.Row, cell.Column, cell.Text);

    if (SeriesModel->rowCount() == 0) {
        // Up to 600 time rows: the table scrolls inside its tab instead of
        // stretching the tabs (and the chart beside it) to its full height.
        SeriesTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
        // StartMeasurement trims the series model back to one row, so this header row survives a
        // new run and the block does not run again.
        AddSeriesHeaderRow(out.SeriesColumnCount);
        SeriesTable->setHeaderLevels(Qt::Horizontal, 2);
        if (GridTableHeaderView* header = SeriesTable->headerView(Qt::Horizontal)) {
            for (const THeaderCell& cell : out.SeriesHeader)
                header->setSpan(cell.Row, cell.Column, cell.RowSpan, cell.ColumnSpan);
            for (int r = 0; r < 2; ++r)
                header->setRowHeight(r, out.RowHeight);
            header->setSectionResizeMode(QHeaderView::Stretch);
        }
        for (int r = 0; r < 3; ++r)
            SeriesTable->setRowHeight(r, out.RowHeight);
    }
    if (GridTableHeaderView* header = SeriesTable->headerView(Qt::Horizontal))
        for (const THeaderCell& cell : out.SeriesHeader)
            header->setCellText(cell.Row, cell.Column, cell.Text);

    // CellCodes is rebuilt from scratch. It holds one list per row with every cell's Code,
    // including column 0 and gauge cells, whose model code is not set.
    CellCodes.clear();
    for (int r = 0; r < int(out.Rows.size()); ++r) {
        const TResultRow& row = out.Rows[std::size_t(r)];
        QList<int> codes;
        for (int c = 0; c < int(row.Cells.size()); ++c) {
            const TResultCell& cell = row.Cells[std::size_t(c)];
            codes << cell.Code;
            if (c == 0)
                continue;
            if (IsGaugeCell(out, r, c)) {
                // The gauge shows the value and its band.
                SetCellText(r, c, QString());
                continue;
            }
            // A plain value in place of an earlier gauge ("NormIndex" now 0).
            RemoveCellWidget(ResultTable, ResultModel->index(r, c));
            SetCellText(r, c, cell.Text);
            SetCellCode(r, c, cell.Code);
        }
        CellCodes << codes;
    }
    // Gauges are placed after the loop, once their cells' texts have been cleared.
    for (const TAbsorptionGauge& gauge : out.Gauges)
        SetGaugeCell(gauge.Row, gauge.Column, gauge.IsPI, gauge.Value);
}

void TResultWin_Measurement::SetGaugeCell(int row, int column, bool isPI, double value)
{
    // A row or column beyond the model gives an invalid index, and the call is ignored.
    const QModelIndex index = ResultModel->index(row, column);
    if (!index.isValid())
        return;
    // The earlier gauge goes at once, not only when the event loop gets to it.
    RemoveCellWidget(ResultTable, index);
    auto* holder = new QWidget();
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(5, 3, 0, 0);
    auto* gauge = new ProgressWidget(holder);
    layout->addWidget(gauge);
    // isPI selects the pair of band limits, Settings.PI or Settings.DAR, and the gauge kind to
    // match.
    const std::array<double, 2>& thresholds = isPI ? Settings.PI : Settings.DAR;
    // While results are being cleared, the gauge shows 0 instead of the stale value.
    gauge->setValue(isPI ? ProgressWidget::KindPi : ProgressWidget::KindDar, ClearingResults ? 0.0 : value,
                    thresholds[0], thresholds[1]);
    // The view takes the holder, which RemoveCellWidget later detaches and deletes.
    ResultTable->setIndexWidget(index, holder);
}
