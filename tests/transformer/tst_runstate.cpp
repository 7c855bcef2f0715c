// Start button, LEDs and the run state of a measurement. The link's ticks
// are run by hand; the button is pressed through the fake `gpio read`.

#include "LinkRig.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using Link = THardwareInterface;

namespace {

// LED lines out and low, the button line in without pull resistor.
const QList<QStringList> PinSetUp {{"gpio", "mode", "5", "out"}, {"gpio", "write", "5", "0"},
                                   {"gpio", "mode", "7", "out"}, {"gpio", "write", "7", "0"},
                                   {"gpio", "mode", "2", "out"}, {"gpio", "write", "2", "0"},
                                   {"gpio", "mode", "3", "in"},  {"gpio", "mode", "3", "tri"}};

// What one onLedsChanged emission reported: the four LED states and the four lit flags. They are
// copied out of the pointers the signal passes, so checks made later do not read the link's arrays
// as they are by then.
struct TLedsRecord
{
    std::array<Link::LED_STATE, 4> states;
    std::array<bool, 4> on;
};

} // namespace

class tst_RunState : public QObject
{
    Q_OBJECT

    std::unique_ptr<TLinkRig> rig;
    // Points into rig->link and is set back to null whenever that link is destroyed, so that no
    // test goes on using it.
    Link* link = nullptr;
    // Every onLedsChanged emission, in order. Cleared in init, and by some tests after their first
    // tick so that only later changes are counted.
    QList<TLedsRecord> notified;

    // Two high ticks is the least the debounce accepts as a press: "1000" gives none, while "110"
    // gives one.
    void press(int ticks = 2)
    {
        rig->fakes.setGpioInput(3, 1);
        rig->ticks(ticks);
    }

    // Two low ticks release the button. One low sample does not ("11011" stays one held press), so
    // a press() right after release(1) would not count as a new press.
    void release(int ticks = 2)
    {
        rig->fakes.setGpioInput(3, 0);
        rig->ticks(ticks);
    }

    // Ticks, serving the queue and letting replies come in, until cond.
    template <typename F>
    bool tickUntil(F cond, int maxTicks = 3000)
    {
        // The condition is checked before every tick and once more at the end, so a condition that
        // turns true on the last allowed tick still passes. The loop gives up after maxTicks
        // ticks.
        for (int i = 0; i < maxTicks && !cond(); ++i)
            rig->ticks(1, 10);
        return cond();
    }

private Q_SLOTS:
    // Qt calls init before each test function, so every test gets a fresh rig whose fake command
    // calls, GPIO levels and LED history start empty.
    void init()
    {
        rig = std::make_unique<TLinkRig>(true);
        QVERIFY(rig->isValid());
        link = rig->link.get();
        notified.clear();
        // Exactly four entries are copied from each pointer the signal passes.
        connect(link, &Link::onLedsChanged, this, [this](const Link::LED_STATE* states, bool* on) {
            TLedsRecord r;
            std::copy(states, states + 4, r.states.begin());
            std::copy(on, on + 4, r.on.begin());
            notified << r;
        });
    }

    void cleanup()
    {
        // The rig owns the link, so resetting the rig also destroys the link; the raw pointer is
        // then cleared.
        rig.reset();
        link = nullptr;
    }

