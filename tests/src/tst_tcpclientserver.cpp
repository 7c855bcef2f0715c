/*
 * Tests TcpClientServer over the loopback interface by driving it with plain QTcpSocket clients, a
 * second TcpClientServer in client mode, and a netcat process. TServer builds a listening channel
 * on a port the system picks, and its lambdas record every text from onRead and count each
 * onConnect and onDisconnect. The tests write from a client and then wait with QTRY_ macros, which
 * spin the event loop until the channel's signals have been delivered. Together they pin down the
 * behaviour: no framing, one text per socket read, one current client that a newcomer replaces
 * unless the owner keeps it, and exactly one disconnect report per client.
 */
#include "TcpClientServer.h"

#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// Servers and clients alike use this address, so no test traffic leaves the machine.
const QHostAddress Loopback(QHostAddress::LocalHost);

// A server channel on a free loopback port with everything it reports.
struct TServer
{
    // Port 0 lets the system pick a free port, which ServerPort then reports; true selects server
    // mode, as clientModeTalksToServer passes false to get a client.
    TcpClientServer channel{nullptr, true, 0, Loopback};
    // One entry for each onRead signal, in arrival order, so tests can count how many reads a
    // write was split into.
    QStringList texts;
    int connects = 0;
    int disconnects = 0;

    TServer()
    {
        // The channel is the context object of all three connections, so they are dropped when the
        // channel is destroyed along with the struct.
        QObject::connect(&channel, &TcpClientServer::onRead, &channel,
                         [this](QString& text) { texts << text; });
        QObject::connect(&channel, &TcpClientServer::onConnect, &channel, [this]() { ++connects; });
        QObject::connect(&channel, &TcpClientServer::onDisconnect, &channel, [this]() { ++disconnects; });
    }
    quint16 port() const { return channel.ServerPort(); }
    // Joins the pieces so that a payload split over several reads can be compared as a whole.
    QString received() const { return texts.join(QString()); }
};

