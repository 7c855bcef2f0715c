#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// Base of every record stored in a JSON file or exchanged with the board.
// Copied member by member.
class TSavedJSONParameters
{
public:
    TSavedJSONParameters() = default;
    TSavedJSONParameters(const TSavedJSONParameters&) = default;
    TSavedJSONParameters& operator=(const TSavedJSONParameters&) = default;
    virtual ~TSavedJSONParameters() = default;

    int DeviceVersion = 200;
    QString FileName;
    // The last LoadFromFile found the file but no JSON object in it (empty,
    // cut, not JSON, not an object); the record was left as it was.
    bool FileDamaged = false;

    virtual void FromJson(const QJsonObject& object);
    virtual void ToJson(QJsonObject& object);
    virtual bool LoadFromFile(const QString& fileName);
    virtual bool SaveToFile(const QString& fileName);
    virtual bool Load();
    virtual bool Save();
    virtual void Emulate(bool value);

    // Writes a JSON object to a file atomically (temporary file + rename).
    static bool SaveJsonToFile(const QString& fileName, QJsonObject& object);
};

// Reads the JSON object of a whole file.
enum class TJsonFileRead {
    Read,      // object holds the file's top-level object
    NotOpened, // missing, or no right to read it
    Damaged,   // opened, but it holds no JSON object (empty, cut, not JSON, not an object)
};
TJsonFileRead ReadJsonObjectFile(const QString& fileName, QJsonObject& object);

// Single-field readers: a key counts only when present with the expected
// JSON type; anything else reads as 0, false, empty or invalid.
double ReadJsonDouble(const QJsonObject& object, const QString& key);
int ReadJsonInt(const QJsonObject& object, const QString& key);
bool ReadJsonBool(const QJsonObject& object, const QString& key);
QString ReadJsonString(const QJsonObject& object, const QString& key);
QDateTime ReadJsonDateTime(const QJsonObject& object, const QString& key);
void ReadJsonDoubleArray(const QJsonObject& object, const QString& key, double* values, int count);
void WriteJsonDoubleArray(QJsonObject& object, const QString& key, const double* values, int count);
void WriteDeviceVersion(QJsonObject& object);

// Integer reading of a JSON value under the ReadJsonInt rule.
int JsonValueToInt(const QJsonValue& value);
