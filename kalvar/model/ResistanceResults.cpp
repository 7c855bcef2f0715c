/*
 * Turns one measurement's settings and results into everything the insulation-resistance window
 * and its report show. BuildGroup3Results reads each listed channel through ResistanceValues and
 * picks one unit for all rows with PickResistanceUnit. In a single pass it then fills the screen
 * and series headers, one judged row per channel with its DAR/PI gauges, the report fragments and
 * the conclusion. Report text is appended in the order of its numbered sections: the close of the
 * conditions table, scheme, chart, data marker, table, norms, conclusion. IsGaugeCell later
 * searches the finished output for gauges.
 */
#include "ResistanceResults.h"

#include "Constants.h"
#include "DeviceStructs.h"
#include "MeasurementSettings.h"
#include "Settings.h"
#include "ReportText.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

bool PickResistanceUnit(double largestOhms, QString& unit, double& divisor, double smallestOhms)
{
    // Zero, negative and NaN all fail this test, so the caller keeps the unit and divisor it
    // passed in.
    if (!(largestOhms > 0.0))
        return false;
    struct TUnit
    {
        QString Name;
        double Divisor;
    };
    // Ordered from the largest divisor down; MΩ is the floor, so a value below 1e6 still gets MΩ.
    const TUnit units[] = {{QStringLiteral("ТОм"), 1e12}, {UnitGOhm, 1e9}, {QStringLiteral("МОм"), 1e6}};
    const int last = int(std::size(units)) - 1;
    int i = 0;
    // The scan stops at the first unit whose divisor is not above the value. For example, 3e11
    // passes TΩ (3e11 < 1e12) and stops at GΩ (not < 1e9).
    while (i < last && largestOhms < units[i].Divisor)
        ++i;
    // 1.4 GΩ would print 0.001 TΩ: step down until it prints 0.100 or more,
    // while the largest value still fits its column (below 10000); a value
    // still below 0.100 then takes more decimals.
    if (smallestOhms > 0.0)
        while (i < last && ShownValue(smallestOhms / units[i].Divisor, ResistanceDecimals) < 0.1
               && ShownValue(largestOhms / units[i + 1].Divisor, ResistanceDecimals) < 10000.0)
            ++i;
    unit = units[i].Name;
    divisor = units[i].Divisor;
    return true;
}

TResistanceValues ResistanceValues(const TMeasurementResultsStruct& results, unsigned channel)
{
    TResistanceValues v;
    // Any channel above 2 yields all-zero values, which every caller treats as no value.
    if (channel > 2)
        return v;
    using Rec = TMeasurementResultsStruct;
    // The board sends each value as an array over the channels: R15, R60
    // and R600 in the resistance records of slots 0, 1, 2, DAR and PI in
    // the ratio records of slots 0 and 1.
    v.R15 = results.Channel[0][Rec::RecResistance].Val4[channel];
    v.R60 = results.Channel[1][Rec::RecResistance].Val4[channel];
    v.R600 = results.Channel[2][Rec::RecResistance].Val4[channel];
    v.Dar = results.Channel[0][Rec::RecRatio].Val4[channel];
    v.Pi = results.Channel[1][Rec::RecRatio].Val4[channel];
    return v;
}

bool IsR600Kind(int testMode)
{
    return testMode == TDevice::ttR600 || testMode == TDevice::ttR600Tr;
}

// Row is the gauge's position among the built rows, not the channel number, so callers pass the
// table row index.
bool IsGaugeCell(const TGroup3Output& out, int row, int column)
{
    return std::any_of(out.Gauges.begin(), out.Gauges.end(),
                       [&](const TAbsorptionGauge& g) { return g.Row == row && g.Column == column; });
}

namespace {

// Indexed by channel; this is in range only because BuildGroup3Results keeps channels below 3.
const QString PhaseIcons[3] = {QStringLiteral(":/images/phase_a.png"), QStringLiteral(":/images/phase_b.png"),
                               QStringLiteral(":/images/phase_c.png")};

// The word starts with a Latin capital C, on screen and in the report.
const QString ResistanceTitle = QLatin1Char('C') + QStringLiteral("опротивление, ");

} // namespace

