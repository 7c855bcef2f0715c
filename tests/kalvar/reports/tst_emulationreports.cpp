// Every test kind on the built-in emulation of the board: a whole run, the
// save, and the report written as PDF and ODT through the report window,
// read back by independent readers.

#include "../results/ResultWinRig.h"
#include "PdfLayout.h"

#include "ResultVocabulary.h"
#include "Settings.h"
#include "reports/ReportWin.h"
#include "results/ResultWinFree.h"

#include <QDir>
#include <QTemporaryDir>

using namespace resulttest;

namespace {

// Gives the three flags stored under "Phase". A kind tied to one phase sets only that flag, and
// the four ...Tr kinds set only the first flag. Every other kind, ttFree included, sets all three.
QJsonArray Phases(int testMode)
{
    switch (testMode) {
    case TDevice::ttFreqFixA:
    case TDevice::ttFreqA:
        return {true, false, false};
    case TDevice::ttFreqFixB:
    case TDevice::ttFreqB:
        return {false, true, false};
    case TDevice::ttFreqFixC:
    case TDevice::ttFreqC:
        return {false, false, true};
    case TDevice::ttFreqFixTr:
    case TDevice::ttFreqTr:
    case TDevice::ttR60Tr:
    case TDevice::ttR600Tr:
        return {true, false, false};
    default:
        return {true, true, true};
    }
}

// What the setup panels store for a kind: the board's kind for the winding
// and free tests, a sweep range, resistance norms.
QJsonObject KindSettings(int testMode, int boardKind)
{
    // A free test takes its group from the board's kind, so the voltage and sweep it stores are
    // those of the kind it runs; any other test uses its own mode.
    const int group = MethodGroup(testMode == TDevice::ttFree ? boardKind : testMode);
    const bool winding = TDevice::IsWindingTest(testMode);
    // Group 3 stores 2500 as the test voltage, every other group 10000.
    QJsonObject meas {{"TestMode", testMode}, {"TestV", group == 3 ? 2500 : 10000}};
    // Group 2 gets a planned sweep from 20 to 100 in steps of 10, nine values 20, 30, ... 100. The
    // other groups store only a start of 50 and a step of 0.5, with no stop.
    if (group == 2) {
        meas.insert("StartFreq", 20.0);
        meas.insert("StopFreq", 100.0);
        meas.insert("StepFreq", 10.0);
    } else {
        meas.insert("StartFreq", 50.0);
        meas.insert("StepFreq", 0.5);
    }
    // The norms and base values are the same for every kind. Only the phase flags and the board's
    // kind differ, and winding tests get Windings -1 and Scheme 19 where the others get 0 and 0.
    QJsonObject param {{"NormIndex", 1},
                       {"Phase", Phases(testMode)},
                       {"TestModeFree", boardKind},
                       {"Windings", winding ? -1 : 0},
                       {"Scheme", winding ? 19 : 0},
                       {"IsMain", true},
                       {"BaseTgH", QJsonArray {0.1, 0.1, 0.1}},
                       {"BaseCapH", QJsonArray {5.0, 5.0, 5.0}},
                       {"DK2", 30.0},
                       {"RIsol", 1000.0},
                       {"DAR", QJsonArray {1.3, 1.6}},
                       {"PI", QJsonArray {1.0, 2.0}}};
    // The rig gets both sections together: the measuring settings under "MEAS" and the judging
    // parameters under "PARAM".
    return QJsonObject {{"MEAS", meas}, {"PARAM", param}};
}

} // namespace

