// The Modbus channel on the wire: request bytes against hand-written
// transcripts, reply reading, the block loop and the failure rules, with a
// scripted raw peer on 127.0.0.1.

#include "TcpModbus.h"
#include "UpdaterState.h"
#include "UpdaterTestSupport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <limits>

namespace {

// Removes the spaces and then reads the hex, so a transcript can be written in readable byte
// groups such as "48 02 00".
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// What the peer does with one request PDU.
struct TAnswer
{
    // Reply sends pdu back in a frame. Silent sends nothing and moves on to the next buffered
    // request. Drop closes the connection and leaves any later buffered bytes unread.
    enum Kind { Reply, Silent, Drop } kind = Reply;
    QByteArray pdu;
};

// A raw Modbus TCP peer: records every frame (MBAP header and PDU) and
// answers by script, echoing the transaction and unit.
class TRawPeer : public QObject
{
public:
    // Called once for each request with its PDU (function code first, unit byte already stripped).
    // When unset, every request goes unanswered.
    std::function<TAnswer(const QByteArray& pdu)> script;
    // Each entry starts at the protocol identifier, so the client's transaction counter never
    // enters a comparison.
    QList<QByteArray> frames; // without the transaction identifier
    // The same requests as frames, PDU only, in arrival order.
    QList<QByteArray> pdus;

    TRawPeer()
    {
        // Port 0 lets the system choose a free port, which port() reads back.
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // Every accepted socket is kept, and each one's readyRead feeds that socket's own
            // buffer, so frames split across reads are joined again.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                sockets << socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    int port() const { return server.serverPort(); }
    // Counts every connection ever accepted, since sockets are never taken out of the list.
    int connections() const { return int(sockets.size()); }

private:
    void serve(QTcpSocket* socket)
    {
        // On the first read from a socket, the reference into the hash creates its empty buffer.
        QByteArray& buffer = buffers[socket];
        buffer += socket->readAll();
        // Seven bytes hold the whole MBAP header: transaction (2), protocol (2), big-endian length
        // (2, counting the unit byte and the PDU) and unit (1).
        while (buffer.size() >= 7) {
            const int length = (quint8(buffer[4]) << 8) | quint8(buffer[5]);
            // A partial frame stays buffered until a later readyRead brings the rest.
            if (buffer.size() < 6 + length)
                return;
            // A length of 0x11 makes a frame of 6 + 17 = 23 bytes: the header up to the length
            // field, the unit byte and a 16-byte PDU.
            const QByteArray frame = buffer.left(6 + length);
            buffer.remove(0, 6 + length);
            frames << frame.mid(2);
            // Offset 7 skips the header and the unit byte.
            const QByteArray pdu = frame.mid(7);
            pdus << pdu;
            // With no script the answer is Silent, so nothing is sent back.
            const TAnswer answer = script ? script(pdu) : TAnswer {TAnswer::Silent, {}};
            if (answer.kind == TAnswer::Drop) {
                // Frames still buffered behind this one are never answered, and the client sees
                // the connection close.
                socket->disconnectFromHost();
                return;
            }
            if (answer.kind == TAnswer::Silent)
                continue;
            // Echoes the request's transaction identifier and sets the protocol identifier to
            // zero.
            QByteArray reply = frame.left(2) + QByteArray(2, '\0');
            // The length field counts the unit byte as well as the PDU.
            const int replyLength = int(answer.pdu.size()) + 1;
            reply.append(char(replyLength >> 8)).append(char(replyLength & 0xFF));
            // Echoes the unit from byte 6 of the request.
            reply.append(frame.at(6)).append(answer.pdu);
            socket->write(reply);
        }
    }

    QTcpServer server;
    QList<QTcpSocket*> sockets;
    QHash<QTcpSocket*, QByteArray> buffers;
};

// Builds a text reply: function code 0x47, a two-byte little-endian character count, then the
// text. For "VER 1.38;" (9 bytes) the count bytes are 09 00.
QByteArray TextReply(const QByteArray& text)
{
    QByteArray pdu("\x47", 1);
    pdu.append(char(text.size() & 0xFF)).append(char(text.size() >> 8)).append(text);
    return pdu;
}

// The client accepts this binary acknowledgement for every binary command in these tests.
const QByteArray BinOk = Hex("48 02 00 00 00");

// A peer that accepts everything. Text commands (0x47) get a version reply and all other commands
// get BinOk.
TAnswer AckEverything(const QByteArray& pdu)
{
    if (quint8(pdu[0]) == 0x47)
        return {TAnswer::Reply, TextReply("VER 1.38;")};
    return {TAnswer::Reply, BinOk};
}

} // namespace

class TestModbusWire : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts from reset program-wide state and gets its own shortened waits. cleanup
    // destroys the timings object, so the short waits end with the test.
    void init()
    {
        ResetUpdaterState();
        timings.reset(new TFastTimings);
    }
    void cleanup() { timings.reset(); }

