/*
 * Loads and saves parameter records as JSON files and supplies the typed field readers they use.
 * LoadFromFile reads the file's object through ReadJsonObjectFile, takes DeviceVersion and hands
 * the object to the virtual FromJson; SaveToFile writes the version, asks ToJson for the fields
 * and writes the object atomically. Load and Save repeat the file name last given to either.
 */
#include "SavedJSONParameters.h"

#include "AtomicFile.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

// The base record has no fields of its own; subclasses override these.
void TSavedJSONParameters::FromJson(const QJsonObject&) {}

void TSavedJSONParameters::ToJson(QJsonObject&) {}

void TSavedJSONParameters::Emulate(bool) {}

bool TSavedJSONParameters::LoadFromFile(const QString& fileName)
{
    // The name is kept even when loading fails, so a later Load retries the same file.
    FileName = fileName;
    FileDamaged = false;
    QJsonObject object;
    // On NotOpened or Damaged, FromJson is not called and the record's fields stay as they were.
    switch (ReadJsonObjectFile(fileName, object)) {
    case TJsonFileRead::NotOpened:
        return false;
    case TJsonFileRead::Damaged:
        FileDamaged = true;
        return false;
    case TJsonFileRead::Read:
        break;
    }
    // A file without the key reads DeviceVersion as 0, not the default 200.
    DeviceVersion = ReadJsonInt(object, QStringLiteral("DeviceVersion"));
    FromJson(object);
    return true;
}

TJsonFileRead ReadJsonObjectFile(const QString& fileName, QJsonObject& object)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << "Couldn't open file " + fileName + "    Error: " + file.errorString();
        return TJsonFileRead::NotOpened;
    }
    const QByteArray data = file.readAll();
    // The file opened, so a read error counts as Damaged rather than NotOpened.
    if (file.error() != QFileDevice::NoError) {
        qWarning().noquote() << "Couldn't read file " + fileName + "    Error: " + file.errorString();
        return TJsonFileRead::Damaged;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Valid JSON whose top level is an array or a scalar is Damaged too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "Couldn't parse file " + fileName + "    Error: " + error.errorString();
        return TJsonFileRead::Damaged;
    }
    object = document.object();
    return TJsonFileRead::Read;
}

bool TSavedJSONParameters::SaveToFile(const QString& fileName)
{
    FileName = fileName;
    QJsonObject object;
    // Written before ToJson, so a subclass may overwrite the version.
    WriteDeviceVersion(object);
    ToJson(object);
    return SaveJsonToFile(fileName, object);
}

bool TSavedJSONParameters::Load()
{
    // No file name yet means nothing to load or save.
    if (FileName.isEmpty())
        return false;
    return LoadFromFile(FileName);
}

bool TSavedJSONParameters::Save()
{
    if (FileName.isEmpty())
        return false;
    return SaveToFile(FileName);
}

bool TSavedJSONParameters::SaveJsonToFile(const QString& fileName, QJsonObject& object)
{
    QString error;
    if (!WriteFileAtomically(fileName, QJsonDocument(object).toJson(QJsonDocument::Indented), &error)) {
        qWarning().noquote() << "Couldn't write" << fileName << error;
        return false;
    }
    return true;
}

int JsonValueToInt(const QJsonValue& value)
{
    // Only JSON numbers count: the string "5" gives 0.
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // A fraction such as 2.5 or a non-finite value gives 0.
    if (!std::isfinite(d) || d != std::trunc(d))
        return 0;
    // Out of range gives 0: 3e9 is above 2147483647.
    if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

double ReadJsonDouble(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

int ReadJsonInt(const QJsonObject& object, const QString& key)
{
    return JsonValueToInt(object.value(key));
}

bool ReadJsonBool(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isBool())
        return value.toBool();
    // A number counts when it is a whole non-zero int: 1 gives true, 0.5 reads as 0 and gives
    // false.
    if (value.isDouble())
        return JsonValueToInt(value) != 0;
    return false;
}

QString ReadJsonString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QDateTime ReadJsonDateTime(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // A string that is not an ISO date gives an invalid QDateTime.
    if (!value.isString())
        return QDateTime();
    return QDateTime::fromString(value.toString(), Qt::ISODate);
}

void ReadJsonDoubleArray(const QJsonObject& object, const QString& key, double* values, int count)
{
    // A null buffer or a count of zero or less leaves nothing touched.
    if (!values || count <= 0)
        return;
    // Zeroed first so a short or missing array leaves the rest 0: count 4 with [1, 2] gives 1, 2,
    // 0, 0.
    for (int i = 0; i < count; ++i)
        values[i] = 0.0;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    const int n = std::min<int>(count, int(array.size()));
    for (int i = 0; i < n; ++i) {
        const QJsonValue element = array.at(i);
        // Elements that are not numbers read as 0.
        values[i] = element.isDouble() ? element.toDouble() : 0.0;
    }
}

void WriteJsonDoubleArray(QJsonObject& object, const QString& key, const double* values, int count)
{
    QJsonArray array;
    // A null buffer writes an empty array under the key.
    for (int i = 0; values && i < count; ++i)
        array.append(values[i]);
    object.insert(key, array);
}

void WriteDeviceVersion(QJsonObject& object)
{
    // Always 200, the same as the field's default.
    object.insert(QStringLiteral("DeviceVersion"), 200);
}
