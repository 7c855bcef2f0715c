/*
 * Shared part of the measurement-setup panels: it builds the common form widgets, wires them,
 * loads stored settings into them and writes them back. BuildCommonWidgets must run first, because
 * AddNameRows, MakeSchemeFrame, ConnectCommon and SetMode all use the widgets it creates.
 * ConnectHost wires Ok, Cancel and Scheme once HostWin is set. SetTest hands a test's stored
 * settings to SetParams, the Fill* helpers place values in the form, and WriteCommon and
 * WriteNorms copy the form back into a TMeasurementSettingsStruct. SetMode switches between the
 * three modes (fixed frequency, sweep and DC), and every frequency change runs
 * updateVoltageMaximum, which caps the source voltage through MaxVoltageForRange. The norm widgets
 * exist only when BuildCommonWidgets was given withNorms, and each norm path tests cb_Norm_F or
 * frame_NormFix first.
 */
#include "SetupCommon.h"

#include "DeviceLocker.h"
#include "HardwareInterface.h"
#include "MessageBoxes.h"
#include "ResultVocabulary.h"
#include "Settings.h"
#include "ShowSchemeWin.h"
#include "TemplateWin.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "NumberSpinBox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <cfloat>
#include <cmath>

// ---------------------------------------------------------------- list item

MyListWidgetItem::MyListWidgetItem()
    : QListWidgetItem(nullptr, QListWidgetItem::Type)
{
}

// Orders frequency items by the number stored under Qt::UserRole rather than by their text. As a
// result sortItems puts 25 before 100, where a text sort would put "100" first.
bool MyListWidgetItem::operator<(const QListWidgetItem& other) const
{
    return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
}

// ---------------------------------------------------------------- limits

double MaxVoltageForFrequency(double f)
{
    // Ceiling of the source voltage in volts for one frequency in Hz, in bands whose upper edges
    // are inclusive: 30 Hz gives 8000, 50 Hz gives 12000, 300 Hz gives 10000 and 600 Hz gives
    // 5000.
    if (f <= 30.0)
        return 8000.0;
    if (f <= 200.0)
        return 12000.0;
    if (f <= 300.0)
        return 10000.0;
    if (f <= 400.0)
        return 7500.0;
    if (f <= 500.0)
        return 6000.0;
    return 5000.0; // also NaN
}

// Takes the stricter of the two ends only. For example, 15 to 600 Hz gives min(8000, 5000) = 5000,
// and 100 to 250 Hz gives min(12000, 10000) = 10000.
double MaxVoltageForRange(double f1, double f2)
{
    return std::min(MaxVoltageForFrequency(f1), MaxVoltageForFrequency(f2));
}

// Maps a delimiter index to its separator: 0 is a space, 1 an underscore and 2 a hyphen. Any other
// index gives an empty QString.
QString NameDelimiter(int delimiter)
{
    switch (delimiter) {
    case 0: return QStringLiteral(" ");
    case 1: return QStringLiteral("_");
    case 2: return QStringLiteral("-");
    default: return QString();
    }
}

// ---------------------------------------------------------------- panel

namespace {

// These values are used as array indexes: SetMode picks from captions[] and kinds[] by them, so
// ModeFix, ModeFreq and ModeDC must stay 0, 1 and 2.
enum TMode { ModeFix, ModeFreq, ModeDC };

} // namespace

TSetupWinCommon::TSetupWinCommon(QWidget* parent)
    : TSetupMeasurementWinTemplate(parent)
{
}

TSetupWinCommon::~TSetupWinCommon() = default;

// Does nothing unless both object and test are given. An empty or missing name marks the test as
// new, and only a new test may change mode, because frame_Mode is enabled just then. The stored
// settings are copied out of test and passed to SetParams together with object.
void TSetupWinCommon::SetTest(TDBLevel* object, TTestLevel* test, QString* name, QString* comment)
{
    if (!object || !test)
        return;
    const QString testName = name ? *name : QString();
    IsNewTest = testName.isEmpty();
    ObjectLevel = object;
    TestLevel = test;
    // Set before setText so that a stored name longer than 50 characters is cut to 50 when shown.
    edit_Name->setMaxLength(50);
    edit_Name->setText(testName);
    edit_Comment->setText(comment ? *comment : QString());
    frame_Mode->setEnabled(IsNewTest);
    TMeasurementSettingsStruct stored;
    test->CopyTo(&stored);
    SetParams(object, &stored);
}

QLabel* TSetupWinCommon::MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Installs the outer grid layout on this panel itself and returns the inner contents widget, into
// which the caller builds its form. widgetResizable makes the contents follow the area's width and
// the horizontal bar is off, so the form scrolls vertically only. Passing framed as false removes
// the border.
QWidget* TSetupWinCommon::MakeScrollArea(bool framed)
{
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setVerticalSpacing(6);
    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!framed)
        scrollArea->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scrollArea, 0, 0);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollArea->setWidget(scrollAreaWidgetContents);
    return scrollAreaWidgetContents;
}

// Creates a disabled, read-only line for a value that is shown but not edited. The textChanged
// hook resets the cursor on every setText. Centred lines are also narrowed to 60 pixels.
QLineEdit* TSetupWinCommon::MakePassportLine(QWidget* parent, const char* name, bool centred)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEnabled(false);
    edit->setReadOnly(true);
    edit->setMinimumHeight(32);
    // A name longer than the line shows its start.
    connect(edit, &QLineEdit::textChanged, edit, [edit] { edit->setCursorPosition(0); });
    if (centred) {
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaximumWidth(60);
    }
    return edit;
}

// Needs edit_Name and edit_Comment to exist already, so BuildCommonWidgets must have run. The
// rich-text label only wraps its caption in HTML.
void TSetupWinCommon::AddNameRows(QFormLayout* form, QWidget* area)
{
    form->addRow(MakeLabel(area, "label_14", QStringLiteral("Название")), edit_Name);
    auto* commentLabel = MakeLabel(area, "label_2", QStringLiteral("<html><head/><body><p>Примечание</p></body></html>"));
    commentLabel->setTextFormat(Qt::RichText);
    form->addRow(commentLabel, edit_Comment);
}

