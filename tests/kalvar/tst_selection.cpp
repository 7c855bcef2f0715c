/*
 * Tests MenuSelection against a small database that a fixture writes to disk. It covers how
 * SetCurrentLevel maps a picked level and a dialog mode onto the current object and test. It also
 * covers how SaveSelection writes the user settings file only when the choice changes, and how a
 * saved choice is found again after a reload or restart. The dialog tests use TModalDriver, which
 * answers each modal dialog in turn from its queued picks or cancels and records the mode each
 * dialog was opened with. Every test builds its own TSelectionFixture and then sets the global
 * DatabaseRoot's current object and test.
 */
#include "MenuSelection.h"
#include "MenuTestSupport.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "TestFolders.h"
#include "TestsMenuWin.h"
#include "ComplexReportLevel.h"
#include "DatabaseFixture.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QTest>

#include <memory>

using dbtest::TDatabaseFixture;
using menutest::TModalDriver;

namespace {

// Plant » T1 with the tests "Test A" (a measurement and a complex report
// beside it) and Plant » T2 with "Test B".
class TSelectionFixture : public TDatabaseFixture
{
public:
    // The records are written first and AppConfig is pointed at the fixture's data folder before
    // load(), so the loaded tree holds every level that level() can return; the frame is created
    // last, after loading.
    TSelectionFixture()
    {
        makeObject("Plant/T1", "T1");
        // The third argument is what selectionIsFoundAgainAfterAReload reads back as TestMode (47
        // for Test B).
        makeTest("Plant/T1/Test A", "Test A", 31, QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
        makeMeasurement("Plant/T1/Test A/measurement_20240101_120000_freqfixa.json", 31, 1);
        // The report file sits directly in T1's folder, beside Test A, which is why
        // level("report") searches the object's children rather than the test's.
        dbtest::writeJson(base("Plant/T1/report_20240102_120000.json"),
                          {{"DeviceVersion", 200}, {"ReportName", "Report"}, {"Count", 0}});
        makeObject("Plant/T2", "T2");
        makeTest("Plant/T2/Test B", "Test B", 47, QDateTime(QDate(2024, 1, 1), QTime(11, 0)));
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = data();
        load();
        frame.reset(CreateTemplateWin(&Owner));
    }

    // Resetting both global structs to defaults keeps one test's configuration and saved selection
    // from reaching the next test's fixture.
    ~TSelectionFixture()
    {
        frame.reset();
        AppConfig = TAppConfigStruct();
        UserSettings = TUserSettingsStruct();
    }

    // Objects are looked up by their path under Plant, joined with " » ", so "T1" finds "Plant »
    // T1"; the result is nullptr when find returns a level that is not a TObjectLevel.
    TObjectLevel* object(const QString& name) const
    {
        return dynamic_cast<TObjectLevel*>(find("Plant » " + name));
    }
    TTestLevel* test(const QString& objectName, const QString& testName) const
    {
        // A missing object gives nullptr instead of a lookup on a null pointer.
        TObjectLevel* o = object(objectName);
        return o ? dynamic_cast<TTestLevel*>(o->FindChild(testName)) : nullptr;
    }
    // Returns the first direct child of type T, or nullptr if there is none; parent must not be
    // null, since Children() is called on it unchecked.
    template<class T>
    static T* childOfType(TDBLevel* parent)
    {
        for (TDBLevel* child : parent->Children()) {
            if (auto* typed = dynamic_cast<T*>(child))
                return typed;
        }
        return nullptr;
    }
    // Maps the keys used in the data rows to fixture levels; any other key, including the empty
    // one of the "nothing" row, gives nullptr.
    TDBLevel* level(const QString& key) const
    {
        if (key == "object")
            return object("T1");
        if (key == "test")
            return test("T1", "Test A");
        if (key == "plant")
            return find("Plant");
        if (key == "measurement")
            return childOfType<TMeasurementLevel>(test("T1", "Test A"));
        if (key == "report")
            return childOfType<TComplexReportLevel>(object("T1"));
        return nullptr;
    }

    // The file lives in the fixture's data folder; savedSettings re-reads it on every call, so
    // each check sees what the last write left.
    QString userSettingsPath() const { return data("user_settings.json"); }
    QJsonObject savedSettings() const { return dbtest::readJson(userSettingsPath()); }

    std::unique_ptr<TTemplateWin> frame;
};

} // namespace

class TestSelection : public QObject
{
    Q_OBJECT

private slots:
    // Every row starts with T2 and Test B current, and "kept" means SetCurrentLevel left that
    // value alone. Read from the rows: an object in modes 1, 3 or 4 becomes current and clears the
    // test; in mode 0 only the object changes. A test in modes 2 to 4 also makes its object
    // current, but in mode 1 it clears the object. A plant, measurement, report or no level clears
    // both.
    void setCurrentLevel_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("object"); // expected: "T1", "T2" (kept) or empty
        QTest::addColumn<QString>("test");   // expected: "Test A", "Test B" (kept) or empty

