// The transformer passport editor and its two sub-editors, filled with a
// ТДТН-25000/110 passport.

#include "Shots.h"

#include "PassportSample.h"

#include "TemplateWin.h"
#include "database/ObjectParamWin.h"

#include <QApplication>
#include <QRadioButton>
#include <QToolButton>

namespace gallery {

namespace {

// Shoots the sub-editor that run opens, then cancels it.
void ShootSubEditor(const QString& name, const std::function<void()>& run)
{
    // The finder skips frames without a parent widget. The passport editor's own frame is created
    // with a null parent, so only the sub-editor's frame matches. It is armed before run() opens
    // the sub-editor, and Cancel then closes it.
    ShootWhenShown(
        name,
        []() -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* frame = qobject_cast<TTemplateWin*>(w);
                if (frame && frame->isVisible() && frame->parentWidget())
                    return frame;
            }
            return nullptr;
        },
        [](QWidget* shown) { static_cast<TTemplateWin*>(shown)->toolButton_Cancel->click(); });
    run();
}

} // namespace

void ShootPassport()
{
    // The editor of an existing object, as its edit action opens it.
    auto* frame = CreateTemplateWin(nullptr);
    auto* panel = new TObjectParamWin(frame->widgetBase);
    frame->SetWidget(panel);
    const TObjectParams passport = Tdtn25000Passport();
    panel->SetParams(&passport, QStringLiteral("Т-1 ТДТН-25000/110"), QStringLiteral("Блок 1, ввод в работу 1988"),
                     nullptr);
    Shoot(QStringLiteral("passport_nameplate"));

    ScrollTo(panel, "label_Mark");
    Shoot(QStringLiteral("passport_nameplate_end"));

    // OstrelClicked is called before scrolling to its button, so the winding shots show the panel
    // after that action.
    panel->OstrelClicked();
    ScrollTo(panel, "toolButton_ostrel");
    Shoot(QStringLiteral("passport_windings"));
    ScrollTo(panel, "label_Switch");
    Shoot(QStringLiteral("passport_tap_changers"));

    ScrollTo(panel, "toolButton_kalvar");
    Shoot(QStringLiteral("passport_bushings"));
    ScrollTo(panel, "label_InputParams");
    Shoot(QStringLiteral("passport_bushings_end"));

    // A split-LV transformer in the IEC notation.
    panel->findChild<QRadioButton*>(QStringLiteral("radioButton_Windings3R"))->setChecked(true);
    ScrollTo(panel, "toolButton_ostrel");
    Shoot(QStringLiteral("passport_windings_split"));
    // Switches back to the three-winding choice after the split shot, so the sub-editors below
    // open on the normal layout.
    panel->findChild<QRadioButton*>(QStringLiteral("radioButton_Windings3"))->setChecked(true);

    ShootSubEditor(QStringLiteral("noload"), [panel] { panel->NoLoadParamsClicked(); });
    // The argument 0 or 1 selects which tap changer's voltages the editor shows, matching the oltc
    // and nltc shot names.
    ShootSubEditor(QStringLiteral("tap_voltages_oltc"), [panel] { panel->TapVoltagesParams(0); });
    ShootSubEditor(QStringLiteral("tap_voltages_nltc"), [panel] { panel->TapVoltagesParams(1); });

    // IEC marking and a single phase are set before the last no-load editor is opened, so that
    // editor is shot in this combination.
    panel->findChild<QRadioButton*>(QStringLiteral("radioButton_MarkIEC"))->setChecked(true);
    panel->findChild<QRadioButton*>(QStringLiteral("radioButton_1phase"))->setChecked(true);
    ShootSubEditor(QStringLiteral("noload_single_phase_iec"), [panel] { panel->NoLoadParamsClicked(); });

    // Deleting the frame also frees the panel parented to its widgetBase.
    delete frame;
}

} // namespace gallery
