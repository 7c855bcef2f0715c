// The measurement result window of an insulation-resistance test (R600,
// three bushings): the chart, the judged table with a DAR and a PI gauge in
// each band, and the time table.

#include "Shots.h"
#include "RunDriver.h"

#include "DatabaseFixture.h"

#include "Constants.h"
#include "DeviceStructs.h"
#include "TemplateWin.h"
#include "TestLevel.h"
#include "results/ResultWin_Measurement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QProgressBar>
#include <QTabWidget>

#include <cmath>
#include <memory>

namespace gallery {

namespace {

const QString ObjectFolder = QStringLiteral("ПС 220 кВ Заречная/АТ-1 АТДЦТН-125000_220");

// Absorption curves R(t) = R15 (t / 15)^b: a dry phase A (both ratios
// green), a fair phase B (yellow) and a damp phase C (red, below the norm).
struct TCurve
{
    double r15;
    double b;
    double at(double seconds) const { return r15 * std::pow(seconds / 15.0, b); }
};
const TCurve Curves[3] = {{8.2e9, 0.39}, {4.0e9, 0.27}, {2.1e9, 0.10}};

QJsonObject ResistanceResults()
{
    QJsonArray r15, r60, r600, dar, pi;
    QJsonObject graph;
    for (int c = 0; c < 3; ++c) {
        const TCurve& k = Curves[c];
        r15.append(k.at(15));
        r60.append(k.at(60));
        r600.append(k.at(600));
        dar.append(std::round(k.at(60) / k.at(15) * 100.0) / 100.0);
        pi.append(std::round(k.at(600) / k.at(60) * 100.0) / 100.0);
        QJsonArray samples;
        // The first seconds charge the object: a short rise before the law.
        for (int i = 0; i < 600; ++i) {
            const double t = i + 1;
            samples.append(k.at(t) * (1.0 - std::exp(-t / 1.5)));
        }
        graph.insert(QStringLiteral("R%1").arg(c), samples);
    }
    return QJsonObject {{"DCV", QJsonObject {{"R_15", r15}, {"R_60", r60}, {"R_600", r600}, {"R_ratio", dar},
                                             {"R_ratio2", pi}}},
                        {"GRAPH", graph}};
}

} // namespace

void ShootResistanceResults()
{
    dbtest::TDatabaseFixture db;
    const QJsonObject passport {{"InputBrandsH", QJsonArray {"ГМТБ-220", "ГМТБ-220", "ГМТБ-220"}}};
    db.makeObject(ObjectFolder, QStringLiteral("АТ-1 АТДЦТН-125000/220"), QString(), passport);
    const QJsonObject settings {
        {"MEAS", QJsonObject {{"TestMode", int(TDevice::ttR600)}, {"TestV", 2500}}},
        {"PARAM", QJsonObject {{"NormIndex", 1}, {"Phase", QJsonArray {true, true, true}}, {"Windings", 0},
                               {"Scheme", 0}, {"IsMain", true}, {"RIsol", 3000.0},
                               {"DAR", QJsonArray {1.3, 1.6}}, {"PI", QJsonArray {1.5, 2.0}}}}};
    dbtest::writeJson(db.base(ObjectFolder + QStringLiteral("/Вводы ВН R600/settings.json")),
                      {{"DeviceVersion", 200}, {"SETTINGS", settings}, {"TestName", "Вводы ВН R600"},
                       {"SaveDateTime", "2024-06-11T14:05:00"}});
    db.load();
    auto* test = dynamic_cast<TTestLevel*>(
        db.find(QStringLiteral("ПС 220 кВ Заречная » АТ-1 АТДЦТН-125000/220 » Вводы ВН R600")));
    if (!test)
        return;

    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(nullptr));
    auto* window = new TResultWin_Measurement(frame->widgetBase);
    frame->SetWidget(window);
    window->InitNewMeasurement(test);
    frame->show();
    Settle();

    // A finished run as the board's replies drive it.
    StartRun(window, true, {1});
    StopRun(window);
    TMeasurementResultsStruct results;
    results.FromJson(QJsonObject {{"STATUS", QJsonObject {{"State", int(TDevice::tsStopped)}, {"TimeLeft", 0}}},
                                  {"RESULTS", ResistanceResults()}});
    window->onGetMeasurementResultsStruct(&results);
    window->tabWidget_Data->setCurrentIndex(0);
    Settle(300);
    Shoot(QStringLiteral("result_r600_chart"));

    ScrollTo(window, "label_Table");
    Settle();
    Shoot(QStringLiteral("result_r600_table"));

    ScrollTo(window, "tabWidget_Data");
    window->tabWidget_Data->setCurrentIndex(2);
    Settle();
    Shoot(QStringLiteral("result_r600_series"));

    window->IsFinished = false;
    frame->hide();
}

} // namespace gallery
