/*
 * Builds the instrument settings screen in code and drives its three actions: setting the system
 * clock, switching on the Wi-Fi access point for remote work, and starting the updater. The
 * constructor builds the form, finds the hosting TTemplateWin through window() and wires its Ok
 * and Cancel buttons. Every later use of Host is guarded, so the panel also works without a host.
 * A timer keeps the date editor on the current time until the operator edits it; the Edited flag,
 * set by the editor's change signal, stops that until the time has been set. Hardware work goes
 * through the global HardwareInterface and is skipped when it is null.
 */
#include "AppConfigWin.h"

#include "Constants.h"
#include "DatabaseLevel.h"
#include "DeviceSettingsWin.h"
#include "HardwareInterface.h"
#include "MessageBoxes.h"
#include "ProgramDir.h"
#include "Settings.h"
#include "TemplateWin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator64>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Puts the editor's minus button on the left and its plus button on the right, each 28 pixels
// square, to go with the PlusMinus symbols set in the constructor.
const QString DateTimeEditStyle = QStringLiteral(
    "QDateTimeEdit { border: 1px solid #999999;}"
    "QDateTimeEdit::down-button { subcontrol-position: left; width: 28px; height: 28px; }"
    "QDateTimeEdit::up-button { subcontrol-position: right; width: 28px; height: 28px; }");

// Tool buttons of at least 100 by 64 pixels, the same minimum size the update push button gets.
QToolButton* MakeTextButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setMinimumSize(100, 64);
    return button;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

} // namespace

TSetupAppConfigWin::TSetupAppConfigWin(QWidget* parent, unsigned serial)
    : QWidget(parent), Serial(serial)
{
    SetupForm();
    // window() is the top-level widget above parent. When the panel sits in a TTemplateWin's
    // widgetBase this is that frame; otherwise the cast gives null and every Host call below is
    // skipped. QPointer also turns null if the frame is destroyed first.
    Host = qobject_cast<TTemplateWin*>(window());

    if (Host) {
        connect(Host->toolButton_Cancel, &QToolButton::clicked, Host.data(), &QDialog::reject);
        connect(Host->toolButton_Ok, &QToolButton::clicked, this, &TSetupAppConfigWin::OnOk);
    }

    label_Firmware->hide();

    connect(pushButton_Update, &QPushButton::clicked, this, &TSetupAppConfigWin::OnUpdate);
    // The lambda passes the member Serial, because the clicked signal carries a bool, not a
    // serial.
    connect(toolButton_SetWiFi, &QToolButton::clicked, this, [this] { OnWiFiOn(Serial); });
    connect(toolButton_SetTime, &QToolButton::clicked, this, &TSetupAppConfigWin::OnSetTime);

    if (Host) {
        Host->EnableButtons({TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_KEYBOARD});
        Host->DisableButtons({TTemplateWin::BTN_DATABASE});
    }

    dateTimeEdit1->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    dateTimeEdit1->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    dateTimeEdit1->setStyleSheet(DateTimeEditStyle);
    dateTimeEdit1->setAlignment(Qt::AlignHCenter);
    QFont editFont = font();
    editFont.setPointSize(12);
    dateTimeEdit1->setFont(editFont);
    // Set before the dateTimeChanged connection below, so this first value does not mark the
    // editor as edited.
    dateTimeEdit1->setDateTime(QDateTime::currentDateTime());
    // A direct connection, so Edited is already true when setDateTime returns; UpdateClock relies
    // on this when it restores the flag.
    connect(dateTimeEdit1, &QDateTimeEdit::dateTimeChanged, this, [this] { Edited = true; },
            Qt::DirectConnection);
    dateTimeEdit1->setFocus();
    // The filter watches the editor's paint events to keep a whole section selected; see
    // eventFilter.
    dateTimeEdit1->installEventFilter(this);

    label_DB->hide();
    comboBox_DB->hide();

    if (TimerId)
        killTimer(TimerId);
    // The timer drives UpdateClock through timerEvent; its id is kept for that check and for
    // killTimer in the destructor.
    TimerId = startTimer(ClockIntervalMs, Qt::CoarseTimer);
}

