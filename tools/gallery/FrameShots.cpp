// The host frame with a sample panel, the on-screen keyboard on its letter
// and number pages, a locked and a read-only view, every kind of message
// box, the wait popup, the device status dialog and the splash.

#include "Shots.h"

#include "DeviceLocker.h"
#include "DeviceStatusWin.h"
#include "DeviceStructs.h"
#include "HardwareInterface.h"
#include "MessageBoxes.h"
#include "ResultVocabulary.h"
#include "results/SaveQuestion.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "keyboard/virtualkeyboard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace gallery {

namespace {

// A setup panel of the kind the screens put into the frame.
struct TSample
{
    // panel is the parent of every widget BuildSample makes, so whoever owns the panel owns them
    // all. name and voltage are kept so that focus can be moved to them.
    QWidget* panel = nullptr;
    QLineEdit* name = nullptr;
    QDoubleSpinBox* voltage = nullptr;
    QPlainTextEdit* comment = nullptr;
};

TSample BuildSample(TTemplateWin* frame)
{
    TSample s;
    // The panel is parented to the frame's widgetBase before SetWidget is called, so it is never a
    // top-level window.
    s.panel = new QWidget(frame->widgetBase);
    s.panel->setWindowTitle(QStringLiteral("Настройка испытания"));
    s.panel->setWhatsThis(QStringLiteral("Настройка испытания"));
    auto* layout = new QHBoxLayout(s.panel);

    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    s.name = new QLineEdit(QStringLiteral("Вводы ВН"), s.panel);
    form->addRow(QStringLiteral("Название испытания"), s.name);
    auto* kind = new QComboBox(s.panel);
    kind->addItems({MethodText(30), MethodText(34), MethodText(45)});
    form->addRow(QStringLiteral("Метод"), kind);
    s.voltage = new QDoubleSpinBox(s.panel);
    // The range 0 to 12000 with no decimals holds the preset 10000.
    s.voltage->setRange(0, 12000);
    s.voltage->setDecimals(0);
    s.voltage->setValue(10000);
    form->addRow(QStringLiteral("Напряжение, В"), s.voltage);
    auto* time = new QSpinBox(s.panel);
    time->setRange(1, 600);
    time->setValue(5);
    form->addRow(QStringLiteral("Время измерения, с"), time);
    left->addLayout(form);

    auto* phases = new QGroupBox(QStringLiteral("Фазы"), s.panel);
    auto* phaseRow = new QHBoxLayout(phases);
    for (const char* phase : {"A", "B", "C"}) {
        auto* box = new QCheckBox(QString::fromLatin1(phase), phases);
        // Phases A and B start checked, and C starts unchecked.
        box->setChecked(phase[0] != 'C');
        phaseRow->addWidget(box);
    }
    left->addWidget(phases);
    auto* side = new QGroupBox(QStringLiteral("Обмотка"), s.panel);
    auto* sideRow = new QHBoxLayout(side);
    for (const char* winding : {"ВН", "СН", "НН"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(winding), side);
        // Only the first winding starts checked. The three radio buttons share one group box
        // parent, so Qt keeps them mutually exclusive.
        radio->setChecked(QString::fromUtf8(winding) == QStringLiteral("ВН"));
        sideRow->addWidget(radio);
    }
    left->addWidget(side);
    s.comment = new QPlainTextEdit(QStringLiteral("Плановые испытания"), s.panel);
    left->addWidget(s.comment);
    // The stretch factors 3 and 2 give the form column three fifths of the spare width and the
    // table two fifths.
    layout->addLayout(left, 3);

    auto* table = new QTableWidget(4, 2, s.panel);
    table->setHorizontalHeaderLabels({QStringLiteral("f, Гц"), TgColumnTitle()});
    const double freqs[] = {50, 100, 200, 400};
    for (int row = 0; row < 4; ++row) {
        // Frequencies print with one decimal and values with three, both through NumberLocale, so
        // the separator follows it. Row 3 gives 400.0 and 0.31 + 3·0.02 = 0.370.
        table->setItem(row, 0, new QTableWidgetItem(NumberLocale.toString(freqs[row], 'f', 1)));
        table->setItem(row, 1, new QTableWidgetItem(NumberLocale.toString(0.31 + row * 0.02, 'f', 3)));
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(table, 2);
    return s;
}

void ShowLeds(TTemplateWin* frame, THardwareInterface::LED_STATE red, THardwareInterface::LED_STATE green,
              THardwareInterface::LED_STATE blue, bool lit)
{
    // The fourth LED is always passed as off and unlit, so only the first three are set by the
    // caller.
    THardwareInterface::LED_STATE states[4] = {red, green, blue, THardwareInterface::LED_OFF};
    bool levels[4] = {lit, lit, lit, false};
    // LedsChanged is called through the meta-object by name. A wrong name or argument type fails
    // only at run time, with invokeMethod returning false. The call is direct within the same
    // thread, so the stack arrays are still alive while it runs.
    QMetaObject::invokeMethod(frame, "LedsChanged", Q_ARG(const THardwareInterface::LED_STATE*, states),
                              Q_ARG(bool*, levels));
}

void FocusOn(TTemplateWin* frame, QWidget* widget)
{
    // The window is activated first so that setFocus lands in an active window. Each short wait
    // lets the activation or the focus change be processed before the next step.
    frame->activateWindow();
    Settle(50);
    widget->setFocus(Qt::OtherFocusReason);
    Settle(50);
}


// Runs a box and shoots it once it shows.
void ShootBox(const QString& name, const std::function<void()>& run)
{
    // The shot is armed before run, because run opens the box and may not return until the box is
    // closed.
    ShootNextBox(name);
    run();
}

} // namespace

void ShootFrame()
{
    // The host frame with a sample panel, measurement buttons on, LEDs lit.
    auto* frame = new TTemplateWin(nullptr);
    // The frame is created with new and deleted by hand near the end, after the status dialog has
    // gone.
    TSample sample = BuildSample(frame);
    frame->SetWidget(sample.panel);
    frame->EnableButtons({TTemplateWin::BTN_SCHEME, TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL,
                          TTemplateWin::BTN_START, TTemplateWin::BTN_KEYBOARD, TTemplateWin::BTN_TEST_CONFIG});
    ShowLeds(frame, THardwareInterface::LED_OFF, THardwareInterface::LED_ON, THardwareInterface::LED_BLINK, true);
    FocusOn(frame, sample.name);
    Shoot(QStringLiteral("frame_panel"));

    // The keyboard under the panel: letters for a line edit, digits for a
    // spin box.
    frame->ShowKeyboard();
    Shoot(QStringLiteral("frame_keyboard"));
    FocusOn(frame, sample.voltage);
    // ShowKeyboard is called again after focus moves to the spin box, so the keyboard is shown for
    // the newly focused widget.
    frame->ShowKeyboard();
    Shoot(QStringLiteral("frame_keyboard_number"));
    // The keyboard is hidden so it does not appear in the locked and read-only shots.
    frame->VirtualKeyboard()->hide();

    // Locked, red LED on.
    DeviceLocker.Lock();
    ShowLeds(frame, THardwareInterface::LED_ON, THardwareInterface::LED_OFF, THardwareInterface::LED_OFF, false);
    Shoot(QStringLiteral("frame_locked"));
    DeviceLocker.Unlock();

    // A read-only view of the panel.
    frame->SetReadOnly();
    Shoot(QStringLiteral("frame_read_only"));

    // Message boxes over the frame.
    ShootBox(QStringLiteral("box_information"), [] {
        ShowMessageBox(QMessageBox::Information, QStringLiteral("Сообщение"),
                       QStringLiteral("Данные успешно записаны!"), QStringLiteral("OK"));
    });
    ShootBox(QStringLiteral("box_critical"), [] {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Ошибка"),
                       QStringLiteral("Ошибка связи с прибором!"), QStringLiteral("OK"));
    });
    ShootBox(QStringLiteral("box_warning"), [] {
        ShowMessageBox(QMessageBox::Warning, QStringLiteral("Внимание"),
                       QStringLiteral("Испытание с таким названием уже есть!"), QStringLiteral("Да"));
    });
    ShootBox(QStringLiteral("box_question"), [] {
        // This box and the save question get no parent, unlike the wait popup, which is given the
        // frame.
        AskQuestion(nullptr, QStringLiteral("Калвар"), QStringLiteral("\nЗавершить работу?\n"));
    });
    ShootBox(QStringLiteral("box_save_question"), [] {
        AskSaveQuestion(nullptr, QStringLiteral("Потверждение"),
                        QStringLiteral("Данные измерения не сохранены.\nСохранить замер ?"));
    });

    ShowWaitMessage(frame, QStringLiteral("Внимание!\nРабота в режиме имитатора!"));
    Shoot(QStringLiteral("wait_popup"));
    // The wait message is closed right after its shot, so it is gone before the status dialog
    // opens.
    CloseWaitMessage();

    // The device status dialog with a status record.
    {
        // The status dialog lives on the stack in this block and is destroyed before the frame is
        // deleted.
        TShowDeviceStatusWin status(frame);
        TStatusStruct record;
        record.Serial = 7;
        record.Ver = 1.5;
        record.State = 3;
        // Three error bits are set at once (0xC01), so the dialog shows several errors together.
        record.Errors = 0x1 | 0x400 | 0x800;
        record.TransTemper = 36.6;
        record.Temper = 41.2;
        status.ShowStatus(&record);
        Shoot(QStringLiteral("status_dialog"));
    }

    // The frame is deleted and a short wait passes before the splash, so the splash is shot on its
    // own.
    delete frame;
    Settle(50);

    ShowSplash(QStringLiteral(":/images/kalvar.png"));
    SplashMessage(QStringLiteral("Загрузка Базы Данных"));
    Shoot(QStringLiteral("splash"));
    HideSplash();
}

} // namespace gallery
