// The updater against a second, independent board: Qt's own Modbus TCP
// server with the two private function codes, in this process.

#include "FakeCommands.h"
#include "MainWindow.h"
#include "MessageBoxWatcher.h"
#include "TcpModbus.h"
#include "TestFolders.h"
#include "UpdaterState.h"
#include "UpdaterTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QModbusTcpServer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Reads an unsigned little-endian 16-bit value from the bytes at at and at + 1: bytes 0x34 then
// 0x12 give 0x1234. The caller must make sure both bytes exist.
quint16 Le16(const QByteArray& data, int at)
{
    // Each byte goes through quint8 first, so a char of 0x80 or more is not sign-extended before
    // the shift and OR.
    return quint16(quint8(data.at(at)) | (quint8(data.at(at + 1)) << 8));
}

// Request sizes of the board's codes: the length field plus its two bytes.
int RequestSize(const QModbusRequest& request)
{
    // Qt calls this to learn how long the data of a request with code 71 or 72 is. The first two
    // bytes give the payload length, so a length field of 10 means 12 bytes in all.
    const QByteArray data = request.data();
    // Before the length field itself is there, nothing can be computed, so -1 is returned.
    if (data.size() < 2)
        return -1;
    return Le16(data, 0) + 2;
}

// A Modbus TCP server on loopback in place of a board. Code 71 answers text queries from type, the
// serial and versions. Code 72 takes an image block by block, checks its CRC and finishes it, then
// the server drops off the network and comes back. The public fields are both its settings and
// what the test reads back.
class TPeerBoard : public QModbusTcpServer
{
public:
    // Sent back for DEVICETYPE ?;, so it must match the type of the configured board rows.
    QString type = QStringLiteral("Vantor");
    // One version per CPU index, joined with spaces for VER ?;. Index 1 is the second board row's
    // version.
    QStringList versions {QStringLiteral("1.38"), QStringLiteral("2.10")};
    // Takes the place of versions[cpu] after a finish whose size check passed, so the version read
    // after the restart shows the new image took.
    QString nextVersion = QStringLiteral("2.11");
    // Built up by write commands at their offsets and cleared at each finish.
    QByteArray image;
    QByteArray finished; // the image as it stood at the finish command
    // CPU index of the last finish command; -1 until one arrives.
    int finishedCpu = -1;
    int blocks = 0;

    TPeerBoard()
    {
        // Both private codes need a size calculator, or the server cannot tell where such a
        // request ends in the TCP stream. The registration is static on QModbusRequest, not tied
        // to this object.
        QModbusRequest::registerDataSizeCalculator(QModbusPdu::FunctionCode(71), &RequestSize);
        QModbusRequest::registerDataSizeCalculator(QModbusPdu::FunctionCode(72), &RequestSize);
        // A free loopback port is chosen before the server listens; the test writes it into the
        // board rows of the configuration.
        port = UnusedLoopbackPort();
        setConnectionParameter(QModbusDevice::NetworkAddressParameter, QStringLiteral("127.0.0.1"));
        setConnectionParameter(QModbusDevice::NetworkPortParameter, port);
        setServerAddress(1);
    }
    int port = 0;

    // Goes away once this reply is out and listens again a little later.
    void restart()
    {
        // The zero-delay timer lets the reply to the current finish go out before the disconnect.
        // The server listens again on the same port 100 ms later, so the updater sees the board go
        // away and return.
        QTimer::singleShot(0, this, [this] {
            disconnectDevice();
            QTimer::singleShot(100, this, [this] { connectDevice(); });
        });
    }

protected:
    QModbusResponse processPrivateRequest(const QModbusPdu& request) override
    {
        const QByteArray data = request.data();
        if (int(request.functionCode()) == 71) {
            const QByteArray command = data.mid(2, Le16(data, 0));
            QByteArray text;
            if (command == "DEVICETYPE ?;")
                text = "DEVICETYPE " + type.toLatin1() + ";";
            else if (command == "SERIAL ?;")
                text = "SERIAL 4242;";
            else if (command == "VER ?;")
                text = "VER " + versions.join(' ').toLatin1() + ";";
            else
                return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::IllegalDataValue);
            // The reply uses the same layout: the length's low byte, a zero high byte, then the
            // text. With versions 1.38 and 2.10 the text VER 1.38 2.10; has 14 bytes, so the reply
            // starts 0x0E 0x00.
            QByteArray reply;
            reply.append(char(text.size())).append(char(0)).append(text);
            return QModbusResponse(request.functionCode(), reply);
        }
        // Code 72 needs the length, a 16-bit command and a 32-bit parameter, 8 bytes in all. A
        // shorter request falls through to IllegalFunction.
        if (int(request.functionCode()) == 72 && data.size() >= 8) {
            const quint16 command = Le16(data, 2);
            // The parameter comes low word first: words 0xF000 then 0x0001 give 0x0001F000, which
            // is 126976.
            const quint32 parameter = Le16(data, 4) | (quint32(Le16(data, 6)) << 16);
            bool ok = true;
            // A write: the parameter is the byte offset, bytes 8 to 11 give the block size and the
            // block starts at byte 12. The block is stored and counted even when its length
            // disagrees with the size, but the reply is then an exception.
            if (command == 0xA001) {
                const int size = int(Le16(data, 8) | (quint32(Le16(data, 10)) << 16));
                const QByteArray block = data.mid(12);
                ok = block.size() == size;
                // A block past the current end first grows the image with zero bytes up to offset
                // plus size, so replace always has room.
                if (image.size() < int(parameter) + size)
                    image.resize(int(parameter) + size, '\0');
                image.replace(int(parameter), size, block);
                ++blocks;
            } else if (command == 0xA002) {
                // Only the low word of the parameter is compared with the CRC-16 of the whole
                // image so far, started at 0xFFFF.
                ok = Le16(data, 4) == TcpModbus::Crc16(0xFFFF, image);
            } else if (command >= 0xA003) {
                ok = int(parameter) == image.size();
                finishedCpu = command - 0xA003;
                // The image moves to finished and is cleared whether or not the size matched, so
                // the next image starts empty.
                finished = image;
                image.clear();
                // The version is replaced, and the restart started, only for a good finish. A CPU
                // index past the list leaves versions as they are.
                if (ok && finishedCpu < versions.size())
                    versions[finishedCpu] = nextVersion;
                if (ok)
                    restart();
            }
            if (!ok)
                return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::ServerDeviceFailure);
            return QModbusResponse(request.functionCode(), QByteArray::fromHex("02000000"));
        }
        return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::IllegalFunction);
    }
};

} // namespace