// Places label_Scheme, fixed at 320 by 160, top-aligned on the left and an empty stretching frame
// on the right. That side frame is handed back through side so the caller can fill it. Needs
// label_Scheme from BuildCommonWidgets.
QFrame* TSetupWinCommon::MakeSchemeFrame(QWidget* area, QFrame*& side)
{
    auto* frame = MakeFrame(area, "frame");
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    label_Scheme->setFixedSize(320, 160);
    frameLayout->addWidget(label_Scheme, 0, Qt::AlignTop);
    side = MakeFrame(frame, "frame_5");
    frameLayout->addWidget(side, 1);
    return frame;
}

// With styled true the frame gets a raised styled-panel border; otherwise it is a plain container
// with no frame shape set.
QFrame* TSetupWinCommon::MakeFrame(QWidget* parent, const char* name, bool styled)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    if (styled) {
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
    }
    return frame;
}

QRadioButton* TSetupWinCommon::MakeRadio(QWidget* parent, const char* name, const QString& text)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QLatin1String(name));
    radio->setMinimumHeight(36);
    return radio;
}

// Returns a TNumberSpinBox. Decimals are set before the range, and the range before the value,
// because QDoubleSpinBox rounds both range and value to its decimals and clamps a value to the
// current range. Set the other way round, box_Voltage's 500 would be clamped to the default
// maximum of 99.99.
QDoubleSpinBox* TSetupWinCommon::MakeSpinBox(QWidget* parent, const char* name, double minimum, double maximum,
                                             int decimals, double value, double step)
{
    auto* box = new TNumberSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setValue(value);
    box->setMinimumSize(130, 36);
    return box;
}

QComboBox* TSetupWinCommon::MakeCombo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    combo->setMinimumHeight(36);
    return combo;
}

// Creates a small coloured marker, 20 pixels wide and 24 to 29 pixels high. colour is inserted
// into the style sheet unchanged, so any CSS colour name works.
QFrame* TSetupWinCommon::MakeColourFrame(QWidget* parent, const char* name, const char* colour)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFixedWidth(20);
    frame->setMaximumHeight(29);
    frame->setMinimumHeight(24);
    frame->setStyleSheet(QStringLiteral("QFrame { background-color: %1; }").arg(QLatin1String(colour)));
    return frame;
}

// Wraps the spin box in a plain cell widget with 10-pixel side margins so it can be placed with
// setCellWidget. CellSpinValue and SetCellSpinValue find the box again with findChild. The table's
// font is copied so the editor matches the other cells.
QWidget* TSetupWinCommon::MakeCellSpinBox(QTableWidget* table, double minimum, double maximum, int decimals,
                                          double step, double value)
{
    auto* cell = new QWidget(table);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(10, 0, 10, 0);
    auto* box = new TNumberSpinBox(cell);
    box->setFont(table->font());
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setValue(value);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(box);
    return cell;
}

// Returns 0.0 when the table is null or the cell has no widget or no spin box, so an empty cell
// reads as zero.
double TSetupWinCommon::CellSpinValue(QTableWidget* table, int row, int column)
{
    QWidget* cell = table ? table->cellWidget(row, column) : nullptr;
    auto* box = cell ? cell->findChild<QDoubleSpinBox*>() : nullptr;
    return box ? box->value() : 0.0;
}

// Cells without a spin box are left alone.
void TSetupWinCommon::SetCellSpinValue(QTableWidget* table, int row, int column, double value)
{
    QWidget* cell = table ? table->cellWidget(row, column) : nullptr;
    if (auto* box = cell ? cell->findChild<QDoubleSpinBox*>() : nullptr)
        box->setValue(value);
}

