/*
 * Shows and reports the results of a free-mode run. FreeKind sorts Settings.TestModeFree into a
 * fixed-frequency bushing test, a frequency sweep, a resistance test or anything else, and
 * BuildResults (also reached through BuildReport) dispatches on that kind. Each pass writes the
 * report header and rows, fills the value table per channel and lays out the series-table header
 * once. BuildCharts then refills both charts and the series cells, and BuildPictures grabs the
 * scheme and both chart views for the report. Axes are kept between passes while the kind stays
 * the same, and the vertical bounds land in static members that every window's ChartLimits reads.
 */
#include "ResultWinFree.h"

#include "Chart.h"
#include "ChartData.h"
#include "Constants.h"
#include "GridTable/GridTableHeaderView.h"
#include "GridTable/GridTableView.h"
#include "ResultVocabulary.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "MeasurementLevel.h"
#include "ReportText.h"
#include "LevelReport.h"

#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScroller>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

// These are static, so ChartLimits in any instance returns the bounds of the last window built.
// They stay at 0..100 until BuildCharts first runs.
double TResultWin_Free::Chart1Min = 0.0;
double TResultWin_Free::Chart1Max = 100.0;
double TResultWin_Free::Chart2Min = 0.0;
double TResultWin_Free::Chart2Max = 100.0;
// Unit and divisor go together: BuildResistance replaces both through PickResistanceUnit and
// divides raw values by the divisor. With the starting pair, a raw 2.5e9 shows as 2.5.
QString TResultWin_Free::ResistanceUnit = UnitGOhm;
double TResultWin_Free::ResistanceDivisor = 1e9;

namespace {

enum TFreeKind { KindOther, KindFixed, KindSweep, KindResistance };

// The tests run in order and the first that fits wins. A mode that is not a bushing test, or a
// bushing test of none of the three sorts, is KindOther.
TFreeKind FreeKind(int testModeFree)
{
    if (TDevice::IsBushingTest(testModeFree) && TDevice::IsFixedFreqTest(testModeFree))
        return KindFixed;
    if (TDevice::IsBushingTest(testModeFree) && TDevice::IsSweepTest(testModeFree))
        return KindSweep;
    if (TDevice::IsBushingTest(testModeFree) && TDevice::IsResistanceTest(testModeFree))
        return KindResistance;
    return KindOther;
}

const QColor& LineColor(unsigned channel)
{
    // The index is clamped to 2, so any channel above 2 takes the last colour.
    static const QColor colors[3] = {QColor(QStringLiteral("orange")), QColor(QStringLiteral("green")),
                                     QColor(QStringLiteral("red"))};
    return colors[std::min(channel, 2u)];
}

const QColor& BarColor(unsigned channel)
{
    static const QColor colors[3] = {QColor(221, 221, 0), QColor(0, 221, 0), QColor(255, 0, 0)};
    return colors[std::min(channel, 2u)];
}

QString ChannelName(unsigned channel)
{
    // Channel indices start at 0 while the name counts from 1, so channel 0 is named Канал 1.
    return QStringLiteral("Канал %1").arg(channel + 1);
}

QValueAxis* MakeValueAxis(const QString& title, const QFont& font)
{
    auto* axis = new QValueAxis();
    axis->setTitleText(title);
    axis->setTitleFont(font);
    axis->setLabelsFont(font);
    return axis;
}

// The values a chart shows, for its vertical range.
struct TChartValues
{
    // Collects every value, whether shown yet or not, so the range computed from it does not shift
    // as points are revealed.
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
};

} // namespace

// ---------------------------------------------------------------- form

// Before the first run there is nothing to save.
TResultWin_Free::TResultWin_Free(QWidget* parent)
    : TResultWin_Measurement(parent, false)
{
    // Reshapes the base measurement window's form, so it relies on the base constructor having
    // built those widgets.
    SetupFreeForm();
}

TResultWin_Free::~TResultWin_Free() = default;

