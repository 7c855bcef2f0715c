// The free measurement's result window: a run against the simulated board
// to a saved file, the save question after a further run, sweeps whose step
// plans nothing, and a stored resistance measurement.

#include "ResultWinRig.h"

#include "ResultVocabulary.h"
#include "ReportText.h"
#include "reports/ReportWin.h"
#include "results/Chart.h"
#include "results/ResultWinFree.h"
#include "setup/SetupWinTemplate.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextDocument>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QtCharts/QBarSet>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace resulttest;

namespace {

// Builds the free-mode settings for a rig or a stored file. MEAS carries ttFree as TestMode, a 50
// to 600 Hz range with the given step and 10000 V. PARAM carries the phase flags and the actual
// kind in TestModeFree. The default phases {true, true, false} give the two channels whose rows
// the value table checks expect.
QJsonObject FreeSettings(int subKind, double stepFreq = 0.5, const QJsonArray& phases = {true, true, false})
{
    return QJsonObject {
        {"MEAS", QJsonObject {{"TestMode", int(TDevice::ttFree)}, {"StartFreq", 50.0}, {"StopFreq", 600.0},
                              {"StepFreq", stepFreq}, {"TestV", 10000}}},
        {"PARAM", QJsonObject {{"Phase", phases}, {"TestModeFree", subKind}, {"Scheme", 0}, {"IsMain", true}}}};
}

TResultWin_Free* OpenFree(TResultWinRig& rig, TMeasurementLevelBase* stored = nullptr)
{
    // With a null stored measurement the rig opens a window for a new run; otherwise the window
    // shows that stored measurement.
    return rig.openFree(stored);
}

QString ValueCell(const TResultWin_Free* window, int row, int column)
{
    const QTableWidgetItem* item = window->tableWidget_Value->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// One run from Start to its end by itself.
bool RunOnce(TResultWinRig& rig)
{
    // Clearing the simulator's log first makes a later requests("start") count only the starts of
    // this run.
    rig.link.board.clearRequests();
    rig.frame->toolButton_Start->click();
    // The first click must bring the window to the prompt that asks for Start; any other state
    // returns false at once, so the caller's QVERIFY fails without waiting.
    if (rig.state() != QStringLiteral("Нажмите кнопку Старт"))
        return false;
    rig.pressStartButton();
    // The wait for IsRunning comes first so that the second wait cannot pass on the finished state
    // an earlier run left behind, as happens on the second RunOnce in
    // furtherRunAfterSavingAsksAgain.
    return WaitFor([&] { return rig.window->IsRunning; })
        && WaitFor([&] { return !rig.window->IsRunning && rig.window->IsFinished; });
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so before/after byte comparisons of a missing file
    // would pass; settingsViewWritesNothing checks for emptiness first.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QLineSeries*> LineSeries(QChart* chart)
{
    QList<QLineSeries*> lines;
    // qobject_cast keeps only line series, so bar series and any other kind are left out of the
    // point checks.
    for (QAbstractSeries* series : chart->series())
        if (auto* line = qobject_cast<QLineSeries*>(series))
            lines << line;
    return lines;
}

} // namespace

// Each slot builds its own TResultWinRig, so windows, the simulated board and the test's folder
// are not shared between slots.
class TestResultWinFree : public QObject
{
    Q_OBJECT

private slots:
    void runOnTheBoardIsSavedAndReadBackEqual()
    {
        // The rig is in free mode and the actual kind is the fixed-frequency measurement.
        TResultWinRig rig(TDevice::ttFree, FreeSettings(TDevice::ttFreqFix));
        QVERIFY(rig.link.isValid());
        QVERIFY(rig.test);
        rig.link.board.setRunScript(TBoardSimulator::FixedFrequencyRunScript(3));
        // Each triple fills one channel: in the checks below the first value lands in column 1,
        // the second in column 2 shown ×100 (0.0045 as 0.450), and the third in column 3 and in
        // the stored RecCapacitance.
        rig.link.board.setResults(
            TBoardSimulator::FixedFrequencyResults({{120.5, 0.0045, 306.0}, {118.2, 0.0041, 301.5}}));
        TResultWin_Free* window = OpenFree(rig);
        QCOMPARE(window->objectName(), QStringLiteral("TResultWin_Free"));
        QVERIFY(rig.state().startsWith("Остановлено. Задано напряжение источника 10000В"));
        // Nothing to save before a run.
        QVERIFY(!rig.enabled(TTemplateWin::BTN_OK));
        // Before any run the label shows the settings' start frequency and step, one decimal each:
        // 50.0 ± 0.5 Hz.
        QCOMPARE(window->label_Data->text(),
                 QStringLiteral("Результаты проведения измерений на частоте ") + NumberLocale.toString(50.0, 'f', 1)
                     + " ± " + NumberLocale.toString(0.5, 'f', 1) + " Гц");
        // The tg column shows "-" while there is no result.
        QCOMPARE(ValueCell(window, 0, 2), QStringLiteral("-"));

        // The first status reply must arrive before the run state is forced to stopped; only then
        // does the Start click in RunOnce reach the prompt.
        QVERIFY(rig.waitForStatus());
        window->SetRunState(TDevice::tsStopped);
        QVERIFY(RunOnce(rig));
        // The board is asked for the sub-kind; the window keeps kind 52.
        const QList<TBoardRequest> starts = rig.link.board.requests("start");
        QCOMPARE(starts.size(), 1);
        // The start request's SETTINGS.MEAS.TestMode is read from the JSON the simulator received.
        QCOMPARE(starts.first().json().value("SETTINGS").toObject().value("MEAS").toObject().value("TestMode").toInt(),
                 int(TDevice::ttFreqFix));
        QCOMPARE(window->Settings.TestMode, int(TDevice::ttFree));
        QVERIFY(rig.enabled(TTemplateWin::BTN_OK));

        // Two channels in the value table, bars in both charts.
        QCOMPARE(window->tableWidget_Value->rowCount(), 2);
        QCOMPARE(ValueCell(window, 0, 0), QStringLiteral("1"));
        QCOMPARE(ValueCell(window, 0, 1), NumberLocale.toString(120.5, 'f', 3));
        QCOMPARE(ValueCell(window, 0, 2), NumberLocale.toString(0.45, 'f', 3));
        QCOMPARE(ValueCell(window, 1, 3), NumberLocale.toString(301.5, 'f', 2));
        QCOMPARE(window->ChartA->series().size(), 1);
        QCOMPARE(window->ChartB->series().size(), 1);
        QCOMPARE(window->ChartA->axes(Qt::Vertical).size(), 1);
        QCOMPARE(window->ChartA->axes(Qt::Horizontal).size(), 1);
        // Bars stand on 0.
        QCOMPARE(window->Chart1Min, 0.0);
        // The largest bar is 0.45, channel 1's tg in percent, so the axis must reach at least
        // that.
        QVERIFY(window->Chart1Max >= 0.45);
        // Tab 1 is shown for this kind and tab 2 is hidden.
        QVERIFY(window->tabWidget->isTabVisible(1));
        QVERIFY(!window->tabWidget->isTabVisible(2));
        // Three report pictures are kept; the checks below require indices 1 and 2 to be filled.
        QCOMPARE(window->ReportPictures.size(), 3);
        QVERIFY(!window->ReportPictures[1].isNull());
        QVERIFY(!window->ReportPictures[2].isNull());
        // The report holds the frequency line, the results section heading and channel 1's 306.0
        // printed with two decimals.
        QVERIFY(ReportText.contains("Частота испытательного напряжения:"));
        QVERIFY(ReportText.contains("4. Результаты проведения измерений"));
        QVERIFY(ReportText.contains(NumberLocale.toString(306.0, 'f', 2)));

        // Saved as a new free measurement of the test.
        const int before = rig.test->ChildCount();
        // The script accepts the conditions panel with three values and a comment; the reload
        // shows the first two stored as air and object temperature.
        TConditionsScript script({TConditionsScript::Accept({"17", "22", "20"}, "фаза C отключена")});
        rig.frame->toolButton_Ok->click();
        // The conditions panel appears exactly once per save.
        QCOMPARE(script.shows, 1);
        QVERIFY(window->IsSaved);
        QVERIFY(!rig.enabled(TTemplateWin::BTN_OK));
        QCOMPARE(rig.test->ChildCount(), before + 1);
        const QStringList files = MeasurementFiles(rig);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().endsWith("_free.json"));

        // Reading the file back must restore ttFree as TestMode, the actual kind in TestModeFree,
        // and the phase flags unchanged.
        TMeasurementLevel stored(rig.test, files.first());
        QCOMPARE(stored.TestMode, int(TDevice::ttFree));
        QCOMPARE(stored.TestModeFree, int(TDevice::ttFreqFix));
        QCOMPARE(stored.Phase, (std::array<bool, 3> {true, true, false}));
        QCOMPARE(stored.Comment, QStringLiteral("фаза C отключена"));
        QCOMPARE(stored.Additions.Add_TempAir, 17.0);
        QCOMPARE(stored.Additions.Add_TempObj, 22.0);
        // All three channels are compared, including channel 3 that the phase flags leave off, for
        // tg, capacitance and current.
        for (std::size_t c = 0; c < 3; ++c)
            for (int rec : {TMeasurementResultsStruct::RecTg, TMeasurementResultsStruct::RecCapacitance,
                            TMeasurementResultsStruct::RecCurrent})
                QCOMPARE(stored.Results.Channel[c][std::size_t(rec)].Val,
                         window->Results.Channel[c][std::size_t(rec)].Val);
        QCOMPARE(stored.Results.Channel[1][TMeasurementResultsStruct::RecCapacitance].Val, 301.5);
        // The saved SETTINGS keep the PARAM part, where TestModeFree and the phases live.
        QVERIFY(readJson(stored.Path()).value("SETTINGS").toObject().contains("PARAM"));

        // Shown again from the file, the stored measurement looks the same.
        QStringList shownCells;
        // A 2×4 snapshot of the table (number, three values) taken before closing is compared with
        // the reopened window.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                shownCells << ValueCell(window, r, c);
        {
            // A saved window closes without any message box.
            TMessageBoxWatcher boxes;
            rig.frame->close();
            QCOMPARE(boxes.count(), 0);
        }
        // The same rig opens the stored measurement in a new free window.
        TResultWin_Free* shown = OpenFree(rig, &stored);
        QStringList storedCells;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                storedCells << ValueCell(shown, r, c);
        QCOMPARE(storedCells, shownCells);
    }

    void furtherRunAfterSavingAsksAgain()
    {
        // One channel's results with a two-step run script.
        TResultWinRig rig(TDevice::ttFree, FreeSettings(TDevice::ttFreqFix));
        rig.link.board.setRunScript(TBoardSimulator::FixedFrequencyRunScript(2));
        rig.link.board.setResults(TBoardSimulator::FixedFrequencyResults({{120.5, 0.0045, 306.0}}));
        OpenFree(rig);
        QVERIFY(rig.waitForStatus());
        rig.window->SetRunState(TDevice::tsStopped);
        QVERIFY(RunOnce(rig));
        {
            // Accept() takes the panel's default values.
            TConditionsScript script({TConditionsScript::Accept()});
            rig.frame->toolButton_Ok->click();
            QCOMPARE(script.shows, 1);
        }
        // After the first save there is exactly one measurement file.
        QCOMPARE(MeasurementFiles(rig).size(), 1);

        // A saved run closes without a question; a new one is unsaved.
        rig.link.board.setRunScript(TBoardSimulator::FixedFrequencyRunScript(2));
        QVERIFY(RunOnce(rig));
        QVERIFY(!rig.window->IsSaved);
        QVERIFY(rig.enabled(TTemplateWin::BTN_OK));
        {
            // Answering Cancel to the unsaved-changes box keeps the frame open and writes nothing.
            TMessageBoxWatcher boxes([](QMessageBox* box) { box->done(QMessageBox::Cancel); });
            rig.frame->close();
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.seen.first().title, QStringLiteral("Потверждение"));
            QCOMPARE(boxes.seen.first().text, NotSavedText);
            QVERIFY(rig.frame->isVisible());
        }
        // Saving it adds a second file rather than rewriting the first.
        {
            // Answering Yes saves: the conditions panel shows once, then the frame closes.
            TMessageBoxWatcher boxes([](QMessageBox* box) { box->done(QMessageBox::Yes); });
            TConditionsScript script({TConditionsScript::Accept()});
            // The wait exceeds one second so the second save's name cannot equal the first one's.
            QTest::qWait(1100);   // file names carry the second
            rig.frame->close();
            QCOMPARE(script.shows, 1);
            QVERIFY(!rig.frame->isVisible());
        }
        QCOMPARE(MeasurementFiles(rig).size(), 2);
    }