// Returns nullptr when the connection isn't up within five seconds, and each test guards this with
// QVERIFY(client).
std::unique_ptr<QTcpSocket> connectClient(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(Loopback, port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

// Bytes that reach the client within the timeout.
QByteArray readFor(QTcpSocket& socket, int expectedSize, int timeoutMs = 5000)
{
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    // Polls every 5 ms through qWait, which runs the event loop, and stops once at least
    // expectedSize bytes arrived or the timeout passed; anything extra that arrived is returned
    // too.
    while (data.size() < expectedSize && timer.elapsed() < timeoutMs) {
        QTest::qWait(5);
        data += socket.readAll();
    }
    return data;
}

} // namespace

class tst_TcpClientServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One request and one reply, checking that Write sends the bytes as given and that the channel
    // adds nothing of its own.
    void exchangesTextWithoutFraming()
    {
        TServer server;
        QVERIFY(server.channel.IsListening());
        QVERIFY(server.port() != 0);

        auto client = connectClient(server.port());
        QVERIFY(client);
        QTRY_COMPARE(server.connects, 1);
        QVERIFY(server.channel.IsConnected());

        client->write("LOCK, PC-1");
        QTRY_COMPARE(server.texts, QStringList{QStringLiteral("LOCK, PC-1")});

        QVERIFY(server.channel.Write(QStringLiteral("LOCKED")));
        QCOMPARE(readFor(*client, 6), QByteArray("LOCKED"));
        // Nothing follows: no line end, no other framing.
        QTest::qWait(50);
        QCOMPARE(client->readAll(), QByteArray());
        QCOMPARE(server.disconnects, 0);
    }

    // The expected strings assume the channel decodes with QString::fromUtf8: Cyrillic
    // round-trips, invalid bytes turn into the same replacement characters, and the NUL stays
    // inside the text because the length 8 is given explicitly.
    void deliversWhatArrives_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cyrillic") << QStringLiteral("LOCK, Компьютер №1").toUtf8()
                                  << QStringLiteral("LOCK, Компьютер №1");
        QTest::newRow("invalid utf-8") << QByteArray("STATE, \xff\xfe, 1") << QString::fromUtf8("STATE, \xff\xfe, 1");
        QTest::newRow("embedded nul") << QByteArray("LOCK\0, x", 8) << QString::fromUtf8(QByteArray("LOCK\0, x", 8));
        const QByteArray big(300 * 1024, 'A');
        // 300 KiB of 'A' is pure ASCII, so the Latin-1 and UTF-8 decodings agree and the
        // expectation is exact.
        QTest::newRow("long chunk") << big << QString::fromLatin1(big);
    }

    void deliversWhatArrives()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QString, expected);
        TServer server;
        auto client = connectClient(server.port());
        QVERIFY(client);
        QTRY_COMPARE(server.connects, 1);
        client->write(sent);
        // A long text may come in several reads; together they are all of it.
        QTRY_COMPARE(server.received().size(), expected.size());
        // The size is awaited first so that this comparison runs only after every piece has
        // arrived.
        QCOMPARE(server.received(), expected);
    }

    void writesUtf8()
    {
        TServer server;
        auto client = connectClient(server.port());
        QVERIFY(client);
        QTRY_COMPARE(server.connects, 1);
        const QByteArray expected = QStringLiteral("Занят").toUtf8();
        QVERIFY(server.channel.Write(QStringLiteral("Занят")));
        QCOMPARE(readFor(*client, expected.size()), expected);
    }

    // The channel does no splitting on commas or commands; a text is whatever a single read
    // returned.
    void eachReadIsOneText()
    {
        TServer server;
        auto client = connectClient(server.port());
        QVERIFY(client);
        QTRY_COMPARE(server.connects, 1);

        // Two commands sent together reach the owner as one text.
        client->write("LOCK, ASTATE, 1, 0, 2");
        QTRY_COMPARE(server.texts.size(), 1);
        QCOMPARE(server.texts.at(0), QStringLiteral("LOCK, ASTATE, 1, 0, 2"));

        // A command split over two writes that are read apart is two texts.
        client->write("STA");
        // Waiting here until "STA" has been read is what keeps the two writes from merging into
        // one read.
        QTRY_COMPARE(server.texts.size(), 2);
        client->write("TE, 0, 1, 0");
        QTRY_COMPARE(server.texts.size(), 3);
        QCOMPARE(server.texts.mid(1), (QStringList{QStringLiteral("STA"), QStringLiteral("TE, 0, 1, 0")}));
    }

    void clientDisconnectionIsReportedOnce()
    {
        TServer server;
        auto client = connectClient(server.port());
        QVERIFY(client);
        QTRY_COMPARE(server.connects, 1);

        client->disconnectFromHost();
        QTRY_COMPARE(server.disconnects, 1);
        // The pause gives a possible duplicate disconnect time to arrive, so the count of one
        // proves there is a single report.
        QTest::qWait(50);
        QCOMPARE(server.disconnects, 1);
        QVERIFY(!server.channel.IsConnected());
        // A reply after the client left is dropped.
        QVERIFY(!server.channel.Write(QStringLiteral("LOCKED")));
        // Its socket is freed.
        QTRY_COMPARE(server.channel.findChildren<QTcpSocket*>().size(), 0);
    }

    void writeWithoutClientFails()
    {
        TServer server;
        QVERIFY(!server.channel.Write(QStringLiteral("LOCKED")));
        QVERIFY(!server.channel.IsConnected());
    }

    void serverDisconnectKeepsListening()
    {
        TServer server;
        auto first = connectClient(server.port());
        QVERIFY(first);
        QTRY_COMPARE(server.connects, 1);

        server.channel.Disconnect();
        // Compared directly without QTRY: Disconnect emits onDisconnect before it returns.
        QCOMPARE(server.disconnects, 1);
        QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!server.channel.Write(QStringLiteral("LOCKED")));
        server.channel.Disconnect(); // nothing left to close
        QCOMPARE(server.disconnects, 1);

        // The listening socket is untouched by Disconnect, so a new client is accepted on the same
        // port.
        auto second = connectClient(server.port());
        QVERIFY(second);
        QTRY_COMPARE(server.connects, 2);
        second->write("LOCK, PC-2");
        QTRY_COMPARE(server.texts, QStringList{QStringLiteral("LOCK, PC-2")});
    }

    void secondClientReplacesFirst()
    {
        TServer server;
        auto first = connectClient(server.port());
        QVERIFY(first);
        QTRY_COMPARE(server.connects, 1);
        first->write("LOCK, PC-1");
        QTRY_COMPARE(server.texts.size(), 1);

        auto second = connectClient(server.port());
        QVERIFY(second);
        QTRY_COMPARE(server.connects, 2);
        // The first client was told goodbye once, and its socket is closed
        // and freed.
        QCOMPARE(server.disconnects, 1);
        QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(server.channel.findChildren<QTcpSocket*>().size(), 1);

        // The new client is the one read from and written to.
        second->write("LOCK, PC-2");
        QTRY_COMPARE(server.texts.size(), 2);
        QCOMPARE(server.texts.last(), QStringLiteral("LOCK, PC-2"));
        QVERIFY(server.channel.Write(QStringLiteral("LOCKED")));
        QCOMPARE(readFor(*second, 6), QByteArray("LOCKED"));
        QCOMPARE(first->readAll(), QByteArray());

        // The first client's own end of the connection is not taken for the
        // current client's.
        first.reset();
        // Gives the server time to see the first socket close; that close must not be counted as
        // the current client leaving.
        QTest::qWait(100);
        QCOMPARE(server.disconnects, 1);
        QVERIFY(server.channel.IsConnected());

        second->disconnectFromHost();
        QTRY_COMPARE(server.disconnects, 2);
        QTest::qWait(50);
        QCOMPARE(server.disconnects, 2);
    }

    // While the owner keeps the current client, a new one is closed at once
    // without a signal and the current one is still served; once the owner
    // lets it go, a new client replaces it. With no client nothing is kept.
    void keptClientStays()
    {
        TServer server;
        bool keep = true;
        // The predicate is consulted when a new client arrives; while it returns true the newcomer
        // is refused.
        server.channel.KeepClientWhile([&keep] { return keep; });
        auto first = connectClient(server.port());
        QVERIFY(first);
        QTRY_COMPARE(server.connects, 1);

        auto stranger = connectClient(server.port());
        QVERIFY(stranger);
        QTRY_COMPARE(stranger->state(), QAbstractSocket::UnconnectedState);
        // Only the first client's socket remains a child of the channel, so the refused one was
        // freed.
        QTRY_COMPARE(server.channel.findChildren<QTcpSocket*>().size(), 1);
        QCOMPARE(server.connects, 1);
        QCOMPARE(server.disconnects, 0);
        first->write("STATE, 1, 1, 1");
        QTRY_COMPARE(server.texts, QStringList {QStringLiteral("STATE, 1, 1, 1")});
        QVERIFY(server.channel.Write(QStringLiteral("LOCKED")));
        QCOMPARE(readFor(*first, 6), QByteArray("LOCKED"));

        // With the predicate now false, the next connection takes over and the first client gets
        // its one onDisconnect.
        keep = false;
        auto second = connectClient(server.port());
        QVERIFY(second);
        QTRY_COMPARE(server.connects, 2);
        QCOMPARE(server.disconnects, 1);
        QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(server.channel.IsConnected());
    }

    // Calling Disconnect from inside an onRead handler; TServer's own handler, connected earlier,
    // still records the text.
    void ownerMayDisconnectWhileReading()
    {
        TServer server;
        QObject::connect(&server.channel, &TcpClientServer::onRead, &server.channel,
                         [&server](QString&) { server.channel.Disconnect(); });
        auto client = connectClient(server.port());
        QVERIFY(client);
        QTRY_COMPARE(server.connects, 1);
        client->write("LOCK, PC-1");
        QTRY_COMPARE(server.disconnects, 1);
        QCOMPARE(server.texts.size(), 1);
        QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!server.channel.Write(QStringLiteral("LOCKED")));
    }

    // Destroying the channel with a client attached has to close the connection from the server's
    // side.
    void destroyedWithClientConnected()
    {
        auto server = std::make_unique<TServer>();
        auto client = connectClient(server->port());
        QVERIFY(client);
        QTRY_COMPARE(server->connects, 1);
        server.reset();
        QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
    }

    // The port is already taken by another listener, so the constructor logs and stays unusable
    // instead of failing hard.
    void busyPortIsOnlyLogged()
    {
        QTcpServer other;
        QVERIFY(other.listen(Loopback, 0));
        // ignoreMessage both hides the debug line and makes the test fail if it is never printed.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Server is not started: .+")));
        TcpClientServer channel(nullptr, true, other.serverPort(), Loopback);
        QVERIFY(!channel.IsListening());
        QVERIFY(!channel.IsConnected());
        QVERIFY(!channel.Write(QStringLiteral("LOCKED")));
    }

    void startLogsPort()
    {
        // The pattern requires the logged port to be a number, even though 0 was asked for.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Server is started on port \\d+$")));
        TcpClientServer channel(nullptr, true, 0, Loopback);
        QVERIFY(channel.IsListening());
    }

    // In client mode the third argument is the server's port, and Connect takes the host as a
    // string.
    void clientModeTalksToServer()
    {
        TServer server;
        TcpClientServer client(nullptr, false, server.port());
        QVERIFY(!client.IsServer());
        QStringList replies;
        connect(&client, &TcpClientServer::onRead, &client, [&replies](QString& text) { replies << text; });
        QVERIFY(!client.Write(QStringLiteral("early"))); // not connected yet

        // Connect returns true only once the connection is up, so Write can be used straight
        // after.
        QVERIFY(client.Connect(QStringLiteral("127.0.0.1")));
        QTRY_COMPARE(server.connects, 1);
        QVERIFY(client.Write(QStringLiteral("LOCK, Клиент")));
        QTRY_COMPARE(server.texts, QStringList{QStringLiteral("LOCK, Клиент")});
        QVERIFY(server.channel.Write(QStringLiteral("LOCKED")));
        QTRY_COMPARE(replies, QStringList{QStringLiteral("LOCKED")});

        client.Disconnect();
        QTRY_COMPARE(server.disconnects, 1);
        QVERIFY(!client.Write(QStringLiteral("late")));
    }

    void clientModeConnectFailsWithoutServer()
    {
        // The probe takes a free port and releases it when its scope ends, leaving a port with
        // nobody listening.
        quint16 freePort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(Loopback, 0));
            freePort = probe.serverPort();
        }
        TcpClientServer client(nullptr, false, freePort);
        // Connect reports the refused connection by returning false, and Write stays refused
        // afterwards.
        QVERIFY(!client.Connect(QStringLiteral("127.0.0.1")));
        QVERIFY(!client.Write(QStringLiteral("LOCK, X")));
    }

    void netcatClientGetsReply()
    {
        const QString nc = QStandardPaths::findExecutable(QStringLiteral("nc"));
        // Fails instead of skipping when nc is absent, so the interoperability check cannot
        // silently go missing.
        QVERIFY2(!nc.isEmpty(), "nc (netcat-openbsd) is needed; scripts/deps installs it");

        TServer server;
        // Stands in for the owner: it answers any text that contains LOCK.
        QObject::connect(&server.channel, &TcpClientServer::onRead, &server.channel, [&server](QString& text) {
            if (text.contains(QStringLiteral("LOCK")))
                server.channel.Write(QStringLiteral("LOCKED"));
        });

        // nc keeps the connection open after its input ends, like a remote
        // computer does, until the instrument closes it.
        QProcess process;
        QSignalSpy finished(&process, &QProcess::finished);
        // -w 10 bounds how long nc waits, so a hang ends within the ten-second timeouts below.
        process.start(nc, {QStringLiteral("-w"), QStringLiteral("10"), QStringLiteral("127.0.0.1"),
                           QString::number(server.port())});
        QVERIFY(process.waitForStarted(5000));
        process.write("LOCK, Ноутбук");
        process.closeWriteChannel();
        QByteArray output;
        // The output is appended inside the condition because QTRY re-evaluates it until it
        // matches or ten seconds pass.
        QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()) == "LOCKED", 10000);
        QCOMPARE(server.texts, QStringList{QStringLiteral("LOCK, Ноутбук")});
        // nc must still be running after its input closed; only the instrument's Disconnect should
        // end it.
        QCOMPARE(finished.size(), 0);

        server.channel.Disconnect();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // Whatever nc printed before exiting must still be exactly the one reply.
        QCOMPARE(output + process.readAllStandardOutput(), QByteArray("LOCKED"));
        QTRY_COMPARE(server.disconnects, 1);
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(tst_TcpClientServer)
#include "tst_tcpclientserver.moc"