void TResultWin_Free::SetupFreeForm()
{
    setObjectName(QStringLiteral("TResultWin_Free"));
    resize(935, 627);

    // The measurement window's judging table and temperature panel have no
    // place here.
    label_Table->hide();
    frame_Table->hide();
    frame_2->hide();
    groupBox_Temp->hide();
    spacerTabs->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);

    // Starts with one row and four columns. BuildFixed and BuildResistance reset the rows and
    // columns for each run, and SetValueCell adds rows when needed.
    tableWidget_Value = new QTableWidget(1, 4, scrollAreaWidgetContents);
    tableWidget_Value->setObjectName(QStringLiteral("tableWidget_Value"));
    tableWidget_Value->setHorizontalHeaderLabels(
        {tr("Канал"), QStringLiteral("R15, ") + UnitGOhm, QStringLiteral("R60, ") + UnitGOhm,
         QStringLiteral("R600, ") + UnitGOhm});
    tableWidget_Value->verticalHeader()->hide();
    tableWidget_Value->setShowGrid(true);
    tableWidget_Value->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget_Value->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget_Value->setSelectionMode(QAbstractItemView::NoSelection);
    tableWidget_Value->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_Value->setFocusPolicy(Qt::NoFocus);
    tableWidget_Value->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableWidget_Value->horizontalHeader()->setMinimumHeight(40);
    tableWidget_Value->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    QScroller::grabGesture(tableWidget_Value->viewport(), QScroller::LeftMouseButtonGesture);
    verticalLayout_3->insertWidget(1, tableWidget_Value);

    label_Data->setText(QStringLiteral("TextLabel"));
    // tabWidget is an alias of the base's tabWidget_Data. Tab 0 holds the first chart, tab 1 the
    // second, and tab 2 the table page; each build shows or hides tabs 1 and 2 by kind.
    tabWidget = tabWidget_Data;
    tabWidget->setTabText(0, tr("График"));
    tabWidget->setTabText(1, tr("Страница"));
    tabWidget->setTabText(2, tr("Табл."));
    tabWidget->setTabVisible(1, false);
    tabWidget->setCurrentIndex(0);
    label_Status->clear();
    // The charts take the height the tables leave, so that the window fits
    // the screen without scrolling.
    verticalLayout_3->setStretchFactor(tabWidget, 1);
    // The Ignored vertical policy makes the layout hand the tabs whatever height is left, not
    // their size hint, with 240 as the floor.
    tabWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    tabWidget->setMinimumHeight(240);
    // The trailing spacer would take the height the charts should have.
    if (QLayoutItem* last = verticalLayout_3->itemAt(verticalLayout_3->count() - 1))
        if (QSpacerItem* spacer = last->spacerItem())
            spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Each chart view may shrink to 180 but takes any spare room in both directions.
    for (ChartView* view : {ChartViewA, ChartViewB}) {
        view->setMinimumHeight(180);
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

}

// In free mode these overrides leave the conditions and the viewed settings untouched.
void TResultWin_Free::ReadConditions(TMeasurementResultsAddStruct&, bool) const
{
}

void TResultWin_Free::ShowConditions()
{
}

void TResultWin_Free::TakeViewedSettings(const TMeasurementSettingsStruct&)
{
}

bool TResultWin_Free::ShowsDcStatus() const
{
    // Only a bushing resistance run shows the DC status.
    return TDevice::IsBushingTest(Settings.TestModeFree) && TDevice::IsResistanceTest(Settings.TestModeFree);
}

// ---------------------------------------------------------------- cells and charts

void TResultWin_Free::SetValueCell(int row, int column, int decimals, double value)
{
    // Negative indices and columns past the current count are dropped silently. A short resistance
    // run relies on this to lose its R600 value.
    if (column >= tableWidget_Value->columnCount() || row < 0 || column < 0)
        return;
    if (row >= tableWidget_Value->rowCount())
        tableWidget_Value->setRowCount(row + 1);
    // While results are being cleared, every value except the channel number in column 0 becomes
    // 0. A zero prints as "-", so a cleared row reads as its number followed by dashes.
    if (ClearingResults && column > 0)
        value = 0.0;
    auto* item = new QTableWidgetItem(value == 0.0 ? QStringLiteral("-") : FixedText(value, decimals));
    item->setTextAlignment(Qt::AlignCenter);
    item->setFont(font());
    // The raw number is stored under Qt::UserRole beside the formatted text.
    item->setData(Qt::UserRole, value);
    tableWidget_Value->setItem(row, column, item);
}

void TResultWin_Free::ChartLimits(int chart, double& min, double& max) const
{
    // Chart 0 is the first chart; any other number gives the second chart's bounds.
    min = chart == 0 ? Chart1Min : Chart2Min;
    max = chart == 0 ? Chart1Max : Chart2Max;
}

void TResultWin_Free::FixValueTableHeight()
{
    const QHeaderView* header = tableWidget_Value->horizontalHeader();
    // The header may not be laid out yet, so the largest of its height, size hint and minimum is
    // used. For example, a 40 header, three 30 rows and a 1-pixel frame give 40 + 90 + 2 = 132.
    int height = std::max({header->height(), header->sizeHint().height(), header->minimumHeight()});
    for (int r = 0; r < tableWidget_Value->rowCount(); ++r)
        height += tableWidget_Value->rowHeight(r);
    height += 2 * tableWidget_Value->frameWidth();
    // With scroll bars off, a fixed height shows every row without scrolling and leaves the rest
    // of the height to the stretched tab widget.
    tableWidget_Value->setFixedHeight(height);
}

