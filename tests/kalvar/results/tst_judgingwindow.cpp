/*
 * Checks that the measurement window's table, cell codes, colours, gauges and HTML report agree on
 * how results are judged. The cases are a test without references, hand-worked tg and capacitance
 * boundaries in both tg units, insulation-resistance tables, and a measurement saved before any
 * run and then reopened. Each test builds a TResultWinRig, writes values into the window's
 * Results, Object or Settings, calls BuildReport, and reads back ResultModel, CellCodes and the
 * shared ReportText. Conclusion cuts the conclusion paragraph out of ReportText by its heading.
 * init fixes the number locale before each test so printed numbers compare as text.
 */
#include "ResultWinRig.h"

#include "Judging.h"
#include "JudgingBoundaries.h"
#include "ObjectLevel.h"
#include "ReportText.h"
#include "results/ProgressWidget.h"
#include "results/ResultWin_Measurement.h"
#include "GridTable/GridTableView.h"

#include <QStandardItemModel>
#include <QtTest>

namespace {

using Rec = TMeasurementResultsStruct;

const QString Ok = QStringLiteral("Полученные значения не превышают установленных норм.");

// The paragraph after the conclusion heading of the last report built.
QString Conclusion(const QString& heading)
{
    // This is the exact markup between the heading and the conclusion paragraph.
    const QString start = QStringLiteral("<p><b>") + heading + QStringLiteral("</b></p><p>&nbsp;</p><p>");
    const int at = ReportText.lastIndexOf(start);
    // The marker never equals a real conclusion, so a missing heading makes the comparison fail
    // visibly.
    if (at < 0)
        return QStringLiteral("<no conclusion>");
    const int from = at + start.size();
    // The paragraph runs to the next "</p>". If there is none, the negative length makes mid
    // return the rest of the text.
    return ReportText.mid(from, ReportText.indexOf(QStringLiteral("</p>"), from) - from);
}

} // namespace

