// The full report ("Полные данные") of a measurement whose detail table has
// no rows: the table is left out with its heading, and the rest reads as in
// the short report, its conclusion in one piece. Written as PDF through the
// report window and read back by poppler.

#include "../results/ResultWinRig.h"

#include "PdfLayout.h"
#include "Settings.h"
#include "reports/ReportWin.h"

#include <QTemporaryDir>

using namespace resulttest;

namespace {

// Reads the page count from pdfinfo's "Pages:" line, skipping the six characters of the label. It
// gives -1 when no such line is printed, as when pdfinfo cannot read the file.
int PageCount(const QString& pdf)
{
    const QString info = ReaderOutput(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QJsonObject KindSettings(int testMode, double startFreq)
{
    // ttFreq stores 10000 as the test voltage, every other mode 2500. The sweep runs from
    // startFreq to 100 in steps of 20: a start of 20 plans 20, 40, 60, 80, 100, and a start of 60
    // plans only 60, 80, 100.
    QJsonObject meas {{"TestMode", testMode}, {"TestV", testMode == TDevice::ttFreq ? 10000 : 2500}};
    meas.insert("StartFreq", startFreq);
    meas.insert("StopFreq", 100.0);
    meas.insert("StepFreq", 20.0);
    return QJsonObject {
        {"MEAS", meas},
        {"PARAM", QJsonObject {{"NormIndex", 1}, {"Phase", QJsonArray {true, true, true}}, {"IsMain", true},
                               {"DK2", 30.0}, {"RIsol", 1000.0}, {"DAR", QJsonArray {1.3, 1.6}},
                               {"PI", QJsonArray {1.0, 2.0}}}}};
}

// Resistances and ratios of every channel, without time samples.
TMeasurementResultsStruct ResistanceWithoutSamples()
{
    // Sets the resistances of the first two channel rows and the ratio of the first, in each of
    // the three columns. The time samples are left empty, so the detail table has no rows.
    TMeasurementResultsStruct results;
    results.METHODID = TDevice::ttR60;
    for (std::size_t c = 0; c < 3; ++c) {
        results.Channel[0][TMeasurementResultsStruct::RecResistance].Val4[c] = 4.0e9;
        results.Channel[1][TMeasurementResultsStruct::RecResistance].Val4[c] = 6.0e9;
        results.Channel[0][TMeasurementResultsStruct::RecRatio].Val4[c] = 1.5;
    }
    return results;
}

// Single values at the main frequency, no point of the sweep measured.
TMeasurementResultsStruct SweepWithoutPoints()
{
    // Sets single RecTg and RecCapacitance values in each of the three channels and no sweep
    // point.
    TMeasurementResultsStruct results;
    results.METHODID = TDevice::ttFreq;
    for (std::size_t c = 0; c < 3; ++c) {
        results.Channel[c][TMeasurementResultsStruct::RecTg].Val = 0.004;
        results.Channel[c][TMeasurementResultsStruct::RecCapacitance].Val = 312.0;
    }
    return results;
}

} // namespace

class tst_FullReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char* tool : {"pdfinfo", "pdftotext"}) {
            if (!HasReader(QString::fromLatin1(tool)))
                QFAIL(qPrintable(QStringLiteral("%1 is missing: run scripts/deps").arg(tool)));
        }
    }
    // ReportFull is shared, so putting it back after each row keeps a failed row from leaving the
    // full form on for the next one.
    void cleanup() { UserSettings.ReportFull = false; }

    void emptyDetailTableIsLeftOut_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<double>("startFreq");
        QTest::addColumn<int>("results"); // 0 saved before a run, 1 resistance, 2 sweep
        QTest::newRow("resistance without time samples") << int(TDevice::ttR60) << 20.0 << 1;
        QTest::newRow("resistance saved before a run") << int(TDevice::ttR60) << 20.0 << 0;
        QTest::newRow("sweep saved before a run") << int(TDevice::ttFreq) << 20.0 << 0;
        // Planned points above 50 Hz only: no point made from the single values.
        QTest::newRow("sweep without measured points") << int(TDevice::ttFreq) << 60.0 << 2;
    }
    void emptyDetailTableIsLeftOut()
    {
        QFETCH(int, testMode);
        QFETCH(double, startFreq);
        QFETCH(int, results);
        TResultWinRig rig(testMode, KindSettings(testMode, startFreq));
        QVERIFY(rig.test);
        rig.open();
        // Row 0 saves the measurement before any run. It drops the frame, reloads the test's
        // children from storage and opens the one saved child, so the report comes from stored
        // data of a measurement that never ran.
        if (results == 0) {
            {
                TConditionsScript save({TConditionsScript::Accept({"18", "24", "20"})});
                rig.frame->toolButton_Ok->click();
                QVERIFY(save.done());
            }
            // The frame is dropped before the children are cleared. The reload must then give back
            // exactly one child.
            rig.frame.reset();
            rig.test->ClearChildren();
            rig.test->EnsureLoaded();
            QCOMPARE(rig.test->ChildCount(), 1);
            rig.open(dynamic_cast<TMeasurementLevel*>(rig.test->ChildAt(0)));
        } else {
            TMeasurementResultsStruct values = results == 1 ? ResistanceWithoutSamples() : SweepWithoutPoints();
            // The other rows skip the run. The window is marked finished and handed the values as
            // the link's results signal would hand them.
            rig.window->IsFinished = true;
            emit rig.link.link->onGetMeasurementResultsStruct(&values);
        }

        QTemporaryDir dir;
        // Index 0 holds the short form and index 1 the full one, indexed by the bool of the loop.
        QString html[2];
        QString text[2];
        int pages[2] {};
        for (const bool full : {false, true}) {
            UserSettings.ReportFull = full;
            const QString pdf = dir.filePath(full ? "full.pdf" : "short.pdf");
            bool written = false;
            TMessageBoxWatcher watcher;
            watcher.addStep(QStringLiteral("report"), FrameShows<TReportWin>, [&](QWidget* w) {
                auto* frame = static_cast<TTemplateWin*>(w);
                TReportWin* report = frame->findChild<TReportWin*>();
                html[full] = report->Html();
                written = report->WriteReport(pdf);
                frame->toolButton_Cancel->click();
            });
            rig.frame->toolButton_Report->click();
            QVERIFY(watcher.stepsDone());
            QVERIFY(written);
            text[full] = ReaderOutput(QStringLiteral("pdftotext"), {"-enc", "UTF-8", pdf, "-"}).simplified();
            pages[full] = PageCount(pdf);
        }

        // With the detail table left out, the full HTML has neither detail heading and equals the
        // short HTML. Both PDFs must then have the same page count.
        QVERIFY(!html[1].contains(QStringLiteral("Табличные данные")));
        QVERIFY(!html[1].contains(QStringLiteral("Сводная таблица измеренных")));
        QCOMPARE(html[1], html[0]);
        QVERIFY(pages[0] > 0);
        QCOMPARE(pages[1], pages[0]);
        // The conclusion reads in one piece, as in the short report.
        const qsizetype conclusion = text[1].lastIndexOf(QStringLiteral("Заключение"));
        QVERIFY2(conclusion >= 0, qPrintable(text[1].right(600)));
        QCOMPARE(text[1].mid(conclusion), text[0].mid(text[0].lastIndexOf(QStringLiteral("Заключение"))));
        QVERIFY(text[1].mid(conclusion).size() > QStringLiteral("Заключение").size());
    }
};

QTEST_MAIN(tst_FullReport)
#include "tst_fullreport.moc"
