#pragma once

class QWidget;
class TDBLevel;

// The current object and test of the database root as the main and the
// tests menu choose them; both menus' selection operations use these.
namespace MenuSelection {

// Database dialog purposes used by the menus.
enum TMode { ModeObject = 1, ModeTest = 2, ModeObjectOrTest = 3, ModeView = 4 };

// Applies a level picked in the database dialog: an object, a test (with
// its object in modes 2 to 4), anything else clears both.
void SetCurrentLevel(int mode, TDBLevel* level);

// Runs the database dialog (parent: the menu's frame) until a level other
// than a complex report is accepted, which becomes current, or the dialog
// is cancelled; complex reports picked on the way are shown. The selection
// is saved either way. True when a level was accepted.
bool SelectInDatabase(QWidget* frame, int mode);

// The database dialog in view mode: stored measurements and reports picked
// are shown, an accepted object or test becomes current. The selection is
// saved either way. False when cancelled.
bool ViewStored(QWidget* frame);

// Writes "user_settings.json" when the current object's display path or
// the current test's name differ from the saved ones.
void SaveSelection();

} // namespace MenuSelection
