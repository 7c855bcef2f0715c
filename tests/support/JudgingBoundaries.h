#pragma once

// Hand-worked deviations at, just under and just over their limits, as the
// cells print them (C locale). One bushing phase against its passport; the
// tg texts in % and as a fraction carry the same digits and the same code,
// and the printed tg less the printed nameplate is the printed Δtg.
// Then resistance tables whose channels span ГОм and ТОм.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace judgingtest {

struct TBoundary
{
    const char* Name;
    double RefTg;           // passport tg δ, %
    double LimitTg;         // Δtg limit, %
    double Tg;              // measured tg δ, fraction
    double RefCap;          // passport capacitance, pF
    double LimitCap;        // δC limit, %
    double Cap;             // measured capacitance, pF
    QString TgPercent;      // tg cell in %
    QString TgFraction;     // tg cell as a fraction
    QString DeltaPercent;   // Δtg cell with tg in %
    QString DeltaFraction;  // Δtg cell with tg as a fraction
    int TgCode;             // 1 within, 3 outside
    QString CapText;        // δC cell
    int CapCode;
};

inline QList<TBoundary> Boundaries()
{
    return {
        // 0.5 - 0.4 is 0.09999… in %, 0.001 as a fraction: both print the limit.
        {"tg at the limit", 0.40, 0.1, 0.005, 300, 5, 306, "0.500", "0.00500", "+0.100", "+0.00100", 3, "+2.00", 1},
        {"tg under, printed at", 0.40, 0.1, 0.0049994, 300, 5, 306, "0.500", "0.00500", "+0.100", "+0.00100", 3,
         "+2.00", 1},
        {"tg under, printed under", 0.40, 0.1, 0.0049949, 300, 5, 306, "0.499", "0.00499", "+0.099", "+0.00099", 1,
         "+2.00", 1},
        {"tg over", 0.40, 0.1, 0.0050051, 300, 5, 306, "0.501", "0.00501", "+0.101", "+0.00101", 3, "+2.00", 1},
        {"tg at a limit of 0.3", 0.35, 0.3, 0.0065, 300, 5, 306, "0.650", "0.00650", "+0.300", "+0.00300", 3, "+2.00",
         1},
        {"tg below the passport", 0.40, 0.1, 0.0030, 300, 5, 306, "0.300", "0.00300", "-0.100", "-0.00100", 1, "+2.00",
         1},
        // tg half-way at its printed decimals: it is rounded once, and Δtg
        // is that number less the nameplate (rounded apart, 0.6995 - 0.40
        // printed +0.299 in green beside 0.700).
        {"tg half-way, Δtg at a limit of 0.3", 0.40, 0.3, 0.006995, 300, 5, 306, "0.700", "0.00700", "+0.300",
         "+0.00300", 3, "+2.00", 1},
        // 0.4495 prints 0.450 in % and 0.00450 as a fraction.
        {"tg half-way up to the limit", 0.35, 0.1, 0.004495, 300, 5, 306, "0.450", "0.00450", "+0.100", "+0.00100", 3,
         "+2.00", 1},
        // 0.5505 (stored 0.55049…) prints 0.551.
        {"tg half-way up, fraction", 0.45, 0.1, 0.005505, 300, 5, 306, "0.551", "0.00551", "+0.101", "+0.00101", 3,
         "+2.00", 1},
        // 0.7995 (stored 0.79949…) prints 0.800: Δtg +0.100 fails.
        {"tg half-way up from under the limit", 0.70, 0.1, 0.007995, 300, 5, 306, "0.800", "0.00800", "+0.100",
         "+0.00100", 3, "+2.00", 1},
        // 0.5005 (0.50049…) prints 0.501, 0.100 above the nameplate 0.401.
        {"tg 0.5005 half-way over the limit", 0.401, 0.1, 0.005005, 300, 5, 306, "0.501", "0.00501", "+0.100",
         "+0.00100", 3, "+2.00", 1},
        {"tg half-way up over the limit", 0.70, 0.1, 0.008005, 300, 5, 306, "0.801", "0.00801", "+0.101", "+0.00101",
         3, "+2.00", 1},
        // The nameplate counts as its field prints it, 0.350.
        {"nameplate 0.3496", 0.3496, 0.1, 0.004494, 300, 5, 306, "0.449", "0.00449", "+0.099", "+0.00099", 1, "+2.00",
         1},
        // (290.7 - 285) / 285 is 1.99999… %.
        {"δC at 2 %", 0.40, 0.1, 0.0045, 285, 2, 290.7, "0.450", "0.00450", "+0.050", "+0.00050", 1, "+2.00", 3},
        {"δC 4.996 % printed at 5 %", 0.40, 0.1, 0.0045, 300, 5, 314.988, "0.450", "0.00450", "+0.050", "+0.00050", 1,
         "+5.00", 3},
        {"δC under 5 %", 0.40, 0.1, 0.0045, 300, 5, 314.984, "0.450", "0.00450", "+0.050", "+0.00050", 1, "+4.99", 1},
        {"δC at -5 %", 0.40, 0.1, 0.0045, 300, 5, 285, "0.450", "0.00450", "+0.050", "+0.00050", 1, "-5.00", 3},
        {"δC -4.994 %", 0.40, 0.1, 0.0045, 300, 5, 285.018, "0.450", "0.00450", "+0.050", "+0.00050", 1, "-4.99", 1},
        // δC exactly half-way, computed as 1.99499… and 4.99499…: 2.00 and
        // 5.00, as from the printed 290.7 pF, outside the limit.
        {"δC 1.995 % half-way to 2 %", 0.40, 0.1, 0.0045, 285, 2, 290.68575, "0.450", "0.00450", "+0.050",
         "+0.00050", 1, "+2.00", 3},
        {"δC 4.995 % half-way to 5 %", 0.40, 0.1, 0.0045, 102, 5, 107.0949, "0.450", "0.00450", "+0.050",
         "+0.00050", 1, "+5.00", 3},
        {"δC -4.995 % half-way to -5 %", 0.40, 0.1, 0.0045, 102, 5, 96.9051, "0.450", "0.00450", "+0.050",
         "+0.00050", 1, "-5.00", 3},
    };
}

