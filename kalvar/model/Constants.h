#pragma once

#include "MeasurementSettings.h"

#include <QList>
#include <QString>

#include <array>

// Vocabulary of the instrument: test kinds, run states and error bits of
// the board.
namespace TDevice {

// Test kind, stored as "TestMode".
enum TTest : int {
    ttNone = 0,
    ttUser = 21,
    ttFreqFix = 30,          // tg and capacitance of bushings, one frequency, several phases
    ttFreqFixA = 31,
    ttFreqFixB = 32,
    ttFreqFixC = 33,
    ttFreq = 34,             // the same over a frequency range
    ttFreqA = 35,
    ttFreqB = 36,
    ttFreqC = 37,
    ttR60 = 44,              // insulation resistance of bushings
    ttR600 = 45,
    ttFreqFixTr = 47,        // transformer windings
    ttFreqTr = 48,
    ttR60Tr = 49,
    ttR600Tr = 50,
    ttFree = 52,             // free measurement, sub-kind in "TestModeFree"
    ttUserFirst = 256,
    ttUserLast = 264,
};

constexpr bool IsUserTest(int kind)
{
    return kind == ttUser || (kind >= ttUserFirst && kind <= ttUserLast);
}

// Bushings: 30..37, 44, 45.
constexpr bool IsBushingTest(int kind)
{
    return (kind >= ttFreqFix && kind <= ttFreqC) || kind == ttR60 || kind == ttR600;
}

// Transformer windings: 47..50.
constexpr bool IsWindingTest(int kind)
{
    return kind >= ttFreqFixTr && kind <= ttR600Tr;
}

constexpr bool IsFreeTest(int kind)
{
    return kind == ttFree;
}

// tg and capacitance at one frequency, bushings or windings.
constexpr bool IsFixedFreqTest(int kind)
{
    return (kind >= ttFreqFix && kind <= ttFreqFixC) || kind == ttFreqFixTr;
}

// tg over a frequency range, bushings or windings.
constexpr bool IsSweepTest(int kind)
{
    return (kind >= ttFreq && kind <= ttFreqC) || kind == ttFreqTr;
}

// Insulation resistance R60 or R600, bushings or windings.
constexpr bool IsResistanceTest(int kind)
{
    return kind == ttR60 || kind == ttR600 || kind == ttR60Tr || kind == ttR600Tr;
}

// Kind of the temperature-reduction tables a test kind uses ("Type" of
// a table): 1 winding tg, 2 winding resistance, 0 bushings and the rest.
constexpr int AdjTypeOfTest(int kind)
{
    if (kind == ttFreqFixTr || kind == ttFreqTr)
        return 1;
    if (kind == ttR60Tr || kind == ttR600Tr)
        return 2;
    return 0;
}

// Run state: 0..3 from the board, 10..12 shown by the result windows only.
enum TState : int {
    tsStopped = 0,
    tsSourceSetup = 1,
    tsCalibration = 2,
    tsMeasuring = 3,
    tsStarting = 10,
    tsStopping = 11,
    tsLinkError = 12,
};

// Bits of the board's "Errors" word.
enum TError : int {
    teSettings = 0x1,
    teAdc = 0x2,
    teEmergencyStop = 0x4,
    teNoData = 0x8,
    teParams = 0x10,
    teCurrentLimit = 0x20,
    teCurrentLimitStop = 0x40,
    teParams2 = 0x80,
    teTempWarning = 0x100,
    teTempAlarm = 0x200,
    teNotEarthed = 0x400,
    teAcSource = 0x800,
    teDcVoltage = 0x1000,
    teRangeA = 0x2000,
    teRangeB = 0x4000,
    teRangeC = 0x8000,
    teFan = 0x10000,
};

} // namespace TDevice

// The constants are inline so that they are ready before any other
// program-wide object is built, whatever the order of the files.

inline const QString ProductName = QStringLiteral("Kalvar");
inline const QString ProductNameRu = QStringLiteral("Калвар");

inline const QString MethodTitleTg = QStringLiteral("Контроль tg и емкости");
inline const QString MethodTitleTgFreq = QStringLiteral("Контроль зависимости tg от частоты");
inline const QString MethodTitleResistance = QStringLiteral("Сопротивление и оценка изоляции");

inline const QString UnitGOhm = QStringLiteral("ГОм");
// Relative to the program folder.
inline const QString ManualFileName = QStringLiteral("./kalvar_manual.pdf");

