// The updater's files: "updater.json", shell commands, module versions,
// folder copies, firmware names, reply readings, digests and archives.

#include "AppConfig.h"
#include "CraftedZip.h"
#include "FakeCommands.h"
#include "FileSizeLimit.h"
#include "Firmware.h"
#include "MessageBoxWatcher.h"
#include "ModuleInstall.h"
#include "TestFolders.h"
#include "UpdaterTestSupport.h"
#include "Util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A missing or unreadable file reads as empty, the same as an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& data)
{
    // Makes the parent folders first, so fixtures can name deep paths directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QStringList TreeOf(const QString& root)
{
    QStringList entries;
    // With System included, dangling links are listed too. Paths are made relative to root and
    // sorted, so whole trees can be compared with QCOMPARE.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// Every entry below root, hidden ones too, with the content of each file.
QMap<QString, QByteArray> Snapshot(const QString& root)
{
    QMap<QString, QByteArray> entries;
    for (const QString& entry : TreeOf(root)) {
        const QString path = QDir(root).filePath(entry);
        // Folders get a marker instead of content, so one map compares both the shape of the tree
        // and every file's bytes. A root that does not exist gives an empty map.
        entries.insert(entry, QFileInfo(path).isDir() ? QByteArray("<folder>") : ReadAll(path));
    }
    return entries;
}

// A program folder with an older module installed, and the new module.
struct TModuleFixture
{
    // Declared first because the two paths below are built from it, and members are initialized in
    // declaration order.
    QTemporaryDir dir;
    QString program = dir.filePath("program");
    QString module = dir.filePath("stick/kalvar_mod");

    // The old program has kalvar, its version 1.38, lib/a.so and settings.json, which the module
    // does not carry. The new module has each file with its SHA-256 beside it: lib/a.so replaces
    // the old one and lib/b.so is added.
    bool make(const QByteArray& newProgram = "new program")
    {
        return Write(program + "/kalvar", "old program") && Write(program + "/kalvar.ver", "1.38\n")
            && Write(program + "/lib/a.so", "old a") && Write(program + "/settings.json", "{}")
            && WriteWithDigest(module + "/kalvar", newProgram) && WriteWithDigest(module + "/kalvar.ver", "1.39\n")
            && WriteWithDigest(module + "/lib/a.so", "new a") && WriteWithDigest(module + "/lib/b.so", "new b");
    }
};

// Owner rwx, group and others r-x: mode 755.
constexpr QFile::Permissions Executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
// QFileInfo also reports the running user's bits besides owner, group and other. ModeOf masks them
// out, so comparisons do not depend on who runs the test.
constexpr QFile::Permissions UserBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

QFile::Permissions ModeOf(const QString& path)
{
    return QFileInfo(path).permissions() & ~UserBits;
}

// Runs the install of the fixture's module in a child process that ends
// (exit code 3) at the first call of the step for the file (any file when
// empty), as a power cut would end it.
bool KillInstallAt(const QString& program, const QString& module, const QString& step, const QString& file)
{
    // The child runs the install and the parent only waits, so the test process itself is never
    // ended.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The hook exits at the chosen step. Every other call returns true, so the install goes
        // on.
        TModuleInstall::StepHook = [step, file](const QString& s, const QString& target) {
            if (s == step && (file.isEmpty() || target.endsWith("/" + file)))
                _exit(3);
            return true;
        };
        TModuleInstall install(module, program, "kalvar", "Program");
        install.Install();
        // Exit code 0 means the chosen step never came, which the parent reports as false.
        _exit(0);
    }
    int status = 0;
    // True only when the child ended with code 3, that is, really at the chosen step.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 3;
}

// Runs work in a child process that ends (exit code 3) at the kill-th call
// of the step function work is given, as a power cut would end it.
bool KillAtStep(int kill, const std::function<void(const std::function<void()>& step)>& work)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        int calls = 0;
        // Each call of step is counted, and the kill-th call ends the child.
        work([&calls, kill] {
            if (++calls == kill)
                _exit(3);
        });
        _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 3;
}

// Fails the named step of one file for the lifetime of the object.
struct TStepFault
{
    TStepFault(const QString& step, const QString& target)
    {
        // Returning false makes the named step fail for the file whose path ends in target. Every
        // other step passes.
        TModuleInstall::StepHook = [step, target](const QString& s, const QString& t) {
            return s != step || !t.endsWith("/" + target);
        };
    }
    // Clearing the hook keeps the failure from reaching later tests.
    ~TStepFault() { TModuleInstall::StepHook = nullptr; }
};

} // namespace

// Lets QList<TCraftedEntry> serve as a QTest data column.
Q_DECLARE_METATYPE(TCraftedEntry)

class TestUpdaterFiles : public QObject
{
    Q_OBJECT

private slots:
    void configReading()
    {
        QTemporaryDir dir;
        // A board with every key set. The copies below change only "Main" or "Port".
        const QJsonObject board {{"Name", "Main"}, {"Type", "Vantor"}, {"Main", true}, {"IdCPU", 1},
                                 {"Ip", "127.0.0.2"}, {"Port", 502}, {"MBAddr", 3}, {"Path", ""},
                                 {"File", "f"}, {"Folder", "d"}, {"Other", 1}};
        QJsonArray mains;
        // Six boards by "Main": true and 1 read as true; 0, "true" and 2.5 read as false; the
        // sixth board keeps true but gives "Port" as text.
        for (const QJsonValue& main : {QJsonValue(true), QJsonValue(1), QJsonValue(0), QJsonValue("true"),
                                       QJsonValue(2.5)}) {
            QJsonObject b = board;
            b["Main"] = main;
            mains.append(b);
        }
        QJsonObject stringPort = board;
        stringPort["Port"] = "502";
        mains.append(stringPort);
        // Twelve devices in all: "Dev", one whose "Boards" is an object, the number 7, "Many" with
        // twelve boards, and eight named by number.
        QJsonArray devices {QJsonObject {{"Name", "Dev"}, {"IdDev", 12}, {"Boards", mains}},
                            QJsonObject {{"Boards", QJsonObject {{"Name", "x"}}}, {"IdDev", 3}}, 7};
        QJsonArray many;
        for (int i = 0; i < 12; ++i)
            many.append(QJsonObject {{"Name", QString::number(i)}});
        devices.append(QJsonObject {{"Name", "Many"}, {"Boards", many}});
        for (int i = 0; i < 8; ++i)
            devices.append(QJsonObject {{"Name", QString::number(i)}});
        const QString path = dir.filePath("updater.json");
        QVERIFY(Write(path, QJsonDocument(QJsonObject {{"Devices", devices}}).toJson()));

        TAppConfigStruct config;
        QVERIFY(config.LoadFromFile(path));
        QCOMPARE(config.DeviceCount, 10); // 12 in the file: the rest has no room
        const TConfigDevice& dev = config.Devices[0];
        QCOMPARE(dev.Name, QStringLiteral("Dev"));
        QCOMPARE(dev.IdDev, 12);
        // All six boards are kept; a bad "Main" or "Port" drops no board.
        QCOMPARE(dev.BoardCount, 6);
        const QList<bool> expectedMain {true, true, false, false, false, true};
        for (int b = 0; b < 6; ++b)
            QCOMPARE(dev.Boards[b].Main, expectedMain[b]);
        const TConfigBoard& first = dev.Boards[0];
        QCOMPARE(first.Type, QStringLiteral("Vantor"));
        QCOMPARE(first.IdCPU, 1);
        QCOMPARE(first.Ip, QStringLiteral("127.0.0.2"));
        QCOMPARE(first.Port, 502);
        QCOMPARE(first.MBAddr, 3);
        QCOMPARE(first.File, QStringLiteral("f"));
        QCOMPARE(first.Folder, QStringLiteral("d"));
        QCOMPARE(dev.Boards[5].Port, 0); // a port given as text
        QCOMPARE(config.Devices[1].BoardCount, 0); // "Boards" an object
        QCOMPARE(config.Devices[1].IdDev, 3);
        QCOMPARE(config.Devices[2].Name, QString()); // a number counts as an empty device
        // Boards are limited to ten per device, as devices are to ten, so the board named "9" is
        // the last one kept.
        QCOMPARE(config.Devices[3].BoardCount, 10);
        QCOMPARE(config.Devices[3].Boards[9].Name, QStringLiteral("9"));

        // This object is reused below. Each failed load leaves no devices, and text that is not
        // JSON also sets FileDamaged.
        TAppConfigStruct missing;
        QVERIFY(!missing.LoadFromFile(dir.filePath("none.json")));
        QCOMPARE(missing.DeviceCount, 0);
        QVERIFY(Write(path, "not json"));
        QVERIFY(!missing.LoadFromFile(path));
        QVERIFY(missing.FileDamaged);
        QCOMPARE(missing.DeviceCount, 0);
    }