    void crcOfTheCheckString()
    {
        // 0x4B37 is the well-known CRC-16/MODBUS check value for "123456789" with initial value
        // 0xFFFF. An empty input returns the initial value unchanged.
        QCOMPARE(TcpModbus::Crc16(0xFFFF, QByteArray("123456789")), quint16(0x4B37));
        QCOMPARE(TcpModbus::Crc16(0xFFFF, QByteArray()), quint16(0xFFFF));
        // Chained over two halves as over the whole.
        QCOMPARE(TcpModbus::Crc16(TcpModbus::Crc16(0xFFFF, "1234"), "56789"), quint16(0x4B37));
    }

    void requestLayouts()
    {
        // Text request data is a little-endian character count followed by the text, so "VER ?;"
        // (6 characters) starts 06 00.
        QCOMPARE(ModbusWire::StrRequestData(QStringLiteral("VER ?;")), Hex("06 00") + "VER ?;");
        // Binary request data is a two-byte count (6 here), the command 0xA002, then the two
        // 16-bit values low byte first. The CRC command leaves out the data argument.
        QCOMPARE(ModbusWire::BinRequestData(CmdCheckCrc, 0x4B37, 0, QByteArray("ignored")),
                 Hex("06 00 02 A0 37 4B 00 00"));
        // With block data the layout grows by a 32-bit little-endian length and the bytes
        // themselves: 2 + 2 + 2 + 4 + 2 = 12 = 0x0C after the count.
        QCOMPARE(ModbusWire::BinRequestData(CmdWriteBlock, 0x2345, 0x0001, QByteArray("\xAA\xBB", 2)),
                 Hex("0C 00 01 A0 45 23 01 00 02 00 00 00 AA BB"));
    }

    void responseSizeAndParsing()
    {
        // The expected size is the two count bytes plus the count. 03 00 gives 2 + 3 = 5 even
        // though only one text byte is present, and 02 00 gives 4.
        QCOMPARE(ModbusClient::StrResponseSize(QModbusResponse(QModbusPdu::FunctionCode(71), Hex("03 00 41"))), 5);
        QCOMPARE(ModbusClient::BinResponseSize(QModbusResponse(QModbusPdu::FunctionCode(72), Hex("02 00"))), 4);
        // An incomplete count gives -1. So does a count too large for a PDU: the 253 bytes of 01
        // read as 0x0101 = 257.
        QCOMPARE(ModbusClient::StrResponseSize(QModbusResponse(QModbusPdu::FunctionCode(71), Hex("03"))), -1);
        QCOMPARE(ModbusClient::StrResponseSize(QModbusResponse(QModbusPdu::FunctionCode(71), QByteArray(253, 1))),
                 -1);
        // An exception reply carries its code alone.
        QCOMPARE(ModbusClient::BinResponseSize(QModbusExceptionResponse(QModbusPdu::FunctionCode(72),
                                                                        QModbusPdu::ServerDeviceFailure)),
                 1);

        // A binary reply is read into holding registers starting at address 1. The count of 1 in
        // 01 00 00 yields no register at all.
        QModbusDataUnit unit;
        QVERIFY(ModbusClient::ParseBinResponse(QModbusResponse(QModbusPdu::FunctionCode(72), Hex("03 00 00 00 7F")),
                                               &unit));
        QCOMPARE(unit.values(), QList<quint16>({0x7F}));
        QCOMPARE(unit.startAddress(), 1);
        QCOMPARE(unit.registerType(), QModbusDataUnit::HoldingRegisters);
        QVERIFY(ModbusClient::ParseBinResponse(QModbusResponse(QModbusPdu::FunctionCode(72), Hex("01 00 00")), &unit));
        QCOMPARE(unit.valueCount(), 0);
        // A one-byte text reply lacks its count and is refused. A null unit is accepted when only
        // success matters.
        QVERIFY(!ModbusClient::ParseStrResponse(QModbusResponse(QModbusPdu::FunctionCode(71), Hex("00")), &unit));
        QVERIFY(ModbusClient::ParseStrResponse(QModbusResponse(QModbusPdu::FunctionCode(71), Hex("00 00")), nullptr));
    }