        QTest::newRow("object, mode 1") << 1 << "object" << "T1" << "";
        QTest::newRow("object, mode 3") << 3 << "object" << "T1" << "";
        QTest::newRow("object, mode 4") << 4 << "object" << "T1" << "";
        QTest::newRow("object, other mode") << 0 << "object" << "T1" << "Test B";
        QTest::newRow("test, mode 2") << 2 << "test" << "T1" << "Test A";
        QTest::newRow("test, mode 3") << 3 << "test" << "T1" << "Test A";
        QTest::newRow("test, mode 4") << 4 << "test" << "T1" << "Test A";
        QTest::newRow("test, mode 1") << 1 << "test" << "" << "Test A";
        QTest::newRow("plant") << 3 << "plant" << "" << "";
        QTest::newRow("measurement") << 4 << "measurement" << "" << "";
        QTest::newRow("report") << 3 << "report" << "" << "";
        QTest::newRow("nothing") << 2 << "" << "" << "";
    }

    void setCurrentLevel()
    {
        QFETCH(int, mode);
        QFETCH(QString, picked);
        QFETCH(QString, object);
        QFETCH(QString, test);

        TSelectionFixture fx;
        TDBLevel* level = fx.level(picked);
        // An empty key must give nullptr and any other key must be found, so no row passes only
        // because a fixture level went missing.
        QVERIFY(picked.isEmpty() || level);
        DatabaseRoot->CurrentObject = fx.object("T2");
        DatabaseRoot->CurrentTest = fx.test("T2", "Test B");

        MenuSelection::SetCurrentLevel(mode, level);
        QCOMPARE(DatabaseRoot->CurrentObject ? DatabaseRoot->CurrentObject->Name() : QString(), object);
        QCOMPARE(DatabaseRoot->CurrentTest ? DatabaseRoot->CurrentTest->Name() : QString(), test);
    }

    void saveSelectionWritesOnlyChanges()
    {
        TSelectionFixture fx;
        DatabaseRoot->CurrentObject = fx.object("T1");
        DatabaseRoot->CurrentTest = fx.test("T1", "Test A");
        MenuSelection::SaveSelection();
        // The object is saved by its full display path from the root, starting " » Kalvar", while
        // the test is saved by name alone.
        QCOMPARE(fx.savedSettings().value("SelectedObjectPath").toString(), QStringLiteral(" » Kalvar » Plant » T1"));
        QCOMPARE(fx.savedSettings().value("SelectedTestPath").toString(), QStringLiteral("Test A"));

        // The same choice again writes nothing.
        QVERIFY(QFile::remove(fx.userSettingsPath()));
        // The file was removed, so its absence after this call proves that an unchanged selection
        // causes no write at all.
        MenuSelection::SaveSelection();
        QVERIFY(!QFile::exists(fx.userSettingsPath()));

        // Clearing only the test writes again: the object path stays and the test path becomes
        // empty.
        DatabaseRoot->CurrentTest = nullptr;
        MenuSelection::SaveSelection();
        QCOMPARE(fx.savedSettings().value("SelectedObjectPath").toString(), QStringLiteral(" » Kalvar » Plant » T1"));
        QCOMPARE(fx.savedSettings().value("SelectedTestPath").toString(), QString());

        // Without an object the test name goes too.
        DatabaseRoot->CurrentObject = nullptr;
        // Test B is current here, but with no object both paths are saved empty.
        DatabaseRoot->CurrentTest = fx.test("T2", "Test B");
        MenuSelection::SaveSelection();
        QCOMPARE(fx.savedSettings().value("SelectedObjectPath").toString(), QString());
        QCOMPARE(fx.savedSettings().value("SelectedTestPath").toString(), QString());
    }

