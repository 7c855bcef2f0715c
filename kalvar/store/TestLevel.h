#pragma once

#include "DBLevel.h"
#include "MeasurementSettings.h"

class TMeasurementLevel;
class TObjectLevel;
class TSetupMeasurementWinTemplate;
class QWidget;

// Tree icon of a test kind, empty for kinds without one.
QString TreeIconOfTestMode(int testKind);

// A test: a folder in the object folder with "settings.json" (the test's
// settings, name, save time and comment) and the measurement files.
class TTestLevelBase : public TDBLevel, public TMeasurementSettingsStruct
{
public:
    // settingsFile: the content of "settings.json" when the caller has
    // already read it; otherwise the file is read when the path is known.
    TTestLevelBase(TDBLevel* object, const QString& folder, const QString& name,
                   const QJsonObject* settingsFile = nullptr);

    bool SaveToDisk() override;
    void LoadChildren() override;
    // Renames the folder; the object's complex reports that show
    // measurements of this test are written again with the new paths.
    bool Rename(const QString& newName) override;
    // Writes again the object's complex reports that show measurements of
    // this test; a report that can't be written is shown.
    void RewriteReports();
    // Removes the folder; the object's complex reports that showed
    // measurements of this test are written again without them.
    bool RemoveFromDisk() override;

    virtual void SetMethod(int testKind);
    void FromJson(const QJsonObject& holder) override;
    void ToJson(QJsonObject& holder) override;
    virtual QString TreeIcon(int testKind) const;
    virtual bool Open();

    QString SettingsFilePath() const;

    // Test kind of a measurement file name: -1 when the name is not one of
    // a measurement, 0 for the tag "unknown" (the file's own kind stands);
    // time gets the time of the name.
    static int ParseMeasurementFileName(const QString& fileName, QDateTime* time);
};

class TTestLevel : public TTestLevelBase
{
public:
    TTestLevel(TDBLevel* object, const QString& folder, const QString& name,
               const QJsonObject* settingsFile = nullptr);

    // Edits the settings, name and comment in the setup panel of the kind.
    bool OnEdit() override;
    QString TreeIcon(int testKind) const override;
    // Runs a new measurement in the result window of the kind.
    bool Open() override;

    // A new setup panel of the test's kind with that parent; null for a
    // kind without a panel. Built in the setup module.
    TSetupMeasurementWinTemplate* CreateSetupWin(QWidget* parent);
};
