// The data folder's lock as the program takes it at its start: another
// kalvar holding it ends this one silently; a lock that can't be taken
// otherwise is shown and ends it too; a folder that can't be written runs
// without one.

#include "DataFolderLock.h"
#include "MessageBoxWatcher.h"
#include "StartupLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What LockDataFolderForRun answers in a child process run as the user uid
// (unless it is negative); -1 when it answered nothing within 20 s (it
// waited on a box) or could not become that user.
int StartupLockInChild(const QString& folder, int uid)
{
    int answer[2];
    if (pipe(answer) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        alarm(20);
        if (uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(gid_t(uid)) != 0 || setuid(uid_t(uid)) != 0))
            _exit(1);
        DataFolderLock lock(folder);
        const char result = char(LockDataFolderForRun(lock));
        (void)!write(answer[1], &result, 1);
        _exit(0);
    }
    close(answer[1]);
    char result = -1;
    if (child < 0 || read(answer[0], &result, 1) != 1)
        result = -1;
    close(answer[0]);
    if (child > 0) {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
    return result;
}

} // namespace

class tst_StartupLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freeLockRuns_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("lock file") << false;
        QTest::newRow("folder of the lock's name") << true;
    }
    void freeLockRuns()
    {
        QFETCH(bool, folder);
        QTemporaryDir dir;
        if (folder)
            QVERIFY(QDir(dir.path()).mkdir(DataFolderLock::FileName));
        TMessageBoxWatcher watcher;
        DataFolderLock lock(dir.path());
        QCOMPARE(LockDataFolderForRun(lock), TStartupLock::Run);
        QCOMPARE(watcher.count(), 0);
        // Held now: the next one ends without a word.
        DataFolderLock second(dir.path());
        QCOMPARE(LockDataFolderForRun(second), TStartupLock::EndQuietly);
        QCOMPARE(watcher.count(), 0);
    }

    // An unreachable data folder holds no database to share: the program
    // runs, so that its settings can name another folder.
    void missingDataFolderRuns()
    {
        QTemporaryDir dir;
        TMessageBoxWatcher watcher;
        DataFolderLock lock(dir.filePath(QStringLiteral("absent")));
        QCOMPARE(LockDataFolderForRun(lock), TStartupLock::Run);
        QCOMPARE(watcher.count(), 0);
    }

    // A data folder this user can't write and without a lock file (root's
    // folder for "nobody"; run as another user than root, a folder of mode
    // 0555): nobody can change the database from here, so it runs with no
    // lock, and no file is made. A lock file there is still locked.
    void unwritableFolderRunsReadOnly()
    {
        QTemporaryDir dir;
        const int user = geteuid() == 0 ? 65534 : -1;
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(dir.path(), user < 0 ? readable : readable | QFile::WriteOwner));
        const auto writableAgain = qScopeGuard([&] { QFile::setPermissions(dir.path(), readable | QFile::WriteOwner); });
        const QString file = dir.filePath(DataFolderLock::FileName);
        QCOMPARE(StartupLockInChild(dir.path(), user), int(TStartupLock::RunReadOnly));
        QVERIFY(!QFileInfo::exists(file));

        QVERIFY(QFile::setPermissions(dir.path(), readable | QFile::WriteOwner));
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        if (user < 0)
            QVERIFY(QFile::setPermissions(dir.path(), readable));
        QCOMPARE(StartupLockInChild(dir.path(), user), int(TStartupLock::Run));
    }

    void lockThatCannotBeTakenIsShown()
    {
        QTemporaryDir dir;
        const QString data = dir.path();
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(DataFolderLock::FileName)));
        TMessageBoxWatcher watcher;
        DataFolderLock lock(data);
        QCOMPARE(LockDataFolderForRun(lock), TStartupLock::EndShown);
        QCOMPARE(watcher.count(), 1);
        const TMessageBoxWatcher::TSeenBox& box = watcher.seen.first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Внимание!"));
        QCOMPARE(box.text, QStringLiteral("Не могу установить блокировку базы данных:\n")
                               + QDir(data).filePath(DataFolderLock::FileName)
                               + QStringLiteral("\nПрограмма будет закрыта."));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    }
};

QTEST_MAIN(tst_StartupLock)
#include "tst_startuplock.moc"
