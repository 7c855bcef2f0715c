/*
 * Defines the updater's shared state and timings, and picks each board type's restart wait.
 */
#include "UpdaterState.h"

const char* const UpdaterConfigFileName = "updater.json";

TAppConfigStruct UpdaterConfig;
bool DeviceFound = false;
int CurrentDevice = 0;
QString DeviceSerial;
bool IsBusy = false;
bool CancelRequested = false;
bool CloseRequested = false;

TUpdaterTimings UpdaterTimings;

int RestartWaitMs(const QString& boardType)
{
    // One type matches exactly, the other by substring; anything else gets the short wait.
    if (boardType == QLatin1String("Vantor") || boardType.contains(QLatin1String("OSTREL")))
        return UpdaterTimings.RestartLongMs;
    return UpdaterTimings.RestartShortMs;
}
