/*
 * Builds and keeps the folder tree of the database below a single root, and rebuilds that tree on
 * a reload. A reload clears the root's children and creates a base level for the data folder. It
 * then finds the current object and test again by display path and name and calls the reload hook.
 * Levels load their children lazily by scanning sub-folders: the base level shows only plant
 * folders, while a plant also shows as objects the sub-folders that hold an object passport file.
 * Add and edit actions run inside a TDatabaseInUse scope and open a screen from DatabaseScreens.
 * They apply the entry in the accept callback, where returning false shows the screen again.
 */
#include "DatabaseLevel.h"

#include "ComplexReportLevel.h"
#include "Constants.h"
#include "DatabaseScreens.h"
#include "MeasurementLevel.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "UnreadableFiles.h"

#include <QDirIterator>
#include <QFileInfo>

// Stays null until the first reload that has an owner widget; later reloads keep this root and
// only replace its children.
TDatabaseLevel* DatabaseRoot = nullptr;
std::function<void()> DatabaseReloaded;
bool DatabaseMayWrite = true;

namespace {

const QString TitleNewName = QStringLiteral("Новое наименование");
const QString TitleEditName = QStringLiteral("Исправить наименование");
const QString TextNameTaken = QStringLiteral("Такое наименование уже есть !");

// Picks the action flags by writability; for example, a read-only plant gets only actArchive.
int FlagsOf(bool writable, int writableFlags, int readOnlyFlags)
{
    return writable ? writableFlags : readOnlyFlags;
}

} // namespace

void ShowNameTakenMessage(const QString& title, const QString& text)
{
    // An empty text falls back to the generic name-taken text, so most callers pass only a title.
    ShowMessageBox(QMessageBox::Critical, title, text.isEmpty() ? TextNameTaken : text, QStringLiteral("OK"));
}

void ShowRenameFailedMessage(const QString& path)
{
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Ошибка при переименовании папки:\n") + path, QStringLiteral("OK"));
}

void ShowWriteFailedMessage(const QString& path)
{
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Ошибка при записи файла:\n") + path, QStringLiteral("OK"));
}

void ShowCreateFolderFailedMessage(const QString& path)
{
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Ошибка при создании папки:\n") + path, QStringLiteral("OK"));
}

bool RemoveLevel(TDBLevel* level)
{
    // The root and unattached levels have no parent to remove them through, so they are refused
    // without a message.
    if (!level || !level->Parent())
        return false;
    // The path is read before the call, so the error box can name it whatever RemoveChild does to
    // the level.
    const QString path = level->Path();
    if (level->Parent()->RemoveChild(level))
        return true;
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Ошибка при удалении:\n") + path, QStringLiteral("OK"));
    return false;
}

// ---------------------------------------------------------------- root

TDatabaseLevel::TDatabaseLevel(QWidget* owner)
    : TDBLevel(nullptr, QString(), QString())
    , m_Owner(owner)
{
    // The root starts writable and expanded; the base level below it decides its own writability.
    SetWritable(true);
    Expanded = true;
    IconName = QStringLiteral("tree_norvex");
}

QWidget* TDatabaseLevel::OwnerWidget() const
{
    return m_Owner.data();
}

bool TDatabaseLevel::SaveToDisk()
{
    // The root has no file of its own, so saving it reports failure.
    return false;
}

