/*
 * Builds a real database on disk for the store tests. Small free functions write and read bytes
 * and JSON, and TDatabaseFixture owns a temporary folder whose "base" subfolder receives object,
 * test and measurement records. Records are written first, and load then builds the global tree
 * from them with ReloadDatabase; baseLevel and find only work after that. The constructor and
 * destructor reset the global DatabaseScreens and the destructor deletes DatabaseRoot, so no tree
 * or screen state carries over from one fixture to the next.
 */
#pragma once

// A small real database in a temporary data folder, and scripted stand-ins
// for the screens that the level actions open.

#include "MessageBoxWatcher.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "DatabaseLevel.h"
#include "DatabaseScreens.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace dbtest {

inline bool writeBytes(const QString& path, const QByteArray& data)
{
    // Missing parent folders are made first, so a nested record path can be written in one call;
    // the result is true only if every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline bool writeJson(const QString& path, const QJsonObject& object)
{
    return writeBytes(path, QJsonDocument(object).toJson());
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, and readJson then returns an empty
    // object.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QJsonObject readJson(const QString& path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

inline QString iso(const QDateTime& time)
{
    return time.toString(Qt::ISODate);
}

// The names of a level's children in order.
inline QStringList names(TDBLevel* level)
{
    QStringList result;
    for (TDBLevel* child : level->Children())
        result << child->Name();
    return result;
}

inline QJsonObject settingsWithMode(int testMode)
{
    // TestMode sits under "MEAS" inside the record's SETTINGS object.
    return QJsonObject{{"MEAS", QJsonObject{{"TestMode", testMode}}}};
}

// A data folder with the tree loaded from it; the screens are cleared.
class TDatabaseFixture
{
public:
    TDatabaseFixture()
    {
        DatabaseScreens = TDatabaseScreens();
        UserSettings.SelectedObjectPath.clear();
        UserSettings.SelectedTestPath.clear();
    }
    ~TDatabaseFixture()
    {
        // Deleted in the destructor body, before m_Dir is destroyed and removes the folder.
        delete DatabaseRoot;
        DatabaseRoot = nullptr;
        DatabaseScreens = TDatabaseScreens();
    }

    QString data(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? m_Dir.path() : m_Dir.filePath(relative);
    }
    QString base(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? data("base") : data("base/" + relative);
    }

    bool load() { return ReloadDatabase(QDir(data()), &Owner); }
    // The base level is the root's first child, or nullptr before any load.
    TDBLevel* baseLevel() const { return DatabaseRoot ? DatabaseRoot->ChildAt(0) : nullptr; }
    TDBLevel* find(const QString& displayPathBelowBase) const
    {
        // Callers give the path below the base, for example "ПС Северная » Обмотки"; DatabaseRoot
        // must already be loaded.
        return DatabaseRoot->FindByDisplayPath(" » Kalvar » " + displayPathBelowBase);
    }

    bool makeObject(const QString& folder, const QString& technologyIndex, const QString& comment = QString(),
                    const QJsonObject& passport = QJsonObject())
    {
        QJsonObject o{{"DeviceVersion", 200}, {"OBJECT", passport}};
        // A null index leaves the key out, while an empty but non-null one writes an empty string;
        // the comment, by contrast, is left out when empty.
        if (!technologyIndex.isNull())
            o.insert("TechnologyIndex", technologyIndex);
        if (!comment.isEmpty())
            o.insert("Comment", comment);
        return writeJson(base(folder + "/object.json"), o);
    }

    bool makeTest(const QString& folder, const QString& name, int testMode, const QDateTime& saved,
                  int version = 200)
    {
        QJsonObject o{{"DeviceVersion", version}, {"SETTINGS", settingsWithMode(testMode)},
                      {"SaveDateTime", iso(saved)}};
        if (!name.isNull())
            o.insert("TestName", name);
        return writeJson(base(folder + "/settings.json"), o);
    }

    // Saved at the start of 2020 unless told otherwise.
    bool makeMeasurement(const QString& path, int testMode, int methodId, const QString& comment = QString(),
                         const QDateTime& saved = QDateTime())
    {
        QJsonObject o{{"DeviceVersion", 200},
                      {"SETTINGS", settingsWithMode(testMode)},
                      {"RESULTS", QJsonObject{{"METHODID", methodId}}},
                      {"SaveDateTime", saved.isValid() ? iso(saved) : QStringLiteral("2020-01-01T00:00:00")}};
        if (!comment.isEmpty())
            o.insert("Comment", comment);
        return writeJson(base(path), o);
    }

    // Passed to ReloadDatabase as the owner widget for the load.
    QWidget Owner;

private:
    QTemporaryDir m_Dir;
};

} // namespace dbtest
