#include "SingleInstanceGuard.h"

#include "DataFolderLock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const HelperFlag = "--guard-helper";

// Stands in for a program's start: takes the guard and, when another
// instance holds it, ends at once with 0 and says nothing, as the programs
// do. Otherwise it reports "acquired" and runs until its standard input
// closes (or 60 s pass), then ends normally and lets the guard go.
int RunGuardHelper(const QString& key)
{
    SingleInstanceGuard guard(key);
    if (!guard.Acquire())
        return 0;
    std::fputs("acquired\n", stdout);
    std::fflush(stdout);
    alarm(60);
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}

QString UniqueKey()
{
    return QStringLiteral("kalvar_test_guard_") + QUuid::createUuid().toString(QUuid::Id128);
}

// One helper process on a key.
struct THelper
{
    QProcess process;

    void start(const QString& key)
    {
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(HelperFlag), key});
    }
    bool waitAcquired()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            if (process.readAllStandardOutput().contains("acquired"))
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(100);
        }
        return false;
    }
    void stop()
    {
        process.closeWriteChannel();
        process.waitForFinished(60000);
    }
    ~THelper()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hashKeyIsSha1OfKeyAndSuffix_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        // Digests computed independently (sha1sum of the concatenated text).
        QTest::newRow("kalvar lock") << QStringLiteral("kalvar_single_instance_app") << QStringLiteral("_memLockKey")
                                     << QStringLiteral("6b5017f8fdf851d727b471158d25378ae69ab121");
        QTest::newRow("kalvar memory") << QStringLiteral("kalvar_single_instance_app")
                                       << QStringLiteral("_sharedmemKey")
                                       << QStringLiteral("4d397f36aecc8561fa59bcbdbe8622ae148ef54e");
        QTest::newRow("updater lock") << QStringLiteral("updater_single_instance_app")
                                      << QStringLiteral("_memLockKey")
                                      << QStringLiteral("d04d386ac394401ea03bb734c8f11d6a5f85676d");
        QTest::newRow("non-latin key") << QStringLiteral("ключ") << QStringLiteral("_sharedmemKey")
                                       << QStringLiteral("5aa10d1094ec76e278a209f1735f0c1383649e92");
    }

    void hashKeyIsSha1OfKeyAndSuffix()
    {
        QFETCH(QString, key);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        QCOMPARE(SingleInstanceGuard::HashKey(key, suffix), expected);
    }

    void secondGuardIsRefusedUntilRelease()
    {
        const QString key = UniqueKey();
        SingleInstanceGuard first(key);
        QVERIFY(!first.IsOtherInstanceRunning());
        QVERIFY(first.Acquire());
        // The holder is not "another" instance.
        QVERIFY(!first.IsOtherInstanceRunning());

        SingleInstanceGuard second(key);
        QVERIFY(second.IsOtherInstanceRunning());
        QVERIFY(!second.Acquire());
        // A failed attempt leaves the holder undisturbed.
        QVERIFY(second.IsOtherInstanceRunning());

        // Other keys are independent.
        SingleInstanceGuard other(UniqueKey());
        QVERIFY(other.Acquire());

        first.Release();
        QVERIFY(!second.IsOtherInstanceRunning());
        QVERIFY(second.Acquire());
        QVERIFY(first.IsOtherInstanceRunning());
    }

    void acquireTwiceKeepsTheGuard()
    {
        const QString key = UniqueKey();
        SingleInstanceGuard guard(key);
        QVERIFY(guard.Acquire());
        QVERIFY(guard.Acquire());
        SingleInstanceGuard probe(key);
        QVERIFY(probe.IsOtherInstanceRunning());
    }

    void destructorReleases()
    {
        const QString key = UniqueKey();
        {
            SingleInstanceGuard guard(key);
            QVERIFY(guard.Acquire());
        }
        SingleInstanceGuard next(key);
        QVERIFY(next.Acquire());
    }

    void segmentIsNamedByHashedKey()
    {
        const QString key = UniqueKey();
        SingleInstanceGuard guard(key);
        QVERIFY(guard.Acquire());

        QSharedMemory byHash(SingleInstanceGuard::HashKey(key, QStringLiteral("_sharedmemKey")));
        QVERIFY2(byHash.attach(QSharedMemory::ReadOnly), qPrintable(byHash.errorString()));
        QVERIFY(byHash.size() >= SingleInstanceGuard::SegmentSize);
        byHash.detach();

        // The plain key is never a system name.
        QSharedMemory byKey(key);
        QVERIFY(!byKey.attach(QSharedMemory::ReadOnly));
    }

    void secondProcessEndsAtOnceWithZero()
    {
        const QString key = UniqueKey();
        THelper first;
        first.start(key);
        QVERIFY(first.waitAcquired());

        THelper second;
        second.start(key);
        QVERIFY(second.process.waitForFinished(60000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QCOMPARE(second.process.readAllStandardOutput(), QByteArray());

        // The first one runs on undisturbed.
        QCOMPARE(first.process.state(), QProcess::Running);
        SingleInstanceGuard probe(key);
        QVERIFY(probe.IsOtherInstanceRunning());

        first.stop();
        QCOMPARE(first.process.exitCode(), 0);
        QVERIFY(!probe.IsOtherInstanceRunning());
    }

    void killedInstanceDoesNotBlock()
    {
        const QString key = UniqueKey();
        // Made here first, the semaphore belongs to this process and goes
        // with it, not with the killed one.
        SingleInstanceGuard guard(key);
        THelper victim;
        victim.start(key);
        QVERIFY(victim.waitAcquired());
        victim.process.kill(); // SIGKILL: no destructor runs
        QVERIFY(victim.process.waitForFinished(60000));
        QCOMPARE(victim.process.exitStatus(), QProcess::CrashExit);

        THelper next;
        next.start(key);
        QVERIFY(next.waitAcquired());
        next.stop();
        QCOMPARE(next.process.exitCode(), 0);

        // And the guard works as before afterwards.
        QVERIFY(guard.Acquire());
        THelper refused;
        refused.start(key);
        QVERIFY(refused.process.waitForFinished(60000));
        QCOMPARE(refused.process.exitCode(), 0);
        QCOMPARE(refused.process.readAllStandardOutput(), QByteArray());
    }

    // The data folder's lock: one holder at a time, also between two opens
    // in one process; a folder without room for it does not stop the start.
    void dataFolderLockIsExclusive()
    {
        QTemporaryDir dir;
        DataFolderLock first(dir.path());
        QCOMPARE(first.Acquire(), DataFolderLock::Locked);
        QCOMPARE(first.Acquire(), DataFolderLock::Locked);
        QCOMPARE(first.FilePath(), dir.filePath(".kalvar.lock"));
        {
            DataFolderLock second(dir.path());
            QCOMPARE(second.Acquire(), DataFolderLock::HeldByOther);
        }
        first.Release();
        DataFolderLock third(dir.path());
        QCOMPARE(third.Acquire(), DataFolderLock::Locked);

        DataFolderLock missing(dir.filePath("absent"));
        QCOMPARE(missing.Acquire(), DataFolderLock::Unavailable);
        QVERIFY(!QFileInfo::exists(dir.filePath("absent")));
    }

    // A holder killed without a word leaves no lock behind.
    void dataFolderLockGoesWithAKilledHolder()
    {
        QTemporaryDir dir;
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            DataFolderLock lock(dir.path());
            const char state = lock.Acquire() == DataFolderLock::Locked ? 'L' : 'x';
            (void)!write(ready[1], &state, 1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char state = 0;
        QCOMPARE(read(ready[0], &state, 1), ssize_t(1));
        close(ready[0]);
        QCOMPARE(state, 'L');
        {
            DataFolderLock taken(dir.path());
            QCOMPARE(taken.Acquire(), DataFolderLock::HeldByOther);
        }
        kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        DataFolderLock next(dir.path());
        QCOMPARE(next.Acquire(), DataFolderLock::Locked);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], HelperFlag) == 0)
        return RunGuardHelper(QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    tst_SingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
