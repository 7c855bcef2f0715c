/*
 * Builds the frameless, maximised, window-modal dialog frame that the program's screens are shown
 * in. SetupForm lays it out in code: a left button column, a central area holding a grid for the
 * content above a row of LEDs and measurement buttons, and a right button column. Callers place a
 * content widget with SetWidget, which restyles its children and hooks editors into the event
 * filter, and they switch buttons by id through ButtonTable. The filter turns a tap-and-hold into
 * a tool tip, or into selecting an editor's text and opening the on-screen keyboard.
 * onVirtualKeyboardKeyPressed routes keyboard keys to the focused editor and feeds TypedKeys,
 * whose last four characters are matched against the service code.
 */
#include "TemplateWin.h"

#include "Constants.h"
#include "Delegates.h"
#include "DeviceLocker.h"
#include "DeviceStatusWin.h"
#include "ElidedLabel.h"
#include "Help.h"
#include "Pixmaps.h"
#include "Settings.h"
#include "keyboard/virtualkeyboard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QGestureEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTapAndHoldGesture>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

// Shared by all frames: the last four characters the on-screen keyboard sent, including letters of
// command keys such as "back".
QString TypedKeys;

namespace {

// Set on a button whose tool tip a tap-and-hold showed: the lift that ends
// the hold must not press it.
const char* const HeldForTipProperty = "heldForTip";

constexpr int ToolButtonSize = 64;
constexpr int ToolButtonIconSize = 48;
// LED labels are scaled to at most this many pixels on each side.
constexpr int LedSize = 64;
// Pixels kept between a widget scrolled into view and the edge of the scroll area.
constexpr int ScrollMargin = 50;

// Compares the exact class name, so subclasses never match. A QDateTimeEdit is not a "QSpinBox"
// here, unlike with qobject_cast, and the same holds for any custom subclass of a Qt editor.
bool IsClass(const QObject* object, const char* className)
{
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

// The editor line of a spin box; QAbstractSpinBox::lineEdit() is protected.
QLineEdit* SpinBoxLine(QWidget* spinBox)
{
    // Returns the first QLineEdit among the box's descendants, or null when there is none.
    return spinBox->findChild<QLineEdit*>();
}

QScrollArea* FirstScrollArea(QWidget* root)
{
    // Only the first scroll area found is used, so any further scroll areas are never scrolled or
    // given kinetic scrolling.
    return root->findChild<QScrollArea*>();
}

// "back" and "clear" are commands. Any other key is inserted at the cursor, and it replaces
// selected text, so a tap-and-hold selection is overwritten by the next key.
void ApplyKeyToLine(QLineEdit* edit, const QString& key)
{
    if (key == QLatin1String("back"))
        edit->backspace();
    else if (key == QLatin1String("clear"))
        edit->clear();
    else
        edit->insert(key);
}

} // namespace

TTemplateWin::TTemplateWin(QWidget* parent)
    : QDialog(parent)
{
    // Builds every widget first, because the connections and ButtonTable below use the member
    // pointers it sets.
    SetupForm();

    connect(toolButton_Status, &QToolButton::clicked, this, [this] { ShowDeviceStatusWin(this); });
    connect(toolButton_Lock, &QToolButton::clicked, &DeviceLocker, &TDeviceLocker::Toggle);
    connect(toolButton_Help, &QToolButton::clicked, this, &TTemplateWin::ShowHelpWin);
    connect(toolButton_Keyboard, &QToolButton::clicked, this, &TTemplateWin::ShowVirtualKeyboard);

    // Ids not given a button below stay null, and Button and SetButtonsEnabled treat a null entry
    // as no button.
    for (QWidget*& button : ButtonTable)
        button = nullptr;
    ButtonTable[BTN_SCHEME] = toolButton_Scheme;
    ButtonTable[BTN_TEST_LIST] = toolButton_TestList;
    ButtonTable[BTN_TEST_SINGLE] = toolButton_TestSingle;
    ButtonTable[BTN_TEST_USER] = toolButton_TestUser;
    ButtonTable[BTN_TEST_CONFIG] = toolButton_TestConfig;
    ButtonTable[BTN_OK] = toolButton_Ok;
    ButtonTable[BTN_CANCEL] = toolButton_Cancel;
    ButtonTable[BTN_START] = toolButton_Start;
    ButtonTable[BTN_STOP] = toolButton_Stop;
    ButtonTable[BTN_DATABASE] = toolButton_Database;
    ButtonTable[BTN_STATUS] = toolButton_Status;
    ButtonTable[BTN_LOCK] = toolButton_Lock;
    ButtonTable[BTN_VIEW_MEASUREMENT] = toolButton_ViewMeasurement;
    ButtonTable[BTN_HELP] = toolButton_Help;
    ButtonTable[BTN_REPORT] = toolButton_Report;
    ButtonTable[BTN_USB] = toolButton_USB;
    ButtonTable[BTN_SETTINGS] = toolButton_Settings;
    ButtonTable[BTN_KEYBOARD] = toolButton_Keyboard;
    // Database, Status and Lock start enabled, with Help already enabled by SetupForm; every other
    // button stays off until a screen enables it.
    EnableButtons({BTN_DATABASE, BTN_STATUS, BTN_LOCK});

    // These buttons are in the layouts but start hidden; a screen has to show them itself.
    toolButton_TestUser->hide();
    toolButton_StartDown->hide();
    toolButton_StartSingle->hide();
    toolButton_StopAndNext->hide();

    // With a parent, the frame takes the parent's outer position and width, the height of the
    // parent's inner rect, and the parent's font.
    if (parent) {
        const QRect outer = parent->frameGeometry();
        setGeometry(outer.left(), outer.top(), outer.width(), parent->rect().height());
        setFont(parent->font());
    } else {
        QFont frameFont = font();
        frameFont.setPointSize(12);
        frameFont.setFamily(QStringLiteral("Liberation Sans"));
        setFont(frameFont);
    }

    // The lock button's text, tool tip and icon follow every lock change of DeviceLocker.
    connect(&DeviceLocker, &TDeviceLocker::LockChanged, this, [this] { UpdateLockButton(); });
    DeviceLocker.UpdateWindows();

    // Window-modal, so it blocks its parent window and not the whole application.
    setWindowModality(Qt::WindowModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    showMaximized();

    // Only widgets that already have a tool tip at this point get the tap-and-hold filter. Content
    // added later through SetWidget gets it only for its spin boxes, line edits and plain text
    // edits.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!child->toolTip().isEmpty()) {
            child->grabGesture(Qt::TapAndHoldGesture);
            child->installEventFilter(this);
        }
    }
}

