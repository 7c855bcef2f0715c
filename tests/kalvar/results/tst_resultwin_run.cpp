// The run cycle of the measurement result window against the simulated
// board: from Start to a saved measurement, the emergency stop, a board that
// falls silent mid-run, closing an armed window, and a stored measurement.

#include "ResultWinRig.h"

#include "ResultVocabulary.h"
#include "ReportText.h"
#include "reports/ReportWin.h"
#include "results/Chart.h"
#include "setup/SetupWinTemplate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QtCharts/QLineSeries>
#include <QtTest>

#include <array>

using namespace resulttest;

namespace {

QList<TBoardSimulator::TChannelValues> ThreePhases()
{
    return {{120.5, 0.0045, 306.0}, {118.2, 0.0041, 301.5}, {121.0, 0.0052, 299.0}};
}

// Every cell text of the result table, row by row.
QStringList ResultCells(const TResultWinRig& rig)
{
    // Walks the table row by row, so two lists taken from the same table line up cell by cell when
    // compared; an empty model gives an empty list.
    QStringList cells;
    for (int row = 0; row < rig.window->ResultModel->rowCount(); ++row)
        for (int column = 0; column < rig.window->ResultModel->columnCount(); ++column)
            cells << rig.cell(row, column);
    return cells;
}

// The document that the frame's Report button shows.
QString ShownReport(TResultWinRig& rig)
{
    QString html;
    TMessageBoxWatcher watcher;
    // The step fires once a frame holding a TReportWin appears. It copies that report's HTML and
    // cancels the frame while the Report click below is still being handled, so html is filled
    // before click() returns.
    watcher.addStep(
        QStringLiteral("report"),
        FrameShows<TReportWin>,
        [&](QWidget* w) {
            auto* frame = static_cast<TTemplateWin*>(w);
            html = frame->findChild<TReportWin*>()->Html();
            frame->toolButton_Cancel->click();
        });
    rig.frame->toolButton_Report->click();
    // If no report frame ever appeared, the step never ran and an empty string comes back. Callers
    // check for that with isEmpty().
    return watcher.stepsDone() ? html : QString();
}

// Puts the settings file of the rig's test out of reach: its folder
// becomes a file.
bool BlockTestFolder(TResultWinRig& rig)
{
    const QString folder = rig.test->Path();
    // This runs while the folder still exists, so the test does its loading before the folder is
    // removed.
    rig.test->EnsureLoaded();
    // Returns true only if both steps succeed. The folder is deleted and a plain file is written
    // at its path, so any later write into the folder fails.
    return QDir(folder).removeRecursively() && writeBytes(folder, "not a folder");
}

} // namespace