    void commandRunner()
    {
        // The fakes record each call of "sudo" instead of running it.
        TFakeCommands fakes;
        QVERIFY(fakes.isValid());
        // The one-string form is split as a shell would split it: the quotes make "/a
        // folder/kalvar" one argument and are then removed.
        QVERIFY(Util::BashCommand("sudo chmod 755 \"/a folder/kalvar\""));
        // The list form passes each argument as it is, spaces and quotes included.
        QVERIFY(Util::BashCommand("sudo", {"chmod", "755", "/b folder/it's \"x\""}));
        const QList<QStringList> calls = fakes.calls("sudo");
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0], QStringList({"sudo", "chmod", "755", "/a folder/kalvar"}));
        QCOMPARE(calls[1], QStringList({"sudo", "chmod", "755", "/b folder/it's \"x\""}));

        // "warn" writes to standard error and exits 0, while "quiet" exits 1 without output; both
        // count as failures.
        fakes.setFailure("sudo", "warn", "warning: something", 0);
        fakes.setFailure("sudo", "quiet", QString(), 1);
        QVERIFY(!Util::BashCommand("sudo warn"));  // writes to standard error
        QVERIFY(!Util::BashCommand("sudo quiet")); // fails without a word
        // An unknown command fails, and so does an empty one.
        QVERIFY(!Util::BashCommand("no-such-command-here"));
        QVERIFY(!Util::BashCommand(""));
    }

    void moduleVersionFile()
    {
        QTemporaryDir dir;
        QVERIFY(Write(dir.filePath("kalvar.ver"), "1.38\n"));
        // Returns the file as read, line end included.
        QCOMPARE(Util::GetVersion(dir.path(), "kalvar"), QStringLiteral("1.38\n"));
        // A missing file: the program's own styled box, in Russian.
        TPlainBoxCloser plain;
        TMessageBoxWatcher boxes;
        // The folder's trailing slash still gives a single separator in the path the box shows.
        QCOMPARE(Util::GetVersion(dir.path() + "/", "other"), QStringLiteral("???"));
        QCOMPARE(boxes.titledTexts(), QStringList({"Внимание! | Не могу прочитать файл " + dir.filePath("other.ver")}));
        QCOMPARE(boxes.seen.first().icon, QMessageBox::Critical);
        // The plain-box closer saw nothing, so the styled box was the only one shown.
        QCOMPARE(plain.texts, QStringList());
    }

    void folderCopy()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("program");
        QVERIFY(Write(program + "/kalvar", "new"));
        QVERIFY(Write(program + "/lib/a.so", "a"));
        QVERIFY(Write(program + "/base/db.json", "db"));
        QVERIFY(Write(program + "/firmware/fw.bin", "fw"));
        // An earlier backup and a hidden file, to see what the copy into update.old keeps and what
        // it skips.
        QVERIFY(Write(program + "/update.old/kalvar", "older"));
        QVERIFY(Write(program + "/.hidden", "h"));
        QVERIFY(Write(program + "/lib/keep/old.txt", "old"));

        // Into its own sub-folder: the three special folders stay empty.
        QVERIFY(Util::CopyPath(program, program + "/update.old"));
        // base, firmware and update.old appear as empty folders. .hidden, db.json and fw.bin are
        // not copied, while lib/keep/old.txt is.
        QCOMPARE(TreeOf(program + "/update.old"),
                 QStringList({"base", "firmware", "kalvar", "lib", "lib/a.so", "lib/keep", "lib/keep/old.txt",
                              "update.old"}));
        QCOMPARE(ReadAll(program + "/update.old/kalvar"), QByteArray("new")); // replaced

        // A source that is itself a special folder copies nothing.
        const QString elsewhere = dir.filePath("elsewhere");
        // Returns true yet creates nothing.
        QVERIFY(Util::CopyPath(program + "/firmware", elsewhere));
        QVERIFY(!QFileInfo::exists(elsewhere));
        // Files only, into a folder that does not exist: the folder is made.
        QVERIFY(Util::CopyPath(program + "/lib/keep", elsewhere + "/deep"));
        QCOMPARE(TreeOf(elsewhere), QStringList({"deep", "deep/old.txt"}));
        // A missing source fails.
        QVERIFY(!Util::CopyPath(dir.filePath("missing"), program));
        // A destination that cannot be made fails.
        QVERIFY(!Util::CopyPath(program + "/lib/keep", program + "/kalvar/sub"));
        // The file standing in the way is left as it was.
        QCOMPARE(ReadAll(program + "/kalvar"), QByteArray("new"));
    }

    // The backup killed at each of its steps: "update.old" is the whole
    // earlier copy or the whole new one, and the next start leaves no hidden
    // part of it behind.
    void backupKilledAtEveryStep_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("over an earlier copy") << true;
        QTest::newRow("the first copy") << false;
    }
    void backupKilledAtEveryStep()
    {
        QFETCH(bool, earlier);
        // The program to back up has files at two depths and base. In the first row it also has an
        // earlier update.old holding a file the new copy lacks.
        const auto make = [earlier](const QString& program) {
            return Write(program + "/kalvar", "new") && Write(program + "/kalvar.ver", "1.39\n")
                && Write(program + "/lib/a.so", "a") && Write(program + "/lib/deep/b.so", "b")
                && Write(program + "/base/db.json", "db")
                && (!earlier
                    || (Write(program + "/update.old/kalvar", "old") && Write(program + "/update.old/x", "x")));
        };
        QTemporaryDir reference;
        QVERIFY(make(reference.path()));
        // Empty when there is no earlier copy, since Snapshot of a missing folder is empty.
        const QMap<QString, QByteArray> old = Snapshot(reference.filePath("update.old"));
        int steps = 0;
        // A first run without kills counts the steps ReplaceWithCopy reports, which gives the
        // range of kill points to try.
        Util::StepHook = [&steps](const QString&, const QString&) { ++steps; };
        QVERIFY(Util::ReplaceWithCopy(reference.path(), reference.filePath("update.old")));
        Util::StepHook = nullptr;
        const QMap<QString, QByteArray> whole = Snapshot(reference.filePath("update.old"));
        QCOMPARE(whole.value("kalvar"), QByteArray("new"));
        QCOMPARE(whole.value("lib/deep/b.so"), QByteArray("b"));
        QVERIFY(steps >= 4); // one for each file at least

        // Each kill point gets a fresh folder built the same way.
        for (int kill = 1; kill <= steps; ++kill) {
            QTemporaryDir dir;
            const QString program = dir.path();
            QVERIFY(make(program));
            QVERIFY(KillAtStep(kill, [&program](const std::function<void()>& step) {
                // Set only in the child, so the parent's hook stays cleared.
                Util::StepHook = [step](const QString&, const QString&) { step(); };
                Util::ReplaceWithCopy(program, program + "/update.old");
            }));
            const auto check = [&] {
                const QMap<QString, QByteArray> backup = Snapshot(program + "/update.old");
                // After any kill, the backup must be exactly the earlier copy (or none) or the
                // complete new one.
                QVERIFY2(backup == whole || backup == old, qPrintable(QString::number(kill)));
            };
            check();
            // A failed QVERIFY inside the lambda only leaves the lambda, so the test has to stop
            // itself here.
            if (QTest::currentTestFailed())
                return;
            Util::RemoveCopyLeftovers(program + "/update.old"); // the next start
            check();
            if (QTest::currentTestFailed())
                return;
            // The lists with and without hidden entries match only when no hidden leftover remains
            // at the top of the program folder.
            QCOMPARE(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
        }
    }

    // A full disk in the middle of the backup: the earlier copy stays whole
    // (or none is made), and nothing of the new one is left.
    void backupOnAFullDisk_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("over an earlier copy") << true;
        QTest::newRow("the first copy") << false;
    }
    void backupOnAFullDisk()
    {
        QFETCH(bool, earlier);
        QTemporaryDir dir;
        const QString program = dir.path();
        // Files of 48, 48 and 96 KiB under a 64 KiB limit, so the largest cannot be written and
        // the copy fails partway.
        QVERIFY(Write(program + "/kalvar", TestImage(48 * 1024)));
        QVERIFY(Write(program + "/lib/a.so", TestImage(48 * 1024, 2)));
        QVERIFY(Write(program + "/lib/b.so", TestImage(96 * 1024, 3)));
        if (earlier)
            QVERIFY(Write(program + "/update.old/kalvar", "old"));
        const QMap<QString, QByteArray> before = Snapshot(program);
        // After the refusal the whole program folder, earlier backup included, must be exactly as
        // before.
        QCOMPARE(filesize::SaveWithLimit(64 * 1024,
                                         [&program] { return Util::ReplaceWithCopy(program, program + "/update.old"); }),
                 filesize::Refused);
        QCOMPARE(Snapshot(program), before);
    }

    // Folders of unpacked archives: one whose updater was killed goes at the
    // next start, one that a running updater holds stays; nothing else in
    // the temporary folder is taken, nor reached through a link.
    void unpackFoldersOfKilledRuns()
    {
        QTemporaryDir dir;
        const QString temp = dir.filePath("tmp");
        QVERIFY(QDir().mkpath(temp));
        QVERIFY(Write(dir.filePath("elsewhere/keep"), "keep"));
        // A link named like an unpack folder leads out of temp. Clearing leftovers must not reach
        // elsewhere through it.
        QVERIFY(QFile::link(dir.filePath("elsewhere"), temp + "/firmware-Linked"));
        // These names are close to an unpack folder's: a shorter or longer suffix, files instead
        // of folders, another case and another separator. None of them may be taken.
        QVERIFY(Write(temp + "/firmware-abc/x", "short"));
        QVERIFY(Write(temp + "/firmware-AbCdEfG/x", "long"));
        QVERIFY(Write(temp + "/firmware-AbCdEf.zip", "a file"));
        QVERIFY(Write(temp + "/firmware-ABCDEF", "a file of that name"));
        QVERIFY(Write(temp + "/Firmware-AbCdEf/x", "other case"));
        QVERIFY(Write(temp + "/firmware_AbCdEf/x", "other name"));
        // Listed before any updater runs, to compare with what is left at the end.
        const QStringList others = QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // From here on, TUnpackFolder makes its folders under temp.
        TTempFolderOverride tmpdir(temp);

        // An updater in a child process that unpacks into its folder and
        // waits; its folder's name comes through the pipe.
        struct TRun
        {
            pid_t pid = -1;
            QString folder;
        };
        const auto start = [] {
            TRun run;
            int fds[2];
            // If the pipe fails, the run keeps pid -1 and the check below fails the test.
            if (::pipe(fds) != 0)
                return run;
            run.pid = fork();
            if (run.pid == 0) {
                ::close(fds[0]);
                // The child's own unpack folder, holding a module file. Its path goes up the pipe
                // as one line.
                TUnpackFolder folder;
                const QByteArray path = QFile::encodeName(folder.path()) + '\n';
                if (!folder.isValid() || !Write(folder.path() + "/kalvar_mod/kalvar", "program")
                    || ::write(fds[1], path.constData(), size_t(path.size())) != path.size())
                    _exit(1);
                ::alarm(120); // ends by itself should the test not kill it
                // The child waits here with its folder in place until SIGKILL or the alarm ends
                // it.
                for (;;)
                    ::pause();
            }
            ::close(fds[1]);
            QByteArray path;
            char c = 0;
            // Reads byte by byte up to the line end. If the child exits first, the read sees end
            // of file and the path stays empty.
            while (::read(fds[0], &c, 1) == 1 && c != '\n')
                path += c;
            ::close(fds[0]);
            run.folder = QFile::decodeName(path);
            return run;
        };
        const auto kill = [](const TRun& run) {
            int status = 0;
            // Sends SIGKILL, then reaps the child so its end is certain before the clean-up runs.
            return run.pid > 0 && ::kill(run.pid, SIGKILL) == 0 && waitpid(run.pid, &status, 0) == run.pid;
        };
        const TRun killed = start();
        const TRun running = start();
        // If either fork failed, the other child is ended before the test fails.
        if (killed.pid <= 0 || running.pid <= 0) {
            kill(killed);
            kill(running);
            QFAIL("no child process");
        }
        QVERIFY(QFileInfo(killed.folder).fileName().startsWith("firmware-"));
        QVERIFY(QFileInfo::exists(killed.folder + "/kalvar_mod/kalvar"));
        QVERIFY(QFileInfo::exists(running.folder + "/kalvar_mod/kalvar"));
        // Only the first child is killed before the clean-up, so its folder belongs to an updater
        // that no longer runs.
        const bool killedEnded = kill(killed);
        TUnpackFolder::RemoveLeftovers();
        // Read before the second kill: the live child's folder must still be there.
        const bool runningKept = QFileInfo::exists(running.folder + "/kalvar_mod/kalvar");
        const bool runningEnded = kill(running);
        QVERIFY(killedEnded && runningEnded);
        QVERIFY(!QFileInfo::exists(killed.folder));
        QVERIFY(runningKept);

        // This process's own folder is held as well; after the kill the
        // other one goes.
        TUnpackFolder own;
        QVERIFY(own.isValid());
        QVERIFY(Write(own.path() + "/x", "x"));
        // Both children are dead now, so the second folder goes while this process's own stays.
        TUnpackFolder::RemoveLeftovers();
        QVERIFY(!QFileInfo::exists(running.folder));
        QVERIFY(QFileInfo::exists(own.path() + "/x"));
        QStringList left = QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Apart from the own folder, temp holds exactly the names listed at the start.
        left.removeOne(QFileInfo(own.path()).fileName());
        QCOMPARE(left, others);
        // The link was not followed.
        QCOMPARE(ReadAll(dir.filePath("elsewhere/keep")), QByteArray("keep"));
    }

    void firmwareNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::newRow("plain") << "fw_12_1_0_v1.38.bin" << "1.38";
        QTest::newRow("rpd") << "fw_12_1_2_v2.10.rpd" << "2.10";
        // The character after the last underscore is dropped even when it is not "v", so "1.38"
        // comes out as ".38".
        QTest::newRow("no v") << "fw_12_1_0_1.38.bin" << ".38";
        // Too few parts, another extension or an empty version each read as BAD.
        QTest::newRow("four parts") << "fw_12_1_v1.38.bin" << "BAD";
        QTest::newRow("other extension") << "fw_12_1_0_v1.38.hex" << "BAD";
        QTest::newRow("extension only") << "fw_12_1_0_.bin" << "BAD";
    }
    void firmwareNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QCOMPARE(Firmware::VersionFromName(name), version);
    }

    // An "IdCPU" that the finish command cannot carry leaves the board
    // without a CPU index: it is shown but never written.
    void configCpuIndex_data()
    {
        QTest::addColumn<int>("idCpu");
        QTest::addColumn<int>("expected");
        QTest::newRow("negative") << -1 << int(TConfigBoard::NoCpuIndex);
        QTest::newRow("zero") << 0 << 0;
        // 0xFFFF - 0xA003 = 0x5FFC = 24572 is the largest index whose finish code 0xA003 + index
        // fits in 16 bits. One more, or any negative value, becomes NoCpuIndex.
        QTest::newRow("largest") << 0xFFFF - 0xA003 << 0xFFFF - 0xA003;
        QTest::newRow("one above") << 0xFFFF - 0xA003 + 1 << int(TConfigBoard::NoCpuIndex);
        QTest::newRow("int max") << std::numeric_limits<int>::max() << int(TConfigBoard::NoCpuIndex);
    }
    void configCpuIndex()
    {
        QFETCH(int, idCpu);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("updater.json");
        QVERIFY(WriteUpdaterConfig(dir.path(), {DeviceJson("D", 12, {BoardJson("B", "Vantor", true, idCpu, 502)})}));
        TAppConfigStruct config;
        QVERIFY(config.LoadFromFile(path));
        QCOMPARE(config.Devices[0].BoardCount, 1);
        QCOMPARE(config.Devices[0].Boards[0].IdCPU, expected);
        // The board itself is kept; only its index is dropped.
        QCOMPARE(config.Devices[0].Boards[0].Name, QStringLiteral("B"));
    }

    // A module's "File" is chmod-ed inside the program folder: only a plain
    // file name is kept.
    void configModuleFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        // Only a bare file name survives. A separator of either kind, "..", or a control character
        // empties it.
        QTest::newRow("plain") << "kalvar" << "kalvar";
        QTest::newRow("climbs out") << "../../etc/shadow" << "";
        QTest::newRow("sub-folder") << "bin/kalvar" << "";
        QTest::newRow("backslash") << "..\\kalvar" << "";
        QTest::newRow("parent") << ".." << "";
        QTest::newRow("control character") << QString("kalvar\nx") << "";
    }
    void configModuleFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(WriteUpdaterConfig(dir.path(), {DeviceJson("D", 12, {BoardJson("B", "Vantor", true, 0, 502),
                                                                     ModuleJson("M", file, "kalvar_mod")})}));
        TAppConfigStruct config;
        QVERIFY(config.LoadFromFile(dir.filePath("updater.json")));
        QCOMPARE(config.Devices[0].BoardCount, 2);
        // The folder is kept while the file name is emptied.
        QCOMPARE(config.Devices[0].Boards[1].File, expected);
        QCOMPARE(config.Devices[0].Boards[1].Folder, QStringLiteral("kalvar_mod"));
    }

    void masks()
    {
        // The extension follows the CPU: .bin for CPU 0 and .rpd for CPU 2 in these two masks.
        QCOMPARE(Firmware::FirmwareMask(12, 1, 0), QStringLiteral("fw_12_1_0_v*.bin"));
        QCOMPARE(Firmware::FirmwareMask(12, 1, 2), QStringLiteral("fw_12_1_2_v*.rpd"));
    }

    // One rule for a chosen file and an archive entry: a board takes only
    // its own image name, a module only its own file.
    void fileFitsRow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("module");
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("fits");
        const QString root = "/tmp/x";
        // A board row is device 12, address 1, CPU 0, so only names starting fw_12_1_0_v fit. An
        // empty root stands for a file chosen outside any archive.
        QTest::newRow("own image") << "/m/fw_12_1_0_v1.39.bin" << false << "" << true;
        // CPU 0 takes an .rpd name too, though its mask asks for .bin.
        QTest::newRow("other extension") << "/m/fw_12_1_0_v1.39.rpd" << false << "" << true;
        QTest::newRow("in an archive") << root + "/images/fw_12_1_0_v1.39.bin" << false << root << true;
        QTest::newRow("another board") << "/m/fw_12_2_0_v2.05.bin" << false << "" << false;
        QTest::newRow("another CPU") << "/m/fw_12_1_1_v1.39.rpd" << false << "" << false;
        QTest::newRow("another device") << "/m/fw_2_1_0_v1.39.bin" << false << "" << false;
        QTest::newRow("prefix inside a name") << "/m/old_fw_12_1_0_v1.39.bin" << false << "" << false;
        // Only the file name counts: a folder named like the image does not make its contents fit.
        QTest::newRow("only the folder fits") << root + "/fw_12_1_0_v1/fw_12_2_0_v2.bin" << false << root << false;
        // Outside an archive a module's file fits in any folder. Inside one it must sit at
        // root/Folder/File exactly.
        QTest::newRow("module file") << "/stick/any/kalvar" << true << "" << true;
        QTest::newRow("module in its folder") << root + "/kalvar_mod/kalvar" << true << root << true;
        QTest::newRow("module version file") << root + "/kalvar_mod/kalvar.ver" << true << root << false;
        QTest::newRow("longer name") << root + "/kalvar_mod/kalvar_helper" << true << root << false;
        QTest::newRow("other file of the folder") << root + "/kalvar_mod/LICENSE" << true << root << false;
        QTest::newRow("module elsewhere in the archive") << root + "/old_mod/kalvar" << true << root << false;
        QTest::newRow("module deeper in its folder") << root + "/kalvar_mod/bin/kalvar" << true << root << false;
    }
    void fileFitsRow()
    {
        QFETCH(QString, path);
        QFETCH(bool, module);
        QFETCH(QString, root);
        QFETCH(bool, fits);
        TConfigBoard board;
        board.MBAddr = 1;
        board.IdCPU = 0;
        // A module row sets Path, File and Folder, while a board row leaves them empty.
        if (module) {
            board.Path = "./";
            board.File = "kalvar";
            board.Folder = "kalvar_mod";
        }
        QCOMPARE(Firmware::FileFitsRow(path, 12, board, root), fits);
    }

    void replies()
    {
        // The type is the word between "DEVICETYPE " and ";". An empty word, or a reply without
        // the keyword, gives an empty string.
        QCOMPARE(Firmware::ReplyDeviceType("DEVICETYPE Vantor;"), QStringLiteral("Vantor"));
        QCOMPARE(Firmware::ReplyDeviceType("DEVICETYPE;"), QString());
        QCOMPARE(Firmware::ReplyDeviceType("Vantor"), QString());

        QString serial = "old";
        QVERIFY(Firmware::ReplySerial("SERIAL 1234;", serial));
        QCOMPARE(serial, QStringLiteral("1234"));
        // A blank reply fails and keeps the earlier serial.
        QVERIFY(!Firmware::ReplySerial("   ", serial));
        QCOMPARE(serial, QStringLiteral("1234"));

        using R = Firmware::VersionReading;
        QString version;
        // The index picks one of the listed versions: 0 the first, 1 the second.
        QCOMPARE(Firmware::ReplyVersion("VER 1.38 2.10;", 0, version), R::Read);
        QCOMPARE(version, QStringLiteral("1.38"));
        QCOMPARE(Firmware::ReplyVersion("VER 1.38 2.10;", 1, version), R::Read);
        QCOMPARE(version, QStringLiteral("2.10"));
        version = "kept";
        // An index outside the list, whether too large, negative or huge, gives NotListed and
        // leaves the version unchanged.
        QCOMPARE(Firmware::ReplyVersion("VER 1.38 2.10;", 5, version), R::NotListed);
        QCOMPARE(Firmware::ReplyVersion("VER 1.38 2.10;", -1, version), R::NotListed);
        QCOMPARE(Firmware::ReplyVersion("VER 1.38 2.10;", std::numeric_limits<int>::max(), version), R::NotListed);
        QCOMPARE(version, QStringLiteral("kept"));
        QCOMPARE(Firmware::ReplyVersion("VER 3.0;", 7, version), R::Read); // one version serves every CPU
        QCOMPARE(version, QStringLiteral("3.0"));
        // A reply with no version at all is Failed, not NotListed.
        QCOMPARE(Firmware::ReplyVersion("VER;", 0, version), R::Failed);
    }

    void digests_data()
    {
        const QByteArray data = "firmware image";
        // The digest file must hold exactly these 32 raw bytes.
        const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        QTest::addColumn<QByteArray>("digestFile");
        QTest::addColumn<int>("result");
        QTest::newRow("raw digest") << digest << int(Firmware::DigestResult::Match);
        // Hex text, an added line end, an empty file, 31 bytes and another file's digest are all
        // mismatches.
        QTest::newRow("hex text") << digest.toHex() << int(Firmware::DigestResult::Mismatch);
        QTest::newRow("line end") << digest + "\n" << int(Firmware::DigestResult::Mismatch);
        QTest::newRow("empty") << QByteArray() << int(Firmware::DigestResult::Mismatch);
        QTest::newRow("short") << digest.left(31) << int(Firmware::DigestResult::Mismatch);
        QTest::newRow("other file's") << QCryptographicHash::hash("x", QCryptographicHash::Sha256)
                                      << int(Firmware::DigestResult::Mismatch);
    }
    void digests()
    {
        QFETCH(QByteArray, digestFile);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString path = dir.filePath("fw_1_1_0_v1.0.bin");
        QVERIFY(Write(path, "firmware image"));
        QVERIFY(Write(path + ".sha256", digestFile));
        QCOMPARE(int(Firmware::CheckDigest(path)), result);
        // CheckDigestOfData checks the given bytes against the digest beside path, so changed
        // bytes mismatch even though the file on disk matches.
        QCOMPARE(int(Firmware::CheckDigestOfData("firmware image", path)), result);
        QCOMPARE(int(Firmware::CheckDigestOfData("changed image", path)), int(Firmware::DigestResult::Mismatch));
    }

    void digestOfMissingFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.bin");
        // With neither the file nor its digest present, the missing digest is what gets reported.
        QCOMPARE(Firmware::CheckDigest(path), Firmware::DigestResult::DigestMissing);
        // An unreadable file with an empty digest file is still refused.
        QVERIFY(Write(path + ".sha256", QByteArray()));
        // When a digest file is present, a missing image is FileUnreadable rather than a mismatch.
        QCOMPARE(Firmware::CheckDigest(path), Firmware::DigestResult::FileUnreadable);
        QVERIFY(Write(path, "x"));
        QVERIFY(QFile::remove(path + ".sha256"));
        // An image without its digest file is DigestMissing.
        QCOMPARE(Firmware::CheckDigest(path), Firmware::DigestResult::DigestMissing);
    }

    void archiveExtraction()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("update.zip");
        const QByteArray image = TestImage(300000);
        // Entries in subfolders, one of 300000 bytes, check that folders are made and large data
        // comes out whole.
        QVERIFY(WriteZip(zip, {{"boards/fw_12_1_0_v1.39.bin", image}, {"mod/kalvar", "program"},
                               {"mod/sub/kalvar.ver", "1.39"}}));
        const QString target = dir.filePath("out");
        QVERIFY(QDir().mkpath(target));
        QStringList files;
        QVERIFY(Firmware::ExtractArchive(zip, target, &files, nullptr));
        // The list holds each entry's path inside the archive, in archive order.
        QCOMPARE(files, QStringList({"boards/fw_12_1_0_v1.39.bin", "mod/kalvar", "mod/sub/kalvar.ver"}));
        QCOMPARE(ReadAll(target + "/mod/sub/kalvar.ver"), QByteArray("1.39"));
        QVERIFY(ReadAll(target + "/boards/fw_12_1_0_v1.39.bin") == image);

        // Starts like a zip but is not one.
        QVERIFY(Write(dir.filePath("broken.zip"), "PK not really"));
        QVERIFY(!Firmware::ExtractArchive(dir.filePath("broken.zip"), target, &files, nullptr));
        QVERIFY(!Firmware::ExtractArchive(dir.filePath("missing.zip"), target, &files, nullptr));
    }

    // An unpacked file onto a disk that takes only half of it (in a child
    // process): the unpacking fails and the file already there stays byte
    // for byte, small or large.
    void extractionOntoFullDisk_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small file") << 2000;
        QTest::newRow("large file") << 300000;
    }
    void extractionOntoFullDisk()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString zip = dir.filePath("update.zip");
        QVERIFY(WriteZip(zip, {{"mod/kalvar", TestImage(size)}}));
        const QString target = dir.filePath("out");
        // The file already in place has the same size and is filled with 'o', so any partial
        // overwrite would show.
        const QByteArray before(size, 'o');
        QVERIFY(Write(target + "/mod/kalvar", before));

        const auto extract = [&zip, &target] { return Firmware::ExtractArchive(zip, target, nullptr, nullptr); };
        // Only half the entry's size may be written, so the unpacking must fail rather than leave
        // a cut file.
        QCOMPARE(filesize::SaveWithLimit(size / 2, extract), filesize::Refused);
        QVERIFY(ReadAll(target + "/mod/kalvar") == before);
        // No temporary file is left beside the kept one.
        QCOMPARE(TreeOf(target), QStringList({"mod", "mod/kalvar"}));

        // Without the limit, the same archive replaces the file.
        QVERIFY(extract());
        QVERIFY(ReadAll(target + "/mod/kalvar") == TestImage(size));
    }

    // Archives made to write outside their folder write nothing at all.
    void hostileArchives_data()
    {
        QTest::addColumn<QList<TZipEntry>>("entries");
        const TZipEntry good {"good.txt", "fine", false};
        // Each row puts a harmless entry first, so the whole archive must be refused and not just
        // the bad entry.
        QTest::newRow("parent folder") << QList<TZipEntry> {good, {"../escaped.txt", "bad", false}};
        QTest::newRow("parent inside path") << QList<TZipEntry> {good, {"a/../../escaped.txt", "bad", false}};
        QTest::newRow("absolute name") << QList<TZipEntry> {good, {"/tmp/kalvar-escaped.txt", "bad", false}};
        // A link to the parent folder, then an entry written through it.
        QTest::newRow("link then file through it")
            << QList<TZipEntry> {good, {"lnk", "..", true}, {"lnk/escaped.txt", "bad", false}};
        // A link entry pointing at a system file, placed before the good entry.
        QTest::newRow("link to a file") << QList<TZipEntry> {{"passwd", "/etc/passwd", true}, good};
    }
    void hostileArchives()
    {
        QFETCH(QList<TZipEntry>, entries);
        QTemporaryDir dir;
        const QString zip = dir.filePath("evil.zip");
        QVERIFY(WriteRawZip(zip, entries));
        const QString target = dir.filePath("deep/out");
        QVERIFY(QDir().mkpath(target));
        QString error;
        QVERIFY(!Firmware::ExtractArchive(zip, target, nullptr, &error));
        QVERIFY(!error.isEmpty());
        // Nothing was unpacked, not even good.txt.
        QCOMPARE(TreeOf(target), QStringList());
        // Nothing reached the folders above the target either.
        QCOMPARE(TreeOf(dir.path()), QStringList({"deep", "deep/out", "evil.zip"}));
        QVERIFY(!QFileInfo::exists("/tmp/kalvar-escaped.txt"));
    }

    // Archives no zip tool makes: a name the kernel would cut at a NUL, a
    // control character, sizes beyond any firmware or module file, damaged
    // data. The whole archive is refused and nothing is written.
    void craftedArchives_data()
    {
        QTest::addColumn<QList<TCraftedEntry>>("entries");
        const TCraftedEntry good {"good.txt", "fine"};
        // 19 name bytes, a NUL and ".txt" make 24. The explicit length keeps the bytes after the
        // NUL.
        QTest::newRow("NUL in a name")
            << QList<TCraftedEntry> {good, {QByteArray("fw_12_1_0_v1.38.bin\0.txt", 24), "image"}};
        QTest::newRow("NUL after ..") << QList<TCraftedEntry> {good, {QByteArray("a/..\0/..\0/escaped.txt", 22), "x"}};
        QTest::newRow("control character") << QList<TCraftedEntry> {good, {"fw\r.bin", "x"}};
        TCraftedEntry huge {"fw_12_1_0_v1.38.bin", TestImage(1000)};
        // The directory claims one byte over the entry limit, while the data is only 1000 bytes.
        huge.ClaimedSize = Firmware::MaxArchiveEntrySize + 1;
        QTest::newRow("entry over the size limit") << QList<TCraftedEntry> {good, huge};
        TCraftedEntry crc {"fw_12_1_0_v1.38.bin", TestImage(200000)};
        crc.BadCrc = true;
        // The damaged entry comes first, so the good entry after it must not be written.
        QTest::newRow("bad CRC") << QList<TCraftedEntry> {crc, good};
    }
    void craftedArchives()
    {
        QFETCH(QList<TCraftedEntry>, entries);
        QTemporaryDir dir;
        const QString zip = dir.filePath("evil.zip");
        QVERIFY(Write(zip, CraftedZip(entries)));
        const QString target = dir.filePath("deep/out");
        QVERIFY(QDir().mkpath(target));
        QString error;
        // A stale value that a failed extraction must clear.
        QStringList files {"stale"};
        QVERIFY(!Firmware::ExtractArchive(zip, target, &files, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(files, QStringList());
        QCOMPARE(TreeOf(dir.path()), QStringList({"deep", "deep/out", "evil.zip"}));
    }

    // An archive whose entries unpack to more than the target's free space
    // is refused before anything is written (each entry within the limit,
    // all listed against one small piece of data).
    void archiveLargerThanFreeSpace()
    {
        QTemporaryDir dir;
        const QStorageInfo storage(dir.path());
        QVERIFY(storage.isValid());
        // One copy more than the free space holds: with space S and limit M, copies = S/M + 1, so
        // copies × M > S. For S = 10.5 M, copies is 11 and they claim 11 M.
        const qint64 copies = storage.bytesAvailable() / Firmware::MaxArchiveEntrySize + 1;
        // A zip directory without Zip64 counts its entries in 16 bits, so more than 0xFFFF copies
        // cannot be listed.
        if (copies > 0xFFFF)
            QSKIP("more free space than one archive can claim");
        TCraftedEntry entry {"fw_12_1_0_v1.38.bin", "image"};
        entry.ClaimedSize = Firmware::MaxArchiveEntrySize;
        // The one entry is listed copies times, each listing pointing at the same five bytes of
        // data.
        entry.Listed = int(copies);
        const QString zip = dir.filePath("big.zip");
        QVERIFY(Write(zip, CraftedZip({{"good.txt", "fine"}, entry})));
        const QString target = dir.filePath("out");
        QVERIFY(QDir().mkpath(target));
        QString error;
        QVERIFY(!Firmware::ExtractArchive(zip, target, nullptr, &error));
        // The error speaks of the missing room.
        QVERIFY(error.contains("room"));
        QCOMPARE(TreeOf(target), QStringList());
    }

    // The sizes the directory claims, summed, are bounded before anything is
    // written, whether few large entries or many small ones claim them (the
    // data does not unpack to the claims: an archive within the bound then
    // fails at its reading).
    void archiveUnpackedSizeBound_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<qint64>("claimed");
        QTest::addColumn<bool>("overBound");
        // Worked with a bound of 100: four entries of 96 / 4 + 1 = 25 plus good.txt's 4 bytes
        // claim 104, over the bound, while 24 each claim exactly 100. With a bound of 1990, 200
        // entries of 10 claim 2000.
        const qint64 bound = Firmware::MaxArchiveUnpackedSize;
        const qint64 good = 4; // "fine"
        QTest::newRow("four large entries, just over") << 4 << (bound - good) / 4 + 1 << true;
        QTest::newRow("four large entries, up to the bound") << 4 << (bound - good) / 4 << false;
        QTest::newRow("200 small entries") << 200 << bound / 199 << true;
    }
    void archiveUnpackedSizeBound()
    {
        QFETCH(int, listed);
        QFETCH(qint64, claimed);
        QFETCH(bool, overBound);
        // Each claim stays within the per-entry limit, so only the sum can trip the check.
        QVERIFY(claimed <= Firmware::MaxArchiveEntrySize);
        QTemporaryDir dir;
        // Needs more free space than the bound, or the room check would refuse first with another
        // error.
        if (QStorageInfo(dir.path()).bytesAvailable() <= Firmware::MaxArchiveUnpackedSize + 4)
            QSKIP("less free space than the bound: the room check refuses first");
        TCraftedEntry entry {"mod/fw_12_1_0_v1.38.bin", "image"};
        entry.ClaimedSize = claimed;
        entry.Listed = listed;
        const QString zip = dir.filePath("big.zip");
        QVERIFY(Write(zip, CraftedZip({{"mod/good.txt", "fine"}, entry})));
        const QString target = dir.filePath("out");
        QVERIFY(QDir().mkpath(target));
        QString error;
        QVERIFY(!Firmware::ExtractArchive(zip, target, nullptr, &error));
        // Only the rows over the bound fail with "larger than". The row within it fails later,
        // while reading.
        QCOMPARE(error.contains("larger than"), overBound);
        // Over the bound nothing is written. Within it, good.txt comes first and is unpacked
        // before the missing data fails the rest.
        if (overBound)
            QCOMPARE(TreeOf(target), QStringList());
        else
            QVERIFY(TreeOf(target).contains("mod/good.txt"));
    }

    void moduleInstall()
    {
        TModuleFixture f;
        QVERIFY(f.make());
        // Stage, Swap and Keep, called in this order, make a finished install.
        TModuleInstall install(f.module, f.program);
        QVERIFY(install.Stage());
        QVERIFY(install.Swap());
        install.Keep();
        // Expected: the module's files and digests, the kept settings.json and lib, and no hidden
        // file such as a journal or a staged copy, since Snapshot lists hidden entries too.
        QMap<QString, QByteArray> expected;
        for (const QString name : {"kalvar", "kalvar.ver", "lib/a.so", "lib/b.so"}) {
            expected.insert(name, ReadAll(f.module + "/" + name));
            expected.insert(name + QString(".sha256"), ReadAll(f.module + "/" + name + ".sha256"));
        }
        expected.insert("lib", "<folder>");
        expected.insert("settings.json", "{}");
        QCOMPARE(Snapshot(f.program), expected);
    }

    // A new file takes the mode of the file it replaces, or the module's when
    // there is none; the program is made executable whatever it replaces.
    void moduleInstallModes()
    {
        TModuleFixture f;
        QVERIFY(f.make());
        // plain is mode 644 and own is 600.
        const QFile::Permissions plain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
        // The program replaces a plain file. lib/a.so replaces an executable file with a plain
        // module copy. lib/b.so is new and has mode 600.
        QVERIFY(QFile::setPermissions(f.program + "/kalvar", plain));
        QVERIFY(QFile::setPermissions(f.program + "/lib/a.so", Executable));
        QVERIFY(QFile::setPermissions(f.module + "/lib/a.so", plain));
        QVERIFY(QFile::setPermissions(f.module + "/lib/b.so", own));
        TFakeCommands fakes;
        TModuleInstall install(f.module, f.program, "kalvar");
        QVERIFY(install.Install());
        // The program ends up executable, though the file it replaced was not.
        QCOMPARE(ModeOf(f.program + "/kalvar"), Executable);
        // Takes the replaced file's mode, not the module copy's 644.
        QCOMPARE(ModeOf(f.program + "/lib/a.so"), Executable);
        // With no file to replace, the module's own 600 is kept.
        QCOMPARE(ModeOf(f.program + "/lib/b.so"), own);
        // One chmod through sudo, for the program alone.
        QCOMPARE(fakes.calls("sudo"), QList<QStringList>({{"sudo", "chmod", "755", f.program + "/kalvar"}}));
    }

    // At every step of an install, and of one undone after its chmod fails,
    // the program is a whole executable one, old or new, and its version file
    // never names a program that is not there: it comes in last and goes
    // back first. The journal stands while the two disagree.
    void moduleInstallKeepsAWholeProgram_data()
    {
        QTest::addColumn<bool>("chmodFails");
        QTest::newRow("installed") << false;
        QTest::newRow("undone after the chmod") << true;
    }
    void moduleInstallKeepsAWholeProgram()
    {
        QFETCH(bool, chmodFails);
        TModuleFixture f;
        QVERIFY(f.make());
        QVERIFY(QFile::setPermissions(f.program + "/kalvar", Executable));
        TFakeCommands fakes;
        // In this row every sudo chmod fails, so the install must undo itself.
        if (chmodFails)
            fakes.setFailure("sudo", "chmod", "chmod: cannot change permissions", 1);
        QStringList seen;
        QStringList faults;
        // Runs at each step: it checks the folder as it stands and logs the step together with
        // whether the program is new.
        TModuleInstall::StepHook = [&](const QString& step, const QString&) {
            const QByteArray program = ReadAll(f.program + "/kalvar");
            const QByteArray version = ReadAll(f.program + "/kalvar.ver");
            const bool isNew = program == "new program";
            // The program must always be the whole old one or the whole new one, and executable.
            if (!(isNew || program == "old program") || ModeOf(f.program + "/kalvar") != Executable)
                faults << step + ": program " + program;
            if (version == "1.39\n" && !isNew)
                faults << step + ": new version beside the old program";
            // While the version file and the program disagree, the journal must exist.
            if ((version == "1.39\n") != isNew && !QFileInfo::exists(f.program + "/.update-install.json"))
                faults << step + ": no journal";
            seen << step + (isNew ? " new" : " old");
            return true;
        };
        bool installed = false;
        {
            // The braces end the install while the hook is still set, so the steps in its
            // destructor are checked too.
            TModuleInstall install(f.module, f.program, "kalvar");
            installed = install.Install();
        }
        TModuleInstall::StepHook = nullptr;
        QCOMPARE(installed, !chmodFails);
        QCOMPARE(faults, QStringList());
        QVERIFY(seen.contains("rename new")); // seen after the program's rename
        // "restore" with the new program in place marks the undoing, and "drop" marks keeping the
        // install.
        QVERIFY(seen.contains(chmodFails ? "restore new" : "drop new"));
        QCOMPARE(ReadAll(f.program + "/kalvar"), chmodFails ? QByteArray("old program") : QByteArray("new program"));
    }

    // What an install killed at one of its steps left is finished or undone
    // at the next start, as the journal and the files left allow.
    void recoveryFromWhatWasLeft_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        const auto what = [](TModuleInstall::TRecovery r) { return int(r); };
        // Each row gives what is left in the folder, the expected recovery and the text shown for
        // it.
        QTest::newRow("nothing") << "nothing" << what(TModuleInstall::TRecovery::Nothing) << "";
        // A half-written temporary journal alone counts as no journal, so there is nothing to do.
        QTest::newRow("journal being written") << "journal temporary" << what(TModuleInstall::TRecovery::Nothing)
                                               << "";
        // The staged version file is gone, so the install cannot be finished and the old folder is
        // put back.
        QTest::newRow("a new file lost after the first renames")
            << "new file lost" << what(TModuleInstall::TRecovery::Undone)
            << "Прерванное обновление модуля Program отменено!\nВосстановлена прежняя версия";
        QTest::newRow("all renamed") << "all renamed" << what(TModuleInstall::TRecovery::Finished)
                                     << "Прерванное обновление модуля Program завершено!";
        QTest::newRow("unreadable journal") << "unreadable journal" << what(TModuleInstall::TRecovery::Failed)
                                            << "Не могу восстановить модуль после прерванного обновления!";
        QTest::newRow("journal naming a file outside")
            << "outside" << what(TModuleInstall::TRecovery::Failed)
            << "Не могу восстановить модуль после прерванного обновления!";
    }
    void recoveryFromWhatWasLeft()
    {
        QFETCH(QString, left);
        QFETCH(int, result);
        QFETCH(QString, text);
        TModuleFixture f;
        QVERIFY(f.make());
        QVERIFY(Write(f.dir.filePath("outside"), "outside"));
        // Taken before any leftover is written, so an undone recovery can be compared with it byte
        // for byte.
        const QMap<QString, QByteArray> before = Snapshot(f.program);
        QMap<QString, QByteArray> after = before;
        if (left == "journal temporary") {
            QVERIFY(Write(f.program + "/.update-install.json.new", "{\"state\":"));
        } else if (left == "new file lost") {
            // Killed at the rename of kalvar, when lib/b.so is already in place.
            QVERIFY(KillInstallAt(f.program, f.module, "rename", "kalvar"));
            QCOMPARE(ReadAll(f.program + "/lib/b.so"), QByteArray("new b")); // renamed in already
            // Deleting the staged copy of the version file takes away what finishing would need.
            QVERIFY(QFile::remove(f.program + "/.kalvar.ver.update-new"));
        } else if (left == "all renamed") {
            TFakeCommands fakes;
            // Killed at the chmod of kalvar, after every rename, so recovery finishes and the
            // folder holds the module's files.
            QVERIFY(KillInstallAt(f.program, f.module, "chmod", "kalvar"));
            after.clear();
            for (const QString name : {"kalvar", "kalvar.ver", "lib/a.so", "lib/b.so"}) {
                after.insert(name, ReadAll(f.module + "/" + name));
                after.insert(name + QString(".sha256"), ReadAll(f.module + "/" + name + ".sha256"));
            }
            after.insert("lib", "<folder>");
            after.insert("settings.json", "{}");
        } else if (left == "unreadable journal") {
            // A journal cut off in the middle of its file list.
            QVERIFY(Write(f.program + "/.update-install.json", "{\"state\": \"ready\", \"files\": ["));
        } else if (left == "outside") {
            const QByteArray digest = Firmware::Sha256("x").toHex();
            // An undo journal naming a file outside the program folder, which recovery must not
            // touch.
            QVERIFY(Write(f.program + "/.update-install.json",
                          "{\"state\": \"undo\", \"files\": [{\"path\": \"../outside\", \"digest\": \""
                              + digest + "\", \"old\": false}]}"));
        }
        // Recover runs as it would at the next start, and RecoveryText is what its box shows.
        const TModuleInstall::TRecoveryResult recovery = TModuleInstall::Recover(f.program);
        QCOMPARE(int(recovery.what), result);
        QCOMPARE(TModuleInstall::RecoveryText(recovery), text);
        QCOMPARE(Snapshot(f.program), after);
        // The file outside the program folder is never touched.
        QCOMPARE(ReadAll(f.dir.filePath("outside")), QByteArray("outside"));
        // Finishing includes the chmod the kill interrupted.
        if (left == "all renamed")
            QCOMPARE(ModeOf(f.program + "/kalvar"), Executable);
    }

    // A kill at each step of an install, then the next start: the module is
    // finished or put back, never left for the operator, and the folder holds
    // the whole old module or the whole new one.
    void recoveryAfterAKillAtEveryStep()
    {
        int steps = 0;
        {
            TModuleFixture f;
            QVERIFY(f.make());
            TFakeCommands fakes;
            // A full run without kills counts the steps, and the hook always lets the install go
            // on.
            TModuleInstall::StepHook = [&steps](const QString&, const QString&) { return ++steps > 0; };
            TModuleInstall install(f.module, f.program, "kalvar", "Program");
            QVERIFY(install.Install());
            TModuleInstall::StepHook = nullptr;
        }
        // At least 21 kill points to try.
        QVERIFY(steps > 20);
        for (int kill = 1; kill <= steps; ++kill) {
            TModuleFixture f;
            QVERIFY(f.make());
            const QMap<QString, QByteArray> before = Snapshot(f.program);
            TFakeCommands fakes;
            QVERIFY(KillAtStep(kill, [&f](const std::function<void()>& step) {
                // In the child, each step counts towards the kill.
                TModuleInstall::StepHook = [step](const QString&, const QString&) {
                    step();
                    return true;
                };
                TModuleInstall install(f.module, f.program, "kalvar", "Program");
                install.Install();
            }));
            const TModuleInstall::TRecoveryResult recovery = TModuleInstall::Recover(f.program);
            // Every kill must be recoverable; any other result would leave the module for the
            // operator.
            QVERIFY2(recovery.what == TModuleInstall::TRecovery::Finished
                         || recovery.what == TModuleInstall::TRecovery::Undone,
                     qPrintable(QString::number(kill)));
            const QMap<QString, QByteArray> after = Snapshot(f.program);
            // Undone means the old folder byte for byte. Finished means the new program is there.
            if (recovery.what == TModuleInstall::TRecovery::Undone)
                QCOMPARE(after, before);
            else
                QCOMPARE(after.value("kalvar"), QByteArray("new program"));
            // No name starting with a dot anywhere: no journal, staged file or kept-aside file
            // remains.
            QVERIFY(std::none_of(after.keyBegin(), after.keyEnd(), [](const QString& name) {
                return QFileInfo(name).fileName().startsWith('.');
            }));
        }
    }

    // A journal that does not describe the folder (damaged, or not this
    // updater's): only files that are what it says are touched, nothing is
    // reached through a link, and the box says when the module could not be
    // put back. Each file is (path, content whose digest the journal gives,
    // "old").
    void recoveryFromAJournalNotBelieved_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<bool>("recovered");
        // Each row gives the journal state, its files as "path|content|old or new" with the digest
        // taken of content, the files recovery may remove, and whether the module counts as put
        // back.
        QTest::newRow("the program as new, another digest")
            << "undo" << QStringList({"kalvar|other program|new"}) << QStringList() << false;
        QTest::newRow("the program as new, ready, another digest")
            << "ready" << QStringList({"kalvar|other program|new"}) << QStringList() << false;
        QTest::newRow("a file through a link, its own digest")
            << "undo" << QStringList({"lnk/keep.txt|keep|new"}) << QStringList() << false;
        QTest::newRow("a file through a link, ready, its own digest")
            << "ready" << QStringList({"lnk/keep.txt|keep|new"}) << QStringList() << false;
        QTest::newRow("a new file that matches beside one that does not")
            << "undo" << QStringList({"lib/a.so|old a|new", "kalvar|other program|new"}) << QStringList({"lib/a.so"})
            << false;
        QTest::newRow("files that are gone")
            << "undo" << QStringList({"lib/c.so|c|new", "gone/d.so|d|new", "kalvar|x|old"}) << QStringList() << true;
        QTest::newRow("an old file that is gone")
            << "undo" << QStringList({"lib/c.so|c|old"}) << QStringList() << false;
        QTest::newRow("an old file kept aside as a link")
            << "undo" << QStringList({"settings.json|{}|old"}) << QStringList() << false;
    }
    void recoveryFromAJournalNotBelieved()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, files);
        QFETCH(QStringList, removed);
        QFETCH(bool, recovered);
        TModuleFixture f;
        QVERIFY(f.make());
        const QString outside = f.dir.filePath("outside");
        QVERIFY(Write(outside + "/keep.txt", "keep"));
        // A link inside the program folder to a folder outside it.
        QVERIFY(QFile::link(outside, f.program + "/lnk"));
        // The kept-aside name of settings.json, made a link to a file outside.
        QVERIFY(QFile::link(outside + "/keep.txt", f.program + "/.settings.json.update-old"));
        QJsonArray entries;
        for (const QString& file : files) {
            // Splits each row string into path, content and old/new.
            const QStringList parts = file.split('|');
            entries.append(QJsonObject {{"path", parts.at(0)},
                                        {"digest", QString(Firmware::Sha256(parts.at(1).toUtf8()).toHex())},
                                        {"old", parts.at(2) == "old"}});
        }
        const QByteArray journal =
            QJsonDocument(QJsonObject {{"state", state}, {"name", "Program"}, {"files", entries}}).toJson();
        QVERIFY(Write(f.program + "/.update-install.json", journal));
        // Expected: the folder as it is now, minus the journal and the files the row allows to go.
        QMap<QString, QByteArray> expected = Snapshot(f.program);
        expected.remove(".update-install.json");
        for (const QString& file : removed)
            expected.remove(file);

        const TModuleInstall::TRecoveryResult recovery = TModuleInstall::Recover(f.program);
        // The journal carries a name, so both possible texts name the module.
        QCOMPARE(TModuleInstall::RecoveryText(recovery),
                 recovered ? QStringLiteral("Прерванное обновление модуля Program отменено!\nВосстановлена прежняя версия")
                           : QStringLiteral("Не могу восстановить модуль Program после прерванного обновления!"));
        // The journal of a module not put back stays for the next start.
        QCOMPARE(QFileInfo::exists(f.program + "/.update-install.json"), !recovered);
        QMap<QString, QByteArray> after = Snapshot(f.program);
        after.remove(".update-install.json");
        QCOMPARE(after, expected);
        const QMap<QString, QByteArray> outsideFiles {{"keep.txt", "keep"}};
        // Nothing outside the program folder changed.
        QCOMPARE(Snapshot(outside), outsideFiles);
        // The link itself stays in place.
        QVERIFY(QFileInfo(f.program + "/lnk").isSymLink());
    }

    // A failure at any step leaves the old program byte for byte and no
    // temporary file or new folder behind.
    void moduleInstallFailures_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("setup");
        // Each row names a step and file to fail, or a setup that makes the install fail by
        // itself. "rollback" instead undoes a swap that succeeded.
        QTest::newRow("copy of the first file") << "copy" << "lib/a.so" << "";
        QTest::newRow("copy of the last file") << "copy" << "kalvar.ver.sha256" << "";
        QTest::newRow("check of the program") << "check" << "kalvar" << "";
        QTest::newRow("rename of the first file") << "rename" << "lib/a.so" << "";
        QTest::newRow("rename of the program") << "rename" << "kalvar" << "";
        QTest::newRow("rename of the version file (the last)") << "rename" << "kalvar.ver" << "";
        // Without lib the install must make the folder itself, and remove it again on failure.
        QTest::newRow("new folder, last rename fails") << "rename" << "kalvar.ver" << "no lib";
        QTest::newRow("folder to make is a file") << "" << "" << "lib is a file";
        QTest::newRow("a folder where a file goes") << "" << "" << "kalvar.ver is a folder";
        // The module's lib/b.so no longer matches its digest.
        QTest::newRow("changed after its check") << "" << "" << "changed";
        QTest::newRow("put back after the swap") << "" << "" << "rollback";
    }
    void moduleInstallFailures()
    {
        QFETCH(QString, step);
        QFETCH(QString, file);
        QFETCH(QString, setup);
        TModuleFixture f;
        QVERIFY(f.make());
        if (setup == "no lib" || setup == "lib is a file")
            QVERIFY(QDir(f.program + "/lib").removeRecursively());
        if (setup == "lib is a file")
            QVERIFY(Write(f.program + "/lib", "a file"));
        if (setup == "kalvar.ver is a folder") {
            QVERIFY(QFile::remove(f.program + "/kalvar.ver"));
            QVERIFY(Write(f.program + "/kalvar.ver/inside", "x"));
        }
        if (setup == "changed")
            QVERIFY(Write(f.module + "/lib/b.so", "changed"));
        const QMap<QString, QByteArray> before = Snapshot(f.program);

        // Held to the end of the function, so the failed step also applies during the install's
        // destructor.
        std::unique_ptr<TStepFault> fault(step.isEmpty() ? nullptr : new TStepFault(step, file));
        {
            TModuleInstall install(f.module, f.program);
            if (setup == "rollback") {
                // After a good swap the new program is in place, and Rollback must bring back the
                // old folder exactly.
                QVERIFY(install.Stage() && install.Swap());
                QCOMPARE(ReadAll(f.program + "/kalvar"), QByteArray("new program"));
                install.Rollback();
            } else {
                // Swap runs only if Stage succeeded, and either failure must leave an error text.
                QVERIFY(!(install.Stage() && install.Swap()));
                QVERIFY(!install.Error().isEmpty());
            }
            // Checked both before and after the install object ends, so neither the failure path
            // nor the destructor leaves anything behind.
            QCOMPARE(Snapshot(f.program), before);
        }
        QCOMPARE(Snapshot(f.program), before);
    }

    // A full disk in the middle of the copy (a child process with a small
    // file size limit): nothing of the new module stays.
    void moduleInstallOnAFullDisk()
    {
        TModuleFixture f;
        QVERIFY(f.make(TestImage(256 * 1024)));
        const QMap<QString, QByteArray> before = Snapshot(f.program);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
            // the process.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Lowers only the soft limit, to 64 KiB, which is below the 256 KiB program.
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            bool installed = false;
            {
                TModuleInstall install(f.module, f.program);
                installed = install.Stage() && install.Swap();
                if (installed)
                    install.Keep();
            }
            _exit(installed ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // Code 1 means the install reported failure and the child did not crash.
        QCOMPARE(WEXITSTATUS(status), 1);
        QCOMPARE(Snapshot(f.program), before);
    }

    void moduleFolderCheck()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("x");
        QVERIFY(WriteWithDigest(root + "/mod/kalvar", "program"));
        QVERIFY(WriteWithDigest(root + "/mod/kalvar.ver", "1.39"));
        QVERIFY(WriteWithDigest(root + "/mod/lib/a.so", "lib"));
        // A folder in which every file has its digest passes.
        QVERIFY(Firmware::VerifyModuleFolder(root, "mod", nullptr));
        // Empty, parent, absolute and missing names are refused. "../x/mod" is refused too, though
        // it resolves to root/mod.
        QVERIFY(!Firmware::VerifyModuleFolder(root, "", nullptr));
        QVERIFY(!Firmware::VerifyModuleFolder(root, "..", nullptr));
        QVERIFY(!Firmware::VerifyModuleFolder(root, "../x/mod", nullptr));
        QVERIFY(!Firmware::VerifyModuleFolder(root, "/etc", nullptr));
        QVERIFY(!Firmware::VerifyModuleFolder(root, "absent", nullptr));
        // A folder with no root is refused.
        QVERIFY(!Firmware::VerifyModuleFolder(QString(), "mod", nullptr));
        // The kernel reads "..<NUL>" as "..": no path for it, nor for other
        // control characters.
        QCOMPARE(Firmware::ModuleFolderPath(root, QString::fromLatin1("..\0", 3)), QString());
        // Nine characters: "mod/..", a NUL and "/x".
        QCOMPARE(Firmware::ModuleFolderPath(root, QString::fromLatin1("mod/..\0/x", 9)), QString());
        QCOMPARE(Firmware::ModuleFolderPath(root, "mod\x01"), QString());
        // A plain name gives the cleaned path under root.
        QCOMPARE(Firmware::ModuleFolderPath(root, "mod"), QDir::cleanPath(root + "/mod"));

        // One file without its digest, or with a wrong one, spoils the folder.
        QVERIFY(Write(root + "/mod/lib/b.so", "no digest"));
        QVERIFY(!Firmware::VerifyModuleFolder(root, "mod", nullptr));
        QVERIFY(QFile::remove(root + "/mod/lib/b.so"));
        QVERIFY(Write(root + "/mod/kalvar", "changed"));
        QVERIFY(!Firmware::VerifyModuleFolder(root, "mod", nullptr));
        // Puts kalvar and its digest back, so the next check sees only the link.
        QVERIFY(WriteWithDigest(root + "/mod/kalvar", "program"));
        QVERIFY(QFile::link("/etc", root + "/mod/lnk"));
        // A link inside the folder spoils it as well.
        QVERIFY(!Firmware::VerifyModuleFolder(root, "mod", nullptr));
    }
};

QTEST_MAIN(TestUpdaterFiles)
#include "tst_UpdaterFiles.moc"
