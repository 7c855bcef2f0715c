#pragma once

// Taking the gallery's screenshots: every picture is the instrument's
// 1024x600 screen, whatever screen the platform has.

#include <QString>

#include <functional>

class QImage;
class QWidget;

namespace gallery {

// Where the pictures go; false once any could not be written.
void SetOutputFolder(const QString& folder);
bool AllSaved();

// Makes every maximised window take the instrument's screen as it is shown.
void FitWindowsToScreen();

// Runs the event loop for a while, so that windows lay out and paint.
void Settle(int ms = 150);

// Saves <name>.png: the visible windows as the operator sees them.
void Shoot(const QString& name);

// Saves <name>.png: a picture made by the gallery itself.
void SaveImage(const QString& name, const QImage& image);

// Once find() gives a visible window, shoots it under <name> and then
// close()s it; for windows that run their own event loop, started next.
void ShootWhenShown(const QString& name, const std::function<QWidget*()>& find,
                    const std::function<void(QWidget*)>& close);

// Shoots the next styled message box, then ends it.
void ShootNextBox(const QString& name);

// Scrolls panel's "scrollArea" so that its child of that object name is at
// the top.
void ScrollTo(QWidget* panel, const char* name);

// The areas, each in its own file.
// The main menu's timers made short, its remote-control server on a free
// loopback port, and the program-wide settings fresh.
void PrepareMainMenu(int emulatorWarningShowMs);

void ShootFrame();
void ShootDatabase();
void ShootPassport();
void ShootSettings();
void ShootMenus();
void ShootResults();
void ShootSchemes();
void ShootReport();
void ShootSetup();
void ShootFreeResults();
void ShootResistanceResults();
void ShootComplexReport();
void ShootLongNames();

} // namespace gallery
