/*
 * Runs the main menu panel. Its constructor loads the configuration, user and adjustment settings,
 * installs the database screens and loads the database. It then creates the hardware link, starts
 * the poll timer, wires the host frame's buttons and starts synchronization. The timer drives
 * PollTick, which writes or reads device settings on request and otherwise polls the device or
 * status structure as m_pollState says; the replies move that state on and refresh the serial
 * label. Each action makes sure an object or test is current through MenuSelection, then refreshes
 * the labels and the Config and Scheme buttons through ShowSelection.
 */
#include "MainMenuWin.h"

#include "AppConfigWin.h"
#include "Constants.h"
#include "DeviceLocker.h"
#include "DeviceStructs.h"
#include "EditNameDialog.h"
#include "ElidedLabel.h"
#include "HardwareInterface.h"
#include "HelpDialog.h"
#include "MenuSelection.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "Synchronizer.h"
#include "TemplateWin.h"
#include "TestsMenuWin.h"
#include "UnreadableFiles.h"
#include "ComplexReportLevel.h"
#include "DatabaseLevel.h"
#include "database/ObjectParamWin.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "reports/SelectReportWin.h"
#include "results/ResultWin_Measurement.h"
#include "setup/SetupScreens.h"
#include "setup/ShowSchemeWin.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QSpacerItem>
#include <QTime>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

// The default viewer; it may be replaced or emptied, and ShowScheme checks it before calling.
std::function<void(QWidget* parent, int testKind, int scheme, bool main)> SchemeViewer = ShowSchemeWin;

int TMainMenuWin::TimerIntervalMs = 1000;
int TMainMenuWin::EmulatorWarningDelayMs = 100;
int TMainMenuWin::EmulatorWarningShowMs = 2000;
int TMainMenuWin::SettingsWarningDelayMs = 2000;
quint16 TMainMenuWin::RemotePort = TcpClientServer::DefaultPort;
// Listens on every address by default.
QHostAddress TMainMenuWin::RemoteAddress = QHostAddress(QHostAddress::Any);

namespace {

const QString NoTestText = QStringLiteral("Внимание!\nНе выбрано испытание!");

QSpacerItem* VerticalSpacer()
{
    // Expands vertically, so the spare height is shared among the spacers between the label
    // groups.
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// Reuses a label passed in, such as a TElidedLabel, instead of creating a plain QLabel. A
// maximumHeight of zero or less leaves the height unlimited.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int maximumHeight = 0,
                  QLabel* label = nullptr)
{
    if (!label)
        label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setText(text);
    if (maximumHeight > 0)
        label->setMaximumHeight(maximumHeight);
    return label;
}

// The screens that the database levels open.
void InstallScreens()
{
    InstallTestsMenu();
    InstallPassportEditor();
    InstallEditNameDialog();
    InstallResultWindows();
    InstallReportScreens();
    InstallSetupScreens();
}

} // namespace