// Returns the frame already shown; with a parent, QObject parenting deletes it along with the
// parent.
TTemplateWin* CreateTemplateWin(QWidget* parent)
{
    return new TTemplateWin(parent);
}

// Every button starts disabled; the icon name is a file under ":/icons/" without ".png".
QToolButton* TTemplateWin::MakeToolButton(QWidget* parent, const char* objectName, const QString& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setMinimumSize(ToolButtonSize, ToolButtonSize);
    button->setIconSize(QSize(ToolButtonIconSize, ToolButtonIconSize));
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(icon)));
    button->setEnabled(false);
    return button;
}

// widgetWin fills the dialog and is split into the left column and dataArea. dataArea holds
// dataArea2, which puts the content (widgetBase) over the bottom row, and the right column.
void TTemplateWin::SetupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TTemplateWin"));
    // Only a starting size; the constructor later sets the geometry and maximises the window.
    resize(1024, 600);
    QFont formFont(QStringLiteral("Liberation Sans"));
    formFont.setPointSize(12);
    formFont.setWeight(QFont::Bold);
    setFont(formFont);

    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    widgetWin = new QWidget(this);
    widgetWin->setObjectName(QStringLiteral("widgetWin"));
    horizontalLayout->addWidget(widgetWin);

    horizontalLayout_2 = new QHBoxLayout(widgetWin);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    // Left column.
    frame_LeftMenu = new QFrame(widgetWin);
    frame_LeftMenu->setObjectName(QStringLiteral("frame_LeftMenu"));
    frame_LeftMenu->setFrameShape(QFrame::Box);
    frame_LeftMenu->setFrameShadow(QFrame::Raised);
    frame_LeftMenu->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    verticalLayout_2 = new QVBoxLayout(frame_LeftMenu);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    toolButton_Database = MakeToolButton(frame_LeftMenu, "toolButton_Database", QStringLiteral("onebit_database"));
    toolButton_ViewMeasurement = MakeToolButton(frame_LeftMenu, "toolButton_ViewMeasurement", QStringLiteral("onebit_16_view"));
    toolButton_Report = MakeToolButton(frame_LeftMenu, "toolButton_Report", QStringLiteral("onebit_39_mr1"));
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    toolButton_Keyboard = MakeToolButton(frame_LeftMenu, "toolButton_Keyboard", QStringLiteral("onebit_28_keyb"));
    toolButton_USB = MakeToolButton(frame_LeftMenu, "toolButton_USB", QStringLiteral("onebit_07_usb"));
    toolButton_Settings = MakeToolButton(frame_LeftMenu, "toolButton_Settings", QStringLiteral("onebit_21_parameters"));
    toolButton_Status = MakeToolButton(frame_LeftMenu, "toolButton_Status", QStringLiteral("onebit_10_status"));
    toolButton_Lock = MakeToolButton(frame_LeftMenu, "toolButton_Lock", QStringLiteral("onebit_24_lock"));
    verticalLayout_2->addWidget(toolButton_Database);
    verticalLayout_2->addWidget(toolButton_ViewMeasurement);
    verticalLayout_2->addWidget(toolButton_Report);
    verticalLayout_2->addItem(verticalSpacer);
    verticalLayout_2->addWidget(toolButton_Keyboard);
    verticalLayout_2->addWidget(toolButton_USB);
    verticalLayout_2->addWidget(toolButton_Settings);
    verticalLayout_2->addWidget(toolButton_Status);
    verticalLayout_2->addWidget(toolButton_Lock);
    horizontalLayout_2->addWidget(frame_LeftMenu);

    dataArea = new QWidget(widgetWin);
    dataArea->setObjectName(QStringLiteral("dataArea"));
    horizontalLayout_4 = new QHBoxLayout(dataArea);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->addWidget(dataArea);

    dataArea2 = new QWidget(dataArea);
    dataArea2->setObjectName(QStringLiteral("dataArea2"));
    verticalLayout = new QVBoxLayout(dataArea2);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_4->addWidget(dataArea2);

    widgetBase = new QWidget(dataArea2);
    widgetBase->setObjectName(QStringLiteral("widgetBase"));
    layoutBase = new QGridLayout(widgetBase);
    layoutBase->setObjectName(QStringLiteral("layoutBase"));
    layoutBase->setContentsMargins(0, 0, 0, 0);
    // Row 0 takes all spare height, so the content grows while rows added later, such as the
    // keyboard from ShowKeyboard, keep their size.
    layoutBase->setRowStretch(0, 1);
    verticalLayout->addWidget(widgetBase);

    // Bottom row: LEDs and measurement buttons.
    widget_DownMenu = new QWidget(dataArea2);
    widget_DownMenu->setObjectName(QStringLiteral("widget_DownMenu"));
    // The bottom row never grows taller than its size hint.
    widget_DownMenu->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    horizontalLayout_5 = new QHBoxLayout(widget_DownMenu);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(widget_DownMenu);

    frame_Leds = new QFrame(widget_DownMenu);
    frame_Leds->setObjectName(QStringLiteral("frame_Leds"));
    frame_Leds->setFrameShape(QFrame::Box);
    frame_Leds->setFrameShadow(QFrame::Raised);
    horizontalLayout_8 = new QHBoxLayout(frame_Leds);
    horizontalLayout_8->setObjectName(QStringLiteral("horizontalLayout_8"));
    horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalSpacer_4 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Each LED is a fixed-size label whose picture is scaled to fit it; all three start with their
    // off picture.
    auto makeLed = [this](const char* name, const char* picture) {
        auto* label = new QLabel(frame_Leds);
        label->setObjectName(QLatin1String(name));
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        label->setMaximumSize(LedSize, LedSize);
        label->setScaledContents(true);
        label->setText(QString());
        label->setPixmap(QPixmap(QLatin1String(picture)));
        return label;
    };
    // Created and laid out green, red, blue. LedsChanged maps LED index 1 to green, 0 to red and 2
    // to blue.
    label_Green = makeLed("label_Green", ":/icons/panel_led_green_off.png");
    label_Red = makeLed("label_Red", ":/icons/panel_led_red_off.png");
    label_Blue = makeLed("label_Blue", ":/icons/panel_led_blue_off.png");
    horizontalLayout_8->addItem(horizontalSpacer_3);
    horizontalLayout_8->addWidget(label_Green);
    horizontalLayout_8->addWidget(label_Red);
    horizontalLayout_8->addWidget(label_Blue);
    horizontalLayout_8->addItem(horizontalSpacer_4);
    horizontalLayout_5->addWidget(frame_Leds);

    frame_Meas = new QFrame(widget_DownMenu);
    frame_Meas->setObjectName(QStringLiteral("frame_Meas"));
    frame_Meas->setFrameShape(QFrame::Box);
    frame_Meas->setFrameShadow(QFrame::Raised);
    horizontalLayout_7 = new QHBoxLayout(frame_Meas);
    horizontalLayout_7->setObjectName(QStringLiteral("horizontalLayout_7"));
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalSpacer_5 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalSpacer_6 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    toolButton_Start = MakeToolButton(frame_Meas, "toolButton_Start", QStringLiteral("onebit_20_lighting_red"));
    toolButton_StartDown = MakeToolButton(frame_Meas, "toolButton_StartDown", QStringLiteral("onebit_20_lighting_down"));
    toolButton_StartSingle = MakeToolButton(frame_Meas, "toolButton_StartSingle", QStringLiteral("onebit_20_lighting_red_1"));
    toolButton_StopAndNext = MakeToolButton(frame_Meas, "toolButton_StopAndNext", QStringLiteral("onebit_20_lighting_right"));
    toolButton_Stop = MakeToolButton(frame_Meas, "toolButton_Stop", QStringLiteral("onebit_35_stop2"));
    horizontalLayout_7->addItem(horizontalSpacer);
    horizontalLayout_7->addItem(horizontalSpacer_5);
    horizontalLayout_7->addWidget(toolButton_Start);
    horizontalLayout_7->addWidget(toolButton_StartDown);
    horizontalLayout_7->addWidget(toolButton_StartSingle);
    horizontalLayout_7->addWidget(toolButton_StopAndNext);
    horizontalLayout_7->addWidget(toolButton_Stop);
    horizontalLayout_7->addItem(horizontalSpacer_2);
    horizontalLayout_7->addItem(horizontalSpacer_6);
    horizontalLayout_5->addWidget(frame_Meas);

    // Right column.
    frame_RightMenu = new QFrame(dataArea);
    frame_RightMenu->setObjectName(QStringLiteral("frame_RightMenu"));
    frame_RightMenu->setFrameShape(QFrame::Box);
    frame_RightMenu->setFrameShadow(QFrame::Raised);
    frame_RightMenu->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    verticalLayout_3 = new QVBoxLayout(frame_RightMenu);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    toolButton_Scheme = MakeToolButton(frame_RightMenu, "toolButton_Scheme", QStringLiteral("onebit_scheme"));
    toolButton_TestSingle = MakeToolButton(frame_RightMenu, "toolButton_TestSingle", QStringLiteral("onebit_06_run"));
    toolButton_TestConfig = MakeToolButton(frame_RightMenu, "toolButton_TestConfig", QStringLiteral("onebit_test_config"));
    toolButton_TestList = MakeToolButton(frame_RightMenu, "toolButton_TestList", QStringLiteral("onebit_add_test"));
    toolButton_TestUser = MakeToolButton(frame_RightMenu, "toolButton_TestUser", QStringLiteral("onebit_20_lighting"));
    verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    toolButton_Help = MakeToolButton(frame_RightMenu, "toolButton_Help", QStringLiteral("onebit_37_question"));
    toolButton_Ok = MakeToolButton(frame_RightMenu, "toolButton_Ok", QStringLiteral("onebit_34_ok"));
    toolButton_Cancel = MakeToolButton(frame_RightMenu, "toolButton_Cancel", QStringLiteral("onebit_33_cancel"));
    verticalLayout_3->addWidget(toolButton_Scheme);
    verticalLayout_3->addWidget(toolButton_TestSingle);
    verticalLayout_3->addWidget(toolButton_TestConfig);
    verticalLayout_3->addWidget(toolButton_TestList);
    verticalLayout_3->addWidget(toolButton_TestUser);
    verticalLayout_3->addItem(verticalSpacer_2);
    verticalLayout_3->addWidget(toolButton_Help);
    verticalLayout_3->addWidget(toolButton_Ok);
    verticalLayout_3->addWidget(toolButton_Cancel);
    horizontalLayout_4->addWidget(frame_RightMenu);

    // Enabled in the form: Status, Lock and Help.
    toolButton_Status->setEnabled(true);
    toolButton_Lock->setEnabled(true);
    toolButton_Help->setEnabled(true);

    // Texts and tool tips are set last, once every button exists.
    TranslateForm();
}

