/*
 * Drives the common part of the measurement result window: turning its settings and results into
 * the result and series tables, the charts, the report text and the report pictures. BuildReport
 * is the entry point: it writes the report header with the current temperature inputs, dispatches
 * to the group builder chosen by MethodGroup, draws the charts for groups 2 and 3 and collects the
 * pictures. ShowResultTable creates the table rows once and then only rewrites texts, colours and
 * CellCodes. The cell writers skip cells that do not exist. The file also installs the database
 * hooks that open the result windows as dialogs in a host frame.
 */
#include "ResultWin_Measurement.h"

#include "Chart.h"
#include "Constants.h"
#include "GridTable/GridTableHeaderView.h"
#include "GridTable/GridTableView.h"
#include "Judging.h"
#include "ResultVocabulary.h"
#include "ResultWinFree.h"
#include "SaveMeasurementParamsWin.h"
#include "Settings.h"
#include "TempReduction.h"
#include "TemplateWin.h"
#include "DatabaseScreens.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "ReportText.h"
#include "LevelReport.h"
#include "reports/ReportWin.h"
#include "MessageBoxes.h"
#include "setup/WindingSchemes.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// These statics are shared by every window of this class; RefreshIntervalMs starts at one second.
int TResultWin_Measurement::ProgressTotal = 0;
int TResultWin_Measurement::ProgressTimeLeft = 0;
bool TResultWin_Measurement::ClearingResults = false;
QString TResultWin_Measurement::ResistanceUnit = UnitGOhm;
double TResultWin_Measurement::ResistanceDivisor = 1e9;
double TResultWin_Measurement::Chart1Min = 0.0;
double TResultWin_Measurement::Chart1Max = 100.0;
double TResultWin_Measurement::Chart2Min = 0.0;
double TResultWin_Measurement::Chart2Max = 100.0;
int TResultWin_Measurement::RefreshIntervalMs = 1000;