TSetupAppConfigWin::~TSetupAppConfigWin()
{
    if (TimerId)
        killTimer(TimerId);
    TimerId = 0;
}

void TSetupAppConfigWin::SetupForm()
{
    setObjectName(QStringLiteral("TSetupAppConfigWin"));
    setWindowModality(Qt::WindowModal);
    resize(783, 487);
    setWindowTitle(QStringLiteral("Настройки прибора"));
    setWhatsThis(QStringLiteral("Настройки прибора"));

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::Box);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);

    // Created without a parent; the setWidget call at the end of SetupForm hands it to the scroll
    // area.
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetLayout = new QVBoxLayout(scrollAreaWidgetContents);
    scrollAreaWidgetLayout->setObjectName(QStringLiteral("scrollAreaWidgetLayout"));
    scrollAreaWidgetLayout->setContentsMargins(0, 0, 0, 0);

    label = new QLabel(scrollAreaWidgetContents);
    label->setObjectName(QStringLiteral("label"));
    label->setText(QStringLiteral("<html><head/><body><p>Настройки прибора</p></body></html>"));
    label->setFont(QFont(QStringLiteral("Liberation Sans"), 16, QFont::Bold));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(43);
    scrollAreaWidgetLayout->addWidget(label);

    // Clock.
    groupBox_Time = MakeGroup(scrollAreaWidgetContents, "groupBox_Time");
    auto* timeLayout = new QGridLayout(groupBox_Time);
    label_2 = new QLabel(QStringLiteral("Текущее время"), groupBox_Time);
    label_2->setObjectName(QStringLiteral("label_2"));
    dateTimeEdit1 = new QDateTimeEdit(groupBox_Time);
    dateTimeEdit1->setObjectName(QStringLiteral("dateTimeEdit1"));
    dateTimeEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    dateTimeEdit1->setCalendarPopup(false);
    dateTimeEdit1->setMinimumSize(250, 30);
    dateTimeEdit1->setMaximumWidth(250);
    toolButton_SetTime = MakeTextButton(groupBox_Time, "toolButton_SetTime", QStringLiteral("Установить"));
    timeLayout->addWidget(label_2, 0, 0);
    timeLayout->addWidget(dateTimeEdit1, 0, 1);
    timeLayout->addWidget(toolButton_SetTime, 0, 2);
    timeLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    scrollAreaWidgetLayout->addWidget(groupBox_Time);

    // Remote work and the database place.
    groupBox_2 = MakeGroup(scrollAreaWidgetContents, "groupBox_2");
    auto* remoteLayout = new QGridLayout(groupBox_2);
    label_WiFi = new QLabel(QStringLiteral("Удаленное управление"), groupBox_2);
    label_WiFi->setObjectName(QStringLiteral("label_WiFi"));
    toolButton_SetWiFi = MakeTextButton(groupBox_2, "toolButton_SetWiFi", QStringLiteral("Включить"));
    // Built here but hidden by the constructor, together with comboBox_DB.
    label_DB = new QLabel(QStringLiteral("Расположение базы данных"), groupBox_2);
    label_DB->setObjectName(QStringLiteral("label_DB"));
    comboBox_DB = new QComboBox(groupBox_2);
    comboBox_DB->setObjectName(QStringLiteral("comboBox_DB"));
    comboBox_DB->setMaximumWidth(250);
    remoteLayout->addWidget(label_WiFi, 0, 0);
    remoteLayout->addWidget(toolButton_SetWiFi, 0, 1);
    remoteLayout->addWidget(label_DB, 1, 0);
    remoteLayout->addWidget(comboBox_DB, 1, 1);
    remoteLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    scrollAreaWidgetLayout->addWidget(groupBox_2);

    // Updater.
    groupBox = MakeGroup(scrollAreaWidgetContents, "groupBox");
    auto* updateLayout = new QGridLayout(groupBox);
    label_3 = new QLabel(QStringLiteral("Обновление прибора"), groupBox);
    label_3->setObjectName(QStringLiteral("label_3"));
    pushButton_Update = new QPushButton(QStringLiteral("Запустить"), groupBox);
    pushButton_Update->setObjectName(QStringLiteral("pushButton_Update"));
    pushButton_Update->setMinimumSize(100, 64);
    // Spans all three columns under the button and is hidden by the constructor.
    label_Firmware = new QLabel(QStringLiteral("Последние версии прошивок..."), groupBox);
    label_Firmware->setObjectName(QStringLiteral("label_Firmware"));
    label_Firmware->setWordWrap(true);
    updateLayout->addWidget(label_3, 0, 0);
    updateLayout->addWidget(pushButton_Update, 0, 1);
    updateLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    updateLayout->addWidget(label_Firmware, 1, 0, 1, 3);
    scrollAreaWidgetLayout->addWidget(groupBox);

    scrollArea->setWidget(scrollAreaWidgetContents);
    gridLayout->addWidget(scrollArea, 0, 0);
}

