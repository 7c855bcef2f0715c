// The main menu in the main frame, with emulation on, a current object and
// test and the emulated board's serial, and the tests menu opened from it.

#include "Shots.h"

#include "DatabaseFixture.h"
#include "TestFolders.h"

#include "DeviceLocker.h"
#include "DeviceStructs.h"
#include "HardwareInterface.h"
#include "MainMenuWin.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "TestsMenuWin.h"
#include "DatabaseScreens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QToolButton>

namespace gallery {

namespace {

// Creates two objects under the fixture. The first gets two tests: the second one is saved one
// hour (3600 s) after the first. The second object is created with no tests.
void BuildDatabase(dbtest::TDatabaseFixture& db)
{
    const QDateTime saved(QDate(2024, 3, 5), QTime(9, 40));
    const QString t1 = QStringLiteral("ПС 110 кВ Северная/Т-1 ТДН-16000_110");
    db.makeObject(t1, QStringLiteral("Т-1 ТДН-16000/110"), QStringLiteral("зав. № 84512, 1985 г."));
    db.makeTest(t1 + QStringLiteral("/Вводы ВН"), QStringLiteral("Вводы ВН"), 30, saved);
    db.makeTest(t1 + QStringLiteral("/Обмотки ВН-НН"), QStringLiteral("Обмотки ВН-НН"), 47, saved.addSecs(3600));
    db.makeObject(QStringLiteral("ПС 220 кВ Южная/АТ-1 АТДЦТН-63000_220_110"),
                  QStringLiteral("АТ-1 АТДЦТН-63000/220/110"));
}

// Runs the event loop until done() or ms passed.
bool SettleUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // The result of done() is checked before the timer, so a condition that already holds returns
    // true at once without running the event loop. Otherwise it returns false once more than ms
    // milliseconds have passed. The callers in ShootMenus ignore that value, so a timeout only
    // means the shot is taken in whatever state the window reached.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        // Each pass processes events for at most 20 ms, so the timeout is checked again at least
        // that often while events keep coming.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Yields the tests menu inside a frame's widgetBase. It yields null when w is not a TTemplateWin
// or when its widgetBase is null, so any top-level widget can be passed.
TTestsMenuWin* TestsMenuIn(QWidget* w)
{
    auto* frame = qobject_cast<TTemplateWin*>(w);
    return frame && frame->widgetBase ? frame->widgetBase->findChild<TTestsMenuWin*>() : nullptr;
}

} // namespace

// Shortens the main menu's static timers so the emulator and settings warnings appear and poll
// within milliseconds rather than at their normal pace. It points the remote link at port 0 on the
// local host. It also resets the global config, user settings and device info and unlocks the
// device locker, so state from earlier shots does not carry over.
void PrepareMainMenu(int emulatorWarningShowMs)
{
    TMainMenuWin::TimerIntervalMs = 50;
    TMainMenuWin::EmulatorWarningDelayMs = 10;
    TMainMenuWin::EmulatorWarningShowMs = emulatorWarningShowMs;
    TMainMenuWin::SettingsWarningDelayMs = 10;
    TMainMenuWin::RemotePort = 0;
    TMainMenuWin::RemoteAddress = QHostAddress(QHostAddress::LocalHost);
    AppConfig = TAppConfigStruct();
    UserSettings = TUserSettingsStruct();
    DeviceInfo = TDeviceStruct();
    DeviceLocker.Unlock();
}

void ShootMenus()
{
    // The emulator warning stays up for 100 ms, long enough for the first wait below to see it.
    PrepareMainMenu(100);

    TTestFolders folders;
    dbtest::TDatabaseFixture db;
    BuildDatabase(db);
    // EmulateHardware makes the board answer from the emulator, and DBPath points the program at
    // the fixture's data folder.
    const QJsonObject config {{"DeviceVersion", 200},
                              {"EmulateHardware", 1},
                              {"Url", QStringLiteral("http:") + QStringLiteral("//127.0.0.1:9/")},
                              {"IsRemoteDB", true},
                              {"DBPath", db.data()}};
    // The config and the user settings are written before the frame and the menu are constructed
    // below.
    folders.writeFile(QStringLiteral("program/config.json"), QJsonDocument(config).toJson());
    // Saved settings with a current object and test: no first-start box.
    dbtest::writeJson(db.data(QStringLiteral("user_settings.json")),
                      {{"DeviceVersion", 200},
                       {"SelectedObjectPath", QStringLiteral(" » Kalvar » ПС 110 кВ Северная » Т-1 ТДН-16000/110")},
                       {"SelectedTestPath", QStringLiteral("Вводы ВН")}});

    // The menu is parented to the frame's widgetBase, so deleting the frame at the end also
    // deletes the menu.
    auto* frame = new TTemplateWin(nullptr);
    auto* menu = new TMainMenuWin(frame->widgetBase);
    frame->SetWidget(menu);
    // No skipped service ticks and a 10 ms tick let the emulated board reply within the waits
    // below.
    HardwareInterface->ServiceSkipTicks = 0;
    HardwareInterface->SetTickInterval(10);

    // The emulator warning comes and goes; the emulated board answers.
    SettleUntil([] { return !ActiveWaitMessage.isNull(); }, 2000);
    // The wait above allows up to 2000 ms for the warning to appear; this one waits the default
    // 5000 ms for it to go.
    SettleUntil([] { return ActiveWaitMessage.isNull(); });
    // The serial label only starts with this prefix once the board's reply has been shown, and
    // polling state means the menu has finished its start-up steps.
    SettleUntil([menu] {
        return menu->PollState() == TMainMenuWin::PollStatus
               && menu->label_Serial->text().startsWith(QStringLiteral("Заводской номер прибора"));
    });
    Settle(300);
    // A wait message that has opened again during the extra settle is closed so it does not cover
    // the shot.
    if (ActiveWaitMessage)
        CloseWaitMessage();
    Shoot(QStringLiteral("main_menu"));

    // The tests menu as the Tests button opens it.
    ShootWhenShown(
        QStringLiteral("tests_menu"),
        [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && TestsMenuIn(w))
                    return w;
            }
            // The cast gives this return the same QWidget* type as the return inside the loop.
            return static_cast<QWidget*>(nullptr);
        },
        [](QWidget* w) { static_cast<TTemplateWin*>(w)->reject(); });
    frame->toolButton_TestList->click();

    // Deleting the frame frees the menu with it; Settle then lets pending events run before the
    // globals are reset.
    delete frame;
    Settle(50);
    // Resets the globals this shot changed, including the database screens and the scheme viewer
    // pointer, so later shots start from defaults.
    AppConfig = TAppConfigStruct();
    UserSettings = TUserSettingsStruct();
    DeviceInfo = TDeviceStruct();
    DatabaseScreens = TDatabaseScreens();
    SchemeViewer = nullptr;
}

} // namespace gallery
