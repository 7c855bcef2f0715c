// The measurement result window of a bushing test and of a winding test,
// mid-run and after the run, the conditions panel of a save, and a bushing
// test over a frequency range.

#include "Shots.h"
#include "RunDriver.h"

#include "BoardSimulator.h"
#include "DatabaseFixture.h"

#include "Constants.h"
#include "DeviceStructs.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "TestLevel.h"
#include "results/ResultWin_Measurement.h"
#include "results/SaveMeasurementParamsWin.h"

#include <QApplication>
#include <QJsonArray>
#include <QProgressBar>
#include <QTabWidget>

#include <memory>

namespace gallery {

namespace {

// When testMode equals ttFreq, the sweep runs from 20 Hz in 20 Hz steps and gets a StopFreq of 200
// Hz, which gives ten points, the same count SweepResults fills. Any other mode starts at 50 Hz
// with a 0.5 Hz step and no StopFreq key. The PARAM part is the same for all modes except the
// phases, free mode, windings and scheme passed in.
QJsonObject TestSettings(int testMode, int testModeFree, int windings, int scheme, const QJsonArray& phases)
{
    const bool sweep = testMode == TDevice::ttFreq;
    QJsonObject meas {{"TestMode", testMode}, {"StartFreq", sweep ? 20.0 : 50.0}, {"StepFreq", sweep ? 20.0 : 0.5},
                      {"TestV", 10000}};
    if (sweep)
        meas.insert(QStringLiteral("StopFreq"), 200.0);
    return QJsonObject {
        {"MEAS", meas},
        {"PARAM", QJsonObject {{"NormIndex", 1}, {"Phase", phases},
                               {"TestModeFree", testModeFree}, {"Windings", windings}, {"Scheme", scheme},
                               {"IsMain", true}, {"BaseTgH", QJsonArray {0.1, 0.1, 0.1}},
                               {"BaseCapH", QJsonArray {5.0, 5.0, 5.0}}, {"DK2", 30.0}}}};
}

// A sweep of three bushings over 20..200 Hz, the first `points` measured;
// phase C's tg rises faster than the others.
QJsonObject SweepResults(int points)
{
    // All ten slots are always present; slots at or beyond points are zero. For example, points =
    // 5 measures 20 to 100 Hz and leaves 120 to 200 Hz at zero.
    QJsonArray freq, volt, tg[3], cap[3];
    const double slope[3] = {1.1e-5, 1.3e-5, 2.6e-5};
    for (int i = 0; i < 10; ++i) {
        // The board lists the frequencies measured so far.
        const double f = 20.0 + 20.0 * i;
        freq.append(i < points ? f : 0.0);
        volt.append(i < points ? 9950.0 + 5.0 * i : 0.0);
        for (int c = 0; c < 3; ++c) {
            // tg grows linearly with frequency at each phase's slope. For phase C (c = 2) at 100
            // Hz: 0.0038 + 0.0004 + 0.0026 = 0.0068.
            tg[c].append(i < points ? 0.0038 + 0.0002 * c + slope[c] * f : 0.0);
            // Capacitance falls slightly with frequency. For phase A at 20 Hz: 301.0 − 0.24 =
            // 300.76 pF.
            cap[c].append(i < points ? 301.0 + 2.5 * c - 0.012 * f : 0.0);
        }
    }
    // RES1 carries single-frequency values for the three phases next to the RES2 arrays.
    return QJsonObject {
        {"RES1", QJsonObject {{"Tg_A", 0.0044}, {"Tg_B", 0.0047}, {"Tg_C", 0.0055}, {"Cap_A_pf", 300.4},
                              {"Cap_B_pf", 302.9}, {"Cap_C_pf", 305.4}, {"ACVolt", 10000.0}}},
        {"RES2", QJsonObject {{"FreqArr", freq}, {"UArr", volt}, {"Tg_A_pfArr", tg[0]}, {"Tg_B_pfArr", tg[1]},
                              {"Tg_C_pfArr", tg[2]}, {"Cap_A_pfArr", cap[0]}, {"Cap_B_pfArr", cap[1]},
                              {"Cap_C_pfArr", cap[2]}}}};
}

// Writes three test folders under one object: bushings, bushings over frequency, and a winding
// test with only the first phase enabled. Each has its own mode, free mode, windings and scheme
// arguments.
void BuildDatabase(dbtest::TDatabaseFixture& db)
{
    const QString object = QStringLiteral("ПС 110 кВ Северная/Т-1 ТДН-16000_110");
    const QJsonObject passport {
        {"InputBrandsH", QJsonArray {"ГМЛБ-110", "ГМЛБ-110", "ГМЛБ-110"}},
        {"BaseTgH", QJsonArray {0.40, 0.38, 0.42}},
        {"BaseCapH", QJsonArray {300.0, 305.0, 298.0}}};
    // The passport's baseline tg and capacitance per bushing are stored with the object, apart
    // from the per-test settings below.
    db.makeObject(object, QStringLiteral("Т-1 ТДН-16000/110"), QString(), passport);
    dbtest::writeJson(db.base(object + QStringLiteral("/Вводы ВН/settings.json")),
                      {{"DeviceVersion", 200}, {"SETTINGS", TestSettings(30, 0, 0, 0, {true, true, true})}, {"TestName", "Вводы ВН"},
                       {"SaveDateTime", "2024-03-05T09:40:00"}});
    dbtest::writeJson(db.base(object + QStringLiteral("/Вводы ВН частота/settings.json")),
                      {{"DeviceVersion", 200}, {"SETTINGS", TestSettings(34, 0, 0, 0, {true, true, true})},
                       {"TestName", "Вводы ВН частота"}, {"SaveDateTime", "2024-03-05T10:10:00"}});
    dbtest::writeJson(db.base(object + QStringLiteral("/Обмотки ВН/settings.json")),
                      {{"DeviceVersion", 200}, {"SETTINGS", TestSettings(47, 31, -1, 19, {true, false, false})},
                       {"TestName", "Обмотки ВН"}, {"SaveDateTime", "2024-03-05T11:00:00"}});
}

// Wraps the given result values in a status with the given state, no time left, 10000 V and a
// measured 50 Hz, parsed the same way as a board reply.
TMeasurementResultsStruct Results(const QJsonObject& values, int state)
{
    QJsonObject status {{"State", state}, {"TimeLeft", 0}, {"ACV", 10000.0}, {"FreqMeas", 50.0}};
    TMeasurementResultsStruct results;
    results.FromJson(QJsonObject {{"STATUS", status}, {"RESULTS", values}});
    return results;
}

// A run of the window as the board's replies would drive it.
void ShootRun(TTestLevel* test, const QJsonObject& midRun, const QJsonObject& finished, const QString& name,
              bool conditions)
{
    // The unique_ptr deletes the frame when this function returns; the window goes with it as a
    // child of widgetBase.
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(nullptr));
    auto* window = new TResultWin_Measurement(frame->widgetBase);
    frame->SetWidget(window);
    window->InitNewMeasurement(test);
    frame->show();
    Settle();

