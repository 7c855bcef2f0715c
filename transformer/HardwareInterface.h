#pragma once

#include "DeviceStructs.h"
#include "MeasurementSettings.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>

#include <array>

class QIODevice;
class QTimerEvent;

// A tap-changer switching command: its direction (1 up, otherwise down).
class TLTCCommandStruct : public TSavedJSONParameters
{
public:
    int Direction = 1;

    void FromJson(const QJsonObject& object) override;
    void ToJson(QJsonObject& object) override;
};

// The one link to the measuring board. Queues requests by kind and sends
// one at a time over HTTP (or answers them itself under emulation), hands
// every reply out as a parsed record, keeps the run state of a measurement,
// drives the three LEDs, reads the Start button and runs shell commands.
class THardwareInterface : public QNetworkAccessManager
{
    Q_OBJECT

public:
    // Request kinds; the kind is the queue's key and its priority (lowest
    // first). Kinds 1 to 7 are posted, 8 to 14 fetched.
    enum REQUEST_TYPE {
        REQUEST_NONE = 0,
        REQUEST_STOP = 1,
        REQUEST_START = 2,
        REQUEST_LTC_UP = 3,
        REQUEST_LTC_DOWN = 4,
        REQUEST_DEVPARAM_WRITE = 5,
        REQUEST_SETTINGS_WRITE = 6,
        REQUEST_COMMAND = 7,
        REQUEST_DEVICE = 8,
        REQUEST_DEVPARAM_READ = 9,
        REQUEST_SETTINGS_READ = 10,
        REQUEST_GRAPH = 11,
        REQUEST_RESULTS = 12,
        REQUEST_DATA = 13,
        REQUEST_STATUS = 14
    };
    Q_ENUM(REQUEST_TYPE)

    // State of one indicator; any other value counts as off.
    enum LED_STATE : int { LED_OFF = 0, LED_ON = 1, LED_BLINK = 2 };
    Q_ENUM(LED_STATE)

    // Indexes of LedState and LedOn.
    enum LED_INDEX { LED_RED = 0, LED_GREEN = 1, LED_BLUE = 2, LED_BUTTON = 3 };

    explicit THardwareInterface(QObject* parent = nullptr);
    ~THardwareInterface() override;

    // ---- state
    TDeviceStruct Device;                 // the last device reply
    bool StatusReceived = false;          // a status reply has arrived
    QDateTime FirstLinkError;             // first failure since the last good reply
    int MEAS_STATE = 0;                   // 0 idle, 1 waiting for the button, 2 armed, 3 running
    TMeasurementSettingsStruct ArmedSettings;
    bool LedsDirty = true;
    std::array<LED_STATE, 4> LedState {}; // red, green, blue, button pressed
    std::array<bool, 4> LedOn {};         // levels written, button sample
    int BlinkPhase = 0;
    int ButtonState = 0;
    int ButtonTicks = 0;
    std::array<int, 3> LedPins {5, 7, 2}; // wiringPi numbering
    int ButtonPin = 3;
    int TimerId = 0;
    QMap<int, QJsonDocument> Requests;    // kind -> body (null document: none)
    int CurrentRequest = 0;               // kind in flight, 0 when none
    int RetriesLeft = 0;
    bool NoRetries = false;
    qint64 LastSendMs = 0;
    int ServiceCountdown = 0;

    // ---- timing and installation values (the instrument's values by default)
    int ServiceSkipTicks = 10;            // the queue is served every 11th tick
    int GiveUpMs = 2000;                  // a silent request is given up after this
    int TransferTimeoutMs = 3000;
    int CommandStartTimeoutMs = 30000;
    int CommandFinishTimeoutMs = 3600000;
    int GpioReadTimeoutMs = 30000;
    // Own address of the Wi-Fi access point.
    QString HotspotAddress = QStringLiteral("10.42.0.1/30");

    int TickIntervalMs() const { return TickInterval; }
    // Restarts the service timer with another interval; 0 stops it, and the
    // owner then runs Tick itself.
    void SetTickInterval(int ms);
    // One 100 ms step: queue service, button sample, debounce, LED lines.
    void Tick();

    // ---- request queue (each returns true and never blocks)
    bool GetDeviceStruct();
    bool GetDevParam();
    bool GetSettings();
    bool GetGraphResult();
    bool GetMeasurementResultsStruct();
    bool GetStatusStruct();
    // Queues a kind with a body (null: none); kind 1 clears the queue first.
    // A kind outside 1 to 14 is refused.
    bool AddRequest(int kind, const QJsonObject* body = nullptr);
    bool WriteSettings(const TMeasurementSettingsStruct& settings);
    bool WriteDevparam(TDevParamStruct& devparam);
    bool SendLTCCommand(TLTCCommandStruct& command);
    bool SendTextCommand(const QString& text);
    void ClearRequests();
    bool IsLinkLost() const;

