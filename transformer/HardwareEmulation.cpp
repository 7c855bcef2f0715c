// The link's answers to its own requests when the board is emulated.

#include "HardwareInterface.h"

#include <QBuffer>

#include <memory>

// Does nothing unless a request is in flight. The request leaves the queue before the answer, as
// in ProcessReply, so a handler may queue the same kind again. The emulated record's content
// depends only on whether MEAS_STATE is 3 (running).
void THardwareInterface::EmulateReply()
{
    if (CurrentRequest == 0)
        return;
    ClearLinkError();

    const int kind = CurrentRequest;
    FinishCurrentRequest();
    const bool running = MEAS_STATE == 3;

    // Acknowledged kinds are answered the same way as real replies.
    if (AcknowledgeReply(kind))
        return;
    switch (kind) {
    case REQUEST_START:
        // Emits the start signal directly rather than going through OnStartReply.
        emit onStartMeasurementHardware();
        break;
    case REQUEST_DEVICE:
        Device.Emulate(running);
        emit onGetDeviceStruct(&Device);
        break;
    case REQUEST_DEVPARAM_READ: {
        TDevParamStruct devparam;
        devparam.Emulate(running);
        emit onGetDevParam(&devparam);
        break;
    }
    case REQUEST_SETTINGS_READ: {
        TMeasurementSettingsStruct settings;
        emit onGetSettings(&settings);
        break;
    }
    case REQUEST_GRAPH: {
        QBuffer graph;
        emit onGetGraphResult(&graph);
        break;
    }
    case REQUEST_RESULTS: {
        auto results = std::make_unique<TMeasurementResultsStruct>();
        results->Emulate(running);
        emit onGetMeasurementResultsStruct(results.get());
        break;
    }
    case REQUEST_DATA: {
        TMeasurementDataStruct data;
        emit onGetMeasurementDataStruct(&data);
        break;
    }
    case REQUEST_STATUS: {
        // Unlike a real status reply, an emulated one does not update the LEDs.
        StatusReceived = true;
        TStatusStruct status;
        status.Emulate(running);
        emit onGetStatusStruct(&status);
        break;
    }
    default:
        break;
    }
}
