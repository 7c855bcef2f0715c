/*
 * Reads and writes the board's reply records as JSON sections, and holds the shared state they
 * use: the device identity, the live time left and the emulator's run flags. Each FromJson finds
 * its section with SectionObject and keeps its fields when that section is missing or is not an
 * object, while each ToJson or WriteJson builds one section object and inserts it under its key.
 * Results go through ReadRecord, which takes the status from beside or inside "RESULTS" and fills
 * per-channel records with ReadScalar, ReadArray and ReadGraph, which also stamp each record's No
 * and Id. CopyTo and Clear move or reset those records between result objects.
 */
#include "DeviceStructs.h"

#include <QJsonArray>

#include <algorithm>

TDeviceStruct DeviceInfo;
// A single value shared by every status record rather than one per object: ReadStatus sets it only
// when asked to, StatusObject writes it, and Emulate counts it down.
int StatusTimeLeft = 0;

// Starts true so that the first running Emulate call sets up a run; stopping sets it true again.
bool EmulatorNewRun = true;
// Counts the running emulation steps and is copied into Avrgs and Averages.
int EmulatorCounter = 0;
// Copied into M_ID by the emulated results.
quint16 EmulatorRunId = 0;

namespace {

const QString KeyStatus = QStringLiteral("STATUS");
const QString KeyResults = QStringLiteral("RESULTS");

// Indexed by channel number 0..2 and used only by PhaseKey; its size is tied to ChannelCount.
const char* const PhaseLetter[TMeasurementResultsStruct::ChannelCount] = {"A", "B", "C"};

// A 16-bit unsigned field: a number outside 0..65535 reads as 0.
quint16 ReadJsonUInt16(const QJsonObject& object, const QString& key)
{
    const int value = ReadJsonInt(object, key);
    return (value < 0 || value > 0xFFFF) ? 0 : quint16(value);
}

// Copies the section only when the key holds a JSON object; a missing key or any other type
// returns false and leaves section as it was.
bool SectionObject(const QJsonObject& holder, const QString& key, QJsonObject& section)
{
    const QJsonValue value = holder.value(key);
    if (!value.isObject())
        return false;
    section = value.toObject();
    return true;
}

// Stamps the record's number and id; the readers call it once they have taken a value for the
// record.
void Mark(TResultValue& record, int no, int id)
{
    record.No = no;
    record.Id = id;
}

// A scalar key is always read; a missing one gives 0.
void ReadScalar(const QJsonObject& section, const QString& key, TResultValue& record, int no, int id)
{
    // Val is overwritten and the record stamped whether or not the key is present.
    record.Val = ReadJsonDouble(section, key);
    Mark(record, no, id);
}

// Reads up to N elements; values beyond a shorter array keep what they held.
template <std::size_t N>
void ReadArray(const QJsonObject& section, const QString& key, std::array<double, N>& values,
               TResultValue& record, int no, int id)
{
    // A missing key or a non-array value leaves both the values and the record's stamp unchanged.
    const QJsonValue value = section.value(key);
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    // Takes the smaller of N and the array length: with N = 4, a six-element array fills all four
    // slots, while a two-element array fills slots 0 and 1 and leaves 2 and 3 unchanged.
    const int count = std::min<int>(int(N), int(array.size()));
    for (int i = 0; i < count; ++i) {
        const QJsonValue element = array.at(i);
        // A non-number element is stored as 0. The record is stamped only inside the loop, so an
        // empty array leaves No and Id as they were.
        values[std::size_t(i)] = element.isDouble() ? element.toDouble() : 0.0;
        Mark(record, no, id);
    }
}

void ReadGraph(const QJsonObject& section, const QString& key, TResultValue& record, int no, int id)
{
    // A missing key or a non-array value keeps the old graph.
    const QJsonValue value = section.value(key);
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    // An array replaces the whole graph, so an empty array clears it, sets GraphLen to 0 and
    // leaves the record unstamped.
    record.Graph.clear();
    record.Graph.reserve(array.size());
    for (const QJsonValue& element : array)
        record.Graph.append(element.isDouble() ? element.toDouble() : 0.0);
    record.GraphLen = int(record.Graph.size());
    if (record.GraphLen > 0)
        Mark(record, no, id);
}

template <std::size_t N>
void WriteArray(QJsonObject& section, const QString& key, const std::array<double, N>& values)
{
    // All N elements are always written, including slots that no reader has filled.
    WriteJsonDoubleArray(section, key, values.data(), int(N));
}

// Key of one phase channel: prefix, phase letter, suffix ("Cap_" "A" "_pf").
QString PhaseKey(const char* prefix, int channel, const char* suffix = "")
{
    // For example, PhaseKey("Cap_", 1, "_pf") gives "Cap_B_pf", and PhaseKey("Tg_", 2) gives
    // "Tg_C".
    return QLatin1String(prefix) + QLatin1String(PhaseLetter[channel]) + QLatin1String(suffix);
}

} // namespace

