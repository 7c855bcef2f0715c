/*
 * Exercises object and test levels of the stored database. The tests cover how folders and their
 * object.json, settings.json, report and measurement files become tree children, how measurement
 * file names are parsed into a kind and a time, and how edit, add, open and remove rewrite, rename
 * or delete those files. Dialogs are replaced through DatabaseScreens lambdas that call the
 * level's accept callback with scripted answers, so refusals, retries and cancels happen in a
 * known order. A TMessageBoxWatcher answers and records the warning boxes raised by refused names.
 */
#include "DatabaseFixture.h"

#include "Constants.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QtTest>

using namespace dbtest;

namespace {

// Builds 2024-01-<day> <hour>:00, so tests can order times by day and hour; at(3, 10) is
// 2024-01-03 10:00.
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2024, 1, day), QTime(hour, 0));
}

// One scripted setup answer; like testMode, a zero mainFreq leaves the test's own value in place.
struct TSetupAnswer
{
    QString name;
    QString comment;
    int testMode = 0; // 0: keep the test's
    double mainFreq = 0;
};

// The setup panel answering in turn; Cancel when the answers run out.
struct TSetupScript
{
    // Consumed front to back, one per accept attempt.
    QList<TSetupAnswer> Answers;
    // Counts answers tried across every run of the stub.
    int Runs = 0;
    QString ShownName;
    TObjectLevel* ShownObject = nullptr;

    // Installs the stub in the global DatabaseScreens. It captures this, so the script must
    // outlive every call to EditTestSettings.
    void install()
    {
        DatabaseScreens.EditTestSettings =
            [this](QWidget*, TObjectLevel* object, TTestLevel* test,
                   const std::function<bool(const TMeasurementSettingsStruct&, const QString&, const QString&)>&
                       accept) {
                ShownObject = object;
                ShownName = test->Name();
                // Feeds answers to accept until one is accepted, which returns true. If the
                // answers run out first, the stub returns false as a Cancel would.
                while (!Answers.isEmpty()) {
                    const TSetupAnswer a = Answers.takeFirst();
                    ++Runs;
                    TMeasurementSettingsStruct settings;
                    // Each attempt starts from the test's current settings and overrides only the
                    // non-zero fields.
                    test->CopyTo(&settings);
                    if (a.testMode)
                        settings.TestMode = a.testMode;
                    if (a.mainFreq)
                        settings.MainFreq = a.mainFreq;
                    if (accept(settings, a.name, a.comment))
                        return true;
                }
                return false;
            };
    }
};

} // namespace

