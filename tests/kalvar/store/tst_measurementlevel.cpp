/*
 * Exercises measurement and complex-report levels through the files they read and write. Each test
 * builds a temporary tree with TDatabaseFixture. It then writes measurement or report JSON by hand
 * or through SaveMeasurementFile, SaveNewMeasurement or CreateComplexReport, loads the tree and
 * compares the in-memory levels with the JSON read back. The dialogs a level opens are replaced by
 * lambdas assigned to DatabaseScreens, so each action's path through the screen and back to disk
 * can be steered and observed. The fixed Saved time links the expected file names to the expected
 * SaveDateTime strings.
 */
#include "DatabaseFixture.h"

#include "ComplexReportLevel.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "ResultVocabulary.h"

#include <QtTest>

using namespace dbtest;

namespace {

// Fixed save time shared by the tests: 2024-03-05 07:08:09 gives the name stamp 20240305_070809
// and the ISO text 2024-03-05T07:08:09 that the checks below expect.
const QDateTime Saved(QDate(2024, 3, 5), QTime(7, 8, 9));

// Settings with several non-default fields, so a round trip shows whether each one survives;
// TestMode 35 is the kind that fileRoundTrip expects to give the _freqa name tag.
TMeasurementSettingsStruct sampleSettings()
{
    TMeasurementSettingsStruct s;
    s.TestMode = 35;
    s.MainFreq = 55;
    s.TestV = 10000;
    s.Phase = {false, true, true};
    // The length matches the two table entries filled just below; later entries keep their
    // defaults.
    s.FreqTableLen = 2;
    s.FreqTable[0] = 50;
    s.FreqTable[1] = 400;
    s.Scheme = 17;
    return s;
}

// Results that touch three channels and several record kinds, including one array element and a
// four-value field, so the serialised RESULTS object has nested content to compare.
TMeasurementResultsStruct sampleResults()
{
    TMeasurementResultsStruct r;
    r.METHODID = 34;
    r.Counter = 7;
    r.Averages = 3;
    r.M_ID = 12;
    r.State = 3;
    // State, Errors and Temper are checked again after loading in fileRoundTrip.
    r.Errors = 0x400;
    r.Temper = 31.5;
    r.ACV = 9999.5;
    r.Channel[0][TMeasurementResultsStruct::RecCapacitance].Val = 512.25;
    r.Channel[1][TMeasurementResultsStruct::RecTg].Val = 0.0042;
    r.Channel[2][TMeasurementResultsStruct::RecTg].ValArr[5] = 0.5;
    r.Channel[0][TMeasurementResultsStruct::RecResistance].Val4 = {1, 2, 3, 4};
    return r;
}

// Additions stamped with the same fixed time and carrying a non-ASCII method name that must come
// back unchanged after loading.
TMeasurementResultsAddStruct sampleAdditions()
{
    TMeasurementResultsAddStruct a;
    a.Add_DateTime = Saved;
    a.Add_TempAir = 12.5;
    a.Add_TempObj = 40;
    a.Add_TempRef = 20;
    a.IsTempCorrect = true;
    a.AvgIndex = 2;
    a.MethodName = "Метод";
    return a;
}

// Takes the object by value, drops the given keys from the copy and returns it. Two files can then
// be compared on every field except those an edit is meant to change. Keys that are absent are
// simply not found by remove.
QJsonObject withoutKeys(QJsonObject o, const QStringList& keys)
{
    for (const QString& key : keys)
        o.remove(key);
    return o;
}

// Returns the top-level keys sorted, so the expected key lists below can be written in
// alphabetical order.
QStringList keysOf(const QJsonObject& o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

} // namespace

class tst_MeasurementLevel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With settings only, the file holds exactly three keys: null results and additions add no
    // RESULTS or RESULTSADD, and an empty comment adds no Comment.
    void fileWithOnlySettings()
    {
        QTemporaryDir dir;
        const TMeasurementSettingsStruct settings = sampleSettings();
        const QString path = dir.filePath("m.json");
        QVERIFY(SaveMeasurementFile(path, &settings, nullptr, nullptr, QString(), Saved));
        const QJsonObject file = readJson(path);
        QCOMPARE(keysOf(file), (QStringList{"DeviceVersion", "SETTINGS", "SaveDateTime"}));
        // The version stamp 200 is written on every measurement file checked here.
        QCOMPARE(file.value("DeviceVersion").toInt(), 200);
        QCOMPARE(file.value("SaveDateTime").toString(), QString("2024-03-05T07:08:09"));

        // A second save to the same path replaces the file entirely: no settings means no SETTINGS
        // key, and the comment now adds Comment.
        QVERIFY(SaveMeasurementFile(path, nullptr, nullptr, nullptr, "note", Saved));
        QCOMPARE(keysOf(readJson(path)), (QStringList{"Comment", "DeviceVersion", "SaveDateTime"}));
    }

