/*
 * Talks to a board over Modbus TCP with two private function codes: 71 carries a text command and
 * returns a text reply, and 72 carries firmware commands. ModbusWire builds the little-endian
 * request data and tells the library how long a reply of these codes is, so that ModbusClient can
 * turn the reply bytes into one register value per byte. TcpModbus owns one ModbusClient, connects
 * with retries and sends one request at a time. While it waits it takes turns between the socket
 * and the event loop until the reply arrives, its time-out passes or the cancel flag is set.
 * WriteFirmware sends the image in blocks, then its CRC, then the finish command, and stops at the
 * first failed command or on cancel.
 */
#include "TcpModbus.h"

#include "UpdaterState.h"

#include <QDataStream>
#include <QDebug>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QModbusReply>
#include <QTcpSocket>
#include <QTimer>
#include <QVariant>

namespace {

void PutLe16(QByteArray& data, quint16 value)
{
    // Low byte first: 0x1234 appends 0x34, then 0x12.
    data.append(char(value & 0xFF));
    data.append(char(value >> 8));
}

void PutLe32(QByteArray& data, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data.append(char((value >> (8 * i)) & 0xFF));
}

// Runs the event loop until done() holds, deadlineMs have passed since
// timer started, or (when cancellable) CancelRequested is set. Each pass
// blocks until an event arrives; the caller's wake-up timer bounds it.
template <typename Done>
void RunEventsUntil(const QElapsedTimer& timer, int deadlineMs, bool cancellable, Done done, int sliceMs = -1)
{
    // The slice bounds this one call only when sliceMs is not negative, while the caller's timer
    // bounds the whole wait across calls.
    QElapsedTimer slice;
    slice.start();
    while (!done() && timer.elapsed() < deadlineMs && !(cancellable && CancelRequested)
           && (sliceMs < 0 || slice.elapsed() < sliceMs))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

namespace ModbusWire {

QByteArray StrRequestData(const QString& command)
{
    const QByteArray text = command.toUtf8();
    QByteArray data;
    // The prefix is the command's QString size, followed by the text bytes with no terminator:
    // "ver" becomes 03 00 'v' 'e' 'r'.
    PutLe16(data, quint16(command.size()));
    data.append(text);
    return data;
}

QByteArray BinRequestData(quint16 command, quint16 parameter1, quint16 parameter2, const QByteArray& block)
{
    const bool isWrite = command == CmdWriteBlock;
    // The length counts the bytes after itself: 6 for the command and the two parameters, plus,
    // for a write, 4 for the size field and the block itself; a 240-byte block gives 250, so the
    // data is 252 bytes.
    const quint16 length = isWrite ? quint16(6 + block.size() + 4) : quint16(6);
    QByteArray data;
    PutLe16(data, length);
    PutLe16(data, command);
    PutLe16(data, parameter1);
    PutLe16(data, parameter2);
    if (isWrite) {
        PutLe32(data, quint32(block.size()));
        data.append(block);
    }
    return data;
}

int ResponseDataSize(const QModbusPdu& pdu)
{
    const QByteArray data = pdu.data();
    // The library asks for exception replies too (their data is one byte);
    // a reply of two bytes or more is never one.
    if (data.size() < 2)
        return (RawFunctionCode(pdu) & 0x80) ? 1 : -1;
    // Data of 253 bytes or more is more than one Modbus PDU can hold, so no size is given for it.
    if (data.size() >= 253)
        return -1;
    // The first two bytes are the little-endian count of the bytes that follow: 05 00 gives 5 + 2
    // = 7 bytes of data.
    return quint8(data.at(0)) + 256 * quint8(data.at(1)) + 2;
}

int RawFunctionCode(const QModbusPdu& pdu)
{
    // The library may hold codes outside its enumeration (exception replies):
    // take the byte it would send instead of reading the enumeration.
    QByteArray raw;
    QDataStream stream(&raw, QIODevice::WriteOnly);
    // The stream writes the function code as its first byte, ahead of the data.
    stream << pdu;
    return raw.isEmpty() ? 0 : quint8(raw.at(0));
}

QVector<quint16> ResponseValues(const QByteArray& data, int skip)
{
    QVector<quint16> values;
    for (int i = skip; i < data.size(); ++i)
        values.append(quint8(data.at(i)));
    return values;
}

QString ValuesToText(const QVector<quint16>& values)
{
    QString text;
    text.reserve(values.size());
    for (quint16 value : values)
        text.append(QChar(char16_t(value)));
    return text;
}

} // namespace ModbusWire

ModbusClient::ModbusClient()
{
    // registerDataSizeCalculator is static, so these calculators apply to every response the
    // library parses in the process, not only to this client's.
    QModbusResponse::registerDataSizeCalculator(QModbusPdu::FunctionCode(StrFunctionCode), &StrResponseSize);
    QModbusResponse::registerDataSizeCalculator(QModbusPdu::FunctionCode(BinFunctionCode), &BinResponseSize);
}

ModbusClient::~ModbusClient() = default;

int ModbusClient::StrResponseSize(const QModbusResponse& response)
{
    return ModbusWire::ResponseDataSize(response);
}

int ModbusClient::BinResponseSize(const QModbusResponse& response)
{
    return ModbusWire::ResponseDataSize(response);
}

static bool ParseResponse(const QModbusResponse& response, QModbusDataUnit* data, int skip)
{
    // Fewer than two bytes means there is no length header, so the reply is not accepted.
    if (response.dataSize() < 2)
        return false;
    if (!data)
        return true;
    // Text replies skip their 2-byte length header and firmware replies skip 4 bytes; the bytes
    // that remain become holding registers starting at address 1.
    const QVector<quint16> values = ModbusWire::ResponseValues(response.data(), skip);
    data->setRegisterType(QModbusDataUnit::HoldingRegisters);
    data->setStartAddress(1);
    data->setValues(values);
    data->setValueCount(qsizetype(values.size()));
    return true;
}

bool ModbusClient::ParseStrResponse(const QModbusResponse& response, QModbusDataUnit* data)
{
    return ParseResponse(response, data, 2);
}

bool ModbusClient::ParseBinResponse(const QModbusResponse& response, QModbusDataUnit* data)
{
    return ParseResponse(response, data, 4);
}

bool ModbusClient::processPrivateResponse(const QModbusResponse& response, QModbusDataUnit* data)
{
    if (!response.isValid())
        return QModbusTcpClient::processPrivateResponse(response, data);
    // An exception reply carries the code with 0x80 set, so it matches neither case and goes to
    // the base class.
    switch (int(response.functionCode())) {
    case StrFunctionCode:
        return ParseStrResponse(response, data);
    case BinFunctionCode:
        return ParseBinResponse(response, data);
    default:
        return QModbusTcpClient::processPrivateResponse(response, data);
    }
}

TcpModbus::TcpModbus(QObject* parent, const QString& ip, int port, int serverAddress)
    : QObject(parent)
    , client(new ModbusClient())
    , serverAddress(serverAddress)
{
    client->setConnectionParameter(QModbusDevice::NetworkAddressParameter, ip);
    client->setConnectionParameter(QModbusDevice::NetworkPortParameter, port);
    // The same ReplyTimeoutMs also bounds WaitReply, so the library and the wait give up together.
    client->setTimeout(UpdaterTimings.ReplyTimeoutMs);
    // A request that timed out is not sent again behind the caller's back:
    // one request at a time.
    client->setNumberOfRetries(0);
    // Waits sleep until an event arrives; this bounds each sleep so that
    // deadlines and the cancel flag are looked at.
    wakeTimer.setInterval(WakeIntervalMs);
    // No slot is connected; each tick only ends a processEvents call that is blocked waiting for
    // events.
    wakeTimer.start();
}

TcpModbus::~TcpModbus()
{
    if (client->state() == QModbusDevice::ConnectedState) {
        client->disconnectDevice();
        qDebug() << "Disconnected";
    }
    // The client has no parent, so it is destroyed here, with the deletion deferred to the event
    // loop.
    client->deleteLater();
}

bool TcpModbus::Connect(int tries)
{
    if (tries <= 0)
        tries = UpdaterTimings.ConnectTries;
    if (client->state() == QModbusDevice::ConnectedState) {
        qDebug() << "Allready connected!";
        return true;
    }
    const auto connected = [this] { return client->state() == QModbusDevice::ConnectedState; };
    for (int attempt = 1; attempt <= tries; ++attempt) {
        QElapsedTimer timer;
        timer.start();
        client->connectDevice();
        // Each attempt waits up to ConnectTryMs and ignores cancel, which is checked only between
        // attempts, so a cancel can take up to one attempt's time to act.
        RunEventsUntil(timer, UpdaterTimings.ConnectTryMs, false, connected);
        if (connected()) {
            // Requests are small and go one at a time: no reason to hold them back.
            if (QTcpSocket* socket = client->findChild<QTcpSocket*>())
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            qDebug() << "Connected!";
            return true;
        }
        qDebug().noquote() << "Try to reconnect " + QString::number(attempt);
        if (CancelRequested)
            return false;
    }
    qDebug() << client->state();
    return connected();
}

bool TcpModbus::IsConnected() const
{
    return client->state() == QModbusDevice::ConnectedState;
}

bool TcpModbus::WaitReply(QModbusReply*& reply)
{
    QElapsedTimer timer;
    timer.start();
    // The reply is read straight from the client's socket as soon as it
    // arrives; between short socket waits the event loop runs, so that the
    // window, the time-outs and the cancel flag are served.
    if (!socket)
        socket = client->findChild<QTcpSocket*>();
    while (!reply->isFinished() && timer.elapsed() < UpdaterTimings.ReplyTimeoutMs && !CancelRequested) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->waitForReadyRead(SocketWaitMs);
        if (!reply->isFinished()) {
            RunEventsUntil(timer, UpdaterTimings.ReplyTimeoutMs, true, [reply] { return reply->isFinished(); },
                           socket ? WakeIntervalMs : UpdaterTimings.ReplyTimeoutMs);
            sinceEvents.start();
        }
    }
    // Quick replies leave the event loop alone for a while: the window is
    // still served many times a second.
    if (!sinceEvents.isValid() || sinceEvents.elapsed() >= EventIntervalMs) {
        QCoreApplication::processEvents();
        sinceEvents.start();
    }
    // A time-out without cancel still returns true with the reply unfinished; callers test
    // isFinished and delete the reply.
    if (!reply->isFinished() && CancelRequested) {
        delete reply;
        reply = nullptr;
        return false;
    }
    return true;
}

bool TcpModbus::StrCommand(const QString& command, QString& reply)
{
    answered = false;
    const QModbusRequest request(QModbusPdu::FunctionCode(StrFunctionCode), ModbusWire::StrRequestData(command));
    if (!request.isValid()) {
        qDebug() << "Invalid Modbus request.";
        return false;
    }
    qDebug().noquote() << "StrCommand: " + command;
    QModbusReply* modbusReply = client->sendRawRequest(request, serverAddress);
    if (!modbusReply)
        return false;
    if (!WaitReply(modbusReply))
        return false;
    if (modbusReply->isFinished())
        qDebug() << "isFinished";
    // ProtocolError is an exception reply from the board, so it counts as answered even though the
    // command fails; a time-out or a lost connection leaves answered false.
    answered = modbusReply->isFinished()
        && (modbusReply->error() == QModbusDevice::NoError || modbusReply->error() == QModbusDevice::ProtocolError);
    if (!modbusReply->isFinished() || modbusReply->error() != QModbusDevice::NoError) {
        qInfo().noquote() << modbusReply->errorString();
        delete modbusReply;
        return false;
    }
    const QString text = ModbusWire::ValuesToText(modbusReply->result().values());
    qDebug().noquote() << "Reply: " + text;
    reply = text;
    delete modbusReply;
    return true;
}

bool TcpModbus::BinCommand(quint16 command, quint16 parameter1, quint16 parameter2, const QByteArray& block)
{
    const QModbusRequest request(QModbusPdu::FunctionCode(BinFunctionCode),
                                 ModbusWire::BinRequestData(command, parameter1, parameter2, block));
    if (!request.isValid()) {
        qDebug() << "Invalid Modbus request.";
        return false;
    }
    QModbusReply* reply = client->sendRawRequest(request, serverAddress);
    if (!reply)
        return false;
    if (!WaitReply(reply))
        return false;
    if (reply->isFinished() && reply->error() == QModbusDevice::NoError) {
        delete reply;
        return true;
    }
    // The main board restarts on the finish command and may never answer it;
    // only a refusal counts against it.
    if (command == CmdFinish && reply->error() != QModbusDevice::ProtocolError) {
        delete reply;
        return true;
    }
    qInfo().noquote() << reply->errorString();
    delete reply;
    return false;
}

quint16 TcpModbus::Crc16(quint16 start, const QByteArray& data)
{
    quint16 crc = start;
    for (char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

bool TcpModbus::WriteFirmware(const QByteArray& image, int cpuIndex, int blockSize)
{
    if (blockSize < MinBlockSize || blockSize > MaxBlockSize) {
        qDebug() << "Block size out of range:" << blockSize;
        return false;
    }
    if (cpuIndex < 0 || cpuIndex > MaxCpuIndex) {
        qDebug() << "CPU index out of range:" << cpuIndex;
        return false;
    }
    const qsizetype size = image.size();
    const quint16 crc = Crc16(0xFFFF, image);
    qsizetype offset = 0;
    while (offset < size) {
        // blockSize counts the 4-byte size field, so each request carries blockSize - 4 image
        // bytes: 1000 bytes at block size 244 go out as four blocks of 240 and one of 40, at
        // offsets 0, 240, 480, 720 and 960.
        const qsizetype n = qMin<qsizetype>(size - offset, blockSize - 4);
        // The offset is split into 16-bit halves: offset 70000 is sent as low 4464 and high 1.
        if (!BinCommand(CmdWriteBlock, quint16(offset & 0xFFFF), quint16(quint32(offset) >> 16),
                        image.mid(offset, n)))
            return false;
        offset += n;
        // Cancel is checked after each acknowledged block, so a cancelled write stops between
        // blocks and sends neither the CRC nor the finish command.
        if (CancelRequested)
            return false;
        // Emits the count of bytes written so far; in the example above the last signal carries
        // 1000.
        emit onWriteBlock(int(offset));
    }
    // The CRC of the whole image, computed before the first block, is sent as the first parameter.
    if (!BinCommand(CmdCheckCrc, crc, 0, QByteArray()))
        return false;
    // The finish code is CmdFinish plus cpuIndex, which the range check keeps within 16 bits, and
    // the image size is split into halves the same way as the offsets.
    return BinCommand(quint16(CmdFinish + cpuIndex), quint16(size & 0xFFFF), quint16(quint32(size) >> 16),
                      QByteArray());
}
