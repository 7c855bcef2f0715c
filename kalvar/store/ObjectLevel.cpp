/*
 * Represents one object folder: its passport file, the tests in its sub-folders and the complex
 * report files beside them. The passport is read on construction and written through
 * SaveRecordInFolder. Children load lazily, with tests before reports. Adding a test takes the
 * operator through the tests menu and the setup panel and then saves the test. Editing renames the
 * folder and rewrites the passport, and restores the old folder and fields when the write fails.
 */
#include "ObjectLevel.h"

#include "ComplexReportLevel.h"
#include "Constants.h"
#include "DatabaseLevel.h"
#include "DatabaseScreens.h"
#include "UnreadableFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

// The JSON object of a test folder's "settings.json" when it is a test
// file (version 200). A file that is there but holds no record is reported.
bool ReadTestSettings(const QString& path, QJsonObject& object)
{
    const TJsonFileRead read = ReadJsonObjectFile(path, object);
    // A missing file is skipped without a message; only a damaged one is reported.
    if (read == TJsonFileRead::Damaged)
        ReportUnreadableFile(path);
    if (read != TJsonFileRead::Read)
        return false;
    // A readable file with another DeviceVersion is not a test.
    return ReadJsonInt(object, QStringLiteral("DeviceVersion")) == 200;
}

} // namespace

TObjectLevel::TObjectLevel(TDBLevel* plant, const QString& folder, const QString& name)
    : TDBLevel(plant, folder, name)
{
    IconName = QStringLiteral("tree_trans");
    // A writable object offers adding tests, editing, deleting, choosing, archive and restore; a
    // read-only one offers choosing and archive.
    SetFlags(IsWritable() ? actAdd | actEdit | actDelete | actChoose | actArchive | actRestore
                          : actChoose | actArchive);
    if (!Path().isEmpty())
        LoadFromFile(ObjectFilePath());
}

QString TObjectLevel::ObjectFilePath() const
{
    return JoinPath(Path(), ObjectFileName);
}

void TObjectLevel::FromJson(const QJsonObject& top)
{
    TObjectParams::FromJson(top);
    // The object's shown name is stored under TechnologyIndex.
    m_Name = ReadJsonString(top, QStringLiteral("TechnologyIndex"));
    Comment = ReadJsonString(top, QStringLiteral("Comment"));
}

void TObjectLevel::ToJson(QJsonObject& top)
{
    TObjectParams::ToJson(top);
    top.insert(QStringLiteral("TechnologyIndex"), Name());
    if (!Comment.isEmpty())
        top.insert(QStringLiteral("Comment"), Comment);
}

bool TObjectLevel::SaveToDisk()
{
    const bool saved = SaveRecordInFolder(ObjectFileName, [this](const QString& file) { return SaveToFile(file); });
    // FileName is set to the passport path whether or not the save succeeded.
    FileName = ObjectFilePath();
    return saved;
}

void TObjectLevel::LoadChildren()
{
    TDBLevel::LoadChildren();
    if (Path().isEmpty())
        return;
    // Leftover temporaries are cleared only where the level may write.
    if (IsWritable())
        ClearLeftovers(Path());
    const QDir dir(Path());
    // Tests first: the reports look their measurements up among them.
    QDirIterator tests(Path(), {QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    while (tests.hasNext()) {
        tests.next();
        const QString folder = tests.fileName();
        QJsonObject settings;
        // A sub-folder becomes a test only when its settings file reads as version 200; the parsed
        // object is passed on, so the test need not read it again.
        if (ReadTestSettings(dir.filePath(folder + QLatin1Char('/') + SettingsFileName), settings))
            AddChild(new TTestLevel(this, folder, folder, &settings));
    }
    QDirIterator reports(Path(), {ReportFilePattern}, QDir::Files);
    while (reports.hasNext()) {
        reports.next();
        const QString file = reports.fileName();
        auto* report = new TComplexReportLevel(this, file, file);
        // A report file whose record can't be read is reported and left out of the tree.
        if (report->FileDamaged) {
            ReportUnreadableFile(report->Path());
            delete report;
            continue;
        }
        AddChild(report);
    }
}

TTestLevel* TObjectLevel::OnAdd()
{
    TDatabaseInUse inUse;
    if (!IsWritable() || !DatabaseScreens.ChooseTestKind)
        return nullptr;
    TTestLevel* result = nullptr;
    DatabaseScreens.ChooseTestKind(OwnerWidget(), [this, &result](int testKind) {
        // The test starts without a folder name and is given one only when it is saved.
        auto* test = new TTestLevel(this, QString(), QString());
        test->TestMode = testKind;
        test->SetDefaults();
        // TestMode is set again after SetDefaults, so the chosen kind survives whatever the
        // defaults contain.
        test->TestMode = testKind;
        if (!test->OnEdit()) {
            delete test;
            return false; // the tests menu again
        }
        // The kind the setup panel settled on.
        test->SetMethod(test->TestMode);
        // The test joins the tree only after its settings are written; on failure it is deleted
        // and the menu closes.
        if (test->SaveToDisk()) {
            AddChild(test);
            result = test;
        } else {
            ShowWriteFailedMessage(test->SettingsFilePath());
            delete test;
        }
        return true;
    });
    return result;
}

bool TObjectLevel::OnEdit()
{
    TDatabaseInUse inUse;
    if (!IsWritable() || !Parent() || !DatabaseScreens.EditPassport)
        return false;
    bool result = false;
    // A copy of the passport feeds the editor and restores the fields if the save fails.
    const TObjectParams current = *this;
    DatabaseScreens.EditPassport(OwnerWidget(), current, Name(), Comment, this,
        [this, &result, &current](const TObjectParams& passport, const QString& name, const QString& comment) {
            if (name.isEmpty())
                return false;
            if (!Parent()->IsNameFree(this, name)) {
                ShowNameTakenMessage(QStringLiteral("Исправить наименование"));
                return false;
            }
            // The old name, folder entry and comment are kept so that a failed save can undo the
            // rename.
            const QString oldName = Name();
            const QString oldEntry = EntryName();
            const QString oldComment = Comment;
            if (!Rename(name)) {
                ShowRenameFailedMessage(Path());
                // A failed rename closes the editor with result false before anything else has
                // changed.
                return true;
            }
            passport.CopyTo(this);
            Comment = comment;
            result = SaveToDisk();
            if (!result) {
                // Back to what the disk holds.
                const QString file = ObjectFilePath();
                current.CopyTo(this);
                Comment = oldComment;
                RestoreFolder(oldEntry, oldName);
                ShowWriteFailedMessage(file);
            }
            return true;
        });
    return result;
}
