/*
 * Opens the setup panel that matches a test's mode inside a host frame run as a modal dialog.
 * CreateSetupWin picks the panel, EditTestSettings fills it from the test and reads it back, and
 * InstallSetupScreens hands EditTestSettings to DatabaseScreens.
 */
#include "SetupScreens.h"

#include "Constants.h"

#include "SetupWin_Bushing.h"
#include "SetupWin_Free.h"
#include "SetupWin_Transformer.h"
#include "ShowSchemeWin.h"
#include "TemplateWin.h"
#include "DatabaseScreens.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <memory>

TSetupMeasurementWinTemplate* TTestLevel::CreateSetupWin(QWidget* parent)
{
    // Checked in this order; a mode none of the three kinds claims yields null, and
    // EditTestSettings then returns false without showing anything.
    if (TDevice::IsBushingTest(TestMode))
        return new TSetupWin_Bushing(parent);
    if (TDevice::IsWindingTest(TestMode))
        return new TSetupWin_Transformer(parent);
    if (TDevice::IsFreeTest(TestMode))
        return new TSetupWin_Free(parent);
    return nullptr;
}

namespace {

bool EditTestSettings(QWidget* owner, TObjectLevel* object, TTestLevel* test,
                      const std::function<bool(const TMeasurementSettingsStruct& settings, const QString& name,
                                               const QString& comment)>& accept)
{
    if (!test)
        return false;
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
    // Parenting the panel to widgetBase lets the base constructor find the frame as HostWin.
    TSetupMeasurementWinTemplate* panel = test->CreateSetupWin(frame->widgetBase);
    if (!panel)
        return false;
    frame->SetWidget(panel);
    QString name = test->Name();
    QString comment = test->Comment;
    panel->SetTest(object, test, &name, &comment);
    panel->adjustSize();
    // An Ok that GetParams or accept refuses reopens the same filled frame; only a non-accepted
    // close ends the loop with false.
    while (frame->exec() == QDialog::Accepted) {
        TMeasurementSettingsStruct settings;
        QString newName;
        QString newComment;
        if (!panel->GetParams(&settings, &newName, &newComment))
            continue;
        if (accept(settings, newName, newComment))
            return true;
    }
    return false;
}

} // namespace

void InstallSetupScreens()
{
    DatabaseScreens.EditTestSettings = EditTestSettings;
}
