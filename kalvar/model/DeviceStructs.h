#pragma once

#include "SavedJSONParameters.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>

// Records of the measuring board's replies ("DEVICE", "DEVPARAM", "STATUS",
// "RESULTS") and the operator's additions to a measurement ("RESULTSADD").

// Board identity.
class TDeviceStruct : public TSavedJSONParameters
{
public:
    QString DEVICETYPE;
    QString VER;
    int SERIAL = 0;
    double HWVER = 0.0;

    void FromJson(const QJsonObject& object) override;
    void ToJson(QJsonObject& object) override;
    void Emulate(bool value) override;
};

// Tap-changer device parameters.
class TDevParamStruct : public TSavedJSONParameters
{
public:
    double LTCI = 0.0;
    double LTCV = 0.0;

    void FromJson(const QJsonObject& object) override;
    void ToJson(QJsonObject& object) override;
    void Emulate(bool value) override;
};

// Run status of the board.
class TStatusStruct : public TSavedJSONParameters
{
public:
    enum TState { Stopped = 0, SourceSetup = 1, Calibration = 2, Measuring = 3 };
    enum TErrors {
        ErrSettings = 0x1,
        ErrAdc = 0x2,
        ErrEmergencyStop = 0x4,
        ErrNoData = 0x8,
        ErrMeasParams = 0x10,
        ErrCurrentLimit = 0x20,
        ErrCurrentLimitStop = 0x40,
        ErrMeasParams2 = 0x80,
        ErrTempWarning = 0x100,
        ErrTempAlarm = 0x200,
        ErrNotEarthed = 0x400,
        ErrAcSource = 0x800,
        ErrDcVoltage = 0x1000,
        ErrRangeA = 0x2000,
        ErrRangeB = 0x4000,
        ErrRangeC = 0x8000,
        ErrFan = 0x10000
    };

    int Errors = 0;
    int Avrgs = 0;
    int State = 0;
    quint16 Serial = 11;
    double Ver = 1.0;
    double DCV = 0.0;
    double ACV = 0.0;
    double FreqMeas = 0.0;
    double Temper = 25.0;
    double TransTemper = 25.0;
    double TransCurr = 1.5;
    double InvCurrent = 0.0;
    double InvVoltage = 0.0;
    double EmulatorSteps = 1.0; // emulation only, never in JSON

    // Reads "STATUS" of the object (and "TimeLeft" into StatusTimeLeft).
    void FromJson(const QJsonObject& object) override;
    // One step of the emulated run.
    void Emulate(bool running) override;
    // Writes "STATUS" into the object.
    virtual void WriteJson(QJsonObject& object) const;

protected:
    // Reads the fields of a "STATUS" object itself.
    void ReadStatus(const QJsonObject& status, bool takeTimeLeft);
    QJsonObject StatusObject() const;
};

// One numbered value record of a result channel.
struct TResultValue
{
    int No = 0;
    int Id = 0;
    double Val = 0.0;
    std::array<double, 2> Val2Fr {};
    std::array<double, 24> ValArr {};
    std::array<double, 4> Val4 {};
    QVector<double> Graph;
    int GraphLen = 0;

    void Clear() { *this = TResultValue(); }
};

// Measurement results: a full status plus the value records of three channels.
class TMeasurementResultsStruct : public TStatusStruct
{
public:
    static constexpr int ChannelCount = 3;
    static constexpr int RecordCount = 70;

    // Record numbers within a channel.
    enum TRecord {
        RecCurrent = 1,
        RecVoltage = 2,
        RecResistance = 14,
        RecCapacitance = 19,
        RecTg = 20,
        RecFrequency = 40,
        RecRatio = 41
    };

    int METHODID = 30;
    std::array<std::array<TResultValue, RecordCount>, ChannelCount> Channel {};
    int Counter = 0;
    int Averages = 0;
    quint16 M_ID = 0;

    // Reads a board reply: a "STATUS" beside "RESULTS" sets the live
    // StatusTimeLeft.
    void FromJson(const QJsonObject& object) override;
    // Reads a stored measurement, whichever layout its status has; the live
    // StatusTimeLeft stays as it is.
    void FromStoredJson(const QJsonObject& object);
    void Emulate(bool running) override;
    void WriteJson(QJsonObject& object) const override;

    void CopyTo(TMeasurementResultsStruct* target) const;
    void Clear();

private:
    void ReadRecord(const QJsonObject& object, bool live);
};

// Reply record of the "data" request: a status that reads and writes nothing.
class TMeasurementDataStruct : public TStatusStruct
{
public:
    void FromJson(const QJsonObject& object) override;
    void Emulate(bool running) override;
    void WriteJson(QJsonObject& object) const override;
};

// What the operator adds to a measurement; stored only in measurement files.
class TMeasurementResultsAddStruct : public TSavedJSONParameters
{
public:
    QDateTime Add_DateTime;
    double Add_TempAir = 20.0;
    double Add_TempRef = 20.0;
    double Add_TempObj = 20.0;
    bool IsTempCorrect = false;
    int AvgIndex = 0;
    QString MethodName;

    void FromJson(const QJsonObject& object) override;
    void ToJson(QJsonObject& object) override;

    void CopyTo(TMeasurementResultsAddStruct* target) const;
};

// Stores a date-time as its ISO 8601 text (empty when invalid).
void WriteJsonDateTime(QJsonObject& object, const QString& key, const QDateTime& dateTime);

// The identity the main menu keeps from the board's first device reply.
extern TDeviceStruct DeviceInfo;
// "TimeLeft" of the last status read (or to be written).
extern int StatusTimeLeft;

// Program-wide state of the board emulation.
extern bool EmulatorNewRun;
extern int EmulatorCounter;
extern quint16 EmulatorRunId;