// The printed tg less the nameplate as its field prints it (3 decimals in
// %), written as the Δtg cell writes it: what an engineer gets from the
// printed figures.
inline QString PrintedTgLessNameplate(const QString& tgText, double refPercent, bool percent)
{
    const int decimals = percent ? 3 : 5;
    const double ref = QString::number(percent ? refPercent : refPercent / 100.0, 'f', decimals).toDouble();
    const double delta = QString::number(tgText.toDouble() - ref, 'f', decimals).toDouble() + 0.0;
    const QString text = QString::number(delta, 'f', decimals);
    return delta > 0.0 ? QStringLiteral("+") + text : text;
}

// An R600 bushing test of three channels: channel B in ТОм beside channels
// A and C in ГОм (or lower), A above, at or below "RIsol". DAR 1.7 and PI
// 2.3 pass the thresholds 1.3/1.6 and 1.5/2.0 unless a row says otherwise
// (the same DAR and PI on every channel).
struct TResistanceBoundary
{
    const char* Name;
    double RIsol;                                // МОм
    std::array<std::array<double, 3>, 3> Ohms;   // channels A, B, C: R15, R60, R600
    QString Unit;
    std::array<QStringList, 3> Texts;            // their cells
    std::array<QList<int>, 3> Codes;             // their codes
    std::array<QString, 3> Low;                  // names below the norm per channel
    double DarValue = 1.7;
    double PiValue = 2.3;
    std::array<double, 2> PiNorm {1.5, 2.0};
    QStringList RatioTexts {"1.70", "2.30"};     // DAR and PI cells
    QList<int> RatioCodes {1, 1};                // 1 green, 2 yellow, 3 red
};

constexpr std::array<double, 2> DarNorm {1.3, 1.6};

