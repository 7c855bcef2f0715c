/*
 * Tests the menu that TObjectLevel::OnAdd shows to choose the kind of a new test. Each test builds
 * a TMenuFixture: a database with object T1 holding one test "Old", a loaded tree and the
 * installed tests menu. TModalDriver scripts each modal menu or database chooser as it appears and
 * records how often and in which mode it opened. scriptSetup replaces
 * DatabaseScreens.EditTestSettings so the setup step accepts or cancels without a dialog. The
 * fixture's destructor resets the shared globals (AppConfig, UserSettings, SchemeViewer,
 * DeviceLocker), so no test depends on another's leftovers.
 */
#include "DeviceLocker.h"
#include "MainMenuWin.h"
#include "MenuTestSupport.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "TestsMenuWin.h"
#include "ComplexReportLevel.h"
#include "DatabaseFixture.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <memory>

using dbtest::TDatabaseFixture;
using menutest::TModalDriver;

namespace {

class TMenuFixture : public TDatabaseFixture
{
public:
    TMenuFixture()
    {
        // The object must exist before "Old" is placed under it. "Old" gets kind 48, which
        // schemeNeedsACurrentTest later reads back as TestMode.
        makeObject("Plant/T1", "T1");
        makeTest("Plant/T1/Old", "Old", 48, QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
        // Configuration is set before load() and before the menu is installed, so both see these
        // values.
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = data();
        load();
        InstallTestsMenu();
    }

    ~TMenuFixture()
    {
        // The frame, and the menu inside it, is destroyed before the globals it was built under
        // are reset to defaults.
        frame.reset();
        AppConfig = TAppConfigStruct();
        UserSettings = TUserSettingsStruct();
        SchemeViewer = nullptr;
        // Unlocking here keeps a test that ends while locked from leaving later tests locked.
        DeviceLocker.Unlock();
    }

    // Looks the object up by its display path. The result is null if that node is missing or is
    // not a TObjectLevel.
    TObjectLevel* object() const { return dynamic_cast<TObjectLevel*>(find("Plant » T1")); }

    // A tests menu in its own frame, not run.
    TTestsMenuWin* openMenu()
    {
        // Resetting deletes any earlier frame, and with it any menu opened before. A pointer from
        // an earlier openMenu call is no longer usable after the next one.
        frame.reset(CreateTemplateWin(&Owner));
        // The menu is parented to the frame's widgetBase, so the frame owns it and frame.reset()
        // deletes it.
        auto* menu = new TTestsMenuWin(frame->widgetBase);
        menu->SetObject(object());
        frame->SetWidget(menu);
        return menu;
    }

    // The setup panel accepts every kind it is given under name, or, while
    // cancels is above 0, is cancelled.
    void scriptSetup(const QString& name, int cancels = 0)
    {
        setupCancels = cancels;
        // Every call records the offered test's TestMode first, even when it then cancels. With
        // cancels = 1, the first call returns false and the second accepts. On accept, the test's
        // measurement settings are copied out and passed to accept with the given name and an
        // empty third string. The lambda returns whatever accept returns.
        DatabaseScreens.EditTestSettings =
            [this, name](QWidget*, TObjectLevel*, TTestLevel* test,
                         const std::function<bool(const TMeasurementSettingsStruct&, const QString&, const QString&)>&
                             accept) {
                setupKinds << test->TestMode;
                if (setupCancels > 0) {
                    --setupCancels;
                    return false;
                }
                const TMeasurementSettingsStruct settings = *test;
                return accept(settings, name, QString());
            };
    }

    std::unique_ptr<TTemplateWin> frame;
    // TestMode of each test offered to the setup step, in call order.
    QList<int> setupKinds;
    // Remaining setups to cancel; counts down to 0.
    int setupCancels = 0;
};

QToolButton* button(TTestsMenuWin* menu, const char* name)
{
    // Finds the button by object name; returns null if the menu has no such child.
    return menu->findChild<QToolButton*>(QLatin1String(name));
}

TTemplateWin* frameOf(TTestsMenuWin* menu)
{
    // Null if the menu's top-level window is not a TTemplateWin.
    return qobject_cast<TTemplateWin*>(menu->window());
}

} // namespace

class TestTestsMenu : public QObject
{
    Q_OBJECT

private slots:
    void addsATestOfEachKind_data()
    {
        // Each row pairs a kind button's object name with the TestMode it must produce.
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("kind");
        QTest::newRow("bushings") << "button_bushing" << 30;
        QTest::newRow("windings") << "button_transformer" << 47;
        QTest::newRow("free") << "button_free" << 52;
    }

