// Start button, LEDs and the run state of a measurement.

#include "HardwareInterface.h"

#include "Gpio.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSysInfo>

#include <climits>

namespace {

// Default host name of the Raspberry Pi operating system.
const QString RaspberryPiHostName = QStringLiteral("raspberrypi");

} // namespace

// ---------------------------------------------------------------- tick

void THardwareInterface::Tick()
{
    // Pins are configured before this tick's first read or write; after the first tick the call
    // returns at once.
    SetUpPins();
    ProcessRequestQueue();

    const int level = ReadStartButton();
    // The button LED's recorded level follows the raw sample, while the debouncer treats any
    // non-zero level as pressed. Without a gpio tool DigitalRead gives 0, so the button stays
    // released.
    LedOn[LED_BUTTON] = level == 1;
    DebounceButton(level != 0);

    // BlinkPhase counts 0 to 8 and wraps, giving a blink period of nine ticks.
    BlinkPhase = BlinkPhase + 1 > 8 ? 0 : BlinkPhase + 1;
    UpdateLedLines();

    // onLedsChanged is emitted at most once per tick, however many LEDs changed in it.
    if (LedsDirty) {
        LedsDirty = false;
        emit onLedsChanged(LedState.data(), LedOn.data());
    }
}

void THardwareInterface::DebounceButton(bool pressed)
{
    // A press counts only after two pressed samples in a row, and a release only after two
    // released samples; one stray sample falls back. Example: samples 1,1,1,0,1 fire OnStartButton
    // once, on the second 1; the lone 0 goes to state 3 and back to 2 with no release.
    switch (ButtonState) {
    case 0: // released
        if (pressed) {
            ButtonState = 1;
            ButtonTicks = 1;
        }
        break;
    case 1: // first pressed sample
        if (pressed) {
            ++ButtonTicks;
            ButtonState = 2;
            SetLedState(LED_BUTTON, LED_ON);
            // The start action fires once per press, on its second pressed sample, when
            // ButtonTicks is 2.
            OnStartButton();
        } else {
            ButtonState = 0;
        }
        break;
    case 2: // pressed
        if (pressed)
            ++ButtonTicks;
        else
            ButtonState = 3;
        break;
    case 3: // first released sample
        if (pressed) {
            ButtonState = 2;
        } else {
            // The button LED goes off only after two released samples in a row.
            SetLedState(LED_BUTTON, LED_OFF);
            ButtonState = 0;
        }
        break;
    default:
        // Any unknown state falls back to released.
        ButtonState = 0;
        break;
    }
}

void THardwareInterface::UpdateLedLines()
{
    for (int i = 0; i < int(LedPins.size()); ++i) {
        bool level = false;
        if (LedState[i] == LED_ON)
            level = true;
        else if (LedState[i] == LED_BLINK)
            level = BlinkPhase >= 4; // 500 ms lit, 400 ms dark
        // Only a changed level is written, so without wiringPi a gpio command runs per change, not
        // per tick.
        if (level != LedOn[i]) {
            DigitalWrite(LedPins[i], level ? 1 : 0);
            LedOn[i] = level;
            LedsDirty = true;
        }
    }
}

// ---------------------------------------------------------------- LEDs

void THardwareInterface::SetLedState(int index, int state)
{
    // An index outside LedState is ignored.
    if (index < 0 || index >= int(LedState.size()))
        return;
    const LED_STATE value = LED_STATE(state);
    // Setting the state an LED already has does not mark the LEDs dirty.
    if (LedState[index] != value) {
        LedState[index] = value;
        LedsDirty = true;
    }
}

THardwareInterface::LED_STATE THardwareInterface::GetLedState(int index) const
{
    // An index outside LedState reads as LED_OFF.
    if (index < 0 || index >= int(LedState.size()))
        return LED_OFF;
    return LedState[index];
}

void THardwareInterface::NotifyLeds()
{
    // This emits the current states whether or not anything changed.
    emit onLedsChanged(LedState.data(), LedOn.data());
}

