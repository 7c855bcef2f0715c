// The built-in emulation of the board: status steps of a simulated run and
// whole runs answered by the link itself.

#include "Constants.h"
#include "LinkRig.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Link = THardwareInterface;
using Rec = TMeasurementResultsStruct;

namespace {

// One emulated status reply as runSteps records it: the run state, the measured frequency, and the
// global StatusTimeLeft read right after that reply.
struct TStep
{
    int state;
    double freq;
    int timeLeft;
};

// Emulated status replies, each from a fresh record, until the run has
// stopped (or limit replies).
QList<TStep> runSteps(int limit = 400)
{
    QList<TStep> steps;
    // Setting EmulatorNewRun makes the next emulated reply begin a run, so in every test here the
    // first recorded state is 1.
    EmulatorNewRun = true;
    for (int i = 0; i < limit; ++i) {
        // A fresh TStatusStruct is made for each reply, so the run moving forward across replies
        // shows that its progress is kept in the emulator globals and not in the record.
        TStatusStruct status;
        status.Emulate(true);
        // timeLeft comes from the global StatusTimeLeft, not from a field of the record.
        steps << TStep {status.State, status.FreqMeas, StatusTimeLeft};
        // The stopped reply (state 0) is kept before the loop ends. A run with n measuring replies
        // therefore gives n + 2 entries: start, n measuring replies, then stop.
        if (status.State == 0)
            break;
    }
    return steps;
}

} // namespace

class tst_Emulation : public QObject
{
    Q_OBJECT

    std::unique_ptr<TLinkRig> rig;
    // Points into rig->link, so it is valid only between init and cleanup.
    Link* link = nullptr;

    // Raises GPIO input 3 for two ticks, then lowers it for two, which makes a press and release.
    // wholeRun arms a run and needs this press before onStartMeasurementHardware fires.
    void press()
    {
        rig->fakes.setGpioInput(3, 1);
        rig->ticks(2);
        rig->fakes.setGpioInput(3, 0);
        rig->ticks(2);
    }

private Q_SLOTS:
    void init()
    {
        // The emulation reads these global settings, so each test starts again from the defaults
        // and edits only what it checks.
        CurrentMeasurementSettings.SetDefaults();
        rig = std::make_unique<TLinkRig>(true, true);
        QVERIFY(rig->isValid());
        link = rig->link.get();
    }

    void cleanup()
    {
        // The rig is destroyed before link is cleared, because link points into the rig.
        rig.reset();
        link = nullptr;
    }

    void sweepOverTable()
    {
        // Mode 34 with a table length above zero sweeps over the FreqTable entries instead of a
        // start/stop range.
        CurrentMeasurementSettings.TestMode = 34;
        CurrentMeasurementSettings.TestV = 1000;
        CurrentMeasurementSettings.FreqTableLen = 3;
        CurrentMeasurementSettings.FreqTable[0] = 50;
        CurrentMeasurementSettings.FreqTable[1] = 100;
        CurrentMeasurementSettings.FreqTable[2] = 200;
        // Entry 3 lies past FreqTableLen, so a 999 in the expected frequencies would show an entry
        // read past the table.
        CurrentMeasurementSettings.FreqTable[3] = 999; // not a used entry
        const QList<TStep> steps = runSteps();
        // Trace: the start reply is at 50 with 3 left. Each measuring reply takes the next entry
        // and counts down (100/2, 200/1), then one more at 200/0, then stop. Three entries give
        // three measuring replies.
        const QList<TStep> expected {{1, 50, 3}, {3, 100, 2}, {3, 200, 1}, {3, 200, 0}, {0, 200, 0}};
        QCOMPARE(steps.size(), expected.size());
        for (int i = 0; i < steps.size(); ++i) {
            QCOMPARE(steps[i].state, expected[i].state);
            QCOMPARE(steps[i].freq, expected[i].freq);
            QCOMPARE(steps[i].timeLeft, expected[i].timeLeft);
        }
    }

