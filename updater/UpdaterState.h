#pragma once

#include "AppConfig.h"

#include <QString>

// The configuration file beside the program.
extern const char* const UpdaterConfigFileName;

// Program-wide state of the updater.
extern TAppConfigStruct UpdaterConfig;
extern bool DeviceFound;
extern int CurrentDevice;
extern QString DeviceSerial;
extern bool IsBusy;
extern bool CancelRequested;
extern bool CloseRequested;

// How long the updater waits for boards. The defaults are the instrument's;
// tests shorten them.
struct TUpdaterTimings
{
    int FirstSearchDelayMs = 500;
    int ConnectTries = 10;
    int ConnectTryMs = 1000;
    int ReplyTimeoutMs = 10000;
    int RebootAttempts = 10;
    int RebootPauseMs = 1000;
    // Restart time after a firmware write: long for the boards that need it.
    int RestartLongMs = 7000;
    int RestartShortMs = 2000;
};
extern TUpdaterTimings UpdaterTimings;

// The restart time of a board of this type after its firmware was written.
int RestartWaitMs(const QString& boardType);
