/*
 * Holds the three global settings objects and maps each to and from JSON: the configuration lives
 * in the program folder, while the user settings and correction tables live in the data folder
 * that AppConfig.DataDir picks. AppConfig must therefore be loaded before UserSettingsPath or
 * AdjSettingsPath is asked for, or those files are looked for in the folder its initial values
 * give. Each FromJson puts defaults in for missing, empty or zero values. Correction tables are
 * kept sorted by temperature on reading and again on writing.
 */
#include "Settings.h"

#include "Constants.h"
#include "ProgramDir.h"

#include <QDebug>
#include <QJsonArray>

#include <algorithm>

TAppConfigStruct AppConfig;
TUserSettingsStruct UserSettings;
TAdjSettingsStruct AdjSettings;
QLocale NumberLocale;
// Starts false at program start.
bool IsMeasuring = false;

namespace {

// A string key, or the fallback when it is missing, not a string or empty.
QString ReadJsonStringOr(const QJsonObject& object, const QString& key, const QString& fallback)
{
    const QString value = ReadJsonString(object, key);
    return value.isEmpty() ? fallback : value;
}

} // namespace

// ---------------------------------------------------------------- config

QString TAppConfigStruct::DefaultUrl(const QString& host)
{
    return QStringLiteral("http://") + host + QStringLiteral("/api/v1/");
}

QString TAppConfigStruct::DefaultDBPath(const QString& host)
{
    // The literal "\\\\" is two backslashes, so host "srv" gives the share path \\srv\samba.
    return QStringLiteral("\\\\") + host + QStringLiteral("\\samba");
}

