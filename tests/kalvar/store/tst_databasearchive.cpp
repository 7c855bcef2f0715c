#include "CraftedZip.h"
#include "SampleDatabase.h"

#include "ComplexReportLevel.h"
#include "DatabaseArchive.h"
#include "DatabaseLevel.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <private/qzipreader_p.h>
#include <private/qzipwriter_p.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KALVAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALVAR_ASAN 1
#endif
#endif

using namespace sample;

namespace {

// Every file below folder (hidden ones too) with its content.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

QStringList Prefixed(const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result << QStringLiteral("base/") + name;
    result.sort();
    return result;
}

bool RunPython(const QString& script, const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

int ModeBits(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}


// The zip with a comment, as the archive writer marks its archives.
QByteArray WithComment(QByteArray zip, const QByteArray& comment)
{
    QBuffer buffer(&zip);
    if (!buffer.open(QIODevice::ReadWrite) || !AppendZipComment(buffer, comment))
        return QByteArray();
    buffer.close();
    return zip;
}

// A zip of the entries in order, a name ending in "/" a folder, with the
// comment (none when empty).
QByteArray ZipOf(const QList<std::pair<QString, QByteArray>>& entries, const QByteArray& comment = {})
{
    QByteArray zip;
    {
        QBuffer buffer(&zip);
        buffer.open(QIODevice::WriteOnly);
        QZipWriter writer(&buffer);
        for (const auto& [name, data] : entries) {
            if (name.endsWith(QLatin1Char('/')))
                writer.addDirectory(name);
            else
                writer.addFile(name, data);
        }
        writer.close();
    }
    return comment.isEmpty() ? zip : WithComment(zip, comment);
}

// The zip with its comment replaced.
QByteArray Remarked(QByteArray zip, const QByteArray& comment)
{
    QTemporaryFile file;
    QByteArray old;
    if (!file.open() || file.write(zip) != zip.size() || !file.flush() || !ReadZipComment(file.fileName(), old))
        return QByteArray();
    zip.chop(old.size());
    zip[zip.size() - 2] = 0;
    zip[zip.size() - 1] = 0;
    return WithComment(zip, comment);
}

// Adds the paths below the folder to the zip file with Info-ZIP's "zip -r",
// which keeps the comment of an existing archive.
bool ZipR(const QString& folder, const QString& zipPath, const QStringList& paths)
{
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-qr"), zipPath} + paths);
    return zip.waitForFinished(60000) && zip.exitStatus() == QProcess::NormalExit && zip.exitCode() == 0;
}

// What the operator sees of every level below the base: its display path
// and what kind of level it is.
void Kinds(TDBLevel* level, QStringList& lines)
{
    for (TDBLevel* child : level->Children()) {
        const char* kind = dynamic_cast<TObjectLevel*>(child) ? "object"
            : dynamic_cast<TTestLevel*>(child)                ? "test"
            : dynamic_cast<TMeasurementLevel*>(child)         ? "measurement"
            : dynamic_cast<TComplexReportLevel*>(child)       ? "report"
            : dynamic_cast<TPlantLevel*>(child)               ? "plant"
                                                              : "other";
        lines << child->DisplayPath() + " : " + kind;
        Kinds(child, lines);
    }
}

QStringList Kinds()
{
    QStringList lines;
    Kinds(DatabaseRoot->ChildAt(0), lines);
    return lines;
}

// A folder as the previous release archived it: in each folder the files
// in the order the file system lists them, which put the record first,
// then the folders below.
void ZipRecordsFirst(QZipWriter& writer, const QString& archiveFolder, const QString& folder)
{
    const QDir dir(folder);
    QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& record : {QStringLiteral("settings.json"), QStringLiteral("object.json")}) {
        if (files.removeAll(record) > 0)
            files.prepend(record);
    }
    for (const QString& file : files) {
        QFile f(dir.filePath(file));
        f.open(QIODevice::ReadOnly);
        writer.addFile(archiveFolder + "/" + file, f.readAll());
    }
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        writer.addDirectory(archiveFolder + "/" + sub);
        ZipRecordsFirst(writer, archiveFolder + "/" + sub, dir.filePath(sub));
    }
}

// The free space a restore is told of.
qint64 InjectedRoom = 0;
qint64 Room(const QString&)
{
    return InjectedRoom;
}

// Little-endian zip fields.
void Put(QByteArray& to, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.append(char((value >> (8 * i)) & 0xFF));
}

// Where the climbing archive aims: a name of this run below /tmp.
QByteArray EscapedTmpName()
{
    return "tmp/kalvar-restore-" + QByteArray::number(QCoreApplication::applicationPid()) + ".txt";
}

// Only an end record, claiming a directory far larger than the file.
QByteArray HugeDirectoryZip()
{
    QByteArray zip;
    Put(zip, 0x06054b50, 4);
    Put(zip, 0, 4);
    Put(zip, 1, 2);
    Put(zip, 1, 2);
    Put(zip, 0xFFFFFF00u, 4);
    Put(zip, 0, 4);
    Put(zip, 0, 2);
    return zip;
}

// Child process of the crafted-archive test: restores the archive named
// in the environment under a small address-space limit and prints the
// outcome. Without the sanitizer the kernel's limit is set here; with it
// (its shadow memory fills any such limit) the parent has capped every
// single allocation through ASAN_OPTIONS instead.
int RestoreChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppConfig.IsRemoteDB = true;
    AppConfig.DBPath = qEnvironmentVariable("KALVAR_RESTORE_DATA");
#ifndef KALVAR_ASAN
    rlimit limit {};
    limit.rlim_cur = limit.rlim_max = rlim_t(1) << 30;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