QString TResultWin_Free::FrequencyText() const
{
    // A fixed-frequency run prints its centre frequency and step. Otherwise a frequency table,
    // when present, gives its first and last entries, and without one the start, stop and step are
    // printed.
    const int kind = FreeKind(Settings.TestModeFree);
    if (kind == KindFixed)
        return FixedText(Settings.StartFreq, 1) + QStringLiteral(" ± ") + FixedText(Settings.StepFreq, 1)
            + QStringLiteral(" Гц");
    // The last index is clamped to FreqTableSize, so a length of 12 in a table of 10 reads entry
    // 9.
    if (Settings.FreqTableLen > 0)
        return FixedText(Settings.FreqTable[0], 1) + QStringLiteral(" ÷ ")
            + FixedText(Settings.FreqTable[std::size_t(std::min(Settings.FreqTableLen, FreqTableSize) - 1)], 1)
            + QStringLiteral(" Гц");
    return FixedText(Settings.StartFreq, 1) + QStringLiteral(" ÷ ") + FixedText(Settings.StopFreq, 1)
        + QStringLiteral(" Гц, шаг ") + FixedText(Settings.StepFreq, 1) + QStringLiteral(" Гц");
}

// ---------------------------------------------------------------- building

void TResultWin_Free::BuildReport()
{
    // The report and the window are built in the same pass.
    BuildResults();
}

void TResultWin_Free::BuildResults()
{
    // Only channels whose Settings.Phase flag is set take part, in order 0..2. Their count sizes
    // the tables and picks the stand picture.
    std::vector<unsigned> channels;
    for (unsigned c = 0; c < 3; ++c)
        if (Settings.Phase[c])
            channels.push_back(c);
    ReportHeader(Object, Test, &Additions, true, IsReportSection);
    ReportData.clear();

    const int kind = FreeKind(Settings.TestModeFree);
    // The measurement's comment goes only into reports of archived measurements.
    const QString comment = IsArchive && Measurement ? Measurement->Comment : QString();
    if (kind == KindFixed || kind == KindSweep)
        AddReportRow(tr("Частота испытательного напряжения:"), FrequencyText());
    if (!comment.isEmpty())
        AddReportRow(tr("Примечание к измерению:"), ReportEscape(comment));
    EndReportTable();
    AddReportSpace();
    AddReportPicture(tr("2. Схема измерений"), QStringLiteral("scheme.png"));
    AddReportHeading(kind == KindFixed ? tr("3. Результаты проведения измерений")
                                       : tr("3. Графики измеренных параметров"));
    AddReportSpace();

    // Any other kind hides the value table and adds no result rows of its own.
    if (kind == KindFixed)
        BuildFixed(channels, FrequencyText());
    else if (kind == KindSweep)
        BuildSweep(channels);
    else if (kind == KindResistance)
        BuildResistance(channels);
    else
        tableWidget_Value->hide();

    // The height is fixed only after the build has set the table's rows.
    FixValueTableHeight();
    // BuildCharts also fills the series cells, so the series model is complete only after it. The
    // pictures come last so the grabs show the charts just built.
    BuildCharts(channels, kind);
    AddReportModel(SeriesModel);
    BuildPictures(int(channels.size()));
}

