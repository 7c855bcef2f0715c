// Insulation-resistance results: the unit choice, judging of R15/R60/R600
// against the insulation norm and of DAR/PI by the gauge bands, the
// conclusion paragraphs and the report text; then the result window with
// its gauges and header.

#include "ResultWinRig.h"

#include "DeviceStructs.h"
#include "MeasurementSettings.h"
#include "Settings.h"
#include "ReportText.h"
#include "results/Chart.h"
#include "results/ProgressWidget.h"
#include "ResistanceResults.h"
#include "GridTable/GridTableHeaderView.h"
#include "GridTable/GridTableView.h"

#include <QLabel>
#include <QTabWidget>
#include <QtCharts/QLineSeries>
#include "ResultRows.h"

#include <QtTest>

using namespace resulttest;

namespace {

using Rec = TMeasurementResultsStruct;

struct TChannel
{
    double r15 = 0.0;
    double r60 = 0.0;
    double r600 = 0.0;
    double dar = 0.0;
    double pi = 0.0;
};

// The board's layout is kept: Channel[0..2] RecResistance hold R15, R60 and R600, and
// Channel[0..1] RecRatio hold DAR and PI, while Val4[c] selects the measured channel c (0 is A).
void SetChannel(TMeasurementResultsStruct& results, unsigned c, const TChannel& v)
{
    results.Channel[0][Rec::RecResistance].Val4[c] = v.r15;
    results.Channel[1][Rec::RecResistance].Val4[c] = v.r60;
    results.Channel[2][Rec::RecResistance].Val4[c] = v.r600;
    results.Channel[0][Rec::RecRatio].Val4[c] = v.dar;
    results.Channel[1][Rec::RecRatio].Val4[c] = v.pi;
}

// An R600 bushing test: RIsol 3000 MΩ, DAR 1.3/1.6, PI 1.5/2.0, phase A.
struct TCase
{
    // The pointers in `in` refer to this object's own settings and results, so the input stays
    // valid only while this TCase lives.
    TMeasurementSettingsStruct settings;
    std::unique_ptr<TMeasurementResultsStruct> results = std::make_unique<TMeasurementResultsStruct>();
    TGroup3Input in;
    TGroup3Output out;

    explicit TCase(int testMode = TDevice::ttR600)
    {
        settings.TestMode = testMode;
        settings.NormIndex = 1;
        settings.RIsol = 3000;
        settings.DAR = {1.3, 1.6};
        settings.PI = {1.5, 2.0};
        in.Settings = &settings;
        in.Results = results.get();
        in.Passport.Types = {QStringLiteral("ГКТ-110"), QStringLiteral("ГКТ-110"), QStringLiteral("ГКТ-110")};
        // Only channel A is listed, so only row 0 is built unless a test adds phases.
        in.Phases = {0};
        in.HasResults = true;
    }

    // May be called again on the same input, and each build replaces `out`; windingReport relies
    // on that.
    void build() { BuildGroup3Results(in, out); }
    QStringList texts(int row) const { return RowTexts(out.Rows.at(size_t(row))); }
    QList<int> codes(int row) const { return RowCodes(out.Rows.at(size_t(row))); }
    QString header(int row, int column) const
    {
        for (const THeaderCell& cell : out.Header)
            if (cell.Row == row && cell.Column == column)
                return cell.Text;
        return QStringLiteral("<none>");
    }
};

// "Сопротивление" with a Latin capital C.
const QString LatinTitle = QStringLiteral("C") + QStringLiteral("опротивление, ");
// The conclusion when all judged values pass; judgingOfOneChannel expects Passed to be true
// exactly for this text.
const QString Ok = QStringLiteral("Полученные значения не превышают установленных норм.");
const QString DarRed = QStringLiteral(
    "- Степень увлажнения изоляции находится в предаварийной зоне согласно установленной нормы<BR>");
const QString DarYellow = QStringLiteral(
    "- Степень увлажнения изоляции находится в удовлетворительной зоне согласно установленной нормы<BR>");
const QString PiRed = QStringLiteral(
    "- Степень старения находится в предаварийной зоне согласно установленной нормы<BR>");
const QString PiYellow = QStringLiteral(
    "- Степень старения  находится в удовлетворительной зоне согласно установленной нормы<BR>");
// Names the resistances that failed, joined as "R15, R60", in one line.
QString Low(const QString& names)
{
    return QStringLiteral("- Снижение сопротивления изоляции ") + names + QStringLiteral(" от установленной нормы<BR>");
}
// Wraps one channel's lines in the paragraph headed by phase A and its passport type, followed by
// a closing <BR>.
QString ChannelA(const QString& part)
{
    return QStringLiteral("Канал \"A / ГКТ-110\":<BR>") + part + QStringLiteral("<BR>");
}

} // namespace

