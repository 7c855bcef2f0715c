/*
 * Holds the measurement settings: their defaults, reading from and writing to a JSON object under
 * "SETTINGS", and copying to another instance. The JSON groups them into the DEVICE, MEAS, PARAM
 * and CONTROL sections. FromJson reads only the sections present and leaves the other fields as
 * they were, so a freshly constructed struct keeps its defaults. ReadParams serves both the PARAM
 * section and the same keys kept inside MEAS. The short form of writing leaves out CREF, TGREF and
 * the whole PARAM section. M_ID and DeviceShortForm never pass through JSON, and only CopyTo
 * carries them.
 */
#include "MeasurementSettings.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// Passes the array's own size, so the helper reads exactly N values into the array.
template <std::size_t N>
void ReadArray(const QJsonObject& section, const QString& key, std::array<double, N>& values)
{
    ReadJsonDoubleArray(section, key, values.data(), int(values.size()));
}

// Writes all N entries of the array, whatever length the struct records for them.
template <std::size_t N>
void WriteArray(QJsonObject& section, const QString& key, const std::array<double, N>& values)
{
    WriteJsonDoubleArray(section, key, values.data(), int(values.size()));
}

} // namespace

// Starts from the defaults, so sections missing from a later FromJson leave usable values.
TMeasurementSettingsStruct::TMeasurementSettingsStruct()
{
    SetDefaults();
}

// Resets every field, including M_ID, Command and DeviceShortForm, which FromJson never reads. A
// struct that is read again after this holds defaults wherever the file is silent.
void TMeasurementSettingsStruct::SetDefaults()
{
    DeviceNum = 11;
    CREF = 0.0;
    TGREF = 0.0;
    M_ID = 0;
    MainFreq = 50.0;
    StartFreq = 50.0;
    StopFreq = 600.0;
    StepFreq = 2.5;
    TestV = 500;
    MeasTime = 5;
    TestMode = 0;
    RIndex = 1;
    ActivePhase = 1;
    FreqTableLen = 0;
    FreqTable.fill(0.0);
    Command.clear();
    Relay = 0;
    Windings = 0;
    Windings2 = -1;
    Temp = 20.0;
    Phase = {true, false, false};
    Scheme = 0;
    TransformerConstruction = 1;
    BaseTgH.fill(0.1);
    BaseTgM.fill(0.1);
    BaseTgL.fill(0.1);
    BaseCapH.fill(300.0);
    BaseCapM.fill(300.0);
    BaseCapL.fill(300.0);
    DAR = {1.5, 2.0};
    PI = {1.3, 1.6};
    RIsol = 3000.0;
    DK2 = 1.0;
    NormIndex = 0;
    IsMain = true;
    Side = 0;
    Isol = 0;
    TestModeFree = 0;
    DeviceShortForm = false;
    IsC2 = false;
}

void TMeasurementSettingsStruct::FromJson(const QJsonObject& holder)
{
    // Without "SETTINGS" the call changes nothing at all.
    if (!holder.contains(QStringLiteral("SETTINGS")))
        return;
    const QJsonObject settings = holder.value(QStringLiteral("SETTINGS")).toObject();

    const QJsonValue device = settings.value(QStringLiteral("DEVICE"));
    // A section is read only when it is an object. A missing section, or one of another JSON type,
    // leaves its fields unchanged.
    if (device.isObject()) {
        const QJsonObject section = device.toObject();
        DeviceNum = ReadJsonInt(section, QStringLiteral("DeviceNum"));
        CREF = ReadJsonDouble(section, QStringLiteral("CREF"));
        TGREF = ReadJsonDouble(section, QStringLiteral("TGREF"));
    }

    const QJsonValue meas = settings.value(QStringLiteral("MEAS"));
    if (meas.isObject()) {
        const QJsonObject section = meas.toObject();
        MainFreq = ReadJsonDouble(section, QStringLiteral("MainFreq"));
        StartFreq = ReadJsonDouble(section, QStringLiteral("StartFreq"));
        StopFreq = ReadJsonDouble(section, QStringLiteral("StopFreq"));
        StepFreq = ReadJsonDouble(section, QStringLiteral("StepFreq"));
        TestV = ReadJsonInt(section, QStringLiteral("TestV"));
        MeasTime = ReadJsonInt(section, QStringLiteral("MeasTime"));
        TestMode = ReadJsonInt(section, QStringLiteral("TestMode"));
        RIndex = ReadJsonInt(section, QStringLiteral("RIndex"));
        ActivePhase = ReadJsonInt(section, QStringLiteral("ActivePhase"));
        Relay = ReadJsonInt(section, QStringLiteral("Relay"));
        FreqTableLen = ReadJsonInt(section, QStringLiteral("FreqTableLen"));
        // Capping keeps the array read within FreqTable's FreqTableSize entries. A stored length
        // above it reads only FreqTableSize values and also stores the capped length.
        if (FreqTableLen > FreqTableSize)
            FreqTableLen = FreqTableSize;
        // Entries from FreqTableLen on keep their values.
        ReadJsonDoubleArray(section, QStringLiteral("FreqTable"), FreqTable.data(), FreqTableLen);
        // Older files kept the PARAM keys inside MEAS.
        ReadParams(section);
    }

    const QJsonValue param = settings.value(QStringLiteral("PARAM"));
    // PARAM is read after MEAS, so when a file holds the parameter keys in both places, the PARAM
    // values win.
    if (param.isObject())
        ReadParams(param.toObject());

    const QJsonValue control = settings.value(QStringLiteral("CONTROL"));
    if (control.isObject())
        Command = ReadJsonString(control.toObject(), QStringLiteral("Command"));
}

