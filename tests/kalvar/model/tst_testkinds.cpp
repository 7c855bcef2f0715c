/*
 * Checks the test-kind predicates and the reduction-table kind that each test kind maps to. The
 * data rows encode each kind's expected predicates as letters in a fixed order. predicates
 * rebuilds the same string from the actual calls, so a single comparison covers all seven
 * predicates. kindsDoNotOverlap then sweeps a range of kinds for the rules that tie the predicates
 * together.
 */
#include "Constants.h"

#include <QtTest>

using namespace TDevice;

class tst_TestKinds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void predicates_data()
    {
        // Which of user, bushing, winding, free, fixed frequency, sweep,
        // resistance a kind is, as letters; and its reduction-table kind.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("adjType");
        // Bushing kinds are 30–33 at fixed frequency, 34–37 sweep and 44–45 resistance. Winding
        // kinds are 47 fixed and 48 sweep, both table kind 1, and 49–50 resistance, table kind 2.
        // 52 is free; 21 and 256–264 are user. The neighbours 20, 22, 29, 38, 43, 46, 51, 53, 255,
        // 265 and −1 check the bounds.
        const QList<std::tuple<int, const char*, int>> rows {
            {0, "", 0},      {20, "", 0},      {21, "u", 0},     {22, "", 0},      {29, "", 0},
            {30, "bx", 0},   {31, "bx", 0},    {32, "bx", 0},    {33, "bx", 0},    {34, "bs", 0},
            {35, "bs", 0},   {36, "bs", 0},    {37, "bs", 0},    {38, "", 0},      {43, "", 0},
            {44, "br", 0},   {45, "br", 0},    {46, "", 0},      {47, "wx", 1},    {48, "ws", 1},
            {49, "wr", 2},   {50, "wr", 2},    {51, "", 0},      {52, "f", 0},     {53, "", 0},
            {255, "", 0},    {256, "u", 0},    {260, "u", 0},    {264, "u", 0},    {265, "", 0},
            {-1, "", 0},
        };
        for (const auto& [kind, flags, adjType] : rows)
            QTest::newRow(qPrintable(QString::number(kind))) << kind << QString::fromLatin1(flags) << adjType;
    }
    void predicates()
    {
        QFETCH(int, kind);
        QFETCH(QString, flags);
        QFETCH(int, adjType);
        QString actual;
        // Letters are appended in this array's order, so a row's flags must follow it, for example
        // "bx" and not "xb".
        const std::pair<char, bool> checks[] = {
            {'u', IsUserTest(kind)},      {'b', IsBushingTest(kind)}, {'w', IsWindingTest(kind)},
            {'f', IsFreeTest(kind)},      {'x', IsFixedFreqTest(kind)}, {'s', IsSweepTest(kind)},
            {'r', IsResistanceTest(kind)},
        };
        for (const auto& [letter, holds] : checks) {
            if (holds)
                actual += QLatin1Char(letter);
        }
        QCOMPARE(actual, flags);
        QCOMPARE(AdjTypeOfTest(kind), adjType);
    }

    // Over the whole range: a kind is at most one of bushing, winding, free
    // and user, and a bushing or winding kind has exactly one method.
    void kindsDoNotOverlap()
    {
        // Covers −5 to 300, past both ends of the listed kinds, including the highest user kind
        // 264.
        for (int kind = -5; kind <= 300; ++kind) {
            const int families = int(IsUserTest(kind)) + int(IsBushingTest(kind)) + int(IsWindingTest(kind))
                + int(IsFreeTest(kind));
            QVERIFY2(families <= 1, qPrintable(QString::number(kind)));
            const int methods = int(IsFixedFreqTest(kind)) + int(IsSweepTest(kind)) + int(IsResistanceTest(kind));
            // Free and user kinds carry no method flag; bushing and winding kinds carry exactly
            // one.
            QCOMPARE(methods, int(IsBushingTest(kind) || IsWindingTest(kind)));
            // Only winding kinds have a nonzero table kind.
            QCOMPARE(AdjTypeOfTest(kind) != 0, IsWindingTest(kind));
        }
    }
};

// QTEST_APPLESS_MAIN creates no application object; the predicates need none.
QTEST_APPLESS_MAIN(tst_TestKinds)
#include "tst_testkinds.moc"
