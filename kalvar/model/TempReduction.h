#pragma once

#include "Settings.h"

#include <QList>

// Reduction of tg to a reference temperature with the named correction
// tables (plain arithmetic, no window).

// Factor of a transformer table (keys: temperature differences) at x:
// the first or last factor outside the table, linear between its points;
// 1 without points. The points are taken in ascending temperature
// whatever their order.
double InterpolateTable(const QList<TAdjPoint>& points, double x);
// Factor of a bushing table (keys: absolute temperatures) at x.
double InterpolateTableAbs(const QList<TAdjPoint>& points, double x);

// Which measured temperature stands for the insulation.
enum TInsulationTemperature { TempTank = 0, TempAir = 1, TempMean = 2 };

// Insulation temperature by the choice: tank, air, their mean; 20 for any
// other choice.
double InsulationTemperature(int choice, double air, double tank);

// The inputs of one reduction.
struct TTempReduction
{
    bool ShowPercent = false;   // tg shown in %
    bool Enabled = false;       // the reduction is switched on
    QString TableName;          // the chosen table; empty: none
    int TestMode = 0;           // the test kind (table kind and rule)
    double Insulation = 20.0;   // insulation temperature, °C
    double Target = 20.0;       // reference temperature, °C
};

// tg (a fraction as measured) in the unit shown, reduced to the target
// temperature when switched on. The points are those of the table of
// that name among the tables of the test kind's table kind in tables
// (the spare points when there is none).
double ReduceTemperature(double tg, const TTempReduction& reduction, const TAdjSettingsStruct& tables);

// The same with the points given.
double ReduceTemperatureWith(double tg, const TTempReduction& reduction, const QList<TAdjPoint>& points);

// Whether ReduceTemperature changes values at all: switched on, a table
// chosen, and the table has points. A report states a reduction then only.
bool ReducesValues(const TTempReduction& reduction, const TAdjSettingsStruct& tables);

// The temperatures of a measurement's conditions (air, tank, reference) as
// the result window's inputs take them: their range and one decimal. What
// the conditions panel stores is what the reduction uses.
enum TConditionTemperature { ConditionAir = 0, ConditionTank = 1, ConditionTarget = 2 };
inline constexpr int ConditionTempDecimals = 1;
double ConditionTempMinimum(TConditionTemperature which);
double ConditionTempMaximum(TConditionTemperature which);
// value rounded to ConditionTempDecimals and kept within the range.
double ConditionTemperature(TConditionTemperature which, double value);
