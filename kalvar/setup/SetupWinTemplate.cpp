/*
 * Holds what every setup panel inherits: finding the host frame, keeping the object, the test and
 * a private copy of the settings, and copying settings from an archived test. CopyFromArchive
 * feeds the chosen test's settings through the virtual SetParams, so each panel refills its own
 * form.
 */
#include "SetupWinTemplate.h"

#include "MessageBoxes.h"
#include "TemplateWin.h"
#include "database/DatabaseWin.h"
#include "TestLevel.h"

#include <QToolButton>

#include <memory>

TSetupMeasurementWinTemplate::TSetupMeasurementWinTemplate(QWidget* parent)
    : QWidget(parent)
{
    if (!parent)
        return;
    // window() is the top-level widget above the parent, so HostWin stays null unless that is a
    // TTemplateWin, and the Database button is then left unconnected.
    HostWin = qobject_cast<TTemplateWin*>(window());
    if (HostWin && HostWin->toolButton_Database)
        connect(HostWin->toolButton_Database, &QToolButton::clicked, this,
                &TSetupMeasurementWinTemplate::CopyFromArchive);
}

TSetupMeasurementWinTemplate::~TSetupMeasurementWinTemplate() = default;

void TSetupMeasurementWinTemplate::SetTest(TDBLevel* object, TTestLevel* test, QString*, QString*)
{
    ObjectLevel = object;
    TestLevel = test;
}

void TSetupMeasurementWinTemplate::SetParams(TDBLevel* object, TMeasurementSettingsStruct* settings)
{
    ObjectLevel = object;
    // Skipping a self-copy lets a panel pass Settings itself back in.
    if (settings && settings != &Settings)
        settings->CopyTo(&Settings);
}

bool TSetupMeasurementWinTemplate::GetParams(TMeasurementSettingsStruct*, QString*, QString*)
{
    return false;
}

void TSetupMeasurementWinTemplate::CopyFromArchive()
{
    std::unique_ptr<TDatabaseWin> dialog(new TDatabaseWin(HostWin, nullptr, TDatabaseWin::ModeTest, true));
    if (dialog->exec() != QDialog::Accepted)
        return;
    auto* test = dynamic_cast<TTestLevel*>(dialog->CurrentLevel());
    if (!test)
        return;
    // The whole TestMode value must match, so a test whose mode value differs is refused even when
    // it is of the same kind.
    if (test->TestMode != Settings.TestMode) {
        ShowMessageBox(QMessageBox::Warning, QStringLiteral("Ошибка"),
                       QStringLiteral("Параметры этих испытаний не совпадают !\n"
                                      "Не могу скопировать параметры из Архива"),
                       QStringLiteral("OK"));
        return;
    }
    TMeasurementSettingsStruct copy;
    test->CopyTo(&copy);
    SetParams(ObjectLevel, &copy);
}