// Creates every widget the shared code uses and parents most of them to parent. deltaItems fills
// combo_Delta, whose texts FixedDeviation later parses as numbers.
void TSetupWinCommon::BuildCommonWidgets(QWidget* parent, bool withNorms, const QStringList& deltaItems)
{
    edit_Name = new QLineEdit(parent);
    edit_Name->setObjectName(QStringLiteral("edit_Name"));
    edit_Name->setMinimumHeight(36);
    edit_Comment = new QLineEdit(parent);
    edit_Comment->setObjectName(QStringLiteral("edit_Comment"));
    edit_Comment->setMinimumHeight(36);

    label_Scheme = MakeLabel(parent, "label_Scheme", QStringLiteral("TextLabel"));
    label_Scheme->setFrameShape(QFrame::StyledPanel);
    label_Scheme->setMinimumSize(320, 160);
    label_Scheme->setAlignment(Qt::AlignCenter);

    frame_Mode = MakeFrame(parent, "frame_Mode");
    radio_Fix = MakeRadio(frame_Mode, "radio_Fix", QStringLiteral("tgδ, C"));
    radio_Freq = MakeRadio(frame_Mode, "radio_Freq", QStringLiteral("tgδ(f), C(f)"));
    radio_DC = MakeRadio(frame_Mode, "radio_DC", QStringLiteral("R, Hm"));
    radio_Fix->setChecked(true);
    auto* modeLayout = new QHBoxLayout(frame_Mode);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(16);
    modeLayout->addWidget(radio_Fix);
    modeLayout->addWidget(radio_Freq);
    modeLayout->addWidget(radio_DC);
    modeLayout->addStretch();

    frame_Measure = MakeFrame(parent, "frame_Measure", true);
    gridLayout_Measure = new QGridLayout(frame_Measure);
    gridLayout_Measure->setVerticalSpacing(9);
    label_Freq_Setup = MakeLabel(frame_Measure, "label_Freq_Setup",
                                 QStringLiteral("1.1. Настройка схемы измерения при переменной частоте"));
    QFont bold = label_Freq_Setup->font();
    bold.setBold(true);
    label_Freq_Setup->setFont(bold);
    label_Voltage = MakeLabel(frame_Measure, "label_Voltage", QStringLiteral("Напряжение источника"));
    // Voltage in volts: 100 to 12000, whole numbers, defaulting to 500 in steps of 500.
    // updateVoltageMaximum and SetMode later narrow this range for each mode.
    box_Voltage = MakeSpinBox(frame_Measure, "box_Voltage", 100, 12000, 0, 500, 500);
    box_Voltage->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    label_Fix = MakeLabel(frame_Measure, "label_Fix", QStringLiteral("Частота напряжения"));
    frame_FreqMode = MakeFrame(frame_Measure, "frame_FreqMode");
    auto* freqModeLayout = new QVBoxLayout(frame_FreqMode);
    freqModeLayout->setContentsMargins(0, 0, 0, 0);

    // Sweep.
    frame_Freq = MakeFrame(frame_FreqMode, "frame_Freq", true);
    auto* freqLayout = new QGridLayout(frame_Freq);
    freqLayout->setContentsMargins(9, 9, 9, 9);
    radio_FreqDia = MakeRadio(frame_Freq, "radio_FreqDia", QStringLiteral("В диапазоне"));
    radio_FreqDia->setChecked(true);
    frame_Dia = MakeFrame(frame_Freq, "frame_Dia");
    auto* diaLayout = new QHBoxLayout(frame_Dia);
    diaLayout->setContentsMargins(24, 0, 0, 0);
    // Sweep bounds in Hz, from 15 to 600, starting at the full span. OnOk rejects a stop that is
    // not above the start.
    box_FreqStart = MakeSpinBox(frame_Dia, "box_FreqStart", 15, 600, 0, 15);
    box_FreqStop = MakeSpinBox(frame_Dia, "box_FreqStop", 15, 600, 0, 600);
    // WriteCommon reads these texts back as numbers and FillSweepRange selects one by index, so
    // the order 25, 50, 100 matters.
    cb_Step = MakeCombo(frame_Dia, "cb_Step", {QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("100")});
    diaLayout->addWidget(box_FreqStart);
    diaLayout->addWidget(MakeLabel(frame_Dia, "label_5", QStringLiteral("÷")));
    diaLayout->addWidget(box_FreqStop);
    diaLayout->addWidget(MakeLabel(frame_Dia, "label_1", QStringLiteral("кратность")));
    diaLayout->addWidget(cb_Step);
    diaLayout->addWidget(MakeLabel(frame_Dia, "label_4", QStringLiteral("Гц")));
    diaLayout->addStretch();
    radio_FreqTable = MakeRadio(frame_Freq, "radio_FreqTable", QStringLiteral("На произвольно выбранной частоте"));
    frame_Table = MakeFrame(frame_Freq, "frame_Table");
    auto* tableLayout = new QHBoxLayout(frame_Table);
    tableLayout->setContentsMargins(24, 0, 0, 0);
    listWidget_Freq = new QListWidget(frame_Table);
    listWidget_Freq->setObjectName(QStringLiteral("listWidget_Freq"));
    listWidget_Freq->setFixedSize(110, 110);
    toolButton_AddFreq = new QToolButton(frame_Table);
    toolButton_AddFreq->setObjectName(QStringLiteral("toolButton_AddFreq"));
    toolButton_AddFreq->setText(QStringLiteral("..."));
    toolButton_AddFreq->setIcon(QIcon(QStringLiteral(":/icons/onebit_29_left.png")));
    toolButton_AddFreq->setIconSize(QSize(24, 24));
    toolButton_AddFreq->setMinimumSize(48, 48);
    toolButton_AddFreq->setToolTip(QStringLiteral("Добавить частоту"));
    toolButton_RemFreq = new QToolButton(frame_Table);
    toolButton_RemFreq->setObjectName(QStringLiteral("toolButton_RemFreq"));
    toolButton_RemFreq->setIcon(QIcon(QStringLiteral(":/icons/onebit_33_cancel.png")));
    toolButton_RemFreq->setIconSize(QSize(24, 24));
    toolButton_RemFreq->setMinimumSize(48, 48);
    toolButton_RemFreq->setToolTip(QStringLiteral("Удалить частоту"));
    // Frequency to add: 15 to 600 Hz with one decimal, stepping by 50. AddFrequency uses its text
    // for the duplicate check and its value for sorting.
    box_AddFreq = MakeSpinBox(frame_Table, "box_AddFreq", 15, 600, 1, 15, 50);
    auto* buttonColumn = new QVBoxLayout();
    buttonColumn->addWidget(toolButton_AddFreq);
    buttonColumn->addWidget(toolButton_RemFreq);
    buttonColumn->addStretch();
    tableLayout->addWidget(listWidget_Freq);
    tableLayout->addLayout(buttonColumn);
    tableLayout->addWidget(box_AddFreq, 0, Qt::AlignTop);
    tableLayout->addWidget(MakeLabel(frame_Table, "label_11", QStringLiteral("Гц")), 0, Qt::AlignTop);
    tableLayout->addStretch();
    freqLayout->addWidget(radio_FreqDia, 0, 0);
    freqLayout->addWidget(frame_Dia, 1, 0);
    freqLayout->addWidget(radio_FreqTable, 2, 0);
    freqLayout->addWidget(frame_Table, 3, 0);

    // Fixed frequency.
    frame_Fix = MakeFrame(frame_FreqMode, "frame_Fix");
    auto* fixLayout = new QHBoxLayout(frame_Fix);
    fixLayout->setContentsMargins(0, 0, 0, 0);
    box_Freq = MakeSpinBox(frame_Fix, "box_Freq", 15, 600, 1, 50);
    combo_Delta = MakeCombo(frame_Fix, "combo_Delta", deltaItems);
    fixLayout->addWidget(box_Freq);
    fixLayout->addWidget(MakeLabel(frame_Fix, "label_13", QStringLiteral("±")));
    fixLayout->addWidget(combo_Delta);
    fixLayout->addWidget(MakeLabel(frame_Fix, "label_16", QStringLiteral("Гц")));
    fixLayout->addStretch();

    // DC.
    frame_DC = MakeFrame(frame_FreqMode, "frame_DC");
    auto* dcLayout = new QHBoxLayout(frame_DC);
    dcLayout->setContentsMargins(0, 0, 0, 0);
    frame_R = MakeFrame(frame_DC, "frame_R", true);
    auto* rLayout = new QHBoxLayout(frame_R);
    radio_R60 = MakeRadio(frame_R, "radio_R60", QStringLiteral("R60"));
    radio_R600 = MakeRadio(frame_R, "radio_R600", QStringLiteral("R600"));
    radio_R60->setChecked(true);
    rLayout->setSpacing(16);
    rLayout->addWidget(radio_R60);
    rLayout->addWidget(radio_R600);
    dcLayout->addWidget(frame_R);
    dcLayout->addStretch();

    // The three mode frames share one column, and SetMode shows exactly one of them.
    freqModeLayout->addWidget(frame_Freq);
    freqModeLayout->addWidget(frame_Fix);
    freqModeLayout->addWidget(frame_DC);

    label_Average = MakeLabel(frame_Measure, "label_Average", QStringLiteral("Время усреднения, сек."));
    frame_Average = MakeFrame(frame_Measure, "frame_Average");
    auto* averageLayout = new QHBoxLayout(frame_Average);
    averageLayout->setContentsMargins(0, 0, 0, 0);
    // These four times must stay in the same order as times[] in WriteCommon and the index choice
    // in FillAverage. Index 2 makes 5 seconds the default.
    cb_Average = MakeCombo(frame_Average, "cb_Average",
                           {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("10")});
    cb_Average->setCurrentIndex(2);
    cb_Average->setMinimumWidth(90);
    averageLayout->addWidget(cb_Average);
    averageLayout->addStretch();

    // Without norms the norm widgets are never created here; ConnectCommon, SetMode, FillNorms and
    // WriteNorms test cb_Norm_F or frame_NormFix before using them.
    if (!withNorms)
        return;

    // Index 0 means the norms are not used, and ConnectCommon disables a mode's norm inputs while
    // its combo sits at 0.
    const QStringList normItems = {QStringLiteral("Не используются"), QStringLiteral("Заданные пользователем")};
    const QString normTitle = QStringLiteral("Нормирование результатов измерения");

    // Norms for the sweep mode: the allowed spread of K2 between phases, from 1 to 100 percent.
    frame_Norm = MakeFrame(parent, "frame_Norm", true);
    auto* normLayout = new QGridLayout(frame_Norm);
    cb_Norm_F = MakeCombo(frame_Norm, "cb_Norm_F", normItems);
    box_Percent = MakeSpinBox(frame_Norm, "box_Percent", 1, 100, 0, 1);
    auto* k2Text = MakeLabel(frame_Norm, "label_K2",
                             QStringLiteral("При аппроксимации зависимости формулой tgδ(f) = K1 + K2*f\n"
                                            "разброс величины K2 для вводов разных фаз не более:"));
    auto* k2Label = MakeLabel(frame_Norm, "label", QStringLiteral("ΔK2(%)  ≤"));
    k2Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    normLayout->addWidget(MakeLabel(frame_Norm, "label_NormF", normTitle), 0, 0);
    normLayout->addWidget(cb_Norm_F, 0, 1, 1, 3);
    normLayout->addWidget(k2Text, 1, 0, 1, 4);
    normLayout->addWidget(k2Label, 2, 0);
    normLayout->addWidget(box_Percent, 2, 1);
    normLayout->addWidget(MakeLabel(frame_Norm, "label_Pc", QStringLiteral("%")), 2, 2);
    normLayout->setColumnStretch(3, 1);

    // Norms for the fixed-frequency mode, shown only in ModeFix.
    frame_NormFix = MakeFrame(parent, "frame_NormFix", true);
    auto* normFixLayout = new QGridLayout(frame_NormFix);
    cb_Norm_FX = MakeCombo(frame_NormFix, "cb_Norm_FX", normItems);
    label_NormFix = MakeLabel(frame_NormFix, "label_NormFix", QString());
    tableWidget_Norm = new QTableWidget(frame_NormFix);
    tableWidget_Norm->setObjectName(QStringLiteral("tableWidget_Norm"));
    normFixLayout->addWidget(MakeLabel(frame_NormFix, "label_NormFX", normTitle), 0, 0);
    normFixLayout->addWidget(cb_Norm_FX, 0, 1);
    normFixLayout->addWidget(label_NormFix, 1, 0, 1, 2);
    normFixLayout->addWidget(tableWidget_Norm, 2, 0, 1, 2);
    normFixLayout->setColumnStretch(1, 1);

    // Norms for DC, shown only in ModeDC: insulation resistance in MOhm and two threshold pairs,
    // DAR and PI. Each threshold ranges from 0.1 to 9.99, with defaults of 1.5/2.0 and 1.3/1.6.
    frame_NormR = MakeFrame(parent, "frame_NormR", true);
    auto* normRLayout = new QGridLayout(frame_NormR);
    cb_Norm_R = MakeCombo(frame_NormR, "cb_Norm_R", normItems);
    box_R = MakeSpinBox(frame_NormR, "box_R", 1, 1000000, 2, 3000);
    box_R->setMinimumWidth(170);
    box_DAR1 = MakeSpinBox(frame_NormR, "box_DAR1", 0.1, 9.99, 2, 1.5, 0.1);
    box_DAR2 = MakeSpinBox(frame_NormR, "box_DAR2", 0.1, 9.99, 2, 2.0, 0.1);
    box_PI1 = MakeSpinBox(frame_NormR, "box_PI1", 0.1, 9.99, 2, 1.3, 0.1);
    box_PI2 = MakeSpinBox(frame_NormR, "box_PI2", 0.1, 9.99, 2, 1.6, 0.1);
    frame_r1 = MakeColourFrame(frame_NormR, "frame_r1", "red");
    frame_y1 = MakeColourFrame(frame_NormR, "frame_y1", "yellow");
    frame_g1 = MakeColourFrame(frame_NormR, "frame_g1", "green");
    frame_r2 = MakeColourFrame(frame_NormR, "frame_r2", "red");
    frame_y2 = MakeColourFrame(frame_NormR, "frame_y2", "yellow");
    frame_g2 = MakeColourFrame(frame_NormR, "frame_g2", "green");
    // Lays out one threshold pair as red marker, lower box, yellow marker, upper box, green
    // marker. SetThresholdGuard keeps the lower box from going above the upper one.
    auto thresholdRow = [this](QFrame* r, QDoubleSpinBox* lower, QFrame* y, QDoubleSpinBox* upper, QFrame* g) {
        auto* row = new QHBoxLayout();
        row->setSpacing(4);
        row->addWidget(r);
        row->addWidget(lower);
        row->addWidget(y);
        row->addWidget(upper);
        row->addWidget(g);
        row->addStretch();
        Q_UNUSED(this);
        return row;
    };
    normRLayout->addWidget(MakeLabel(frame_NormR, "label_NormR", normTitle), 0, 0);
    normRLayout->addWidget(cb_Norm_R, 0, 1);
    normRLayout->addWidget(MakeLabel(frame_NormR, "label_RIsol", QString()), 1, 0);
    auto* rRow = new QHBoxLayout();
    rRow->addWidget(box_R);
    rRow->addWidget(MakeLabel(frame_NormR, "label_MOhm", QStringLiteral("МОм")));
    rRow->addStretch();
    normRLayout->addLayout(rRow, 1, 1);
    normRLayout->addWidget(
        MakeLabel(frame_NormR, "label_DAR", QStringLiteral("Пороговые значения для\nкоэффициента абсорбции DAR")), 2, 0);
    normRLayout->addLayout(thresholdRow(frame_r1, box_DAR1, frame_y1, box_DAR2, frame_g1), 2, 1);
    normRLayout->addWidget(
        MakeLabel(frame_NormR, "label_PI", QStringLiteral("Пороговые значения для\nкоэффициента поляризации PI")), 3, 0);
    normRLayout->addLayout(thresholdRow(frame_r2, box_PI1, frame_y2, box_PI2, frame_g2), 3, 1);
    normRLayout->setColumnStretch(1, 1);
}

