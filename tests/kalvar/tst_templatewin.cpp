/*
 * Exercises the TTemplateWin frame that every window of the program is built on: its table of tool
 * buttons and their enabling by id list or bit mask, fonts, how SetWidget adapts a panel's widgets
 * for touch, read-only mode, the lock button that follows DeviceLocker, closing and exec results,
 * the status and help dialogs, LED pictures, tap-and-hold and the virtual keyboard with its shared
 * service-code buffer. Every frame comes from NewFrame, which records a QPointer so that cleanup
 * deletes whatever a test left alive, while frames a test deleted itself are skipped. init and
 * cleanup reset the globals the frames share: AppConfig's service code, UserSettings.IsEngineer,
 * the TypedKeys buffer, DeviceLocker and HardwareInterface. TSamplePanel supplies one widget of
 * each adapted kind, and its layout order decides where a "return" key moves the focus.
 */
#include <QtTest>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSpinBox>
#include <QTableWidget>
#include <QTapAndHoldGesture>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

#include "Constants.h"
#include "DeviceLocker.h"
#include "DeviceStatusWin.h"
#include "Help.h"
#include "HelpDialog.h"
#include "LinkRig.h"
#include "MessageBoxWatcher.h"
#include "PictureCompare.h"
#include "Pixmaps.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "TestFolders.h"
#include "keyboard/virtualkeyboard.h"

namespace {

// A panel with one widget of every kind the frame adapts.
struct TSamplePanel
{
    // The outer widget handed to SetWidget; every other member is a descendant of it, so the
    // parent given to the constructor owns them all.
    QWidget* panel = nullptr;
    QScrollArea* scroll = nullptr;
    QRadioButton* radio = nullptr;
    QCheckBox* check = nullptr;
    QGroupBox* group = nullptr;
    QLabel* groupLabel = nullptr;
    QCheckBox* groupCheck = nullptr;
    QTableWidget* table = nullptr;
    QSpinBox* spin = nullptr;
    QDoubleSpinBox* dspin = nullptr;
    QLineEdit* line = nullptr;
    QLineEdit* line2 = nullptr;
    QPlainTextEdit* text = nullptr;
    QComboBox* combo = nullptr;
    QLabel* label = nullptr;
    QLabel* emptyLabel = nullptr;
    QDateTimeEdit* date = nullptr;
    QPushButton* push = nullptr;

    // Widgets are created with their parents, so nothing here needs deleting by hand; the struct
    // only keeps raw pointers for the tests to inspect.
    explicit TSamplePanel(QWidget* parent)
    {
        panel = new QWidget(parent);
        auto* outer = new QVBoxLayout(panel);
        scroll = new QScrollArea(panel);
        // Resizable, so the inner widget fills the viewport and gets a real size once the frame is
        // shown.
        scroll->setWidgetResizable(true);
        auto* inner = new QWidget;
        auto* layout = new QVBoxLayout(inner);
        radio = new QRadioButton(QStringLiteral("Переменное"), inner);
        check = new QCheckBox(QStringLiteral("Фаза A"), inner);
        group = new QGroupBox(QStringLiteral("Нормы"), inner);
        auto* groupLayout = new QVBoxLayout(group);
        // Label and check box inside the group box let the tests see that SetWidget reaches
        // widgets nested below a group, not only direct children of the scroll area's widget.
        groupLabel = new QLabel(QStringLiteral("Предел"), group);
        groupLayout->addWidget(groupLabel);
        groupCheck = new QCheckBox(QStringLiteral("Фаза B"), group);
        groupLayout->addWidget(groupCheck);
        // A 3 by 2 table gives the panel an item view, which is where the indicator style,
        // per-pixel scrolling and a viewport scroller are checked.
        table = new QTableWidget(3, 2, inner);
        spin = new QSpinBox(inner);
        // The upper bound matters to keysIntoEditors: the keys 1, 2, 5 must read 125, which the
        // default maximum of 99 would not hold.
        spin->setRange(0, 10000);
        dspin = new QDoubleSpinBox(inner);
        // A negative minimum lets the "-3,5" row of keysIntoEditors be typed; with the default
        // minimum of 0 the leading minus would be refused.
        dspin->setRange(-1000, 1000);
        line = new QLineEdit(inner);
        line2 = new QLineEdit(inner);
        text = new QPlainTextEdit(inner);
        combo = new QComboBox(inner);
        combo->addItems({QStringLiteral("ВН"), QStringLiteral("СН"), QStringLiteral("НН")});
        label = new QLabel(QStringLiteral("Напряжение источника, В"), inner);
        // Left without text so setWidgetAdaptsTouch can show that the minimum-size rule only
        // touches labels that have text.
        emptyLabel = new QLabel(inner);
        // A fixed value and display format give the editor's inner line edit known text, so
        // dateTimeEditFeedsBuffer can see that "back" changes it.
        date = new QDateTimeEdit(QDateTime(QDate(2024, 3, 5), QTime(7, 8)), inner);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm"));
        push = new QPushButton(QStringLiteral("Записать"), inner);
        // The order is the focus order the "return" key walks: the date editor is followed by the
        // push button, which dateTimeEditFeedsBuffer relies on.
        for (QWidget* w : std::initializer_list<QWidget*>{radio, check, group, table, label, emptyLabel, spin,
                                                          line, dspin, line2, text, combo, date, push})
            layout->addWidget(w);
        // The inner widget goes into the scroll area only after it is filled, so the area takes
        // ownership of a finished widget tree.
        scroll->setWidget(inner);
        outer->addWidget(scroll);
    }
};

// The service code set up by each test, key by key.
const QStringList ServiceCodeKeys = {"2", "4", "6", "8"};

// Icons are rendered at 48 by 48, the icon size every frame button must have, so two icons compare
// as equal images pixel by pixel.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(48, 48).toImage();
}

// A name that has no file in the resources yields a null image, which is why callers check for
// null before comparing: two null images would compare equal.
QImage ResourceIcon(const QString& name)
{
    return IconImage(QIcon(QStringLiteral(":/icons/%1.png").arg(name)));
}

// A link whose connections can be counted.
class TProbeLink : public THardwareInterface
{
public:
    // receivers() is protected in QObject, hence this subclass; the SIGNAL string must match the
    // declared signature exactly, or the count is 0 whatever is connected.
    int ledReceivers() const
    {
        return receivers(SIGNAL(onLedsChanged(const THardwareInterface::LED_STATE*, bool*)));
    }
};

} // namespace

class TestTemplateWin : public QObject
{
    Q_OBJECT

private:
    // QPointer turns null when a test deletes a frame itself, so the delete in cleanup is then a
    // no-op instead of a second delete.
    std::vector<QPointer<QWidget>> m_owned;

    // With no parent the frame is a top-level window; with one it is still recorded here, and a
    // parent that dies first clears the pointer.
    TTemplateWin* NewFrame(QWidget* parent = nullptr)
    {
        auto* frame = new TTemplateWin(parent);
        m_owned.emplace_back(frame);
        return frame;
    }

    // The frame active with the given widget focused.
    void Focus(TTemplateWin* frame, QWidget* widget)
    {
        // The window is activated and waited for first, because QApplication::focusWidget only
        // reports widgets of the active window; the QTRY waits until the focus has arrived.
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        widget->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }

private slots:
    // Each test starts with the engineer flag off and an empty key buffer, so serviceCode can see
    // the flag turn on, and with the lock released, so a new frame shows the "lock" state of its
    // button.
    void init()
    {
        // The service code the keyboard tests type key by key through ServiceCodeKeys.
        AppConfig.ServiceCode = QStringLiteral("2468");
        UserSettings.IsEngineer = false;
        TypedKeys.clear();
        DeviceLocker.Unlock();
    }