inline QList<TResistanceBoundary> ResistanceBoundaries()
{
    const std::array<double, 3> tera {1.5e12, 2.0e12, 2.5e12};
    const QStringList teraInGiga {"1500.000", "2000.000", "2500.000"};
    const QList<int> pass {1, 1, 1};
    return {
        // 20 to 45 % above the norm, printed "0.001 !" in a ТОм table.
        {"ГОм beside ТОм, 1000 МОм", 1000, {{{1.4e9, 1.45e9, 1.5e9}, tera, {1.2e9, 1.3e9, 1.4e9}}}, "ГОм",
         {{{"1.400", "1.450", "1.500"}, teraInGiga, {"1.200", "1.300", "1.400"}}}, {{pass, pass, pass}}, {}},
        {"ГОм beside ТОм, 3000 МОм", 3000, {{{3.2e9, 3.4e9, 3.6e9}, tera, {3.1e9, 3.3e9, 3.5e9}}}, "ГОм",
         {{{"3.200", "3.400", "3.600"}, teraInGiga, {"3.100", "3.300", "3.500"}}}, {{pass, pass, pass}}, {}},
        // 1000.4 MΩ prints 1.000, the norm; 1000.6 MΩ prints 1.001.
        {"at the norm beside ТОм", 1000, {{{1.0e9, 1.0004e9, 1.0006e9}, tera, {1.2e9, 1.3e9, 1.4e9}}}, "ГОм",
         {{{"1.000", "1.000", "1.001"}, teraInGiga, {"1.200", "1.300", "1.400"}}},
         {{QList<int> {3, 3, 1}, pass, pass}}, {"R15, R60", QString(), QString()}},
        {"below the norm beside ТОм", 1000, {{{0.95e9, 0.9994e9, 1.2e9}, tera, {1.2e9, 1.3e9, 1.4e9}}}, "ГОм",
         {{{"0.950", "0.999", "1.200"}, teraInGiga, {"1.200", "1.300", "1.400"}}},
         {{QList<int> {3, 3, 1}, pass, pass}}, {"R15, R60", QString(), QString()}},
        // 120 ГОм prints 0.120 ТОм: three digits, the table stays in ТОм.
        {"ТОм keeps three digits", 1000, {{{150e9, 160e9, 170e9}, tera, {120e9, 130e9, 140e9}}}, "ТОм",
         {{{"0.150", "0.160", "0.170"}, {"1.500", "2.000", "2.500"}, {"0.120", "0.130", "0.140"}}},
         {{pass, pass, pass}}, {}},
        // 5 МОм in a ГОм table would print 0.005: the table goes to МОм.
        {"МОм beside ГОм", 1000, {{{5e6, 6e6, 7e6}, {2e9, 3e9, 4e9}, {1.2e9, 1.3e9, 1.4e9}}}, "МОм",
         {{{"5.000", "6.000", "7.000"}, {"2000.000", "3000.000", "4000.000"}, {"1200.000", "1300.000", "1400.000"}}},
         {{QList<int> {3, 3, 3}, pass, pass}}, {"R15, R60, R600", QString(), QString()}},
        // In МОм 2.5 ТОм would not fit its column (2500000.000): the table
        // stays in ГОм and the small values take the decimals of three digits.
        {"МОм beside ТОм", 1000, {{{1.4e6, 1.46e6, 1.5e6}, tera, {1.2e9, 1.3e9, 1.4e9}}}, "ГОм",
         {{{"0.00140", "0.00146", "0.00150"}, teraInGiga, {"1.200", "1.300", "1.400"}}},
         {{QList<int> {3, 3, 3}, pass, pass}}, {"R15, R60, R600", QString(), QString()}},
        {"kΩ and МОм beside ГОм", 1000, {{{50e3, 60e6, 70e6}, {20e9, 30e9, 40e9}, {1.2e9, 1.3e9, 1.4e9}}}, "ГОм",
         {{{"0.0000500", "0.0600", "0.0700"}, {"20.000", "30.000", "40.000"}, {"1.200", "1.300", "1.400"}}},
         {{QList<int> {3, 3, 3}, pass, pass}}, {"R15, R60, R600", QString(), QString()}},
        // Half-way at the printed decimals: 1000.5 МОм (1.00049… ГОм) prints
        // 1.001 above the norm, DAR 1.295 prints 1.30 (yellow, not red), PI
        // 0.995 prints 1.00 (yellow between 1.0 and 2.0), DAR 1.595 1.60.
        {"1000.5 МОм half-way above the norm", 1000, {{{1.0005e9, 1.0004e9, 1.2e9}, tera, {1.2e9, 1.3e9, 1.4e9}}},
         "ГОм", {{{"1.001", "1.000", "1.200"}, teraInGiga, {"1.200", "1.300", "1.400"}}},
         {{QList<int> {1, 3, 1}, pass, pass}}, {"R60", QString(), QString()}},
        {"DAR and PI half-way at their thresholds", 1000, {{{1.4e9, 1.45e9, 1.5e9}, tera, {1.2e9, 1.3e9, 1.4e9}}},
         "ГОм", {{{"1.400", "1.450", "1.500"}, teraInGiga, {"1.200", "1.300", "1.400"}}}, {{pass, pass, pass}}, {},
         1.295, 0.995, {1.0, 2.0}, {"1.30", "1.00"}, {2, 2}},
        {"DAR half-way up to green", 1000, {{{1.4e9, 1.45e9, 1.5e9}, tera, {1.2e9, 1.3e9, 1.4e9}}}, "ГОм",
         {{{"1.400", "1.450", "1.500"}, teraInGiga, {"1.200", "1.300", "1.400"}}}, {{pass, pass, pass}}, {}, 1.595,
         1.005, {1.0, 2.0}, {"1.60", "1.01"}, {1, 2}},
    };
}

