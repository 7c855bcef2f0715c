/*
 * Tests how renaming or deleting a test or measurement keeps the complex report files and the
 * loaded report levels in step with the folders on disk. Each slot builds its own fixture with
 * makeSample, loads it, acts through the level API, then compares report entries read from the
 * file (fileEntries) with those the report level holds (shown), both as "code folder/file" so
 * lists compare directly. installSetup replaces the test settings screen with one that accepts at
 * once under a given name, so OnEdit runs without a dialog. Several checks reload the tree to show
 * the entries still resolve from disk alone.
 */
#include "DatabaseFixture.h"

#include "ComplexReportLevel.h"
#include "DatabaseLevel.h"
#include "MeasurementLevel.h"
#include "TestLevel.h"

#include <QtTest>

using namespace dbtest;

// Renaming a test keeps the complex reports that show its measurements.
class tst_ReportRename : public QObject
{
    Q_OBJECT

private:
    // One fixed save time for every test made here, so settings differ only where a test means
    // them to.
    static QDateTime saved() { return QDateTime(QDate(2024, 1, 1), QTime(8, 0)); }

    // Object "Obj" with tests "A" (two measurements) and "B" (one), a report
    // "R" with entries in both tests, a report "Other" only in "B".
    static bool makeSample(TDatabaseFixture& db)
    {
        // The chain stops at the first failed step. Report "R" holds codes 30, 30 and 45, two
        // entries in folder "ta" and one in "tb"; "Other" holds only the "tb" entry.
        return db.makeObject("P/O", "Obj") && db.makeTest("P/O/ta", "A", 30, saved())
            && db.makeMeasurement("P/O/ta/measurement_20240101_000000_freqfix.json", 30, 30)
            && db.makeMeasurement("P/O/ta/measurement_20240102_000000_freqfix.json", 30, 30)
            && db.makeTest("P/O/tb", "B", 45, saved())
            && db.makeMeasurement("P/O/tb/measurement_20240103_000000_r600.json", 45, 45)
            && writeJson(db.base("P/O/report_20240104_000000.json"),
                         QJsonObject{{"Count", 3}, {"ReportName", "R"}, {"Comment", "c"}, {"Winding", 2},
                                     {"SaveDateTime", "2024-01-04T00:00:00"},
                                     {"Test_1", 30}, {"Meas_1", "ta/measurement_20240101_000000_freqfix.json"},
                                     {"Test_2", 30}, {"Meas_2", "ta/measurement_20240102_000000_freqfix.json"},
                                     {"Test_3", 45}, {"Meas_3", "tb/measurement_20240103_000000_r600.json"}})
            && writeJson(db.base("P/O/report_20240105_000000.json"),
                         QJsonObject{{"Count", 1}, {"ReportName", "Other"},
                                     {"Test_1", 45}, {"Meas_1", "tb/measurement_20240103_000000_r600.json"}});
    }

    // The entries of a report file as "code folder/file".
    static QStringList fileEntries(const QString& path)
    {
        const QJsonObject file = readJson(path);
        QStringList entries;
        // Reads entries 1 to Count; a missing Count reads as 0 and gives an empty list, as for
        // "Other" once test "B" is gone.
        for (int n = 1; n <= file.value("Count").toInt(); ++n)
            entries << QString::number(file.value(QString("Test_%1").arg(n)).toInt()) + " "
                    + file.value(QString("Meas_%1").arg(n)).toString();
        return entries;
    }

    // The entries a report level shows, as "code folder/file".
    static QStringList shown(TDBLevel* level, const QString& objectFolder)
    {
        QStringList entries;
        auto* report = dynamic_cast<TComplexReportLevel*>(level);
        // A one-item marker list in place of a crash, so a missing or wrong level shows up as a
        // failed comparison.
        if (!report)
            return {"no report"};
        for (const auto& [code, measurement] : report->Selection)
            entries << QString::number(code) + " " + QDir(objectFolder).relativeFilePath(measurement->Path());
        return entries;
    }

