// The real kalvar executable, started from a program folder of its own with
// the board emulation on, the data folder in a temporary place, a temporary
// folder (and so a single-instance guard) of its own and the command fakes
// on PATH.

#include "FakeCommands.h"
#include "SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

const QString Key = QStringLiteral("kalvar_single_instance_app");

QString BuiltKalvar()
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& relative : {QStringLiteral("../kalvar"), QStringLiteral("../../kalvar")}) {
        const QFileInfo candidate(here.filePath(relative));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.canonicalFilePath();
    }
    return QString();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_kalvar;
    QString m_unshare;
    std::unique_ptr<TFakeCommands> m_fakes;
    std::unique_ptr<SingleInstanceGuard> m_machineGuard;
    QList<QProcess*> m_processes;

    QString dataDir() const { return m_root.filePath(QStringLiteral("data")); }

    bool writeConfig(const QString& dataFolder)
    {
        const QJsonObject config {{"DeviceVersion", 200}, {"EmulateHardware", 1}, {"IsRemoteDB", true},
                                  {"DBPath", dataFolder}};
        QFile file(m_root.filePath(QStringLiteral("program/config.json")));
        return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(config).toJson()) > 0 && file.flush();
    }

    // isolated: in a network namespace of its own (loopback only, down), so
    // that the remote-control server it opens on every address reaches
    // nothing.
    QProcess* start(bool isolated, const QString& temporaryFolder = QString())
    {
        auto* process = new QProcess(this);
        if (!temporaryFolder.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TMPDIR"), temporaryFolder);
            process->setProcessEnvironment(environment);
        }
        process->setWorkingDirectory(m_root.filePath(QStringLiteral("program")));
        process->setProcessChannelMode(QProcess::MergedChannels);
        m_processes << process;
        if (isolated)
            process->start(m_unshare, {QStringLiteral("-rn"), m_kalvar});
        else
            process->start(m_kalvar, {});
        return process;
    }

    static bool otherInstanceRunning()
    {
        SingleInstanceGuard probe(Key);
        return probe.IsOtherInstanceRunning();
    }

