/*
 * Tests the JSON record base and its typed readers. The ReadJson helpers turn a value of the wrong
 * type, range or presence into a zero or empty default. The load and save path is checked for
 * file-name bookkeeping, damage marking, sorted and versioned output, and for never altering the
 * old file when a save fails. TSampleStruct supplies FromJson and ToJson so that LoadFromFile and
 * SaveToFile can be driven. WriteFileAtomically and filesize::SaveWithLimit are also tested
 * directly, on links, modes and a capped file size.
 */
#include "SavedJSONParameters.h"

#include "AtomicFile.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A small record with one field of each kind, to exercise the base.
struct TSampleStruct : public TSavedJSONParameters
{
    // Count starts at 5 and Name at "kept", so a test can see whether a failed load left the
    // record untouched.
    int Count = 5;
    QString Name = QStringLiteral("kept");
    // Reads every field without checking for its presence, so an object missing a key would zero
    // that field; the failed-load tests therefore show that FromJson was never called.
    void FromJson(const QJsonObject& object) override
    {
        Count = ReadJsonInt(object, QStringLiteral("Count"));
        Name = ReadJsonString(object, QStringLiteral("Name"));
    }
    // Zeta is inserted first and Count last, so finding Count before Name before Zeta in the file
    // shows that keys are sorted on save rather than kept in insertion order.
    void ToJson(QJsonObject& object) override
    {
        object.insert(QStringLiteral("Zeta"), 1);
        object.insert(QStringLiteral("Name"), Name);
        object.insert(QStringLiteral("Count"), Count);
    }
};

