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
#include <grp.h>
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

// A child process that takes the data folder's lock, as the user uid unless
// it is negative, reports 'L' (locked), 'H' (held by another), 'U'
// (unavailable), 'R' (a read-only folder, no lock) or 'x' (could not become
// that user) and keeps what it took until it is killed.
struct TLockChild
{
    pid_t pid = -1;
    char state = 0;

    TLockChild(const QString& folder, int uid)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            char result = 'x';
            if (uid < 0 || (setgroups(0, nullptr) == 0 && setgid(gid_t(uid)) == 0 && setuid(uid_t(uid)) == 0)) {
                DataFolderLock lock(folder);
                switch (lock.Acquire()) {
                case DataFolderLock::Locked: result = 'L'; break;
                case DataFolderLock::HeldByOther: result = 'H'; break;
                case DataFolderLock::Unavailable: result = 'U'; break;
                case DataFolderLock::ReadOnly: result = 'R'; break;
                }
                (void)!write(ready[1], &result, 1);
                for (;;)
                    pause();
            }
            (void)!write(ready[1], &result, 1);
            _exit(0);
        }
        close(ready[1]);
        if (pid > 0 && read(ready[0], &state, 1) != 1)
            state = 0;
        close(ready[0]);
    }
    ~TLockChild()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
};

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
        while (timer.elapsed() < 60000) {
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

    // A segment left by a killed holder after this guard was made, as one
    // of a killed program whose system key meets ours: not another instance.
    void staleSegmentDoesNotBlockAGuardMadeBefore()
    {
        const QString key = UniqueKey();
        SingleInstanceGuard guard(key);
        THelper victim;
        victim.start(key);
        QVERIFY(victim.waitAcquired());
        QVERIFY(guard.IsOtherInstanceRunning());
        victim.process.kill();
        QVERIFY(victim.process.waitForFinished(60000));

        QVERIFY(!guard.IsOtherInstanceRunning());
        QVERIFY(guard.Acquire());
        THelper refused;
        refused.start(key);
        QVERIFY(refused.process.waitForFinished(60000));
        QCOMPARE(refused.process.exitCode(), 0);
        QCOMPARE(refused.process.readAllStandardOutput(), QByteArray());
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
    // in one process; a folder without room for it can't be locked.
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

    // A lock file that this user may only read, as one left by a run as
    // another user: it is locked through a read-only descriptor, and such a
    // holder keeps every other one off, whoever holds it first. Before
    // there is one, that user can't make it: nothing is locked or made.
    void dataFolderLockOfAnotherUser()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(DataFolderLock::FileName);
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
        if (geteuid() == 0) {
            TLockChild reader(dir.path(), 65534);
            QCOMPARE(reader.state, 'R');
            QVERIFY(!QFileInfo::exists(file));
        }
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        // Root's file, mode 0644, read by "nobody"; run as another user than
        // root, the file is read-only for its owner instead.
        int user = 65534;
        if (geteuid() == 0) {
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                   | QFile::ReadOther));
        } else {
            user = -1;
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        {
            TLockChild reader(dir.path(), user);
            QCOMPARE(reader.state, 'L');
            DataFolderLock owner(dir.path());
            QCOMPARE(owner.Acquire(), DataFolderLock::HeldByOther);
        }
        DataFolderLock owner(dir.path());
        QCOMPARE(owner.Acquire(), DataFolderLock::Locked);
        TLockChild reader(dir.path(), user);
        QCOMPARE(reader.state, 'H');
    }

    // A folder of the lock file's name is locked as the file would be.
    void dataFolderLockOnAFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(DataFolderLock::FileName));
        {
            DataFolderLock first(dir.path());
            QCOMPARE(first.Acquire(), DataFolderLock::Locked);
            DataFolderLock second(dir.path());
            QCOMPARE(second.Acquire(), DataFolderLock::HeldByOther);
            TLockChild other(dir.path(), -1);
            QCOMPARE(other.state, 'H');
        }
        TLockChild holder(dir.path(), -1);
        QCOMPARE(holder.state, 'L');
        DataFolderLock next(dir.path());
        QCOMPARE(next.Acquire(), DataFolderLock::HeldByOther);
        QVERIFY(QFileInfo(dir.filePath(DataFolderLock::FileName)).isDir());
    }

    // A link of that name is not followed: the lock can't be taken.
    void dataFolderLockNeverFollowsALink()
    {
        QTemporaryDir dir;
        QFile target(dir.filePath("target"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.close();
        QVERIFY(QFile::link(dir.filePath("target"), dir.filePath(DataFolderLock::FileName)));
        DataFolderLock lock(dir.path());
        QCOMPARE(lock.Acquire(), DataFolderLock::Unavailable);
        QVERIFY(QFile::remove(dir.filePath("target")));
        QCOMPARE(lock.Acquire(), DataFolderLock::Unavailable);
        QVERIFY(!QFileInfo::exists(dir.filePath("target")));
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
