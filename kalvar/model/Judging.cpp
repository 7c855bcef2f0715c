/*
 * Decides how measured values are rounded, printed and judged, and builds the results of the
 * single-frequency test. Rounding goes through ShownValue, which reads a double's leading decimal
 * digits and rounds them half away from zero. A judgement therefore compares the same number its
 * cell prints, not that number's binary neighbour. The tg, capacitance, slope, resistance and
 * absorption checks return pass or fail, or a code that ResultCellColor and the report cells
 * share. BuildGroup1Results resets its output, then fills the header, report fragments, rows and
 * conclusion in one pass. Deviations from the passport can clear Passed; deviations from the phase
 * mean only colour cells.
 */
#include "Judging.h"

#include "DeviceStructs.h"
#include "MeasurementSettings.h"
#include "Settings.h"
#include "ObjectParams.h"
#include "ReportText.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// ---- Rules -------------------------------------------------------------

int TgDecimals(bool tgPercent)
{
    return tgPercent ? TgPercentDecimals : TgFractionDecimals;
}

namespace {

// The value's decimal digits without the binary noise below them: 12
// significant digits, every digit before the point of a larger value (17
// at most). value = ±Digits × 10^Scale.
struct TDecimal
{
    // The sign is kept apart, so Digits and all rounding below work on the magnitude.
    bool Negative = false;
    // Digits holds at most 17 digits, so it fits a long long.
    long long Digits = 0;
    int Exponent = 0;   // of the first digit
    // Scale is the power of ten of the last kept digit. With 12 digits, 0.1 reads as Digits
    // 100000000000, Exponent −1, Scale −12.
    int Scale = 0;
};

// Twelve significant digits lie inside a double's precision, so the digits dropped are
// representation error rather than data.
constexpr int KeptDigits = 12;

TDecimal DecimalDigits(double value, int kept)
{
    // Zero, infinity and NaN return Digits 0, which the callers read as zero.
    TDecimal d;
    if (value == 0.0 || !std::isfinite(value))
        return d;
    // "-d.ddddddddddde-xx", whatever the C locale says.
    char text[48];
    // A precision of kept − 1 writes kept significant digits, already rounded to nearest. The loop
    // skips the sign and the decimal point.
    const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, kept - 1).ptr;
    const char* p = text;
    d.Negative = *p == '-';
    for (; p != end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.Digits = d.Digits * 10 + (*p - '0');
    // The exponent may start with '+', which from_chars does not accept for integers, so that sign
    // is stepped over.
    if (p != end)
        std::from_chars(p + 1 + (p[1] == '+'), end, d.Exponent);
    d.Scale = d.Exponent - (kept - 1);
    return d;
}

TDecimal DecimalDigits(double value)
{
    const TDecimal d = DecimalDigits(value, KeptDigits);
    // Values below 10^12 keep 12 digits. Larger ones keep every digit before the point, capped at
    // 17. For example, 123456789012345 has Exponent 14, so it is read again with 15 digits and
    // Scale 0.
    if (d.Exponent < KeptDigits)
        return d;
    return DecimalDigits(value, std::min(d.Exponent + 1, 17));
}

long long PowerOfTen(int n)
{
    // n at or below 0 gives 1. Callers pass at most 18, so 10^n fits a long long.
    long long p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

double ShownValue(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Infinity and NaN have already returned unchanged. A shift of 0 or more means the kept digits
    // need no rounding and are only read back.
    const TDecimal d = DecimalDigits(value);
    // value × 10^decimals = Digits × 10^shift.
    const int shift = d.Scale + decimals;
    long long digits = d.Digits;
    int exponent = d.Scale;
    // With more than 18 dropped places, Digits (below 10^17) cannot reach half a unit, and 10^19
    // would not fit a long long.
    if (shift < -18) {
        digits = 0;     // below 0.1 of the last printed place
    } else if (shift < 0) {
        const long long unit = PowerOfTen(-shift);
        const long long rest = digits % unit;
        // Worked case: 2.345 is stored just below 2.345, so binary rounding to 2 decimals gives
        // 2.34. Here Digits is 234500000000 with Scale −11, so shift is −9. That gives 234 with a
        // rest of 500000000, whose double reaches 10^9, so the result is 235 × 10^−2 = 2.35.
        digits = digits / unit + (rest * 2 >= unit ? 1 : 0);   // half away from zero
        exponent = -decimals;
    }
    // A result rounded to zero returns +0.0 whatever its sign, so "-0.00" is never printed.
    if (digits == 0)
        return 0.0;
    // The decimal number read as the nearest double.
    char text[48];
    // Reading text such as "235e-2" back gives the double nearest the decimal result.
    std::snprintf(text, sizeof text, "%s%llde%d", d.Negative ? "-" : "", digits, exponent);
    return std::strtod(text, nullptr);
}

QString FixedText(double value, int decimals)
{
    // The value is rounded by ShownValue before formatting, so the text agrees digit for digit
    // with any judgement that rounds the same way.
    return NumberLocale.toString(ShownValue(value, decimals), 'f', decimals);
}

int SignificantDecimals(double value, int digits)
{
    if (value == 0.0 || !std::isfinite(value))
        return 0;
    // The result can be negative for large values. For example, 12345 at 4 digits gives −1
    // (printed as 12350), and callers clamp it. 0.012345 at 4 digits gives 5, printed as 0.01235.
    const int first = digits - 1 - DecimalDigits(value).Exponent;
    // 9.9996 at 4 digits rounds to 10.00: one place to the left.
    return digits - 1 - DecimalDigits(ShownValue(value, first)).Exponent;
}

int OwnDecimals(double value)
{
    const TDecimal d = DecimalDigits(value);
    if (d.Digits == 0)
        return 0;
    int zeros = 0;
    for (long long digits = d.Digits; digits % 10 == 0; digits /= 10)
        ++zeros;
    // Trailing zeros of Digits are not counted. So 2.5 (Digits 250000000000, Scale −11, ten zeros)
    // gives 1 decimal, and 3.0 gives 0.
    return std::max(0, -(d.Scale + zeros));
}

namespace {

// Δtg in %, as the % cell prints it.
double TgDeviationPercent(double deltaTg, bool tgPercent)
{
    // Δtg arrives in the unit shown and is compared in percent, at the precision of the percent
    // cell.
    return ShownValue(tgPercent ? deltaTg : deltaTg * 100.0, TgPercentDecimals);
}

} // namespace

double ShownTg(double tg, bool tgPercent)
{
    // Rounds tg as its percent cell prints it and returns the result in the unit shown. At three
    // percent decimals, the fraction 0.0012345 becomes 0.123 % and comes back as 0.00123.
    const double percent = ShownValue(tgPercent ? tg : tg * 100.0, TgPercentDecimals);
    // A value that rounds to 0 stays: its cell prints 0.000, not "-".
    if (percent == 0.0)
        return tg;
    return tgPercent ? percent : percent / 100.0;
}

double TgDeviation(double referencePercent, double tg, bool tgPercent)
{
    // The reference is always in percent. The measured tg is taken as printed and converted to
    // percent, so Δ is the difference of the two printed numbers, returned in the unit shown.
    const double printed = ShownTg(tg, tgPercent) * (tgPercent ? 1.0 : 100.0);
    // Both numbers have 3 decimals: the rounding only drops the binary noise.
    const double percent =
        ShownValue(printed - ShownValue(referencePercent, TgPercentDecimals), TgPercentDecimals);
    return tgPercent ? percent : percent / 100.0;
}

double TgLimitShown(double limitPercent, bool tgPercent)
{
    // Limits are stored in percent; in fraction mode, 0.5 % shows as 0.005.
    return tgPercent ? limitPercent : limitPercent / 100.0;
}

bool TgWithinLimit(double deltaTg, double limitPercent, bool tgPercent)
{
    // The test is strict and signed: a Δtg below the reference passes whatever its size, and one
    // equal to the limit fails.
    return TgDeviationPercent(deltaTg, tgPercent) < ShownValue(limitPercent, TgPercentDecimals);
}

double CapDeviation(double reference, double capacitance)
{
    // A zero reference gives 0 instead of a division. For example, 1000 pF against 1012.34 pF
    // gives 1.234 % before rounding to CapDeviationDecimals.
    if (reference == 0.0)
        return 0.0;
    return ShownValue((capacitance - reference) / reference * 100.0, CapDeviationDecimals);
}

bool CapWithinLimit(double deltaC, double limitPercent)
{
    // The test uses the magnitude and is strictly below an unrounded limit, so δC = −1.0 against a
    // limit of 1.0 fails.
    return std::fabs(ShownValue(deltaC, CapDeviationDecimals)) < limitPercent;
}

bool CapWithinMean(double deltaC)
{
    return CapWithinLimit(deltaC, MeanCapLimit);
}

double CoefficientDeviation(double k, double meanK)
{
    // The deviation is relative to k itself, with k = 0 giving 0. It is not rounded here; callers
    // round when printing or judging.
    if (k == 0.0)
        return 0.0;
    return std::fabs(k - meanK) / std::fabs(k) * 100.0;
}

bool K2WithinLimit(double deltaK2, double dk2)
{
    // The deviation is rounded as the ΔK2 cell prints it, and the test is inclusive: a deviation
    // equal to dk2 passes.
    return ShownValue(deltaK2, K2DeviationDecimals) <= dk2;
}

QString SlopeText(double k)
{
    // Prints four significant digits with 4 to 15 decimals. For example, 1.5 prints 1.5000 and
    // 0.000012345 prints 0.00001235; zero prints "-".
    return ResultValueText(k, std::clamp(SignificantDecimals(k, 4), 4, 15));
}

int ResistanceValueDecimals(double value)
{
    // 0.0500 and 0.00123: the first significant digit and two more.
    return std::clamp(SignificantDecimals(value, 3), ResistanceDecimals, 12);
}

QString ResistanceText(double value)
{
    return ResultValueText(value, ResistanceValueDecimals(value));
}

bool ResistanceWithinLimit(double ohms, double rIsolMOhm, double divisor)
{
    // A divisor that is not positive, NaN included, falls back to 10^6, that is, megaohms.
    if (!(divisor > 0.0))
        divisor = 1e6;
    const double shown = ohms / divisor;
    // The printed value must exceed the limit, converted from MΩ into the same unit; equality
    // fails. With divisor 10^9, a 500 MΩ limit becomes 0.5.
    return ShownValue(shown, ResistanceValueDecimals(shown)) > rIsolMOhm * 1e6 / divisor;
}

int AbsorptionBand(double value, double lower, double upper)
{
    // NaN passes through ShownValue and lands in red, as does anything below lower. Values from
    // lower up to but excluding upper are yellow, and upper or above is green.
    value = ShownValue(value, AbsorptionDecimals);
    if (std::isnan(value) || value < lower)
        return AbsorptionRed;
    if (value < upper)
        return AbsorptionYellow;
    return AbsorptionGreen;
}

int AbsorptionReportCode(double value, double lower, double upper)
{
    switch (AbsorptionBand(value, lower, upper)) {
    case AbsorptionRed: return ReportFail;
    case AbsorptionYellow: return ReportWarning;
    default: return ReportPass;
    }
}

QColor ResultCellColor(int code)
{
    switch (code) {
    case ReportPass: return QColor(Qt::darkGreen);
    case ReportWarning: return QColor(Qt::darkYellow);
    case ReportFail: return QColor(Qt::red);
    // Any other code gives a default-constructed QColor, which Qt treats as invalid.
    default: return QColor();
    }
}

// ---- Captions and titles -----------------------------------------------

TPassportSide PassportSide(const TObjectParams& passport, int windings)
{
    TPassportSide side;
    // 1 selects the M side and 2 the L side. Every other number, 0 and negatives included, selects
    // H; SettingsTgLimit and SettingsCapLimit use the same mapping.
    switch (windings) {
    case 1:
        side.Types = passport.InputBrandsM;
        side.Tg = passport.BaseTgM;
        side.Cap = passport.BaseCapM;
        break;
    case 2:
        side.Types = passport.InputBrandsL;
        side.Tg = passport.BaseTgL;
        side.Cap = passport.BaseCapL;
        break;
    default:
        side.Types = passport.InputBrandsH;
        side.Tg = passport.BaseTgH;
        side.Cap = passport.BaseCapH;
        break;
    }
    return side;
}

QString ChannelCaption(int testMode, const std::array<QString, 3>& types, unsigned channel)
{
    // Free tests number channels from 1 whatever the channel; other tests name phases A to C and
    // return an error text past 2.
    if (TDevice::IsFreeTest(testMode))
        return QStringLiteral("Канал %1").arg(channel + 1);
    if (channel > 2)
        return QStringLiteral("Ошибка");
    static const char* const letters[3] = {"A", "B", "C"};
    const QString letter = QLatin1String(letters[channel]);
    // Only the first type is checked. When it is empty, every phase shows its letter padded with
    // three spaces.
    if (types[0].isEmpty())
        return letter + QStringLiteral("   ");
    // Types longer than 15 characters are cut.
    return letter + QStringLiteral(" / ") + types[channel].left(15);
}

TResultTitles ResultTitles(int testMode, bool isC2, const QString& windingCaption)
{
    TResultTitles titles;
    if (TDevice::IsWindingTest(testMode)) {
        titles.Noun = windingCaption.contains(QLatin1Char('-')) ? QStringLiteral("участка изоляции")
                                                                : QStringLiteral("изоляции обмотки");
        titles.First = QStringLiteral("Обмотка /\nучасток изоляции");
        titles.Deviation = QStringLiteral("Отклонения параметров");
        titles.Cap = QStringLiteral("C, пФ");
        titles.CapDeviation = QStringLiteral("δC, %");
        return titles;
    }
    titles.Noun = QStringLiteral("вводов");
    titles.First = QStringLiteral("Фаза / Ввод");
    titles.Deviation = QStringLiteral("Отклонения параметров вводов");
    titles.Cap = isC2 ? QStringLiteral("C2, пФ") : QStringLiteral("C1, пФ");
    titles.CapDeviation = isC2 ? QStringLiteral("δC2, %") : QStringLiteral("δC1, %");
    return titles;
}

// ---- Cell texts ----------------------------------------------------------

QString ResultValueText(double value, int decimals)
{
    // Exactly zero prints "-", meaning no value. A non-zero value that rounds to zero still prints
    // its zeros.
    if (value == 0.0)
        return QStringLiteral("-");
    return FixedText(value, decimals);
}

QString ResultSignedText(double value, int decimals, bool hasResults)
{
    if (!hasResults)
        return QStringLiteral("-");
    const QString text = FixedText(value, decimals);
    // The plus sign follows the rounded value: 0.004 at 2 decimals prints 0.00 without a sign.
    return ShownValue(value, decimals) > 0.0 ? QStringLiteral("+") + text : text;
}

QString TgTitle(bool tgPercent)
{
    return tgPercent ? QStringLiteral("tg δ, %") : QStringLiteral("tg δ");
}

void AddReportResultRow(QString& target, const TResultRow& row, bool close, const std::vector<int>& codes)
{
    QStringList texts;
    QList<int> shown;
    for (size_t i = 0; i < row.Cells.size(); ++i) {
        // Only the caption is escaped; the other cells hold generated number texts.
        texts << (i == 0 ? ReportEscape(row.Cells[i].Text) : row.Cells[i].Text);
        // A code from codes takes precedence over the cell's own code. With an empty codes list,
        // the cell codes are used.
        shown << (i < codes.size() ? codes[i] : row.Cells[i].Code);
    }
    AddReportCells(target, texts, shown, close);
}

QString ConclusionText(bool normed, bool passed, const QString& failed)
{
    if (!normed)
        return QStringLiteral("Параметры не нормированы");
    if (passed)
        return QStringLiteral("Полученные значения не превышают установленных норм.");
    return failed;
}

QString NotJudgedText(TNotJudged why)
{
    const QString start = QStringLiteral("Значения не оценивались: ");
    switch (why) {
    case TNotJudged::NoResults: return start + QStringLiteral("нет результатов измерения.");
    case TNotJudged::NoChannels: return start + QStringLiteral("не выбран ни один канал.");
    case TNotJudged::NoReference:
        return start + QStringLiteral("в паспорте объекта нет исходных значений tg δ и емкости.");
    case TNotJudged::NoWindingReference:
        return start + QStringLiteral("в паспорте объекта нет исходных значений tg δ и емкости обмоток.");
    case TNotJudged::SingleChannel:
        return start + QStringLiteral("нет второго канала для сравнения коэффициентов.");
    case TNotJudged::NoLineFit:
        return start + QStringLiteral("нет аппроксимации зависимости tg δ от частоты.");
    }
    // A reason outside the enumerators gets the opening words alone.
    return start;
}

QString ConclusionText(bool normed, bool judged, bool passed, TNotJudged why, const QString& failed)
{
    // The reason replaces the pass sentence only when norms are set, nothing failed and nothing
    // was judged. A failure always shows failed.
    if (normed && passed && !judged)
        return NotJudgedText(why);
    return ConclusionText(normed, passed, failed);
}

void AddReportConclusion(QString& target, const QString& heading, const QString& conclusion)
{
    AddReportHeading(target, heading);
    AddReportSpace(target);
    AddReportParagraph(target, conclusion);
}

// ---- Group 1 -------------------------------------------------------------

namespace {

// Indexed by channel number, which the caller keeps below 3.
const QString PhaseIcons[3] = {QStringLiteral(":/images/phase_a.png"), QStringLiteral(":/images/phase_b.png"),
                               QStringLiteral(":/images/phase_c.png")};

// The Δtg and δC limits of the settings for the side.
double SettingsTgLimit(const TMeasurementSettingsStruct& s, int side, unsigned c)
{
    return side == 1 ? s.BaseTgM[c] : side == 2 ? s.BaseTgL[c] : s.BaseTgH[c];
}

double SettingsCapLimit(const TMeasurementSettingsStruct& s, int side, unsigned c)
{
    return side == 1 ? s.BaseCapM[c] : side == 2 ? s.BaseCapL[c] : s.BaseCapH[c];
}

} // namespace

void BuildGroup1Results(const TGroup1Input& in, TGroup1Output& out)
{
    // Reset first: null settings or results leave the defaults.
    out = TGroup1Output();
    if (!in.Settings || !in.Results)
        return;
    const TMeasurementSettingsStruct& settings = *in.Settings;
    const TMeasurementResultsStruct& results = *in.Results;
    const bool windings = TDevice::IsWindingTest(settings.TestMode);
    // Judging needs both a norm and results. Without either, every code is not judged and Judged
    // stays false.
    const bool judged = settings.NormIndex != 0 && in.HasResults;
    const int tgDecimals = TgDecimals(in.TgPercent);
    const QString tgTitle = TgTitle(in.TgPercent);
    const QString deltaTgTitle = QStringLiteral("Δ") + tgTitle;

    out.Titles = ResultTitles(settings.TestMode, settings.IsC2, in.WindingCaption);
    const TResultTitles& t = out.Titles;
    out.CapColumnTitle = t.Cap;
    out.ColumnCount = windings ? 6 : 8;
    out.SectionWidth = windings ? 110 : 80;

    // A negative winding side reads the H limits and is flagged in WindingsReset.
    const int side = settings.Windings < 0 ? 0 : settings.Windings;
    out.WindingsReset = settings.Windings < 0;

    // Here StepFreq prints as the tolerance around the single test frequency.
    out.FrequencyText = FixedText(settings.StartFreq, 1) + QStringLiteral(" ± ") +
                        FixedText(settings.StepFreq, 1) + QStringLiteral(" Гц");
    out.DataLabel = QStringLiteral("Результаты измерения параметров ") + t.Noun + QStringLiteral(" на частоте ") +
                    out.FrequencyText;

    // Screen header.
    out.Header = {
        {0, 0, 3, 1, t.First},
        {0, 1, 3, 1, QStringLiteral("I, мкА")},
        {0, 2, 2, 2, QStringLiteral("Расчетные\nзначения")},
        {2, 2, 1, 1, tgTitle},
        {2, 3, 1, 1, t.Cap},
        {0, 4, 1, windings ? 2 : 4, t.Deviation},
        {1, 4, 1, 2, QStringLiteral("От установленной\nнормы")},
        {2, 4, 1, 1, deltaTgTitle},
        {2, 5, 1, 1, t.CapDeviation},
    };
    // Bushings add the from-the-mean group in columns 6 and 7.
    if (!windings) {
        out.Header.push_back({1, 6, 1, 2, QStringLiteral("От среднего\nзначения")});
        out.Header.push_back({2, 6, 1, 1, deltaTgTitle});
        out.Header.push_back({2, 7, 1, 1, t.CapDeviation});
    }

    // Report: the rest of the conditions, the scheme and the table head.
    TReportFragments& report = out.Report;
    AddReportRow(report.Text, QStringLiteral("Частота испытательного напряжения:"), out.FrequencyText);
    if (!in.Comment.isEmpty())
        AddReportRow(report.Text, QStringLiteral("Примечание к измерению:"), ReportEscape(in.Comment));
    AddReportReductionRow(report.Text, in.Reduced, in.ReducedTo);
    EndReportTable(report.Text);
    AddReportSpace(report.Text);
    AddReportPicture(report.Text, QStringLiteral("2. Схема измерений"), QStringLiteral("scheme.png"));
    BeginReportTable(report.Table, QStringLiteral("3. Результаты проведения измерений"));
    const QString& first = t.First;
    if (windings) {
        AddReportHeader(report.Table, {first, QStringLiteral("I, мкА"), QStringLiteral("Расчетные<br>значения"),
                                      t.Deviation},
                        {1, 1, 2, 2});
        AddReportHeader(report.Table, {QString(), QString(), QString(), QStringLiteral("От установленной<br>нормы")},
                        {1, 1, 2, 2});
        AddReportHeader(report.Table, {QString(), QString(), tgTitle, t.Cap, deltaTgTitle, t.CapDeviation},
                        {1, 1, 1, 1, 1, 1});
    } else {
        AddReportHeader(report.Table, {first, QStringLiteral("I, мкА"), QStringLiteral("Расчетные<br>значения"),
                                      t.Deviation},
                        {1, 1, 2, 4});
        AddReportHeader(report.Table, {QString(), QString(), QString(), QStringLiteral("От установленной<br>нормы"),
                                      QStringLiteral("От среднего<br>значения")},
                        {1, 1, 2, 2, 2});
        AddReportHeader(report.Table, {QString(), QString(), tgTitle, t.Cap, deltaTgTitle, t.CapDeviation,
                                      deltaTgTitle, t.CapDeviation},
                        {1, 1, 1, 1, 1, 1, 1, 1});
    }

    // tg in the unit shown, before its cell rounds it.
    auto shownTg = [&](unsigned c) {
        // Clearing reads every value as 0, so its cells print "-".
        const double tg = in.Clearing ? 0.0 : results.Channel[c][TMeasurementResultsStruct::RecTg].Val;
        if (in.Reduce)
            return in.Reduce(tg);
        return in.TgPercent ? tg * 100.0 : tg;
    };
    auto capacitance = [&](unsigned c) {
        return in.Clearing ? 0.0 : results.Channel[c][TMeasurementResultsStruct::RecCapacitance].Val;
    };
    auto current = [&](unsigned c) {
        return in.Clearing ? 0.0 : results.Channel[c][TMeasurementResultsStruct::RecCurrent].Val;
    };

    // Means over the listed channels that hold the value: a value printed
    // "-" is not there. The tg mean is that of the printed values.
    std::vector<unsigned> channels;
    for (unsigned c : in.Phases)
        if (c < 3)
            channels.push_back(c);
    double meanTg = 0.0;
    double meanCap = 0.0;
    int tgCount = 0;
    int capCount = 0;
    bool anyValue = false;
    // Only non-zero values enter a mean. For example, channels with 0.4, 0.5 and 0 give meanTg
    // 0.45 over tgCount 2.
    for (unsigned c : channels) {
        if (shownTg(c) != 0.0) {
            meanTg += ShownTg(shownTg(c), in.TgPercent);
            ++tgCount;
        }
        if (capacitance(c) != 0.0) {
            meanCap += capacitance(c);
            ++capCount;
        }
        // anyValue stays false only when every listed channel is blank, which selects the
        // NoResults reason.
        anyValue = anyValue || shownTg(c) != 0.0 || capacitance(c) != 0.0;
    }
    if (tgCount > 0)
        meanTg /= double(tgCount);
    if (capCount > 0)
        meanCap /= double(capCount);

    // When not judging, the code is not judged whatever pass says.
    auto judge = [&](bool pass) {
        if (!judged)
            return int(ReportNotJudged);
        return pass ? int(ReportPass) : int(ReportFail);
    };

    for (size_t r = 0; r < channels.size(); ++r) {
        const unsigned c = channels[r];
        TResultRow row;
        row.Channel = c;
        const QString caption = windings ? in.WindingCaption : ChannelCaption(settings.TestMode, in.Passport.Types, c);
        row.Icon = windings ? QString() : PhaseIcons[c];
        row.Cells.resize(size_t(out.ColumnCount));
        row.Cells[0].Text = caption;

        const double tg = shownTg(c);
        const double cap = capacitance(c);
        row.Cells[1].Text = ResultValueText(current(c), 3);
        // Rounded once: Δtg below is this printed number less the nameplate.
        row.Cells[2].Text = ResultValueText(ShownTg(tg, in.TgPercent), tgDecimals);
        row.Cells[3].Text = ResultValueText(cap, 1);

        // Against the passport and the limits of the test. The passport
        // holds bushings only: a winding has no reference there.
        const double refTg = windings ? 0.0 : in.Passport.Tg[c];
        const double refCap = windings ? 0.0 : in.Passport.Cap[c];
        if (settings.NormIndex == 0) {
            row.Cells[4].Text = QStringLiteral("-");
            row.Cells[5].Text = QStringLiteral("-");
        } else {
            const double limitTg = SettingsTgLimit(settings, side, c);
            const double limitCap = SettingsCapLimit(settings, side, c);
            const QString reportCaption = windings ? QString() : ReportEscape(caption);
            // A missing reference or a missing measured value gives "-". Windings always take this
            // branch, because their reference is 0.
            if (refTg == 0.0 || (in.HasResults && tg == 0.0)) {
                row.Cells[4].Text = QStringLiteral("-");
            } else {
                // Without results the cell is still formatted: ResultSignedText prints "-" and
                // judge returns not judged.
                const double deltaTg = in.HasResults ? TgDeviation(refTg, tg, in.TgPercent) : 0.0;
                row.Cells[4].Text = ResultSignedText(deltaTg, tgDecimals, in.HasResults);
                row.Cells[4].Code = judge(TgWithinLimit(deltaTg, limitTg, in.TgPercent));
                // Any judged deviation cell sets Judged, whether it passes or fails.
                out.Judged = out.Judged || judged;
                if (row.Cells[4].Code == ReportFail) {
                    out.Passed = false;
                    const QString limit = FixedText(limitTg, 3);
                    out.ConclusionLines +=
                        windings ? QStringLiteral("Обнаружено превышение tg δ от установленной нормы %1%<BR>").arg(limit)
                                 : QStringLiteral("По каналу \"%1\" обнаружено превышение tg δ от установленной "
                                                  "нормы %2%<BR>")
                                       .arg(reportCaption, limit);
                }
            }
            if (refCap == 0.0 || (in.HasResults && cap == 0.0)) {
                row.Cells[5].Text = QStringLiteral("-");
            } else {
                const double deltaC = in.HasResults ? CapDeviation(refCap, cap) : 0.0;
                row.Cells[5].Text = ResultSignedText(deltaC, 2, in.HasResults);
                row.Cells[5].Code = judge(CapWithinLimit(deltaC, limitCap));
                out.Judged = out.Judged || judged;
                if (row.Cells[5].Code == ReportFail) {
                    out.Passed = false;
                    const QString limit = FixedText(limitCap, 3);
                    // The quantity name is the capacitance title without its unit, so "C1, пФ"
                    // becomes "C1".
                    QString name = t.Cap;
                    name.remove(QStringLiteral(", пФ"));
                    out.ConclusionLines +=
                        windings ? QStringLiteral("Обнаружено превышение %1 от установленной нормы %2%<BR>")
                                       .arg(name, limit)
                                 : QStringLiteral("По каналу \"%1\" обнаружено превышение %2 от установленной "
                                                  "нормы %3%<BR>")
                                       .arg(reportCaption, name, limit);
                }
            }
        }

        // Against the mean of the phases (bushings): the tg deviation is
        // shown signed and not judged, the capacitance within 1 %.
        if (!windings) {
            // Without results both flags hold, and the cells go through ResultSignedText, which
            // prints "-".
            const bool hasTg = !in.HasResults || tg != 0.0;
            const bool hasCap = !in.HasResults || cap != 0.0;
            // A mean needs two listed channels, two of them holding tg, and this channel holding
            // one.
            if (channels.size() < 2 || tgCount < 2 || !hasTg) {
                row.Cells[6].Text = QStringLiteral("-");
            } else {
                // The mean of the printed tg stands where the nameplate stood.
                const double deltaTg = in.HasResults ? TgDeviation(meanTg * (in.TgPercent ? 1.0 : 100.0), tg,
                                                                   in.TgPercent)
                                                     : 0.0;
                row.Cells[6].Text = ResultSignedText(deltaTg, tgDecimals, in.HasResults);
            }
            if (channels.size() < 2 || capCount < 2 || !hasCap) {
                row.Cells[7].Text = QStringLiteral("-");
            } else {
                // The capacitance mean is of raw values, unlike the tg mean of printed values.
                const double deltaC = in.HasResults ? CapDeviation(meanCap, cap) : 0.0;
                row.Cells[7].Text = ResultSignedText(deltaC, 2, in.HasResults);
                // This code only colours the cell; it never clears Passed or adds a conclusion
                // line.
                row.Cells[7].Code = judge(CapWithinMean(deltaC));
            }
        }

        // Called without codes, so the report keeps each cell's own code.
        AddReportResultRow(report.Table, row, r + 1 == channels.size());
        out.Rows.push_back(row);
    }
    report.Text += report.Table;

    // Norms.
    if (settings.NormIndex == 0) {
        AddReportHeading(report.Text, QStringLiteral("4. Нормы не установлены"));
    } else {
        BeginReportTable(report.Table2, QStringLiteral("4. Установленные нормы"));
        AddReportHeader(report.Table2, {first, QStringLiteral("Δtg δ, %"), t.CapDeviation}, {1, 1, 1});
        for (size_t r = 0; r < channels.size(); ++r) {
            const unsigned c = channels[r];
            // Windings get an empty caption in the norms table.
            const QString caption =
                windings ? QString() : ReportEscape(ChannelCaption(settings.TestMode, in.Passport.Types, c));
            // The editor takes whole δC limits; one of 2.5 (an older file)
            // prints as it is judged.
            const double limitCap = SettingsCapLimit(settings, side, c);
            // The Δtg limit prints with three decimals and the δC limit with the decimals it
            // needs.
            AddReportList(report.Table2,
                          {caption, FixedText(SettingsTgLimit(settings, side, c), 3),
                           FixedText(limitCap, OwnDecimals(limitCap))},
                          r + 1 == channels.size());
        }
        report.Text += report.Table2;
    }

    // Conclusion: only the deviations from the passport count, the mean
    // columns do not.
    const TNotJudged why = !in.HasResults ? TNotJudged::NoResults
                           : channels.empty() ? TNotJudged::NoChannels
                           : !anyValue ? TNotJudged::NoResults
                           : windings ? TNotJudged::NoWindingReference
                                      : TNotJudged::NoReference;
    // Without a failure, the reason chain above applies: once results and values exist, the reason
    // is a missing reference. For bushings this means no cell had both a reference and a value.
    out.Conclusion = ConclusionText(
        settings.NormIndex != 0, out.Judged, out.Passed, why,
        QStringLiteral("На основании анализа частотных зависимостей параметров вводов:<BR><BR>") + out.ConclusionLines);
    AddReportConclusion(report.Text, QStringLiteral("5. Заключение"), out.Conclusion);
}
