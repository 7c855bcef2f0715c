// Remote control over a real TCP connection on 127.0.0.1: lock, LED
// states, the operator's prompt and the end of a connection.

#include "LinkRig.h"
#include "MessageBoxWatcher.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "Synchronizer.h"
#include "TestFolders.h"
#include "DatabaseLevel.h"

#include <QAbstractButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <memory>

using Link = THardwareInterface;

namespace {

const QString PromptHead = QStringLiteral("Запущено удаленное управление\nc компьютера ");
const QString PromptTail = QStringLiteral("\n\nОтключить удаленное управление? ");

// A remote computer: a socket that collects everything the instrument sends.
class TRemote
{
public:
    TRemote()
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
    }
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(3000);
    }
    void send(const QByteArray& text)
    {
        socket.write(text);
        socket.flush();
    }
    // Everything received so far, then forgotten.
    QByteArray take()
    {
        const QByteArray all = received;
        received.clear();
        return all;
    }

    QTcpSocket socket;
    QByteArray received;
};

} // namespace

class tst_Synchronizer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestFolders> folders;
    std::unique_ptr<TLinkRig> rig;
    std::unique_ptr<QObject> owner;
    std::unique_ptr<TRemote> remote;
    Link* link = nullptr;

    std::array<int, 3> leds() const
    {
        return {int(link->LedState[0]), int(link->LedState[1]), int(link->LedState[2])};
    }
    void setLeds(int red, int green, int blue)
    {
        link->SetLedState(0, red);
        link->SetLedState(1, green);
        link->SetLedState(2, blue);
    }
    // Sends a command and waits until the instrument has answered exactly
    // expected; an empty expectation waits a moment and checks silence.
    bool exchange(const QByteArray& command, const QByteArray& expected)
    {
        remote->send(command);
        if (expected.isEmpty()) {
            QTest::qWait(150);
        } else {
            (void)QTest::qWaitFor([&] { return remote->received.size() >= expected.size(); }, 3000);
            QTest::qWait(20);
        }
        const QByteArray got = remote->take();
        if (got != expected)
            qWarning() << "sent" << command.left(60) << "expected" << expected << "got" << got.left(60);
        return got == expected;
    }
    // Locks the instrument for the remote computer; the prompt is closed
    // from outside, which leaves the remote work on.
    bool lockIn(const QByteArray& name = "PC")
    {
        TMessageBoxWatcher watcher(TMessageBoxWatcher::answer(0));
        if (!exchange("LOCK, " + name, "LOCKED"))
            return false;
        return QTest::qWaitFor([&watcher] { return watcher.count() == 1; }, 3000) && !IsRemoteCancelled;
    }
    // Reads the database tree, then makes a plant folder that only a reload
    // of the tree shows.
    bool readTreeThenAddPlant(QWidget* screenOwner)
    {
        QDir().mkpath(folders->path(QStringLiteral("data/base")));
        if (!ReloadDatabase(AppConfig.DataDir(), screenOwner) || !DatabaseRoot
            || DatabaseRoot->ChildAt(0)->ChildCount() != 0)
            return false;
        return QDir().mkpath(folders->path(QStringLiteral("data/base/Подстанция 5"))) && !treeReloaded();
    }
    static bool treeReloaded()
    {
        return DatabaseRoot->ChildAt(0)->FindChild(QStringLiteral("Подстанция 5")) != nullptr;
    }
    // A port check while the computer holds the control: it is turned away,
    // that is closed by the instrument.
    static bool portCheckTurnedAway(quint16 port)
    {
        QTcpSocket check;
        check.connectToHost(QHostAddress::LocalHost, port);
        if (!check.waitForConnected(3000))
            return false;
        return QTest::qWaitFor([&check] { return check.state() == QAbstractSocket::UnconnectedState; }, 5000);
    }
    bool connectRemote()
    {
        remote = std::make_unique<TRemote>();
        if (!remote->connectTo(RemoteServer->ServerPort()))
            return false;
        return QTest::qWaitFor([] { return RemoteServer && RemoteServer->IsConnected(); }, 3000);
    }

