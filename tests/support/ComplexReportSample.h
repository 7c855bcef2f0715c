/*
 * Builds one object in a fixture database, with tests and stored measurements covering several
 * measurement kinds, and finds their levels again. Build sends the passport to makeObject. It then
 * writes each test's settings.json through WriteTest and each measurement file through
 * WriteMeasurement. The JSON comes from Settings, SweepResults, ResistanceResults and
 * TBoardSimulator::FixedFrequencyResults. Measurement and Object look levels up by display path,
 * so they find anything only after Build has succeeded on the same fixture.
 */
#pragma once

// An object with stored measurements of every method of a complex report,
// in a temporary database: bushings at one frequency (kinds 30 and 31),
// bushings and windings over a frequency range (34, 48), insulation
// resistance (45) and two free measurements (a frequency range and a
// resistance). Used by the complex-report tests and the gallery.

#include "DatabaseFixture.h"
#include "BoardSimulator.h"

#include "Constants.h"
#include "ResultVocabulary.h"
#include "MeasurementLevel.h"
#include "TestLevel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace complexsample {

inline const QString Plant = QStringLiteral("ПС 110 кВ Северная");
inline const QString ObjectName = QStringLiteral("Т-1 ТДН-16000/110");
// The folder differs from ObjectName: the "/" in the name becomes "_", so the object stays one
// folder below Plant on disk.
inline const QString ObjectFolder = Plant + QStringLiteral("/Т-1 ТДН-16000_110");
inline const QString Brand = QStringLiteral("ТДН-16000/110");
inline const QString Bushings = QStringLiteral("Вводы ВН");
inline const QString BushingSweep = QStringLiteral("Вводы ВН частота");
inline const QString WindingSweep = QStringLiteral("Обмотки частота");
inline const QString Insulation = QStringLiteral("Изоляция R600");
inline const QString Free = QStringLiteral("Свободное");

// The display path of a test of the object below the base.
inline QString TestPath(const QString& test)
{
    // The display path joins levels with " » ", not with the folder separator. TestPath(Bushings)
    // gives Plant » ObjectName » Bushings, which is the form db.find takes.
    return Plant + QStringLiteral(" » ") + ObjectName + QStringLiteral(" » ") + test;
}