    // Set-up of the lines and one notification at the first tick, lines low
    // at the end.
    void setUpAndTearDown()
    {
        // Before the first tick no gpio command has run: the set-up of the lines waits until it is
        // first needed.
        QVERIFY(rig->fakes.calls(QStringLiteral("gpio")).isEmpty());
        QCOMPARE(notified.size(), 0);
        // Three ticks still give exactly one set-up sequence and one notification.
        rig->ticks(3);
        QCOMPARE(rig->fakes.calls(QStringLiteral("gpio")), PinSetUp);
        QCOMPARE(notified.size(), 1);
        // A value-initialised array is all zeros, so the first notification reports every LED in
        // state 0 and none lit.
        QVERIFY(notified[0].states == (std::array<Link::LED_STATE, 4> {}));
        QVERIFY(notified[0].on == (std::array<bool, 4> {}));

        // NotifyLeds emits straight away, with no tick and no change, which raises the count from
        // 1 to 2.
        link->NotifyLeds();
        QCOMPARE(notified.size(), 2);

        rig->fakes.clearCalls();
        rig->link.reset();
        QCOMPARE(rig->fakes.calls(QStringLiteral("gpio")),
                 (QList<QStringList> {{"gpio", "write", "5", "0"}, {"gpio", "write", "7", "0"},
                                      {"gpio", "write", "2", "0"}}));
    }

