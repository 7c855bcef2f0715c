// The device settings panel: the user settings it shows and saves, the
// engineering group and its exchange of the reference values through the
// request flags.

#include "DeviceSettingsWin.h"
#include "MessageBoxWatcher.h"
#include "Settings.h"
#include "TestFolders.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

class tst_DeviceSettingsWin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestFolders> folders;

    // Reads the file that UserSettings writes. A file that can't be opened, or that does not hold
    // a JSON object, gives an empty object, so checks against it fail on missing keys rather than
    // crash.
    QJsonObject savedFile() const
    {
        QFile file(UserSettings.UserSettingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private Q_SLOTS:
    // AppConfig and UserSettings are globals shared with the panel, so they are reset to defaults
    // here. DBPath then points at a fresh "data" folder that must exist, since the settings file
    // is written below it.
    void init()
    {
        folders = std::make_unique<TTestFolders>();
        AppConfig = TAppConfigStruct();
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = folders->path(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(AppConfig.DBPath));
        UserSettings = TUserSettingsStruct();
    }

    // Resets the globals again so values set by one test never reach the next.
    void cleanup()
    {
        folders.reset();
        AppConfig = TAppConfigStruct();
        UserSettings = TUserSettingsStruct();
    }

    // Every control shows its setting, and Ok stores the controls back.
    void showsAndSavesSettings_data()
    {
        // One flag drives all five boolean settings at once. checkedDelimiter is the object name
        // of the radio button expected to be checked for the stored delimiter code.
        QTest::addColumn<bool>("flags");
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<QString>("checkedDelimiter");
        QTest::newRow("all set, dash") << true << 2 << QStringLiteral("radio_Dash");
        QTest::newRow("all clear, underscore") << false << 1 << QStringLiteral("radio_Underscore");
        // A code with no button of its own (7) falls back to the space button.
        QTest::newRow("unknown delimiter") << true << 7 << QStringLiteral("radio_Space");
    }
    void showsAndSavesSettings()
    {
        QFETCH(bool, flags);
        QFETCH(int, delimiter);
        QFETCH(QString, checkedDelimiter);
        // The globals are set before the panel is built, because the panel fills its controls from
        // UserSettings when it is constructed.
        UserSettings.ShowTgPercent = flags;
        UserSettings.ReportFull = flags;
        UserSettings.IsFactory = flags;
        UserSettings.IsWinding = flags;
        UserSettings.IsPhase = flags;
        UserSettings.Delimiter = delimiter;
        UserSettings.DefVolt = 10000;
        UserSettings.DefVoltC2 = 1500;
        UserSettings.DefVoltDC = 1000;

        TSetupAppDeviceWin panel;
        QCOMPARE(panel.comboBox_Tg->count(), 2);
        QCOMPARE(panel.comboBox_Tg->itemText(0), QStringLiteral("Абсолютное значение"));
        QCOMPARE(panel.comboBox_Tg->itemText(1), QStringLiteral("Значение в процентах"));
        // Index 1 ("Значение в процентах") stands for ShowTgPercent being true, and index 0 stands
        // for false.
        QCOMPARE(panel.comboBox_Tg->currentIndex(), flags ? 1 : 0);
        // Full/Main mirror ReportFull and Factory/Empty mirror IsFactory, so exactly one button of
        // each pair is checked.
        QCOMPARE(panel.radio_Full->isChecked(), flags);
        QCOMPARE(panel.radio_Main->isChecked(), !flags);
        QCOMPARE(panel.radio_Factory->isChecked(), flags);
        QCOMPARE(panel.radio_Empty->isChecked(), !flags);
        QCOMPARE(panel.check_Winding->isChecked(), flags);
        QCOMPARE(panel.check_Phase->isChecked(), flags);
        QVERIFY(panel.findChild<QRadioButton*>(checkedDelimiter)->isChecked());
        QCOMPARE(panel.doubleSpinBox_Volt->value(), 10000.0);
        QCOMPARE(panel.doubleSpinBox_VoltC2->value(), 1500.0);
        QCOMPARE(panel.doubleSpinBox_VoltDC->value(), 1000.0);
        // The rows' radio buttons are independent of each other.
        QCOMPARE(panel.findChildren<QRadioButton*>().size(), 7);
        // The seven buttons are Full/Main, Factory/Empty and the three delimiter buttons, with one
        // checked in each group; for flags true that gives Full, Factory and Dash, which makes 3.
        int checked = 0;
        for (QRadioButton* radio : panel.findChildren<QRadioButton*>())
            checked += radio->isChecked() ? 1 : 0;
        QCOMPARE(checked, 3);

        // The operator turns everything round.
        panel.comboBox_Tg->setCurrentIndex(flags ? 0 : 1);
        (flags ? panel.radio_Main : panel.radio_Full)->setChecked(true);
        (flags ? panel.radio_Empty : panel.radio_Factory)->setChecked(true);
        panel.check_Winding->setChecked(!flags);
        panel.check_Phase->setChecked(!flags);
        // Underscore is stored as code 1, just as the second data row maps 1 to radio_Underscore
        // and the first maps 2 to radio_Dash.
        panel.radio_Underscore->setChecked(true);
        // 12000 and 4000 are the upper limits of the C2 and DC boxes (see voltagesAreClamped), so
        // these values are kept unchanged.
        panel.doubleSpinBox_Volt->setValue(500);
        panel.doubleSpinBox_VoltC2->setValue(12000);
        panel.doubleSpinBox_VoltDC->setValue(4000);
        // SaveSettings copies the controls into UserSettings and writes the file, and returns true
        // only when the write succeeded.
        QVERIFY(panel.SaveSettings());

        const QJsonObject file = savedFile();
        // DeviceVersion is never set by this test; the saved file carries 200 anyway.
        QCOMPARE(file.value("DeviceVersion").toInt(), 200);
        QCOMPARE(file.value("ShowTgPercent").toBool(), !flags);
        QCOMPARE(file.value("ReportFull").toBool(), !flags);
        QCOMPARE(file.value("IsFactory").toBool(), !flags);
        QCOMPARE(file.value("IsWinding").toBool(), !flags);
        QCOMPARE(file.value("IsPhase").toBool(), !flags);
        QCOMPARE(file.value("Delimiter").toInt(), 1);
        QCOMPARE(file.value("DefVolt").toDouble(), 500.0);
        QCOMPARE(file.value("DefVoltC2").toDouble(), 12000.0);
        QCOMPARE(file.value("DefVoltDC").toDouble(), 4000.0);
        // The save updates the settings in memory as well as the file.
        QCOMPARE(UserSettings.Delimiter, 1);
    }

    // Stored voltages outside a box's range come back clamped.
    void voltagesAreClamped()
    {
        // Each stored value lies outside its box's range: 50 is below the Volt minimum of 100,
        // 20000 is above the C2 maximum of 12000, and 5000 is above the DC maximum of 4000.
        UserSettings.DefVolt = 50;
        UserSettings.DefVoltC2 = 20000;
        UserSettings.DefVoltDC = 5000;
        TSetupAppDeviceWin panel;
        QCOMPARE(panel.doubleSpinBox_Volt->value(), 100.0);
        QCOMPARE(panel.doubleSpinBox_VoltC2->value(), 12000.0);
        QCOMPARE(panel.doubleSpinBox_VoltDC->value(), 4000.0);
        QVERIFY(panel.SaveSettings());
        // The file gets the clamped value shown in the box (4000), not the 5000 held before.
        QCOMPARE(savedFile().value("DefVoltDC").toDouble(), 4000.0);
        QCOMPARE(savedFile().value("DefVolt").toDouble(), 100.0);
    }

    // The engineering group appears once the service code was typed.
    void engineeringGroupFollowsServiceCode()
    {
        TSetupAppDeviceWin panel;
        panel.show();
        // Waiting three poll intervals gives the panel's timer several chances to react while
        // IsEngineer is still false.
        QTest::qWait(3 * TSetupAppDeviceWin::PollIntervalMs);
        QVERIFY(panel.groupBox_Engineer->isHidden());
        UserSettings.IsEngineer = true;
        // The group shows up on a later poll once the flag is raised, without any other call on
        // the panel.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.groupBox_Engineer->isHidden(), 1000);
    }

    // Opening reads the board; the boxes take the board's values from each
    // read reply; a write goes out only after a reply filled the record.
    void referenceValuesExchange()
    {
        UserSettings.IsEngineer = true;
        // Zeroed board values make the later read reply easy to tell apart from what the record
        // held before.
        UserSettings.DeviceSettings.CREF = 0;
        UserSettings.DeviceSettings.TGREF = 0;
        TSetupAppDeviceWin panel;
        // Building the panel in engineer mode raises the read request flag. Write stays disabled
        // until a read reply has filled the record.
        QVERIFY(UserSettings.NeedReadSettings);
        QVERIFY(!panel.pushButton_Write->isEnabled());

        // No reply yet: "Записать" must not put zeros onto the board.
        panel.OnWrite();
        // OnWrite is called directly, bypassing the disabled button, to show that it refuses on
        // its own before any reply.
        QVERIFY(!UserSettings.NeedWriteSettings);

        // The main menu stores the read reply and raises the reply flag.
        UserSettings.NeedReadSettings = false;
        UserSettings.DeviceSettings.CREF = 1002.5;
        UserSettings.DeviceSettings.TGREF = 0.00021;
        UserSettings.SettingsReadDone = true;
        // The panel lowers SettingsReadDone once it has taken the reply, which is how the test
        // knows the poll happened.
        QTRY_VERIFY_WITH_TIMEOUT(!UserSettings.SettingsReadDone, 1000);
        QCOMPARE(panel.doubleSpinBox_Cap->value(), 1002.5);
        QCOMPARE(panel.doubleSpinBox_Tan->value(), 0.00021);
        QVERIFY(panel.pushButton_Write->isEnabled());

        // "Считать" asks again; the next reply refreshes both boxes.
        QTest::mouseClick(panel.pushButton_Read, Qt::LeftButton);
        // The read button raises the request flag again, and the test answers it in the same way
        // as before.
        QVERIFY(UserSettings.NeedReadSettings);
        UserSettings.NeedReadSettings = false;
        UserSettings.DeviceSettings.CREF = 990;
        UserSettings.DeviceSettings.TGREF = 0.0003;
        UserSettings.SettingsReadDone = true;
        // The boxes only change on the panel's next poll, hence the timed wait.
        QTRY_COMPARE_WITH_TIMEOUT(panel.doubleSpinBox_Cap->value(), 990.0, 1000);
        QCOMPARE(panel.doubleSpinBox_Tan->value(), 0.0003);

        // The operator changes the capacitance and writes: the record keeps
        // every other board value and carries the boxes' values.
        UserSettings.DeviceSettings.MainFreq = 55;
        // Only the capacitance box changes; MainFreq was set straight into the record just before,
        // to check that a write keeps it.
        panel.doubleSpinBox_Cap->setValue(1000.25);
        panel.show();
        QTest::mouseClick(panel.pushButton_Write, Qt::LeftButton);
        QVERIFY(UserSettings.NeedWriteSettings);
        // The write puts both box values into DeviceSettings and raises NeedWriteSettings, but
        // leaves the other fields alone: MainFreq is still 55.
        QCOMPARE(UserSettings.DeviceSettings.CREF, 1000.25);
        QCOMPARE(UserSettings.DeviceSettings.TGREF, 0.0003);
        QCOMPARE(UserSettings.DeviceSettings.MainFreq, 55.0);

        // The board values are not part of the user settings file.
        QVERIFY(panel.SaveSettings());
        // Saving the user settings writes no board values, so the file has no CREF key.
        QVERIFY(!savedFile().contains("CREF"));
    }

    // A save that fails is shown; the settings in memory and the controls
    // go back to what the file holds.
    void saveFailureIsShown()
    {
        // A known baseline is written first, so that the file on disk holds exactly these values
        // when the later save fails.
        UserSettings.ShowTgPercent = false;
        UserSettings.ReportFull = false;
        UserSettings.IsFactory = false;
        UserSettings.IsWinding = true;
        UserSettings.IsPhase = false;
        UserSettings.Delimiter = 2;
        UserSettings.DefVolt = 10000;
        UserSettings.DefVoltC2 = 1500;
        UserSettings.DefVoltDC = 1000;
        QVERIFY(UserSettings.Save());
        const QJsonObject onDisk = savedFile();
        // This copy is taken before the panel changes anything, so it can be compared with the
        // state after the failed save.
        const TUserSettingsStruct before = UserSettings;

        TSetupAppDeviceWin panel;
        // The operator turns everything round.
        panel.comboBox_Tg->setCurrentIndex(1);
        panel.radio_Full->setChecked(true);
        panel.radio_Factory->setChecked(true);
        panel.check_Winding->setChecked(false);
        panel.check_Phase->setChecked(true);
        panel.radio_Underscore->setChecked(true);
        panel.doubleSpinBox_Volt->setValue(500);
        panel.doubleSpinBox_VoltC2->setValue(12000);
        panel.doubleSpinBox_VoltDC->setValue(4000);

        // The settings file is a folder now: it can't be replaced.
        QVERIFY(QFile::remove(UserSettings.UserSettingsPath()));
        // A folder at the settings file's path can't be replaced by a file, so the next save is
        // bound to fail.
        QVERIFY(QDir().mkpath(UserSettings.UserSettingsPath()));
        // The watcher is created just before the save, so it catches only the box the failed save
        // shows.
        TMessageBoxWatcher watcher;
        QVERIFY(!panel.SaveSettings());
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.seen.first().icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen.first().title, QStringLiteral("Внимание!"));
        // lastText joins the box's title line and its message, so the expected text starts with
        // "Внимание!".
        QCOMPARE(watcher.lastText(), QStringLiteral("Внимание!\nНе могу записать файл настроек!"));
        QCOMPARE(watcher.seen.first().buttons, QStringList {QStringLiteral("OK")});

        // After the failure every setting in memory matches the file again, and not what the
        // operator had set in the controls.
        QCOMPARE(UserSettings.ShowTgPercent, onDisk.value("ShowTgPercent").toBool());
        QCOMPARE(UserSettings.ReportFull, onDisk.value("ReportFull").toBool());
        QCOMPARE(UserSettings.IsFactory, onDisk.value("IsFactory").toBool());
        QCOMPARE(UserSettings.IsWinding, onDisk.value("IsWinding").toBool());
        QCOMPARE(UserSettings.IsPhase, onDisk.value("IsPhase").toBool());
        QCOMPARE(UserSettings.Delimiter, onDisk.value("Delimiter").toInt());
        QCOMPARE(UserSettings.DefVolt, onDisk.value("DefVolt").toDouble());
        QCOMPARE(UserSettings.DefVoltC2, onDisk.value("DefVoltC2").toDouble());
        QCOMPARE(UserSettings.DefVoltDC, onDisk.value("DefVoltDC").toDouble());
        QCOMPARE(UserSettings.ShowTgPercent, before.ShowTgPercent);
        QCOMPARE(UserSettings.DefVolt, before.DefVolt);

        // The controls are reloaded as well: ShowTgPercent false gives index 0, and Delimiter 2
        // gives the Dash button.
        QCOMPARE(panel.comboBox_Tg->currentIndex(), 0);
        QVERIFY(panel.radio_Main->isChecked());
        QVERIFY(panel.radio_Empty->isChecked());
        QVERIFY(panel.check_Winding->isChecked());
        QVERIFY(!panel.check_Phase->isChecked());
        QVERIFY(panel.radio_Dash->isChecked());
        QCOMPARE(panel.doubleSpinBox_Volt->value(), 10000.0);
        QCOMPARE(panel.doubleSpinBox_VoltC2->value(), 1500.0);
        QCOMPARE(panel.doubleSpinBox_VoltDC->value(), 1000.0);
    }

    // Nothing can be written below a data folder that is a file.
    void saveFailureWithoutDataFolderIsShown()
    {
        // The data folder is replaced by a plain file named "data", so no settings file can be
        // created below it.
        QVERIFY(QDir().rmdir(AppConfig.DBPath));
        QVERIFY(folders->writeFile(QStringLiteral("data"), "not a folder"));
        TSetupAppDeviceWin panel;
        panel.comboBox_Tg->setCurrentIndex(1);
        TMessageBoxWatcher watcher;
        QVERIFY(!panel.SaveSettings());
        QCOMPARE(watcher.lastText(), QStringLiteral("Внимание!\nНе могу записать файл настроек!"));
        // ShowTgPercent stays at its default false, because the failed save rolls back the change
        // from the combo box.
        QVERIFY(!UserSettings.ShowTgPercent);
        QCOMPARE(panel.comboBox_Tg->currentIndex(), 0);
    }
};

QTEST_MAIN(tst_DeviceSettingsWin)
#include "tst_devicesettingswin.moc"