    // A stored sweep whose frequencies no board can step through: both
    // windows open it (no endless plan) and chart the start alone.
    void storedSweepWithExtremeFrequencies_data()
    {
        // Both window kinds get two rows. At 1e20 doubles are 16384 apart, so adding a step of 1
        // leaves the frequency unchanged; at 200 the spacing is about 2.8e-14, so adding 1e-14
        // rounds back to 200. In both cases a plan that adds the step never advances.
        QTest::addColumn<bool>("free");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("step");
        for (bool free : {false, true}) {
            const char* window = free ? "free window, " : "measurement window, ";
            // addRow formats tags such as "free window, start 1e20".
            QTest::addRow("%sstart 1e20", window) << free << 1e20 << 1e21 << 1.0;
            QTest::addRow("%sstep 1e-14", window) << free << 200.0 << 600.0 << 1e-14;
        }
    }
    void storedSweepWithExtremeFrequencies()
    {
        QFETCH(bool, free);
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, step);
        // The measurement window takes ttFreq directly; the free window takes ttFree with ttFreq
        // as its actual kind.
        const int testMode = free ? int(TDevice::ttFree) : int(TDevice::ttFreq);
        QJsonObject settings = free ? FreeSettings(TDevice::ttFreq, step, {true, false, false})
                                    : TResultWinRig::DefaultSettings(TDevice::ttFreq);
        // MEAS and PARAM are rewritten for both kinds, so the default settings' frequencies and
        // phases are replaced by the row's values and one phase.
        QJsonObject meas = settings.value("MEAS").toObject();
        meas.insert("StartFreq", start);
        meas.insert("StopFreq", stop);
        meas.insert("StepFreq", step);
        settings.insert("MEAS", meas);
        QJsonObject param = settings.value("PARAM").toObject();
        param.insert("Phase", QJsonArray {true, false, false});
        settings.insert("PARAM", param);
        TResultWinRig rig(testMode, settings);
        // The file has settings, a date and a save time but no RESULTS. EnsureLoaded makes the
        // test pick it up before TMeasurementLevel opens it.
        const QString name = MeasurementFileName(testMode, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        writeJson(QDir(rig.test->Path()).absoluteFilePath(name),
                  QJsonObject {{"DeviceVersion", 200},
                               {"SETTINGS", settings},
                               {"RESULTSADD", QJsonObject {{"Add_DateTime", "2024-03-05T07:08:09"}}},
                               {"SaveDateTime", "2024-03-05T07:08:09"}});
        rig.test->EnsureLoaded();
        TMeasurementLevel stored(rig.test, name);
        // The file's bytes are kept to show that opening and closing the archive leaves it
        // untouched.
        const QByteArray bytes = ReadBytes(stored.Path());

        if (free)
            OpenFree(rig, &stored);
        else
            rig.open(&stored);
        // The archive state starts with the file's save time formatted as dd.MM.yyyy hh:mm:ss.
        QVERIFY2(rig.state().startsWith("Архивное от 05.03.2024 07:08:09"), qPrintable(rig.state()));
        // Every line series has one point, at the start frequency, because the plan stops there.
        const QList<QLineSeries*> lines = LineSeries(rig.window->ChartA);
        QVERIFY(!lines.isEmpty());
        for (QLineSeries* line : lines) {
            QCOMPARE(line->count(), 1);
            QCOMPARE(line->at(0).x(), start);
        }
        // Closing an archive asks nothing, and the file compares byte for byte equal.
        TMessageBoxWatcher boxes;
        rig.frame->close();
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(ReadBytes(stored.Path()), bytes);
    }

