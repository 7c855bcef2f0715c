// Results of tg δ over a frequency range: the line through the first and
// last point of each channel, the comparison of the slopes, the report
// sections, and the window's tables built from them.

#include "DeviceStructs.h"
#include "MeasurementSettings.h"
#include "ResultWinRig.h"
#include "Settings.h"
#include "GridTable/GridTableHeaderView.h"
#include "GridTable/GridTableView.h"
#include "ReportText.h"
#include "FrequencyResults.h"

#include "ResultRows.h"

#include <QtTest>
#include <QTabWidget>
#include <QtCharts/QLineSeries>

#include <memory>

namespace {

using Rec = TMeasurementResultsStruct;

// A sweep of channel c: points (f, tg) in order; the rest stays 0.
void Sweep(TMeasurementResultsStruct& results, unsigned c, const QList<QPair<double, double>>& points)
{
    // Only the frequency and tg arrays are zeroed first, so writing a shorter sweep over a longer
    // one drops the old points. Capacitance and voltage are overwritten only at the given indices.
    auto& channel = results.Channel[c];
    channel[Rec::RecFrequency].ValArr.fill(0.0);
    channel[Rec::RecTg].ValArr.fill(0.0);
    for (int i = 0; i < points.size(); ++i) {
        channel[Rec::RecFrequency].ValArr[std::size_t(i)] = points[i].first;
        channel[Rec::RecTg].ValArr[std::size_t(i)] = points[i].second;
        // Point i gets capacitance 300 + i pF (300, 301, 302 for three points) and 10000 V, so
        // those columns have values.
        channel[Rec::RecCapacitance].ValArr[std::size_t(i)] = 300.0 + i;
        channel[Rec::RecVoltage].ValArr[std::size_t(i)] = 10000.0;
    }
}

// A bushing sweep 20..100 Hz, "DK2" 30 %, tg shown as fractions.
struct TCase
{
    TMeasurementSettingsStruct settings;
    // in.Results points into this object and in.Settings points at the member above, so a TCase is
    // used only where it is constructed.
    std::unique_ptr<TMeasurementResultsStruct> results = std::make_unique<TMeasurementResultsStruct>();
    TGroup2Input in;
    TGroup2Output out;

    TCase()
    {
        settings.TestMode = TDevice::ttFreq;
        // A nonzero NormIndex turns norms on; the "no norms" rows of nothingToCompare set it to 0.
        // DK2 = 30 is the ΔK2 limit in %.
        settings.NormIndex = 1;
        settings.DK2 = 30;
        settings.StartFreq = 20;
        settings.StopFreq = 100;
        settings.StepFreq = 10;
        // A table length of 0 makes the frequency range come from Start/Stop/Step, as
        // frequencyText shows.
        settings.FreqTableLen = 0;
        // The results start cleared, so a channel without a slope or Sweep call has every
        // frequency at 0.
        results->Clear();
        in.Settings = &settings;
        in.Results = results.get();
        // The brand ends up in the row caption, for example "A / ГКТ-110".
        in.Types = {QStringLiteral("ГКТ-110"), QStringLiteral("ГКТ-110"), QStringLiteral("ГКТ-110")};
        // HasResults is true even for a case without points; storedSweepWithoutPoints relies on
        // that.
        in.HasResults = true;
    }

    // Slope s per Hz from tg 0.004 at 20 Hz.
    void slope(unsigned c, double s) { Sweep(*results, c, {{20, 0.004}, {60, 0.004 + 40 * s}, {100, 0.004 + 80 * s}}); }

    // out is never reset here, so repeated builds also check that BuildGroup2Results replaces what
    // it filled before.
    void build(const std::vector<unsigned>& phases)
    {
        in.Phases = phases;
        BuildGroup2Results(in, out);
    }

