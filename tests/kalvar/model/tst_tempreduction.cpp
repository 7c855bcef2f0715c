/*
 * Checks the temperature reduction of measured values: table interpolation by temperature, the
 * clamping and rounding of condition temperatures, the choice of insulation temperature, and the
 * division or multiplication by table factors. The helper Table builds point lists in the given
 * order, and Reduction builds an enabled reduction on the table named Масло. Each test then calls
 * the free functions directly, either with a point list (ReduceTemperatureWith) or with a table
 * store (ReduceTemperature, ReducesValues). In the store the table is found by name and by the
 * kind that the test mode maps to. Data-driven tests pair a _data method that fills rows with a
 * method that fetches them.
 */
#include "Settings.h"
#include "TempReduction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Points = QList<TAdjPoint>;
// Registers the point list with Qt's meta-type system, which QTest::addColumn and QFETCH need to
// carry it in a test row.
Q_DECLARE_METATYPE(Points)

namespace {

// Keeps the pairs in the order given, so a table can be built out of temperature order on purpose.
Points Table(std::initializer_list<std::pair<double, double>> values)
{
    Points points;
    for (const auto& [temp, k] : values)
        points.append(TAdjPoint{temp, k});
    return points;
}

// Sets only ShowPercent, Enabled, TableName, TestMode, Insulation and Target; every other field
// keeps its default. In these tests modes 30 to 34 take the bushing rule and modes 47 and 48 take
// the winding rule.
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
        // 1.0 + (25 − 20) / (30 − 20) × (1.3 − 1.0) = 1.15.
        QTest::newRow("between points") << t << 25.0 << 1.15 << 1.15;
        QTest::newRow("on a point") << t << 20.0 << 1.0 << 1.0;
        // Outside the table the factor of the nearest end is kept, not extrapolated.
        QTest::newRow("below the first") << t << -5.0 << 0.8 << 0.8;
        QTest::newRow("above the last") << t << 45.0 << 1.3 << 1.3;
        // An empty table gives the neutral factor 1.
        QTest::newRow("no points") << Points() << 25.0 << 1.0 << 1.0;
        QTest::newRow("one point") << Table({{20, 1.2}}) << 25.0 << 1.2 << 1.2;
        // Two points of one temperature: the relative rule moves on to the
        // next span, the absolute rule takes the earlier factor.
        const Points twin = Table({{10, 1.0}, {20, 1.5}, {20, 2.0}, {30, 3.0}});
        // Halfway between 10 → 1.0 and 20 → 1.5 gives 1.25. At 25 the span from 20 → 2.0 to 30 →
        // 3.0 gives 2.5, so the later twin starts the next span. These rows expect both rules to
        // agree.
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
        // Each row checks both the relative and the absolute lookup against its own column.
        QCOMPARE(InterpolateTable(points, x), relative);
        QCOMPARE(InterpolateTableAbs(points, x), absolute);
    }

    // A table out of order is looked up by temperature: the factor of 25 °C
    // lies between those of 20 and 30 °C, not at the first point's 1,3.
    void unsortedTableGivesTheSortedFactor()
    {
        const Points sorted = Table({{10, 0.8}, {20, 1.0}, {30, 1.3}});
        // Two shuffles of one table, each compared outside, on and between the sorted
        // temperatures.
        const QList<Points> orders {Table({{30, 1.3}, {10, 0.8}, {20, 1.0}}), Table({{30, 1.3}, {20, 1.0}, {10, 0.8}})};
        for (const Points& unsorted : orders) {
            for (const double x : {-5.0, 10.0, 15.0, 25.0, 30.0, 45.0}) {
                QCOMPARE(InterpolateTable(unsorted, x), InterpolateTable(sorted, x));
                QCOMPARE(InterpolateTableAbs(unsorted, x), InterpolateTableAbs(sorted, x));
            }
            // Mode 30 reads the factors at 25 and 20 °C, 1.15 and 1.0, giving 0.004 / 1.15. Mode
            // 47 keys on the difference 45 − 20 = 25, which again reads 1.15, and divides because
            // the insulation is warmer.
            QVERIFY(qFuzzyCompare(ReduceTemperatureWith(0.004, Reduction(30, 25.0, 20.0), unsorted), 0.004 / 1.15));
            QVERIFY(qFuzzyCompare(ReduceTemperatureWith(0.004, Reduction(47, 45.0, 20.0), unsorted), 0.004 / 1.15));
        }

        // Read from the file sorted, so that the editor and the file agree.
        TAdjSettingsStruct tables;
        // The JSON lists Temps as 30, 10, 20; the checks below expect FromJson to hold them in
        // ascending order.
        tables.FromJson(QJsonDocument::fromJson(R"({"Adjs": [{"Name": "Масло", "Type": 0, "Temps": [
            {"Temp": 30, "K": 1.3}, {"Temp": 10, "K": 0.8}, {"Temp": 20, "K": 1.0}]}]})").object());
        QCOMPARE(tables.Adjs.size(), 1);
        QCOMPARE(tables.Adjs[0].Temps.size(), 3);
        QCOMPARE(tables.Adjs[0].Temps[0].Temp, 10.0);
        QCOMPARE(tables.Adjs[0].Temps[0].K, 0.8);
        QCOMPARE(tables.Adjs[0].Temps[2].Temp, 30.0);
        // ReduceTemperature finds the table in the store by the name Масло and by the kind of mode
        // 30.
        QVERIFY(qFuzzyCompare(ReduceTemperature(0.004, Reduction(30, 25.0, 20.0), tables), 0.004 / 1.15));
    }

    // A report states a reduction only when the values went through one.
    void reducesValues()
    {
        TAdjSettingsStruct tables;
        // One table with points and one without, both of kind 0, so the empty-table case can be
        // reached by name.
        tables.Adjs = {TAdjStruct{QStringLiteral("Масло"), 0, Table({{10, 0.8}, {30, 1.3}})},
                       TAdjStruct{QStringLiteral("Пустая"), 0, Points()}};
        // Mode 30 maps to table kind 0, which both stored tables have.
        TTempReduction r = Reduction(30, 25, 20);
        QVERIFY(ReducesValues(r, tables));
        r.Insulation = 20.0; // reduced to where it was: still reduced to 20
        QVERIFY(ReducesValues(r, tables));
        r.Enabled = false;
        QVERIFY(!ReducesValues(r, tables));
        r.Enabled = true;
        r.TableName.clear();
        QVERIFY(!ReducesValues(r, tables));
        r.TableName = QStringLiteral("Пустая");
        // A named table that holds no points reduces nothing.
        QVERIFY(!ReducesValues(r, tables));
        r.TableName = QStringLiteral("Нет такой");
        QVERIFY(!ReducesValues(r, tables));
        r.TableName = QStringLiteral("Масло");
        r.TestMode = 47; // a table of another kind
        QVERIFY(!ReducesValues(r, tables));
    }

    // The conditions as the result window's inputs take them.
    void conditionTemperature_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("air in range") << int(ConditionAir) << 18.5 << 18.5;
        // 23.45 is expected to give 23.4, and 23.46 to give 23.5.
        QTest::newRow("second decimal") << int(ConditionAir) << 23.45 << 23.4;
        QTest::newRow("rounded up") << int(ConditionTank) << 23.46 << 23.5;
        // These rows expect 100 as the tank's top, 70 as the top for both air and target, and −40
        // as the bottom.
        QTest::newRow("tank above") << int(ConditionTank) << 150.0 << 100.0;
        // 99.99 rounds to 100.0, which is also the top, so the rounding and the clamp agree.
        QTest::newRow("tank at the top") << int(ConditionTank) << 99.99 << 100.0;
        QTest::newRow("reference above") << int(ConditionTarget) << 90.0 << 70.0;
        QTest::newRow("air above") << int(ConditionAir) << 70.04 << 70.0;
        QTest::newRow("below") << int(ConditionTank) << -50.0 << -40.0;
    }
    void conditionTemperature()
    {
        QFETCH(int, which);
        QFETCH(double, value);
        QFETCH(double, expected);
        // The column is declared as int, so it is cast back to the condition enum.
        QCOMPARE(ConditionTemperature(TConditionTemperature(which), value), expected);
    }

    void insulationTemperature()
    {
        // The second argument is air and the third is tank: tank takes 24, air takes 18 and mean
        // takes (18 + 24) / 2 = 21. A selector outside the three gives 20.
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
        // Bushings key on absolute temperature and take the factor at the target over the factor
        // at the insulation: 0.004 × 1.0 / 1.15 ≈ 0.003478.
        QTest::newRow("bushing warmer") << 30 << 25.0 << 20.0 << bushing << 0.004 * 1.0 / 1.15;
        QTest::newRow("bushing colder") << 34 << 10.0 << 20.0 << bushing << 0.004 * 1.0 / 0.8;
        // Reducing to a warmer target multiplies: 0.004 × 1.3 / 1.0 = 0.0052.
        QTest::newRow("bushing to a warmer target") << 31 << 20.0 << 30.0 << bushing << 0.004 * 1.3 / 1.0;
        // A zero factor at the insulation is expected to leave the value unchanged.
        QTest::newRow("bushing, factor 0 at the insulation")
            << 30 << 25.0 << 20.0 << Table({{20, 0.0}, {30, 0.0}}) << 0.004;
        // Insulation 30 reads 2.0 and the target's 0 is taken as 1, giving 0.004 / 2.0 = 0.002.
        QTest::newRow("bushing, factor 0 at the target counts as 1")
            << 30 << 30.0 << 10.0 << Table({{10, 0.0}, {30, 2.0}}) << 0.004 / 2.0;
        QTest::newRow("bushing without points") << 30 << 30.0 << 20.0 << Points() << 0.004;
        QTest::newRow("equal temperatures") << 30 << 20.0 << 20.0 << bushing << 0.004;

        // Windings: the key is the difference; warmer insulation is
        // divided by the factor, colder multiplied.
        const Points winding = Table({{0, 1.0}, {10, 1.3}, {20, 1.7}});
        // The difference 30 − 20 = 10 reads 1.3, and the value is divided by it.
        QTest::newRow("winding warmer") << 47 << 30.0 << 20.0 << winding << 0.004 / 1.3;
        // The difference −10 reads the factor of 10, which is 1.3, and the value is multiplied:
        // 0.0052.
        QTest::newRow("winding colder") << 48 << 10.0 << 20.0 << winding << 0.004 * 1.3;
        // A difference of 15 lies halfway between 1.3 and 1.7, giving 1.5.
        QTest::newRow("winding between points") << 47 << 35.0 << 20.0 << winding << 0.004 / 1.5;
        // A difference of 40 lies past the last point and takes its 1.7.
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
        // ReduceTemperatureWith takes the points directly, so no lookup by name or kind is
        // involved.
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
        // Switched off, the value is only scaled to percent: 0.0123 × 100 = 1.23.
        QVERIFY(qFuzzyCompare(ReduceTemperatureWith(0.0123, r, points), 1.23));
        r.Enabled = true;
        // Enabled with no table name behaves like switched off.
        r.TableName.clear();
        QVERIFY(qFuzzyCompare(ReduceTemperatureWith(0.0123, r, points), 1.23));
        r.ShowPercent = false;
        // With neither percent nor a table, the value comes back as given.
        QCOMPARE(ReduceTemperatureWith(0.0123, r, points), 0.0123);
    }

    // The table is looked up among the tables of the test kind's kind;
    // a name of another kind reduces nothing.
    void lookupByKind()
    {
        TAdjSettingsStruct tables;
        // The name Масло exists in kinds 0 and 1; Вода exists only in kind 2.
        tables.Adjs = {TAdjStruct{QStringLiteral("Масло"), 0, Table({{10, 0.8}, {30, 1.3}})},
                       TAdjStruct{QStringLiteral("Масло"), 1, Table({{0, 1.0}, {10, 2.0}})},
                       TAdjStruct{QStringLiteral("Вода"), 2, Table({{0, 1.0}, {10, 4.0}})}};
        // Setting CurrentType to 2 shows that the lookup goes by the kind of the test mode, not by
        // the store's current kind.
        tables.CurrentType = 2;
        // Mode 47 is kind 1: the difference 10 reads 2.0, so 0.01 / 2.0 = 0.005.
        QVERIFY(qFuzzyCompare(ReduceTemperature(0.01, Reduction(47, 30, 20), tables), 0.005));
        // Mode 30 is kind 0: the target 20 interpolates 0.8 and 1.3 to 1.05, and the insulation 30
        // reads 1.3.
        QVERIFY(qFuzzyCompare(ReduceTemperature(0.01, Reduction(30, 30, 20), tables), 0.01 * 1.05 / 1.3));
        TTempReduction water = Reduction(47, 30, 20);
        water.TableName = QStringLiteral("Вода");
        // Вода exists only in kind 2, not in kind 1 of mode 47, so the value stays 0.01.
        QCOMPARE(ReduceTemperature(0.01, water, tables), 0.01);
        // The lookup leaves the store's current kind as it was.
        QCOMPARE(tables.CurrentType, 2);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without widgets.
QTEST_GUILESS_MAIN(tst_TempReduction)
#include "tst_tempreduction.moc"