    void cleanup()
    {
        // Frames already deleted by a test hold null here; frames deleted as children of a stack
        // parent are cleared in the same way.
        for (QPointer<QWidget>& w : m_owned)
            delete w.data();
        m_owned.clear();
        DeviceLocker.Unlock();
        // Cleared so that no frame built by a later test connects to a link object that
        // ledPictures or ledsConnectOnce let go out of scope.
        HardwareInterface = nullptr;
    }

    void buttonTable_data();
    void buttonTable();
    void hiddenButtons();
    void enableDisable();
    void fonts();
    void setWidgetAdaptsTouch();
    void groupedCheckBoxKeepsFont();
    void setWidgetContainerAndLateWidgets();
    void setReadOnly();
    void lockFollowsDeviceLocker();
    void escapeAndClose_data();
    void escapeAndClose();
    void execResult();
    void statusButtonOpensDialog();
    void helpButtonOpensTopic();
    void ledPictures_data();
    void ledPictures();
    void ledsConnectOnce();
    void tapAndHold();
    void holdForTipDoesNotPress();
    void keyboardPages();
    void keysIntoEditors_data();
    void keysIntoEditors();
    void commaLocaleDecimalKey();
    void returnMovesFocusOn();
    void serviceCode_data();
    void serviceCode();
    void dateTimeEditFeedsBuffer();
};

// One row per button that has an id; the row name is also the expected object name, and only
// Database, Status, Lock and Help start enabled.
void TestTemplateWin::buttonTable_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    // The lambda keeps each row on one line; id and object name must agree, since buttonTable
    // looks the button up both ways.
    auto row = [](unsigned id, const char* name, const char* icon, const char* tip, const char* text,
                  bool enabled) {
        QTest::newRow(name) << id << QString(name) << QString(icon) << QString(tip) << QString(text) << enabled;
    };
    row(3, "toolButton_Scheme", "onebit_scheme", "Схема подключения", "Схема подключения", false);
    // An empty text column means the button carries a tool tip but no text of its own.
    row(4, "toolButton_TestList", "onebit_add_test", "Создать новое испытание", "", false);
    row(5, "toolButton_TestSingle", "onebit_06_run", "Начать испытание", "", false);
    row(7, "toolButton_TestUser", "onebit_20_lighting", "Начать Измерение по параметрам пользователя", "", false);
    row(8, "toolButton_TestConfig", "onebit_test_config", "Настройка испытания", "", false);
    row(9, "toolButton_Ok", "onebit_34_ok", "Сохранить", "Сохранить", false);
    row(10, "toolButton_Cancel", "onebit_33_cancel", "Отмена", "Отмена", false);
    row(11, "toolButton_Start", "onebit_20_lighting_red", "Пуск", "Пуск", false);
    row(12, "toolButton_Stop", "onebit_35_stop2", "Остановить измерения", "Остановить измерения", false);
    row(13, "toolButton_Database", "onebit_database", "Работа с архивом информации", "", true);
    row(14, "toolButton_Status", "onebit_10_status", "Состояние прибора", "Состояние прибора", true);
    row(15, "toolButton_Lock", "onebit_24_lock", "Заблокировать измерения", "Заблокировать измерения", true);
    row(16, "toolButton_ViewMeasurement", "onebit_16_view", "Просмотр замеров", "", false);
    row(17, "toolButton_Help", "onebit_37_question", "Помощь по работе с прибором", "", true);
    row(18, "toolButton_Report", "onebit_39_mr1", "Отчёт", "", false);
    row(19, "toolButton_USB", "onebit_07_usb", "USB", "USB", false);
    row(20, "toolButton_Settings", "onebit_21_parameters", "Настройки прибора", "Настройки прибора", false);
    row(21, "toolButton_Keyboard", "onebit_28_keyb", "Клавиатура", "", false);
}

void TestTemplateWin::buttonTable()
{
    QFETCH(unsigned, id);
    QFETCH(QString, objectName);
    QFETCH(QString, icon);
    QFETCH(QString, toolTip);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    TTemplateWin* frame = NewFrame();
    // qobject_cast yields null if Button returns anything other than a QToolButton, which the next
    // check catches.
    auto* button = qobject_cast<QToolButton*>(frame->Button(id));
    QVERIFY(button);
    QCOMPARE(button->objectName(), objectName);
    // findChild by name must return the same object, so each object name is used by one button
    // only.
    QCOMPARE(frame->findChild<QToolButton*>(objectName), button);
    QCOMPARE(button->toolTip(), toolTip);
    QCOMPARE(button->text(), text);
    QCOMPARE(button->isEnabled(), enabled);
    // At least 64 by 64 pixels, a size a finger can hit.
    QVERIFY(button->minimumWidth() >= 64 && button->minimumHeight() >= 64);
    QCOMPARE(button->iconSize(), QSize(48, 48));
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    const QImage expected = ResourceIcon(icon);
    // Guards against a misspelt resource name: a null expected image would otherwise match a
    // button that has no icon at all.
    QVERIFY2(!expected.isNull(), qPrintable(icon));
    QCOMPARE(IconImage(button->icon()), expected);
}

void TestTemplateWin::hiddenButtons()
{
    // A new frame shows itself at once, without a frame, window-modal and maximised.
    TTemplateWin* frame = NewFrame();
    QVERIFY(frame->isVisible());
    QVERIFY(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(frame->windowModality(), Qt::WindowModal);
    QVERIFY(frame->windowState().testFlag(Qt::WindowMaximized));

    // Ids with no button give null, both the gaps (0, 1, 2, 6) and ids past the end (22, 100).
    for (unsigned id : {0u, 1u, 2u, 6u, 22u, 100u})
        QCOMPARE(frame->Button(id), nullptr);

    // TestUser has an id in the table but is hidden on a fresh frame.
    QVERIFY(frame->toolButton_TestUser->isHidden());
    // These three buttons have no id in the table, so they are reached through their members; all
    // start hidden and disabled, with the tool tip repeated as text.
    const struct { QToolButton* button; const char* icon; const char* tip; } extra[] = {
        {frame->toolButton_StartDown, "onebit_20_lighting_down", "Продолжить измерения"},
        {frame->toolButton_StartSingle, "onebit_20_lighting_red_1", "Начать одно измерение из списка"},
        {frame->toolButton_StopAndNext, "onebit_20_lighting_right", "Перейти к следующему измерению"},
    };
    for (const auto& e : extra) {
        QVERIFY(e.button->isHidden());
        QVERIFY(!e.button->isEnabled());
        QCOMPARE(e.button->toolTip(), QString(e.tip));
        QCOMPARE(e.button->text(), QString(e.tip));
        QCOMPARE(IconImage(e.button->icon()), ResourceIcon(e.icon));
    }

    // Every visible button but Database, Status, Lock and Help is off.
    QStringList enabled;
    // isVisibleTo(frame) leaves out hidden buttons such as TestUser without depending on whether
    // the frame itself is on screen.
    for (QToolButton* b : frame->findChildren<QToolButton*>())
        if (b->isVisibleTo(frame) && b->isEnabled())
            enabled << b->objectName();
    enabled.sort();
    QCOMPARE(enabled, QStringList({"toolButton_Database", "toolButton_Help", "toolButton_Lock",
                                   "toolButton_Status"}));

    // LED pictures of the form.
    const struct { QLabel* label; const char* picture; } leds[] = {
        {frame->label_Green, ":/icons/panel_led_green_off.png"},
        {frame->label_Red, ":/icons/panel_led_red_off.png"},
        {frame->label_Blue, ":/icons/panel_led_blue_off.png"},
    };
    for (const auto& led : leds) {
        // LED labels scale their picture into at most 64 by 64 pixels.
        QVERIFY(led.label->maximumSize().width() <= 64 && led.label->maximumSize().height() <= 64);
        QVERIFY(led.label->hasScaledContents());
        // PictureDifference returns an empty string when the pictures match and a description
        // otherwise, which is printed with the failure.
        const QString difference = PictureDifference(led.label->pixmap().toImage(), QImage(led.picture));
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(led.picture, difference)));
    }
    QCOMPARE(frame->findChild<QLabel*>("label_Blue"), frame->label_Blue);
}

