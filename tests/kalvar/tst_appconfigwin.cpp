// The settings screen: setting the clock, the Wi-Fi access point, starting
// the updater, and what Ok and Cancel save. System commands are recording
// fakes; the updater is a script in the temporary program folder.

#include "AppConfigWin.h"
#include "DeviceSettingsWin.h"
#include "LinkRig.h"
#include "MessageBoxWatcher.h"
#include "MessageBoxes.h"
#include "ProgramDir.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "TestFolders.h"
#include "DatabaseLevel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Argument lists for writing each hardware clock. setTime expects them, in this order, after the
// date command.
const QStringList Rtc0 {"sudo", "hwclock", "-f", "/dev/rtc0", "-w"};
const QStringList Rtc1 {"sudo", "hwclock", "-f", "/dev/rtc1", "-w"};
// The three teardown commands the Wi-Fi tests expect at the end of the recorded sudo calls. They
// follow both a switch-off by the operator and a failed start.
const QList<QStringList> StopCommands {{"sudo", "nmcli", "con", "down", "Hotspot"},
                                       {"sudo", "nmcli", "radio", "wifi", "off"},
                                       {"sudo", "nmcli", "con", "delete", "Hotspot"}};

// Gives an empty object when the file can't be opened or holds no JSON object, so value() then
// yields an undefined value and toInt() gives 0.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The settings screen as ShowAppConfigWin builds it, without running it.
struct TScreen
{
    // Builds the frame, the config panel (given the serial number) and the device panel without
    // entering ShowAppConfigWin. The device panel is then moved into the config panel's scroll
    // area, as formAndFrameButtons checks.
    explicit TScreen(unsigned serial)
    {
        frame = CreateTemplateWin(nullptr);
        panel = new TSetupAppConfigWin(frame->widgetBase, serial);
        frame->SetWidget(panel);
        device = new TSetupAppDeviceWin(frame->widgetBase);
        frame->SetWidget(device, panel->scrollAreaWidgetContents);
        // Widgets added to a shown frame appear with the next event loop pass.
        QCoreApplication::processEvents();
    }
    // Both panels were created under frame->widgetBase, and the device panel was later moved into
    // the config panel's scroll area. Deleting the frame therefore deletes both panels through Qt
    // parent ownership.
    ~TScreen() { delete frame; }

    TTemplateWin* frame = nullptr;
    TSetupAppConfigWin* panel = nullptr;
    TSetupAppDeviceWin* device = nullptr;
};

// Runs fn on the settings frame once ShowAppConfigWin has shown it.
void OnShownFrame(std::function<void(TTemplateWin*)> fn)
{
    // The tests call OnShownFrame before ShowAppConfigWin and expect fn to have run when that call
    // returns. They rely on this timer firing inside the event loop that runs while the frame is
    // shown.
    auto* timer = new QTimer();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* frame = qobject_cast<TTemplateWin*>(widget);
            // Only a visible frame holding a config panel matches, so other top-level widgets such
            // as message boxes are passed over on each tick.
            if (frame && frame->isVisible() && frame->findChild<TSetupAppConfigWin*>()) {
                // Stopping before fn runs means fn runs once. deleteLater is used because the
                // timer is still inside its own timeout handler.
                timer->stop();
                timer->deleteLater();
                TCloseModalsOnFailure closeOnFailure;
                fn(frame);
                return;
            }
        }
    });
    timer->start();
}

} // namespace

class tst_AppConfigWin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestFolders> folders;
    std::unique_ptr<TLinkRig> rig;

    // The recording command object of the rig. Tests set failures on it and read back the argument
    // lists of each sudo call.
    TFakeCommands& fakes() { return rig->fakes; }