// Runs MainWindow's search and update against TPeerBoard instead of the board simulator process.
class TestUpdaterPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // One pass from the search to a written second-CPU image. The helpers are created first and
    // undo their changes as they go out of scope.
    void searchAndWriteAgainstQtServer()
    {
        ResetUpdaterState();
        TTestFolders folders;
        TFakeCommands fakes;
        TFastTimings timings;
        TPlainBoxCloser plainBoxes;
        TPeerBoard peer;
        QVERIFY(peer.connectDevice());
        // Both rows point at the same server, one with CPU 0 and one with CPU 1, so each reads its
        // own entry of versions.
        QVERIFY(WriteUpdaterConfig(folders.programDir(),
                                   {DeviceJson("Kalvar", 12, {BoardJson("Main", "Vantor", true, 0, peer.port),
                                                              BoardJson("Measuring", "Vantor", false, 1, peer.port)})}));
        MainWindow window;
        // The search runs in the event loop. QTRY_ keeps it spinning until a device is found and
        // the window is idle, for at most 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(DeviceFound && !IsBusy, 10000);
        auto* table = window.findChild<QTableWidget*>("tableWidget");
        // 4242 is the serial the peer sends for SERIAL ?;.
        QCOMPARE(window.findChild<QPushButton*>("button_DeviceType")->text(), QStringLiteral("Прибор Kalvar  № 4242"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("1.38"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("2.10"));

        // The second CPU's image, from a single file.
        const QByteArray image = TestImage(10 * 1024 + 17, 5);
        // The name must fit row 1's pattern (device 12, CPU 1), as the dialog filter below shows.
        // The part after v becomes the offered version.
        const QString file = folders.path("program/firmware/fw_12_1_1_v2.11.rpd");
        QVERIFY(WriteWithDigest(file, image));
        TFileDialogAnswerer dialogs({file});
        // Column 3 holds the row's open button; the answerer hands back file for the one dialog it
        // opens.
        window.GetCellButton(1, 3)->click();
        QCOMPARE(dialogs.seen.value(0).filters, QStringList({"fw_12_1_1_v*.rpd"}));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("2.11"));
        QVERIFY(window.IsRowSelected(1));
        QVERIFY(!window.IsRowSelected(0));

        // Says no to the question box and closes any box with one button, so the run ends without
        // the reboot.
        TMessageBoxWatcher boxes([](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("Нет") || box->buttons().size() == 1)
                    button->click();
        });
        // The click returns only when the run has ended, so the peer's fields already hold its
        // outcome.
        window.findChild<QPushButton*>("buttonUpdate")->click();
        QCOMPARE(peer.finishedCpu, 1);
        QCOMPARE(peer.finished, image);
        // One write per 240 bytes, rounded up: (10257 + 239) / 240 = 43 blocks.
        QCOMPARE(peer.blocks, (image.size() + 239) / 240);
        // 2.11 can only come from reading the versions again after the peer's restart.
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("2.11"));
        QCOMPARE(table->item(1, 0)->data(RowStatusRole).toInt(), int(RowOk));
        QCOMPARE(boxes.lastText(), QStringLiteral("Все модули успешно обновлены!\nПрибор необходимо перезагрузить"));
        peer.disconnectDevice();
    }
};

QTEST_MAIN(TestUpdaterPeer)
#include "tst_UpdaterPeer.moc"