// Reads every parameter key in one pass. It is shared by the PARAM section and the parameter keys
// kept inside MEAS, so both places fill the same fields.
void TMeasurementSettingsStruct::ReadParams(const QJsonObject& section)
{
    Temp = ReadJsonDouble(section, QStringLiteral("Temp"));
    Windings = ReadJsonInt(section, QStringLiteral("Windings"));
    Windings2 = ReadJsonInt(section, QStringLiteral("Windings2"));
    Scheme = ReadJsonInt(section, QStringLiteral("Scheme"));
    ReadPhases(section, QStringLiteral("Phase"));
    TransformerConstruction = ReadJsonInt(section, QStringLiteral("TransformerConstruction"));
    ReadArray(section, QStringLiteral("DAR"), DAR);
    ReadArray(section, QStringLiteral("PI"), PI);
    ReadArray(section, QStringLiteral("BaseTgH"), BaseTgH);
    ReadArray(section, QStringLiteral("BaseTgM"), BaseTgM);
    ReadArray(section, QStringLiteral("BaseTgL"), BaseTgL);
    ReadArray(section, QStringLiteral("BaseCapH"), BaseCapH);
    ReadArray(section, QStringLiteral("BaseCapM"), BaseCapM);
    ReadArray(section, QStringLiteral("BaseCapL"), BaseCapL);
    RIsol = ReadJsonDouble(section, QStringLiteral("RIsol"));
    DK2 = ReadJsonDouble(section, QStringLiteral("DK2"));
    IsMain = ReadJsonBool(section, QStringLiteral("IsMain"));
    IsC2 = ReadJsonBool(section, QStringLiteral("IsC2"));
    Side = ReadJsonInt(section, QStringLiteral("Side"));
    Isol = ReadJsonInt(section, QStringLiteral("Isol"));
    NormIndex = ReadJsonInt(section, QStringLiteral("NormIndex"));
    TestModeFree = ReadJsonInt(section, QStringLiteral("TestModeFree"));
}

// Reads at most Phase.size() elements. Extra elements are ignored, and phases beyond a short array
// keep their values. An element that is not a boolean reads as false, so [true, 1] sets A on and B
// off and leaves C. A key that is missing or not an array changes nothing.
void TMeasurementSettingsStruct::ReadPhases(const QJsonObject& section, const QString& key)
{
    const QJsonValue value = section.value(key);
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    const int n = std::min<int>(int(array.size()), int(Phase.size()));
    for (int i = 0; i < n; ++i) {
        const QJsonValue element = array.at(i);
        Phase[std::size_t(i)] = element.isBool() && element.toBool();
    }
}

// Follows the instance's DeviceShortForm flag, while WriteFullSettings always writes the full
// form.
void TMeasurementSettingsStruct::WriteSettings(QJsonObject& holder) const
{
    WriteSettingsForm(holder, DeviceShortForm);
}

void TMeasurementSettingsStruct::WriteFullSettings(QJsonObject& holder) const
{
    WriteSettingsForm(holder, false);
}

