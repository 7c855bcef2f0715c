#pragma once

// An object in memory with a passport, a test, and a setup panel of the
// test's kind in a host frame; the user settings at their defaults with
// the data folder in a temporary folder.

#include "Settings.h"
#include "TemplateWin.h"
#include "TestFolders.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "setup/SetupWin_Bushing.h"
#include "setup/SetupWin_Free.h"
#include "setup/SetupWin_Transformer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include <functional>
#include <memory>

namespace setuptest {

struct TPassport
{
    int Phases = 0;
    int Windings = 2;
    int IsAutotransformer = 0;
    double Frequency = 50.0;
};

template <typename Panel>
class TSetupFixture
{
public:
    explicit TSetupFixture(const TPassport& passport = TPassport(), const QString& objectName = QStringLiteral("Т1"))
        : Object(nullptr, QString(), objectName)
    {
        AppConfig.IsStand = false;
        // The data folder (user_settings.json) in the temporary folder.
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = Folders.homeDir();
        UserSettings = TUserSettingsStruct();
        Object.Phases = passport.Phases;
        Object.Windings = passport.Windings;
        Object.IsAutotransformer = passport.IsAutotransformer;
        Object.Frequency = passport.Frequency;
        Object.Brand = QStringLiteral("ТДТН-40000/110");
        Frame.reset(CreateTemplateWin(nullptr));
        Frame->resize(1024, 600);
        Win = new Panel(Frame->widgetBase);
        Frame->SetWidget(Win);
    }

    // A test of the kind with the settings given, set into the panel as
    // the edit action does (name empty: a new test).
    void setTest(int testMode, const QString& name = QString(),
                 const std::function<void(TMeasurementSettingsStruct&)>& adjust = {})
    {
        Test = std::make_unique<TTestLevel>(&Object, QString(), QString());
        Test->SetDefaults();
        Test->TestMode = testMode;
        if (adjust)
            adjust(*Test);
        QString n = name;
        QString comment = QStringLiteral("примечание");
        Win->SetTest(&Object, Test.get(), &n, &comment);
    }

    // What an accepted edit reads back into a fresh record.
    TMeasurementSettingsStruct read(QString* name = nullptr)
    {
        TMeasurementSettingsStruct record;
        QString n;
        QString c;
        Win->GetParams(&record, &n, &c);
        if (name)
            *name = n;
        return record;
    }

    TTestFolders Folders;
    TObjectLevel Object;
    std::unique_ptr<TTestLevel> Test;
    std::unique_ptr<TTemplateWin> Frame;
    Panel* Win = nullptr;
};

} // namespace setuptest