    static QString RequestPath(int kind);
    bool PrepareRequest(QNetworkRequest& request, int kind) const;
    void ProcessRequestQueue();

    // ---- LEDs and run state
    void SetLedState(int index, int state);
    LED_STATE GetLedState(int index) const;
    void NotifyLeds();
    void UpdateLedsFromStatus(int state, int errors);
    bool StartMeasurement(TMeasurementSettingsStruct* settings);
    void WaitStartButton();
    bool StartMeasurementHardware(TMeasurementSettingsStruct* settings);
    bool StopMeasurement();
    void QueueStop();
    void ResetMeasurementState();

    // ---- GPIO
    static bool UseWiringPi();
    void PinMode(int pin, bool output);
    void PullUpDnControl(int pin, int pud);
    void DigitalWrite(int pin, int value);
    int DigitalRead(int pin);
    int ReadStartButton();

    // ---- shell commands; success: started, exit code 0, nothing on stderr
    // A whole command line of fixed text, split like a shell would split it.
    // Values must go through the list form.
    bool BashCommand(const QString& command);
    // Program and arguments, run without a shell; arguments whose indexes
    // are listed in secretArguments are masked in the log.
    bool BashCommand(const QStringList& command, const QList<int>& secretArguments = {});
    // The program's absolute path: a name with a slash as it stands, other
    // names looked up on PATH; empty when there is no such executable.
    static QString FindProgram(const QString& program);
    bool SetDateTime(const QDateTime& dateTime, const QString& timeZone = QString());
    bool WiFiOn(const QString& ssid, const QString& key);
    bool WiFiOff();

signals:
    void onStartMeasurement();
    void onStartMeasurementHardware();
    void onStopMeasurement();
    void onGetDeviceStruct(TDeviceStruct* aDeviceStruct);
    void onGetStatusStruct(TStatusStruct* aStatusStruct);
    void onGetMeasurementResultsStruct(TMeasurementResultsStruct* Data);
    void onGetGraphResult(QIODevice* aGraphFileData);
    void onGetMeasurementDataStruct(TMeasurementDataStruct* Data);
    void onSendLTCCommand();
    void onSendTextCommand();
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onError(QNetworkReply::NetworkError Error);
    void onWriteDevparam();
    void onGetDevParam(TDevParamStruct* aDevParamStruct);
    void onWriteSettings();
    void onGetSettings(TMeasurementSettingsStruct* aDevParamStruct);
    void onLedsChanged(const THardwareInterface::LED_STATE* LedState, bool* LedOn);
    void onStartButtonPressed(int aSeconds);

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

private:
    int TickInterval = 100;
    bool PinsSetUp = false;
    // Whether the `gpio` tool was looked for, and found.
    bool GpioToolChecked = false;
    bool GpioToolFound = false;
    // The reply of the request in flight; replies of other requests are
    // never taken as its answer.
    QPointer<QNetworkReply> CurrentReply;

    void SendCurrent(bool resend);
    void ProcessReply(QNetworkReply* reply);
    void DispatchReply(int kind, QNetworkReply* reply);
    // Answers of the kinds that only acknowledge a command; false for others.
    bool AcknowledgeReply(int kind);
    void EmulateReply();
    void FinishCurrentRequest();
    // The reply's error, a transfer time-out always as TimeoutError.
    static QNetworkReply::NetworkError ReplyError(const QNetworkReply* reply);
    void LinkErrorRecieved(QNetworkReply::NetworkError error);
    void ClearLinkError();
    void OnStartReply();
    void OnStopReply();
    void OnStartButton();
    void DebounceButton(bool pressed);
    void UpdateLedLines();
    // LED lines out and low, button line in without pull resistor; once,
    // before the lines are first driven (first tick or destruction).
    void SetUpPins();
    // The `gpio` tool, looked up once; without it the lines stay as they
    // are and the button reads as released.
    bool HaveGpioTool();
    void MakeRunId(TMeasurementSettingsStruct& settings) const;
    // finishTimeoutMs below 0: CommandFinishTimeoutMs. True when the
    // command ran to a clean end: exit code 0 and nothing on standard
    // error; ranToEnd (when given) tells whether it started and ended in
    // time, whatever its exit code and standard error say.
    bool RunCommand(const QStringList& command, bool log, QByteArray* output,
                    const QList<int>& secretArguments = {}, int finishTimeoutMs = -1,
                    bool* ranToEnd = nullptr) const;
};

// The program-wide link, created and deleted by the main menu.
extern THardwareInterface* HardwareInterface;
