#pragma once

// Hand-worked deviations at, just under and just over their limits, as the
// cells print them (C locale). One bushing phase against its passport; the
// tg texts in % and as a fraction carry the same digits and the same code.

#include <QList>
#include <QString>

namespace judgingtest {

struct TBoundary
{
    const char* Name;
    double RefTg;      // passport tg δ, %
    double LimitTg;    // Δtg limit, %
    double Tg;         // measured tg δ, fraction
    double RefCap;     // passport capacitance, pF
    double LimitCap;   // δC limit, %
    double Cap;        // measured capacitance, pF
    QString TgPercent; // Δtg cell with tg in %
    QString TgFraction;// Δtg cell with tg as a fraction
    int TgCode;        // 1 within, 3 outside
    QString CapText;   // δC cell
    int CapCode;
};

inline QList<TBoundary> Boundaries()
{
    return {
        // 0.5 - 0.4 is 0.09999… in %, 0.001 as a fraction: both print the limit.
        {"tg at the limit", 0.40, 0.1, 0.005, 300, 5, 306, "+0.100", "+0.00100", 3, "+2.00", 1},
        {"tg under, printed at", 0.40, 0.1, 0.0049994, 300, 5, 306, "+0.100", "+0.00100", 3, "+2.00", 1},
        {"tg under, printed under", 0.40, 0.1, 0.0049949, 300, 5, 306, "+0.099", "+0.00099", 1, "+2.00", 1},
        {"tg over", 0.40, 0.1, 0.0050051, 300, 5, 306, "+0.101", "+0.00101", 3, "+2.00", 1},
        {"tg at a limit of 0.3", 0.35, 0.3, 0.0065, 300, 5, 306, "+0.300", "+0.00300", 3, "+2.00", 1},
        {"tg below the passport", 0.40, 0.1, 0.0030, 300, 5, 306, "-0.100", "-0.00100", 1, "+2.00", 1},
        // (290.7 - 285) / 285 is 1.99999… %.
        {"δC at 2 %", 0.40, 0.1, 0.0045, 285, 2, 290.7, "+0.050", "+0.00050", 1, "+2.00", 3},
        {"δC 4.996 % printed at 5 %", 0.40, 0.1, 0.0045, 300, 5, 314.988, "+0.050", "+0.00050", 1, "+5.00", 3},
        {"δC under 5 %", 0.40, 0.1, 0.0045, 300, 5, 314.984, "+0.050", "+0.00050", 1, "+4.99", 1},
        {"δC at -5 %", 0.40, 0.1, 0.0045, 300, 5, 285, "+0.050", "+0.00050", 1, "-5.00", 3},
        {"δC -4.994 %", 0.40, 0.1, 0.0045, 300, 5, 285.018, "+0.050", "+0.00050", 1, "-4.99", 1},
    };
}

} // namespace judgingtest