// The conclusion of a resistance table: a paragraph per channel with low
// values or DAR/PI below green (captions "A / " + type ...), or the pass
// text.
inline QString ResistanceConclusion(const TResistanceBoundary& b, const QString& type)
{
    QString ratios;
    const QString zone[2] = {QStringLiteral("удовлетворительной"), QStringLiteral("предаварийной")};
    if (b.RatioCodes[0] != 1)
        ratios += QStringLiteral("- Степень увлажнения изоляции находится в %1 зоне согласно установленной нормы<BR>")
                      .arg(zone[b.RatioCodes[0] == 3]);
    // The yellow PI line has two blanks after "старения".
    if (b.RatioCodes[1] == 2)
        ratios += QStringLiteral("- Степень старения  находится в удовлетворительной зоне согласно установленной "
                                 "нормы<BR>");
    if (b.RatioCodes[1] == 3)
        ratios += QStringLiteral("- Степень старения находится в предаварийной зоне согласно установленной нормы<BR>");
    QString text;
    static const char* const letters[3] = {"A", "B", "C"};
    for (int c = 0; c < 3; ++c) {
        QString part;
        if (!b.Low[size_t(c)].isEmpty())
            part += QStringLiteral("- Снижение сопротивления изоляции %1 от установленной нормы<BR>")
                        .arg(b.Low[size_t(c)]);
        part += ratios;
        if (!part.isEmpty())
            text += QStringLiteral("Канал \"%1 / %2\":<BR>").arg(QLatin1String(letters[c]), type) + part +
                    QStringLiteral("<BR>");
    }
    return text.isEmpty() ? QStringLiteral("Полученные значения не превышают установленных норм.") : text;
}

// A report cell as the report table writes it for a code.
inline QString ReportCell(const QString& text, int code)
{
    return code == 3   ? QStringLiteral("<p style=\"color: red;\">%1 !</p>").arg(text)
           : code == 2 ? QStringLiteral("<p style=\"color: yellow;\">%1 !</p>").arg(text)
                       : QStringLiteral("<p style=\"color: green;\">%1</p>").arg(text);
}

} // namespace judgingtest
