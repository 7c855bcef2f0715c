/*
 * Converts a measured tg into the unit shown and reduces it to a reference temperature with
 * correction-factor tables. Lookups always work on a sorted copy of the points. Table kind 1 is
 * keyed by temperature difference, and its factor divides or multiplies tg. Every other kind is
 * keyed by absolute temperature, and the reduction applies the ratio of the target factor to the
 * insulation factor. ReduceTemperature fetches the points by table kind and name, and the
 * condition-temperature helpers bound the inputs the way the window's spin boxes do.
 */
#include "TempReduction.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

// The points in ascending temperature: a table typed or stored out of
// order is looked up by temperature all the same.
QList<TAdjPoint> Ascending(const QList<TAdjPoint>& points)
{
    QList<TAdjPoint> sorted = points;
    SortAdjPoints(sorted);
    return sorted;
}

} // namespace

double InterpolateTable(const QList<TAdjPoint>& table, double x)
{
    // Works on a sorted copy, so the caller's list is left in its own order.
    const QList<TAdjPoint> points = Ascending(table);
    if (points.isEmpty())
        return 1.0;
    if (x <= points.first().Temp)
        return points.first().K;
    if (x >= points.last().Temp)
        return points.last().K;
    // Finds the first point at or above x. With points (10, 1.0) and (20, 1.5), x = 15 gives 1.0 +
    // 0.5 * 5 / 10 = 1.25.
    for (qsizetype i = 1; i < points.size(); ++i) {
        const TAdjPoint& p = points.at(i - 1);
        const TAdjPoint& q = points.at(i);
        if (q.Temp < x)
            continue;
        // Two points at the same temperature would divide by zero, so that pair is skipped unless
        // x equals them, in which case the earlier point's factor is returned.
        if (!qFuzzyCompare(q.Temp, p.Temp))
            return p.K + (q.K - p.K) * (x - p.Temp) / (q.Temp - p.Temp);
        if (qFuzzyCompare(x, p.Temp))
            return p.K;
    }
    return points.last().K;
}

double InterpolateTableAbs(const QList<TAdjPoint>& table, double x)
{
    const QList<TAdjPoint> points = Ascending(table);
    if (points.isEmpty())
        return 1.0;
    if (x <= points.first().Temp)
        return points.first().K;
    if (x >= points.last().Temp)
        return points.last().K;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const TAdjPoint& p = points.at(i - 1);
        const TAdjPoint& q = points.at(i);
        if (x > q.Temp)
            continue;
        const double span = q.Temp - p.Temp;
        // A zero-width step gives the earlier point's factor instead of dividing by zero.
        if (std::fabs(span) <= 1e-12)
            return p.K;
        return p.K + (x - p.Temp) / span * (q.K - p.K);
    }
    return 1.0;
}

double InsulationTemperature(int choice, double air, double tank)
{
    switch (choice) {
    case TempTank: return tank;
    case TempAir: return air;
    case TempMean: return (air + tank) * 0.5;
    default: return 20.0;
    }
}

double ReduceTemperatureWith(double tg, const TTempReduction& reduction, const QList<TAdjPoint>& points)
{
    double x = tg;
    // The unit is scaled before any early return, so a disabled reduction still yields percent.
    if (reduction.ShowPercent)
        x *= 100.0;
    if (!reduction.Enabled || reduction.TableName.isEmpty())
        return x;
    const double a = reduction.Insulation;
    const double t = reduction.Target;
    if (a == t)
        return x;
    if (TDevice::AdjTypeOfTest(reduction.TestMode) == 1) {
        // Warmer insulation shows a larger tg: divide by the factor of the
        // difference; colder insulation: multiply.
        const double d = std::fabs(a - t);
        // Example: insulation 40 and target 20 give d = 20. With a factor of 1.3 at 20, the value
        // shown is x / 1.3; with the temperatures swapped, it is x * 1.3.
        if (d > 1e-12) {
            const double k = InterpolateTable(points, d);
            if (a >= t) {
                // A zero factor leaves x unchanged.
                if (std::fabs(k) > 1e-12)
                    x /= k;
            } else {
                x *= k;
            }
        }
        return x;
    }
    if (points.isEmpty())
        return x;
    // Example: a factor of 2.0 at 40 °C and 1.0 at 20 °C turn x at 40 °C into x * 1.0 / 2.0 at 20
    // °C.
    const double ka = InterpolateTableAbs(points, a);
    double kt = InterpolateTableAbs(points, t);
    if (std::fabs(ka) > 1e-12) {
        // A zero target factor is taken as 1, and a zero insulation factor leaves x unchanged.
        if (std::fabs(kt) <= 1e-12)
            kt = 1.0;
        x = x * kt / ka;
    }
    return x;
}

double ReduceTemperature(double tg, const TTempReduction& reduction, const TAdjSettingsStruct& tables)
{
    const QList<TAdjPoint> points = tables.TempsOf(TDevice::AdjTypeOfTest(reduction.TestMode), reduction.TableName);
    return ReduceTemperatureWith(tg, reduction, points);
}

bool ReducesValues(const TTempReduction& reduction, const TAdjSettingsStruct& tables)
{
    if (!reduction.Enabled || reduction.TableName.isEmpty())
        return false;
    return !tables.TempsOf(TDevice::AdjTypeOfTest(reduction.TestMode), reduction.TableName).isEmpty();
}

double ConditionTempMinimum(TConditionTemperature)
{
    return -40.0;
}

double ConditionTempMaximum(TConditionTemperature which)
{
    // Tank goes up to 100 °C; air and target stop at 70 °C. All three go down to -40 °C.
    return which == ConditionTank ? 100.0 : 70.0;
}

double ConditionTemperature(TConditionTemperature which, double value)
{
    // Rounded as a spin box of these decimals rounds, then kept in range.
    const double rounded = QString::number(value, 'f', ConditionTempDecimals).toDouble();
    // Examples: air 20.04 gives 20.0; tank 120 gives 100.
    return std::clamp(rounded, ConditionTempMinimum(which), ConditionTempMaximum(which));
}