    static void installSetup(const QString& newName)
    {
        // Every later OnEdit in the process uses this screen: it copies the test's current
        // settings and accepts them with the new name and an empty third string.
        DatabaseScreens.EditTestSettings =
            [newName](QWidget*, TObjectLevel*, TTestLevel* test,
                      const std::function<bool(const TMeasurementSettingsStruct&, const QString&, const QString&)>&
                          accept) {
                TMeasurementSettingsStruct settings;
                test->CopyTo(&settings);
                return accept(settings, newName, QString());
            };
    }

private slots:
    void renameKeepsEntriesAfterReload()
    {
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.load());
        const QJsonObject otherBefore = readJson(db.base("P/O/report_20240105_000000.json"));
        installSetup("A новый");
        // Levels are found by their shown names joined with " » ", not by folder names.
        auto* test = static_cast<TTestLevel*>(db.find("P » Obj » A"));
        QVERIFY(test);
        QVERIFY(test->OnEdit());
        // The test's folder is moved to a folder named after the new test name.
        QVERIFY(QFileInfo(db.base("P/O/A новый")).isDir());

        const QJsonObject file = readJson(db.base("P/O/report_20240104_000000.json"));
        QCOMPARE(file.value("Count").toInt(), 3);
        // Entries in the renamed folder are rewritten to the new folder, while the "tb" entry
        // below keeps its path.
        QCOMPARE(file.value("Meas_1").toString(), QString("A новый/measurement_20240101_000000_freqfix.json"));
        QCOMPARE(file.value("Meas_2").toString(), QString("A новый/measurement_20240102_000000_freqfix.json"));
        QCOMPARE(file.value("Meas_3").toString(), QString("tb/measurement_20240103_000000_r600.json"));
        // What the file held besides the entries stays.
        QCOMPARE(file.value("Comment").toString(), QString("c"));
        QCOMPARE(file.value("Winding").toInt(), 2);
        QCOMPARE(file.value("SaveDateTime").toString(), QString("2024-01-04T00:00:00"));
        // A report without entries in the renamed test is not touched.
        QCOMPARE(readJson(db.base("P/O/report_20240105_000000.json")), otherBefore);