void TestTemplateWin::enableDisable()
{
    TTemplateWin* frame = NewFrame();
    // Walks every id below ButtonCount and skips ids without a button, so the list holds only
    // real, enabled buttons.
    auto enabledIds = [frame] {
        QList<unsigned> ids;
        for (unsigned id = 0; id < TTemplateWin::ButtonCount; ++id)
            if (frame->Button(id) && frame->Button(id)->isEnabled())
                ids << id;
        return ids;
    };

    // Turning off the four buttons that start enabled leaves none on, a clean base for the checks
    // below.
    frame->DisableButtons({TTemplateWin::BTN_DATABASE, TTemplateWin::BTN_STATUS, TTemplateWin::BTN_LOCK,
                           TTemplateWin::BTN_HELP});
    QCOMPARE(enabledIds(), QList<unsigned>());

    // Ids without a button or out of range are skipped.
    frame->EnableButtons({0, 1, 2, 6, 22, 13});
    QCOMPARE(enabledIds(), QList<unsigned>({13}));

    // 40 lies past the end of the table and is ignored by both EnableButtons and DisableButtons.
    const std::vector<unsigned> ids = {TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, 40};
    frame->EnableButtons(ids);
    QCOMPARE(enabledIds(), QList<unsigned>({9, 10, 13}));
    frame->DisableButtons(ids);
    QCOMPARE(enabledIds(), QList<unsigned>({13}));

    // A single id in braces is a list, not a mask.
    frame->EnableButtons({TTemplateWin::BTN_OK});
    QCOMPARE(enabledIds(), QList<unsigned>({9, 13}));

    // Mask forms: bit n is id n; bits of ids without a button do nothing.
    frame->EnableButtons(quint32((1u << 11) | (1u << 12) | (1u << 0) | (1u << 6)));
    QCOMPARE(enabledIds(), QList<unsigned>({9, 11, 12, 13}));
    frame->DisableButtons(quint32((1u << 9) | (1u << 13)));
    QCOMPARE(enabledIds(), QList<unsigned>({11, 12}));
    // All 32 bits set enable every button there is: ids 3 to 5 and 7 to 21, eighteen in all.
    frame->EnableButtons(0xFFFFFFFFu);
    QCOMPARE(enabledIds().size(), 18);
}

void TestTemplateWin::fonts()
{
    // A frame without a parent uses its own bold 12-point sans font.
    TTemplateWin* plain = NewFrame();
    QCOMPARE(plain->font().family(), QString("Liberation Sans"));
    QCOMPARE(plain->font().pointSize(), 12);
    QCOMPARE(plain->font().weight(), QFont::Bold);

    QWidget parent;
    QFont parentFont(QStringLiteral("Liberation Serif"), 17);
    parent.setFont(parentFont);
    parent.setGeometry(10, 20, 800, 500);
    // With a parent the frame takes the parent's font instead: family and size both come from
    // parentFont.
    TTemplateWin* child = NewFrame(&parent);
    QCOMPARE(child->font().family(), QString("Liberation Serif"));
    QCOMPARE(child->font().pointSize(), 17);
    // Deleted while the stack parent is still alive; the QPointer in m_owned turns null, so
    // cleanup skips it.
    delete child;
}