    // StartRun sends two measuring statuses, with 3 and then 1 time units left, before the mid-run
    // results arrive.
    StartRun(window, false, {3, 1});
    TMeasurementResultsStruct results = Results(midRun, TDevice::tsMeasuring);
    window->onGetMeasurementResultsStruct(&results);
    // The progress bar is set to 2 by hand for the running shot.
    window->progressBar->setValue(2);
    Settle();
    Shoot(name + QStringLiteral("_running"));

    // The stopped status is sent before the final results, so the window takes them as a finished
    // run.
    StopRun(window);
    results = Results(finished, TDevice::tsStopped);
    window->onGetMeasurementResultsStruct(&results);
    Settle();
    Shoot(name + QStringLiteral("_finished"));
    // The extra tab shots and the table shot are taken only when the tab widget would be visible
    // in this window. Tab 0 is selected again before scrolling to the table.
    if (window->tabWidget_Data->isVisibleTo(window)) {
        for (int tab : {1, 2}) {
            window->tabWidget_Data->setCurrentIndex(tab);
            Settle();
            Shoot(name + QStringLiteral("_finished_tab%1").arg(tab));
        }
        window->tabWidget_Data->setCurrentIndex(0);
        ScrollTo(window, "label_Table");
        Settle();
        Shoot(name + QStringLiteral("_finished_table"));
    }

    // Only runs with conditions set open the save panel. The finder takes the active modal widget
    // only when it is a frame holding the save-conditions panel, and the closer rejects it.
    if (conditions) {
        ShootWhenShown(
            QStringLiteral("result_conditions"),
            [] {
                auto* shown = qobject_cast<TTemplateWin*>(QApplication::activeModalWidget());
                return shown && shown->findChild<TSaveMeasurementParamsWin*>() ? static_cast<QWidget*>(shown)
                                                                                  : nullptr;
            },
            [](QWidget* shown) { static_cast<TTemplateWin*>(shown)->reject(); });
        window->SaveUserMeasurement();
    }
    // The frame is hidden here; the unique_ptr still deletes it on return.
    frame->hide();
}

} // namespace

void ShootResults()
{
    dbtest::TDatabaseFixture db;
    BuildDatabase(db);
    db.load();
    const bool percent = UserSettings.ShowTgPercent;
    UserSettings.ShowTgPercent = true;
    // A path that is not found, or a node that is not a test, gives null, and that test's shots
    // are skipped.
    auto* bushings = dynamic_cast<TTestLevel*>(db.find(QStringLiteral("ПС 110 кВ Северная » Т-1 ТДН-16000/110 » Вводы ВН")));
    auto* windings = dynamic_cast<TTestLevel*>(db.find(QStringLiteral("ПС 110 кВ Северная » Т-1 ТДН-16000/110 » Обмотки ВН")));
    auto* sweep =
        dynamic_cast<TTestLevel*>(db.find(QStringLiteral("ПС 110 кВ Северная » Т-1 ТДН-16000/110 » Вводы ВН частота")));
    if (bushings) {
        const QJsonObject values = TBoardSimulator::FixedFrequencyResults(
            {{120.5, 0.0045, 306.0}, {118.2, 0.0041, 301.5}, {121.0, 0.0055, 299.0}});
        // The same values feed the running and the finished shot of this test.
        ShootRun(bushings, values, values, QStringLiteral("result_bushings"), true);
    }
    if (windings) {
        const QJsonObject values = TBoardSimulator::FixedFrequencyResults({{2310.0, 0.0032, 5820.0}});
        ShootRun(windings, values, values, QStringLiteral("result_winding"), false);
    }
    if (sweep)
        ShootRun(sweep, SweepResults(5), SweepResults(10), QStringLiteral("result_sweep"), false);
    UserSettings.ShowTgPercent = percent;
}

} // namespace gallery