void TResultWin_Free::BuildFixed(const std::vector<unsigned>& channels, const QString& frequency)
{
    const bool percent = UserSettings.ShowTgPercent;
    const QString tgTitle = TgColumnTitle();
    label_Data->setText(tr("Результаты проведения измерений на частоте ") + frequency);
    tableWidget_Value->show();
    tableWidget_Value->clear();
    tableWidget_Value->setColumnCount(4);
    // One row per active channel, with column 0 holding the channel number counted from 1.
    tableWidget_Value->setRowCount(int(channels.size()));
    tableWidget_Value->setHorizontalHeaderLabels({tr("Канал"), tr("I, мкА"), tgTitle, tr("C, пФ")});
    tabWidget->setTabVisible(1, true);
    tabWidget->setTabVisible(2, false);
    tabWidget->setTabText(0, tgTitle);
    tabWidget->setTabText(1, tr("C, пФ"));

    int row = 0;
    for (unsigned c : channels) {
        const auto& channel = Results.Channel[c];
        SetValueCell(row, 0, 0, c + 1);
        SetValueCell(row, 1, 3, channel[TMeasurementResultsStruct::RecCurrent].Val);
        // With the percent setting, the tangent is multiplied by 100 before ShownTg and TgDecimals
        // format it.
        const double tg = channel[TMeasurementResultsStruct::RecTg].Val * (percent ? 100.0 : 1.0);
        SetValueCell(row, 2, TgDecimals(percent), ShownTg(tg, percent));
        SetValueCell(row, 3, 2, channel[TMeasurementResultsStruct::RecCapacitance].Val);
        ++row;
    }

    AddReportPicture(tr("3.1 График тангенса ") + tgTitle, QStringLiteral("chart1.png"));
    AddReportPicture(tr("3.2 График емкости C, пФ"), QStringLiteral("chart0.png"));
    BeginReportTable(ReportTable, tr("4. Результаты проведения измерений"));
    AddReportHeader(ReportTable, {tr("Канал"), tr("I, мкА"), tgTitle, tr("C, пФ")}, {1, 1, 1, 1});
    // Report rows copy the texts of the window table, so zeros and cleared values print as "-"
    // there too. The last row is flagged for AddReportList.
    for (int r = 0; r < tableWidget_Value->rowCount(); ++r) {
        QStringList texts;
        for (int col = 0; col < 4; ++col) {
            const QTableWidgetItem* item = tableWidget_Value->item(r, col);
            texts << (item ? item->text() : QString());
        }
        AddReportList(ReportTable, texts, r == tableWidget_Value->rowCount() - 1);
    }
    ReportText += ReportTable;
}

void TResultWin_Free::BuildSweep(const std::vector<unsigned>& channels)
{
    const QString tgTitle = TgColumnTitle();
    label_Data->setText(tr("Результаты измерения"));
    tableWidget_Value->hide();
    tabWidget->setTabVisible(1, true);
    tabWidget->setTabVisible(2, true);
    tabWidget->setTabText(0, tgTitle);
    tabWidget->setTabText(1, tr("C, пФ"));

    // F and U take one pair of columns and each channel another pair, so 2 channels give 6
    // columns.
    const int columns = (int(channels.size()) + 1) * 2;
    // The two-level header is built only while the series model is empty, so later passes of the
    // same run keep it and its spans. Channel k (counted from 1) has its tangent in column 2k and
    // its capacitance in 2k + 1, where BuildCharts writes them.
    if (SeriesModel->rowCount() == 0) {
        SeriesModel->setColumnCount(columns);
        AddSeriesHeaderRow(columns);
        SeriesTable->setHeaderLevels(Qt::Horizontal, 2);
        if (GridTableHeaderView* header = SeriesTable->headerView(Qt::Horizontal)) {
            // F and U span both header rows, and each channel name spans its two columns in the
            // top row.
            header->setSpan(0, 0, 2, 1);
            header->setCellText(0, 0, tr("F, Гц"));
            header->setSpan(0, 1, 2, 1);
            header->setCellText(0, 1, tr("U, В"));
            int k = 1;
            for (unsigned c : channels) {
                header->setSpan(0, 2 * k, 1, 2);
                header->setCellText(0, 2 * k, ChannelName(c));
                header->setCellText(1, 2 * k, tgTitle);
                header->setCellText(1, 2 * k + 1, tr("C, пФ"));
                ++k;
            }
            header->setRowHeight(0, 40);
            header->setRowHeight(1, 40);
            header->setSectionResizeMode(QHeaderView::Stretch);
        }
        for (int r = 0; r < 3; ++r)
            SeriesTable->setRowHeight(r, 40);
    }

    AddReportPicture(tr("3.1 Зависимость ") + tgTitle + tr(" от частоты"), QStringLiteral("chart1.png"));
    AddReportPicture(tr("3.2 Зависимость емкости от частоты"), QStringLiteral("chart0.png"));
    AddReportDataMarker();
    BeginReportTable(ReportData, tr("3.3 Табличные данные зависимости тангенса и емкости от частоты"));
    // The report header mirrors the window's: the top row has one cell each for F and U and a
    // two-wide cell per channel, and the second row is blank under F and U.
    QStringList first {tr("F, Гц"), tr("U, В")};
    QList<int> firstSpans {1, 1};
    QStringList second {QString(), QString()};
    for (unsigned c : channels) {
        first << ChannelName(c);
        firstSpans << 2;
        second << tgTitle << tr("C, пФ");
    }
    AddReportHeader(ReportData, first, firstSpans);
    AddReportHeader(ReportData, second, QList<int>(second.size(), 1));
}

