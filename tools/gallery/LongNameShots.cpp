// The screens that show a plant, object, test or measurement name, with
// names as long as the program takes them (50 characters).

#include "Shots.h"

#include "LongNameSample.h"
#include "TestFolders.h"

#include "Constants.h"
#include "DeviceLocker.h"
#include "DeviceStructs.h"
#include "EditNameDialog.h"
#include "HardwareInterface.h"
#include "MainMenuWin.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "database/DatabaseWin.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "database/ObjectParamWin.h"
#include "TestLevel.h"
#include "reports/SelectReportWin.h"
#include "results/ResultWin_Measurement.h"
#include "results/SaveMeasurementParamsWin.h"
#include "setup/SetupWinTemplate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QJsonDocument>
#include <QLabel>
#include <QTreeView>

#include <functional>
#include <memory>

namespace gallery {

namespace {

// The separator is used to build the selected object path, the same way as the database paths.
const QString Separator = QStringLiteral(" » ");

void ShootMainMenu()
{
    // The main menu reads its configuration and user settings from files, so both files are
    // written below before the menu is created.
    PrepareMainMenu(10);

    TTestFolders folders;
    dbtest::TDatabaseFixture db;
    longnames::Build(db);
    const QJsonObject config {{"DeviceVersion", 200}, {"EmulateHardware", 1},
                              {"Url", QStringLiteral("http:") + QStringLiteral("//127.0.0.1:9/")},
                              {"IsRemoteDB", true}, {"DBPath", db.data()}};
    folders.writeFile(QStringLiteral("program/config.json"), QJsonDocument(config).toJson());
    // The user settings file selects the long-named object and its bushing test.
    dbtest::writeJson(db.data(QStringLiteral("user_settings.json")),
                      {{"DeviceVersion", 200},
                       {"SelectedObjectPath", Separator + QStringLiteral("Kalvar") + Separator + longnames::ObjectPath()},
                       {"SelectedTestPath", longnames::Bushings}});

    auto* frame = new TTemplateWin(nullptr);
    auto* menu = new TMainMenuWin(frame->widgetBase);
    frame->SetWidget(menu);
    QElapsedTimer timer;
    timer.start();
    // This loop waits up to 3 seconds, handling events in 20 ms slices, until the serial label
    // starts with its expected prefix. On timeout the shot is taken anyway.
    while (timer.elapsed() < 3000
           && !menu->label_Serial->text().startsWith(QStringLiteral("Заводской номер прибора")))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    Settle(300);
    // A wait message that is still open is closed so that it does not cover the menu in the shot.
    if (ActiveWaitMessage)
        CloseWaitMessage();
    Shoot(QStringLiteral("long_main_menu"));
    delete frame;
    Settle(50);
    // The globals the menu run may have set are reset to defaults, so the shots after this start
    // clean.
    AppConfig = TAppConfigStruct();
    UserSettings = TUserSettingsStruct();
    DeviceInfo = TDeviceStruct();
}

// A new frame with the panel that build makes, shot under the name.
void ShootPanel(const QString& name, const std::function<QWidget*(TTemplateWin*)>& build,
                const std::function<void(QWidget*)>& more = {})
{
    // The frame is deleted when ShootPanel returns, including when build gives no panel.
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(nullptr));
    QWidget* panel = build(frame.get());
    // A null panel means build could not make one, so that name gets no picture.
    if (!panel)
        return;
    frame->showMaximized();
    Settle();
    Shoot(name);
    // more runs while the frame is still shown, so it can scroll the same panel and take further
    // shots.
    if (more)
        more(panel);
}

} // namespace