void WriteJsonDateTime(QJsonObject& object, const QString& key, const QDateTime& dateTime)
{
    object.insert(key, dateTime.isValid() ? dateTime.toString(Qt::ISODate) : QString());
}

// ---------------------------------------------------------------- DEVICE

void TDeviceStruct::FromJson(const QJsonObject& object)
{
    QJsonObject device;
    // Without a "DEVICE" object the previous identity stays. With one, all four fields are read
    // again from it.
    if (!SectionObject(object, QStringLiteral("DEVICE"), device))
        return;
    DEVICETYPE = ReadJsonString(device, QStringLiteral("DEVICETYPE"));
    VER = ReadJsonString(device, QStringLiteral("VER"));
    SERIAL = ReadJsonInt(device, QStringLiteral("SERIAL"));
    HWVER = ReadJsonDouble(device, QStringLiteral("HWVER"));
}

void TDeviceStruct::ToJson(QJsonObject& object)
{
    QJsonObject device;
    device.insert(QStringLiteral("DEVICETYPE"), DEVICETYPE);
    device.insert(QStringLiteral("VER"), VER);
    device.insert(QStringLiteral("SERIAL"), SERIAL);
    device.insert(QStringLiteral("HWVER"), HWVER);
    object.insert(QStringLiteral("DEVICE"), device);
}

// ---------------------------------------------------------------- DEVPARAM

void TDevParamStruct::FromJson(const QJsonObject& object)
{
    QJsonObject devparam;
    // Without a "DEVPARAM" object both tap-changer values stay as they were.
    if (!SectionObject(object, QStringLiteral("DEVPARAM"), devparam))
        return;
    LTCI = ReadJsonDouble(devparam, QStringLiteral("LTCI"));
    LTCV = ReadJsonDouble(devparam, QStringLiteral("LTCV"));
}

void TDevParamStruct::ToJson(QJsonObject& object)
{
    QJsonObject devparam;
    devparam.insert(QStringLiteral("LTCI"), LTCI);
    devparam.insert(QStringLiteral("LTCV"), LTCV);
    object.insert(QStringLiteral("DEVPARAM"), devparam);
}

// ---------------------------------------------------------------- STATUS

void TStatusStruct::FromJson(const QJsonObject& object)
{
    QJsonObject status;
    // A board reply's status is read with takeTimeLeft true, so it updates the shared
    // StatusTimeLeft.
    if (SectionObject(object, KeyStatus, status))
        ReadStatus(status, true);
}