    // Whole frames as they leave the client, after the transaction id.
    void textCommandOnTheWire()
    {
        TRawPeer peer;
        // The reply contains the byte 0xC9, to check that each reply byte is decoded as one
        // character.
        peer.script = [](const QByteArray&) { return TAnswer {TAnswer::Reply, TextReply("DEVICETYPE Vantor\xC9;")}; };
        // The last argument is the unit identifier, which appears as 07 in the frame.
        TcpModbus modbus(nullptr, QStringLiteral("127.0.0.1"), peer.port(), 7);
        QVERIFY(modbus.Connect());
        QString reply;
        QVERIFY(modbus.StrCommand(QStringLiteral("DEVICETYPE ?;"), reply));
        QCOMPARE(peer.frames.size(), 1);
        // Length 0x11 = 17 covers the unit, function code 0x47, the count 0D 00 (13 characters)
        // and the 13 characters.
        QCOMPARE(peer.frames.first(), Hex("00 00 00 11 07 47 0D 00") + "DEVICETYPE ?;");
        // One character per byte: 0xC9 is U+00C9, not half a UTF-8 sequence.
        QCOMPARE(reply, QStringLiteral("DEVICETYPE Vantor") + QChar(0xC9) + QLatin1Char(';'));

        // A reply with a zero count still succeeds, and it replaces the earlier reply text with an
        // empty string.
        peer.script = [](const QByteArray&) { return TAnswer {TAnswer::Reply, Hex("47 00 00")}; };
        reply = QStringLiteral("old");
        QVERIFY(modbus.StrCommand(QStringLiteral("SERIAL ?;"), reply));
        QCOMPARE(reply, QString());
    }

