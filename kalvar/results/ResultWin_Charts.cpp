/*
 * Fills and rescales the measurement window's two charts and its series table from the results.
 * DrawCharts reuses each chart's value axes through ChartAxes and builds one line series per
 * channel index below 3. Group 2 plots tg and capacitance against frequency; the other group plots
 * resistance against seconds. The same points go into the series table through SetSeriesCell, and
 * DrawCharts then stores the rounded vertical ranges in Chart1Min to Chart2Max. ChartLimits hands
 * those stored ranges to the range buttons, which apply them through SetChartRange, so the buttons
 * show what the last DrawCharts left.
 */
#include "ResultWin_Measurement.h"

#include "Chart.h"
#include "Constants.h"
#include "ResultVocabulary.h"
#include "ChartData.h"
#include "Judging.h"
#include "Settings.h"
#include "ObjectLevel.h"
#include "setup/WindingSchemes.h"

#include <QTabWidget>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QAbstractSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

namespace {

// The chart takes ownership of the axis when it is added. The returned pointer is kept for later
// title, format and range changes.
QValueAxis* MakeAxis(QChart* chart, Qt::Alignment alignment, const QString& title, const QFont& font)
{
    auto* axis = new QValueAxis();
    axis->setTitleText(title);
    axis->setTitleFont(font);
    axis->setLabelsFont(font);
    chart->addAxis(axis, alignment);
    return axis;
}

// Draws a 2-pixel line in the channel's colour, with point labels that are not clipped. The blue
// selected colour is what MarkPoint relies on when it selects a point.
QLineSeries* MakeSeries(const QString& name, const QColor& color, const QFont& font)
{
    auto* series = new QLineSeries();
    series->setName(name);
    QPen pen(QBrush(color), 2);
    series->setPen(pen);
    series->setPointLabelsFont(font);
    series->setPointLabelsClipping(false);
    series->setSelectedColor(QColor(Qt::blue));
    return series;
}

// The chart's value axes, made once and kept: a chart that loses and
// regains its axes on every rebuild keeps painting the old ones. Series
// go, titles are cleared.
void ChartAxes(QChart* chart, QValueAxis*& x, QValueAxis*& y)
{
    // Axes are reused only when there is exactly one horizontal and one vertical axis and both are
    // QValueAxis. Any other set, such as none on the first build or after ClearChart, is deleted
    // and replaced with a fresh bottom and left pair.
    const QList<QAbstractAxis*> horizontal = chart->axes(Qt::Horizontal);
    const QList<QAbstractAxis*> vertical = chart->axes(Qt::Vertical);
    x = horizontal.size() == 1 ? qobject_cast<QValueAxis*>(horizontal.front()) : nullptr;
    y = vertical.size() == 1 ? qobject_cast<QValueAxis*>(vertical.front()) : nullptr;
    chart->removeAllSeries();
    chart->legend()->hide();
    if (!x || !y) {
        for (QAbstractAxis* axis : chart->axes()) {
            chart->removeAxis(axis);
            delete axis;
        }
        // Axis labels then use the locale's decimal separator; the new axes take the chart's
        // current font.
        chart->setLocalizeNumbers(true);
        QFont font = chart->font();
        x = MakeAxis(chart, Qt::AlignBottom, QString(), font);
        y = MakeAxis(chart, Qt::AlignLeft, QString(), font);
    }
    x->setTitleText(QString());
    y->setTitleText(QString());
}

// A measured point drawn as a small blue dot.
void MarkPoint(QLineSeries* series, int index)
{
    // Selecting the point makes the blue selected colour apply to it; the configuration then sets
    // its size to 5 and hides its label.
    series->selectPoint(index);
    series->setPointConfiguration(index, {{QXYSeries::PointConfiguration::Color, QColor(Qt::blue)},
                                          {QXYSeries::PointConfiguration::Size, 5},
                                          {QXYSeries::PointConfiguration::LabelVisibility, false}});
}

} // namespace