// Wires the host only when HostWin is set. Cancel rejects the host directly, while Ok goes through
// OnOk, which validates before accepting. The lock handler holds the host through a QPointer, so a
// lock change arriving after the host is destroyed does nothing; while the device is locked, the
// host's data area is disabled.
void TSetupWinCommon::ConnectHost()
{
    grabGesture(Qt::PinchGesture);
    if (HostWin) {
        HostWin->EnableButtons({TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_SCHEME,
                                TTemplateWin::BTN_KEYBOARD});
        connect(HostWin->toolButton_Cancel, &QToolButton::clicked, HostWin, &QDialog::reject);
        connect(HostWin->toolButton_Ok, &QToolButton::clicked, this, &TSetupWinCommon::OnOk);
        connect(HostWin->toolButton_Scheme, &QToolButton::clicked, this, &TSetupWinCommon::ShowScheme);
        QPointer<TTemplateWin> host(HostWin);
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, this, [host](bool locked) {
            if (host)
                host->dataArea->setEnabled(!locked);
        });
        DeviceLocker.UpdateWindows();
    }
}

// Keeps a threshold pair ordered: a change that would put the lower box above the upper, or the
// upper below the lower, is undone by restoring *last, the last accepted value. For example, with
// DAR at 1.5 and 2.0, entering 2.1 in the lower box snaps it back to 1.5. The restoring setValue
// re-enters this slot, passes the check and stores the same value again.
void TSetupWinCommon::SetThresholdGuard(QDoubleSpinBox* box, double* last, QDoubleSpinBox* lower,
                                        QDoubleSpinBox* upper)
{
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, box, last, lower, upper](double v) {
        // FillNorms sets the pair one box at a time. Without this skip, stored values of 2.5/3.0
        // replacing 1.5/2.0 would be rejected at the first step, since 2.5 is above the old upper
        // value of 2.0.
        if (m_FillingNorms)
            return;
        const bool isLower = box == lower;
        if ((isLower && v > upper->value()) || (!isLower && v < lower->value()))
            box->setValue(*last);
        else
            *last = v;
    });
}

