/*
 * Drives a measurement run and tracks its state. StartMeasurement clears the old results and asks
 * the hardware to start. The hardware answers through onStartMeasurement (armed, waiting for the
 * button), onStartMeasurementHardware (running) and onStopMeasurement. Each tick of the window's
 * timer polls the status. onGetStatusStruct then updates the status line and progress and requests
 * results, which arrive in onGetMeasurementResultsStruct and rebuild the report. The flags
 * IsWaiting, IsRunning, IsFinished and IsMeasuring are shared with the close and save handling.
 */
#include "ResultWin_Measurement.h"

#include "Constants.h"
#include "DeviceLocker.h"
#include "ResultVocabulary.h"
#include "TemplateWin.h"
#include "HardwareInterface.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "TestLevel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTimerEvent>

namespace {

// A progress bar whose maximum equals this value has not yet learned the run's length:
// onGetStatusStruct swaps it for the time left reported in the first running status.
constexpr int ProgressScale = 1000;

} // namespace

void TResultWin_Measurement::SetRunState(int state)
{
    // Every state change resets the bar to 0 of ProgressScale, so the next run reads its own total
    // again.
    progressBar->setMinimum(0);
    progressBar->setValue(0);
    progressBar->setMaximum(ProgressScale);
    if (Frame) {
        if (state == TDevice::tsStarting) {
            // While starting, Stop is the only one of these buttons left usable.
            Frame->DisableButtons({TTemplateWin::BTN_START, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_OK,
                                   TTemplateWin::BTN_REPORT});
            Frame->EnableButtons({TTemplateWin::BTN_STOP});
        } else {
            Frame->EnableButtons({TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_OK, TTemplateWin::BTN_REPORT});
            Frame->DisableButtons({TTemplateWin::BTN_STOP});
            // An archived measurement can never be started again.
            if (IsArchive)
                Frame->DisableButtons({TTemplateWin::BTN_START});
            else
                Frame->EnableButtons({TTemplateWin::BTN_START});
        }
    }
    progressBar->setVisible(state == TDevice::tsStarting);
    label_Status->setText(MeasurementStateText(state));
    // The LEDs are switched off only on a stop, and only when a hardware interface exists.
    if (state == TDevice::tsStopped && HardwareInterface) {
        HardwareInterface->SetLedState(THardwareInterface::LED_BLUE, THardwareInterface::LED_OFF);
        HardwareInterface->SetLedState(THardwareInterface::LED_RED, THardwareInterface::LED_OFF);
    }
}

void TResultWin_Measurement::StartMeasurement()
{
    if (IsArchive || !HardwareInterface)
        return;
    SetRunState(TDevice::tsStarting);

    // Results are cleared and the report rebuilt while ClearingResults is set, so gauges show 0
    // and the builder knows it is clearing. The flag is dropped right after.
    ClearingResults = true;
    HasResults = false;
    IsFinished = false;
    Results.Clear();
    // Row 0 of the series table is its header row; only the time rows after it are removed.
    if (SeriesModel->rowCount() > 1)
        SeriesModel->setRowCount(1);
    BuildReport();
    ClearingResults = false;

    EmulatorNewRun = true;
    // A snapshot of the settings for this run, refreshed again by each status while running.
    Settings.CopyTo(&CurrentMeasurementSettings);
    IsMeasuring = true;
    Settings.DeviceShortForm = true;

    // The board knows only the base kinds.
    const int testMode = Settings.TestMode;
    // Free and winding tests are sent as TestModeFree. The real mode is put back after the call,
    // so the window keeps working with the test's own mode.
    if (TDevice::IsFreeTest(testMode) || TDevice::IsWindingTest(testMode))
        Settings.TestMode = Settings.TestModeFree;
    HardwareInterface->StartMeasurement(&Settings);
    Settings.TestMode = testMode;
}

void TResultWin_Measurement::onStartMeasurement()
{
    label_Status->setText(tr("Нажмите кнопку Старт"));
    // While IsWaiting is set, onGetStatusStruct ignores every status.
    IsWaiting = true;
}

void TResultWin_Measurement::onStartMeasurementHardware()
{
    IsRunning = true;
    IsWaiting = false;
}

void TResultWin_Measurement::StopMeasurement()
{
    // IsWaiting keeps status polls from overwriting this line until onStopMeasurement clears it.
    label_Status->setText(MeasurementStateText(TDevice::tsStopping));
    if (HardwareInterface)
        HardwareInterface->StopMeasurement();
    IsWaiting = true;
}

void TResultWin_Measurement::onStopMeasurement()
{
    IsRunning = false;
    IsWaiting = false;
    // SetRunState re-enables the buttons and turns the LEDs off.
    SetRunState(TDevice::tsStopped);
    IsMeasuring = false;
}

void TResultWin_Measurement::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != TimerId) {
        QWidget::timerEvent(event);
        return;
    }
    if (HardwareInterface)
        HardwareInterface->GetStatusStruct();
    // Progress counts up from the time left, for example total 60 and 45 left gives 16.
    // ProgressTimeLeft is refreshed at the end of onGetStatusStruct.
    if (IsRunning)
        progressBar->setValue(ProgressTotal - ProgressTimeLeft + 1);
}

