// The setup panels for a two-winding and a three-winding transformer, the
// temperature-table editor and the scheme viewer with and without the
// stand overlay.

#include "Shots.h"

#include "Settings.h"
#include "TemplateWin.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "setup/SetupWin_Bushing.h"
#include "setup/SetupWin_Free.h"
#include "setup/SetupWin_Temp.h"
#include "setup/SetupWin_Transformer.h"
#include "setup/ShowSchemeWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTableWidget>

#include <functional>
#include <memory>

namespace gallery {

namespace {

// Fills just the passport fields the setup panels read. A windings value of 2 gets the two-winding
// brand, and any other value gets the three-winding one. Medium-side bushings are set even for the
// two-winding object.
void FillPassport(TObjectLevel& object, int windings)
{
    object.Windings = windings;
    object.Phases = 0;
    object.Frequency = 50;
    object.Brand = windings == 2 ? QStringLiteral("ТДН-16000/110") : QStringLiteral("ТДТН-40000/110");
    object.InputBrandsH = {QStringLiteral("ГКТ-III-90-110/1000"), QStringLiteral("ГКТ-III-90-110/1000"),
                           QStringLiteral("ГКТ-III-90-110/1000")};
    object.InputBrandsM = {QStringLiteral("БМТ-35/630"), QStringLiteral("БМТ-35/630"), QStringLiteral("БМТ-35/630")};
}

// Runs shots on a new frame with the panel of the test, then deletes both.
template <typename Panel>
void WithPanel(TObjectLevel& object, int testMode, const QString& name,
               const std::function<void(TMeasurementSettingsStruct&)>& adjust,
               const std::function<void(Panel*)>& shots)
{
    TTestLevel test(&object, QString(), QString());
    // Defaults come first, so both the mode and the adjust callback override them.
    test.SetDefaults();
    test.TestMode = testMode;
    // An empty adjust leaves the defaults and mode as they are. The test is passed to it as its
    // TMeasurementSettingsStruct part.
    if (adjust)
        adjust(test);
    auto* frame = CreateTemplateWin(nullptr);
    auto* panel = new Panel(frame->widgetBase);
    frame->SetWidget(panel);
    QString n = name;
    QString comment;
    panel->SetTest(&object, &test, &n, &comment);
    frame->showMaximized();
    Settle();
    shots(panel);
    delete frame;
}

void ShootViewer(const QString& name, int scheme, bool main)
{
    // The viewer gets an unshown 1024×600 parent, created on the stack, that is destroyed when
    // this function returns. The finder is armed before ShowSchemeWin and rejects the first
    // visible viewer it finds.
    QWidget parent;
    parent.resize(1024, 600);
    ShootWhenShown(
        name,
        []() -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<TShowSchemeWin*>(w) && w->isVisible())
                    return w;
            return nullptr;
        },
        [](QWidget* shown) { static_cast<TShowSchemeWin*>(shown)->reject(); });
    ShowSchemeWin(&parent, 30, scheme, main);
}

} // namespace

