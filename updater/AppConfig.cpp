/*
 * Loads the device and board list of "updater.json" into the fixed arrays of TAppConfigStruct.
 * Counts above MaxDevices or MaxBoards are cut to the limit and logged. A board whose IdCPU or
 * File cannot be used gets NoCpuIndex or an empty File instead, so later steps never match it.
 * ToJson writes nothing, so the list is never saved back.
 */
#include "AppConfig.h"

#include "TcpModbus.h"

#include <QDebug>
#include <QJsonArray>

namespace {

// A module's "File" names one file of the program folder: no folder part,
// no "." or "..", no control character.
bool IsPlainFileName(const QString& name)
{
    // An empty name passes, since it has neither a separator nor a control character; a board
    // without "File" therefore keeps an empty File.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

void ReadBoard(const QJsonObject& object, TConfigBoard& board)
{
    board.Name = ReadJsonString(object, QStringLiteral("Name"));
    board.Type = ReadJsonString(object, QStringLiteral("Type"));
    board.Main = ReadJsonBool(object, QStringLiteral("Main"));
    board.IdCPU = ReadJsonInt(object, QStringLiteral("IdCPU"));
    // The finish command carries the CPU index in its 16-bit code.
    if (board.IdCPU < 0 || board.IdCPU > MaxCpuIndex) {
        qDebug() << "updater.json: board" << board.Name << "has an unusable IdCPU" << board.IdCPU;
        board.IdCPU = TConfigBoard::NoCpuIndex;
    }
    board.Ip = ReadJsonString(object, QStringLiteral("Ip"));
    board.Port = ReadJsonInt(object, QStringLiteral("Port"));
    board.MBAddr = ReadJsonInt(object, QStringLiteral("MBAddr"));
    board.Path = ReadJsonString(object, QStringLiteral("Path"));
    board.File = ReadJsonString(object, QStringLiteral("File"));
    // Example: "../fw.bin" or "sub/fw.bin" is refused and File is cleared, so no module file can
    // match the board.
    if (!IsPlainFileName(board.File)) {
        qDebug() << "updater.json: board" << board.Name << "has an unusable File" << board.File;
        board.File.clear();
    }
    board.Folder = ReadJsonString(object, QStringLiteral("Folder"));
}

} // namespace

void TAppConfigStruct::FromJson(const QJsonObject& object)
{
    const QJsonValue devices = object.value(QStringLiteral("Devices"));
    // Without a "Devices" array the method returns at once, and DeviceCount and Devices keep
    // whatever they held before.
    if (!devices.isArray())
        return;
    const QJsonArray deviceArray = devices.toArray();
    if (deviceArray.size() > MaxDevices)
        qDebug() << "updater.json: only the first" << MaxDevices << "devices are used";
    // Example: 12 devices in the file give DeviceCount 10, and the last two are ignored.
    DeviceCount = int(qMin<qsizetype>(deviceArray.size(), MaxDevices));
    for (int d = 0; d < DeviceCount; ++d) {
        const QJsonObject deviceObject = deviceArray.at(d).toObject();
        TConfigDevice& device = Devices[d];
        // Each device used is reset first, so boards from an earlier load do not survive; slots
        // past DeviceCount are left untouched.
        device = TConfigDevice();
        device.Name = ReadJsonString(deviceObject, QStringLiteral("Name"));
        device.IdDev = ReadJsonInt(deviceObject, QStringLiteral("IdDev"));
        const QJsonValue boards = deviceObject.value(QStringLiteral("Boards"));
        // BoardCount stays 0 from the reset, so the device is listed with no boards.
        if (!boards.isArray())
            continue;
        const QJsonArray boardArray = boards.toArray();
        if (boardArray.size() > TConfigDevice::MaxBoards)
            qDebug() << "updater.json: only the first" << TConfigDevice::MaxBoards << "boards of"
                     << device.Name << "are used";
        device.BoardCount = int(qMin<qsizetype>(boardArray.size(), TConfigDevice::MaxBoards));
        for (int b = 0; b < device.BoardCount; ++b)
            ReadBoard(boardArray.at(b).toObject(), device.Boards[b]);
    }
}

void TAppConfigStruct::ToJson(QJsonObject&) {}