void TestTemplateWin::setWidgetAdaptsTouch()
{
    TTemplateWin* frame = NewFrame();
    TSamplePanel p(frame->widgetBase);
    p.panel->setWhatsThis(QStringLiteral("Работа с базой данных"));
    p.panel->setWindowTitle(QStringLiteral("Настройка"));
    // Taken before SetWidget, so the minimum width checked below is compared with the label's hint
    // as it was built.
    const QSize labelHint = p.label->sizeHint();
    // SetWidget also copies the panel's What's This text and window title to the frame, which
    // helpButtonOpensTopic uses to pick a help topic.
    frame->SetWidget(p.panel);

    QCOMPARE(p.panel->parentWidget(), frame->widgetBase);
    QVERIFY(frame->layoutBase->indexOf(p.panel) >= 0);
    QCOMPARE(p.panel->font(), frame->font());
    QCOMPARE(frame->whatsThis(), QString("Работа с базой данных"));
    QCOMPARE(frame->windowTitle(), QString("Настройка"));
    QVERIFY(frame->testAttribute(Qt::WA_AcceptTouchEvents));

    // Covers every scroll bar below the panel, the table's and the scroll area's alike.
    for (QScrollBar* bar : p.panel->findChildren<QScrollBar*>())
        QCOMPARE(bar->styleSheet(), ScrollBarStyle);
    QCOMPARE(p.radio->styleSheet(), RadioButtonStyle);
    QCOMPARE(p.radio->font(), frame->font());
    QCOMPARE(p.check->styleSheet(), CheckBoxStyle);
    QCOMPARE(p.group->styleSheet(), GroupBoxStyle);
    QCOMPARE(p.groupLabel->font(), frame->font());
    QCOMPARE(p.groupCheck->styleSheet(), CheckBoxStyle);
    QCOMPARE(p.table->styleSheet(), ItemViewIndicatorStyle);
    QCOMPARE(p.table->font(), frame->font());
    QCOMPARE(p.table->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QVERIFY(p.table->testAttribute(Qt::WA_AcceptTouchEvents));
    // Kinetic scrolling is set on the viewports, not on the views themselves.
    QVERIFY(QScroller::hasScroller(p.table->viewport()));
    QVERIFY(QScroller::hasScroller(p.scroll->viewport()));
    QVERIFY(p.scroll->testAttribute(Qt::WA_AcceptTouchEvents));

    QCOMPARE(p.spin->styleSheet(), SpinBoxStyle);
    QCOMPARE(p.dspin->styleSheet(), DoubleSpinBoxStyle);
    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(p.spin), static_cast<QAbstractSpinBox*>(p.dspin)}) {
        QCOMPARE(box->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
        QCOMPARE(box->buttonSymbols(), QAbstractSpinBox::PlusMinus);
        QCOMPARE(box->alignment(), Qt::AlignHCenter);
    }

    // A swipe over a spin box never changes its value.
    p.spin->setValue(5);
    p.dspin->setValue(5);
    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(p.spin), static_cast<QAbstractSpinBox*>(p.dspin)}) {
        const QPointF centre(box->width() / 2.0, box->height() / 2.0);
        // One notch of a wheel (120) would step a plain spin box from 5 to 6; after SetWidget the
        // value must stay.
        QWheelEvent wheel(centre, box->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
    }
    QCOMPARE(p.spin->value(), 5);
    QCOMPARE(p.dspin->value(), 5.0);

    // Combo boxes: not editable, items centred.
    QVERIFY(!p.combo->isEditable());
    QCOMPARE(p.combo->count(), 3);
    for (int i = 0; i < p.combo->count(); ++i)
        QCOMPARE(p.combo->itemData(i, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // The pop-up draws its rows centred and a finger high, also rows added later.
    p.combo->addItem(QStringLiteral("Бак"));
    QStyleOptionViewItem rowOption;
    rowOption.initFrom(p.combo->view());
    for (int i = 0; i < p.combo->count(); ++i) {
        const QModelIndex item = p.combo->model()->index(i, 0);
        QVERIFY(p.combo->itemDelegate()->sizeHint(rowOption, item).height() >= 48);
        // The pop-up is opened so that its view lays out the rows and visualRect reports real
        // heights.
        p.combo->showPopup();
        QCOMPARE(p.combo->view()->visualRect(item).height() >= 48, true);
        p.combo->hidePopup();
    }

    // Labels with text keep at least their size hint.
    QVERIFY(p.label->minimumWidth() >= labelHint.width());
    // A label without text keeps its zero minimum size.
    QCOMPARE(p.emptyLabel->minimumSize(), QSize(0, 0));

    // A second call adds nothing twice and keeps the panel where it is.
    frame->SetWidget(nullptr);
    QCOMPARE(p.panel->parentWidget(), frame->widgetBase);
}

void TestTemplateWin::groupedCheckBoxKeepsFont()
{
    // Styled check boxes in a group keep the frame's font once shown.
    TTemplateWin* frame = NewFrame();
    auto* panel = new QWidget(frame->widgetBase);
    auto* layout = new QVBoxLayout(panel);
    auto* group = new QGroupBox(QStringLiteral("Фазы"), panel);
    auto* row = new QHBoxLayout(group);
    auto* box = new QCheckBox(QStringLiteral("A"), group);
    auto* radio = new QRadioButton(QStringLiteral("ВН"), group);
    row->addWidget(box);
    row->addWidget(radio);
    layout->addWidget(group);
    frame->SetWidget(panel);
    // Waits until the box is shown, then a little longer so that any styling done on show has
    // happened before the fonts are compared.
    QTRY_VERIFY(box->isVisible());
    QTest::qWait(20);
    QCOMPARE(box->font(), frame->font());
    QCOMPARE(radio->font(), frame->font());
    QCOMPARE(group->font(), frame->font());
}

void TestTemplateWin::setWidgetContainerAndLateWidgets()
{

    TTemplateWin* frame = NewFrame();
    // A panel with an inner container, which a later SetWidget call is told to use as the place
    // for another panel.
    auto* first = new QWidget(frame->widgetBase);
    auto* container = new QWidget(first);
    auto* containerLayout = new QVBoxLayout(container);
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->addWidget(container);
    frame->SetWidget(first);

    // Created after SetWidget has run: adaptation happens only during a SetWidget call, so this
    // spin box keeps an empty style sheet.
    auto* late = new QSpinBox(first);
    QVERIFY(late->styleSheet().isEmpty());

    auto* second = new QWidget(frame->widgetBase);
    auto* radio = new QRadioButton(QStringLiteral("R60"), second);
    second->setWindowTitle(QString());
    frame->setWindowTitle(QStringLiteral("Первый"));
    // The second panel is moved into the container and its layout, and its radio button is styled;
    // its empty window title leaves the frame's title as it was.
    frame->SetWidget(second, container);
    QCOMPARE(second->parentWidget(), container);
    QVERIFY(containerLayout->indexOf(second) >= 0);
    QCOMPARE(radio->styleSheet(), RadioButtonStyle);
    QCOMPARE(frame->windowTitle(), QString("Первый"));
    // The second call adapts only the new panel, so the spin box added to the first panel after
    // its SetWidget is still untouched.
    QVERIFY(late->styleSheet().isEmpty());
}

// A line edit of its own class: exact class names decide in SetReadOnly.
class TOwnLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
};

void TestTemplateWin::setReadOnly()
{
    TTemplateWin* frame = NewFrame();
    // Keyboard and OK are turned on first so the checks below show which buttons SetReadOnly turns
    // off and which it leaves.
    frame->EnableButtons({TTemplateWin::BTN_KEYBOARD, TTemplateWin::BTN_OK});
    auto* panel = new QWidget(frame->widgetBase);
    auto* layout = new QVBoxLayout(panel);
    auto* line = new QLineEdit(QStringLiteral("Т1"), panel);
    auto* own = new TOwnLineEdit(panel);
    auto* text = new QPlainTextEdit(panel);
    auto* spin = new QSpinBox(panel);
    auto* boxTg = new QDoubleSpinBox(panel);
    boxTg->setObjectName(QStringLiteral("box_Tg"));
    QList<QDoubleSpinBox*> norms;
    // Norm boxes: an unnamed one and the named ones in this list must stay editable under
    // SetReadOnly, unlike box_Tg above.
    for (const char* name : {"", "box_Percent", "box_R", "box_DAR1", "box_DAR2", "box_PI1", "box_PI2"}) {
        auto* box = new QDoubleSpinBox(panel);
        box->setObjectName(QLatin1String(name));
        box->setRange(0, 100);
        norms << box;
    }
    auto* radio = new QRadioButton(QStringLiteral("ВН"), panel);
    auto* check = new QCheckBox(QStringLiteral("A"), panel);
    auto* tool = new QToolButton(panel);
    auto* push = new QPushButton(QStringLiteral("Схема"), panel);
    auto* combo = new QComboBox(panel);
    combo->setObjectName(QStringLiteral("cb_Scheme"));
    auto* normCombo = new QComboBox(panel);
    normCombo->setObjectName(QStringLiteral("cb_Norm_R"));
    for (QComboBox* c : {combo, normCombo})
        c->addItems({QStringLiteral("1"), QStringLiteral("2")});
    for (QWidget* w : std::initializer_list<QWidget*>{line, own, text, spin, boxTg, radio, check, tool, push, combo,
                                                      normCombo})
        layout->addWidget(w);
    for (QDoubleSpinBox* box : norms)
        layout->addWidget(box);
    frame->SetWidget(panel);
    frame->SetReadOnly();

    QVERIFY(line->isReadOnly());
    // TOwnLineEdit is a QLineEdit by inheritance but not by exact class name, so SetReadOnly
    // leaves it editable.
    QVERIFY(!own->isReadOnly());
    QVERIFY(text->isReadOnly());
    QVERIFY(spin->isReadOnly());
    QVERIFY(boxTg->isReadOnly());
    QVERIFY(!radio->isEnabled());
    QVERIFY(!check->isEnabled());
    QVERIFY(!tool->isEnabled());
    // Push buttons stay enabled, while radio buttons, check boxes and tool buttons are disabled.
    QVERIFY(push->isEnabled());
    // cb_Scheme's list is disabled, but cb_Norm_R's stays usable, like the norm spin boxes.
    QVERIFY(!combo->view()->isEnabled());
    QVERIFY(normCombo->view()->isEnabled());

    // The norm values still take input, through the keyboard too.
    for (QDoubleSpinBox* box : norms) {
        QVERIFY2(!box->isReadOnly(), qPrintable(box->objectName()));
        Focus(frame, box);
        box->selectAll();
        // The whole text is selected first, so "42" replaces the value; 42 lies inside the 0 to
        // 100 range set above.
        QTest::keyClicks(box, "42");
        QCOMPARE(box->value(), 42.0);
    }
    // A read-only spin box does not.
    Focus(frame, spin);
    // The read-only spin box ignores the key and keeps 0.
    QTest::keyClicks(spin, "7");
    QCOMPARE(spin->value(), 0);

    // SetReadOnly turns off Database, Keyboard and Lock but keeps OK and Status.
    for (unsigned id : {TTemplateWin::BTN_DATABASE, TTemplateWin::BTN_KEYBOARD, TTemplateWin::BTN_LOCK})
        QVERIFY(!frame->Button(id)->isEnabled());
    QVERIFY(frame->Button(TTemplateWin::BTN_OK)->isEnabled());
    QVERIFY(frame->Button(TTemplateWin::BTN_STATUS)->isEnabled());
}

void TestTemplateWin::lockFollowsDeviceLocker()
{
    TTemplateWin* first = NewFrame();
    // The spy counts LockChanged emissions, which every frame's lock button follows.
    QSignalSpy spy(&DeviceLocker, &TDeviceLocker::LockChanged);

    // One click toggles DeviceLocker once; the button then offers to unlock, with matching tool
    // tip and icon.
    first->toolButton_Lock->click();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(DeviceLocker.IsLocked());
    QCOMPARE(first->toolButton_Lock->text(), QString("Разблокировать измерения"));
    QCOMPARE(first->toolButton_Lock->toolTip(), QString("Разблокировать измерения"));
    QCOMPARE(IconImage(first->toolButton_Lock->icon()), ResourceIcon("onebit_23_unlock"));

    // A new frame shows the lock at once and refreshes every follower.
    spy.clear();
    // Building a frame while locked emits LockChanged once more with the present state, so the new
    // button shows the lock at once.
    TTemplateWin* second = NewFrame();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(second->toolButton_Lock->text(), QString("Разблокировать измерения"));

    spy.clear();
    // Unlocking from the second frame updates both frames' buttons back to the lock state.
    second->toolButton_Lock->click();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    for (TTemplateWin* frame : {first, second}) {
        QCOMPARE(frame->toolButton_Lock->text(), QString("Заблокировать измерения"));
        QCOMPARE(frame->toolButton_Lock->toolTip(), QString("Заблокировать измерения"));
        QCOMPARE(IconImage(frame->toolButton_Lock->icon()), ResourceIcon("onebit_24_lock"));
    }

    // A deleted frame no longer follows.
    delete first;
    DeviceLocker.Toggle();
    QCOMPARE(second->toolButton_Lock->text(), QString("Разблокировать измерения"));
}

void TestTemplateWin::escapeAndClose_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("staysOpen");
    // "none" connects no slot to onCloseEvent, "accept" connects one that leaves the event as it
    // comes, "ignore" one that calls ignore().
    QTest::newRow("escape, no receiver") << "none" << true << false;
    QTest::newRow("escape, panel accepts") << "accept" << true << false;
    QTest::newRow("escape, panel ignores") << "ignore" << true << true;
    QTest::newRow("close, no receiver") << "none" << false << false;
    QTest::newRow("close, panel ignores") << "ignore" << false << true;
}

