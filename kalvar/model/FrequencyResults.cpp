/*
 * Turns a frequency sweep's settings and its per-channel frequency and tg δ arrays into the screen
 * tables, the report fragments and the conclusion of the frequency test. BuildGroup2Results is the
 * entry point. It resets its output, keeps channels 0 to 2, and appends the report sections in
 * print order. It then fits one K1 + K2·f line per kept channel through FitChannelLines and judges
 * each slope's deviation from the mean slope against the DK2 norm. Rounding, cell texts, deviation
 * formulas and conclusion wording come from the Judging functions, so changing those changes this
 * table as well.
 */
#include "FrequencyResults.h"

#include "Constants.h"
#include "DeviceStructs.h"
#include "MeasurementSettings.h"
#include "ReportText.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>

QString FrequencyRangeText(const TMeasurementSettingsStruct& settings)
{
    // Each frequency prints with one decimal. FixedText rounds it half away from zero on its
    // decimal digits.
    auto hz = [](double value) { return FixedText(value, 1); };
    if (settings.FreqTableLen > 0) {
        // The table length is capped at FreqTableSize, so the last index read is never past the
        // array even if FreqTableLen is larger.
        const int last = std::min(settings.FreqTableLen, FreqTableSize) - 1;
        return hz(settings.FreqTable[0]) + QStringLiteral(" ÷ ") + hz(settings.FreqTable[std::size_t(last)]) +
               QStringLiteral(" Гц");
    }
    return hz(settings.StartFreq) + QStringLiteral(" ÷ ") + hz(settings.StopFreq) + QStringLiteral(" Гц, шаг ") +
           hz(settings.StepFreq) + QStringLiteral(" Гц");
}

TFrequencyLines FitChannelLines(const TMeasurementResultsStruct& results, const std::vector<unsigned>& phases,
                                const std::function<double(double)>& reduce)
{
    std::vector<TSweepChannel> channels;
    // Channel numbers of 3 or more are dropped here. This makes the i-th fitted line match the
    // i-th kept channel, not the i-th entry of phases.
    for (unsigned c : phases) {
        if (c >= 3)
            continue;
        TSweepChannel channel;
        channel.Frequency = results.Channel[c][TMeasurementResultsStruct::RecFrequency].ValArr;
        channel.Tg = results.Channel[c][TMeasurementResultsStruct::RecTg].ValArr;
        channels.push_back(channel);
    }
    return FitFrequencyLines(channels, reduce);
}

