#pragma once

#include "DBLevel.h"
#include "DeviceStructs.h"
#include "MeasurementSettings.h"

#include <QDateTime>

class TTestLevel;
class TMeasurementLevel;

// Writes a measurement file; a record given as null is left out. The
// caller chooses path and time (see SaveNewMeasurement).
bool SaveMeasurementFile(const QString& path, const TMeasurementSettingsStruct* settings,
                         const TMeasurementResultsStruct* results,
                         const TMeasurementResultsAddStruct* additions, const QString& comment,
                         const QDateTime& time);
// Writes the object atomically; a failure is shown to the operator.
bool WriteMeasurementJson(const QString& path, QJsonObject& object);

// Saves a finished run as a new file of the test (never over an existing
// one: the time moves on by seconds until the name is free) and appends
// its level to the test. Null when the file could not be written.
TMeasurementLevel* SaveNewMeasurement(TTestLevel* test, const TMeasurementSettingsStruct* settings,
                                      const TMeasurementResultsStruct* results,
                                      const TMeasurementResultsAddStruct* additions,
                                      const QString& comment);

// One measurement file: settings of the run, results and the operator's
// additions.
class TMeasurementLevelBase : public TDBLevel, public TMeasurementSettingsStruct
{
public:
    TMeasurementLevelBase(TDBLevel* test, const QString& fileName,
                          const QJsonObject* file = nullptr);

    // Removes the file; the object's complex reports that showed it are
    // written again without it.
    bool RemoveFromDisk() override;
    bool OnView() override;

    void FromJson(const QJsonObject& object) override;
    void ToJson(QJsonObject& object) override;

    TMeasurementResultsStruct Results;
    TMeasurementResultsAddStruct Additions;
};

class TMeasurementLevel : public TMeasurementLevelBase
{
public:
    TMeasurementLevel(TDBLevel* test, const QString& fileName, const QJsonObject* file = nullptr);

    bool OnView() override;
    // Edits the conditions and the comment and rewrites the file.
    bool OnEdit() override;
};
