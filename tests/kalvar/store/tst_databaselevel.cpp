/*
 * Qt Test cases for the database tree of levels, each built on a fresh TDatabaseFixture folder
 * that is loaded into the global DatabaseRoot. They cover what each folder on disk becomes, how a
 * reload keeps or drops the current object and test, and how a reload asked for while a
 * TDatabaseInUse is alive waits for the event loop. They also cover the add, rename and remove
 * actions, with dialogs stood in for by lambdas placed in DatabaseScreens and message boxes
 * answered by TMessageBoxWatcher. The flags each level takes from its parent's writability and
 * from the DatabaseMayWrite switch are checked last.
 */
#include "DatabaseFixture.h"

#include "ComplexReportLevel.h"
#include "DatabaseArchive.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QtTest>

#include <functional>

using namespace dbtest;

namespace {

// The edit-name dialog answering with the given names in turn; Cancel when
// they run out.
struct TNameScript
{
    // Names handed to accept in order; the first one accept takes ends the dialog with true, and
    // running out returns false as Cancel does.
    QStringList Answers;
    // When null, the comment the dialog was opened with goes back unchanged; otherwise this text
    // replaces it in every answer.
    QString Comment;
    // Holds the same name once per answer tried, so first() shows what the dialog was opened with.
    QStringList Shown; // name shown at each run
    // Counts every answer handed to accept, including the rejected ones, so 5 means four refusals
    // and one acceptance.
    int Runs = 0;

    // The installed lambda captures this, so the script must outlive any action that can still
    // open the edit-name screen.
    void install()
    {
        DatabaseScreens.EditName = [this](QWidget* owner, const QString& name, const QString& comment,
                                          const std::function<bool(const QString&, const QString&)>& accept) {
            Owner = owner;
            ShownComment = comment;
            for (const QString& answer : std::as_const(Answers)) {
                ++Runs;
                Shown << name;
                // The loop stops at the first accepted answer; answers after it are never tried
                // and are not counted in Runs.
                if (accept(answer, Comment.isNull() ? comment : Comment))
                    return true;
            }
            return false;
        };
    }
    // Widget the dialog was opened over, so tests can check that actions pass the fixture's owner
    // along.
    QWidget* Owner = nullptr;
    QString ShownComment;
};

} // namespace

