// Records of the program on a bad day: a save onto a full disk, and a file
// that is there but holds no record.

#include "DatabaseFixture.h"
#include "FileSizeLimit.h"

#include "ComplexReportLevel.h"
#include "Constants.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "ProgramDir.h"
#include "TestLevel.h"
#include "UnreadableFiles.h"

#include <QtTest>

#include <functional>

using namespace dbtest;

namespace {

// Tests two failure paths of the record store: saving each kind of record through a size limit
// smaller than the result, and loading a tree in which some record files are empty, cut short or
// not a JSON object. Each test slot gets a fresh TDatabaseFixture from init, built by buildSmall
// and loaded with AppConfig pointing at its data folder; cleanup drops it and resets the program
// folder and the three global settings structs, so no slot sees another's state. saveOf pairs a
// record's file with an edit that lengthens it and the call that writes it, and levelAt finds the
// loaded level behind a slash path.
const QString Object = QStringLiteral("P/T1");
const QString Test = QStringLiteral("P/T1/Вводы");
const QString Meas = QStringLiteral("P/T1/Вводы/measurement_20240305_101500_freqfix.json");
const QString Report = QStringLiteral("P/T1/report_20240306_090000.json");

// Returns the marker text "<missing>" when the file can't be opened, so comparing against old
// contents also fails when the file has vanished.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& folder)
{
    // Lists hidden and system entries too, so a leftover temporary file of any kind changes the
    // list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// One plant, one object with a test, a measurement and a report.
bool buildSmall(TDatabaseFixture& db)
{
    // Each step runs even after an earlier one fails, because the call comes before "&& ok"; the
    // result is false if any step failed.
    bool ok = db.makeObject(Object, QStringLiteral("Т-1"), QStringLiteral("Блок 1"));
    ok = db.makeTest(Test, QStringLiteral("Вводы"), 30, QDateTime(QDate(2024, 3, 5), QTime(10, 0))) && ok;
    ok = db.makeMeasurement(Meas, 30, 30, QStringLiteral("до ремонта")) && ok;
    ok = writeJson(db.base(Report),
                   QJsonObject{{"DeviceVersion", 200},
                               {"ReportName", QStringLiteral("Отчёт")},
                               {"Count", 1},
                               {"Test_1", 30},
                               {"Meas_1", QStringLiteral("Вводы/measurement_20240305_101500_freqfix.json")},
                               {"SaveDateTime", QStringLiteral("2024-03-06T09:00:00")}})
        && ok;
    return ok;
}

// Walks the loaded tree one path part at a time from the base level, for example "P/T1" goes base,
// then "P", then "T1". The first part not found makes the result null, and a null result is also
// how the tests check that a level is not listed.
TDBLevel* levelAt(TDatabaseFixture& db, const QString& path)
{
    TDBLevel* level = db.baseLevel();
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (!level)
            return nullptr;
        level = level->FindChildByPath(TDBLevel::JoinPath(level, part));
    }
    return level;
}

// A save as the program makes it: the file it writes, and the edit that
// makes the record at least as long as before.
struct TSave
{
    QString path;
    // Changes the in-memory record only; nothing reaches the disk until save runs.
    std::function<void()> change;
    std::function<bool()> save;
};

} // namespace