void TTemplateWin::TranslateForm()
{
    // withText also sets the button text. For the lock button, UpdateLockButton later replaces
    // both text and tool tip.
    auto set = [](QToolButton* button, const QString& toolTip, bool withText) {
        button->setToolTip(toolTip);
        if (withText)
            button->setText(toolTip);
    };
    set(toolButton_Scheme, tr("Схема подключения"), true);
    set(toolButton_TestList, tr("Создать новое испытание"), false);
    set(toolButton_TestSingle, tr("Начать испытание"), false);
    set(toolButton_TestUser, tr("Начать Измерение по параметрам пользователя"), false);
    set(toolButton_TestConfig, tr("Настройка испытания"), false);
    set(toolButton_Ok, tr("Сохранить"), true);
    set(toolButton_Cancel, tr("Отмена"), true);
    set(toolButton_Start, tr("Пуск"), true);
    set(toolButton_Stop, tr("Остановить измерения"), true);
    set(toolButton_Database, tr("Работа с архивом информации"), false);
    set(toolButton_Status, tr("Состояние прибора"), true);
    set(toolButton_Lock, tr("Заблокировать "), true);
    set(toolButton_ViewMeasurement, tr("Просмотр замеров"), false);
    set(toolButton_Help, tr("Помощь по работе с прибором"), false);
    set(toolButton_Report, tr("Отчёт"), false);
    set(toolButton_USB, tr("USB"), true);
    set(toolButton_Settings, tr("Настройки прибора"), true);
    set(toolButton_Keyboard, tr("Клавиатура"), false);
    set(toolButton_StartDown, tr("Продолжить измерения"), true);
    set(toolButton_StartSingle, tr("Начать одно измерение из списка"), true);
    set(toolButton_StopAndNext, tr("Перейти к следующему измерению"), true);
}

