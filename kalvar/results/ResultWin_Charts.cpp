#include "ResultWin_Measurement.h"

#include "Chart.h"
#include "Constants.h"
#include "ResultVocabulary.h"
#include "ResultWinFree.h"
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

struct TRange
{
    double low = 0.0;
    double high = 0.0;
    bool any = false;
    void add(double v)
    {
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    // No point: 0..100; one value v: between 0 and v (0..100 for 0).
    void apply(QValueAxis* axis) const
    {
        double from = low;
        double to = high;
        if (!any || (low == 0.0 && high == 0.0)) {
            from = 0.0;
            to = 100.0;
        } else if (low == high) {
            from = std::min(0.0, low);
            to = std::max(0.0, low);
        }
        axis->setRange(from, to);
        axis->setTickCount(7);
        axis->applyNiceNumbers();
    }
};

QValueAxis* MakeAxis(QChart* chart, Qt::Alignment alignment, const QString& title, const QFont& font)
{
    auto* axis = new QValueAxis();
    axis->setTitleText(title);
    axis->setTitleFont(font);
    axis->setLabelsFont(font);
    chart->addAxis(axis, alignment);
    return axis;
}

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
    series->selectPoint(index);
    series->setPointConfiguration(index, {{QXYSeries::PointConfiguration::Color, QColor(Qt::blue)},
                                          {QXYSeries::PointConfiguration::Size, 5},
                                          {QXYSeries::PointConfiguration::LabelVisibility, false}});
}

} // namespace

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
    const TPassportSide side = Object ? PassportSide(*Object, Settings.Windings) : TPassportSide();
    // Under emulation the curve grows with the simulated run.
    auto shown = [](int i, int n) {
        if (!AppConfig.EmulateHardware)
            return true;
        return i <= (n + (ProgressTotal - ProgressTimeLeft) * n) / (ProgressTotal + 1);
    };
    TRange rangeA, rangeB, rangeX;

    if (group == 2) {
        xA->setTitleText(tr("Частота, Гц"));
        xB->setTitleText(tr("Частота, Гц"));
        yA->setTitleText(TgColumnTitle());
        yB->setTitleText(CapColumnTitle);
        int k = 0;
        for (unsigned c : phases) {
            if (c >= 3)
                continue;
            ++k;
            const auto& channel = Results.Channel[c];
            // A local list: planned points are drawn, never stored.
            auto freq = channel[TMeasurementResultsStruct::RecFrequency].ValArr;
            const auto& tg = channel[TMeasurementResultsStruct::RecTg].ValArr;
            const auto& cap = channel[TMeasurementResultsStruct::RecCapacitance].ValArr;
            const auto& volt = channel[TMeasurementResultsStruct::RecVoltage].ValArr;
            // The planned frequencies stand in until measured ones arrive.
            const std::vector<double> planned = PlannedFrequencies(Settings);
            if (Settings.FreqTableLen <= 0)
                rangeX.add(Settings.StartFreq);
            if (freq[0] <= 0.0)
                for (std::size_t i = 0; i < planned.size() && i < freq.size(); ++i)
                    freq[i] = planned[i];
            if (!planned.empty())
                rangeX.add(*std::max_element(planned.begin(), planned.end()));
            int n = 0;
            while (n < int(freq.size()) && freq[std::size_t(n)] != 0.0)
                ++n;

            QLineSeries* tgSeries = MakeSeries(::ChannelCaption(Settings.TestMode, side.Types, c), colors[c], font());
            QLineSeries* capSeries = MakeSeries(QString(), colors[c], font());
            bool below50 = false;
            bool at50 = false;
            int r = 0;
            auto addPoint = [&](double f, double t, double C, double U, int index) {
                if (ClearingResults) {
                    t = 0.0;
                    C = 0.0;
                    U = 0.0;
                }
                rangeX.add(f);
                rangeA.add(t);
                rangeB.add(C);
                if (shown(index, n)) {
                    tgSeries->append(f, t);
                    capSeries->append(f, C);
                    MarkPoint(tgSeries, tgSeries->count() - 1);
                    MarkPoint(capSeries, capSeries->count() - 1);
                    if (C != 0.0 || t != 0.0 || U > 0.0) {
                        SetSeriesCell(r, 0, 1, f);
                        SetSeriesCell(r, 1, 1, U);
                        SetSeriesCell(r, 2 * k, percent ? 3 : 5, t);
                        SetSeriesCell(r, 2 * k + 1, 2, C);
                    }
                }
                ++r;
            };
            for (int i = 0; i < n; ++i) {
                const double f = freq[std::size_t(i)];
                if (f == 50.0)
                    at50 = true;
                if (f > 50.0 && below50 && !at50) {
                    at50 = true;
                    addPoint(50.0, ReduceTemperature(channel[TMeasurementResultsStruct::RecTg].Val),
                             channel[TMeasurementResultsStruct::RecCapacitance].Val,
                             Results.Channel[0][TMeasurementResultsStruct::RecVoltage].Val, i); // one "ACVolt"
                }
                if (f < 50.0)
                    below50 = true;
                addPoint(f, ReduceTemperature(tg[std::size_t(i)]), cap[std::size_t(i)], volt[std::size_t(i)], i);
            }
            ChartA->addSeries(tgSeries);
            ChartB->addSeries(capSeries);
            tgSeries->attachAxis(xA);
            tgSeries->attachAxis(yA);
            capSeries->attachAxis(xB);
            capSeries->attachAxis(yB);
            tgSeries->setVisible(!(rangeA.high == 0.0 && rangeA.low == 0.0));
            capSeries->setVisible(!(rangeB.high == 0.0 && rangeB.low == 0.0));
        }
        xA->setLabelFormat(QStringLiteral("%.0f"));
        xB->setLabelFormat(QStringLiteral("%.0f"));
        yA->setLabelFormat(percent ? QStringLiteral("%.3f") : QStringLiteral("%.5f"));
        yB->setLabelFormat(QStringLiteral("%.1f"));
        const double low = rangeX.any ? rangeX.low : 0.0;
        const double high = rangeX.any ? rangeX.high + 1.0 : 100.0;
        for (QValueAxis* x : {xA, xB}) {
            x->setRange(low, high);
            x->setTickCount(10);
            x->applyNiceNumbers();
        }
    } else {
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
            int count = std::clamp(res.GraphLen, 0, int(res.Graph.size()));
            if (!longRun)
                count = std::min(count, 60);
            bool allZero = true;
            for (int i = 0; i < count; ++i)
                allZero = allZero && res.Graph[i] / ResistanceDivisor == 0.0;
            for (int i = 0; !allZero && i < count; ++i) {
                const double value = ClearingResults ? 0.0 : res.Graph[i] / ResistanceDivisor;
                rangeA.add(value);
                if (shown(i, count)) {
                    series->append(i + 1, value);
                    if (i == 14 || i == 59 || i == 599)
                        MarkPoint(series, series->count() - 1);
                }
                SetSeriesCell(i, 0, 0, i + 1);
                SetSeriesCell(i, k, 3, value);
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
    rangeA.apply(yA);
    rangeB.apply(yB);
    Chart1Min = yA->min();
    Chart1Max = yA->max();
    Chart2Min = yB->min();
    Chart2Max = yB->max();
}

void TResultWin_Measurement::SetChartWidth(int width)
{
    for (ChartView* view : {ChartViewA, ChartViewB}) {
        view->setMinimumWidth(width);
        view->setMaximumWidth(width > 0 ? width : QWIDGETSIZE_MAX);
    }
    const int current = tabWidget_Data->currentIndex();
    tabWidget_Data->setCurrentIndex(current == 0 ? 1 : 0);
    tabWidget_Data->setCurrentIndex(current);
}

void TResultWin_Measurement::ChartLimits(int chart, double& min, double& max) const
{
    min = chart == 0 ? Chart1Min : Chart2Min;
    max = chart == 0 ? Chart1Max : Chart2Max;
}

void TResultWin_Measurement::SetChartRange(QChart* chart, double min, double max)
{
    if (!chart)
        return;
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
            if (value->max() > value->min())
                value->applyNiceNumbers();
            break;
        }
    }
}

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
