// The free measurement's result window at one frequency, over a frequency
// range and for insulation resistance, mid-run and after the run.

#include "Shots.h"
#include "RunDriver.h"

#include "BoardSimulator.h"
#include "DatabaseFixture.h"

#include "Constants.h"
#include "DeviceStructs.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "TestLevel.h"
#include "results/ResultWinFree.h"

#include <QJsonArray>
#include <QProgressBar>
#include <QTabWidget>

#include <cmath>
#include <memory>

namespace gallery {

namespace {

QJsonObject FreeSettings(int subKind, int scheme, const QJsonArray& phases, int testV)
{
    // MEAS holds a 20 to 200 Hz sweep in 20 Hz steps (ten points) and the test voltage. TestMode
    // is 52 for all three tests, and TestModeFree is what sets them apart.
    return QJsonObject {
        {"MEAS", QJsonObject {{"TestMode", 52}, {"StartFreq", 20.0}, {"StopFreq", 200.0}, {"StepFreq", 20.0},
                              {"TestV", testV}}},
        {"PARAM", QJsonObject {{"Phase", phases}, {"TestModeFree", subKind}, {"Scheme", scheme}, {"IsMain", true}}}};
}

// Every test folder lies under this object. The lookup prefix in ShootFreeResults spells the same
// path with » separators.
const QString ObjectFolder = QStringLiteral("ПС 110 кВ Южная/Т-2 ТРДН-25000_110");

void AddTest(dbtest::TDatabaseFixture& db, const QString& name, const QJsonObject& settings)
{
    // Each test is a settings.json file in its own folder under the object, written before db.load
    // reads the tree.
    dbtest::writeJson(db.base(ObjectFolder + QLatin1Char('/') + name + QStringLiteral("/settings.json")),
                      {{"DeviceVersion", 200}, {"SETTINGS", settings}, {"TestName", name},
                       {"SaveDateTime", "2024-05-14T10:20:00"}});
}

// Sweep results of three channels over 20..200 Hz, the first `points` of them.
QJsonObject SweepResults(int points)
{
    QJsonArray freq;
    QJsonArray volt;
    QJsonArray tg[3];
    QJsonArray cap[3];
    // Ten points are always written. Those past points are zero, so mid-run and finished records
    // have the same length. At i=3: f=80, U=9860, second channel tg 0.00536 and cap 302.2.
    for (int i = 0; i < 10; ++i) {
        const double f = 20.0 + 20.0 * i;
        freq.append(f);
        volt.append(i < points ? 9800.0 + 20.0 * i : 0.0);
        for (int c = 0; c < 3; ++c) {
            tg[c].append(i < points ? 0.0040 + 0.0004 * c + 0.000012 * f : 0.0);
            cap[c].append(i < points ? 300.0 + 3.0 * c - 0.01 * f : 0.0);
        }
    }
    // The RES1 single values do not depend on points, so the figures from the fixed frequency are
    // the same mid-run and finished.
    return QJsonObject {
        {"RES1", QJsonObject {{"Tg_A", 0.0046}, {"Tg_B", 0.0050}, {"Tg_C", 0.0054}, {"Cap_A_pf", 299.5},
                              {"Cap_B_pf", 302.5}, {"Cap_C_pf", 305.5}, {"ACVolt", 10000.0}}},
        {"RES2", QJsonObject {{"FreqArr", freq}, {"UArr", volt}, {"Tg_A_pfArr", tg[0]}, {"Tg_B_pfArr", tg[1]},
                              {"Tg_C_pfArr", tg[2]}, {"Cap_A_pfArr", cap[0]}, {"Cap_B_pfArr", cap[1]},
                              {"Cap_C_pfArr", cap[2]}}}};
}

// R60 of two channels: the first `seconds` of the curve.
QJsonObject ResistanceResults(int seconds)
{
    QJsonArray graph[2];
    for (int i = 0; i < seconds; ++i) {
        // There is one value per second. At i=0 the curves start at 2.1e9 and 1.7e9 and rise
        // toward 3.5e9 and 2.8e9. At i=18 the first curve is about 2.985e9.
        graph[0].append(2.1e9 + 1.4e9 * (1.0 - std::exp(-i / 18.0)));
        graph[1].append(1.7e9 + 1.1e9 * (1.0 - std::exp(-i / 22.0)));
    }
    // R_60 is filled only once the curve reaches 60 seconds, so the 25-second mid-run record
    // carries zeros there, while R_15 is always set.
    const bool done = seconds >= 60;
    return QJsonObject {
        {"DCV", QJsonObject {{"R_15", QJsonArray {2.66e9, 2.12e9}},
                             {"R_60", QJsonArray {done ? 3.46e9 : 0.0, done ? 2.74e9 : 0.0}}}},
        {"GRAPH", QJsonObject {{"R0", graph[0]}, {"R1", graph[1]}}}};
}

TMeasurementResultsStruct Results(const QJsonObject& results, int state)
{
    TMeasurementResultsStruct record;
    // TimeLeft is always 0. The state passed in is what tells a mid-run record from a finished
    // one.
    record.FromJson(QJsonObject {{"STATUS", QJsonObject {{"State", state}, {"TimeLeft", 0}}}, {"RESULTS", results}});
    return record;
}

void ShootRun(TTestLevel* test, const QString& name, const QJsonObject& midRun, const QJsonObject& finished,
              bool dc, int tab)
{
    // The frame is deleted when ShootRun returns, together with the result window parented to its
    // widgetBase.
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(nullptr));
    auto* window = new TResultWin_Free(frame->widgetBase);
    frame->SetWidget(window);
    window->InitNewMeasurement(test);
    frame->show();
    Settle();

