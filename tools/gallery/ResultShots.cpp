// The measurement result window of a bushing test and of a winding test,
// mid-run and after the run, and the conditions panel of a save.

#include "Shots.h"

#include "BoardSimulator.h"
#include "DatabaseFixture.h"

#include "Constants.h"
#include "DeviceStructs.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "database/TestLevel.h"
#include "results/ResultWin_Measurement.h"
#include "results/SaveMeasurementParamsWin.h"

#include <QApplication>
#include <QJsonArray>
#include <QProgressBar>

#include <memory>

namespace gallery {

namespace {

QJsonObject TestSettings(int testMode, int testModeFree, int windings, int scheme, const QJsonArray& phases)
{
    return QJsonObject {
        {"MEAS", QJsonObject {{"TestMode", testMode}, {"StartFreq", 50.0}, {"StepFreq", 0.5}, {"TestV", 10000}}},
        {"PARAM", QJsonObject {{"NormIndex", 1}, {"Phase", phases},
                               {"TestModeFree", testModeFree}, {"Windings", windings}, {"Scheme", scheme},
                               {"IsMain", true}, {"BaseTgH", QJsonArray {0.1, 0.1, 0.1}},
                               {"BaseCapH", QJsonArray {5.0, 5.0, 5.0}}}}};
}

void BuildDatabase(dbtest::TDatabaseFixture& db)
{
    const QString object = QStringLiteral("ПС 110 кВ Северная/Т-1 ТДН-16000_110");
    const QJsonObject passport {
        {"InputBrandsH", QJsonArray {"ГМЛБ-110", "ГМЛБ-110", "ГМЛБ-110"}},
        {"BaseTgH", QJsonArray {0.40, 0.38, 0.42}},
        {"BaseCapH", QJsonArray {300.0, 305.0, 298.0}}};
    db.makeObject(object, QStringLiteral("Т-1 ТДН-16000/110"), QString(), passport);
    dbtest::writeJson(db.base(object + QStringLiteral("/Вводы ВН/settings.json")),
                      {{"DeviceVersion", 200}, {"SETTINGS", TestSettings(30, 0, 0, 0, {true, true, true})}, {"TestName", "Вводы ВН"},
                       {"SaveDateTime", "2024-03-05T09:40:00"}});
    dbtest::writeJson(db.base(object + QStringLiteral("/Обмотки ВН/settings.json")),
                      {{"DeviceVersion", 200}, {"SETTINGS", TestSettings(47, 31, -1, 19, {true, false, false})},
                       {"TestName", "Обмотки ВН"}, {"SaveDateTime", "2024-03-05T11:00:00"}});
}

TMeasurementResultsStruct Results(const QList<TBoardSimulator::TChannelValues>& channels, int state)
{
    QJsonObject status {{"State", state}, {"TimeLeft", 0}, {"ACV", 10000.0}, {"FreqMeas", 50.0}};
    TMeasurementResultsStruct results;
    results.FromJson(QJsonObject {{"STATUS", status},
                                  {"RESULTS", TBoardSimulator::FixedFrequencyResults(channels)}});
    return results;
}

// A run of the window as the board's replies would drive it.
void ShootRun(TTestLevel* test, const QList<TBoardSimulator::TChannelValues>& channels, const QString& name,
              bool conditions)
{
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(nullptr));
    auto* window = new TResultWin_Measurement(frame->widgetBase);
    frame->SetWidget(window);
    window->InitNewMeasurement(test);
    frame->show();
    Settle();

    window->SetRunState(TDevice::tsStarting);
    window->onStartMeasurement();
    window->onStartMeasurementHardware();
    TStatusStruct status;
    status.State = TDevice::tsMeasuring;
    status.ACV = 10012.4;
    status.TransCurr = 1.27;
    status.FreqMeas = 50.0;
    StatusTimeLeft = 3;
    window->onGetStatusStruct(&status);
    StatusTimeLeft = 1;
    window->onGetStatusStruct(&status);
    TMeasurementResultsStruct results = Results(channels, TDevice::tsMeasuring);
    window->onGetMeasurementResultsStruct(&results);
    window->progressBar->setValue(2);
    Settle();
    Shoot(name + QStringLiteral("_running"));

    status.State = TDevice::tsStopped;
    StatusTimeLeft = 0;
    window->onGetStatusStruct(&status);
    results = Results(channels, TDevice::tsStopped);
    window->onGetMeasurementResultsStruct(&results);
    Settle();
    Shoot(name + QStringLiteral("_finished"));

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
    auto* bushings = dynamic_cast<TTestLevel*>(db.find(QStringLiteral("ПС 110 кВ Северная » Т-1 ТДН-16000/110 » Вводы ВН")));
    auto* windings = dynamic_cast<TTestLevel*>(db.find(QStringLiteral("ПС 110 кВ Северная » Т-1 ТДН-16000/110 » Обмотки ВН")));
    if (bushings)
        ShootRun(bushings, {{120.5, 0.0045, 306.0}, {118.2, 0.0041, 301.5}, {121.0, 0.0055, 299.0}},
                 QStringLiteral("result_bushings"), true);
    if (windings)
        ShootRun(windings, {{2310.0, 0.0032, 5820.0}}, QStringLiteral("result_winding"), false);
    UserSettings.ShowTgPercent = percent;
}

} // namespace gallery