void THardwareInterface::UpdateLedsFromStatus(int state, int errors)
{
    // Any of these three errors makes both red and green blink, whatever the state.
    if (errors & (TStatusStruct::ErrAdc | TStatusStruct::ErrEmergencyStop | TStatusStruct::ErrNoData)) {
        SetLedState(LED_RED, LED_BLINK);
        SetLedState(LED_GREEN, LED_BLINK);
        return;
    }
    // Example: state 1 with no errors lights red and green; state 0 with some other error bit
    // turns red off and makes green blink.
    SetLedState(LED_RED, state != 0 ? LED_ON : LED_OFF);
    SetLedState(LED_GREEN, errors == 0 ? LED_ON : LED_BLINK);
}

// ---------------------------------------------------------------- run state

void THardwareInterface::MakeRunId(TMeasurementSettingsStruct& settings) const
{
    // bounded(1, INT_MAX) yields 1 to INT_MAX-1, so an id is never 0; an id already set is kept.
    if (settings.M_ID == 0)
        settings.M_ID = QRandomGenerator::global()->bounded(1, INT_MAX);
}

bool THardwareInterface::StartMeasurement(TMeasurementSettingsStruct* settings)
{
    if (settings) {
        MakeRunId(*settings);
        settings->CopyTo(&ArmedSettings);
    } else {
        // Armed with no settings, TestMode 0 makes a later button press queue no start request.
        ArmedSettings.TestMode = 0;
    }
    // State 2 means armed, waiting for the Start button to begin the hardware run.
    MEAS_STATE = 2;
    // The debouncer restarts, so a press already under way must be seen twice again.
    ButtonState = 0;
    ButtonTicks = 0;
    SetLedState(LED_BLUE, LED_ON);
    emit onStartMeasurement();
    return true;
}

void THardwareInterface::WaitStartButton()
{
    // State 1 means a press only signals onStartButtonPressed and starts nothing.
    MEAS_STATE = 1;
    ButtonState = 0;
    ButtonTicks = 0;
    SetLedState(LED_BLUE, LED_ON);
}

bool THardwareInterface::StartMeasurementHardware(TMeasurementSettingsStruct* settings)
{
    if (settings) {
        MakeRunId(*settings);
        settings->CopyTo(&ArmedSettings);
    }
    // Returns false without changing MEAS_STATE, the LEDs or the queue.
    if (ArmedSettings.TestMode == 0)
        return false;

    EmulatorCounter = 0;
    // This covers settings armed earlier that never got an id.
    MakeRunId(ArmedSettings);
    // Example: M_ID 70000 gives 70000 & 0xFFFF = 4464.
    EmulatorRunId = quint16(quint32(ArmedSettings.M_ID) & 0xFFFFu);
    MEAS_STATE = 3;

    QJsonObject body;
    ArmedSettings.WriteSettings(body);
    qDebug().noquote() << QStringLiteral("StartMeasurementHardware    M_ID = %1").arg(ArmedSettings.M_ID)
                       << QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));

    SetLedState(LED_BLUE, LED_BLINK);
    AddRequest(REQUEST_START, &body);
    return true;
}

bool THardwareInterface::StopMeasurement()
{
    QueueStop();
    return true;
}

void THardwareInterface::QueueStop()
{
    // Pending requests are dropped, so the stop does not wait behind a queued start.
    ClearRequests();
    Requests.insert(REQUEST_STOP, QJsonDocument());
}

void THardwareInterface::OnStartReply()
{
    emit onStartMeasurementHardware();
}

void THardwareInterface::OnStopReply()
{
    // The run state returns to 0 only when the stop is answered.
    MEAS_STATE = 0;
    SetLedState(LED_BLUE, LED_OFF);
    emit onStopMeasurement();
}

void THardwareInterface::ResetMeasurementState()
{
    SetLedState(LED_BLUE, LED_OFF);
    MEAS_STATE = 0;
}