void TStatusStruct::ReadStatus(const QJsonObject& status, bool takeTimeLeft)
{
    Errors = ReadJsonInt(status, QStringLiteral("Errors"));
    Avrgs = ReadJsonInt(status, QStringLiteral("Avrgs"));
    State = ReadJsonInt(status, QStringLiteral("State"));
    Serial = ReadJsonUInt16(status, QStringLiteral("Serial"));
    Ver = ReadJsonDouble(status, QStringLiteral("Ver"));
    DCV = ReadJsonDouble(status, QStringLiteral("DCV"));
    ACV = ReadJsonDouble(status, QStringLiteral("ACV"));
    FreqMeas = ReadJsonDouble(status, QStringLiteral("FreqMeas"));
    Temper = ReadJsonDouble(status, QStringLiteral("Temper"));
    TransTemper = ReadJsonDouble(status, QStringLiteral("TransTemper"));
    TransCurr = ReadJsonDouble(status, QStringLiteral("TransCurr"));
    InvCurrent = ReadJsonDouble(status, QStringLiteral("InvCurrent"));
    InvVoltage = ReadJsonDouble(status, QStringLiteral("InvVoltage"));
    // Only when takeTimeLeft is true is the shared StatusTimeLeft changed; stored files pass false
    // and leave it alone.
    if (takeTimeLeft)
        StatusTimeLeft = ReadJsonInt(status, QStringLiteral("TimeLeft"));
}

QJsonObject TStatusStruct::StatusObject() const
{
    QJsonObject status;
    status.insert(QStringLiteral("Errors"), Errors);
    status.insert(QStringLiteral("State"), State);
    // Writes the shared StatusTimeLeft, so every status written at the same moment carries the
    // same TimeLeft.
    status.insert(QStringLiteral("TimeLeft"), StatusTimeLeft);
    status.insert(QStringLiteral("Serial"), int(Serial));
    status.insert(QStringLiteral("Ver"), Ver);
    status.insert(QStringLiteral("DCV"), DCV);
    status.insert(QStringLiteral("ACV"), ACV);
    status.insert(QStringLiteral("FreqMeas"), FreqMeas);
    status.insert(QStringLiteral("Temper"), Temper);
    status.insert(QStringLiteral("TransTemper"), TransTemper);
    status.insert(QStringLiteral("TransCurr"), TransCurr);
    status.insert(QStringLiteral("InvCurrent"), InvCurrent);
    status.insert(QStringLiteral("InvVoltage"), InvVoltage);
    status.insert(QStringLiteral("Avrgs"), Avrgs);
    return status;
}

void TStatusStruct::WriteJson(QJsonObject& object) const
{
    // The status section sits directly in the given object; the results writer instead nests it
    // inside "RESULTS".
    object.insert(KeyStatus, StatusObject());
}

// ---------------------------------------------------------------- RESULTS

void TMeasurementResultsStruct::FromJson(const QJsonObject& object)
{
    // Live reading: a "STATUS" beside "RESULTS" also updates StatusTimeLeft.
    ReadRecord(object, true);
}

void TMeasurementResultsStruct::FromStoredJson(const QJsonObject& object)
{
    // Stored reading: the status is taken from either layout, but StatusTimeLeft is never touched.
    ReadRecord(object, false);
}

