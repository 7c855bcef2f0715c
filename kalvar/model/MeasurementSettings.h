#pragma once

#include "SavedJSONParameters.h"

#include <QJsonObject>
#include <QString>

#include <array>

// Size of the frequency tables of the settings records.
constexpr int FreqTableSize = 64;

// Settings of one test or one measurement: the "SETTINGS" object with its
// sections "DEVICE", "MEAS", "PARAM" and "CONTROL". Held by value; copied
// with CopyTo or member by member.
class TMeasurementSettingsStruct : public TSavedJSONParameters
{
public:
    TMeasurementSettingsStruct();

    int DeviceNum;
    double CREF;
    double TGREF;
    int M_ID;                          // run identifier, never in JSON
    double MainFreq;
    double StartFreq;
    double StopFreq;
    double StepFreq;
    int TestV;
    int MeasTime;
    int TestMode;                      // TDevice::TTest
    int RIndex;
    int ActivePhase;
    int FreqTableLen;
    std::array<double, FreqTableSize> FreqTable;
    QString Command;
    int Relay;
    int Windings;
    int Windings2;
    double Temp;
    std::array<bool, 3> Phase;
    int Scheme;                        // connection scheme, 54: none
    int TransformerConstruction;
    std::array<double, 3> BaseTgH;
    std::array<double, 3> BaseTgM;
    std::array<double, 3> BaseTgL;
    std::array<double, 3> BaseCapH;
    std::array<double, 3> BaseCapM;
    std::array<double, 3> BaseCapL;
    std::array<double, 2> DAR;
    std::array<double, 2> PI;
    double RIsol;
    double DK2;
    int NormIndex;
    bool IsMain;
    int Side;
    int Isol;
    int TestModeFree;
    bool DeviceShortForm;              // write without CREF, TGREF and PARAM
    bool IsC2;

    // Reads "SETTINGS" of holder (the object that contains it).
    void FromJson(const QJsonObject& holder) override;
    // Stores "SETTINGS" into holder, replacing a previous one.
    virtual void WriteSettings(QJsonObject& holder) const;
    // The same in full, whatever DeviceShortForm says (files of the database).
    void WriteFullSettings(QJsonObject& holder) const;

    // Copies every field into target; of FreqTable only the used entries.
    void CopyTo(TMeasurementSettingsStruct* target) const;
    void SetDefaults();

    void ReadParams(const QJsonObject& section);
    void ReadPhases(const QJsonObject& section, const QString& key);

private:
    void WriteSettingsForm(QJsonObject& holder, bool shortForm) const;
};