private Q_SLOTS:
    // Globals are reset before the rig is built. IsRemoteDB and DBPath are set afterwards, and the
    // data folder is created so saving device settings can succeed. Clearing the calls keeps
    // commands run while building the rig out of every comparison.
    void init()
    {
        folders = std::make_unique<TTestFolders>();
        AppConfig = TAppConfigStruct();
        UserSettings = TUserSettingsStruct();
        rig = std::make_unique<TLinkRig>(true);
        QVERIFY(rig->isValid());
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = folders->path(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(AppConfig.DBPath));
        fakes().clearCalls();
    }

    // Clears the globals a test may have filled, such as the database tree that ReloadDatabase
    // builds, so the next test starts empty. HardwareInterface is only set to null, not deleted.
    // The folders go last.
    void cleanup()
    {
        delete DatabaseRoot;
        DatabaseRoot = nullptr;
        HardwareInterface = nullptr;
        rig.reset();
        folders.reset();
        AppConfig = TAppConfigStruct();
        UserSettings = TUserSettingsStruct();
    }

    // Serial 17 is an arbitrary nonzero value. The checks cover the start state: Database
    // disabled, firmware and database rows hidden, fixed button texts and an unedited clock.
    void formAndFrameButtons()
    {
        TScreen screen(17);
        TTemplateWin* frame = screen.frame;
        QVERIFY(frame->toolButton_Ok->isEnabled());
        QVERIFY(frame->toolButton_Cancel->isEnabled());
        QVERIFY(frame->toolButton_Keyboard->isEnabled());
        QVERIFY(!frame->toolButton_Database->isEnabled());
        QCOMPARE(frame->windowTitle(), QStringLiteral("Настройки прибора"));

        TSetupAppConfigWin* panel = screen.panel;
        QVERIFY(panel->label_Firmware->isHidden());
        QVERIFY(panel->label_DB->isHidden());
        QVERIFY(panel->comboBox_DB->isHidden());
        QVERIFY(!panel->label_WiFi->isHidden());
        QCOMPARE(panel->toolButton_SetWiFi->text(), QStringLiteral("Включить"));
        QCOMPARE(panel->toolButton_SetTime->text(), QStringLiteral("Установить"));
        QCOMPARE(panel->pushButton_Update->text(), QStringLiteral("Запустить"));
        QCOMPARE(panel->dateTimeEdit1->displayFormat(), QStringLiteral("dd.MM.yyyy HH:mm"));
        // The device panel sits below the three groups, in the same scroll area.
        QCOMPARE(screen.device->parentWidget(), panel->scrollAreaWidgetContents);
        // Index 4 puts the device panel after the three group boxes and one more layout item.
        QCOMPARE(panel->scrollAreaWidgetLayout->indexOf(screen.device), 4);
        // The editor was filled with the current time at construction. Two minutes of slack covers
        // a slow machine.
        QVERIFY(qAbs(panel->dateTimeEdit1->dateTime().secsTo(QDateTime::currentDateTime())) < 120);
        QVERIFY(!panel->IsEdited());
    }

    // Every text button of both settings panels is a finger-sized target.
    void buttonsAreFingerSized()
    {
        // Showing the engineer group makes Read and Write take part in layout. Resizing to
        // 1024x600 and processing events gives real heights. Hidden buttons are checked only by
        // their minimum height.
        TScreen screen(17);
        screen.device->groupBox_Engineer->show();
        screen.frame->resize(1024, 600);
        QCoreApplication::processEvents();
        const QList<QAbstractButton*> buttons {screen.panel->toolButton_SetTime, screen.panel->toolButton_SetWiFi,
                                               screen.panel->pushButton_Update, screen.device->pushButton_Read,
                                               screen.device->pushButton_Write};
        for (QAbstractButton* button : buttons) {
            QVERIFY2(button->minimumHeight() >= 64, qPrintable(button->text()));
            if (button->isVisible())
                QVERIFY2(button->height() >= 64, qPrintable(button->text()));
        }
    }

    // The clock runs while the editor neither has the focus nor was changed.
    void clockFollowsCurrentTime()
    {
        TScreen screen(1);
        QDateTimeEdit* editor = screen.panel->dateTimeEdit1;
        const QDateTime old(QDate(2001, 2, 3), QTime(4, 5));
        // The window must be active, or setFocus never gives the editor focus and the focused case
        // can't be reached.
        QApplication::setActiveWindow(screen.frame);
        QVERIFY(QTest::qWaitForWindowActive(screen.frame));

        // Focused: stands still.
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        {
            // Blocking signals sets the old time without marking the editor as edited, so only the
            // focus keeps the clock still here. The unblocked setDateTime further down is what
            // sets IsEdited.
            const QSignalBlocker blocker(editor);
            editor->setDateTime(old);
        }
        // UpdateClock is called directly rather than waiting for a periodic update, which keeps
        // the test deterministic.
        screen.panel->UpdateClock();
        QCOMPARE(editor->dateTime(), old);

        // Not focused, not changed: follows the current time.
        screen.panel->pushButton_Update->setFocus();
        QTRY_VERIFY(!editor->hasFocus());
        screen.panel->UpdateClock();
        QCOMPARE(editor->date(), QDate::currentDate());
        QVERIFY(!screen.panel->IsEdited());

        // Changed by the operator: stays, also without the focus ...
        editor->setDateTime(old);
        QVERIFY(screen.panel->IsEdited());
        screen.panel->UpdateClock();
        QCOMPARE(editor->dateTime(), old);

        // ... until the clock has been set.
        TMessageBoxWatcher watcher;
        // A successful OnSetTime clears the edited state, so the next UpdateClock follows the
        // current date again.
        screen.panel->OnSetTime();
        QCOMPARE(watcher.lastText(), QStringLiteral("Системное время установлено"));
        QVERIFY(!screen.panel->IsEdited());
        screen.panel->UpdateClock();
        QCOMPARE(editor->date(), QDate::currentDate());
    }

    // The section the operator tapped stays selected for plus and minus.
    void tappedSectionStaysSelected()
    {
        TScreen screen(1);
        QDateTimeEdit* editor = screen.panel->dateTimeEdit1;
        QApplication::setActiveWindow(screen.frame);
        QVERIFY(QTest::qWaitForWindowActive(screen.frame));
        editor->setDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        editor->setFocus();
        auto* line = editor->findChild<QLineEdit*>();
        QVERIFY(line);
        // The selection only reaches the inner line edit after a repaint, hence update() and the
        // retrying compare. stepUp then steps the hour: 14:07 becomes 15:07.
        editor->setCurrentSection(QDateTimeEdit::HourSection);
        editor->update();
        QTRY_COMPARE(line->selectedText(), QStringLiteral("14"));
        editor->stepUp();
        QCOMPARE(editor->time(), QTime(15, 7));
    }

    // "Установить": the date text is one argument of date -s, then both
    // hardware clocks are written; the operator sees the outcome.
    void setTime_data()
    {
        // "failing" is the text that makes matching sudo calls fail, "ok" says which box is
        // expected, and "commands" is how many of the three expected calls are recorded.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("commands");
        QTest::newRow("set") << QString() << true << 3;
        // A refused date stops after the first call. A failing rtc1 alone still counts as success.
        // Two failing clocks give the error after all three calls.
        QTest::newRow("date refused") << QStringLiteral("date -s") << false << 1;
        QTest::newRow("one clock missing") << QStringLiteral("/dev/rtc1") << true << 3;
        QTest::newRow("no clock") << QStringLiteral("hwclock") << false << 3;
    }
    void setTime()
    {
        QFETCH(QString, failing);
        QFETCH(bool, ok);
        QFETCH(int, commands);
        // With an empty "failing" every command succeeds. Otherwise matching sudo calls report
        // failure with exit code 1.
        if (!failing.isEmpty())
            fakes().setFailure(QStringLiteral("sudo"), failing, QStringLiteral("cannot"), 1);

        TScreen screen(1);
        screen.panel->dateTimeEdit1->setDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        QVERIFY(screen.panel->IsEdited());
        TMessageBoxWatcher watcher;
        QTest::mouseClick(screen.panel->toolButton_SetTime, Qt::LeftButton);

        // The date text, with its spaces, must arrive as one argument. all.mid(0, commands) takes
        // a prefix: 1 keeps only the date call, 3 keeps all three.
        const QList<QStringList> all {{"sudo", "date", "-s", "Tue Mar 5 14:07:00 2024"}, Rtc0, Rtc1};
        QCOMPARE(fakes().calls(QStringLiteral("sudo")), all.mid(0, commands));
        QCOMPARE(watcher.count(), 1);
        const TMessageBoxWatcher::TSeenBox& box = watcher.seen.first();
        if (ok) {
            QCOMPARE(box.icon, QMessageBox::Information);
            QCOMPARE(box.title, QStringLiteral("Информация"));
            QCOMPARE(box.text, QStringLiteral("Системное время установлено"));
        } else {
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.title, QStringLiteral("Внимание!"));
            QCOMPARE(box.text, QStringLiteral("Не могу установить системное время!"));
        }
        QCOMPARE(box.buttons, QStringList {QStringLiteral("OK")});
        // After a failure the editor stays edited, so the operator's time isn't overwritten by the
        // running clock.
        QCOMPARE(screen.panel->IsEdited(), !ok);
    }

    // "Запустить" runs the program folder's updater, without arguments,
    // whatever characters the folder's path holds.
    void startsUpdater()
    {
        // The folder name holds spaces, both quote kinds and $(touch y). A path expanded by a
        // shell would create a file y, which the last two checks look for in the folder root and
        // the working directory.
        const QString dir = folders->path(QStringLiteral("my prog \"x\" $(touch y); 'z'"));
        QVERIFY(QDir().mkpath(dir));
        SetProgramDir(dir);
        const QString updater = QDir(dir).filePath(QStringLiteral("updater"));
        QVERIFY(folders->writeFile(QDir(folders->path(QString())).relativeFilePath(updater),
                                   "#!/bin/sh\necho \"$# $0\" > \"${0%/*}/ran.txt\"\n"));
        // Without the owner execute bit the updater could not be started at all.
        QVERIFY(QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        TScreen screen(1);
        QTest::mouseClick(screen.panel->pushButton_Update, Qt::LeftButton);
        QFile ran(QDir(dir).filePath(QStringLiteral("ran.txt")));
        QVERIFY(ran.open(QIODevice::ReadOnly));
        // "0 " plus the full path: no arguments, and the updater was run by the exact path built
        // from the program folder.
        QCOMPARE(QString::fromUtf8(ran.readAll()).trimmed(), QStringLiteral("0 ") + updater);
        QVERIFY(!QFile::exists(folders->path(QStringLiteral("y"))));
        QVERIFY(!QFile::exists(QStringLiteral("y")));
    }

    // The key: max(8, PCount) digits, zeros in front of PCount random ones.
    void generateKey_data()
    {
        // Rows are count, expected length and leading zeros. For example, 5 gives 8 digits: 3
        // zeros, then 5 random. Zero and negative counts give 8 random digits, and anything above
        // 63 is cut to 63.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("zeros");
        QTest::newRow("8") << 8 << 8 << 0;
        QTest::newRow("5") << 5 << 8 << 3;
        QTest::newRow("12") << 12 << 12 << 0;
        QTest::newRow("1") << 1 << 8 << 7;
        QTest::newRow("0: all random") << 0 << 8 << 0;
        QTest::newRow("negative: all random") << -3 << 8 << 0;
        QTest::newRow("longest key") << 63 << 63 << 0;
        QTest::newRow("too long: cut") << 100000 << 63 << 0;
    }
    void generateKey()
    {
        QFETCH(int, count);
        QFETCH(int, length);
        QFETCH(int, zeros);
        // The random part over many keys: digits only, every digit drawn.
        QSet<QChar> drawn;
        QSet<QString> keys;
        // Over 200 keys every digit 0 to 9 must appear in the random part. At least 150 keys must
        // differ, or 10 when only one digit is random, since only 10 such keys exist.
        for (int i = 0; i < 200; ++i) {
            const QString key = TSetupAppConfigWin::GenerateKey(count);
            QCOMPARE(key.size(), length);
            QCOMPARE(key.left(zeros), QString(zeros, QLatin1Char('0')));
            for (const QChar c : key.mid(zeros)) {
                // The ASCII check rejects digits from other scripts, which QChar::isDigit also
                // accepts.
                QVERIFY2(c.isDigit() && c.unicode() < 128, qPrintable(key));
                drawn.insert(c);
            }
            keys.insert(key);
        }
        QCOMPARE(drawn.size(), 10);
        const int randomDigits = length - zeros;
        QVERIFY(keys.size() >= (randomDigits == 1 ? 10 : 150));
    }

    // With "PCount" missing from config.json the key has four random digits.
    void keyLengthFromConfig()
    {
        // This config.json has no PCount. LoadConfig sets PCount to 4, so the key is "0000"
        // followed by four random digits.
        QVERIFY(folders->writeFile(QStringLiteral("program/config.json"), "{\"DeviceVersion\": 200}"));
        QVERIFY(AppConfig.LoadConfig());
        QCOMPARE(AppConfig.PCount, 4);
        const QString key = TSetupAppConfigWin::GenerateKey(AppConfig.PCount);
        QVERIFY2(QRegularExpression(QStringLiteral("^0000[0-9]{4}$")).match(key).hasMatch(), qPrintable(key));
    }

    // "Включить": the access point is built with the network name and a
    // fresh key, shown until "Отключить", then removed; the screen cannot
    // be left meanwhile; the database is read again afterwards.
    void wifiOnAndOff_data()
    {
        // Serial 4321 with 5 digits gives network Kalvar_4321 and key 000 plus 5 random digits.
        // Serial 0 gives Kalvar_0 and 12 random digits.
        QTest::addColumn<unsigned>("serial");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("keyPattern");
        QTest::newRow("serial 4321, 5 digits") << 4321u << 5 << QStringLiteral("Kalvar_4321")
                                               << QStringLiteral("^000[0-9]{5}$");
        QTest::newRow("no serial yet, 12 digits") << 0u << 12 << QStringLiteral("Kalvar_0")
                                                  << QStringLiteral("^[0-9]{12}$");
    }
    void wifiOnAndOff()
    {
        QFETCH(unsigned, serial);
        QFETCH(int, count);
        QFETCH(QString, name);
        QFETCH(QString, keyPattern);
        AppConfig.PCount = count;

        QWidget owner;
        // The database is loaded while empty. A folder is then made on disk under base, so finding
        // it afterwards shows the tree was read again after switching off.
        QVERIFY(ReloadDatabase(AppConfig.DataDir(), &owner));
        QCOMPARE(DatabaseRoot->ChildAt(0)->ChildCount(), 0);
        QVERIFY(QDir().mkpath(AppConfig.DataDir().filePath(QStringLiteral("base/Подстанция 5"))));

        TScreen screen(serial);
        TTemplateWin* frame = screen.frame;
        bool lockedWhileOn = false;
        QList<QStringList> commandsWhileOn;
        // The callback runs while the info box is open, that is while the access point is up. It
        // records the lock state and the sudo calls so far, then presses the box's only button,
        // "Отключить".
        TMessageBoxWatcher watcher([&](QMessageBox* box) {
            lockedWhileOn = !frame->toolButton_Ok->isEnabled() && !frame->toolButton_Cancel->isEnabled()
                && !frame->toolButton_Keyboard->isEnabled() && !screen.panel->toolButton_SetWiFi->isEnabled()
                && !ActiveWaitMessage;
            commandsWhileOn = fakes().calls(QStringLiteral("sudo"));
            TMessageBoxWatcher::pressFirstButton(box);
        });
        QTest::mouseClick(screen.panel->toolButton_SetWiFi, Qt::LeftButton);

        QCOMPARE(watcher.count(), 1);
        QVERIFY(lockedWhileOn);
        // Seven commands start the access point. Call 2 adds the connection with the network name
        // as ssid. Call 4 sets the key, which is element 6 of that call's arguments.
        QCOMPARE(commandsWhileOn.size(), 7);
        QCOMPARE(commandsWhileOn.value(2),
                 (QStringList {"sudo", "nmcli", "con", "add", "type", "wifi", "ifname", "wlan0", "con-name", "Hotspot",
                               "autoconnect", "no", "ssid", name}));
        const QStringList setKey = commandsWhileOn.value(4);
        QCOMPARE(setKey.mid(0, 6), (QStringList {"sudo", "nmcli", "con", "modify", "Hotspot", "wifi-sec.psk"}));
        const QString key = setKey.value(6);
        QVERIFY2(QRegularExpression(keyPattern).match(key).hasMatch(), qPrintable(key));

        const TMessageBoxWatcher::TSeenBox& box = watcher.seen.first();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Калвар"));
        // The box shows the network name and the same key passed to nmcli, separated by tabs and
        // blank lines.
        QCOMPARE(box.text, QStringLiteral("Wi-Fi:\t") + name + QStringLiteral("\n\nКлюч безопасности:\t") + key
                               + QStringLiteral("\n"));
        QCOMPARE(box.buttons, QStringList {QStringLiteral("Отключить")});

        // Removed afterwards; the screen can be used again.
        QCOMPARE(fakes().calls(QStringLiteral("sudo")).mid(7), StopCommands);
        QVERIFY(frame->toolButton_Ok->isEnabled());
        QVERIFY(frame->toolButton_Cancel->isEnabled());
        QVERIFY(frame->toolButton_Keyboard->isEnabled());
        QVERIFY(screen.panel->toolButton_SetWiFi->isEnabled());
        QVERIFY(!ActiveWaitMessage);
        QVERIFY(DatabaseRoot->ChildAt(0)->FindChild(QStringLiteral("Подстанция 5")));
    }

    // A start that fails removes what was made of the connection, so that
    // the next start does not find a half-made one.
    void wifiFailureCleansUp()
    {
        // Only "con up" fails, with exit code 4. The sequence then runs to that seventh call
        // (index 6), followed by the three stop commands: 10 calls in all.
        fakes().setFailure(QStringLiteral("sudo"), QStringLiteral("con up"), QStringLiteral("activation failed"), 4);
        TScreen screen(7);
        TMessageBoxWatcher watcher;
        QTest::mouseClick(screen.panel->toolButton_SetWiFi, Qt::LeftButton);

        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.seen.first().icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen.first().title, QStringLiteral("Внимание!"));
        QCOMPARE(watcher.lastText(), QStringLiteral("Не могу запустить WiFi!"));
        const QList<QStringList> calls = fakes().calls(QStringLiteral("sudo"));
        QCOMPARE(calls.size(), 10);
        QCOMPARE(calls.value(6), (QStringList {"sudo", "nmcli", "con", "up", "Hotspot"}));
        QCOMPARE(calls.mid(7), StopCommands);
        QVERIFY(screen.frame->toolButton_Ok->isEnabled());
        QVERIFY(screen.panel->toolButton_SetWiFi->isEnabled());
        QVERIFY(!ActiveWaitMessage);
    }

    // Ok saves the device settings, then config.json; Cancel saves nothing.
    void okAndCancel_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Ok") << true;
        QTest::newRow("Cancel") << false;
    }
    void okAndCancel()
    {
        QFETCH(bool, ok);
        // A PCount of 10 differs from the value LoadConfig gives when it is missing, so the saved
        // file can be told apart.
        AppConfig.PCount = 10;
        const QString config = AppConfig.ConfigPath();
        const QString user = UserSettings.UserSettingsPath();
        // The QPointer becomes null when the frame is destroyed, so the end of the test can check
        // that ShowAppConfigWin deleted it.
        QPointer<TTemplateWin> shown;
        OnShownFrame([ok, &shown](TTemplateWin* frame) {
            shown = frame;
            // Ticking Phase changes a device setting, which must reach UserSettings, both in
            // memory and in its file, only through Ok.
            frame->findChild<TSetupAppDeviceWin*>()->check_Phase->setChecked(true);
            (ok ? frame->toolButton_Ok : frame->toolButton_Cancel)->click();
        });
        ShowAppConfigWin(nullptr, 3);

        QCOMPARE(QFile::exists(config), ok);
        QCOMPARE(QFile::exists(user), ok);
        if (ok) {
            QCOMPARE(readJson(config).value("PCount").toInt(), 10);
            QCOMPARE(readJson(user).value("IsPhase").toBool(), true);
        }
        QCOMPARE(UserSettings.IsPhase, ok);
        // The frame and both panels are gone.
        QVERIFY(!shown);
    }

    // The device settings are saved before config.json: when their save
    // fails, the operator is told while config.json is not yet written.
    void deviceSettingsSavedFirst()
    {
        // The data folder is replaced by a plain file, and the test expects the device settings
        // save to fail with the message below.
        QVERIFY(QDir().rmdir(AppConfig.DBPath));
        QVERIFY(folders->writeFile(QStringLiteral("data"), "not a folder"));
        const QString config = AppConfig.ConfigPath();
        // Starting at true means the check only passes if a box was actually seen while
        // config.json was still missing.
        bool configWhenTold = true;
        TMessageBoxWatcher watcher([&](QMessageBox* box) {
            configWhenTold = QFile::exists(config);
            TMessageBoxWatcher::pressFirstButton(box);
        });
        OnShownFrame([](TTemplateWin* frame) { frame->toolButton_Ok->click(); });
        ShowAppConfigWin(nullptr, 3);
        QCOMPARE(watcher.lastText(), QStringLiteral("Внимание!\nНе могу записать файл настроек!"));
        QVERIFY(!configWhenTold);
        // config.json is still written once the operator has closed the box.
        QVERIFY(QFile::exists(config));
    }

    // A config.json that can't be written is shown with its path.
    void failedConfigSaveIsShown()
    {
        const QString config = AppConfig.ConfigPath();
        // A folder at the config path makes the write fail. The message must end with that path,
        // and the folder is left in place.
        QVERIFY(QDir().mkpath(config));
        TMessageBoxWatcher watcher;
        OnShownFrame([](TTemplateWin* frame) { frame->toolButton_Ok->click(); });
        ShowAppConfigWin(nullptr, 3);
        QCOMPARE(watcher.titledTexts(), QStringList{QStringLiteral("Внимание! | Ошибка при записи файла:\n") + config});
        QVERIFY(QFileInfo(config).isDir());
    }
};

QTEST_MAIN(tst_AppConfigWin)
#include "tst_appconfigwin.moc"