    // The database keeps full settings whatever the short-form flag of the
    // board's start request says: the measurement file, a stored
    // measurement written back and the test's "settings.json".
    void settingsWrittenInFull()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t", "T", 30, Saved));
        QVERIFY(db.load());
        TMeasurementSettingsStruct settings = sampleSettings();
        settings.CREF = 1000.5;
        settings.NormIndex = 2;
        settings.BaseTgH = {0.3, 0.4, 0.5};
        QJsonObject full;
        // The reference object is taken before DeviceShortForm is set, so it is the full form that
        // all three writes below must match.
        settings.WriteSettings(full);
        settings.DeviceShortForm = true;

        auto written = [](const QJsonObject& file) { return file.value("SETTINGS").toObject(); };
        // The measurement goes into the test's own folder under the name MeasurementFileName gives
        // for kind 30 and the fixed time.
        const QString path = db.base("P/O/t/" + MeasurementFileName(30, Saved));
        QVERIFY(SaveMeasurementFile(path, &settings, nullptr, nullptr, QString(), Saved));
        QCOMPARE(written(readJson(path)), full.value("SETTINGS").toObject());
        // CREF set above must appear inside the DEVICE section of the written SETTINGS.
        QCOMPARE(written(readJson(path)).value("DEVICE").toObject().value("CREF").toDouble(), 1000.5);

        auto* test = static_cast<TTestLevel*>(db.find("P » Obj » T"));
        // CopyTo carries the short-form flag into the test, as the next check shows, so the test's
        // own save must still ignore it.
        settings.CopyTo(test);
        QVERIFY(test->DeviceShortForm);
        QVERIFY(test->SaveToDisk());
        QCOMPARE(written(readJson(db.base("P/O/t/settings.json"))), full.value("SETTINGS").toObject());

