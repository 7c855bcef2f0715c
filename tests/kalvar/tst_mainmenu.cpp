/*
 * Tests the main menu window: startup, device polling over the link, shutdown prompts, locking,
 * and how it shows and saves the selected object and test. `TMenuRig` writes a `config.json` that
 * points the link at a `TBoardSimulator` and the data at a temporary folder. `start()` then builds
 * the frame and menu, which read those files, and shortens the link's timings. Most tests stop the
 * link's own timer and drive it themselves, by emitting its reply signals and calling `PollTick`,
 * while `TModalDriver` or `TMessageBoxWatcher` answers the boxes. The rig's destructor resets the
 * program-wide globals, so each test starts from defaults.
 */
#include "BoardSimulator.h"
#include "CraftedZip.h"
#include "DeviceLocker.h"
#include "DeviceStructs.h"
#include "FakeCommands.h"
#include "HardwareInterface.h"
#include "HelpDialog.h"
#include "LongNameSample.h"
#include "MainMenuWin.h"
#include "MenuTestSupport.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "Synchronizer.h"
#include "TemplateWin.h"
#include "TestFolders.h"
#include "DatabaseFixture.h"
#include "DatabaseLevel.h"

#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using menutest::TModalDriver;

namespace {

// A program folder whose config.json points the link at a simulated board
// and the data folder at a temporary one, the command fakes on PATH, and a
// main frame with the main menu inside.
class TMenuRig
{
public:
    // `emulate` goes into `EmulateHardware`: 0 for the normal tests and 1 for the emulator-warning
    // tests. The board checks the same user and code that the config hands to the link.
    explicit TMenuRig(int emulate = 0)
    {
        // `listen()` picks a port, which `baseUrl()` then carries. `isValid` reports a failure as
        // port 0.
        board.listen();
        board.setCredentials(QStringLiteral("admin"), QStringLiteral("4321"));
        const QJsonObject config {{"DeviceVersion", 200},     {"EmulateHardware", emulate},
                                  {"Url", board.baseUrl()},   {"BoardUser", "admin"},
                                  {"ServiceCode", "4321"},    {"IsRemoteDB", true},
                                  {"DBPath", data.path()}};
        // The config is written before anything reads it. The menu reads it only in `start()`, so
        // a test may still rewrite it before then (see `makerDomainFromConfig`).
        folders.writeFile(QStringLiteral("program/config.json"), QJsonDocument(config).toJson());
    }

    // The frame owns the menu, so deleting the frame removes both. Pending events run before the
    // globals are reset, and the lock is released for the next test.
    ~TMenuRig()
    {
        delete frame;
        QCoreApplication::processEvents();
        UserSettings = TUserSettingsStruct();
        AppConfig = TAppConfigStruct();
        DeviceInfo = TDeviceStruct();
        DatabaseScreens = TDatabaseScreens();
        SchemeViewer = nullptr;
        DeviceLocker.Unlock();
    }

    bool isValid() const { return folders.isValid() && fakes.isValid() && data.isValid() && board.port() != 0; }

    QString dataPath(const QString& relative) const { return data.filePath(relative); }

    // Any `DeviceVersion` in `values` is overwritten with 200.
    void writeUserSettings(const QJsonObject& values = QJsonObject())
    {
        QJsonObject o = values;
        o.insert(QStringLiteral("DeviceVersion"), 200);
        dbtest::writeJson(dataPath(QStringLiteral("user_settings.json")), o);
    }

    // manualLink: the link's own timer is stopped, nothing is sent.
    void start(bool manualLink = false)
    {
        frame = new TTemplateWin(nullptr);
        menu = new TMainMenuWin(frame->widgetBase);
        frame->SetWidget(menu);
        // Short give-up and transfer times, and no skipped service ticks, so that HTTP tests
        // finish within their waits.
        HardwareInterface->GiveUpMs = 300;
        HardwareInterface->TransferTimeoutMs = 900;
        HardwareInterface->ServiceSkipTicks = 0;
        // An interval of 0 stops the link's timer, so only the test's own `PollTick` calls queue
        // requests.
        HardwareInterface->SetTickInterval(manualLink ? 0 : 10);
    }

    // The kinds of the requests now queued on the link, which `tickQueues` compares with its
    // expected lists.
    QList<int> queuedKinds() const { return HardwareInterface->Requests.keys(); }

