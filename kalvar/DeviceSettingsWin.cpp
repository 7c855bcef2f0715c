/*
 * Panel for the user's display and report settings, the default source voltages and, for
 * engineers, the board's reference capacitor. User settings move between the global UserSettings
 * and the controls through ShowSettings and SaveSettings. Board values travel through flags, not
 * direct calls: the constructor and OnRead raise NeedReadSettings, OnWrite raises
 * NeedWriteSettings, and a poll timer watches SettingsReadDone to load a reply into the boxes and
 * allow writing. The same timer shows the engineering group once UserSettings.IsEngineer is set.
 */
#include "DeviceSettingsWin.h"

#include "MessageBoxes.h"
#include "Settings.h"
#include "NumberSpinBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// Fixed widths, in pixels, of the voltage boxes and of the reference-capacitor boxes.
constexpr int VoltBoxWidth = 150;
constexpr int ReferenceBoxWidth = 200;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

template <class T>
T* MakeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new T(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The touch buttons at both ends take much of a box: the width is fixed so
// the longest value still shows.
QDoubleSpinBox* MakeSpinBox(QWidget* parent, const char* name, int decimals, double minimum, double maximum,
                            int width)
{
    auto* box = new TNumberSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(decimals);
    // QDoubleSpinBox clamps values outside this range and rounds them to the given decimals.
    box->setRange(minimum, maximum);
    box->setMinimumHeight(30);
    box->setFixedWidth(width);
    return box;
}

// A row of controls for a form: the widgets side by side, then a spacer.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout();
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    // The expanding spacer keeps the widgets packed at the left of the row.
    row->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

} // namespace

TSetupAppDeviceWin::TSetupAppDeviceWin(QWidget* parent) : QWidget(parent)
{
    SetupForm();

    // The item order is the mapping that ShowSettings and SaveSettings use: index 0 absolute,
    // index 1 percent. The items must exist before ShowSettings sets the index.
    comboBox_Tg->addItem(QStringLiteral("Абсолютное значение"));
    comboBox_Tg->addItem(QStringLiteral("Значение в процентах"));
    // Stays hidden until the poll timer sees UserSettings.IsEngineer.
    groupBox_Engineer->hide();
    // Replaces the form defaults set in SetupForm with the stored settings.
    ShowSettings();

    connect(pushButton_Read, &QPushButton::clicked, this, &TSetupAppDeviceWin::OnRead);
    connect(pushButton_Write, &QPushButton::clicked, this, &TSetupAppDeviceWin::OnWrite);
    // Until a read reply has filled the boxes, a write would put zeros or
    // stale values onto the board.
    pushButton_Write->setEnabled(false);

    check_Winding->setFont(font());
    check_Phase->setFont(font());

    // Asks for the board's reference values as soon as the panel opens; the reply arrives through
    // timerEvent.
    UserSettings.NeedReadSettings = true;

    // The id is kept for the check in timerEvent and for killTimer in the destructor.
    TimerId = startTimer(PollIntervalMs, Qt::CoarseTimer);
}

TSetupAppDeviceWin::~TSetupAppDeviceWin()
{
    if (TimerId)
        killTimer(TimerId);
    TimerId = 0;
}