// Must run after BuildCommonWidgets. Every frequency input feeds updateVoltageMaximum, so the
// voltage ceiling always follows the current frequencies.
void TSetupWinCommon::ConnectCommon()
{
    connect(radio_Fix, &QRadioButton::clicked, this, &TSetupWinCommon::OnRadioFix);
    connect(radio_Freq, &QRadioButton::clicked, this, &TSetupWinCommon::OnRadioFreq);
    connect(radio_DC, &QRadioButton::clicked, this, &TSetupWinCommon::OnRadioDC);
    connect(radio_FreqDia, &QRadioButton::clicked, this, &TSetupWinCommon::OnRadioFreqDia);
    connect(radio_FreqTable, &QRadioButton::clicked, this, &TSetupWinCommon::OnRadioFreqTable);
    connect(box_FreqStart, &QDoubleSpinBox::valueChanged, this, &TSetupWinCommon::updateVoltageMaximum);
    connect(box_FreqStop, &QDoubleSpinBox::valueChanged, this, &TSetupWinCommon::updateVoltageMaximum);
    connect(box_Freq, &QDoubleSpinBox::valueChanged, this, &TSetupWinCommon::updateVoltageMaximum);
    connect(combo_Delta, &QComboBox::currentIndexChanged, this, &TSetupWinCommon::updateVoltageMaximum);
    // Once the user has edited the voltage, SetMode stops replacing it with the mode's default.
    connect(box_Voltage, &QDoubleSpinBox::editingFinished, this, [this] { VoltageEdited = true; });
    connect(toolButton_AddFreq, &QToolButton::clicked, this, &TSetupWinCommon::AddFrequency);
    connect(toolButton_RemFreq, &QToolButton::clicked, this, &TSetupWinCommon::RemoveFrequency);
    // Clicks on the scheme picture reach eventFilter, which opens the scheme window.
    label_Scheme->installEventFilter(this);

    if (!cb_Norm_F)
        return;
    connect(cb_Norm_F, &QComboBox::currentIndexChanged, this, [this](int index) {
        box_Percent->setEnabled(index != 0);
    });
    connect(cb_Norm_FX, &QComboBox::currentIndexChanged, this, [this](int index) {
        tableWidget_Norm->setEnabled(index != 0);
    });
    connect(cb_Norm_R, &QComboBox::currentIndexChanged, this, [this](int index) {
        for (QDoubleSpinBox* box : {box_R, box_DAR1, box_DAR2, box_PI1, box_PI2})
            box->setEnabled(index != 0);
    });
    // Each box gets its own last-value slot. Both calls of a pair pass the same lower and upper
    // box, which lets the guard tell which side is changing.
    SetThresholdGuard(box_DAR1, &LastDAR1, box_DAR1, box_DAR2);
    SetThresholdGuard(box_DAR2, &LastDAR2, box_DAR1, box_DAR2);
    SetThresholdGuard(box_PI1, &LastPI1, box_PI1, box_PI2);
    SetThresholdGuard(box_PI2, &LastPI2, box_PI1, box_PI2);
    // The combos start at index 0, so their inputs start disabled to match. They become enabled
    // only when a combo changes to a non-zero index, for example through FillNorms.
    for (QWidget* widget : {static_cast<QWidget*>(tableWidget_Norm), static_cast<QWidget*>(box_Percent),
                            static_cast<QWidget*>(box_R), static_cast<QWidget*>(box_DAR1),
                            static_cast<QWidget*>(box_DAR2), static_cast<QWidget*>(box_PI1),
                            static_cast<QWidget*>(box_PI2)})
        widget->setEnabled(false);
}