void TestTemplateWin::escapeAndClose()
{
    QFETCH(QString, receiver);
    QFETCH(bool, escape);
    QFETCH(bool, staysOpen);

    TTemplateWin* frame = NewFrame();
    int calls = 0;
    if (receiver != "none") {
        // The slot sees the event already accepted; calling ignore() is the only way a panel keeps
        // the frame open.
        connect(frame, &TTemplateWin::onCloseEvent, frame, [&calls, receiver](QCloseEvent* event) {
            ++calls;
            QVERIFY(event->isAccepted());
            if (receiver == "ignore")
                event->ignore();
        });
    }
    // rejected is checked only for the Escape rows: Escape must reject unless the panel ignores
    // the close event.
    QSignalSpy rejected(frame, &QDialog::rejected);
    if (escape)
        QTest::keyClick(frame, Qt::Key_Escape);
    else
        frame->close();

    // With a receiver the close event is delivered exactly once per attempt, whether by Escape or
    // by close().
    QCOMPARE(calls, receiver == "none" ? 0 : 1);
    QCOMPARE(frame->isVisible(), staysOpen);
    if (escape)
        QCOMPARE(rejected.size(), staysOpen ? 0 : 1);
}

void TestTemplateWin::execResult()
{
    struct TCase { const char* name; std::function<void(TTemplateWin*)> end; int result; };
    const TCase cases[] = {
        {"accept", [](TTemplateWin* f) { f->accept(); }, QDialog::Accepted},
        {"reject", [](TTemplateWin* f) { f->reject(); }, QDialog::Rejected},
        {"escape", [](TTemplateWin* f) { QTest::keyClick(f, Qt::Key_Escape); }, QDialog::Rejected},
        {"ok button", [](TTemplateWin* f) { f->toolButton_Ok->click(); }, QDialog::Accepted},
    };
    for (const TCase& c : cases) {
        TTemplateWin* frame = NewFrame();
        frame->EnableButtons({TTemplateWin::BTN_OK});
        // The test connects OK to accept itself, so the "ok button" case shows exec returning
        // Accepted through that connection.
        connect(frame->toolButton_Ok, &QToolButton::clicked, frame, &QDialog::accept);
        // Posted with a zero delay, so it runs inside exec's event loop; c is captured by
        // reference and lives until exec returns.
        QTimer::singleShot(0, frame, [frame, &c] { c.end(frame); });
        QCOMPARE(frame->exec(), c.result);
    }
}

void TestTemplateWin::statusButtonOpensDialog()
{
    TTemplateWin* frame = NewFrame();
    bool seen = false;
    // Clicking Status opens the dialog modally and does not return until it is closed, so the
    // checks are posted beforehand and run inside that dialog's event loop.
    QTimer::singleShot(0, frame, [&seen] {
        TCloseModalsOnFailure closeOnFailure;
        TShowDeviceStatusWin* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<TShowDeviceStatusWin*>(QApplication::activeModalWidget())),
                                 2000);
        seen = true;
        // The dialog's own status button closes it, which lets the click below return.
        dialog->toolButton_Status->click();
    });
    frame->toolButton_Status->click();
    QVERIFY(seen);
    // The closed dialog is not left behind as a child of the frame.
    QVERIFY(frame->findChildren<TShowDeviceStatusWin*>().isEmpty());
}

void TestTemplateWin::helpButtonOpensTopic()
{
    TTestFolders folders;
    // The help file is copied into the test program folder under the manual's name, where the help
    // window reads it.
    QVERIFY(QFile::copy(QFINDTESTDATA("../src/fixtures/help_fixture.pdf"),
                        QDir(folders.programDir()).filePath("kalvar_manual.pdf")));
    TTemplateWin* frame = NewFrame();
    auto* panel = new QWidget(frame->widgetBase);
    // The panel's What's This text becomes the frame's, and that text chooses the help topic
    // opened by the Help button.
    panel->setWhatsThis(QStringLiteral("Настройки прибора"));
    frame->SetWidget(panel);
    QCOMPARE(frame->whatsThis(), QString("Настройки прибора"));

    QString shown;
    QTimer::singleShot(0, frame, [&shown] {
        TCloseModalsOnFailure closeOnFailure;
        QTRY_VERIFY_WITH_TIMEOUT(HelpFrame && QApplication::activeModalWidget() == HelpFrame, 2000);
        auto* tree = HelpDialog->findChild<QTreeView*>(QStringLiteral("treeView_Bookmarks"));
        QVERIFY(tree);
        QTRY_VERIFY_WITH_TIMEOUT(tree->currentIndex().isValid(), 3000);
        // The bookmark selected in the help tree is the topic the help window opened for this
        // text.
        shown = tree->currentIndex().data().toString();
        HelpFrame->reject();
    });
    frame->toolButton_Help->click();
    // If the posted checks failed before closing the help window, it is closed here so the test
    // can finish.
    if (HelpFrame && HelpFrame->isVisible())
        HelpFrame->reject();
    QCOMPARE(shown, QString("1.2 Настройки прибора"));
    // The help globals are cleared so a later test builds a fresh help window.
    delete HelpFrame;
    HelpFrame = nullptr;
    HelpDialog = nullptr;
}

void TestTemplateWin::ledPictures_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("level");
    QTest::addColumn<QString>("suffix");
    // States 0 and 1 ignore the level; any other state, such as 2 or 7, blinks, and the level
    // picks the lit or dark blinking picture.
    QTest::newRow("off") << 0 << false << "off";
    QTest::newRow("off, level high") << 0 << true << "off";
    QTest::newRow("on") << 1 << false << "on";
    QTest::newRow("on, level high") << 1 << true << "on";
    QTest::newRow("blinking, lit") << 2 << true << "on1";
    QTest::newRow("blinking, dark") << 2 << false << "off1";
    QTest::newRow("state 7 blinks, lit") << 7 << true << "on1";
    QTest::newRow("state 7 blinks, dark") << 7 << false << "off1";
}

