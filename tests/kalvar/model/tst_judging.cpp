// Judging of tg δ and capacitance results: the rules one by one, the
// result table of one frequency against hand-computed cases, and the
// window's table and report of the cases where nothing can be judged.


#include "DeviceStructs.h"
#include "MeasurementSettings.h"
#include "Settings.h"
#include "ObjectParams.h"
#include "ReportText.h"
#include "Judging.h"
#include "ResistanceResults.h"

#include "JudgingBoundaries.h"
#include "ResultRows.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using Rec = TMeasurementResultsStruct;

// Values for one channel as Fill writes them: tg goes to RecTg, cap to RecCapacitance and current
// to RecCurrent. The tg stays a fraction even when the table prints percent, so 0.0045 prints
// 0.450 in % mode and 0.00450 as a fraction.
struct TPhase
{
    double tg;     // fraction
    double cap;    // pF
    // Printed in column 1 with three decimals: 12.3456 shows as 12.346, 3 shows as 3.000.
    double current;
};

// One channel per phase given; the others stay empty.
void Fill(TMeasurementResultsStruct& results, const QList<QPair<unsigned, TPhase>>& phases)
{
    results.Clear();
    // p.first picks the channel: 0, 1 and 2 are the phases A, B and C, as the captions in the
    // tests show.
    for (const auto& p : phases) {
        results.Channel[p.first][Rec::RecTg].Val = p.second.tg;
        results.Channel[p.first][Rec::RecCapacitance].Val = p.second.cap;
        results.Channel[p.first][Rec::RecCurrent].Val = p.second.current;
    }
}

// A bushing test at 50 Hz, limits Δtg 0.1 % and δC 5 %, a passport of
// tg 0.40 % and 300 pF on every phase.
struct TCase
{
    // in.Settings keeps the address of this member, so a TCase must stay where it was built; the
    // unique_ptr member already forbids copying it.
    TMeasurementSettingsStruct settings;
    // Owned here while in.Results holds only the raw pointer, which stays valid for the life of
    // the TCase.
    std::unique_ptr<TMeasurementResultsStruct> results = std::make_unique<TMeasurementResultsStruct>();
    // Tests change in and settings after construction and before build(); BuildGroup1Results reads
    // them only during that call.
    TGroup1Input in;
    TGroup1Output out;

    TCase()
    {
        // With mode 30 the captions read "letter / type", as captions() checks; the winding tests
        // switch to 47.
        settings.TestMode = 30;
        // NormIndex 0 turns the norms off, as noNorms shows; 1 keeps the deviations judged.
        settings.NormIndex = 1;
        // Windings 0 selects the H limits BaseTgH and BaseCapH; 1 selects the M ones
        // (phasesOutOfOrderAndSideM) and -1 marks a winding (windings).
        settings.Windings = 0;
        // Start 50 and step 0.5 come out as "50.0 ± 0.5 Гц" in DataLabel, FrequencyText and the
        // report.
        settings.StartFreq = 50;
        settings.StepFreq = 0.5;
        // Δtg limit 0.1 in % units, which TgLimitShown turns into 0.001 for fraction display; δC
        // limit 5 %.
        settings.BaseTgH = {0.1, 0.1, 0.1};
        settings.BaseCapH = {5, 5, 5};
        in.Settings = &settings;
        in.Results = results.get();
        in.Passport.Types = {QStringLiteral("ГКТ-110"), QStringLiteral("ГКТ-110"), QStringLiteral("ГКТ-110")};
        // Passport tg in %, capacitance in pF; a 0 in either means the value is not given and that
        // deviation prints a dash (passportNotGiven).
        in.Passport.Tg = {0.40, 0.40, 0.40};
        in.Passport.Cap = {300, 300, 300};
        // With HasResults false every value becomes a dash and the conclusion becomes the
        // NoResults text (withoutResults).
        in.HasResults = true;
    }

    // One call fills rows, header, conclusion and report from in and settings, so every field and
    // Fill must be set before it.
    void build() { BuildGroup1Results(in, out); }

    // Cell texts of a row: 0 caption, 1 current, 2 tg, 3 capacitance, 4 and 5 deviations from the
    // norm, 6 and 7 deviations from the mean.
    QStringList texts(int row) const { return RowTexts(out.Rows.at(size_t(row))); }
    // Codes in the same order: 0 for an uncoloured or unjudged cell, 1 within (green), 3 over
    // (red).
    QList<int> codes(int row) const { return RowCodes(out.Rows.at(size_t(row))); }
};

// Pass conclusion; onePhase checks that Passed is true exactly when the conclusion equals this
// text.
const QString Ok = QStringLiteral("Полученные значения не превышают установленных норм.");
// Conclusion line for phase A over the Δtg limit; it quotes the limit 0.1 with three decimals and
// ends with <BR>.
const QString TgLineA = QStringLiteral("По каналу \"A / ГКТ-110\" обнаружено превышение tg δ от установленной нормы 0.100%<BR>");

} // namespace

