#pragma once

#include "Constants.h"
#include "MeasurementSettings.h"
#include "SavedJSONParameters.h"

#include <QDir>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>

// Installation defaults used when config.json leaves a value out.
inline const QString DefaultBoardHost = QStringLiteral("kalvar-board.local");
inline const QString DefaultShareHost = QStringLiteral("kalvar-share.local");
inline const QString DefaultMakerDomain = QStringLiteral("norvex.local");
inline const QString DefaultBoardUser = QStringLiteral("admin");
inline const QString DefaultServiceCode = QStringLiteral("1234");

// The installation's configuration, "config.json" in the program folder.
// Loaded and saved only at that place (LoadConfig, SaveConfig).
class TAppConfigStruct : public TSavedJSONParameters
{
public:
    int EmulateHardware = 0;
    QString Url;                       // base of the board requests
    int ShowJSONTraffic = 0;
    QString DBPath;                    // remote data folder
    bool IsRemoteDB = false;
    int PCount = 8;                    // digits of the Wi-Fi key
    int Serial = 11;
    bool IsStand = false;

    // Installation values.
    QString BoardHost = DefaultBoardHost;       // host of the built-in Url
    QString ShareHost = DefaultShareHost;       // host of the built-in DBPath
    QString MakerDomain = DefaultMakerDomain;   // organisation domain
    QString BoardUser = DefaultBoardUser;       // user name of the board link
    // Four digits: opens the engineering group and is the board link's
    // password. Kept in config.json only; never log it.
    QString ServiceCode = DefaultServiceCode;

    void FromJson(const QJsonObject& object) override;
    void ToJson(QJsonObject& object) override;
    bool LoadFromFile(const QString& fileName) override;
    bool SaveToFile(const QString& fileName) override;
    bool Save() override;

    bool LoadConfig();
    bool SaveConfig();
    QString ConfigPath() const;

    // The data folder: DBPath when the database is remote, else the
    // product's folder in the home folder. Not created here.
    QDir DataDir() const;

    // "http://<host>/api/v1/" and "\\<host>\samba".
    static QString DefaultUrl(const QString& host);
    static QString DefaultDBPath(const QString& host);
    static bool IsValidServiceCode(const QString& code);
};

// The operator's preferences, "user_settings.json" in the data folder, and
// the in-memory state of the board's settings exchange.
class TUserSettingsStruct : public TSavedJSONParameters
{
public:
    QString SelectedObjectPath;
    QString SelectedTestPath;
    std::array<double, FreqTableSize> FreqTable{};
    int FreqTableLen = 0;

    // In memory only.
    bool IsEngineer = false;           // the service code was typed
    bool NeedWriteSettings = false;    // write DeviceSettings to the board
    bool NeedReadSettings = false;     // read the board's settings
    bool SettingsReadDone = false;     // a read reply is in DeviceSettings

    bool ShowTgPercent = false;
    bool ReportFull = false;
    int Delimiter = 0;                 // test names: 0 blank, 1 "_", 2 "-"
    bool IsWinding = true;
    bool IsPhase = false;
    bool IsFactory = false;
    double DefVolt = 6000.0;
    double DefVoltC2 = 500.0;
    double DefVoltDC = 2500.0;
    int SortColumnDB = 1;
    int SortOrderDB = 1;

    // The board's own settings as last read (in memory only).
    TMeasurementSettingsStruct DeviceSettings;

    void FromJson(const QJsonObject& object) override;
    void ToJson(QJsonObject& object) override;
    bool LoadFromFile(const QString& fileName) override;
    bool SaveToFile(const QString& fileName) override;
    bool Save() override;

    // Loads the file of the data folder.
    bool LoadUserSettings();
    QString UserSettingsPath() const;
};

struct TAdjPoint
{
    double Temp = 0.0;                 // °C
    double K = 0.0;                    // correction factor
};

struct TAdjStruct
{
    QString Name;
    int Type = 0;
    QList<TAdjPoint> Temps;
};

// Sorts points by ascending temperature (equal temperatures keep their order).
void SortAdjPoints(QList<TAdjPoint>& points);

// The named temperature-correction tables, "adj_settings.json".
class TAdjSettingsStruct : public TSavedJSONParameters
{
public:
    QList<TAdjStruct> Adjs;
    int CurrentType = 0;               // kind of table offered, not in JSON
    // Points that belong to no table: what a lookup of a missing name
    // hands out. Never written.
    QList<TAdjPoint> SpareTemps;

    // Position in Adjs of the first table of CurrentType named exactly
    // name (case-sensitive, untrimmed), -1 when there is none.
    int IndexOf(const QString& name) const;
    // The same for a table kind given.
    int IndexOf(int kind, const QString& name) const;
    // Sets CurrentType to the table kind of the test kind and returns the
    // names of the tables of that kind in list order.
    QStringList GetNames(int testKind);
    // The points of the table IndexOf finds, else SpareTemps.
    QList<TAdjPoint>& GetTemps(const QString& name);
    // The points of the table of the kind given named name, else SpareTemps.
    QList<TAdjPoint> TempsOf(int kind, const QString& name) const;
    // Removes the table IndexOf finds; nothing when there is none.
    void RemoveAdj(const QString& name);

    // Reads the tables, each sorted by temperature.
    void FromJson(const QJsonObject& object) override;
    // Sorts every table by temperature, then writes it.
    void ToJson(QJsonObject& object) override;
    bool LoadFromFile(const QString& fileName) override;
    bool SaveToFile(const QString& fileName) override;
    // Always into the data folder.
    bool Save() override;

    // The data folder's file, else the program folder's.
    // Falls back to the program folder's tables; dataFileDamaged (when
    // given) tells whether the data folder's file was there but damaged.
    bool LoadAdjSettings(bool* dataFileDamaged = nullptr);
    QString AdjSettingsPath() const;
};

extern TAppConfigStruct AppConfig;
extern TUserSettingsStruct UserSettings;
extern TAdjSettingsStruct AdjSettings;
// Locale for number text.
extern QLocale NumberLocale;
// Raised while a result window runs a measurement.
extern bool IsMeasuring;