    // A selection that can't be saved is shown, and the settings keep what
    // the file holds.
    void failedSaveIsShown()
    {
        TSelectionFixture fx;
        // A folder made at the settings file's path makes the write fail.
        QVERIFY(QDir().mkpath(fx.userSettingsPath()));
        DatabaseRoot->CurrentObject = fx.object("T1");
        DatabaseRoot->CurrentTest = fx.test("T1", "Test A");
        TMessageBoxWatcher watcher;
        MenuSelection::SaveSelection();
        QCOMPARE(watcher.titledTexts(),
                 QStringList{QStringLiteral("Внимание! | Ошибка при записи файла:\n") + fx.userSettingsPath()});
        // The in-memory settings stay empty rather than taking the T1 and Test A values that could
        // not be written.
        QCOMPARE(UserSettings.SelectedObjectPath, QString());
        QCOMPARE(UserSettings.SelectedTestPath, QString());
    }

    void selectionIsFoundAgainAfterAReload()
    {
        TSelectionFixture fx;
        DatabaseRoot->CurrentObject = fx.object("T2");
        DatabaseRoot->CurrentTest = fx.test("T2", "Test B");
        MenuSelection::SaveSelection();

        // Rebuilt below the same root.
        QVERIFY(ReloadDatabase(QDir(fx.data()), nullptr));
        // This reload passes a null owner; the selection must still be found again in the rebuilt
        // tree.
        QVERIFY(DatabaseRoot->CurrentTest);
        QCOMPARE(DatabaseRoot->CurrentObject->DisplayPath(), QStringLiteral(" » Kalvar » Plant » T2"));
        QCOMPARE(DatabaseRoot->CurrentTest->Name(), QStringLiteral("Test B"));
        // The test's parent must be the very object now current, not merely an object with the
        // same path.
        QCOMPARE(DatabaseRoot->CurrentTest->Parent(), DatabaseRoot->CurrentObject);

        // The next start: only the saved settings are left.
        delete DatabaseRoot;
        // With the root deleted and UserSettings reset, only the file remains; LoadUserSettings
        // must read it back before ReloadDatabase builds the new root.
        DatabaseRoot = nullptr;
        UserSettings = TUserSettingsStruct();
        QVERIFY(UserSettings.LoadUserSettings());
        QVERIFY(ReloadDatabase(QDir(fx.data()), &fx.Owner));
        QVERIFY(DatabaseRoot->CurrentObject);
        QVERIFY(DatabaseRoot->CurrentTest);
        QCOMPARE(DatabaseRoot->CurrentObject->DisplayPath(), QStringLiteral(" » Kalvar » Plant » T2"));
        QCOMPARE(DatabaseRoot->CurrentTest->Name(), QStringLiteral("Test B"));
        // 47 is the value given to Test B by the fixture, so the restored test is the record read
        // from disk.
        QCOMPARE(DatabaseRoot->CurrentTest->TestMode, 47);
    }

    void choosingATestMakesItsObjectCurrent()
    {
        TSelectionFixture fx;
        TModalDriver driver;
        // A single dialog is answered with Test B; modes shows that it opened with mode 2, the
        // mode passed in.
        driver.pickInDatabase([&fx] { return fx.test("T2", "Test B"); });
        QVERIFY(MenuSelection::SelectInDatabase(fx.frame.get(), 2));
        QCOMPARE(driver.modes, QList<int>{2});
        QCOMPARE(DatabaseRoot->CurrentObject, fx.object("T2"));
        QCOMPARE(DatabaseRoot->CurrentTest, fx.test("T2", "Test B"));
        QCOMPARE(fx.savedSettings().value("SelectedTestPath").toString(), QStringLiteral("Test B"));
    }

    void aReportIsShownAndTheDialogComesBack()
    {
        TSelectionFixture fx;
        int reportsShown = 0;
        // Only reports shown for T1, whose folder holds the report, are counted.
        DatabaseScreens.ShowReport = [&](QWidget*, TDBLevel* object, const TComplexReportSelection*) {
            reportsShown += object == fx.object("T1");
            return true;
        };
        DatabaseRoot->CurrentTest = fx.test("T2", "Test B");
        DatabaseRoot->CurrentObject = fx.object("T2");
        TModalDriver driver;
        // The report is shown and the dialog reopens in mode 3; picking T1 then ends it, and
        // done() confirms that both queued answers were used.
        driver.pickInDatabase([&fx] { return fx.level("report"); });
        driver.pickInDatabase([&fx] { return fx.object("T1"); });
        QVERIFY(MenuSelection::SelectInDatabase(fx.frame.get(), 3));
        QVERIFY(driver.done());
        QCOMPARE(driver.modes, (QList<int>{3, 3}));
        QCOMPARE(reportsShown, 1);
        QCOMPARE(DatabaseRoot->CurrentObject, fx.object("T1"));
        // T1 becomes current and the earlier Test B is cleared.
        QVERIFY(!DatabaseRoot->CurrentTest);
    }