#endif
    // A disk that takes no file larger than this.
    if (qEnvironmentVariableIsSet("KALVAR_RESTORE_FSIZE")) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit fileSize {};
        getrlimit(RLIMIT_FSIZE, &fileSize);
        fileSize.rlim_cur = rlim_t(qEnvironmentVariableIntValue("KALVAR_RESTORE_FSIZE"));
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return 4;
    }
    TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
    bool written = true;
    const bool result = RestoreDatabase(qEnvironmentVariable("KALVAR_RESTORE_ZIP"), nullptr, &written);
    std::printf("result %d written %d\n", int(result), int(written));
    for (const QString& box : boxes.titledTexts())
        std::printf("box %s\n", box.toUtf8().replace('\n', ' ').constData());
    std::fflush(stdout);
    return 0;
}
} // namespace

class tst_DatabaseArchive : public QObject
{
    Q_OBJECT

    std::unique_ptr<dbtest::TDatabaseFixture> m_Db;
    QTemporaryDir m_Out; // stands in for the USB stick

    TDBLevel* Level(const QString& displayPath) { return m_Db->find(displayPath); }
    QString Archive(const QString& name) const { return m_Out.filePath(name); }
    QString Reload()
    {
        ReloadDatabase(QDir(m_Db->data()), nullptr);
        return QString();
    }

    // Restores the archive in a child process (see RestoreChild) and gives
    // what it printed.
    QString RestoreInChild(const QString& path, int fileSizeLimit = 0)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KALVAR_RESTORE_ZIP", path);
        if (fileSizeLimit > 0)
            env.insert("KALVAR_RESTORE_FSIZE", QString::number(fileSizeLimit));
        env.insert("KALVAR_RESTORE_DATA", m_Db->data());
#ifdef KALVAR_ASAN
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":max_allocation_size_mb=1024:allocator_may_return_null=1");
#endif
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(60000))
            return QStringLiteral("child did not finish");
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            qWarning().noquote() << child.readAllStandardError().right(2000);
            return QStringLiteral("child failed");
        }
        return QString::fromUtf8(child.readAllStandardOutput());
    }