    // Measuring steps of a run by test kind; a fresh record per reply.
    void runLength_data()
    {
        // "measuring" counts the replies with state 3; "freq" is the frequency of the first
        // (start) reply.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("tableLen");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("measuring");
        QTest::addColumn<double>("freq");
        // The sweep count is the span over the step: (600 − 50) / 2.5 = 220 measuring replies.
        QTest::newRow("sweep by step") << 34 << 0 << 50.0 << 600.0 << 2.5 << 220 << 50.0;
        // (60 − 50) / 4 = 2.5, which becomes 3 measuring replies.
        QTest::newRow("sweep, halves round away") << 36 << 0 << 50.0 << 60.0 << 4.0 << 3 << 50.0;
        // With step 0 the count is the span itself: 55 − 50 = 5.
        QTest::newRow("sweep, step 0: span") << 37 << 0 << 50.0 << 55.0 << 0.0 << 5 << 50.0;
        // A negative table length falls back to the range sweep: (60 − 50) / 5 = 2.
        QTest::newRow("sweep, table length negative") << 35 << -3 << 50.0 << 60.0 << 5.0 << 2 << 50.0;
        // When stop lies below start there are no measuring replies, and the start reply stays at
        // 600.
        QTest::newRow("sweep, falling range") << 34 << 0 << 600.0 << 50.0 << 2.5 << 0 << 600.0;
        // A fixed frequency gives one measuring reply, and the start reply already shows start +
        // step = 52.5.
        QTest::newRow("fixed frequency") << 31 << 0 << 50.0 << 600.0 << 2.5 << 1 << 52.5;
        // R60 and R600 give ten measuring replies at frequency 0, whatever the range.
        QTest::newRow("R60") << 44 << 0 << 50.0 << 600.0 << 2.5 << 10 << 0.0;
        QTest::newRow("R600") << 45 << 0 << 50.0 << 600.0 << 2.5 << 10 << 0.0;
        QTest::newRow("winding sweep") << 48 << 0 << 50.0 << 600.0 << 2.5 << 0 << 0.0;
    }
    void runLength()
    {
        QFETCH(int, mode);
        QFETCH(int, tableLen);
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, step);
        QFETCH(int, measuring);
        QFETCH(double, freq);
        CurrentMeasurementSettings.TestMode = mode;
        CurrentMeasurementSettings.FreqTableLen = tableLen;
        CurrentMeasurementSettings.StartFreq = start;
        CurrentMeasurementSettings.StopFreq = stop;
        CurrentMeasurementSettings.StepFreq = step;
        CurrentMeasurementSettings.TestV = 2500;
        // Both globals are cleared so that the counter check below counts only this run's replies.
        EmulatorCounter = 0;
        StatusTimeLeft = 0;
        const QList<TStep> steps = runSteps();
        QCOMPARE(steps.size(), measuring + 2);
        QCOMPARE(steps.first().state, 1);
        QCOMPARE(steps.last().state, 0);
        for (int i = 1; i <= measuring; ++i)
            QCOMPARE(steps[i].state, 3);
        QCOMPARE(steps.first().freq, freq);
        // EmulatorCounter equals the number of replies, start and stop included.
        QCOMPARE(EmulatorCounter, measuring + 2);

        TStatusStruct status;
        // The extra reply stays at state 0 and still counts. Avrgs is measuring + 3, the total
        // number of replies including this one. DCV and ACV echo TestV.
        status.Emulate(true); // the stopped run stays stopped
        QCOMPARE(status.State, 0);
        QCOMPARE(status.DCV, 2500.0);
        QCOMPARE(status.ACV, 2500.0);
        QCOMPARE(status.Avrgs, measuring + 3);