void TTemplateWin::UpdateLockButton()
{
    const bool locked = DeviceLocker.IsLocked();
    // The lock icon is shown while the device is unlocked and the unlock icon while it is locked.
    const QString text = locked ? tr("Разблокировать измерения") : tr("Заблокировать измерения");
    toolButton_Lock->setText(text);
    toolButton_Lock->setToolTip(text);
    toolButton_Lock->setIcon(QIcon(locked ? QStringLiteral(":/icons/onebit_23_unlock.png")
                                          : QStringLiteral(":/icons/onebit_24_lock.png")));
}

QWidget* TTemplateWin::Button(unsigned id) const
{
    // Out-of-range ids give null instead of reading past the table; an in-range id with no button
    // also gives null.
    return id < unsigned(ButtonCount) ? ButtonTable[id] : nullptr;
}

void TTemplateWin::SetButtonsEnabled(unsigned id, bool enabled)
{
    // Id 0 is never switched and ids at or past ButtonCount are ignored, so a wrong id in a list
    // does nothing.
    if (id < 1 || id >= unsigned(ButtonCount))
        return;
    if (QWidget* button = ButtonTable[id])
        button->setEnabled(enabled);
}

void TTemplateWin::EnableButtons(const std::vector<unsigned>& ids)
{
    for (unsigned id : ids)
        SetButtonsEnabled(id, true);
}

