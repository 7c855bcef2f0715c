#pragma once

// Drives a result window as the board's replies would: armed, started, and
// the status of a running or stopped run (DC for resistance, AC otherwise).

#include "Constants.h"
#include "DeviceStructs.h"
#include "results/ResultWin_Measurement.h"

#include <initializer_list>

namespace gallery {

inline void SendRunStatus(TResultWin_Measurement* window, int state, bool dc, int timeLeft)
{
    TStatusStruct status;
    status.State = state;
    if (state == TDevice::tsMeasuring) {
        status.ACV = dc ? 0.0 : 10012.4;
        status.DCV = dc ? 2503.0 : 0.0;
        status.TransCurr = dc ? 0.02 : 1.27;
        status.FreqMeas = dc ? 0.0 : 50.0;
    }
    StatusTimeLeft = timeLeft;
    window->onGetStatusStruct(&status);
}

// Starts the run and reports it running with each of the times left.
inline void StartRun(TResultWin_Measurement* window, bool dc, std::initializer_list<int> timesLeft)
{
    window->SetRunState(TDevice::tsStarting);
    window->onStartMeasurement();
    window->onStartMeasurementHardware();
    for (int left : timesLeft)
        SendRunStatus(window, TDevice::tsMeasuring, dc, left);
}

inline void StopRun(TResultWin_Measurement* window)
{
    SendRunStatus(window, TDevice::tsStopped, false, 0);
}

} // namespace gallery