// Text that is not a JSON object gives an empty object, so a bad literal here would read as all
// keys missing.
QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Returns empty bytes when the file can't be opened, the same result as an existing empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_SavedJSONParameters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only a number with a whole value in the 32-bit int range comes back: -2147483648 is exact,
    // while 2.5, 3000000000 and -2147483649 give 0, as do strings, booleans, null and a missing
    // key.
    void readInt_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("whole number") << QByteArray(R"({"k": 7})") << 7;
        // Written as -2147483647 - 1 so the minimum int is formed without an out-of-range literal.
        QTest::newRow("negative") << QByteArray(R"({"k": -2147483648})") << int(-2147483647 - 1);
        QTest::newRow("fraction") << QByteArray(R"({"k": 2.5})") << 0;
        QTest::newRow("string") << QByteArray(R"({"k": "7"})") << 0;
        QTest::newRow("boolean") << QByteArray(R"({"k": true})") << 0;
        QTest::newRow("too large") << QByteArray(R"({"k": 3000000000})") << 0;
        QTest::newRow("too small") << QByteArray(R"({"k": -2147483649})") << 0;
        QTest::newRow("missing") << QByteArray(R"({})") << 0;
        QTest::newRow("null") << QByteArray(R"({"k": null})") << 0;
    }
    void readInt()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        QCOMPARE(ReadJsonInt(parse(json.constData()), QStringLiteral("k")), expected);
    }

    // Numbers 1 and 2 read as true and 0 and 0.5 as false, while the string "true" stays false, so
    // text is never parsed as a boolean.
    void readBool_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QByteArray(R"({"k": true})") << true;
        QTest::newRow("false") << QByteArray(R"({"k": false})") << false;
        QTest::newRow("one") << QByteArray(R"({"k": 1})") << true;
        QTest::newRow("two") << QByteArray(R"({"k": 2})") << true;
        QTest::newRow("zero") << QByteArray(R"({"k": 0})") << false;
        QTest::newRow("half") << QByteArray(R"({"k": 0.5})") << false;
        QTest::newRow("string true") << QByteArray(R"({"k": "true"})") << false;
        QTest::newRow("missing") << QByteArray(R"({})") << false;
    }
    void readBool()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, expected);
        QCOMPARE(ReadJsonBool(parse(json.constData()), QStringLiteral("k")), expected);
    }

    // A wrong type gives 0.0 or a null QString, with no conversion between numbers and strings in
    // either direction.
    void readScalars()
    {
        const QJsonObject o = parse(R"({"d": 1.25, "s": "text", "n": 3, "i": "5"})");
        QCOMPARE(ReadJsonDouble(o, "d"), 1.25);
        QCOMPARE(ReadJsonDouble(o, "s"), 0.0);
        QCOMPARE(ReadJsonDouble(o, "missing"), 0.0);
        QCOMPARE(ReadJsonString(o, "s"), QStringLiteral("text"));
        QCOMPARE(ReadJsonString(o, "n"), QString());
    }

    // Exactly count slots are written: absent elements and non-numbers become 0, extra elements
    // are dropped, and a non-array or missing key zeroes every slot.
    void readDoubleArray_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("short array") << QByteArray(R"({"k": [5]})") << QList<double>{5, 0, 0};
        QTest::newRow("string inside") << QByteArray(R"({"k": [1, "x", 3]})") << QList<double>{1, 0, 3};
        QTest::newRow("long array") << QByteArray(R"({"k": [1, 2, 3, 4]})") << QList<double>{1, 2, 3};
        QTest::newRow("number") << QByteArray(R"({"k": 9})") << QList<double>{0, 0, 0};
        QTest::newRow("missing") << QByteArray(R"({})") << QList<double>{0, 0, 0};
    }
    void readDoubleArray()
    {
        QFETCH(QByteArray, json);
        QFETCH(QList<double>, expected);
        // Filled with 7 so that any slot the reader skipped would show as 7 instead of 0.
        double values[3] = {7, 7, 7};
        ReadJsonDoubleArray(parse(json.constData()), QStringLiteral("k"), values, 3);
        QCOMPARE((QList<double>{values[0], values[1], values[2]}), expected);
    }

    void doubleArrayRoundTrip()
    {
        // Negative, zero and tiny values check that sign and full double precision survive the
        // round trip through a JSON array.
        const double in[4] = {1.5, -2, 0, 1e-12};
        QJsonObject o;
        WriteJsonDoubleArray(o, "a", in, 4);
        QCOMPARE(o.value("a").toArray().size(), 4);
        double out[4];
        ReadJsonDoubleArray(o, "a", out, 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(out[i], in[i]);
        ReadJsonDoubleArray(o, "a", nullptr, 0); // count 0: nothing touched
    }

    void readDateTime()
    {
        const QJsonObject o = parse(R"({"t": "2024-03-05T14:07:09", "e": "", "n": 5, "b": "yesterday"})");
        QCOMPARE(ReadJsonDateTime(o, "t"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        QVERIFY(!ReadJsonDateTime(o, "e").isValid());
        QVERIFY(!ReadJsonDateTime(o, "n").isValid());
        QVERIFY(!ReadJsonDateTime(o, "b").isValid());
        QVERIFY(!ReadJsonDateTime(o, "missing").isValid());
    }

    // With no file name, Load and Save both fail without inventing a name or resetting the fields.
    void loadSaveWithoutFileName()
    {
        TSampleStruct s;
        QVERIFY(!s.Load());
        QVERIFY(!s.Save());
        QVERIFY(s.FileName.isEmpty());
        QCOMPARE(s.Count, 5);
    }

    // The path is kept even though the file is missing, which is what lets a later Save with no
    // argument create it there.
    void loadMissingFileKeepsName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("later.json");
        TSampleStruct s;
        QVERIFY(!s.LoadFromFile(path));
        QCOMPARE(s.FileName, path);
        QCOMPARE(s.Count, 5); // unchanged
        QVERIFY(s.Save());
        QVERIFY(QFile::exists(path));
    }

    // A file that is there but holds no JSON object is told apart from a
    // missing one, and the record keeps what it had.
    void loadMalformed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("hello world");
        QTest::newRow("array") << QByteArray("[1, 2, 3]");
        QTest::newRow("string") << QByteArray("\"text\"");
        QTest::newRow("truncated") << QByteArray("{\"Count\": 3, ");
        QTest::newRow("number out of range") << QByteArray("{\"Count\": 1e999}");
        QTest::newRow("trailing garbage") << QByteArray("{\"Count\": 3} x");
    }
    // Each row's bytes are written raw. A failed load must set FileDamaged, keep DeviceVersion at
    // 200 and the fields as they were, and leave the file's bytes unchanged.
    void loadMalformed()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        TSampleStruct s;
        s.Count = 9;
        QVERIFY(!s.LoadFromFile(path));
        QVERIFY(s.FileDamaged);
        QCOMPARE(s.FileName, path);
        QCOMPARE(s.DeviceVersion, 200);
        QCOMPARE(s.Count, 9);
        QCOMPARE(s.Name, QStringLiteral("kept"));
        QCOMPARE(readAll(path), content);

        // A missing file is no damaged one; a sound file clears the mark.
        QVERIFY(!s.LoadFromFile(dir.filePath("absent.json")));
        QVERIFY(!s.FileDamaged);
        // Count is still 9 after the failed loads, so the sound load below has to read back the 9
        // saved here.
        QVERIFY(s.SaveToFile(path));
        QVERIFY(!s.LoadFromFile(path + "x"));
        QVERIFY(s.LoadFromFile(path));
        QVERIFY(!s.FileDamaged);
        QCOMPARE(s.Count, 9);
    }

    // Output has four-space indentation, sorted keys and a DeviceVersion of 200 added next to the
    // keys from ToJson.
    void savedFileIsSortedIndentedAndVersioned()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("rec.json");
        TSampleStruct s;
        s.Count = 12;
        s.Name = QStringLiteral("Подстанция");
        QVERIFY(s.SaveToFile(path));
        const QByteArray text = readAll(path);
        // Count sorting ahead of DeviceVersion shows that the version key is merged into the same
        // sorted object, not prepended.
        QVERIFY(text.startsWith("{\n    \"Count\": 12,\n    \"DeviceVersion\": 200,"));
        QVERIFY(text.indexOf("\"Name\"") < text.indexOf("\"Zeta\""));

        // An independent reader agrees with ours.
        const QString python = QStandardPaths::findExecutable("python3");
        // The Python cross-check runs only when python3 is on PATH. It asserts sorted keys and
        // that the non-Latin name decodes as UTF-8. The round trip below runs either way.
        if (!python.isEmpty()) {
            QProcess p;
            p.start(python, {"-c",
                             "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'));"
                             "assert list(d)==sorted(d); print(d['DeviceVersion'], d['Count'], d['Name'])",
                             path});
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
            QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                     QStringLiteral("200 12 Подстанция"));
        }

        TSampleStruct back;
        QVERIFY(back.LoadFromFile(path));
        QCOMPARE(back.DeviceVersion, 200);
        QCOMPARE(back.Count, 12);
        QCOMPARE(back.Name, s.Name);
    }

    // A failed save must create neither the folder nor any temporary file in the parent.
    void saveIntoMissingFolderCreatesNothing()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("absent");
        TSampleStruct s;
        QVERIFY(!s.SaveToFile(folder + "/rec.json"));
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    }

    void failedSaveKeepsOldFile()
    {
        // Root may write into a folder without write permission, so the save would succeed and the
        // test could not fail it.
        if (geteuid() == 0)
            QSKIP("root ignores folder permissions");
        QTemporaryDir dir;
        const QString path = dir.filePath("rec.json");
        TSampleStruct s;
        s.Count = 1;
        QVERIFY(s.SaveToFile(path));
        const QByteArray before = readAll(path);
        // Without write permission on the folder, no temporary file can be made beside the target.
        // Permissions are restored before the checks so that QTemporaryDir can still delete the
        // folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        s.Count = 2;
        const bool saved = s.SaveToFile(path);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
        QCOMPARE(readAll(path), before);
    }

    // The same guarantee where folder rights do not stop us (root): the
    // write itself fails part-way, here at a file-size limit.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("rec.json");
        TSampleStruct s;
        s.Count = 1;
        QVERIFY(s.SaveToFile(path));
        const QByteArray before = readAll(path);

        // A 64 KiB name makes the new text far larger than the 4096-byte limit, so the write fails
        // partway rather than at open.
        s.Name = QString(64 * 1024, QLatin1Char('x'));
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write instead fails with an error.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = s.SaveToFile(path);
        // The limit and the handler are put back before any check, so a failing check can't leave
        // the test process capped.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved);
        QCOMPARE(readAll(path), before);
        // Only rec.json remains, so the partly written temporary file was removed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"rec.json"});
    }

    // The shared writer replaces the file a link points at and keeps an
    // existing file's permissions; a new file gets what the mask leaves.
    void atomicWriteKeepsModeAndLinks()
    {
        // Returns the permission bits including the setuid, setgid and sticky bits, or -1 when
        // stat fails.
        const auto mode = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        QTemporaryDir dir;
        const QString path = dir.filePath("rec.json");
        QVERIFY(WriteFileAtomically(path, "one"));
        // The umask can only be read by setting it, so it is set to 0 and put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // A new file gets 0666 with the mask's bits cleared; for example, mask 022 gives 0644.
        QCOMPARE(mode(path), int(0666 & ~mask));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                | QFileDevice::WriteUser | QFileDevice::ReadGroup));
        QVERIFY(QFile::link(path, dir.filePath("link.json")));
        // Writing through the link must replace its target: the link stays a link, and rec.json
        // gets the new bytes and keeps its 0640 mode.
        QVERIFY(WriteFileAtomically(dir.filePath("link.json"), "two"));
        QVERIFY(QFileInfo(dir.filePath("link.json")).isSymLink());
        QCOMPARE(readAll(path), QByteArray("two"));
        QCOMPARE(mode(path), 0640);
        QVERIFY(QDir().mkdir(dir.filePath("folder.json")));
        QString error;
        // A folder at the path makes the write fail with an error text. The listing below, which
        // includes hidden entries, shows that no temporary file was left.
        QVERIFY(!WriteFileAtomically(dir.filePath("folder.json"), "three", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList({"folder.json", "link.json", "rec.json"}));
    }

    // Records of any size onto a disk that takes only part of them, in a
    // child process: a small one reaches the disk only when it is committed,
    // which Qt reports as done although the write failed.
    void writeOntoFullDisk_data()
    {
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("limitDivisor"); // of the old file's size
        QTest::newRow("small record, half fits") << 40 << 2;
        QTest::newRow("small record, nothing fits") << 40 << 0;
        QTest::newRow("large record, half fits") << 64 * 1024 << 2;
    }
    void writeOntoFullDisk()
    {
        QFETCH(int, nameLength);
        QFETCH(int, limitDivisor);
        QTemporaryDir dir;
        const QString path = dir.filePath("rec.json");
        TSampleStruct s;
        s.Name = QString(nameLength, QLatin1Char('a'));
        QVERIFY(s.SaveToFile(path));
        const QByteArray before = readAll(path);

        s.Name = QString(nameLength, QLatin1Char('b'));
        // A divisor of 2 caps the size at half the old file, for example 50 bytes for a 100-byte
        // file, and a divisor of 0 allows nothing.
        const long long limit = limitDivisor ? before.size() / limitDivisor : 0;
        // Under the cap the save must come back as Refused, and both the old bytes and the lone
        // directory entry must be unchanged.
        QCOMPARE(filesize::SaveWithLimit(limit, [&s, &path] { return s.SaveToFile(path); }), filesize::Refused);
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{"rec.json"});

        // The shared writer of raw bytes keeps the same rule.
        const QByteArray raw(before.size(), 'r');
        // The raw bytes are the old file's size, so they exceed the same cap just as the record
        // did.
        QCOMPARE(filesize::SaveWithLimit(limit, [&path, &raw] { return WriteFileAtomically(path, raw); }),
                 filesize::Refused);
        QCOMPARE(readAll(path), before);
        // Without the cap the same bytes are written, which shows that the refusal came from the
        // limit alone.
        QVERIFY(WriteFileAtomically(path, raw));
        QCOMPARE(readAll(path), raw);
    }
};

// Only QCoreApplication is needed, since no test uses widgets.
QTEST_GUILESS_MAIN(tst_SavedJSONParameters)
#include "tst_savedjsonparameters.moc"