// Each slot builds its own fixture, so no test sees folders or a tree left by another.
class tst_DatabaseLevel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartCreatesTheBaseFolder()
    {
        TDatabaseFixture db;
        QVERIFY(!QFileInfo::exists(db.base()));
        // Loading a missing base folder creates it and gives the root exactly one child, the base
        // level, with no selection.
        QVERIFY(db.load());
        QVERIFY(DatabaseRoot);
        QVERIFY(QFileInfo(db.base()).isDir());
        QCOMPARE(DatabaseRoot->OwnerWidget(), &db.Owner);
        QCOMPARE(DatabaseRoot->Depth(), 0);
        QCOMPARE(DatabaseRoot->Flags(), 0);
        QVERIFY(DatabaseRoot->IsWritable());
        // The root has nothing of its own to write, so saving it reports false even though it is
        // writable.
        QVERIFY(!DatabaseRoot->SaveToDisk());
        QCOMPARE(DatabaseRoot->ChildCount(), 1);
        TDBLevel* base = db.baseLevel();
        QCOMPARE(base->Name(), QString("Kalvar"));
        QCOMPARE(base->DisplayPath(), QString(" » Kalvar"));
        QCOMPARE(base->Path(), db.base());
        QCOMPARE(base->Flags(), 3074);
        QCOMPARE(base->IconName, QString("tree_norvex"));
        QVERIFY(base->Expanded);
        QCOMPARE(base->ChildCount(), 0);
        QCOMPARE(base->OwnerWidget(), &db.Owner);
        QVERIFY(!DatabaseRoot->CurrentObject);
        QVERIFY(!DatabaseRoot->CurrentTest);
    }

    void reloadWithoutOwnerBeforeFirstLoadDoesNothing()
    {
        TDatabaseFixture db;
        // With no owner and nothing loaded yet, the reload does nothing: no root is made and no
        // folder is created.
        QVERIFY(!ReloadDatabase(QDir(db.data()), nullptr));
        QVERIFY(!DatabaseRoot);
        QVERIFY(!QFileInfo::exists(db.base()));
    }

    void whatEachFolderBecomes()
    {
        TDatabaseFixture db;
        // An object folder placed straight in the base is skipped, while plain folders become
        // plants and an object inside a plant is listed under the name read from its file ("Т-1"),
        // not under its folder name.
        QVERIFY(db.makeObject("Stray object", "Stray"));       // directly in base: not shown
        QVERIFY(db.makeObject("Plant/obj-folder", "Т-1"));     // in a plant: an object
        QVERIFY(QDir().mkpath(db.base("Plant/Sub/Deeper")));
        QVERIFY(QDir().mkpath(db.base("Plant/.hidden")));
        QVERIFY(QDir().mkpath(db.base("Another")));
        QVERIFY(db.load());
        TDBLevel* base = db.baseLevel();
        QCOMPARE(names(base), (QStringList{"Another", "Plant"}));
        TDBLevel* plant = base->FindChild("Plant");
        QCOMPARE(typeid(*plant), typeid(TPlantLevel));
        QCOMPARE(plant->Flags(), 3102);
        QCOMPARE(plant->IconName, QString("tree_plant"));
        QCOMPARE(names(plant), (QStringList{"Sub", "Т-1"}));
        // The lookup ignores letter case, so "т-1" finds the child named "Т-1".
        TDBLevel* object = plant->FindChild("т-1");
        QCOMPARE(typeid(*object), typeid(TObjectLevel));
        QCOMPARE(object->Path(), db.base("Plant/obj-folder"));
        // Depth counts from the root at 0: base 1, plant 2, object 3.
        QCOMPARE(object->Depth(), 3);
        QCOMPARE(typeid(*plant->FindChild("Sub")->FindChild("Deeper")), typeid(TPlantLevel));
    }

    // A name may hold the display-path separator itself (object names are
    // technology indexes); the selection is still found after a reload.
    void reloadKeepsASelectionWhoseNameHoldsTheSeparator()
    {
        TDatabaseFixture db;
        // This name contains " » ", so its display path " » Kalvar » P » Т-1 » ВН" starts with the
        // full path of the sibling object "Т-1".
        QVERIFY(db.makeObject("P/O1", "Т-1 » ВН"));
        QVERIFY(db.makeObject("P/O2", "Т-1"));
        QVERIFY(db.makeTest("P/O1/t1", "Test 1", 30, QDateTime(QDate(2024, 1, 1), QTime(10, 0))));
        QVERIFY(db.load());
        // The test is given as "test 1" and still matches "Test 1", so matching test names ignores
        // letter case.
        SelectCurrentByNames(" » Kalvar » P » Т-1 » ВН", "test 1");
        QVERIFY(DatabaseRoot->CurrentObject);
        QCOMPARE(DatabaseRoot->CurrentObject->Name(), QString("Т-1 » ВН"));

        QVERIFY(ReloadDatabase(QDir(db.data()), nullptr));
        QVERIFY(DatabaseRoot->CurrentObject);
        QCOMPARE(DatabaseRoot->CurrentObject->Name(), QString("Т-1 » ВН"));
        QVERIFY(DatabaseRoot->CurrentTest);
        QCOMPARE(DatabaseRoot->CurrentTest->Name(), QString("Test 1"));
        // The shorter path still resolves to the sibling "Т-1" and not to the object whose name
        // merely begins with it.
        QCOMPARE(DatabaseRoot->FindByDisplayPath(" » Kalvar » P » Т-1")->Name(), QString("Т-1"));
    }

    void reloadKeepsTheCurrentSelection()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t1", "Test 1", 30, QDateTime(QDate(2024, 1, 1), QTime(10, 0))));
        QVERIFY(db.load());
        SelectCurrentByNames(" » Kalvar » P » Obj", "test 1");
        QVERIFY(DatabaseRoot->CurrentObject);
        QVERIFY(DatabaseRoot->CurrentTest);
        TDatabaseLevel* root = DatabaseRoot;

        QVERIFY(QDir().mkpath(db.base("New plant")));
        QVERIFY(ReloadDatabase(QDir(db.data()), nullptr));
        // The reload rebuilds the tree under the same root object instead of replacing it, so
        // pointers to the root stay valid.
        QCOMPARE(DatabaseRoot, root);
        QCOMPARE(DatabaseRoot->OwnerWidget(), &db.Owner);
        QVERIFY(db.baseLevel()->FindChild("New plant"));
        QVERIFY(DatabaseRoot->CurrentObject);
        QCOMPARE(DatabaseRoot->CurrentObject->DisplayPath(), QString(" » Kalvar » P » Obj"));
        QCOMPARE(DatabaseRoot->CurrentTest->Name(), QString("Test 1"));
        QCOMPARE(DatabaseRoot->CurrentTest->Parent(), DatabaseRoot->CurrentObject);
        // Expanded state of the plant and of the current object survives the rebuild along with
        // the selection.
        QVERIFY(db.baseLevel()->FindChild("P")->Expanded);
        QVERIFY(DatabaseRoot->CurrentObject->Expanded);

        // Gone from disk: nothing is current afterwards.
        QVERIFY(QDir(db.base("P/O/t1")).removeRecursively());
        // The return value is ignored here; only what is selected afterwards is checked.
        ReloadDatabase(QDir(db.data()), nullptr);
        QVERIFY(DatabaseRoot->CurrentObject);
        QVERIFY(!DatabaseRoot->CurrentTest);
        QVERIFY(QDir(db.base("P")).removeRecursively());
        ReloadDatabase(QDir(db.data()), nullptr);
        QVERIFY(!DatabaseRoot->CurrentObject);
        QVERIFY(!DatabaseRoot->CurrentTest);
    }

    void firstLoadTakesTheSavedSelection()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t1", "Test 1", 47, QDateTime()));
        QVERIFY(db.makeTest("P/O/t2", "Test 2", 47, QDateTime()));
        // Saved settings are read on the first load, so the selection is in place as soon as
        // load() returns.
        UserSettings.SelectedObjectPath = " » Kalvar » P » Obj";
        UserSettings.SelectedTestPath = "Test 2";
        QVERIFY(db.load());
        QCOMPARE(DatabaseRoot->CurrentObject->Name(), QString("Obj"));
        QCOMPARE(DatabaseRoot->CurrentTest->Name(), QString("Test 2"));

        // A path to something that is not an object selects nothing.
        SelectCurrentByNames(" » Kalvar » P", "Test 2");
        QVERIFY(!DatabaseRoot->CurrentObject);
        QVERIFY(!DatabaseRoot->CurrentTest);
        // An empty test name selects the object alone.
        SelectCurrentByNames(" » Kalvar » P » Obj", "");
        QVERIFY(DatabaseRoot->CurrentObject);
        QVERIFY(!DatabaseRoot->CurrentTest);
        // Without the leading " » " the display path matches nothing.
        SelectCurrentByNames("Kalvar » P » Obj", "Test 1");
        QVERIFY(!DatabaseRoot->CurrentObject);
    }

    // A reload asked for while a screen works on levels waits until it is done.
    void reloadWaitsForLevelsInUse()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t1", "Test 1", 30, QDateTime()));
        QVERIFY(db.load());
        SelectCurrentByNames(" » Kalvar » P » Obj", "Test 1");
        TTestLevel* test = DatabaseRoot->CurrentTest;
        TDBLevel* plant = db.find("P");
        QVERIFY(QDir().mkpath(db.base("Later")));
        {
            // While this guard is alive the reload is refused with false and queued instead, so
            // levels the screen points at stay valid.
            TDatabaseInUse screen;
            QVERIFY(!ReloadDatabase(QDir(db.data()), nullptr));
            // Events are handled here on purpose: the queued reload must still not run while the
            // guard is in scope.
            QCoreApplication::processEvents();
            // Everything the screen holds is still there.
            QCOMPARE(test->Name(), QString("Test 1"));
            QCOMPARE(plant->ChildCount(), 1);
            QCOMPARE(DatabaseRoot->CurrentTest, test);
            QVERIFY(!db.baseLevel()->FindChild("Later"));
        }
        QVERIFY(!db.baseLevel()->FindChild("Later")); // not yet: from the event loop
        // Spins the event loop for up to a second until the queued reload has run and cleared the
        // pending state.
        QTRY_VERIFY_WITH_TIMEOUT(!TDatabaseInUse::HasPending(), 1000);
        QVERIFY(db.baseLevel()->FindChild("Later"));
        QCOMPARE(DatabaseRoot->CurrentTest->Name(), QString("Test 1"));
    }

    // A disconnection during an action's screen: the level is still alive
    // when the screen returns, and the tree is rebuilt afterwards.
    void reloadDuringAnActionScreen()
    {
        TDatabaseFixture db;
        QVERIFY(QDir().mkpath(db.base("Plant")));
        QVERIFY(db.load());
        TDBLevel* plant = db.find("Plant");
        TNameScript script;
        script.Answers = {"Renamed"};
        script.install();
        // Copies the script's lambda before replacing it, so the wrapper can reload first and then
        // hand the call to the scripted dialog.
        auto inner = DatabaseScreens.EditName;
        DatabaseScreens.EditName = [&](QWidget* owner, const QString& name, const QString& comment,
                                       const std::function<bool(const QString&, const QString&)>& accept) {
            // This reload happens while the plant's action is still inside its screen; it must be
            // deferred, or plant would be deleted under the running action.
            ReloadDatabase(QDir(db.data()), nullptr);
            return inner(owner, name, comment, accept);
        };
        QVERIFY(plant->RunAction(TDBLevel::actEdit));
        QCOMPARE(plant->Name(), QString("Renamed"));
        // The deferred reload runs only after the action has returned, so the renamed folder is
        // seen in the rebuilt tree only now.
        QTRY_VERIFY_WITH_TIMEOUT(!TDatabaseInUse::HasPending(), 1000);
        QVERIFY(db.find("Renamed"));
        QVERIFY(QFileInfo(db.base("Renamed")).isDir());
    }

    void addSubdivision()
    {
        TDatabaseFixture db;
        QVERIFY(QDir().mkpath(db.base("Plant A")));
        QVERIFY(db.load());
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        TNameScript script;
        // Four of these answers are refused and three of the refusals raise the duplicate-name
        // box; "Новая/1" is accepted and becomes the folder "Новая_1", while the display name
        // keeps the slash.
        script.Answers = {"", "plant a", "..", "   ", "Новая/1"};
        script.install();
        TDBLevel* base = db.baseLevel();
        QVERIFY(base->RunAction(TDBLevel::actAddSubdivision));
        QCOMPARE(script.Runs, 5);
        QCOMPARE(script.Owner, &db.Owner);
        // A new subdivision opens the dialog with an empty name.
        QCOMPARE(script.Shown.first(), QString());
        QCOMPARE(boxes.titledTexts(), QStringList(3, "Новое наименование | Такое наименование уже есть !"));
        QVERIFY(QFileInfo(db.base("Новая_1")).isDir());
        QCOMPARE(names(base), (QStringList{"Plant A", "Новая/1"}));
        TDBLevel* added = base->FindChild("Новая/1");
        QCOMPARE(typeid(*added), typeid(TPlantLevel));
        QCOMPARE(added->Path(), db.base("Новая_1"));

        // Nested below a plant; Cancel adds nothing.
        script.Answers = {"Sub"};
        QVERIFY(added->OnAddSubdivision());
        QVERIFY(QFileInfo(db.base("Новая_1/Sub")).isDir());
        script.Answers = {};
        // With no answers the script cancels, so the action reports false and the plant keeps its
        // single child.
        QVERIFY(!added->OnAddSubdivision());
        QCOMPARE(added->ChildCount(), 1);
    }

    void renamePlant()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("Plant A/O", "Obj"));
        QVERIFY(db.makeTest("Plant A/O/t", "T", 30, QDateTime()));
        QVERIFY(QDir().mkpath(db.base("Plant B")));
        QVERIFY(db.load());
        SelectCurrentByNames(" » Kalvar » Plant A » Obj", "T");
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        TNameScript script;
        // Every answer carries this comment, so the rename also stores it on the plant.
        script.Comment = "note";
        script.install();
        TDBLevel* plant = db.find("Plant A");

        // Unchanged name: shown again; a sibling's name: refused; letter case alone: renamed.
        script.Answers = {"Plant A", "plant b", "PLANT A"};
        QVERIFY(plant->RunAction(TDBLevel::actEdit));
        QCOMPARE(script.Shown.first(), QString("Plant A"));
        QCOMPARE(boxes.titledTexts(), QStringList{"Исправить наименование | Такое наименование уже есть !"});
        QCOMPARE(plant->Name(), QString("PLANT A"));
        QCOMPARE(plant->Comment, QString("note"));
        // Folders and files below move with the plant, and the current test's path follows the new
        // folder.
        QVERIFY(QFileInfo(db.base("PLANT A/O/t/settings.json")).isFile());
        QCOMPARE(DatabaseRoot->CurrentTest->Path(), db.base("PLANT A/O/t"));

        script.Answers = {"Станция: 2"};
        QVERIFY(plant->OnEdit());
        // The colon is not kept in the folder name: "Станция: 2" is stored as "Станция_ 2", while
        // the display path keeps the name as typed.
        QCOMPARE(DatabaseRoot->CurrentObject->Path(), db.base("Станция_ 2/O"));
        QCOMPARE(DatabaseRoot->CurrentObject->DisplayPath(), QString(" » Kalvar » Станция: 2 » Obj"));
        QVERIFY(!QFileInfo::exists(db.base("PLANT A")));

        // A folder that cannot be renamed (a name too long for the file
        // system): the operator is told and nothing changes.
        boxes.seen.clear();
        // Two hundred copies of one letter make a folder name the file system rejects, so the
        // rename fails with an error box naming the old folder.
        script.Answers = {QString(200, QChar(0x0416))};
        QVERIFY(!plant->OnEdit());
        QCOMPARE(boxes.titledTexts(), QStringList{"Внимание! | Ошибка при переименовании папки:\n" + db.base("Станция_ 2")});
        QCOMPARE(plant->Name(), QString("Станция: 2"));
        QVERIFY(QFileInfo(db.base("Станция_ 2/O/object.json")).isFile());

        script.Answers = {};
        // An empty script cancels, so the edit returns false and the name stays.
        QVERIFY(!plant->OnEdit());
        QCOMPARE(plant->Name(), QString("Станция: 2"));
    }

    void addObject()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("Plant/existing", "Т-1"));
        QVERIFY(db.load());
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        // Pairs of name and comment tried in order; two of the first three raise the
        // duplicate-name box, and "Т-2/А" with its comment is accepted.
        QList<QStringList> answers = {{"", ""}, {"т-1", ""}, {"existing", ""}, {"Т-2/А", "Коммент"}};
        int runs = 0;
        bool newObjectShown = false;
        DatabaseScreens.EditPassport = [&](QWidget*, const TObjectParams& passport, const QString& name,
                                           const QString&, TObjectLevel* object,
                                           const std::function<bool(const TObjectParams&, const QString&,
                                                                    const QString&)>& accept) {
            // For a new object the screen gets a null object and an empty name, with a passport
            // whose Windings starts at 2.
            newObjectShown = !object && name.isEmpty() && passport.Windings == 2;
            TObjectParams edited = passport;
            // Every answer carries these edited passport values, so they must reach object.json
            // and the new level.
            edited.Windings = 3;
            edited.Brand = "ТДТН";
            for (const QStringList& a : std::as_const(answers)) {
                ++runs;
                if (accept(edited, a[0], a[1]))
                    return true;
            }
            return false;
        };
        TDBLevel* plant = db.find("Plant");
        QVERIFY(plant->RunAction(TDBLevel::actAdd));
        QVERIFY(newObjectShown);
        QCOMPARE(runs, 4);
        QCOMPARE(boxes.titledTexts(), QStringList(2, "Новое наименование | Такое наименование уже есть !"));
        // The slash in "Т-2/А" becomes "_" in the folder name, while the file keeps the name as
        // typed.
        const QJsonObject file = readJson(db.base("Plant/Т-2_А/object.json"));
        QCOMPARE(file.value("TechnologyIndex").toString(), QString("Т-2/А"));
        QCOMPARE(file.value("Comment").toString(), QString("Коммент"));
        QCOMPARE(file.value("DeviceVersion").toInt(), 200);
        QCOMPARE(file.value("OBJECT").toObject().value("Windings").toInt(), 3);
        QCOMPARE(file.value("OBJECT").toObject().value("Brand").toString(), QString("ТДТН"));
        auto* object = dynamic_cast<TObjectLevel*>(plant->FindChild("т-2/а"));
        QVERIFY(object);
        QCOMPARE(object->Windings, 3);

        answers = {};
        // An add that the screen cancels creates no level and returns null.
        QCOMPARE(static_cast<TPlantLevel*>(plant)->OnAdd(), nullptr);
    }

    void actionsWithoutScreensDoNothing()
    {
        TDatabaseFixture db;
        QVERIFY(QDir().mkpath(db.base("Plant")));
        QVERIFY(db.load());
        TDBLevel* plant = db.find("Plant");
        // No screens are installed in this test, so each action, delete included, fails without
        // opening anything.
        QVERIFY(!plant->RunAction(TDBLevel::actAddSubdivision));
        QVERIFY(!plant->RunAction(TDBLevel::actAdd));
        QVERIFY(!plant->RunAction(TDBLevel::actEdit));
        QVERIFY(!plant->RunAction(TDBLevel::actDelete));
        QCOMPARE(plant->ChildCount(), 0);
    }

    void removingLevelsClearsTheSelection()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t1", "Test 1", 30, QDateTime()));
        QVERIFY(db.makeTest("P/O/t2", "Test 2", 30, QDateTime()));
        QVERIFY(db.makeObject("Q/O", "Other"));
        QVERIFY(db.load());
        SelectCurrentByNames(" » Kalvar » P » Obj", "Test 1");

        // The current test: the object stays current.
        QVERIFY(RemoveLevel(DatabaseRoot->CurrentTest));
        QVERIFY(!QFileInfo::exists(db.base("P/O/t1")));
        QVERIFY(DatabaseRoot->CurrentObject);
        QVERIFY(!DatabaseRoot->CurrentTest);

        // Another object: nothing changes.
        SelectCurrentByNames(" » Kalvar » P » Obj", "Test 2");
        // Removing an object in another plant leaves the current object and test alone.
        QVERIFY(RemoveLevel(db.find("Q » Other")));
        QVERIFY(DatabaseRoot->CurrentTest);

        // The plant that holds the current object: both go.
        QVERIFY(RemoveLevel(db.find("P")));
        QVERIFY(!DatabaseRoot->CurrentObject);
        QVERIFY(!DatabaseRoot->CurrentTest);
        QVERIFY(!QFileInfo::exists(db.base("P")));
        QVERIFY(QFileInfo(db.base("Q")).isDir());
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        // The base level is refused with exactly one box, and its folder stays.
        QVERIFY(!RemoveLevel(db.baseLevel())); // never the base folder
        QCOMPARE(boxes.titledTexts().size(), 1);
        QVERIFY(QFileInfo(db.base()).isDir());
    }

    // Every level takes its parent's writability, and its actions from it.
    void flagsFollowWritability()
    {
        TDatabaseFixture db;
        QVERIFY(db.load());
        // A level with no parent is not writable, so it serves as the read-only parent below.
        TDBLevel readOnly(nullptr, QString(), QString()); // a parent that is not writable
        QVERIFY(!readOnly.IsWritable());
        TDBLevel* writable = db.baseLevel();
        struct TCase
        {
            const char* name;
            std::function<TDBLevel*(TDBLevel*)> make;
            int writableFlags;
            int readOnlyFlags;
        };
        // Each row gives a constructor and the exact flags expected under the writable base and
        // under the read-only parent.
        const QList<TCase> cases = {
            {"plant", [](TDBLevel* p) { return new TPlantLevel(p, "x", "x"); }, 3102, 1024},
            {"object", [](TDBLevel* p) { return new TObjectLevel(p, "x", "x"); }, 3164, 1088},
            {"test base", [](TDBLevel* p) { return new TTestLevelBase(p, "x", "x"); }, 3160, 1088},
            {"test", [](TDBLevel* p) { return new TTestLevel(p, "x", "x"); }, 3160, 1088},
            {"measurement base", [](TDBLevel* p) { return new TMeasurementLevelBase(p, "m.json"); }, 3184, 1120},
            {"measurement", [](TDBLevel* p) { return new TMeasurementLevel(p, "m.json"); }, 3192, 1120},
            {"report", [](TDBLevel* p) { return new TComplexReportLevel(p, "r.json", "r"); }, 92, 64},
        };
        for (const TCase& c : cases) {
            std::unique_ptr<TDBLevel> w(c.make(writable));
            std::unique_ptr<TDBLevel> r(c.make(&readOnly));
            QVERIFY2(w->Flags() == c.writableFlags, c.name);
            QVERIFY2(r->Flags() == c.readOnlyFlags, c.name);
            QVERIFY2(!r->IsWritable(), c.name);
            // Each of these action values is refused on the read-only copy, and saving it fails as
            // well.
            for (int flag : {2, 4, 8, 32, 64})
                QVERIFY2(!r->RunAction(flag), c.name);
            QVERIFY2(!r->SaveToDisk(), c.name);
        }
        // A read-only base folder keeps only the archive action.
        TProgLevel base(&readOnly, db.data("nowhere"), "Kalvar");
        QCOMPARE(base.Flags(), 1024);
    }

    // A run without the data folder's lock changes nothing, even where the
    // folders would allow it: every level keeps only choose, view and
    // archive, and those still work.
    void runWithoutTheLockChangesNothing()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/t", "T", 30, QDateTime(QDate(2024, 1, 1), QTime(8, 0))));
        QVERIFY(db.makeMeasurement("P/O/t/measurement_20240101_000000_freqfix.json", 30, 30));
        DatabaseMayWrite = false;
        // Restores the global switch even when a check above returns early, so later tests still
        // load writable trees.
        const auto writableAgain = qScopeGuard([] { DatabaseMayWrite = true; });
        QVERIFY(db.load());
        TDBLevel* measurement = db.find("P » Obj » T")->ChildAt(0);
        QVERIFY(measurement);
        const QList<std::pair<TDBLevel*, int>> levels = {{db.baseLevel(), 1024}, {db.find("P"), 1024},
                                                         {db.find("P » Obj"), 1088}, {db.find("P » Obj » T"), 1088},
                                                         {measurement, 1120}};
        TNameScript names;
        names.Answers = QStringList{"Новое"};
        names.install();
        // A scripted kind choice is installed so that a refused add cannot be put down to a
        // missing screen.
        DatabaseScreens.ChooseTestKind = [](QWidget*, const auto& accept) { return accept(30); };
        for (const auto& [level, flags] : levels) {
            QVERIFY(!level->IsWritable());
            QCOMPARE(level->Flags(), flags);
            for (int flag : {2, 4, 8})
                QVERIFY(!level->RunAction(flag));
        }
        // No action got as far as the name dialog; each one was refused before any screen opened.
        QCOMPARE(names.Runs, 0);

        // Selection still works without the lock.
        SelectCurrentByNames(" » Kalvar » P » Obj", "T");
        QCOMPARE(DatabaseRoot->CurrentTest, db.find("P » Obj » T"));
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = db.data();
        QTemporaryDir elsewhere;
        const QString zip = elsewhere.filePath("base_20240307_120000.zip");
        // Archiving writes a non-empty zip outside the data folder even though nothing in the tree
        // may be written.
        QVERIFY(ArchiveDatabase(zip, db.find("P » Obj"), nullptr));
        QVERIFY(QFileInfo(zip).size() > 0);
    }

    void failedRemovalIsReported()
    {
        TDatabaseFixture db;
        QVERIFY(QDir().mkpath(db.base("P")));
        QVERIFY(db.load());
        // A level whose path leads outside its parent's folder is refused.
        auto* stray = new TPlantLevel(db.find("P"), "../..", "stray");
        db.find("P")->AddChild(stray);
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        QVERIFY(!RemoveLevel(stray));
        QCOMPARE(boxes.titledTexts().size(), 1);
        QVERIFY(boxes.titledTexts().first().startsWith("Внимание! | Ошибка при удалении:\n"));
        QVERIFY(QFileInfo(db.base("P")).isDir());
        // After the failed removal the level is still registered as valid and its parent folder is
        // untouched.
        QVERIFY(TDBLevel::IsValid(stray));
    }
};

QTEST_MAIN(tst_DatabaseLevel)
#include "tst_databaselevel.moc"
