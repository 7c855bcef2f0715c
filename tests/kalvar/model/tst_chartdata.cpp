/*
 * Checks the chart-data helpers against fixed cases. PlannedFrequencies builds a sweep plan from a
 * start, stop and step, or from a frequency table. ChartValueRange picks axis bounds, and
 * PointRevealed with a TChartReveal limits how many points an emulated run shows. SweepPoints
 * turns a channel's results, or the plan, into points with a 50 Hz point inserted, and
 * ResistanceCurve turns a resistance series into per-second points. The anonymous-namespace
 * helpers build a channel-B sweep and pull frequencies and shown flags out of point lists, and
 * each _data slot feeds its same-named test through QFETCH.
 */
#include "ChartData.h"
#include "DeviceStructs.h"
#include "MeasurementSettings.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using R = TMeasurementResultsStruct;

// Channel B of a sweep with the listed frequencies; tg = f / 1000,
// C = f, U = 10; the fixed-frequency values tg 0.5, C 500, channel A's U 50.
TMeasurementResultsStruct Sweep(std::initializer_list<double> frequencies)
{
    // Index 1 of Channel is the channel the sweep tests pass to SweepPoints; channel A at index 0
    // gets only its fixed voltage.
    TMeasurementResultsStruct results;
    auto& b = results.Channel[1];
    std::size_t i = 0;
    for (double f : frequencies) {
        // Each listed frequency fills the same index of four arrays: Sweep({20, 70}) gives tg 0.02
        // and 0.07, C 20 and 70, and U 10 at indexes 0 and 1.
        b[R::RecFrequency].ValArr[i] = f;
        b[R::RecTg].ValArr[i] = f / 1000.0;
        b[R::RecCapacitance].ValArr[i] = f;
        b[R::RecVoltage].ValArr[i] = 10.0;
        ++i;
    }
    // These scalar values are what the inserted 50 Hz point carries, as sweepValuesAndClearing
    // checks.
    b[R::RecTg].Val = 0.5;
    b[R::RecCapacitance].Val = 500.0;
    results.Channel[0][R::RecVoltage].Val = 50.0;
    return results;
}

// Copies one field per point, in order, into a QList so QCOMPARE prints a readable difference.
QList<double> Frequencies(const std::vector<TSweepPoint>& points)
{
    QList<double> list;
    for (const TSweepPoint& p : points)
        list << p.Frequency;
    return list;
}

QList<bool> ShownOf(const std::vector<TSweepPoint>& points)
{
    QList<bool> list;
    for (const TSweepPoint& p : points)
        list << p.Shown;
    return list;
}

// Identity tg conversion, so points keep the raw tg of the results.
double Same(double tg) { return tg; }

} // namespace