void TTemplateWin::DisableButtons(const std::vector<unsigned>& ids)
{
    for (unsigned id : ids)
        SetButtonsEnabled(id, false);
}

void TTemplateWin::EnableButtons(std::initializer_list<unsigned> ids)
{
    for (unsigned id : ids)
        SetButtonsEnabled(id, true);
}

void TTemplateWin::DisableButtons(std::initializer_list<unsigned> ids)
{
    for (unsigned id : ids)
        SetButtonsEnabled(id, false);
}

// Bit n of the mask stands for id n; for example, mask 0b1010 enables ids 1 and 3. Bit 0 is
// dropped by SetButtonsEnabled, and bits at or above ButtonCount are never looked at.
void TTemplateWin::EnableButtons(quint32 mask)
{
    for (unsigned id = 0; id < unsigned(ButtonCount); ++id)
        if (mask & (quint32(1) << id))
            SetButtonsEnabled(id, true);
}

void TTemplateWin::DisableButtons(quint32 mask)
{
    for (unsigned id = 0; id < unsigned(ButtonCount); ++id)
        if (mask & (quint32(1) << id))
            SetButtonsEnabled(id, false);
}

void TTemplateWin::SetAcceptTouchEvents(QWidget* widget)
{
    if (!widget)
        return;
    widget->setAttribute(Qt::WA_AcceptTouchEvents);
    // Only the children that exist now are marked; widgets added later are not.
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    for (QWidget* child : children)
        child->setAttribute(Qt::WA_AcceptTouchEvents);
}

void TTemplateWin::SetWidget(QWidget* content, QWidget* container)
{
    // UniqueConnection keeps repeated SetWidget calls from connecting the LED signal twice.
    // NotifyLeds is called after connecting, so what it reports reaches LedsChanged.
    if (HardwareInterface) {
        connect(HardwareInterface, &THardwareInterface::onLedsChanged, this, &TTemplateWin::LedsChanged,
                Qt::UniqueConnection);
        HardwareInterface->NotifyLeds();
    }
    setAttribute(Qt::WA_AcceptTouchEvents);

    // A null content only connects the LEDs, turns on touch events and raises the frame.
    if (content) {
        if (!container)
            container = widgetBase;
        content->setFont(font());
        content->setParent(container);
        content->setWindowModality(Qt::WindowModal);
        // A container without a layout only becomes the content's parent, and nothing places the
        // content in it.
        if (container->layout())
            container->layout()->addWidget(content);

        // Help shows the frame's whatsThis. Content with its own text replaces it; content without
        // keeps the earlier text.
        if (!content->whatsThis().isEmpty())
            setWhatsThis(content->whatsThis());

        // Styles are applied by widget type to the descendants present now; widgets created later
        // get none of them.
        for (QScrollBar* bar : content->findChildren<QScrollBar*>())
            bar->setStyleSheet(ScrollBarStyle);
        for (QRadioButton* radio : content->findChildren<QRadioButton*>()) {
            radio->setStyleSheet(RadioButtonStyle);
            radio->setFont(font());
        }
        for (QCheckBox* check : content->findChildren<QCheckBox*>())
            check->setStyleSheet(CheckBoxStyle);
        for (QGroupBox* group : content->findChildren<QGroupBox*>()) {
            group->setStyleSheet(GroupBoxStyle);
            group->setFont(font());
            const QList<QWidget*> inside = group->findChildren<QWidget*>();
            // Polish first: a font set after the group's style sheet is
            // otherwise lost on styled children (check boxes) when shown.
            for (QWidget* inner : inside)
                inner->ensurePolished();
            for (QWidget* inner : inside)
                inner->setFont(font());
        }
        for (QTableWidget* table : content->findChildren<QTableWidget*>()) {
            table->setStyleSheet(ItemViewIndicatorStyle);
            table->setFont(font());
        }
        // Typed values outside the range snap to the nearest allowed value. Wheel turns on these
        // boxes are swallowed by eventFilter, and a tap-and-hold selects their text.
        auto adaptSpinBox = [this](QAbstractSpinBox* box, const QString& style) {
            box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
            box->setButtonSymbols(QAbstractSpinBox::PlusMinus);
            box->setStyleSheet(style);
            box->setAlignment(Qt::AlignHCenter);
            box->grabGesture(Qt::TapAndHoldGesture);
            box->installEventFilter(this);
        };
        for (QSpinBox* box : content->findChildren<QSpinBox*>())
            adaptSpinBox(box, SpinBoxStyle);
        for (QDoubleSpinBox* box : content->findChildren<QDoubleSpinBox*>())
            adaptSpinBox(box, DoubleSpinBoxStyle);
        for (QLineEdit* edit : content->findChildren<QLineEdit*>()) {
            edit->grabGesture(Qt::TapAndHoldGesture);
            edit->installEventFilter(this);
        }
        for (QPlainTextEdit* edit : content->findChildren<QPlainTextEdit*>()) {
            edit->grabGesture(Qt::TapAndHoldGesture);
            edit->installEventFilter(this);
        }
        for (QComboBox* combo : content->findChildren<QComboBox*>()) {
            // Each item gets centred alignment data. Whatever its starting state, every combo ends
            // up non-editable.
            combo->setEditable(true);
            combo->lineEdit()->setReadOnly(true);
            combo->lineEdit()->setAlignment(Qt::AlignCenter);
            for (int i = 0; i < combo->count(); ++i)
                combo->setItemData(i, int(Qt::AlignCenter), Qt::TextAlignmentRole);
            combo->setEditable(false);
            // The pop-up's own delegate draws menu rows: left-aligned and low.
            combo->setItemDelegate(new TComboItemDelegate(combo));
        }
        for (QLabel* label : content->findChildren<QLabel*>()) {
            // A shortening label takes the width it is given.
            if (!label->text().isEmpty() && !qobject_cast<TElidedLabel*>(label))
                label->setMinimumSize(label->sizeHint());
        }
        // Left-button drags on the viewport scroll it kinetically, so a finger drag scrolls
        // instead of selecting.
        auto kinetic = [](QAbstractScrollArea* area) {
            QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
            area->setAttribute(Qt::WA_AcceptTouchEvents);
            area->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
        };
        // Only the first scroll area in the content gets kinetic scrolling.
        if (QScrollArea* area = FirstScrollArea(content))
            kinetic(area);
        for (QTableWidget* table : content->findChildren<QTableWidget*>()) {
            kinetic(table);
            // Tables scroll by pixels rather than by whole rows.
            table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            table->setFont(font());
        }
        // The frame takes the content's title when it has one, and a titled frame is checked
        // against the screen in resizeEvent.
        if (!content->windowTitle().isEmpty())
            setWindowTitle(content->windowTitle());
    }

    raise();
}

