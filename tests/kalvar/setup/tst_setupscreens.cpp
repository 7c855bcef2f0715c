/*
 * Drives the tests menu and the setup panels end to end against a fixture database. Each test
 * queues steps on a TModalDriver before calling OnAdd or OnEdit; each step names a predicate that
 * recognises a modal window and an action to run on it. PanelOf finds the panel inside a
 * TTemplateWin frame, and InPanel turns an action on that panel into a step that ends by pressing
 * Ok. After each call, driver.done() confirms that every queued step was used, so steps must be
 * queued in the order the windows appear. init resets UserSettings so that no slot inherits
 * settings from another.
 */
#include "../MenuTestSupport.h"
#include "DatabaseFixture.h"
#include "TestsMenuWin.h"
#include "setup/SetupScreens.h"
#include "setup/SetupWin_Bushing.h"
#include "setup/SetupWin_Free.h"
#include "setup/SetupWin_Transformer.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

using namespace dbtest;
using namespace menutest;

namespace {

// Returns null when w is not a TTemplateWin or its widgetBase holds no Panel. InPanel uses that
// null as its "not this window" answer.
template <typename Panel>
Panel* PanelOf(QWidget* w)
{
    auto* frame = qobject_cast<TTemplateWin*>(w);
    // findChild searches recursively and returns the first Panel it meets.
    return frame ? frame->widgetBase->findChild<Panel*>() : nullptr;
}

// Adds a step that acts on the setup panel of that class and presses Ok.
template <typename Panel>
void InPanel(TModalDriver& driver, const std::function<void(Panel*)>& act)
{
    // The first lambda is the match predicate. The action's static_cast is only reached after that
    // predicate has confirmed w is a TTemplateWin.
    driver.add(QStringLiteral("setup panel"), [](QWidget* w) { return PanelOf<Panel>(w) != nullptr; },
               [act](QWidget* w) {
                   // act runs before Ok, so the panel reads the changed widgets when it is
                   // accepted.
                   act(PanelOf<Panel>(w));
                   static_cast<TTemplateWin*>(w)->toolButton_Ok->click();
               });
}

} // namespace