private Q_SLOTS:
    void init()
    {
        folders = std::make_unique<TTestFolders>();
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = folders->path(QStringLiteral("data"));
        rig = std::make_unique<TLinkRig>(true);
        QVERIFY(rig->isValid());
        link = rig->link.get();
        IsMeasuring = false;
        IsRemoteCancelled = false;

        owner = std::make_unique<QObject>();
        Synchronizer::Start(owner.get(), 0, QHostAddress(QHostAddress::LocalHost));
        QVERIFY(RemoteServer);
        QVERIFY(RemoteServer->IsListening());
        QCOMPARE(RemoteParent, owner.get());
        QVERIFY(connectRemote());
        setLeds(2, 2, 2);
    }

    void cleanup()
    {
        remote.reset();
        Synchronizer::Stop();
        QVERIFY(!RemoteServer);
        owner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HardwareInterface = nullptr;
        rig.reset();
        link = nullptr;
        delete DatabaseRoot;
        DatabaseRoot = nullptr;
        folders.reset();
        IsMeasuring = false;
        AppConfig = TAppConfigStruct();
    }

    // "LOCK" with a name: "LOCKED" and, a moment later, the prompt naming
    // the computer. "Да" ends the remote work: green only, a stop for the
    // board, and "CANCEL" for every "STATE" until the computer reconnects.
    void lockAndOperatorEndsRemoteWork()
    {
        TMessageBoxWatcher watcher;
        QVERIFY(exchange("LOCK, Ноутбук-7", "LOCKED"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
        const TMessageBoxWatcher::TSeenBox& box = watcher.seen.first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Внимание!"));
        QCOMPARE(box.text, PromptHead + QStringLiteral("Ноутбук-7") + PromptTail);
        QCOMPARE(box.buttons, QStringList {QStringLiteral("Да")});

        QTRY_VERIFY(IsRemoteCancelled);
        QCOMPARE(leds(), (std::array<int, 3> {0, 1, 0}));
        QVERIFY(link->Requests.contains(Link::REQUEST_STOP));

        QVERIFY(exchange("STATE, 1, 1, 1", "CANCEL"));
        QCOMPARE(leds(), (std::array<int, 3> {0, 1, 0}));

        // A new lock on the same connection asks again but stays cancelled.
        QVERIFY(exchange("LOCK, Ноутбук-7", "LOCKED"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 2, 3000);
        QVERIFY(exchange("STATE, 1, 1, 1", "CANCEL"));

        // A new connection starts afresh.
        remote.reset();
        QTRY_VERIFY(!RemoteServer->IsConnected());
        QVERIFY(connectRemote());
        QVERIFY(!IsRemoteCancelled);
        watcher.setAction(TMessageBoxWatcher::answer(0));
        QVERIFY(exchange("LOCK, Ноутбук-7", "LOCKED"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 3, 3000);
        QVERIFY(exchange("STATE, 1, 0, 2", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {1, 0, 2}));
    }

    // Only the computer that holds the lock drives the LEDs, and never
    // during a measurement; the answers stay the same.
    void stateNeedsLock()
    {
        QVERIFY(exchange("STATE, 1, 1, 1", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {2, 2, 2}));

        // A lock refused during a run grants nothing afterwards.
        IsMeasuring = true;
        QVERIFY(exchange("LOCK, PC", "BUSY"));
        IsMeasuring = false;
        QVERIFY(exchange("STATE, 1, 1, 1", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {2, 2, 2}));
        // A malformed lock neither.
        QVERIFY(exchange("LOCK", QByteArray()));
        QVERIFY(exchange("STATE, 1, 1, 1", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {2, 2, 2}));

        QVERIFY(lockIn());
        IsMeasuring = true;
        QVERIFY(exchange("STATE, 1, 1, 1", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {2, 2, 2}));
        IsMeasuring = false;
        QVERIFY(exchange("STATE, 1, 0, 1", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {1, 0, 1}));

        // The lock ends with the connection.
        remote.reset();
        QTRY_VERIFY(!RemoteServer->IsConnected());
        QVERIFY(connectRemote());
        QVERIFY(exchange("STATE, 0, 0, 0", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {1, 0, 1}));
    }

    void lockDuringMeasurementIsBusy()
    {
        TMessageBoxWatcher watcher;
        IsMeasuring = true;
        QVERIFY(exchange("LOCK, PC", "BUSY"));
        // "LOCK" alone is busy as well: the field count does not matter then.
        QVERIFY(exchange("LOCK", "BUSY"));
        QTest::qWait(2 * Synchronizer::PromptDelayMs);
        QCOMPARE(watcher.count(), 0);
        QCOMPARE(leds(), (std::array<int, 3> {2, 2, 2}));
    }

    // Which texts count as a lock: the keyword anywhere, exactly two fields.
    void lockFields_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("keyword alone") << QByteArray("LOCK") << QByteArray() << QString();
        QTest::newRow("three fields") << QByteArray("LOCK, PC, extra") << QByteArray() << QString();
        QTest::newRow("no blank after comma") << QByteArray("LOCK,PC") << QByteArray() << QString();
        QTest::newRow("lower case") << QByteArray("lock, PC") << QByteArray() << QString();
        QTest::newRow("keyword inside a field") << QByteArray("xxLOCKxx, Стенд 2") << QByteArray("LOCKED")
                                                << QStringLiteral("Стенд 2");
        QTest::newRow("keyword second") << QByteArray("PC, LOCK") << QByteArray("LOCKED") << QStringLiteral("LOCK");
        QTest::newRow("empty name") << QByteArray("LOCK, ") << QByteArray("LOCKED") << QString("");
    }
    void lockFields()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shownName);
        // Closed from outside: the answer changes nothing.
        TMessageBoxWatcher watcher([](QMessageBox* box) { box->done(0); });
        QVERIFY(exchange(command, reply));
        if (reply.isEmpty()) {
            QTest::qWait(2 * Synchronizer::PromptDelayMs);
            QCOMPARE(watcher.count(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
            QCOMPARE(watcher.lastText(), PromptHead + shownName + PromptTail);
        }
        QCOMPARE(leds(), (std::array<int, 3> {2, 2, 2}));
    }

    // "STATE" sets the LEDs only with exactly four fields, answers "LOCKED"
    // in any case, and takes a field that is no number as off.
    void stateFields_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::newRow("three states") << QByteArray("STATE, 1, 0, 2") << 1 << 0 << 2;
        QTest::newRow("two states") << QByteArray("STATE, 1, 0") << 2 << 2 << 2;
        QTest::newRow("four states") << QByteArray("STATE, 1, 0, 1, 0") << 2 << 2 << 2;
        QTest::newRow("no blanks") << QByteArray("STATE,1,0,1") << 2 << 2 << 2;
        QTest::newRow("not a number") << QByteArray("STATE, x, 1, 1.5") << 0 << 1 << 0;
        QTest::newRow("keyword inside") << QByteArray("MYSTATE, 0, 1, 0") << 0 << 1 << 0;
    }
    void stateFields()
    {
        QFETCH(QByteArray, command);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QVERIFY(lockIn());
        QVERIFY(exchange(command, "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {red, green, blue}));
    }

    // A lock whose name holds the other keyword: both steps answer.
    void bothKeywords()
    {
        TMessageBoxWatcher watcher;
        QVERIFY(exchange("LOCK, STATE-PC", "LOCKEDLOCKED"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
        QCOMPARE(watcher.lastText(), PromptHead + QStringLiteral("STATE-PC") + PromptTail);
        QTRY_VERIFY(IsRemoteCancelled);
        QVERIFY(exchange("LOCK, STATE-PC", "LOCKEDCANCEL"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 2, 3000);
    }

    // The computer goes away while the prompt is open: the prompt closes
    // without ending the remote work, and the database is read again.
    void disconnectionClosesPrompt()
    {
        QWidget screenOwner;
        QVERIFY(readTreeThenAddPlant(&screenOwner));

        TRemote* computer = remote.get();
        TMessageBoxWatcher watcher([computer](QMessageBox*) { computer->socket.disconnectFromHost(); });
        QVERIFY(exchange("LOCK, PC", "LOCKED"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
        QTRY_VERIFY(!ActiveMessageBox);
        QTRY_VERIFY(!RemoteServer->IsConnected());

        QVERIFY(!IsRemoteCancelled);
        QCOMPARE(leds(), (std::array<int, 3> {2, 2, 2}));
        QVERIFY(!link->Requests.contains(Link::REQUEST_STOP));
        QVERIFY(treeReloaded());
    }

    // While the computer holds the control, another connection (a port
    // check) is turned away: the prompt stays and the computer keeps the
    // LEDs. Its own end closes the prompt and the tree is read again.
    void portCheckLeavesHolderPrompt()
    {
        QWidget screenOwner;
        QVERIFY(readTreeThenAddPlant(&screenOwner));
        const quint16 port = RemoteServer->ServerPort();

        bool turnedAway = false;
        bool ledsSet = false;
        bool promptStayed = false;
        TRemote* computer = remote.get();
        TMessageBoxWatcher watcher([&](QMessageBox* prompt) {
            turnedAway = portCheckTurnedAway(port);
            ledsSet = exchange("STATE, 1, 0, 2", "LOCKED") && leds() == std::array<int, 3> {1, 0, 2};
            promptStayed = prompt->isVisible() && ActiveMessageBox == prompt;
            computer->socket.disconnectFromHost();
        });
        QVERIFY(exchange("LOCK, PC", "LOCKED"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
        QTRY_VERIFY(!ActiveMessageBox);
        QTRY_VERIFY(!RemoteServer->IsConnected());

        QVERIFY(turnedAway);
        QVERIFY(ledsSet);
        QVERIFY(promptStayed);
        QVERIFY(!IsRemoteCancelled);
        QVERIFY(!link->Requests.contains(Link::REQUEST_STOP));
        QVERIFY(treeReloaded());
    }

    // A computer that never held the control leaves while the operator's
    // own box is open: the box stays until the operator answers it, and the
    // tree is not read again. The computer connected at the start sends a
    // command and leaves, then a port check connects and closes.
    void strangerLeavesOperatorBox_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("measuring");
        QTest::addColumn<bool>("question");
        QTest::newRow("no command, error box") << QByteArray() << QByteArray() << false << false;
        QTest::newRow("no command, question") << QByteArray() << QByteArray() << false << true;
        QTest::newRow("lock refused in a run") << QByteArray("LOCK, PC") << QByteArray("BUSY") << true << true;
        QTest::newRow("malformed lock") << QByteArray("LOCK") << QByteArray() << false << false;
        QTest::newRow("state without lock") << QByteArray("STATE, 1, 1, 1") << QByteArray("LOCKED") << false << true;
    }
    void strangerLeavesOperatorBox()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(bool, measuring);
        QFETCH(bool, question);
        QWidget screenOwner;
        QVERIFY(readTreeThenAddPlant(&screenOwner));
        const quint16 port = RemoteServer->ServerPort();
        int disconnects = 0;
        QObject::connect(RemoteServer, &TcpClientServer::onDisconnect, RemoteServer, [&disconnects] { ++disconnects; });
        IsMeasuring = measuring;

        bool answered = false;
        bool bothLeft = false;
        bool stillOpen = false;
        const QMessageBox::StandardButton operatorAnswer = question ? QMessageBox::Yes : QMessageBox::Ok;
        TMessageBoxWatcher watcher([&](QMessageBox* box) {
            answered = command.isEmpty() || exchange(command, reply);
            remote->socket.disconnectFromHost();
            bothLeft = QTest::qWaitFor([&disconnects] { return disconnects == 1; }, 5000);
            QTcpSocket check;
            check.connectToHost(QHostAddress::LocalHost, port);
            bothLeft = bothLeft && check.waitForConnected(3000);
            check.disconnectFromHost();
            bothLeft = bothLeft && QTest::qWaitFor([&disconnects] { return disconnects == 2; }, 5000);
            stillOpen = box->isVisible() && ActiveMessageBox == box;
            if (stillOpen)
                box->button(operatorAnswer)->click();
        });
        const int result = question
            ? AskQuestion(QStringLiteral("Потверждение"), QStringLiteral("Удалить ПС Северная ?"))
            : ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                             QStringLiteral("Внимание!\nНе могу загрузить базу данных!"), QStringLiteral("OK"));
        QCOMPARE(watcher.count(), 1);
        QVERIFY(answered);
        QVERIFY(bothLeft);
        QVERIFY(stillOpen);
        QCOMPARE(result, int(operatorAnswer));
        QVERIFY(!ActiveMessageBox);
        QVERIFY(!treeReloaded());
        QCOMPARE(leds(), (std::array<int, 3> {2, 2, 2}));
    }

    // A burst of locks from a computer nobody answers: every lock gets its
    // reply, but at most one prompt is on the screen at any time, and none
    // is left once the computer has gone. The computer runs in a thread of
    // its own, as the prompt's event loop holds this one.
    void lockBurstOpensOnePrompt()
    {
        remote.reset();
        QTRY_VERIFY(!RemoteServer->IsConnected());
        const quint16 port = RemoteServer->ServerPort();
        constexpr int Locks = 60;
        std::atomic<int> replies {0};
        std::atomic<bool> done {false};
        std::unique_ptr<QThread> computer(QThread::create([&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(3000)) {
                QByteArray received;
                for (int i = 0; i < Locks; ++i) {
                    // Each lock is its own read: the next goes once answered.
                    socket.write("LOCK, PC-" + QByteArray::number(i));
                    socket.waitForBytesWritten(3000);
                    while (received.size() < (i + 1) * 6 && socket.waitForReadyRead(3000))
                        received += socket.readAll();
                    replies = int(received.count("LOCKED"));
                    if (i % 10 == 0)
                        QThread::msleep(3 * Synchronizer::PromptDelayMs / 2);
                }
                QThread::msleep(3 * Synchronizer::PromptDelayMs);
                socket.disconnectFromHost();
                if (socket.state() != QAbstractSocket::UnconnectedState)
                    socket.waitForDisconnected(3000);
            }
            done = true;
        }));
        computer->start();
        const auto joined = qScopeGuard([&computer] { computer->wait(); });

        // Counts the prompts on the screen; once the computer has gone, any
        // prompt still there is counted and closed, so that nothing hangs.
        int most = 0;
        int leftOver = -1;
        QTimer monitor;
        QElapsedTimer sinceDone;
        QObject::connect(&monitor, &QTimer::timeout, [&] {
            int open = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                    ++open;
            most = qMax(most, open);
            if (!done)
                return;
            if (!sinceDone.isValid())
                sinceDone.start();
            if (leftOver < 0 && sinceDone.elapsed() > 500) {
                leftOver = open;
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                        box->done(0);
            }
        });
        monitor.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(leftOver >= 0, 60000);
        QVERIFY(computer->wait(10000));
        monitor.stop();

        QCOMPARE(int(replies), Locks);
        QCOMPARE(most, 1);
        QCOMPARE(leftOver, 0);
        QVERIFY(!ActiveMessageBox);
        QVERIFY(!IsRemoteCancelled);
        QVERIFY(!link->Requests.contains(Link::REQUEST_STOP));

        // The next computer gets a prompt again.
        QVERIFY(connectRemote());
        TMessageBoxWatcher watcher([](QMessageBox* box) { box->done(0); });
        QVERIFY(exchange("LOCK, PC", "LOCKED"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
    }

    // Texts that are no command change nothing and get no answer.
    void garbageChangesNothing()
    {
        TMessageBoxWatcher watcher;
        QString empty;
        Synchronizer::onRead(empty);
        QVERIFY(exchange(QByteArray("\xff\xfe\x00\x01 ,, , ", 9), QByteArray()));
        QVERIFY(exchange("hello, world, 1, 2", QByteArray()));
        QVERIFY(exchange(QByteArray(300000, 'x'), QByteArray()));
        // A long text with a keyword and the wrong field count: the reply of
        // a malformed "STATE", and still no change.
        QByteArray longState = "STATE";
        for (int i = 0; i < 20000; ++i)
            longState += ", 1";
        remote->send(longState);
        QTRY_VERIFY(!remote->received.isEmpty());
        QTest::qWait(100);
        QVERIFY(!remote->take().replace("LOCKED", "").size());
        QTest::qWait(2 * Synchronizer::PromptDelayMs);
        QCOMPARE(watcher.count(), 0);
        QCOMPARE(leds(), (std::array<int, 3> {2, 2, 2}));
        QVERIFY(!IsRemoteCancelled);
        QVERIFY(!link->Requests.contains(Link::REQUEST_STOP));
        QVERIFY(RemoteServer->IsConnected());
        // The channel still answers afterwards.
        watcher.setAction(TMessageBoxWatcher::answer(0));
        QVERIFY(exchange("LOCK, PC", "LOCKED"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
        QVERIFY(exchange("STATE, 1, 1, 0", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {1, 1, 0}));
    }

    // A very long computer name is cut in the prompt, which must stay on screen.
    void longNameIsCut()
    {
        TMessageBoxWatcher watcher;
        const QByteArray name(5000, 'N');
        QVERIFY(exchange("LOCK, " + name, "LOCKED"));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
        QCOMPARE(watcher.lastText(),
                 PromptHead + QString(Synchronizer::MaxShownNameLength, QLatin1Char('N')) + QChar(0x2026) + PromptTail);
    }

    // A second computer takes over from one that has not locked the
    // instrument, and from one whose remote work the operator has ended; it
    // is served once it has locked the instrument itself. While the first
    // holds the control, a second one is turned away.
    void secondClient()
    {
        const quint16 port = RemoteServer->ServerPort();
        const auto takeOver = [this, port] {
            auto second = std::make_unique<TRemote>();
            if (!second->connectTo(port)
                || !QTest::qWaitFor([this] { return remote->socket.state() == QAbstractSocket::UnconnectedState; },
                                    5000))
                return false;
            remote = std::move(second);
            return true;
        };
        QVERIFY(takeOver());

        QVERIFY(lockIn());
        QVERIFY(portCheckTurnedAway(port));
        QVERIFY(exchange("STATE, 1, 1, 1", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {1, 1, 1}));

        {
            TMessageBoxWatcher watcher;
            QVERIFY(exchange("LOCK, PC", "LOCKED"));
            QTRY_VERIFY(IsRemoteCancelled);
        }
        QVERIFY(takeOver());
        QVERIFY(exchange("STATE, 0, 0, 1", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {0, 1, 0}));
        QVERIFY(lockIn("PC-2"));
        QVERIFY(exchange("STATE, 0, 0, 1", "LOCKED"));
        QCOMPARE(leds(), (std::array<int, 3> {0, 0, 1}));
    }

    // A computer that leaves before its prompt is due gets none.
    void lockThenLeave()
    {
        TMessageBoxWatcher watcher;
        remote->send("LOCK, PC");
        remote->socket.disconnectFromHost();
        QTRY_VERIFY(!RemoteServer->IsConnected());
        QTest::qWait(3 * Synchronizer::PromptDelayMs);
        QCOMPARE(watcher.count(), 0);
        QVERIFY(!IsRemoteCancelled);
    }

    // End to end with nc as the remote computer: it sends a lock without a
    // line end and prints the answer; when its input ends it leaves, which
    // closes the prompt.
    void netcatClient()
    {
        const QString nc = QStandardPaths::findExecutable(QStringLiteral("nc"), {"/usr/bin", "/bin"});
        if (nc.isEmpty())
            QSKIP("nc is not installed");
        remote.reset();
        QTRY_VERIFY(!RemoteServer->IsConnected());

        QProcess process;
        TMessageBoxWatcher watcher([&process](QMessageBox*) { process.closeWriteChannel(); });
        process.start(nc, {QStringLiteral("-q"), QStringLiteral("0"), QStringLiteral("127.0.0.1"),
                           QString::number(RemoteServer->ServerPort())});
        QVERIFY(process.waitForStarted(3000));
        process.write(QStringLiteral("LOCK, nc-host").toUtf8());

        QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 10000);
        QCOMPARE(process.readAllStandardOutput(), QByteArray("LOCKED"));
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.lastText(), PromptHead + QStringLiteral("nc-host") + PromptTail);
        QVERIFY(!ActiveMessageBox);
        QVERIFY(!IsRemoteCancelled);
        QVERIFY(!RemoteServer->IsConnected());
    }
};

QTEST_MAIN(tst_Synchronizer)
#include "tst_synchronizer.moc"
