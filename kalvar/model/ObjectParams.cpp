/*
 * Reads and writes a transformer passport as the "OBJECT" member of a JSON object, with helpers
 * that move fixed-length int and string arrays in and out of JSON. FromJson finds "OBJECT" and
 * hands it to FromObject, which loads every key and then bounds the values that later index
 * arrays: changer windings, tap counts, nominal taps and the label notation. ToJson rebuilds the
 * terminal names, then ToObject writes the same keys into a fresh object. UpdateTerminalNames
 * derives TerminalLabels and TerminalNames from Windings, IsAutotransformer, PhasesMark and
 * VectorGroup, so it runs after each load and before each store.
 */
#include "ObjectParams.h"

#include <QJsonArray>

#include <algorithm>

namespace {

const QString KeyObject = QStringLiteral("OBJECT");
// Indexed by winding (0, 1, 2). A key is read or written only for a winding that HasTapChanger
// reports, so windings without a changer have no tap key at all.
const char* const TapKeys[3] = {"TapVoltagesHV", "TapVoltagesMV", "TapVoltagesLV"};

// std::clamp needs low <= high; every caller here passes 0..MaxTaps or 0..2. Example: 250 with
// 0..99 gives 99, and -5 gives 0.
int Bounded(int value, int low, int high)
{
    return std::clamp(value, low, high);
}

// A winding index read from a file: -1 (none) unless 0..2.
int WindingOrNone(int value)
{
    return value >= 0 && value <= 2 ? value : -1;
}

} // namespace

// Returns with nothing touched when values is null or count <= 0. A stored array longer than count
// is cut, and a shorter one leaves the tail at 0. Example: count 3 with [5] gives 5, 0, 0.
void ReadJsonIntArray(const QJsonObject& object, const QString& key, int* values, int count)
{
    if (!values || count <= 0)
        return;
    // Zeroing first means a missing key, a non-array value or a short array never leaves values
    // from an earlier read.
    std::fill(values, values + count, 0);
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    const int n = std::min<int>(count, int(array.size()));
    for (int i = 0; i < n; ++i)
        values[i] = JsonValueToInt(array.at(i));
}

// Always inserts the key and replaces any earlier value. A null pointer or count <= 0 yields an
// empty array rather than no key.
void WriteJsonIntArray(QJsonObject& object, const QString& key, const int* values, int count)
{
    QJsonArray array;
    for (int i = 0; values && i < count; ++i)
        array.append(values[i]);
    object.insert(key, array);
}