class tst_RecordFaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TDatabaseFixture> m_db;

    TSave saveOf(const QString& kind)
    {
        TDatabaseFixture& db = *m_db;
        // 300 characters at two UTF-8 bytes each add 600 bytes, which keeps the edited record
        // longer than the old file for every kind.
        const QString longText(300, QChar(0x0416)); // UTF-8: two bytes each
        if (kind == "config") {
            // Points the program folder at the data folder so the config file is read and written
            // there; cleanup sets it back to an empty path.
            SetProgramDir(db.data());
            return {QDir(db.data()).filePath(ConfigFileName), [=] { AppConfig.BoardUser = longText; },
                    [] { return AppConfig.SaveConfig(); }};
        }
        if (kind == "user settings") {
            return {db.data(UserSettingsFileName), [=] { UserSettings.SelectedObjectPath = longText; },
                    [] { return UserSettings.Save(); }};
        }
        if (kind == "temperature tables") {
            return {db.data(AdjSettingsFileName),
                    [=] {
                        TAdjStruct table;
                        table.Name = longText;
                        table.Temps.append({20.0, 1.0});
                        AdjSettings.Adjs.append(table);
                    },
                    [] { return AdjSettings.Save(); }};
        }
        if (kind == "passport") {
            // The levels exist because init has already loaded the tree that buildSmall wrote.
            auto* object = static_cast<TObjectLevel*>(levelAt(db, Object));
            return {db.base(Object + "/object.json"), [=] { object->Comment = longText; },
                    [=] { return object->SaveToDisk(); }};
        }
        if (kind == "test settings") {
            auto* test = static_cast<TTestLevel*>(levelAt(db, Test));
            return {db.base(Test + "/settings.json"), [=] { test->Comment = longText; },
                    [=] { return test->SaveToDisk(); }};
        }
        if (kind == "measurement") {
            auto* measurement = static_cast<TMeasurementLevel*>(levelAt(db, Meas));
            return {db.base(Meas), [=] { measurement->Comment = longText; },
                    [=] { return measurement->SaveToFile(measurement->Path()); }};
        }
        if (kind == "complex report") {
            auto* report = static_cast<TComplexReportLevel*>(levelAt(db, Report));
            return {db.base(Report), [=] { report->Comment = longText; },
                    [=] { return report->SaveToFile(report->Path()); }};
        }
        // An unknown kind yields an empty save function, which the QVERIFY on save.save in
        // saveOntoFullDisk rejects.
        return {};
    }