void TResultWin_Free::BuildResistance(const std::vector<unsigned>& channels)
{
    // Only the ttR600 mode gets the fourth column, R600.
    const bool longRun = Settings.TestModeFree == TDevice::ttR600;
    const int columns = longRun ? 4 : 3;
    double largest = 0.0;
    double smallest = 0.0;
    // Here Results.Channel is indexed by record and Val4 by channel; record rec fills column rec +
    // 1, under R15, R60 and R600.
    for (unsigned c : channels)
        for (int rec = 0; rec < 3; ++rec) {
            const double r =
                Results.Channel[std::size_t(rec)][TMeasurementResultsStruct::RecResistance].Val4[std::size_t(c)];
            largest = std::max(largest, r);
            // The smallest value shown keeps three digits.
            if (r > 0.0 && rec < columns - 1 && (smallest == 0.0 || r < smallest))
                smallest = r;
        }
    // PickResistanceUnit may replace ResistanceUnit and ResistanceDivisor. The titles below, every
    // cell and the chart all use the new pair.
    PickResistanceUnit(largest, ResistanceUnit, ResistanceDivisor, smallest);

    label_Data->setText(tr("Результаты измерения сопротивления"));
    const QStringList titles {tr("Канал"), QStringLiteral("R15, ") + ResistanceUnit,
                              QStringLiteral("R60, ") + ResistanceUnit, QStringLiteral("R600, ") + ResistanceUnit};
    tableWidget_Value->show();
    tableWidget_Value->clear();
    tableWidget_Value->setColumnCount(columns);
    tableWidget_Value->setRowCount(int(channels.size()));
    tableWidget_Value->setHorizontalHeaderLabels(titles.mid(0, columns));
    tabWidget->setTabVisible(1, false);
    tabWidget->setTabVisible(2, true);
    tabWidget->setTabText(0, tr("График"));

    int row = 0;
    for (unsigned c : channels) {
        SetValueCell(row, 0, 0, c + 1);
        for (int rec = 0; rec < 3; ++rec) {
            const double r =
                Results.Channel[std::size_t(rec)][TMeasurementResultsStruct::RecResistance].Val4[std::size_t(c)]
                / ResistanceDivisor;
            // With only 3 columns, SetValueCell drops the R600 value meant for column 3.
            SetValueCell(row, rec + 1, ResistanceValueDecimals(r), r);
        }
        ++row;
    }

    const QString unitTitle = QStringLiteral("R, ") + ResistanceUnit;
    // One time column plus one column per channel.
    const int seriesColumns = int(channels.size()) + 1;
    // Built once, as for the sweep; here only the time cell spans both header rows.
    if (SeriesModel->rowCount() == 0) {
        SeriesModel->setColumnCount(seriesColumns);
        AddSeriesHeaderRow(seriesColumns);
        SeriesTable->setHeaderLevels(Qt::Horizontal, 2);
        if (GridTableHeaderView* header = SeriesTable->headerView(Qt::Horizontal)) {
            header->setSpan(0, 0, 2, 1);
            header->setCellText(0, 0, tr("Время, сек."));
            int k = 1;
            for (unsigned c : channels) {
                header->setCellText(0, k, ChannelName(c));
                header->setCellText(1, k, unitTitle);
                ++k;
            }
            header->setRowHeight(0, 40);
            header->setRowHeight(1, 40);
            header->setSectionResizeMode(QHeaderView::Stretch);
        }
        for (int r = 0; r < 3; ++r)
            SeriesTable->setRowHeight(r, 40);
    }

    AddReportPicture(tr("3.1 Зависимость сопротивления от времени"), QStringLiteral("chart1.png"));
    AddReportDataMarker();
    BeginReportTable(ReportTable, tr("4. Результаты проведения измерений"));
    AddReportHeader(ReportTable, titles.mid(0, columns), QList<int>(columns, 1));
    for (int r = 0; r < tableWidget_Value->rowCount(); ++r) {
        QStringList texts;
        for (int col = 0; col < columns; ++col) {
            const QTableWidgetItem* item = tableWidget_Value->item(r, col);
            texts << (item ? item->text() : QString());
        }
        AddReportList(ReportTable, texts, r == tableWidget_Value->rowCount() - 1);
    }
    ReportText += ReportTable;
    BeginReportTable(ReportData, tr("3.2 Табличные данные зависимости сопротивления от времени"));
    QStringList first {tr("Время, сек.")};
    QStringList second {QString()};
    for (unsigned c : channels) {
        first << ChannelName(c);
        second << unitTitle;
    }
    AddReportHeader(ReportData, first, QList<int>(first.size(), 1));
    AddReportHeader(ReportData, second, QList<int>(second.size(), 1));
}

