/*
 * Keeps the database root's current object and test in step with what the operator picks in the
 * database dialog, and mirrors that pair into the user settings. SelectInDatabase and ViewStored
 * loop on one modal TDatabaseWin. Some picked levels are shown in place and the dialog reopens; an
 * accepted object or test goes to SetCurrentLevel. Both functions end with SaveSelection whatever
 * the outcome. SaveSelection writes only when the pair changed, and puts the old values back in
 * memory when the write fails. SetCurrentLevel, SelectInDatabase and ViewStored do nothing while
 * DatabaseRoot is null.
 */
#include "MenuSelection.h"

#include "Settings.h"
#include "ComplexReportLevel.h"
#include "DatabaseLevel.h"
#include "database/DatabaseWin.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QDialog>

#include <memory>

namespace MenuSelection {

void SetCurrentLevel(int mode, TDBLevel* level)
{
    if (!DatabaseRoot)
        return;
    if (auto* object = dynamic_cast<TObjectLevel*>(level)) {
        DatabaseRoot->CurrentObject = object;
        // In modes 1 to 4 a newly picked object clears the current test; any other mode value
        // leaves the test as it was.
        if (mode >= ModeObject && mode <= ModeView)
            DatabaseRoot->CurrentTest = nullptr;
    } else if (auto* test = dynamic_cast<TTestLevel*>(level)) {
        DatabaseRoot->CurrentTest = test;
        // The test's parent becomes the current object only in modes 2 to 4, and only when that
        // parent is a TObjectLevel. For example, mode 1 with a test picked gives that test and a
        // null object.
        DatabaseRoot->CurrentObject = mode >= ModeTest && mode <= ModeView
            ? dynamic_cast<TObjectLevel*>(test->Parent())
            : nullptr;
    } else {
        // A null level or any other kind of level clears both.
        DatabaseRoot->CurrentObject = nullptr;
        DatabaseRoot->CurrentTest = nullptr;
    }
}

bool SelectInDatabase(QWidget* frame, int mode)
{
    if (!DatabaseRoot)
        return false;
    // One dialog serves every pass of the loop, so each reopening starts from the state the
    // operator left; unique_ptr deletes it when the function ends.
    std::unique_ptr<TDatabaseWin> dialog(new TDatabaseWin(frame, DatabaseRoot, mode, false));
    bool result = false;
    while (dialog->exec() == QDialog::Accepted) {
        TDBLevel* level = dialog->CurrentLevel();
        // A complex report is shown and the dialog opened again; it never ends the selection.
        if (auto* report = dynamic_cast<TComplexReportLevel*>(level)) {
            report->OnView();
            continue;
        }
        // Any other accepted level counts as a selection, a null one included, for which
        // SetCurrentLevel clears both.
        SetCurrentLevel(mode, level);
        result = true;
        break;
    }
    // Runs on cancel as well, so the settings follow whatever the root holds at this point.
    SaveSelection();
    return result;
}

bool ViewStored(QWidget* frame)
{
    if (!DatabaseRoot)
        return false;
    std::unique_ptr<TDatabaseWin> dialog(new TDatabaseWin(frame, DatabaseRoot, ModeView, false));
    // Stays true for every exit but a cancel, including an accept with no level.
    bool result = true;
    while (true) {
        // Cancelled: what the dialog did to the tree is saved all the same.
        if (dialog->exec() != QDialog::Accepted) {
            result = false;
            break;
        }
        TDBLevel* level = dialog->CurrentLevel();
        if (!level)
            break;
        // Stored measurements and complex reports are viewed and the dialog comes back; only other
        // levels end the loop.
        if (dynamic_cast<TMeasurementLevel*>(level) || dynamic_cast<TComplexReportLevel*>(level)) {
            level->OnView();
            continue;
        }
        // Any other level type ends the dialog without changing the current pair.
        if (dynamic_cast<TObjectLevel*>(level) || dynamic_cast<TTestLevel*>(level))
            SetCurrentLevel(ModeView, level);
        break;
    }
    SaveSelection();
    return result;
}

void SaveSelection()
{
    // The previous values are kept to detect a change and to roll back when the write fails.
    const QString oldObjectPath = UserSettings.SelectedObjectPath;
    const QString oldTestPath = UserSettings.SelectedTestPath;
    TObjectLevel* object = DatabaseRoot ? DatabaseRoot->CurrentObject : nullptr;
    TTestLevel* test = DatabaseRoot ? DatabaseRoot->CurrentTest : nullptr;
    // Only the test's name is stored. It is cleared again below when there is no current object,
    // so a test is never saved without its object.
    UserSettings.SelectedTestPath = test ? test->Name() : QString();
    if (object) {
        UserSettings.SelectedObjectPath = object->DisplayPath();
    } else {
        UserSettings.SelectedObjectPath.clear();
        UserSettings.SelectedTestPath.clear();
    }
    // An empty and a null text count as equal.
    if (UserSettings.SelectedObjectPath == oldObjectPath && UserSettings.SelectedTestPath == oldTestPath)
        return;
    // Save reporting success ends the work; only a failure goes on to the rollback.
    if (UserSettings.Save())
        return;
    // The settings in memory stay what the file holds.
    UserSettings.SelectedObjectPath = oldObjectPath;
    UserSettings.SelectedTestPath = oldTestPath;
    ShowWriteFailedMessage(UserSettings.UserSettingsPath());
}

} // namespace MenuSelection