void TSetupAppDeviceWin::SetupForm()
{
    setObjectName(QStringLiteral("TSetupAppDeviceWin"));
    setWindowModality(Qt::WindowModal);
    resize(800, 532);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    // Display and report.
    groupBox_Kalvar = new QGroupBox(QStringLiteral("Настройки отображения информации"), this);
    groupBox_Kalvar->setObjectName(QStringLiteral("groupBox_Kalvar"));
    formLayout = new QFormLayout(groupBox_Kalvar);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    label_Tg = MakeLabel(groupBox_Kalvar, "label_Tg", QStringLiteral("Отображение tg δ"));
    comboBox_Tg = new QComboBox(groupBox_Kalvar);
    comboBox_Tg->setObjectName(QStringLiteral("comboBox_Tg"));
    comboBox_Tg->setMinimumHeight(30);
    comboBox_Tg->setMaximumWidth(230);
    formLayout->addRow(label_Tg, Row({comboBox_Tg}));

    label_Report = MakeLabel(groupBox_Kalvar, "label_Report", QStringLiteral("Форма отчета"));
    radio_Main = MakeButton<QRadioButton>(groupBox_Kalvar, "radio_Main", QStringLiteral("Основные данные"));
    radio_Full = MakeButton<QRadioButton>(groupBox_Kalvar, "radio_Full", QStringLiteral("Полные данные"));
    formLayout->addRow(label_Report, Row({radio_Main, radio_Full}));

    label_Name = MakeLabel(groupBox_Kalvar, "label_Name", QStringLiteral("Добавлять к названию теста"));
    check_Winding = MakeButton<QCheckBox>(groupBox_Kalvar, "check_Winding", QStringLiteral("Обмотка"));
    check_Phase = MakeButton<QCheckBox>(groupBox_Kalvar, "check_Phase", QStringLiteral("Фаза/Канал"));
    formLayout->addRow(label_Name, Row({check_Winding, check_Phase}));

    label_Delimiter =
        MakeLabel(groupBox_Kalvar, "label_Delimiter", QStringLiteral("Разделитель для названия теста"));
    radio_Space = MakeButton<QRadioButton>(groupBox_Kalvar, "radio_Space", QStringLiteral("Пробел"));
    radio_Underscore = MakeButton<QRadioButton>(groupBox_Kalvar, "radio_Underscore", QStringLiteral("__"));
    radio_Dash = MakeButton<QRadioButton>(groupBox_Kalvar, "radio_Dash", QStringLiteral("\u2013\u2013"));
    formLayout->addRow(label_Delimiter, Row({radio_Space, radio_Underscore, radio_Dash}));

    label_Factory = MakeLabel(groupBox_Kalvar, "label_Factory",
                              QStringLiteral("Включать в отчет слова \"Предприятие\"\nи \"Трансформатор\""));
    radio_Factory = MakeButton<QRadioButton>(groupBox_Kalvar, "radio_Factory", QStringLiteral("Да"));
    radio_Empty = MakeButton<QRadioButton>(groupBox_Kalvar, "radio_Empty", QStringLiteral("Нет"));
    formLayout->addRow(label_Factory, Row({radio_Factory, radio_Empty}));

    // Radio buttons of one row exclude each other only.
    ReportGroup = new QButtonGroup(this);
    ReportGroup->addButton(radio_Main);
    ReportGroup->addButton(radio_Full);
    DelimiterGroup = new QButtonGroup(this);
    DelimiterGroup->addButton(radio_Space);
    DelimiterGroup->addButton(radio_Underscore);
    DelimiterGroup->addButton(radio_Dash);
    FactoryGroup = new QButtonGroup(this);
    FactoryGroup->addButton(radio_Factory);
    FactoryGroup->addButton(radio_Empty);

    // The form's own defaults.
    radio_Main->setChecked(true);
    check_Winding->setChecked(true);
    radio_Space->setChecked(true);
    radio_Empty->setChecked(true);

    verticalLayout->addWidget(groupBox_Kalvar);

    // Source voltages.
    groupBox = new QGroupBox(QStringLiteral("Настройки измерения"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    formLayout_2 = new QFormLayout(groupBox);
    formLayout_2->setObjectName(QStringLiteral("formLayout_2"));
    label_Volt = MakeLabel(groupBox, "label_Volt", QStringLiteral("Базовое напряжение источника AC, В"));
    // Example: 100 to 12000 V in steps of 500 with no decimals, starting at 6000 until
    // ShowSettings loads UserSettings.DefVolt.
    doubleSpinBox_Volt = MakeSpinBox(groupBox, "doubleSpinBox_Volt", 0, 100, 12000, VoltBoxWidth);
    doubleSpinBox_Volt->setSingleStep(500);
    doubleSpinBox_Volt->setValue(6000);
    formLayout_2->addRow(label_Volt, Row({doubleSpinBox_Volt}));
    label_VoltC2 =
        MakeLabel(groupBox, "label_VoltC2", QStringLiteral("Напряжение источника AC\nпри измерении C2(C3), В"));
    doubleSpinBox_VoltC2 = MakeSpinBox(groupBox, "doubleSpinBox_VoltC2", 0, 100, 12000, VoltBoxWidth);
    doubleSpinBox_VoltC2->setSingleStep(500);
    doubleSpinBox_VoltC2->setValue(500);
    formLayout_2->addRow(label_VoltC2, Row({doubleSpinBox_VoltC2}));
    label_VoltDC = MakeLabel(groupBox, "label_VoltDC", QStringLiteral("Базовое напряжение источника DC, В"));
    // The DC range is 200 to 4000 V; no step is set here.
    doubleSpinBox_VoltDC = MakeSpinBox(groupBox, "doubleSpinBox_VoltDC", 0, 200, 4000, VoltBoxWidth);
    doubleSpinBox_VoltDC->setValue(2500);
    formLayout_2->addRow(label_VoltDC, Row({doubleSpinBox_VoltDC}));
    verticalLayout->addWidget(groupBox);

    // Engineering group: the reference capacitor on the board.
    groupBox_Engineer = new QGroupBox(QStringLiteral("Инженерное меню"), this);
    groupBox_Engineer->setObjectName(QStringLiteral("groupBox_Engineer"));
    formLayout_3 = new QFormLayout(groupBox_Engineer);
    formLayout_3->setObjectName(QStringLiteral("formLayout_3"));
    label_Cap = MakeLabel(groupBox_Engineer, "label_Cap", QStringLiteral("Емкость эталонного конденсатора, пФ"));
    // Capacitance in pF with 2 decimals up to 999999; tangent with 5 decimals up to 99.99.
    // Example: a TGREF of 0.001234567 shows as 0.00123.
    doubleSpinBox_Cap = MakeSpinBox(groupBox_Engineer, "doubleSpinBox_Cap", 2, 0, 999999, ReferenceBoxWidth);
    formLayout_3->addRow(label_Cap, Row({doubleSpinBox_Cap}));
    label_Tan = MakeLabel(groupBox_Engineer, "label_Tan", QStringLiteral("Тангенс эталонного конденсатора"));
    doubleSpinBox_Tan = MakeSpinBox(groupBox_Engineer, "doubleSpinBox_Tan", 5, 0, 99.99, ReferenceBoxWidth);
    formLayout_3->addRow(label_Tan, Row({doubleSpinBox_Tan}));
    pushButton_Read = MakeButton<QPushButton>(groupBox_Engineer, "pushButton_Read", QStringLiteral("Считать"));
    pushButton_Write = MakeButton<QPushButton>(groupBox_Engineer, "pushButton_Write", QStringLiteral("Записать"));
    pushButton_Read->setMinimumSize(100, 64);
    pushButton_Write->setMinimumSize(100, 64);
    // A row added without a label spans both columns of the form.
    formLayout_3->addRow(Row({pushButton_Read, pushButton_Write}));
    verticalLayout->addWidget(groupBox_Engineer);
}

void TSetupAppDeviceWin::OnRead()
{
    // Only raises the flag; the values reach the boxes later through timerEvent.
    UserSettings.NeedReadSettings = true;
}

void TSetupAppDeviceWin::OnWrite()
{
    // Ignored until a read reply has filled the boxes, in line with the Write button being
    // disabled until then.
    if (!BoardValuesRead)
        return;
    UserSettings.DeviceSettings.CREF = doubleSpinBox_Cap->value();
    UserSettings.DeviceSettings.TGREF = doubleSpinBox_Tan->value();
    // The values go into UserSettings.DeviceSettings, and the write is only requested through this
    // flag.
    UserSettings.NeedWriteSettings = true;
}

void TSetupAppDeviceWin::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != TimerId) {
        QWidget::timerEvent(event);
        return;
    }
    // Once shown, the group is never hidden again by this timer.
    if (UserSettings.IsEngineer)
        groupBox_Engineer->show();
    if (UserSettings.SettingsReadDone) {
        // Cleared first, so each read reply is loaded into the boxes only once.
        UserSettings.SettingsReadDone = false;
        // setValue clamps and rounds to the box's range and decimals, so a later write sends the
        // value shown, not the one received.
        doubleSpinBox_Cap->setValue(UserSettings.DeviceSettings.CREF);
        doubleSpinBox_Tan->setValue(UserSettings.DeviceSettings.TGREF);
        BoardValuesRead = true;
        pushButton_Write->setEnabled(true);
    }
}

