// The data folder's lock as the program takes it at its start: another
// kalvar holding it ends this one silently; a lock that can't be taken
// otherwise is shown and ends it too.

#include "DataFolderLock.h"
#include "MessageBoxWatcher.h"
#include "StartupLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