class tst_EmulationReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Checking the readers once here fails the whole run at its start, instead of failing
        // every row after its run and save.
        for (const char* tool : {"pdfinfo", "pdftotext", "odt2txt"}) {
            if (!HasReader(QString::fromLatin1(tool)))
                QFAIL(qPrintable(QStringLiteral("%1 is missing: run scripts/deps").arg(tool)));
        }
    }

    void everyKindRunsSavesAndWritesItsReport_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("boardKind");
        // tests/CMakeLists.txt runs these rows in groups by their names: a new
        // row goes into one of its groups there too.
        const QList<QPair<int, int>> kinds {{30, 0}, {31, 0}, {32, 0}, {33, 0}, {34, 0}, {35, 0}, {36, 0},
                                            {37, 0}, {44, 0}, {45, 0}, {47, 31}, {48, 35}, {49, 44},
                                            {50, 45}, {52, 31}, {52, 34}, {52, 45}};
        // The first value is the test mode and the second the board's kind. The board's kind is
        // stored as TestModeFree in every case, but it picks the group and the method text only
        // for a free test.
        for (const auto& kind : kinds)
            QTest::addRow("kind %d/%d", kind.first, kind.second) << kind.first << kind.second;
    }

    void everyKindRunsSavesAndWritesItsReport()
    {
        QFETCH(int, testMode);
        QFETCH(int, boardKind);
        // A free test opens through its own window and takes its method text and sections from the
        // board's kind further down.
        const bool free = testMode == TDevice::ttFree;
        TResultWinRig rig(testMode, KindSettings(testMode, boardKind), true);
        QVERIFY(rig.test);
        if (free)
            rig.openFree();
        else
            rig.open();
        // The row fails here if the window never gets its status, before the run state is set and
        // Start is pressed.
        QVERIFY(rig.waitForStatus());
        rig.window->SetRunState(TDevice::tsStopped);
        rig.frame->toolButton_Start->click();
        // Without a board a tap on the blue LED stands for the Start button.
        QTest::mouseClick(rig.frame->label_Blue, Qt::LeftButton);
        // The run must start within 15 seconds, then end within 30 seconds as finished, not merely
        // stopped, and have results to save.
        QVERIFY(QTest::qWaitFor([&] { return rig.window->IsRunning; }, 15000));
        QVERIFY(QTest::qWaitFor([&] { return !rig.window->IsRunning && rig.window->IsFinished; }, 30000));
        QVERIFY(rig.window->HasResults);

        {
            // Ok opens the conditions dialog. The script answers it with three values and a note,
            // and done() tells whether it was answered.
            TConditionsScript save({TConditionsScript::Accept({"18", "24", "20"}, "контрольный замер")});
            rig.frame->toolButton_Ok->click();
            QVERIFY(save.done());
        }
        QVERIFY(rig.window->IsSaved);
        // The save adds exactly one measurement under the test.
        QCOMPARE(rig.test->ChildCount(), 1);

        QTemporaryDir dir;
        const QString pdf = dir.filePath("report.pdf");
        // The upper-case suffix still gives an ODT file, since the suffix decides whatever its
        // letter case.
        const QString odt = dir.filePath("report.ODT");
        const QString fullPdf = dir.filePath("full.pdf");
        const QString method = MethodText(free ? boardKind : testMode);
        // The main and the full form (with the detail tables).
        for (const bool full : {false, true}) {
            // ReportFull is a shared setting read when the report is built. It is set before each
            // Report click and put back to false after the loop, so the next row starts from the
            // short form.
            UserSettings.ReportFull = full;
            bool written = false;
            QString html;
            TMessageBoxWatcher watcher;
            // The step runs once the frame shows a TReportWin. It keeps the HTML for the table
            // headers, writes the short form as PDF and ODT or the full form as PDF only, then
            // cancels the frame. The && skips the ODT when the PDF write fails.
            watcher.addStep(
                QStringLiteral("report"),
                FrameShows<TReportWin>,
                [&](QWidget* w) {
                    auto* frame = static_cast<TTemplateWin*>(w);
                    TReportWin* report = frame->findChild<TReportWin*>();
                    html = report->Html();
                    written = full ? report->WriteReport(fullPdf)
                                   : report->WriteReport(pdf) && report->WriteReport(odt);
                    frame->toolButton_Cancel->click();
                });
            rig.frame->toolButton_Report->click();
            QVERIFY(watcher.stepsDone());
            QVERIFY(written);
            // A count of 0 means no message box came up, so no write failure was reported.
            QCOMPARE(watcher.count(), 0);

            QString error;
            // The layout of the file just written is read, then passed with the table headers of
            // its own HTML and two titles: the method's and the free measurement's.
            const QList<TPdfPage> pages = ReadPdfLayout(full ? fullPdf : pdf, &error);
            QVERIFY2(!pages.isEmpty(), qPrintable(error));
            const QStringList faults =
                PdfLayoutFaults(full ? fullPdf : pdf, pages, ReportTableHeaders(html), {method, QStringLiteral("Свободное измерение")});
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
        UserSettings.ReportFull = false;

        // KALVAR_KEEP_REPORTS=<folder> keeps the written files to look at.
        const QString keep = qEnvironmentVariable("KALVAR_KEEP_REPORTS");
        // Copies go to kind_<mode>_<board>.pdf, .odt and _full.pdf. Earlier copies are removed
        // first because QFile::copy does not overwrite an existing file.
        if (!keep.isEmpty()) {
            const QString base = QStringLiteral("%1/kind_%2_%3").arg(keep).arg(testMode).arg(boardKind);
            QFile::remove(base + ".pdf");
            QFile::remove(base + ".odt");
            QFile::copy(pdf, base + ".pdf");
            QFile::copy(odt, base + ".odt");
            QFile::remove(base + "_full.pdf");
            QFile::copy(fullPdf, base + "_full.pdf");
        }

        // Only the short PDF is checked for title and A4 size; the full one was only checked for
        // layout above.
        const QString info = ReaderOutput("pdfinfo", {pdf});
        QVERIFY2(info.contains(QStringLiteral("Отчет прибора Калвар")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("A4")), qPrintable(info));
        const QString pdfText = ReaderOutput("pdftotext", {"-enc", "UTF-8", pdf, "-"}).simplified();
        const QString odtText = ReaderOutput("odt2txt", {"--encoding=UTF-8", odt}).simplified();
        // The sections of each group's results.
        QStringList sections {method.simplified(), QStringLiteral("Схема измерений")};
        // A free test checks only the method and scheme sections. Groups 1 to 3 add the headings
        // of their own results, and any other group adds none.
        switch (free ? 0 : MethodGroup(testMode)) {
        case 1:
            sections << QStringLiteral("Результаты проведения измерений") << QStringLiteral("Заключение");
            break;
        case 2:
            sections << QStringLiteral("Сравнение коэффициентов") << QStringLiteral("Установленные нормы")
                     << QStringLiteral("Заключение");
            break;
        case 3:
            sections << QStringLiteral("R15") << QStringLiteral("DAR") << QStringLiteral("Заключение");
            break;
        default:
            break;
        }
        // Both the PDF text and the ODT text must hold every section. A failure shows the section
        // and the first 600 characters of the text.
        for (const QString& text : {pdfText, odtText})
            for (const QString& section : sections)
                QVERIFY2(text.contains(section), qPrintable(section + " / " + text.left(600)));
        rig.frame->close();
    }
};

QTEST_MAIN(tst_EmulationReports)
#include "tst_emulationreports.moc"