// Qt Test runs each private slot as its own case. Most cases build a fresh TResultWinRig, open the
// window on the simulated board, and drive it through the frame's buttons. WaitFor polls until the
// asynchronous state settles.
class TestResultWinRun : public QObject
{
    Q_OBJECT

private slots:
    void fullRunFromStartButtonToSavedFile()
    {
        TResultWinRig rig;
        QVERIFY(rig.link.isValid());
        QVERIFY(rig.test);
        rig.link.board.setRunScript(TBoardSimulator::FixedFrequencyRunScript(3));
        rig.link.board.setResults(TBoardSimulator::FixedFrequencyResults(ThreePhases()));
        rig.open();
        // Before the first board status, the line shows the stopped text. Its 10000 V is the
        // test's TestV, which settingsViewGivesTheTestOnlyTheNorms also finds in the settings
        // file.
        QVERIFY(rig.state().startsWith("Остановлено. Задано напряжение источника 10000В"));
        QVERIFY(rig.waitForStatus());
        // Start is offered once the board has answered (the next state change).
        rig.window->SetRunState(TDevice::tsStopped);
        QVERIFY(rig.enabled(TTemplateWin::BTN_START));

        // Start only arms the run. The prompt appears, MEAS_STATE becomes 2, the blue LED turns
        // on, Stop is the only enabled button, and the board gets no start request yet.
        rig.frame->toolButton_Start->click();
        QCOMPARE(rig.state(), QStringLiteral("Нажмите кнопку Старт"));
        QVERIFY(IsMeasuring);
        QCOMPARE(rig.link.link->MEAS_STATE, 2);
        QCOMPARE(rig.blueLed(), int(THardwareInterface::LED_ON));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_START));
        QVERIFY(rig.enabled(TTemplateWin::BTN_STOP));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_OK));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_CANCEL));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_REPORT));
        QVERIFY(rig.link.board.requests("start").isEmpty());

        // pressStartButton stands for the board's hardware button. Only this press makes the
        // window send its one start request.
        rig.pressStartButton();
        QVERIFY(WaitFor([&] { return rig.window->IsRunning; }));
        const QList<TBoardRequest> starts = rig.link.board.requests("start");
        QCOMPARE(starts.size(), 1);
        // The start request carries the short settings form: MEAS with TestMode 30 and no PARAM
        // block. The saved file checked below keeps PARAM.
        const QJsonObject sent = starts.first().json().value("SETTINGS").toObject();
        QCOMPARE(sent.value("MEAS").toObject().value("TestMode").toInt(), 30);
        QVERIFY(!sent.contains("PARAM"));

        // Live values while measuring, then the run ends by itself.
        QVERIFY(WaitFor([&] { return rig.state().startsWith("Измерение ("); }));
        // The live line holds a current in mA and a frequency of 50 Hz. The whole state is printed
        // if the check fails.
        QVERIFY2(rig.state().contains(" мА; 50") && rig.state().endsWith(" Гц)"), qPrintable(rig.state()));
        // The run ends through the script alone, with no stop request from the window.
        QVERIFY(WaitFor([&] { return !rig.window->IsRunning && rig.window->IsFinished; }));
        QVERIFY(rig.link.board.requests("stop").isEmpty());
        QVERIFY(!IsMeasuring);
        QCOMPARE(rig.blueLed(), int(THardwareInterface::LED_OFF));
        QVERIFY(rig.enabled(TTemplateWin::BTN_START));
        QVERIFY(rig.enabled(TTemplateWin::BTN_OK));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_STOP));
        QVERIFY(rig.window->HasResults);
        QCOMPARE(rig.window->ResultModel->rowCount(), 3);
        // Phase 1's tg of 0.0045 appears in column 2 as 0.450, scaled by 100 with three decimals
        // in the current locale. Phase 3's 299.0 appears in column 3 with one decimal.
        QCOMPARE(rig.cell(0, 2), QLocale().toString(0.45, 'f', 3));
        QCOMPARE(rig.cell(2, 3), QLocale().toString(299.0, 'f', 1));

        // Save: the conditions panel, then a new file and level of the test.
        const int before = rig.test->ChildCount();
        // The panel is filled with air, object and reference temperatures as "18,5", "24" and
        // "20", using a comma decimal. The file reads them back as 18.5, 24.0 and 20.0.
        TConditionsScript script({TConditionsScript::Accept({"18,5", "24", "20"}, "после ремонта")});
        rig.frame->toolButton_Ok->click();
        QCOMPARE(script.shows, 1);
        QVERIFY(script.done());
        QVERIFY(rig.window->IsSaved);
        QVERIFY(!rig.enabled(TTemplateWin::BTN_OK));
        QCOMPARE(rig.test->ChildCount(), before + 1);
        // Exactly one measurement file must exist, and its name ends with the fixed-frequency
        // suffix.
        const QStringList files = MeasurementFiles(rig);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().endsWith("_freqfix.json"));

        // The file reads back equal to what the window showed.
        TMeasurementLevel stored(rig.test, files.first());
        QCOMPARE(stored.Comment, QStringLiteral("после ремонта"));
        QCOMPARE(stored.Additions.Add_TempAir, 18.5);
        QCOMPARE(stored.Additions.Add_TempObj, 24.0);
        QCOMPARE(stored.Additions.Add_TempRef, 20.0);
        // Both timestamps are compared as ISO text, so they must agree to the second.
        QCOMPARE(stored.Additions.Add_DateTime.toString(Qt::ISODate),
                 rig.window->Additions.Add_DateTime.toString(Qt::ISODate));
        QCOMPARE(stored.TestMode, 30);
        QCOMPARE(stored.NormIndex, 1);
        QCOMPARE(stored.Phase, (std::array<bool, 3>{true, true, true}));
        // For each of the three channels, the stored tg, capacitance and current must equal the
        // window's values exactly.
        for (int c = 0; c < 3; ++c) {
            const auto& shown = rig.window->Results.Channel[std::size_t(c)];
            const auto& read = stored.Results.Channel[std::size_t(c)];
            QCOMPARE(read[TMeasurementResultsStruct::RecTg].Val, shown[TMeasurementResultsStruct::RecTg].Val);
            QCOMPARE(read[TMeasurementResultsStruct::RecCapacitance].Val,
                     shown[TMeasurementResultsStruct::RecCapacitance].Val);
            QCOMPARE(read[TMeasurementResultsStruct::RecCurrent].Val,
                     shown[TMeasurementResultsStruct::RecCurrent].Val);
        }
        QCOMPARE(stored.Results.Channel[2][TMeasurementResultsStruct::RecTg].Val, 0.0052);
        // The full settings are stored, the board's short form is not.
        const QJsonObject file = readJson(stored.Path());
        QVERIFY(file.value("SETTINGS").toObject().contains("PARAM"));
        QVERIFY(rig.window->Settings.DeviceShortForm);

        // Closing a saved run asks nothing.
        rig.frame->close();
        // The script's watcher saw no message box, and the frame closed as rejected.
        QCOMPARE(script.watcher.count(), 0);
        QCOMPARE(rig.frame->result(), int(QDialog::Rejected));
    }

    // After a saved run, a new run: stopped before it gave results, Ok must
    // not touch the stored measurement; with results it is a measurement
    // of its own and the earlier file stays.
    void rerunAfterSaving_data()
    {
        QTest::addColumn<bool>("withResults");
        QTest::newRow("stopped before results") << false;
        QTest::newRow("finished with results") << true;
    }
    void rerunAfterSaving()
    {
        QFETCH(bool, withResults);
        // Each data row builds a fresh rig, so the two rows share no files.
        TResultWinRig rig;
        rig.link.board.setRunScript(TBoardSimulator::FixedFrequencyRunScript(3));
        rig.link.board.setResults(TBoardSimulator::FixedFrequencyResults(ThreePhases()));
        rig.open();
        QVERIFY(rig.waitForStatus());
        rig.window->SetRunState(TDevice::tsStopped);
        rig.frame->toolButton_Start->click();
        rig.pressStartButton();
        QVERIFY(WaitFor([&] { return !rig.window->IsRunning && rig.window->IsFinished; }));
        {
            // The braces end this script before the rerun builds its own.
            TConditionsScript script({TConditionsScript::Accept({"18", "24", "20"}, "первый")});
            rig.frame->toolButton_Ok->click();
            QVERIFY(script.done());
        }
        const QStringList files = MeasurementFiles(rig);
        QCOMPARE(files.size(), 1);
        const QString first = rig.test->Path() + "/" + files.first();
        QFile stored(first);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The first file's bytes are kept so that the rerun can be checked to leave them unchanged
        // byte for byte.
        const QByteArray before = stored.readAll();
        stored.close();

        // The new values (tg 0.009 on every phase) let the second file be told apart from the
        // first.
        rig.link.board.setResults(TBoardSimulator::FixedFrequencyResults({{99.0, 0.009, 200.0}, {99.0, 0.009, 200.0},
                                                                          {99.0, 0.009, 200.0}}));
        rig.frame->toolButton_Start->click();
        if (withResults) {
            rig.pressStartButton();
            QVERIFY(WaitFor([&] { return !rig.window->IsRunning && rig.window->IsFinished; }));
        } else {
            // Stopping while armed produces no results. The wait ends once the window has stopped
            // waiting and Ok is enabled again.
            rig.frame->toolButton_Stop->click();
            QVERIFY(WaitFor([&] { return !rig.window->IsWaiting && rig.enabled(TTemplateWin::BTN_OK); }));
        }
        QVERIFY(rig.enabled(TTemplateWin::BTN_OK));
        {
            TConditionsScript script({TConditionsScript::Accept({"19", "25", "20"}, "второй")});
            rig.frame->toolButton_Ok->click();
            // Without results, Ok writes nothing and shows no panel. With results, the panel shows
            // once.
            QCOMPARE(script.shows, withResults ? 1 : 0);
        }
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), before);
        const QStringList after = MeasurementFiles(rig);
        QCOMPARE(after.size(), withResults ? 2 : 1);
        if (withResults) {
            // The second file is whichever of the two names differs from the first file's name.
            const QString second = after.at(after.at(0) == files.first() ? 1 : 0);
            const QJsonObject file = readJson(rig.test->Path() + "/" + second);
            QCOMPARE(file.value("Comment").toString(), QStringLiteral("второй"));
            // Phase A's tg in RES1 holds the second run's 0.009, not the first run's 0.0045.
            QCOMPARE(file.value("RESULTS").toObject().value("RES1").toObject().value("Tg_A").toDouble(), 0.009);
        }
    }

    void stopBeforeTheButtonIsPressed()
    {
        TResultWinRig rig;
        rig.open();
        QVERIFY(rig.waitForStatus());
        rig.window->SetRunState(TDevice::tsStopped);
        rig.frame->toolButton_Start->click();
        // A status in the armed state changes nothing on screen.
        QTest::qWait(300);
        QCOMPARE(rig.state(), QStringLiteral("Нажмите кнопку Старт"));
        // Stop while armed shows the stopping text at once and sends one stop request. No start
        // request is ever sent.
        rig.frame->toolButton_Stop->click();
        QCOMPARE(rig.state(), QStringLiteral("Остановка"));
        QVERIFY(WaitFor([&] { return !rig.window->IsWaiting; }));
        QCOMPARE(rig.link.board.requests("stop").size(), 1);
        QVERIFY(rig.link.board.requests("start").isEmpty());
        QVERIFY(!IsMeasuring);
        QVERIFY(rig.enabled(TTemplateWin::BTN_START));
        QCOMPARE(rig.blueLed(), int(THardwareInterface::LED_OFF));
    }

    void emergencyStopBitStopsTheRun()
    {
        TResultWinRig rig;
        // The button's bit arrives with the second measuring status.
        rig.link.board.setRunScript(
            TBoardSimulator::WithErrors(TBoardSimulator::FixedFrequencyRunScript(20), 3, TDevice::teEmergencyStop));
        rig.link.board.setResults(TBoardSimulator::FixedFrequencyResults(ThreePhases()));
        rig.open();
        QVERIFY(rig.waitForStatus());
        rig.window->SetRunState(TDevice::tsStopped);
        // What the line showed when the bit arrived.
        QString told;
        // Records the state line the first time a status carries the emergency-stop bit. The
        // isEmpty() guard keeps later statuses from overwriting it.
        QObject::connect(rig.link.link.get(), &THardwareInterface::onGetStatusStruct, rig.window,
                         [&](TStatusStruct* status) {
                             if (status->Errors & TDevice::teEmergencyStop && told.isEmpty())
                                 told = rig.state();
                         });
        rig.frame->toolButton_Start->click();
        rig.pressStartButton();
        QVERIFY(WaitFor([&] { return rig.window->IsRunning; }));
        // The stop request comes from the window itself, not from the script.
        QVERIFY(WaitFor([&] { return !rig.link.board.requests("stop").isEmpty(); }));
        // The recorded line is the live measurement text with the emergency-stop notice appended.
        QVERIFY2(told.startsWith("Измерение (") && told.endsWith(". Кнопка аварийной остановки"), qPrintable(told));
        QVERIFY(WaitFor([&] { return !rig.window->IsRunning; }));
        QVERIFY(!rig.link.board.isRunning());
        QVERIFY(!IsMeasuring);
        QVERIFY(rig.enabled(TTemplateWin::BTN_START));
        QCOMPARE(rig.blueLed(), int(THardwareInterface::LED_OFF));
        // After the run, MEAS_STATE is back at 0 and the simulator is no longer running.
        QCOMPARE(rig.link.link->MEAS_STATE, 0);
    }

    void silentBoardMidRunKeepsTheRunStoppable()
    {
        TResultWinRig rig;
        rig.link.board.setRunScript(TBoardSimulator::FixedFrequencyRunScript(4));
        rig.link.board.setResults(TBoardSimulator::FixedFrequencyResults(ThreePhases()));
        rig.open();
        QVERIFY(rig.waitForStatus());
        rig.window->SetRunState(TDevice::tsStopped);
        rig.frame->toolButton_Start->click();
        rig.pressStartButton();
        QVERIFY(WaitFor([&] { return rig.window->IsRunning; }));
        // Waiting for board step 2 makes the silence begin partway through the run, not before it.
        QVERIFY(WaitFor([&] { return rig.link.board.runStep() >= 2; }));
        rig.link.board.setSilent(true);

        // The line shows the link error but the run stays on. Only Stop is enabled, MEAS_STATE is
        // 3 and the blue LED blinks.
        QVERIFY(WaitFor([&] { return rig.state() == QStringLiteral("Ошибка связи с прибором!"); }));
        QVERIFY(rig.window->IsRunning);
        QVERIFY(IsMeasuring);
        QVERIFY(rig.enabled(TTemplateWin::BTN_STOP));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_START));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_OK));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_REPORT));
        QCOMPARE(rig.link.link->MEAS_STATE, 3);
        QCOMPARE(rig.blueLed(), int(THardwareInterface::LED_BLINK));

        // The link comes back: the run goes on and ends by itself.
        rig.link.board.setSilent(false);
        // Once the board answers again, the run ends normally with Start and Ok enabled.
        QVERIFY(WaitFor([&] { return !rig.window->IsRunning && rig.window->IsFinished; }));
        QVERIFY(!IsMeasuring);
        QVERIFY(rig.enabled(TTemplateWin::BTN_START));
        QVERIFY(rig.enabled(TTemplateWin::BTN_OK));
    }

    void timeOutOutsideARunFreesTheButtons()
    {
        TResultWinRig rig;
        rig.open();
        QVERIFY(rig.waitForStatus());
        // MEAS_STATE and the LED are forced into the armed state by hand, with no run behind them.
        rig.link.link->MEAS_STATE = 2;
        rig.link.link->SetLedState(THardwareInterface::LED_BLUE, THardwareInterface::LED_ON);
        // A refused connection does not show the link error; only a timeout does. Outside a run,
        // the timeout frees Start, resets MEAS_STATE to 0 and turns the LED off.
        emit rig.link.link->onError(QNetworkReply::ConnectionRefusedError);
        QVERIFY(!rig.state().contains("Ошибка связи"));
        emit rig.link.link->onError(QNetworkReply::TimeoutError);
        QCOMPARE(rig.state(), QStringLiteral("Ошибка связи с прибором!"));
        QVERIFY(rig.enabled(TTemplateWin::BTN_START));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_STOP));
        QCOMPARE(rig.link.link->MEAS_STATE, 0);
        QCOMPARE(rig.blueLed(), int(THardwareInterface::LED_OFF));
    }

    void closingAnArmedWindowResetsTheRunState()
    {
        TResultWinRig rig;
        rig.open();
        QVERIFY(rig.waitForStatus());
        rig.window->SetRunState(TDevice::tsStopped);
        rig.frame->toolButton_Start->click();
        QCOMPARE(rig.link.link->MEAS_STATE, 2);
        QVERIFY(IsMeasuring);

        TMessageBoxWatcher boxes;
        // Closing while armed asks nothing. The frame closes rejected and is hidden, MEAS_STATE
        // returns to 0, measuring ends and the LED goes off.
        rig.frame->close();
        QCOMPARE(rig.frame->result(), int(QDialog::Rejected));
        QVERIFY(!rig.frame->isVisible());
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(rig.link.link->MEAS_STATE, 0);
        QVERIFY(!IsMeasuring);
        QCOMPARE(rig.blueLed(), int(THardwareInterface::LED_OFF));
        // A press now starts nothing.
        rig.pressStartButton();
        // The 300 ms pause gives a board start request time to show up if one were sent.
        QTest::qWait(300);
        QVERIFY(rig.link.board.requests("start").isEmpty());
    }

    void closingARunningWindowStopsInstead()
    {
        TResultWinRig rig;
        // The 50-step script keeps the run going when close is called.
        rig.link.board.setRunScript(TBoardSimulator::FixedFrequencyRunScript(50));
        rig.open();
        QVERIFY(rig.waitForStatus());
        rig.window->SetRunState(TDevice::tsStopped);
        rig.frame->toolButton_Start->click();
        rig.pressStartButton();
        QVERIFY(WaitFor([&] { return rig.window->IsRunning; }));
        // Close is refused while running. The frame stays visible, shows the stopping text and
        // sends exactly one stop request.
        rig.frame->close();
        QVERIFY(rig.frame->isVisible());
        QCOMPARE(rig.state(), QStringLiteral("Остановка"));
        QVERIFY(WaitFor([&] { return !rig.window->IsRunning; }));
        QCOMPARE(rig.link.board.requests("stop").size(), 1);
    }

    void unsavedRunAsksOnCloseAndCancelledSaveKeepsTheWindow()
    {
        TResultWinRig rig;
        rig.open();
        // The flags are set directly, with no run. A finished, unsaved window that has results
        // asks before closing.
        rig.window->IsFinished = true;
        rig.window->HasResults = true;

        // "Сохранить", then the conditions panel cancelled: stays open.
        {
            // The confirmation box is answered Yes, and the conditions panel that follows is
            // cancelled.
            TConditionsScript script({TConditionsScript::Cancel()}, TMessageBoxWatcher::answer(QMessageBox::Yes));
            rig.frame->close();
            QCOMPARE(script.watcher.count(), 1);
            // The title is compared exactly as the code spells it.
            QCOMPARE(script.watcher.seen.first().title, QStringLiteral("Потверждение"));
            QCOMPARE(script.shows, 1);
            QVERIFY(rig.frame->isVisible());
            QVERIFY(MeasurementFiles(rig).isEmpty());
            QVERIFY(!rig.window->IsSaved);
        }
        // "Отмена" keeps it open; "Не сохранять" closes.
        {
            // Cancel in the box keeps the window open.
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Cancel));
            rig.frame->close();
            QVERIFY(rig.frame->isVisible());
        }
        {
            // No closes the window without writing any measurement file.
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::No));
            rig.frame->close();
            QVERIFY(!rig.frame->isVisible());
            QVERIFY(MeasurementFiles(rig).isEmpty());
        }
    }

    void failedWriteAddsNoLevel()
    {
        TResultWinRig rig;
        rig.open();
        // Only IsFinished is set, and that is enough for Ok to show the conditions panel.
        rig.window->IsFinished = true;
        // The test folder is replaced by a file: nothing can be written into it.
        const QString folder = rig.test->Path();
        rig.test->EnsureLoaded();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeBytes(folder, "not a folder"));
        const int before = rig.test->ChildCount();

        // The panel is accepted with no entered values, so the write fails on the blocked folder.
        TConditionsScript script({TConditionsScript::Accept()});
        rig.frame->toolButton_Ok->click();
        QCOMPARE(script.shows, 1);
        QCOMPARE(script.watcher.count(), 1);
        // The error box text starts with the write-error prefix and a newline.
        QVERIFY(script.watcher.lastText().startsWith("Ошибка при записи файла измерения:\n"));
        QCOMPARE(rig.test->ChildCount(), before);
        QVERIFY(!rig.window->IsSaved);
        // After the failure no level is added and no Measurement is held. Ok stays enabled so the
        // save can be tried again.
        QVERIFY(!rig.window->Measurement);
        QVERIFY(rig.enabled(TTemplateWin::BTN_OK));
    }

    void storedMeasurementIsReadOnlyAndResavedWhole()
    {
        TResultWinRig rig;
        // A stored measurement with results, conditions and a comment.
        TMeasurementSettingsStruct settings;
        // The settings start as a copy of the test's own. BaseTgH is then set to 0.3 so the file
        // can be told apart from the test's norm of 0.1.
        static_cast<const TMeasurementSettingsStruct*>(rig.test)->CopyTo(&settings);
        settings.BaseTgH = {0.3, 0.3, 0.3};
        TMeasurementResultsStruct results;
        results.METHODID = 30;
        for (int c = 0; c < 3; ++c) {
            results.Channel[std::size_t(c)][TMeasurementResultsStruct::RecCurrent].Val = 110.0 + c;
            results.Channel[std::size_t(c)][TMeasurementResultsStruct::RecTg].Val = 0.004 + 0.0002 * c;
            results.Channel[std::size_t(c)][TMeasurementResultsStruct::RecCapacitance].Val = 301.0 + c;
        }
        TMeasurementResultsAddStruct additions;
        // The conditions time, 09:30:15, differs from the save time, 09:31:00. The header shows
        // the save time and the conditions panel shows the conditions time.
        additions.Add_DateTime = QDateTime(QDate(2023, 5, 17), QTime(9, 30, 15));
        additions.Add_TempAir = 12.5;
        additions.Add_TempObj = 31.0;
        additions.Add_TempRef = 20.0;
        additions.MethodName = QStringLiteral("ГОСТ");
        const QDateTime saved(QDate(2023, 5, 17), QTime(9, 31, 0));
        const QString name = MeasurementFileName(30, saved);
        const QString path = rig.test->Path() + "/" + name;
        // The stored measurement has a comment, and its JSON is kept in before for comparison
        // after resaving.
        QVERIFY(SaveMeasurementFile(path, &settings, &results, &additions, "осмотр", saved));
        const QJsonObject before = readJson(path);
        // Clearing and reloading the children makes the new file appear as the test's only
        // TMeasurementLevel.
        rig.test->ClearChildren();
        rig.test->EnsureLoaded();
        QCOMPARE(rig.test->ChildCount(), 1);
        auto* level = dynamic_cast<TMeasurementLevel*>(rig.test->ChildAt(0));
        QVERIFY(level);

        // Opening the window on a level puts it in archive mode: Start is off, and Ok stays on for
        // resaving.
        rig.open(level);
        QVERIFY(rig.state().startsWith("Архивное от 17.05.2023 09:31:00"));
        QVERIFY(!rig.enabled(TTemplateWin::BTN_START));
        QVERIFY(rig.enabled(TTemplateWin::BTN_OK));
        QVERIFY(rig.window->IsArchive && rig.window->IsSaved && rig.window->IsFinished);
        // The spin boxes show the stored air and object temperatures, 12.5 and 31.0.
        QCOMPARE(rig.window->doubleSpinBox_TempEnv->value(), 12.5);
        QCOMPARE(rig.window->doubleSpinBox_TempObj->value(), 31.0);
        // Judged against the test's present norms.
        QCOMPARE(rig.window->Settings.BaseTgH[0], 0.1);

        // Statuses and results of the board change nothing here.
        TMeasurementResultsStruct other;
        // A foreign tg of 0.9 and a status of 3 are emitted. The archive window must ignore both.
        other.Channel[0][TMeasurementResultsStruct::RecTg].Val = 0.9;
        emit rig.link.link->onGetMeasurementResultsStruct(&other);
        TStatusStruct status;
        status.State = 3;
        emit rig.link.link->onGetStatusStruct(&status);
        QCOMPARE(rig.window->Results.Channel[0][TMeasurementResultsStruct::RecTg].Val,
                 results.Channel[0][TMeasurementResultsStruct::RecTg].Val);
        QVERIFY(rig.state().startsWith("Архивное от"));
        QVERIFY(rig.window->IsSaved);
        // StartMeasurement is ignored on an archived measurement, so measuring never begins.
        rig.window->StartMeasurement();
        QVERIFY(!IsMeasuring);

        // Re-saved unchanged: the same file, nothing lost, the date kept.
        {
            TConditionsScript script({TConditionsScript::Accept()});
            rig.frame->toolButton_Ok->click();
            QCOMPARE(script.shows, 1);
            // The panel shows once, with the conditions time 09:30:15 and not the save time.
            QCOMPARE(script.shownTimes, QStringList {"09:30:15"});
        }
        // Resaving writes the same file name and adds no new file.
        QCOMPARE(QDir(rig.test->Path()).entryList({"measurement_*.json"}, QDir::Files), QStringList {name});
        const QJsonObject again = readJson(path);
        // Every key is compared value by value. The key lists must then also match, so resaving
        // adds no key.
        for (const QString& key : before.keys())
            QVERIFY2(again.value(key) == before.value(key), qPrintable(key));
        QCOMPARE(again.keys(), before.keys());

        // A changed condition is written; the rest stays.
        {
            // New conditions and a new comment are entered, so the resave has changes to write.
            TConditionsScript edit({TConditionsScript::Accept({"14", "31", "20"}, "повторный осмотр")});
            rig.frame->toolButton_Ok->click();
            QCOMPARE(edit.shows, 1);
        }
        const QJsonObject after = readJson(path);
        // Only the entered air temperature and the comment change. Results, settings, save time
        // and conditions time keep their stored values.
        QCOMPARE(after.value("RESULTSADD").toObject().value("Add_TempAir").toDouble(), 14.0);
        QCOMPARE(after.value("Comment").toString(), QStringLiteral("повторный осмотр"));
        QCOMPARE(after.value("RESULTS"), before.value("RESULTS"));
        QCOMPARE(after.value("SETTINGS"), before.value("SETTINGS"));
        QCOMPARE(after.value("SaveDateTime"), before.value("SaveDateTime"));
        QCOMPARE(after.value("RESULTSADD").toObject().value("Add_DateTime"),
                 before.value("RESULTSADD").toObject().value("Add_DateTime"));
        // The level already loaded in the test shows the new comment without a reload.
        QCOMPARE(level->Comment, QStringLiteral("повторный осмотр"));

        // Never asks on close.
        TMessageBoxWatcher boxes;
        rig.frame->close();
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!rig.frame->isVisible());
    }

    void emulationRunsAWholeMeasurement_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::newRow("bushings") << int(TDevice::ttFreqFix);
        QTest::newRow("winding") << int(TDevice::ttFreqFixTr);
    }
    void emulationRunsAWholeMeasurement()
    {
        QFETCH(int, testMode);
        // The rig is built with true as its third argument. The run below makes no requests to the
        // board.
        TResultWinRig rig(testMode, QJsonObject(), true);
        TLinkRig& emulated = rig.link;
        rig.open();
        QVERIFY(rig.waitForStatus());
        rig.window->SetRunState(TDevice::tsStopped);
        rig.frame->toolButton_Start->click();
        QCOMPARE(emulated.link->MEAS_STATE, 2);
        // Without a board a tap on the blue LED stands for the Start button.
        QTest::mouseClick(rig.frame->label_Blue, Qt::LeftButton);
        QVERIFY(WaitFor([&] { return rig.window->IsRunning; }));
        QVERIFY(WaitFor([&] { return !rig.window->IsRunning && rig.window->IsFinished; }));
        QVERIFY(rig.window->HasResults);
        QVERIFY(!IsMeasuring);
        // A dash in the cell would mean no value, so any other text shows the emulated run
        // produced capacitance.
        QVERIFY(rig.cell(0, 3) != QStringLiteral("-"));
        QVERIFY(emulated.board.requests().isEmpty());
        // Outside emulation the picture does nothing.
        AppConfig.EmulateHardware = 0;
        rig.frame->toolButton_Start->click();
        QTest::mouseClick(rig.frame->label_Blue, Qt::LeftButton);
        QCOMPARE(emulated.link->MEAS_STATE, 2);
    }

    void sweepChartsPlannedAndMeasuredPoints()
    {
        // The sweep runs from 20 to 100 Hz in steps of 10, with only phase A switched on.
        QJsonObject settings = TResultWinRig::DefaultSettings(TDevice::ttFreq);
        QJsonObject meas = settings.value("MEAS").toObject();
        meas.insert("StartFreq", 20.0);
        meas.insert("StepFreq", 10.0);
        meas.insert("StopFreq", 100.0);
        settings.insert("MEAS", meas);
        QJsonObject param = settings.value("PARAM").toObject();
        param.insert("Phase", QJsonArray {true, false, false});
        settings.insert("PARAM", param);
        TResultWinRig rig(TDevice::ttFreq, settings);
        rig.open();
        auto points = [&](int series) {
            QList<qreal> xs;
            const auto list = rig.window->ChartA->series();
            if (series < list.size())
                for (const QPointF& p : static_cast<QLineSeries*>(list[series])->points())
                    xs << p.x();
            return xs;
        };
        // No results yet: the planned frequencies, drawn but not stored.
        QCOMPARE(points(0), (QList<qreal> {20, 30, 40, 50, 60, 70, 80, 90, 100}));
        // Every channel's frequency array stays all zero, so the planned points exist only on the
        // chart.
        for (const auto& channel : rig.window->Results.Channel)
            QVERIFY(channel[TMeasurementResultsStruct::RecFrequency].ValArr == (std::array<double, 24> {}));
        // The planned series is drawn but hidden until results arrive.
        QVERIFY(!rig.window->ChartA->series().first()->isVisible());

        // Measured 20, 30, 70: a point at 50 Hz from the single values between them.
        TMeasurementResultsStruct results;
        auto& a = results.Channel[0];
        const double freqs[3] = {20, 30, 70};
        for (int i = 0; i < 3; ++i) {
            a[TMeasurementResultsStruct::RecFrequency].ValArr[std::size_t(i)] = freqs[i];
            a[TMeasurementResultsStruct::RecTg].ValArr[std::size_t(i)] = 0.004;
            a[TMeasurementResultsStruct::RecCapacitance].ValArr[std::size_t(i)] = 300.0;
        }
        // Phase A's single tg of 0.005 becomes the inserted 50 Hz point, drawn as 0.5 after
        // scaling by 100. The array tg of 0.004 stays at 20, 30 and 70 Hz.
        a[TMeasurementResultsStruct::RecTg].Val = 0.005;
        emit rig.link.link->onGetMeasurementResultsStruct(&results);
        QCOMPARE(points(0), (QList<qreal> {20, 30, 50, 70}));
        const auto tg = static_cast<QLineSeries*>(rig.window->ChartA->series().first())->points();
        QCOMPARE(tg[2].y(), 0.5);
        // The series is shown once measured points arrive.
        QVERIFY(rig.window->ChartA->series().first()->isVisible());
    }

    // Report of a stored measurement: rebuilt at report width, shown in its
    // frame with the values, the record untouched and the widths freed after.
    void reportButtonShowsTheStoredResults()
    {
        TResultWinRig rig;
        TMeasurementSettingsStruct settings;
        // The settings start as a copy of the test's own. Each channel also gets 50 Hz in the
        // first slot of its frequency array.
        static_cast<const TMeasurementSettingsStruct*>(rig.test)->CopyTo(&settings);
        TMeasurementResultsStruct results;
        results.METHODID = TDevice::ttFreqFix;
        for (int c = 0; c < 3; ++c) {
            results.Channel[std::size_t(c)][TMeasurementResultsStruct::RecCurrent].Val = 110.0 + c;
            results.Channel[std::size_t(c)][TMeasurementResultsStruct::RecTg].Val = 0.00417 + 0.0001 * c;
            results.Channel[std::size_t(c)][TMeasurementResultsStruct::RecCapacitance].Val = 312.34 + c;
            results.Channel[std::size_t(c)][TMeasurementResultsStruct::RecFrequency].ValArr[0] = 50.0;
        }
        TMeasurementResultsAddStruct additions;
        additions.Add_DateTime = QDateTime(QDate(2023, 5, 17), QTime(9, 30, 15));
        const QDateTime saved(QDate(2023, 5, 17), QTime(9, 31, 0));
        const QString path = rig.test->Path() + "/" + MeasurementFileName(TDevice::ttFreqFix, saved);
        QVERIFY(SaveMeasurementFile(path, &settings, &results, &additions, QString(), saved));
        rig.test->ClearChildren();
        rig.test->EnsureLoaded();
        auto* level = dynamic_cast<TMeasurementLevel*>(rig.test->ChildAt(0));
        QVERIFY(level);
        rig.open(level);
        QVERIFY(rig.enabled(TTemplateWin::BTN_REPORT));
        // Tab 2 is selected beforehand so the check below can show that building the report leaves
        // the tab at 0.
        rig.window->tabWidget_Data->setCurrentIndex(2);
        // A copy of the stored frequency array, used to prove that building the report leaves it
        // unchanged.
        const auto storedFreq = rig.window->Results.Channel[0][TMeasurementResultsStruct::RecFrequency].ValArr;

        int shownWidth = -1;
        bool waitClosed = false;
        QString shownHtml;
        TMessageBoxWatcher watcher;
        watcher.addStep(
            QStringLiteral("report"),
            FrameShows<TReportWin>,
            [&](QWidget* w) {
                auto* frame = static_cast<TTemplateWin*>(w);
                // Chart A's width is read while the report frame is up. It is expected to be 800
                // pixels, the report width.
                shownWidth = rig.window->ChartViewA->width();
                // A null ActiveWaitMessage here shows the wait message had already closed when the
                // report frame appeared.
                waitClosed = ActiveWaitMessage.isNull();
                shownHtml = frame->findChild<TReportWin*>()->Html();
                frame->toolButton_Cancel->click();
            });
        rig.frame->toolButton_Report->click();
        QVERIFY(watcher.stepsDone());
        QCOMPARE(shownWidth, 800);
        QVERIFY(waitClosed);
        QCOMPARE(shownHtml, ReportHtml);
        // Each value is formatted as the report prints it. Phase A's tg 0.00417 prints as 0.417
        // and phase C's 0.00437 as 0.437. Capacitances 312.34 and 314.34 print as 312.3 and 314.3,
        // and current 110.0 prints as 110.000.
        for (const char* value : {"<p>110.000</p>", "<p>0.417</p>", "<p>312.3</p>", "<p>0.437</p>", "<p>314.3</p>"})
            QVERIFY2(ReportHtml.contains(QString::fromUtf8(value)), value);
        QVERIFY(ReportHtml.contains("scheme.png"));
        // There are three report pictures, and the second is 800 pixels wide.
        QCOMPARE(rig.window->ReportPictures.size(), 3);
        QCOMPARE(rig.window->ReportPictures[1].width(), 800);
        QCOMPARE(rig.window->tabWidget_Data->currentIndex(), 0);
        // After the report, the chart views' width limits are back at Qt's defaults.
        QCOMPARE(rig.window->ChartViewA->maximumWidth(), QWIDGETSIZE_MAX);
        QCOMPARE(rig.window->ChartViewB->minimumWidth(), 0);
        QVERIFY(rig.window->Results.Channel[0][TMeasurementResultsStruct::RecFrequency].ValArr == storedFreq);
        QVERIFY(rig.frame->isVisible());
    }

    void settingsViewGivesTheTestOnlyTheNorms()
    {
        TResultWinRig rig;
        rig.open();
        // The window gets norms of 0.25 and a TestV of 5000. Only the norms reach the test: its
        // TestV and the file's TestV stay at 10000.
        rig.window->Settings.BaseTgH = {0.25, 0.25, 0.25};
        rig.window->Settings.TestV = 5000;
        TMessageBoxWatcher driver;
        // The driver is set to accept the settings view that the TestConfig button opens.
        AcceptSettingsView(driver);
        rig.frame->toolButton_TestConfig->click();
        QVERIFY(driver.stepsDone());
        QCOMPARE(rig.test->BaseTgH[0], 0.25);
        QCOMPARE(rig.test->TestV, 10000);
        const QJsonObject file = readJson(rig.test->SettingsFilePath());
        QCOMPARE(file.value("SETTINGS").toObject().value("MEAS").toObject().value("TestV").toInt(), 10000);
        QCOMPARE(file.value("SETTINGS").toObject().value("PARAM").toObject().value("BaseTgH").toArray().at(0).toDouble(),
                 0.25);
    }

    // The conditions panel corrects the tank temperature while saving: the
    // window's inputs, its reduced tg and its report follow the file, as the
    // measurement reopened from the database shows them.
    void savedConditionsReachScreenAndReport()
    {
        TResultWinRig rig;
        // The global adjustment tables are saved so they can be restored at the end. Meanwhile a
        // single table with points at 10, 20 and 30 degrees is installed.
        const QList<TAdjStruct> tables = AdjSettings.Adjs;
        AdjSettings.Adjs = {TAdjStruct {QStringLiteral("Вводы"), 0, {{10, 0.8}, {20, 1.0}, {30, 1.3}}}};
        rig.open();
        TMeasurementResultsStruct results;
        results.METHODID = TDevice::ttFreqFix;
        for (int c = 0; c < 3; ++c) {
            results.Channel[std::size_t(c)][TMeasurementResultsStruct::RecCurrent].Val = 110.0 + c;
            results.Channel[std::size_t(c)][TMeasurementResultsStruct::RecTg].Val = 0.00417 + 0.0001 * c;
            results.Channel[std::size_t(c)][TMeasurementResultsStruct::RecCapacitance].Val = 312.34 + c;
        }
        // IsFinished is set and results are emitted, so the window holds values without any run.
        rig.window->IsFinished = true;
        emit rig.link.link->onGetMeasurementResultsStruct(&results);
        // Temperature reduction is turned on with averaging index 0 and a tank temperature of 30.
        // The cells are recorded at that temperature as at30.
        rig.window->groupBox_Temp->setChecked(true);
        rig.window->comboBox_Avg->setCurrentIndex(0);
        rig.window->doubleSpinBox_TempObj->setValue(30.0);
        const QStringList at30 = ResultCells(rig);

        {
            // The panel's entry of 25 for the tank temperature replaces the window's 30, so the
            // spin boxes and the reduced cells must follow it.
            TConditionsScript script({TConditionsScript::Accept({"18", "25", "20"})});
            rig.frame->toolButton_Ok->click();
            QCOMPARE(script.shows, 1);
        }
        QVERIFY(rig.window->IsSaved);
        QCOMPARE(rig.window->doubleSpinBox_TempEnv->value(), 18.0);
        QCOMPARE(rig.window->doubleSpinBox_TempObj->value(), 25.0);
        QCOMPARE(rig.window->doubleSpinBox_TempPriv->value(), 20.0);
        QVERIFY(rig.window->groupBox_Temp->isChecked());
        const QStringList shown = ResultCells(rig);
        QVERIFY(shown != at30);
        // The report is captured so it can be compared with the one from the reopened measurement.
        const QString report = ShownReport(rig);
        QVERIFY(!report.isEmpty());

        // The frame is dropped and the folder reloaded. The single level must keep a tank
        // temperature of 25 and the adjustment table's name.
        rig.frame.reset();
        rig.test->ClearChildren();
        rig.test->EnsureLoaded();
        QCOMPARE(rig.test->ChildCount(), 1);
        auto* level = dynamic_cast<TMeasurementLevel*>(rig.test->ChildAt(0));
        QVERIFY(level);
        QCOMPARE(level->Additions.Add_TempObj, 25.0);
        QCOMPARE(level->Additions.MethodName, QStringLiteral("Вводы"));
        rig.open(level);
        // The reopened window shows the same cells and the same report as the window that saved
        // the file.
        QCOMPARE(ResultCells(rig), shown);
        QCOMPARE(ShownReport(rig), report);
        AdjSettings.Adjs = tables;
    }

    // Accepted norms that cannot be written: the write-error box; the
    // window still judges with them.
    void unwritableNormsAreReported()
    {
        TResultWinRig rig;
        rig.open();
        // The folder is blocked before the norms are accepted, so writing the settings file fails.
        QVERIFY(BlockTestFolder(rig));
        rig.window->Settings.BaseTgH = {0.25, 0.25, 0.25};
        TMessageBoxWatcher driver;
        AcceptSettingsView(driver);
        rig.frame->toolButton_TestConfig->click();
        QVERIFY(driver.stepsDone());
        QCOMPARE(driver.count(), 1);
        // A single Critical box appears, with its title and a text that ends in the settings file
        // path.
        QCOMPARE(driver.seen.first().icon, QMessageBox::Critical);
        QCOMPARE(driver.seen.first().title, QStringLiteral("Внимание!"));
        QCOMPARE(driver.lastText(), "Ошибка при записи файла:\n" + rig.test->SettingsFilePath());
        // Even though the write failed, the window still judges with the accepted 0.25.
        QCOMPARE(rig.window->Settings.BaseTgH[0], 0.25);
    }

    // The progress bar of a run: its scale is the first time left that a
    // running status brings, its value the time passed since.
    void progressFollowsTheTimeLeft()
    {
        // With no global hardware interface, the window stands alone and its slots are called
        // directly.
        QVERIFY(!HardwareInterface);
        // The interval is 20 ms only while the window is built and goes back to 1000 right after.
        // The test relies on the window taking the interval at construction.
        TResultWin_Measurement::RefreshIntervalMs = 20;
        TResultWin_Measurement window;
        TResultWin_Measurement::RefreshIntervalMs = 1000;
        // In the starting state the bar is shown with a provisional scale of 1000.
        window.SetRunState(TDevice::tsStarting);
        QVERIFY(!window.progressBar->isHidden());
        QCOMPARE(window.progressBar->maximum(), 1000);
        TStatusStruct status;
        status.State = TDevice::tsMeasuring;
        // Not running yet: the scale stays.
        StatusTimeLeft = 55;
        window.onGetStatusStruct(&status);
        QCOMPARE(window.progressBar->maximum(), 1000);

        // After the hardware start, the first status of 40 sets the scale to 40 and the value to
        // 0. The next status of 30 is 40 − 30 = 10 later, and the poll then waits for the value to
        // reach 11.
        window.onStartMeasurementHardware();
        StatusTimeLeft = 40;
        window.onGetStatusStruct(&status);
        QCOMPARE(window.progressBar->maximum(), 40);
        QCOMPARE(window.progressBar->value(), 0);
        StatusTimeLeft = 30;
        window.onGetStatusStruct(&status);
        QCOMPARE(window.progressBar->maximum(), 40);
        QTRY_COMPARE(window.progressBar->value(), 11);

        // A first time left of exactly 1000 leaves the scale to the next status.
        window.SetRunState(TDevice::tsStarting);
        StatusTimeLeft = 1000;
        window.onGetStatusStruct(&status);
        QCOMPARE(window.progressBar->maximum(), 1000);
        StatusTimeLeft = 900;
        window.onGetStatusStruct(&status);
        QCOMPARE(window.progressBar->maximum(), 900);
        QTRY_COMPARE(window.progressBar->value(), 1);
        // Stopping the measurement hides the bar again.
        StatusTimeLeft = 0;
        window.onStopMeasurement();
        QVERIFY(window.progressBar->isHidden());
    }

    void databaseHooksOpenTheWindows()
    {
        TResultWinRig rig;
        // Installs the window hooks, and all three DatabaseScreens entries must then be set.
        InstallResultWindows();
        QVERIFY(DatabaseScreens.RunMeasurement);
        QVERIFY(DatabaseScreens.ViewMeasurement);
        QVERIFY(DatabaseScreens.EditConditions);
        // The test's run action opens the window; Cancel closes it.
        QTimer::singleShot(100, [] {
            TCloseModalsOnFailure closeOnFailure;
            auto* frame = qobject_cast<TTemplateWin*>(QApplication::activeModalWidget());
            QVERIFY(frame && frame->findChild<TResultWin_Measurement*>());
            frame->toolButton_Cancel->click();
        });
        // Open() returns false after Cancel, and no modal widget is left open.
        QVERIFY(!rig.test->Open());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestResultWinRun)
#include "tst_resultwin_run.moc"
