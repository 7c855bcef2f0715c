#include "Settings.h"
#include "TempReduction.h"

#include <QtTest>

using Points = QList<TAdjPoint>;
Q_DECLARE_METATYPE(Points)

namespace {

Points Table(std::initializer_list<std::pair<double, double>> values)
{
    Points points;
    for (const auto& [temp, k] : values)
        points.append(TAdjPoint{temp, k});
    return points;
}

TTempReduction Reduction(int testMode, double insulation, double target, bool percent = false)
{
    TTempReduction r;
    r.ShowPercent = percent;
    r.Enabled = true;
    r.TableName = QStringLiteral("Масло");
    r.TestMode = testMode;
    r.Insulation = insulation;
    r.Target = target;
    return r;
}

} // namespace

class tst_TempReduction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void interpolation_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("relative");   // InterpolateTable
        QTest::addColumn<double>("absolute");   // InterpolateTableAbs

        const Points t = Table({{10, 0.8}, {20, 1.0}, {30, 1.3}});
        QTest::newRow("between points") << t << 25.0 << 1.15 << 1.15;
        QTest::newRow("on a point") << t << 20.0 << 1.0 << 1.0;
        QTest::newRow("below the first") << t << -5.0 << 0.8 << 0.8;
        QTest::newRow("above the last") << t << 45.0 << 1.3 << 1.3;
        QTest::newRow("no points") << Points() << 25.0 << 1.0 << 1.0;
        QTest::newRow("one point") << Table({{20, 1.2}}) << 25.0 << 1.2 << 1.2;
        // Two points of one temperature: the relative rule moves on to the
        // next span, the absolute rule takes the earlier factor.
        const Points twin = Table({{10, 1.0}, {20, 1.5}, {20, 2.0}, {30, 3.0}});
        QTest::newRow("twin, between") << twin << 15.0 << 1.25 << 1.25;
        QTest::newRow("twin, at it") << twin << 20.0 << 1.5 << 1.5;
        QTest::newRow("twin, after it") << twin << 25.0 << 2.5 << 2.5;
    }
    void interpolation()
    {
        QFETCH(Points, points);
        QFETCH(double, x);
        QFETCH(double, relative);
        QFETCH(double, absolute);
        QCOMPARE(InterpolateTable(points, x), relative);
        QCOMPARE(InterpolateTableAbs(points, x), absolute);
    }

    void insulationTemperature()
    {
        QCOMPARE(InsulationTemperature(TempTank, 18, 24), 24.0);
        QCOMPARE(InsulationTemperature(TempAir, 18, 24), 18.0);
        QCOMPARE(InsulationTemperature(TempMean, 18, 24), 21.0);
        QCOMPARE(InsulationTemperature(-1, 18, 24), 20.0);
        QCOMPARE(InsulationTemperature(3, 18, 24), 20.0);
    }

    void reduction_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<double>("insulation");
        QTest::addColumn<double>("target");
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("expected");

        const Points bushing = Table({{10, 0.8}, {20, 1.0}, {30, 1.3}});
        QTest::newRow("bushing warmer") << 30 << 25.0 << 20.0 << bushing << 0.004 * 1.0 / 1.15;
        QTest::newRow("bushing colder") << 34 << 10.0 << 20.0 << bushing << 0.004 * 1.0 / 0.8;
        QTest::newRow("bushing to a warmer target") << 31 << 20.0 << 30.0 << bushing << 0.004 * 1.3 / 1.0;
        QTest::newRow("bushing, factor 0 at the insulation")
            << 30 << 25.0 << 20.0 << Table({{20, 0.0}, {30, 0.0}}) << 0.004;
        QTest::newRow("bushing, factor 0 at the target counts as 1")
            << 30 << 30.0 << 10.0 << Table({{10, 0.0}, {30, 2.0}}) << 0.004 / 2.0;
        QTest::newRow("bushing without points") << 30 << 30.0 << 20.0 << Points() << 0.004;
        QTest::newRow("equal temperatures") << 30 << 20.0 << 20.0 << bushing << 0.004;

        // Windings: the key is the difference; warmer insulation is
        // divided by the factor, colder multiplied.
        const Points winding = Table({{0, 1.0}, {10, 1.3}, {20, 1.7}});
        QTest::newRow("winding warmer") << 47 << 30.0 << 20.0 << winding << 0.004 / 1.3;
        QTest::newRow("winding colder") << 48 << 10.0 << 20.0 << winding << 0.004 * 1.3;
        QTest::newRow("winding between points") << 47 << 35.0 << 20.0 << winding << 0.004 / 1.5;
        QTest::newRow("winding beyond the table") << 47 << 60.0 << 20.0 << winding << 0.004 / 1.7;
        QTest::newRow("winding without points") << 47 << 60.0 << 20.0 << Points() << 0.004;
        QTest::newRow("winding, factor 0 leaves the value")
            << 47 << 30.0 << 20.0 << Table({{0, 0.0}, {20, 0.0}}) << 0.004;
    }
    void reduction()
    {
        QFETCH(int, testMode);
        QFETCH(double, insulation);
        QFETCH(double, target);
        QFETCH(Points, points);
        QFETCH(double, expected);
        QVERIFY(qFuzzyCompare(ReduceTemperatureWith(0.004, Reduction(testMode, insulation, target), points),
                              expected));
        // Percent only scales.
        QVERIFY(qFuzzyCompare(ReduceTemperatureWith(0.004, Reduction(testMode, insulation, target, true), points),
                              expected * 100.0));
    }

    void switchedOffOnlyScales()
    {
        TTempReduction r = Reduction(30, 25, 20, true);
        r.Enabled = false;
        const Points points = Table({{10, 0.8}, {30, 1.3}});
        QVERIFY(qFuzzyCompare(ReduceTemperatureWith(0.0123, r, points), 1.23));
        r.Enabled = true;
        r.TableName.clear();
        QVERIFY(qFuzzyCompare(ReduceTemperatureWith(0.0123, r, points), 1.23));
        r.ShowPercent = false;
        QCOMPARE(ReduceTemperatureWith(0.0123, r, points), 0.0123);
    }

    // The table is looked up among the tables of the test kind's kind;
    // a name of another kind reduces nothing.
    void lookupByKind()
    {
        TAdjSettingsStruct tables;
        tables.Adjs = {TAdjStruct{QStringLiteral("Масло"), 0, Table({{10, 0.8}, {30, 1.3}})},
                       TAdjStruct{QStringLiteral("Масло"), 1, Table({{0, 1.0}, {10, 2.0}})},
                       TAdjStruct{QStringLiteral("Вода"), 2, Table({{0, 1.0}, {10, 4.0}})}};
        tables.CurrentType = 2;
        QVERIFY(qFuzzyCompare(ReduceTemperature(0.01, Reduction(47, 30, 20), tables), 0.005));
        QVERIFY(qFuzzyCompare(ReduceTemperature(0.01, Reduction(30, 30, 20), tables), 0.01 * 1.05 / 1.3));
        TTempReduction water = Reduction(47, 30, 20);
        water.TableName = QStringLiteral("Вода");
        QCOMPARE(ReduceTemperature(0.01, water, tables), 0.01);
        // The lookup leaves the store's current kind as it was.
        QCOMPARE(tables.CurrentType, 2);
    }
};

QTEST_GUILESS_MAIN(tst_TempReduction)
#include "tst_tempreduction.moc"
