/*
 * Keeps a complex report as a JSON file in the object folder. The file holds a numbered list of
 * test codes, each with a measurement path relative to the object folder, plus name, save time,
 * comment, winding, construction and two tick lists. FromJson resolves the paths against the
 * loaded tree in two passes. The first collects the tests the entries name, so a measurement
 * searched for after a test rename is never taken from one of them. Editing and creating run the
 * selection screen, stamp the time to whole seconds and write through LevelStep; a failed write is
 * undone or nothing is added.
 */
#include "ComplexReportLevel.h"

#include "Constants.h"
#include "DatabaseLevel.h"
#include "DeviceStructs.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>

namespace {

// A missing key or a non-array leaves values as they were. Only the first N elements are read, a
// shorter array leaves the tail unchanged, and a non-boolean element reads as false.
template <std::size_t N>
void ReadBools(const QJsonObject& object, const QString& key, std::array<bool, N>& values)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    const std::size_t n = std::min<std::size_t>(N, std::size_t(array.size()));
    for (std::size_t i = 0; i < n; ++i) {
        const QJsonValue element = array.at(qsizetype(i));
        values[i] = element.isBool() && element.toBool();
    }
}

template <std::size_t N>
void WriteBools(QJsonObject& object, const QString& key, const std::array<bool, N>& values)
{
    QJsonArray array;
    for (bool value : values)
        array.append(value);
    object.insert(key, array);
}

// Drops the milliseconds, so the saved time has the same second precision as the report file
// names.
QDateTime WholeSeconds(const QDateTime& time)
{
    QDateTime result = time;
    result.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
    return result;
}

// The measurement file of a test folder that is no longer listed: a
// rename of the test stopped before the report was written again. Found by
// its file name in the one test of the object that holds it; never in a
// test that the report names itself, which is another test than the
// moved one.
TDBLevel* FindMovedMeasurement(TDBLevel* object, const QString& fileName, const QList<TDBLevel*>& named)
{
    // Only exact TTestLevel children outside named are searched. A second hit returns null, so a
    // file name found in two tests matches nothing.
    TDBLevel* found = nullptr;
    for (TDBLevel* test : object->Children()) {
        if (typeid(*test) != typeid(TTestLevel) || named.contains(test))
            continue;
        if (TDBLevel* measurement = test->FindChildByPath(TDBLevel::JoinPath(test, fileName))) {
            if (found)
                return nullptr; // not one test: leave it
            found = measurement;
        }
    }
    return found;
}

} // namespace

QString ReportFileName(const QDateTime& time)
{
    QString name = ReportFilePattern;
    return name.replace(QLatin1Char('*'), time.toString(QStringLiteral("yyyyMMdd_hhmmss")));
}

TComplexReportLevel::TComplexReportLevel(TDBLevel* object, const QString& file, const QString& name)
    : TDBLevel(object, file, name.isEmpty() ? QStringLiteral("Комплексный отчёт") : name)
{
    SetKind(kindReport);
    IconName = QStringLiteral("tree_report");
    // Writability comes from the parent at construction; under a read-only parent, only the choose
    // action is offered.
    SetFlags(IsWritable() ? actAdd | actEdit | actDelete | actChoose : actChoose);
    // A report with no path, such as CreateComplexReport's scratch copy, reads no file.
    if (!Path().isEmpty())
        LoadFromFile(Path());
}

