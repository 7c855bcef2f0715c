#include "TestLevel.h"

#include "ComplexReportLevel.h"
#include "Constants.h"
#include "DatabaseLevel.h"
#include "DatabaseScreens.h"
#include "DeviceStructs.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "ResultVocabulary.h"
#include "UnreadableFiles.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

// Test kind of a file-name tag; 0 for "unknown" (the file's own kind
// stands), -1 for anything that is no tag.
int KindOfTag(const QString& tag)
{
    static const QHash<QString, int> kinds = {
        {QStringLiteral("freqfix"), 30}, {QStringLiteral("freqfixa"), 31}, {QStringLiteral("freqfixb"), 32},
        {QStringLiteral("freqfixc"), 33}, {QStringLiteral("freq"), 34}, {QStringLiteral("freqa"), 35},
        {QStringLiteral("freqb"), 36}, {QStringLiteral("freqc"), 37}, {QStringLiteral("r60"), 44},
        {QStringLiteral("r600"), 45}, {QStringLiteral("freqfixtr"), 47}, {QStringLiteral("freqtr"), 48},
        {QStringLiteral("r60tr"), 49}, {QStringLiteral("r600tr"), 50}, {QStringLiteral("free"), 52},
        {QStringLiteral("user"), TDevice::ttUser}, {QStringLiteral("unknown"), 0},
    };
    return kinds.value(tag, -1);
}

} // namespace

QString TreeIconOfTestMode(int testKind)
{
    const bool winding = TDevice::IsWindingTest(testKind);
    if (TDevice::IsFixedFreqTest(testKind))
        return winding ? QStringLiteral("tree_tg_w") : QStringLiteral("tree_tg");
    if (TDevice::IsSweepTest(testKind))
        return winding ? QStringLiteral("tree_tgp_w") : QStringLiteral("tree_tgp");
    if (TDevice::IsResistanceTest(testKind))
        return winding ? QStringLiteral("tree_hm_w") : QStringLiteral("tree_hm");
    if (TDevice::IsFreeTest(testKind))
        return QStringLiteral("tree_user");
    return QString();
}

// ---------------------------------------------------------------- base

TTestLevelBase::TTestLevelBase(TDBLevel* object, const QString& folder, const QString& name,
                               const QJsonObject* settingsFile)
    : TDBLevel(object, folder, name)
{
    IconName = QStringLiteral("tree_user");
    SetFlags(IsWritable() ? actEdit | actDelete | actChoose | actArchive | actRestore : actChoose | actArchive);
    if (!Path().isEmpty()) {
        if (settingsFile) {
            FileName = SettingsFilePath();
            DeviceVersion = ReadJsonInt(*settingsFile, QStringLiteral("DeviceVersion"));
            FromJson(*settingsFile);
        } else {
            LoadFromFile(SettingsFilePath());
        }
    }
    if (TestMode != 0) {
        if (m_Name.isEmpty())
            m_Name = MethodText(TestMode);
        if (Path().isEmpty() && Parent() && !Parent()->Path().isEmpty())
            SetPath(JoinPath(Parent(), SanitizeFileName(m_Name)));
    }
}

QString TTestLevelBase::SettingsFilePath() const
{
    return JoinPath(Path(), SettingsFileName);
}

void TTestLevelBase::FromJson(const QJsonObject& holder)
{
    TMeasurementSettingsStruct::FromJson(holder);
    m_Name = ReadJsonString(holder, QStringLiteral("TestName"));
    Time = ReadJsonDateTime(holder, QStringLiteral("SaveDateTime"));
    Comment = ReadJsonString(holder, QStringLiteral("Comment"));
}

void TTestLevelBase::ToJson(QJsonObject& holder)
{
    WriteFullSettings(holder);
    holder.insert(QStringLiteral("TestName"), Name());
    WriteJsonDateTime(holder, QStringLiteral("SaveDateTime"), Time);
    if (!Comment.isEmpty())
        holder.insert(QStringLiteral("Comment"), Comment);
}

bool TTestLevelBase::SaveToDisk()
{
    const bool saved = SaveRecordInFolder(SettingsFileName, [this](const QString& file) { return SaveToFile(file); });
    FileName = SettingsFilePath();
    return saved;
}

void TTestLevelBase::SetMethod(int testKind)
{
    TestMode = testKind;
    if (m_Name.isEmpty())
        m_Name = MethodText(testKind);
    if (Path().isEmpty() && Parent() && !Parent()->Path().isEmpty())
        SetPath(JoinPath(Parent(), SanitizeFileName(m_Name)));
    IconName = TreeIcon(testKind);
}

QString TTestLevelBase::TreeIcon(int) const
{
    return QStringLiteral("tree_user");
}

bool TTestLevelBase::Open()
{
    return false;
}