// phases holds channel indices, and only 0 to 2 are drawn, each in colors[c]. k counts the drawn
// channels, so table columns are packed: phases {0,2} give k = 1 and 2, which puts the sweep in
// columns 2,3 and 4,5, or the resistances in columns 1 and 2.
void TResultWin_Measurement::DrawCharts(const std::vector<unsigned>& phases, int group)
{
    static const QColor colors[3] = {QColor(QStringLiteral("orange")), QColor(QStringLiteral("green")),
                                     QColor(QStringLiteral("red"))};
    const bool percent = UserSettings.ShowTgPercent;
    QValueAxis* yA = nullptr;
    QValueAxis* xA = nullptr;
    QValueAxis* yB = nullptr;
    QValueAxis* xB = nullptr;
    ChartA->setFont(font());
    ChartB->setFont(font());
    ChartAxes(ChartA, xA, yA);
    ChartAxes(ChartB, xB, yB);
    // With no object, side is default-constructed and used only for the series names.
    const TPassportSide side = Object ? PassportSide(*Object, Settings.Windings) : TPassportSide();
    // Under emulation the curve grows with the simulated run.
    const TChartReveal reveal {AppConfig.EmulateHardware != 0, ProgressTotal, ProgressTimeLeft};
    std::vector<double> valuesA;
    std::vector<double> valuesB;

    // Group 2 is the frequency sweep; any other group draws resistance against time.
    if (group == 2) {
        xA->setTitleText(tr("Частота, Гц"));
        xB->setTitleText(tr("Частота, Гц"));
        yA->setTitleText(TgColumnTitle());
        yB->setTitleText(CapColumnTitle);
        double lowX = 0.0;
        double highX = 0.0;
        bool anyX = false;
        // The first call seeds both bounds; later calls widen them.
        auto addX = [&](double f) {
            lowX = anyX ? std::min(lowX, f) : f;
            highX = anyX ? std::max(highX, f) : f;
            anyX = true;
        };
        auto allZero = [](const std::vector<double>& values) {
            return std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; });
        };
        const std::vector<double> planned = PlannedFrequencies(Settings);
        int k = 0;
        for (unsigned c : phases) {
            if (c >= 3)
                continue;
            ++k;
            // The start frequency (when no frequency table is set) and the highest planned
            // frequency enter the x range before any point does. This lets the axis span the
            // planned sweep while points are still arriving.
            if (Settings.FreqTableLen <= 0)
                addX(Settings.StartFreq);
            if (!planned.empty())
                addX(*std::max_element(planned.begin(), planned.end()));

            QLineSeries* tgSeries = MakeSeries(::ChannelCaption(Settings.TestMode, side.Types, c), colors[c], font());
            QLineSeries* capSeries = MakeSeries(QString(), colors[c], font());
            const std::vector<TSweepPoint> points = SweepPoints(
                Results, c, Settings, [this](double tg) { return ReduceTemperature(tg); }, ClearingResults, reveal);
            // r is the point's position in the list and counts hidden points too, so each row
            // stays tied to the same sweep step for every channel.
            int r = 0;
            for (const TSweepPoint& p : points) {
                addX(p.Frequency);
                valuesA.push_back(p.Tg);
                valuesB.push_back(p.Cap);
                if (p.Shown) {
                    tgSeries->append(p.Frequency, p.Tg);
                    capSeries->append(p.Frequency, p.Cap);
                    MarkPoint(tgSeries, tgSeries->count() - 1);
                    MarkPoint(capSeries, capSeries->count() - 1);
                    // A row is written only when the point carries some value, so empty sweep
                    // steps leave their cells as they were.
                    if (p.Cap != 0.0 || p.Tg != 0.0 || p.Voltage > 0.0) {
                        // Columns 0 and 1 hold frequency and voltage and are shared by all
                        // channels. Each channel's tg and capacitance go to columns 2k and 2k+1;
                        // for example, the second drawn channel writes columns 4 and 5.
                        SetSeriesCell(r, 0, 1, p.Frequency);
                        SetSeriesCell(r, 1, 1, p.Voltage);
                        SetSeriesCell(r, 2 * k, TgDecimals(percent), ShownTg(p.Tg, percent));
                        SetSeriesCell(r, 2 * k + 1, 2, p.Cap);
                    }
                }
                ++r;
            }
            ChartA->addSeries(tgSeries);
            ChartB->addSeries(capSeries);
            tgSeries->attachAxis(xA);
            tgSeries->attachAxis(yA);
            capSeries->attachAxis(xB);
            capSeries->attachAxis(yB);
            // valuesA and valuesB gather the values of this channel and the channels drawn before
            // it. A series is hidden while every gathered value is zero.
            tgSeries->setVisible(!allZero(valuesA));
            capSeries->setVisible(!allZero(valuesB));
        }
        xA->setLabelFormat(QStringLiteral("%.0f"));
        xB->setLabelFormat(QStringLiteral("%.0f"));
        yA->setLabelFormat(percent ? QStringLiteral("%.3f") : QStringLiteral("%.5f"));
        yB->setLabelFormat(QStringLiteral("%.1f"));
        // With no x values the axis spans 0 to 100. Otherwise the high end gets 1 added, so a
        // single frequency such as 50 gives a range of 50 to 51 rather than an empty one.
        const double low = anyX ? lowX : 0.0;
        const double high = anyX ? highX + 1.0 : 100.0;
        for (QValueAxis* x : {xA, xB}) {
            x->setRange(low, high);
            x->setTickCount(10);
            x->applyNiceNumbers();
        }
    } else {
        // The two R600 modes use a 600-second time axis; every other mode uses 60 seconds.
        const bool longRun = Settings.TestMode == TDevice::ttR600 || Settings.TestMode == TDevice::ttR600Tr;
        const int xMax = longRun ? 600 : 60;
        xA->setTitleText(tr("Время, сек."));
        yA->setTitleText(QStringLiteral("R, ") + ResistanceUnit);
        int k = 0;
        for (unsigned c : phases) {
            if (c >= 3)
                continue;
            ++k;
            const TResultValue& res = Results.Channel[c][TMeasurementResultsStruct::RecResistance];
            QLineSeries* series = MakeSeries(::ChannelCaption(Settings.TestMode, side.Types, c), colors[c], font());
            for (const TResistancePoint& p : ResistanceCurve(res, ResistanceDivisor, longRun, ClearingResults, reveal)) {
                valuesA.push_back(p.Value);
                if (p.Shown) {
                    series->append(p.Second, p.Value);
                    if (p.Marked)
                        MarkPoint(series, series->count() - 1);
                }
                // The table row is second minus one, so second 1 lands in row 0. Column 0 holds
                // the time and column k holds this channel's value, written whether or not the
                // point is shown.
                SetSeriesCell(p.Second - 1, 0, 0, p.Second);
                SetSeriesCell(p.Second - 1, k, ResistanceValueDecimals(p.Value), p.Value);
            }
            ChartA->addSeries(series);
            series->attachAxis(xA);
            series->attachAxis(yA);
        }
        xA->setLabelFormat(QStringLiteral("%.0f"));
        xA->setRange(0, xMax);
        xA->setTickCount(10);
        xA->applyNiceNumbers();
        yA->setLabelFormat(QStringLiteral("%.3f"));
    }
    // Each vertical axis starts from 0 to 100, which goes to ChartValueRange along with its
    // values. In the resistance group valuesB stays empty.
    for (auto [axis, values] : {std::pair {yA, &valuesA}, std::pair {yB, &valuesB}}) {
        double low = 0.0;
        double high = 100.0;
        ChartValueRange(*values, low, high);
        axis->setRange(low, high);
        axis->setTickCount(7);
        axis->applyNiceNumbers();
    }
    // These are read after applyNiceNumbers, so the range buttons restore the rounded range rather
    // than the raw one.
    Chart1Min = yA->min();
    Chart1Max = yA->max();
    Chart2Min = yB->min();
    Chart2Max = yB->max();
}