namespace {

// The new item has no owner until it is put into a model with appendRow.
QStandardItem* CenteredItem(const QString& text = QString())
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

// Only the norm fields listed are copied; every other field of to keeps its value.
void CopyNormFields(const TMeasurementSettingsStruct& from, TMeasurementSettingsStruct& to)
{
    to.BaseTgH = from.BaseTgH;
    to.BaseTgM = from.BaseTgM;
    to.BaseTgL = from.BaseTgL;
    to.BaseCapH = from.BaseCapH;
    to.BaseCapM = from.BaseCapM;
    to.BaseCapL = from.BaseCapL;
    to.DAR = from.DAR;
    to.PI = from.PI;
    to.RIsol = from.RIsol;
    to.DK2 = from.DK2;
    to.NormIndex = from.NormIndex;
}
// ---------------------------------------------------------------- building

std::vector<unsigned> TResultWin_Measurement::ShownPhases() const
{
    // Channels 0 to 2 in order whose Phase flag is set; e.g. flags {true, false, true} give {0,
    // 2}, and no set flag gives an empty list.
    std::vector<unsigned> phases;
    for (unsigned c = 0; c < 3; ++c)
        if (Settings.Phase[c])
            phases.push_back(c);
    return phases;
}

void TResultWin_Measurement::BuildReport()
{
    const std::vector<unsigned> phases = ShownPhases();
    UpdateDependencyList();
    // The header states the temperatures that the values are reduced with:
    // those of the inputs, as they are now.
    Additions.Add_TempAir = doubleSpinBox_TempEnv->value();
    Additions.Add_TempObj = doubleSpinBox_TempObj->value();
    Additions.Add_TempRef = doubleSpinBox_TempPriv->value();
    Additions.IsTempCorrect = groupBox_Temp->isChecked();
    // The header is written before the results so that the report text begins with it.
    ReportHeader(Object, Test, &Additions, false, IsReportSection);
    const int group = MethodGroup(Settings.TestMode);
    BuildResults(phases, group);
    if (group == 2 || group == 3)
        DrawCharts(phases, group);
    // The series model is added for every group, also when no group-2 build filled it.
    AddReportModel(SeriesModel);
    BuildReportPictures();
}

void TResultWin_Measurement::BuildReportPictures()
{
    // Always three pictures, in the order scheme, chart B, chart A, which GrabReportCharts relies
    // on. A scheme with no file name or a failed load stays a null image.
    ReportPictures.clear();
    QImage scheme;
    const QString path = SchemeFileName(Settings.Scheme);
    if (!path.isEmpty() && scheme.load(path)) {
        if (AppConfig.IsStand) {
            const QImage stand(Settings.IsMain ? QStringLiteral(":/schemes/stand1.png")
                                               : QStringLiteral(":/schemes/stand3.png"));
            // Converted to ARGB32 before painting, so that the stand overlay is drawn onto a
            // format QPainter can paint on.
            scheme = scheme.convertToFormat(QImage::Format_ARGB32);
            QPainter painter(&scheme);
            painter.drawImage(0, 0, stand);
        }
        // Fits within 600×300 keeping the aspect ratio; e.g. a 1200×400 scheme becomes 600×200.
        scheme = scheme.scaled(600, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    ReportPictures << QPixmap::fromImage(scheme) << ReportChartPicture(ChartViewB) << ReportChartPicture(ChartViewA);
}

void TResultWin_Measurement::GrabReportCharts()
{
    SetChartWidth(ReportChartWidth);
    // Only a build by BuildReportPictures leaves three pictures; with fewer, nothing is replaced.
    if (ReportPictures.size() >= 3) {
        ReportPictures[1] = ReportChartPicture(ChartViewB);
        ReportPictures[2] = ReportChartPicture(ChartViewA);
    }
}

void TResultWin_Measurement::ShowResultReport()
{
    tabWidget_Data->setCurrentIndex(0);
    // Emptying the series rows makes BuildGroup2 build its series header anew. ResultModel keeps
    // its rows, so only the texts and colours of the result table change.
    SeriesModel->setRowCount(0);
    // The charts are fixed at report width before the build and grabbed again after it, then freed
    // with width 0 once the report is shown.
    SetChartWidth(ReportChartWidth);
    BuildReport();
    GrabReportCharts();
    // The wait message is skipped for group 1, which draws no charts.
    if (MethodGroup(Settings.TestMode) != 1)
        ShowWaitMessage(this, QStringLiteral("Идет создание отчета"));
    ShowReport(true, &ReportPictures);
    SetChartWidth(0);
}
void TResultWin_Measurement::BuildResults(const std::vector<unsigned>& phases, int group)
{
    // A default capacitance title that the group builders may replace. A group other than 1 to 3
    // builds no results.
    const TResultTitles titles = ResultTitles(Settings.TestMode, Settings.IsC2, WindingPairCaption(Settings.Scheme));
    CapColumnTitle = titles.Cap;
    if (group == 1)
        BuildGroup1(phases);
    else if (group == 2)
        BuildGroup2(phases);
    else if (group == 3)
        BuildGroup3(phases);
}

void TResultWin_Measurement::BuildGroup1(const std::vector<unsigned>& phases)
{
    TGroup1Input in;
    in.Settings = &Settings;
    in.Results = &Results;
    if (Object)
        in.Passport = PassportSide(*Object, Settings.Windings);
    in.Phases = phases;
    in.TgPercent = UserSettings.ShowTgPercent;
    in.HasResults = HoldsResults();
    in.Clearing = ClearingResults;
    in.Comment = IsArchive && Measurement ? Measurement->Comment : QString();
    if (TDevice::IsWindingTest(Settings.TestMode))
        in.WindingCaption = WindingPairCaption(Settings.Scheme);
    const TTempReduction reduction = CurrentReduction();
    in.Reduced = ReducesValues(reduction, AdjSettings);
    in.ReducedTo = reduction.Target;
    in.Reduce = [this](double tg) { return ReduceTemperature(tg); };
    TGroup1Output out;
    BuildGroup1Results(in, out);
    out.Report.AddToReport();

    // When the group builder reports it, the window's winding choice is dropped back to 0.
    if (out.WindingsReset)
        Settings.Windings = 0;
    CapColumnTitle = out.CapColumnTitle;
    label_Data->setText(out.DataLabel);
    tabWidget_Data->hide();
    label_Table->hide();
    // With the tabs hidden, the spacer is shrunk to nothing and the layout invalidated, so no
    // empty gap stays where the tabs were.
    spacerTabs->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    verticalLayout_3->invalidate();

    ShowResultTable(out.Rows, out.ColumnCount, 3, out.Header, out.SectionWidth, out.RowHeight);
}

void TResultWin_Measurement::ShowResultTable(const std::vector<TResultRow>& rows, int columnCount, int levels,
                                             const std::vector<THeaderCell>& header, int sectionWidth,
                                             int rowHeight)
{
    // Rows and header are made only while the model is empty; later builds with a different row
    // count keep the old rows.
    if (ResultModel->rowCount() == 0) {
        for (const TResultRow& row : rows) {
            QList<QStandardItem*> items;
            // Each row gets columnCount items; the first takes the first cell's text, and an icon
            // moves it to the left.
            QStandardItem* caption = CenteredItem(row.Cells.empty() ? QString() : row.Cells.front().Text);
            if (!row.Icon.isEmpty()) {
                caption->setIcon(QIcon(row.Icon));
                caption->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            }
            items << caption;
            for (int c = 1; c < columnCount; ++c)
                items << CenteredItem();
            ResultModel->appendRow(items);
        }
        ResultTable->setModel(ResultModel);
        ResultTable->setHeaderLevels(Qt::Horizontal, levels);
        if (GridTableHeaderView* view = ResultTable->headerView(Qt::Horizontal)) {
            for (const THeaderCell& cell : header) {
                view->setSpan(cell.Row, cell.Column, cell.RowSpan, cell.ColumnSpan);
                view->setCellText(cell.Row, cell.Column, cell.Text);
            }
            for (int r = 0; r < levels; ++r)
                view->setRowHeight(r, rowHeight);
            for (int c = 1; c < columnCount; ++c) {
                view->resizeSection(c, sectionWidth);
                view->setSectionResizeMode(c, QHeaderView::Fixed);
            }
            view->setSectionResizeMode(0, QHeaderView::Stretch);
        }
        for (int r = 0; r < ResultModel->rowCount(); ++r)
            ResultTable->setRowHeight(r, rowHeight);
        // Room for every row and header level; e.g. 4 rows, 3 levels and 40-pixel rows give 280
        // pixels.
        ResultTable->setMinimumHeight((ResultModel->rowCount() + levels) * rowHeight);
    }

    // CellCodes holds every cell code of the rows passed in, also for cells the model lacks, whose
    // text and colour are skipped.
    CellCodes.clear();
    for (int r = 0; r < int(rows.size()); ++r) {
        const TResultRow& row = rows[std::size_t(r)];
        QList<int> codes;
        for (int c = 0; c < int(row.Cells.size()); ++c) {
            SetCellText(r, c, row.Cells[std::size_t(c)].Text);
            SetCellCode(r, c, row.Cells[std::size_t(c)].Code);
            codes << row.Cells[std::size_t(c)].Code;
        }
        CellCodes << codes;
    }
}

// ---------------------------------------------------------------- cells

void TResultWin_Measurement::SetCellText(int row, int column, const QString& text)
{
    if (QStandardItem* item = ResultModel->item(row, column))
        item->setText(text);
}

void TResultWin_Measurement::SetCellCode(int row, int column, int code)
{
    // A judgement sets a colour and never clears one.
    const QColor color = ResultCellColor(code);
    // A code with no colour leaves the cell's colour as it was, so an earlier colour stays.
    if (!color.isValid())
        return;
    if (QStandardItem* item = ResultModel->item(row, column))
        item->setForeground(QBrush(color));
}

QString TResultWin_Measurement::ChannelCaption(const TObjectLevel* object, const TMeasurementSettingsStruct& settings,
                                               unsigned channel) const
{
    // Without an object, a default passport side supplies the types for the caption.
    const TPassportSide side = object ? PassportSide(*object, settings.Windings) : TPassportSide();
    return ::ChannelCaption(settings.TestMode, side.Types, channel);
}

// One row per listed channel, with count empty cells after the caption, so each row has count + 1
// columns; only channels 0 to 2 have an icon.
void TResultWin_Measurement::AddResultRows(const std::vector<unsigned>& phases, int count)
{
    static const QString icons[3] = {QStringLiteral(":/images/phase_a.png"), QStringLiteral(":/images/phase_b.png"),
                                     QStringLiteral(":/images/phase_c.png")};
    for (unsigned channel : phases) {
        QList<QStandardItem*> items;
        QStandardItem* caption = CenteredItem(ChannelCaption(Object, Settings, channel));
        if (channel < 3) {
            caption->setIcon(QIcon(icons[channel]));
            caption->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        items << caption;
        for (int c = 0; c < count; ++c)
            items << CenteredItem();
        ResultModel->appendRow(items);
    }
    ResultTable->setModel(ResultModel);
}

// Row 0 is a hidden row of empty cells; series data starts at model row 1.
void TResultWin_Measurement::AddSeriesHeaderRow(int count)
{
    QList<QStandardItem*> items;
    for (int c = 0; c < count; ++c)
        items << CenteredItem();
    SeriesModel->appendRow(items);
    SeriesTable->setModel(SeriesModel);
    SeriesTable->setRowHidden(0, true);
}

void TResultWin_Measurement::SetSeriesCell(int row, int column, int decimals, double value)
{
    // Nothing is written before the placeholder row exists or while there are no results.
    if (SeriesModel->rowCount() < 1 || !HoldsResults())
        return;
    // Data row r is model row r + 1, and at most one row is appended per call. With the
    // placeholder alone, row 0 appends model row 1; a call for row 2 appends only row 1, finds no
    // item at row 3 and writes nothing.
    if (row + 1 >= SeriesModel->rowCount()) {
        QList<QStandardItem*> items;
        for (int c = 0; c < SeriesModel->columnCount(); ++c)
            items << CenteredItem();
        SeriesModel->appendRow(items);
    }
    if (QStandardItem* item = SeriesModel->item(row + 1, column))
        item->setText(ResultValueText(ClearingResults ? 0.0 : value, decimals));
}

// ---------------------------------------------------------------- database hooks

namespace {

// A null test opens nothing and gives false. The frame is destroyed when the function returns;
// true only when the dialog was accepted.
bool RunResultWindow(QWidget* owner, TTestLevel* test)
{
    if (!test)
        return false;
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
    // A free test kind gets the free window; every other kind gets this window. Both are parented
    // to the frame's base widget.
    auto* window = TDevice::IsFreeTest(test->TestMode) ? new TResultWin_Free(frame->widgetBase)
                                                     : new TResultWin_Measurement(frame->widgetBase);
    frame->SetWidget(window);
    window->InitNewMeasurement(test);
    return frame->exec() == QDialog::Accepted;
}

// Like RunResultWindow, but for a stored measurement; free picks the free window, since the caller
// tells the kind.
bool ViewStoredMeasurement(QWidget* owner, TMeasurementLevelBase* measurement, bool free)
{
    if (!measurement)
        return false;
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
    auto* window = free ? new TResultWin_Free(frame->widgetBase) : new TResultWin_Measurement(frame->widgetBase);
    frame->SetWidget(window);
    window->InitArchiveMeasurement(measurement);
    return frame->exec() == QDialog::Accepted;
}

} // namespace

void InstallResultWindows()
{
    // The object argument is not used; the window takes the object from the test.
    DatabaseScreens.RunMeasurement = [](QWidget* owner, TObjectLevel*, TTestLevel* test) {
        return RunResultWindow(owner, test);
    };
    DatabaseScreens.ViewMeasurement = ViewStoredMeasurement;
    DatabaseScreens.EditConditions = RunConditionsPanel;
}