private Q_SLOTS:
    void initTestCase() { SetUnreadableFilesShown(true); }

    void init()
    {
        m_db = std::make_unique<TDatabaseFixture>();
        QVERIFY(buildSmall(*m_db));
        // Set before load so the fixture's tree and the settings files live under the fixture's
        // data folder.
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = m_db->data();
        QVERIFY(m_db->load());
    }

    void cleanup()
    {
        m_db.reset();
        SetProgramDir(QString());
        AppConfig = TAppConfigStruct();
        UserSettings = TUserSettingsStruct();
        AdjSettings = TAdjSettingsStruct();
    }

    // Every record the program saves, written where the disk takes only half
    // of it: the save says so, the old file stays byte for byte and no
    // temporary is left. The same save with room succeeds.
    void saveOntoFullDisk_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"config", "user settings", "temperature tables", "passport", "test settings",
                                 "measurement", "complex report"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    // Flow: make sure the file exists, snapshot its bytes and its folder, edit, save under a limit
    // of half the old size and expect a refusal with nothing changed, then save with no limit and
    // expect a longer file.
    void saveOntoFullDisk()
    {
        QFETCH(QString, kind);
        const TSave save = saveOf(kind);
        QVERIFY(save.save);
        // The config and settings files may not exist in a fresh fixture, so one unlimited save
        // writes them to get old contents to guard.
        if (!QFileInfo::exists(save.path))
            QVERIFY(save.save()); // the settings files are written here first
        const QByteArray before = readAll(save.path);
        // A record of at least 41 bytes keeps half of it a real, non-zero limit.
        QVERIFY(before.size() > 40);
        const QString folder = QFileInfo(save.path).absolutePath();
        const QStringList folderBefore = entries(folder);

        save.change();
        // For an old file of, say, 200 bytes the limit is 100 bytes while the edited record needs
        // over 800, so the write cannot fit.
        QCOMPARE(filesize::SaveWithLimit(before.size() / 2, save.save), filesize::Refused);
        QCOMPARE(readAll(save.path), before);
        // An unchanged folder listing shows the refused save left no partial or temporary file
        // beside the record.
        QCOMPARE(entries(folder), folderBefore);

        QVERIFY(save.save());
        // Proves the edit reached the file and that the earlier refusal came from the limit alone.
        QVERIFY(readAll(save.path).size() > before.size());
    }

    // A file that is there but holds no record is not shown as one; one box
    // names every such file of the pass, and the files stay as they were.
    void damagedRecordIsNotShown_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("hidden"); // the level that is not listed
        QTest::newRow("empty measurement") << Meas << QByteArray() << Meas;
        QTest::newRow("measurement cut short") << Meas << QByteArray("{\"DeviceVersion\": 200, \"RES") << Meas;
        // 1e999 is beyond the range of a double, so the text is valid JSON syntax but not a usable
        // number.
        QTest::newRow("number out of range") << Meas << QByteArray("{\"DeviceVersion\": 1e999}") << Meas;
        QTest::newRow("empty passport") << Object + "/object.json" << QByteArray() << Object;
        QTest::newRow("passport not an object") << Object + "/object.json" << QByteArray("[1, 2]") << Object;
        QTest::newRow("empty test settings") << Test + "/settings.json" << QByteArray() << Test;
        QTest::newRow("empty report") << Report << QByteArray() << Report;
        QTest::newRow("report is text") << Report << QByteArray("report") << Report;
    }
    void damagedRecordIsNotShown()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, hidden);
        // Overwrites a record that buildSmall made valid, so only the damage differs between rows.
        QVERIFY(writeBytes(m_db->base(file), content));
        // A second damaged file elsewhere, for the one box.
        QVERIFY(writeBytes(m_db->base("P/T2/object.json"), ""));

        TMessageBoxWatcher boxes;
        QVERIFY(m_db->load());
        QVERIFY(levelAt(*m_db, "P"));
        // The object at P/T2 has nothing but an empty passport, so it must not be listed either.
        QVERIFY(!levelAt(*m_db, "P/T2"));
        QVERIFY(!levelAt(*m_db, hidden));
        // The levels above it are there, and their other children.
        const QString parent = hidden.section(QLatin1Char('/'), 0, -2);
        QVERIFY(levelAt(*m_db, parent));
        // The report and measurement rows also check siblings; for the object and test rows the
        // siblings go with the hidden level.
        if (hidden != Meas && hidden != Test && hidden != Object) {
            QVERIFY(levelAt(*m_db, Meas));
        } else if (hidden == Meas) {
            QVERIFY(levelAt(*m_db, Test));
            QVERIFY(levelAt(*m_db, Report));
        }

        // The box may come only after events are processed, so the count is polled for up to ten
        // seconds rather than read right after load.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 10000);
        QCOMPARE(boxes.seen.first().icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen.first().title, QStringLiteral("Внимание!"));
        const QString text = boxes.seen.first().text;
        QVERIFY2(text.startsWith(QStringLiteral("Не могу прочитать файлы:\n")), qPrintable(text));
        // Both damaged paths are in the one text, in native separators, which shows the files of
        // one load pass are gathered into a single box.
        QVERIFY2(text.contains(QDir::toNativeSeparators(m_db->base(file))), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(m_db->base("P/T2/object.json"))), qPrintable(text));
        // Loading must not repair, truncate or delete the damaged files.
        QCOMPARE(readAll(m_db->base(file)), content);
        QCOMPARE(readAll(m_db->base("P/T2/object.json")), QByteArray());
        // A short wait then a count of one shows no second box follows for the same pass.
        QTest::qWait(50);
        QCOMPARE(boxes.count(), 1);
    }

    // A test folder whose settings are sound JSON of another version stays a
    // folder of someone else's: not listed, not reported.
    void foreignTestFolderIsQuiet()
    {
        // Rewrites the existing test with the extra argument 100, which per the comment above
        // gives settings of another version that still parse as JSON.
        QVERIFY(m_db->makeTest(Test, QStringLiteral("Вводы"), 30, QDateTime(QDate(2024, 3, 5), QTime(10, 0)), 100));
        TMessageBoxWatcher boxes;
        QVERIFY(m_db->load());
        QVERIFY(levelAt(*m_db, Object));
        QVERIFY(!levelAt(*m_db, Test));
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QCOMPARE(boxes.count(), 0);
        // Nothing is queued either, so no box can appear later for this folder.
        QVERIFY(PendingUnreadableFiles().isEmpty());
    }

    // With twelve paths, the text lists the first ten (/f0 to /f9), one per line, and ends with a
    // line counting the 12 - 10 = 2 left out; a single path uses the one-line form.
    void unreadableText()
    {
        QCOMPARE(UnreadableFilesText({"/a/b.json"}), QStringLiteral("Не могу прочитать файл /a/b.json"));
        QStringList many;
        for (int i = 0; i < 12; ++i)
            many << QStringLiteral("/f%1").arg(i);
        const QString text = UnreadableFilesText(many);
        QVERIFY(text.startsWith(QStringLiteral("Не могу прочитать файлы:\n/f0\n")));
        QVERIFY(text.contains(QStringLiteral("\n/f9\n")));
        QVERIFY(!text.contains(QStringLiteral("/f10")));
        QVERIFY(text.endsWith(QStringLiteral("\nи ещё 2")));
    }
};

QTEST_MAIN(tst_RecordFaults)
#include "tst_recordfaults.moc"