QString TSetupAppConfigWin::GenerateKey(int length)
{
    // Example: length 5 gives n = 8, so positions 0 to 2 are '0' and positions 3 to 7 are random
    // entries of KeyDigits. A length of 0 or below becomes 8, and 100 is cut to MaxKeyLength. A
    // random index is drawn for every position, the padded ones included.
    if (length < 1)
        length = 8;
    length = std::min(length, MaxKeyLength);
    const int n = std::max(8, length);
    QString key;
    key.reserve(n);
    for (int i = 0; i < n; ++i) {
        const auto index = QRandomGenerator64::global()->bounded(int(KeyDigits.size()));
        if (i < n - length)
            key += QLatin1Char('0');
        else
            key += KeyDigits.at(index);
    }
    return key;
}

QString TSetupAppConfigWin::NetworkName(unsigned serial)
{
    // Example: serial 42 gives ProductName followed by _42.
    return ProductName + QLatin1Char('_') + QString::number(serial);
}

void TSetupAppConfigWin::timerEvent(QTimerEvent* event)
{
    // Only the clock timer is handled here; any other timer id goes to the base class.
    if (event->timerId() == TimerId)
        UpdateClock();
    else
        QWidget::timerEvent(event);
}

void TSetupAppConfigWin::UpdateClock()
{
    // The clock stops following while the editor has the focus or after any change, so a time
    // being entered is not overwritten every tick.
    if (dateTimeEdit1->hasFocus() || Edited)
        return;
    // setDateTime fires dateTimeChanged, whose direct slot sets Edited; restoring the saved value
    // keeps this automatic tick from counting as an operator edit.
    const bool wasEdited = Edited;
    dateTimeEdit1->setDateTime(QDateTime::currentDateTime());
    Edited = wasEdited;
}

bool TSetupAppConfigWin::eventFilter(QObject* watched, QEvent* event)
{
    // A zero-delay single shot makes KeepSection run after the paint event has been delivered, not
    // inside it. The base class result is returned, so painting goes on as usual.
    if (watched == dateTimeEdit1 && event->type() == QEvent::Paint)
        QTimer::singleShot(0, this, [this] { KeepSection(); });
    return QWidget::eventFilter(watched, event);
}

void TSetupAppConfigWin::KeepSection()
{
    const int section = dateTimeEdit1->currentSectionIndex();
    // SelectedSection remembers the last section handled, so the selection is set only when the
    // cursor moves to another section, not on every repaint.
    if (section == SelectedSection)
        return;
    SelectedSection = section;
    // Blocks the editor's signals while the selection is set, so nothing connected to it reacts,
    // the Edited slot included.
    const QSignalBlocker blocker(dateTimeEdit1);
    dateTimeEdit1->setSelectedSection(dateTimeEdit1->currentSection());
}

void TSetupAppConfigWin::OnOk()
{
    // accept() makes exec() in ShowAppConfigWin return Accepted, which saves the settings; Cancel
    // was wired to reject in the constructor.
    if (Host)
        Host->accept();
}

void TSetupAppConfigWin::OnUpdate()
{
    // Without a hardware interface the button does nothing.
    if (!HardwareInterface)
        return;
    // The path is one argument, whatever characters the folder name holds.
    HardwareInterface->BashCommand(QStringList {QDir(ProgramDir()).absoluteFilePath(QStringLiteral("updater"))});
}