inline QDateTime At(int day, int hour, int minute)
{
    // Every stamp falls in one month of one year, so the measurements order by day, hour and
    // minute alone.
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

inline QJsonObject Settings(int testMode, int testModeFree, int windings, int scheme, const QJsonArray& phases)
{
    // One frequency: 50 Hz with its tolerance; a range: 20..200 Hz.
    const bool fixed = TDevice::IsFixedFreqTest(testMode);
    // The start frequency and step follow IsFixedFreqTest. The stop frequency is 200 in both
    // cases. The test voltage is 2500 when the main mode is ttR600 or the free mode is ttR60, and
    // 10000 otherwise.
    return QJsonObject {
        {"MEAS", QJsonObject {{"TestMode", testMode}, {"StartFreq", fixed ? 50.0 : 20.0}, {"StopFreq", 200.0},
                              {"StepFreq", fixed ? 0.5 : 20.0},
                              {"TestV", testMode == TDevice::ttR600 || testModeFree == TDevice::ttR60 ? 2500 : 10000}}},
        {"PARAM", QJsonObject {{"NormIndex", 1}, {"Phase", phases}, {"TestModeFree", testModeFree},
                               {"Windings", windings}, {"Scheme", scheme}, {"IsMain", true},
                               {"BaseTgH", QJsonArray {0.4, 0.4, 0.4}}, {"BaseCapH", QJsonArray {300.0, 300.0, 300.0}},
                               {"DAR", QJsonArray {1.0, 1.3}}, {"PI", QJsonArray {1.0, 2.0}}}}};
}

// tg and capacitance of three channels over 20..200 Hz.
inline QJsonObject SweepResults(int methodId)
{
    QJsonArray freq;
    QJsonArray volt;
    QJsonArray tg[3];
    QJsonArray cap[3];
    // Ten points, f = 20, 40, …, 200, with the voltage rising from 9800 to 9980.
    for (int i = 0; i < 10; ++i) {
        const double f = 20.0 + 20.0 * i;
        freq.append(f);
        volt.append(9800.0 + 20.0 * i);
        for (int c = 0; c < 3; ++c) {
            // tg grows with channel and frequency: channel 0 at 20 Hz gives 0.0040 + 0.00024 =
            // 0.00424.
            tg[c].append(0.0040 + 0.0004 * c + 0.000012 * f);
            // Capacitance falls with frequency: channel 2 at 200 Hz gives 306 − 2 = 304 pF. RES1
            // below is a fixed summary and is not derived from these arrays.
            cap[c].append(300.0 + 3.0 * c - 0.01 * f);
        }
    }
    return QJsonObject {
        {"METHODID", methodId},
        {"RES1", QJsonObject {{"Tg_A", 0.0046}, {"Tg_B", 0.0050}, {"Tg_C", 0.0054}, {"Cap_A_pf", 299.5},
                              {"Cap_B_pf", 302.5}, {"Cap_C_pf", 305.5}, {"ACVolt", 10000.0}}},
        {"RES2", QJsonObject {{"FreqArr", freq}, {"UArr", volt}, {"Tg_A_pfArr", tg[0]}, {"Tg_B_pfArr", tg[1]},
                              {"Tg_C_pfArr", tg[2]}, {"Cap_A_pfArr", cap[0]}, {"Cap_B_pfArr", cap[1]},
                              {"Cap_C_pfArr", cap[2]}}}};
}

// Insulation resistance of two channels over `seconds` seconds.
inline QJsonObject ResistanceResults(int methodId, int seconds)
{
    QJsonArray graph[2];
    for (int i = 0; i < seconds; ++i) {
        // Each channel rises exponentially from its first reading toward 3.5e9 (channel 0) or
        // 2.8e9 (channel 1).
        graph[0].append(2.1e9 + 1.4e9 * (1.0 - std::exp(-i / 90.0)));
        graph[1].append(1.7e9 + 1.1e9 * (1.0 - std::exp(-i / 120.0)));
    }
    // Reading s is at index s − 1, clamped to the last sample. at(0, 15) is graph[0][14]. With 60
    // seconds, R_600 repeats the 60th reading, the same as R_60.
    auto at = [&](int c, int s) { return graph[c].at(std::min(s, seconds) - 1).toDouble(); };
    return QJsonObject {
        {"METHODID", methodId},
        {"DCV", QJsonObject {{"R_15", QJsonArray {at(0, 15), at(1, 15)}}, {"R_60", QJsonArray {at(0, 60), at(1, 60)}},
                             {"R_600", QJsonArray {at(0, 600), at(1, 600)}}}},
        {"GRAPH", QJsonObject {{"R0", graph[0]}, {"R1", graph[1]}}}};
}

inline bool WriteTest(dbtest::TDatabaseFixture& db, const QString& name, const QJsonObject& settings)
{
    // The test folder's settings.json sits next to the test's measurement files.
    return dbtest::writeJson(db.base(ObjectFolder + QLatin1Char('/') + name + QStringLiteral("/settings.json")),
                             {{"DeviceVersion", 200}, {"SETTINGS", settings}, {"TestName", name},
                              {"SaveDateTime", "2024-03-01T09:00:00"}});
}

inline bool WriteMeasurement(dbtest::TDatabaseFixture& db, const QString& test, const QJsonObject& settings,
                             const QJsonObject& results, const QDateTime& saved, const QString& comment = QString())
{
    // The measurement kind in the settings decides the file name, so the reader sees the file as
    // that kind.
    const int testMode = settings.value("MEAS").toObject().value("TestMode").toInt();
    QJsonObject file {{"DeviceVersion", 200},
                      {"SETTINGS", settings},
                      {"RESULTS", results},
                      {"RESULTSADD", QJsonObject {{"Add_DateTime", saved.addSecs(-300).toString(Qt::ISODate)},
                                                  {"Add_TempAir", 12.5},
                                                  {"Add_TempObj", 18.0},
                                                  {"Add_TempRef", 20.0}}},
                      {"SaveDateTime", saved.toString(Qt::ISODate)}};
    // "Comment" is written only when text is given, so measurements without one have no such key.
    if (!comment.isEmpty())
        file.insert("Comment", comment);
    return dbtest::writeJson(
        db.base(ObjectFolder + QLatin1Char('/') + test + QLatin1Char('/') + MeasurementFileName(testMode, saved)),
        file);
}

// The object and its tests; factoryNumber empty: none in the passport.
inline bool Build(dbtest::TDatabaseFixture& db, const QString& factoryNumber = QString())
{
    QJsonObject passport {{"Brand", Brand},
                          {"InputBrandsH", QJsonArray {"ГМЛБ-110", "ГМЛБ-110", "ГМЛБ-110"}},
                          {"BaseTgH", QJsonArray {0.40, 0.38, 0.42}},
                          {"BaseCapH", QJsonArray {300.0, 305.0, 298.0}}};
    if (!factoryNumber.isEmpty())
        passport.insert("FactoryNumber", factoryNumber);
    // The ok = step && ok form runs every step even after a failure and still reports that
    // failure.
    bool ok = db.makeObject(ObjectFolder, ObjectName, QString(), passport);
    // Phase masks: all three channels, or the first two.
    const QJsonArray all {true, true, true};
    const QJsonArray two {true, true, false};

    using Values = TBoardSimulator::TChannelValues;
    const QJsonObject fixed = Settings(30, 0, 0, 0, all);
    ok = WriteTest(db, Bushings, fixed) && ok;
    ok = WriteMeasurement(db, Bushings, fixed,
                          TBoardSimulator::FixedFrequencyResults(
                              {Values {120.5, 0.0045, 306.0}, Values {118.2, 0.0041, 301.5}, Values {121.0, 0.0055, 299.0}}),
                          At(5, 10, 15), QStringLiteral("до ремонта"))
         && ok;
    // The single-phase kind 31 goes into the same Bushings folder without its own WriteTest.
    // Bushings thus holds two measurements with different settings.
    const QJsonObject single = Settings(31, 0, 0, 0, {true, false, false});
    ok = WriteMeasurement(db, Bushings, single,
                          TBoardSimulator::FixedFrequencyResults({Values {119.0, 0.0043, 304.0}}, 50.0, 10000.0, 31),
                          At(6, 9, 0))
         && ok;

    const QJsonObject bushingSweep = Settings(34, 0, 0, 0, all);
    ok = WriteTest(db, BushingSweep, bushingSweep) && ok;
    ok = WriteMeasurement(db, BushingSweep, bushingSweep, SweepResults(34), At(5, 11, 0)) && ok;

    // These windings, scheme and free-mode values are passed through to the winding sweep's
    // settings as they stand.
    const QJsonObject windingSweep = Settings(48, 35, -1, 19, {true, false, false});
    ok = WriteTest(db, WindingSweep, windingSweep) && ok;
    ok = WriteMeasurement(db, WindingSweep, windingSweep, SweepResults(48), At(5, 12, 0)) && ok;

    const QJsonObject insulation = Settings(45, 0, 0, 0, two);
    ok = WriteTest(db, Insulation, insulation) && ok;
    ok = WriteMeasurement(db, Insulation, insulation, ResistanceResults(45, 600), At(5, 13, 0)) && ok;

    // The Free test stores two measurements of main kind 52 that differ in their free mode (34 and
    // 44). Its settings.json is taken from the sweep.
    const QJsonObject freeSweep = Settings(52, 34, 0, 0, all);
    const QJsonObject freeResistance = Settings(52, 44, 0, 0, two);
    ok = WriteTest(db, Free, freeSweep) && ok;
    ok = WriteMeasurement(db, Free, freeSweep, SweepResults(34), At(5, 14, 0), QStringLiteral("частота")) && ok;
    ok = WriteMeasurement(db, Free, freeResistance, ResistanceResults(44, 60), At(5, 14, 30)) && ok;
    return ok;
}

// The index-th measurement (in the test's order) of a test of the object.
inline TMeasurementLevel* Measurement(const dbtest::TDatabaseFixture& db, const QString& test, int index)
{
    TDBLevel* level = db.find(TestPath(test));
    if (!level)
        return nullptr;
    // Children are listed only after EnsureLoaded, so ChildCount would be wrong before it.
    level->EnsureLoaded();
    // An index past the last child gives nullptr, and so does a child that is not a measurement.
    return index < level->ChildCount() ? dynamic_cast<TMeasurementLevel*>(level->ChildAt(index)) : nullptr;
}

inline TDBLevel* Object(const dbtest::TDatabaseFixture& db)
{
    return db.find(Plant + QStringLiteral(" » ") + ObjectName);
}

} // namespace complexsample