    StartRun(window, dc, {60, 30});
    TMeasurementResultsStruct results = Results(midRun, TDevice::tsMeasuring);
    window->onGetMeasurementResultsStruct(&results);
    // The progress bar is set after the results handler, so this value is the one the shot shows.
    window->progressBar->setValue(30);
    window->tabWidget->setCurrentIndex(tab);
    Settle();
    Shoot(name + QStringLiteral("_running"));

    StopRun(window);
    results = Results(finished, TDevice::tsStopped);
    window->onGetMeasurementResultsStruct(&results);
    window->tabWidget->setCurrentIndex(tab);
    Settle();
    Shoot(name + QStringLiteral("_finished"));
    // When the chosen tab is not the first, the first tab is also shot in the finished state as
    // the chart picture.
    if (tab != 0) {
        window->tabWidget->setCurrentIndex(0);
        Settle();
        Shoot(name + QStringLiteral("_finished_chart"));
    }
    window->IsFinished = false;
    frame->hide();
}

} // namespace

void ShootFreeResults()
{
    dbtest::TDatabaseFixture db;
    db.makeObject(ObjectFolder, QStringLiteral("Т-2 ТРДН-25000/110"), QString(), QJsonObject());
    AddTest(db, QStringLiteral("Свободное 50 Гц"), FreeSettings(30, 0, {true, true, true}, 10000));
    AddTest(db, QStringLiteral("Свободное частота"), FreeSettings(34, 0, {true, true, true}, 10000));
    AddTest(db, QStringLiteral("Свободное R60"), FreeSettings(44, 0, {true, true, false}, 2500));
    db.load();
    const bool percent = UserSettings.ShowTgPercent;
    UserSettings.ShowTgPercent = true;
    const QString prefix = QStringLiteral("ПС 110 кВ Южная » Т-2 ТРДН-25000/110 » ");
    // The cast gives null when the path is missing or is not a test. Each if below then skips that
    // shot alone.
    auto test = [&](const QString& name) { return dynamic_cast<TTestLevel*>(db.find(prefix + name)); };

    if (TTestLevel* fixed = test(QStringLiteral("Свободное 50 Гц"))) {
        // One triple per channel feeds the simulator's fixed-frequency results. The same object
        // serves as both the mid-run and the finished record.
        const QJsonObject values = TBoardSimulator::FixedFrequencyResults(
            {{120.5, 0.0045, 306.0}, {118.2, 0.0041, 301.5}, {121.0, 0.0055, 299.0}});
        ShootRun(fixed, QStringLiteral("free_fixed"), values, values, false, 0);
    }
    if (TTestLevel* sweep = test(QStringLiteral("Свободное частота")))
        ShootRun(sweep, QStringLiteral("free_sweep"), SweepResults(4), SweepResults(10), false, 2);
    if (TTestLevel* resistance = test(QStringLiteral("Свободное R60")))
        ShootRun(resistance, QStringLiteral("free_r60"), ResistanceResults(25), ResistanceResults(60), true, 0);
    UserSettings.ShowTgPercent = percent;
}

} // namespace gallery