TMainMenuWin::TMainMenuWin(QWidget* parent)
    : QWidget(parent)
{
    SetupForm();
    // window() is the top-level widget, so Host() is non-null only when that window is a
    // TTemplateWin.
    m_host = window();

    NumberLocale = QLocale();
    SplashMessage(QStringLiteral("Загрузка Базы Данных"));

    SetUnreadableFilesShown(true);
    // A settings file that holds no record is reported and kept as it is:
    // the program runs on the initial values and writes nothing over it.
    if (!AppConfig.LoadConfig() && AppConfig.FileDamaged)
        ReportUnreadableFile(AppConfig.ConfigPath());
    // The organisation domain was set before the configuration was known.
    if (!AppConfig.MakerDomain.isEmpty())
        QCoreApplication::setOrganizationDomain(AppConfig.MakerDomain);
    m_pollState = PollNone;

    if (!UserSettings.LoadUserSettings()) {
        const QString path = UserSettings.UserSettingsPath();
        const bool damaged = UserSettings.FileDamaged;
        // A dangling link counts as present here, as it does in MayReplaceFile.
        const bool missing = !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();
        // Delayed so the box opens after start-up. The lambda captures path, damaged and missing
        // by value, as they were when the load failed.
        QTimer::singleShot(SettingsWarningDelayMs, this, [path, damaged, missing] {
            QString text = QStringLiteral("Внимание!\nНе могу загрузить базу данных!");
            if (damaged)
                text += QLatin1Char('\n') + QDir::toNativeSeparators(path);
            ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"), text, QStringLiteral("OK"));
            // A new installation: the initial settings make the next start clean.
            if (missing && !QFileInfo(path).exists() && !QFileInfo(path).isSymLink() && !UserSettings.Save())
                ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                               QStringLiteral("Внимание!\nНе могу записать файл настроек!"), QStringLiteral("OK"));
        });
    }
    bool tablesDamaged = false;
    // Only the damaged flag decides whether the file is reported.
    AdjSettings.LoadAdjSettings(&tablesDamaged);
    if (tablesDamaged)
        ReportUnreadableFile(AdjSettings.AdjSettingsPath());

    InstallScreens();
    // The screens are installed first; the database is then read from the configured data folder
    // with m_host as its owner.
    ReloadDatabase(AppConfig.DataDir(), m_host);
    // A later reload (a restore, a remote computer's work) may find the
    // selection elsewhere or not at all. From the event loop: a reload may
    // run inside a model reset, where no box may open.
    DatabaseReloaded = [this] {
        QTimer::singleShot(0, this, [this] {
            SaveSelection();
            ShowSelection();
        });
    };

    // Serial 0 until the board answers; ShowDeviceInfo renders it as 000.
    DeviceInfo.SERIAL = 0;
    ShowDeviceInfo();

    HardwareInterface = new THardwareInterface();
    HardwareInterface->NoRetries = true;
    connect(HardwareInterface, &THardwareInterface::onGetDeviceStruct, this, &TMainMenuWin::onGetDeviceStruct);
    connect(HardwareInterface, &THardwareInterface::onGetStatusStruct, this, &TMainMenuWin::onGetStatusStruct);
    connect(HardwareInterface, &THardwareInterface::onGetSettings, this, &TMainMenuWin::onGetSettings);
    connect(HardwareInterface, &THardwareInterface::onWriteSettings, this, &TMainMenuWin::onWriteSettings);

    // The state is set before the first request, so the device reply can move it on to PollStatus.
    m_pollState = PollDevice;
    HardwareInterface->GetDeviceStruct();
    // The id is matched in timerEvent and used to kill the timer in the destructor.
    m_timerId = startTimer(TimerIntervalMs);

    ConnectFrame();
    DeviceLocker.UpdateWindows();

    if (TTemplateWin* frame = Host()) {
        frame->EnableButtons({TTemplateWin::BTN_SETTINGS, TTemplateWin::BTN_TEST_LIST,
                              TTemplateWin::BTN_TEST_SINGLE, TTemplateWin::BTN_TEST_USER,
                              TTemplateWin::BTN_VIEW_MEASUREMENT, TTemplateWin::BTN_REPORT,
                              TTemplateWin::BTN_CANCEL});
    }
    // Comes after EnableButtons, so the selection then enables or disables the test-dependent
    // buttons.
    ShowSelection();

    Synchronizer::Start(m_host, RemotePort, RemoteAddress);
    HideSplash();

    if (AppConfig.EmulateHardware != 0)
        QTimer::singleShot(EmulatorWarningDelayMs, this, &TMainMenuWin::ShowEmulatorWarning);

    // Overwrites the serial text set by ShowDeviceInfo above; the next device or status reply
    // replaces it again.
    label_Serial->setText(
        QStringLiteral("Идет процесс инициализации и тестирования аппаратной части прибора…"));
}

TMainMenuWin::~TMainMenuWin()
{
    // Zero means no timer is running.
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    // Cleared so the global callback no longer refers to this object.
    DatabaseReloaded = nullptr;
    if (RemoteServer)
        Synchronizer::Stop();
    // The help frame, hardware link and database root are deleted here, and each global is set to
    // null so later checks see it is gone.
    delete HelpFrame;
    HelpFrame = nullptr;
    HelpDialog = nullptr;
    delete HardwareInterface;
    HardwareInterface = nullptr;
    delete DatabaseRoot;
    DatabaseRoot = nullptr;
}