void BuildGroup2Results(const TGroup2Input& in, TGroup2Output& out)
{
    // The reset comes first, so a null settings or results pointer leaves the defaults (Passed
    // true, Judged false, no rows) rather than the previous run's output.
    out = TGroup2Output();
    if (!in.Settings || !in.Results)
        return;
    const TMeasurementSettingsStruct& settings = *in.Settings;
    const bool windings = TDevice::IsWindingTest(settings.TestMode);
    // Slopes are judged only when a norm is selected and the window holds results. Otherwise the
    // coefficients still print, but every code stays not judged.
    const bool judged = settings.NormIndex != 0 && in.HasResults;

    out.Titles = ResultTitles(settings.TestMode, settings.IsC2, in.WindingCaption);
    const TResultTitles& t = out.Titles;
    out.CapColumnTitle = t.Cap;
    out.TgTitle = TgTitle(in.TgPercent);
    out.ColumnCount = windings ? 3 : 5;
    out.SectionWidth = windings ? 150 : 90;
    out.DataLabel = QStringLiteral("Результаты определения зависимости параметров ") + t.Noun +
                    QStringLiteral(" от частоты приложенного напряжения");
    out.FrequencyText = FrequencyRangeText(settings);

    // This is the same filter as in FitChannelLines, so row r and Lines.Lines[r] refer to the same
    // channel.
    std::vector<unsigned> channels;
    for (unsigned c : in.Phases)
        if (c < 3)
            channels.push_back(c);
    auto caption = [&](unsigned c) {
        return windings ? in.WindingCaption : ChannelCaption(settings.TestMode, in.Types, c);
    };

    // Report: the rest of the conditions, the scheme and the charts.
    TReportFragments& report = out.Report;
    // These calls append to report.Text in the order they print. They finish the conditions table
    // and then add sections 2 and 3 with both charts, so reordering the calls reorders the report.
    AddReportRow(report.Text, QStringLiteral("Частота испытательного напряжения:"), out.FrequencyText);
    if (!in.Comment.isEmpty())
        AddReportRow(report.Text, QStringLiteral("Примечание к измерению:"), ReportEscape(in.Comment));
    AddReportReductionRow(report.Text, in.Reduced, in.ReducedTo);
    EndReportTable(report.Text);
    AddReportSpace(report.Text);
    AddReportPicture(report.Text, QStringLiteral("2. Схема измерений"), QStringLiteral("scheme.png"));
    AddReportHeading(report.Text, QStringLiteral("3. Результаты проведения измерений"));
    AddReportSpace(report.Text);
    AddReportPicture(report.Text,
                     QStringLiteral("3.1 График изменения ") + out.TgTitle + QStringLiteral(" от частоты"),
                     QStringLiteral("chart1.png"));
    AddReportPicture(report.Text,
                     QStringLiteral("3.2 График изменения емкости ") + t.Cap + QStringLiteral(" от частоты"),
                     QStringLiteral("chart0.png"));
    AddReportDataMarker(report.Text);
    BeginReportTable(report.Table, QStringLiteral("4. Сравнение коэффициентов уравнения вида y=K1+K2*x,<BR>"
                                                 "описывающих частотные зависимости параметров вводов "
                                                 "трансформатора"));
    if (windings) {
        // There are two header rows: the group captions with their column spans, then one title
        // per column. Bushings add the ΔK1 and ΔK2 group.
        AddReportHeader(report.Table, {t.First, QStringLiteral("Коэффициенты<br>уравнения")}, {1, 2});
        AddReportHeader(report.Table, {QString(), QStringLiteral("К1"), QStringLiteral("К2")}, {1, 1, 1});
    } else {
        AddReportHeader(report.Table,
                        {t.First, QStringLiteral("Коэффициенты<br>уравнения"),
                         QStringLiteral("Отклонения<br>коэффициентов")},
                        {1, 2, 2});
        AddReportHeader(report.Table,
                        {QString(), QStringLiteral("К1"), QStringLiteral("К2"), QStringLiteral("ΔK1, %"),
                         QStringLiteral("ΔK2, %")},
                        {1, 1, 1, 1, 1});
    }

    // Screen headers.
    out.Header = {
        {0, 0, 2, 1, t.First},
        {0, 1, 1, 2, QStringLiteral("Коэффициенты\nуравнения")},
        {1, 1, 1, 1, QStringLiteral("К1")},
        {1, 2, 1, 1, QStringLiteral("К2")},
    };
    if (!windings) {
        out.Header.push_back({0, 3, 1, 2, QStringLiteral("Отклонения\nкоэффициентов")});
        out.Header.push_back({1, 3, 1, 1, QStringLiteral("ΔK1, %")});
        out.Header.push_back({1, 4, 1, 1, QStringLiteral("ΔK2, %")});
    }
    // The F and U columns plus two columns per channel: three channels give (3 + 1) × 2 = 8.
    out.SeriesColumnCount = int(channels.size() + 1) * 2;
    out.SeriesHeader = {{0, 0, 2, 1, QStringLiteral("F, Гц")}, {0, 1, 2, 1, QStringLiteral("U, В")}};
    QStringList dataTitles = {QStringLiteral("F, Гц"), QStringLiteral("U, В")};
    QStringList dataUnits = {QString(), QString()};
    QList<int> dataSpans = {1, 1};
    for (size_t i = 0; i < channels.size(); ++i) {
        // Channel i takes columns k and k + 1: 2–3, 4–5, then 6–7. Its caption sits over the tg
        // and C titles.
        const int k = 2 * int(i + 1);
        out.SeriesHeader.push_back({0, k, 1, 2, caption(channels[i])});
        out.SeriesHeader.push_back({1, k, 1, 1, out.TgTitle});
        out.SeriesHeader.push_back({1, k + 1, 1, 1, t.Cap});
        dataTitles << ReportEscape(caption(channels[i]));
        dataSpans << 2;
        dataUnits << out.TgTitle << t.Cap;
    }
    BeginReportTable(report.Data, QStringLiteral("3.3 Сводная таблица измеренных и расчетных параметров"));
    AddReportHeader(report.Data, dataTitles, dataSpans);
    // The unit row has one cell per column, so its span list is all ones, as long as the unit
    // list.
    AddReportHeader(report.Data, dataUnits, QList<int>(dataUnits.size(), 1));

    // The lines and their comparison.
    out.Lines = FitChannelLines(*in.Results, channels, [&](double tg) {
        // Clearing zeroes tg before any conversion. An injected Reduce receives the fraction;
        // without one, percent mode multiplies by 100.
        if (in.Clearing)
            tg = 0.0;
        if (in.Reduce)
            return in.Reduce(tg);
        return in.TgPercent ? tg * 100.0 : tg;
    });
    // Slopes are compared only between lines: at least two channels need one.
    const auto fitted = std::count_if(out.Lines.Lines.begin(), out.Lines.Lines.end(),
                                      [](const TSweepLine& line) { return line.Fitted; });
    // Row r reads Lines.Lines[r], so the fit must return one line per kept channel, in the same
    // order.
    for (size_t r = 0; r < channels.size(); ++r) {
        const unsigned c = channels[r];
        const TSweepLine& line = out.Lines.Lines[r];
        TResultRow row;
        row.Channel = c;
        // The icon letter follows the channel number: 0, 1 and 2 give phase_a, phase_b and
        // phase_c.
        row.Icon = windings ? QString() : QStringLiteral(":/images/phase_%1.png").arg(QChar('a' + int(c)));
        row.Cells.resize(size_t(out.ColumnCount));
        row.Cells[0].Text = caption(c);
        row.Cells[1].Text = ResultValueText(line.K1, 4);
        row.Cells[2].Text = SlopeText(line.K2);
        // The report row uses these codes in place of the cell codes. They start at 0, and only a
        // failing ΔK2 changes one.
        std::vector<int> codes(size_t(out.ColumnCount), 0);
        // Windings have no deviation columns but are judged all the same.
        if (channels.size() < 2) {
            // With a single channel the mean slope is that channel's own, so nothing is compared
            // and no code is set.
            if (!windings) {
                row.Cells[3].Text = QStringLiteral("-");
                row.Cells[4].Text = QStringLiteral("-");
            }
        } else {
            // Deviations are relative to the channel's own coefficient, not to the mean. For
            // example, K2 = 0.002 against a mean of 0.0025 gives 25 %.
            const double dk1 = CoefficientDeviation(line.K1, out.Lines.MeanK1);
            const double dk2 = CoefficientDeviation(line.K2, out.Lines.MeanK2);
            int code = ReportNotJudged;
            // A slope printed "-" is not there: nothing to judge.
            if (judged && line.Fitted && line.K2 != 0.0 && fitted >= 2) {
                // Windings set Judged as well, though they have no ΔK2 cell; their verdict only
                // reaches the conclusion.
                out.Judged = true;
                // A pass is green on the screen and plain in the report.
                code = K2WithinLimit(dk2, settings.DK2) ? ReportPass : ReportFail;
                if (code == ReportFail) {
                    out.Passed = false;
                    // Each failing channel adds its own line. The caption is escaped because it
                    // goes into report markup.
                    out.ConclusionLines +=
                        windings ? QStringLiteral("Обнаружено превышение величины K2 от установленной нормы<BR>")
                                 : QStringLiteral("По каналу \"%1\" обнаружено превышение величины K2 от "
                                                  "установленной нормы<BR>")
                                       .arg(ReportEscape(caption(c)));
                }
            }
            if (!windings) {
                // A deviation of 0 from the mean is there: "-" only without
                // a coefficient.
                row.Cells[3].Text = line.K1 != 0.0 ? FixedText(dk1, 2) : QStringLiteral("-");
                // ΔK2 prints at K2DeviationDecimals, the same rounding K2WithinLimit judges. A
                // printed value equal to DK2 therefore passes.
                row.Cells[4].Text = line.K2 != 0.0 ? FixedText(dk2, K2DeviationDecimals) : QStringLiteral("-");
                row.Cells[4].Code = code;
                // Only ReportFail reaches the report codes; a pass is written as not judged.
                codes[4] = code == ReportFail ? ReportFail : ReportNotJudged;
            }
        }
        // The flag on the last kept channel closes the table.
        AddReportResultRow(report.Table, row, r + 1 == channels.size(), codes);
        out.ReportCodes.push_back(codes);
        out.Rows.push_back(row);
    }
    // The coefficient table is appended only after its last row, so section 4 comes before the
    // norms of section 5.
    report.Text += report.Table;

    AddReportHeading(report.Text, QStringLiteral("5. Установленные нормы"));
    AddReportSpace(report.Text);
    if (settings.NormIndex == 0)
        AddReportParagraph(report.Text, QStringLiteral("Нормы не установлены"));
    else
        AddReportParagraph(report.Text,
                           QStringLiteral("При аппроксимации зависимости формулой tgδ(f)=K1+K2*f допустимое "
                                          "пороговое значение величины K2 для вводов фаз между собой ≤ %1% (!)")
                               .arg(ReportNumber(settings.DK2)));

    // A channel counts as swept when its first frequency value is non-zero.
    const bool anyPoint = std::any_of(channels.begin(), channels.end(), [&](unsigned c) {
        return in.Results->Channel[c][TMeasurementResultsStruct::RecFrequency].ValArr[0] != 0.0;
    });
    // The reason is read only when norms are set, nothing failed and no slope was judged. With two
    // or more swept channels it falls to NoLineFit, for example when fewer than two lines were
    // fitted or every slope was 0.
    const TNotJudged why = !in.HasResults ? TNotJudged::NoResults
                           : channels.empty() ? TNotJudged::NoChannels
                           : !anyPoint ? TNotJudged::NoResults
                           : channels.size() < 2 ? TNotJudged::SingleChannel
                                                 : TNotJudged::NoLineFit;
    // Here the failure lines stand alone. Group 1 puts an opening sentence before its own lines.
    out.Conclusion = ConclusionText(settings.NormIndex != 0, out.Judged, out.Passed, why, out.ConclusionLines);
    AddReportConclusion(report.Text, QStringLiteral("6. Заключение"), out.Conclusion);
}