// Tests BuildGroup3Results through TCase, then the result window through TResultWinRig with the
// results signal of the device link.
class tst_ResistanceResults : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Numbers print with a point and, with the option below, without a thousands separator, so
        // 2.2e12 in ГОм reads "2200.000".
        NumberLocale = QLocale::c();
        NumberLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    }

    // The unit comes from the largest value among listed channels: 999e9 is below 1e12 and so is
    // shown in ГОм as 999.000, while 2.5e8 is below 1e9 and so is shown in МОм as 250.000.
    void unitFollowsTheLargestListedValue_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("c");       // channel C, not listed
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("divisor");
        QTest::addColumn<QString>("cell");   // R15 of channel A
        QTest::newRow("999e9 GOhm") << 999e9 << 0.0 << "ГОм" << 1e9 << "999.000";
        QTest::newRow("1e12 TOhm") << 1e12 << 0.0 << "ТОм" << 1e12 << "1.000";
        QTest::newRow("below 1e9 MOhm") << 2.5e8 << 0.0 << "МОм" << 1e6 << "250.000";
        // Channel C holds 5e12 but is not in Phases, so ГОм is still chosen from A's 2e9.
        QTest::newRow("unlisted channel ignored") << 2e9 << 5e12 << "ГОм" << 1e9 << "2.000";
        // With no value above 0 the earlier ТОм and its divisor stay, and the cell shows "-".
        QTest::newRow("nothing above 0 keeps the unit") << 0.0 << 0.0 << "ТОм" << 1e12 << "-";
    }
    void unitFollowsTheLargestListedValue()
    {
        QFETCH(double, a);
        QFETCH(double, c);
        QFETCH(QString, unit);
        QFETCH(double, divisor);
        QFETCH(QString, cell);
        TCase t;
        // The unit of an earlier build stands until a value decides.
        t.in.Unit = QStringLiteral("ТОм");
        t.in.Divisor = 1e12;
        // R15 is the largest of a, a/2 and a/4, so it decides the unit; the ratios pass so nothing
        // else affects the row.
        SetChannel(*t.results, 0, {a, a / 2, a / 4, 1.7, 2.1});
        SetChannel(*t.results, 2, {c, c, c, 1.7, 2.1});
        t.build();
        QCOMPARE(t.out.Unit, unit);
        QCOMPARE(t.out.Divisor, divisor);
        QCOMPARE(t.texts(0).at(1), cell);
        QCOMPARE(t.header(0, 1), LatinTitle + unit);
        // The report table header must carry the same title and unit as the window header.
        QVERIFY(t.out.Report.Text.contains("<th colspan=3><b>" + LatinTitle + unit + "</b></th>"));
        QVERIFY(!t.out.Report.Text.contains(QStringLiteral("Сопротивление, ")));   // never a Cyrillic С there
    }

    // One R600 (or R60) channel: the codes of its cells and the conclusion.
    void judgingOfOneChannel_data()
    {
        // Codes run over caption, R15, R60, R600, DAR and PI; 0 means not judged, 1 green, 2
        // yellow and 3 red, matching the styles at the end of the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("r15");
        QTest::addColumn<double>("r60");
        QTest::addColumn<double>("r600");
        QTest::addColumn<double>("dar");
        QTest::addColumn<double>("pi");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("conclusion");
        const int r600 = TDevice::ttR600;
        QTest::newRow("all good") << r600 << 4e9 << 6e9 << 14e9 << 1.7 << 2.3 << QList<int> {0, 1, 1, 1, 1, 1} << Ok;
        // The norm is 3000 MΩ = 3e9; R60 must exceed it, so equal fails.
        QTest::newRow("R60 equal to the norm fails")
            << r600 << 4e9 << 3e9 << 14e9 << 1.7 << 2.3 << QList<int> {0, 1, 3, 1, 1, 1} << ChannelA(Low("R60"));
        QTest::newRow("all three low") << r600 << 1e9 << 2e9 << 2.9e9 << 1.7 << 2.3
                                       << QList<int> {0, 3, 3, 3, 1, 1} << ChannelA(Low("R15, R60, R600"));
        // A value equal to a threshold belongs to the higher band: the
        // report code, the line and the gauge agree.
        QTest::newRow("DAR at the lower threshold") << r600 << 4e9 << 6e9 << 14e9 << 1.3 << 2.3
                                                    << QList<int> {0, 1, 1, 1, 2, 1} << ChannelA(DarYellow);
        // At the upper threshold 1.6, DAR is green and adds no line.
        QTest::newRow("DAR at the upper threshold")
            << r600 << 4e9 << 6e9 << 14e9 << 1.6 << 2.3 << QList<int> {0, 1, 1, 1, 1, 1} << Ok;
        QTest::newRow("DAR below the lower threshold") << r600 << 4e9 << 6e9 << 14e9 << 1.29 << 2.3
                                                       << QList<int> {0, 1, 1, 1, 3, 1} << ChannelA(DarRed);
        QTest::newRow("PI at the lower threshold") << r600 << 4e9 << 6e9 << 14e9 << 1.7 << 1.5
                                                   << QList<int> {0, 1, 1, 1, 1, 2} << ChannelA(PiYellow);
        // R600 at 4e9 passes while the others fail; the lines come in the order resistance, DAR,
        // PI.
        QTest::newRow("everything wrong, lines in order")
            << r600 << 1e9 << 2e9 << 4e9 << 1.2 << 1.4 << QList<int> {0, 3, 3, 1, 3, 3}
            << ChannelA(Low("R15, R60") + DarRed + PiRed);
        // Judged as printed: 3.0004 ГОм prints 3.000, the norm of 3000 MΩ;
        // DAR 1.2996 prints 1.30, PI 1.9996 prints 2.00.
        QTest::newRow("R60 printed at the norm fails")
            << r600 << 4e9 << 3.0004e9 << 14e9 << 1.7 << 2.3 << QList<int> {0, 1, 3, 1, 1, 1} << ChannelA(Low("R60"));
        // 3.0006e9 prints 3.001, above 3.000, so it passes.
        QTest::newRow("R60 printed above the norm")
            << r600 << 4e9 << 3.0006e9 << 14e9 << 1.7 << 2.3 << QList<int> {0, 1, 1, 1, 1, 1} << Ok;
        QTest::newRow("DAR printed at the lower threshold") << r600 << 4e9 << 6e9 << 14e9 << 1.2996 << 2.3
                                                            << QList<int> {0, 1, 1, 1, 2, 1} << ChannelA(DarYellow);
        QTest::newRow("PI printed at the upper threshold")
            << r600 << 4e9 << 6e9 << 14e9 << 1.7 << 1.9996 << QList<int> {0, 1, 1, 1, 1, 1} << Ok;
        // R60 kinds: no R600 and no PI, whatever the board sends.
        QTest::newRow("R60 kind ignores R600 and PI")
            << int(TDevice::ttR60) << 4e9 << 6e9 << 1e6 << 1.45 << 0.1 << QList<int> {0, 1, 1, 2}
            << ChannelA(DarYellow);
    }
    void judgingOfOneChannel()
    {
        QFETCH(int, kind);
        QFETCH(double, r15);
        QFETCH(double, r60);
        QFETCH(double, r600);
        QFETCH(double, dar);
        QFETCH(double, pi);
        QFETCH(QList<int>, codes);
        QFETCH(QString, conclusion);
        TCase t(kind);
        SetChannel(*t.results, 0, {r15, r60, r600, dar, pi});
        t.build();
        QCOMPARE(t.codes(0), codes);
        QCOMPARE(t.out.Conclusion, conclusion);
        // Passed is derived from the same judgement as the conclusion.
        QCOMPARE(t.out.Passed, conclusion == Ok);
        // The conclusion closes the report as its sixth section.
        QVERIFY(t.out.Report.Text.endsWith("<p><b>6. Заключение</b></p><p>&nbsp;</p><p>" + conclusion + "</p>"));
        // Gauges sit on the ratio cells, with the values the cells report.
        const bool longRun = kind == TDevice::ttR600;
        // An R600 kind has DAR and PI gauges; R60 kinds have no R600 column, so DAR moves from
        // column 4 to 3.
        QCOMPARE(int(t.out.Gauges.size()), longRun ? 2 : 1);
        QCOMPARE(t.out.Gauges[0].Column, longRun ? 4 : 3);
        // The gauge takes the value rounded as printed, so 1.2996 gives 1.30 and lands in the band
        // the code shows.
        QCOMPARE(t.out.Gauges[0].Value, ShownValue(dar, 2));
        QCOMPARE(t.texts(0).at(t.out.Gauges[0].Column), NumberLocale.toString(dar, 'f', 2));
        if (longRun) {
            QCOMPARE(t.out.Gauges[1].Column, 5);
            QVERIFY(t.out.Gauges[1].IsPI);
            // The PI gauge takes its thresholds from settings.PI, {1.5, 2.0}.
            QCOMPARE(t.out.Gauges[1].Lower, 1.5);
            QCOMPARE(t.out.Gauges[1].Upper, 2.0);
        }
        // The report cell of the DAR gauge is coloured by the same band.
        static const char* const styles[4] = {"", "color: green;", "color: yellow;", "color: red;"};
        // The DAR code picks the report style: for example 1.29 has code 3, giving "color: red;"
        // and "1.29 !".
        const int darCode = codes.at(t.out.Gauges[0].Column);
        QVERIFY(t.out.Report.Text.contains(QStringLiteral("<td><p style=\"%1\">%2%3</p></td>")
                                        .arg(QLatin1String(styles[darCode]), NumberLocale.toString(dar, 'f', 2),
                                             darCode == 1 ? QString() : QStringLiteral(" !"))));
    }

    void r60KindLayout()
    {
        TCase t(TDevice::ttR60);
        SetChannel(*t.results, 0, {4e9, 6e9, 0, 1.7, 0});
        t.build();
        // Caption, R15, R60 and DAR make four columns.
        QCOMPARE(t.out.ColumnCount, 4);
        QCOMPARE(t.header(0, 1), LatinTitle + "ГОм");
        QCOMPARE(t.header(0, 3), QStringLiteral("Параметры\nсостояния изоляции"));
        QCOMPARE(t.header(1, 3), QStringLiteral("Коэффициент\nувлажнения (DAR)"));
        QCOMPARE(t.header(1, 4), QStringLiteral("<none>"));
        QCOMPARE(t.out.SectionWidths, (std::vector<int> {100, 100, 190}));
        QCOMPARE(t.texts(0), (QStringList {"A / ГКТ-110", "4.000", "6.000", "1.70"}));
        // The norms section lists DAR, while PI and R600 appear nowhere in the report.
        QVERIFY(t.out.Report.Text.contains("<p>Коэффициент увлажнения DAR (R60/R15):</p>"));
        QVERIFY(!t.out.Report.Text.contains("PI"));
        QVERIFY(!t.out.Report.Text.contains("R600"));
    }

    void unnormedShowsPlainRatios()
    {
        TCase t;
        // NormIndex 0 switches the norms off.
        t.settings.NormIndex = 0;
        SetChannel(*t.results, 0, {1e9, 2e9, 2e9, 1.234, 0.0});
        t.build();
        // Without norms there are no gauges; the ratios are plain cells and PI of 0 prints "-".
        QVERIFY(t.out.Gauges.empty());
        QCOMPARE(t.texts(0), (QStringList {"A / ГКТ-110", "1.000", "2.000", "2.000", "1.23", "-"}));
        QCOMPARE(t.codes(0), (QList<int> {0, 0, 0, 0, 0, 0}));
        QCOMPARE(t.out.Conclusion, QStringLiteral("Параметры не нормированы"));
        // The norms section says no norms are set, and no resistance threshold line appears.
        QVERIFY(t.out.Report.Text.contains("<p><b>5. Установленные нормы</b></p><p>&nbsp;</p><p>Нормы не установлены</p>"));
        QVERIFY(!t.out.Report.Text.contains("Сопротивление изоляции: ≥"));
    }

    // Before the first results (or while a run blanks the table) nothing is
    // judged: no codes, no lines, values read as 0.
    void nothingIsJudgedWithoutResults()
    {
        for (bool clearing : {false, true}) {
            TCase t;
            SetChannel(*t.results, 0, {1e9, 1e9, 1e9, 1.0, 1.0});
            // HasResults false stops judging even though the values pass through.
            t.in.HasResults = false;
            t.in.Clearing = clearing;
            t.build();
            QCOMPARE(t.codes(0), (QList<int> {0, 0, 0, 0, 0, 0}));
            QCOMPARE(t.out.Conclusion, NotJudgedText(TNotJudged::NoResults));
            QVERIFY(!t.out.Report.Text.contains(Ok));
            // Both gauges are still placed, so the layout does not change when results arrive.
            QCOMPARE(t.out.Gauges.size(), size_t(2));
            if (clearing) {
                // While clearing, the values read as absent and the gauge reads 0.
                QCOMPARE(t.texts(0).mid(1, 3), (QStringList {"-", "-", "-"}));
                QCOMPARE(t.out.Gauges[0].Value, 0.0);
            }
        }
    }

    // A value printed "-" is not there: a stored measurement without values
    // (saved before a run) is not judged as zeros, and one missing R600 is
    // not a low resistance.
    void valuesNotThereAreNotJudged()
    {
        TCase empty;
        empty.build();
        // An all-zero result prints "-" in all five value cells and places no gauge.
        QCOMPARE(empty.texts(0).mid(1), QStringList(5, QStringLiteral("-")));
        QCOMPARE(empty.codes(0), (QList<int> {0, 0, 0, 0, 0, 0}));
        QVERIFY(empty.out.Gauges.empty());
        QVERIFY(!empty.out.Judged);
        QCOMPARE(empty.out.Conclusion, NotJudgedText(TNotJudged::NoResults));
        QVERIFY(!empty.out.Report.Text.contains(QStringLiteral("Снижение")));
        QVERIFY(!empty.out.Report.Text.contains(QStringLiteral("зоне")));

        TCase noR600;
        SetChannel(*noR600.results, 0, {4e9, 6e9, 0.0, 1.7, 2.3});
        noR600.build();
        QCOMPARE(noR600.texts(0).at(3), QStringLiteral("-"));
        // R600 of 0 is not judged (code 0) and does not count as low, so the conclusion stays Ok.
        QCOMPARE(noR600.codes(0), (QList<int> {0, 1, 1, 0, 1, 1}));
        QCOMPARE(noR600.out.Conclusion, Ok);
    }

    // The conclusion of each state of the window: within the norms only
    // with a judged value.
    void conclusionNeedsAJudgedValue_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("normIndex");
        QTest::addColumn<bool>("hasResults");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("conclusion");
        const int r600 = TDevice::ttR600;
        const int r60Tr = TDevice::ttR60Tr;
        // Judged needs all three of results, norms and a listed channel; each row removes one of
        // them.
        QTest::newRow("results within") << r600 << 1 << true << 1 << Ok;
        QTest::newRow("winding results within") << r60Tr << 1 << true << 1 << Ok;
        QTest::newRow("before any results") << r600 << 1 << false << 1 << NotJudgedText(TNotJudged::NoResults);
        QTest::newRow("winding before any results") << r60Tr << 1 << false << 1
                                                    << NotJudgedText(TNotJudged::NoResults);
        QTest::newRow("before any results, no norms") << r600 << 0 << false << 1
                                                      << QStringLiteral("Параметры не нормированы");
        QTest::newRow("no channel listed") << r600 << 1 << true << 0 << NotJudgedText(TNotJudged::NoChannels);
    }
    void conclusionNeedsAJudgedValue()
    {
        QFETCH(int, kind);
        QFETCH(int, normIndex);
        QFETCH(bool, hasResults);
        QFETCH(int, channels);
        QFETCH(QString, conclusion);
        TCase t(kind);
        t.settings.NormIndex = normIndex;
        t.in.HasResults = hasResults;
        t.in.WindingCaption = QStringLiteral("ВН-Бак");
        // With no phases no channel is listed.
        if (channels == 0)
            t.in.Phases.clear();
        SetChannel(*t.results, 0, {4e9, 6e9, 14e9, 1.7, 2.3});
        t.build();
        // This is exactly the rule the rows spell out.
        QCOMPARE(t.out.Judged, hasResults && normIndex != 0 && channels > 0);
        QCOMPARE(t.out.Conclusion, conclusion);
        QVERIFY(t.out.Report.Text.endsWith("<p><b>6. Заключение</b></p><p>&nbsp;</p><p>" + conclusion + "</p>"));
        // An unjudged report may not claim anywhere that the norms are met.
        if (conclusion != Ok)
            QVERIFY(!t.out.Report.Text.contains(Ok));
    }

    // A fresh window before any results: no codes, no colour, and the
    // report says there is nothing to judge yet.
    void emptyWindowClaimsNothing()
    {
        TResultWinRig rig(TDevice::ttR600);
        rig.open();
        TResultWin_Measurement* w = rig.window;
        // Builds without any results having been sent.
        w->BuildReport();
        QCOMPARE(w->ResultModel->rowCount(), 3);
        for (int r = 0; r < 3; ++r) {
            // value() returns an empty list for a missing row, so each row must have its six zero
            // codes.
            QCOMPARE(w->CellCodes.value(r), (QList<int> {0, 0, 0, 0, 0, 0}));
            for (int column = 1; column < 4; ++column)
                QVERIFY(w->ResultModel->item(r, column)->foreground().color() != QColor(Qt::red));
        }
        // The global ReportText holds the built report.
        QVERIFY(ReportText.contains("<p><b>6. Заключение</b></p><p>&nbsp;</p><p>"
                                    + NotJudgedText(TNotJudged::NoResults) + "</p>"));
        QVERIFY(!ReportText.contains(Ok));
    }

    void twoBushingChannelsOneParagraph()
    {
        TCase t;
        t.in.Phases = {0, 1};
        // Phase C is not listed, so its type "x" is never used.
        t.in.Passport.Types = {QStringLiteral("ГКТ-110"), QStringLiteral("ГМЛБ<110>"), QStringLiteral("x")};
        SetChannel(*t.results, 0, {4e9, 6e9, 14e9, 1.7, 2.3});
        SetChannel(*t.results, 1, {4e9, 6e9, 14e9, 1.1, 2.3});
        t.build();
        // Only channel B fails (DAR 1.1 is red), and its type is HTML-escaped in the conclusion.
        QCOMPARE(t.out.Conclusion, QStringLiteral("Канал \"B / ГМЛБ&lt;110&gt;\":<BR>") + DarRed + "<BR>");
        QCOMPARE(t.out.Rows.size(), size_t(2));
        // Gauges run row by row, two per R600 row, so the third belongs to row 1.
        QCOMPARE(t.out.Gauges[2].Row, 1);
        // The series table: time, then a caption and R column per channel.
        QCOMPARE(t.out.SeriesColumnCount, 3);
        QStringList series;
        for (const THeaderCell& cell : t.out.SeriesHeader)
            series << QStringLiteral("%1,%2:%3").arg(cell.Row).arg(cell.Column).arg(cell.Text);
        // The series header keeps the raw type, unlike the conclusion.
        QCOMPARE(series, (QStringList {"0,0:Время, сек.", "0,1:A / ГКТ-110", "1,1:R, ГОм", "0,2:B / ГМЛБ<110>",
                                       "1,2:R, ГОм"}));
    }

    void windingReport()
    {
        // The transformer kind with a winding caption labels rows by winding and shows no icon.
        TCase t(TDevice::ttR600Tr);
        t.in.WindingCaption = QStringLiteral("ВН-Бак");
        t.in.SeriesHeader = true;
        t.in.Comment = QStringLiteral("после ремонта");
        SetChannel(*t.results, 0, {4e9, 6e9, 14e9, 1.7, 1.7});
        t.build();
        QCOMPARE(t.out.DataLabel, QStringLiteral("Результаты измерения сопротивления изоляции участка изоляции"));
        QCOMPARE(t.out.TableLabel, QStringLiteral("Сопротивление и оценка изоляции участка изоляции"));
        QVERIFY(t.out.Rows[0].Icon.isEmpty());
        QCOMPARE(t.texts(0).at(0), QStringLiteral("ВН-Бак"));
        // PI 1.7 lies between 1.5 and 2.0, so it is yellow while DAR 1.7 is green; with one
        // winding the conclusion has no channel heading.
        QCOMPARE(t.out.Conclusion, PiYellow + "<BR>");
        // The report in its order.
        const QStringList order {
            "<td class=\"no-border-td\">после ремонта</td></tr></table>",
            "<p><b>2. Схема измерений</b></p><p align=\"center\"><img src=\"scheme.png\"/>",
            "<p><b>3. Графики измеренных параметров</b></p>",
            "<p><b>3.1 Зависимость сопротивления от времени</b></p><p align=\"center\"><img src=\"chart1.png\"/>",
            ReportDataMarker,
            "<p><b>4. Сопротивление и оценка изоляции участка изоляции</b></p>",
            "<th colspan=1><b>Обмотка /\nучасток изоляции</b></th><th colspan=3><b>" + LatinTitle + "ГОм</b></th>",
            "<p>ВН-Бак</p>",
            "<p><b>5. Установленные нормы</b></p>",
            "<p>Сопротивление изоляции: ≥ 3000 МОм</p>",
            "<p>Коэффициент увлажнения DAR (R60/R15):</p>",
            "<p>Коэффициент старения PI (R600/R60):</p>",
            "<p><b>6. Заключение</b></p>",
        };
        qsizetype at = 0;
        for (const QString& piece : order) {
            const qsizetype found = t.out.Report.Text.indexOf(piece, at);
            QVERIFY2(found >= 0, qPrintable(piece));
            // Each piece is searched for from the end of the one before, so the order is enforced
            // as well as the presence.
            at = found + piece.size();
        }
        QVERIFY(t.out.Report.Data.contains("<p><b>3.2 Табличные данные зависимости сопротивления от времени</b></p>"));
        QVERIFY(t.out.Report.Data.contains("<th colspan=1><b>ВН-Бак</b></th></tr><tr><th colspan=1><b></b></th>"
                                    "<th colspan=1><b>R, ГОм</b></th></tr>"));

        // A later build with a filled series table leaves the detail data alone.
        t.in.SeriesHeader = false;
        // With SeriesHeader false the build produces no Data.
        t.build();
        QVERIFY(t.out.Report.Data.isEmpty());
        // A sentinel: AddToReport must leave ReportData alone when Data is empty.
        ReportData = QStringLiteral("untouched");
        t.out.Report.AddToReport();
        QCOMPARE(ReportData, QStringLiteral("untouched"));
    }

    // The window: gauges in their columns, the header, the unit for the chart.
    void windowShowsGaugesAndHeader_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("R600") << int(TDevice::ttR600);
        QTest::newRow("R60") << int(TDevice::ttR60);
    }
    void windowShowsGaugesAndHeader()
    {
        QFETCH(int, kind);
        const bool longRun = kind == TDevice::ttR600;
        QJsonObject settings = TResultWinRig::DefaultSettings(kind);
        QJsonObject param = settings.value("PARAM").toObject();
        param.insert("RIsol", 3000.0);
        param.insert("DAR", QJsonArray {1.3, 1.6});
        param.insert("PI", QJsonArray {1.5, 2.0});
        // Phases A and B are listed, so the window has two rows.
        param.insert("Phase", QJsonArray {true, true, false});
        settings.insert("PARAM", param);
        TResultWinRig rig(kind, settings);
        // The unit starts at ГОм so the test can see it switch once results arrive.
        TResultWin_Measurement::ResistanceUnit = QStringLiteral("ГОм");
        TResultWin_Measurement::ResistanceDivisor = 1e9;
        rig.open();
        TResultWin_Measurement* w = rig.window;
        QVERIFY(!w->tabWidget_Data->isHidden());
        QCOMPARE(w->tabWidget_Data->minimumHeight(), 300);
        QCOMPARE(w->label_Data->text(), QStringLiteral("Результаты измерения сопротивления изоляции вводов"));
        QCOMPARE(w->ResultModel->rowCount(), 2);
        QCOMPARE(w->ResultModel->columnCount(), longRun ? 6 : 4);

        // Results in MΩ: the header follows the unit chosen after the first build.
        TMeasurementResultsStruct results;
        // The largest listed value is 900e6, below 1e9, so МОм is chosen; row 1 (350, 490 and 700
        // MΩ) is below the 3000 MΩ norm throughout.
        SetChannel(results, 0, {400e6, 800e6, 900e6, 2.0, 1.13});
        SetChannel(results, 1, {350e6, 490e6, 700e6, 1.4, 1.2});
        for (int c = 0; c < 2; ++c) {
            TResultValue& graph = results.Channel[std::size_t(c)][Rec::RecResistance];
            for (int i = 0; i < 600; ++i)
                graph.Graph.append(300e6 + 1e6 * i);
            graph.GraphLen = 600;
        }
        emit rig.link.link->onGetMeasurementResultsStruct(&results);
        QCOMPARE(TResultWin_Measurement::ResistanceUnit, QStringLiteral("МОм"));
        GridTableHeaderView* header = w->ResultTable->headerView(Qt::Horizontal);
        QVERIFY(header);
        auto headerText = [&](int row, int column) {
            return header->model()->index(row, column).data(Qt::DisplayRole).toString();
        };
        QCOMPARE(headerText(0, 1), LatinTitle + "МОм");
        QCOMPARE(headerText(1, 2), QStringLiteral("R60"));
        QCOMPARE(headerText(1, longRun ? 4 : 3), QStringLiteral("Коэффициент\nувлажнения (DAR)"));
        // The R15 column is 70 wide beside R600 and 100 without it.
        QCOMPARE(header->sectionSize(1), longRun ? 70 : 100);
        QCOMPARE(header->sectionSize(longRun ? 4 : 3), 190);
        QCOMPARE(rig.cell(0, 2), QStringLiteral("800.000"));
        // R60 of 490 MΩ is not above 3000 MΩ, so the cell is red.
        QCOMPARE(w->ResultModel->item(1, 2)->foreground().color(), QColor(Qt::red));

        // Gauges: DAR (and PI) on the right columns, none elsewhere.
        auto gauge = [&](int row, int column) -> ProgressWidget* {
            QWidget* holder = w->ResultTable->indexWidget(w->ResultModel->index(row, column));
            return holder ? holder->findChild<ProgressWidget*>() : nullptr;
        };
        const int darColumn = longRun ? 4 : 3;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < w->ResultModel->columnCount(); ++column) {
                const bool expected = column == darColumn || (longRun && column == 5);
                QCOMPARE(gauge(row, column) != nullptr, expected);
            }
        QCOMPARE(gauge(1, darColumn)->kind(), int(ProgressWidget::KindDar));
        QCOMPARE(gauge(1, darColumn)->text(), QStringLiteral("1.40"));
        QCOMPARE(gauge(1, darColumn)->redThreshold(), 1.3);
        // A cell holding a gauge shows no text of its own.
        QCOMPARE(rig.cell(1, darColumn), QString());
        if (longRun) {
            QCOMPARE(gauge(0, 5)->kind(), int(ProgressWidget::KindPi));
            QCOMPARE(gauge(0, 5)->yellowThreshold(), 2.0);
            // For row 1, DAR 1.4 is yellow between 1.3 and 1.6, and PI 1.2 is red below 1.5.
            QCOMPARE(w->CellCodes.at(1), (QList<int> {0, 3, 3, 3, 2, 3}));
        } else {
            QCOMPARE(w->CellCodes.at(1), (QList<int> {0, 3, 3, 2}));
        }
        // A rebuild replaces the gauges: the earlier ones are gone.
        QPointer<ProgressWidget> old = gauge(0, darColumn);
        w->BuildReport();
        auto shownGauges = [&] {
            int n = 0;
            for (ProgressWidget* p : w->ResultTable->findChildren<ProgressWidget*>())
                n += p->isVisibleTo(w->ResultTable) ? 1 : 0;
            return n;
        };
        // Two rows times the gauges per row; the replaced ones are no longer visible.
        QCOMPARE(shownGauges(), longRun ? 4 : 2);
        // The old gauge may go only after events are processed, so the check retries.
        QTRY_VERIFY(old.isNull());
        QVERIFY(gauge(0, darColumn));
        QCOMPARE(w->ResultTable->findChildren<ProgressWidget*>().size(), longRun ? 4 : 2);

        // The chart is drawn after the build, in the unit of the build.
        QCOMPARE(w->ChartA->series().size(), 2);
        const auto* line = static_cast<QLineSeries*>(w->ChartA->series().first());
        // An R600 kind draws all 600 points; R60 kinds draw 60.
        QCOMPARE(line->count(), longRun ? 600 : 60);
        // 314e6 divided by the МОм divisor 1e6 gives 314.
        QCOMPARE(line->at(14).y(), 314.0);
        // The 600 time rows scroll in their tab: the chart keeps a screen's height.
        QTRY_VERIFY2(w->ChartViewA->height() < 600, qPrintable(QString::number(w->ChartViewA->height())));

        // The series table: time and the two channels in the chosen unit.
        GridTableHeaderView* series = w->SeriesTable->headerView(Qt::Horizontal);
        QVERIFY(series);
        QCOMPARE(w->SeriesModel->columnCount(), 3);
        QCOMPARE(series->model()->index(0, 0).data().toString(), QStringLiteral("Время, сек."));
        QCOMPARE(series->model()->index(1, 2).data().toString(), QStringLiteral("R, МОм"));
        // Row 1 failing adds a channel B paragraph after the blank line that follows channel A's.
        QVERIFY(ReportText.contains("<BR><BR>Канал \"B / ГКТ-III-45\":<BR>- Снижение"));

        // Norms switched off: the rebuild has no gauge, and the old ones
        // leave their cells at once.
        w->Settings.NormIndex = 0;
        w->BuildReport();
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < w->ResultModel->columnCount(); ++column)
                QVERIFY(!gauge(row, column));
        QCOMPARE(shownGauges(), 0);
        QVERIFY(!rig.cell(1, darColumn).isEmpty());
        // The old gauge objects are destroyed after event processing, so the count is retried.
        QTRY_COMPARE(w->ResultTable->findChildren<ProgressWidget*>().size(), 0);
    }

    // A channel in ТОм beside one in ГОм: the window, its series table and
    // the chart share one unit in which every value keeps three digits.
    void seriesKeepsThreeDigits()
    {
        TResultWinRig rig(TDevice::ttR60);
        rig.open();
        TResultWin_Measurement* w = rig.window;
        TMeasurementResultsStruct results;
        SetChannel(results, 0, {1.4e9, 1.45e9, 0.0, 1.04, 0.0});
        // Channel B reaches 2.2e12, yet the expected unit is ГОм, so B's R60 shows as 2200.000.
        SetChannel(results, 1, {2e12, 2.2e12, 0.0, 1.1, 0.0});
        TResultValue& graph = results.Channel[0][Rec::RecResistance];
        for (int i = 0; i < 60; ++i)
            graph.Graph.append(0.05e9 + 0.025e9 * i);
        graph.GraphLen = 60;
        emit rig.link.link->onGetMeasurementResultsStruct(&results);
        QCOMPARE(TResultWin_Measurement::ResistanceUnit, QStringLiteral("ГОм"));
        QCOMPARE(rig.cell(0, 1), QStringLiteral("1.400"));
        QCOMPARE(rig.cell(1, 2), QStringLiteral("2200.000"));
        // Series rows from 1 hold the points in order; 0.05e9 shows as 0.0500, keeping three
        // significant digits.
        QCOMPARE(w->SeriesModel->item(1, 1)->text(), QStringLiteral("0.0500"));
        // Row 5 is point 4: 0.05 + 4 × 0.025 = 0.150.
        QCOMPARE(w->SeriesModel->item(5, 1)->text(), QStringLiteral("0.150"));
        // Row 60 is point 59: 0.05 + 59 × 0.025 = 1.525.
        QCOMPARE(w->SeriesModel->item(60, 1)->text(), QStringLiteral("1.525"));
        const auto* line = static_cast<QLineSeries*>(w->ChartA->series().first());
        // The chart uses the same ГОм divisor as the tables.
        QCOMPARE(line->at(0).y(), 0.05);
    }
};

// Generates main(), which runs each private slot as a test.
QTEST_MAIN(tst_ResistanceResults)
#include "tst_resistanceresults.moc"
