#pragma once

#include "Constants.h"
#include "SavedJSONParameters.h"

#include <QJsonObject>
#include <QString>

#include <array>

// Integer and text arrays of the passport, beside the readers of the JSON
// base: a reader clears its n entries, then takes what the stored array
// holds (missing or mistyped elements stay 0 or empty).
void ReadJsonIntArray(const QJsonObject& object, const QString& key, int* values, int count);
void WriteJsonIntArray(QJsonObject& object, const QString& key, const int* values, int count);
void ReadJsonStringArray(const QJsonObject& object, const QString& key, QString* values, int count);
void WriteJsonStringArray(QJsonObject& object, const QString& key, const QString* values, int count);

// Passport of a power transformer, stored as "OBJECT" in "object.json".
// Per-winding arrays are indexed 0 HV, 1 MV (LV1 when the LV winding is
// split), 2 LV (LV2 when split).
class TObjectParams : public TSavedJSONParameters
{
public:
    static constexpr int MaxTaps = 99;

    using TTerminalBlock = std::array<std::array<QString, 3>, 3>; // [phase][winding]
    using TDouble3 = std::array<double, 3>;
    using TInt3 = std::array<int, 3>;
    using TString3 = std::array<QString, 3>;
    using TTaps = std::array<double, MaxTaps>;

    // Factory no-load data, stored inside "OBJECT" beside the other keys.
    class TNoLoadParamsStruct : public TSavedJSONParameters
    {
    public:
        TDouble3 NoLoad_Loses{};   // W, excitation a-b, b-c, c-a
        TDouble3 NoLoad_Ratio{};   // a-b/b-c, b-c/c-a, c-a/a-b

        void FromJson(const QJsonObject& object) override;
        void ToJson(QJsonObject& object) override;
    };

    TObjectParams();
    TObjectParams(const TObjectParams&) = default;
    TObjectParams& operator=(const TObjectParams&) = default;

    // The [notation] block of the chosen terminal-label table.
    const TTerminalBlock* TerminalLabels;
    // [phase][winding], derived by UpdateTerminalNames.
    std::array<TString3, 3> TerminalNames;

    QString Brand;
    QString Manufacturer;
    QString ProductionYear;
    QString FactoryNumber;
    TString3 InputBrandsH, InputBrandsM, InputBrandsL;
    TInt3 InputIsolH{}, InputIsolM{}, InputIsolL{};     // 0 none, 1 paper-oil, 2 RIP, 3 RIN
    TDouble3 BaseTgH, BaseTgM, BaseTgL;                 // %
    TDouble3 BaseCapH, BaseCapM, BaseCapL;              // pF
    int Phases;                                         // 0 three-phase, 1 single-phase
    double Power;                                       // kVA
    int IsAutotransformer;                              // 0 or 1
    int Windings;                                       // 2, 3, or 4 (split LV)
    double Frequency;                                   // Hz
    TDouble3 PhasePower;                                // kVA
    TDouble3 PhaseVoltage;                              // kV
    TDouble3 PhaseCurrent;                              // A
    TInt3 VectorGroup{};                                // 0 Yn, 1 D, 2 Y, 3 Zn
    TInt3 GroupNumber{};                                // clock number against HV
    TDouble3 ShortCircuitVoltage;                       // %: HV-LV, HV-MV, MV-LV
    int OLTC;                                           // winding with on-load changer, -1 none
    int NLTC;                                           // winding with off-circuit changer, -1 none
    TInt3 CountTaps;                                    // 0..MaxTaps
    TInt3 NominalTap;                                   // 1-based
    std::array<TTaps, 3> TapVoltages{};                 // V, entry k is position k + 1
    int WindingMaterial;                                // 0 none, 1 copper, 2 aluminium
    int WindingIsol;                                    // 0 none, 1 oil, 2 SF6, 3 dry
    int PhasesMark;                                     // 0 Russian, 1 IEC, 2 IEEE
    TNoLoadParamsStruct NoLoad;

    // Reads "OBJECT" of the top-level object; nothing changes without it.
    void FromJson(const QJsonObject& top) override;
    // Stores "OBJECT" into the top-level object.
    void ToJson(QJsonObject& top) override;

    // Copies the passport into dest; dest keeps its terminal names and its
    // file part until its next FromJson or ToJson.
    void CopyTo(TObjectParams* dest) const;

    void UpdateTerminalNames();

    // Whether winding w carries a tap changer (OLTC or NLTC).
    bool HasTapChanger(int winding) const;
    // CountTaps of winding w limited to the tap arrays.
    int TapCount(int winding) const;

private:
    // The keys inside "OBJECT".
    void ToObject(QJsonObject& object) const;
    void FromObject(const QJsonObject& object);
};