void TSetupAppDeviceWin::ShowSettings()
{
    comboBox_Tg->setCurrentIndex(UserSettings.ShowTgPercent ? 1 : 0);
    (UserSettings.ReportFull ? radio_Full : radio_Main)->setChecked(true);
    (UserSettings.IsFactory ? radio_Factory : radio_Empty)->setChecked(true);
    // 1 selects the underscores, 2 the dashes, and any other value the space.
    switch (UserSettings.Delimiter) {
    case 1: radio_Underscore->setChecked(true); break;
    case 2: radio_Dash->setChecked(true); break;
    default: radio_Space->setChecked(true); break;
    }
    check_Winding->setChecked(UserSettings.IsWinding);
    check_Phase->setChecked(UserSettings.IsPhase);
    doubleSpinBox_Volt->setValue(UserSettings.DefVolt);
    doubleSpinBox_VoltC2->setValue(UserSettings.DefVoltC2);
    doubleSpinBox_VoltDC->setValue(UserSettings.DefVoltDC);
}

bool TSetupAppDeviceWin::SaveSettings()
{
    // A full copy is taken so the fields filled from the screen can be put back if saving fails.
    const TUserSettingsStruct before = UserSettings;
    UserSettings.ShowTgPercent = comboBox_Tg->currentIndex() == 1;
    UserSettings.ReportFull = radio_Full->isChecked();
    UserSettings.IsWinding = check_Winding->isChecked();
    UserSettings.IsPhase = check_Phase->isChecked();
    // If none of the three buttons is checked, Delimiter keeps its previous value.
    if (radio_Space->isChecked())
        UserSettings.Delimiter = 0;
    else if (radio_Underscore->isChecked())
        UserSettings.Delimiter = 1;
    else if (radio_Dash->isChecked())
        UserSettings.Delimiter = 2;
    UserSettings.IsFactory = radio_Factory->isChecked();
    UserSettings.DefVolt = doubleSpinBox_Volt->value();
    UserSettings.DefVoltC2 = doubleSpinBox_VoltC2->value();
    UserSettings.DefVoltDC = doubleSpinBox_VoltDC->value();

    // Save writes the settings file; on success the new values stay in memory.
    if (UserSettings.Save())
        return true;
    // The settings in memory and on the screen stay what the file holds.
    UserSettings.ShowTgPercent = before.ShowTgPercent;
    // Only the fields written from the screen are put back, so request flags and DeviceSettings
    // changed meanwhile are not replaced by the old copy.
    UserSettings.ReportFull = before.ReportFull;
    UserSettings.IsWinding = before.IsWinding;
    UserSettings.IsPhase = before.IsPhase;
    UserSettings.Delimiter = before.Delimiter;
    UserSettings.IsFactory = before.IsFactory;
    UserSettings.DefVolt = before.DefVolt;
    UserSettings.DefVoltC2 = before.DefVoltC2;
    UserSettings.DefVoltDC = before.DefVoltDC;
    // Puts the restored values back on the controls.
    ShowSettings();
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Внимание!\nНе могу записать файл настроек!"), QStringLiteral("OK"));
    return false;
}