// Reads the ± deviation from combo_Delta's text, treating a decimal comma as a point. Text that is
// not a number gives 0.
double TSetupWinCommon::FixedDeviation() const
{
    QString text = combo_Delta->currentText();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text.toDouble();
}

// Resets the ceiling to 12000 first, so a case with no matching branch is not left with an older,
// lower limit. Lowering the maximum also clamps the current voltage: a 6000 V setting drops to
// 5000 when the sweep reaches 600 Hz.
void TSetupWinCommon::updateVoltageMaximum()
{
    box_Voltage->setMaximum(12000.0);
    if (radio_Freq->isChecked()) {
        if (radio_FreqDia->isChecked()) {
            box_Voltage->setMaximum(MaxVoltageForRange(box_FreqStart->value(), box_FreqStop->value()));
        } else if (radio_FreqTable->isChecked()) {
            // With an empty list, lowest stays at DBL_MAX, which falls in the top band, so the
            // ceiling becomes 5000 V.
            double lowest = DBL_MAX;
            double highest = DBL_MIN;
            for (int i = 0; i < listWidget_Freq->count(); ++i) {
                const double f = listWidget_Freq->item(i)->data(Qt::UserRole).toDouble();
                lowest = std::min(lowest, f);
                highest = std::max(highest, f);
            }
            box_Voltage->setMaximum(MaxVoltageForRange(lowest, highest));
        }
    } else if (radio_Fix->isChecked()) {
        // The whole f ± delta band counts. For example, 50 ± 2 Hz spans 48 to 52 Hz and gives
        // 12000 V, while 490 ± 20 Hz spans 470 to 510 Hz and gives min(6000, 5000) = 5000 V.
        const double f = box_Freq->value();
        const double delta = FixedDeviation();
        box_Voltage->setMaximum(MaxVoltageForRange(f - delta, f + delta));
    } else if (radio_DC->isChecked()) {
        // DC is capped at 4000 V regardless of what the frequency inputs hold.
        box_Voltage->setMaximum(4000.0);
    }
}

double TSetupWinCommon::DefaultACVoltage() const
{
    return UserSettings.DefVolt;
}

// mode must be ModeFix, ModeFreq or ModeDC, since it indexes captions[] and kinds[] directly. The
// minimum is set and updateVoltageMaximum runs before the default voltage is placed, so the
// default is clamped into the new mode's range; switching to DC, for example, fits DefVoltDC into
// 200 to 4000 V.
void TSetupWinCommon::SetMode(int mode)
{
    static const char* const captions[] = {"Настройка схемы измерения при постоянной частоте",
                                           "Настройка схемы измерения при переменной частоте",
                                           "Настройка схемы измерения при постоянном токе"};
    label_Freq_Setup->setText(ModeCaptionPrefix() + QString::fromUtf8(captions[mode]));
    label_Fix->setText(mode == ModeDC ? QStringLiteral("Измерение") : QStringLiteral("Частота напряжения"));
    box_Voltage->setMinimum(mode == ModeDC ? 200.0 : ACVoltageMinimum());
    frame_Fix->setVisible(mode == ModeFix);
    frame_Freq->setVisible(mode == ModeFreq);
    frame_DC->setVisible(mode == ModeDC);
    label_Average->setVisible(mode != ModeDC);
    frame_Average->setVisible(mode != ModeDC);
    // frame_NormFix exists only when the norms were built, and in that case the other two norm
    // frames exist as well.
    if (frame_NormFix) {
        frame_NormFix->setVisible(mode == ModeFix);
        frame_Norm->setVisible(mode == ModeFreq);
        frame_NormR->setVisible(mode == ModeDC);
    }
    ModeChanged();
    // These are the same three kinds UpdateDefaultName compares the current name against. The
    // mode's kind replaces the name only while the name is still one of the defaults.
    static const int kinds[] = {31, 35, 44};
    UpdateDefaultName(kinds[mode]);
    updateVoltageMaximum();
    if (!VoltageEdited)
        box_Voltage->setValue(mode == ModeDC ? UserSettings.DefVoltDC : DefaultACVoltage());
}