    QStringList texts(int row) const { return RowTexts(out.Rows.at(size_t(row))); }
    QList<int> screenCodes(int row) const { return RowCodes(out.Rows.at(size_t(row))); }
    // The codes are copied into a QList so QCOMPARE can compare them with list literals.
    QList<int> reportCodes(int row) const
    {
        const auto& codes = out.ReportCodes.at(size_t(row));
        return QList<int>(codes.begin(), codes.end());
    }
};

const QString Ok = QStringLiteral("Полученные значения не превышают установленных норм.");
// This is the conclusion line that names channel A alone. It is expected when only the first
// channel fails.
const QString LineA = QStringLiteral("По каналу \"A / ГКТ-110\" обнаружено превышение величины K2 от установленной "
                                     "нормы<BR>");

} // namespace

class tst_FrequencyResults : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test. Using the C locale without group separators makes numbers print as
    // "0.0036" and "30.00", so they compare as text.
    void init()
    {
        NumberLocale = QLocale::c();
        NumberLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    }

    void slopesAgainstTheirMean()
    {
        TCase t;
        t.slope(0, 2e-5);
        t.slope(1, 4e-5);
        t.build({0, 1});
        QCOMPARE(t.out.Lines.Lines.size(), size_t(2));
        QVERIFY(qFuzzyCompare(t.out.Lines.MeanK2, 3e-5));
        // K1 is the line's value at 0 Hz: 0.004 − 20 × 2e-5 = 0.0036.
        QVERIFY(qFuzzyCompare(t.out.Lines.Lines[0].K1, 0.004 - 20 * 2e-5));
        // 50 % fails the 30 % limit, 25 % passes (green on the screen,
        // plain in the report).
        QCOMPARE(t.texts(0), QStringList({"A / ГКТ-110", "0.0036", "0.00002000", "5.56", "50.00"}));
        // Deviations are taken relative to the channel's own coefficient. ΔK2 = |2e-5 − 3e-5| /
        // 2e-5 = 50 % and |4e-5 − 3e-5| / 4e-5 = 25 %. ΔK1 = |0.0036 − 0.0034| / 0.0036 = 5.56 %.
        QCOMPARE(t.texts(1).at(4), QStringLiteral("25.00"));
        // Only the ΔK2 column carries a code. ΔK1 is printed but not judged.
        QCOMPARE(t.screenCodes(0), QList<int>({0, 0, 0, 0, ReportFail}));
        QCOMPARE(t.screenCodes(1), QList<int>({0, 0, 0, 0, ReportPass}));
        QCOMPARE(t.reportCodes(0), QList<int>({0, 0, 0, 0, ReportFail}));
        QCOMPARE(t.reportCodes(1), QList<int>({0, 0, 0, 0, 0}));
        // One failing channel is enough to clear Passed, and the conclusion names only that
        // channel.
        QVERIFY(!t.out.Passed);
        QCOMPARE(t.out.Conclusion, LineA);

        // Rebuilding from the same results gives the same means.
        const double mean = t.out.Lines.MeanK2;
        // Three more builds reuse the same out object.
        for (int i = 0; i < 3; ++i)
            t.build({0, 1});
        QCOMPARE(t.out.Lines.MeanK2, mean);

        // A falling slope is judged against its own size: mean 1e-5, the
        // first channel 300 % off, the second 75 %: both fail.
        t.slope(0, -2e-5);
        t.build({0, 1});
        QVERIFY(qFuzzyCompare(t.out.Lines.MeanK2, 1e-5));
        // The mean is (−2e-5 + 4e-5) / 2 = 1e-5. The first channel gives |−2e-5 − 1e-5| / 2e-5 =
        // 150 %, the second |4e-5 − 1e-5| / 4e-5 = 75 %.
        QCOMPARE(t.texts(0).at(4), QStringLiteral("150.00"));
        QCOMPARE(t.texts(1).at(4), QStringLiteral("75.00"));
        QCOMPARE(t.screenCodes(0).at(4), int(ReportFail));
        QCOMPARE(t.screenCodes(1).at(4), int(ReportFail));
    }

    // Lines equal to their mean deviate by 0, printed as a zero in both tg
    // units: "-" is a coefficient that is not there.
    void equalLinesDeviateByZero()
    {
        for (bool percent : {false, true}) {
            // Both tg units are combined with two- and three-channel sets, each on a fresh TCase.
            for (const std::vector<unsigned>& phases : {std::vector<unsigned> {0, 1}, std::vector<unsigned> {0, 1, 2}}) {
                TCase t;
                t.in.TgPercent = percent;
                for (unsigned c : phases)
                    t.slope(c, 2e-5);
                t.build(phases);
                for (int r = 0; r < int(phases.size()); ++r) {
                    // mid(3) keeps the ΔK1 and ΔK2 columns. A zero deviation prints "0.00", not
                    // "-".
                    QCOMPARE(t.texts(r).mid(3), QStringList({"0.00", "0.00"}));
                    // A deviation of 0 % is a pass, shown with the pass code on the screen.
                    QCOMPARE(t.screenCodes(r).at(4), int(ReportPass));
                }
                QCOMPARE(t.out.Conclusion, Ok);
            }
        }
    }

    // ΔK2 is judged as printed, alike in both tg units, and the slopes it
    // comes from can be read (4 significant digits, not "0,0000").
    void slopeDeviationAsPrinted_data()
    {
        QTest::addColumn<bool>("percent");
        QTest::addColumn<double>("second");
        QTest::addColumn<QString>("k2");
        QTest::addColumn<QString>("deviation");
        QTest::addColumn<int>("code");
        // Slopes 1e-5 and `second`: ΔK2 of the first is 30.004 or 30.006 %.
        QTest::newRow("printed at the limit, fraction") << false << 1.60008e-5 << "0.00001000" << "30.00" << 1;
        // In % the first K2 is 1e-5 × 100 = 0.001, printed "0.001000". The deviation is a ratio,
        // so it prints the same in both units.
        QTest::newRow("printed at the limit, %") << true << 1.60008e-5 << "0.001000" << "30.00" << 1;
        QTest::newRow("printed over, fraction") << false << 1.60012e-5 << "0.00001000" << "30.01" << 3;
        QTest::newRow("printed over, %") << true << 1.60012e-5 << "0.001000" << "30.01" << 3;
    }
    void slopeDeviationAsPrinted()
    {
        QFETCH(bool, percent);
        QFETCH(double, second);
        QFETCH(QString, k2);
        QFETCH(QString, deviation);
        QFETCH(int, code);
        TCase t;
        t.in.TgPercent = percent;
        t.slope(0, 1e-5);
        t.slope(1, second);
        t.build({0, 1});
        // Column 2 is K2 as printed in the chosen tg unit.
        QCOMPARE(t.texts(0).at(2), k2);
        QCOMPARE(t.texts(0).at(4), deviation);
        QCOMPARE(t.screenCodes(0).at(4), code);
        // Passed and the conclusion follow the single ΔK2 code of the first row.
        QCOMPARE(t.out.Passed, code == int(ReportPass));
        QCOMPARE(t.out.Conclusion, code == int(ReportPass) ? Ok : LineA);
    }

    // A stored sweep without points (saved before a run, or refused by the
    // reader) says what the window without results said.
    void storedSweepWithoutPoints()
    {
        TCase t;
        // No slope is set, so every frequency is still 0 from Clear().
        t.build({0, 1, 2});
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(t.texts(r).mid(1), QStringList({"-", "-", "-", "-"}));
            QCOMPARE(t.screenCodes(r), QList<int>({0, 0, 0, 0, 0}));
        }
        // The text is NoResults even though in.HasResults is true, because no channel has a point.
        QCOMPARE(t.out.Conclusion, NotJudgedText(TNotJudged::NoResults));
    }

    // Nothing compared, nothing claimed: the conclusion says why.
    void nothingToCompare_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("normIndex");
        QTest::addColumn<bool>("hasResults");
        // Channels from index `lines` up to 1 are replaced by a one-point sweep in the test. So 2
        // keeps both lines, 1 keeps channel 0's, and 0 keeps none.
        QTest::addColumn<int>("lines");   // channels with a sweep of two frequencies or more
        QTest::addColumn<QString>("conclusion");
        QTest::newRow("one channel") << 1 << 1 << true << 1 << NotJudgedText(TNotJudged::SingleChannel);
        QTest::newRow("no norms") << 2 << 0 << true << 2 << QStringLiteral("Параметры не нормированы");
        QTest::newRow("no results yet") << 2 << 1 << false << 2 << NotJudgedText(TNotJudged::NoResults);
        QTest::newRow("no line fit") << 2 << 1 << true << 0 << NotJudgedText(TNotJudged::NoLineFit);
        // A line is not compared with a missing one (its 50 % would fail).
        QTest::newRow("one line of two") << 2 << 1 << true << 1 << NotJudgedText(TNotJudged::NoLineFit);
        // With norms off and no line either, the "not normed" text wins over NoLineFit.
        QTest::newRow("no line fit, no norms") << 2 << 0 << true << 0 << QStringLiteral("Параметры не нормированы");
    }

    void nothingToCompare()
    {
        QFETCH(int, channels);
        QFETCH(int, normIndex);
        QFETCH(bool, hasResults);
        QFETCH(int, lines);
        QFETCH(QString, conclusion);
        TCase t;
        t.settings.NormIndex = normIndex;
        t.in.HasResults = hasResults;
        t.slope(0, 2e-5);
        // If these were compared, the first ΔK2 would be |2e-5 − 5.5e-5| / 2e-5 = 175 %. The
        // all-zero codes below show they are not.
        t.slope(1, 9e-5);
        for (unsigned c = unsigned(lines); c < 2; ++c)
            Sweep(*t.results, c, {{50, 0.004 + 0.001 * c}});
        t.build(channels == 1 ? std::vector<unsigned> {0} : std::vector<unsigned> {0, 1});
        for (int r = 0; r < channels; ++r) {
            QCOMPARE(t.screenCodes(r), QList<int>({0, 0, 0, 0, 0}));
            QCOMPARE(t.reportCodes(r), QList<int>({0, 0, 0, 0, 0}));
        }
        // The deviation columns are dashes only when there is no line to compare. With norms off
        // or no results they may still hold numbers, and those are not checked.
        if (channels == 1 || lines == 0)
            QCOMPARE(t.texts(0).mid(3), QStringList({"-", "-"}));
        QVERIFY(!t.out.Judged);
        QCOMPARE(t.out.Conclusion, conclusion);
        // The report always ends with the conclusion paragraph of section 6.
        QVERIFY(t.out.Report.Text.endsWith("<p><b>6. Заключение</b></p><p>&nbsp;</p><p>" + conclusion + "</p>"));
        QVERIFY(!t.out.Report.Text.contains(Ok));
        // The norms section stays in the report: "Нормы не установлены" when NormIndex is 0,
        // otherwise the 30 % DK2 limit.
        QVERIFY(t.out.Report.Text.contains(normIndex == 0 ? QStringLiteral("Нормы не установлены")
                                                   : QStringLiteral("между собой ≤ 30% (!)")));
    }

    // Two lines and a channel without one: the lines are judged, the
    // third is not.
    void channelWithoutLineIsNotJudged()
    {
        TCase t;
        t.slope(0, 3e-5);
        t.slope(1, 3e-5);
        // A single point at 50 Hz gives channel 2 no line. Channels 0 and 1 have equal slopes of
        // 3e-5.
        Sweep(*t.results, 2, {{50, 0.004}});
        t.build({0, 1, 2});
        QVERIFY(t.screenCodes(0).at(4) != int(ReportNotJudged));
        QVERIFY(t.screenCodes(1).at(4) != int(ReportNotJudged));
        QCOMPARE(t.texts(2).mid(1), QStringList({"-", "-", "-", "-"}));
        QCOMPARE(t.screenCodes(2), QList<int>({0, 0, 0, 0, 0}));
        // Two lines remain, so the test counts as judged even though one channel is left out.
        QVERIFY(t.out.Judged);
    }

    void degenerateSweeps()
    {
        // One point, or equal first and last frequency: no line.
        TCase t;
        Sweep(*t.results, 0, {{50, 0.004}});
        // The first and last frequency are both 50 Hz, and the 60 Hz point between them is not
        // used, so no line is formed.
        Sweep(*t.results, 1, {{50, 0.004}, {60, 0.005}, {50, 0.006}});
        // Channel 2 has a proper line so the build has something to compare. Only rows 0 and 1 are
        // checked.
        Sweep(*t.results, 2, {{20, 0.004}, {100, 0.006}});
        t.build({0, 1, 2});
        for (int r = 0; r < 2; ++r) {
            // A degenerate sweep leaves both coefficients at 0 and prints dashes rather than
            // numbers.
            QCOMPARE(t.out.Lines.Lines[size_t(r)].K1, 0.0);
            QCOMPARE(t.out.Lines.Lines[size_t(r)].K2, 0.0);
            QCOMPARE(t.texts(r).mid(1), QStringList({"-", "-", "-", "-"}));
        }
        // All 24 points measured: the last one ends the line.
        TSweepArray f {};
        for (int i = 0; i < SweepPointCount; ++i)
            f[size_t(i)] = 10.0 * (i + 1);
        // With no zero frequency, the last point is the array's last index.
        QCOMPARE(SweepLastPoint(f), SweepPointCount - 1);
    }

    void windingsAreJudgedWithoutDeviationColumns()
    {
        TCase t;
        // A winding sweep uses the caption passed in instead of the phase and brand.
        t.settings.TestMode = TDevice::ttFreqTr;
        t.in.WindingCaption = QStringLiteral("ВН-Бак");
        t.slope(0, 2e-5);
        t.slope(1, 4e-5);
        t.build({0, 1});
        // Only caption, K1 and K2 are shown. No deviation columns are added.
        QCOMPARE(t.out.ColumnCount, 3);
        QCOMPARE(t.texts(0), QStringList({"ВН-Бак", "0.0036", "0.00002000"}));
        // The slopes are still compared: the first deviates by 50 % against the 30 % limit. The
        // conclusion names no channel.
        QCOMPARE(t.out.Conclusion, QStringLiteral("Обнаружено превышение величины K2 от установленной нормы<BR>"));
        QVERIFY(!t.out.Report.Text.contains(QStringLiteral("ΔK2")));
    }

    void reportSections()
    {
        TCase t;
        // The angle brackets must reach the report as HTML entities, as the expected
        // "&lt;ремонта&gt;" shows.
        t.in.Comment = QStringLiteral("после <ремонта>");
        t.in.Reduced = true;
        // With Reduced set, the report states the reduction temperature, "20 °C".
        t.in.ReducedTo = 20;
        t.slope(0, 2e-5);
        t.slope(1, 2e-5);
        t.build({0, 1});
        const QStringList inOrder = {
            QStringLiteral("20.0 ÷ 100.0 Гц, шаг 10.0 Гц"),
            QStringLiteral("после &lt;ремонта&gt;"),
            QStringLiteral("Результаты измерения приведены к температуре: "),
            QStringLiteral("20 °C"),
            QStringLiteral("2. Схема измерений"),
            QStringLiteral("scheme.png"),
            QStringLiteral("3. Результаты проведения измерений"),
            QStringLiteral("3.1 График изменения tg δ от частоты"),
            QStringLiteral("chart1.png"),
            QStringLiteral("3.2 График изменения емкости C1, пФ от частоты"),
            QStringLiteral("chart0.png"),
            ReportDataMarker,
            QStringLiteral("4. Сравнение коэффициентов уравнения вида y=K1+K2*x"),
            QStringLiteral("ΔK2, %"),
            QStringLiteral("5. Установленные нормы"),
            QStringLiteral("6. Заключение"),
            Ok,
        };
        // Each search starts after the previous match, so the texts must appear in exactly this
        // order.
        qsizetype at = 0;
        for (const QString& text : inOrder) {
            const qsizetype found = t.out.Report.Text.indexOf(text, at);
            QVERIFY2(found >= 0, qPrintable(text));
            at = found + text.size();
        }
        // The summary table is checked in Report.Data, not in Report.Text.
        QVERIFY(t.out.Report.Data.contains(QStringLiteral("3.3 Сводная таблица измеренных и расчетных параметров")));
        QVERIFY(t.out.Report.Data.contains(QStringLiteral("F, Гц")));
        // The series table has 6 columns.
        QCOMPARE(t.out.SeriesColumnCount, 6);
    }

    void frequencyText_data()
    {
        QTest::addColumn<int>("tableLen");
        QTest::addColumn<QString>("text");
        QTest::newRow("range") << 0 << QStringLiteral("20.0 ÷ 100.0 Гц, шаг 10.0 Гц");
        // A table: its own first and last entry.
        QTest::newRow("table") << 5 << QStringLiteral("15.0 ÷ 400.0 Гц");
    }

    void frequencyText()
    {
        QFETCH(int, tableLen);
        QFETCH(QString, text);
        TMeasurementSettingsStruct s;
        s.StartFreq = 20;
        s.StopFreq = 100;
        s.StepFreq = 10;
        s.FreqTableLen = tableLen;
        // Only the first FreqTableLen entries count. With 5, the text runs from 15 to 400 Hz, and
        // 800 at index 5 is ignored, as are start, stop and step.
        const double table[] = {15, 50, 100, 200, 400, 800};
        for (int i = 0; i < 6; ++i)
            s.FreqTable[size_t(i)] = table[i];
        QCOMPARE(FrequencyRangeText(s), text);
    }

    // The window on a sweep whose channels have one point each: the table
    // shows dashes without colour and the report claims nothing.
    void windowWithoutLineFit()
    {
        QJsonObject settings = resulttest::TResultWinRig::DefaultSettings(TDevice::ttFreq);
        QJsonObject param = settings.value("PARAM").toObject();
        // Only phases A and B are on, so two result rows are expected.
        param.insert("Phase", QJsonArray {true, true, false});
        param.insert("DK2", 30.0);
        settings.insert("PARAM", param);
        resulttest::TResultWinRig rig(TDevice::ttFreq, settings);
        rig.open();
        TResultWin_Measurement* w = rig.window;
        for (unsigned c = 0; c < 2; ++c) {
            // The values are written straight into the window's results after open(). BuildReport
            // then rebuilds the table and ReportText from them.
            Sweep(w->Results, c, {{50, 0.004 + 0.001 * c}});
            w->Results.Channel[c][Rec::RecTg].Val = 0.004;
            w->Results.Channel[c][Rec::RecCapacitance].Val = 300;
        }
        w->HasResults = true;
        w->BuildReport();

        QCOMPARE(w->ResultModel->rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            for (int column = 1; column < 5; ++column)
                QCOMPARE(rig.cell(r, column), QStringLiteral("-"));
            QCOMPARE(w->CellCodes.value(r), QList<int>({0, 0, 0, 0, 0}));
            // Dashes get no pass colour: the cell is not dark green.
            QVERIFY(w->ResultModel->item(r, 4)->foreground().color() != QColor(Qt::darkGreen));
        }
        // ReportText is the report text left by the last BuildReport call.
        QVERIFY(ReportText.contains("<p><b>6. Заключение</b></p><p>&nbsp;</p><p>"
                                    + NotJudgedText(TNotJudged::NoLineFit) + "</p>"));
        QVERIFY(!ReportText.contains(Ok));
    }

    void windowTables()
    {
        // A stored sweep of two channels with points 20, 30, 70 Hz.
        QJsonObject settings = resulttest::TResultWinRig::DefaultSettings(TDevice::ttFreq);
        QJsonObject param = settings.value("PARAM").toObject();
        param.insert("Phase", QJsonArray {true, true, false});
        param.insert("DK2", 30.0);
        settings.insert("PARAM", param);
        resulttest::TResultWinRig rig(TDevice::ttFreq, settings);
        rig.open();
        TResultWin_Measurement* w = rig.window;
        for (unsigned c = 0; c < 2; ++c) {
            // Tg at 70 Hz is 0.0045 for channel 0 and 0.005 for channel 1. The lines through the
            // 20 and 70 Hz points have slopes of 1e-5 and 2e-5 per Hz.
            Sweep(w->Results, c, {{20, 0.004}, {30, 0.0041}, {70, 0.004 + 50 * (c + 1) * 1e-5}});
            w->Results.Channel[c][Rec::RecTg].Val = 0.0042;
            w->Results.Channel[c][Rec::RecCapacitance].Val = 305;
            w->Results.Channel[c][Rec::RecVoltage].Val = 10000;
        }
        w->HasResults = true;
        // Both models are emptied so the counts checked below come only from this BuildReport.
        w->ResultModel->setRowCount(0);
        w->SeriesModel->setRowCount(0);
        w->BuildReport();

        QVERIFY(w->tabWidget_Data->isVisibleTo(w));
        // The rig turns ShowTgPercent on, so tg is shown in %.
        QCOMPARE(w->tabWidget_Data->tabText(0), QStringLiteral("tg δ, %"));
        QCOMPARE(w->ResultModel->rowCount(), 2);
        QCOMPARE(w->ResultModel->columnCount(), 5);
        GridTableHeaderView* header = w->ResultTable->headerView(Qt::Horizontal);
        QVERIFY(header);
        auto headerText = [header](int row, int column) {
            return header->model()->index(row, column).data(Qt::DisplayRole).toString();
        };
        // The header has two rows. The group caption is in row 0, the column captions such as ΔK2
        // in row 1.
        QCOMPARE(headerText(0, 1), QStringLiteral("Коэффициенты\nуравнения"));
        QCOMPARE(headerText(1, 4), QStringLiteral("ΔK2, %"));
        // The mean slope is (1e-5 + 2e-5) / 2 = 1.5e-5, which is 1.5e-3 in %. Channel 0 deviates
        // by |1e-5 − 1.5e-5| / 1e-5 = 50 %, which fails.
        QVERIFY(qFuzzyCompare(w->MeanK2, 1.5e-3));
        QCOMPARE(w->ResultModel->item(0, 4)->text(), QStringLiteral("50.00"));
        QCOMPARE(w->CellCodes.value(0).value(4), int(ReportFail));

        // Series table: the 50 Hz point from the single values between 30
        // and 70 Hz, as the third row.
        QCOMPARE(w->SeriesModel->columnCount(), 6);
        QCOMPARE(w->SeriesModel->item(3, 0)->text(), QStringLiteral("50.0"));
        QCOMPARE(w->SeriesModel->item(4, 0)->text(), QStringLiteral("70.0"));
        // The 50 Hz row uses the single tg value 0.0042, shown in % as "0.420", not a value taken
        // from the sweep points.
        QCOMPARE(w->SeriesModel->item(3, 2)->text(), QStringLiteral("0.420"));
        QVERIFY(ReportText.contains(QStringLiteral("4. Сравнение коэффициентов")));
    }
};

// Generates main, which runs every private slot, with init before each one.
QTEST_MAIN(tst_FrequencyResults)
#include "tst_frequencyresults.moc"