class tst_SetupScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A fresh struct each run keeps settings changed in one slot out of the next.
        UserSettings = TUserSettingsStruct();
        UserSettings.IsWinding = false;
    }

    // From an object without tests to three configured tests through the
    // tests menu and the setup panels.
    void newTestsThroughTheScreens()
    {
        TDatabaseFixture db;
        // Three windings in the passport put the panel on tableWidget_3_Main, whose row 1 is
        // ticked below.
        QVERIFY(db.makeObject("Plant/T1", "T1", QString(),
                              QJsonObject{{"Windings", 3}, {"Phases", 0}, {"Frequency", 50}}));
        QVERIFY(db.load());
        // Both installers run before the first OnAdd, which reaches the menu and the panels
        // through them.
        InstallTestsMenu();
        InstallSetupScreens();
        auto* object = dynamic_cast<TObjectLevel*>(db.find("Plant » T1"));
        QVERIFY(object);

        TModalDriver driver;
        // The tests menu comes first and picks the kind; the panel step after it matches the next
        // window.
        driver.inTestsMenu([](TTestsMenuWin* menu) { menu->button_transformer->click(); });
        InPanel<TSetupWin_Transformer>(driver, [](TSetupWin_Transformer* panel) {
            panel->tableWidget_3_Main->item(1, 0)->setCheckState(Qt::Checked);
        });
        TTestLevel* winding = object->OnAdd();
        // On failure, the message lists the steps the driver never used.
        QVERIFY2(driver.done(), qPrintable(driver.pending().join(", ")));
        QVERIFY(winding);
        // Row 1 of the three-winding main table yields scheme 25, the same value as the "3 main 1"
        // row in tst_SetupTransformer.
        QCOMPARE(winding->TestMode, 47);
        QCOMPARE(winding->Scheme, 25);
        QCOMPARE(winding->Name(), QStringLiteral("Контроль tg и емкости"));
        // The chosen name is also written to the test's settings file.
        const QJsonObject stored = readJson(winding->SettingsFilePath());
        QCOMPARE(stored.value("TestName").toString(), QStringLiteral("Контроль tg и емкости"));

        driver.inTestsMenu([](TTestsMenuWin* menu) { menu->button_bushing->click(); });
        InPanel<TSetupWin_Bushing>(driver, [](TSetupWin_Bushing* panel) {
            panel->radio_MV->click();
            panel->edit_Name->setText(QStringLiteral("Вводы СН"));
        });
        TTestLevel* bushing = object->OnAdd();
        QVERIFY(driver.done());
        QVERIFY(bushing);
        QCOMPARE(bushing->TestMode, 31);
        QCOMPARE(bushing->Scheme, 8);
        QCOMPARE(bushing->Name(), QStringLiteral("Вводы СН"));

        driver.inTestsMenu([](TTestsMenuWin* menu) { menu->button_free->click(); });
        InPanel<TSetupWin_Free>(driver, [](TSetupWin_Free* panel) {
            panel->check_Ch2->click();
            panel->edit_Name->setText(QStringLiteral("Кабель"));
        });
        TTestLevel* free = object->OnAdd();
        QVERIFY(driver.done());
        QVERIFY(free);
        QCOMPARE(free->TestMode, 52);
        QCOMPARE(free->TestModeFree, 30);
        QCOMPARE(free->Scheme, 48);
        // names returns the object's tests in the order they were added.
        QCOMPARE(names(object), (QStringList{"Контроль tg и емкости", "Вводы СН", "Кабель"}));
    }

    // A taken name is refused with its box and the panel shows again as
    // the operator left it; a cancelled edit changes nothing.
    void editRefusesTakenNamesAndCancelKeepsTheTest()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("Plant/T1", "T1"));
        // Two tests on one object let B try to take A's name.
        QVERIFY(db.makeTest("Plant/T1/A", "A", 47, QDateTime(QDate(2024, 1, 1), QTime(10, 0))));
        QVERIFY(db.makeTest("Plant/T1/B", "B", 49, QDateTime(QDate(2024, 1, 1), QTime(10, 0))));
        QVERIFY(db.load());
        InstallSetupScreens();
        auto* test = dynamic_cast<TTestLevel*>(db.find("Plant » T1 » B"));
        QVERIFY(test);

        TModalDriver driver;
        InPanel<TSetupWin_Transformer>(driver, [](TSetupWin_Transformer* panel) {
            // A QVERIFY inside the lambda returns only from the lambda, so a failure here is
            // reported while the driver still presses Ok.
            QVERIFY(!panel->frame_Mode->isEnabled());
            panel->box_Voltage->setValue(1000);
            panel->edit_Name->setText(QStringLiteral("A"));
        });
        // The duplicate name raises a box, answered with Ok. The panel then shows again, and the
        // next step matches it.
        driver.answerBox(QMessageBox::Ok);
        InPanel<TSetupWin_Transformer>(driver, [](TSetupWin_Transformer* panel) {
            // The voltage set before the refusal survives the reopening.
            QCOMPARE(panel->box_Voltage->value(), 1000.0);
            panel->edit_Name->setText(QStringLiteral("R60"));
        });
        QVERIFY(test->OnEdit());
        QVERIFY(driver.done());
        // Only one box is seen over the whole edit.
        QCOMPARE(driver.boxes, QStringList{QStringLiteral("Такое наименование теста уже есть !")});
        QCOMPARE(test->Name(), QStringLiteral("R60"));
        QCOMPARE(test->TestV, 1000);
        // Editing leaves the kind at 49.
        QCOMPARE(test->TestMode, 49);
        QCOMPARE(readJson(test->SettingsFilePath()).value("TestName").toString(), QStringLiteral("R60"));

        // The predicate's pointer converts to bool: null means "not this window".
        driver.add(QStringLiteral("cancel"), [](QWidget* w) { return PanelOf<TSetupWin_Transformer>(w); },
                   [](QWidget* w) {
                       PanelOf<TSetupWin_Transformer>(w)->box_Voltage->setValue(3000);
                       static_cast<TTemplateWin*>(w)->toolButton_Cancel->click();
                   });
        // Cancel makes OnEdit return false, and TestV keeps 1000 rather than 3000.
        QVERIFY(!test->OnEdit());
        QVERIFY(driver.done());
        QCOMPARE(test->TestV, 1000);
    }

    void kindWithoutPanel()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("Plant/T1", "T1"));
        // Kind 21 has no panel. OnEdit returns false with no driver steps queued, and
        // CreateSetupWin returns null.
        QVERIFY(db.makeTest("Plant/T1/U", "U", 21, QDateTime(QDate(2024, 1, 1), QTime(10, 0))));
        QVERIFY(db.load());
        InstallSetupScreens();
        auto* test = dynamic_cast<TTestLevel*>(db.find("Plant » T1 » U"));
        QVERIFY(test);
        QVERIFY(!test->OnEdit());
        QWidget parent;
        QCOMPARE(test->CreateSetupWin(&parent), nullptr);
        // Only TestMode changes between passes. The unique_ptr deletes each panel before the next
        // one is made and before parent goes.
        for (int kind : {30, 37, 44, 45}) {
            test->TestMode = kind;
            std::unique_ptr<TSetupMeasurementWinTemplate> panel(test->CreateSetupWin(&parent));
            QVERIFY(dynamic_cast<TSetupWin_Bushing*>(panel.get()));
        }
        for (int kind : {47, 50}) {
            test->TestMode = kind;
            std::unique_ptr<TSetupMeasurementWinTemplate> panel(test->CreateSetupWin(&parent));
            QVERIFY(dynamic_cast<TSetupWin_Transformer*>(panel.get()));
        }
        test->TestMode = 52;
        std::unique_ptr<TSetupMeasurementWinTemplate> panel(test->CreateSetupWin(&parent));
        QVERIFY(dynamic_cast<TSetupWin_Free*>(panel.get()));
    }
};

QTEST_MAIN(tst_SetupScreens)
#include "tst_setupscreens.moc"