    void cancellingKeepsAndSavesTheSelection()
    {
        TSelectionFixture fx;
        DatabaseRoot->CurrentObject = fx.object("T1");
        DatabaseRoot->CurrentTest = fx.test("T1", "Test A");
        TModalDriver driver;
        // The dialog returns false, yet the selection is kept and still written to the file.
        driver.cancelDatabase();
        QVERIFY(!MenuSelection::SelectInDatabase(fx.frame.get(), 3));
        QCOMPARE(DatabaseRoot->CurrentTest, fx.test("T1", "Test A"));
        QCOMPARE(fx.savedSettings().value("SelectedTestPath").toString(), QStringLiteral("Test A"));
    }

    void viewingShowsMeasurementsUntilAnObjectIsAccepted()
    {
        TSelectionFixture fx;
        QList<TMeasurementLevelBase*> viewed;
        // Each measurement passed to the viewer is recorded, so the count shows how many views
        // happened.
        DatabaseScreens.ViewMeasurement = [&viewed](QWidget*, TMeasurementLevelBase* m, bool) {
            viewed << m;
            return true;
        };
        DatabaseRoot->CurrentObject = fx.object("T1");
        DatabaseRoot->CurrentTest = fx.test("T1", "Test A");
        TModalDriver driver;
        // ViewStored opens its dialog in mode 4; a picked measurement is viewed and the dialog
        // reopens, and accepting T2 ends it with T2 current and saved.
        driver.pickInDatabase([&fx] { return fx.level("measurement"); });
        driver.pickInDatabase([&fx] { return fx.object("T2"); });
        QVERIFY(MenuSelection::ViewStored(fx.frame.get()));
        QCOMPARE(driver.modes, (QList<int>{4, 4}));
        QCOMPARE(viewed.size(), 1);
        QCOMPARE(DatabaseRoot->CurrentObject, fx.object("T2"));
        QVERIFY(!DatabaseRoot->CurrentTest);
        QCOMPARE(fx.savedSettings().value("SelectedObjectPath").toString(), QStringLiteral(" » Kalvar » Plant » T2"));
    }

    // Cancelled: the selection is saved when it differs from the saved one,
    // and only then.
    void viewingCancelledSavesOnlyAChange()
    {
        TSelectionFixture fx;
        DatabaseRoot->CurrentObject = fx.object("T1");
        TModalDriver driver;
        // Two cancels are queued, one for each ViewStored call below.
        driver.cancelDatabase();
        driver.cancelDatabase();
        QVERIFY(!MenuSelection::ViewStored(fx.frame.get()));
        QCOMPARE(DatabaseRoot->CurrentObject, fx.object("T1"));
        QCOMPARE(fx.savedSettings().value("SelectedObjectPath").toString(), QStringLiteral(" » Kalvar » Plant » T1"));

        // The second call finds the selection unchanged, so the removed file is not written again.
        QVERIFY(QFile::remove(fx.userSettingsPath()));
        QVERIFY(!MenuSelection::ViewStored(fx.frame.get()));
        QVERIFY(driver.done());
        QVERIFY(!QFile::exists(fx.userSettingsPath()));
    }

    // Ok on the date column passes no level: nothing is current, and the
    // tests menu asks again until an object is chosen.
    void ensureObjectAsksUntilAnObjectIsChosen()
    {
        TSelectionFixture fx;
        // The tests menu is installed in the frame before EnsureObject is called on it.
        auto* menu = new TTestsMenuWin(fx.frame->widgetBase);
        fx.frame->SetWidget(menu);
        TModalDriver driver;
        // This first answer passes no level, so no object becomes current and EnsureObject opens a
        // second dialog, again in mode 1.
        driver.pickInDatabase([&fx] { return fx.object("T2"); }, 1);
        driver.pickInDatabase([&fx] { return fx.object("T1"); });
        QVERIFY(menu->EnsureObject());
        QCOMPARE(driver.modes, (QList<int>{1, 1}));
        QCOMPARE(DatabaseRoot->CurrentObject, fx.object("T1"));

        // With an object current no dialog opens.
        QVERIFY(menu->EnsureObject());
        // The count stays at two, so no third dialog was opened.
        QCOMPARE(driver.modes.size(), 2);
    }
};

// QTEST_MAIN supplies main() and creates the application object that the windows and dialogs need
// before the slots run.
QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
