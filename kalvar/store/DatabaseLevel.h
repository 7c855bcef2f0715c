#pragma once

#include "DBLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QDir>
#include <QPointer>
#include <QStringList>

#include <functional>

// The root of the database tree: owns every level, knows the widget that
// parents the screens of the level actions, and keeps the current object
// and test of the main menu.
class TDatabaseLevel : public TDBLevel
{
public:
    explicit TDatabaseLevel(QWidget* owner);

    QWidget* OwnerWidget() const override;
    bool SaveToDisk() override;
    // Clears the current object and test, and the report entries, that a
    // removed level takes with it.
    void LevelRemoved(TDBLevel* level) override;

    TObjectLevel* CurrentObject = nullptr;
    TTestLevel* CurrentTest = nullptr;
    // Row texts from the top row down to the row last made current in the
    // database dialog.
    QStringList SelectionPath;

private:
    QPointer<QWidget> m_Owner;
};

// A folder whose sub-folders are plants; offers adding a plant.
class TProgPlantLevel : public TDBLevel
{
public:
    TProgPlantLevel(TDBLevel* parent, const QString& folder, const QString& name);

    void LoadChildren() override;
    bool OnAddSubdivision() override;

protected:
    // Whether the sub-folder holds the passport file of an object.
    static bool HoldsObject(const QDir& folder, const QString& subFolder);
};

// The folder "base" of the data folder.
class TProgLevel : public TProgPlantLevel
{
public:
    TProgLevel(TDBLevel* root, const QString& absolutePath, const QString& name);
};

// A plant, substation or subdivision: sub-plants and objects.
class TPlantLevel : public TProgPlantLevel
{
public:
    TPlantLevel(TDBLevel* parent, const QString& folder, const QString& name);

    void LoadChildren() override;
    // Adds an object through the passport editor.
    TObjectLevel* OnAdd() override;
    // Renames the plant.
    bool OnEdit() override;
};

// The root, null until the first load.
extern TDatabaseLevel* DatabaseRoot;

// False for a run without the data folder's lock (a folder the program
// can't write): the base level and all below are then not writable,
// whatever the folders' own rights say.
extern bool DatabaseMayWrite;

// Loads the tree from dataFolder, or rebuilds it below the same root,
// keeping the current object and test wherever they still are. The first
// call needs the owner; later ones keep the first owner. While a level is
// in use (TDatabaseInUse) the reload waits and runs once it is free;
// returns whether it ran now.
bool ReloadDatabase(const QDir& dataFolder, QWidget* owner);
// Run after each reload, once the current object and test have been looked
// up again in the new tree.
extern std::function<void()> DatabaseReloaded;
// Makes the object at the display path and its test of that name current.
void SelectCurrentByNames(const QString& objectDisplayPath, const QString& testName);

// Removes a level through its parent; a failure is shown to the operator.
bool RemoveLevel(TDBLevel* level);

// The critical box of a name clash.
void ShowNameTakenMessage(const QString& title, const QString& text = QString());
// The critical box of a folder that could not be renamed.
void ShowRenameFailedMessage(const QString& path);
// The critical box of a file that could not be written.
void ShowWriteFailedMessage(const QString& path);
// The critical box of a folder that could not be created.
void ShowCreateFolderFailedMessage(const QString& path);