    TTestFolders folders;
    TFakeCommands fakes;
    TBoardSimulator board;
    QTemporaryDir data;
    TTemplateWin* frame = nullptr;
    TMainMenuWin* menu = nullptr;
};

bool buttonEnabled(TTemplateWin* frame, unsigned id)
{
    return frame->Button(id)->isEnabled();
}

// The test name used as the folder name and as the saved `SelectedTestPath` in the fixtures below.
const QString SelectedTest = QStringLiteral("Контроль tg и емкости ВН");

// Plant » Т-2 with its test, both the saved selection.
void makeSelectedObject(TMenuRig& rig)
{
    dbtest::writeJson(rig.dataPath("base/Plant/Т-2/object.json"),
                      {{"DeviceVersion", 200}, {"OBJECT", QJsonObject()}, {"TechnologyIndex", "Т-2"}});
    dbtest::writeJson(rig.dataPath("base/Plant/Т-2/" + SelectedTest + "/settings.json"),
                      {{"DeviceVersion", 200},
                       {"TestName", SelectedTest},
                       {"SETTINGS", QJsonObject{{"MEAS", QJsonObject{{"TestMode", 31}}}}}});
    // Display paths begin with " » Kalvar » ", the tree's root. The labels in `selectionSeen` show
    // the same path without the leading separator.
    rig.writeUserSettings({{"SelectedObjectPath", " » Kalvar » Plant » Т-2"}, {"SelectedTestPath", SelectedTest}});
}

// The two labels, the folder the next measurement goes to, and the object
// path and test name that user_settings.json keeps.
QStringList selectionSeen(const TMenuRig& rig)
{
    // Returns five strings. The test's folder is relative to "base", and a field is empty when
    // there is no current test or no saved key. For example: "Kalvar » Plant » Т-2", the test
    // name, "Plant/Т-2/<test>", " » Kalvar » Plant » Т-2", the test name.
    const QJsonObject saved = dbtest::readJson(rig.dataPath("user_settings.json"));
    const TTestLevel* test = DatabaseRoot ? DatabaseRoot->CurrentTest : nullptr;
    return {rig.menu->label_Selected->text(), rig.menu->label_Test->text(),
            test ? QDir(rig.dataPath("base")).relativeFilePath(test->Path()) : QString(),
            saved.value("SelectedObjectPath").toString(), saved.value("SelectedTestPath").toString()};
}

TDBLevel* levelAt(const QString& path)
{
    // `levelAt("")` passes just the prefix, which is how the restore case reaches the root.
    return DatabaseRoot->FindByDisplayPath(QStringLiteral(" » Kalvar » ") + path);
}

void makeCurrent(TDatabaseWin* dialog, TDBLevel* level)
{
    // The tree view shows a sorting proxy, so the source index of the level is mapped through it
    // before it becomes current.
    dialog->treeViewDB->setCurrentIndex(dialog->SortModel()->mapFromSource(dialog->TreeModel()->IndexOf(level)));
}

} // namespace

class TestMainMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The tests tick the menu themselves unless they say otherwise.
        TMainMenuWin::TimerIntervalMs = 3600 * 1000;
        // Short emulator-warning and settings-warning times, so these popups come and go within
        // the test waits.
        TMainMenuWin::EmulatorWarningDelayMs = 10;
        TMainMenuWin::EmulatorWarningShowMs = 150;
        TMainMenuWin::SettingsWarningDelayMs = 10;
        // Port 0 lets the remote server take any free port. Tests read it back with
        // `ServerPort()`.
        TMainMenuWin::RemotePort = 0;
        TMainMenuWin::RemoteAddress = QHostAddress(QHostAddress::LocalHost);
    }

    // `pollsTheBoardOverHttp` shortens the menu interval, so each test sets the hour-long interval
    // again.
    void init() { TMainMenuWin::TimerIntervalMs = 3600 * 1000; }

    void constructionBringsTheProgramUp()
    {
        TMenuRig rig;
        QVERIFY(rig.isValid());
        rig.writeUserSettings();
        rig.start(true);
        TTemplateWin* frame = rig.frame;

        // Settings loaded from the program folder, the tree from the data folder.
        QCOMPARE(AppConfig.Url, rig.board.baseUrl());
        QVERIFY(DatabaseRoot);
        QCOMPARE(DatabaseRoot->OwnerWidget(), frame);
        QVERIFY(QFileInfo(rig.dataPath(QStringLiteral("base"))).isDir());

        // The link polls for the device first, without retries.
        QVERIFY(HardwareInterface);
        QVERIFY(HardwareInterface->NoRetries);
        QCOMPARE(rig.menu->PollState(), int(TMainMenuWin::PollDevice));
        // With the manual link, only the device request from construction is queued.
        QCOMPARE(rig.queuedKinds(), QList<int>{THardwareInterface::REQUEST_DEVICE});

        QVERIFY(RemoteServer);
        QVERIFY(RemoteServer->IsListening());

        const QList<unsigned> enabled {TTemplateWin::BTN_SETTINGS, TTemplateWin::BTN_TEST_LIST,
                                       TTemplateWin::BTN_TEST_SINGLE, TTemplateWin::BTN_VIEW_MEASUREMENT,
                                       TTemplateWin::BTN_REPORT, TTemplateWin::BTN_CANCEL,
                                       TTemplateWin::BTN_DATABASE, TTemplateWin::BTN_STATUS,
                                       TTemplateWin::BTN_LOCK, TTemplateWin::BTN_HELP};
        for (unsigned id : enabled)
            QVERIFY2(buttonEnabled(frame, id), qPrintable(QString::number(id)));
        // No current test: nothing to configure or show a scheme of.
        const QList<unsigned> disabled {TTemplateWin::BTN_SCHEME, TTemplateWin::BTN_TEST_CONFIG,
                                        TTemplateWin::BTN_OK, TTemplateWin::BTN_START, TTemplateWin::BTN_STOP};
        for (unsigned id : disabled)
            QVERIFY2(!buttonEnabled(frame, id), qPrintable(QString::number(id)));
        QVERIFY(frame->toolButton_TestUser->isHidden());
        QCOMPARE(frame->toolButton_Cancel->toolTip(), QStringLiteral("Завершить работу"));

        QCOMPARE(frame->whatsThis(), QStringLiteral("Внешний интерфейс"));
        QCOMPARE(frame->windowTitle(), QStringLiteral("Kalvar"));
        QCOMPARE(rig.menu->label_Serial->text(),
                 QStringLiteral("Идет процесс инициализации и тестирования аппаратной части прибора…"));
        QCOMPARE(rig.menu->label_FWVersion->text(), QStringLiteral("Версия 1.054"));
        QCOMPARE(rig.menu->label_Selected->text(), QString());
        QCOMPARE(rig.menu->label_Test->text(), QString());

        // Going away releases what the menu made program-wide.
        delete rig.frame;
        rig.frame = nullptr;
        QCoreApplication::processEvents();
        QVERIFY(!HardwareInterface);
        QVERIFY(!DatabaseRoot);
        QVERIFY(!RemoteServer);
        QVERIFY(!HelpFrame);
    }

    // The organisation domain is set before config.json is read; the menu
    // applies the configured one once it has read the file.
    void makerDomainFromConfig()
    {
        TMenuRig rig;
        QVERIFY(rig.isValid());
        rig.writeUserSettings();
        const QString path = rig.folders.path(QStringLiteral("program/config.json"));
        QJsonObject config = dbtest::readJson(path);
        config.insert(QStringLiteral("MakerDomain"), QStringLiteral("example.org"));
        QVERIFY(rig.folders.writeFile(QStringLiteral("program/config.json"), QJsonDocument(config).toJson()));
        // The domain is restored at the end because it is application-wide and outlives the rig.
        const QString before = QCoreApplication::organizationDomain();
        rig.start(true);
        QCOMPARE(QCoreApplication::organizationDomain(), QStringLiteral("example.org"));
        QCoreApplication::setOrganizationDomain(before);
    }

    // Rule under test: the write request is queued whenever it is flagged. A pending read replaces
    // the poll. Otherwise the poll asks for the device until one has replied, and for status after
    // that.
    void tickQueues_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("deviceKnown");
        QTest::addColumn<QList<int>>("queued");

        using H = THardwareInterface;
        QTest::newRow("device poll") << false << false << false << QList<int> {H::REQUEST_DEVICE};
        QTest::newRow("status poll") << false << false << true << QList<int> {H::REQUEST_STATUS};
        QTest::newRow("write and device") << true << false << false
                                          << QList<int> {H::REQUEST_SETTINGS_WRITE, H::REQUEST_DEVICE};
        QTest::newRow("write and status") << true << false << true
                                          << QList<int> {H::REQUEST_SETTINGS_WRITE, H::REQUEST_STATUS};
        QTest::newRow("read, no poll") << false << true << true << QList<int> {H::REQUEST_SETTINGS_READ};
        QTest::newRow("write and read, no poll")
            << true << true << false << QList<int> {H::REQUEST_SETTINGS_WRITE, H::REQUEST_SETTINGS_READ};
    }

    void tickQueues()
    {
        QFETCH(bool, write);
        QFETCH(bool, read);
        QFETCH(bool, deviceKnown);
        QFETCH(QList<int>, queued);

        TMenuRig rig;
        rig.writeUserSettings();
        rig.start(true);
        if (deviceKnown) {
            TDeviceStruct device;
            // A device reply moves the menu on to status polls. The pointer refers to the local
            // struct, used during the emit.
            emit HardwareInterface->onGetDeviceStruct(&device);
            QCOMPARE(rig.menu->PollState(), int(TMainMenuWin::PollStatus));
        }
        UserSettings.NeedWriteSettings = write;
        UserSettings.NeedReadSettings = read;

        // The flags stay set until the replies come, so every tick asks again.
        for (int tick = 0; tick < 2; ++tick) {
            HardwareInterface->ClearRequests();
            rig.menu->PollTick();
            QCOMPARE(rig.queuedKinds(), queued);
        }
        // The tick also updates the clock label, which shows today's date as dd.MM.yyyy.
        QVERIFY(rig.menu->label_CurrentTime->text().contains(QDate::currentDate().toString("dd.MM.yyyy")));
    }

    void identityFromFirstDeviceSerialFromFirstStatus()
    {
        TMenuRig rig;
        rig.writeUserSettings();
        rig.start(true);

        TDeviceStruct device;
        device.DEVICETYPE = QStringLiteral("KLV");
        device.VER = QStringLiteral("3.1");
        device.SERIAL = 7;
        device.HWVER = 1.5;
        emit HardwareInterface->onGetDeviceStruct(&device);
        QCOMPARE(DeviceInfo.DEVICETYPE, QStringLiteral("KLV"));
        QCOMPARE(DeviceInfo.VER, QStringLiteral("3.1"));
        QCOMPARE(DeviceInfo.HWVER, 1.5);
        // The device's serial is shown with at least three digits: 7 becomes "007".
        QCOMPARE(rig.menu->label_Serial->text(), QStringLiteral("Заводской номер прибора 007"));

        TStatusStruct status;
        status.Serial = 12345;
        emit HardwareInterface->onGetStatusStruct(&status);
        // The first status reply's serial replaces the device's, so 12345 is both stored and
        // shown.
        QCOMPARE(DeviceInfo.SERIAL, 12345);
        QCOMPARE(rig.menu->label_Serial->text(), QStringLiteral("Заводской номер прибора 12345"));

        // Later replies change nothing.
        TDeviceStruct other;
        other.DEVICETYPE = QStringLiteral("OTHER");
        other.SERIAL = 99;
        emit HardwareInterface->onGetDeviceStruct(&other);
        status.Serial = 555;
        emit HardwareInterface->onGetStatusStruct(&status);
        QCOMPARE(DeviceInfo.DEVICETYPE, QStringLiteral("KLV"));
        QCOMPARE(DeviceInfo.SERIAL, 12345);
        QCOMPARE(rig.menu->label_Serial->text(), QStringLiteral("Заводской номер прибора 12345"));
        QCOMPARE(rig.menu->PollState(), int(TMainMenuWin::PollStatus));
    }

    void statusBeforeAnyDeviceReply()
    {
        TMenuRig rig;
        rig.writeUserSettings();
        rig.start(true);

        TStatusStruct status;
        status.Serial = 31;
        emit HardwareInterface->onGetStatusStruct(&status);
        // A status reply that comes first sets the serial ("031" from 31), but the menu stays in
        // the device poll state.
        QCOMPARE(rig.menu->label_Serial->text(), QStringLiteral("Заводской номер прибора 031"));

        // The device reply no longer reaches the menu: it keeps asking.
        TDeviceStruct device;
        device.SERIAL = 8;
        emit HardwareInterface->onGetDeviceStruct(&device);
        QCOMPARE(DeviceInfo.SERIAL, 31);
        QCOMPARE(rig.menu->PollState(), int(TMainMenuWin::PollDevice));
        HardwareInterface->ClearRequests();
        rig.menu->PollTick();
        QCOMPARE(rig.queuedKinds(), QList<int>{THardwareInterface::REQUEST_DEVICE});
    }

    // The whole road over HTTP: the device, then status polls; a settings
    // write and read asked for by the operator go out write first, and the
    // status polls wait for the read reply.
    void pollsTheBoardOverHttp()
    {
        TMenuRig rig;
        QVERIFY(rig.isValid());
        rig.board.setDevice({{"DEVICETYPE", "KLV-3"}, {"VER", "3.14"}, {"SERIAL", 42}, {"HWVER", 2.5}});
        rig.board.setIdleStatus({{"Errors", 0}, {"State", 0}, {"TimeLeft", 0}, {"Serial", 4242}});
        QJsonObject boardSettings = rig.board.settingsHolder();
        rig.writeUserSettings();
        // A 30 ms menu interval, together with the automatic link from `start()`, lets the menu
        // poll the simulator by itself.
        TMainMenuWin::TimerIntervalMs = 30;
        rig.start();

        QTRY_COMPARE_WITH_TIMEOUT(rig.menu->label_Serial->text(), QStringLiteral("Заводской номер прибора 4242"),
                                  5000);
        QCOMPARE(DeviceInfo.DEVICETYPE, QStringLiteral("KLV-3"));
        QCOMPARE(DeviceInfo.VER, QStringLiteral("3.14"));
        QCOMPARE(DeviceInfo.HWVER, 2.5);
        QTRY_VERIFY(rig.board.requestPaths().count(QStringLiteral("status")) >= 2);
        const QStringList firstPaths = rig.board.requestPaths();
        const qsizetype firstStatus = firstPaths.indexOf(QStringLiteral("status"));
        QVERIFY(firstStatus > 0);
        // Every request before the first status request asks for the device, and none after it
        // does.
        for (qsizetype i = 0; i < firstPaths.size(); ++i)
            QCOMPARE(firstPaths.at(i), i < firstStatus ? QStringLiteral("device") : QStringLiteral("status"));

        // The serial of later status replies is not taken.
        rig.board.setIdleStatus({{"Errors", 0}, {"State", 0}, {"Serial", 999}});

        // The answer clears the success box that a completed write brings up.
        TModalDriver driver;
        driver.answerBox(QMessageBox::Ok);
        rig.board.clearRequests();
        UserSettings.DeviceSettings.TestV = 1111;
        UserSettings.NeedWriteSettings = true;
        UserSettings.NeedReadSettings = true;
        // The flags are cleared by the replies, and `SettingsReadDone` records that the read has
        // finished.
        QTRY_VERIFY_WITH_TIMEOUT(!UserSettings.NeedWriteSettings && !UserSettings.NeedReadSettings, 5000);
        QVERIFY(UserSettings.SettingsReadDone);
        QTRY_COMPARE(driver.boxes, QStringList{QStringLiteral("Данные успешно записаны!")});
        QTRY_VERIFY(rig.board.requests(QStringLiteral("status")).size() >= 2);

        const QList<TBoardRequest> requests = rig.board.requests();
        qsizetype write = -1, read = -1;
        for (qsizetype i = 0; i < requests.size(); ++i) {
            if (requests.at(i).path != QLatin1String("SETTINGS.json"))
                continue;
            // The first POST and the first GET of the settings file count as the write and the
            // read.
            if (requests.at(i).method == "POST" && write < 0)
                write = i;
            if (requests.at(i).method == "GET" && read < 0)
                read = i;
        }
        QVERIFY(write >= 0);
        QVERIFY(read > write);
        // The value set at 752 arrives in the posted JSON under `SETTINGS` » `MEAS` » `TestV`.
        QCOMPARE(requests.at(write).json().value("SETTINGS").toObject().value("MEAS").toObject().value("TestV").toInt(),
                 1111);
        // Status polls stop while the read is pending: only one that was
        // already on its way can come between the write and the read.
        int statusBetween = 0;
        for (qsizetype i = write + 1; i < read; ++i)
            statusBetween += requests.at(i).path == QLatin1String("status");
        QVERIFY(statusBetween <= 1);
        // After the clear at 751, no device request is made: the device stays known.
        QVERIFY(!rig.board.requestPaths().contains(QStringLiteral("device")));

        // The read reply is kept whole.
        boardSettings = rig.board.settingsHolder();
        TMeasurementSettingsStruct expected;
        expected.FromJson(boardSettings);
        QCOMPARE(UserSettings.DeviceSettings.TestV, expected.TestV);
        QCOMPARE(UserSettings.DeviceSettings.MainFreq, expected.MainFreq);

        // Serial 999 from later status replies was not taken.
        QCOMPARE(DeviceInfo.SERIAL, 4242);
        QCOMPARE(rig.menu->label_Serial->text(), QStringLiteral("Заводской номер прибора 4242"));
    }

    void emulationWarningComesAndGoes()
    {
        TMenuRig rig(1);
        rig.writeUserSettings();
        rig.start(true);
        // Shows after the 10 ms delay from `initTestCase` and goes away after 150 ms.
        QTRY_VERIFY(ActiveWaitMessage);
        QLabel* label = ActiveWaitMessage->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Внимание!\nРабота в режиме имитатора!"));
        QTRY_VERIFY(!ActiveWaitMessage);
    }

    void emulationWarningLeavesAnotherPopupAlone()
    {
        TMenuRig rig(1);
        rig.writeUserSettings();
        rig.start(true);
        QTRY_VERIFY(ActiveWaitMessage);
        // A guarded pointer becomes null when the warning is destroyed. The test then confirms
        // that the warning went, while the other popup stayed and became the active one.
        QPointer<QWidget> own = ActiveWaitMessage.data();
        QPointer<QWidget> other = ShowWaitMessage(rig.frame, QStringLiteral("Идет создание отчета"));
        QTRY_VERIFY(!own);
        QVERIFY(other);
        QCOMPARE(ActiveWaitMessage.data(), other.data());
        // The other popup is closed here, as nothing else closes it.
        CloseWaitMessage();
    }

    void missingUserSettingsIsReported()
    {
        TMenuRig rig;
        TModalDriver driver;
        driver.answerBox(QMessageBox::Ok);
        // No `user_settings.json` is written before start, so loading fails.
        rig.start(true);
        QTRY_COMPARE(driver.boxes, QStringList{QStringLiteral("Внимание!\nНе могу загрузить базу данных!")});
        // The program runs on with the initial settings.
        QVERIFY(rig.frame->isVisible());
    }

    // The settings files at start. A new installation gets the box once and
    // its initial user settings then; a file that holds no record gets a box
    // naming it at every start and stays as it is.
    void settingsFilesAtStart_data()
    {
        QTest::addColumn<QString>("file");
        // `QByteArray()` is null and writes no file. `QByteArray("")` is empty but not null, and
        // writes an empty file.
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("box");        // %1: the file's path
        QTest::addColumn<bool>("boxAgain");      // at the next start
        const QString settingsBox = QStringLiteral("Внимание!\nНе могу загрузить базу данных!");
        QTest::newRow("new installation") << "user_settings.json" << QByteArray() << settingsBox << false;
        // An existing but empty file is reported with its path at every start and is kept as it
        // is.
        QTest::newRow("empty user settings")
            << "user_settings.json" << QByteArray("") << settingsBox + "\n%1" << true;
        QTest::newRow("number out of range in user settings")
            << "user_settings.json" << QByteArray(R"({"DeviceVersion": 200, "DefVolt": 1e999})")
            << settingsBox + "\n%1" << true;
        QTest::newRow("temperature tables cut short")
            << "adj_settings.json" << QByteArray(R"({"DeviceVersion": 200, "Adjs": [)")
            << QStringLiteral("Не могу прочитать файл %1") << true;
    }
    void settingsFilesAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, box);
        QFETCH(bool, boxAgain);
        TMenuRig rig;
        const QString path = rig.dataPath(file);
        if (file != QLatin1String("user_settings.json"))
            rig.writeUserSettings();
        if (!content.isNull())
            QVERIFY(dbtest::writeBytes(path, content));
        // The new-installation box has no "%1", so `arg` leaves it unchanged.
        const QString expected = box.arg(path);

        // Two starts on the same folders: the first shows what a fresh start does, the second what
        // the files then cause.
        for (const bool again : {false, true}) {
            TMessageBoxWatcher boxes;
            rig.start(true);
            if (!again || boxAgain) {
                QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 10000);
                QCOMPARE(boxes.seen.first().text, expected);
                QCOMPARE(boxes.seen.first().icon, QMessageBox::Critical);
            }
            if (content.isNull()) {
                // Written once the box is answered.
                QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), 10000);
                QCOMPARE(dbtest::readJson(path).value("DeviceVersion").toInt(), 200);
                QCOMPARE(dbtest::readJson(path).value("IsWinding").toBool(), true);
            } else {
                QFile kept(path);
                QVERIFY(kept.open(QIODevice::ReadOnly));
                // A bad file is kept byte for byte.
                QCOMPARE(kept.readAll(), content);
            }
            QTest::qWait(100);
            // After the first run has written the file, a new installation gets no box at its
            // second start.
            QCOMPARE(boxes.count(), again && !boxAgain ? 0 : 1);
            delete rig.frame;
            rig.frame = nullptr;
            // The menu is torn down and `UserSettings` reset before the next start, so that it
            // reads the files again.
            QCoreApplication::processEvents();
            UserSettings = TUserSettingsStruct();
        }
    }

    void cancelAsksBeforeSwitchingOff_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void cancelAsksBeforeSwitchingOff()
    {
        QFETCH(bool, yes);
        TMenuRig rig;
        rig.writeUserSettings();
        rig.start(true);
        TModalDriver driver;
        driver.answerBox(yes ? QMessageBox::Yes : QMessageBox::No);
        rig.frame->toolButton_Cancel->click();
        QCOMPARE(driver.boxes, QStringList{QStringLiteral("\nЗавершить работу?\n")});
        if (yes) {
            QCOMPARE(rig.fakes.calls(QStringLiteral("sudo")),
                     (QList<QStringList>{{"sudo", "shutdown", "-h", "now"}}));
            QVERIFY(!rig.frame->isVisible());
            QCOMPARE(rig.frame->result(), int(QDialog::Rejected));
        } else {
            QVERIFY(rig.fakes.calls(QStringLiteral("sudo")).isEmpty());
            QVERIFY(rig.frame->isVisible());
        }
    }

    void escapeAsksBeforeEnding_data() { cancelAsksBeforeSwitchingOff_data(); }

    void escapeAsksBeforeEnding()
    {
        QFETCH(bool, yes);
        TMenuRig rig;
        rig.writeUserSettings();
        rig.start(true);
        TModalDriver driver;
        driver.answerBox(yes ? QMessageBox::Yes : QMessageBox::No);
        QTest::keyClick(rig.frame, Qt::Key_Escape);
        QCOMPARE(driver.boxes, QStringList{QStringLiteral("\nЗавершить работу?\n")});
        // Yes hides the frame, and No keeps it shown.
        QCOMPARE(rig.frame->isVisible(), !yes);
        // Ending the program does not switch the computer off.
        QVERIFY(rig.fakes.calls(QStringLiteral("sudo")).isEmpty());
    }

    void lockDisablesTheDataArea()
    {
        TMenuRig rig;
        rig.writeUserSettings();
        rig.start(true);
        DeviceLocker.Lock();
        QVERIFY(!rig.frame->dataArea->isEnabled());
        // `isEnabledTo` is false because the disabled data area is an ancestor, while the menu's
        // own flag stays set.
        QVERIFY(!rig.menu->isEnabledTo(rig.frame));
        QVERIFY(!rig.frame->toolButton_TestSingle->isEnabledTo(rig.frame));
        // The lock and database buttons stay enabled, so the operator can still unlock and open
        // the data.
        QVERIFY(rig.frame->toolButton_Lock->isEnabled());
        QVERIFY(rig.frame->toolButton_Database->isEnabled());
        DeviceLocker.Unlock();
        QVERIFY(rig.frame->dataArea->isEnabled());
        QVERIFY(rig.frame->toolButton_TestSingle->isEnabledTo(rig.frame));
    }

    void restoredSelectionIsShownAndSchemeUsesIt()
    {
        TMenuRig rig;
        dbtest::writeJson(rig.dataPath("base/Plant/T1/object.json"),
                          {{"DeviceVersion", 200}, {"OBJECT", QJsonObject()}, {"TechnologyIndex", "T1"}});
        dbtest::writeJson(rig.dataPath("base/Plant/T1/Bushings/settings.json"),
                          {{"DeviceVersion", 200},
                           {"TestName", "Bushings"},
                           {"SETTINGS", QJsonObject{{"MEAS", QJsonObject{{"TestMode", 31}, {"Scheme", 5}}}}}});
        rig.writeUserSettings({{"SelectedObjectPath", " » Kalvar » Plant » T1"}, {"SelectedTestPath", "Bushings"}});
        QList<QVariantList> shown;
        // The scheme viewer hook records its parent, test mode, scheme and main flag instead of
        // showing anything.
        SchemeViewer = [&shown](QWidget* parent, int kind, int scheme, bool main) {
            shown << QVariantList {QVariant::fromValue<QObject*>(parent), kind, scheme, main};
        };
        rig.start(true);

        QCOMPARE(rig.menu->label_Selected->text(), QStringLiteral("Kalvar » Plant » T1"));
        QCOMPARE(rig.menu->label_Test->text(), QStringLiteral("Bushings"));
        QVERIFY(buttonEnabled(rig.frame, TTemplateWin::BTN_SCHEME));
        QVERIFY(buttonEnabled(rig.frame, TTemplateWin::BTN_TEST_CONFIG));

        rig.frame->toolButton_Scheme->click();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).value<QObject*>(), rig.frame);
        // 31 and 5 come from `TestMode` and `Scheme` in the test's `settings.json`.
        QCOMPARE(shown.at(0).at(1).toInt(), 31);
        QCOMPARE(shown.at(0).at(2).toInt(), 5);
        QCOMPARE(shown.at(0).at(3).toBool(), DatabaseRoot->CurrentTest->IsMain);
    }

    void schemeWithoutTestAsksForOne()
    {
        TMenuRig rig;
        rig.writeUserSettings();
        int shown = 0;
        SchemeViewer = [&shown](QWidget*, int, int, bool) { ++shown; };
        rig.start(true);
        TModalDriver driver;
        // With no current test, the database dialog opens. It is cancelled, and the box that
        // follows is answered Ok.
        driver.cancelDatabase();
        driver.answerBox(QMessageBox::Ok);
        rig.menu->ShowScheme();
        // The database dialog was opened once, in mode 2.
        QCOMPARE(driver.modes, QList<int>{2});
        QCOMPARE(driver.boxes, QStringList{QStringLiteral("Внимание!\nНе выбрано испытание!")});
        QCOMPARE(shown, 0);
    }
    // However the view dialog closes, the main menu shows the selection as
    // the tree now has it, the next measurement goes there, and the saved
    // settings name the same.
    void viewingCancelledShowsAndSavesTheSelection_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("seen");
        const QStringList none {"", "", "", "", ""};
        // After the rename, Add makes a new "Т-2", but the selection follows the renamed object
        // "Т-3".
        QTest::newRow("renamed, then a new object of the old name")
            << "rename" << QStringList {"Kalvar » Plant » Т-3", SelectedTest, "Plant/Т-3/" + SelectedTest,
                                        " » Kalvar » Plant » Т-3", SelectedTest};
        QTest::newRow("object deleted") << "delete object" << none;
        // Deleting only the test keeps the object selected and clears the test fields.
        QTest::newRow("test deleted")
            << "delete test" << QStringList {"Kalvar » Plant » Т-2", "", "", " » Kalvar » Plant » Т-2", ""};
        // The archive names the object otherwise: its old name is gone.
        QTest::newRow("restore renames the object") << "restore" << none;
    }
    void viewingCancelledShowsAndSavesTheSelection()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, seen);
        TMenuRig rig;
        QVERIFY(rig.isValid());
        makeSelectedObject(rig);
        rig.start(true);
        QCOMPARE(rig.menu->label_Selected->text(), QStringLiteral("Kalvar » Plant » Т-2"));
        QStringList names {"Т-3", "Т-2"};
        // Each passport edit accepts with the next name in the list: "Т-3" for the rename, then
        // "Т-2" for the new object. Once the list is empty, an edit reports no change.
        DatabaseScreens.EditPassport = [&names](QWidget*, const TObjectParams& passport, const QString&,
                                                const QString& comment, TObjectLevel*, const auto& accept) {
            return !names.isEmpty() && accept(passport, names.takeFirst(), comment);
        };
        const QString zip = rig.dataPath("restore.zip");
        // The archive holds "Plant/Т-2", but the object's technology index in it is "Т-1".
        QVERIFY(dbtest::writeBytes(
            zip, CraftedZip({{"base/Plant/Т-2/object.json",
                              QJsonDocument(QJsonObject {{"DeviceVersion", 200}, {"OBJECT", QJsonObject()},
                                                         {"TechnologyIndex", "Т-1"}})
                                  .toJson()}})));

        TModalDriver driver;
        driver.add("database", TModalDriver::isDatabaseWin, [change](QWidget* w) {
            auto* dialog = static_cast<TDatabaseWin*>(w);
            if (change == "rename") {
                makeCurrent(dialog, levelAt("Plant » Т-2"));
                dialog->toolButton_Edit->click();
                makeCurrent(dialog, levelAt("Plant"));
                dialog->toolButton_Add->click();
            } else if (change == "delete object") {
                makeCurrent(dialog, levelAt("Plant » Т-2"));
                dialog->toolButton_Del->click();
            } else if (change == "delete test") {
                makeCurrent(dialog, levelAt("Plant » Т-2 » " + SelectedTest));
                dialog->toolButton_Del->click();
            } else {
                makeCurrent(dialog, levelAt(""));
                dialog->toolButton_Extract->click();
            }
        });
        if (change == "restore") {
            driver.add("file", [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                       [zip](QWidget* w) { TMessageBoxWatcher::chooseFile(static_cast<QFileDialog*>(w), zip); });
        }
        // Deleting and restoring ask a question that is answered Yes. Renaming asks nothing.
        if (change != "rename")
            driver.answerBox(QMessageBox::Yes);
        // The database dialog is cancelled after the change, which is how the viewing ends.
        driver.cancelDatabase();
        rig.frame->toolButton_ViewMeasurement->click();
        // Fails if a handler was never used, and names those left.
        QVERIFY2(driver.done(), qPrintable(driver.pending().join(", ")));
        // The database dialog was opened once, in mode 4, by the view button.
        QCOMPARE(driver.modes, QList<int> {4});
        if (change == "rename")
            QVERIFY(levelAt("Plant » Т-2") && levelAt("Plant » Т-2") != DatabaseRoot->CurrentObject);
        QCOMPARE(selectionSeen(rig), seen);
        // Setting up a test is allowed only while a test is shown.
        QCOMPARE(buttonEnabled(rig.frame, TTemplateWin::BTN_TEST_CONFIG), !seen.at(1).isEmpty());
    }

    // The test renamed on its setup panel: shown and saved by its new name.
    void testRenamedOnItsSetupPanelIsSaved()
    {
        TMenuRig rig;
        QVERIFY(rig.isValid());
        makeSelectedObject(rig);
        rig.start(true);
        DeviceLocker.Unlock();
        // The setup panel hook hands back the test's unchanged settings under a new name.
        DatabaseScreens.EditTestSettings = [](QWidget*, TObjectLevel*, TTestLevel* test, const auto& accept) {
            TMeasurementSettingsStruct settings;
            test->CopyTo(&settings);
            return accept(settings, QStringLiteral("Вводы ВН"), QString());
        };
        rig.frame->toolButton_TestConfig->click();
        QCOMPARE(selectionSeen(rig), (QStringList {"Kalvar » Plant » Т-2", "Вводы ВН", "Plant/Т-2/Вводы ВН",
                                                   " » Kalvar » Plant » Т-2", "Вводы ВН"}));
    }

    // A remote computer that held the control has left: the tree is read
    // again and the main menu shows and saves what is found of the selection.
    void remoteDisconnectionShowsAndSavesTheSelection_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("seen");
        // When nothing is removed, the settings file is deleted beforehand. The empty saved fields
        // then show that no file was written again.
        QTest::newRow("nothing") << "" << QStringList {"Kalvar » Plant » Т-2", SelectedTest,
                                                        "Plant/Т-2/" + SelectedTest, "", ""};
        QTest::newRow("test") << "Plant/Т-2/" + SelectedTest
                              << QStringList {"Kalvar » Plant » Т-2", "", "", " » Kalvar » Plant » Т-2", ""};
        QTest::newRow("object") << "Plant/Т-2" << QStringList {"", "", "", "", ""};
    }
    void remoteDisconnectionShowsAndSavesTheSelection()
    {
        QFETCH(QString, removed);
        QFETCH(QStringList, seen);
        TMenuRig rig;
        QVERIFY(rig.isValid());
        makeSelectedObject(rig);
        rig.start(true);
        QCOMPARE(rig.menu->label_Test->text(), SelectedTest);

        QTcpSocket remote;
        QByteArray received;
        connect(&remote, &QTcpSocket::readyRead, this, [&] { received += remote.readAll(); });
        // Connects to the remote server on the port it chose.
        remote.connectToHost(QHostAddress::LocalHost, RemoteServer->ServerPort());
        QVERIFY(remote.waitForConnected(3000));
        QTRY_VERIFY_WITH_TIMEOUT(RemoteServer->IsConnected(), 3000);
        {
            // The prompt closed from outside leaves the control with the computer.
            TMessageBoxWatcher prompt(TMessageBoxWatcher::answer(0));
            // The computer asks for control and gets "LOCKED" back, while the prompt on the
            // instrument is closed from outside.
            remote.write("LOCK, PC");
            QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("LOCKED"), 3000);
            QTRY_COMPARE_WITH_TIMEOUT(prompt.count(), 1, 3000);
        }
        // Nothing changed: no file is written.
        if (removed.isEmpty())
            QVERIFY(QFile::remove(rig.dataPath("user_settings.json")));
        else
            QVERIFY(QDir(rig.dataPath("base/" + removed)).removeRecursively());
        // A folder that appears only once the tree has been read again. Waiting for it shows that
        // the re-read happened.
        QVERIFY(QDir().mkpath(rig.dataPath("base/Подстанция 5")));
        // Leaving is what makes the tree be read again.
        remote.disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(levelAt("Подстанция 5"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(selectionSeen(rig), seen, 5000);
        // The settings file is written again only when the selection changed.
        QCOMPARE(QFile::exists(rig.dataPath("user_settings.json")), !removed.isEmpty());
    }

    // Names as long as the program takes them are shortened with the whole
    // text as tool tip: the frame, its buttons and the clock stay on the
    // instrument's screen.
    void longNamesKeepTheFrameOnTheScreen()
    {
        TMenuRig rig;
        const QString object = rig.dataPath(QStringLiteral("base/") + longnames::ObjectFolder);
        dbtest::writeJson(object + QStringLiteral("/object.json"),
                          {{"DeviceVersion", 200}, {"OBJECT", longnames::Passport()},
                           {"TechnologyIndex", longnames::ObjectName}});
        dbtest::writeJson(object + QStringLiteral("/t/settings.json"),
                          {{"DeviceVersion", 200}, {"TestName", longnames::Bushings},
                           {"SETTINGS", QJsonObject{{"MEAS", QJsonObject{{"TestMode", 30}}}}}});
        rig.writeUserSettings({{"SelectedObjectPath", QStringLiteral(" » Kalvar » ") + longnames::ObjectPath()},
                               {"SelectedTestPath", longnames::Bushings}});
        rig.start(true);
        const QString path = QStringLiteral("Kalvar » ") + longnames::ObjectPath();
        QCOMPARE(rig.menu->label_Selected->text(), path);
        QCOMPARE(rig.menu->label_Test->text(), longnames::Bushings);

        TTemplateWin* frame = rig.frame;
        frame->setWindowState(Qt::WindowNoState);
        // 1024×600 is taken as the instrument's screen size here: the layout's minimum size must
        // fit in it.
        frame->resize(1024, 600);
        QCoreApplication::processEvents();
        const QSize smallest = frame->layout()->totalMinimumSize().expandedTo(frame->minimumSize());
        QVERIFY2(smallest.width() <= 1024 && smallest.height() <= 600,
                 qPrintable(QStringLiteral("%1x%2").arg(smallest.width()).arg(smallest.height())));
        QCOMPARE(frame->size(), QSize(1024, 600));
        for (QWidget* w : {static_cast<QWidget*>(frame->toolButton_Ok), static_cast<QWidget*>(frame->toolButton_Cancel),
                           static_cast<QWidget*>(frame->toolButton_TestList),
                           static_cast<QWidget*>(rig.menu->label_CurrentTime)}) {
            // Each widget's rectangle in frame coordinates must lie wholly inside the frame.
            const QRect at(w->mapTo(frame, QPoint(0, 0)), w->size());
            QVERIFY2(frame->rect().contains(at), qPrintable(w->objectName()));
        }
        // The label is repainted before its tool tip, which holds the whole path, is read.
        rig.menu->label_Selected->repaint();
        QCOMPARE(rig.menu->label_Selected->toolTip(), path);
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