// Each mode radio handler re-applies the click's state and switches the whole form to its mode
// through SetMode.
void TSetupWinCommon::OnRadioFix(bool checked)
{
    radio_Fix->setChecked(checked);
    SetMode(ModeFix);
}

void TSetupWinCommon::OnRadioFreq(bool checked)
{
    radio_Freq->setChecked(checked);
    SetMode(ModeFreq);
}

void TSetupWinCommon::OnRadioDC(bool checked)
{
    radio_DC->setChecked(checked);
    SetMode(ModeDC);
}

// Range sweep: only the start, stop and step inputs are editable, and the ceiling is recomputed
// from them.
void TSetupWinCommon::OnRadioFreqDia(bool checked)
{
    radio_FreqDia->setChecked(checked);
    frame_Dia->setEnabled(true);
    frame_Table->setEnabled(false);
    updateVoltageMaximum();
}

// List sweep: only the frequency list and its buttons are editable, and the ceiling comes from the
// list's lowest and highest entries.
void TSetupWinCommon::OnRadioFreqTable(bool checked)
{
    radio_FreqTable->setChecked(checked);
    frame_Dia->setEnabled(false);
    frame_Table->setEnabled(true);
    updateVoltageMaximum();
}

QString TSetupWinCommon::DefaultName(int kind) const
{
    return MethodText(kind) + NameSuffix();
}

// Replaces the name only if it still equals one of the three defaults, so a name the user typed
// survives mode changes. NameKind is updated only when the name is replaced.
void TSetupWinCommon::UpdateDefaultName(int kind)
{
    const QString name = edit_Name->text();
    if (name == DefaultName(35) || name == DefaultName(31) || name == DefaultName(44)) {
        NameKind = kind;
        edit_Name->setText(DefaultName(kind));
    }
}