void TTemplateWin::SetReadOnly()
{
    // Double spin boxes with these object names stay editable. The empty entry also spares every
    // box that has no object name.
    static const QStringList editableDoubles = {
        QString(), QStringLiteral("box_Percent"), QStringLiteral("box_R"), QStringLiteral("box_DAR1"),
        QStringLiteral("box_DAR2"), QStringLiteral("box_PI1"), QStringLiteral("box_PI2"),
    };
    // Combos with these names keep their pop-up list enabled.
    static const QStringList selectableCombos = {
        QStringLiteral("cb_Norm_F"), QStringLiteral("cb_Norm_FX"), QStringLiteral("cb_Norm_R"),
    };

    // Only widgets inside widgetBase change; of the frame's buttons, only the three at the end are
    // disabled.
    const QList<QWidget*> widgets = widgetBase->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Exact class names: subclasses, a QDateTimeEdit among them, are left untouched.
        if (IsClass(w, "QLineEdit")) {
            // A spin box's editor line follows its spin box, so that the
            // norm values stay editable.
            QWidget* owner = w->parentWidget();
            if (owner && (qobject_cast<QSpinBox*>(owner) || qobject_cast<QDoubleSpinBox*>(owner)))
                continue;
            static_cast<QLineEdit*>(w)->setReadOnly(true);
        } else if (IsClass(w, "QPlainTextEdit")) {
            static_cast<QPlainTextEdit*>(w)->setReadOnly(true);
        } else if (IsClass(w, "QSpinBox")) {
            static_cast<QSpinBox*>(w)->setReadOnly(true);
        } else if (IsClass(w, "QDoubleSpinBox")) {
            if (!editableDoubles.contains(w->objectName()))
                static_cast<QDoubleSpinBox*>(w)->setReadOnly(true);
        } else if (IsClass(w, "QRadioButton") || IsClass(w, "QCheckBox") || IsClass(w, "QToolButton")) {
            // Radio buttons, check boxes and tool buttons are disabled outright.
            w->setEnabled(false);
        } else if (IsClass(w, "QComboBox")) {
            if (!selectableCombos.contains(w->objectName()))
                static_cast<QComboBox*>(w)->view()->setEnabled(false);
        }
    }
    // With the keyboard button disabled, a tap-and-hold no longer opens the keyboard either,
    // because gestureEvent checks that button.
    DisableButtons({BTN_DATABASE, BTN_KEYBOARD, BTN_LOCK});
}

void TTemplateWin::LedsChanged(const THardwareInterface::LED_STATE* LedState, bool* LedOn)
{
    // Both arrays are read at indices 0 to 2, so each must hold at least three entries.
    if (!LedState || !LedOn)
        return;
    auto picture = [LedState, LedOn](int index, const char* colour) {
        QString suffix;
        // LED_OFF and LED_ON pick "off" and "on". Any other state picks "on1" or "off1" by LedOn;
        // for example, green (index 1) in such a state with LedOn[1] true shows
        // "panel_led_green_on1".
        if (LedState[index] == THardwareInterface::LED_OFF)
            suffix = QStringLiteral("off");
        else if (LedState[index] == THardwareInterface::LED_ON)
            suffix = QStringLiteral("on");
        else
            suffix = LedOn[index] ? QStringLiteral("on1") : QStringLiteral("off1");
        // Pictures come through GetPixmap's cache, so repeated LED updates do not reload files. A
        // missing file gives a null pixmap and an empty label.
        return GetPixmap(QStringLiteral("panel_led_%1_%2").arg(QLatin1String(colour), suffix));
    };
    label_Green->setPixmap(picture(1, "green"));
    label_Red->setPixmap(picture(0, "red"));
    label_Blue->setPixmap(picture(2, "blue"));
}