void ShootSetup()
{
    // Stand mode is off and the user settings are reset, so every panel below starts from the same
    // defaults.
    AppConfig.IsStand = false;
    UserSettings = TUserSettingsStruct();
    UserSettings.Delimiter = 1;

    // Both objects are stack locals with no parent, and each panel only reads them through
    // WithPanel.
    TObjectLevel two(nullptr, QString(), QStringLiteral("Т-2 ТДН-16000/110"));
    FillPassport(two, 2);
    TObjectLevel three(nullptr, QString(), QStringLiteral("Т-1 ТДТН-40000/110"));
    FillPassport(three, 3);

    // Bushings: a new test on a three-winding transformer, an existing
    // sweep test and a DC test on a two-winding one.
    WithPanel<TSetupWin_Bushing>(three, 30, QString(), {}, [](TSetupWin_Bushing* panel) {
        // Clicking check_C before the first shot shows the panel with that box toggled.
        panel->check_C->click();
        Shoot(QStringLiteral("setup_bushing_3w_new"));
        ScrollTo(panel, "frame_Measure");
        Shoot(QStringLiteral("setup_bushing_3w_measure"));
        ScrollTo(panel, "frame_NormFix");
        Shoot(QStringLiteral("setup_bushing_3w_norms"));
    });
    WithPanel<TSetupWin_Bushing>(
        two, 34, QStringLiteral("Вводы ВН, частотная"),
        [](TMeasurementSettingsStruct& s) {
            // FreqTableLen matches the four frequencies set just after it.
            s.FreqTableLen = 4;
            s.FreqTable[0] = 25;
            s.FreqTable[1] = 50;
            s.FreqTable[2] = 100;
            s.FreqTable[3] = 250;
            s.Phase = {true, true, true};
            s.NormIndex = 1;
            s.TestV = 5000;
        },
        [](TSetupWin_Bushing* panel) {
            Shoot(QStringLiteral("setup_bushing_2w_sweep"));
            ScrollTo(panel, "frame_Measure");
            Shoot(QStringLiteral("setup_bushing_2w_sweep_list"));
        });
    WithPanel<TSetupWin_Bushing>(
        two, 45, QStringLiteral("Вводы ВН, R600"), [](TMeasurementSettingsStruct& s) { s.ActivePhase = 7; s.NormIndex = 1; },
        [](TSetupWin_Bushing* panel) {
            ScrollTo(panel, "frame_Measure");
            Shoot(QStringLiteral("setup_bushing_2w_dc"));
        });

    // Windings: main and additional schemes of both constructions.
    WithPanel<TSetupWin_Transformer>(two, 47, QString(), {}, [](TSetupWin_Transformer* panel) {
        Shoot(QStringLiteral("setup_winding_2w_new"));
        ScrollTo(panel, "frame_6");
        Shoot(QStringLiteral("setup_winding_2w_main"));
        // The additional scheme is selected before its shot, and the measure frame is then shot in
        // that mode.
        panel->radio_Additional->click();
        Shoot(QStringLiteral("setup_winding_2w_additional"));
        ScrollTo(panel, "frame_Measure");
        Shoot(QStringLiteral("setup_winding_2w_measure"));
    });
    WithPanel<TSetupWin_Transformer>(
        three, 48, QStringLiteral("Обмотки СН-НН"),
        [](TMeasurementSettingsStruct& s) {
            // This test starts on the additional scheme with side 3, unlike the two-winding test
            // that starts on the main scheme.
            s.IsMain = false;
            s.Side = 3;
            s.NormIndex = 1;
        },
        [](TSetupWin_Transformer* panel) {
            Shoot(QStringLiteral("setup_winding_3w_additional"));
            ScrollTo(panel, "frame_6");
            Shoot(QStringLiteral("setup_winding_3w_table"));
            ScrollTo(panel, "frame_Measure");
            Shoot(QStringLiteral("setup_winding_3w_measure"));
        });
    WithPanel<TSetupWin_Transformer>(
        three, 50, QStringLiteral("Изоляция обмоток R600"), [](TMeasurementSettingsStruct& s) { s.NormIndex = 1; },
        [](TSetupWin_Transformer* panel) {
            ScrollTo(panel, "frame_Measure");
            Shoot(QStringLiteral("setup_winding_3w_dc"));
        });

    // The free measurement.
    WithPanel<TSetupWin_Free>(three, 52, QString(), [](TMeasurementSettingsStruct& s) { s.TestModeFree = 31; },
                              [](TSetupWin_Free* panel) {
                                  // Clicking check_Ch3 changes the free panel before the first
                                  // shot.
                                  panel->check_Ch3->click();
                                  Shoot(QStringLiteral("setup_free_new"));
                                  ScrollTo(panel, "frame_Measure");
                                  Shoot(QStringLiteral("setup_free_measure"));
                              });

    // The table editor.
    AdjSettings = TAdjSettingsStruct();
    // Three correction tables feed the editor: the first two have type 0 and the third has type 1.
    // Each lists temperature and factor pairs in rising order.
    AdjSettings.Adjs = {
        TAdjStruct{QStringLiteral("Масло ГК, вводы"), 0, {{0, 0.55}, {10, 0.7}, {20, 1.0}, {30, 1.35}, {40, 1.8}}},
        TAdjStruct{QStringLiteral("Бумажно-масляная изоляция"), 0, {{10, 0.8}, {20, 1.0}, {30, 1.3}}},
        TAdjStruct{QStringLiteral("РД 34.45-51.300-97"), 1, {{5, 1.15}, {10, 1.31}, {15, 1.51}, {20, 1.75}}}};
    {
        auto* frame = CreateTemplateWin(nullptr);
        // Each editor gets its own frame, which is deleted before the next one is built.
        auto* editor = new TSetupWin_Temp(frame->widgetBase, 30, 1, false, false);
        frame->SetWidget(editor);
        frame->showMaximized();
        Settle();
        Shoot(QStringLiteral("setup_temp_tables"));
        delete frame;
    }
    {
        auto* frame = CreateTemplateWin(nullptr);
        auto* editor = new TSetupWin_Temp(frame->widgetBase, 47, 20, true, false);
        frame->SetWidget(editor);
        frame->showMaximized();
        Settle();
        Shoot(QStringLiteral("setup_temp_tables_winding"));
        delete frame;
    }

    // The viewer.
    ShootViewer(QStringLiteral("scheme_viewer"), 2, true);
    AppConfig.IsStand = true;
    ShootViewer(QStringLiteral("scheme_viewer_stand_main"), 2, true);
    ShootViewer(QStringLiteral("scheme_viewer_stand_side"), 29, false);
    AppConfig.IsStand = false;
}

} // namespace gallery