void TestTemplateWin::ledPictures()
{
    QFETCH(int, state);
    QFETCH(bool, level);
    QFETCH(QString, suffix);

    TLinkRig rig(true);
    QVERIFY(rig.isValid());
    TTemplateWin* frame = NewFrame();
    frame->SetWidget(new QWidget(frame->widgetBase));
    HardwareInterface = nullptr;

    // Entry 0 red, 1 green, 2 blue; entry 3 (the Start button) is not shown.
    const struct { int index; QLabel* label; const char* colour; } leds[] = {
        {0, frame->label_Red, "red"}, {1, frame->label_Green, "green"}, {2, frame->label_Blue, "blue"},
    };
    for (const auto& led : leds) {
        // Each round turns every LED off except the one under test; entry 3 is on with its level
        // high, yet no label changes because of it.
        THardwareInterface::LED_STATE states[4] = {THardwareInterface::LED_OFF, THardwareInterface::LED_OFF,
                                                   THardwareInterface::LED_OFF, THardwareInterface::LED_ON};
        bool levels[4] = {false, false, false, true};
        states[led.index] = THardwareInterface::LED_STATE(state);
        levels[led.index] = level;
        emit rig.link->onLedsChanged(states, levels);
        // Every label is checked each round: the one under test must show the expected picture,
        // the others the plain "off" picture.
        for (const auto& other : leds) {
            const QString name = QStringLiteral("panel_led_%1_%2")
                                     .arg(other.colour, other.index == led.index ? suffix : QStringLiteral("off"));
            const QPixmap expected = GetPixmap(name);
            QVERIFY2(!expected.isNull(), qPrintable(name));
            QVERIFY2(other.label->pixmap().toImage() == expected.toImage(), qPrintable(name));
        }
    }
}

void TestTemplateWin::ledsConnectOnce()
{
    // Without a link the form's pictures stay.
    TTemplateWin* alone = NewFrame();
    alone->SetWidget(new QWidget(alone->widgetBase));
    // With no link set the labels keep the pictures from the form.
    QCOMPARE(alone->label_Red->pixmap().toImage(), GetPixmap("panel_led_red_off").toImage());

    TFakeCommands fakes;
    QVERIFY(fakes.isValid());
    TProbeLink link;
    link.SetTickInterval(0);
    HardwareInterface = &link;
    link.LedState = {THardwareInterface::LED_ON, THardwareInterface::LED_OFF, THardwareInterface::LED_BLINK,
                          THardwareInterface::LED_OFF};
    link.LedOn = {true, false, true, false};
    // Connections made by anything other than the frame are counted first, so only the frame's own
    // connection is measured.
    const int before = link.ledReceivers();

    TTemplateWin* frame = NewFrame();
    auto* first = new QWidget(frame->widgetBase);
    frame->SetWidget(first);
    // Painted at once from the link's present states.
    QCOMPARE(frame->label_Red->pixmap().toImage(), GetPixmap("panel_led_red_on").toImage());
    QCOMPARE(frame->label_Green->pixmap().toImage(), GetPixmap("panel_led_green_off").toImage());
    QCOMPARE(frame->label_Blue->pixmap().toImage(), GetPixmap("panel_led_blue_on1").toImage());

    // SetWidget adds exactly one connection to the LED signal.
    QCOMPARE(link.ledReceivers(), before + 1);

    // A second call adds no connection and repaints at once too.
    link.LedState[0] = THardwareInterface::LED_OFF;
    frame->SetWidget(new QWidget(first));
    QCOMPARE(link.ledReceivers(), before + 1);
    QCOMPARE(frame->label_Red->pixmap().toImage(), GetPixmap("panel_led_red_off").toImage());

    // The link's own changes reach the frame through its ticks.
    link.SetLedState(1, THardwareInterface::LED_ON);
    link.Tick();
    QCOMPARE(frame->label_Green->pixmap().toImage(), GetPixmap("panel_led_green_on").toImage());

    // A deleted frame is no longer connected.
    delete frame;
    // Deleting the frame removes its connection, back to the count taken before.
    QCOMPARE(link.ledReceivers(), before);
    // Sent after the frame is gone to show that no deleted frame is reached.
    link.NotifyLeds();
    HardwareInterface = nullptr;
}

void TestTemplateWin::tapAndHold()
{
    // A short hold time so the gesture is recognised within the test's waits;
    // holdForTipDoesNotPress sets it again.
    QTapAndHoldGesture::setTimeout(100);
    TTemplateWin* frame = NewFrame();
    auto* panel = new QWidget(frame->widgetBase);
    auto* layout = new QVBoxLayout(panel);
    auto* line = new QLineEdit(QStringLiteral("Трансформатор"), panel);
    layout->addWidget(line);
    frame->SetWidget(panel);
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame));

    // The finger rests until the gesture is seen, then lifts.
    auto press = [](QWidget* w) { QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); };
    auto lift = [](QWidget* w) { QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); };

    // On a frame button, a disabled one too: its tool tip above it, no
    // keyboard. The tip shows while the finger rests.
    frame->EnableButtons({TTemplateWin::BTN_KEYBOARD});
    QVERIFY(!frame->toolButton_Ok->isEnabled());
    // A hold on a disabled button still shows its tool tip.
    press(frame->toolButton_Ok);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 3000);
    QCOMPARE(QToolTip::text(), QString("Сохранить"));
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    QVERIFY(tip);
    // The tip appears above the button: its top edge is higher than the button's top in screen
    // coordinates.
    QVERIFY(tip->geometry().top() < frame->toolButton_Ok->mapToGlobal(QPoint(0, 0)).y());
    lift(frame->toolButton_Ok);
    // Holding a button never creates the keyboard.
    QCOMPARE(frame->VirtualKeyboard(), nullptr);
    QToolTip::hideText();

    // On a line edit: its text selected and, with Keyboard enabled, the keyboard.
    line->setFocus();
    press(line);
    // Holding a line edit while Keyboard is enabled shows the keyboard and selects the whole text.
    QTRY_VERIFY_WITH_TIMEOUT(frame->VirtualKeyboard() && frame->VirtualKeyboard()->isVisible(), 3000);
    lift(line);
    QCOMPARE(line->selectedText(), QString("Трансформатор"));

    // Keyboard disabled: only the selection.
    frame->VirtualKeyboard()->hide();
    frame->DisableButtons({TTemplateWin::BTN_KEYBOARD});
    line->deselect();
    // The wait outlasts the double-click interval, so the next press is a fresh hold and not a
    // double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50); // no double click
    press(line);
    QTRY_COMPARE_WITH_TIMEOUT(line->selectedText(), QString("Трансформатор"), 3000);
    lift(line);
    QCOMPARE(line->selectedText(), QString("Трансформатор"));
    // With Keyboard disabled the hold still selects the text, but the keyboard created earlier
    // stays hidden.
    QVERIFY(!frame->VirtualKeyboard()->isVisible());
}

// A button held to read its tool tip is not pressed by the lift; a plain
// tap still presses it.
void TestTemplateWin::holdForTipDoesNotPress()
{
    QTapAndHoldGesture::setTimeout(100);
    TTemplateWin* frame = NewFrame();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    frame->EnableButtons({TTemplateWin::BTN_OK});
    QToolButton* button = frame->toolButton_Ok;
    QVERIFY(button->isEnabled());
    QSignalSpy clicked(button, &QToolButton::clicked);

    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 3000);
    // While the finger rests for the tip, the button is not shown as pressed, not even after a
    // small move.
    QVERIFY(!button->isDown());
    QTest::mouseMove(button, QPoint(12, 12));
    QVERIFY(!button->isDown());
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    // Lifting after the tip has shown gives no click.
    QCOMPARE(clicked.count(), 0);
    QToolTip::hideText();

    QTest::qWait(QApplication::doubleClickInterval() + 50); // no double click
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // A plain tap after the double-click interval is a normal click.
    QCOMPARE(clicked.count(), 1);
}