class tst_ChartData : public QObject
{
    Q_OBJECT

private slots:
    void planOfSweep_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("step");
        QTest::addColumn<QList<double>>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Step 2.5 from 50 would need 221 points to reach 600, but the plan stops at 24, the last
        // at 50 + 2.5 * 23 = 107.5.
        QList<double> full;
        for (int i = 0; i < 24; ++i)
            full << 50.0 + 2.5 * i;
        QTest::newRow("step 2.5") << 50.0 << 600.0 << 2.5 << full;
        QTest::newRow("step 0") << 50.0 << 600.0 << 0.0 << QList<double> {50.0};
        QTest::newRow("negative step") << 50.0 << 600.0 << -2.5 << QList<double> {50.0};
        QTest::newRow("no number") << 50.0 << 600.0 << nan << QList<double> {50.0};
        QTest::newRow("step beyond stop") << 50.0 << 600.0 << 1000.0 << QList<double> {50.0};
        // After the start the points fall on multiples of the step: 50, then 80, 120 and on up to
        // 600, which makes 15 entries.
        QTest::newRow("uneven start") << 50.0 << 600.0 << 40.0
                                      << QList<double> {50.0, 80.0, 120.0, 160.0, 200.0, 240.0, 280.0, 320.0,
                                                        360.0, 400.0, 440.0, 480.0, 520.0, 560.0, 600.0};
        QTest::newRow("stop below start") << 50.0 << 20.0 << 10.0 << QList<double> {50.0};
        // Values that a file may hold but no sweep can: the start alone.
        QTest::newRow("start beyond exact steps") << 1e20 << 1e21 << 1.0 << QList<double> {1e20};
        // 200 + 1e-14 rounds back to 200 in a double, so the plan cannot advance past its start;
        // likewise 1e20 + 1 equals 1e20.
        QTest::newRow("step lost against the start") << 200.0 << 1000.0 << 1e-14 << QList<double> {200.0};
        QTest::newRow("infinite step") << 50.0 << 600.0 << inf << QList<double> {50.0};
        QTest::newRow("infinite stop") << 50.0 << inf << 2.5 << QList<double> {50.0};
        QTest::newRow("stop no number") << 50.0 << nan << 2.5 << QList<double> {50.0};
        QTest::newRow("start infinite") << inf << 600.0 << 2.5 << QList<double> {inf};
        QTest::newRow("tiny step, huge stop") << 50.0 << 1e300 << 1e-300 << QList<double> {50.0};
        // A wide but exact range is cut at the points a sweep holds.
        QList<double> wide {1e15};
        // Integers near 1e15 are still exact doubles, so each step of 1 advances and the plan ends
        // after 24 entries.
        for (int i = 1; i < 24; ++i)
            wide << 1e15 + i;
        QTest::newRow("wide range") << 1e15 << 1e300 << 1.0 << wide;
    }
    void planOfSweep()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, step);
        QFETCH(QList<double>, expected);
        TMeasurementSettingsStruct settings;
        settings.StartFreq = start;
        settings.StopFreq = stop;
        settings.StepFreq = step;
        const std::vector<double> planned = PlannedFrequencies(settings);
        QCOMPARE(QList<double>(planned.begin(), planned.end()), expected);

        // A frequency table wins over the step.
        settings.FreqTableLen = 3;
        // These entries come back as written, even 20 below the start, and whatever start, stop
        // and step the row has.
        settings.FreqTable[0] = 20.0;
        settings.FreqTable[1] = 70.0;
        settings.FreqTable[2] = 400.0;
        const std::vector<double> table = PlannedFrequencies(settings);
        QCOMPARE(QList<double>(table.begin(), table.end()), (QList<double> {20.0, 70.0, 400.0}));
    }

    void valueRange_data()
    {
        // Equal values stretch to zero on the other side, so {4, 4} gives 0..4 and {-3} gives
        // -3..0. No values or only zeros fall back to 0..100, and a real spread is used as it is.
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("none") << QList<double> {} << 0.0 << 100.0;
        QTest::newRow("all zero") << QList<double> {0.0, 0.0} << 0.0 << 100.0;
        QTest::newRow("one positive") << QList<double> {4.0, 4.0} << 0.0 << 4.0;
        QTest::newRow("one negative") << QList<double> {-3.0} << -3.0 << 0.0;
        QTest::newRow("spread") << QList<double> {2.0, 7.0, 5.0} << 2.0 << 7.0;
        QTest::newRow("across zero") << QList<double> {-2.0, 0.0, 3.0} << -2.0 << 3.0;
    }
    void valueRange()
    {
        QFETCH(QList<double>, values);
        double low = -1.0;
        double high = -1.0;
        ChartValueRange(std::vector<double>(values.begin(), values.end()), low, high);
        QTEST(low, "low");
        QTEST(high, "high");
    }

    // The reveal of an emulated run: count * (total - left + 1) / (total + 1).
    void reveal_data()
    {
        // Worked from the formula: half way gives 24 * 6 / 11 = 13, and index 13 is the last
        // shown. The start gives 24 / 11 = 2, and total 0 gives 24 / 1, so every point shows. A
        // board run ignores the counts and shows everything.
        QTest::addColumn<bool>("emulated");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lastShown");
        QTest::newRow("board shows all") << false << 10 << 10 << 24 << 23;
        QTest::newRow("start of run") << true << 10 << 10 << 24 << 2;
        QTest::newRow("half way") << true << 10 << 5 << 24 << 13;
        QTest::newRow("end of run") << true << 10 << 0 << 24 << 23;
        QTest::newRow("no run yet") << true << 0 << 0 << 24 << 23;
        // Total -1 would divide by zero: the first point alone.
        QTest::newRow("total -1") << true << -1 << 0 << 24 << 0;
    }
    void reveal()
    {
        QFETCH(bool, emulated);
        QFETCH(int, total);
        QFETCH(int, left);
        QFETCH(int, count);
        QFETCH(int, lastShown);
        const TChartReveal reveal {emulated, total, left};
        // Stays -1 if no index is revealed; otherwise it ends as the highest revealed index.
        int last = -1;
        for (int i = 0; i < count; ++i)
            if (PointRevealed(i, count, reveal))
                last = i;
        QCOMPARE(last, lastShown);
    }

    void sweepPointAt50_data()
    {
        // A 50 Hz point goes in only where a rising sweep steps over 50. None is added when 50 was
        // measured, when the sweep starts above or ends below it, or when it falls. A 0 ends the
        // sweep, so the 90 after it is dropped.
        QTest::addColumn<QList<double>>("measured");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("passes 50") << QList<double> {20, 40, 70, 100} << QList<double> {20, 40, 50, 70, 100};
        QTest::newRow("point at 50") << QList<double> {20, 50, 70} << QList<double> {20, 50, 70};
        QTest::newRow("starts above 50") << QList<double> {70, 100} << QList<double> {70, 100};
        QTest::newRow("falls through 50") << QList<double> {100, 70, 20} << QList<double> {100, 70, 20};
        QTest::newRow("ends below 50") << QList<double> {10, 20} << QList<double> {10, 20};
        QTest::newRow("stops at first 0") << QList<double> {20, 70, 0, 90} << QList<double> {20, 50, 70};
    }
    void sweepPointAt50()
    {
        QFETCH(QList<double>, measured);
        QFETCH(QList<double>, expected);
        TMeasurementResultsStruct results;
        for (int i = 0; i < measured.size(); ++i)
            results.Channel[1][R::RecFrequency].ValArr[std::size_t(i)] = measured[i];
        // Only channel B's frequencies are set, with default settings; the last two arguments are
        // the clearing flag and the reveal.
        const auto points = SweepPoints(results, 1, TMeasurementSettingsStruct(), Same, false, {});
        QCOMPARE(Frequencies(points), expected);
    }

    void sweepValuesAndClearing()
    {
        const TMeasurementResultsStruct results = Sweep({20, 70});
        const auto points =
            SweepPoints(results, 1, TMeasurementSettingsStruct(), [](double tg) { return tg * 100.0; }, false, {});
        QCOMPARE(points.size(), std::size_t(3));
        // The inserted point carries the fixed-frequency values, channel A's voltage.
        QCOMPARE(points[1].Frequency, 50.0);
        QCOMPARE(points[1].Tg, 50.0);
        QCOMPARE(points[1].Cap, 500.0);
        QCOMPARE(points[1].Voltage, 50.0);
        // The measured 70 Hz point keeps its own values: tg 0.07 * 100 = 7, C 70, U 10.
        QCOMPARE(points[2].Tg, 7.0);
        QCOMPARE(points[2].Cap, 70.0);
        QCOMPARE(points[2].Voltage, 10.0);

        // With the clearing flag set, each point keeps its frequency but reads 0 for tg,
        // capacitance and voltage.
        for (const TSweepPoint& p :
             SweepPoints(results, 1, TMeasurementSettingsStruct(), Same, true, {})) {
            QVERIFY(p.Frequency > 0.0);
            QCOMPARE(p.Tg, 0.0);
            QCOMPARE(p.Cap, 0.0);
            QCOMPARE(p.Voltage, 0.0);
        }
        QVERIFY(SweepPoints(results, 3, TMeasurementSettingsStruct(), Same, false, {}).empty());
    }

    // Before the board reports, the plan stands in; 24 points at most.
    void sweepOfThePlan()
    {
        // With no measured frequencies on channel 0 the plan is used: 10, then multiples of 20,
        // cut at 24 entries with 460 last. The 50 Hz point makes 25.
        TMeasurementSettingsStruct settings;
        settings.StartFreq = 10.0;
        settings.StopFreq = 1000.0;
        settings.StepFreq = 20.0;
        const auto points = SweepPoints(TMeasurementResultsStruct(), 0, settings, Same, false, {});
        const std::vector<double> planned = PlannedFrequencies(settings);
        QCOMPARE(int(planned.size()), MaxSweepPoints);
        // 10, 20, 40, then 50 Hz goes in before 60.
        QCOMPARE(int(points.size()), MaxSweepPoints + 1);
        QCOMPARE(Frequencies(points).mid(0, 5), (QList<double> {10, 20, 40, 50, 60}));

        // Once channel B has measured frequencies they replace the plan; 70 and 80 start above 50,
        // so nothing is inserted.
        TMeasurementResultsStruct measured = Sweep({70, 80});
        QCOMPARE(Frequencies(SweepPoints(measured, 1, settings, Same, false, {})), (QList<double> {70, 80}));
    }

    // The 50 Hz point appears with the point that follows it.
    void sweepRevealsThe50HzPointWithItsFollower()
    {
        const TMeasurementResultsStruct results = Sweep({20, 40, 70, 100});
        // 4 points, a third of the run: 4 * (3 - 2 + 1) / 4 = 2, indexes 0..2.
        const auto points = SweepPoints(results, 1, TMeasurementSettingsStruct(), Same, false, {true, 3, 2});
        QCOMPARE(ShownOf(points), (QList<bool> {true, true, true, true, false}));
        // Left 3 gives 4 * 1 / 4 = 1, so only 20 and 40 show, and the 50 Hz point stays hidden
        // with 70.
        const auto early = SweepPoints(results, 1, TMeasurementSettingsStruct(), Same, false, {true, 3, 3});
        QCOMPARE(ShownOf(early), (QList<bool> {true, true, false, false, false}));
    }

    void resistanceCurve_data()
    {
        // Both GraphLen and the stored samples limit the curve: a short run takes the first 60
        // seconds, a long one all 600. A zero or negative count gives no points.
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("graphLen");
        QTest::addColumn<bool>("longRun");
        QTest::addColumn<int>("points");
        QTest::newRow("R60 of 600 samples") << 600 << 600 << false << 60;
        QTest::newRow("R600 of 600 samples") << 600 << 600 << true << 600;
        QTest::newRow("R60 still running") << 600 << 20 << false << 20;
        QTest::newRow("count beyond the graph") << 30 << 600 << true << 30;
        QTest::newRow("no count") << 600 << 0 << true << 0;
        QTest::newRow("negative count") << 600 << -5 << true << 0;
    }
    void resistanceCurve()
    {
        QFETCH(int, samples);
        QFETCH(int, graphLen);
        QFETCH(bool, longRun);
        QFETCH(int, points);
        // Sample i holds (i + 1) * 1e9, so dividing by the unit 1e9 gives value i + 1 at second i
        // + 1.
        TResultValue graph;
        for (int i = 0; i < samples; ++i)
            graph.Graph << (i + 1) * 1e9;
        graph.GraphLen = graphLen;
        const auto curve = ResistanceCurve(graph, 1e9, longRun, false, {});
        QCOMPARE(int(curve.size()), points);
        QList<int> marked;
        for (std::size_t i = 0; i < curve.size(); ++i) {
            QCOMPARE(curve[i].Second, int(i) + 1);
            QCOMPARE(curve[i].Value, double(i + 1));
            if (curve[i].Marked)
                marked << curve[i].Second;
        }
        // Marks are checked only on the full 600-second curve, at seconds 15, 60 and 600.
        if (points == 600)
            QCOMPARE(marked, (QList<int> {15, 60, 600}));
    }

    void resistanceCurveZeroAndClearing()
    {
        TResultValue graph;
        graph.Graph = QVector<double>(60, 0.0);
        graph.GraphLen = 60;
        QVERIFY(ResistanceCurve(graph, 1e9, false, false, {}).empty());
        // A sample too small for the unit counts as 0.
        graph.Graph[3] = 1e-320;
        QVERIFY(ResistanceCurve(graph, 1e9, false, false, {}).empty());
        graph.Graph[3] = 2e9;
        const auto cleared = ResistanceCurve(graph, 1e9, false, true, {});
        QCOMPARE(cleared.size(), std::size_t(60));
        for (const TResistancePoint& p : cleared)
            QCOMPARE(p.Value, 0.0);
        // Total 59 and left 59 over 60 points give 60 * 1 / 60 = 1, so indexes 0 and 1 show.
        const auto early = ResistanceCurve(graph, 1e9, false, false, {true, 59, 59});
        QVERIFY(early[0].Shown);
        QVERIFY(early[1].Shown);
        QVERIFY(!early[2].Shown);
    }
};

QTEST_MAIN(tst_ChartData)
#include "tst_chartdata.moc"
