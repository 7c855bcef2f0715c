// Updater figures: a 1 MiB firmware write to the board simulator on
// loopback, against a minimal stop-and-wait client making the same number
// of 260-byte round trips in the same run; and the analysis of an archive
// of 10 rows with 1 MiB images each.

#include "MainWindow.h"
#include "TcpModbus.h"
#include "TestFolders.h"
#include "UpdaterState.h"
#include "UpdaterTestSupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {

constexpr int ImageSize = 1024 * 1024;
constexpr int Payload = 240;

// A write-block frame built without the updater's code: MBAP header, code
// 72, length, command, offset halves, size, data. 260 bytes when full.
QByteArray WriteFrame(quint16 transaction, quint32 offset, const QByteArray& block)
{
    QByteArray pdu;
    pdu.append(char(72));
    const int length = 10 + int(block.size());
    const quint16 fields[] = {quint16(length), 0xA001, quint16(offset & 0xFFFF), quint16(offset >> 16),
                              quint16(block.size()), 0};
    for (quint16 field : fields)
        pdu.append(char(field & 0xFF)).append(char(field >> 8));
    pdu.append(block);
    QByteArray frame;
    const quint16 header[] = {transaction, 0, quint16(pdu.size() + 1)};
    for (quint16 field : header)
        frame.append(char(field >> 8)).append(char(field & 0xFF));
    frame.append(char(1)).append(pdu);
    return frame;
}

// Seconds for the minimal client: one frame out, the whole reply back.
double StopAndWait(int port, const QByteArray& image, int roundTrips)
{
    QTcpSocket socket;
    // The board may still be restarting after the previous write.
    for (int attempt = 0; attempt < 50 && socket.state() != QAbstractSocket::ConnectedState; ++attempt) {
        socket.abort();
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (!socket.waitForConnected(200))
            QThread::msleep(50);
    }
    if (socket.state() != QAbstractSocket::ConnectedState)
        return -1;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < roundTrips; ++i) {
        const quint32 offset = quint32(i % ((image.size() + Payload - 1) / Payload)) * Payload;
        socket.write(WriteFrame(quint16(i), offset, image.mid(offset, Payload)));
        qint64 wanted = 7 + 5;
        while (wanted > 0) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(5000))
                return -1;
            wanted -= socket.read(wanted).size();
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QTextStream out(stdout);
    TFastTimings timings;
    UpdaterTimings.ReplyTimeoutMs = 10000;

    // Firmware write.
    const QByteArray image = TestImage(ImageSize, 11);
    const int blocks = (ImageSize + Payload - 1) / Payload;
    const int roundTrips = blocks + 2; // the blocks, the CRC check, the finish
    TBoardSimProcess board({"--reboot-ms", "100"});
    if (!board.isRunning()) {
        out << "board simulator did not start\n";
        return 1;
    }
    // The machine may be busy: the best of a few alternating rounds of each.
    constexpr int Rounds = 5;
    double limit = 1e9;
    double updater = 1e9;
    bool written = true;
    bool stored = true;
    QElapsedTimer timer;
    for (int round = 0; round < Rounds; ++round) {
        const double minimal = StopAndWait(board.port(), image, roundTrips);
        if (minimal < 0) {
            out << "minimal client lost the simulator\n";
            return 1;
        }
        limit = qMin(limit, minimal);

        TcpModbus modbus(nullptr, QStringLiteral("127.0.0.1"), board.port(), 1);
        if (!modbus.Connect()) {
            out << "no connection to the simulator\n";
            return 1;
        }
        timer.start();
        written = modbus.WriteFirmware(image, 0, MaxBlockSize) && written;
        updater = qMin(updater, timer.nsecsElapsed() / 1e9);
        QApplication::processEvents();
        stored = board.savedImage(0) == image && stored;
        // The board restarts after the finish command: let it come back.
        QThread::msleep(500);
    }

    out << "Firmware write, 1 MiB, " << roundTrips << " round trips of up to 260 bytes, best of " << Rounds
        << " rounds\n";
    out << QStringLiteral("  minimal stop-and-wait client: %1 s (%2 KiB/s)\n")
               .arg(limit, 0, 'f', 3)
               .arg(ImageSize / 1024.0 / limit, 0, 'f', 0);
    out << QStringLiteral("  updater (TcpModbus::WriteFirmware): %1 s (%2 KiB/s), written %3, stored image %4\n")
               .arg(updater, 0, 'f', 3)
               .arg(ImageSize / 1024.0 / updater, 0, 'f', 0)
               .arg(written ? "yes" : "NO")
               .arg(stored ? "identical" : "DIFFERENT");
    const double share = limit / updater * 100.0;
    out << QStringLiteral("  updater at %1 % of the stop-and-wait limit (target >= 90 %)\n").arg(share, 0, 'f', 1);

    // Archive analysis: 10 board rows, a 1 MiB image with its digest each.
    TTestFolders folders;
    QJsonArray boards;
    QList<QPair<QString, QByteArray>> entries;
    for (int row = 0; row < 10; ++row) {
        boards.append(BoardJson(QStringLiteral("Board %1").arg(row), QStringLiteral("Vantor"), false, 0, 1, row + 1));
        const QByteArray data = TestImage(ImageSize, 100 + row);
        const QString name = QStringLiteral("fw_12_%1_0_v2.%2.bin").arg(row + 1).arg(row);
        entries.append({name, data});
        entries.append({name + QStringLiteral(".sha256"), QCryptographicHash::hash(data, QCryptographicHash::Sha256)});
    }
    WriteUpdaterConfig(folders.programDir(), {DeviceJson(QStringLiteral("Kalvar"), 12, boards)});
    const QString zip = folders.path(QStringLiteral("update.zip"));
    WriteZip(zip, entries);
    ResetUpdaterState();
    MainWindow window;
    while (window.findChild<QTableWidget*>(QStringLiteral("tableWidget"))->rowCount() != 10)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer.restart();
    window.AnalyseArchive(zip);
    const double analysis = timer.nsecsElapsed() / 1e9;
    int offered = 0;
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    for (int row = 0; row < 10; ++row)
        offered += table->item(row, 2)->text() == QStringLiteral("2.%1").arg(row) ? 1 : 0;
    out << QStringLiteral("Archive analysis, 10 rows x 1 MiB: %1 s, %2 of 10 rows offered their image\n")
               .arg(analysis, 0, 'f', 3)
               .arg(offered);
    return written && stored && offered == 10 ? 0 : 1;
}