void TestTemplateWin::keyboardPages()
{
    TTemplateWin* frame = NewFrame();
    frame->EnableButtons({TTemplateWin::BTN_KEYBOARD});
    TSamplePanel p(frame->widgetBase);
    frame->SetWidget(p.panel);

    Focus(frame, p.dspin);
    frame->toolButton_Keyboard->click();
    TVirtualKeyboard* keyboard = frame->VirtualKeyboard();
    QVERIFY(keyboard);
    QVERIFY(keyboard->isVisible());
    // The numeric page, 5, is chosen because a double spin box has the focus; a line edit gets
    // page 0.
    QCOMPARE(keyboard->currentIndex(), 5);
    QCOMPARE(keyboard->parentWidget(), frame->widgetBase);
    // Below the panel.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    // Positions in the frame's grid layout: the keyboard's row lies below the row holding the
    // panel.
    frame->layoutBase->getItemPosition(frame->layoutBase->indexOf(keyboard), &row, &column, &rowSpan, &columnSpan);
    int panelRow = -1;
    frame->layoutBase->getItemPosition(frame->layoutBase->indexOf(p.panel), &panelRow, &column, &rowSpan, &columnSpan);
    QVERIFY(row > panelRow);
    // The focus stays on the editor.
    QCOMPARE(QApplication::focusWidget(), p.dspin);

    // A second click hides it, a third shows the same keyboard again.
    frame->toolButton_Keyboard->click();
    QVERIFY(!keyboard->isVisible());
    Focus(frame, p.line);
    frame->toolButton_Keyboard->click();
    QCOMPARE(frame->VirtualKeyboard(), keyboard);
    // Showing the keyboard again reuses the same object; the frame never holds more than one.
    QCOMPARE(frame->findChildren<TVirtualKeyboard*>().size(), 1);
    QVERIFY(keyboard->isVisible());
    QCOMPARE(keyboard->currentIndex(), 0);

    // Spin and date editors get the numeric page; a text editor, a push button and a combo box get
    // page 0.
    const struct { QWidget* widget; int page; } cases[] = {
        {p.spin, 5}, {p.date, 5}, {p.text, 0}, {p.push, 0}, {p.combo, 0},
    };
    for (const auto& c : cases) {
        keyboard->hide();
        Focus(frame, c.widget);
        frame->ShowKeyboard();
        QCOMPARE(keyboard->currentIndex(), c.page);
    }

    // Keys pressed on the keyboard reach the focused editor.
    Focus(frame, p.line);
    frame->ShowKeyboard();
    p.line->clear();
    keyboard->setCurrentIndex(0);
    // Keys are looked up by object name, which is the character they type.
    auto* key = keyboard->currentWidget()->findChild<QPushButton*>(QStringLiteral("ф"));
    QVERIFY(key);
    key->click();
    QCOMPARE(p.line->text(), QString("ф"));
    QCOMPARE(QApplication::focusWidget(), p.line);
}

void TestTemplateWin::keysIntoEditors_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");

    // Single-character key names are typed; "back", "clear" and "return" are commands; other
    // longer names do nothing.
    QTest::newRow("line: insert") << "line" << "ab" << QStringList{"1", "ж", " "} << "ab1ж ";
    QTest::newRow("line: back") << "line" << "abc" << QStringList{"back"} << "ab";
    QTest::newRow("line: clear") << "line" << "abc" << QStringList{"clear", "x"} << "x";
    QTest::newRow("line: replaces selection") << "line-selected" << "abc" << QStringList{"z"} << "z";
    QTest::newRow("line: other names ignored")
        << "line" << "a" << QStringList{"decimal", "Caps", "123", "shift"} << "a";
    QTest::newRow("text: insert") << "text" << "ab" << QStringList{"c", "d"} << "abcd";
    QTest::newRow("text: return is a line break") << "text" << "ab" << QStringList{"return", "c"} << "ab\nc";
    QTest::newRow("text: back") << "text" << "ab" << QStringList{"back"} << "a";
    QTest::newRow("text: clear") << "text" << "ab" << QStringList{"clear"} << "";
    QTest::newRow("spin: digits") << "spin" << "" << QStringList{"clear", "1", "2", "5"} << "125";
    QTest::newRow("spin: back") << "spin" << "" << QStringList{"clear", "4", "7", "back"} << "4";
    // The decimal key follows the default locale's decimal point, so this row holds in any locale.
    QTest::newRow("dspin: decimal point")
        << "dspin" << "" << QStringList{"clear", "-", "3", QLocale().decimalPoint(), "5"}
        << "-3" + QLocale().decimalPoint() + "5";
    // Read-only editors keep their text whatever is typed.
    QTest::newRow("read-only line") << "line-readonly" << "ab" << QStringList{"x", "back", "clear"} << "ab";
    QTest::newRow("read-only text") << "text-readonly" << "ab" << QStringList{"x", "back", "clear"} << "ab";
    // The read-only spin box is given 5 beforehand and must still show 5 after the keys.
    QTest::newRow("read-only spin") << "spin-readonly" << "" << QStringList{"clear", "7", "back"} << "5";
}

void TestTemplateWin::keysIntoEditors()
{
    QFETCH(QString, editor);
    QFETCH(QString, initial);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);

    TTemplateWin* frame = NewFrame();
    frame->EnableButtons({TTemplateWin::BTN_KEYBOARD});
    TSamplePanel p(frame->widgetBase);
    frame->SetWidget(p.panel);
    // The keyboard is shown before the editor is focused; the keys below are sent through its
    // keyPressed signal, not by clicking buttons.
    frame->ShowKeyboard();
    TVirtualKeyboard* keyboard = frame->VirtualKeyboard();

    const bool readOnly = editor.endsWith("-readonly");
    // Strips the suffix, so "line-readonly" is then handled like "line"; "line-selected" keeps its
    // name and also matches "line".
    editor.remove("-readonly");
    p.line->setReadOnly(readOnly);
    p.text->setReadOnly(readOnly);
    p.spin->setReadOnly(readOnly);
    if (readOnly)
        p.spin->setValue(5);

    std::function<QString()> text;
    if (editor.startsWith("line")) {
        p.line->setText(initial);
        Focus(frame, p.line);
        if (editor == "line-selected")
            p.line->selectAll();
        text = [&p] { return p.line->text(); };
    } else if (editor == "text") {
        p.text->setPlainText(initial);
        Focus(frame, p.text);
        p.text->moveCursor(QTextCursor::End);
        text = [&p] { return p.text->toPlainText(); };
    } else if (editor == "spin") {
        Focus(frame, p.spin);
        text = [&p] { return p.spin->cleanText(); };
    } else {
        Focus(frame, p.dspin);
        // Reads the spin box's inner line edit, which holds the typed text as it stands.
        text = [&p] { return p.dspin->findChild<QLineEdit*>()->text(); };
    }
    for (const QString& key : keys)
        emit keyboard->keyPressed(key);
    QCOMPARE(text(), expected);
    // Typing into an editor never counts towards the service code.
    QVERIFY(TypedKeys.isEmpty());
}