// Judging as the measurement window shows and reports it.
class tst_JudgingWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        NumberLocale = QLocale::c();
        NumberLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    }

    // The window: a bushing test on a passport without nameplate values and
    // a winding test on a passport with bushing values. Screen, codes and
    // report agree: nothing judged, nothing claimed.
    void windowWithoutReference_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("emptyPassport");
        QTest::addColumn<QString>("conclusion");
        // ttFreqFix with both passport arrays zeroed gives NoReference. ttFreqFixTr keeps the
        // rig's bushing values but has no winding reference, giving NoWindingReference.
        QTest::newRow("bushings, empty passport") << int(TDevice::ttFreqFix) << true
                                                  << NotJudgedText(TNotJudged::NoReference);
        QTest::newRow("windings") << int(TDevice::ttFreqFixTr) << false
                                  << NotJudgedText(TNotJudged::NoWindingReference);
    }
    void windowWithoutReference()
    {
        QFETCH(int, kind);
        QFETCH(bool, emptyPassport);
        QFETCH(QString, conclusion);
        resulttest::TResultWinRig rig(kind);
        rig.open();
        TResultWin_Measurement* w = rig.window;
        QVERIFY(w->Object);
        if (emptyPassport) {
            // Only the object in memory is changed, and only for the window built next.
            w->Object->BaseTgH = {0, 0, 0};
            w->Object->BaseCapH = {0, 0, 0};
        }
        for (unsigned c = 0; c < 3; ++c) {
            w->Results.Channel[c][Rec::RecTg].Val = 0.0060;
            w->Results.Channel[c][Rec::RecCapacitance].Val = 3300 + c;
            w->Results.Channel[c][Rec::RecCurrent].Val = 10;
        }
        w->HasResults = true;
        w->BuildReport();

        QCOMPARE(w->ResultModel->rowCount(), 3);
        for (int r = 0; r < 3; ++r) {
            for (int column : {4, 5}) {
                QCOMPARE(rig.cell(r, column), QStringLiteral("-"));
                // The default of -1 makes a missing code fail the comparison instead of passing as
                // 0.
                QCOMPARE(w->CellCodes.value(r).value(column, -1), 0);
                QVERIFY(w->ResultModel->item(r, column)->foreground().color() != QColor(Qt::red));
            }
        }
        QVERIFY(ReportText.contains("<p><b>5. Заключение</b></p><p>&nbsp;</p><p>" + conclusion + "</p>"));
        QVERIFY(!ReportText.contains(Ok));
        QVERIFY(!ReportText.contains(QStringLiteral("обнаружено превышение"), Qt::CaseInsensitive));
        // The limits of the test stay in the report.
        QVERIFY(ReportText.contains(QStringLiteral("4. Установленные нормы")));
        // The limits 0.1 and 5 from the rig's default BaseTgH and BaseCapH are still printed.
        QVERIFY(ReportText.contains(QStringLiteral("<td><p>0.100</p></td><td><p>5</p></td>")));
    }

    // The hand-worked boundaries on the screen and in the report, with tg
    // in % and as a fraction: the colour of a cell follows its number.
    void printedBoundaries()
    {
        resulttest::TResultWinRig rig;
        rig.open();
        TResultWin_Measurement* w = rig.window;
        QVERIFY(w->Object);
        // Each boundary is run twice on the same window, once with tg in % and once as a fraction.
        for (const judgingtest::TBoundary& b : judgingtest::Boundaries()) {
            for (bool percent : {true, false}) {
                const QString name = QStringLiteral("%1, %2").arg(QString::fromUtf8(b.Name),
                                                                  percent ? "%" : "fraction");
                // This is global state: the next BuildReport prints tg in the unit set here.
                UserSettings.ShowTgPercent = percent;
                // Object holds the nameplate reference and Settings the limits. Both are set on
                // every pass so values from an earlier boundary do not carry over.
                w->Object->BaseTgH = {b.RefTg, b.RefTg, b.RefTg};
                w->Object->BaseCapH = {b.RefCap, b.RefCap, b.RefCap};
                w->Settings.BaseTgH = {b.LimitTg, b.LimitTg, b.LimitTg};
                w->Settings.BaseCapH = {b.LimitCap, b.LimitCap, b.LimitCap};
                for (unsigned c = 0; c < 3; ++c) {
                    w->Results.Channel[c][Rec::RecTg].Val = b.Tg;
                    w->Results.Channel[c][Rec::RecCapacitance].Val = b.Cap;
                    w->Results.Channel[c][Rec::RecCurrent].Val = 10;
                }
                w->HasResults = true;
                w->BuildReport();
                const QString tgText = percent ? b.TgPercent : b.TgFraction;
                const QString deltaText = percent ? b.DeltaPercent : b.DeltaFraction;
                QVERIFY2(rig.cell(0, 2) == tgText, qPrintable(name + ": " + rig.cell(0, 2)));
                // Column 4 must equal the difference worked out from the printed tg, so it is
                // judged as printed, not from the raw value.
                QVERIFY2(judgingtest::PrintedTgLessNameplate(rig.cell(0, 2), b.RefTg, percent) == rig.cell(0, 4),
                         qPrintable(name + ": " + rig.cell(0, 4)));
                QVERIFY2(ReportText.contains(QStringLiteral("<td><p>%1</p></td>").arg(tgText)), qPrintable(name));
                // Column 4 (tg difference) and column 5 (capacitance) are each checked for text,
                // code, colour from ResultCellColor, and the matching report cell.
                const struct { int column; QString text; int code; } cells[] = {{4, deltaText, b.TgCode},
                                                                               {5, b.CapText, b.CapCode}};
                for (const auto& cell : cells) {
                    QVERIFY2(rig.cell(0, cell.column) == cell.text, qPrintable(name + ": " + rig.cell(0, cell.column)));
                    QVERIFY2(w->CellCodes.value(0).value(cell.column) == cell.code, qPrintable(name));
                    QVERIFY2(w->ResultModel->item(0, cell.column)->foreground().color()
                                 == ResultCellColor(cell.code),
                             qPrintable(name));
                    QVERIFY2(ReportText.contains(judgingtest::ReportCell(cell.text, cell.code)), qPrintable(name));
                }
                // The conclusion is Ok exactly when both cells pass.
                const bool passed = b.TgCode == ReportPass && b.CapCode == ReportPass;
                QVERIFY2((Conclusion(QStringLiteral("5. Заключение")) == Ok) == passed, qPrintable(name));
            }
        }
    }

    // The resistance tables over ГОм and ТОм on the screen and in the
    // report: three digits at least, one unit, judged as printed.
    void resistanceBoundaries()
    {
        QJsonObject settings = resulttest::TResultWinRig::DefaultSettings(TDevice::ttR600);
        QJsonObject param = settings.value("PARAM").toObject();
        // The DAR norm pair is added to the default R600 settings.
        param.insert("DAR", QJsonArray {judgingtest::DarNorm[0], judgingtest::DarNorm[1]});
        settings.insert("PARAM", param);
        resulttest::TResultWinRig rig(TDevice::ttR600, settings);
        rig.open();
        TResultWin_Measurement* w = rig.window;
        for (const judgingtest::TResistanceBoundary& b : judgingtest::ResistanceBoundaries()) {
            const QString name = QString::fromUtf8(b.Name);
            w->Settings.RIsol = b.RIsol;
            w->Settings.PI = b.PiNorm;
            for (unsigned c = 0; c < 3; ++c) {
                for (int i = 0; i < 3; ++i)
                    w->Results.Channel[i][Rec::RecResistance].Val4[c] = b.Ohms[c][size_t(i)];
                // DAR is stored in channel 0's ratio and PI in channel 1's, with the same value
                // for each row.
                w->Results.Channel[0][Rec::RecRatio].Val4[c] = b.DarValue;
                w->Results.Channel[1][Rec::RecRatio].Val4[c] = b.PiValue;
            }
            w->HasResults = true;
            w->BuildReport();
            QCOMPARE(w->ResultModel->rowCount(), 3);
            for (int r = 0; r < 3; ++r) {
                for (int i = 0; i < 3; ++i) {
                    const QString text = b.Texts[size_t(r)][i];
                    const int code = b.Codes[size_t(r)][i];
                    QVERIFY2(rig.cell(r, i + 1) == text, qPrintable(name + ": " + rig.cell(r, i + 1)));
                    QVERIFY2(w->CellCodes.value(r).value(i + 1) == code, qPrintable(name));
                    QVERIFY2(w->ResultModel->item(r, i + 1)->foreground().color() == ResultCellColor(code),
                             qPrintable(name));
                    QVERIFY2(ReportText.contains(judgingtest::ReportCell(text, code)), qPrintable(name));
                }
                // DAR and PI: gauges with the cell's text and band.
                for (int i = 0; i < 2; ++i) {
                    // Columns 4 and 5 hold a widget with a ProgressWidget gauge instead of plain
                    // text.
                    QWidget* holder = w->ResultTable->indexWidget(w->ResultModel->index(r, 4 + i));
                    auto* gauge = holder ? holder->findChild<ProgressWidget*>() : nullptr;
                    QVERIFY2(gauge, qPrintable(name));
                    QVERIFY2(gauge->text() == b.RatioTexts[i], qPrintable(name + ": " + gauge->text()));
                    // The band worked out from the gauge's own value and thresholds must equal the
                    // cell code, so the gauge and the table agree.
                    QVERIFY2(AbsorptionReportCode(gauge->value(), gauge->redThreshold(), gauge->yellowThreshold())
                                 == b.RatioCodes[i],
                             qPrintable(name));
                    QVERIFY2(w->CellCodes.value(r).value(4 + i) == b.RatioCodes[i], qPrintable(name));
                    QVERIFY2(ReportText.contains(judgingtest::ReportCell(b.RatioTexts[i], b.RatioCodes[i])),
                             qPrintable(name));
                }
            }
            // The rig's passport gives every input the brand "ГКТ-III-45", which the expected
            // conclusion uses.
            QVERIFY2(Conclusion(QStringLiteral("6. Заключение"))
                         == judgingtest::ResistanceConclusion(b, QStringLiteral("ГКТ-III-45")),
                     qPrintable(name + ": " + Conclusion(QStringLiteral("6. Заключение"))));
            // ResistanceUnit is a static shared by all windows. It is set by the last BuildReport.
            QVERIFY2(TResultWin_Measurement::ResistanceUnit == b.Unit, qPrintable(name));
            // Leaving out the first letter matches the header whatever the case of that letter.
            QVERIFY2(ReportText.contains(QStringLiteral("опротивление, ") + b.Unit + QStringLiteral("</b></th>")),
                     qPrintable(name));
        }
    }

    // A measurement saved before any run and opened again: the same
    // conclusion as the window that saved it, nothing judged as zeros.
    void savedBeforeRunReopened_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<int>("columns");
        // The last column is the number of codes per row: 8 for bushings, 6 for R600.
        QTest::newRow("bushings") << int(TDevice::ttFreqFix) << "5. Заключение" << 8;
        QTest::newRow("R600") << int(TDevice::ttR600) << "6. Заключение" << 6;
    }
    void savedBeforeRunReopened()
    {
        QFETCH(int, kind);
        QFETCH(QString, heading);
        QFETCH(int, columns);
        resulttest::TResultWinRig rig(kind);
        rig.open();
        // Ok is enabled before any run has been made.
        QVERIFY(rig.enabled(TTemplateWin::BTN_OK));
        rig.window->BuildReport();
        const QString saving = Conclusion(heading);
        QCOMPARE(saving, NotJudgedText(TNotJudged::NoResults));

        const int before = rig.test->ChildCount();
        {
            resulttest::TConditionsScript script({resulttest::TConditionsScript::Accept()});
            // Pressing Ok opens the conditions panel modally. The single Accept step presses its
            // Ok without changing anything.
            rig.frame->toolButton_Ok->click();
            QCOMPARE(script.shows, 1);
        }
        QCOMPARE(rig.test->ChildCount(), before + 1);
        // The new measurement is appended, so it is the child at the old count.
        auto* stored = dynamic_cast<TMeasurementLevel*>(rig.test->ChildAt(before));
        QVERIFY(stored);

        // open() replaces the frame, so the saving window is destroyed before the archive one is
        // built.
        rig.open(stored);
        TResultWin_Measurement* w = rig.window;
        QVERIFY(w->IsArchive);
        w->BuildReport();
        QCOMPARE(Conclusion(heading), saving);
        QVERIFY(!ReportText.contains(QStringLiteral("превышение")));
        QVERIFY(!ReportText.contains(QStringLiteral("Снижение")));
        QCOMPARE(w->ResultModel->rowCount(), 3);
        for (int r = 0; r < 3; ++r) {
            // Every row has exactly `columns` codes, all 0. Stored zeros are not judged.
            QCOMPARE(w->CellCodes.value(r), QList<int>(columns, 0));
            for (int column = 1; column < columns; ++column) {
                QCOMPARE(rig.cell(r, column), QStringLiteral("-"));
                // No gauge or other index widget is created for a measurement without results.
                QVERIFY(w->ResultTable->indexWidget(w->ResultModel->index(r, column)) == nullptr);
            }
        }
    }

};

// Generates main, which runs every private slot, with init before each one.
QTEST_MAIN(tst_JudgingWindow)
#include "tst_judgingwindow.moc"
