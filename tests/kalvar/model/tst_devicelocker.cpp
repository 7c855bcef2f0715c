/*
 * Tests the shared DeviceLocker. Lock, Unlock and Toggle change the lock flag and emit LockChanged
 * only on a change, while UpdateWindows re-emits the current flag without changing it. Because the
 * object is global, init unlocks it before each test.
 */
#include <QSignalSpy>
#include <QTest>

#include "DeviceLocker.h"

class TestDeviceLocker : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so a row that starts locked cannot leak
    // into the next.
    void init()
    {
        DeviceLocker.Unlock();
        QVERIFY(!DeviceLocker.IsLocked());
    }

    // Each call: the flag after it and the signals it emits.
    void transitions_data()
    {
        QTest::addColumn<bool>("startLocked");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("endLocked");
        QTest::addColumn<QList<bool>>("emitted");

        QTest::newRow("toggle unlocked") << false << "Toggle" << true << QList<bool>{true};
        QTest::newRow("toggle locked") << true << "Toggle" << false << QList<bool>{false};
        QTest::newRow("lock unlocked") << false << "Lock" << true << QList<bool>{true};
        QTest::newRow("lock locked") << true << "Lock" << true << QList<bool>{};
        QTest::newRow("unlock locked") << true << "Unlock" << false << QList<bool>{false};
        QTest::newRow("unlock unlocked") << false << "Unlock" << false << QList<bool>{};
        QTest::newRow("update unlocked") << false << "UpdateWindows" << false << QList<bool>{false};
        QTest::newRow("update locked") << true << "UpdateWindows" << true << QList<bool>{true};
    }

    void transitions()
    {
        QFETCH(bool, startLocked);
        QFETCH(QString, call);
        QFETCH(bool, endLocked);
        QFETCH(QList<bool>, emitted);

        if (startLocked)
            DeviceLocker.Lock();
        // The spy is made after the preset Lock, so that emission is not counted.
        QSignalSpy spy(&DeviceLocker, &TDeviceLocker::LockChanged);
        // Calling by name fails unless the method is a slot or invokable, and QVERIFY then reports
        // it.
        QVERIFY(QMetaObject::invokeMethod(&DeviceLocker, call.toLatin1().constData()));

        QCOMPARE(DeviceLocker.IsLocked(), endLocked);
        QList<bool> got;
        for (const QList<QVariant>& args : spy)
            got << args.at(0).toBool();
        QCOMPARE(got, emitted);
    }

    // A follower that joins later gets the current state at once, and the
    // existing followers are refreshed by the same emission.
    void followerConvention()
    {
        DeviceLocker.Lock();
        bool first = false, second = false;
        // a and b are the connections' contexts; their end at the function's end disconnects the
        // lambdas before the captured flags go away.
        QObject a, b;
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, &a, [&](bool v) { first = v; });
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, &b, [&](bool v) { second = v; });
        // Both followers joined after the Lock, yet one UpdateWindows brings both to true.
        DeviceLocker.UpdateWindows();
        QVERIFY(first && second);

        DeviceLocker.Toggle();
        QVERIFY(!first && !second);
    }
};

QTEST_GUILESS_MAIN(TestDeviceLocker)
#include "tst_devicelocker.moc"