    // A comment holding the report's own marker and picture names: the
    // report shows it as typed, the detail table at the program's marker
    // (full report) or nowhere, the pictures at their places.
    void reportKeepsTypedMarkers()
    {
        // The comment mixes the {DATA} marker, picture file names, an HTML comment holding the
        // marker and a src attribute.
        const QString typed = QStringLiteral("{DATA} scheme.png, chart0.png <!--{DATA}--> src=\"chart1.png\"");
        // The guard restores the global ReportFull however the slot ends.
        const auto restore = qScopeGuard([was = UserSettings.ReportFull] { UserSettings.ReportFull = was; });
        TResultWinRig rig(TDevice::ttFree, FreeSettings(TDevice::ttFreq, 20.0, {true, false, false}));
        // The stored sweep has three points on phase A at 50, 70 and 90 Hz, plus the typed
        // comment.
        const QJsonObject file {
            {"DeviceVersion", 200},
            {"SETTINGS", FreeSettings(TDevice::ttFreq, 20.0, {true, false, false})},
            {"RESULTS", QJsonObject {{"RES2", QJsonObject {{"FreqArr", QJsonArray {50.0, 70.0, 90.0}},
                                                           {"Tg_A_pfArr", QJsonArray {0.004, 0.0045, 0.005}},
                                                           {"Cap_A_pfArr", QJsonArray {301.0, 300.5, 300.0}},
                                                           {"UArr", QJsonArray {10000.0, 10000.0, 10000.0}}}}}},
            {"RESULTSADD", QJsonObject {{"Add_DateTime", "2024-03-05T07:08:09"}}},
            {"SaveDateTime", "2024-03-05T07:08:09"},
            {"Comment", typed}};
        const QString name = QStringLiteral("measurement_20240305_070809_free.json");
        writeJson(QDir(rig.test->Path()).absoluteFilePath(name), file);
        rig.test->EnsureLoaded();
        TMeasurementLevel stored(rig.test, name);
        // The comment must appear exactly once as its escaped text in a borderless cell.
        const QString cell = QStringLiteral("<td class=\"no-border-td\">") + ReportEscape(typed) + QStringLiteral("</td>");
        for (bool full : {false, true}) {
            UserSettings.ReportFull = full;
            TResultWin_Free* window = OpenFree(rig, &stored);
            // ReportData holds the detail table the window built; the body must contain it only in
            // the full report.
            const QString data = ReportData;
            QVERIFY(data.contains(QStringLiteral("3.3 Табличные данные")));
            const QString body = ShowReport(false, &window->ReportPictures);
            QCOMPARE(body.count(cell), 1);
            QTextDocument rendered;
            rendered.setHtml(body);
            // Rendered as HTML, the plain text shows the typed comment once, so its tags and
            // marker were printed, not interpreted.
            QCOMPARE(rendered.toPlainText().count(typed), 1);
            // No ReportDataMarker remains in the body in either mode.
            QVERIFY(!body.contains(ReportDataMarker));
            QStringList pictures;
            // Only real <img src="…"> tags count; the typed src inside the escaped comment has no
            // tag, so the list holds only the three pictures, in document order.
            static const QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\""));
            for (auto it = img.globalMatch(body); it.hasNext();)
                pictures << it.next().captured(1);
            QCOMPARE(pictures, (QStringList {"scheme.png", "chart1.png", "chart0.png"}));
            // In the full report the data table appears once and after the chart0 picture; in the
            // short report it is absent.
            QCOMPARE(body.count(data), full ? 1 : 0);
            if (full)
                QVERIFY(body.indexOf(data) > body.indexOf(QStringLiteral("<img src=\"chart0.png\"")));
            // Destroying the frame lets the next pass open a fresh window under the other
            // ReportFull value.
            rig.frame.reset();
        }
    }

    // A stored fixed-frequency measurement with values half-way at their
    // printed decimals (128.075 stored as 128.07499…, 300.005 whose ×100
    // is exactly half-way): the table, the bars and the report agree, each
    // rounded half away from zero.
    void fixedFrequencyHalfWayValues()
    {
        // The guard restores both the tg display mode and the global locale.
        const auto restore = qScopeGuard([was = UserSettings.ShowTgPercent, locale = NumberLocale] {
            UserSettings.ShowTgPercent = was;
            NumberLocale = locale;
        });
        // The C locale without group separators makes the expected strings plain "128.08" with a
        // dot.
        NumberLocale = QLocale::c();
        NumberLocale.setNumberOptions(QLocale::OmitGroupSeparator);
        for (bool percent : {true, false}) {
            TResultWinRig rig(TDevice::ttFree, FreeSettings(TDevice::ttFreqFix));
            UserSettings.ShowTgPercent = percent;
            // Worked values: tg 0.005005 is 0.5005 in percent and prints 0.501, or 0.00501 at five
            // decimals. Tg -1e-8 prints 0.000 or 0.00000 with no minus sign. Capacitance 128.075
            // prints 128.08 and 300.005 prints 300.01.
            const QJsonObject file {
                {"DeviceVersion", 200},
                {"SETTINGS", FreeSettings(TDevice::ttFreqFix)},
                {"RESULTS", QJsonObject {{"MEAS", QJsonObject {{"I_PhA", 10.0}, {"I_PhB", 10.0}}},
                                         {"RES1", QJsonObject {{"Tg_A", 0.005005}, {"Tg_B", -1e-8},
                                                               {"Cap_A_pf", 128.075}, {"Cap_B_pf", 300.005}}}}},
                {"RESULTSADD", QJsonObject {{"Add_DateTime", "2024-03-05T07:08:09"}}},
                {"SaveDateTime", "2024-03-05T07:08:09"}};
            const QString name = QStringLiteral("measurement_20240305_070809_free.json");
            writeJson(QDir(rig.test->Path()).absoluteFilePath(name), file);
            rig.test->EnsureLoaded();
            TMeasurementLevel stored(rig.test, name);
            TResultWin_Free* window = OpenFree(rig, &stored);
            QCOMPARE(ValueCell(window, 0, 2), percent ? QStringLiteral("0.501") : QStringLiteral("0.00501"));
            QCOMPARE(ValueCell(window, 1, 2), percent ? QStringLiteral("0.000") : QStringLiteral("0.00000"));
            QCOMPARE(ValueCell(window, 0, 3), QStringLiteral("128.08"));
            QCOMPARE(ValueCell(window, 1, 3), QStringLiteral("300.01"));
            // Collects the nonzero values of every bar set in the chart's bar series, so zero
            // entries do not enter the comparison.
            auto bars = [](QChart* chart) {
                QList<double> values;
                for (QAbstractSeries* series : chart->series())
                    if (auto* stack = qobject_cast<QAbstractBarSeries*>(series))
                        for (QBarSet* set : stack->barSets())
                            for (int i = 0; i < set->count(); ++i)
                                if (set->at(i) != 0.0)
                                    values << set->at(i);
                return values;
            };
            // Chart B's bars are the two capacitances rounded as in the table; chart A's first bar
            // is channel 1's tg in the chosen unit.
            QCOMPARE(bars(window->ChartB), (QList<double> {128.08, 300.01}));
            QCOMPARE(bars(window->ChartA).value(0), percent ? 0.501 : 0.00501);
            // The report prints the same rounded capacitance inside a paragraph cell.
            QVERIFY(ReportText.contains(QStringLiteral("<td><p>128.08</p></td>")));
            rig.frame.reset();
        }
    }

    void sweepWindowWithoutUsableStep_data()
    {
        // A zero step and a negative step must not make the sweep plan loop.
        QTest::addColumn<double>("step");
        QTest::newRow("0") << 0.0;
        QTest::newRow("negative") << -5.0;
    }
    void sweepWindowWithoutUsableStep()
    {
        QFETCH(double, step);
        TResultWinRig rig(TDevice::ttFree, FreeSettings(TDevice::ttFreq, step));
        TResultWin_Free* window = OpenFree(rig);
        // Opening and a results reply come back (no endless plan), and the
        // planned frequency never lands in the results.
        TMeasurementResultsStruct empty;
        empty.Clear();
        window->IsRunning = true;
        window->onGetMeasurementResultsStruct(&empty);
        window->IsRunning = false;
        // Element 0 of every channel's frequency array stays 0.0, so the planned frequency was not
        // written into the results.
        for (std::size_t c = 0; c < 3; ++c)
            QCOMPARE(window->Results.Channel[c][TMeasurementResultsStruct::RecFrequency].ValArr[0], 0.0);
        // For a sweep the label shows a generic results title and the value table is hidden.
        QCOMPARE(window->label_Data->text(), QStringLiteral("Результаты измерения"));
        QVERIFY(window->tableWidget_Value->isHidden());
        // The report prints the step as configured with one decimal, so 0.0 or -5.0.
        QVERIFY(ReportText.contains(" Гц, шаг " + NumberLocale.toString(step, 'f', 1) + " Гц"));
        // Each channel has its one planned point, hidden while it is 0.
        const QList<QLineSeries*> lines = LineSeries(window->ChartA);
        // The default phases give two channels, hence two line series.
        QCOMPARE(lines.size(), 2);
        for (QLineSeries* line : lines) {
            QCOMPARE(line->count(), 1);
            QCOMPARE(line->at(0).x(), 50.0);
            QVERIFY(!line->isVisible());
        }
    }

    void sweepShowsBoardPointsAndAPointAt50()
    {
        // Only phase B is enabled, so only channel 2 is charted.
        TResultWinRig rig(TDevice::ttFree, FreeSettings(TDevice::ttFreq, 2.5, {false, true, false}));
        TResultWin_Free* window = OpenFree(rig);
        // RES1 holds one reading and RES2 three board points at 20, 40 and 100 Hz.
        const QJsonObject results {
            {"RES1", QJsonObject {{"Tg_B", 0.005}, {"Cap_B_pf", 300.0}, {"ACVolt", 10000.0}}},
            {"RES2", QJsonObject {{"FreqArr", QJsonArray {20.0, 40.0, 100.0}},
                                  {"Tg_B_pfArr", QJsonArray {0.004, 0.0045, 0.006}},
                                  {"Cap_B_pfArr", QJsonArray {301.0, 300.5, 299.0}},
                                  {"UArr", QJsonArray {9000.0, 9500.0, 10000.0}}}}};
        TMeasurementResultsStruct reply;
        reply.FromJson(QJsonObject {{"RESULTS", results}});
        window->onGetMeasurementResultsStruct(&reply);

        const QList<QLineSeries*> lines = LineSeries(window->ChartA);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first()->name(), QStringLiteral("Канал 2"));
        // Four points: the three board points plus the RES1 reading placed at the 50 Hz start,
        // sorted third between 40 and 100, with tg 0.005 shown as 0.5.
        QCOMPARE(lines.first()->count(), 4);
        QCOMPARE(lines.first()->at(2), QPointF(50.0, 0.5));
        QVERIFY(lines.first()->isVisible());
        // Series table: F, U, then tg and C of the one channel, a row per point.
        QStandardItemModel* model = window->SeriesModel;
        QCOMPARE(model->columnCount(), 4);
        // Five rows for four points: the data rows start at row 1, so the 50 Hz point is row 3 and
        // the 100 Hz point (tg 0.006, shown 0.600) is row 4.
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->item(3, 0)->text(), NumberLocale.toString(50.0, 'f', 1));
        QCOMPARE(model->item(3, 3)->text(), NumberLocale.toString(300.0, 'f', 2));
        QCOMPARE(model->item(4, 2)->text(), NumberLocale.toString(0.6, 'f', 3));
        QVERIFY(ReportData.contains("3.3 Табличные данные"));
        // The detail table has two rows beyond the four point rows.
        QCOMPARE(ReportData.count("<tr>"), 2 + 4);
    }

    // Results that shrink the axes during a run (tg 80 to 8, frequency 1100
    // to 200, resistance): what the screen shows of each chart is what the
    // chart draws afresh, without the old axis labels.
    void chartsRepaintTheirAxesDuringARun_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QJsonObject>("large");
        QTest::addColumn<QJsonObject>("small");
        using Values = TBoardSimulator::TChannelValues;
        // Each row gives a large result and a small one for the same kind, delivered in that
        // order, so the axes must shrink.
        QTest::newRow("one frequency")
            << int(TDevice::ttFreqFix)
            << TBoardSimulator::FixedFrequencyResults({Values {120.0, 75.0, 3000.0}, Values {118.0, 60.0, 2900.0}})
            << TBoardSimulator::FixedFrequencyResults({Values {120.0, 7.5, 300.0}, Values {118.0, 6.0, 290.0}});
        // Five sweep points at top·i/5: 220 to 1100 Hz and tg 16 to 80 for the large set, 40 to
        // 200 Hz and tg 1.6 to 8 for the small set. Capacitance runs 300 to 1500.
        const auto sweep = [](double top, double tg) {
            QJsonArray f, t, c, u;
            for (int i = 1; i <= 5; ++i) {
                f.append(top * i / 5);
                t.append(tg * i);
                c.append(300.0 * i);
                u.append(10000.0);
            }
            return QJsonObject {{"RES1", QJsonObject {{"Tg_A", tg}, {"Cap_A_pf", 300.0}, {"ACVolt", 10000.0}}},
                                {"RES2", QJsonObject {{"FreqArr", f}, {"Tg_A_pfArr", t}, {"Cap_A_pfArr", c}, {"UArr", u}}}};
        };
        QTest::newRow("frequency range") << int(TDevice::ttFreq) << sweep(1100.0, 16.0) << sweep(200.0, 1.6);
        // Sixty resistance samples scale·(1 + s/60) for two channels: about 8.1e11 to 1.6e12
        // large, 8.1e8 to 1.6e9 small.
        const auto resistance = [](double scale) {
            QJsonArray r;
            for (int s = 1; s <= 60; ++s)
                r.append(scale * (1.0 + s / 60.0));
            return QJsonObject {{"GRAPH", QJsonObject {{"R0", r}, {"R1", r}}}};
        };
        QTest::newRow("resistance") << int(TDevice::ttR60) << resistance(8.0e11) << resistance(8.0e8);
    }
    void chartsRepaintTheirAxesDuringARun()
    {
        QFETCH(int, kind);
        QFETCH(QJsonObject, large);
        QFETCH(QJsonObject, small);
        TResultWinRig rig(TDevice::ttFree, FreeSettings(kind, 100.0));
        // Tg is shown as delivered, not ×100, for these rows.
        UserSettings.ShowTgPercent = false;
        TResultWin_Free* window = OpenFree(rig);
        // The frame must be exposed, or grabbing the screen area returns nothing comparable.
        QVERIFY(QTest::qWaitForWindowExposed(rig.frame.get()));
        // What the window's backing store holds of the view, and the view
        // painted anew; one pixel format for both.
        const auto shown = [&](QWidget* view) {
            const QPoint at = view->mapTo(rig.frame.get(), QPoint(0, 0));
            return rig.frame->screen()
                ->grabWindow(rig.frame->winId(), at.x(), at.y(), view->width(), view->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        const auto fresh = [](QWidget* view) { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        for (int round = 0; round < 2; ++round) {
            TMeasurementResultsStruct reply;
            reply.FromJson(QJsonObject {{"RESULTS", round == 0 ? large : small}});
            window->onGetMeasurementResultsStruct(&reply);
            // Tab 0 holds chart view A and tab 1 chart view B; a hidden tab or view is skipped.
            for (int tab : {0, 1}) {
                if (!window->tabWidget->isTabVisible(tab))
                    continue;
                window->tabWidget->setCurrentIndex(tab);
                ChartView* view = tab == 0 ? window->ChartViewA : window->ChartViewB;
                if (!view->isVisible())
                    continue;
                // When KALVAR_KEEP_SCREENS names a folder, the guard saves both images at scope
                // exit, which also happens when the check below fails and returns.
                const QString keep = qEnvironmentVariable("KALVAR_KEEP_SCREENS");
                const auto save = qScopeGuard([&] {
                    if (!keep.isEmpty())
                        shown(view).save(QStringLiteral("%1/free_chart_%2_%3_%4.png")
                                             .arg(keep, QTest::currentDataTag())
                                             .arg(tab)
                                             .arg(round == 0 ? "large" : "small"));
                    if (!keep.isEmpty())
                        fresh(view).save(QStringLiteral("%1/free_chart_%2_%3_%4_fresh.png")
                                             .arg(keep, QTest::currentDataTag())
                                             .arg(tab)
                                             .arg(round == 0 ? "large" : "small"));
                });
                // The axes' strips beside and below the plot area, where the
                // labels stand.
                const auto labels = [view](const QImage& image) {
                    const QRect plot = view->mapFromScene(view->chart()->plotArea()).boundingRect();
                    return std::pair {image.copy(0, 0, plot.left() - 3, image.height()),
                                      image.copy(0, plot.bottom() + 3, image.width(), image.height())};
                };
                // Retrying for up to 5000 ms allows for queued repaints before the screen matches
                // the fresh render.
                QTRY_VERIFY_WITH_TIMEOUT(labels(shown(view)) == labels(fresh(view)), 5000);
            }
        }
    }

    void storedResistanceMeasurementIsReadOnly()
    {
        // The graph has 600 samples from 1e12 rising by 2.5e9, up to 2.4975e12.
        TResultWinRig rig(TDevice::ttFree, FreeSettings(TDevice::ttR600, 0.5, {true, false, false}));
        QJsonArray graph;
        for (int i = 0; i < 600; ++i)
            graph.append(1e12 + 2.5e9 * i);
        // The file holds the three DC readings; the largest, 2.5e12, puts the table in ТОм, so
        // 1.2e12 prints 1.200 and 2.5e12 prints 2.500.
        const QJsonObject file {
            {"DeviceVersion", 200},
            {"SETTINGS", FreeSettings(TDevice::ttR600, 0.5, {true, false, false})},
            {"RESULTS", QJsonObject {{"DCV", QJsonObject {{"R_15", QJsonArray {1.2e12}},
                                                          {"R_60", QJsonArray {1.5e12}},
                                                          {"R_600", QJsonArray {2.5e12}}}},
                                     {"GRAPH", QJsonObject {{"R0", graph}}}}},
            {"RESULTSADD", QJsonObject {{"Add_DateTime", "2024-03-05T07:08:09"}, {"Add_TempAir", 12.0}}},
            {"SaveDateTime", "2024-03-05T07:08:09"},
            {"Comment", "после сушки"}};
        const QString name = QStringLiteral("measurement_20240305_070809_free.json");
        writeJson(QDir(rig.test->Path()).absoluteFilePath(name), file);
        rig.test->EnsureLoaded();
        TMeasurementLevel stored(rig.test, name);
        const QByteArray bytes = ReadBytes(stored.Path());

        TResultWin_Free* window = OpenFree(rig, &stored);
        QVERIFY(rig.waitForStatus());
        QVERIFY2(rig.state().startsWith("Архивное от 05.03.2024 07:08:09"), qPrintable(rig.state()));
        // For an archive, Start and OK are disabled and only the scheme button stays usable.
        QVERIFY(!rig.enabled(TTemplateWin::BTN_START));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_OK));
        QVERIFY(rig.enabled(TTemplateWin::BTN_SCHEME));

        // The largest resistance picks the unit; four columns for R600.
        QCOMPARE(window->tableWidget_Value->columnCount(), 4);
        QCOMPARE(window->tableWidget_Value->horizontalHeaderItem(3)->text(), QStringLiteral("R600, ТОм"));
        QCOMPARE(ValueCell(window, 0, 1), NumberLocale.toString(1.2, 'f', 3));
        QCOMPARE(ValueCell(window, 0, 3), NumberLocale.toString(2.5, 'f', 3));
        const QList<QLineSeries*> lines = LineSeries(window->ChartA);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first()->count(), 600);
        // 600 graph points give 601 model rows, one more than the points as in the sweep test.
        QCOMPARE(window->SeriesModel->rowCount(), 601);
        QVERIFY(ReportText.contains("Примечание к измерению:"));
        QVERIFY(ReportText.contains("после сушки"));

        // Status replies leave it alone; closing asks nothing and writes nothing.
        QTest::qWait(400);
        QVERIFY(rig.state().startsWith("Архивное от "));
        TMessageBoxWatcher boxes;
        rig.frame->close();
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!rig.frame->isVisible());
        QCOMPARE(ReadBytes(stored.Path()), bytes);
    }

    // The free window has no temperature panel and no method choice of its
    // own: a save stores the conditions of the panel, never a reduction
    // table, and the window's report is that of the reopened measurement.
    void savedConditionsAreThoseOfThePanel()
    {
        TResultWinRig rig(TDevice::ttFree, FreeSettings(TDevice::ttFreqFix));
        // The global reduction tables are saved and replaced by one table; they are put back at
        // the slot's end.
        const QList<TAdjStruct> tables = AdjSettings.Adjs;
        AdjSettings.Adjs = {TAdjStruct {QStringLiteral("Вводы"), 0, {{10, 0.8}, {30, 1.3}}}};
        TResultWin_Free* window = OpenFree(rig);
        // The hidden inputs of the measurement window hold other values.
        window->UpdateDependencyList();
        QCOMPARE(window->comboBox_Method->currentText(), QStringLiteral("Вводы"));
        // The hidden inputs get 35, 40, temperature correction on and average index 2, values that
        // the saved measurement must not take.
        window->doubleSpinBox_TempEnv->setValue(35.0);
        window->doubleSpinBox_TempObj->setValue(40.0);
        window->groupBox_Temp->setChecked(true);
        window->comboBox_Avg->setCurrentIndex(2);
        // A finished fixed-frequency result is built by hand and emitted through the link's
        // signal, as the board's reply would be.
        TMeasurementResultsStruct results;
        results.METHODID = TDevice::ttFreqFix;
        results.Channel[0][TMeasurementResultsStruct::RecTg].Val = 0.0045;
        results.Channel[0][TMeasurementResultsStruct::RecCapacitance].Val = 306.0;
        window->IsFinished = true;
        emit rig.link.link->onGetMeasurementResultsStruct(&results);

        QStringList shownTemps;
        // The script reads row 0, columns 1 to 3, of the panel before accepting with 19 and 23;
        // all three show 20.0, not the hidden inputs' values.
        TConditionsScript script({[&](TSaveMeasurementParamsWin* panel, TTemplateWin* frame) {
            for (int column = 1; column <= 3; ++column)
                shownTemps << panel->tableWidgetData->item(0, column)->text();
            TConditionsScript::Accept({"19", "23"})(panel, frame);
        }});
        window->SaveUserMeasurement();
        QCOMPARE(script.shows, 1);
        const QString twenty = NumberLocale.toString(20.0, 'f', 1);
        QCOMPARE(shownTemps, (QStringList {twenty, twenty, twenty}));
        QVERIFY(window->IsSaved);
        const QString report = ReportText;

        // The frame is destroyed and the test's children are reloaded from disk, so the checks
        // read the saved file.
        rig.frame.reset();
        rig.test->ClearChildren();
        rig.test->EnsureLoaded();
        QCOMPARE(rig.test->ChildCount(), 1);
        auto* level = dynamic_cast<TMeasurementLevel*>(rig.test->ChildAt(0));
        QVERIFY(level);
        // The stored additions hold the panel's 19 and 23, a reference of 20, no method name,
        // correction off and average index 0.
        QCOMPARE(level->Additions.Add_TempAir, 19.0);
        QCOMPARE(level->Additions.Add_TempObj, 23.0);
        QCOMPARE(level->Additions.Add_TempRef, 20.0);
        QVERIFY(level->Additions.MethodName.isEmpty());
        QVERIFY(!level->Additions.IsTempCorrect);
        QCOMPARE(level->Additions.AvgIndex, 0);
        // Reopening the saved measurement must give the report text the window produced right
        // after saving.
        OpenFree(rig, level);
        QCOMPARE(ReportText, report);
        AdjSettings.Adjs = tables;
    }

    // The settings view of the free window only shows: accepting it leaves
    // the test and its file alone.
    void settingsViewWritesNothing()
    {
        TResultWinRig rig(TDevice::ttFree, FreeSettings(TDevice::ttFreqFix));
        TResultWin_Free* window = OpenFree(rig);
        // The settings file must exist and be nonempty, or the byte comparison would compare two
        // empty arrays.
        const QByteArray before = ReadBytes(rig.test->SettingsFilePath());
        QVERIFY(!before.isEmpty());
        const double testNorm = rig.test->BaseTgH[0];
        // Changing the window's copy of BaseTgH by 0.25 shows whether accepting the view writes it
        // to the test or its file.
        window->Settings.BaseTgH = {testNorm + 0.25, testNorm + 0.25, testNorm + 0.25};
        TMessageBoxWatcher driver;
        // The watcher is scripted to accept the settings view opened by the test config button,
        // with no message box counted.
        AcceptSettingsView(driver);
        rig.frame->toolButton_TestConfig->click();
        QVERIFY(driver.stepsDone());
        QCOMPARE(driver.count(), 0);
        QCOMPARE(ReadBytes(rig.test->SettingsFilePath()), before);
        QCOMPARE(rig.test->BaseTgH[0], testNorm);
    }

    // PickResistanceUnit takes the largest value and optionally the smallest, returns false and
    // keeps the unit for 0, and otherwise sets unit and divisor.
    void resistanceUnit()
    {
        QString unit = QStringLiteral("ГОм");
        double divisor = 1e9;
        QVERIFY(!PickResistanceUnit(0.0, unit, divisor));
        QCOMPARE(unit, QStringLiteral("ГОм"));
        // 3e8 picks МОм, so the divisor gives 300.
        QVERIFY(PickResistanceUnit(3e8, unit, divisor));
        QCOMPARE(unit, QStringLiteral("МОм"));
        QCOMPARE(3e8 / divisor, 300.0);
        QVERIFY(PickResistanceUnit(1e12, unit, divisor));
        QCOMPARE(unit, QStringLiteral("ТОм"));
        // The smallest value keeps three digits: 1.4 ГОм would print 0.001 ТОм.
        QVERIFY(PickResistanceUnit(2.5e12, unit, divisor, 1.4e9));
        QCOMPARE(unit, QStringLiteral("ГОм"));
        QCOMPARE(divisor, 1e9);
        // 99.96 ГОм prints 0.100 ТОм, 99.4 ГОм 0.099.
        QVERIFY(PickResistanceUnit(2.5e12, unit, divisor, 99.96e9));
        QCOMPARE(unit, QStringLiteral("ТОм"));
        QVERIFY(PickResistanceUnit(2.5e12, unit, divisor, 99.4e9));
        QCOMPARE(unit, QStringLiteral("ГОм"));
        QVERIFY(PickResistanceUnit(4e9, unit, divisor, 5e6));
        QCOMPARE(unit, QStringLiteral("МОм"));
        // Not so low that the largest would print 10000 or more.
        QVERIFY(PickResistanceUnit(2.5e12, unit, divisor, 5e4));
        QCOMPARE(unit, QStringLiteral("ГОм"));
        QVERIFY(PickResistanceUnit(9.9e9, unit, divisor, 5e4));
        QCOMPARE(unit, QStringLiteral("МОм"));
        // After the last pick the divisor is 1e6, so 5e4 prints as 0.05 with four decimals;
        // 1.234e-3 takes five and 0.1 three, while 0 prints "-".
        QCOMPARE(ResistanceText(5e4 / divisor), NumberLocale.toString(0.05, 'f', 4));
        QCOMPARE(ResistanceText(1.234e-3), NumberLocale.toString(1.234e-3, 'f', 5));
        QCOMPARE(ResistanceText(0.1), NumberLocale.toString(0.1, 'f', 3));
        QCOMPARE(ResistanceText(0.0), QStringLiteral("-"));
    }
};

// QTEST_MAIN builds the application and runs each private slot, feeding the *_data slots' rows to
// their tests.
QTEST_MAIN(TestResultWinFree)
#include "tst_resultwin_free.moc"