void TTemplateWin::ShowHelpWin()
{
    // Uses the frame's whatsThis, which SetWidget copies from content that has its own.
    ShowHelp(whatsThis());
}

bool TTemplateWin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        // A gesture that gestureEvent handled is swallowed; any other gesture goes on to QDialog.
        if (gestureEvent(watched, static_cast<QGestureEvent*>(event)))
            return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A new press clears any mark left by an earlier hold, so the next ordinary click works.
        watched->setProperty(HeldForTipProperty, QVariant());
    } else if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) {
        if (watched->property(HeldForTipProperty).toBool()) {
            // A moving finger would press the button again; the lift finds it up.
            if (event->type() == QEvent::MouseMove)
                return true;
            watched->setProperty(HeldForTipProperty, QVariant());
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                button->setDown(false);
        }
    } else if (event->type() == QEvent::Wheel) {
        // Wheel turns are swallowed for spin boxes, so scrolling over one never changes its value.
        if (qobject_cast<QSpinBox*>(watched) || qobject_cast<QDoubleSpinBox*>(watched)) {
            event->ignore();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TTemplateWin::gestureEvent(QObject* watched, QGestureEvent* event)
{
    auto* gesture = static_cast<QTapAndHoldGesture*>(event->gesture(Qt::TapAndHoldGesture));
    // Only a finished tap-and-hold acts; its start and updates pass through.
    if (!gesture || gesture->state() != Qt::GestureFinished)
        return false;

    QWidget* widget = qobject_cast<QWidget*>(watched);
    // A widget with a tool tip shows it 40 pixels above its top-left corner and stops there, so an
    // editor that has a tool tip never opens the keyboard from a hold.
    if (widget && !widget->toolTip().isEmpty()) {
        QToolTip::showText(widget->mapToGlobal(QPoint(0, -40)), widget->toolTip(), widget);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setDown(false);
            // Marks the button, so eventFilter swallows the moves and releases the button on the
            // lift that ends this hold.
            button->setProperty(HeldForTipProperty, true);
        }
        return true;
    }

    // A QDateTimeEdit is also a QAbstractSpinBox, but its text is not selected here.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched)) {
        if (qobject_cast<QSpinBox*>(spin) || qobject_cast<QDoubleSpinBox*>(spin))
            spin->selectAll();
    } else if (auto* line = qobject_cast<QLineEdit*>(watched)) {
        line->selectAll();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(watched)) {
        text->selectAll();
    }

    // The keyboard opens only while its button is enabled; the gesture is consumed either way.
    if (toolButton_Keyboard->isEnabled())
        ShowKeyboard();
    return true;
}