void BuildGroup3Results(const TGroup3Input& in, TGroup3Output& out)
{
    // Resetting out drops the rows, gauges and Passed/Judged flags of any earlier build. Unit and
    // divisor are seeded from the input so that they stay in force when no value is above 0.
    out = TGroup3Output();
    out.Unit = in.Unit;
    out.Divisor = in.Divisor;
    // Without settings or results the output stays empty apart from the unit.
    if (!in.Settings || !in.Results)
        return;
    const TMeasurementSettingsStruct& settings = *in.Settings;
    const bool windings = TDevice::IsWindingTest(settings.TestMode);
    const bool normed = settings.NormIndex != 0;
    // Cells get pass or fail codes only when a norm is chosen and the window holds results.
    // Without results, normed DAR/PI cells still get gauges but no code.
    const bool judged = normed && in.HasResults;
    const bool longRun = IsR600Kind(settings.TestMode);
    out.LongRun = longRun;

    out.Titles = ResultTitles(settings.TestMode, settings.IsC2, in.WindingCaption);
    const TResultTitles& t = out.Titles;
    out.DataLabel = QStringLiteral("Результаты измерения сопротивления изоляции ") + t.Noun;
    out.TableLabel = MethodTitleResistance + QLatin1Char(' ') + t.Noun;

    // Channels keep the input order, and any number of 3 or more is dropped. A listed duplicate
    // gets a row of its own.
    std::vector<unsigned> channels;
    for (unsigned c : in.Phases)
        if (c < 3)
            channels.push_back(c);

    auto values = [&](unsigned c) {
        // While clearing, every value reads 0, so nothing is judged and the largest stays 0.
        // PickResistanceUnit then fails and the previous unit remains.
        return in.Clearing ? TResistanceValues() : ResistanceValues(*in.Results, c);
    };

    // Unit: the largest resistance decides, the smallest shown one may
    // take it lower.
    double largest = 0.0;
    double smallest = 0.0;
    for (unsigned c : channels) {
        const TResistanceValues v = values(c);
        largest = std::max({largest, v.R15, v.R60, v.R600});
        // Zeros are skipped, and R600 counts toward the smallest only for R600 kinds, which show
        // it. For example, R15 2e8 and R60 5e9 give smallest 2e8 and largest 5e9.
        for (double r : {v.R15, v.R60, longRun ? v.R600 : 0.0})
            if (r > 0.0 && (smallest == 0.0 || r < smallest))
                smallest = r;
    }
    PickResistanceUnit(largest, out.Unit, out.Divisor, smallest);
    const QString unitTitle = ResistanceTitle + out.Unit;
    const QString rTitle = QStringLiteral("R, ") + out.Unit;

    // Screen header.
    out.ColumnCount = longRun ? 6 : 4;
    if (longRun) {
        out.Header = {
            {0, 0, 2, 1, t.First},
            {0, 1, 1, 3, unitTitle},
            {1, 1, 1, 1, QStringLiteral("R15")},
            {1, 2, 1, 1, QStringLiteral("R60")},
            {1, 3, 1, 1, QStringLiteral("R600")},
            {0, 4, 1, 2, QStringLiteral("Параметры состояния изоляции")},
            {1, 4, 1, 1, QStringLiteral("Коэффициент\nувлажнения (DAR)")},
            {1, 5, 1, 1, QStringLiteral("Коэффициент\nстарения (PI)")},
        };
        // One width per section after the caption column, so there is one fewer entry than
        // ColumnCount.
        out.SectionWidths = {70, 70, 70, 190, 190};
    } else {
        out.Header = {
            {0, 0, 2, 1, t.First},
            {0, 1, 1, 2, unitTitle},
            {1, 1, 1, 1, QStringLiteral("R15")},
            {1, 2, 1, 1, QStringLiteral("R60")},
            {0, 3, 1, 1, QStringLiteral("Параметры\nсостояния изоляции")},
            {1, 3, 1, 1, QStringLiteral("Коэффициент\nувлажнения (DAR)")},
        };
        out.SectionWidths = {100, 100, 190};
    }

    auto caption = [&](unsigned c) {
        // A winding test uses the same caption on every row; other kinds caption each channel from
        // the passport's bushing types.
        return windings ? in.WindingCaption : ChannelCaption(settings.TestMode, in.Passport.Types, c);
    };

    // Series table header: time, then R of each channel.
    out.SeriesColumnCount = int(channels.size()) + 1;
    out.SeriesHeader.push_back({0, 0, 2, 1, QStringLiteral("Время, сек.")});
    for (size_t i = 0; i < channels.size(); ++i) {
        out.SeriesHeader.push_back({0, int(i) + 1, 1, 1, caption(channels[i])});
        out.SeriesHeader.push_back({1, int(i) + 1, 1, 1, rTitle});
    }

    // Report: the rest of the conditions, the scheme, the chart and the table head.
    TReportFragments& report = out.Report;
    // The comment is a row of the conditions table, so it has to come before EndReportTable closes
    // that table.
    if (!in.Comment.isEmpty())
        AddReportRow(report.Text, QStringLiteral("Примечание к измерению:"), ReportEscape(in.Comment));
    EndReportTable(report.Text);
    AddReportSpace(report.Text);
    AddReportPicture(report.Text, QStringLiteral("2. Схема измерений"), QStringLiteral("scheme.png"));
    AddReportHeading(report.Text, QStringLiteral("3. Графики измеренных параметров"));
    AddReportSpace(report.Text);
    AddReportPicture(report.Text, QStringLiteral("3.1 Зависимость сопротивления от времени"),
                     QStringLiteral("chart1.png"));
    // ReportData, the detail tables, is inserted here later, between the chart and section 4.
    AddReportDataMarker(report.Text);
    BeginReportTable(report.Table, QStringLiteral("4. ") + out.TableLabel);
    if (longRun) {
        // The spans 1, 3, 2 set the caption, three resistance columns and two ratio columns above
        // the six cells of the next row. The short run uses 1, 2, 1.
        AddReportHeader(report.Table, {t.First, unitTitle, QStringLiteral("Параметры состояния изоляции")}, {1, 3, 2});
        AddReportHeader(report.Table,
                        {QString(), QStringLiteral("R15"), QStringLiteral("R60"), QStringLiteral("R600"),
                         QStringLiteral("Коэффициент<br>увлажнения (DAR)"),
                         QStringLiteral("Коэффициент<br>старения (PI)")},
                        {1, 1, 1, 1, 1, 1});
    } else {
        AddReportHeader(report.Table, {t.First, unitTitle, QStringLiteral("Параметры состояния изоляции")}, {1, 2, 1});
        AddReportHeader(report.Table,
                        {QString(), QStringLiteral("R15"), QStringLiteral("R60"),
                         QStringLiteral("Коэффициент<br>увлажнения (DAR)")},
                        {1, 1, 1, 1});
    }
    // The detail table head is built only when the series table is empty; its rows come later from
    // the model.
    if (in.SeriesHeader) {
        BeginReportTable(report.Data, QStringLiteral("3.2 Табличные данные зависимости сопротивления от времени"));
        QStringList first {QStringLiteral("Время, сек.")};
        QStringList second {QString()};
        for (unsigned c : channels) {
            // Captions are escaped here because they are operator text.
            first << ReportEscape(caption(c));
            second << rTitle;
        }
        AddReportHeader(report.Data, first, QList<int>(first.size(), 1));
        AddReportHeader(report.Data, second, QList<int>(second.size(), 1));
    }

    const double limitMOhm = settings.RIsol;
    // Gives 0 when not judged, else 1 or 3; resistance cells never get the warning code.
    auto judge = [&](bool pass) {
        if (!judged)
            return int(ReportNotJudged);
        return pass ? int(ReportPass) : int(ReportFail);
    };
    const int darColumn = longRun ? 4 : 3;

    // r is the row position that the gauges and the closing of the report table refer to.
    for (size_t r = 0; r < channels.size(); ++r) {
        const unsigned c = channels[r];
        const TResistanceValues v = values(c);
        TResultRow row;
        row.Channel = c;
        row.Icon = windings ? QString() : PhaseIcons[c];
        row.Cells.resize(size_t(out.ColumnCount));
        row.Cells[0].Text = caption(c);

        // Resistances against "RIsol" (strictly above passes).
        QStringList failed;
        const double ohms[3] = {v.R15, v.R60, v.R600};
        static const char* const names[3] = {"R15", "R60", "R600"};
        for (int i = 0; i < (longRun ? 3 : 2); ++i) {
            TResultCell& cell = row.Cells[size_t(i) + 1];
            cell.Text = ResistanceText(ohms[i] / out.Divisor);
            // A value printed "-" is not there: nothing to judge.
            if (ohms[i] == 0.0)
                continue;
            // Judged is set only once a value is actually there and judging is on.
            cell.Code = judge(ResistanceWithinLimit(ohms[i], limitMOhm, out.Divisor));
            out.Judged = out.Judged || judged;
            if (cell.Code == ReportFail)
                failed << QLatin1String(names[i]);
        }

        // Absorption ratios: gauges with bands; a value equal to a
        // threshold belongs to the higher band everywhere.
        QString part;
        if (!failed.isEmpty())
            part += QStringLiteral("- Снижение сопротивления изоляции ") + failed.join(QStringLiteral(", ")) +
                    QStringLiteral(" от установленной нормы<BR>");
        // There are three paths. Without a norm the value is shown with 2 decimals and gets no
        // gauge. With results and a zero value the cell shows "-". Otherwise a gauge is added, and
        // a code is given only when results are present.
        auto ratio = [&](int column, bool isPI, double value, const std::array<double, 2>& thresholds) {
            TResultCell& cell = row.Cells[size_t(column)];
            if (!normed) {
                cell.Text = ResultValueText(value, 2);
                return;
            }
            if (in.HasResults && value == 0.0) {
                // Not there (a stored measurement without values): no gauge.
                cell.Text = QStringLiteral("-");
                return;
            }
            // The gauge shows the value as printed, so its band is the cell's.
            value = ShownValue(value, AbsorptionDecimals);
            out.Gauges.push_back({int(r), column, isPI, value, thresholds[0], thresholds[1]});
            cell.Text = FixedText(value, AbsorptionDecimals);
            if (!in.HasResults)
                return;
            // The code and the band come from the same shown value and thresholds. Red and yellow
            // each add a line, so either clears Passed below.
            cell.Code = AbsorptionReportCode(value, thresholds[0], thresholds[1]);
            out.Judged = true;
            const int band = AbsorptionBand(value, thresholds[0], thresholds[1]);
            if (isPI) {
                if (band == AbsorptionRed)
                    part += QStringLiteral("- Степень старения находится в предаварийной зоне согласно установленной "
                                           "нормы<BR>");
                else if (band == AbsorptionYellow)
                    part += QStringLiteral("- Степень старения  находится в удовлетворительной зоне согласно "
                                           "установленной нормы<BR>");
            } else {
                if (band == AbsorptionRed)
                    part += QStringLiteral("- Степень увлажнения изоляции находится в предаварийной зоне согласно "
                                           "установленной нормы<BR>");
                else if (band == AbsorptionYellow)
                    part += QStringLiteral("- Степень увлажнения изоляции находится в удовлетворительной зоне "
                                           "согласно установленной нормы<BR>");
            }
        };
        ratio(darColumn, false, v.Dar, settings.DAR);
        if (longRun)
            ratio(5, true, v.Pi, settings.PI);

        // A winding test has a single caption, so its lines get no channel heading.
        if (!part.isEmpty()) {
            out.Passed = false;
            out.ConclusionLines += windings ? part + QStringLiteral("<BR>")
                                            : QStringLiteral("Канал \"") + ReportEscape(caption(c)) +
                                                  QStringLiteral("\":<BR>") + part + QStringLiteral("<BR>");
        }

        // The last listed channel closes the report table.
        AddReportResultRow(report.Table, row, r + 1 == channels.size());
        out.Rows.push_back(row);
    }
    // The finished table follows the chart section; Table itself is also kept.
    report.Text += report.Table;

    // Norms.
    AddReportHeading(report.Text, QStringLiteral("5. Установленные нормы"));
    AddReportSpace(report.Text);
    if (!normed) {
        AddReportParagraph(report.Text, QStringLiteral("Нормы не установлены"));
    } else {
        AddReportParagraph(report.Text,
                           QStringLiteral("Сопротивление изоляции: ≥ %1 МОм").arg(ReportNumber(settings.RIsol)));
        AddReportSpace(report.Text);
        // With a norm chosen, resistance, DAR and, for R600 kinds, PI thresholds are all stated.
        AddReportDarNorm(report.Text, settings);
        if (longRun)
            AddReportPiNorm(report.Text, settings);
    }

    // Conclusion.
    // With channels listed, nothing is judged only when no value is there.
    const TNotJudged why = !in.HasResults || !channels.empty() ? TNotJudged::NoResults : TNotJudged::NoChannels;
    out.Conclusion = ConclusionText(normed, out.Judged, out.Passed, why, out.ConclusionLines);
    AddReportConclusion(report.Text, QStringLiteral("6. Заключение"), out.Conclusion);
}