// Builds each section as a fresh object and puts them together under "SETTINGS". DEVICE, MEAS and
// CONTROL are always written. FreqTable is written with all its entries, while FromJson reads back
// only FreqTableLen of them.
void TMeasurementSettingsStruct::WriteSettingsForm(QJsonObject& holder, bool shortForm) const
{
    QJsonObject device;
    device.insert(QStringLiteral("DeviceNum"), DeviceNum);
    // The short form omits the reference values, so a reader of it keeps its own CREF and TGREF.
    if (!shortForm) {
        device.insert(QStringLiteral("CREF"), CREF);
        device.insert(QStringLiteral("TGREF"), TGREF);
    }

    QJsonObject meas;
    meas.insert(QStringLiteral("MainFreq"), MainFreq);
    meas.insert(QStringLiteral("StartFreq"), StartFreq);
    meas.insert(QStringLiteral("StopFreq"), StopFreq);
    meas.insert(QStringLiteral("StepFreq"), StepFreq);
    meas.insert(QStringLiteral("TestV"), TestV);
    meas.insert(QStringLiteral("MeasTime"), MeasTime);
    meas.insert(QStringLiteral("TestMode"), TestMode);
    meas.insert(QStringLiteral("RIndex"), RIndex);
    meas.insert(QStringLiteral("ActivePhase"), ActivePhase);
    meas.insert(QStringLiteral("Relay"), Relay);
    meas.insert(QStringLiteral("FreqTableLen"), FreqTableLen);
    WriteArray(meas, QStringLiteral("FreqTable"), FreqTable);

    QJsonObject control;
    control.insert(QStringLiteral("Command"), Command);

    QJsonObject settings;
    settings.insert(QStringLiteral("DEVICE"), device);
    settings.insert(QStringLiteral("MEAS"), meas);
    settings.insert(QStringLiteral("CONTROL"), control);

    // PARAM is written only in the full form. Reading a short-form object back leaves every
    // parameter field as it was.
    if (!shortForm) {
        QJsonObject param;
        QJsonArray phases;
        for (bool phase : Phase)
            phases.append(phase);
        param.insert(QStringLiteral("Phase"), phases);
        param.insert(QStringLiteral("Temp"), Temp);
        param.insert(QStringLiteral("Windings"), Windings);
        param.insert(QStringLiteral("Windings2"), Windings2);
        param.insert(QStringLiteral("Scheme"), Scheme);
        param.insert(QStringLiteral("TransformerConstruction"), TransformerConstruction);
        WriteArray(param, QStringLiteral("DAR"), DAR);
        WriteArray(param, QStringLiteral("PI"), PI);
        WriteArray(param, QStringLiteral("BaseTgH"), BaseTgH);
        WriteArray(param, QStringLiteral("BaseTgM"), BaseTgM);
        WriteArray(param, QStringLiteral("BaseTgL"), BaseTgL);
        WriteArray(param, QStringLiteral("BaseCapH"), BaseCapH);
        WriteArray(param, QStringLiteral("BaseCapM"), BaseCapM);
        WriteArray(param, QStringLiteral("BaseCapL"), BaseCapL);
        param.insert(QStringLiteral("RIsol"), RIsol);
        param.insert(QStringLiteral("DK2"), DK2);
        param.insert(QStringLiteral("IsMain"), IsMain);
        param.insert(QStringLiteral("IsC2"), IsC2);
        param.insert(QStringLiteral("Side"), Side);
        param.insert(QStringLiteral("Isol"), Isol);
        param.insert(QStringLiteral("NormIndex"), NormIndex);
        param.insert(QStringLiteral("TestModeFree"), TestModeFree);
        settings.insert(QStringLiteral("PARAM"), param);
    }

    // QJsonObject::insert replaces a "SETTINGS" key already in holder. Other keys of holder stay.
    holder.insert(QStringLiteral("SETTINGS"), settings);
}

// A null target or the instance itself is left untouched. Every field is copied one by one,
// including M_ID and DeviceShortForm, which the JSON round trip does not carry.
void TMeasurementSettingsStruct::CopyTo(TMeasurementSettingsStruct* target) const
{
    if (!target || target == this)
        return;
    target->DeviceNum = DeviceNum;
    target->CREF = CREF;
    target->TGREF = TGREF;
    target->M_ID = M_ID;
    target->MainFreq = MainFreq;
    target->StartFreq = StartFreq;
    target->StopFreq = StopFreq;
    target->StepFreq = StepFreq;
    target->TestV = TestV;
    target->MeasTime = MeasTime;
    target->TestMode = TestMode;
    target->RIndex = RIndex;
    target->ActivePhase = ActivePhase;
    target->FreqTableLen = FreqTableLen;
    // Only the used entries; the target's others keep their values.
    const int used = std::clamp(FreqTableLen, 0, FreqTableSize);
    std::copy_n(FreqTable.begin(), used, target->FreqTable.begin());
    target->Command = Command;
    target->Relay = Relay;
    target->Windings = Windings;
    target->Windings2 = Windings2;
    target->Temp = Temp;
    target->Phase = Phase;
    target->Scheme = Scheme;
    target->TransformerConstruction = TransformerConstruction;
    target->BaseTgH = BaseTgH;
    target->BaseTgM = BaseTgM;
    target->BaseTgL = BaseTgL;
    target->BaseCapH = BaseCapH;
    target->BaseCapM = BaseCapM;
    target->BaseCapL = BaseCapL;
    target->DAR = DAR;
    target->PI = PI;
    target->RIsol = RIsol;
    target->DK2 = DK2;
    target->NormIndex = NormIndex;
    target->IsMain = IsMain;
    target->Side = Side;
    target->Isol = Isol;
    target->TestModeFree = TestModeFree;
    target->DeviceShortForm = DeviceShortForm;
    target->IsC2 = IsC2;
}