    // The lines are set up once, before anything drives them: at the first
    // tick of the link's own timer, ahead of an LED changed before it, or at
    // the end of a link that never ticked.
    void setUpBeforeFirstUse_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<QList<QStringList>>("after");
        QTest::newRow("own timer") << "timer" << QList<QStringList> {};
        QTest::newRow("LED changed before the first tick")
            << "led" << QList<QStringList> {{"gpio", "write", "7", "1"}};
        QTest::newRow("ended without a tick")
            << "end" << QList<QStringList> {{"gpio", "write", "5", "0"}, {"gpio", "write", "7", "0"},
                                            {"gpio", "write", "2", "0"}};
    }
    void setUpBeforeFirstUse()
    {
        QFETCH(QString, use);
        QFETCH(QList<QStringList>, after);
        QVERIFY(rig->fakes.calls(QStringLiteral("gpio")).isEmpty());
        // The link's own timer runs with a 10 ms interval until the first notification appears,
        // then the interval is set back to 0 before the calls are compared.
        if (use == QLatin1String("timer")) {
            link->SetTickInterval(10);
            QTRY_VERIFY_WITH_TIMEOUT(notified.size() == 1, 5000);
            link->SetTickInterval(0);
        } else if (use == QLatin1String("led")) {
            link->SetLedState(Link::LED_GREEN, Link::LED_ON);
            rig->ticks(2);
        } else {
            // A link destroyed before any tick still runs the set-up sequence first, followed by
            // the three low writes.
            rig->link.reset();
            link = nullptr;
        }
        QCOMPARE(rig->fakes.calls(QStringLiteral("gpio")), PinSetUp + after);
    }

    void pullModes()
    {
        rig->fakes.clearCalls();
        // Mode 0 gives tri, 1 gives down and 2 gives up; 7, which matches none of these, falls
        // back to tri.
        for (int pud : {0, 1, 2, 7})
            link->PullUpDnControl(3, pud);
        QCOMPARE(rig->fakes.calls(), (QList<QStringList> {{"gpio", "mode", "3", "tri"}, {"gpio", "mode", "3", "down"},
                                                         {"gpio", "mode", "3", "up"}, {"gpio", "mode", "3", "tri"}}));
        // Without wiringPi the pull modes go through the gpio tool, which is why they show up as
        // recorded calls.
        QVERIFY(!Link::UseWiringPi());
    }

    void buttonReads()
    {
        // The printed text is taken as an integer: a trailing newline is accepted, "2" is returned
        // as 2 and not clamped, text that is not a number gives 0, and a missing tool gives 0.
        rig->fakes.setGpioInputText(3, "1\n");
        QCOMPARE(link->ReadStartButton(), 1);
        rig->fakes.setGpioInputText(3, "2");
        QCOMPARE(link->ReadStartButton(), 2);
        rig->fakes.setGpioInputText(3, "high");
        QCOMPARE(link->ReadStartButton(), 0);
        rig->fakes.removeCommand(QStringLiteral("gpio"));
        QCOMPARE(link->ReadStartButton(), 0);
    }

    // Ticks read the button on every tick: with the `gpio` tool missing no
    // process is started at all (a failed start keeps its pipes open), and
    // with the tool each read ends cleanly; the open handles stay flat.
    void ticksKeepHandlesFlat_data()
    {
        QTest::addColumn<bool>("haveGpio");
        QTest::newRow("no gpio") << false;
        QTest::newRow("recording gpio") << true;
    }
    void ticksKeepHandlesFlat()
    {
        QFETCH(bool, haveGpio);
        // Counts the entries in /proc/self/fd, so this check depends on Linux's proc filesystem.
        const auto openHandles = [] {
            return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
        };
        if (!haveGpio)
            rig->fakes.removeCommand(QStringLiteral("gpio"));
        // Ten warm-up ticks with the red LED on let the set-up and any handles opened on first use
        // settle before the baseline is taken.
        link->SetLedState(Link::LED_RED, Link::LED_ON);
        rig->ticks(10);
        const qsizetype before = openHandles();
        for (int i = 0; i < 300; ++i) {
            // The green LED is toggled on every tick, so each tick does both an LED write and a
            // button read.
            link->SetLedState(Link::LED_GREEN, i % 2 ? Link::LED_ON : Link::LED_OFF);
            rig->ticks(1);
        }
        // A slack of two handles is allowed over the baseline; a leak of one handle per tick would
        // add about 300.
        QVERIFY2(openHandles() <= before + 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(openHandles())));
        if (haveGpio) {
            QCOMPARE(rig->fakes.gpioOutput(7), 1);
        } else {
            QVERIFY(rig->fakes.calls(QStringLiteral("gpio")).isEmpty());
            QCOMPARE(link->ReadStartButton(), 0);
        }
    }

    // The level is what `gpio read` prints, whatever it writes on standard
    // error and whatever its exit code.
    void buttonReadIgnoresWarnings_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("level");
        QTest::newRow("warning") << QByteArray("echo 'warning: wiringPi' >&2\necho 1\n") << 1;
        QTest::newRow("exit code") << QByteArray("echo 1\nexit 3\n") << 1;
        QTest::newRow("both, low") << QByteArray("echo 0\necho oops >&2\nexit 1\n") << 0;
        QTest::newRow("not a number") << QByteArray("echo high\n") << 0;
        QTest::newRow("nothing") << QByteArray("echo 'no gpio' >&2\nexit 1\n") << 0;
    }
    void buttonReadIgnoresWarnings()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, level);
        QFile file(QDir(rig->fakes.binDir()).filePath(QStringLiteral("gpio")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The fake exits 0 for every first argument other than read, so the set-up and LED writes
        // succeed silently and only a read runs the row's script.
        file.write("#!/bin/sh\n[ \"$1\" = read ] || exit 0\n" + script);
        file.close();
        // The script must carry the owner's execute bit to be started as a command.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(link->ReadStartButton(), level);
    }

    // A `gpio read` that hangs is given up after the read's own time-out,
    // not after the hour allowed to other commands: the level it prints
    // late is not taken.
    void hungButtonReadIsGivenUp()
    {
        QFile script(QDir(rig->fakes.binDir()).filePath(QStringLiteral("gpio")));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\n[ \"$1\" = read ] || exit 0\n/bin/sleep 2\necho 1\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // With a 200 ms read time-out the script is still in its 2 s sleep when the read gives up,
        // so the late "1" is ignored and the level is 0.
        link->GpioReadTimeoutMs = 200;
        QCOMPARE(link->ReadStartButton(), 0);
    }

    // Samples per tick and the presses they give.
    void debounce_data()
    {
        QTest::addColumn<QString>("samples");
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("heldAtEnd");
        QTest::newRow("single high sample") << "1000" << 0 << false;
        QTest::newRow("alternating") << "1010101010" << 0 << false;
        QTest::newRow("two high samples") << "110" << 1 << true;
        QTest::newRow("released after two lows") << "1100" << 1 << false;
        QTest::newRow("one low sample does not release") << "11011" << 1 << true;
        QTest::newRow("two presses") << "11001100" << 2 << false;
        QTest::newRow("any non-zero level") << "22" << 1 << true;
        QTest::newRow("held five seconds") << QString(50, QLatin1Char('1')) << 1 << true;
    }
    void debounce()
    {
        QFETCH(QString, samples);
        QFETCH(int, presses);
        QFETCH(bool, heldAtEnd);
        link->MEAS_STATE = 1; // every accepted press is seen as a signal
        QSignalSpy pressed(link, &Link::onStartButtonPressed);
        int seen = 0;
        for (QChar c : samples) {
            // digitValue turns '2' into the level 2, which covers the "any non-zero level" row.
            rig->fakes.setGpioInput(3, c.digitValue());
            rig->ticks(1);
            if (pressed.size() > seen) {
                seen = pressed.size();
                // A press while idle emits nothing, so the state is armed again after each press
                // that was seen; otherwise the second press in "11001100" would go unseen.
                link->MEAS_STATE = 1;
            }
        }
        QCOMPARE(pressed.size(), presses);
        QCOMPARE(link->LedState[Link::LED_BUTTON] == Link::LED_ON, heldAtEnd);
        // Only the 50-sample row checks ButtonTicks: fifty high ticks in a row must count 50.
        if (samples.size() == 50)
            QCOMPARE(link->ButtonTicks, 50);
    }

    void ledStateAndNotifications()
    {
        // The first tick does the set-up and sends its notification; clearing afterwards leaves
        // only the changes this test makes.
        rig->ticks(1);
        notified.clear();
        link->SetLedState(1, 1);
        rig->ticks(1);
        QCOMPARE(notified.size(), 1);
        QCOMPARE(notified.last().states[1], Link::LED_ON);
        QCOMPARE(notified.last().on[1], true);
        QCOMPARE(rig->fakes.gpioOutput(7), 1);

        // Repeating the same state, using index 5, or using index -1 causes no notification. Index
        // 5 reads back as LED_OFF.
        link->SetLedState(1, 1);
        link->SetLedState(5, 1);
        link->SetLedState(-1, 2);
        rig->ticks(2);
        QCOMPARE(notified.size(), 1);
        QCOMPARE(link->GetLedState(5), Link::LED_OFF);
        QCOMPARE(link->GetLedState(1), Link::LED_ON);

        // Any other value is stored but lights nothing.
        link->SetLedState(0, 7);
        rig->ticks(1);
        QCOMPARE(rig->fakes.gpioOutput(5), 0);
    }

    // A blinking LED: 5 ticks lit, 4 dark; every level change is written to
    // its line and notified.
    void blinking()
    {
        // The first tick runs the set-up and its notification, which are then cleared along with
        // the recorded calls.
        rig->ticks(1);
        notified.clear();
        rig->fakes.clearCalls();
        link->SetLedState(2, 2);
        rig->ticks(27);
        const QList<int> writes = rig->fakes.gpioWrites(2);
        QCOMPARE(writes, (QList<int> {1, 0, 1, 0, 1, 0}));
        // The state change itself, then every level change.
        QCOMPARE(notified.size(), 7);
        QCOMPARE(notified[0].states[2], Link::LED_BLINK);
        QCOMPARE(notified[0].on[2], false);
        QCOMPARE(notified[1].on[2], true);
        QCOMPARE(notified[2].on[2], false);
    }

    void ledsFromStatus_data()
    {
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        // Each row gives the error bits, the measurement state, and the expected red (LedState[0])
        // and green (LedState[1]) states, where 1 is lit and 2 is blinking.
        QTest::newRow("idle, no errors") << 0 << 0 << 0 << 1;
        QTest::newRow("measuring") << 0 << 3 << 1 << 1;
        QTest::newRow("not earthed, measuring") << 0x400 << 3 << 1 << 2;
        QTest::newRow("no data") << 0x8 << 0 << 2 << 2;
        QTest::newRow("emergency stop") << 0x4 << 3 << 2 << 2;
        QTest::newRow("adc") << 0x2 << 1 << 2 << 2;
        QTest::newRow("settings error") << 0x1 << 0 << 0 << 2;
    }
    void ledsFromStatus()
    {
        QFETCH(int, errors);
        QFETCH(int, state);
        QFETCH(int, red);
        QFETCH(int, green);
        // The state is passed first and the error bits second.
        link->UpdateLedsFromStatus(state, errors);
        QCOMPARE(int(link->LedState[0]), red);
        QCOMPARE(int(link->LedState[1]), green);
    }

    void runIdentifiers()
    {
        // A settings object with M_ID 0 is given a positive id, which is also copied into
        // ArmedSettings. An id that is already set is kept, as the third call shows. Every call
        // emits onStartMeasurement, leaves MEAS_STATE at 2 and turns the blue LED (index 2) on.
        TMeasurementSettingsStruct settings;
        settings.TestMode = 30;
        QSignalSpy armed(link, &Link::onStartMeasurement);
        link->StartMeasurement(&settings);
        const int first = settings.M_ID;
        QVERIFY(first > 0);
        QCOMPARE(link->ArmedSettings.M_ID, first);
        settings.M_ID = 0;
        link->StartMeasurement(&settings);
        QVERIFY(settings.M_ID > 0);
        const int second = settings.M_ID;
        link->StartMeasurement(&settings);
        QCOMPARE(settings.M_ID, second);
        QCOMPARE(armed.size(), 3);
        QCOMPARE(link->MEAS_STATE, 2);
        QCOMPARE(link->LedState[2], Link::LED_ON);
    }

    // Arm, press: "start" with the armed settings, blue blinks; press
    // again: the queue holds only "stop"; its reply ends the run.
    void armPressPressAgain()
    {
        QSignalSpy started(link, &Link::onStartMeasurementHardware);
        QSignalSpy stopped(link, &Link::onStopMeasurement);
        QSignalSpy pressed(link, &Link::onStartButtonPressed);
        TMeasurementSettingsStruct settings;
        settings.TestMode = 44;
        settings.TestV = 2500;
        settings.DeviceShortForm = true;
        link->StartMeasurement(&settings);
        link->GetStatusStruct();
        QCOMPARE(link->LedState[2], Link::LED_ON);

        press();
        QCOMPARE(pressed.size(), 1);
        // The signal carries the state the press leaves: 2 here, and 0 for the second press.
        QCOMPARE(pressed[0][0].toInt(), 2);
        QCOMPARE(link->MEAS_STATE, 3);
        QCOMPARE(link->LedState[2], Link::LED_BLINK);
        // The emulator receives the low 16 bits of M_ID as its run id.
        QCOMPARE(EmulatorRunId, quint16(settings.M_ID & 0xFFFF));
        QVERIFY(link->Requests.contains(Link::REQUEST_START));
        QVERIFY(tickUntil([&] { return started.size() == 1; }));
        // The start body carries the armed settings under SETTINGS/MEAS and has no PARAM key.
        const QJsonObject body = rig->board.requests("start").first().json();
        QCOMPARE(body["SETTINGS"]["MEAS"]["TestV"].toInt(), 2500);
        QVERIFY(!body["SETTINGS"].toObject().contains("PARAM"));

        release();
        link->GetStatusStruct();
        link->GetMeasurementResultsStruct();
        press();
        QCOMPARE(pressed.size(), 2);
        QCOMPARE(pressed[1][0].toInt(), 0);
        QCOMPARE(link->MEAS_STATE, 0);
        // After the second press, request key 1 (stop) is the only entry left in the queue, and
        // the blue LED keeps blinking until the stop reply arrives.
        QCOMPARE(link->Requests.keys(), QList<int> {1});
        QCOMPARE(link->LedState[2], Link::LED_BLINK);
        QVERIFY(tickUntil([&] { return stopped.size() == 1; }));
        QCOMPARE(link->LedState[2], Link::LED_OFF);
        QCOMPARE(rig->board.requestPaths().last(), QStringLiteral("stop"));
        rig->ticks(2);
        QCOMPARE(rig->fakes.gpioOutput(2), 0);

        // A press while idle does nothing.
        release();
        press();
        QCOMPARE(pressed.size(), 2);
        QVERIFY(link->Requests.isEmpty());
    }

    void stopFromScreen()
    {
        QSignalSpy stopped(link, &Link::onStopMeasurement);
        TMeasurementSettingsStruct settings;
        settings.TestMode = 30;
        link->StartMeasurement(&settings);
        press();
        QCOMPARE(link->MEAS_STATE, 3);
        link->GetStatusStruct();
        // StopMeasurement returns true but leaves MEAS_STATE at 3. Only the stop reply sets it to
        // 0.
        QVERIFY(link->StopMeasurement());
        QCOMPARE(link->MEAS_STATE, 3); // left to the stop reply
        QCOMPARE(link->Requests.keys(), QList<int> {1});
        QVERIFY(tickUntil([&] { return stopped.size() == 1; }));
        QCOMPARE(link->MEAS_STATE, 0);
        QCOMPARE(link->LedState[2], Link::LED_OFF);
        // The queue holds only the stop request, so the status request queued earlier never
        // reaches the board.
        QVERIFY(!rig->board.requestPaths().contains(QStringLiteral("status")));
    }

    void armedWithoutSettings()
    {
        // A null settings pointer arms with default ArmedSettings. The press then runs the run
        // state and the LED but queues no start; the next press still queues the stop.
        link->StartMeasurement(nullptr);
        QCOMPARE(link->ArmedSettings.TestMode, 0);
        press();
        QCOMPARE(link->MEAS_STATE, 3);
        QCOMPARE(link->LedState[2], Link::LED_BLINK);
        QVERIFY(link->Requests.isEmpty());
        release();
        press();
        QCOMPARE(link->MEAS_STATE, 0);
        QCOMPARE(link->Requests.keys(), QList<int> {1});
    }

    void waitAndReset()
    {
        QSignalSpy pressed(link, &Link::onStartButtonPressed);
        // Waiting for the button sets state 1 with blue lit. The press returns the state to 0,
        // makes blue blink and emits the signal, but queues nothing.
        link->WaitStartButton();
        QCOMPARE(link->MEAS_STATE, 1);
        QCOMPARE(link->LedState[2], Link::LED_ON);
        press();
        QCOMPARE(link->MEAS_STATE, 0);
        QCOMPARE(link->LedState[2], Link::LED_BLINK);
        QCOMPARE(pressed.size(), 1);
        QVERIFY(link->Requests.isEmpty());

        link->MEAS_STATE = 3;
        // The reset goes from state 3 to 0 with blue off and queues no request.
        link->ResetMeasurementState();
        QCOMPARE(link->MEAS_STATE, 0);
        QCOMPARE(link->LedState[2], Link::LED_OFF);
        QVERIFY(link->Requests.isEmpty());
    }

    // A failed start leaves the run state to the windows.
    void failedStartKeepsState()
    {
        QSignalSpy errors(link, &Link::onError);
        // Wrong credentials make the board refuse the start. onError is emitted, while the state
        // stays at 3 and blue keeps blinking.
        rig->board.setCredentials(QStringLiteral("admin"), QStringLiteral("9999"));
        TMeasurementSettingsStruct settings;
        settings.TestMode = 30;
        link->StartMeasurement(&settings);
        press();
        QVERIFY(tickUntil([&] { return errors.size() == 1; }));
        QCOMPARE(link->MEAS_STATE, 3);
        QCOMPARE(link->LedState[2], Link::LED_BLINK);
    }
};

QTEST_GUILESS_MAIN(tst_RunState)
#include "tst_runstate.moc"
