#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QModbusResponse>
#include <QModbusTcpClient>
#include <QObject>
#include <QString>
#include <QTimer>

class QModbusReply;
class QTcpSocket;

// Function codes of the boards' own commands.
constexpr int StrFunctionCode = 71; // text command and text reply
constexpr int BinFunctionCode = 72; // firmware commands

// Firmware commands (function code 72).
constexpr quint16 CmdWriteBlock = 0xA001;
constexpr quint16 CmdCheckCrc = 0xA002;
constexpr quint16 CmdFinish = 0xA003; // plus the CPU index
// The largest CPU index whose finish command still fits the 16-bit code.
constexpr int MaxCpuIndex = 0xFFFF - CmdFinish;

// Largest write block (4 bytes of it are the size field), and the smallest.
constexpr int MaxBlockSize = 244;
constexpr int MinBlockSize = 5;

// PDU data of the requests and the reading of replies, little-endian
// throughout; plain functions so that the wire layout can be checked alone.
namespace ModbusWire {
QByteArray StrRequestData(const QString& command);
QByteArray BinRequestData(quint16 command, quint16 parameter1, quint16 parameter2, const QByteArray& block);
// Reply data size from its first two bytes (n + 2), or -1 when undetermined.
int ResponseDataSize(const QModbusPdu& pdu);
// The function code byte as sent, exception bit included.
int RawFunctionCode(const QModbusPdu& pdu);
// The reply values: data bytes after the header of skip bytes, one per value.
QVector<quint16> ResponseValues(const QByteArray& data, int skip);
// One character per value, the value being its code (0 to 255).
QString ValuesToText(const QVector<quint16>& values);
} // namespace ModbusWire

// Modbus TCP client that knows the replies of the codes 71 and 72.
class ModbusClient : public QModbusTcpClient
{
    Q_OBJECT
public:
    ModbusClient();
    ~ModbusClient() override;

    static int StrResponseSize(const QModbusResponse& response);
    static int BinResponseSize(const QModbusResponse& response);
    static bool ParseStrResponse(const QModbusResponse& response, QModbusDataUnit* data);
    static bool ParseBinResponse(const QModbusResponse& response, QModbusDataUnit* data);

protected:
    bool processPrivateResponse(const QModbusResponse& response, QModbusDataUnit* data) override;
};

// One connection to one board: text commands and the firmware write.
class TcpModbus : public QObject
{
    Q_OBJECT
public:
    TcpModbus(QObject* parent, const QString& ip, int port, int serverAddress);
    ~TcpModbus() override;

    // Up to tries connection attempts; 0 takes the configured number.
    bool Connect(int tries = 0);
    bool IsConnected() const;
    bool StrCommand(const QString& command, QString& reply);
    // The board replied to the last text command, with its reply or with an
    // error reply; false when no reply came or the connection was lost.
    bool Answered() const { return answered; }
    bool BinCommand(quint16 command, quint16 parameter1, quint16 parameter2, const QByteArray& block);
    bool WriteFirmware(const QByteArray& image, int cpuIndex, int blockSize);

    static quint16 Crc16(quint16 start, const QByteArray& data);

signals:
    // Image bytes written so far, after every acknowledged block.
    void onWriteBlock(int index);

private:
    // Waits for the reply; deletes it and returns false on cancel.
    bool WaitReply(QModbusReply*& reply);

    ModbusClient* client;
    int serverAddress;
    bool answered = false;
    QTimer wakeTimer;
    QTcpSocket* socket = nullptr; // the client's, once known
    QElapsedTimer sinceEvents;
    static constexpr int WakeIntervalMs = 20;
    // A board in this very process answers only while events run.
    static constexpr int SocketWaitMs = 2;
    static constexpr int EventIntervalMs = 10;
};
