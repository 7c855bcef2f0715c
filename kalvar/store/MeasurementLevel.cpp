/*
 * Reads, writes and edits measurement files and their tree levels. SaveNewMeasurement finds a free
 * file name, whole seconds only, in the test's folder and writes the file through
 * SaveMeasurementFile and WriteMeasurementJson. It then appends a level that reads the file back.
 * A level loads either from a JSON object the caller already read or from its own file, and its
 * shown name is the method text of its results. Editing rewrites the whole file from the level's
 * fields and rolls the fields back when the write fails.
 */
#include "MeasurementLevel.h"

#include "ComplexReportLevel.h"
#include "Constants.h"
#include "DatabaseScreens.h"
#include "MessageBoxes.h"
#include "ResultVocabulary.h"
#include "TestLevel.h"

#include <QFileInfo>

bool WriteMeasurementJson(const QString& path, QJsonObject& object)
{
    // The save-record step must pass before the JSON is written; a failure of either gives the
    // same error box.
    if (LevelStep(QStringLiteral("save-record"), path) && TSavedJSONParameters::SaveJsonToFile(path, object))
        return true;
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Ошибка при записи файла измерения:\n") + path, QStringLiteral("OK"));
    return false;
}

bool SaveMeasurementFile(const QString& path, const TMeasurementSettingsStruct* settings,
                         const TMeasurementResultsStruct* results,
                         const TMeasurementResultsAddStruct* additions, const QString& comment,
                         const QDateTime& time)
{
    // The records are written in this order: device version, results, additions, settings, save
    // time, then comment. Each null record is skipped.
    QJsonObject object;
    WriteDeviceVersion(object);
    if (results)
        results->WriteJson(object);
    if (additions) {
        // ToJson runs on a copy, so the const record passed in is only read.
        TMeasurementResultsAddStruct copy;
        additions->CopyTo(&copy);
        copy.ToJson(object);
    }
    if (settings)
        settings->WriteFullSettings(object);
    WriteJsonDateTime(object, QStringLiteral("SaveDateTime"), time);
    if (!comment.isEmpty())
        object.insert(QStringLiteral("Comment"), comment);
    return WriteMeasurementJson(path, object);
}

TMeasurementLevel* SaveNewMeasurement(TTestLevel* test, const TMeasurementSettingsStruct* settings,
                                      const TMeasurementResultsStruct* results,
                                      const TMeasurementResultsAddStruct* additions,
                                      const QString& comment)
{
    // A test without a folder can't hold measurement files.
    if (!test || test->Path().isEmpty())
        return nullptr;
    // Children are loaded first, so the name check below also sees measurements already in the
    // tree.
    test->EnsureLoaded();
    // When settings are given, their test mode decides the kind in the file name.
    const int kind = settings ? settings->TestMode : test->TestMode;
    // File names carry whole seconds: never reuse one that is taken.
    QDateTime time = QDateTime::currentDateTime();
    // Milliseconds are dropped so the stored time matches the whole-second file name.
    time.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
    QString fileName = MeasurementFileName(kind, time);
    // If the name for 12:00:05 is taken on disk or in the tree, 12:00:06 is tried next, and so on;
    // the saved time moves with the name.
    while (QFileInfo::exists(TDBLevel::JoinPath(test, fileName))
           || test->FindChildByPath(TDBLevel::JoinPath(test, fileName))) {
        time = time.addSecs(1);
        fileName = MeasurementFileName(kind, time);
    }
    if (!SaveMeasurementFile(TDBLevel::JoinPath(test, fileName), settings, results, additions, comment, time))
        return nullptr;
    // Passing no JSON makes the new level read back the file just written.
    auto* measurement = new TMeasurementLevel(test, fileName);
    test->AddChild(measurement);
    // The test's time is that of its newest measurement.
    if (!test->Time.isValid() || time > test->Time)
        test->Time = time;
    return measurement;
}

// ---------------------------------------------------------------- base