private slots:
    void init()
    {
        m_Db = std::make_unique<dbtest::TDatabaseFixture>();
        QVERIFY(Build(*m_Db));
        UseDataFolder(*m_Db);
        QVERIFY(m_Db->load());
    }
    void cleanup()
    {
        RestoreRoom = DiskRoom;
        m_Db.reset();
    }

    void cutToBase_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cut");
        QTest::newRow("leading base") << "base/P/O" << "P/O";
        QTest::newRow("inner base") << "x/y/base/P" << "P";
        QTest::newRow("first inner base") << "x/base/P/base/Q" << "P/base/Q";
        QTest::newRow("base folder's own entry") << "base" << "";
        QTest::newRow("no base") << "P/O/object.json" << "P/O/object.json";
        QTest::newRow("base as a name part") << "database/P" << "database/P";
    }
    void cutToBase()
    {
        QFETCH(QString, path);
        QFETCH(QString, cut);
        CutToBase(path);
        QCOMPARE(path, cut);
    }

    // The entries of each kind of branch, as an independent tool lists them.
    void archiveEntries_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("mark");
        const QString t1 = T1Folder + QLatin1Char('/');
        const QString bushings = t1 + Bushings + QLatin1Char('/');
        const QString t2 = T2Folder + QLatin1Char('/');
        QTest::newRow("base") << QString() << Prefixed({
            North + "/", t1, t1 + "object.json", bushings, bushings + Meas1, bushings + Meas2, bushings + Meas3,
            bushings + "settings.json", t1 + Windings + "/", t1 + Windings + "/settings.json", t1 + Report,
            North + "/" + North + "/", t2, t2 + "object.json", t2 + Insulation + "/",
            t2 + Insulation + "/settings.json", South + "/", T3Folder + "/", T3Folder + "/object.json"})
                                    << "base";
        QTest::newRow("plant") << South << Prefixed({South + "/", T3Folder + "/", T3Folder + "/object.json"})
                               << "base/" + South;
        // Of the outer plant of the same name only its folder goes in.
        QTest::newRow("sub-plant of the same name") << North + " » " + North << Prefixed({
            North + "/", North + "/" + North + "/", t2, t2 + "object.json", t2 + Insulation + "/",
            t2 + Insulation + "/settings.json"}) << "base/" + North + "/" + North;
        QTest::newRow("test") << North + " » " + T1 + " » " + Windings << Prefixed({
            North + "/", t1, t1 + "object.json", t1 + Windings + "/", t1 + Windings + "/settings.json"})
            << "base/" + t1 + Windings;
        QTest::newRow("measurement") << North + " » " + T1 + " » " + Bushings + " » #2" << Prefixed({
            North + "/", t1, t1 + "object.json", bushings, bushings + Meas2, bushings + "settings.json"})
            << "base/" + bushings + Meas2;
    }
    void archiveEntries()
    {
        QFETCH(QString, level);
        QFETCH(QStringList, entries);
        QFETCH(QString, mark);
        TDBLevel* target = m_Db->baseLevel();
        if (!level.isEmpty()) {
            const QStringList parts = level.split(" » #");
            target = Level(parts.first());
            if (target && parts.size() > 1)
                target = target->ChildAt(parts.at(1).toInt() - 1);
        }
        QVERIFY(target);

        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
        const QString zip = Archive(QStringLiteral("base_20240307_120000.zip"));
        QVERIFY(ArchiveDatabase(zip, target, nullptr));
        QCOMPARE(boxes.titledTexts(), QStringList());
        QCOMPARE(ZipInfoNames(zip), entries);
        // The archived level is named in the zip's comment, not by an entry.
        QByteArray comment;
        QVERIFY(ReadZipComment(zip, comment));
        QCOMPARE(QString::fromUtf8(comment), "Kalvar level: " + mark);

        // The files hold the bytes on disk.
        QZipReader reader(zip);
        for (const QZipReader::FileInfo& entry : reader.fileInfoList()) {
            if (!entry.isFile)
                continue;
            QString below = entry.filePath;
            CutToBase(below);
            QFile source(m_Db->base(below));
            QVERIFY(source.open(QIODevice::ReadOnly));
            QCOMPARE(reader.fileData(entry.filePath), source.readAll());
        }
    }

    void archiveFailures()
    {
        TDBLevel* base = m_Db->baseLevel();
        {
            // No stick: the folder of the file is missing.
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            const QString zip = Archive(QStringLiteral("gone/base.zip"));
            QVERIFY(!ArchiveDatabase(zip, base, nullptr));
            QCOMPARE(boxes.titledTexts(), QStringList{"Внимание! | Ошибка при записи архива:\n" + zip});
        }
        {
            // A file that can't be read is named, the rest is archived.
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), m_Db->base(South + "/broken.json")));
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            const QString zip = Archive(QStringLiteral("partial.zip"));
            QVERIFY(!ArchiveDatabase(zip, base, nullptr));
            QCOMPARE(boxes.titledTexts(),
                     QStringList{"Внимание! | Не могу прочитать файл " + m_Db->base(South + "/broken.json")});
            QVERIFY(ZipInfoNames(zip).contains("base/" + T3Folder + "/object.json"));
            QFile::remove(m_Db->base(South + "/broken.json"));
        }
        {
            // A full stick: writing stops part way. An older archive of the
            // same name stays as it was.
            const QString zip = Archive(QStringLiteral("full.zip"));
            QVERIFY(dbtest::writeBytes(zip, "old"));
            QByteArray noise(256 * 1024, '\0');
            for (char& c : noise)
                c = char(QRandomGenerator::global()->generate());
            QVERIFY(dbtest::writeBytes(m_Db->base(South + "/noise.bin"), noise));

            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit old {};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit small = old;
            small.rlim_cur = 64 * 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            const bool result = ArchiveDatabase(zip, base, nullptr);
            setrlimit(RLIMIT_FSIZE, &old);
            QVERIFY(!result);
            QCOMPARE(boxes.titledTexts(), QStringList{"Внимание! | Ошибка при записи архива:\n" + zip});
            QFile file(zip);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("old"));
            QCOMPARE(QDir(m_Out.path()).entryList({"full.zip*"}, QDir::Files), QStringList{"full.zip"});
        }
    }

    // The whole base into an empty database: nothing is asked, everything
    // but the hidden files comes back.
    void restoreIntoEmptyBase()
    {
        const QMap<QString, QByteArray> before = Snapshot(m_Db->base());
        const QString zip = Archive(QStringLiteral("all.zip"));
        QVERIFY(ArchiveDatabase(zip, m_Db->baseLevel(), nullptr));

        QVERIFY(QDir(m_Db->base()).removeRecursively());
        Reload();
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
        QVERIFY(RestoreDatabase(zip, nullptr));
        QCOMPARE(boxes.titledTexts(), QStringList());

        QMap<QString, QByteArray> expected = before;
        expected.remove(North + "/.lock");
        expected.remove(".trash/old.json");
        QCOMPARE(Snapshot(m_Db->base()), expected);
        for (const QString& file : expected.keys())
            QCOMPARE(ModeBits(m_Db->base(file)), 0644);
    }

    void restoreOverExistingTest_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("closed from outside") << 0 << false;
    }
    void restoreOverExistingTest()
    {
        QFETCH(int, answer);
        QFETCH(bool, written);
        const QString folder = T1Folder + QLatin1Char('/') + Bushings;
        const QString zip = Archive(QStringLiteral("test.zip"));
        QVERIFY(ArchiveDatabase(zip, Level(North + " » " + T1 + " » " + Bushings), nullptr));
        const QMap<QString, QByteArray> archived = Snapshot(m_Db->base());

        QVERIFY(dbtest::writeBytes(m_Db->base(folder + "/settings.json"), "changed"));
        QVERIFY(QFile::remove(m_Db->base(folder + "/" + Meas1)));
        QVERIFY(dbtest::writeBytes(m_Db->base(folder + "/measurement_20240306_080000_freqfix.json"), "{}"));
        const QMap<QString, QByteArray> changed = Snapshot(m_Db->base());

        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(answer));
        QVERIFY(RestoreDatabase(zip, nullptr));
        QCOMPARE(boxes.titledTexts(), QStringList{"Потверждение | Перезаписать данные?"});
        QMap<QString, QByteArray> expected = changed;
        if (written) {
            // Merged: the archive's files are back, the newer file stays.
            expected[folder + "/settings.json"] = archived.value(folder + "/settings.json");
            expected[folder + "/" + Meas1] = archived.value(folder + "/" + Meas1);
        }
        QCOMPARE(Snapshot(m_Db->base()), expected);
    }

    // The archive of a lower level carries the records of the levels above
    // it: they are put back only where missing, never over later edits.
    // The archived level's own files follow the question.
    void restoreKeepsTheRecordsAbove_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("restored");
        QTest::addColumn<QStringList>("kept");
        const QString object = T1Folder + "/object.json";
        const QString bushings = T1Folder + QLatin1Char('/') + Bushings + QLatin1Char('/');
        const QString t1 = North + " » " + T1;
        QTest::newRow("measurement") << t1 + " » " + Bushings + " » #2" << QStringList{bushings + Meas2}
                                     << QStringList{object, bushings + "settings.json"};
        QTest::newRow("test") << t1 + " » " + Bushings
                              << QStringList{bushings + "settings.json", bushings + Meas1} << QStringList{object};
        QTest::newRow("object") << t1 << QStringList{object, bushings + "settings.json", bushings + Meas3}
                                << QStringList();
        QTest::newRow("plant") << North << QStringList{object, T2Folder + "/object.json", bushings + "settings.json"}
                               << QStringList();
    }
    void restoreKeepsTheRecordsAbove()
    {
        QFETCH(QString, level);
        QFETCH(QStringList, restored);
        QFETCH(QStringList, kept);
        const QStringList parts = level.split(" » #");
        TDBLevel* target = Level(parts.first());
        QVERIFY(target);
        if (parts.size() > 1)
            target = target->ChildAt(parts.at(1).toInt() - 1);
        const QString zip = Archive(QStringLiteral("level.zip"));
        QVERIFY(ArchiveDatabase(zip, target, nullptr));
        const QMap<QString, QByteArray> archived = Snapshot(m_Db->base());

        for (const QString& file : restored + kept)
            QVERIFY(dbtest::writeBytes(m_Db->base(file), "edited later"));
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            QVERIFY(RestoreDatabase(zip, nullptr));
            QCOMPARE(boxes.titledTexts(), QStringList{"Потверждение | Перезаписать данные?"});
        }
        QMap<QString, QByteArray> expected = archived;
        for (const QString& file : kept)
            expected[file] = "edited later";
        QCOMPARE(Snapshot(m_Db->base()), expected);

        // Where they are missing, the records above come back with the rest.
        for (const QString& file : kept)
            QVERIFY(QFile::remove(m_Db->base(file)));
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            QVERIFY(RestoreDatabase(zip, nullptr));
        }
        QCOMPARE(Snapshot(m_Db->base()), archived);
    }

    // Folders and files whose names differ from those on disk only in case
    // are the same levels: the restore goes into them and makes no sibling.
    // Siblings that an older restore made are told apart by their exact names.
    void caseOnlyDifferentNames()
    {
        const QString object = T1Folder.toLower();
        const QString test = object + QLatin1Char('/') + Bushings.toLower();
        const QString bushings = T1Folder + QLatin1Char('/') + Bushings + QLatin1Char('/');
        const QString added = QStringLiteral("measurement_20240307_090000_freqfix.json");
        QJsonObject measurement = dbtest::readJson(m_Db->base(bushings + Meas2));
        const QByteArray addedData = QJsonDocument(measurement).toJson();
        measurement.insert("Comment", "из архива");
        const QByteArray changedData = QJsonDocument(measurement).toJson();
        // As a test's archive is written: the way down, then the test in full.
        const QString zip = Archive(QStringLiteral("case.zip"));
        QVERIFY(dbtest::writeBytes(zip, ZipOf({
            {"base/" + North.toLower() + "/", {}},
            {"base/" + object + "/", {}},
            {"base/" + object + "/object.json", "{\"OBJECT\":{}}"},
            {"base/" + test + "/", {}},
            {"base/" + test + "/settings.json", dbtest::readBytes(m_Db->base(bushings + "settings.json"))},
            {"base/" + test + "/" + added, addedData},
            {"base/" + test + "/" + Meas2.toUpper(), changedData},
        }, ("Kalvar level: base/" + test).toUtf8())));
        const QMap<QString, QByteArray> before = Snapshot(m_Db->base());
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            QVERIFY(RestoreDatabase(zip, nullptr));
            QCOMPARE(boxes.titledTexts(), QStringList{"Потверждение | Перезаписать данные?"});
        }
        QMap<QString, QByteArray> expected = before;
        expected[bushings + added] = addedData;
        expected[bushings + Meas2] = changedData;
        QCOMPARE(Snapshot(m_Db->base()), expected);
        Reload();
        QCOMPARE(Level(North + " » " + T1 + " » " + Bushings)->ChildCount(), 4);

        // Two objects differing in case only, as an older restore left them:
        // each is found by its own name.
        const QString twin = North + "/" + QFileInfo(T1Folder).fileName().toLower();
        QVERIFY(m_Db->makeObject(twin, T1.toLower()));
        Reload();
        TDBLevel* lower = Level(North + " » " + T1.toLower());
        TDBLevel* upper = Level(North + " » " + T1);
        QVERIFY(lower && upper);
        QCOMPARE(lower->Path(), m_Db->base(twin));
        QCOMPARE(upper->Path(), m_Db->base(T1Folder));
        QCOMPARE(upper->Parent()->FindChild(T1.toLower()), lower);
        QCOMPARE(upper->Parent()->FindChild(T1), upper);
        // Without an exact name, case is still ignored.
        QVERIFY(upper->Parent()->FindChild(T1.toUpper()));
        QVERIFY(Level(North.toUpper() + " » " + T1.toUpper()));
    }

    // Objects whose names differ only in case, as the previous release let
    // them be made: each archived one comes back byte for byte into its own
    // folder. Only a single archived name goes into a twin that was on disk
    // before and that the archive doesn't hold.
    void restoreCaseTwins_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QStringList>("archived");
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QStringList>("landsIn"); // for each archived one
        const QStringList twins{"Тд", "тд"};
        for (const QString& writer : {QStringLiteral("today"), QStringLiteral("zip -r")}) {
            const auto row = [&writer](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(writer + ": " + name)) << writer;
            };
            row("twins into an empty plant") << twins << QStringList() << twins;
            row("twins, one of them on disk") << twins << QStringList{"тд"} << twins;
            row("twins beside a third on disk") << twins << QStringList{"ТД"} << twins;
            row("one beside its twin on disk") << QStringList{"тд"} << QStringList{"ТД"} << QStringList{"ТД"};
            row("one beside two twins on disk") << QStringList{"тд"} << QStringList{"ТД", "Тд"}
                                                << QStringList{"тд"};
        }
    }
    void restoreCaseTwins()
    {
        QFETCH(QString, writer);
        QFETCH(QStringList, archived);
        QFETCH(QStringList, onDisk);
        QFETCH(QStringList, landsIn);
        const QString plant = QStringLiteral("ПС Тестовая");
        const auto make = [this, &plant](const QString& object, const QString& note) {
            const QString folder = plant + "/" + object;
            return m_Db->makeObject(folder, object, note)
                && m_Db->makeTest(folder + "/" + Bushings, Bushings, 30, At(5, 10, 0))
                && dbtest::writeBytes(m_Db->base(folder + "/" + Bushings + "/settings.json"),
                                      dbtest::readBytes(m_Db->base(folder + "/" + Bushings + "/settings.json")) + note.toUtf8())
                && m_Db->makeMeasurement(folder + "/" + Bushings + "/" + Meas2, 30, 30, note);
        };
        for (const QString& object : archived)
            QVERIFY(make(object, "из архива " + object));
        const QString zip = Archive(QStringLiteral("twins.zip"));
        QFile::remove(zip);
        if (writer == "today") {
            Reload();
            QVERIFY(ArchiveDatabase(zip, Level(plant), nullptr));
        } else {
            QVERIFY(ZipR(m_Db->data(), zip, {"base/" + plant}));
        }
        const QMap<QString, QByteArray> archive = Snapshot(m_Db->base());

        QVERIFY(QDir(m_Db->base(plant)).removeRecursively());
        for (const QString& object : onDisk)
            QVERIFY(make(object, "на диске " + object));
        QMap<QString, QByteArray> expected = Snapshot(m_Db->base());
        for (qsizetype i = 0; i < archived.size(); ++i) {
            const QString from = plant + "/" + archived.at(i) + "/";
            for (auto file = archive.cbegin(); file != archive.cend(); ++file) {
                if (file.key().startsWith(from))
                    expected[plant + "/" + landsIn.at(i) + "/" + file.key().mid(from.size())] = file.value();
            }
        }

        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
        QVERIFY(RestoreDatabase(zip, nullptr));
        for (const QString& box : boxes.titledTexts())
            QCOMPARE(box, QStringLiteral("Потверждение | Перезаписать данные?"));
        QCOMPARE(Snapshot(m_Db->base()), expected);
    }

    // The mark counts only for an archive that holds what the writer puts
    // in for the level it names; otherwise every record follows the
    // question, as in an archive without the mark.
    void restoreStaleMark_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("as written") << "" << true;
        QTest::newRow("zip -r adds the measurement again") << "measurement" << true;
        QTest::newRow("zip -r adds the whole object") << "object" << false;
        QTest::newRow("zip -r adds another test's file") << "other test" << false;
        QTest::newRow("mark names a measurement of an archived test") << "test" << false;
        QTest::newRow("mark names a test of an archived object") << "object's test" << false;
    }
    void restoreStaleMark()
    {
        QFETCH(QString, change);
        QFETCH(bool, trusted);
        const QString bushings = T1Folder + QLatin1Char('/') + Bushings + QLatin1Char('/');
        const QString measurement = "base/" + bushings + Meas2;
        const QString zip = Archive(QStringLiteral("mark.zip"));
        if (change == "test" || change == "object's test") {
            // A higher level's archive with a forged mark.
            TDBLevel* level = change == "test" ? Level(North + " » " + T1 + " » " + Bushings) : Level(North + " » " + T1);
            QVERIFY(ArchiveDatabase(zip, level, nullptr));
            const QString mark = change == "test" ? measurement : "base/" + bushings.chopped(1);
            QVERIFY(dbtest::writeBytes(zip, Remarked(dbtest::readBytes(zip), "Kalvar level: " + mark.toUtf8())));
        } else {
            QVERIFY(ArchiveDatabase(zip, Level(North + " » " + T1 + " » " + Bushings)->ChildAt(1), nullptr));
            const QString added = change == "measurement" ? measurement
                : change == "object"                      ? "base/" + T1Folder
                : change == "other test"                  ? "base/" + T1Folder + "/" + Windings + "/settings.json"
                                                          : QString();
            if (!added.isEmpty())
                QVERIFY(ZipR(m_Db->data(), zip, {added}));
            QByteArray comment;
            QVERIFY(ReadZipComment(zip, comment));
            QCOMPARE(comment, "Kalvar level: " + measurement.toUtf8());
        }
        const QMap<QString, QByteArray> archived = Snapshot(m_Db->base());

        const QStringList above{T1Folder + "/object.json", bushings + "settings.json"};
        for (const QString& file : above + QStringList{bushings + Meas2})
            QVERIFY(dbtest::writeBytes(m_Db->base(file), "edited later"));
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
        QVERIFY(RestoreDatabase(zip, nullptr));
        QCOMPARE(boxes.titledTexts(), QStringList{"Потверждение | Перезаписать данные?"});
        QMap<QString, QByteArray> expected = archived;
        if (trusted) {
            for (const QString& file : above)
                expected[file] = "edited later";
        }
        QCOMPARE(Snapshot(m_Db->base()), expected);
    }

    // An object's archive restores everything it holds, whoever wrote it:
    // without the mark of today's writer every record follows the question.
    void restoreOlderArchives_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("today's writer") << "today";
        QTest::newRow("records first, as the previous release") << "records first";
        QTest::newRow("zip -r") << "zip";
    }
    void restoreOlderArchives()
    {
        QFETCH(QString, writer);
        const QString zip = Archive(QStringLiteral("object.zip"));
        if (writer == "today") {
            QVERIFY(ArchiveDatabase(zip, Level(North + " » " + T1), nullptr));
        } else if (writer == "records first") {
            QFile file(zip);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QZipWriter zipWriter(&file);
            zipWriter.addDirectory("base/" + North);
            zipWriter.addDirectory("base/" + T1Folder);
            ZipRecordsFirst(zipWriter, "base/" + T1Folder, m_Db->base(T1Folder));
            zipWriter.close();
            QCOMPARE(zipWriter.status(), QZipWriter::NoError);
        } else {
            QVERIFY(ZipR(m_Db->data(), zip, {"base/" + T1Folder}));
        }
        const QMap<QString, QByteArray> archived = Snapshot(m_Db->base());

        const QString bushings = T1Folder + QLatin1Char('/') + Bushings + QLatin1Char('/');
        const QStringList edited{T1Folder + "/object.json", bushings + "settings.json", bushings + Meas2};
        for (const QString& file : edited)
            QVERIFY(dbtest::writeBytes(m_Db->base(file), "edited later"));
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
        QVERIFY(RestoreDatabase(zip, nullptr));
        QCOMPARE(boxes.titledTexts(), QStringList{"Потверждение | Перезаписать данные?"});
        QCOMPARE(Snapshot(m_Db->base()), archived);
    }

    // A restore stopped at any step, into a database without the plant,
    // leaves every level that is there what it is in the archive, possibly
    // with fewer children; the next listing clears what the stop left.
    void restoreStoppedAtEachStep()
    {
        const QString zip = Archive(QStringLiteral("north.zip"));
        QVERIFY(ArchiveDatabase(zip, Level(North), nullptr));
        const QStringList complete = Kinds();
        QVERIFY(QDir(m_Db->base(North)).removeRecursively());
        Reload();
        const QStringList without = Kinds();

        int stop = 1;
        for (;; ++stop) {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                int step = 0;
                LevelStepHook = [stop, &step](const QString&, const QString&) {
                    if (++step == stop)
                        _exit(7);
                    return true;
                };
                RestoreDatabase(zip, nullptr);
                _exit(0);
            }
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            Reload();
            const QStringList after = Kinds();
            if (WEXITSTATUS(status) == 0) {
                QCOMPARE(after, complete);
                break;
            }
            QCOMPARE(WEXITSTATUS(status), 7);
            for (const QString& line : after)
                QVERIFY2(complete.contains(line), qPrintable(QString::number(stop) + ": " + line));
            for (const QString& line : without)
                QVERIFY2(after.contains(line), qPrintable(QString::number(stop) + ": " + line));
            QCOMPARE(QDir(m_Db->base()).entryList({".restore-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
            QVERIFY(!QFileInfo::exists(m_Db->base(North)) || QDir(m_Db->base(North)).removeRecursively());
            Reload();
        }
        // Each folder made and renamed in, each file written.
        QVERIFY2(stop > 7 + 7 + 9, qPrintable(QString::number(stop)));
    }

    // A restore that a full disk stops at a large file: the folders above
    // it are already the levels they are.
    void restoreStoppedByALargeFile()
    {
        const QString bushings = T1Folder + QLatin1Char('/') + Bushings + QLatin1Char('/');
        QVERIFY(m_Db->makeMeasurement(bushings + Meas1, 30, 30, QString(16 * 1024, QLatin1Char('x'))));
        Reload();
        const QString zip = Archive(QStringLiteral("north.zip"));
        QVERIFY(ArchiveDatabase(zip, Level(North), nullptr));
        const QStringList complete = Kinds();
        QVERIFY(QDir(m_Db->base(North)).removeRecursively());
        Reload();

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::signal(SIGXFSZ, [](int) { _exit(9); });
            rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 8 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            RestoreDatabase(zip, nullptr);
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 9);
        Reload();
        const QStringList after = Kinds();
        for (const QString& line : after)
            QVERIFY2(complete.contains(line), qPrintable(line));
        QVERIFY(dynamic_cast<TObjectLevel*>(Level(North + " » " + T1)));
        QVERIFY(dynamic_cast<TTestLevel*>(Level(North + " » " + T1 + " » " + Bushings)));
    }

    // The free-space check counts what the files take on the disk: whole
    // blocks, and the folders.
    void restoreCountsWholeBlocks()
    {
        const QString folder = QStringLiteral("Мелочь/Объект");
        QVERIFY(m_Db->makeObject(folder, QStringLiteral("Объект")));
        for (int i = 0; i < 64; ++i)
            QVERIFY(dbtest::writeBytes(m_Db->base(folder + QStringLiteral("/note_%1.txt").arg(i)), QByteArray(100, 'n')));
        Reload();
        const QString zip = Archive(QStringLiteral("small.zip"));
        QVERIFY(ArchiveDatabase(zip, Level(QStringLiteral("Мелочь")), nullptr));
        QVERIFY(QDir(m_Db->base(QStringLiteral("Мелочь"))).removeRecursively());
        const QMap<QString, QByteArray> before = Snapshot(m_Db->base());

        struct statvfs st {};
        QCOMPARE(statvfs(QFile::encodeName(m_Db->base()).constData(), &st), 0);
        const qint64 block = st.f_frsize > 0 ? qint64(st.f_frsize) : qint64(st.f_bsize);
        QVERIFY(block >= 512);
        qint64 bytes = 0;
        qint64 blocks = 0;
        QZipReader reader(zip);
        for (const QZipReader::FileInfo& entry : reader.fileInfoList()) {
            bytes += entry.size;
            blocks += entry.isDir ? block : (entry.size + block - 1) / block * block;
        }
        QVERIFY(bytes < blocks / 2);

        // Between what the files hold and what they take.
        InjectedRoom = blocks / 2;
        RestoreRoom = Room;
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            bool written = true;
            const bool result = RestoreDatabase(zip, nullptr, &written);
            QVERIFY(!result);
            QVERIFY(!written);
            QCOMPARE(boxes.titledTexts(),
                     QStringList{"Внимание! | Не могу записать данные в папку " + QDir::cleanPath(m_Db->base())});
            QCOMPARE(Snapshot(m_Db->base()), before);
        }
        // Exactly enough.
        InjectedRoom = blocks;
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            const bool result = RestoreDatabase(zip, nullptr);
            RestoreRoom = DiskRoom;
            QVERIFY(result);
            QCOMPARE(boxes.titledTexts(), QStringList());
        }
        Reload();
        QCOMPARE(Kinds().filter(QStringLiteral(" : object")).size(), 4);
    }

    // A disk too full for the archive: nothing is written and the operator
    // learns that the data could not be written, not that the intact
    // archive could not be read.
    void restoreOntoAFullDisk()
    {
        const QString zip = Archive(QStringLiteral("south.zip"));
        QVERIFY(ArchiveDatabase(zip, Level(South), nullptr));
        QVERIFY(QDir(m_Db->base(South)).removeRecursively());
        const QMap<QString, QByteArray> before = Snapshot(m_Db->base());

        RestoreRoom = [](const QString&) { return qint64(16); };
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
        bool written = true;
        const bool result = RestoreDatabase(zip, nullptr, &written);
        RestoreRoom = DiskRoom;
        QVERIFY(!result);
        QVERIFY(!written);
        QCOMPARE(boxes.titledTexts(),
                 QStringList{"Внимание! | Не могу записать данные в папку " + QDir::cleanPath(m_Db->base())});
        QCOMPARE(Snapshot(m_Db->base()), before);
    }

    // Files that can't grow past a size: those that don't fit are named,
    // and every file that was there stays byte for byte.
    void restoreOntoADiskThatStopsWrites()
    {
        const QString zip = Archive(QStringLiteral("all.zip"));
        QVERIFY(ArchiveDatabase(zip, m_Db->baseLevel(), nullptr));
        const QString object = T3Folder + "/object.json";
        QVERIFY(dbtest::writeBytes(m_Db->base(object), "{}"));
        const QMap<QString, QByteArray> before = Snapshot(m_Db->base());

        const QString output = RestoreInChild(zip, 40);
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).startsWith("result 0 "));
        QCOMPARE(lines.at(1), QStringLiteral("box Потверждение | Перезаписать данные?"));
        QVERIFY2(lines.at(2).startsWith("box Внимание! | Не могу записать файл " + m_Db->base()), qPrintable(output));
        QCOMPARE(Snapshot(m_Db->base()), before);
    }

    // An archive made by Info-ZIP, with its entry for the base folder itself.
    void restoreInfoZipArchive()
    {
        QTemporaryDir source;
        const QString object = QStringLiteral("base/ПС Восточная/ТРДН-25000_110/");
        QVERIFY(dbtest::writeJson(source.filePath(object + "object.json"),
                                  QJsonObject{{"DeviceVersion", 200}, {"TechnologyIndex", "ТРДН-25000/110"}}));
        QVERIFY(ZipR(source.path(), Archive(QStringLiteral("info.zip")), {QStringLiteral("base")}));
        QVERIFY(ZipInfoNames(Archive(QStringLiteral("info.zip"))).contains("base/"));

        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
        QVERIFY(RestoreDatabase(Archive(QStringLiteral("info.zip")), nullptr));
        QCOMPARE(boxes.titledTexts(), QStringList());
        QCOMPARE(dbtest::readJson(m_Db->base(QStringLiteral("ПС Восточная/ТРДН-25000_110/object.json")))
                     .value("TechnologyIndex").toString(),
                 QStringLiteral("ТРДН-25000/110"));
        QVERIFY(!QFileInfo::exists(m_Db->base(QStringLiteral("base"))));

        Reload();
        QVERIFY(Level(QStringLiteral("ПС Восточная » ТРДН-25000/110")));
    }

    // Nothing of a hostile archive lands outside the database folder, no
    // link is made, and the files that are restored are plain readable files.
    void restoreHostileArchive()
    {
        QTemporaryDir outside;
        const QString base = m_Db->base();
        QVERIFY(QFile::link(outside.path(), m_Db->base(QStringLiteral("out"))));
        const QString script = QStringLiteral(
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
            "def add(name, data, mode=None):\n"
            "    info = zipfile.ZipInfo(name)\n"
            "    if mode is not None: info.external_attr = mode << 16\n"
            "    z.writestr(info, data)\n"
            "add('../evil1.txt', 'x')\n"
            "add('base/../../evil2.txt', 'x')\n"
            "add(sys.argv[2] + '/evil3.txt', 'x')\n"
            "add('base/P/../../evil4.txt', 'x')\n"
            "add('base/link', sys.argv[2], 0o120777)\n"
            "add('base/link/evil5.txt', 'x')\n"
            "add('base/out/evil6.txt', 'x')\n"
            "add('base/H/zero.json', '{}', 0o100000)\n"
            "add('base/H/suid.json', '{}', 0o104777)\n"
            "add('base/H/exec.json', '{}', 0o100777)\n"
            "add('base/H/leaf.json', 'x')\n"
            "add('base/H/D/', '', 0o040000)\n"
            "z.close()\n");
        const QString zip = Archive(QStringLiteral("hostile.zip"));
        QVERIFY(RunPython(script, {zip, outside.path()}));

        // An existing file without any permission is replaced readable.
        QVERIFY(dbtest::writeBytes(base + "/H/exec.json", "old"));
        // A link at a file's place is neither followed nor replaced.
        QTemporaryDir elsewhere;
        QVERIFY(dbtest::writeBytes(elsewhere.filePath("kept.json"), "kept"));
        QVERIFY(QFile::link(elsewhere.filePath("kept.json"), base + "/H/leaf.json"));
        QVERIFY(QFile::setPermissions(base + "/H/exec.json", QFileDevice::Permissions()));

        const QStringList dataBefore = QDir(m_Db->data()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
        QVERIFY(RestoreDatabase(zip, nullptr));
        QCOMPARE(boxes.titledTexts(), QStringList{"Потверждение | Перезаписать данные?"});

        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(m_Db->data()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), dataBefore);
        QCOMPARE(QDir(QFileInfo(m_Db->data()).path()).entryList({"evil*"}, QDir::AllEntries), QStringList());
        // Absolute and climbing names are not taken in below the base
        // either; a plain name under a refused link is an ordinary folder.
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({".trash", "H", "link", "out", North, South}));
        QVERIFY(!QFileInfo(base + "/link").isSymLink());
        QVERIFY(QFileInfo(base + "/out").isSymLink());
        for (const QString& name : QStringList{"zero.json", "suid.json", "exec.json"})
            QCOMPARE(ModeBits(base + "/H/" + name), 0644);
        QVERIFY(QFileInfo(base + "/H/D").isDir());
        QVERIFY(QFileInfo(base + "/H/D").isReadable());
        QVERIFY(QFileInfo(base + "/H/leaf.json").isSymLink());
        QFile kept(elsewhere.filePath("kept.json"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
    }

    // A file that cannot be written (its folder is a plain file on disk) is
    // reported, and the restore does not answer success.
    void restoreUnwritableTargetIsReported()
    {
        const QString base = m_Db->base();
        QVERIFY(dbtest::writeBytes(base + "/Blocked", "a file, not a folder"));
        const QString script = QStringLiteral(
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
            "z.writestr('base/Fine/object.json', '{}')\n"
            "z.writestr('base/Blocked/object.json', '{}')\n"
            "z.close()\n");
        const QString zip = Archive(QStringLiteral("blocked.zip"));
        QVERIFY(RunPython(script, {zip}));

        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
        bool written = false;
        QVERIFY(!RestoreDatabase(zip, nullptr, &written));
        QVERIFY(written); // the other file is there: the tree must be read again
        QCOMPARE(boxes.titledTexts(), QStringList{QStringLiteral("Внимание! | Не могу записать файл ")
                                          + base + QStringLiteral("/Blocked/object.json")});
        QVERIFY(QFileInfo(base + "/Fine/object.json").isFile());
        QVERIFY(QFileInfo(base + "/Blocked").isFile());
    }

    // Archives that claim sizes beyond the file or beyond reason are refused
    // before any of their data is read: the unreadable-archive box, nothing
    // written, and no attempt to reserve what they claim (the restore runs
    // in a child with a 1 GiB address space).
    void restoreCraftedSizes_data()
    {
        QTest::addColumn<QByteArray>("zip");
        const QByteArray name = "base/" + North.toUtf8() + "/crafted.json";
        const QByteArray content(300, '{');
        QTest::newRow("directory past the end") << HugeDirectoryZip();
        QTest::newRow("stored, huge compressed size")
            << OneEntryZip(name, content, false, 0x80000000, 0x80000000);
        QTest::newRow("deflated, compressed size past the end")
            << OneEntryZip(name, content, true, 0x7FFFFFF0, RealSize);
        QTest::newRow("deflated, huge size") << OneEntryZip(name, content, true, RealSize, 0x80000000);
    }
    void restoreCraftedSizes()
    {
        QFETCH(QByteArray, zip);
        const QString path = Archive(QStringLiteral("crafted.zip"));
        QVERIFY(dbtest::writeBytes(path, zip));
        const QMap<QString, QByteArray> before = Snapshot(m_Db->base());

        QCOMPARE(RestoreInChild(path),
                 "result 0 written 0\nbox Внимание! | Не могу прочитать файл " + path + "\n");
        QCOMPARE(Snapshot(m_Db->base()), before);
    }

    // A name holding a NUL or another control character refuses the whole
    // archive: the kernel would read "..<NUL>" as "..", a name other than
    // the one checked. Nothing lands anywhere, inside the base or out.
    void restoreControlCharacterNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        const QByteArray up("..\0/", 4);
        QTest::newRow("NUL after ..") << "base/" + up + "evil.json";
        QTest::newRow("sixteen NUL folders up") << "base/" + up.repeated(16) + EscapedTmpName();
        QTest::newRow("NUL inside a name") << "base/" + North.toUtf8() + QByteArray("/a.json\0.txt", 12);
        QTest::newRow("control character") << "base/" + North.toUtf8() + "/a\x01.json";
        QTest::newRow("DEL") << "base/" + North.toUtf8() + "/a\x7f.json";
    }
    void restoreControlCharacterNames()
    {
        QFETCH(QByteArray, name);
        const QString path = Archive(QStringLiteral("nul.zip"));
        QVERIFY(dbtest::writeBytes(path, OneEntryZip(name, "{}", true, RealSize, RealSize)));
        const QMap<QString, QByteArray> before = Snapshot(m_Db->data());
        const QString escaped = QStringLiteral("/") + QString::fromLatin1(EscapedTmpName());
        QFile::remove(escaped);

        const QString output = RestoreInChild(path);
        const bool escapedExists = QFileInfo::exists(escaped);
        QFile::remove(escaped);
        QVERIFY(!escapedExists);
        QCOMPARE(Snapshot(m_Db->data()), before);
        QVERIFY(!QFileInfo::exists(QFileInfo(m_Db->data()).path() + "/evil.json"));
        QCOMPARE(output, "result 0 written 0\nbox Внимание! | Не могу прочитать файл " + path + "\n");
    }

    // An entry whose data doesn't match its checksum is not written; the
    // others are, and the operator learns that the archive is damaged.
    void restoreDamagedEntry()
    {
        const QByteArray good = OneEntryZip("base/Good/object.json", "{}", false, RealSize, RealSize);
        QByteArray bad = OneEntryZip("base/Bad/object.json", "{}", false, RealSize, RealSize);
        // The stored data follows the 30-byte local header and the name.
        bad[30 + int(qstrlen("base/Bad/object.json")) + 1] = ']';
        const QString goodPath = Archive(QStringLiteral("good.zip"));
        const QString badPath = Archive(QStringLiteral("bad.zip"));
        QVERIFY(dbtest::writeBytes(goodPath, good));
        QVERIFY(dbtest::writeBytes(badPath, bad));

        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            QVERIFY(RestoreDatabase(goodPath, nullptr));
            QCOMPARE(boxes.titledTexts(), QStringList());
            QCOMPARE(Snapshot(m_Db->base()).value("Good/object.json"), QByteArray("{}"));
        }
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            bool written = true;
            QVERIFY(!RestoreDatabase(badPath, nullptr, &written));
            QVERIFY(!written);
            QCOMPARE(boxes.titledTexts(), QStringList{"Внимание! | Не могу прочитать файл " + badPath});
            // Its folder is not made either: it would be a plant.
            QVERIFY(!QFileInfo::exists(m_Db->base("Bad")));
        }
    }

    void restoreUnreadableArchive()
    {
        const QString notZip = Archive(QStringLiteral("notes.zip"));
        QVERIFY(dbtest::writeBytes(notZip, "not an archive"));
        const QMap<QString, QByteArray> before = Snapshot(m_Db->base());
        for (const QString& path : {notZip, Archive(QStringLiteral("missing.zip"))}) {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Yes));
            bool written = true;
            QVERIFY(!RestoreDatabase(path, nullptr, &written));
            QVERIFY(!written);
            QCOMPARE(boxes.titledTexts(), QStringList{"Внимание! | Не могу прочитать файл " + path});
        }
        QCOMPARE(Snapshot(m_Db->base()), before);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("KALVAR_RESTORE_ZIP"))
        return RestoreChild(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_DatabaseArchive test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_databasearchive.moc"
