/*
 * Builds, on disk, a fixed-size tree of plant, object and test folders holding measurement files,
 * for the benchmarks to time. Generate runs three nested loops. It writes one object.json per
 * object and one settings.json per test through WriteJson, then FilesPerTest measurement files per
 * test through SaveMeasurementFile. Every measurement file shares one results record that is
 * filled once before the loops. Generate returns false at the first object folder or file that
 * can't be made, and the files written up to then stay in place.
 */
#pragma once

// The benchmark database: 20 plants x 25 objects x 8 tests x 10
// measurement files, each folder with its "object.json" or "settings.json".

#include "ResultVocabulary.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace benchdb {

constexpr int Plants = 20;
constexpr int ObjectsPerPlant = 25;
constexpr int TestsPerObject = 8;
constexpr int FilesPerTest = 10;
// 20 × 25 × 8 × 10 gives 40,000 measurement files.
constexpr int MeasurementFiles = Plants * ObjectsPerPlant * TestsPerObject * FilesPerTest;

// Test t of every object gets test mode Kinds[t]. The array has one entry per test index, so it
// must hold TestsPerObject values.
inline const int Kinds[TestsPerObject] = {30, 31, 34, 35, 44, 45, 47, 52};

// Returns false only when the file can't be opened for writing. Opening with WriteOnly truncates
// an existing file, so a second Generate into the same base overwrites each file.
inline bool WriteJson(const QString& path, const QJsonObject& object)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson());
    return true;
}

// Writes the database into the base folder.
inline bool Generate(const QString& base)
{
    // Every measurement file gets the same results: method 30, with each channel value set to 1.25
    // and its array filled with 0.5. Files therefore differ only in their settings and their time.
    TMeasurementResultsStruct results;
    results.METHODID = 30;
    for (auto& channel : results.Channel) {
        for (auto& value : channel) {
            value.Val = 1.25;
            value.ValArr.fill(0.5);
        }
    }
    TMeasurementResultsAddStruct additions;
    // Test t is dated start plus t days, and its file f comes f minutes later. For example, test
    // 2, file 3 is 2024-01-03 08:03.
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int p = 0; p < Plants; ++p) {
        for (int o = 0; o < ObjectsPerPlant; ++o) {
            // For example, base/Plant 3/Object 7. mkpath also creates the base and plant folders
            // on the first pass.
            const QString object = QStringLiteral("%1/Plant %2/Object %3").arg(base).arg(p).arg(o);
            if (!QDir().mkpath(object))
                return false;
            TObjectParams passport;
            QJsonObject objectFile{{"DeviceVersion", 200}, {"TechnologyIndex", QStringLiteral("T-%1").arg(o)}};
            passport.ToJson(objectFile);
            if (!WriteJson(object + "/object.json", objectFile))
                return false;
            for (int t = 0; t < TestsPerObject; ++t) {
                const QString test = QStringLiteral("%1/Test %2").arg(object).arg(t);
                QDir().mkpath(test);
                TMeasurementSettingsStruct settings;
                settings.TestMode = Kinds[t];
                QJsonObject testFile{{"DeviceVersion", 200}, {"TestName", QStringLiteral("Test %1").arg(t)},
                                     {"SaveDateTime", start.addDays(t).toString(Qt::ISODate)}};
                settings.WriteSettings(testFile);
                if (!WriteJson(test + "/settings.json", testFile))
                    return false;
                for (int f = 0; f < FilesPerTest; ++f) {
                    const QDateTime time = start.addDays(t).addSecs(60 * f);
                    // The file name comes from the test's kind and the file's time, so the ten
                    // files of one test differ by their minute.
                    const QString path = test + QLatin1Char('/') + MeasurementFileName(Kinds[t], time);
                    if (!SaveMeasurementFile(path, &settings, &results, &additions, QString(), time))
                        return false;
                }
            }
        }
    }
    return true;
}

} // namespace benchdb