void TTemplateWin::keyPressEvent(QKeyEvent* event)
{
    // Escape asks the listeners through onCloseEvent with a new close event, which starts
    // accepted. A listener that ignores it keeps the window open; otherwise the dialog is
    // rejected.
    if (event->key() == Qt::Key_Escape) {
        QCloseEvent closeEvent;
        emit onCloseEvent(&closeEvent);
        if (closeEvent.isAccepted())
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTemplateWin::closeEvent(QCloseEvent* event)
{
    // The close event goes only to onCloseEvent's listeners, and a listener that ignores it keeps
    // the window open.
    emit onCloseEvent(event);
}

void TTemplateWin::resizeEvent(QResizeEvent* event)
{
    // Only titled windows are checked, and an oversize one is logged, not resized. For example, a
    // 1100x600 window on a 1024x600 primary screen is logged.
    if (!windowTitle().isEmpty()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && !screen->geometry().contains(QRect(QPoint(0, 0), size())))
            qDebug().noquote() << QStringLiteral("Окно выходит за пределы экрана: ") + windowTitle();
    }
    QDialog::resizeEvent(event);
}

// ---------------------------------------------------------------------------
// On-screen keyboard and the keys it sends.

TVirtualKeyboard* TTemplateWin::VirtualKeyboard() const
{
    // Looked up among the descendants on each call; ShowKeyboard creates at most one.
    return findChild<TVirtualKeyboard*>();
}

void TTemplateWin::ShowVirtualKeyboard()
{
    // The keyboard button toggles: a visible keyboard is hidden, otherwise it is created or shown.
    TVirtualKeyboard* keyboard = VirtualKeyboard();
    if (keyboard && keyboard->isVisible()) {
        keyboard->hide();
        return;
    }
    ShowKeyboard();
}

void TTemplateWin::ShowKeyboard()
{
    TVirtualKeyboard* keyboard = VirtualKeyboard();
    if (!keyboard) {
        // Created on first use from the layout resource and kept as a child, in a new grid row
        // below the content that spans all columns.
        QFile layout(QStringLiteral(":/layout_ru.json"));
        keyboard = new TVirtualKeyboard(layout, this, NumberLocale);
        connect(keyboard, &TVirtualKeyboard::keyPressed, this, &TTemplateWin::onVirtualKeyboardKeyPressed);
        layoutBase->addWidget(keyboard, layoutBase->rowCount(), 0, 1, -1);
    }

    QWidget* focused = QApplication::focusWidget();
    if (focused) {
        const bool numeric = IsClass(focused, "QSpinBox") || IsClass(focused, "QDoubleSpinBox")
                             || IsClass(focused, "QDateTimeEdit");
        // Spin boxes, double spin boxes and date-time editors get index 5 of the keyboard, other
        // widgets index 0. With no focus widget the index stays as it was.
        keyboard->setCurrentIndex(numeric ? 5 : 0);
    }
    keyboard->show();
    // Scrolls the focused editor into view after the keyboard row has appeared.
    if (focused)
        EnsureVisibleInScrollArea(focused);
}

void TTemplateWin::EnsureVisibleInScrollArea(QWidget* widget)
{
    QScrollArea* area = FirstScrollArea(this);
    // Scrolls only when the widget is inside the first scroll area's content; otherwise nothing
    // moves.
    if (area && area->widget() && area->widget()->isAncestorOf(widget))
        area->ensureWidgetVisible(widget, ScrollMargin, ScrollMargin);
}

void TTemplateWin::FocusNext(QWidget* from)
{
    if (!from)
        return;
    // Walks the focus chain from the widget and wraps around. It skips widgets that are disabled,
    // hidden or take no focus, and a spin box's inner line edit, so focus lands on the spin box
    // itself. If no widget qualifies, the walk ends back at from, which keeps the focus.
    QWidget* next = from->nextInFocusChain();
    while (next != from) {
        const bool canTakeFocus = next->focusPolicy() != Qt::NoFocus && next->isEnabled()
                                  && next->isVisibleTo(next->window());
        if (canTakeFocus && next->objectName() != QLatin1String("qt_spinbox_lineedit"))
            break;
        next = next->nextInFocusChain();
    }
    EnsureVisibleInScrollArea(next);
    next->setFocus(Qt::OtherFocusReason);
}

void TTemplateWin::onVirtualKeyboardKeyPressed(QString key)
{
    // Single characters and the three commands pass; any other multi-character key is dropped.
    const bool command = key == QLatin1String("back") || key == QLatin1String("return")
                         || key == QLatin1String("clear");
    if (key.size() > 1 && !command)
        return;

    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return;

    // Return moves the focus on; other keys edit the line unless it is read-only.
    if (auto* line = qobject_cast<QLineEdit*>(focused)) {
        if (key == QLatin1String("return"))
            FocusNext(line);
        else if (!line->isReadOnly())
            ApplyKeyToLine(line, key);
        return;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) {
        // Qt's own edit calls ignore the read-only flag.
        if (text->isReadOnly())
            return;
        // "back" removes the character before the cursor and "clear" empties the whole text.
        if (key == QLatin1String("back")) {
            QTextCursor cursor = text->textCursor();
            cursor.deletePreviousChar();
            text->setTextCursor(cursor);
        }
        else if (key == QLatin1String("return"))
            text->insertPlainText(QStringLiteral("\n"));
        else if (key == QLatin1String("clear"))
            text->clear();
        else
            text->insertPlainText(key);
        return;
    }
    // Spin boxes are edited through their inner line edit, so the value changes as if typed.
    if (qobject_cast<QSpinBox*>(focused) || qobject_cast<QDoubleSpinBox*>(focused)) {
        QLineEdit* line = SpinBoxLine(focused);
        if (!line)
            return;
        if (key == QLatin1String("return"))
            FocusNext(focused);
        else if (!static_cast<QAbstractSpinBox*>(focused)->isReadOnly())
            ApplyKeyToLine(line, key);
        return;
    }

    // Any other widget: a date-time editor takes the key as well, and the
    // key counts towards the service code.
    if (qobject_cast<QDateTimeEdit*>(focused) && key != QLatin1String("return")
        && !static_cast<QAbstractSpinBox*>(focused)->isReadOnly()) {
        // A writable date-time editor takes the key into its line edit; the key then goes on to
        // the service-code check.
        if (QLineEdit* line = SpinBoxLine(focused))
            ApplyKeyToLine(line, key);
    }
    // Keeps the last four characters of all keys that reach this point; keys for line edits, plain
    // text edits and spin boxes returned earlier and never count. For example, "123" plus "4"
    // gives "1234", and then "5" gives "2345".
    TypedKeys = (TypedKeys + key).right(4);
    // A match sets IsEngineer, and nothing here clears it again.
    if (TypedKeys == AppConfig.ServiceCode)
        UserSettings.IsEngineer = true;
    // Return also moves the focus on from widgets of any other kind, date-time editors included.
    if (key == QLatin1String("return"))
        FocusNext(focused);
}
