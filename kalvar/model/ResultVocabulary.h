#pragma once

#include <QDateTime>
#include <QString>

// Texts and names shared by the result windows, their reports, the setup
// panels, the database and the device status dialog.

// Run state (board states 0..3, window states 10..12); empty when unknown.
QString MeasurementStateText(int state);

// The texts of the set bits of the board's error word joined by "; ",
// "Нет" for 0.
QString DeviceErrorsText(int errors);

// Method name of a test kind.
QString MethodText(int testMode);

// 1 tg and capacitance at one frequency, 2 over frequency, 3 insulation
// resistance, 0 anything else.
int MethodGroup(int testMode);

// The tag of a test kind in measurement file names ("freqfix", "user", ...).
QString MeasurementFileTag(int testMode);

// "measurement_<yyyyMMdd_hhmmss>_<tag>.json".
QString MeasurementFileName(int testMode, const QDateTime& saved);

// Title of the tg columns: follows the user setting at the time of the call.
QString TgColumnTitle();

// Resource path of a connection-scheme picture (0..53), empty otherwise.
QString SchemeFileName(int scheme);

// Number of connection schemes with a picture.
constexpr int SchemeCount = 54;