void TMeasurementResultsStruct::ReadRecord(const QJsonObject& object, bool live)
{
    // The board sends "STATUS" beside "RESULTS"; a measurement file keeps it
    // inside "RESULTS", and that one never touches the live TimeLeft.
    QJsonObject outerStatus;
    // The outer status wins, and the inner one is read only when no outer status exists.
    const bool statusBeside = SectionObject(object, KeyStatus, outerStatus);
    if (statusBeside)
        ReadStatus(outerStatus, live);

    // Without a "RESULTS" key only the status is read. A "RESULTS" value that is not an object
    // becomes an empty object, so the scalar fields below are still read from it.
    if (!object.contains(KeyResults))
        return;
    const QJsonValue resultsValue = object.value(KeyResults);
    const QJsonObject results = resultsValue.isObject() ? resultsValue.toObject() : QJsonObject();

    QJsonObject innerStatus;
    if (!statusBeside && SectionObject(results, KeyStatus, innerStatus))
        ReadStatus(innerStatus, false);

    // Counter, METHODID, Averages and M_ID are overwritten on every read that has a "RESULTS" key.
    Counter = ReadJsonInt(results, QStringLiteral("Counter"));
    METHODID = ReadJsonInt(results, QStringLiteral("METHODID"));
    Averages = ReadJsonInt(results, QStringLiteral("Averages"));
    M_ID = ReadJsonUInt16(results, QStringLiteral("M_ID"));

    QJsonObject section;
    // Each channel's current comes from "I_PhA", "I_PhB" and "I_PhC" and is stamped with id 1.
    if (SectionObject(results, QStringLiteral("MEAS"), section)) {
        for (int ch = 0; ch < ChannelCount; ++ch)
            ReadScalar(section, PhaseKey("I_Ph", ch), Channel[ch][RecCurrent], RecCurrent, 1);
    }

    if (SectionObject(results, QStringLiteral("RES1"), section)) {
        // "ACVolt" fills channel 0 only, and the voltage records of the other channels keep their
        // Val.
        ReadScalar(section, QStringLiteral("ACVolt"), Channel[0][RecVoltage], RecVoltage, 2);
        for (int ch = 0; ch < ChannelCount; ++ch) {
            TResultValue& cap = Channel[ch][RecCapacitance];
            TResultValue& tg = Channel[ch][RecTg];
            TResultValue& res = Channel[ch][RecResistance];
            // For channel 2 the keys read are "Cap_C_pf", "Tg_C", "R_C", "Cap_C_pf2Fr" and
            // "Tg_C2Fr". The three scalars are stamped every time, and the two arrays only when
            // they are present and not empty.
            ReadScalar(section, PhaseKey("Cap_", ch, "_pf"), cap, RecCapacitance, 8);
            ReadScalar(section, PhaseKey("Tg_", ch), tg, RecTg, 0);
            ReadScalar(section, PhaseKey("R_", ch), res, RecResistance, 4);
            ReadArray(section, PhaseKey("Cap_", ch, "_pf2Fr"), cap.Val2Fr, cap, RecCapacitance, 8);
            ReadArray(section, PhaseKey("Tg_", ch, "2Fr"), tg.Val2Fr, tg, RecTg, 0);
        }
    }

    if (SectionObject(results, QStringLiteral("RES2"), section)) {
        for (int ch = 0; ch < ChannelCount; ++ch) {
            TResultValue& cap = Channel[ch][RecCapacitance];
            TResultValue& tg = Channel[ch][RecTg];
            ReadArray(section, PhaseKey("Cap_", ch, "_pfArr"), cap.ValArr, cap, RecCapacitance, 8);
            ReadArray(section, PhaseKey("Tg_", ch, "_pfArr"), tg.ValArr, tg, RecTg, 0);
            TResultValue& freq = Channel[ch][RecFrequency];
            // "FreqArr" and "UArr" carry no phase letter, so the same arrays are read into the
            // records of all three channels.
            ReadArray(section, QStringLiteral("FreqArr"), freq.ValArr, freq, RecFrequency, 9);
            TResultValue& volt = Channel[ch][RecVoltage];
            ReadArray(section, QStringLiteral("UArr"), volt.ValArr, volt, RecVoltage, 2);
        }
    }

    if (SectionObject(results, QStringLiteral("DCV"), section)) {
        // The three resistance arrays go to channels 0, 1 and 2 in the order "R_15", "R_60",
        // "R_600", while the two ratio arrays go to the ratio records of channels 0 and 1.
        static const char* const resistanceKeys[ChannelCount] = {"R_15", "R_60", "R_600"};
        for (int ch = 0; ch < ChannelCount; ++ch) {
            TResultValue& res = Channel[ch][RecResistance];
            ReadArray(section, QLatin1String(resistanceKeys[ch]), res.Val4, res, RecResistance, 4);
        }
        TResultValue& ratioA = Channel[0][RecRatio];
        TResultValue& ratioB = Channel[1][RecRatio];
        ReadArray(section, QStringLiteral("R_ratio"), ratioA.Val4, ratioA, RecRatio, 4);
        ReadArray(section, QStringLiteral("R_ratio2"), ratioB.Val4, ratioB, RecRatio, 4);
    }

    if (SectionObject(results, QStringLiteral("GRAPH"), section)) {
        for (int ch = 0; ch < ChannelCount; ++ch)
            ReadGraph(section, QStringLiteral("R%1").arg(ch), Channel[ch][RecResistance], RecResistance, 4);
    }
}

