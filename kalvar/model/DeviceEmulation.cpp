// Simulated board values of the reply records, used when the configuration
// asks for the built-in emulation of the board.

#include "DeviceStructs.h"

#include "Constants.h"
#include "MeasurementSettings.h"

#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// True only for a bushing mode that is also a fixed-frequency mode.
bool IsFixedFrequencyTest(int mode)
{
    return TDevice::IsBushingTest(mode) && TDevice::IsFixedFreqTest(mode);
}

bool IsFrequencySweepTest(int mode)
{
    // True only for a bushing mode that is also a sweep mode.
    return TDevice::IsBushingTest(mode) && TDevice::IsSweepTest(mode);
}

// The board runs winding and free tests as the bushing kind that the
// settings carry in "TestModeFree".
int BoardKind(const TMeasurementSettingsStruct& settings)
{
    const int mode = settings.TestMode;
    if (TDevice::IsWindingTest(mode) || TDevice::IsFreeTest(mode))
        return settings.TestModeFree;
    return mode;
}

double Random()
{
    return QRandomGenerator::global()->generateDouble();
}

double Ratio(double numerator, double denominator)
{
    // A zero denominator gives 0, so Ratio(5.0, 0.0) returns 0.0 instead of infinity.
    return denominator != 0.0 ? numerator / denominator : 0.0;
}

} // namespace

void TDeviceStruct::Emulate(bool)
{
    // The emulated identity is fixed; the argument is not used.
    DEVICETYPE = ProductName;
    VER = QStringLiteral("1.00");
    SERIAL = 11;
    HWVER = 1.0;
}

void TDevParamStruct::Emulate(bool)
{
    // Constant tap-changer values; the argument is not used.
    LTCI = 10.0;
    LTCV = 141.0;
}

void TStatusStruct::Emulate(bool running)
{
    const TMeasurementSettingsStruct& settings = CurrentMeasurementSettings;

    // The counter grows only while running and is never reset here, so Avrgs keeps its last count
    // after a stop.
    if (running)
        ++EmulatorCounter;
    Avrgs = EmulatorCounter;

    if (!running) {
        // Marks the next running call as the start of a new run, and clears the state and readings
        // that the status reports.
        EmulatorNewRun = true;
        Errors = 0;
        State = Stopped;
        StatusTimeLeft = 0;
        DCV = 0.0;
        ACV = 0.0;
        FreqMeas = 0.0;
        return;
    }

    const int mode = BoardKind(settings);
    if (EmulatorNewRun) {
        const double span = settings.StopFreq - settings.StartFreq;
        // The step count is the span divided by the step, rounded. For example, start 50, stop 500
        // and step 50 give 9. A zero step gives the span itself.
        EmulatorSteps = settings.StepFreq != 0.0 ? std::round(span / settings.StepFreq) : span;
        // On the first running call the time left becomes 1 for a fixed-frequency test, the table
        // length or step count for a sweep, and 10 for the R60 and R600 kinds; any other kind
        // keeps its value.
        if (IsFixedFrequencyTest(mode)) {
            StatusTimeLeft = 1;
        } else if (IsFrequencySweepTest(mode)) {
            if (settings.FreqTableLen > 0) {
                StatusTimeLeft = settings.FreqTableLen;
            } else {
                // Whole steps; a negative or unbounded count gives none.
                const double steps = std::isfinite(EmulatorSteps) ? EmulatorSteps : 0.0;
                StatusTimeLeft = steps <= 0.0 ? 0 : int(std::min(std::trunc(steps), double(INT_MAX)));
            }
        } else if (mode == TDevice::ttR60 || mode == TDevice::ttR600) {
            StatusTimeLeft = 10;
        }
        EmulatorNewRun = false;
        State = SourceSetup;
    } else if (StatusTimeLeft != 0) {
        --StatusTimeLeft;
        State = Measuring;
    } else {
        State = Stopped;
    }

    if (IsFrequencySweepTest(mode)) {
        const int used = std::min(settings.FreqTableLen, FreqTableSize);
        if (used > 0) {
            // Past the last used entry the sweep stays at that entry.
            const int index = std::clamp(settings.FreqTableLen - StatusTimeLeft, 0, used - 1);
            FreqMeas = settings.FreqTable[std::size_t(index)];
        } else {
            // Without a table the frequency starts at StartFreq and grows by StepFreq on every
            // call; a frequency of exactly 0 restarts it at StartFreq.
            FreqMeas = FreqMeas == 0.0 ? settings.StartFreq : FreqMeas + settings.StepFreq;
        }
    } else if (IsFixedFrequencyTest(mode)) {
        // On the first call the time left is 1, so the frequency is StartFreq + StepFreq; a longer
        // time left would give StartFreq - StepFreq.
        FreqMeas = (StatusTimeLeft == 0 || StatusTimeLeft == 1) ? settings.StartFreq + settings.StepFreq
                                                                 : settings.StartFreq - settings.StepFreq;
    }

    DCV = settings.TestV;
    ACV = settings.TestV;
}

void TMeasurementResultsStruct::Emulate(bool running)
{
    // The status step runs first, so Averages follows the counter value it has just updated.
    TStatusStruct::Emulate(running);
    Averages = EmulatorCounter;
    M_ID = EmulatorRunId;

    for (int ch = 0; ch < ChannelCount; ++ch) {
        auto& channel = Channel[std::size_t(ch)];

        TResultValue& current = channel[RecCurrent];
        current.No = RecCurrent;
        current.Val = Random() * 1.5;

        TResultValue& cap = channel[RecCapacitance];
        cap.No = RecCapacitance;
        cap.Val = Random() * 100;
        for (double& v : cap.Val2Fr)
            v = Random() * 100;
        for (double& v : cap.ValArr)
            v = Random() * 100;

        TResultValue& tg = channel[RecTg];
        tg.No = RecTg;
        tg.Val = Random() * 10;
        for (double& v : tg.Val2Fr)
            v = Random() * 10;
        for (double& v : tg.ValArr)
            v = Random() * 10;

        TResultValue& res = channel[RecResistance];
        res.No = RecResistance;
        res.Val = Random() * 100000;
        for (double& v : res.Val4)
            v = Random() * 1e9;
        res.Graph.resize(600);
        for (double& v : res.Graph)
            v = Random() * 1e9;
        res.GraphLen = 600;

        // Voltage arrays are not random: element i holds (i + 1) * 100, giving 100, 200 and so on
        // up to 2400 for the 24 slots.
        TResultValue& volt = channel[RecVoltage];
        volt.Val = Random() * 100;
        for (std::size_t i = 0; i < volt.ValArr.size(); ++i)
            volt.ValArr[i] = double(i + 1) * 100;
    }

    // Channel 0's ratio is channel 1's resistance over channel 0's, and channel 1's ratio is
    // channel 2's over channel 1's, element by element; a zero denominator gives 0.
    for (std::size_t k = 0; k < 4; ++k) {
        Channel[0][RecRatio].Val4[k] =
            Ratio(Channel[1][RecResistance].Val4[k], Channel[0][RecResistance].Val4[k]);
        Channel[1][RecRatio].Val4[k] =
            Ratio(Channel[2][RecResistance].Val4[k], Channel[1][RecResistance].Val4[k]);
    }

    // Counter grows on every call, whether or not the run is active.
    ++Counter;
}