void TResultWin_Measurement::SetChartWidth(int width)
{
    // A width of 0 or less removes the upper limit and leaves the views free to grow.
    for (ChartView* view : {ChartViewA, ChartViewB}) {
        view->setMinimumWidth(width);
        view->setMaximumWidth(width > 0 ? width : QWIDGETSIZE_MAX);
    }
    // Switching to the other tab and back re-shows the current page, so it is laid out again at
    // the new chart width.
    const int current = tabWidget_Data->currentIndex();
    tabWidget_Data->setCurrentIndex(current == 0 ? 1 : 0);
    tabWidget_Data->setCurrentIndex(current);
}

// Chart 0 is the first chart; any other number reads the second chart's stored range.
void TResultWin_Measurement::ChartLimits(int chart, double& min, double& max) const
{
    min = chart == 0 ? Chart1Min : Chart2Min;
    max = chart == 0 ? Chart1Max : Chart2Max;
}

void TResultWin_Measurement::SetChartRange(QChart* chart, double min, double max)
{
    if (!chart)
        return;
    // The zoom is reset first so that a user zoom does not override the new range. Only the first
    // value axis on each side is touched.
    chart->zoomReset();
    const auto vertical = chart->axes(Qt::Vertical);
    for (QAbstractAxis* axis : vertical) {
        if (auto* value = qobject_cast<QValueAxis*>(axis)) {
            value->setTickCount(7);
            value->setRange(min, max);
            value->applyNiceNumbers();
            break;
        }
    }
    const auto horizontal = chart->axes(Qt::Horizontal);
    for (QAbstractAxis* axis : horizontal) {
        if (auto* value = qobject_cast<QValueAxis*>(axis)) {
            value->setTickCount(10);
            // The horizontal range is kept as it is and is only rounded when it is not empty.
            if (value->max() > value->min())
                value->applyNiceNumbers();
            break;
        }
    }
}

// Every axis is deleted here, so the next ChartAxes finds none and builds a new pair.
void TResultWin_Measurement::ClearChart(QChart* chart)
{
    if (!chart)
        return;
    chart->removeAllSeries();
    const auto axes = chart->axes();
    for (QAbstractAxis* axis : axes) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->legend()->hide();
}