void TMainMenuWin::SetupForm()
{
    setObjectName(QStringLiteral("TMainMenuWin"));
    resize(809, 521);
    setWindowTitle(ProductName);
    setWhatsThis(QStringLiteral("Внешний интерфейс"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(6);

    // Long names are shortened in the middle, so that the plant's start and
    // the object stay readable; the whole text is the tool tip.
    label_Selected = MakeLabel(this, "label_Selected", QStringLiteral("Selected"), 18,
                               new TElidedLabel(this, Qt::ElideMiddle));
    label_Test = MakeLabel(this, "label_Test", QStringLiteral("Test"), 18, new TElidedLabel(this, Qt::ElideMiddle));
    label_Icon = MakeLabel(this, "label_Icon", QString());
    label_Icon->setPixmap(QPixmap(QStringLiteral(":/images/kalvar.png")));
    label_Serial = MakeLabel(this, "label_Serial", QStringLiteral("Serial"), 18);
    label_FWVersion = MakeLabel(this, "label_FWVersion", QStringLiteral("FW Version"), 18);

    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The placeholder is replaced by PollTick on each tick.
    label_CurrentTime = MakeLabel(frame, "label_CurrentTime", QStringLiteral("04:27\n04.12.2025"));
    horizontalLayout->addWidget(label_CurrentTime);

    verticalLayout->addItem(VerticalSpacer());
    verticalLayout->addWidget(label_Selected);
    verticalLayout->addWidget(label_Test);
    verticalLayout->addItem(VerticalSpacer());
    verticalLayout->addWidget(label_Icon);
    verticalLayout->addItem(VerticalSpacer());
    verticalLayout->addWidget(label_Serial);
    verticalLayout->addWidget(label_FWVersion);
    verticalLayout->addItem(VerticalSpacer());
    verticalLayout->addWidget(frame);
}

TTemplateWin* TMainMenuWin::Host() const
{
    // Null when the top-level window is not a TTemplateWin; every caller checks for that.
    return qobject_cast<TTemplateWin*>(m_host);
}

void TMainMenuWin::ConnectFrame()
{
    TTemplateWin* frame = Host();
    if (!frame)
        return;
    // The frame's close request goes to onCloseEvent, which asks the operator.
    connect(frame, &TTemplateWin::onCloseEvent, this, &TMainMenuWin::onCloseEvent);
    connect(frame->toolButton_Settings, &QToolButton::clicked, this,
            [this] { ShowAppConfigWin(m_host, unsigned(DeviceInfo.SERIAL)); });
    connect(frame->toolButton_Database, &QToolButton::clicked, this, &TMainMenuWin::ShowDatabaseWin);
    connect(frame->toolButton_ViewMeasurement, &QToolButton::clicked, this, &TMainMenuWin::ViewMeasurementWin);
    connect(frame->toolButton_Scheme, &QToolButton::clicked, this, &TMainMenuWin::ShowScheme);
    connect(frame->toolButton_TestSingle, &QToolButton::clicked, this, &TMainMenuWin::StartSingleTest);
    connect(frame->toolButton_TestConfig, &QToolButton::clicked, this, &TMainMenuWin::ShowTestConfigWin);
    connect(frame->toolButton_TestList, &QToolButton::clicked, this, &TMainMenuWin::ShowSelectTestWin);
    connect(frame->toolButton_Report, &QToolButton::clicked, this, &TMainMenuWin::ComplexReportWin);
    connect(frame->toolButton_Cancel, &QToolButton::clicked, this, &TMainMenuWin::PowerOff);

    // QPointer becomes null if the frame is destroyed, so the lock handler then does nothing.
    QPointer<TTemplateWin> guarded(frame);
    connect(&DeviceLocker, &TDeviceLocker::LockChanged, this, [guarded](bool locked) {
        if (guarded)
            guarded->dataArea->setEnabled(!locked);
    });
    frame->toolButton_Cancel->setToolTip(QStringLiteral("Завершить работу"));
}

void TMainMenuWin::timerEvent(QTimerEvent* event)
{
    // Other timers go to the base class.
    if (event->timerId() == m_timerId)
        PollTick();
    else
        QWidget::timerEvent(event);
}

void TMainMenuWin::PollTick()
{
    if (HardwareInterface) {
        // A write and then a read or poll can both be sent in one tick. The flags are cleared by
        // onWriteSettings and onGetSettings.
        if (UserSettings.NeedWriteSettings)
            HardwareInterface->WriteSettings(UserSettings.DeviceSettings);
        // A pending settings read takes the place of the poll for that tick.
        if (UserSettings.NeedReadSettings)
            HardwareInterface->GetSettings();
        else if (m_pollState == PollDevice)
            HardwareInterface->GetDeviceStruct();
        else if (m_pollState == PollStatus)
            HardwareInterface->GetStatusStruct();
    }
    // The clock is refreshed on every tick, with or without a hardware link.
    label_CurrentTime->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")) + QLatin1Char('\n')
                               + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

void TMainMenuWin::ShowDeviceInfo()
{
    label_Serial->setText(
        QStringLiteral("Заводской номер прибора %1").arg(DeviceInfo.SERIAL, 3, 10, QLatin1Char('0')));
    label_FWVersion->setText(QStringLiteral("Версия ") + ProgramVersion);
    // The minimum size grows to the version text's hint, so the layout cannot squeeze it.
    label_FWVersion->setMinimumSize(label_FWVersion->sizeHint());
}

void TMainMenuWin::onGetDeviceStruct(TDeviceStruct* aDeviceStruct)
{
    if (!aDeviceStruct)
        return;
    DeviceInfo.DEVICETYPE = aDeviceStruct->DEVICETYPE;
    DeviceInfo.VER = aDeviceStruct->VER;
    DeviceInfo.SERIAL = aDeviceStruct->SERIAL;
    DeviceInfo.HWVER = aDeviceStruct->HWVER;
    ShowDeviceInfo();
    // After the device reply, the polls switch to the status structure.
    m_pollState = PollStatus;
}

void TMainMenuWin::onGetStatusStruct(TStatusStruct* aStatusStruct)
{
    // Only the first status reply counts here.
    if (HardwareInterface) {
        // Both reply handlers are detached; the timer goes on sending status polls, but their
        // replies no longer update this panel.
        disconnect(HardwareInterface, &THardwareInterface::onGetDeviceStruct, this,
                   &TMainMenuWin::onGetDeviceStruct);
        disconnect(HardwareInterface, &THardwareInterface::onGetStatusStruct, this,
                   &TMainMenuWin::onGetStatusStruct);
    }
    if (!aStatusStruct)
        return;
    // The status serial replaces the one from the device structure.
    DeviceInfo.SERIAL = aStatusStruct->Serial;
    ShowDeviceInfo();
}

void TMainMenuWin::onGetSettings(TMeasurementSettingsStruct* aSettingsStruct)
{
    // Cleared even on a null reply, so PollTick stops requesting the settings.
    UserSettings.NeedReadSettings = false;
    UserSettings.SettingsReadDone = true;
    if (aSettingsStruct)
        aSettingsStruct->CopyTo(&UserSettings.DeviceSettings);
}

void TMainMenuWin::onWriteSettings()
{
    // Clearing the request stops PollTick from writing again.
    UserSettings.NeedWriteSettings = false;
    ShowMessageBox(QMessageBox::Information, QStringLiteral("Информация"),
                   QStringLiteral("Данные успешно записаны!"), QStringLiteral("OK"));
}

void TMainMenuWin::onCloseEvent(QCloseEvent* event)
{
    if (AskQuestion(this, ProductNameRu, QStringLiteral("\nЗавершить работу?\n")) == QMessageBox::Yes)
        event->accept();
    else
        event->ignore();
}

void TMainMenuWin::PowerOff()
{
    // A locally built event starts out accepted; onCloseEvent accepts or ignores it according to
    // the answer.
    QCloseEvent event;
    event.accept();
    onCloseEvent(&event);
    if (!event.isAccepted())
        return;
    if (HardwareInterface)
        HardwareInterface->BashCommand(QStringLiteral("sudo shutdown -h now"));
    if (auto* dialog = qobject_cast<QDialog*>(m_host))
        dialog->reject();
}

void TMainMenuWin::ShowEmulatorWarning()
{
    QPointer<QWidget> popup = ShowWaitMessage(this, QStringLiteral("Внимание!\nРабота в режиме имитатора!"));
    // The QPointer lets the lambda tell whether the popup still exists.
    QTimer::singleShot(EmulatorWarningShowMs, this, [popup] {
        // Only our own popup: a later one belongs to somebody else.
        if (popup && ActiveWaitMessage == popup)
            CloseWaitMessage();
        else
            delete popup.data();
    });
}

// ---------------------------------------------------------------- selection

void TMainMenuWin::SetCurrentLevel(int mode, TDBLevel* level)
{
    MenuSelection::SetCurrentLevel(mode, level);
}

bool TMainMenuWin::SelectInDatabase(int mode)
{
    const bool result = MenuSelection::SelectInDatabase(m_host, mode);
    ShowSelection();
    return result;
}

bool TMainMenuWin::EnsureObject()
{
    // Loops while no object is current. Each pass opens the database selection; a missing root or
    // a false return ends the loop with false.
    while (!DatabaseRoot || !DatabaseRoot->CurrentObject) {
        if (!DatabaseRoot || !SelectInDatabase(MenuSelection::ModeObject))
            return false;
    }
    return true;
}

bool TMainMenuWin::EnsureTest()
{
    while (!DatabaseRoot || !DatabaseRoot->CurrentTest) {
        if (!DatabaseRoot || !SelectInDatabase(MenuSelection::ModeTest))
            return false;
    }
    return true;
}

void TMainMenuWin::SaveSelection()
{
    MenuSelection::SaveSelection();
}

void TMainMenuWin::ShowSelection()
{
    TObjectLevel* object = DatabaseRoot ? DatabaseRoot->CurrentObject : nullptr;
    TTestLevel* test = DatabaseRoot ? DatabaseRoot->CurrentTest : nullptr;
    // Drops a prefix as long as PathSeparator from the display path; with nothing selected the
    // label is empty.
    label_Selected->setText(object ? object->DisplayPath().mid(TDBLevel::PathSeparator.size()) : QString());
    label_Test->setText(test ? test->Name() : QString());
    if (TTemplateWin* frame = Host()) {
        // Config and Scheme need a current test.
        if (test)
            frame->EnableButtons({TTemplateWin::BTN_TEST_CONFIG, TTemplateWin::BTN_SCHEME});
        else
            frame->DisableButtons({TTemplateWin::BTN_TEST_CONFIG, TTemplateWin::BTN_SCHEME});
    }
}

bool TMainMenuWin::ViewMeasurementWin()
{
    const bool result = MenuSelection::ViewStored(m_host);
    ShowSelection();
    return result;
}

// ---------------------------------------------------------------- actions

bool TMainMenuWin::ShowDatabaseWin()
{
    // Either an object or a test may be chosen here.
    return SelectInDatabase(MenuSelection::ModeObjectOrTest);
}

void TMainMenuWin::ShowScheme()
{
    if (!EnsureTest()) {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"), NoTestText, QStringLiteral("OK"));
        return;
    }
    const TTestLevel* test = DatabaseRoot->CurrentTest;
    // DatabaseRoot and its current test are non-null here because EnsureTest succeeded.
    if (SchemeViewer)
        SchemeViewer(m_host, test->TestMode, test->Scheme, test->IsMain);
}

void TMainMenuWin::StartSingleTest()
{
    if (!EnsureTest())
        return;
    DatabaseRoot->CurrentTest->Open();
    // Shown again so any change to the current object or test reaches the labels.
    ShowSelection();
}

void TMainMenuWin::ShowTestConfigWin()
{
    if (!EnsureTest())
        return;
    // The panel may have renamed the test.
    DatabaseRoot->CurrentTest->OnEdit();
    // The selection is stored before it is shown again.
    SaveSelection();
    ShowSelection();
}

void TMainMenuWin::ShowSelectTestWin()
{
    if (!EnsureObject())
        return;
    // A null result ends here. DatabaseRoot is checked again after the add, before it is used.
    TTestLevel* test = DatabaseRoot->CurrentObject->OnAdd();
    if (!test || !DatabaseRoot)
        return;
    DatabaseRoot->CurrentTest = test;
    // The current object follows the new test's parent; if that parent is not an object, the test
    // is dropped as well, so no test is left without an object.
    DatabaseRoot->CurrentObject = dynamic_cast<TObjectLevel*>(test->Parent());
    if (!DatabaseRoot->CurrentObject)
        DatabaseRoot->CurrentTest = nullptr;
    ShowSelection();
}

void TMainMenuWin::ComplexReportWin()
{
    if (!EnsureObject())
        return;
    CreateComplexReport(DatabaseRoot->CurrentObject, nullptr);
    ShowSelection();
}
