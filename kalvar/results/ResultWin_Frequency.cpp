/*
 * Builds the frequency-sweep view of the result window: tg and capacitance over a range of
 * frequencies. BuildGroup2 packs the window's settings, results, passport types and temperature
 * reduction into a TGroup2Input, lets BuildGroup2Results turn them into rows, headers and titles,
 * and adds the report part. It then fits the per-channel lines, opens the data tabs and fills the
 * result table. The series table's header is built only while SeriesModel is empty, and CellCodes
 * is finally replaced with the codes meant for the report.
 */
#include "ResultWin_Measurement.h"

#include "FrequencyResults.h"
#include "GridTable/GridTableHeaderView.h"
#include "GridTable/GridTableView.h"
#include "Settings.h"
#include "TempReduction.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "setup/WindingSchemes.h"

#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTabWidget>

namespace {

// Sets a two-level horizontal header, applies each cell's span and text, and gives both levels the
// same height; without a header view nothing beyond the level count is changed.
void ApplyHeader(GridTableView* table, const std::vector<THeaderCell>& cells, int rowHeight)
{
    table->setHeaderLevels(Qt::Horizontal, 2);
    GridTableHeaderView* header = table->headerView(Qt::Horizontal);
    if (!header)
        return;
    for (const THeaderCell& cell : cells) {
        header->setSpan(cell.Row, cell.Column, cell.RowSpan, cell.ColumnSpan);
        header->setCellText(cell.Row, cell.Column, cell.Text);
    }
    for (int r = 0; r < 2; ++r)
        header->setRowHeight(r, rowHeight);
}

} // namespace

void TResultWin_Measurement::BuildGroup2(const std::vector<unsigned>& phases)
{
    TGroup2Input in;
    in.Settings = &Settings;
    in.Results = &Results;
    if (Object)
        in.Types = PassportSide(*Object, Settings.Windings).Types;
    in.Phases = phases;
    in.TgPercent = UserSettings.ShowTgPercent;
    in.HasResults = HoldsResults();
    in.Clearing = ClearingResults;
    in.Comment = IsArchive && Measurement ? Measurement->Comment : QString();
    if (TDevice::IsWindingTest(Settings.TestMode))
        in.WindingCaption = WindingPairCaption(Settings.Scheme);
    // The reduction is read from the temperature inputs as they are at this call, so a later edit
    // of the inputs needs a new build to take effect.
    const TTempReduction reduction = CurrentReduction();
    in.Reduced = ReducesValues(reduction, AdjSettings);
    in.ReducedTo = reduction.Target;
    // The lambda captures this, so BuildGroup2Results may only call it while this window exists;
    // it reduces with the current inputs and, unlike the fit below, ignores ClearingResults.
    in.Reduce = [this](double tg) { return ReduceTemperature(tg); };
    TGroup2Output out;
    BuildGroup2Results(in, out);
    out.Report.AddToReport();

    // Replaces the title that BuildResults set from ResultTitles, so tab 1 and later builds use
    // the group's own capacitance title.
    CapColumnTitle = out.CapColumnTitle;
    FitFrequencyLines(phases);

    tabWidget_Data->show();
    tabWidget_Data->setMinimumHeight(300);
    tabWidget_Data->setMaximumHeight(336);
    tabWidget_Data->setTabVisible(1, true);
    tabWidget_Data->setTabVisible(2, true);
    tabWidget_Data->setTabText(0, out.TgTitle);
    tabWidget_Data->setTabText(1, out.CapColumnTitle);
    label_Data->setText(out.DataLabel);
    label_Data->setWordWrap(true);
    label_Table->show();

    const int rowHeight = 40;
    // The result table is given two header levels here and 40-pixel rows; its rows are created
    // only on the first build (see ShowResultTable).
    ShowResultTable(out.Rows, out.ColumnCount, 2, out.Header, out.SectionWidth, rowHeight);

    // Only on a fresh series table: ShowResultReport empties SeriesModel before rebuilding, so
    // that the hidden placeholder row and the header are made again.
    if (SeriesModel->rowCount() == 0) {
        AddSeriesHeaderRow(out.SeriesColumnCount);
        ApplyHeader(SeriesTable, out.SeriesHeader, rowHeight);
        if (GridTableHeaderView* header = SeriesTable->headerView(Qt::Horizontal))
            header->setSectionResizeMode(QHeaderView::Stretch);
        for (int r = 0; r < SeriesModel->rowCount(); ++r)
            SeriesTable->setRowHeight(r, rowHeight);
    }

    // A pass is coloured on the screen only.
    CellCodes.clear();
    // ShowResultTable has just filled CellCodes from the screen cells; the report takes the
    // group's own codes instead, one list per row.
    for (const std::vector<int>& codes : out.ReportCodes)
        CellCodes << QList<int>(codes.begin(), codes.end());
}

void TResultWin_Measurement::FitFrequencyLines(const std::vector<unsigned>& phases)
{
    // While results are being cleared, every point is fitted as tg 0 reduced, so the lines come
    // from zeroed values.
    const TFrequencyLines lines = FitChannelLines(Results, phases, [this](double tg) {
        return ReduceTemperature(ClearingResults ? 0.0 : tg);
    });
    MeanK1 = lines.MeanK1;
    MeanK2 = lines.MeanK2;
    // Exactly three channel slots are filled; a slot with no fitted line (e.g. only 2 lines for 3
    // slots) gets K1 and K2 of 0.
    for (std::size_t i = 0; i < 3; ++i) {
        K1[i] = i < lines.Lines.size() ? lines.Lines[i].K1 : 0.0;
        K2[i] = i < lines.Lines.size() ? lines.Lines[i].K2 : 0.0;
    }
}