TMeasurementLevelBase::TMeasurementLevelBase(TDBLevel* test, const QString& fileName, const QJsonObject* file)
    : TDBLevel(test, fileName, QString())
{
    IconName = QStringLiteral("tree_meas");
    // A writable measurement adds delete and restore to viewing, choosing and archiving.
    SetFlags(IsWritable() ? actDelete | actView | actChoose | actArchive | actRestore
                          : actView | actChoose | actArchive);
    // A level with an empty path keeps default records.
    if (!Path().isEmpty()) {
        // A JSON object the caller already read spares a second read; the file name and device
        // version are then set here.
        if (file) {
            FileName = Path();
            DeviceVersion = ReadJsonInt(*file, QStringLiteral("DeviceVersion"));
            FromJson(*file);
        } else {
            LoadFromFile(Path());
        }
    }
    // The name is set after loading, so it shows the method code of the loaded results.
    m_Name = MethodText(Results.METHODID);
}

void TMeasurementLevelBase::FromJson(const QJsonObject& object)
{
    TMeasurementSettingsStruct::FromJson(object);
    Results.FromStoredJson(object);
    Additions.FromJson(object);
    Time = ReadJsonDateTime(object, QStringLiteral("SaveDateTime"));
    Comment = ReadJsonString(object, QStringLiteral("Comment"));
}

void TMeasurementLevelBase::ToJson(QJsonObject& object)
{
    WriteFullSettings(object);
    Results.WriteJson(object);
    Additions.ToJson(object);
    WriteJsonDateTime(object, QStringLiteral("SaveDateTime"), Time);
    if (!Comment.isEmpty())
        object.insert(QStringLiteral("Comment"), Comment);
}

bool TMeasurementLevelBase::RemoveFromDisk()
{
    // The reports are rewritten only after the file is gone; a failed removal leaves them
    // untouched.
    if (!TDBLevel::RemoveFromDisk())
        return false;
    // The reports that showed it are written again without it.
    RewriteReportsShowing(this, QStringLiteral("remove-report"), true);
    return true;
}

bool TMeasurementLevelBase::OnView()
{
    TDatabaseInUse inUse;
    if (DatabaseScreens.ViewMeasurement)
        DatabaseScreens.ViewMeasurement(OwnerWidget(), this, false);
    // Returns false whatever the viewer returns.
    return false;
}

// ---------------------------------------------------------------- level

TMeasurementLevel::TMeasurementLevel(TDBLevel* test, const QString& fileName, const QJsonObject* file)
    : TMeasurementLevelBase(test, fileName, file)
{
    if (IsWritable())
        SetFlags(Flags() | actEdit);
}

bool TMeasurementLevel::OnView()
{
    TDatabaseInUse inUse;
    if (DatabaseScreens.ViewMeasurement)
        DatabaseScreens.ViewMeasurement(OwnerWidget(), this, TestMode == TDevice::ttFree);
    return false;
}

bool TMeasurementLevel::OnEdit()
{
    TDatabaseInUse inUse;
    if (!IsWritable() || Path().isEmpty() || !DatabaseScreens.EditConditions)
        return false;
    // The screen edits Additions in place and the comment in a local copy, so the old values are
    // saved first to undo a failed write.
    QString comment = Comment;
    const QString oldComment = Comment;
    TMeasurementResultsAddStruct oldAdditions;
    Additions.CopyTo(&oldAdditions);
    if (!DatabaseScreens.EditConditions(OwnerWidget(), FindAncestorOfType<TTestLevel>(), Additions, comment))
        return false;
    Comment = comment;
    QJsonObject object;
    // The file is rebuilt whole from the fields rather than patched.
    WriteDeviceVersion(object);
    ToJson(object);
    if (WriteMeasurementJson(Path(), object))
        return true;
    // Back to what the disk holds.
    oldAdditions.CopyTo(&Additions);
    Comment = oldComment;
    return false;
}