void TMeasurementResultsStruct::WriteJson(QJsonObject& object) const
{
    QJsonObject results;
    results.insert(QStringLiteral("METHODID"), METHODID);
    results.insert(QStringLiteral("Averages"), Averages);
    results.insert(QStringLiteral("M_ID"), int(M_ID));
    // The status is nested inside "RESULTS", so reading this output back through FromJson or
    // FromStoredJson never changes StatusTimeLeft.
    results.insert(KeyStatus, StatusObject());
    results.insert(QStringLiteral("Counter"), Counter);

    QJsonObject meas;
    for (int ch = 0; ch < ChannelCount; ++ch)
        meas.insert(PhaseKey("I_Ph", ch), Channel[ch][RecCurrent].Val);
    results.insert(QStringLiteral("MEAS"), meas);

    QJsonObject res1;
    res1.insert(QStringLiteral("ACVolt"), Channel[0][RecVoltage].Val);
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const TResultValue& cap = Channel[ch][RecCapacitance];
        const TResultValue& tg = Channel[ch][RecTg];
        res1.insert(PhaseKey("Cap_", ch, "_pf"), cap.Val);
        res1.insert(PhaseKey("Tg_", ch), tg.Val);
        res1.insert(PhaseKey("R_", ch), Channel[ch][RecResistance].Val);
        WriteArray(res1, PhaseKey("Cap_", ch, "_pf2Fr"), cap.Val2Fr);
        WriteArray(res1, PhaseKey("Tg_", ch, "2Fr"), tg.Val2Fr);
    }
    results.insert(QStringLiteral("RES1"), res1);

    QJsonObject res2;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        WriteArray(res2, PhaseKey("Cap_", ch, "_pfArr"), Channel[ch][RecCapacitance].ValArr);
        WriteArray(res2, PhaseKey("Tg_", ch, "_pfArr"), Channel[ch][RecTg].ValArr);
    }
    // Frequency and voltage arrays are written from channel 0 only, and reading them back fills
    // every channel with those values.
    WriteArray(res2, QStringLiteral("FreqArr"), Channel[0][RecFrequency].ValArr);
    WriteArray(res2, QStringLiteral("UArr"), Channel[0][RecVoltage].ValArr);
    results.insert(QStringLiteral("RES2"), res2);

    QJsonObject dcv;
    WriteArray(dcv, QStringLiteral("R_15"), Channel[0][RecResistance].Val4);
    WriteArray(dcv, QStringLiteral("R_60"), Channel[1][RecResistance].Val4);
    WriteArray(dcv, QStringLiteral("R_600"), Channel[2][RecResistance].Val4);
    WriteArray(dcv, QStringLiteral("R_ratio"), Channel[0][RecRatio].Val4);
    WriteArray(dcv, QStringLiteral("R_ratio2"), Channel[1][RecRatio].Val4);
    results.insert(QStringLiteral("DCV"), dcv);

    QJsonObject graph;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        const TResultValue& res = Channel[ch][RecResistance];
        // The written length is GraphLen clamped to what the vector holds. For example, a GraphLen
        // of 600 with 500 stored values writes 500, and a negative GraphLen writes none.
        const int len = std::clamp(res.GraphLen, 0, int(res.Graph.size()));
        WriteJsonDoubleArray(graph, QStringLiteral("R%1").arg(ch), res.Graph.constData(), len);
    }
    results.insert(QStringLiteral("GRAPH"), graph);

    object.insert(KeyResults, results);
}