void TDatabaseLevel::LevelRemoved(TDBLevel* level)
{
    // Removing the current object also drops the current test; removing the current test drops
    // only the test.
    if (level == CurrentObject) {
        CurrentObject = nullptr;
        CurrentTest = nullptr;
    }
    if (level == CurrentTest)
        CurrentTest = nullptr;
    // Reports of the object must not keep the measurement.
    if (typeid(*level) == typeid(TMeasurementLevel)) {
        if (TObjectLevel* object = level->FindAncestorOfType<TObjectLevel>()) {
            // Only a loaded object has report children to search; an object whose children were
            // never loaded is left as it is.
            if (object->IsLoaded()) {
                for (TDBLevel* child : object->Children()) {
                    if (auto* report = dynamic_cast<TComplexReportLevel*>(child))
                        report->ForgetMeasurement(level);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- folders

TProgPlantLevel::TProgPlantLevel(TDBLevel* parent, const QString& folder, const QString& name)
    : TDBLevel(parent, folder, name)
{
}

bool TProgPlantLevel::HoldsObject(const QDir& folder, const QString& subFolder)
{
    // Only a regular file counts. For a sub-folder A, the file A/ObjectFileName under the given
    // folder is checked, and a directory of that name does not count.
    return QFileInfo(folder.filePath(subFolder + QLatin1Char('/') + ObjectFileName)).isFile();
}

void TProgPlantLevel::LoadChildren()
{
    // The base loading runs first; a level with an empty path has no folder to scan.
    TDBLevel::LoadChildren();
    if (Path().isEmpty())
        return;
    // Leftover temporaries are cleared only where the level may write.
    if (IsWritable())
        ClearLeftovers(Path());
    const QDir dir(Path());
    QDirIterator it(Path(), {QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString folder = it.fileName();
        // Every sub-folder without a passport file becomes a plant, with the folder name used as
        // both the entry and the shown name.
        if (!folder.isEmpty() && !HoldsObject(dir, folder))
            AddChild(new TPlantLevel(this, folder, folder));
    }
}

bool TProgPlantLevel::OnAddSubdivision()
{
    TDatabaseInUse inUse;
    // Returns true only when a new plant folder was created and added; a cancelled or unavailable
    // dialog leaves it false.
    if (!IsWritable() || !DatabaseScreens.EditName)
        return false;
    bool result = false;
    DatabaseScreens.EditName(OwnerWidget(), QString(), QString(),
        [this, &result](const QString& name, const QString&) {
            // An empty name or one already used by a sibling keeps the dialog open.
            if (name.isEmpty())
                return false;
            if (!IsNameFree(nullptr, name)) {
                ShowNameTakenMessage(TitleNewName);
                return false;
            }
            // The folder gets the sanitized form of the entered name, while the shown name keeps
            // the text as typed.
            auto* plant = new TPlantLevel(this, SanitizeFileName(name), name);
            result = plant->SaveToDisk();
            if (result) {
                AddChild(plant);
            } else {
                // The folder is discarded before the message in case the failed save left it
                // behind; returning true then closes the dialog with result false.
                DiscardFolder(plant->Path());
                ShowCreateFolderFailedMessage(plant->Path());
                delete plant;
            }
            return true;
        });
    return result;
}

TProgLevel::TProgLevel(TDBLevel* root, const QString& absolutePath, const QString& name)
    : TProgPlantLevel(root, absolutePath, name)
{
    IconName = QStringLiteral("tree_norvex");
    Expanded = true;
    // DatabaseMayWrite overrides everything; only when writing is allowed and the folder exists
    // are the folder's own rights checked.
    if (!DatabaseMayWrite)
        SetWritable(false);
    else if (QFileInfo(Path()).isDir())
        RefreshWritable();
    // A writable base offers adding subdivisions, archive and restore; a read-only base offers
    // only archive.
    SetFlags(FlagsOf(IsWritable(), actAddSubdivision | actArchive | actRestore, actArchive));
}

TPlantLevel::TPlantLevel(TDBLevel* parent, const QString& folder, const QString& name)
    : TProgPlantLevel(parent, folder, name)
{
    IconName = QStringLiteral("tree_plant");
    // A writable plant offers every edit action, while a read-only plant keeps only archiving.
    SetFlags(FlagsOf(IsWritable(),
                     actAddSubdivision | actAdd | actEdit | actDelete | actArchive | actRestore,
                     actArchive));
}

void TPlantLevel::LoadChildren()
{
    // The base call already added the plant sub-folders; this second pass over the same directory
    // adds only the folders that hold a passport.
    TProgPlantLevel::LoadChildren();
    if (Path().isEmpty())
        return;
    const QDir dir(Path());
    QDirIterator it(Path(), {QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString folder = it.fileName();
        if (folder.isEmpty() || !HoldsObject(dir, folder))
            continue;
        // An object whose passport holds no record is reported, not shown.
        auto* object = new TObjectLevel(this, folder, folder);
        // The damaged object is deleted right after the report, so it never enters the tree.
        if (object->FileDamaged) {
            ReportUnreadableFile(object->ObjectFilePath());
            delete object;
            continue;
        }
        AddChild(object);
    }
}

TObjectLevel* TPlantLevel::OnAdd()
{
    TDatabaseInUse inUse;
    // Returns the new object, or null when the editor is unavailable, cancelled or the passport
    // could not be written.
    if (!IsWritable() || !DatabaseScreens.EditPassport)
        return nullptr;
    TObjectLevel* result = nullptr;
    // A default passport fills the editor for a new object.
    const TObjectParams defaults;
    DatabaseScreens.EditPassport(OwnerWidget(), defaults, QString(), QString(), nullptr,
        [this, &result](const TObjectParams& passport, const QString& name, const QString& comment) {
            if (name.isEmpty())
                return false;
            if (!IsNameFree(nullptr, name)) {
                ShowNameTakenMessage(TitleNewName);
                return false;
            }
            auto* object = new TObjectLevel(this, SanitizeFileName(name), name);
            passport.CopyTo(object);
            // The name is set after the passport copy, so the entered name is the last value
            // written.
            object->SetName(name);
            object->Comment = comment;
            // The object joins the tree only after its passport file is written; on failure it is
            // deleted and the editor still closes.
            if (object->SaveToDisk()) {
                AddChild(object);
                result = object;
            } else {
                ShowWriteFailedMessage(object->ObjectFilePath());
                delete object;
            }
            return true;
        });
    return result;
}

bool TPlantLevel::OnEdit()
{
    TDatabaseInUse inUse;
    // Renaming needs a parent to check sibling names, so a level without one refuses.
    if (!IsWritable() || !Parent() || !DatabaseScreens.EditName)
        return false;
    bool result = false;
    DatabaseScreens.EditName(OwnerWidget(), Name(), Comment,
        [this, &result](const QString& name, const QString& comment) {
            // An empty or unchanged name shows the dialog again, so a new comment is stored only
            // together with a new name.
            if (name.isEmpty() || name == Name())
                return false;
            if (!Parent()->IsNameFree(this, name)) {
                ShowNameTakenMessage(TitleEditName);
                return false;
            }
            // A failed rename closes the dialog with result false and leaves the comment as it
            // was.
            if (!Rename(name)) {
                ShowRenameFailedMessage(Path());
                return true;
            }
            Comment = comment;
            result = true;
            return true;
        });
    return result;
}

// ---------------------------------------------------------------- reload

namespace {

void DoReload(const QDir& dataFolder, QWidget* owner)
{
    // The first load restores the selection saved in the settings, and later loads restore the
    // live current object and test; an object without a current test gives an empty test name.
    QString objectPath = UserSettings.SelectedObjectPath;
    QString testName = UserSettings.SelectedTestPath;
    if (DatabaseRoot) {
        if (DatabaseRoot->CurrentObject) {
            objectPath = DatabaseRoot->CurrentObject->DisplayPath();
            testName = DatabaseRoot->CurrentTest ? DatabaseRoot->CurrentTest->Name() : QString();
        }
        // The current pointers are cleared before the children are deleted, so neither points into
        // the freed tree.
        DatabaseRoot->CurrentObject = nullptr;
        DatabaseRoot->CurrentTest = nullptr;
        DatabaseRoot->ClearChildren();
    } else {
        // The guarded owner may be gone by the time a deferred first reload runs; the reload is
        // then dropped without building a root.
        if (!owner)
            return;
        DatabaseRoot = new TDatabaseLevel(owner);
        // A save or restore stopped at the last run may have left its
        // temporaries beside the settings.
        if (QFileInfo(dataFolder.path()).isWritable())
            TDBLevel::ClearLeftovers(dataFolder.absolutePath());
    }
    // The base level uses the "base" sub-folder of the data folder and is shown under the product
    // name.
    auto* base = new TProgLevel(DatabaseRoot, dataFolder.filePath(QStringLiteral("base")), ProductName);
    // The save result is not checked, so the base level is added even when saving it fails.
    base->SaveToDisk();
    DatabaseRoot->AddChild(base);
    // The lookup runs after the base level is attached, so display paths resolve in the new tree.
    SelectCurrentByNames(objectPath, testName);
    if (DatabaseReloaded)
        DatabaseReloaded();
}

} // namespace

bool ReloadDatabase(const QDir& dataFolder, QWidget* owner)
{
    // A first call without an owner can't build the root and returns false at once; otherwise the
    // result is that of RunWhenFree.
    if (!DatabaseRoot && !owner)
        return false;
    // The reload may run later, after the widget is destroyed; QPointer then hands DoReload a null
    // owner instead of a dangling one.
    const QPointer<QWidget> guardedOwner(owner);
    const QDir folder = dataFolder;
    return TDatabaseInUse::RunWhenFree([folder, guardedOwner] { DoReload(folder, guardedOwner.data()); });
}

void SelectCurrentByNames(const QString& objectDisplayPath, const QString& testName)
{
    // Without a root there is nothing to select.
    if (!DatabaseRoot)
        return;
    // Both pointers are cleared first, so a path that no longer resolves leaves nothing selected.
    DatabaseRoot->CurrentObject = nullptr;
    DatabaseRoot->CurrentTest = nullptr;
    TDBLevel* level = DatabaseRoot->FindByDisplayPath(objectDisplayPath);
    // The type must match exactly, so a level of a TObjectLevel subclass at that path is not
    // selected.
    auto* object = level && typeid(*level) == typeid(TObjectLevel) ? static_cast<TObjectLevel*>(level) : nullptr;
    if (!object)
        return;
    DatabaseRoot->CurrentObject = object;
    object->MarkAncestorsExpanded();
    // The object is expanded only when a child with the test name exists, and that child becomes
    // current only if it is exactly a TTestLevel.
    TDBLevel* child = object->FindChild(testName);
    if (!child)
        return;
    object->Expanded = true;
    if (typeid(*child) == typeid(TTestLevel))
        DatabaseRoot->CurrentTest = static_cast<TTestLevel*>(child);
}
