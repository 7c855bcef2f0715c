#pragma once

#include "MeasurementSettings.h"

#include <QString>
#include <QWidget>

class TDBLevel;
class TTemplateWin;
class TTestLevel;

// Base of every setup panel: edits the settings, name and comment of one
// test inside a host frame. The test level's edit action and the result
// windows drive a panel through SetTest, SetParams and GetParams; the
// frame's Database button copies the settings of an archived test of the
// same kind into the form.
class TSetupMeasurementWinTemplate : public QWidget
{
    Q_OBJECT

public:
    // parent: inside the host frame (its widgetBase); the frame is then
    // HostWin. Without a parent HostWin stays null.
    explicit TSetupMeasurementWinTemplate(QWidget* parent);
    ~TSetupMeasurementWinTemplate() override;

    TTemplateWin* HostWin = nullptr;
    TDBLevel* ObjectLevel = nullptr;
    TTestLevel* TestLevel = nullptr;
    // The panel's own copy of the settings last handed to SetParams.
    TMeasurementSettingsStruct Settings;

    // Shows the test's name and comment and fills the form from its stored
    // settings. The base only remembers object and test. Never changes the
    // test, the name or the comment.
    virtual void SetTest(TDBLevel* object, TTestLevel* test, QString* name, QString* comment);
    // Fills the form from a copy of settings and the object's passport;
    // never changes the caller's record. The base only keeps the copy.
    virtual void SetParams(TDBLevel* object, TMeasurementSettingsStruct* settings);
    // Writes the form into settings, name and comment (null pointers are
    // skipped). False for a null record; the base writes nothing.
    virtual bool GetParams(TMeasurementSettingsStruct* settings, QString* name, QString* comment);

    // The frame's Database button: copies the settings of a test chosen in
    // the database when it is of the same kind.
    void CopyFromArchive();
};