// Qt Test runs each private slot as one test; a slot named X_data feeds X row by row through
// QFETCH.
class tst_Judging : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // init runs before every slot. localeDecimalSign switches NumberLocale to Russian, so this
        // reset keeps the later tests on '.' with no group separator, which every expected string
        // assumes.
        NumberLocale = QLocale::c();
        NumberLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    }

    // Each rule is checked alone here, without building a table.
    void rules()
    {
        // Δtg: both display modes compare the same way.
        QVERIFY(TgWithinLimit(TgDeviation(0.40, 0.45, true), 0.1, true));
        // Fraction mode: 0.0045 - 0.0040 = 0.0005 against the limit shown as 0.1 / 100 = 0.001,
        // the same verdict as 0.05 against 0.1 in %.
        QVERIFY(TgWithinLimit(TgDeviation(0.40, 0.0045, false), 0.1, false));
        // 0.52 - 0.40 = 0.12 exceeds 0.1, and the fraction 0.0052 - 0.0040 = 0.0012 exceeds 0.001.
        QVERIFY(!TgWithinLimit(TgDeviation(0.40, 0.52, true), 0.1, true));
        QVERIFY(!TgWithinLimit(TgDeviation(0.40, 0.0052, false), 0.1, false));
        // A tg far below its passport value, 0.0001 - 0.0040 = -0.0039, passes: only a rise over
        // the limit fails.
        QVERIFY(TgWithinLimit(TgDeviation(0.40, 0.0001, false), 0.1, false));
        QCOMPARE(TgLimitShown(0.1, false), 0.001);

        // A passport capacitance of 0 yields a deviation of 0 and no division by zero.
        QCOMPARE(CapDeviation(0, 306), 0.0);
        // (306 - 300) / 300 * 100 = 2.0 %.
        QCOMPARE(CapDeviation(300, 306), 2.0);
        // A δC exactly at the limit fails, and the magnitude is what gets compared, so -5.0 fails
        // as well.
        QVERIFY(!CapWithinLimit(5.0, 5.0));
        QVERIFY(!CapWithinLimit(-5.0, 5.0));
        QVERIFY(CapWithinLimit(-4.99, 5.0));
        // The deviation from the mean has its own fixed limit of 1 %: 1.0 fails, -0.99 passes.
        QVERIFY(!CapWithinMean(1.0));
        QVERIFY(CapWithinMean(-0.99));

        // Deviation of a line coefficient from the mean keeps the sign of k.
        QCOMPARE(CoefficientDeviation(2e-5, 3e-5), 50.0);
        // The three rows agree with |k - mean| / |k| * 100: 1e-5 over 2e-5 gives 50, 1e-5 over
        // 4e-5 gives 25, 3e-5 over 2e-5 gives 150.
        QCOMPARE(qRound(CoefficientDeviation(4e-5, 3e-5)), 25);
        QCOMPARE(qRound(CoefficientDeviation(-2e-5, 1e-5)), 150);
        // A coefficient of 0 gives 0 and does not divide by it.
        QCOMPARE(CoefficientDeviation(0, 1e-5), 0.0);
        // Unlike δC, a value equal to the limit passes here (30 against 30), and a negative
        // deviation such as -150 passes too.
        QVERIFY(!K2WithinLimit(50, 30));
        QVERIFY(K2WithinLimit(30, 30));
        QVERIFY(K2WithinLimit(-150, 30));

        // Resistance in Ω, norm in MΩ, compared after scaling by the unit given last: a value
        // equal to the norm fails, a thousandth of a MΩ above it passes.
        QVERIFY(!ResistanceWithinLimit(3000e6, 3000, 1e6));
        QVERIFY(ResistanceWithinLimit(3000.001e6, 3000, 1e6));
    }

    void absorptionBands_data()
    {
        // Band and report code run in opposite directions: band 0 reports 3, band 1 reports 2,
        // band 2 reports 1.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("code");
        // Thresholds 1.3 and 1.6.
        QTest::newRow("below red") << 1.29 << 0 << 3;
        // A value equal to a threshold joins the band above it.
        QTest::newRow("at red") << 1.3 << 1 << 2;
        QTest::newRow("between") << 1.45 << 1 << 2;
        QTest::newRow("at yellow") << 1.6 << 2 << 1;
        QTest::newRow("above") << 5.0 << 2 << 1;
        // Negative values and NaN land in the lowest band, infinity in the highest.
        QTest::newRow("negative") << -1.0 << 0 << 3;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0 << 3;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 2 << 1;
    }
    // Both the band and the report code come from the same two thresholds, 1.3 and 1.6.
    void absorptionBands()
    {
        QFETCH(double, value);
        QFETCH(int, band);
        QFETCH(int, code);
        QCOMPARE(AbsorptionBand(value, 1.3, 1.6), band);
        QCOMPARE(AbsorptionReportCode(value, 1.3, 1.6), code);
    }

    void captions()
    {
        // A long type, a short one and an empty one, to test truncation and blanks.
        const std::array<QString, 3> types {QStringLiteral("ГКТ-110 12345678901234"), QStringLiteral("B-type"),
                                            QString()};
        // The type is cut to 15 characters: "ГКТ-110 12345678901234" keeps "ГКТ-110 1234567".
        QCOMPARE(ChannelCaption(30, types, 0), QStringLiteral("A / ГКТ-110 1234567"));
        QCOMPARE(ChannelCaption(30, types, 1), QStringLiteral("B / B-type"));
        // An empty type for C leaves "C / "; index 3 is past the three phases and gives the error
        // caption.
        QCOMPARE(ChannelCaption(30, types, 2), QStringLiteral("C / "));
        QCOMPARE(ChannelCaption(30, types, 3), QStringLiteral("Ошибка"));
        // Mode 52 numbers the channels from 1 instead, so index 1 reads "Канал 2".
        QCOMPARE(ChannelCaption(52, types, 1), QStringLiteral("Канал 2"));
        const std::array<QString, 3> noA {QString(), QStringLiteral("x"), QStringLiteral("y")};
        // When phase A has no type, every phase shows only its letter and three spaces, even B and
        // C, which do have types.
        QCOMPARE(ChannelCaption(30, noA, 0), QStringLiteral("A   "));
        QCOMPARE(ChannelCaption(30, noA, 1), QStringLiteral("B   "));
        QCOMPARE(ChannelCaption(30, noA, 2), QStringLiteral("C   "));

        // With the second argument true the capacitance title is C2, otherwise C1; mode 47 uses
        // plain C.
        QCOMPARE(ResultTitles(30, true, QString()).Cap, QStringLiteral("C2, пФ"));
        QCOMPARE(ResultTitles(30, false, QString()).CapDeviation, QStringLiteral("δC1, %"));
        QCOMPARE(ResultTitles(47, true, QStringLiteral("ВН-Бак")).Cap, QStringLiteral("C, пФ"));
        // The noun in the titles differs between the winding captions "ВН-Бак" and "ВН".
        QCOMPARE(ResultTitles(47, false, QStringLiteral("ВН-Бак")).Noun, QStringLiteral("участка изоляции"));
        QCOMPARE(ResultTitles(47, false, QStringLiteral("ВН")).Noun, QStringLiteral("изоляции обмотки"));

        TObjectParams passport;
        passport.InputBrandsM = {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")};
        passport.BaseTgM = {0.5, 0.6, 0.7};
        passport.BaseCapM = {400, 410, 420};
        // Side 1 reads the M arrays of the passport; side -1 reads the H arrays.
        const TPassportSide m = PassportSide(passport, 1);
        QCOMPARE(m.Types[2], QStringLiteral("M3"));
        QCOMPARE(m.Tg[1], 0.6);
        QCOMPARE(m.Cap[0], 400.0);
        QCOMPARE(PassportSide(passport, -1).Tg, passport.BaseTgH);
    }

    // One bushing phase against its passport in both tg display modes.
    void onePhase_data()
    {
        QTest::addColumn<bool>("percent");
        QTest::addColumn<double>("tg");
        QTest::addColumn<double>("cap");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("conclusion");

        // Heading that opens every failing conclusion; the per-channel lines follow it.
        const QString fail = QStringLiteral("На основании анализа частотных зависимостей параметров вводов:<BR><BR>");
        // Current 12.3456 prints 12.346, tg 0.450 in %, Δtg 0.450 - 0.400 = +0.050, δC (306 - 300)
        // / 300 = +2.00; with one phase both mean cells are dashes.
        QTest::newRow("% within") << true << 0.0045 << 306.0
                                  << QStringList {"A / ГКТ-110", "12.346", "0.450", "306.0", "+0.050", "+2.00", "-", "-"}
                                  << QList<int> {0, 0, 0, 0, 1, 1, 0, 0} << Ok;
        // Fraction mode prints tg and Δtg with five decimals: 0.00450 and +0.00050.
        QTest::newRow("fraction within") << false << 0.0045 << 306.0
                                         << QStringList {"A / ГКТ-110", "12.346", "0.00450", "306.0", "+0.00050",
                                                         "+2.00", "-", "-"}
                                         << QList<int> {0, 0, 0, 0, 1, 1, 0, 0} << Ok;
        // Δtg 0.520 - 0.400 = +0.120 is over 0.1, so code 3 and the tg line for A.
        QTest::newRow("% tg over") << true << 0.0052 << 306.0
                                   << QStringList {"A / ГКТ-110", "12.346", "0.520", "306.0", "+0.120", "+2.00", "-", "-"}
                                   << QList<int> {0, 0, 0, 0, 3, 1, 0, 0} << fail + TgLineA;
        QTest::newRow("fraction tg over") << false << 0.0052 << 306.0
                                          << QStringList {"A / ГКТ-110", "12.346", "0.00520", "306.0", "+0.00120",
                                                          "+2.00", "-", "-"}
                                          << QList<int> {0, 0, 0, 0, 3, 1, 0, 0} << fail + TgLineA;
        // 0.010 - 0.400 = -0.390 is a fall and passes; 294 pF gives -2.00 %.
        QTest::newRow("% tg far below") << true << 0.0001 << 294.0
                                        << QStringList {"A / ГКТ-110", "12.346", "0.010", "294.0", "-0.390", "-2.00",
                                                        "-", "-"}
                                        << QList<int> {0, 0, 0, 0, 1, 1, 0, 0} << Ok;
        // 315 pF is exactly +5.00 %, and a δC equal to its limit fails, quoted as 5.000% in the
        // line.
        QTest::newRow("δC at its limit") << true << 0.0045 << 315.0
                                         << QStringList {"A / ГКТ-110", "12.346", "0.450", "315.0", "+0.050", "+5.00",
                                                         "-", "-"}
                                         << QList<int> {0, 0, 0, 0, 1, 3, 0, 0}
                                         << fail + "По каналу \"A / ГКТ-110\" обнаружено превышение C1 от установленной "
                                                   "нормы 5.000%<BR>";
        // 0.00600 - 0.00400 = +0.00200 and (280 - 300) / 300 = -6.67 %: both fail, and the tg line
        // comes before the capacitance line.
        QTest::newRow("both over, fraction") << false << 0.0060 << 280.0
                                             << QStringList {"A / ГКТ-110", "12.346", "0.00600", "280.0", "+0.00200",
                                                             "-6.67", "-", "-"}
                                             << QList<int> {0, 0, 0, 0, 3, 3, 0, 0}
                                             << fail + TgLineA
                                                    + "По каналу \"A / ГКТ-110\" обнаружено превышение C1 от "
                                                      "установленной нормы 5.000%<BR>";
    }
    // One listed and filled phase gives exactly one row; its texts, codes, conclusion, icon and
    // report paragraph are all checked.
    void onePhase()
    {
        QFETCH(bool, percent);
        QFETCH(double, tg);
        QFETCH(double, cap);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, codes);
        QFETCH(QString, conclusion);

        TCase c;
        c.in.TgPercent = percent;
        c.in.Phases = {0};
        Fill(*c.results, {{0, {tg, cap, 12.3456}}});
        c.build();
        QCOMPARE(c.out.Rows.size(), size_t(1));
        QCOMPARE(c.texts(0), texts);
        QCOMPARE(c.codes(0), codes);
        QCOMPARE(c.out.Conclusion, conclusion);
        QCOMPARE(c.out.Passed, conclusion == Ok);
        // The row of phase A carries the phase A icon.
        QCOMPARE(c.out.Rows[0].Icon, QStringLiteral(":/images/phase_a.png"));
        // The report quotes the same conclusion inside a paragraph.
        QVERIFY(c.out.Report.Text.contains("<p>" + conclusion + "</p>"));
    }

    // Two and three phases: the mean columns; the tg deviation from the mean
    // is signed and never judged, the capacitance one within 1 %.
    void meanColumns_data()
    {
        // Expected per row: cell 6 (Δtg from the mean) and cell 7 (δC from the mean) with its
        // code.
        QTest::addColumn<bool>("percent");
        QTest::addColumn<QList<double>>("tgs");
        QTest::addColumn<QList<double>>("caps");
        QTest::addColumn<QStringList>("tgMean");
        QTest::addColumn<QStringList>("capMean");
        QTest::addColumn<QList<int>>("capCodes");

        // tg mean 0.45 gives -0.050 and +0.050; capacitance mean 301.5 gives (300 - 301.5) / 301.5
        // = -0.50 and +0.50.
        QTest::newRow("two, %") << true << QList<double> {0.0040, 0.0050} << QList<double> {300, 303}
                                << QStringList {"-0.050", "+0.050"} << QStringList {"-0.50", "+0.50"}
                                << QList<int> {1, 1};
        // tg mean 0.55 gives -0.150, -0.050, +0.200; capacitance mean 303 gives -3 / 303 = -0.99
        // and +6 / 303 = +1.98, which is over 1 % and gets code 3.
        QTest::newRow("three, %") << true << QList<double> {0.0040, 0.0050, 0.0075} << QList<double> {300, 300, 309}
                                  << QStringList {"-0.150", "-0.050", "+0.200"} << QStringList {"-0.99", "-0.99", "+1.98"}
                                  << QList<int> {1, 1, 3};
        QTest::newRow("three, fraction") << false << QList<double> {0.0040, 0.0050, 0.0075}
                                         << QList<double> {300, 300, 309}
                                         << QStringList {"-0.00150", "-0.00050", "+0.00200"}
                                         << QStringList {"-0.99", "-0.99", "+1.98"} << QList<int> {1, 1, 3};
    }
    // Phases are listed in order from A, one per value, so row r belongs to phase r.
    void meanColumns()
    {
        QFETCH(bool, percent);
        QFETCH(QList<double>, tgs);
        QFETCH(QList<double>, caps);
        QFETCH(QStringList, tgMean);
        QFETCH(QStringList, capMean);
        QFETCH(QList<int>, capCodes);

        TCase c;
        c.in.TgPercent = percent;
        // The Δtg limit is raised to 0.5 so that 0.75 - 0.40 = 0.35 stays within and the 309 pF
        // phase, at +3 %, stays under 5.
        c.settings.BaseTgH = {0.5, 0.5, 0.5};
        QList<QPair<unsigned, TPhase>> phases;
        for (int i = 0; i < tgs.size(); ++i) {
            c.in.Phases.push_back(unsigned(i));
            phases.append({unsigned(i), {tgs[i], caps[i], 1.0}});
        }
        Fill(*c.results, phases);
        c.build();
        QCOMPARE(int(c.out.Rows.size()), tgs.size());
        for (int r = 0; r < tgs.size(); ++r) {
            QCOMPARE(c.texts(r)[6], tgMean[r]);
            // The Δtg from the mean is printed but never coloured.
            QCOMPARE(c.codes(r)[6], 0);
            QCOMPARE(c.texts(r)[7], capMean[r]);
            QCOMPARE(c.codes(r)[7], capCodes[r]);
        }
        // Mean columns add no conclusion line.
        QVERIFY(c.out.Passed);
        QCOMPARE(c.out.Conclusion, Ok);
    }

    // Phase B and C alone keep their own captions, icons and limits.
    void phasesOutOfOrderAndSideM()
    {
        TCase c;
        c.in.TgPercent = true;
        // Windings 1 takes the M limits; the 9 for phases A and C would show in the result if the
        // wrong index were read.
        c.settings.Windings = 1;
        c.settings.BaseTgM = {9, 0.2, 9};
        c.settings.BaseCapM = {9, 1, 9};
        c.in.Passport.Types = {QStringLiteral("MA"), QStringLiteral("MB"), QStringLiteral("MC")};
        // The passport's values of 1 for A and C serve the same purpose for the references.
        c.in.Passport.Tg = {1, 0.30, 1};
        c.in.Passport.Cap = {1, 500, 1};
        c.in.Phases = {1};
        // Only channel 1 is filled and listed, so the single row is phase B.
        Fill(*c.results, {{1, {0.0055, 510, 3}}});
        c.build();
        // 0.550 - 0.300 = +0.250 over 0.2 and (510 - 500) / 500 = +2.00 over 1: both red; the
        // current 3 prints 3.000.
        QCOMPARE(c.texts(0), (QStringList {"B / MB", "3.000", "0.550", "510.0", "+0.250", "+2.00", "-", "-"}));
        QCOMPARE(c.codes(0), (QList<int> {0, 0, 0, 0, 3, 3, 0, 0}));
        QCOMPARE(c.out.Rows[0].Icon, QStringLiteral(":/images/phase_b.png"));
        QVERIFY(c.out.ConclusionLines.contains("По каналу \"B / MB\" обнаружено превышение tg δ от установленной нормы 0.200%"));
        QVERIFY(c.out.ConclusionLines.contains("превышение C1 от установленной нормы 1.000%"));
        // WindingsReset stays false for a bushing side.
        QVERIFY(!c.out.WindingsReset);
        // The norms table quotes the limits of the side.
        QVERIFY(c.out.Report.Table2.contains("<td><p>B / MB</p></td><td><p>0.200</p></td><td><p>1</p></td>"));
    }

    // A winding has no reference in the passport (its H row holds the
    // bushings' nameplate): no deviation is judged, the limits stay shown.
    void windings()
    {
        TCase c;
        // Mode 47 with Windings -1 and IsC2 set is the winding setup; the caption comes from
        // WindingCaption rather than the passport types.
        c.settings.TestMode = 47;
        c.settings.Windings = -1;
        c.settings.IsC2 = true;
        c.in.TgPercent = true;
        c.in.WindingCaption = QStringLiteral("ВН-Бак");
        c.in.Phases = {0};
        Fill(*c.results, {{0, {0.0060, 330, 2}}});
        c.build();
        // Six columns of section width 110, against eight of width 80 in screenHeader.
        QCOMPARE(c.out.ColumnCount, 6);
        QCOMPARE(c.out.SectionWidth, 110);
        // Current 2 prints 2.000, tg 0.600, capacitance 330.0; both deviation cells are dashes.
        QCOMPARE(c.texts(0), (QStringList {"ВН-Бак", "2.000", "0.600", "330.0", "-", "-"}));
        QCOMPARE(c.codes(0), (QList<int> {0, 0, 0, 0, 0, 0}));
        QVERIFY(c.out.Rows[0].Icon.isEmpty());
        // The winding case sets WindingsReset.
        QVERIFY(c.out.WindingsReset);
        QVERIFY(c.out.ConclusionLines.isEmpty());
        // With nothing judged, the conclusion names the missing winding reference.
        QCOMPARE(c.out.Conclusion, NotJudgedText(TNotJudged::NoWindingReference));
        // The norms table still quotes the H limits 0.100 and 5, with an empty caption cell.
        QVERIFY(c.out.Report.Table2.contains("<td><p></p></td><td><p>0.100</p></td><td><p>5</p></td>"));
        // DataLabel uses the noun for "ВН-Бак" and the 50.0 ± 0.5 frequency.
        QCOMPARE(c.out.DataLabel, QStringLiteral("Результаты измерения параметров участка изоляции на частоте 50.0 ± 0.5 Гц"));
        QCOMPARE(c.out.CapColumnTitle, QStringLiteral("C, пФ"));
        // No mean columns in the header.
        for (const THeaderCell& cell : c.out.Header)
            QVERIFY(cell.Column < 6);
        QVERIFY(c.out.Report.Text.contains("<tr><td><p>ВН-Бак</p></td>"));
    }

    void noNorms()
    {
        // Same checks in both tg units.
        for (bool percent : {true, false}) {
            TCase c;
            c.settings.NormIndex = 0;
            c.in.TgPercent = percent;
            c.in.Phases = {0, 1, 2};
            // These values would fail against the norms (tg 0.90 %, 250 pF and 350 pF), which
            // shows that nothing is judged.
            Fill(*c.results, {{0, {0.0090, 300, 1}}, {1, {0.0040, 250, 1}}, {2, {0.0040, 350, 1}}});
            c.build();
            for (int r = 0; r < 3; ++r) {
                QCOMPARE(c.texts(r)[4], QStringLiteral("-"));
                QCOMPARE(c.texts(r)[5], QStringLiteral("-"));
                // The mean column is still computed and printed; only its code stays 0.
                QVERIFY(c.texts(r)[7] != QStringLiteral("-"));
                QCOMPARE(c.codes(r), QList<int>(8, 0));
            }
            QCOMPARE(c.out.Conclusion, QStringLiteral("Параметры не нормированы"));
            // The report changes the heading of section 4.
            QVERIFY(c.out.Report.Text.contains("<p><b>4. Нормы не установлены</b></p>"));
            QVERIFY(!c.out.Report.Text.contains("4. Установленные нормы"));
        }
    }

    // A passport value of 0 is not given: that deviation is not judged.
    void passportNotGiven()
    {
        TCase c;
        c.in.TgPercent = false;
        c.in.Passport.Tg = {0, 0.4, 0.4};
        c.in.Passport.Cap = {300, 0, 300};
        c.in.Phases = {0, 1};
        // Phase A lacks a tg reference and phase B lacks a capacitance reference; each other
        // deviation is still judged.
        Fill(*c.results, {{0, {0.0090, 330, 1}}, {1, {0.0090, 330, 1}}});
        c.build();
        QCOMPARE(c.texts(0)[4], QStringLiteral("-"));
        QCOMPARE(c.codes(0)[4], 0);
        // (330 - 300) / 300 = +10.00 % is over 5.
        QCOMPARE(c.texts(0)[5], QStringLiteral("+10.00"));
        QCOMPARE(c.codes(0)[5], 3);
        // 0.0090 - 0.0040 = +0.00500 is over 0.001.
        QCOMPARE(c.texts(1)[4], QStringLiteral("+0.00500"));
        QCOMPARE(c.codes(1)[4], 3);
        QCOMPARE(c.texts(1)[5], QStringLiteral("-"));
        QCOMPARE(c.codes(1)[5], 0);
    }

    // Each deviation is judged as printed, with the same verdict in both tg
    // units: the code of a cell never contradicts its number.
    void printedBoundaries_data()
    {
        // Each case of judgingtest::Boundaries runs twice, once per tg unit, looked up by index in
        // the test.
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("percent");
        const QList<judgingtest::TBoundary> cases = judgingtest::Boundaries();
        for (int i = 0; i < cases.size(); ++i) {
            // "%%" in the format yields a literal % in the row name.
            QTest::addRow("%s, %%", cases[i].Name) << i << true;
            QTest::addRow("%s, fraction", cases[i].Name) << i << false;
        }
    }
    void printedBoundaries()
    {
        QFETCH(int, index);
        QFETCH(bool, percent);
        const judgingtest::TBoundary b = judgingtest::Boundaries().at(index);
        TCase c;
        c.in.TgPercent = percent;
        // The same reference and limits on all three phases, with only A listed.
        c.in.Passport.Tg = {b.RefTg, b.RefTg, b.RefTg};
        c.in.Passport.Cap = {b.RefCap, b.RefCap, b.RefCap};
        c.settings.BaseTgH = {b.LimitTg, b.LimitTg, b.LimitTg};
        c.settings.BaseCapH = {b.LimitCap, b.LimitCap, b.LimitCap};
        c.in.Phases = {0};
        Fill(*c.results, {{0, {b.Tg, b.Cap, 1}}});
        c.build();
        const QString tgText = percent ? b.TgPercent : b.TgFraction;
        QCOMPARE(c.texts(0)[2], tgText);
        QCOMPARE(c.texts(0)[4], percent ? b.DeltaPercent : b.DeltaFraction);
        // The printed tg minus the nameplate must equal the printed deviation, so a deviation cell
        // never disagrees with the tg cell beside it.
        QCOMPARE(judgingtest::PrintedTgLessNameplate(tgText, b.RefTg, percent), c.texts(0)[4]);
        QCOMPARE(c.codes(0)[4], b.TgCode);
        QCOMPARE(c.texts(0)[5], b.CapText);
        QCOMPARE(c.codes(0)[5], b.CapCode);
        // Passed holds only when both deviations are green.
        QCOMPARE(c.out.Passed, b.TgCode == 1 && b.CapCode == 1);
        QCOMPARE(c.out.Conclusion.contains(QStringLiteral("превышение tg δ")), b.TgCode == 3);
        QCOMPARE(c.out.Conclusion.contains(QStringLiteral("превышение C1")), b.CapCode == 3);
        // Every coloured cell must appear in the report with its colour markup.
        for (int column : {2, 4, 5})
            if (c.codes(0)[column] != 0)
                QVERIFY(c.out.Report.Text.contains(judgingtest::ReportCell(c.texts(0)[column], c.codes(0)[column])));
    }

    // A resistance table over ГОм and ТОм: every value printed with three
    // digits at least, one unit, and judged as printed.
    void resistanceBoundaries_data()
    {
        QTest::addColumn<int>("index");
        const QList<judgingtest::TResistanceBoundary> cases = judgingtest::ResistanceBoundaries();
        for (int i = 0; i < cases.size(); ++i)
            QTest::addRow("%s", cases[i].Name) << i;
    }
    // Builds a resistance table directly through BuildGroup3Results from one boundary case.
    void resistanceBoundaries()
    {
        QFETCH(int, index);
        const judgingtest::TResistanceBoundary b = judgingtest::ResistanceBoundaries().at(index);
        TMeasurementSettingsStruct settings;
        // Resistance mode with the norms on; RIsol and PI come from the case and DAR from
        // judgingtest::DarNorm.
        settings.TestMode = TDevice::ttR600;
        settings.NormIndex = 1;
        settings.RIsol = b.RIsol;
        settings.DAR = judgingtest::DarNorm;
        settings.PI = b.PiNorm;
        auto results = std::make_unique<TMeasurementResultsStruct>();
        // Val4[c] of channel i becomes cell i of row c; channel 0's ratio holds DAR and channel
        // 1's holds PI, the same for every row.
        for (unsigned c = 0; c < 3; ++c) {
            for (int i = 0; i < 3; ++i)
                results->Channel[i][Rec::RecResistance].Val4[c] = b.Ohms[c][size_t(i)];
            results->Channel[0][Rec::RecRatio].Val4[c] = b.DarValue;
            results->Channel[1][Rec::RecRatio].Val4[c] = b.PiValue;
        }
        TGroup3Input in;
        in.Settings = &settings;
        in.Results = results.get();
        in.Passport.Types = {QStringLiteral("ГКТ-110"), QStringLiteral("ГКТ-110"), QStringLiteral("ГКТ-110")};
        in.Phases = {0, 1, 2};
        in.HasResults = true;
        TGroup3Output out;
        BuildGroup3Results(in, out);
        // Three rows, one per Val4 index.
        QCOMPARE(out.Rows.size(), size_t(3));
        for (size_t c = 0; c < 3; ++c) {
            const TResultRow& row = out.Rows[c];
            // Cells 1 to 3 are the three resistances in the one unit the build picks for the
            // table.
            QCOMPARE(RowTexts(row).mid(1, 3), b.Texts[c]);
            QCOMPARE(RowCodes(row).mid(1, 3), b.Codes[c]);
            for (int i = 0; i < 3; ++i)
                QVERIFY(out.Report.Text.contains(judgingtest::ReportCell(b.Texts[c][i], b.Codes[c][i])));
            // Cells 4 and 5 are the DAR and PI ratios.
            QCOMPARE(RowTexts(row).mid(4, 2), b.RatioTexts);
            QCOMPARE(RowCodes(row).mid(4, 2), b.RatioCodes);
            for (int i = 0; i < 2; ++i)
                QVERIFY(out.Report.Text.contains(judgingtest::ReportCell(b.RatioTexts[i], b.RatioCodes[i])));
        }
        QCOMPARE(out.Conclusion, judgingtest::ResistanceConclusion(b, QStringLiteral("ГКТ-110")));
        // One unit for the whole table, repeated in the column heading of the report.
        QCOMPARE(out.Unit, b.Unit);
        QVERIFY(out.Report.Text.contains(QStringLiteral("опротивление, ") + b.Unit + QStringLiteral("</b></th>")));
    }

    // The rules alone, at the printed precision.
    void rulesJudgeAsPrinted()
    {
        // 4.996 shown at two decimals is 5.00.
        QCOMPARE(ShownValue(4.996, 2), 5.0);
        // -0.0004 rounds to 0 at three decimals and comes back as +0, not -0.
        QCOMPARE(ShownValue(-0.0004, 3), 0.0);
        QVERIFY(!std::signbit(ShownValue(-0.0004, 3)));
        QVERIFY(std::isnan(ShownValue(std::numeric_limits<double>::quiet_NaN(), 2)));
        // tg rounded once in %: a fraction is that number / 100.
        QCOMPARE(ShownTg(0.6995, true), 0.7);
        // A fraction is rounded as its percent: 0.004495 is 0.4495 %, rounded to 0.450 %, which
        // gives back 0.0045.
        QCOMPARE(ShownTg(0.004495, false), 0.0045);
        // A tg that rounds to 0 is there: it stays, and prints 0.000.
        QCOMPARE(ShownTg(2e-6, false), 2e-6);
        QCOMPARE(ResultValueText(ShownTg(2e-4, true), 3), QStringLiteral("0.000"));
        // 0.5 - 0.4 in % and 0.005 - 0.004 as a fraction: the same number.
        QCOMPARE(TgDeviation(0.40, 0.5, true), 0.1);
        QCOMPARE(TgDeviation(0.40, 0.005, false), 0.001);
        // 0.09999999999999998 prints 0.100, equal to the limit, so it fails.
        QVERIFY(!TgWithinLimit(0.09999999999999998, 0.1, true));
        // 0.0009999 prints 0.00100 at five decimals and fails; 0.0009949 prints 0.00099 and
        // passes.
        QVERIFY(!TgWithinLimit(0.0009999, 0.1, false));
        QVERIFY(TgWithinLimit(0.0009949, 0.1, false));
        // 4.996 prints 5.00 and fails; 4.994 prints 4.99 and passes.
        QVERIFY(!CapWithinLimit(4.996, 5.0));
        QVERIFY(CapWithinLimit(4.994, 5.0));
        // -0.996 prints -1.00, which reaches the 1 % mean limit.
        QVERIFY(!CapWithinMean(-0.996));
        // At two decimals 30.004 prints 30.00, equal and passing; 30.006 prints 30.01 and fails.
        QVERIFY(K2WithinLimit(30.004, 30.0));
        QVERIFY(!K2WithinLimit(30.006, 30.0));
        // 3000.4 MΩ prints 3.000 ГОм, equal to the norm of 3000 MΩ.
        QVERIFY(!ResistanceWithinLimit(3000.4e6, 3000, 1e9));
        // 3000.6 MΩ prints 3.001 ГОм and passes; in MΩ the 0.4 survives printing, so 3000.4 passes
        // there.
        QVERIFY(ResistanceWithinLimit(3000.6e6, 3000, 1e9));
        QVERIFY(ResistanceWithinLimit(3000.4e6, 3000, 1e6));
        // DAR 1.2996 prints 1.30: the yellow band of the threshold 1.3.
        QCOMPARE(AbsorptionBand(1.2996, 1.3, 1.6), int(AbsorptionYellow));
        // 1.5996 prints 1.60, the threshold of the top band.
        QCOMPARE(AbsorptionBand(1.5996, 1.3, 1.6), int(AbsorptionGreen));
        // 1.2949 prints 1.29, below 1.3.
        QCOMPARE(AbsorptionBand(1.2949, 1.3, 1.6), int(AbsorptionRed));
    }

    // Every printed figure rounded once, as an engineer rounds it: the
    // value's decimal digits, half away from zero at the printed decimals.
    void engineerRounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // Stored as 1.99499…, 1.000499…, 0.99499…: half-way all the same.
        QTest::newRow("1.995") << 1.995 << 2 << "2.00";
        // Negative half-way values round away from zero as well.
        QTest::newRow("-1.995") << -1.995 << 2 << "-2.00";
        QTest::newRow("1.0005") << 1.0005 << 3 << "1.001";
        QTest::newRow("0.995") << 0.995 << 2 << "1.00";
        // 0.005005 * 100 is not exactly 0.5005 in binary, yet it rounds as that decimal.
        QTest::newRow("tg 0.005005 in %") << 0.005005 * 100.0 << 3 << "0.501";
        // (290.68575 - 285) / 285 * 100 = 1.995, half-way at two decimals.
        QTest::newRow("δC of 290.68575 pF to 285 pF") << (290.68575 - 285.0) / 285.0 * 100.0 << 2 << "2.00";
        QTest::newRow("1000.5 МОм in ГОм") << 1.0005e9 / 1e9 << 3 << "1.001";
        // Half rounds away from zero, not to even: 2.5 gives 3 and -2.5 gives -3.
        QTest::newRow("2.5 to a whole") << 2.5 << 0 << "3";
        QTest::newRow("-2.5 to a whole") << -2.5 << 0 << "-3";
        // 0.125 is exact in binary and still rounds up to 0.13.
        QTest::newRow("0.125 (exact in binary)") << 0.125 << 2 << "0.13";
        // Rounding can add a digit: 9.9995 becomes 10.000.
        QTest::newRow("carried to a new digit") << 9.9995 << 3 << "10.000";
        QTest::newRow("-999.95") << -999.95 << 1 << "-1000.0";
        // Just under half-way stays down.
        QTest::newRow("1.99499") << 1.99499 << 2 << "1.99";
        QTest::newRow("1.0004999") << 1.0004999 << 3 << "1.000";
        // A zero without a sign.
        QTest::newRow("tiny negative") << -1e-7 << 3 << "0.000";
        // The value rounds to zero and prints without a minus.
        QTest::newRow("-0.0005 to 3 decimals") << -0.0004 << 3 << "0.000";
        QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
        QTest::newRow("zero") << 0.0 << 0 << "0";
        // Every magnitude.
        QTest::newRow("1e-9 at 12") << 1.2345e-9 << 12 << "0.000000001235";
        QTest::newRow("1e-9 at 3") << 1e-9 << 3 << "0.000";
        QTest::newRow("5e-4 at 3") << 5e-4 << 3 << "0.001";
        QTest::newRow("4.9999e-4 at 3") << 4.9999e-4 << 3 << "0.000";
        // Large values keep their fraction as long as the total stays within 15 significant
        // digits.
        QTest::newRow("1e6 at 1") << 1234567.85 << 1 << "1234567.9";
        QTest::newRow("1e10 at 0") << 12345678901.5 << 0 << "12345678902";
        QTest::newRow("1e15 at 3") << 1e15 << 3 << "1000000000000000.000";
        QTest::newRow("15 digits kept") << 123456789012345.0 << 0 << "123456789012345";
        QTest::newRow("-1e15") << -1.5e15 << 1 << "-1500000000000000.0";
    }
    // The text, the returned number and the sign bit are all checked against one expected string.
    void engineerRounding()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(FixedText(value, decimals), text);
        QCOMPARE(ShownValue(value, decimals), text.toDouble());
        // A negative sign bit is allowed only when the text starts with a minus.
        QVERIFY(!std::signbit(ShownValue(value, decimals)) || text.startsWith(QLatin1Char('-')));
    }

    // Half-way values of up to 12 significant digits from 1e-15 to 1e11,
    // either sign, and their neighbours half an ulp around: up, away from
    // zero; a 4 in place of the 5: down.
    void halfWayAtEveryMagnitude()
    {
        // Mantissas of one to eleven digits; 0 checks that a half of the last place rounds up to
        // one unit.
        const QList<qlonglong> kept = {0, 1, 12, 199, 1234, 99999, 31415926, 99999999999};
        for (qlonglong m : kept) {
            const int digits = int(QString::number(m).size());
            // Caps the decimals so that the rounded value has at most 15 significant digits.
            for (int decimals = 0; decimals + digits <= 15 && digits < 12; ++decimals) {
                for (double sign : {1.0, -1.0}) {
                    // Builds the value by parsing "ne-x", so it is the double nearest that decimal
                    // and carries no rounding error from a product.
                    const auto decimal = [&](qlonglong n, int exponent) {
                        return sign * QStringLiteral("%1e%2").arg(n).arg(exponent).toDouble();
                    };
                    // Example: m = 12 and decimals 1 give half = 125e-2 = 1.25, up = 13e-1 = 1.3,
                    // and the case 124e-2 = 1.24 must give down = 1.2.
                    const double half = decimal(m * 10 + 5, -(decimals + 1));
                    const double up = decimal(m + 1, -decimals);
                    const double down = m == 0 ? 0.0 : decimal(m, -decimals);
                    const QString name = QStringLiteral("%1 at %2").arg(half, 0, 'g', 17).arg(decimals);
                    QVERIFY2(ShownValue(half, decimals) == up, qPrintable(name));
                    // One ulp toward zero and one away both still round up: the rounding goes by
                    // the decimal value, not by the stored bits.
                    QVERIFY2(ShownValue(std::nextafter(half, 0.0), decimals) == up, qPrintable(name));
                    QVERIFY2(ShownValue(std::nextafter(half, sign * HUGE_VAL), decimals) == up, qPrintable(name));
                    QVERIFY2(ShownValue(decimal(m * 10 + 4, -(decimals + 1)), decimals) == down, qPrintable(name));
                    // The text must match the locale's fixed formatting of the rounded value.
                    QVERIFY2(FixedText(half, decimals) == NumberLocale.toString(up, 'f', decimals),
                             qPrintable(name + ": " + FixedText(half, decimals)));
                }
            }
        }
        // NaN and infinity pass through unchanged.
        QVERIFY(std::isnan(ShownValue(std::numeric_limits<double>::quiet_NaN(), 2)));
        QCOMPARE(ShownValue(HUGE_VAL, 2), HUGE_VAL);
    }

    // Digits counted on the decimal value, after its rounding.
    void significantDecimals_data()
    {
        // Decimals needed to show the value with the given number of significant digits; a
        // negative count means rounding left of the point.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("decimals");
        QTest::newRow("1.23") << 1.23 << 3 << 2;
        QTest::newRow("0.0123") << 0.0123 << 3 << 4;
        // (0.00308 - 0.003) / 80 is not exactly 1e-6 in binary but counts like it: 0.000001000
        // needs 9 decimals.
        QTest::newRow("1e-6 from binary arithmetic") << (0.00308 - 0.003) / 80.0 << 4 << 9;
        QTest::newRow("1e-6") << 1e-6 << 4 << 9;
        // At three digits 0.09996 becomes 0.100, whose leading digit sits one place higher, so 3
        // decimals rather than 4.
        QTest::newRow("0.09996 rounds to 0.100") << 0.09996 << 3 << 3;
        // Likewise -9.9996e-6 becomes -0.00001000 and needs 8.
        QTest::newRow("-9.9996e-6 rounds to -1.000e-5") << -9.9996e-6 << 4 << 8;
        // At three digits 1234.5 becomes 1230, which is -1 decimals.
        QTest::newRow("1234.5") << 1234.5 << 3 << -1;
        // Zero needs no decimals.
        QTest::newRow("zero") << 0.0 << 3 << 0;
    }
    void significantDecimals()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(int, decimals);
        QCOMPARE(SignificantDecimals(value, digits), decimals);
    }

    void ownDecimals()
    {
        // Decimals of the value's shortest decimal form: 2.25 has 2 and 150 has none.
        QCOMPARE(OwnDecimals(5), 0);
        QCOMPARE(OwnDecimals(150), 0);
        QCOMPARE(OwnDecimals(2.5), 1);
        QCOMPARE(OwnDecimals(2.25), 2);
        // 0.1 + 0.2 counts as 0.3 with one decimal, not as its long binary expansion.
        QCOMPARE(OwnDecimals(0.1 + 0.2), 1);
        QCOMPARE(OwnDecimals(-0.004), 3);
        QCOMPARE(OwnDecimals(0), 0);
    }

    // A δC limit that is not a whole number (an older or restored file)
    // prints in the norms table as it is judged; a whole one as before.
    void normsTablePrintsTheLimitAsJudged()
    {
        TCase c;
        c.in.TgPercent = true;
        // Limits of 2.5, 5 and 0.25 for A, B and C.
        c.settings.BaseCapH = {2.5, 5, 0.25};
        c.in.Phases = {0, 1, 2};
        Fill(*c.results, {{0, {0.0045, 307.6, 1}}, {1, {0.0045, 307.6, 1}}, {2, {0.0045, 300.6, 1}}});
        c.build();
        // (307.6 - 300) / 300 = 2.533 prints +2.53, over 2.5 and red; the same value is within 5
        // for B.
        QCOMPARE(c.texts(0)[5], QStringLiteral("+2.53"));
        QCOMPARE(c.codes(0)[5], 3);
        QCOMPARE(c.codes(1)[5], 1);
        // (300.6 - 300) / 300 = 0.20 is within 0.25.
        QCOMPARE(c.texts(2)[5], QStringLiteral("+0.20"));
        QCOMPARE(c.codes(2)[5], 1);
        // Each limit prints with its own decimals: 2.5, 5 and 0.25.
        const QString norms = c.out.Report.Table2;
        QVERIFY2(norms.contains(QStringLiteral("<td><p>A / ГКТ-110</p></td><td><p>0.100</p></td><td><p>2.5</p></td>")),
                 qPrintable(norms));
        QVERIFY(norms.contains(QStringLiteral("<td><p>B / ГКТ-110</p></td><td><p>0.100</p></td><td><p>5</p></td>")));
        QVERIFY(norms.contains(QStringLiteral("<td><p>C / ГКТ-110</p></td><td><p>0.100</p></td><td><p>0.25</p></td>")));
        // The conclusion quotes the limit with three decimals.
        QVERIFY(c.out.Conclusion.contains(QStringLiteral("превышение C1 от установленной нормы 2.500%")));
    }

    // A zero prints as a zero: a tiny negative tg and the deviations
    // from it carry no sign.
    void zeroPrintsWithoutSign()
    {
        for (bool percent : {true, false}) {
            TCase c;
            c.in.TgPercent = percent;
            // A passport tg of 0 leaves cell 4 a dash, so only the tg and mean cells can show a
            // sign.
            c.in.Passport.Tg = {0.0, 0.0, 0.0};
            c.in.Phases = {0, 1};
            // Tiny negative tgs: the mean is -1.5e-8, the deviations are ±0.5e-8, and all of them
            // round to zero.
            Fill(*c.results, {{0, {-2e-8, 300, 1}}, {1, {-1e-8, 300, 1}}});
            c.build();
            for (int r = 0; r < 2; ++r) {
                QCOMPARE(c.texts(r)[2], percent ? QStringLiteral("0.000") : QStringLiteral("0.00000"));
                QCOMPARE(c.texts(r)[6], percent ? QStringLiteral("0.000") : QStringLiteral("0.00000"));
            }
            // ResultSignedText adds a plus only for a nonzero rounded value: ±1e-9 prints 0.00,
            // and 0.005 rounds away from zero to +0.01.
            QCOMPARE(ResultSignedText(-1e-9, 2, true), QStringLiteral("0.00"));
            QCOMPARE(ResultSignedText(1e-9, 2, true), QStringLiteral("0.00"));
            QCOMPARE(ResultSignedText(0.005, 2, true), QStringLiteral("+0.01"));
        }
    }

    // A slope shows 4 significant digits, never "0,0000".
    void slopeText_data()
    {
        QTest::addColumn<double>("k");
        QTest::addColumn<QString>("text");
        // Below 1 the text carries four significant digits: 1.6129e-5 gives 0.00001613.
        QTest::newRow("fraction") << 1.6129e-5 << "0.00001613";
        QTest::newRow("fraction, falling") << -2e-5 << "-0.00002000";
        QTest::newRow("%") << 0.0016129 << "0.001613";
        // From 0.5 up the rows show four decimals: 0.5000 and 12.3457.
        QTest::newRow("large") << 0.5 << "0.5000";
        QTest::newRow("above one") << 12.34567 << "12.3457";
        // A slope of 0 counts as none and prints a dash.
        QTest::newRow("none") << 0.0 << "-";
        // Digits counted on the decimal value: 4 of them, not 5.
        QTest::newRow("1e-6 from a sweep") << (0.00308 - 0.003) / 80.0 << "0.000001000";
        // 9.99951e-6 rounds to 1.000e-5, whose higher leading digit takes one decimal away.
        QTest::newRow("rounded up to 1e-5") << 9.99951e-6 << "0.00001000";
        QTest::newRow("half-way") << 1.0005e-5 << "0.00001001";
    }
    void slopeText()
    {
        QFETCH(double, k);
        QFETCH(QString, text);
        QCOMPARE(SlopeText(k), text);
    }

    // A value printed "-" is not there and is not judged: not a tg of 0
    // (its deviations stay "-" and out of the means), not a stored
    // measurement without values (judged as zeros it claimed C1 off by
    // 100 %).
    void valuesNotThereAreNotJudged()
    {
        for (bool percent : {true, false}) {
            TCase c;
            c.in.TgPercent = percent;
            c.in.Phases = {0, 1, 2};
            // A's tg is 0 and B's capacitance is 0; both count as missing.
            Fill(*c.results, {{0, {0.0, 306, 1}}, {1, {0.0040, 0.0, 1}}, {2, {0.0046, 300, 1}}});
            c.build();
            // The missing tg prints a dash, and so do its Δtg and its mean deviation.
            QCOMPARE(c.texts(0)[2], QStringLiteral("-"));
            QCOMPARE(c.texts(0)[4], QStringLiteral("-"));
            QCOMPARE(c.codes(0)[4], 0);
            QCOMPARE(c.texts(0)[6], QStringLiteral("-"));
            // B's missing capacitance leaves both δC cells as dashes with code 0.
            QCOMPARE(c.texts(1)[5], QStringLiteral("-"));
            QCOMPARE(c.codes(1)[5], 0);
            QCOMPARE(c.texts(1)[7], QStringLiteral("-"));
            QCOMPARE(c.codes(1)[7], 0);
            // The means leave the missing values out: tg of B and C, C of A and C.
            QCOMPARE(c.texts(1)[6], percent ? QStringLiteral("-0.030") : QStringLiteral("-0.00030"));
            QCOMPARE(c.texts(2)[6], percent ? QStringLiteral("+0.030") : QStringLiteral("+0.00030"));
            QCOMPARE(c.texts(0)[7], QStringLiteral("+0.99"));
            QCOMPARE(c.codes(0)[7], 1);
            QCOMPARE(c.texts(2)[7], QStringLiteral("-0.99"));
            // C's Δtg of 0.46 - 0.40 = 0.06 is within 0.1, so the conclusion passes.
            QCOMPARE(c.out.Conclusion, Ok);

            // Nothing there at all: the conclusion of a window without results.
            TCase empty;
            // No Fill here and HasResults still true, yet every cell is a dash and nothing is
            // judged.
            empty.in.TgPercent = percent;
            empty.in.Phases = {0, 1, 2};
            empty.build();
            for (int r = 0; r < 3; ++r) {
                QCOMPARE(empty.texts(r).mid(1), QStringList(7, QStringLiteral("-")));
                QCOMPARE(empty.codes(r), QList<int>(8, 0));
            }
            // Judged is false and the conclusion is the NoResults text, even though HasResults is
            // true.
            QVERIFY(!empty.out.Judged);
            QCOMPARE(empty.out.Conclusion, NotJudgedText(TNotJudged::NoResults));
            QVERIFY(!empty.out.Report.Text.contains(QStringLiteral("превышение")));
        }
    }

    // A window without results: dashes, nothing judged.
    void withoutResults()
    {
        TCase c;
        // HasResults false, with no values filled.
        c.in.HasResults = false;
        c.in.TgPercent = true;
        c.in.Phases = {0, 1};
        c.build();
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(c.texts(r).mid(1), QStringList(7, QStringLiteral("-")));
            QCOMPARE(c.codes(r), QList<int>(8, 0));
        }
        // Passed alone does not show a judgement: here it is true while Judged is false.
        QVERIFY(c.out.Passed);
        QVERIFY(!c.out.Judged);
        QCOMPARE(c.out.Conclusion, NotJudgedText(TNotJudged::NoResults));
    }

    // The conclusion claims the norms only for values judged against the
    // passport; otherwise it says why nothing was judged.
    void conclusionNeedsAJudgedValue_data()
    {
        // kind is the TestMode; each row gives the passport, the values and the expected cells 4
        // and 5 of every row in turn.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<int>("normIndex");
        QTest::addColumn<bool>("hasResults");
        QTest::addColumn<QList<double>>("refTg");
        QTest::addColumn<QList<double>>("refCap");
        QTest::addColumn<QList<double>>("tgs");       // one per listed phase, from A
        QTest::addColumn<QList<double>>("caps");
        QTest::addColumn<QStringList>("deviations");  // cells 4 and 5, row by row
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("conclusion");

        const QList<double> ref {0.40, 0.40, 0.40};
        const QList<double> refC {300, 300, 300};
        const QList<double> none {0, 0, 0};
        const QString noReference = NotJudgedText(TNotJudged::NoReference);
        const QString noWinding = NotJudgedText(TNotJudged::NoWindingReference);
        const QString noResults = NotJudgedText(TNotJudged::NoResults);
        const QString unnormed = QStringLiteral("Параметры не нормированы");

        QTest::newRow("passport, %") << 30 << true << 1 << true << ref << refC << QList<double> {0.0045}
                                     << QList<double> {306} << QStringList {"+0.050", "+2.00"} << QList<int> {1, 1}
                                     << Ok;
        QTest::newRow("passport, fraction") << 30 << false << 1 << true << ref << refC << QList<double> {0.0045}
                                            << QList<double> {306} << QStringList {"+0.00050", "+2.00"}
                                            << QList<int> {1, 1} << Ok;
        // An all-zero passport: values that would fail print dashes, and the conclusion names the
        // missing reference.
        QTest::newRow("empty passport, %") << 30 << true << 1 << true << none << none
                                           << QList<double> {0.0090, 0.0045} << QList<double> {400, 306}
                                           << QStringList {"-", "-", "-", "-"} << QList<int> {0, 0, 0, 0}
                                           << noReference;
        QTest::newRow("empty passport, fraction") << 30 << false << 1 << true << none << none
                                                  << QList<double> {0.0090, 0.0045} << QList<double> {400, 306}
                                                  << QStringList {"-", "-", "-", "-"} << QList<int> {0, 0, 0, 0}
                                                  << noReference;
        // One value of the passport is enough.
        QTest::newRow("only tg of B given, within") << 30 << true << 1 << true << QList<double> {0, 0.40, 0}
                                                    << none << QList<double> {0.0090, 0.0045}
                                                    << QList<double> {400, 306}
                                                    << QStringList {"-", "-", "+0.050", "-"} << QList<int> {0, 0, 1, 0}
                                                    << Ok;
        // B's 0.0052 - 0.0040 = +0.00120 is over 0.001 and fails; A has no reference and stays a
        // dash.
        QTest::newRow("only tg of B given, over") << 30 << false << 1 << true << QList<double> {0, 0.40, 0}
                                                  << none << QList<double> {0.0045, 0.0052}
                                                  << QList<double> {306, 306}
                                                  << QStringList {"-", "-", "+0.00120", "-"}
                                                  << QList<int> {0, 0, 3, 0}
                                                  << "На основании анализа частотных зависимостей параметров "
                                                     "вводов:<BR><BR>По каналу \"B / ГКТ-110\" обнаружено превышение "
                                                     "tg δ от установленной нормы 0.100%<BR>";
        // HasResults false wins over a full passport.
        QTest::newRow("no results") << 30 << true << 1 << false << ref << refC << QList<double> {0.0045}
                                    << QList<double> {306} << QStringList {"-", "-"} << QList<int> {0, 0}
                                    << noResults;
        // With the norms off, the unnormed text wins even over an empty passport.
        QTest::newRow("no norms, empty passport") << 30 << true << 0 << true << none << none
                                                  << QList<double> {0.0045} << QList<double> {306}
                                                  << QStringList {"-", "-"} << QList<int> {0, 0} << unnormed;
        // No phase listed: no rows, and the NoChannels text.
        QTest::newRow("no phase listed") << 30 << true << 1 << true << ref << refC << QList<double> {}
                                         << QList<double> {} << QStringList {} << QList<int> {}
                                         << NotJudgedText(TNotJudged::NoChannels);
        // A winding of 3300 pF is not compared with a bushing's 300 pF.
        QTest::newRow("winding, %") << 47 << true << 1 << true << ref << refC << QList<double> {0.0060}
                                    << QList<double> {3300} << QStringList {"-", "-"} << QList<int> {0, 0}
                                    << noWinding;
        QTest::newRow("winding, fraction") << 47 << false << 1 << true << ref << refC << QList<double> {0.0060}
                                           << QList<double> {3300} << QStringList {"-", "-"} << QList<int> {0, 0}
                                           << noWinding;
        QTest::newRow("winding, no results") << 47 << true << 1 << false << ref << refC << QList<double> {0.0060}
                                             << QList<double> {3300} << QStringList {"-", "-"}
                                             << QList<int> {0, 0} << noResults;
        // For a winding too, norms off give the unnormed text.
        QTest::newRow("winding, no norms") << 47 << true << 0 << true << ref << refC << QList<double> {0.0060}
                                           << QList<double> {3300} << QStringList {"-", "-"} << QList<int> {0, 0}
                                           << unnormed;
    }
    void conclusionNeedsAJudgedValue()
    {
        QFETCH(int, kind);
        QFETCH(bool, percent);
        QFETCH(int, normIndex);
        QFETCH(bool, hasResults);
        QFETCH(QList<double>, refTg);
        QFETCH(QList<double>, refCap);
        QFETCH(QList<double>, tgs);
        QFETCH(QList<double>, caps);
        QFETCH(QStringList, deviations);
        QFETCH(QList<int>, codes);
        QFETCH(QString, conclusion);

        TCase c;
        c.settings.TestMode = kind;
        c.settings.NormIndex = normIndex;
        // Rows of that kind are set up as a winding, as in windings().
        if (kind == TDevice::ttFreqFixTr) {
            c.settings.Windings = -1;
            c.in.WindingCaption = QStringLiteral("ВН-Бак");
        }
        c.in.TgPercent = percent;
        c.in.HasResults = hasResults;
        // refTg and refCap always hold three entries, one per phase.
        for (int i = 0; i < 3; ++i) {
            c.in.Passport.Tg[size_t(i)] = refTg[i];
            c.in.Passport.Cap[size_t(i)] = refCap[i];
        }
        QList<QPair<unsigned, TPhase>> phases;
        for (int i = 0; i < tgs.size(); ++i) {
            c.in.Phases.push_back(unsigned(i));
            phases.append({unsigned(i), {tgs[i], caps[i], 1.0}});
        }
        Fill(*c.results, phases);
        c.build();

        QStringList shown;
        QList<int> shownCodes;
        // Cells 4 and 5 of every row are collected in row order, the layout of the expected lists.
        for (int r = 0; r < int(c.out.Rows.size()); ++r) {
            shown << c.texts(r).mid(4, 2);
            shownCodes << c.codes(r).mid(4, 2);
        }
        QCOMPARE(shown, deviations);
        QCOMPARE(shownCodes, codes);
        QCOMPARE(c.out.Conclusion, conclusion);
        // Judged holds exactly when some deviation cell is green or red.
        QCOMPARE(c.out.Judged, shownCodes.contains(1) || shownCodes.contains(3));
        // Section 5 closes the report with the conclusion.
        QVERIFY(c.out.Report.Text.endsWith("<p><b>5. Заключение</b></p><p>&nbsp;</p><p>" + conclusion + "</p>"));
        // Any conclusion other than a pass must not leak the pass sentence anywhere in the report.
        if (conclusion != Ok)
            QVERIFY(!c.out.Report.Text.contains(Ok));
    }

    // The wording of the unjudged conclusions.
    void notJudgedTexts()
    {
        // Each reason for not judging has its own fixed sentence.
        QCOMPARE(NotJudgedText(TNotJudged::NoResults), QStringLiteral("Значения не оценивались: нет результатов измерения."));
        QCOMPARE(NotJudgedText(TNotJudged::NoChannels), QStringLiteral("Значения не оценивались: не выбран ни один канал."));
        QCOMPARE(NotJudgedText(TNotJudged::NoReference),
                 QStringLiteral("Значения не оценивались: в паспорте объекта нет исходных значений tg δ и емкости."));
        QCOMPARE(NotJudgedText(TNotJudged::NoWindingReference),
                 QStringLiteral("Значения не оценивались: в паспорте объекта нет исходных значений tg δ и емкости "
                                "обмоток."));
        QCOMPARE(NotJudgedText(TNotJudged::SingleChannel),
                 QStringLiteral("Значения не оценивались: нет второго канала для сравнения коэффициентов."));
        QCOMPARE(NotJudgedText(TNotJudged::NoLineFit),
                 QStringLiteral("Значения не оценивались: нет аппроксимации зависимости tg δ от частоты."));
        // Norms switched off and failures keep their texts.
        QCOMPARE(ConclusionText(false, false, true, TNotJudged::NoResults, QString()),
                 QStringLiteral("Параметры не нормированы"));
        // With the third argument false the given text is returned; with it true, the pass
        // sentence replaces the text.
        QCOMPARE(ConclusionText(true, true, false, TNotJudged::NoResults, QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(ConclusionText(true, true, true, TNotJudged::NoResults, QStringLiteral("x")), Ok);
    }

    // The mean columns colour their cells but judge nothing for the
    // conclusion: an empty passport with a red mean cell is still unjudged.
    void meanColumnsAloneJudgeNothing()
    {
        TCase c;
        c.in.TgPercent = true;
        c.in.Passport.Tg = {0, 0, 0};
        c.in.Passport.Cap = {0, 0, 0};
        c.in.Phases = {0, 1, 2};
        // C's capacitance of 309 against the mean 303 is +1.98 % and red, while the passport is
        // empty.
        Fill(*c.results, {{0, {0.0040, 300, 1}}, {1, {0.0050, 300, 1}}, {2, {0.0075, 309, 1}}});
        c.build();
        QCOMPARE(c.texts(2)[7], QStringLiteral("+1.98"));
        QCOMPARE(c.codes(2)[7], 3);
        // Passed stays true and Judged false: the red mean cell does not count.
        QVERIFY(c.out.Passed);
        QVERIFY(!c.out.Judged);
        QCOMPARE(c.out.Conclusion,
                 QStringLiteral("Значения не оценивались: в паспорте объекта нет исходных значений tg δ и емкости."));
    }

    // A new run blanks the values: everything reads 0.
    void clearing()
    {
        TCase c;
        c.in.TgPercent = true;
        // With Clearing set, current, tg and capacitance print dashes although values are filled.
        c.in.Clearing = true;
        c.in.Phases = {0};
        Fill(*c.results, {{0, {0.0090, 330, 1}}});
        c.build();
        QCOMPARE(c.texts(0)[1], QStringLiteral("-"));
        QCOMPARE(c.texts(0)[2], QStringLiteral("-"));
        QCOMPARE(c.texts(0)[3], QStringLiteral("-"));
    }

    void reduction()
    {
        TCase c;
        c.in.TgPercent = true;
        // Reduce replaces the measured tg before printing and judging, and its result is already
        // in the shown unit: 0.0090 gives 0.45, printed 0.450, and 0.450 - 0.400 = +0.050.
        c.in.Reduce = [](double tg) { return tg * 100.0 * 0.5; };
        c.in.Phases = {0};
        Fill(*c.results, {{0, {0.0090, 300, 1}}});
        c.build();
        QCOMPARE(c.texts(0)[2], QStringLiteral("0.450"));
        QCOMPARE(c.texts(0)[4], QStringLiteral("+0.050"));
    }

    void localeDecimalSign()
    {
        // Changes the global locale; init resets it before the next test.
        NumberLocale = QLocale(QLocale::Russian, QLocale::Russia);
        TCase c;
        c.in.TgPercent = true;
        c.in.Phases = {0};
        Fill(*c.results, {{0, {0.0045, 306, 1}}});
        c.build();
        // The decimal comma reaches both the cells and the frequency text.
        QCOMPARE(c.texts(0)[4], QStringLiteral("+0,050"));
        QCOMPARE(c.out.FrequencyText, QStringLiteral("50,0 ± 0,5 Гц"));
    }

    // The report part: conditions rows, sections 2 to 5, coloured cells,
    // operator text escaped.
    void reportPart()
    {
        TCase c;
        c.in.TgPercent = true;
        // An operator comment with a %2, a tag and an ampersand: the report must escape the last
        // two and keep %2 as it is.
        c.in.Comment = QStringLiteral("%2 <b>ввод & бак");
        c.in.Passport.Types = {QStringLiteral("<i>T&1"), QString("x"), QString("y")};
        c.in.Phases = {0};
        Fill(*c.results, {{0, {0.0052, 306, 1}}});
        // The build leaves the program-wide buffers alone.
        ReportText = QStringLiteral("before");
        ReportTable.clear();
        ReportTable2.clear();
        c.build();
        QCOMPARE(ReportText, QStringLiteral("before"));
        QVERIFY(ReportTable.isEmpty() && ReportTable2.isEmpty());
        // The report part opens with the frequency and comment rows, then closes the conditions
        // table and starts section 2.
        QVERIFY(c.out.Report.Text.startsWith(
            "<tr><td class=\"no-border-td\">Частота испытательного напряжения:</td><td class=\"no-border-td\">50.0 ± 0.5 Гц</td></tr>"
            "<tr><td class=\"no-border-td\">Примечание к измерению:</td><td class=\"no-border-td\">%2 &lt;b&gt;ввод &amp; бак</td></tr>"
            "</table><p>&nbsp;</p><p><b>2. Схема измерений</b></p><p align=\"center\"><img src=\"scheme.png\"/></p>"));
        QVERIFY(c.out.Report.Text.contains("<p>&nbsp;</p><p><b>3. Результаты проведения измерений</b></p><p>&nbsp;</p>"
                                    "<table border=\"1\" width=\"100%\"><tbody>"
                                    "<tr><th colspan=1><b>Фаза / Ввод</b></th><th colspan=1><b>I, мкА</b></th>"
                                    "<th colspan=2><b>Расчетные<br>значения</b></th>"
                                    "<th colspan=4><b>Отклонения параметров вводов</b></th></tr>"));
        // The red cell carries " !" after its number; the green one has only its colour.
        QVERIFY(c.out.Report.Text.contains("<tr><td><p>A / &lt;i&gt;T&amp;1</p></td><td><p>1.000</p></td><td><p>0.520</p></td>"
                                    "<td><p>306.0</p></td><td><p style=\"color: red;\">+0.120 !</p></td>"
                                    "<td><p style=\"color: green;\">+2.00</p></td><td><p>-</p></td><td><p>-</p></td></tr>"
                                    "</tbody></table><p>&nbsp;</p>"));
        QVERIFY(c.out.Report.Text.contains("<p><b>4. Установленные нормы</b></p>"));
        QVERIFY(c.out.Report.Text.contains("По каналу \"A / &lt;i&gt;T&amp;1\" обнаружено превышение tg δ"));
        // No raw tag survives anywhere in the report.
        QVERIFY(!c.out.Report.Text.contains("<i>"));
        QVERIFY(c.out.Report.Text.endsWith("<p>&nbsp;</p><p><b>5. Заключение</b></p><p>&nbsp;</p><p>На основании анализа "
                                    "частотных зависимостей параметров вводов:<BR><BR>По каналу \"A / &lt;i&gt;T&amp;1\" "
                                    "обнаружено превышение tg δ от установленной нормы 0.100%<BR></p>"));
        // The screen keeps the plain text.
        QCOMPARE(c.out.Rows[0].Cells[0].Text, QStringLiteral("A / <i>T&1"));
    }

    void screenHeader()
    {
        TCase c;
        c.in.TgPercent = false;
        c.in.Phases = {0};
        c.build();
        // Fraction mode with one phase: the full bushing header of eight columns at width 80.
        QCOMPARE(c.out.ColumnCount, 8);
        QCOMPARE(c.out.SectionWidth, 80);
        QStringList cells;
        for (const THeaderCell& h : c.out.Header)
            cells << QStringLiteral("%1,%2 %3x%4 %5").arg(h.Row).arg(h.Column).arg(h.RowSpan).arg(h.ColumnSpan).arg(h.Text);
        // Each cell reads "row,column rowspan x colspan text": three header rows, with the
        // deviation group split into a norm half and a mean half.
        QCOMPARE(cells, (QStringList {"0,0 3x1 Фаза / Ввод", "0,1 3x1 I, мкА", "0,2 2x2 Расчетные\nзначения",
                                      "2,2 1x1 tg δ", "2,3 1x1 C1, пФ", "0,4 1x4 Отклонения параметров вводов",
                                      "1,4 1x2 От установленной\nнормы", "2,4 1x1 Δtg δ", "2,5 1x1 δC1, %",
                                      "1,6 1x2 От среднего\nзначения", "2,6 1x1 Δtg δ", "2,7 1x1 δC1, %"}));
        // Code 1 colours dark green, 3 colours red, and 0 gives an invalid colour, meaning no
        // colour at all.
        QCOMPARE(ResultCellColor(1), QColor(Qt::darkGreen));
        QCOMPARE(ResultCellColor(3), QColor(Qt::red));
        QVERIFY(!ResultCellColor(0).isValid());
    }
};

// Creates the application object and runs every slot; the moc include below supplies the Q_OBJECT
// code for a class defined in a .cpp file.
QTEST_MAIN(tst_Judging)
#include "tst_judging.moc"