    void addsATestOfEachKind()
    {
        QFETCH(QString, buttonName);
        QFETCH(int, kind);
        TMenuFixture fx;
        fx.scriptSetup(QStringLiteral("New test"));

        QString title;
        QMap<QString, bool> buttons;
        TModalDriver driver;
        // The frame state is read before the click, because clicking a kind button moves on to the
        // setup step.
        driver.inTestsMenu([&](TTestsMenuWin* menu) {
            TTemplateWin* frame = frameOf(menu);
            title = frame->windowTitle();
            buttons["ok"] = frame->toolButton_Ok->isEnabled();
            buttons["cancel"] = frame->toolButton_Cancel->isEnabled();
            buttons["database"] = frame->toolButton_Database->isEnabled();
            buttons["scheme"] = frame->toolButton_Scheme->isEnabled();
            menu->findChild<QToolButton*>(buttonName)->click();
        });

        // OnAdd runs the whole chain: the menu, then the scripted setup. It returns the created
        // test, or null.
        TTestLevel* test = fx.object()->OnAdd();
        QVERIFY(test);
        QCOMPARE(driver.testsMenuShown, 1);
        QCOMPARE(fx.setupKinds, QList<int>{kind});
        QCOMPARE(test->TestMode, kind);
        QCOMPARE(test->Parent(), fx.object());
        // Accepted settings are saved under a folder named by the name passed to accept.
        const QJsonObject saved = dbtest::readJson(fx.base("Plant/T1/New test/settings.json"));
        QCOMPARE(saved.value("TestName").toString(), QStringLiteral("New test"));
        QCOMPARE(saved.value("SETTINGS").toObject().value("MEAS").toObject().value("TestMode").toInt(), kind);

        QCOMPARE(title, QStringLiteral("Выберите Тест"));
        QVERIFY(buttons["ok"]);
        QVERIFY(buttons["cancel"]);
        QVERIFY(!buttons["database"]);
        QVERIFY(!buttons["scheme"]); // no current test
    }

    // A cancelled setup brings the menu back; Ok there takes the kind
    // chosen last.
    void cancelledSetupShowsTheMenuAgain()
    {
        TMenuFixture fx;
        // One cancel: the first setup for kind 47 returns false and the menu opens again. The
        // second setup accepts, so setupKinds holds {47, 47} and the menu is shown twice.
        fx.scriptSetup(QStringLiteral("Windings"), 1);
        TModalDriver driver;
        driver.inTestsMenu([](TTestsMenuWin* menu) { button(menu, "button_transformer")->click(); });
        driver.inTestsMenu([](TTestsMenuWin* menu) {
            // The reopened menu still remembers the kind chosen on the first pass, so Ok alone
            // reaches setup again.
            QCOMPARE(int(menu->ChosenKind()), 47);
            frameOf(menu)->toolButton_Ok->click();
        });
        TTestLevel* test = fx.object()->OnAdd();
        QVERIFY(test);
        QCOMPARE(driver.testsMenuShown, 2);
        QCOMPARE(fx.setupKinds, (QList<int>{47, 47}));
        QCOMPARE(test->TestMode, 47);
    }

    void cancelCreatesNoTest()
    {
        TMenuFixture fx;
        fx.scriptSetup(QStringLiteral("Never"));
        TModalDriver driver;
        // Cancelling in the menu returns before any setup runs.
        driver.inTestsMenu([](TTestsMenuWin* menu) { frameOf(menu)->toolButton_Cancel->click(); });
        QVERIFY(!fx.object()->OnAdd());
        QVERIFY(fx.setupKinds.isEmpty());
        // Only "Old" remains under the object, and no folder was written for the new name.
        QCOMPARE(fx.object()->ChildCount(), 1);
        QVERIFY(!QFileInfo::exists(fx.base("Plant/T1/Never")));
    }

