#pragma once

#include "SavedJSONParameters.h"

#include <QString>

// One updatable module of a device: a board reached over Modbus TCP, or a
// program module (Path not empty) installed by copying.
struct TConfigBoard
{
    static constexpr int NoCpuIndex = -1;

    QString Name;
    QString Type;
    QString Ip;
    bool Main = false;
    // NoCpuIndex when the file's value cannot be used: such a board is
    // never written.
    int IdCPU = 0;
    int Port = 0;
    int MBAddr = 0;
    QString Path;
    QString Folder;
    QString File;
};

struct TConfigDevice
{
    static constexpr int MaxBoards = 10;

    QString Name;
    int IdDev = 0;
    TConfigBoard Boards[MaxBoards];
    int BoardCount = 0;
};

// The devices the updater knows, from "updater.json". Never written back.
class TAppConfigStruct : public TSavedJSONParameters
{
public:
    static constexpr int MaxDevices = 10;

    TAppConfigStruct() = default;
    ~TAppConfigStruct() override = default;

    void FromJson(const QJsonObject& object) override;
    void ToJson(QJsonObject& object) override;

    TConfigDevice Devices[MaxDevices];
    int DeviceCount = 0;
};
