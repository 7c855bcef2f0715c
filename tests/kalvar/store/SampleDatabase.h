#pragma once

// A small database of two substations for the tests of the tree model, the
// database dialog and the archives.

#include "DatabaseFixture.h"

#include "Settings.h"

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace sample {

const QString North = QStringLiteral("ПС Северная");
const QString South = QStringLiteral("ПС Южная");
const QString T1 = QStringLiteral("ТДН-16000/110 №1");
const QString T1Folder = North + QStringLiteral("/ТДН-16000_110 №1");
const QString T2 = QStringLiteral("ТМ-1000/10");
const QString T2Folder = North + QLatin1Char('/') + North + QStringLiteral("/ТМ-1000_10");
const QString T3 = QStringLiteral("АТДЦТН-63000/220/110");
const QString T3Folder = South + QStringLiteral("/АТДЦТН-63000_220_110");
const QString Bushings = QStringLiteral("Вводы ВН");
const QString Windings = QStringLiteral("Обмотки");
const QString Insulation = QStringLiteral("Изоляция");
const QString Meas1 = QStringLiteral("measurement_20240305_101500_freqfix.json");
const QString Meas2 = QStringLiteral("measurement_20240305_103000_freqfix.json");
const QString Meas3 = QStringLiteral("measurement_20240305_104500_freqfix.json");
const QString Report = QStringLiteral("report_20240306_090000.json");

inline QDateTime At(int day, int hour, int minute)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

// base/
//   ПС Северная/                      plant (and a hidden ".lock")
//     ТДН-16000_110 №1/               object T1: tests Вводы ВН (three
//                                     measurements), Обмотки; a report
//     ПС Северная/                    sub-plant of the same name
//       ТМ-1000_10/                   object T2: test Изоляция
//   ПС Южная/
//     АТДЦТН-63000_220_110/           object T3, no tests
//   .trash/old.json                   hidden
inline bool Build(dbtest::TDatabaseFixture& db)
{
    using dbtest::writeBytes;
    using dbtest::writeJson;
    bool ok = db.makeObject(T1Folder, T1, QStringLiteral("Блок 1"));
    ok = db.makeTest(T1Folder + QLatin1Char('/') + Bushings, Bushings, 30, At(5, 10, 0)) && ok;
    ok = db.makeMeasurement(T1Folder + QLatin1Char('/') + Bushings + QLatin1Char('/') + Meas1, 30, 30) && ok;
    ok = db.makeMeasurement(T1Folder + QLatin1Char('/') + Bushings + QLatin1Char('/') + Meas2, 30, 30,
                            QStringLiteral("после ремонта")) && ok;
    ok = db.makeMeasurement(T1Folder + QLatin1Char('/') + Bushings + QLatin1Char('/') + Meas3, 30, 30) && ok;
    ok = db.makeTest(T1Folder + QLatin1Char('/') + Windings, Windings, 47, At(5, 11, 0)) && ok;
    ok = writeJson(db.base(T1Folder + QLatin1Char('/') + Report),
                   QJsonObject{{"DeviceVersion", 200},
                               {"ReportName", QStringLiteral("Отчёт 2024")},
                               {"Count", 0},
                               {"SaveDateTime", dbtest::iso(At(6, 9, 0))}})
        && ok;
    ok = db.makeObject(T2Folder, T2) && ok;
    ok = db.makeTest(T2Folder + QLatin1Char('/') + Insulation, Insulation, 44, At(4, 9, 30)) && ok;
    ok = db.makeObject(T3Folder, T3) && ok;
    ok = writeBytes(db.base(North + QStringLiteral("/.lock")), "1") && ok;
    ok = writeBytes(db.base(QStringLiteral(".trash/old.json")), "{}") && ok;
    return ok;
}

// Points the data folder of the program at the fixture's folder.
inline void UseDataFolder(const dbtest::TDatabaseFixture& db)
{
    AppConfig.IsRemoteDB = true;
    AppConfig.DBPath = db.data();
}

// The entry names of a zip file as Info-ZIP's zipinfo lists them, sorted.
inline QStringList ZipInfoNames(const QString& zipPath)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("zipinfo"), {QStringLiteral("-1"), zipPath});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {QStringLiteral("zipinfo failed: ") + QString::fromUtf8(process.readAllStandardError())};
    QStringList names = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

} // namespace sample