    void schemeNeedsACurrentTest()
    {
        TMenuFixture fx;
        QList<QList<int>> shown;
        // Records the call as three ints; a false main becomes 0.
        SchemeViewer = [&shown](QWidget*, int kind, int scheme, bool main) { shown << QList<int>{kind, scheme, main}; };

        DatabaseRoot->CurrentTest = nullptr;
        TTestsMenuWin* menu = fx.openMenu();
        QVERIFY(!fx.frame->toolButton_Scheme->isEnabled());
        menu->ShowScheme(); // must not touch a missing test
        QVERIFY(shown.isEmpty());

        TTestLevel* old = dynamic_cast<TTestLevel*>(fx.object()->FindChild("Old"));
        QVERIFY(old);
        old->Scheme = 12;
        old->IsMain = false;
        DatabaseRoot->CurrentTest = old;
        // The menu is opened again after CurrentTest is set. This deletes the first menu, so menu
        // is reassigned.
        menu = fx.openMenu();
        QVERIFY(fx.frame->toolButton_Scheme->isEnabled());
        fx.frame->toolButton_Scheme->click();
        // Traced from "Old": kind 48, Scheme 12 and IsMain false give {48, 12, 0}.
        QCOMPARE(shown, (QList<QList<int>>{{48, 12, 0}}));
    }

    void lockDisablesTheChoice()
    {
        TMenuFixture fx;
        TTestsMenuWin* menu = fx.openMenu();
        // The lock is applied after the menu is open. isEnabledTo is checked against the frame, so
        // the result does not depend on whether the frame is shown.
        DeviceLocker.Lock();
        QVERIFY(!button(menu, "button_bushing")->isEnabledTo(fx.frame.get()));
        QVERIFY(!fx.frame->toolButton_Ok->isEnabledTo(fx.frame.get()));
        // The lock button stays enabled so the lock can be released.
        QVERIFY(fx.frame->toolButton_Lock->isEnabled());
        DeviceLocker.Unlock();
        QVERIFY(button(menu, "button_bushing")->isEnabledTo(fx.frame.get()));
    }

    void complexReportOfTheCurrentObject_data()
    {
        QTest::addColumn<bool>("objectCurrent");
        QTest::newRow("object current") << true;
        QTest::newRow("object chosen first") << false;
    }

    void complexReportOfTheCurrentObject()
    {
        QFETCH(bool, objectCurrent);
        TMenuFixture fx;
        QList<TDBLevel*> reportedObjects;
        DatabaseScreens.SelectReport = [&](QWidget*, TDBLevel* object, TComplexReportLevel* shown,
                                           TComplexReportLevel*) {
            reportedObjects << object;
            return shown != nullptr; // a new report: not accepted
        };
        // The data row decides whether the report starts from the current object or must first
        // pick one in the database chooser.
        DatabaseRoot->CurrentObject = objectCurrent ? fx.object() : nullptr;
        DatabaseRoot->CurrentTest = nullptr;
        TTestsMenuWin* menu = fx.openMenu();

        TModalDriver driver;
        if (!objectCurrent)
            driver.pickInDatabase([&fx] { return fx.object(); });
        button(menu, "button_complex")->click();
        // The chooser opens once, in mode 1, only when there was no current object.
        QCOMPARE(driver.modes, objectCurrent ? QList<int>{} : QList<int>{1});
        QCOMPARE(reportedObjects, QList<TDBLevel*>{fx.object()});
        // The menu stays open and chose no kind.
        QVERIFY(fx.frame->isVisible());
        // The complex report sets no kind; 0 means nothing was chosen.
        QCOMPARE(int(menu->ChosenKind()), 0);
    }

    void complexReportWithoutObjectDoesNothing()
    {
        TMenuFixture fx;
        int reports = 0;
        DatabaseScreens.SelectReport = [&](QWidget*, TDBLevel*, TComplexReportLevel*, TComplexReportLevel*) {
            ++reports;
            return false;
        };
        DatabaseRoot->CurrentObject = nullptr;
        TTestsMenuWin* menu = fx.openMenu();
        TModalDriver driver;
        // The chooser is cancelled, so no object is found and SelectReport is never called.
        driver.cancelDatabase();
        button(menu, "button_complex")->click();
        QCOMPARE(driver.modes, QList<int>{1});
        QCOMPARE(reports, 0);
    }
};

QTEST_MAIN(TestTestsMenu)
#include "tst_testsmenu.moc"