private slots:
    void initTestCase()
    {
        const QString built = BuiltKalvar();
        if (built.isEmpty())
            QFAIL("the kalvar executable is not built beside the tests");
        QVERIFY(m_root.isValid());
        // The machine's own guard is taken for the whole test, as by a kalvar
        // that runs there (when one does, it holds it already).
        m_machineGuard = std::make_unique<SingleInstanceGuard>(Key);
        m_machineGuard->Acquire();
        // The single-instance guard's names are files of the temporary
        // folder: a temporary folder of the test's own makes a guard of its
        // own, apart from any kalvar that runs on this machine.
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(m_root.filePath(QStringLiteral("tmp"))));
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("program")));
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("data")));
        // The program folder is the executable's own: a copy, not a link.
        m_kalvar = m_root.filePath(QStringLiteral("program/kalvar"));
        QVERIFY(QFile::copy(built, m_kalvar));
        QVERIFY(QFile::setPermissions(m_kalvar, QFile::permissions(built)));
        QVERIFY(writeConfig(dataDir()));

        // Found before the fakes take over PATH.
        m_unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (!m_unshare.isEmpty()) {
            QProcess probe;
            probe.start(m_unshare, {QStringLiteral("-rn"), QStringLiteral("/bin/true")});
            if (!probe.waitForFinished(5000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
                m_unshare.clear();
        }
        m_fakes = std::make_unique<TFakeCommands>();
        QVERIFY(m_fakes->isValid());
        QVERIFY2(!otherInstanceRunning(), "the test's own single-instance guard is taken");
    }

    void cleanup()
    {
        for (QProcess* process : std::as_const(m_processes)) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
        m_processes.clear();
    }

    void cleanupTestCase()
    {
        m_fakes.reset();
        m_machineGuard.reset();
    }

    // Another instance holds the guard: kalvar ends at once with 0, before
    // it builds anything.
    void secondStartEndsAtOnceWithZero()
    {
        SingleInstanceGuard first(Key);
        QVERIFY(first.Acquire());
        QElapsedTimer clock;
        clock.start();
        QProcess* second = start(false);
        QVERIFY(second->waitForFinished(60000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY2(!QFileInfo::exists(QDir(dataDir()).filePath(QStringLiteral("base"))),
                 "the second instance loaded the database");
        qInfo("second instance ended after %lld ms", qint64(clock.elapsed()));
    }

    // The program runs; a second start ends with 0 while it runs on; after
    // the first was killed (no destructor ran) the next start runs again.
    void runsAloneAndSurvivesAKilledInstance()
    {
        if (m_unshare.isEmpty())
            QSKIP("unshare -rn is not available: kalvar's server must not listen outside a test namespace");
        QProcess* first = start(true);
        QTRY_VERIFY_WITH_TIMEOUT(otherInstanceRunning(), 60000);
        // The main menu's construction makes the database folder.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(dataDir()).filePath(QStringLiteral("base"))), 60000);

        QProcess* second = start(false);
        QVERIFY(second->waitForFinished(60000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        first->kill(); // SIGKILL
        QVERIFY(first->waitForFinished(30000));
        QCOMPARE(first->exitStatus(), QProcess::CrashExit);

        QProcess* third = start(true);
        QTRY_VERIFY_WITH_TIMEOUT(otherInstanceRunning(), 60000);
        QTest::qWait(500);
        QCOMPARE(third->state(), QProcess::Running);
    }

    // A second start with a temporary folder of its own (so a guard of its
    // own) still finds the database taken: it ends at once with 0. Also
    // where the lock can't be opened for writing: a folder of its name.
    void secondStartWithOtherTemporaryFolderEnds_data()
    {
        QTest::addColumn<bool>("lockIsFolder");
        QTest::newRow("lock file") << false;
        QTest::newRow("folder of the lock's name") << true;
    }
    void secondStartWithOtherTemporaryFolderEnds()
    {
        QFETCH(bool, lockIsFolder);
        if (m_unshare.isEmpty())
            QSKIP("unshare -rn is not available: kalvar's server must not listen outside a test namespace");
        const QString lock = QDir(dataDir()).filePath(QStringLiteral(".kalvar.lock"));
        // The folder goes once the programs have ended, also when a check fails.
        const auto removeFolder = qScopeGuard([this, lock, lockIsFolder] {
            if (lockIsFolder) {
                cleanup();
                QDir().rmdir(lock);
            }
        });
        if (lockIsFolder) {
            QFile::remove(lock);
            QVERIFY(QDir().mkpath(lock));
        }
        // The database folder appears after the data folder's lock is
        // taken: an earlier row's must not make the wait below pass early.
        QVERIFY(QDir(QDir(dataDir()).filePath(QStringLiteral("base"))).removeRecursively());
        QProcess* first = start(true);
        // Its state is read below with no event loop in between.
        QVERIFY(first->waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(otherInstanceRunning(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(dataDir()).filePath(QStringLiteral("base"))), 60000);

        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("tmp2")));
        QProcess* second = start(true, m_root.filePath(QStringLiteral("tmp2")));
        QVERIFY2(second->waitForFinished(60000), "the second kalvar runs on the same database");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
    }

    // A data folder of another user that this one may only read, with a
    // database and no lock file: the program can't make the lock there and
    // reaches its main screen (the LED lines are set up), making nothing.
    void unwritableDataFolderReachesTheMainScreen()
    {
        if (m_unshare.isEmpty())
            QSKIP("unshare -rn is not available: kalvar's server must not listen outside a test namespace");
        // In its namespace kalvar runs as a root whose rights end at the
        // files of users it does not map: "nobody"'s folder is read-only
        // to it. Only root can give a folder to "nobody".
        if (geteuid() != 0)
            QSKIP("a folder of another user needs root to make");
        const QString data = m_root.filePath(QStringLiteral("data-of-nobody"));
        const QString object = QDir(data).filePath(QStringLiteral("base/P/O/object.json"));
        QVERIFY(QDir().mkpath(QFileInfo(object).absolutePath()));
        QFile record(object);
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(QJsonDocument(QJsonObject {{"DeviceVersion", 200}, {"TechnologyIndex", "Obj"}}).toJson());
        record.close();
        QStringList before;
        QDirIterator all(data, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString path = all.next();
            before << path;
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        QCOMPARE(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
        QVERIFY(writeConfig(data));
        const auto back = qScopeGuard([this] {
            cleanup();
            writeConfig(dataDir());
        });
        m_fakes->clearCalls();

        QProcess* process = start(true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_fakes->calls(QStringLiteral("gpio")).isEmpty()
                                     || process->state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(process->state() == QProcess::Running, process->readAll().constData());
        QVERIFY(!m_fakes->calls(QStringLiteral("gpio")).isEmpty());
        QStringList after;
        QDirIterator left(data, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (left.hasNext())
            after << left.next();
        after.sort();
        before.sort();
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