void ShootLongNames()
{
    ShootMainMenu();

    dbtest::TDatabaseFixture db;
    longnames::Build(db);
    AppConfig.IsRemoteDB = true;
    AppConfig.DBPath = db.data();
    db.Owner.resize(1024, 600);
    QFont font(QStringLiteral("Liberation Sans"), 12);
    font.setBold(true);
    db.Owner.setFont(font);
    UserSettings.SelectedObjectPath = Separator + QStringLiteral("Kalvar") + Separator + longnames::ObjectPath();
    UserSettings.SelectedTestPath = longnames::Bushings;
    db.load();
    // The object is looked up by its path. The test lambda looks up each test again on every call.
    auto* object = dynamic_cast<TObjectLevel*>(db.find(longnames::ObjectPath()));
    auto test = [&db](const QString& name) {
        return dynamic_cast<TTestLevel*>(db.find(longnames::TestPath(name)));
    };
    // Only the object and the bushing test are checked before the shots begin.
    if (!object || !test(longnames::Bushings)) {
        qWarning("long names: the sample database is incomplete");
        return;
    }

    {
        TDatabaseWin dialog(&db.Owner, nullptr, TDatabaseWin::ModeView, false);
        // The tree is fully expanded so that every long name is on screen.
        dialog.treeViewDB->expandAll();
        Shoot(QStringLiteral("long_database"));
    }

    const QList<QPair<QString, QString>> setups {{QStringLiteral("long_setup_bushings"), longnames::Bushings},
                                                 {QStringLiteral("long_setup_windings"), longnames::Windings},
                                                 {QStringLiteral("long_setup_free"), longnames::Free}};
    for (const auto& [shot, name] : setups) {
        TTestLevel* level = test(name);
        ShootPanel(shot, [object, level](TTemplateWin* frame) -> QWidget* {
            TSetupMeasurementWinTemplate* panel = level->CreateSetupWin(frame->widgetBase);
            if (!panel)
                return nullptr;
            frame->SetWidget(panel);
            QString n = level->Name();
            QString comment = longnames::Comment;
            // SetTest takes the name and the comment through pointers, so they are first copied
            // into locals.
            panel->SetTest(object, level, &n, &comment);
            return panel;
        });
    }

    ShootPanel(
        QStringLiteral("long_passport"),
        [object](TTemplateWin* frame) {
            auto* panel = new TObjectParamWin(frame->widgetBase);
            frame->SetWidget(panel);
            panel->SetParams(object, object->Name(), longnames::Comment, object);
            return panel;
        },
        [](QWidget* panel) {
            // The passport panel is scrolled to the named child button for the second shot of the
            // same frame.
            ScrollTo(panel, "toolButton_kalvar");
            Shoot(QStringLiteral("long_passport_bushings"));
        });

    ShootPanel(QStringLiteral("long_edit_name"), [](TTemplateWin* frame) {
        auto* panel = new TEditNameDialog(frame->widgetBase);
        frame->SetWidget(panel);
        panel->SetValues(longnames::Plant, QString());
        return panel;
    });

    ShootPanel(QStringLiteral("long_result_new"), [object, &test](TTemplateWin* frame) {
        auto* window = new TResultWin_Measurement(frame->widgetBase);
        frame->SetWidget(window);
        window->InitNewMeasurement(object, test(longnames::Bushings));
        return window;
    });
    TTestLevel* bushings = test(longnames::Bushings);
    // The test's children are loaded before they are counted. The stored-result shot is taken only
    // when at least one measurement exists.
    bushings->EnsureLoaded();
    if (bushings->ChildCount() > 0) {
        auto* stored = dynamic_cast<TMeasurementLevelBase*>(bushings->ChildAt(0));
        ShootPanel(QStringLiteral("long_result_stored"), [stored](TTemplateWin* frame) {
            auto* window = new TResultWin_Measurement(frame->widgetBase);
            frame->SetWidget(window);
            window->InitArchiveMeasurement(stored);
            return window;
        });
    }

    ShootPanel(QStringLiteral("long_conditions"), [bushings](TTemplateWin* frame) {
        auto* panel = new TSaveMeasurementParamsWin(frame->widgetBase);
        frame->SetWidget(panel);
        TMeasurementResultsAddStruct additions;
        // The conditions panel gets an empty additions record, so only the names and the comment
        // come from the sample.
        panel->SetParams(bushings, &additions, longnames::Comment);
        return panel;
    });

    ShootPanel(QStringLiteral("long_complex_select"), [object](TTemplateWin* frame) {
        auto* panel = new TSelectReportWin(frame->widgetBase);
        frame->SetWidget(panel);
        // Passing no stored report opens the selection panel as a new selection over the
        // long-named object.
        panel->SetValues(object, ComplexReportMethods, nullptr);
        return panel;
    });
    // The settings and configuration set for these shots are reset to defaults at the end.
    UserSettings = TUserSettingsStruct();
    AppConfig = TAppConfigStruct();
}

} // namespace gallery