void TSetupAppConfigWin::OnSetTime()
{
    // A null HardwareInterface counts as a failure.
    const bool ok = HardwareInterface && HardwareInterface->SetDateTime(dateTimeEdit1->dateTime(), QString());
    if (ok) {
        ShowMessageBox(QMessageBox::Information, QStringLiteral("Информация"),
                       QStringLiteral("Системное время установлено"), QStringLiteral("OK"));
        // Clearing Edited lets the next clock tick bring the editor back to the current time. On
        // failure the flag stays set and the operator's value remains on screen.
        Edited = false;
    } else {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                       QStringLiteral("Не могу установить системное время!"), QStringLiteral("OK"));
    }
}

void TSetupAppConfigWin::SetWiFiControlsEnabled(bool enabled)
{
    // Used around the Wi-Fi session, so Ok, Cancel, the keyboard and the Wi-Fi button cannot be
    // pressed while the access point is being switched.
    if (Host) {
        const std::vector<unsigned> ids {TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_KEYBOARD};
        if (enabled)
            Host->EnableButtons(ids);
        else
            Host->DisableButtons(ids);
    }
    toolButton_SetWiFi->setEnabled(enabled);
}

void TSetupAppConfigWin::OnWiFiOn(unsigned Serial)
{
    // A new key is generated for each start, its length taken from AppConfig.PCount; the network
    // name comes from the parameter, which shadows the member Serial.
    const QString key = GenerateKey(AppConfig.PCount);
    const QString name = NetworkName(Serial);
    QWidget* popupParent = Host ? static_cast<QWidget*>(Host.data()) : static_cast<QWidget*>(this);

    SetWiFiControlsEnabled(false);
    // Lets the disabled buttons repaint before WiFiOn blocks.
    QCoreApplication::processEvents();

    ShowWaitMessage(popupParent, QStringLiteral("Включаю режим удаленного управления..."));
    const bool started = HardwareInterface && HardwareInterface->WiFiOn(name, key);

    if (!started) {
        // Remove whatever part of the connection was made, so the next start
        // does not find a half-made one.
        if (HardwareInterface)
            HardwareInterface->WiFiOff();
        CloseWaitMessage();
        QCoreApplication::processEvents();
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"), QStringLiteral("Не могу запустить WiFi!"),
                       QStringLiteral("OK"));
    } else {
        CloseWaitMessage();
        QCoreApplication::processEvents();
        // The access point stays on while this box is shown. Its only button is Отключить, and
        // switching off follows once the box returns.
        ShowMessageBox(QMessageBox::Information, ProductNameRu,
                       QStringLiteral("Wi-Fi:\t") + name + QStringLiteral("\n\nКлюч безопасности:\t") + key
                           + QStringLiteral("\n"),
                       QStringLiteral("Отключить"));
        ShowWaitMessage(popupParent, QStringLiteral("Отключаю режим удаленного управления..."));
        if (HardwareInterface)
            HardwareInterface->WiFiOff();
        // Once the access point is off, the database is reloaded from AppConfig.DataDir().
        ReloadDatabase(AppConfig.DataDir(), nullptr);
        CloseWaitMessage();
        QCoreApplication::processEvents();
    }

    // Reached on both paths, so the controls come back after success and after failure.
    SetWiFiControlsEnabled(true);
}

void ShowAppConfigWin(QWidget* parent, unsigned serial)
{
    TTemplateWin* frame = CreateTemplateWin(parent);
    auto* panel = new TSetupAppConfigWin(frame->widgetBase, serial);
    frame->SetWidget(panel);
    auto* device = new TSetupAppDeviceWin(frame->widgetBase);
    // The device panel goes into the settings panel's scroll contents, below the three groups
    // built in SetupForm.
    frame->SetWidget(device, panel->scrollAreaWidgetContents);

    if (frame->exec() == QDialog::Accepted) {
        // Device settings are saved first, and SaveSettings reports its own write failure. The
        // config file is then written, and a failure names its path.
        device->SaveSettings();
        if (!AppConfig.SaveConfig())
            ShowWriteFailedMessage(AppConfig.ConfigPath());
    }
    // The frame is deleted here whatever exec() returned.
    delete frame;
}