// Same clearing and cutting as the int reader, but a non-string element leaves its entry empty.
// Example: ["A", 7, "C"] gives "A", "", "C".
void ReadJsonStringArray(const QJsonObject& object, const QString& key, QString* values, int count)
{
    if (!values || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        values[i].clear();
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    const int n = std::min<int>(count, int(array.size()));
    for (int i = 0; i < n; ++i) {
        const QJsonValue element = array.at(i);
        if (element.isString())
            values[i] = element.toString();
    }
}

// Like the int writer: the key is always written, and it is empty for a null pointer or count <=
// 0.
void WriteJsonStringArray(QJsonObject& object, const QString& key, const QString* values, int count)
{
    QJsonArray array;
    for (int i = 0; values && i < count; ++i)
        array.append(values[i]);
    object.insert(key, array);
}

// The two arrays are read from the same object as the passport keys, not from a nested one, so
// they sit beside "Brand" and the rest inside "OBJECT".
void TObjectParams::TNoLoadParamsStruct::FromJson(const QJsonObject& object)
{
    ReadJsonDoubleArray(object, QStringLiteral("NoLoad_Loses"), NoLoad_Loses.data(), 3);
    ReadJsonDoubleArray(object, QStringLiteral("NoLoad_Ratio"), NoLoad_Ratio.data(), 3);
}

void TObjectParams::TNoLoadParamsStruct::ToJson(QJsonObject& object)
{
    WriteJsonDoubleArray(object, QStringLiteral("NoLoad_Loses"), NoLoad_Loses.data(), 3);
    WriteJsonDoubleArray(object, QStringLiteral("NoLoad_Ratio"), NoLoad_Ratio.data(), 3);
}

// TerminalLabels starts on the first block of the 2W table, so the pointer is never null.
// UpdateTerminalNames then picks the block that matches these defaults: 2 windings, not auto,
// notation 0.
TObjectParams::TObjectParams()
    : TerminalLabels(&TerminalLabels2W[0])
    , BaseTgH{0.1, 0.1, 0.1}
    , BaseTgM{0.1, 0.1, 0.1}
    , BaseTgL{0.1, 0.1, 0.1}
    , BaseCapH{300.0, 300.0, 300.0}
    , BaseCapM{300.0, 300.0, 300.0}
    , BaseCapL{300.0, 300.0, 300.0}
    , Phases(0)
    , Power(10000.0)
    , IsAutotransformer(0)
    , Windings(2)
    , Frequency(50.0)
    , PhasePower{10000.0, 10000.0, 10000.0}
    , PhaseVoltage{6.0, 0.4, 0.4}
    , PhaseCurrent{15.0, 15.0, 15.0}
    , ShortCircuitVoltage{10.0, 10.0, 10.0}
    , OLTC(-1)
    , NLTC(-1)
    , CountTaps{19, 0, 5}
    , NominalTap{10, 0, 3}
    , WindingMaterial(0)
    , WindingIsol(0)
    , PhasesMark(0)
{
    UpdateTerminalNames();
}

bool TObjectParams::HasTapChanger(int winding) const
{
    // The range check keeps -1 (no changer) from matching. OLTC and NLTC may name the same
    // winding, and that still counts as one changer.
    return winding >= 0 && winding <= 2 && (OLTC == winding || NLTC == winding);
}

// Returns 0 for a winding outside 0..2. CountTaps is clamped again here because it is public and
// may have been set after FromObject, so the count never runs past the MaxTaps entries of
// TapVoltages.
int TObjectParams::TapCount(int winding) const
{
    if (winding < 0 || winding > 2)
        return 0;
    return Bounded(CountTaps[winding], 0, MaxTaps);
}

// A missing or non-object "OBJECT" leaves every field and the terminal names unchanged. After a
// load the names are rebuilt because they depend on the fields just read.
void TObjectParams::FromJson(const QJsonObject& top)
{
    const QJsonValue value = top.value(KeyObject);
    if (!value.isObject())
        return;
    FromObject(value.toObject());
    UpdateTerminalNames();
}

// Refreshing here brings TerminalLabels and TerminalNames back in line with the fields, for
// example after CopyTo left the target's old ones; the written keys do not include them. Inserting
// "OBJECT" replaces any earlier one in top.
void TObjectParams::ToJson(QJsonObject& top)
{
    UpdateTerminalNames();
    QJsonObject object;
    ToObject(object);
    top.insert(KeyObject, object);
}

// The order matters: OLTC, NLTC and CountTaps are read and bounded before the tap voltages,
// because CountTaps[w] becomes the element count for TapVoltages[w], which holds MaxTaps entries.
void TObjectParams::FromObject(const QJsonObject& o)
{
    Brand = ReadJsonString(o, QStringLiteral("Brand"));
    Manufacturer = ReadJsonString(o, QStringLiteral("Manufacturer"));
    ProductionYear = ReadJsonString(o, QStringLiteral("ProductionYear"));
    FactoryNumber = ReadJsonString(o, QStringLiteral("FactoryNumber"));
    Phases = ReadJsonInt(o, QStringLiteral("Phases"));
    IsAutotransformer = ReadJsonInt(o, QStringLiteral("IsAutotransformer"));
    Windings = ReadJsonInt(o, QStringLiteral("Windings"));
    Power = ReadJsonDouble(o, QStringLiteral("Power"));
    Frequency = ReadJsonDouble(o, QStringLiteral("Frequency"));

    ReadJsonStringArray(o, QStringLiteral("InputBrandsH"), InputBrandsH.data(), 3);
    ReadJsonStringArray(o, QStringLiteral("InputBrandsM"), InputBrandsM.data(), 3);
    ReadJsonStringArray(o, QStringLiteral("InputBrandsL"), InputBrandsL.data(), 3);
    ReadJsonIntArray(o, QStringLiteral("InputIsolH"), InputIsolH.data(), 3);
    ReadJsonIntArray(o, QStringLiteral("InputIsolM"), InputIsolM.data(), 3);
    ReadJsonIntArray(o, QStringLiteral("InputIsolL"), InputIsolL.data(), 3);
    ReadJsonDoubleArray(o, QStringLiteral("BaseTgH"), BaseTgH.data(), 3);
    ReadJsonDoubleArray(o, QStringLiteral("BaseTgM"), BaseTgM.data(), 3);
    ReadJsonDoubleArray(o, QStringLiteral("BaseTgL"), BaseTgL.data(), 3);
    ReadJsonDoubleArray(o, QStringLiteral("BaseCapH"), BaseCapH.data(), 3);
    ReadJsonDoubleArray(o, QStringLiteral("BaseCapM"), BaseCapM.data(), 3);
    ReadJsonDoubleArray(o, QStringLiteral("BaseCapL"), BaseCapL.data(), 3);
    ReadJsonDoubleArray(o, QStringLiteral("PhasePower"), PhasePower.data(), 3);
    ReadJsonDoubleArray(o, QStringLiteral("PhaseVoltage"), PhaseVoltage.data(), 3);
    ReadJsonDoubleArray(o, QStringLiteral("PhaseCurrent"), PhaseCurrent.data(), 3);
    ReadJsonDoubleArray(o, QStringLiteral("ShortCircuitVoltage"), ShortCircuitVoltage.data(), 3);
    ReadJsonIntArray(o, QStringLiteral("VectorGroup"), VectorGroup.data(), 3);
    ReadJsonIntArray(o, QStringLiteral("GroupNumber"), GroupNumber.data(), 3);

    // Values that index arrays are kept within them.
    OLTC = WindingOrNone(ReadJsonInt(o, QStringLiteral("OLTC")));
    NLTC = WindingOrNone(ReadJsonInt(o, QStringLiteral("NLTC")));
    // Both arrays are clamped to 0..MaxTaps in the loop below. Example: CountTaps 120 becomes 99,
    // and NominalTap -2 becomes 0.
    ReadJsonIntArray(o, QStringLiteral("CountTaps"), CountTaps.data(), 3);
    ReadJsonIntArray(o, QStringLiteral("NominalTap"), NominalTap.data(), 3);
    for (int w = 0; w < 3; ++w) {
        CountTaps[w] = Bounded(CountTaps[w], 0, MaxTaps);
        NominalTap[w] = Bounded(NominalTap[w], 0, MaxTaps);
    }
    // Only windings with a changer request tap voltages, and only CountTaps[w] of them.
    // TapVoltages of the other windings keep whatever they held before this call.
    for (int w = 0; w < 3; ++w) {
        if (HasTapChanger(w))
            ReadJsonDoubleArray(o, QLatin1String(TapKeys[w]), TapVoltages[w].data(), CountTaps[w]);
    }

    WindingMaterial = ReadJsonInt(o, QStringLiteral("WindingMaterial"));
    WindingIsol = ReadJsonInt(o, QStringLiteral("WindingIsol"));
    // PhasesMark selects a block of the label tables, so it is kept to 0..2. Example: 5 becomes 2
    // and -1 becomes 0.
    PhasesMark = Bounded(ReadJsonInt(o, QStringLiteral("PhasesMark")), 0, 2);

    // NoLoad reads its keys from the same "OBJECT" contents.
    NoLoad.FromJson(o);
}

// Writes the same keys that FromObject reads. Tap voltages go out only for changer windings, with
// TapCount entries each. Because ToJson passes a fresh object, no stale tap key from an earlier
// write survives.
void TObjectParams::ToObject(QJsonObject& o) const
{
    o.insert(QStringLiteral("Brand"), Brand);
    o.insert(QStringLiteral("Manufacturer"), Manufacturer);
    o.insert(QStringLiteral("ProductionYear"), ProductionYear);
    o.insert(QStringLiteral("FactoryNumber"), FactoryNumber);
    o.insert(QStringLiteral("Phases"), Phases);
    o.insert(QStringLiteral("IsAutotransformer"), IsAutotransformer);
    o.insert(QStringLiteral("Windings"), Windings);
    o.insert(QStringLiteral("Power"), Power);
    o.insert(QStringLiteral("Frequency"), Frequency);

    WriteJsonStringArray(o, QStringLiteral("InputBrandsH"), InputBrandsH.data(), 3);
    WriteJsonStringArray(o, QStringLiteral("InputBrandsM"), InputBrandsM.data(), 3);
    WriteJsonStringArray(o, QStringLiteral("InputBrandsL"), InputBrandsL.data(), 3);
    WriteJsonIntArray(o, QStringLiteral("InputIsolH"), InputIsolH.data(), 3);
    WriteJsonIntArray(o, QStringLiteral("InputIsolM"), InputIsolM.data(), 3);
    WriteJsonIntArray(o, QStringLiteral("InputIsolL"), InputIsolL.data(), 3);
    WriteJsonDoubleArray(o, QStringLiteral("BaseTgH"), BaseTgH.data(), 3);
    WriteJsonDoubleArray(o, QStringLiteral("BaseTgM"), BaseTgM.data(), 3);
    WriteJsonDoubleArray(o, QStringLiteral("BaseTgL"), BaseTgL.data(), 3);
    WriteJsonDoubleArray(o, QStringLiteral("BaseCapH"), BaseCapH.data(), 3);
    WriteJsonDoubleArray(o, QStringLiteral("BaseCapM"), BaseCapM.data(), 3);
    WriteJsonDoubleArray(o, QStringLiteral("BaseCapL"), BaseCapL.data(), 3);
    WriteJsonDoubleArray(o, QStringLiteral("PhasePower"), PhasePower.data(), 3);
    WriteJsonDoubleArray(o, QStringLiteral("PhaseVoltage"), PhaseVoltage.data(), 3);
    WriteJsonDoubleArray(o, QStringLiteral("PhaseCurrent"), PhaseCurrent.data(), 3);
    WriteJsonDoubleArray(o, QStringLiteral("ShortCircuitVoltage"), ShortCircuitVoltage.data(), 3);
    WriteJsonIntArray(o, QStringLiteral("VectorGroup"), VectorGroup.data(), 3);
    WriteJsonIntArray(o, QStringLiteral("GroupNumber"), GroupNumber.data(), 3);
    WriteJsonIntArray(o, QStringLiteral("CountTaps"), CountTaps.data(), 3);
    WriteJsonIntArray(o, QStringLiteral("NominalTap"), NominalTap.data(), 3);
    // These are written as held, so -1 stands for no changer.
    o.insert(QStringLiteral("OLTC"), OLTC);
    o.insert(QStringLiteral("NLTC"), NLTC);
    for (int w = 0; w < 3; ++w) {
        if (HasTapChanger(w))
            WriteJsonDoubleArray(o, QLatin1String(TapKeys[w]), TapVoltages[w].data(), TapCount(w));
    }
    o.insert(QStringLiteral("WindingMaterial"), WindingMaterial);
    o.insert(QStringLiteral("WindingIsol"), WindingIsol);
    o.insert(QStringLiteral("PhasesMark"), PhasesMark);

    // NoLoad's writer is not const; a copy keeps this one untouched.
    TNoLoadParamsStruct noLoad = NoLoad;
    noLoad.ToJson(o);
}

// Does nothing for a null dest or a self-copy. The file part of the base, the label pointer and
// the names must be saved before the full assignment overwrites them, and are put back right after
// it.
void TObjectParams::CopyTo(TObjectParams* dest) const
{
    if (!dest || dest == this)
        return;
    const TSavedJSONParameters file = *dest;
    const TTerminalBlock* labels = dest->TerminalLabels;
    const std::array<TString3, 3> names = dest->TerminalNames;
    *dest = *this;
    static_cast<TSavedJSONParameters&>(*dest) = file;
    dest->TerminalLabels = labels;
    dest->TerminalNames = names;
}

// Chooses the table as follows: Windings 2 gives the auto or plain 2W table; any other Windings
// gives the 3W auto table when IsAutotransformer is 1, and otherwise the split table. Example:
// Windings 3 with IsAutotransformer 0 uses TerminalLabelsSplit.
void TObjectParams::UpdateTerminalNames()
{
    const TTerminalLabels* table = &TerminalLabelsSplit;
    if (Windings == 2)
        table = IsAutotransformer == 1 ? &TerminalLabelsAuto2W : &TerminalLabels2W;
    else if (IsAutotransformer == 1)
        table = &TerminalLabelsAuto3W;
    // A notation outside the tables falls back to the Russian one.
    const int notation = PhasesMark >= 0 && PhasesMark <= 2 ? PhasesMark : 0;
    // Points into a shared table, which this object never owns.
    TerminalLabels = &(*table)[notation];

    const TTerminalBlock& l = *TerminalLabels;
    for (int w = 0; w < 3; ++w) {
        // Vector-group codes 1 and 2 name each phase by a pair of labels in cyclic order; any
        // other code uses the label itself. Example: labels A, B, C give "A-B", "B-C", "C-A".
        if (VectorGroup[w] == 1 || VectorGroup[w] == 2) {
            TerminalNames[0][w] = l[0][w] + QLatin1Char('-') + l[1][w];
            TerminalNames[1][w] = l[1][w] + QLatin1Char('-') + l[2][w];
            TerminalNames[2][w] = l[2][w] + QLatin1Char('-') + l[0][w];
        } else {
            for (int p = 0; p < 3; ++p)
                TerminalNames[p][w] = l[p][w];
        }
    }
}