    void writeBlocksOnTheWire_data()
    {
        QTest::addColumn<int>("size");
        // Each list holds the running byte counts onWriteBlock reports. 241 bytes make one full
        // 240-byte block and then one byte; an empty image sends no block, only the CRC and finish
        // commands.
        QTest::addColumn<QList<int>>("progress");
        QTest::newRow("one byte over a block") << 241 << QList<int> {240, 241};
        QTest::newRow("whole blocks") << 480 << QList<int> {240, 480};
        QTest::newRow("empty image") << 0 << QList<int> {};
    }
    void writeBlocksOnTheWire()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, progress);
        TRawPeer peer;
        peer.script = AckEverything;
        TcpModbus modbus(nullptr, QStringLiteral("127.0.0.1"), peer.port(), 1);
        QSignalSpy spy(&modbus, &TcpModbus::onWriteBlock);
        QVERIFY(modbus.Connect());
        const QByteArray image = TestImage(size);
        // The second argument is the CPU index and the third the block size. MaxBlockSize gives
        // 240 data bytes per block here.
        QVERIFY(modbus.WriteFirmware(image, 0, MaxBlockSize));

        QList<int> seen;
        for (const QList<QVariant>& call : spy)
            seen << call.first().toInt();
        QCOMPARE(seen, progress);

        const int blocks = int(progress.size());
        // Each block takes one frame, followed by the CRC frame and the finish frame.
        QCOMPARE(peer.frames.size(), blocks + 2);
        if (blocks > 0) {
            // The largest request: 7 header bytes, function code, 252 data bytes.
            QByteArray first = Hex("00 00 00 FE 01 48 FA 00 01 A0 00 00 00 00 F0 00 00 00") + image.left(240);
            QCOMPARE(peer.frames.at(0), first);
            // The 258 stored bytes plus the 2 of the transaction id make 260, the largest Modbus
            // TCP frame.
            QCOMPARE(peer.frames.at(0).size() + 2, 260);
        }
        if (size == 241)
            QCOMPARE(peer.frames.at(1), Hex("00 00 00 0F 01 48 0B 00 01 A0 F0 00 00 00 01 00 00 00") + image.mid(240));
        // The CRC covers the whole image, starts from 0xFFFF and is sent low byte first.
        const quint16 crc = TcpModbus::Crc16(0xFFFF, image);
        QByteArray crcFrame = Hex("00 00 00 0A 01 48 06 00 02 A0");
        crcFrame.append(char(crc & 0xFF)).append(char(crc >> 8)).append(Hex("00 00"));
        QCOMPARE(peer.frames.at(blocks), crcFrame);
        QByteArray finish = Hex("00 00 00 0A 01 48 06 00 03 A0");
        // Finish carries the image size as two 16-bit halves, low half first. 480 would read E0 01
        // 00 00.
        finish.append(char(size & 0xFF)).append(char(size >> 8)).append(Hex("00 00"));
        QCOMPARE(peer.frames.at(blocks + 1), finish);
    }

    void highHalvesOfOffsetAndSize()
    {
        TRawPeer peer;
        peer.script = AckEverything;
        TcpModbus modbus(nullptr, QStringLiteral("127.0.0.1"), peer.port(), 1);
        QVERIFY(modbus.Connect());
        // Sends 65836 bytes for CPU 2, so that offsets and the size pass 65535 and spill into the
        // high halves.
        const QByteArray image = TestImage(65536 + 300, 3);
        QVERIFY(modbus.WriteFirmware(image, 2, MaxBlockSize));
        // Block 274 starts at 65760 = 0x100E0.
        const QByteArray block = peer.pdus.at(274);
        // Block 274 is the last of 275 blocks (274 × 240 = 65760, leaving 76 bytes). After the
        // command 01 A0 its offset reads E0 00, then 01 00.
        QCOMPARE(block.mid(3, 6), Hex("01 A0 E0 00 01 00"));
        const QByteArray finish = peer.pdus.last();
        QCOMPARE(finish, Hex("48 06 00 05 A0 2C 01 01 00")); // 0xA003 + 2, size 0x1012C
    }

    void blockSizeLimits()
    {
        TRawPeer peer;
        peer.script = AckEverything;
        TcpModbus modbus(nullptr, QStringLiteral("127.0.0.1"), peer.port(), 1);
        QVERIFY(modbus.Connect());
        // Block sizes outside MinBlockSize..MaxBlockSize are refused before any request is sent.
        QVERIFY(!modbus.WriteFirmware(TestImage(10), 0, MaxBlockSize + 1));
        QVERIFY(!modbus.WriteFirmware(TestImage(10), 0, MinBlockSize - 1));
        QVERIFY(peer.pdus.isEmpty());
        // The smallest block carries one byte.
        QVERIFY(modbus.WriteFirmware(TestImage(3), 0, MinBlockSize));
        // Three one-byte blocks, then CRC and finish, make five requests.
        QCOMPARE(peer.pdus.size(), 5);
        // A request of 253 data bytes is never sent.
        QVERIFY(!modbus.BinCommand(CmdWriteBlock, 0, 0, QByteArray(241, 'x')));
        QCOMPARE(peer.pdus.size(), 5);
    }

    // The CPU index goes into the finish code: one that does not fit is
    // refused before anything is sent.
    void cpuIndexLimits()
    {
        TRawPeer peer;
        peer.script = AckEverything;
        TcpModbus modbus(nullptr, QStringLiteral("127.0.0.1"), peer.port(), 1);
        QVERIFY(modbus.Connect());
        // A negative index, one just past MaxCpuIndex and the largest int are each refused with
        // nothing sent.
        for (const int cpu : {-1, MaxCpuIndex + 1, std::numeric_limits<int>::max()})
            QVERIFY(!modbus.WriteFirmware(TestImage(10), cpu, MaxBlockSize));
        QVERIFY(peer.pdus.isEmpty());
        QVERIFY(modbus.WriteFirmware(TestImage(10), MaxCpuIndex, MaxBlockSize));
        // 0xA003 + MaxCpuIndex gives FF FF, the largest command that fits in 16 bits. 0A 00 00 00
        // is the 10-byte size.
        QCOMPARE(peer.pdus.last(), Hex("48 06 00 FF FF 0A 00 00 00"));
    }

    // Failure rules of the binary commands: the finish command of CPU 0 may
    // go unanswered (the board restarts), but not be refused.
    void finishAndFailures_data()
    {
        QTest::addColumn<int>("cpu");
        QTest::addColumn<int>("failAt");     // 0 blocks, 1 CRC, 2 finish
        QTest::addColumn<int>("answer");     // TAnswer::Kind, or 3 for an exception
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("blocksSent"); // of 3
        // Each row gives the failure point, the peer's behaviour there, the expected result, and
        // how many of the three blocks of a 600-byte image reach the peer.
        QTest::newRow("finish silent, CPU 0") << 0 << 2 << int(TAnswer::Silent) << true << 3;
        QTest::newRow("finish dropped, CPU 0") << 0 << 2 << int(TAnswer::Drop) << true << 3;
        QTest::newRow("finish refused, CPU 0") << 0 << 2 << 3 << false << 3;
        QTest::newRow("finish silent, CPU 1") << 1 << 2 << int(TAnswer::Silent) << false << 3;
        QTest::newRow("CRC refused") << 0 << 1 << 3 << false << 3;
        QTest::newRow("CRC silent") << 0 << 1 << int(TAnswer::Silent) << false << 3;
        QTest::newRow("second block refused") << 0 << 0 << 3 << false << 2;
        QTest::newRow("second block silent") << 0 << 0 << int(TAnswer::Silent) << false << 2;
        QTest::newRow("dropped at second block") << 0 << 0 << int(TAnswer::Drop) << false << 2;
    }
    void finishAndFailures()
    {
        QFETCH(int, cpu);
        QFETCH(int, failAt);
        QFETCH(int, answer);
        QFETCH(bool, expected);
        QFETCH(int, blocksSent);
        TRawPeer peer;
        int blocks = 0;
        peer.script = [&](const QByteArray& pdu) {
            // Reads the command little-endian from bytes 3 and 4, after the function code and the
            // count.
            const quint16 command = quint16(quint8(pdu[3]) | (quint8(pdu[4]) << 8));
            int step = command == CmdWriteBlock ? 0 : command == CmdCheckCrc ? 1 : 2;
            if (step == 0)
                ++blocks;
            // Blocks fail only at the second one, so the first block is accepted and reported
            // before the failure.
            if (step == failAt && (step != 0 || blocks == 2)) {
                if (answer == 3)
                    return TAnswer {TAnswer::Reply, Hex("C8 04")};
                return TAnswer {TAnswer::Kind(answer), {}};
            }
            return TAnswer {TAnswer::Reply, BinOk};
        };
        TcpModbus modbus(nullptr, QStringLiteral("127.0.0.1"), peer.port(), 1);
        QSignalSpy spy(&modbus, &TcpModbus::onWriteBlock);
        QVERIFY(modbus.Connect());
        QCOMPARE(modbus.WriteFirmware(TestImage(600), cpu, MaxBlockSize), expected);
        QCOMPARE(blocks, blocksSent);
        // A failure at the second block leaves one progress report. Later failures come after all
        // three reports (240, 480, 600).
        QCOMPARE(int(spy.size()), failAt == 0 ? 1 : 3);
    }

    void textCommandFailures()
    {
        TRawPeer peer;
        // No script yet: the connect succeeds, but requests go unanswered until a script is set.
        TcpModbus modbus(nullptr, QStringLiteral("127.0.0.1"), peer.port(), 1);
        QVERIFY(modbus.Connect());
        QString reply = QStringLiteral("kept");
        peer.script = [](const QByteArray&) { return TAnswer {TAnswer::Silent, {}}; };
        QVERIFY(!modbus.StrCommand(QStringLiteral("VER ?;"), reply));
        // An exception reply to a text command: C7 is 0x47 with the exception bit set.
        peer.script = [](const QByteArray&) { return TAnswer {TAnswer::Reply, Hex("C7 01")}; };
        QVERIFY(!modbus.StrCommand(QStringLiteral("VER ?;"), reply));
        // Neither failure touched the reply argument.
        QCOMPARE(reply, QStringLiteral("kept"));
        // A command too long for one request is refused before sending.
        const int sent = int(peer.pdus.size());
        // With its two-byte count, 251 characters make 253 data bytes, over the request limit.
        QVERIFY(!modbus.StrCommand(QString(251, QLatin1Char('A')), reply));
        QCOMPARE(int(peer.pdus.size()), sent);
    }

    void cancelStopsWaitsAndBlocks()
    {
        TRawPeer peer;
        int blocks = 0;
        peer.script = [&](const QByteArray& pdu) {
            // pdu[3] is the command's low byte, and 0x01 marks a block write.
            if (quint8(pdu[3]) == 0x01 && ++blocks == 2)
                CancelRequested = true; // pressed while the second block is in flight
            return TAnswer {TAnswer::Reply, BinOk};
        };
        TcpModbus modbus(nullptr, QStringLiteral("127.0.0.1"), peer.port(), 1);
        QSignalSpy spy(&modbus, &TcpModbus::onWriteBlock);
        QVERIFY(modbus.Connect());
        QVERIFY(!modbus.WriteFirmware(TestImage(2000), 0, MaxBlockSize));
        // The loop stops after the second block's reply instead of sending the third.
        QCOMPARE(blocks, 2);
        // Only the first block is reported. The block in flight when the cancel came is not.
        QCOMPARE(spy.size(), 1);

        // A silent peer: the wait ends at the cancel, long before the time-out.
        UpdaterTimings.ReplyTimeoutMs = 20000;
        peer.script = [](const QByteArray&) { return TAnswer {TAnswer::Silent, {}}; };
        // The timer can fire only while StrCommand waits in an event loop. So the next line first
        // clears the flag left set above, and the wait then sees it set again.
        QTimer::singleShot(100, [] { CancelRequested = true; });
        CancelRequested = false;
        QElapsedTimer timer;
        timer.start();
        QString reply;
        QVERIFY(!modbus.StrCommand(QStringLiteral("VER ?;"), reply));
        // Far below the 20-second time-out set above.
        QVERIFY(timer.elapsed() < 5000);
    }

    void connectRules()
    {
        TRawPeer peer;
        TcpModbus modbus(nullptr, QStringLiteral("127.0.0.1"), peer.port(), 1);
        QVERIFY(modbus.Connect());
        QVERIFY(modbus.Connect()); // already connected: no new connection
        QCOMPARE(peer.connections(), 1);

        // A port where nothing listens, so every connect try fails.
        TcpModbus nobody(nullptr, QStringLiteral("127.0.0.1"), UnusedLoopbackPort(), 1);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!nobody.Connect());
        // Every try runs its full time.
        QVERIFY(timer.elapsed() >= UpdaterTimings.ConnectTries * UpdaterTimings.ConnectTryMs - 50);

        // With the cancel already set, one try is still made.
        CancelRequested = true;
        timer.restart();
        QVERIFY(!nobody.Connect());
        // Staying under two tries' time shows the cancel stopped any further tries.
        QVERIFY(timer.elapsed() < 2 * UpdaterTimings.ConnectTryMs);
        TcpModbus late(nullptr, QStringLiteral("127.0.0.1"), peer.port(), 1);
        // The one try still made reaches a listening peer even with the cancel set.
        QVERIFY(late.Connect());
    }

private:
    // Owned per test: created in init and destroyed in cleanup, so the shortened waits never
    // outlive a test.
    std::unique_ptr<TFastTimings> timings;
};

QTEST_MAIN(TestModbusWire)
#include "tst_ModbusWire.moc"