class tst_ObjectLevel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void objectFile()
    {
        TDatabaseFixture db;
        // An object with a name, a comment and passport fields; a second object with an empty
        // name; a third folder whose object.json is not JSON.
        QVERIFY(db.makeObject("P/named", "Т-1", "note", QJsonObject{{"Windings", 3}, {"PhasesMark", 1}}));
        QVERIFY(db.makeObject("P/unnamed", QString()));
        QVERIFY(writeBytes(db.base("P/broken/object.json"), "not json"));
        QVERIFY(db.load());
        TDBLevel* plant = db.find("P");
        // The folder whose passport is no record is not listed.
        QCOMPARE(names(plant), (QStringList{"", "Т-1"}));
        auto* object = static_cast<TObjectLevel*>(plant->FindChild("Т-1"));
        QCOMPARE(object->Comment, QString("note"));
        QCOMPARE(object->Windings, 3);
        // Terminal names are filled from the passport fields read above.
        QCOMPARE(object->TerminalNames[0][1], QString("2U"));
        QCOMPARE(object->Flags(), 3164);
        QCOMPARE(object->IconName, QString("tree_trans"));
        QCOMPARE(object->ObjectFilePath(), db.base("P/named/object.json"));

        // Written back: passport, name, comment, version.
        object->Comment.clear();
        // Saving with the comment cleared writes the name, version and passport but no Comment
        // key.
        QVERIFY(object->SaveToDisk());
        const QJsonObject file = readJson(db.base("P/named/object.json"));
        QCOMPARE(file.value("TechnologyIndex").toString(), QString("Т-1"));
        QCOMPARE(file.value("DeviceVersion").toInt(), 200);
        QVERIFY(!file.contains("Comment"));
        QCOMPARE(file.value("OBJECT").toObject().value("Windings").toInt(), 3);
    }

    void whatIsATest_data()
    {
        // Only a JSON object whose DeviceVersion is the number 200 makes a folder a test. The rows
        // try another version, a string version, no version, an array and non-JSON text.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("listed");
        QTest::newRow("version 200") << QByteArray(R"({"DeviceVersion": 200})") << true;
        QTest::newRow("version 200, other keys") << QByteArray(R"({"DeviceVersion": 200, "x": [1]})") << true;
        QTest::newRow("version 100") << QByteArray(R"({"DeviceVersion": 100, "TestName": "t"})") << false;
        QTest::newRow("version as text") << QByteArray(R"({"DeviceVersion": "200"})") << false;
        QTest::newRow("no version") << QByteArray(R"({"TestName": "t"})") << false;
        QTest::newRow("not an object") << QByteArray(R"([200])") << false;
        QTest::newRow("not JSON") << QByteArray("DeviceVersion 200") << false;
    }

    void whatIsATest()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, listed);
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(writeBytes(db.base("P/O/folder/settings.json"), settings));
        // A folder with no settings.json is never listed.
        QVERIFY(QDir().mkpath(db.base("P/O/no settings")));
        QVERIFY(db.load());
        QCOMPARE(db.find("P » Obj")->ChildCount(), listed ? 1 : 0);
    }

    void childrenOfAnObject()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/late", "Late", 30, at(3, 10)));
        QVERIFY(db.makeTest("P/O/early", "Early", 30, at(1, 10)));
        QVERIFY(db.makeTest("P/O/named by kind", QString(), 47, at(2, 10)));
        // An upper-case name with a .JSON extension is still found as a report, while report1.json
        // lacks the date-time stamp.
        QVERIFY(writeJson(db.base("P/O/REPORT_20240102_120000.JSON"),
                          QJsonObject{{"ReportName", "Report"}, {"SaveDateTime", iso(at(2, 12))}}));
        QVERIFY(writeJson(db.base("P/O/report1.json"), QJsonObject{}));
        QVERIFY(db.load());
        TDBLevel* object = db.find("P » Obj");
        // Children are in time order: day 1, day 2 10:00, the report at day 2 12:00, then day 3.
        // The unnamed test shows the name of its kind, and report1.json is not listed.
        QCOMPARE(names(object), (QStringList{"Early", "Контроль tg и емкости", "Report", "Late"}));
        auto* byKind = static_cast<TTestLevel*>(object->ChildAt(1));
        // The test's path is its folder, whatever name it shows.
        QCOMPARE(byKind->IconName, QString("tree_tg_w"));
        QCOMPARE(byKind->Path(), db.base("P/O/named by kind"));
        QCOMPARE(byKind->Flags(), 3160);
        QCOMPARE(object->ChildAt(2)->Kind(), int(TDBLevel::kindReport));
    }

    void treeIcons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("icon");
        // Kinds 30 to 33 share one icon and 34 to 37 another; kind 21 and kind 0 have no icon.
        QTest::newRow("30") << 30 << "tree_tg";
        QTest::newRow("33") << 33 << "tree_tg";
        QTest::newRow("34") << 34 << "tree_tgp";
        QTest::newRow("37") << 37 << "tree_tgp";
        QTest::newRow("44") << 44 << "tree_hm";
        QTest::newRow("45") << 45 << "tree_hm";
        QTest::newRow("47") << 47 << "tree_tg_w";
        QTest::newRow("48") << 48 << "tree_tgp_w";
        QTest::newRow("49") << 49 << "tree_hm_w";
        QTest::newRow("50") << 50 << "tree_hm_w";
        QTest::newRow("52") << 52 << "tree_user";
        QTest::newRow("user") << 21 << "";
        QTest::newRow("none") << 0 << "";
    }

    void treeIcons()
    {
        QFETCH(int, kind);
        QFETCH(QString, icon);
        QCOMPARE(TreeIconOfTestMode(kind), icon);
    }

    void measurementFileNames_data()
    {
        // A valid name is lower-case "measurement", a date, a time and a known lower-case tag. Any
        // bad date, extra or missing part, or change of case gives -1.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDateTime>("time");
        const QDateTime t(QDate(2024, 1, 31), QTime(23, 59, 59));
        QTest::newRow("phase A over frequency") << "measurement_20240131_235959_freqa.json" << 35 << t;
        QTest::newRow("free") << "measurement_20240131_235959_free.json" << 52 << t;
        QTest::newRow("windings R600") << "measurement_20240131_235959_r600tr.json" << 50 << t;
        QTest::newRow("user") << "measurement_20240131_235959_user.json" << 21 << t;
        // The unknown tag is accepted and parses to kind 0.
        QTest::newRow("unknown") << "measurement_20240131_235959_unknown.json" << 0 << t;
        QTest::newRow("no 32nd of January") << "measurement_20240132_000000_freq.json" << -1 << QDateTime();
        QTest::newRow("word not fourth from the end") << "measurement_x_20240131_235959_freq.json" << -1 << QDateTime();
        QTest::newRow("too few parts") << "measurement_20240131_freq.json" << -1 << QDateTime();
        QTest::newRow("tag in other case") << "measurement_20240131_235959_FREQ.json" << -1 << QDateTime();
        QTest::newRow("unknown tag") << "measurement_20240131_235959_abc.json" << -1 << QDateTime();
        QTest::newRow("word in other case") << "Measurement_20240131_235959_freq.json" << -1 << QDateTime();
    }

    void measurementFileNames()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(QDateTime, time);
        QDateTime parsed;
        // The return value is the kind, and the time is written through the pointer.
        QCOMPARE(TTestLevelBase::ParseMeasurementFileName(file, &parsed), kind);
        // The parsed time is compared only for names that were accepted.
        if (kind >= 0)
            QCOMPARE(parsed, time);
    }

    void measurementsOfATest()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t", "T", 30, at(1, 8)));
        const QString t = "P/O/t/";
        // Two files share a day and differ by one hour, so their order can only come from the time
        // part of the name.
        QVERIFY(db.makeMeasurement(t + "measurement_20240105_100000_freqfixa.json", 30, 30));
        QVERIFY(db.makeMeasurement(t + "measurement_20240105_090000_freqfixa.json", 30, 30));
        QVERIFY(db.makeMeasurement(t + "measurement_20240107_090000_user.json", 30, 30));
        QVERIFY(db.makeMeasurement(t + "measurement_20240106_090000_unknown.json", 33, 47));
        QVERIFY(db.makeMeasurement(t + "MEASUREMENT_20240108_090000_freq.json", 30, 30)); // word in other case
        QVERIFY(db.makeMeasurement(t + "measurement_20240109_250000_freq.json", 30, 30));  // no such hour
        // A file that is not a measurement is ignored.
        QVERIFY(writeBytes(db.base(t + "notes.txt"), "x"));
        QVERIFY(db.load());
        auto* test = static_cast<TTestLevel*>(db.find("P » Obj » T"));
        QCOMPARE(test->Time, at(1, 8));
        // Four children remain: two freqfixa files, the unknown one and the user one; the
        // upper-case name and the hour 25 are skipped.
        QCOMPARE(test->ChildCount(), 4);
        QStringList files;
        QList<int> kinds;
        for (TDBLevel* child : test->Children()) {
            files << child->EntryName();
            kinds << static_cast<TMeasurementLevel*>(child)->TestMode;
        }
        // Children are sorted by the time in their names.
        QCOMPARE(files, (QStringList{"measurement_20240105_090000_freqfixa.json",
                                     "measurement_20240105_100000_freqfixa.json",
                                     "measurement_20240106_090000_unknown.json",
                                     "measurement_20240107_090000_user.json"}));
        // The tag decides the kind; "unknown" keeps the file's own.
        QCOMPARE(kinds, (QList<int>{31, 31, 33, 21}));
        // The newest file's time, whatever the listing order.
        QCOMPARE(test->Time, QDateTime(QDate(2024, 1, 7), QTime(9, 0)));
        QCOMPARE(test->ChildAt(0)->Time, QDateTime(QDate(2024, 1, 5), QTime(9, 0)));
        // The file of kind 33 with the unknown tag is named after kind 33.
        QCOMPARE(test->ChildAt(2)->Name(), QString("Контроль tg и емкости"));
    }

    void editPassport()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/Obj", "Obj", "old note"));
        QVERIFY(db.makeObject("P/Other", "Other"));
        QVERIFY(db.makeTest("P/Obj/t", "T", 30, QDateTime()));
        QVERIFY(db.makeMeasurement("P/Obj/t/measurement_20240105_100000_freqfix.json", 30, 30));
        QVERIFY(db.load());
        auto* object = static_cast<TObjectLevel*>(db.find("P » Obj"));
        TDBLevel* measurement = object->FindChild("T")->ChildAt(0);
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        QList<QStringList> answers;
        QString shownName;
        TObjectLevel* shownLevel = nullptr;
        // Records the name, comment and level it is shown, and raises Power to 40000. It then
        // offers each scripted name and comment pair to accept until one is taken, and returns
        // false once all are refused.
        DatabaseScreens.EditPassport = [&](QWidget*, const TObjectParams& passport, const QString& name,
                                           const QString& comment, TObjectLevel* shown,
                                           const std::function<bool(const TObjectParams&, const QString&,
                                                                    const QString&)>& accept) {
            shownLevel = shown;
            shownName = name + "|" + comment;
            TObjectParams edited = passport;
            edited.Power = 40000;
            for (const QStringList& a : std::as_const(answers)) {
                if (accept(edited, a[0], a[1]))
                    return true;
            }
            return false;
        };

        // Only the comment; then an empty comment leaves the key out.
        answers = {{"Obj", "new note"}};
        // actEdit on an object opens the passport editor.
        QVERIFY(object->RunAction(TDBLevel::actEdit));
        QCOMPARE(shownName, QString("Obj|old note"));
        QCOMPARE(shownLevel, object);
        // The accepted comment and the edited Power both reach object.json.
        QCOMPARE(readJson(db.base("P/Obj/object.json")).value("Comment").toString(), QString("new note"));
        QCOMPARE(readJson(db.base("P/Obj/object.json")).value("OBJECT").toObject().value("Power").toDouble(), 40000.0);
        answers = {{"Obj", ""}};
        QVERIFY(object->OnEdit());
        // An empty comment removes the Comment key from the file.
        QVERIFY(!readJson(db.base("P/Obj/object.json")).contains("Comment"));

        // Another object's name in other letter case is refused; a new one moves the folder.
        answers = {{"", ""}, {"OTHER", ""}, {"Т-5", "x"}};
        // The empty name is refused without a box and "OTHER" is refused with one box, since the
        // name check ignores case; "Т-5" is then accepted.
        QVERIFY(object->OnEdit());
        QCOMPARE(boxes.titledTexts(), QStringList{"Исправить наименование | Такое наименование уже есть !"});
        // The accepted name renames the object's folder.
        QCOMPARE(object->Path(), db.base("P/Т-5"));
        QCOMPARE(readJson(db.base("P/Т-5/object.json")).value("TechnologyIndex").toString(), QString("Т-5"));
        QVERIFY(!QFileInfo::exists(db.base("P/Obj")));
        // Paths of descendants follow the moved folder, and the file exists at the new place.
        QCOMPARE(measurement->Path(), db.base("P/Т-5/t/measurement_20240105_100000_freqfix.json"));
        QVERIFY(QFileInfo(measurement->Path()).isFile());

        answers = {};
        // With no answers the editor cancels, and OnEdit returns false.
        QVERIFY(!object->OnEdit());
    }

    void addTest()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t", "Existing", 30, QDateTime()));
        QVERIFY(db.load());
        auto* object = static_cast<TObjectLevel*>(db.find("P » Obj"));
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        // The menu offers kind 30 twice; each accept call runs one panel.
        QList<int> menuAnswers = {30, 30};
        int menuRuns = 0;
        // Tries each kind in order until accept returns true; menuRuns counts the attempts.
        DatabaseScreens.ChooseTestKind = [&](QWidget*, const std::function<bool(int)>& accept) {
            for (int kind : std::as_const(menuAnswers)) {
                ++menuRuns;
                if (accept(kind))
                    return true;
            }
            return false;
        };
        // Panel 1 gets a taken name, then is cancelled: the menu again; panel 2 answers.
        TTestLevel* created = nullptr;
        {
            int panelRound = 0;
            // Stays true only if every panel round is shown this object and a fresh test with no
            // name, no path and kind ttFreqFix.
            bool freshTests = true;
            DatabaseScreens.EditTestSettings =
                [&](QWidget*, TObjectLevel* shownObject, TTestLevel* test,
                    const std::function<bool(const TMeasurementSettingsStruct&, const QString&, const QString&)>&
                        accept) {
                    freshTests = freshTests && shownObject == object && test->Name().isEmpty()
                        && test->Path().isEmpty() && test->TestMode == TDevice::ttFreqFix;
                    ++panelRound;
                    TMeasurementSettingsStruct settings;
                    test->CopyTo(&settings);
                    if (panelRound == 1)
                        return accept(settings, "existing", "") && false; // refused, then Cancel
                    settings.TestMode = 31; // the panel's choice of phase
                    settings.MainFreq = 55;
                    // A slash in the name must not create a nested folder.
                    return accept(settings, "Новый/тест", "c");
                };
            created = object->OnAdd();
            QCOMPARE(panelRound, 2);
            QVERIFY(freshTests);
        }
        // The menu ran twice because the first panel ended in Cancel.
        QCOMPARE(menuRuns, 2);
        // Only the case-insensitive clash raised a box.
        QCOMPARE(boxes.titledTexts(), QStringList{"Исправить наименование | Такое наименование теста уже есть !"});
        QVERIFY(created);
        QCOMPARE(created->Parent(), object);
        // The new test is inserted after the existing one.
        QCOMPARE(object->IndexOf(created), 1);
        QCOMPARE(created->Name(), QString("Новый/тест"));
        // The slash becomes an underscore in the folder name, while the shown name keeps it.
        QCOMPARE(created->Path(), db.base("P/O/Новый_тест"));
        QCOMPARE(created->TestMode, 31);
        // Kind 31 chosen in the panel gives the same icon as kind 30.
        QCOMPARE(created->IconName, QString("tree_tg"));
        const QJsonObject file = readJson(db.base("P/O/Новый_тест/settings.json"));
        QCOMPARE(file.value("TestName").toString(), QString("Новый/тест"));
        QCOMPARE(file.value("Comment").toString(), QString("c"));
        QCOMPARE(file.value("DeviceVersion").toInt(), 200);
        QCOMPARE(file.value("SETTINGS").toObject().value("MEAS").toObject().value("TestMode").toInt(), 31);
        QCOMPARE(file.value("SETTINGS").toObject().value("MEAS").toObject().value("MainFreq").toDouble(), 55.0);
        QVERIFY(QDateTime::fromString(file.value("SaveDateTime").toString(), Qt::ISODate).isValid());

        // Cancel in the menu: nothing.
        menuAnswers = {};
        // Cancel in the menu creates nothing, and the object still has two children.
        QCOMPARE(object->OnAdd(), nullptr);
        QCOMPARE(object->ChildCount(), 2);
    }

    void editTest()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t1", "Test 1", 34, at(1, 1)));
        QVERIFY(db.makeTest("P/O/t2", "Test 2", 34, at(1, 2)));
        QVERIFY(writeJson(db.base("P/O/report_20240101_000000.json"), QJsonObject{{"ReportName", "Отчёт"}}));
        QVERIFY(db.makeMeasurement("P/O/t1/measurement_20240105_100000_freq.json", 34, 34));
        QVERIFY(db.load());
        auto* test = static_cast<TTestLevel*>(db.find("P » Obj » Test 1"));
        TDBLevel* measurement = test->ChildAt(0);
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        // The script must live until the last OnEdit below, because the stub captures it.
        TSetupScript setup;
        setup.install();

        // The same name is accepted and stamps a new save time.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // The empty name is refused without a box; the test's own name is then accepted with
        // MainFreq 120.
        setup.Answers = {{"", "", 0, 0}, {"Test 1", "note", 0, 120}};
        QVERIFY(test->RunAction(TDBLevel::actEdit));
        // Both answers were used and the panel showed the test's name and its object.
        QCOMPARE(setup.Runs, 2);
        QCOMPARE(setup.ShownName, QString("Test 1"));
        QCOMPARE(setup.ShownObject, db.find("P » Obj"));
        // Accepting stamps the test with the current time.
        QVERIFY(test->Time >= before);
        QCOMPARE(test->MainFreq, 120.0);
        QJsonObject file = readJson(db.base("P/O/t1/settings.json"));
        QCOMPARE(file.value("Comment").toString(), QString("note"));
        QCOMPARE(file.value("SETTINGS").toObject().value("MEAS").toObject().value("MainFreq").toDouble(), 120.0);

        // Names of other tests and of reports are taken; a new name renames the folder.
        setup.Answers = {{"TEST 2", "", 0, 0}, {"отчёт", "", 0, 0}, {"Test: 3", "", 0, 0}};
        // A clash with another test in a different case and one with the report name each raise a
        // box; "Test: 3" is accepted.
        QVERIFY(test->OnEdit());
        QCOMPARE(boxes.titledTexts(), QStringList(2, "Исправить наименование | Такое наименование теста уже есть !"));
        // The colon becomes an underscore in the renamed folder.
        QCOMPARE(test->Path(), db.base("P/O/Test_ 3"));
        QCOMPARE(readJson(db.base("P/O/Test_ 3/settings.json")).value("TestName").toString(), QString("Test: 3"));
        // The measurement's path follows the renamed folder.
        QCOMPARE(measurement->Path(), db.base("P/O/Test_ 3/measurement_20240105_100000_freq.json"));
        QVERIFY(QFileInfo(measurement->Path()).isFile());

        setup.Answers = {};
        // With no answers the panel cancels, and OnEdit returns false.
        QVERIFY(!test->OnEdit());
    }

    void openRunsTheResultWindow()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t1", "Test 1", 21, QDateTime()));
        QVERIFY(db.load());
        auto* test = static_cast<TTestLevel*>(db.find("P » Obj » Test 1"));
        // Kind 21 shows no icon.
        QCOMPARE(test->IconName, QString());
        // Before the RunMeasurement stub is installed, Open returns false.
        QVERIFY(!test->Open());
        TObjectLevel* shownObject = nullptr;
        // Returns true only when called with the fixture's owner widget and this test, so Open's
        // true shows both were passed.
        DatabaseScreens.RunMeasurement = [&](QWidget* owner, TObjectLevel* object, TTestLevel* shown) {
            shownObject = object;
            return owner == &db.Owner && shown == test;
        };
        QVERIFY(test->Open());
        QCOMPARE(shownObject, db.find("P » Obj"));
    }

    void removingTestsAndObjects()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t1", "Test 1", 30, QDateTime()));
        QVERIFY(db.makeTest("P/O/t2", "Test 2", 30, QDateTime()));
        QVERIFY(db.load());
        // Makes Test 2 the current test under the object.
        SelectCurrentByNames(" » Kalvar » P » Obj", "Test 2");
        TDBLevel* object = db.find("P » Obj");
        // Removing a test that is not current leaves the current test as it was.
        QVERIFY(object->RemoveChild(object->FindChild("Test 1")));
        QCOMPARE(DatabaseRoot->CurrentTest->Name(), QString("Test 2"));
        // Removing the current test clears CurrentTest but keeps CurrentObject.
        QVERIFY(object->RemoveChild(DatabaseRoot->CurrentTest));
        QVERIFY(!DatabaseRoot->CurrentTest);
        QCOMPARE(DatabaseRoot->CurrentObject, object);
        // The test's folder is deleted while the object's file remains.
        QVERIFY(!QFileInfo::exists(db.base("P/O/t2")));
        QVERIFY(QFileInfo(db.base("P/O/object.json")).isFile());
        SelectCurrentByNames(" » Kalvar » P » Obj", "");
        // Removing the current object clears CurrentObject, and the plant folder stays on disk.
        QVERIFY(db.find("P")->RemoveChild(object));
        QVERIFY(!DatabaseRoot->CurrentObject);
        QVERIFY(QFileInfo(db.base("P")).isDir());
    }
};

// Runs the slots of tst_ObjectLevel as a standalone test program.
QTEST_MAIN(tst_ObjectLevel)
#include "tst_objectlevel.moc"