// Refills the series of both charts for the kind, writes the series-table cells as points are
// added, sets every axis range and stores the vertical bounds in the static chart limits.
void TResultWin_Free::BuildCharts(const std::vector<unsigned>& channels, int kind)
{
    const bool percent = UserSettings.ShowTgPercent;
    const QFont windowFont = font();
    const QString tgTitle = TgColumnTitle();
    // The axes are made once per kind and kept: a chart that loses and
    // regains its axes every second keeps painting the old ones.
    if (AxesKind != kind) {
        ChartA->setFont(windowFont);
        ChartB->setFont(windowFont);
        ClearChart(ChartA);
        ClearChart(ChartB);
        ChartA->setLocalizeNumbers(true);
        ChartB->setLocalizeNumbers(true);
        AxisY1 = MakeValueAxis(QString(), windowFont);
        AxisY2 = MakeValueAxis(tr("C, пФ"), windowFont);
        ChartA->addAxis(AxisY1, Qt::AlignLeft);
        ChartB->addAxis(AxisY2, Qt::AlignLeft);
        // The axis pointers the kind does not use are set to null, and the code below tests x1 and
        // the category axes for that.
        AxisX1 = AxisX2 = nullptr;
        Cat1 = Cat2 = nullptr;
        // A fixed-frequency run gets category axes under both charts; the other kinds get value
        // axes.
        if (kind == KindFixed) {
            Cat1 = new QBarCategoryAxis();
            Cat2 = new QBarCategoryAxis();
            for (QBarCategoryAxis* cat : {Cat1, Cat2}) {
                cat->setTitleFont(windowFont);
                cat->setLabelsFont(windowFont);
            }
            ChartA->addAxis(Cat1, Qt::AlignBottom);
            ChartB->addAxis(Cat2, Qt::AlignBottom);
        } else {
            AxisX1 = MakeValueAxis(QString(), windowFont);
            AxisX2 = MakeValueAxis(tr("Частота, Гц"), windowFont);
            ChartA->addAxis(AxisX1, Qt::AlignBottom);
            ChartB->addAxis(AxisX2, Qt::AlignBottom);
        }
        AxesKind = kind;
    } else {
        // When the kind is unchanged, only the series and the categories are removed and the axes
        // stay.
        ChartA->removeAllSeries();
        ChartB->removeAllSeries();
        if (Cat1)
            Cat1->clear();
        if (Cat2)
            Cat2->clear();
    }
    QValueAxis* y1 = AxisY1;
    QValueAxis* y2 = AxisY2;
    QValueAxis* x1 = AxisX1;
    QValueAxis* x2 = AxisX2;
    QBarCategoryAxis* cat1 = Cat1;
    QBarCategoryAxis* cat2 = Cat2;
    // Titles are set on every pass because the resistance unit can change between passes.
    y1->setTitleText(kind == KindResistance ? QStringLiteral("R, ") + ResistanceUnit : tgTitle);
    y2->setTitleText(tr("C, пФ"));
    if (x1)
        x1->setTitleText(kind == KindResistance ? tr("Время, сек.") : tr("Частота, Гц"));

    // Under emulation the points come out with the simulated run.
    const TChartReveal reveal {AppConfig.EmulateHardware != 0, ProgressTotal, ProgressTimeLeft};

    // The first and second chart's values feed their vertical ranges below.
    TChartValues values1;
    TChartValues values2;

    if (kind == KindFixed) {
        const int tgDecimals = percent ? 3 : 5;
        auto* bars1 = new QStackedBarSeries();
        auto* bars2 = new QStackedBarSeries();
        QStringList categories;
        for (unsigned c : channels)
            categories << ChannelName(c);
        int position = 0;
        for (unsigned c : channels) {
            const auto& channel = Results.Channel[c];
            const double tg = ShownTg(channel[TMeasurementResultsStruct::RecTg].Val * (percent ? 100.0 : 1.0),
                                      percent);
            const double cap = ShownValue(channel[TMeasurementResultsStruct::RecCapacitance].Val, 2);
            auto* set1 = new QBarSet(ChannelName(c));
            auto* set2 = new QBarSet(ChannelName(c));
            for (QBarSet* set : {set1, set2}) {
                set->setColor(BarColor(c));
                set->setLabelColor(Qt::black);
                set->setLabelFont(windowFont);
            }
            // Each channel's bar stands in its own category.
            for (int i = 0; i < int(channels.size()); ++i) {
                // With channels 0 and 2, the first set is [tg, 0] and the second [0, tg], so the
                // stacked bars never pile on one another.
                set1->append(i == position ? tg : 0.0);
                set2->append(i == position ? cap : 0.0);
            }
            bars1->append(set1);
            bars2->append(set2);
            values1.add(tg);
            values2.add(cap);
            ++position;
        }
        for (QStackedBarSeries* bars : {bars1, bars2}) {
            bars->setBarWidth(0.2);
            bars->setLabelsVisible(true);
            bars->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
        }
        bars1->setLabelsPrecision(tgDecimals + 2);
        bars2->setLabelsPrecision(8);
        cat1->append(categories);
        cat2->append(categories);
        ChartA->addSeries(bars1);
        ChartB->addSeries(bars2);
        bars1->attachAxis(cat1);
        bars1->attachAxis(y1);
        bars2->attachAxis(cat2);
        bars2->attachAxis(y2);
        y1->setLabelFormat(percent ? QStringLiteral("%.3f") : QStringLiteral("%.5f"));
        y2->setLabelFormat(QStringLiteral("%.2f"));
    } else if (kind == KindSweep) {
        const int tgDecimals = percent ? 3 : 5;
        double lowF = 0.0;
        double highF = 0.0;
        bool anyF = false;
        // Tracks the lowest and highest frequency seen; the first call sets both.
        auto addF = [&](double f) {
            lowF = anyF ? std::min(lowF, f) : f;
            highF = anyF ? std::max(highF, f) : f;
            anyF = true;
        };
        int k = 1;
        for (unsigned c : channels) {
            const auto& channel = Results.Channel[c];
            // Before the board has sent its frequencies the planned ones
            // stand in; the planned list never goes into the results.
            if (!(channel[TMeasurementResultsStruct::RecFrequency].ValArr[0] > 0.0)) {
                const std::vector<double> planned = PlannedFrequencies(Settings);
                if (!planned.empty()) {
                    // Without a frequency table, the start frequency opens the range and the last
                    // planned frequency closes it.
                    if (Settings.FreqTableLen == 0)
                        addF(Settings.StartFreq);
                    addF(planned.back());
                }
            }

            auto* tgSeries = new QLineSeries();
            auto* capSeries = new QLineSeries();
            for (QLineSeries* series : {tgSeries, capSeries}) {
                series->setName(ChannelName(c));
                series->setPen(QPen(QBrush(LineColor(c)), 2));
                series->setPointLabelsFont(windowFont);
                series->setPointLabelsClipping(false);
            }
            bool anyValue = false;
            // row advances for every point, shown or not, so each point keeps its series-table row
            // as points are revealed.
            int row = 0;
            const double scale = percent ? 100.0 : 1.0;
            const std::vector<TSweepPoint> points = SweepPoints(
                Results, c, Settings, [scale](double tg) { return tg * scale; }, ClearingResults, reveal);
            for (const TSweepPoint& p : points) {
                addF(p.Frequency);
                values1.add(p.Tg);
                values2.add(p.Cap);
                // A channel whose points are all zero is hidden from both charts.
                anyValue = anyValue || p.Tg != 0.0 || p.Cap != 0.0;
                if (p.Shown) {
                    tgSeries->append(p.Frequency, p.Tg);
                    capSeries->append(p.Frequency, p.Cap);
                    const int last = tgSeries->count() - 1;
                    tgSeries->setPointConfiguration(
                        last, {{QXYSeries::PointConfiguration::Color, QColor(Qt::blue)},
                               {QXYSeries::PointConfiguration::Size, 5},
                               {QXYSeries::PointConfiguration::LabelVisibility, false}});
                    capSeries->setPointConfiguration(
                        last, {{QXYSeries::PointConfiguration::Color, QColor(Qt::blue)},
                               {QXYSeries::PointConfiguration::Size, 5},
                               {QXYSeries::PointConfiguration::LabelVisibility, false}});
                    // Only shown points with a value or a voltage reach the series table, in
                    // columns 2k and 2k + 1 of channel k.
                    if (p.Cap != 0.0 || p.Tg != 0.0 || p.Voltage > 0.0) {
                        SetSeriesCell(row, 0, 1, p.Frequency);
                        SetSeriesCell(row, 1, 1, p.Voltage);
                        SetSeriesCell(row, 2 * k, tgDecimals, ShownTg(p.Tg, percent));
                        SetSeriesCell(row, 2 * k + 1, 2, p.Cap);
                    }
                }
                ++row;
            }
            ChartA->addSeries(tgSeries);
            ChartB->addSeries(capSeries);
            tgSeries->attachAxis(x1);
            tgSeries->attachAxis(y1);
            capSeries->attachAxis(x2);
            capSeries->attachAxis(y2);
            tgSeries->setVisible(anyValue);
            capSeries->setVisible(anyValue);
            ++k;
        }
        for (QValueAxis* x : {x1, x2}) {
            x->setLabelFormat(QStringLiteral("%.0f"));
            // The upper bound sits 1 Hz above the highest frequency, and with no frequency at all
            // the axis runs 0..100. For example, 20..1000 Hz becomes 20..1001 before nice numbers.
            x->setRange(anyF ? lowF : 0.0, anyF ? highF + 1.0 : 100.0);
        }
        y1->setLabelFormat(percent ? QStringLiteral("%.3f") : QStringLiteral("%.5f"));
        y2->setLabelFormat(QStringLiteral("%.1f"));
    } else if (kind == KindResistance) {
        const bool longRun = Settings.TestModeFree == TDevice::ttR600;
        // The time axis covers 60 s, or 600 s in the long run.
        const int xMax = longRun ? 600 : 60;
        int k = 1;
        for (unsigned c : channels) {
            const TResultValue& res = Results.Channel[c][TMeasurementResultsStruct::RecResistance];
            auto* series = new QLineSeries();
            series->setName(ChannelName(c));
            series->setPen(QPen(QBrush(LineColor(c)), 2));
            series->setPointLabelsFont(windowFont);
            for (const TResistancePoint& p : ResistanceCurve(res, ResistanceDivisor, longRun, ClearingResults, reveal)) {
                values1.add(p.Value);
                if (!p.Shown)
                    continue;
                series->append(p.Second, p.Value);
                if (p.Marked)
                    series->setPointConfiguration(
                        series->count() - 1,
                        {{QXYSeries::PointConfiguration::Color, QColor(Qt::blue)},
                         {QXYSeries::PointConfiguration::Size, 5},
                         {QXYSeries::PointConfiguration::LabelVisibility, false}});
                // Seconds start at 1, so second 1 fills row 0. Column 0 holds the time and column
                // k the channel, as in BuildResistance's header.
                SetSeriesCell(p.Second - 1, 0, 0, p.Second);
                SetSeriesCell(p.Second - 1, k, ResistanceValueDecimals(p.Value), p.Value);
            }
            ChartA->addSeries(series);
            series->attachAxis(x1);
            series->attachAxis(y1);
            ++k;
        }
        x1->setLabelFormat(QStringLiteral("%.0f"));
        x1->setRange(0, xMax);
        y1->setLabelFormat(QStringLiteral("%.3f"));
    }

    double low1 = 0.0;
    double high1 = 100.0;
    double low2 = 0.0;
    double high2 = 100.0;
    // ChartValueRange may replace the 0..100 defaults, using the values collected.
    ChartValueRange(values1.values, low1, high1);
    ChartValueRange(values2.values, low2, high2);
    if (kind == KindFixed) {
        // Bars are read from their foot.
        low1 = std::min(low1, 0.0);
        low2 = std::min(low2, 0.0);
    }
    y1->setRange(low1, high1);
    y1->setTickCount(7);
    // After setting seven ticks, applyNiceNumbers rounds the bounds, and the rounded bounds are
    // what is stored below.
    y1->applyNiceNumbers();
    y2->setRange(low2, high2);
    y2->setTickCount(7);
    y2->applyNiceNumbers();
    for (QValueAxis* x : {x1, x2}) {
        // An axis without a range (the unused one of the resistance chart)
        // would get NaN bounds from the nice numbers.
        if (!x || !(x->max() > x->min()))
            continue;
        x->setTickCount(10);
        x->applyNiceNumbers();
    }
    // Stored in the static members that ChartLimits reads.
    Chart1Min = y1->min();
    Chart1Max = y1->max();
    Chart2Min = y2->min();
    Chart2Max = y2->max();
}