void TComplexReportLevel::FromJson(const QJsonObject& object)
{
    Selection.clear();
    TDBLevel* owner = Parent();
    // The owner's children must be listed before the paths can be resolved against them.
    if (owner)
        owner->EnsureLoaded();
    // Each entry needs its own keys: a count beyond them names nothing.
    struct TEntry
    {
        int code;
        QString folder;
        QString file;
    };
    QList<TEntry> entries;
    QList<TDBLevel*> named; // the tests the entries name that are there
    // Each entry needs keys of its own in the object, so a Count larger than the number of keys is
    // cut down to that number.
    const int count = std::min(ReadJsonInt(object, QStringLiteral("Count")), int(object.size()));
    // First pass: it keeps entries with a nonzero code and a path of exactly two non-empty parts,
    // folder and file. Each listed test those entries name is collected once; without an owner,
    // nothing is read.
    for (int n = 1; owner && n <= count; ++n) {
        const int code = ReadJsonInt(object, QStringLiteral("Test_%1").arg(n));
        if (code == 0)
            continue;
        const QString text = QDir::toNativeSeparators(ReadJsonString(object, QStringLiteral("Meas_%1").arg(n)));
        const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        entries.append({code, parts.at(0), parts.at(1)});
        TDBLevel* test = owner->FindChildByPath(JoinPath(owner, parts.at(0)));
        if (test && typeid(*test) == typeid(TTestLevel) && !named.contains(test))
            named.append(test);
    }
    // Second pass: a named folder that is listed but is not a test yields nothing. A folder that
    // is not listed at all is searched for as a moved test.
    for (const TEntry& entry : std::as_const(entries)) {
        TDBLevel* test = owner->FindChildByPath(JoinPath(owner, entry.folder));
        TDBLevel* measurement = nullptr;
        if (test && typeid(*test) == typeid(TTestLevel))
            measurement = test->FindChildByPath(JoinPath(test, entry.file));
        else if (!test)
            measurement = FindMovedMeasurement(owner, entry.file, named);
        // Only an exact TMeasurementLevel enters the selection.
        if (!measurement || typeid(*measurement) != typeid(TMeasurementLevel))
            continue;
        Selection.insert({entry.code, static_cast<TMeasurementLevel*>(measurement)});
    }
    m_Name = ReadJsonString(object, QStringLiteral("ReportName"));
    Time = ReadJsonDateTime(object, QStringLiteral("SaveDateTime"));
    Comment = ReadJsonString(object, QStringLiteral("Comment"));
    Winding = ReadJsonInt(object, QStringLiteral("Winding"));
    TransformerConstruction = ReadJsonInt(object, QStringLiteral("TransformerConstruction"));
    ReadBools(object, QStringLiteral("Phase"), Phase);
    ReadBools(object, QStringLiteral("Test"), Test);
}

void TComplexReportLevel::ToJson(QJsonObject& object)
{
    const QDir folder(Parent() ? Parent()->Path() : QString());
    int n = 0;
    // Entries are numbered from 1 in the selection's order, with paths relative to the parent's
    // folder. Count is the number actually written, so FromJson reads the same entries back.
    for (const auto& [code, measurement] : Selection) {
        ++n;
        object.insert(QStringLiteral("Test_%1").arg(n), code);
        object.insert(QStringLiteral("Meas_%1").arg(n), folder.relativeFilePath(measurement->Path()));
    }
    object.insert(QStringLiteral("Count"), n);
    object.insert(QStringLiteral("ReportName"), Name());
    WriteJsonDateTime(object, QStringLiteral("SaveDateTime"), Time);
    if (!Comment.isEmpty())
        object.insert(QStringLiteral("Comment"), Comment);
    object.insert(QStringLiteral("Winding"), Winding);
    object.insert(QStringLiteral("TransformerConstruction"), TransformerConstruction);
    WriteBools(object, QStringLiteral("Phase"), Phase);
    WriteBools(object, QStringLiteral("Test"), Test);
}

void TComplexReportLevel::ForgetMeasurement(const TDBLevel* measurement)
{
    // erase returns the next position, so every entry of the measurement is dropped, duplicates
    // included.
    for (auto it = Selection.begin(); it != Selection.end();) {
        if (it->second == measurement)
            it = Selection.erase(it);
        else
            ++it;
    }
}

bool TComplexReportLevel::ShowsMeasurementIn(const TDBLevel* level) const
{
    return std::any_of(Selection.begin(), Selection.end(), [level](const auto& entry) {
        // Null entries never match; level may be the measurement itself or its parent test.
        return entry.second && (entry.second == level || entry.second->Parent() == level);
    });
}