void TResultWin_Measurement::onGetStatusStruct(TStatusStruct* aStatus)
{
    // Statuses are dropped while armed or stopping (IsWaiting) and for a stored measurement.
    if (!aStatus || IsWaiting || IsArchive)
        return;
    QString state = MeasurementStateText(aStatus->State);
    const QString errors = DeviceErrorsText(aStatus->Errors);
    const QString errorPart = aStatus->Errors != 0 ? QStringLiteral(". ") + errors : QString();
    // The idle line also shows the source voltage. While running it is replaced below by the line
    // with the readings.
    label_Status->setText(state + errorPart + QStringLiteral(". ") + SourceVoltageText);

    if (IsRunning) {
        // DC voltage is shown only for a test that is both a bushing test and a resistance test;
        // every other test shows AC voltage and frequency.
        const bool dc = ShowsDcStatus();
        if (dc) {
            state += QStringLiteral(" (") + NumberLocale.toString(aStatus->DCV, 'f', 1) + QStringLiteral(" В; ")
                + NumberLocale.toString(aStatus->TransCurr, 'f', 2) + QStringLiteral(" мА)");
        } else {
            state += QStringLiteral(" (") + NumberLocale.toString(aStatus->ACV, 'f', 1) + QStringLiteral(" В; ")
                + NumberLocale.toString(aStatus->TransCurr, 'f', 2) + QStringLiteral(" мА; ")
                + NumberLocale.toString(aStatus->FreqMeas, 'f', 1) + QStringLiteral(" Гц)");
        }
        if (aStatus->Errors & TDevice::teEmergencyStop)
            StopMeasurement();
        if (aStatus->State != TDevice::tsStopped) {
            // The first running status sets the real maximum from the time left.
            if (progressBar->maximum() == ProgressScale) {
                ProgressTotal = StatusTimeLeft;
                progressBar->setMaximum(ProgressTotal);
                progressBar->setValue(0);
            }
            if (aStatus->State == TDevice::tsMeasuring && HardwareInterface)
                HardwareInterface->GetMeasurementResultsStruct();
        } else {
            // IsFinished is set before results are requested, so the results callback can finish
            // the run with onStopMeasurement.
            IsFinished = true;
            if (HardwareInterface)
                HardwareInterface->GetMeasurementResultsStruct();
        }
        label_Status->setText(state + errorPart);
    } else if (aStatus->State != TDevice::tsStopped) {
        // When not running, only a stopped status goes on to refresh the settings snapshot and
        // time left.
        return;
    }
    Settings.CopyTo(&CurrentMeasurementSettings);
    ProgressTimeLeft = StatusTimeLeft;
}

bool TResultWin_Measurement::ShowsDcStatus() const
{
    return TDevice::IsBushingTest(Settings.TestMode) && TDevice::IsResistanceTest(Settings.TestMode);
}

void TResultWin_Measurement::onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult)
{
    // A stored measurement keeps what it holds.
    if (!aResult || IsArchive)
        return;
    // The run ends only after a stopped status has set IsFinished and the results report stopped
    // too. In emulation, the results state is not checked.
    if (IsFinished && (aResult->State == TDevice::tsStopped || AppConfig.EmulateHardware))
        onStopMeasurement();
    HasResults = true;
    // New results are unsaved, so closing the window asks whether to save them.
    IsSaved = false;
    aResult->CopyTo(&Results);
    BuildReport();
}

void TResultWin_Measurement::onError(QNetworkReply::NetworkError Error)
{
    // Errors other than a timeout are ignored.
    if (Error != QNetworkReply::TimeoutError)
        return;
    // While a run is armed, running or being stopped the operator must keep
    // Stop and the instrument's button: only the line tells of the lost link.
    if (IsWaiting || IsRunning) {
        label_Status->setText(MeasurementStateText(TDevice::tsLinkError));
        return;
    }
    // With no run in progress, the buttons return to the idle layout and the hardware measurement
    // state is reset.
    SetRunState(TDevice::tsLinkError);
    if (HardwareInterface)
        HardwareInterface->ResetMeasurementState();
}

bool TResultWin_Measurement::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* picture = qobject_cast<QLabel*>(watched);
        if (picture && picture->objectName() == QLatin1String("label_Blue")) {
            // Without a board the blue LED on the screen stands for the
            // instrument's Start button.
            if (AppConfig.EmulateHardware && HardwareInterface && !IsArchive) {
                // In emulation, a press starts the hardware run when MEAS_STATE is 2 and stops it
                // when it is 3.
                if (HardwareInterface->MEAS_STATE == 2)
                    HardwareInterface->StartMeasurementHardware(nullptr);
                else if (HardwareInterface->MEAS_STATE == 3)
                    HardwareInterface->StopMeasurement();
            }
            // A press on the blue label is consumed even when it triggers nothing.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