bool TAppConfigStruct::IsValidServiceCode(const QString& code)
{
    // Empty text, "123" and "12345" all fail here.
    if (code.size() != 4)
        return false;
    // Only the ASCII digits 0 to 9 pass: "12a4" fails, and so do digits of other scripts.
    return std::all_of(code.begin(), code.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

void TAppConfigStruct::FromJson(const QJsonObject& object)
{
    EmulateHardware = ReadJsonInt(object, QStringLiteral("EmulateHardware"));
    ShowJSONTraffic = ReadJsonInt(object, QStringLiteral("ShowJSONTraffic"));
    // BoardHost is read before Url so that a file with a host but no Url gets a built-in Url on
    // that same host.
    BoardHost = ReadJsonStringOr(object, QStringLiteral("BoardHost"), DefaultBoardHost);
    Url = ReadJsonStringOr(object, QStringLiteral("Url"), DefaultUrl(BoardHost));
    // ShareHost is read before DBPath for the same reason.
    ShareHost = ReadJsonStringOr(object, QStringLiteral("ShareHost"), DefaultShareHost);
    DBPath = ReadJsonStringOr(object, QStringLiteral("DBPath"), DefaultDBPath(ShareHost));
    IsRemoteDB = ReadJsonBool(object, QStringLiteral("IsRemoteDB"));
    Serial = ReadJsonInt(object, QStringLiteral("Serial"));
    PCount = ReadJsonInt(object, QStringLiteral("PCount"));
    // A stored or missing value of 0 becomes 4, which also replaces the member's initial 8.
    if (PCount == 0)
        PCount = 4;
    IsStand = ReadJsonBool(object, QStringLiteral("IsStand"));
    MakerDomain = ReadJsonStringOr(object, QStringLiteral("MakerDomain"), DefaultMakerDomain);
    BoardUser = ReadJsonStringOr(object, QStringLiteral("BoardUser"), DefaultBoardUser);

    // A missing key keeps the built-in code without a warning. A key that is present but holds no
    // four-digit string keeps it with a warning: the JSON number 1234 counts as not a string. The
    // warning never prints the value.
    const QJsonValue code = object.value(QStringLiteral("ServiceCode"));
    ServiceCode = DefaultServiceCode;
    if (!code.isUndefined()) {
        const QString text = code.isString() ? code.toString() : QString();
        if (IsValidServiceCode(text))
            ServiceCode = text;
        else
            qWarning() << "config.json: \"ServiceCode\" is not four digits; the built-in code is used";
    }
}

void TAppConfigStruct::ToJson(QJsonObject& object)
{
    // Writes every field, the service code included, so config.json holds it in plain text.
    object.insert(QStringLiteral("Url"), Url);
    object.insert(QStringLiteral("EmulateHardware"), EmulateHardware);
    object.insert(QStringLiteral("ShowJSONTraffic"), ShowJSONTraffic);
    object.insert(QStringLiteral("DBPath"), DBPath);
    object.insert(QStringLiteral("IsRemoteDB"), IsRemoteDB);
    object.insert(QStringLiteral("PCount"), PCount);
    object.insert(QStringLiteral("Serial"), Serial);
    object.insert(QStringLiteral("IsStand"), IsStand);
    object.insert(QStringLiteral("BoardHost"), BoardHost);
    object.insert(QStringLiteral("ShareHost"), ShareHost);
    object.insert(QStringLiteral("MakerDomain"), MakerDomain);
    object.insert(QStringLiteral("BoardUser"), BoardUser);
    object.insert(QStringLiteral("ServiceCode"), ServiceCode);
}

bool TAppConfigStruct::LoadFromFile(const QString&)
{
    return false;
}

bool TAppConfigStruct::SaveToFile(const QString&)
{
    return false;
}

bool TAppConfigStruct::Save()
{
    return SaveConfig();
}

QString TAppConfigStruct::ConfigPath() const
{
    // Always relative to the program folder, whatever DataDir says.
    return QDir(ProgramDir()).filePath(ConfigFileName);
}

bool TAppConfigStruct::LoadConfig()
{
    // The base class's loader is named explicitly; this class's own LoadFromFile override returns
    // false.
    return TSavedJSONParameters::LoadFromFile(ConfigPath());
}

bool TAppConfigStruct::SaveConfig()
{
    return TSavedJSONParameters::SaveToFile(ConfigPath());
}

QDir TAppConfigStruct::DataDir() const
{
    // With IsRemoteDB set but DBPath empty, the home-folder location is used all the same.
    if (IsRemoteDB && !DBPath.isEmpty())
        return QDir(DBPath);
    return QDir(QDir(QDir::homePath()).filePath(ProductName));
}

// ---------------------------------------------------------------- user

void TUserSettingsStruct::FromJson(const QJsonObject& object)
{
    SelectedObjectPath = ReadJsonString(object, QStringLiteral("SelectedObjectPath"));
    SelectedTestPath = ReadJsonString(object, QStringLiteral("SelectedTestPath"));
    ShowTgPercent = ReadJsonBool(object, QStringLiteral("ShowTgPercent"));
    ReportFull = ReadJsonBool(object, QStringLiteral("ReportFull"));
    SortColumnDB = ReadJsonInt(object, QStringLiteral("SortColumnDB"));
    SortOrderDB = ReadJsonInt(object, QStringLiteral("SortOrderDB"));

    // A length above FreqTableSize is capped. A negative length stays negative until the check
    // below.
    FreqTableLen = std::min(ReadJsonInt(object, QStringLiteral("FreqTableLen")), FreqTableSize);
    const QJsonValue table = object.value(QStringLiteral("FreqTable"));
    // Only the first FreqTableSize elements are read, and non-numbers become 0. Slots past the
    // array's end keep their previous values.
    if (table.isArray()) {
        const QJsonArray array = table.toArray();
        const int n = std::min<int>(int(array.size()), FreqTableSize);
        for (int i = 0; i < n; ++i) {
            const QJsonValue element = array.at(i);
            FreqTable[std::size_t(i)] = element.isDouble() ? element.toDouble() : 0.0;
        }
    }
    // Examples: length 3 over [0, 0, 0] becomes 0. A negative length gives an empty range, finds
    // nothing positive and also becomes 0.
    const bool anyPositive = std::any_of(FreqTable.begin(), FreqTable.begin() + std::max(FreqTableLen, 0),
                                         [](double f) { return f > 0.0; });
    if (!anyPositive)
        FreqTableLen = 0;

    Delimiter = ReadJsonInt(object, QStringLiteral("Delimiter"));
    IsWinding = ReadJsonBool(object, QStringLiteral("IsWinding"));
    IsPhase = ReadJsonBool(object, QStringLiteral("IsPhase"));
    IsFactory = ReadJsonBool(object, QStringLiteral("IsFactory"));

    DefVolt = ReadJsonDouble(object, QStringLiteral("DefVolt"));
    // Zero means unset, so a stored 0 V can never be kept: 6000, 500 and 2500 are put in.
    if (DefVolt == 0.0)
        DefVolt = 6000.0;
    DefVoltC2 = ReadJsonDouble(object, QStringLiteral("DefVoltC2"));
    if (DefVoltC2 == 0.0)
        DefVoltC2 = 500.0;
    DefVoltDC = ReadJsonDouble(object, QStringLiteral("DefVoltDC"));
    if (DefVoltDC == 0.0)
        DefVoltDC = 2500.0;
}

void TUserSettingsStruct::ToJson(QJsonObject& object)
{
    object.insert(QStringLiteral("SelectedObjectPath"), SelectedObjectPath);
    object.insert(QStringLiteral("SelectedTestPath"), SelectedTestPath);
    object.insert(QStringLiteral("ShowTgPercent"), ShowTgPercent);
    object.insert(QStringLiteral("ReportFull"), ReportFull);
    object.insert(QStringLiteral("SortColumnDB"), SortColumnDB);
    object.insert(QStringLiteral("SortOrderDB"), SortOrderDB);
    // The whole array of FreqTableSize slots is written, not only the first FreqTableLen.
    WriteJsonDoubleArray(object, QStringLiteral("FreqTable"), FreqTable.data(), int(FreqTable.size()));
    object.insert(QStringLiteral("FreqTableLen"), FreqTableLen);
    object.insert(QStringLiteral("Delimiter"), Delimiter);
    object.insert(QStringLiteral("IsWinding"), IsWinding);
    object.insert(QStringLiteral("IsPhase"), IsPhase);
    object.insert(QStringLiteral("IsFactory"), IsFactory);
    object.insert(QStringLiteral("DefVolt"), DefVolt);
    object.insert(QStringLiteral("DefVoltC2"), DefVoltC2);
    object.insert(QStringLiteral("DefVoltDC"), DefVoltDC);
}

bool TUserSettingsStruct::LoadFromFile(const QString&)
{
    return false;
}

bool TUserSettingsStruct::SaveToFile(const QString&)
{
    return false;
}

QString TUserSettingsStruct::UserSettingsPath() const
{
    // Depends on AppConfig having been loaded already.
    return AppConfig.DataDir().filePath(UserSettingsFileName);
}

bool TUserSettingsStruct::LoadUserSettings()
{
    return TSavedJSONParameters::LoadFromFile(UserSettingsPath());
}

bool TUserSettingsStruct::Save()
{
    return TSavedJSONParameters::SaveToFile(UserSettingsPath());
}

// ---------------------------------------------------------------- adj

void SortAdjPoints(QList<TAdjPoint>& points)
{
    // stable_sort keeps points of equal temperature in the order they were read or typed.
    std::stable_sort(points.begin(), points.end(),
                     [](const TAdjPoint& a, const TAdjPoint& b) { return a.Temp < b.Temp; });
}

void TAdjSettingsStruct::FromJson(const QJsonObject& object)
{
    // Cleared first, so a missing or non-array "Adjs" leaves no tables at all.
    Adjs.clear();
    const QJsonValue adjs = object.value(QStringLiteral("Adjs"));
    if (!adjs.isArray())
        return;
    const QJsonArray array = adjs.toArray();
    for (const QJsonValue& element : array) {
        // An element that is not an object gives an empty QJsonObject, and that table is still
        // appended.
        const QJsonObject entry = element.toObject();
        TAdjStruct adj;
        adj.Name = ReadJsonString(entry, QStringLiteral("Name"));
        adj.Type = ReadJsonInt(entry, QStringLiteral("Type"));
        const QJsonValue temps = entry.value(QStringLiteral("Temps"));
        if (temps.isArray()) {
            const QJsonArray points = temps.toArray();
            for (const QJsonValue& p : points) {
                const QJsonObject point = p.toObject();
                adj.Temps.append(TAdjPoint{ReadJsonDouble(point, QStringLiteral("Temp")),
                                           ReadJsonDouble(point, QStringLiteral("K"))});
            }
        }
        SortAdjPoints(adj.Temps);
        Adjs.append(adj);
    }
}

void TAdjSettingsStruct::ToJson(QJsonObject& object)
{
    QJsonArray array;
    for (TAdjStruct& adj : Adjs) {
        // Sorts the tables held in memory in place, so saving also reorders them.
        SortAdjPoints(adj.Temps);
        QJsonArray points;
        for (const TAdjPoint& point : std::as_const(adj.Temps)) {
            QJsonObject p;
            p.insert(QStringLiteral("Temp"), point.Temp);
            p.insert(QStringLiteral("K"), point.K);
            points.append(p);
        }
        QJsonObject entry;
        entry.insert(QStringLiteral("Name"), adj.Name);
        entry.insert(QStringLiteral("Type"), adj.Type);
        entry.insert(QStringLiteral("Temps"), points);
        array.append(entry);
    }
    object.insert(QStringLiteral("Adjs"), array);
}

bool TAdjSettingsStruct::LoadFromFile(const QString&)
{
    return false;
}

bool TAdjSettingsStruct::SaveToFile(const QString&)
{
    return false;
}

int TAdjSettingsStruct::IndexOf(const QString& name) const
{
    // Uses CurrentType as the last GetNames call left it, or 0 before any call.
    return IndexOf(CurrentType, name);
}

int TAdjSettingsStruct::IndexOf(int kind, const QString& name) const
{
    // The first match wins, so a later table of the same kind and name is never found by name.
    for (int i = 0; i < Adjs.size(); ++i) {
        const TAdjStruct& table = Adjs.at(i);
        if (table.Type == kind && table.Name == name)
            return i;
    }
    return -1;
}

QStringList TAdjSettingsStruct::GetNames(int testKind)
{
    // Side effect: this sets the kind that the name-only lookups use afterwards.
    CurrentType = TDevice::AdjTypeOfTest(testKind);
    QStringList names;
    for (const TAdjStruct& table : std::as_const(Adjs)) {
        if (table.Type == CurrentType)
            names.append(table.Name);
    }
    return names;
}

QList<TAdjPoint>& TAdjSettingsStruct::GetTemps(const QString& name)
{
    const int index = IndexOf(name);
    // For a missing name, the caller edits SpareTemps through the reference. ToJson writes only
    // Adjs.
    return index >= 0 ? Adjs[index].Temps : SpareTemps;
}

QList<TAdjPoint> TAdjSettingsStruct::TempsOf(int kind, const QString& name) const
{
    const int index = IndexOf(kind, name);
    // Returned by value, so callers get their own list.
    return index >= 0 ? Adjs.at(index).Temps : SpareTemps;
}

void TAdjSettingsStruct::RemoveAdj(const QString& name)
{
    const int index = IndexOf(name);
    // With duplicate names, only the first is removed.
    if (index >= 0)
        Adjs.removeAt(index);
}

QString TAdjSettingsStruct::AdjSettingsPath() const
{
    return AppConfig.DataDir().filePath(AdjSettingsFileName);
}

bool TAdjSettingsStruct::LoadAdjSettings(bool* dataFileDamaged)
{
    // Cleared up front, so a successful first load reports no damage.
    if (dataFileDamaged)
        *dataFileDamaged = false;
    if (TSavedJSONParameters::LoadFromFile(AdjSettingsPath()))
        return true;
    // FileDamaged is taken as the failed data-folder load left it, before the second load can
    // change it.
    if (dataFileDamaged)
        *dataFileDamaged = FileDamaged;
    // Tables loaded from here are later saved by Save into the data folder, not back here.
    return TSavedJSONParameters::LoadFromFile(QDir(ProgramDir()).filePath(AdjSettingsFileName));
}

bool TAdjSettingsStruct::Save()
{
    return TSavedJSONParameters::SaveToFile(AdjSettingsPath());
}