void TComplexReportLevel::ForgetMeasurementsIn(const TDBLevel* level)
{
    for (auto it = Selection.begin(); it != Selection.end();) {
        if (it->second && (it->second == level || it->second->Parent() == level))
            it = Selection.erase(it);
        else
            ++it;
    }
}

void RewriteReportsShowing(TDBLevel* level, const QString& step, bool drop)
{
    // Only an object that is already loaded is searched, so no report list is read from disk here.
    // Reports without a path are skipped.
    TObjectLevel* object = level ? level->FindAncestorOfType<TObjectLevel>() : nullptr;
    if (!object || !object->IsLoaded())
        return;
    for (TDBLevel* child : object->Children()) {
        auto* report = dynamic_cast<TComplexReportLevel*>(child);
        if (!report || report->Path().isEmpty() || !report->ShowsMeasurementIn(level))
            continue;
        // With drop, the entries go before the write, so the file no longer names them. A refused
        // LevelStep counts as a failed write, and the loop goes on to the other reports.
        if (drop)
            report->ForgetMeasurementsIn(level);
        if (!LevelStep(step, report->Path()) || !report->SaveToFile(report->Path())) {
            qWarning().noquote() << "Couldn't write the report" << report->Path();
            ShowWriteFailedMessage(report->Path());
        }
    }
}

TComplexReportLevel* TComplexReportLevel::OnAdd()
{
    return CreateComplexReport(Parent(), this);
}

bool TComplexReportLevel::OnEdit()
{
    // Held for the whole edit, so work passed to RunWhenFree waits until the edit ends.
    TDatabaseInUse inUse;
    if (!IsWritable() || Path().isEmpty() || !DatabaseScreens.SelectReport)
        return false;
    const TComplexReportSelection oldSelection = Selection;
    const QString oldName = Name();
    const QDateTime oldTime = Time;
    // A cancelled selection returns true with nothing written.
    if (!DatabaseScreens.SelectReport(OwnerWidget(), Parent(), this, this))
        return true;
    Time = WholeSeconds(QDateTime::currentDateTime());
    if (LevelStep(QStringLiteral("save-record"), Path()) && SaveToFile(Path()))
        return true;
    // Back to what the disk holds.
    Selection = oldSelection;
    SetName(oldName);
    Time = oldTime;
    ShowWriteFailedMessage(Path());
    return false;
}

bool TComplexReportLevel::OnView()
{
    TDatabaseInUse inUse;
    if (DatabaseScreens.ShowReport)
        DatabaseScreens.ShowReport(OwnerWidget(), Parent(), &Selection);
    return true;
}

TComplexReportLevel* CreateComplexReport(TDBLevel* object, TComplexReportLevel* from)
{
    TDatabaseInUse inUse;
    if (!object || !object->IsWritable() || object->Path().isEmpty() || !DatabaseScreens.SelectReport)
        return nullptr;
    // A scratch report with no path, filled by the selection screen; the level added to the tree
    // is built afterwards from the written file.
    TComplexReportLevel report(object, QString(), QString());
    if (!DatabaseScreens.SelectReport(object->OwnerWidget(), object, from, &report))
        return nullptr;
    // Loaded so that FindChildByPath below sees the reports already listed.
    object->EnsureLoaded();
    // Names carry whole seconds: never write over another report.
    QDateTime time = WholeSeconds(QDateTime::currentDateTime());
    QString path = TDBLevel::JoinPath(object, ReportFileName(time));
    // Steps one second at a time until neither a file nor a listed level has the name. If a report
    // of second 05 exists, the new one takes 06.
    while (QFileInfo::exists(path) || object->FindChildByPath(path)) {
        time = time.addSecs(1);
        path = TDBLevel::JoinPath(object, ReportFileName(time));
    }
    report.SetReportPath(path);
    report.Time = time;
    // On a refused or failed write, nothing is added and null is returned.
    if (!LevelStep(QStringLiteral("save-record"), path) || !report.SaveToFile(path)) {
        ShowWriteFailedMessage(path);
        return nullptr;
    }
    auto* created = new TComplexReportLevel(object, path, report.Name());
    object->AddChild(created);
    return created;
}
