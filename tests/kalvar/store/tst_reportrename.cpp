#include "DatabaseFixture.h"

#include "ComplexReportLevel.h"
#include "MeasurementLevel.h"
#include "TestLevel.h"

#include <QtTest>

using namespace dbtest;

// Renaming a test keeps the complex reports that show its measurements.
class tst_ReportRename : public QObject
{
    Q_OBJECT

private:
    static QDateTime saved() { return QDateTime(QDate(2024, 1, 1), QTime(8, 0)); }

    // Object "Obj" with tests "A" (two measurements) and "B" (one), a report
    // "R" with entries in both tests, a report "Other" only in "B".
    static bool makeSample(TDatabaseFixture& db)
    {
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

    static void installSetup(const QString& newName)
    {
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
        auto* test = static_cast<TTestLevel*>(db.find("P » Obj » A"));
        QVERIFY(test);
        QVERIFY(test->OnEdit());
        QVERIFY(QFileInfo(db.base("P/O/A новый")).isDir());

        const QJsonObject file = readJson(db.base("P/O/report_20240104_000000.json"));
        QCOMPARE(file.value("Count").toInt(), 3);
        QCOMPARE(file.value("Meas_1").toString(), QString("A новый/measurement_20240101_000000_freqfix.json"));
        QCOMPARE(file.value("Meas_2").toString(), QString("A новый/measurement_20240102_000000_freqfix.json"));
        QCOMPARE(file.value("Meas_3").toString(), QString("tb/measurement_20240103_000000_r600.json"));
        // What the file held besides the entries stays.
        QCOMPARE(file.value("Comment").toString(), QString("c"));
        QCOMPARE(file.value("Winding").toInt(), 2);
        QCOMPARE(file.value("SaveDateTime").toString(), QString("2024-01-04T00:00:00"));
        // A report without entries in the renamed test is not touched.
        QCOMPARE(readJson(db.base("P/O/report_20240105_000000.json")), otherBefore);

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
};

QTEST_MAIN(tst_ReportRename)
#include "tst_reportrename.moc"