        // The test's first child is the measurement level; its own short-form flag is raised
        // before it writes a copy elsewhere.
        auto* level = static_cast<TMeasurementLevel*>(test->ChildAt(0));
        QVERIFY(level);
        level->DeviceShortForm = true;
        QTemporaryDir other;
        QVERIFY(level->SaveToFile(other.filePath("copy.json")));
        // The copy written by the level must still contain the PARAM section.
        QVERIFY(written(readJson(other.filePath("copy.json"))).contains("PARAM"));
    }

    // Written, read into a level and written again: nothing is lost or changed.
    void fileRoundTrip()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t", "T", 35, Saved));
        const TMeasurementSettingsStruct settings = sampleSettings();
        const TMeasurementResultsStruct results = sampleResults();
        const TMeasurementResultsAddStruct additions = sampleAdditions();
        // Kind 35 and the fixed time give the name checked on the next line.
        const QString file = MeasurementFileName(35, Saved);
        QCOMPARE(file, QString("measurement_20240305_070809_freqa.json"));
        const QString path = db.base("P/O/t/" + file);
        QVERIFY(SaveMeasurementFile(path, &settings, &results, &additions, "comment", Saved));
        const QJsonObject written = readJson(path);
        // All six top-level keys are present when settings, results, additions and a comment are
        // all given.
        QCOMPARE(keysOf(written),
                 (QStringList{"Comment", "DeviceVersion", "RESULTS", "RESULTSADD", "SETTINGS", "SaveDateTime"}));
        // STATUS is stored nested inside RESULTS, never beside it at the top level.
        QVERIFY(written.value("RESULTS").toObject().value("STATUS").isObject());
        QVERIFY(!written.contains("STATUS"));

        // The tree is loaded only after the file exists, so the file becomes the test's first
        // child.
        QVERIFY(db.load());
        auto* level = static_cast<TMeasurementLevel*>(db.find("P » Obj » T")->ChildAt(0));
        // The level's name comes from the measurement kind, not from the file name or the test's
        // name.
        QCOMPARE(level->Name(), QString("Контроль зависимости tg от частоты"));
        QCOMPARE(level->Results.State, 3);
        QCOMPARE(level->Results.Errors, 0x400);
        QCOMPARE(level->Results.Temper, 31.5);
        QCOMPARE(level->Additions.MethodName, QString("Метод"));
        QCOMPARE(level->Comment, QString("comment"));
        QCOMPARE(level->Flags(), 3192);
        QCOMPARE(level->IconName, QString("tree_meas"));

        QTemporaryDir other;
        QVERIFY(level->SaveToFile(other.filePath("copy.json")));
        // The copy written from the loaded level must equal the original file key for key, which
        // shows that nothing read was dropped or altered.
        QCOMPARE(readJson(other.filePath("copy.json")), written);
    }

    // A measurement file in the board's reply layout ("STATUS" beside
    // "RESULTS") or in the stored one: reading it leaves the live run's
    // time-left count alone, both when the tree is loaded and when the
    // level reads its file again.
    void storedStatusLeavesTheLiveRunAlone_data()
    {
        // The row decides whether STATUS sits at the top level of the file or inside RESULTS.
        QTest::addColumn<bool>("beside");
        QTest::newRow("status beside the results") << true;
        QTest::newRow("status inside the results") << false;
    }
    void storedStatusLeavesTheLiveRunAlone()
    {
        QFETCH(bool, beside);
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t", "T", 35, Saved));
        // TimeLeft 99 differs from the live value 7 set below, so any copy of it into
        // StatusTimeLeft would show.
        const QJsonObject status{{"State", 2}, {"Errors", 8}, {"TimeLeft", 99}};
        QJsonObject results{{"METHODID", 34}, {"Counter", 5}};
        QJsonObject file{{"DeviceVersion", 200}, {"SaveDateTime", "2024-03-05T07:08:09"}};
        if (beside)
            file.insert("STATUS", status);
        else
            results.insert("STATUS", status);
        file.insert("RESULTS", results);
        const QString path = db.base("P/O/t/" + MeasurementFileName(35, Saved));
        QVERIFY(writeJson(path, file));

        // StatusTimeLeft is a global live value; setting it before the load lets both checks below
        // see whether a stored TimeLeft overwrote it.
        StatusTimeLeft = 7;
        QVERIFY(db.load());
        auto* level = static_cast<TMeasurementLevel*>(db.find("P » Obj » T")->ChildAt(0));
        QVERIFY(level);
        // State and Errors come from STATUS in either layout, while Counter comes from RESULTS.
        QCOMPARE(level->Results.State, 2);
        QCOMPARE(level->Results.Errors, 8);
        QCOMPARE(level->Results.Counter, 5);
        QCOMPARE(StatusTimeLeft, 7);
        // Reading the file again through the level must behave like the first load.
        QVERIFY(level->LoadFromFile(path));
        QCOMPARE(level->Results.State, 2);
        QCOMPARE(StatusTimeLeft, 7);
    }

    void editConditionsRewritesTheFile()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t", "T", 35, Saved));
        const TMeasurementSettingsStruct settings = sampleSettings();
        const TMeasurementResultsStruct results = sampleResults();
        const TMeasurementResultsAddStruct additions = sampleAdditions();
        // The stamp in this name, 2024-03-06 10:10:10, differs from Saved, so the rewritten
        // SaveDateTime shows which of the two times is used.
        const QString path = db.base("P/O/t/measurement_20240306_101010_freqa.json");
        QVERIFY(SaveMeasurementFile(path, &settings, &results, &additions, "old", Saved));
        const QJsonObject before = readJson(path);
        QVERIFY(db.load());
        TDBLevel* test = db.find("P » Obj » T");
        auto* level = static_cast<TMeasurementLevel*>(test->ChildAt(0));
        QString shownComment;
        TTestLevel* shownTest = nullptr;
        // Stands in for the conditions dialog. It records the test and comment it is shown, edits
        // two temperatures and the comment in place through the references, and returns true as if
        // accepted.
        DatabaseScreens.EditConditions = [&](QWidget*, TTestLevel* t, TMeasurementResultsAddStruct& add,
                                             QString& comment) {
            shownTest = t;
            shownComment = comment;
            add.Add_TempAir = -5;
            add.Add_TempObj = 61.5;
            comment = "new";
            return true;
        };
        // actEdit is routed to the level's edit path, which calls EditConditions with the owning
        // test.
        QVERIFY(level->RunAction(TDBLevel::actEdit));
        QCOMPARE(shownTest, test);
        QCOMPARE(shownComment, QString("old"));
        // The file is rewritten in place: the level keeps its path.
        QCOMPARE(level->Path(), path);
        const QJsonObject after = readJson(path);
        QCOMPARE(after.value("Comment").toString(), QString("new"));
        QCOMPARE(after.value("RESULTSADD").toObject().value("Add_TempAir").toDouble(), -5.0);
        QCOMPARE(after.value("RESULTSADD").toObject().value("Add_TempObj").toDouble(), 61.5);
        // Every RESULTSADD field other than the two temperatures stays as it was.
        QCOMPARE(withoutKeys(after.value("RESULTSADD").toObject(), {"Add_TempAir", "Add_TempObj"}),
                 withoutKeys(before.value("RESULTSADD").toObject(), {"Add_TempAir", "Add_TempObj"}));
        // The save time becomes the time of the file name.
        QCOMPARE(after.value("SaveDateTime").toString(), QString("2024-03-06T10:10:10"));
        // Apart from the comment, the additions and the save time, the whole file is unchanged.
        QCOMPARE(withoutKeys(after, {"Comment", "RESULTSADD", "SaveDateTime"}),
                 withoutKeys(before, {"Comment", "RESULTSADD", "SaveDateTime"}));
        // The folder still holds two files, so the edit wrote no second measurement file.
        QCOMPARE(QDir(db.base("P/O/t")).entryList(QDir::Files).size(), 2);

        // Cancelled: nothing written.
        DatabaseScreens.EditConditions = [](QWidget*, TTestLevel*, TMeasurementResultsAddStruct&, QString&) {
            return false;
        };
        // On Cancel, OnEdit returns false and the file stays byte-for-byte what the accepted edit
        // wrote.
        QVERIFY(!level->OnEdit());
        QCOMPARE(readJson(path), after);
    }

    void viewPicksTheWindowOfTheKind()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t", "T", 52, Saved));
        // The two files carry different name tags, _free and _r60, and the test compares which
        // window each one opens.
        QVERIFY(db.makeMeasurement("P/O/t/measurement_20240101_000000_free.json", 30, 52));
        QVERIFY(db.makeMeasurement("P/O/t/measurement_20240102_000000_r60.json", 52, 44));
        QVERIFY(db.load());
        QList<bool> freeWindows;
        // Records only the free flag passed for each view request.
        DatabaseScreens.ViewMeasurement = [&](QWidget*, TMeasurementLevelBase*, bool free) {
            freeWindows << free;
            return true;
        };
        TDBLevel* test = db.find("P » Obj » T");
        // Both view calls return false even though the stub returns true, so the result is not the
        // window's answer; only the flags are compared.
        QVERIFY(!test->ChildAt(0)->RunAction(TDBLevel::actView));
        QVERIFY(!test->ChildAt(1)->OnView());
        // The _free file opens the free window and the _r60 file opens the other one.
        QCOMPARE(freeWindows, (QList<bool>{true, false}));
        // The _free file is named after its kind.
        QCOMPARE(test->ChildAt(0)->Name(), QString("Свободное измерение"));
    }

    // Two saves within one second never share a file.
    void newMeasurementsNeverOverwrite()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t", "T", 35, Saved));
        QVERIFY(db.load());
        auto* test = static_cast<TTestLevel*>(db.find("P » Obj » T"));
        const TMeasurementSettingsStruct settings = sampleSettings();
        const TMeasurementResultsStruct results = sampleResults();
        QList<TMeasurementLevel*> saved;
        // Three saves in a tight loop with different comments, so clashing file names would show
        // up as fewer files or lost comments.
        for (int i = 0; i < 3; ++i)
            saved << SaveNewMeasurement(test, &settings, &results, nullptr, QString::number(i));
        QVERIFY(saved[0] && saved[1] && saved[2]);
        QCOMPARE(test->ChildCount(), 3);
        // Three distinct measurement files exist on disk, matching the three children.
        QCOMPARE(QDir(db.base("P/O/t")).entryList({"measurement_*.json"}, QDir::Files).size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(saved[i]->Comment, QString::number(i));
            QCOMPARE(readJson(saved[i]->Path()).value("Comment").toString(), QString::number(i));
            QCOMPARE(saved[i]->TestMode, 35);
            QVERIFY(saved[i]->EntryName().endsWith("_freqa.json"));
            // The file name and the stored time agree.
            QDateTime fromName;
            // Parsing each saved name gives kind 35 and a time that must equal the level's stored
            // time.
            QCOMPARE(TTestLevelBase::ParseMeasurementFileName(saved[i]->EntryName(), &fromName), 35);
            QCOMPARE(saved[i]->Time, fromName);
        }
        // Times strictly increase, so each name's stamp differs even when the saves fall within
        // one second.
        QVERIFY(saved[0]->Time < saved[1]->Time && saved[1]->Time < saved[2]->Time);
        // The test shows the time of its newest measurement at once.
        QCOMPARE(test->Time, saved[2]->Time);

        // All of them are found again after a reload.
        ReloadDatabase(QDir(db.data()), nullptr);
        // A reload from the data folder lists all three files again as children of the test.
        QCOMPARE(db.find("P » Obj » T")->ChildCount(), 3);
    }

    void failedWriteIsReported()
    {
        // The watcher answers Ok to each message box and records it as "title | text".
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        QTemporaryDir dir;
        // Neither parent folder exists, so the write cannot succeed.
        const QString path = dir.filePath("missing/folder/m.json");
        QVERIFY(!SaveMeasurementFile(path, nullptr, nullptr, nullptr, QString(), Saved));
        // Exactly one warning box names the failed path.
        QCOMPARE(boxes.titledTexts(), QStringList{"Внимание! | Ошибка при записи файла измерения:\n" + path});
    }

    void reportFileIsRead()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/ta", "A", 30, Saved));
        QVERIFY(db.makeTest("P/O/tb", "B", 52, Saved));
        QVERIFY(db.makeMeasurement("P/O/ta/measurement_20240101_000000_freqfix.json", 30, 30));
        QVERIFY(db.makeMeasurement("P/O/ta/measurement_20240102_000000_freqfix.json", 30, 30));
        QVERIFY(db.makeMeasurement("P/O/tb/measurement_20240103_000000_free.json", 52, 52));
        // Seven entries are listed. The first two are plain, the third has a doubled slash, and
        // the fourth names a missing file. The fifth climbs out through "..", the sixth has code
        // 0, and the seventh has no Test_7 key. The Phase and Test arrays are too long and carry a
        // non-bool value.
        QVERIFY(writeJson(db.base("P/O/report_20240104_000000.json"), QJsonObject{
            {"DeviceVersion", 200}, {"Count", 7},
            {"Test_1", 52}, {"Meas_1", "tb/measurement_20240103_000000_free.json"},
            {"Test_2", 30}, {"Meas_2", "ta/measurement_20240102_000000_freqfix.json"},
            {"Test_3", 30}, {"Meas_3", "ta//measurement_20240101_000000_freqfix.json"},
            {"Test_4", 30}, {"Meas_4", "ta/measurement_20240105_000000_freqfix.json"},   // no such file
            {"Test_5", 30}, {"Meas_5", "../O/ta/measurement_20240101_000000_freqfix.json"},
            {"Test_6", 0}, {"Meas_6", "ta/measurement_20240101_000000_freqfix.json"},
            {"Meas_7", "ta/measurement_20240101_000000_freqfix.json"},
            {"ReportName", "Отчёт"}, {"SaveDateTime", "2024-01-04T00:00:00"}, {"Comment", "c"},
            {"Winding", 2}, {"TransformerConstruction", 3},
            {"Phase", QJsonArray{true, false, true, true, true}},
            {"Test", QJsonArray{false, true, 1, true, true}}}));
        // Loading the object folder turns the report file into a child of the object.
        QVERIFY(db.load());
        TDBLevel* object = db.find("P » Obj");
        auto* report = dynamic_cast<TComplexReportLevel*>(object->FindChild("Отчёт"));
        QVERIFY(report);
        QCOMPARE(report->Kind(), int(TDBLevel::kindReport));
        // Flags and default action are the values the report kind is expected to report.
        QCOMPARE(report->Flags(), 92);
        QCOMPARE(report->DefaultAction(), 64);
        // A report lists no children; its measurements live only in Selection.
        QCOMPARE(report->ChildCount(), 0);
        QCOMPARE(report->Time, QDateTime(QDate(2024, 1, 4), QTime(0, 0)));
        QCOMPARE(report->Comment, QString("c"));
        QCOMPARE(report->Winding, 2);
        QCOMPARE(report->TransformerConstruction, 3);
        // Only the first three Phase values are kept from the five in the file.
        QCOMPARE(report->Phase, (std::array<bool, 3>{true, false, true}));
        // The non-bool 1 in the Test array is read as false.
        QCOMPARE(report->Test, (std::array<bool, 5>{false, true, false, true, true}));
        QStringList selection;
        // Each entry is formatted as code plus file name to compare the whole selection in one
        // step.
        for (const auto& [code, measurement] : report->Selection)
            selection << QString::number(code) + " " + measurement->EntryName();
        // Only three entries survive, ordered by code and, within code 30, in file order. The
        // doubled-slash path resolves to the existing 0101 file, while the missing file, the "..",
        // code-0 and keyless entries add nothing more.
        QCOMPARE(selection, (QStringList{"30 measurement_20240102_000000_freqfix.json",
                                         "30 measurement_20240101_000000_freqfix.json",
                                         "52 measurement_20240103_000000_free.json"}));

        // Written back in code order, numbered from 1.
        QJsonObject out;
        // Writing back renumbers the surviving entries from 1 in the order of Selection.
        report->ToJson(out);
        QCOMPARE(out.value("Count").toInt(), 3);
        QCOMPARE(out.value("Test_1").toInt(), 30);
        QCOMPARE(out.value("Test_2").toInt(), 30);
        QCOMPARE(out.value("Test_3").toInt(), 52);
        QCOMPARE(out.value("Meas_1").toString(), QString("ta/measurement_20240102_000000_freqfix.json"));
        QCOMPARE(out.value("Meas_3").toString(), QString("tb/measurement_20240103_000000_free.json"));
        // With only three entries, no fourth Test_ key is written.
        QVERIFY(!out.contains("Test_4"));
        // Phase is written back with its three kept values, not the five read.
        QCOMPARE(out.value("Phase").toArray(), (QJsonArray{true, false, true}));
        QCOMPARE(out.value("Test").toArray().size(), 5);
    }

    void hugeCountInAReportFile()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        // Count is the largest int and no Test_ or Meas_ keys exist; loading must still finish.
        QVERIFY(writeJson(db.base("P/O/report_20240104_000000.json"),
                          QJsonObject{{"Count", 2147483647}, {"ReportName", "R"}}));
        QVERIFY(db.load());
        auto* report = dynamic_cast<TComplexReportLevel*>(db.find("P » Obj » R"));
        QVERIFY(report);
        // No entry is created from the count alone.
        QVERIFY(report->Selection.empty());
    }

    void unreadableReportFile()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.load());
        // The report is built directly for a file that does not exist, so nothing can be read from
        // it.
        TComplexReportLevel missing(db.find("P » Obj"), "report_20990101_000000.json", QString());
        // With no file the name falls back to the generic report name.
        QCOMPARE(missing.Name(), QString("Комплексный отчёт"));
        QVERIFY(missing.Selection.empty());
    }

    // A measurement that leaves the tree leaves the reports too.
    void removedMeasurementLeavesReports()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/ta", "A", 30, Saved));
        QVERIFY(db.makeMeasurement("P/O/ta/measurement_20240101_000000_freqfix.json", 30, 30));
        QVERIFY(db.makeMeasurement("P/O/ta/measurement_20240102_000000_freqfix.json", 30, 30));
        QVERIFY(writeJson(db.base("P/O/report_20240104_000000.json"), QJsonObject{
            {"Count", 2}, {"ReportName", "R"},
            {"Test_1", 30}, {"Meas_1", "ta/measurement_20240101_000000_freqfix.json"},
            {"Test_2", 30}, {"Meas_2", "ta/measurement_20240102_000000_freqfix.json"}}));
        QVERIFY(db.load());
        TDBLevel* object = db.find("P » Obj");
        auto* report = static_cast<TComplexReportLevel*>(object->FindChild("R"));
        TDBLevel* test = object->FindChild("A");
        // Both measurements are in the selection after loading.
        QCOMPARE(report->Selection.size(), std::size_t(2));
        // Removing the first measurement from the tree also removes its entry from the report.
        QVERIFY(test->RemoveChild(test->ChildAt(0)));
        QCOMPARE(report->Selection.size(), std::size_t(1));
        const TComplexReportSelection* shown = nullptr;
        std::size_t shownSize = 0;
        // Counts the selection entries that still have a path, to show none point to the removed
        // measurement.
        DatabaseScreens.ShowReport = [&](QWidget*, TDBLevel*, const TComplexReportSelection* selection) {
            shown = selection;
            for (const auto& entry : *selection)
                shownSize += entry.second->Path().isEmpty() ? 0 : 1;
            return true;
        };
        // actChoose passes the report's own Selection object to the screen, as the pointer
        // comparison shows.
        QVERIFY(report->RunAction(TDBLevel::actChoose));
        QCOMPARE(shown, &report->Selection);
        QCOMPARE(shownSize, std::size_t(1));
        // The whole test goes: no entries are left.
        QVERIFY(object->RemoveChild(test));
        // Removing the whole test takes its last measurement out of the report as well.
        QVERIFY(report->Selection.empty());
        QJsonObject out;
        report->ToJson(out);
        // A report with no entries is written with Count 0.
        QCOMPARE(out.value("Count").toInt(), 0);
    }

    void createReports()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/ta", "A", 30, Saved));
        QVERIFY(db.makeMeasurement("P/O/ta/measurement_20240101_000000_freqfix.json", 30, 30));
        QVERIFY(db.load());
        TDBLevel* object = db.find("P » Obj");
        auto* measurement = static_cast<TMeasurementLevel*>(object->FindChild("A")->ChildAt(0));
        bool answer = true;
        TComplexReportLevel* shownFrom = nullptr;
        // Names the new report after its source plus " copy", or "New" when there is none. It
        // replaces the selection with the one measurement and returns the current answer, so the
        // same stub drives create, copy and cancel.
        DatabaseScreens.SelectReport = [&](QWidget*, TDBLevel*, TComplexReportLevel* from, TComplexReportLevel* target) {
            shownFrom = from;
            target->SetName(from ? from->Name() + " copy" : "New");
            target->Selection.clear();
            target->Selection.insert({30, measurement});
            return answer;
        };

        // Two reports created back to back must still get different file paths.
        TComplexReportLevel* first = CreateComplexReport(object, nullptr);
        TComplexReportLevel* second = CreateComplexReport(object, nullptr);
        QVERIFY(first && second);
        QVERIFY(first->Path() != second->Path());
        QCOMPARE(first->Name(), QString("New"));
        // The new reports follow test A, which is the object's child at index 0.
        QCOMPARE(object->IndexOf(first), 1);
        QCOMPARE(object->IndexOf(second), 2);
        QVERIFY(first->EntryName().startsWith("report_"));
        const QJsonObject file = readJson(first->Path());
        // The created file records the single chosen measurement, default zero fields, all-false
        // Phase and Test arrays, and the version stamp.
        QCOMPARE(file.value("Count").toInt(), 1);
        QCOMPARE(file.value("Winding").toInt(), 0);
        QCOMPARE(file.value("TransformerConstruction").toInt(), 0);
        QCOMPARE(file.value("Phase").toArray(), (QJsonArray{false, false, false}));
        QCOMPARE(file.value("Test").toArray(), (QJsonArray{false, false, false, false, false}));
        QCOMPARE(file.value("Meas_1").toString(), QString("ta/measurement_20240101_000000_freqfix.json"));
        QCOMPARE(file.value("DeviceVersion").toInt(), 200);
        QCOMPARE(first->Selection.size(), std::size_t(1));

        // From a copy: a new file, the source unchanged.
        const QJsonObject source = readJson(first->Path());
        // OnAdd on a report creates a new report from it, passing the report itself as the source.
        TComplexReportLevel* copy = static_cast<TComplexReportLevel*>(first->OnAdd());
        QVERIFY(copy);
        QCOMPARE(shownFrom, first);
        QCOMPARE(copy->Name(), QString("New copy"));
        // Copying leaves the source file untouched.
        QCOMPARE(readJson(first->Path()), source);

        // Nothing chosen: nothing written.
        answer = false;
        // When the screen returns false, no report is created.
        QCOMPARE(CreateComplexReport(object, nullptr), nullptr);
        // Still three report files: the first, the second and the copy.
        QCOMPARE(QDir(db.base("P/O")).entryList({"report_*.json"}, QDir::Files).size(), 3);
    }

    void editReport()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(writeJson(db.base("P/O/report_20240104_000000.json"),
                          QJsonObject{{"ReportName", "R"}, {"Count", 0}, {"Winding", 5}}));
        QVERIFY(db.load());
        auto* report = static_cast<TComplexReportLevel*>(db.find("P » Obj » R"));
        const QJsonObject before = readJson(report->Path());
        bool accepted = false;
        bool selected = false;
        // Returns false while not accepted. Otherwise it renames the target and returns whether a
        // selection was made, which decides whether anything is written.
        DatabaseScreens.SelectReport = [&](QWidget*, TDBLevel*, TComplexReportLevel*, TComplexReportLevel* target) {
            if (!accepted)
                return false;
            target->SetName("Renamed");
            return selected;
        };
        // Cancelled: true, nothing changes.
        QVERIFY(report->RunAction(TDBLevel::actEdit));
        // A cancelled edit still returns true and leaves the name unchanged.
        QCOMPARE(report->Name(), QString("R"));
        // Accepted with nothing chosen: the name changes in memory only.
        accepted = true;
        // Accepted with nothing chosen: the name changes in memory while the file stays
        // byte-for-byte as before.
        QVERIFY(report->OnEdit());
        QCOMPARE(report->Name(), QString("Renamed"));
        QCOMPARE(readJson(report->Path()), before);
        // Accepted with a selection: written, other fields kept.
        selected = true;
        // Accepted with a selection: the new name is written.
        QVERIFY(report->OnEdit());
        const QJsonObject after = readJson(report->Path());
        QCOMPARE(after.value("ReportName").toString(), QString("Renamed"));
        // Winding 5 from the original file is kept through the rewrite.
        QCOMPARE(after.value("Winding").toInt(), 5);
        // The save time is restamped with a valid ISO value.
        QVERIFY(QDateTime::fromString(after.value("SaveDateTime").toString(), Qt::ISODate).isValid());
    }
};

// Runs the slots of tst_MeasurementLevel as a standalone test program.
QTEST_MAIN(tst_MeasurementLevel)
#include "tst_measurementlevel.moc"