// Ignored once the list holds MaxFrequencyListLength items. A frequency whose displayed text is
// already listed is not added again, but the list is still sorted and the ceiling recomputed. The
// numeric value is stored under Qt::UserRole for sorting and for FrequencyList.
void TSetupWinCommon::AddFrequency()
{
    if (listWidget_Freq->count() >= MaxFrequencyListLength)
        return;
    const QString text = box_AddFreq->text();
    if (listWidget_Freq->findItems(text, Qt::MatchExactly).isEmpty()) {
        auto* item = new MyListWidgetItem();
        item->setText(text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setData(Qt::UserRole, box_AddFreq->value());
        listWidget_Freq->addItem(item);
    }
    listWidget_Freq->sortItems(Qt::AscendingOrder);
    updateVoltageMaximum();
}

// takeItem gives the item back to the caller, hence the delete. With no current row nothing is
// removed, but the ceiling is still recomputed.
void TSetupWinCommon::RemoveFrequency()
{
    const int row = listWidget_Freq->currentRow();
    if (row >= 0)
        delete listWidget_Freq->takeItem(row);
    updateVoltageMaximum();
}

// clear deletes the previous items, and values must hold at least count numbers. Each text is
// written with one decimal in NumberLocale, while sorting and reading use the stored double.
void TSetupWinCommon::SetFrequencyList(const double* values, int count)
{
    listWidget_Freq->clear();
    for (int i = 0; i < count; ++i) {
        auto* item = new MyListWidgetItem();
        item->setText(NumberLocale.toString(values[i], 'f', 1));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setData(Qt::UserRole, values[i]);
        listWidget_Freq->addItem(item);
    }
    listWidget_Freq->sortItems(Qt::AscendingOrder);
}

// Values come out in list order, which is ascending because every addition and every refill is
// followed by sortItems.
QList<double> TSetupWinCommon::FrequencyList() const
{
    QList<double> values;
    for (int i = 0; i < listWidget_Freq->count(); ++i)
        values.append(listWidget_Freq->item(i)->data(Qt::UserRole).toDouble());
    return values;
}

// A StopFreq of 0 or less leaves the stop box unchanged, as happens with fixed-mode settings,
// which store 0 there. For the step, above 50 picks 100, above 25 picks 50, and anything else
// picks 25; for example, 30 picks 50.
void TSetupWinCommon::FillSweepRange(const TMeasurementSettingsStruct& settings)
{
    box_FreqStart->setValue(settings.StartFreq);
    if (settings.StopFreq > 0)
        box_FreqStop->setValue(settings.StopFreq);
    cb_Step->setCurrentIndex(settings.StepFreq > 50 ? 2 : settings.StepFreq > 25 ? 1 : 0);
}

// Lengths are clamped to 0..FreqTableSize, so a negative length counts as empty. A test with its
// own list switches to list mode and shows that list; otherwise the user's last list is loaded
// without changing the sub-mode.
void TSetupWinCommon::FillFrequencyList(const TMeasurementSettingsStruct& settings)
{
    const int own = std::clamp(settings.FreqTableLen, 0, FreqTableSize);
    const int user = std::clamp(UserSettings.FreqTableLen, 0, FreqTableSize);
    if (own != 0) {
        OnRadioFreqTable(true);
        SetFrequencyList(settings.FreqTable.data(), own);
    } else if (user != 0) {
        SetFrequencyList(UserSettings.FreqTable.data(), user);
    }
}

// Maps seconds to a combo index: 2 gives 2 s, 3 to 5 give 5 s, 6 or more give 10 s, and anything
// else gives 1 s; for example, 4 selects 5 s. The unsigned cast turns a negative time into a very
// large number, so it selects 10 s.
void TSetupWinCommon::FillAverage(int measTime)
{
    const unsigned value = static_cast<unsigned>(measTime);
    int index = 0;
    if (value == 2)
        index = 1;
    else if (value >= 3 && value <= 5)
        index = 2;
    else if (value >= 6)
        index = 3;
    cb_Average->setCurrentIndex(index);
}

// Returns the norm combo of the checked mode, falling back to the fixed-frequency combo when
// neither DC nor sweep is checked.
QComboBox* TSetupWinCommon::CurrentNormCombo() const
{
    if (radio_DC->isChecked())
        return cb_Norm_R;
    if (radio_Freq->isChecked())
        return cb_Norm_F;
    return cb_Norm_FX;
}

// Only the current mode's combo receives NormIndex, clamped to its items: 5 with two items becomes
// 1. The Last* values are read back from the boxes after filling, so the guards start from what
// the boxes actually hold after range clamping.
void TSetupWinCommon::FillNorms(const TMeasurementSettingsStruct& settings)
{
    if (!cb_Norm_F)
        return;
    box_Percent->setValue(settings.DK2);
    box_R->setValue(settings.RIsol);
    m_FillingNorms = true;
    box_DAR1->setValue(settings.DAR[0]);
    box_DAR2->setValue(settings.DAR[1]);
    box_PI1->setValue(settings.PI[0]);
    box_PI2->setValue(settings.PI[1]);
    m_FillingNorms = false;
    LastDAR1 = box_DAR1->value();
    LastDAR2 = box_DAR2->value();
    LastPI1 = box_PI1->value();
    LastPI2 = box_PI2->value();
    QComboBox* combo = CurrentNormCombo();
    combo->setCurrentIndex(std::clamp(settings.NormIndex, 0, combo->count() - 1));
}

// Writes every norm value regardless of mode, but takes NormIndex from the current mode's combo
// only.
void TSetupWinCommon::WriteNorms(TMeasurementSettingsStruct* settings) const
{
    if (!cb_Norm_F)
        return;
    settings->DK2 = box_Percent->value();
    settings->RIsol = box_R->value();
    settings->DAR = {box_DAR1->value(), box_DAR2->value()};
    settings->PI = {box_PI1->value(), box_PI2->value()};
    settings->NormIndex = CurrentNormCombo()->currentIndex();
}

// Returns the object's frequency when ObjectLevel is a TObjectLevel, and 50 Hz otherwise,
// including when it is null.
double TSetupWinCommon::PassportFrequency() const
{
    const auto* object = dynamic_cast<const TObjectLevel*>(ObjectLevel);
    return object ? object->Frequency : 50.0;
}

// DeviceNum is overwritten only when HardwareInterface exists and reports a non-zero serial;
// otherwise the incoming value is kept.
void TSetupWinCommon::WriteCommon(TMeasurementSettingsStruct* settings, QString* name, QString* comment)
{
    if (HardwareInterface && HardwareInterface->Device.SERIAL != 0)
        settings->DeviceNum = HardwareInterface->Device.SERIAL;
    if (name)
        *name = edit_Name->text();
    if (comment)
        *comment = edit_Comment->text();
    settings->Scheme = Scheme;
    // In fixed mode, StartFreq holds the frequency, StopFreq is 0 and StepFreq holds the ±
    // deviation rather than a step.
    if (radio_Fix->isChecked()) {
        settings->StartFreq = box_Freq->value();
        settings->StopFreq = 0.0;
        if (combo_Delta->currentIndex() >= 0)
            settings->StepFreq = FixedDeviation();
    } else if (radio_Freq->isChecked()) {
        // List mode writes only the table, capped at FreqTableSize entries. It also copies the
        // table into UserSettings, so FillFrequencyList can offer it to a later test that has no
        // list of its own.
        if (radio_FreqTable->isChecked()) {
            const QList<double> values = FrequencyList();
            const int count = std::min<int>(int(values.size()), FreqTableSize);
            settings->FreqTableLen = count;
            UserSettings.FreqTableLen = count;
            for (int i = 0; i < count; ++i) {
                settings->FreqTable[i] = values.at(i);
                UserSettings.FreqTable[i] = values.at(i);
            }
            // "user_settings.json" of the data folder
            if (!UserSettings.Save())
                ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                               QStringLiteral("Внимание!\nНе могу записать файл настроек!"), QStringLiteral("OK"));
        } else {
            // Range mode writes the bounds and takes StepFreq from cb_Step's text (25, 50 or 100).
            settings->StartFreq = box_FreqStart->value();
            settings->StopFreq = box_FreqStop->value();
            settings->StepFreq = cb_Step->currentText().toDouble();
        }
    }
    // The box has 0 decimals, so the cast to whole volts loses nothing.
    settings->TestV = static_cast<int>(box_Voltage->value());
    // Same order as cb_Average's items. An index outside 0..3 leaves MeasTime unchanged.
    static const int times[] = {1, 2, 5, 10};
    const int average = cb_Average->currentIndex();
    if (average >= 0 && average < 4)
        settings->MeasTime = times[average];
    settings->RIndex = radio_DC->isChecked() ? 2 : 1;
}

// Validates before accepting the host: a stop not above the start, or an empty list in list mode,
// shows an error and keeps the panel open.
void TSetupWinCommon::OnOk()
{
    // The range counts only in range mode: the list mode hides it.
    if (radio_Freq->isChecked() && !radio_FreqTable->isChecked()
        && box_FreqStop->value() <= box_FreqStart->value()) {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                       QStringLiteral("Внимание!\nКонечная частота должна быть больше начальной"),
                       QStringLiteral("OK"));
        return;
    }
    if (radio_Freq->isChecked() && radio_FreqTable->isChecked() && listWidget_Freq->count() == 0) {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                       QStringLiteral("Внимание!\nСписок частот пуст.\nДобавьте хотя бы одну частоту"),
                       QStringLiteral("OK"));
        return;
    }
    if (HostWin)
        HostWin->accept();
}

// Reads the form into a temporary struct through GetParams, so the scheme window shows the
// current, unsaved choices.
void TSetupWinCommon::ShowScheme()
{
    TMeasurementSettingsStruct temporary;
    QString name;
    QString comment;
    GetParams(&temporary, &name, &comment);
    ShowSchemeWin(HostWin, temporary.TestMode, temporary.Scheme, SchemeMainFlag());
}

// A press on label_Scheme opens the scheme, but the event still passes on to the base filter
// rather than being consumed.
bool TSetupWinCommon::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && label->objectName() == QLatin1String("label_Scheme"))
            ShowScheme();
    }
    return TSetupMeasurementWinTemplate::eventFilter(watched, event);
}