void TResultWin_Free::BuildPictures(int channelCount)
{
    ReportPictures.clear();
    QImage scheme;
    // Without a scheme file, or if it fails to load, the image stays null, and a null pixmap still
    // takes the first place in the list.
    const QString path = SchemeFileName(Settings.Scheme);
    if (!path.isEmpty() && scheme.load(path)) {
        // On a stand, one stand picture for two or more channels, or another for fewer, is painted
        // over the scheme from its top-left corner.
        if (AppConfig.IsStand) {
            const QImage stand(channelCount >= 2 ? QStringLiteral(":/schemes/stand1.png")
                                                 : QStringLiteral(":/schemes/stand3.png"));
            // Converted to ARGB32 first, since QPainter cannot paint on every image format, such
            // as indexed ones.
            scheme = scheme.convertToFormat(QImage::Format_ARGB32);
            QPainter painter(&scheme);
            painter.drawImage(0, 0, stand);
        }
        // Fits within 600 by 300 keeping the aspect ratio, so a 1200 by 400 scheme becomes 600 by
        // 200.
        scheme = scheme.scaled(600, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // The pictures keep a fixed order: the scheme, then the second chart view, then the first.
    ReportPictures << QPixmap::fromImage(scheme) << ReportChartPicture(ChartViewB) << ReportChartPicture(ChartViewA);
}