// Terminal labels [notation][phase][winding]: notation 0 Russian, 1 IEC,
// 2 IEEE; winding 0 HV, 1 MV, 2 LV.
using TTerminalLabels = std::array<std::array<std::array<QString, 3>, 3>, 3>;

inline const TTerminalLabels TerminalLabels2W = {{
    {{{"A", "", "a"}, {"B", "", "b"}, {"C", "", "c"}}},
    {{{"1U", "", "2U"}, {"1V", "", "2V"}, {"1W", "", "2W"}}},
    {{{"H1", "", "X1"}, {"H2", "", "X2"}, {"H3", "", "X3"}}},
}};
inline const TTerminalLabels TerminalLabelsAuto2W = TerminalLabels2W;
inline const TTerminalLabels TerminalLabelsSplit = {{
    {{{"A", "a1", "a2"}, {"B", "b1", "b2"}, {"C", "c1", "c2"}}},
    {{{"1U", "2U", "3U"}, {"1V", "2V", "3V"}, {"1W", "2W", "3W"}}},
    {{{"H1", "X1", "Y1"}, {"H2", "X2", "Y2"}, {"H3", "X3", "Y3"}}},
}};
inline const TTerminalLabels TerminalLabelsAuto3W = {{
    {{{"A", "Am", "a"}, {"B", "Bm", "b"}, {"C", "Cm", "c"}}},
    {{{"1U", "2U", "3U"}, {"1V", "2V", "3V"}, {"1W", "2W", "3W"}}},
    {{{"H1", "X1", "Y1"}, {"H2", "X2", "Y2"}, {"H3", "X3", "Y3"}}},
}};

// File names and patterns (no folder).
inline const QString ObjectFileName = QStringLiteral("object.json");
inline const QString SettingsFileName = QStringLiteral("settings.json");
inline const QString ConfigFileName = QStringLiteral("config.json");
inline const QString UserSettingsFileName = QStringLiteral("user_settings.json");
inline const QString AdjSettingsFileName = QStringLiteral("adj_settings.json");
inline const QString MeasurementFilePattern = QStringLiteral("measurement_*.json");
inline const QString ReportFilePattern = QStringLiteral("report_*.json");

inline const QString NotSavedText = QStringLiteral("Данные измерения не сохранены.\nСохранить замер ?");

// The smallest height of a row or button that a finger taps.
constexpr int TouchRowHeight = 48;

// Style sheets of the touch interface, set on single widgets.
inline const QString RadioButtonStyle =
    QStringLiteral("QRadioButton::indicator { width: 24px; height: 24px; } ");
inline const QString CheckBoxStyle =
    QStringLiteral("QCheckBox::indicator { width: 24px; height: 24px; } ");
inline const QString GroupBoxStyle = QStringLiteral(
    "QGroupBox::indicator { width: 24px; height: 24px; } "
    "QGroupBox { margin-top: 30px; border: 1px solid #999999; border-radius: 4px; } "
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; top: 5px; }");
inline const QString ItemViewIndicatorStyle =
    QStringLiteral("QAbstractItemView::indicator { width: 24px; height: 24px; } ");
inline const QString ScrollBarStyle = QStringLiteral("QScrollBar:vertical { min-width: 24px; } ");
inline const QString SpinBoxStyle = QStringLiteral(
    "QSpinBox::down-button { subcontrol-position: left; min-width: 24px; min-height: 24px; } "
    "QSpinBox::up-button { subcontrol-position: right; min-width: 24px; min-height: 24px; } ");
inline const QString DoubleSpinBoxStyle = QStringLiteral(
    "QDoubleSpinBox { border: 1px solid lightGray; padding: 1px; }"
    "QDoubleSpinBox::down-button { subcontrol-position: left; min-width: 28px; min-height: 28px; } "
    "QDoubleSpinBox::up-button { subcontrol-position: right; min-width: 28px; min-height: 28px; } ");
inline const QString DelegateSpinBoxStyle = DoubleSpinBoxStyle;

// Test kinds of a complex report, in the order of its sections.
inline const QList<unsigned int> ComplexReportMethods = {30, 47, 34, 48, 45, 50, 52};

// Characters of the Wi-Fi key.
inline const QString KeyDigits = QStringLiteral("0123456789");

// Name filter last chosen in the file dialog.
extern QString FileDialogFilter;
// Settings of the measurement being run.
extern TMeasurementSettingsStruct CurrentMeasurementSettings;