        // A second load builds the report from the rewritten file, so its three entries must
        // resolve to the moved measurements.
        QVERIFY(db.load());
        auto* report = static_cast<TComplexReportLevel*>(db.find("P » Obj » R"));
        QVERIFY(report);
        QCOMPARE(report->Selection.size(), std::size_t(3));
        QStringList paths;
        for (const auto& [code, measurement] : report->Selection)
            paths << QString::number(code) + " " + QDir(db.base("P/O")).relativeFilePath(measurement->Path());
        QCOMPARE(paths, (QStringList{"30 A новый/measurement_20240101_000000_freqfix.json",
                                     "30 A новый/measurement_20240102_000000_freqfix.json",
                                     "45 tb/measurement_20240103_000000_r600.json"}));
    }

    void sameNameOrFailedRenameWritesNothing()
    {
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.load());
        const QString reportPath = db.base("P/O/report_20240104_000000.json");
        const QJsonObject before = readJson(reportPath);
        auto* test = static_cast<TTestLevel*>(db.find("P » Obj » A"));
        // The folder name "tb" is taken by the other test's folder.
        QVERIFY(!test->Rename("tb"));
        QCOMPARE(readJson(reportPath), before);
        // Same folder name: nothing moved, nothing written.
        QVERIFY(test->Rename("ta"));
        QCOMPARE(readJson(reportPath), before);
    }

    // A delete writes the reports again without what left the disk, so the
    // next start shows no other test's files of the same name in them.
    void deleteRewritesReports_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("child"); // the level's child at that place instead
        QTest::addColumn<QStringList>("report");
        QTest::addColumn<QStringList>("other");
        const QString m1 = "30 ta/measurement_20240101_000000_freqfix.json";
        const QString m2 = "30 ta/measurement_20240102_000000_freqfix.json";
        const QString m3 = "45 tb/measurement_20240103_000000_r600.json";
        // Removing "A" leaves only m3 in "R"; removing its first measurement leaves m2 and m3;
        // removing "B" leaves m1 and m2 in "R" and empties "Other".
        QTest::newRow("test") << "P » Obj » A" << -1 << QStringList{m3} << QStringList{m3};
        QTest::newRow("measurement") << "P » Obj » A" << 0 << QStringList{m2, m3} << QStringList{m3};
        QTest::newRow("test of both reports") << "P » Obj » B" << -1 << QStringList{m1, m2} << QStringList{};
    }
    void deleteRewritesReports()
    {
        QFETCH(QString, level);
        QFETCH(int, child);
        QFETCH(QStringList, report);
        QFETCH(QStringList, other);
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        // Test "C" holds files of the same names as those of "A" and "B".
        QVERIFY(db.makeTest("P/O/tc", "C", 30, saved()));
        for (const char* file : {"measurement_20240101_000000_freqfix.json", "measurement_20240102_000000_freqfix.json",
                                 "measurement_20240103_000000_r600.json"})
            QVERIFY(db.makeMeasurement("P/O/tc/" + QString(file), 30, 30));
        QVERIFY(db.load());
        const QString reportPath = db.base("P/O/report_20240104_000000.json");
        const QString otherPath = db.base("P/O/report_20240105_000000.json");
        const QJsonObject reportBefore = readJson(reportPath);
        // A child of -1 means the level itself; otherwise the child at that index is removed.
        TDBLevel* removed = child < 0 ? db.find(level) : db.find(level)->ChildAt(child);
        QVERIFY(removed);
        if (child >= 0)
            QCOMPARE(removed->EntryName(), QString("measurement_20240101_000000_freqfix.json"));
        {
            // Scoped so only boxes raised during the delete are counted.
            TMessageBoxWatcher watcher;
            QVERIFY(RemoveLevel(removed));
            QCOMPARE(watcher.count(), 0);
        }
        QCOMPARE(fileEntries(reportPath), report);
        QCOMPARE(fileEntries(otherPath), other);
        // What the file held besides the entries stays.
        const QJsonObject reportAfter = readJson(reportPath);
        // Only the entries change; the other keys of the report must compare equal before and
        // after.
        for (const char* key : {"ReportName", "Comment", "Winding", "SaveDateTime"})
            QCOMPARE(reportAfter.value(QLatin1String(key)), reportBefore.value(QLatin1String(key)));
        QCOMPARE(shown(db.find("P » Obj » R"), db.base("P/O")), report);

        // The tree is dropped and nulled so the next load builds it from the files alone.
        delete DatabaseRoot;
        DatabaseRoot = nullptr;
        QVERIFY(db.load());
        QCOMPARE(shown(db.find("P » Obj » R"), db.base("P/O")), report);
        QCOMPARE(shown(db.find("P » Obj » Other"), db.base("P/O")), other);
        // Deleting in "A" or "B" must leave all three same-named files of "C" in place.
        QCOMPARE(db.find("P » Obj » C")->ChildCount(), 3);
    }

    // A report that can't be written after a delete is shown; the delete
    // stands and the report in the tree no longer shows the test.
    void failedReportRewriteAfterDeleteIsShown()
    {
        TDatabaseFixture db;
        QVERIFY(makeSample(db));
        QVERIFY(db.load());
        const QString reportPath = db.base("P/O/report_20240104_000000.json");
        const QString otherPath = db.base("P/O/report_20240105_000000.json");
        const QJsonObject reportBefore = readJson(reportPath);
        const QJsonObject otherBefore = readJson(otherPath);
        int tried = 0;
        // Refuses only the "remove-report" step and counts its tries; every other step goes on.
        LevelStepHook = [&tried](const QString& step, const QString&) {
            if (step != "remove-report")
                return true;
            ++tried;
            return false;
        };
        TMessageBoxWatcher watcher;
        const bool removed = RemoveLevel(db.find("P » Obj » A"));
        // Cleared before any check, so a failed QVERIFY cannot leave the hook refusing report
        // writes in later steps.
        LevelStepHook = nullptr;
        QVERIFY(removed);
        // Only "R" has entries in "A", so one report write is tried and "Other" is not rewritten.
        QCOMPARE(tried, 1);
        // One box, given as "title | text", naming the report file that could not be written.
        QCOMPARE(watcher.titledTexts(), QStringList{"Внимание! | Ошибка при записи файла:\n" + reportPath});
        QVERIFY(!QFileInfo::exists(db.base("P/O/ta")));
        // The refused write leaves the report file as it was, while the level in memory, checked
        // below, already drops the deleted test's entries.
        QCOMPARE(readJson(reportPath), reportBefore);
        QCOMPARE(readJson(otherPath), otherBefore);
        QCOMPARE(shown(db.find("P » Obj » R"), db.base("P/O")),
                 QStringList{"45 tb/measurement_20240103_000000_r600.json"});
    }
};

QTEST_MAIN(tst_ReportRename)
#include "tst_reportrename.moc"
