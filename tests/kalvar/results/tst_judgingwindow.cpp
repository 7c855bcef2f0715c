#include "ResultWinRig.h"

#include "Judging.h"
#include "ObjectLevel.h"
#include "ReportText.h"
#include "results/ResultWin_Measurement.h"

#include <QStandardItemModel>
#include <QtTest>

namespace {

using Rec = TMeasurementResultsStruct;

const QString Ok = QStringLiteral("Полученные значения не превышают установленных норм.");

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
                QCOMPARE(w->CellCodes.value(r).value(column, -1), 0);
                QVERIFY(w->ResultModel->item(r, column)->foreground().color() != QColor(Qt::red));
            }
        }
        QVERIFY(ReportText.contains("<p><b>5. Заключение</b></p><p>&nbsp;</p><p>" + conclusion + "</p>"));
        QVERIFY(!ReportText.contains(Ok));
        QVERIFY(!ReportText.contains(QStringLiteral("обнаружено превышение"), Qt::CaseInsensitive));
        // The limits of the test stay in the report.
        QVERIFY(ReportText.contains(QStringLiteral("4. Установленные нормы")));
        QVERIFY(ReportText.contains(QStringLiteral("<td><p>0.100</p></td><td><p>5</p></td>")));
    }

};

QTEST_MAIN(tst_JudgingWindow)
#include "tst_judgingwindow.moc"