        // Emulate(false) sets EmulatorNewRun again and zeroes the voltages, the frequency and
        // StatusTimeLeft.
        status.Emulate(false);
        QVERIFY(EmulatorNewRun);
        QCOMPARE(status.State, 0);
        QCOMPARE(status.DCV, 0.0);
        QCOMPARE(status.FreqMeas, 0.0);
        QCOMPARE(StatusTimeLeft, 0);
    }

    // A winding test runs as the bushing kind of its measuring input.
    void windingRunsAsItsInputKind()
    {
        // Mode 47 with TestModeFree 31 runs as fixed frequency: one measuring reply at 50 + 0.5 =
        // 50.5.
        CurrentMeasurementSettings.TestMode = 47;
        CurrentMeasurementSettings.TestModeFree = 31;
        CurrentMeasurementSettings.FreqTableLen = 0;
        CurrentMeasurementSettings.StartFreq = 50.0;
        CurrentMeasurementSettings.StepFreq = 0.5;
        StatusTimeLeft = 0;
        const QList<TStep> steps = runSteps();
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps[1].state, 3);
        QCOMPARE(steps[1].freq, 50.5);
        // With TestModeFree 44 the run behaves as R60: 10 measuring replies + 2 = 12.
        CurrentMeasurementSettings.TestMode = 49;
        CurrentMeasurementSettings.TestModeFree = 44;
        QCOMPARE(runSteps().size(), 12);
        CurrentMeasurementSettings.TestModeFree = 0;
    }

    void recordsAnsweredByTheLink()
    {
        TDeviceStruct device;
        TDevParamStruct devparam;
        TMeasurementSettingsStruct settings;
        // 99 is a marker: the check that TestMode is 0 shows that the settings reply overwrote it.
        settings.TestMode = 99;
        connect(link, &Link::onGetDeviceStruct, this, [&](TDeviceStruct* d) { device = *d; });
        connect(link, &Link::onGetDevParam, this, [&](TDevParamStruct* p) { devparam = *p; });
        connect(link, &Link::onGetSettings, this, [&](TMeasurementSettingsStruct* s) { settings = *s; });
        QSignalSpy written(link, &Link::onWriteSettings);
        QSignalSpy graph(link, &Link::onGetGraphResult);
        link->GetDeviceStruct();
        link->GetDevParam();
        link->GetSettings();
        link->GetGraphResult();
        link->WriteSettings(settings);
        // A link error is set here so the check below shows that the first emulated answer clears
        // it.
        link->FirstLinkError = QDateTime::currentDateTime();
        // One request is answered per tick, lowest kind first. The settings write (6) goes at tick
        // one; device, devparam, settings and graph (8–11) go in the next four ticks.
        rig->ticks(1);
        QCOMPARE(written.size(), 1);
        QVERIFY(link->FirstLinkError.isNull());
        rig->ticks(4);
        QVERIFY(link->Requests.isEmpty());
        QCOMPARE(device.DEVICETYPE, QStringLiteral("Kalvar"));
        QCOMPARE(device.VER, QStringLiteral("1.00"));
        QCOMPARE(device.SERIAL, 11);
        QCOMPARE(device.HWVER, 1.0);
        QCOMPARE(devparam.LTCI, 10.0);
        QCOMPARE(devparam.LTCV, 141.0);
        QCOMPARE(settings.TestMode, 0);
        QCOMPARE(settings.StopFreq, 600.0);
        QCOMPARE(graph.size(), 1);
        // In emulation no request reaches the simulated board.
        QVERIFY(rig->board.requests().isEmpty());
    }

    // A whole run as a result window drives it: arm, press, poll status and
    // results; the run ends by itself with results.
    void wholeRun_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("tableLen");
        QTest::addColumn<QList<int>>("states");
        QTest::newRow("fixed frequency") << 30 << 0 << QList<int> {1, 3, 0};
        QTest::newRow("sweep over a table") << 35 << 3 << QList<int> {1, 3, 3, 0};
    }
    void wholeRun()
    {
        QFETCH(int, mode);
        QFETCH(int, tableLen);
        QFETCH(QList<int>, states);

        TMeasurementSettingsStruct settings;
        settings.TestMode = mode;
        settings.TestV = 10000;
        settings.FreqTableLen = tableLen;
        for (int i = 0; i < tableLen; ++i)
            settings.FreqTable[i] = 50.0 * (i + 1);
        // The emulation reads the global settings, so they are copied there before the run is
        // armed.
        settings.CopyTo(&CurrentMeasurementSettings);
        EmulatorNewRun = true;
        settings.DeviceShortForm = true;

        QList<int> seen;
        auto last = std::make_unique<Rec>();
        int resultsCount = 0;
        QSignalSpy started(link, &Link::onStartMeasurementHardware);
        connect(link, &Link::onGetStatusStruct, this, [&](TStatusStruct* s) { seen << s->State; });
        connect(link, &Link::onGetMeasurementResultsStruct, this, [&](Rec* r) {
            // M_ID and Averages are assigned after CopyTo so the checks below see the reply's
            // values.
            r->CopyTo(last.get());
            last->M_ID = r->M_ID;
            last->Averages = r->Averages;
            ++resultsCount;
        });

        // StartMeasurement only arms the run; the press starts it. Starting takes no emulator
        // step, so EmulatorCounter is still 0.
        link->StartMeasurement(&settings);
        press();
        QCOMPARE(started.size(), 1);
        QCOMPARE(link->MEAS_STATE, 3);
        QCOMPARE(EmulatorCounter, 0);

        // Status every tick; results while measuring and once after.
        for (int i = 0; i < 50 && (seen.isEmpty() || seen.last() != 0); ++i) {
            link->GetStatusStruct();
            rig->ticks(1);
            // seen.size() > 1 skips the start reply, so results are asked for only after a
            // measuring status.
            if (seen.size() > 1 && seen.last() == 3) {
                link->GetMeasurementResultsStruct();
                rig->ticks(1);
            }
        }
        // Results replies advance the run too, so status sees only some steps.
        QCOMPARE(seen, states);
        QVERIFY(resultsCount >= 1);
        QCOMPARE(int(last->M_ID), int(EmulatorRunId));
        // The emulated run id is the lower 16 bits of the M_ID that StartMeasurement assigned.
        QCOMPARE(int(EmulatorRunId), settings.M_ID & 0xFFFF);
        QCOMPARE(last->Counter, 1);
        QVERIFY(last->Averages > 0);
        QCOMPARE(last->Channel[0][Rec::RecResistance].GraphLen, 600);
        QCOMPARE(last->Channel[2][Rec::RecVoltage].ValArr[23], 2400.0);
        // The ratio record's Val4[2] must equal channel 1's resistance divided by channel 0's.
        const double ratio = last->Channel[1][Rec::RecResistance].Val4[2] / last->Channel[0][Rec::RecResistance].Val4[2];
        QCOMPARE(last->Channel[0][Rec::RecRatio].Val4[2], ratio);
        QVERIFY(last->Channel[1][Rec::RecTg].Val >= 0 && last->Channel[1][Rec::RecTg].Val < 10);
        QVERIFY(last->Channel[2][Rec::RecCapacitance].ValArr[5] < 100);

        // Red and green keep their states under emulation.
        QCOMPARE(link->LedState[0], Link::LED_OFF);
        QCOMPARE(link->LedState[1], Link::LED_OFF);
        QVERIFY(link->StatusReceived);

        // Stop: the run state ends with the emulated reply; later steps are idle.
        QSignalSpy stopped(link, &Link::onStopMeasurement);
        // The stop is answered within one tick: onStopMeasurement fires and MEAS_STATE drops to 0.
        link->StopMeasurement();
        rig->ticks(1);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(link->MEAS_STATE, 0);
        QCOMPARE(link->LedState[2], Link::LED_OFF);
        // A status request after the stop leaves EmulatorNewRun set, so the next run starts
        // afresh.
        link->GetStatusStruct();
        rig->ticks(1);
        QVERIFY(EmulatorNewRun);
        QVERIFY(rig->board.requests().isEmpty());
    }

    // The results step counts one average per reply and carries the run id.
    void resultsStep()
    {
        CurrentMeasurementSettings.TestMode = 44;
        EmulatorNewRun = true;
        EmulatorCounter = 0;
        // The run id is set by hand because no StartMeasurement call assigns one here.
        EmulatorRunId = 4321;
        auto r = std::make_unique<Rec>();
        // The first results reply begins the run: state 1, one average, Counter 1.
        r->Emulate(true);
        QCOMPARE(r->State, 1);
        QCOMPARE(r->Averages, 1);
        QCOMPARE(r->Avrgs, 1);
        QCOMPARE(int(r->M_ID), 4321);
        QCOMPARE(r->Counter, 1);
        for (int ch = 0; ch < 3; ++ch) {
            QCOMPARE(r->Channel[ch][Rec::RecCurrent].No, 1);
            QCOMPARE(r->Channel[ch][Rec::RecResistance].No, 14);
            QVERIFY(r->Channel[ch][Rec::RecCurrent].Val < 1.5);
            QVERIFY(r->Channel[ch][Rec::RecResistance].Val4[3] < 1e9);
        }
        auto r2 = std::make_unique<Rec>();
        // Averages moves to 2 across a fresh record, so the count lives outside the record, while
        // Counter stays 1.
        r2->Emulate(true);
        QCOMPARE(r2->State, 3);
        QCOMPARE(r2->Averages, 2);
        QCOMPARE(r2->Counter, 1);
    }
};

QTEST_GUILESS_MAIN(tst_Emulation)
#include "tst_emulation.moc"