int TTestLevelBase::ParseMeasurementFileName(const QString& fileName, QDateTime* time)
{
    const QStringList parts = fileName.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    const int n = int(parts.size());
    if (n < 4 || parts.at(n - 4) != QLatin1String("measurement"))
        return -1;
    QString tag = parts.at(n - 1);
    tag.remove(QStringLiteral(".json"));
    const int kind = KindOfTag(tag);
    if (kind < 0)
        return -1;
    const QDateTime stamp =
        QDateTime::fromString(parts.at(n - 3) + parts.at(n - 2), QStringLiteral("yyyyMMddhhmmss"));
    if (!stamp.isValid())
        return -1;
    if (time)
        *time = stamp;
    return kind;
}

void TTestLevelBase::LoadChildren()
{
    TDBLevel::LoadChildren();
    if (Path().isEmpty())
        return;
    if (IsWritable())
        ClearLeftovers(Path());
    QDateTime newest;
    QDirIterator it(Path(), {MeasurementFilePattern}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString file = it.fileName();
        QDateTime time;
        const int kind = ParseMeasurementFileName(file, &time);
        if (kind < 0)
            continue;
        // A file that holds no record is reported, never shown as a measurement.
        QJsonObject content;
        if (ReadJsonObjectFile(JoinPath(Path(), file), content) != TJsonFileRead::Read) {
            ReportUnreadableFile(JoinPath(Path(), file));
            continue;
        }
        auto* measurement = new TMeasurementLevel(this, file, &content);
        if (kind == TDevice::ttUser) {
            if (!TDevice::IsUserTest(measurement->TestMode))
                measurement->TestMode = TDevice::ttUser;
        } else if (kind != 0) {
            measurement->TestMode = kind;
        }
        measurement->Time = time;
        AddChild(measurement);
        if (!newest.isValid() || time > newest)
            newest = time;
    }
    if (newest.isValid())
        Time = newest;
}

bool TTestLevelBase::Rename(const QString& newName)
{
    const QString oldPath = Path();
    if (!TDBLevel::Rename(newName))
        return false;
    if (Path() == oldPath || !Parent() || !IsLoaded())
        return true;
    RewriteReports();
    return true;
}

void TTestLevelBase::RewriteReports()
{
    // A report names its measurements by folder: keep them reachable. One
    // that stays behind still finds them by file name when read.
    if (IsLoaded())
        RewriteReportsShowing(this, QStringLiteral("rename-report"), false);
}

bool TTestLevelBase::RemoveFromDisk()
{
    if (!TDBLevel::RemoveFromDisk())
        return false;
    // The reports drop the test's measurements now: one that still named the
    // folder would look for them by file name in the other tests.
    if (IsLoaded())
        RewriteReportsShowing(this, QStringLiteral("remove-report"), true);
    return true;
}

// ---------------------------------------------------------------- test

TTestLevel::TTestLevel(TDBLevel* object, const QString& folder, const QString& name,
                       const QJsonObject* settingsFile)
    : TTestLevelBase(object, folder, name, settingsFile)
{
    IconName = TreeIconOfTestMode(TestMode);
}

QString TTestLevel::TreeIcon(int testKind) const
{
    return TreeIconOfTestMode(testKind);
}

bool TTestLevel::OnEdit()
{
    TDatabaseInUse inUse;
    if (!IsWritable() || !Parent() || !DatabaseScreens.EditTestSettings)
        return false;
    bool result = false;
    DatabaseScreens.EditTestSettings(OwnerWidget(), FindAncestorOfType<TObjectLevel>(), this,
        [this, &result](const TMeasurementSettingsStruct& settings, const QString& name, const QString& comment) {
            if (name.isEmpty())
                return false;
            if (!Parent()->IsNameFree(this, name)) {
                ShowNameTakenMessage(QStringLiteral("Исправить наименование"),
                                     QStringLiteral("Такое наименование теста уже есть !"));
                return false;
            }
            const QString oldName = Name();
            const QString oldEntry = EntryName();
            const QString oldComment = Comment;
            const QDateTime oldTime = Time;
            TMeasurementSettingsStruct oldSettings;
            CopyTo(&oldSettings);
            if (!Rename(name)) {
                ShowRenameFailedMessage(Path());
                return true;
            }
            settings.CopyTo(this);
            Time = QDateTime::currentDateTime();
            Comment = comment;
            result = SaveToDisk();
            if (!result) {
                // Back to what the disk holds.
                const QString file = SettingsFilePath();
                oldSettings.CopyTo(this);
                Time = oldTime;
                Comment = oldComment;
                if (oldEntry.isEmpty()) {
                    // A new test: no folder was made for it.
                    SetPath(QString());
                    SetName(oldName);
                } else {
                    const QString movedPath = Path();
                    RestoreFolder(oldEntry, oldName);
                    if (Path() != movedPath)
                        RewriteReports();
                }
                ShowWriteFailedMessage(file);
            }
            return true;
        });
    return result;
}

bool TTestLevel::Open()
{
    TDatabaseInUse inUse;
    if (!DatabaseScreens.RunMeasurement)
        return false;
    return DatabaseScreens.RunMeasurement(OwnerWidget(), FindAncestorOfType<TObjectLevel>(), this);
}