void TestTemplateWin::commaLocaleDecimalKey()
{
    // The guard restores the default locale and NumberLocale however the test ends, including an
    // early return from a failed check.
    struct TLocaleGuard
    {
        QLocale oldDefault;
        QLocale oldNumber = NumberLocale;
        ~TLocaleGuard()
        {
            QLocale::setDefault(oldDefault);
            NumberLocale = oldNumber;
        }
    } guard;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // NumberLocale takes the Russian default just set, whose decimal separator is a comma.
    NumberLocale = QLocale();

    TTemplateWin* frame = NewFrame();
    auto* panel = new QWidget(frame->widgetBase);
    auto* layout = new QVBoxLayout(panel);
    auto* box = new QDoubleSpinBox(panel);
    box->setRange(0, 100);
    layout->addWidget(box);
    frame->SetWidget(panel);
    Focus(frame, box);
    frame->ShowKeyboard();
    TVirtualKeyboard* keyboard = frame->VirtualKeyboard();
    QCOMPARE(keyboard->currentIndex(), 5);

    // The number page's decimal key is the comma; the keys typed on it
    // make a number the spin box reads.
    QWidget* page = keyboard->currentWidget();
    // The numeric page has no "." key in this locale.
    QVERIFY(page->findChild<QPushButton*>(QStringLiteral(".")) == nullptr);
    box->selectAll();
    for (const char* name : {"3", ",", "5"}) {
        auto* key = page->findChild<QPushButton*>(QString::fromUtf8(name));
        QVERIFY2(key, name);
        key->click();
    }
    // The keys 3, comma, 5 give the text "3,5", which the spin box reads as 3.5.
    QCOMPARE(box->value(), 3.5);
    QCOMPARE(QApplication::focusWidget(), box);
}

void TestTemplateWin::returnMovesFocusOn()
{
    TTemplateWin* frame = NewFrame();
    auto* panel = new QWidget(frame->widgetBase);
    auto* outer = new QVBoxLayout(panel);
    auto* scroll = new QScrollArea(panel);
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    auto* first = new QLineEdit(inner);
    auto* noFocus = new QLabel(QStringLiteral("Подпись"), inner);
    auto* spin = new QSpinBox(inner);
    auto* disabled = new QLineEdit(inner);
    disabled->setEnabled(false);
    auto* spacer = new QWidget(inner);
    // A tall spacer pushes the last editor well below the visible part of the scroll area.
    spacer->setMinimumHeight(2000);
    auto* far = new QLineEdit(inner);
    for (QWidget* w : std::initializer_list<QWidget*>{first, noFocus, spin, disabled, spacer, far})
        layout->addWidget(w);
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    frame->SetWidget(panel);
    frame->ShowKeyboard();
    TVirtualKeyboard* keyboard = frame->VirtualKeyboard();

    Focus(frame, first);
    emit keyboard->keyPressed("return");
    // From the first editor "return" skips the label, which takes no focus, and lands on the spin
    // box.
    QCOMPARE(QApplication::focusWidget(), spin);
    // From the spin box the walk skips its editor line and the disabled edit.
    emit keyboard->keyPressed("return");
    QCOMPARE(QApplication::focusWidget(), far);
    // The far editor was scrolled into view.
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
    const QRect visible(QPoint(0, 0), scroll->viewport()->size());
    const QRect farRect(far->mapTo(scroll->viewport(), QPoint(0, 0)), far->size());
    QVERIFY(visible.contains(farRect));
}

void TestTemplateWin::serviceCode_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("engineer");

    const QStringList code = ServiceCodeKeys;
    // Only a widget that is not a text editor (push button, check box, combo box) lets the keys
    // count towards the service code.
    QTest::newRow("push button") << "push" << code << true;
    QTest::newRow("check box") << "check" << code << true;
    QTest::newRow("combo box") << "combo" << code << true;
    QTest::newRow("line edit") << "line" << code << false;
    QTest::newRow("spin box") << "spin" << code << false;
    QTest::newRow("double spin box") << "dspin" << code << false;
    QTest::newRow("plain text") << "text" << code << false;
    QTest::newRow("no focus") << "none" << code << false;
    QTest::newRow("wrong code") << "push" << QStringList{"1", "2", "3", "4"} << false;
    // Only the last keys typed matter: 9, 9 before the code do not stop it from matching.
    QTest::newRow("code after other keys") << "push" << QStringList{"9", "9", "2", "4", "6", "8"} << true;
    QTest::newRow("after back") << "push" << QStringList{"back", "2", "4", "6", "8"} << true;
    QTest::newRow("after return and clear")
        << "push" << QStringList{"return", "clear", "2", "4", "6", "8"} << true;
    // "back" is recorded in the buffer too, so it breaks the code typed around it.
    QTest::newRow("code broken by back") << "push" << QStringList{"2", "4", "back", "6", "8"} << false;
    QTest::newRow("multi-character names ignored")
        << "push" << QStringList{"2", "4", "Caps", "6", "decimal", "8"} << true;
}

void TestTemplateWin::serviceCode()
{
    QFETCH(QString, focus);
    QFETCH(QStringList, keys);
    QFETCH(bool, engineer);

    TTemplateWin* frame = NewFrame();
    TSamplePanel p(frame->widgetBase);
    frame->SetWidget(p.panel);
    frame->ShowKeyboard();
    TVirtualKeyboard* keyboard = frame->VirtualKeyboard();

    QWidget* target = focus == "push" ? static_cast<QWidget*>(p.push)
                      : focus == "check" ? static_cast<QWidget*>(p.check)
                      : focus == "combo" ? static_cast<QWidget*>(p.combo)
                      : focus == "line" ? static_cast<QWidget*>(p.line)
                      : focus == "spin" ? static_cast<QWidget*>(p.spin)
                      : focus == "dspin" ? static_cast<QWidget*>(p.dspin)
                      : focus == "text" ? static_cast<QWidget*>(p.text)
                                        : nullptr;
    if (target) {
        Focus(frame, target);
    } else {
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        // With no widget focused, keys are not recorded at all.
        if (QApplication::focusWidget())
            QApplication::focusWidget()->clearFocus();
        QCOMPARE(QApplication::focusWidget(), nullptr);
    }
    for (const QString& key : keys) {
        // "return" moves the focus on: bring it back for the next key.
        emit keyboard->keyPressed(key);
        if (target && QApplication::focusWidget() != target)
            Focus(frame, target);
    }
    QCOMPARE(UserSettings.IsEngineer, engineer);
    if (focus == "none")
        QVERIFY(TypedKeys.isEmpty());

    // The buffer is shared by every frame.
    if (!engineer && focus == "push") {
        TTemplateWin* other = NewFrame();
        auto* button = new QPushButton(QStringLiteral("Ок"), other->widgetBase);
        other->SetWidget(button);
        other->ShowKeyboard();
        Focus(other, button);
        for (const QString& key : ServiceCodeKeys)
            emit other->VirtualKeyboard()->keyPressed(key);
        QVERIFY(UserSettings.IsEngineer);
    }
}

void TestTemplateWin::dateTimeEditFeedsBuffer()
{
    TTemplateWin* frame = NewFrame();
    TSamplePanel p(frame->widgetBase);
    frame->SetWidget(p.panel);
    frame->ShowKeyboard();
    TVirtualKeyboard* keyboard = frame->VirtualKeyboard();

    Focus(frame, p.date);
    // The date editor's inner line edit shows whether "back" changed its text.
    auto* line = p.date->findChild<QLineEdit*>();
    QVERIFY(line);
    const QString before = line->text();
    line->setCursorPosition(line->text().size());
    emit keyboard->keyPressed("back");
    QVERIFY(line->text() != before);
    // A date editor is both an editor and a source for the buffer: "back" edits its text and is
    // also recorded.
    QCOMPARE(TypedKeys, QString("back"));

    for (const QString& key : ServiceCodeKeys)
        emit keyboard->keyPressed(key);
    // Code keys typed while the date editor has the focus turn the engineer flag on.
    QVERIFY(UserSettings.IsEngineer);

    // return moves the focus on once.
    Focus(frame, p.date);
    emit keyboard->keyPressed("return");
    // "return" moves the focus once, to the push button that follows the date editor in
    // TSamplePanel's layout.
    QCOMPARE(QApplication::focusWidget(), p.push);
}

QTEST_MAIN(TestTemplateWin)
#include "tst_templatewin.moc"