void TMeasurementResultsStruct::CopyTo(TMeasurementResultsStruct* target) const
{
    // A null target or copying onto itself does nothing.
    if (!target || target == this)
        return;
    // Only the listed fields are copied, so the target's Averages, M_ID and EmulatorSteps keep
    // their own values.
    target->Errors = Errors;
    target->Avrgs = Avrgs;
    target->State = State;
    target->Serial = Serial;
    target->Ver = Ver;
    target->DCV = DCV;
    target->ACV = ACV;
    target->FreqMeas = FreqMeas;
    target->Temper = Temper;
    target->TransTemper = TransTemper;
    target->TransCurr = TransCurr;
    target->InvCurrent = InvCurrent;
    target->InvVoltage = InvVoltage;
    target->METHODID = METHODID;
    target->Counter = Counter;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        for (int rec = 0; rec < RecordCount; ++rec) {
            const TResultValue& from = Channel[ch][rec];
            TResultValue& to = target->Channel[ch][rec];
            to.No = from.No;
            to.Id = from.Id;
            to.Val = from.Val;
            // The fixed-size arrays are copied whole. Graphs are left out of this loop and handled
            // per channel below.
            to.Val2Fr = from.Val2Fr;
            to.ValArr = from.ValArr;
            to.Val4 = from.Val4;
        }
        const TResultValue& from = Channel[ch][RecResistance];
        // The resistance graph is copied only when the source has a non-zero GraphLen; otherwise
        // the target keeps its own graph.
        if (from.GraphLen != 0) {
            TResultValue& to = target->Channel[ch][RecResistance];
            to.Graph = from.Graph;
            to.GraphLen = from.GraphLen;
        }
    }
}

void TMeasurementResultsStruct::Clear()
{
    // Resets the counters and every record of every channel, while the status fields and METHODID
    // keep their values.
    Counter = 0;
    Averages = 0;
    M_ID = 0;
    for (auto& channel : Channel)
        for (TResultValue& record : channel)
            record.Clear();
}

// ---------------------------------------------------------------- DATA

void TMeasurementDataStruct::FromJson(const QJsonObject&) {}

// The data record has no emulation, reading or writing of its own.
void TMeasurementDataStruct::Emulate(bool) {}

void TMeasurementDataStruct::WriteJson(QJsonObject&) const {}

// ---------------------------------------------------------------- RESULTSADD

void TMeasurementResultsAddStruct::FromJson(const QJsonObject& object)
{
    QJsonObject add;
    // Without a "RESULTSADD" object all the operator's additions keep their current values.
    if (!SectionObject(object, QStringLiteral("RESULTSADD"), add))
        return;
    Add_DateTime = ReadJsonDateTime(add, QStringLiteral("Add_DateTime"));
    Add_TempAir = ReadJsonDouble(add, QStringLiteral("Add_TempAir"));
    Add_TempRef = ReadJsonDouble(add, QStringLiteral("Add_TempRef"));
    Add_TempObj = ReadJsonDouble(add, QStringLiteral("Add_TempObj"));
    IsTempCorrect = ReadJsonBool(add, QStringLiteral("IsTempCorrect"));
    AvgIndex = ReadJsonInt(add, QStringLiteral("AvgIndex"));
    MethodName = ReadJsonString(add, QStringLiteral("MethodName"));
}

void TMeasurementResultsAddStruct::ToJson(QJsonObject& object)
{
    QJsonObject add;
    // An invalid date-time is stored as an empty string.
    WriteJsonDateTime(add, QStringLiteral("Add_DateTime"), Add_DateTime);
    add.insert(QStringLiteral("Add_TempAir"), Add_TempAir);
    add.insert(QStringLiteral("Add_TempObj"), Add_TempObj);
    add.insert(QStringLiteral("Add_TempRef"), Add_TempRef);
    add.insert(QStringLiteral("IsTempCorrect"), IsTempCorrect);
    add.insert(QStringLiteral("AvgIndex"), AvgIndex);
    add.insert(QStringLiteral("MethodName"), MethodName);
    object.insert(QStringLiteral("RESULTSADD"), add);
}

void TMeasurementResultsAddStruct::CopyTo(TMeasurementResultsAddStruct* target) const
{
    if (!target)
        return;
    // Copies every field of the additions; a null target does nothing.
    target->Add_DateTime = Add_DateTime;
    target->Add_TempAir = Add_TempAir;
    target->Add_TempObj = Add_TempObj;
    target->Add_TempRef = Add_TempRef;
    target->IsTempCorrect = IsTempCorrect;
    target->AvgIndex = AvgIndex;
    target->MethodName = MethodName;
}