void THardwareInterface::OnStartButton()
{
    switch (MEAS_STATE) {
    case 1:
        // One-shot: after this, further presses do nothing until WaitStartButton or
        // StartMeasurement arms again.
        MEAS_STATE = 0;
        SetLedState(LED_BLUE, LED_BLINK);
        emit onStartButtonPressed(ButtonTicks);
        break;
    case 2:
        // MEAS_STATE is set to 3 before the call, so it stays 3 even when StartMeasurementHardware
        // returns false.
        MEAS_STATE = 3;
        SetLedState(LED_BLUE, LED_BLINK);
        emit onStartButtonPressed(ButtonTicks);
        StartMeasurementHardware(nullptr);
        break;
    case 3:
        MEAS_STATE = 0;
        // A press that stops a run reports 0 ticks.
        emit onStartButtonPressed(0);
        QueueStop();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- GPIO

void THardwareInterface::SetUpPins()
{
    if (PinsSetUp)
        return;
    PinsSetUp = true;
    for (int pin : LedPins) {
        // Every LED line starts as an output driven low.
        PinMode(pin, true);
        DigitalWrite(pin, 0);
    }
    PinMode(ButtonPin, false);
    // Mode 0 selects no pull resistor, "tri" on the gpio-tool path.
    PullUpDnControl(ButtonPin, 0);
}

bool THardwareInterface::HaveGpioTool()
{
    if (!GpioToolChecked) {
        // The search runs once, so the warning appears once per object.
        GpioToolChecked = true;
        GpioToolFound = !FindProgram(QStringLiteral("gpio")).isEmpty();
        if (!GpioToolFound)
            qWarning() << "The gpio tool is not on the PATH: the LED lines stay as they are, the Start button reads as released";
    }
    return GpioToolFound;
}

bool THardwareInterface::UseWiringPi()
{
    // This is checked on every call: wiringPi is used only when available and the host name is
    // exactly "raspberrypi", otherwise the gpio tool.
    return Gpio::Available() && QSysInfo::machineHostName() == RaspberryPiHostName;
}

void THardwareInterface::PinMode(int pin, bool output)
{
    if (UseWiringPi()) {
        Gpio::PinMode(pin, output);
        return;
    }
    if (!HaveGpioTool())
        return;
    BashCommand(QStringList {QStringLiteral("gpio"), QStringLiteral("mode"), QString::number(pin),
                             output ? QStringLiteral("out") : QStringLiteral("in")});
}

void THardwareInterface::PullUpDnControl(int pin, int pud)
{
    if (UseWiringPi()) {
        Gpio::PullUpDnControl(pin, pud);
        return;
    }
    if (!HaveGpioTool())
        return;
    // pud 1 selects "down", pud 2 selects "up", and any other value selects "tri".
    const QString mode = pud == 1 ? QStringLiteral("down") : pud == 2 ? QStringLiteral("up") : QStringLiteral("tri");
    BashCommand(QStringList {QStringLiteral("gpio"), QStringLiteral("mode"), QString::number(pin), mode});
}

void THardwareInterface::DigitalWrite(int pin, int value)
{
    if (UseWiringPi()) {
        Gpio::DigitalWrite(pin, value);
        return;
    }
    if (!HaveGpioTool())
        return;
    BashCommand(QStringList {QStringLiteral("gpio"), QStringLiteral("write"), QString::number(pin),
                             QString::number(value)});
}

int THardwareInterface::DigitalRead(int pin)
{
    if (UseWiringPi())
        return Gpio::DigitalRead(pin);
    if (!HaveGpioTool())
        return 0;
    // The level is what the tool prints, whatever it warns about on standard
    // error or returns; only a tool that cannot run or hangs gives 0.
    QByteArray output;
    bool ranToEnd = false;
    RunCommand(QStringList {QStringLiteral("gpio"), QStringLiteral("read"), QString::number(pin)}, false, &output, {},
               GpioReadTimeoutMs, &ranToEnd);
    if (!ranToEnd)
        return 0;
    bool ok = false;
    // Example: output "1\n" gives 1; text that is not a number gives 0.
    const int value = output.trimmed().toInt(&ok);
    return ok ? value : 0;
}

int THardwareInterface::ReadStartButton()
{
    return DigitalRead(ButtonPin);
}
