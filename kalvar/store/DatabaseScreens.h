#pragma once

#include <QString>

#include <functional>
#include <map>

class QWidget;
class TDBLevel;
class TObjectLevel;
class TObjectParams;
class TTestLevel;
class TMeasurementLevel;
class TMeasurementLevelBase;
class TComplexReportLevel;
class TMeasurementSettingsStruct;
class TMeasurementResultsAddStruct;

// The measurements a complex report shows, by method code; equal codes
// keep the order in which they were added.
using TComplexReportSelection = std::multimap<int, TMeasurementLevel*>;

// The screens that the level actions open. Each runs in a new host frame
// parented to the owner widget, modally, and is deleted afterwards. The
// screens that take an accept function call it with what the operator
// entered each time Ok is pressed: true ends the screen as accepted,
// false shows it again. Every screen returns whether it ended accepted;
// an empty entry means the screen is not available and the action does
// nothing.
struct TDatabaseScreens
{
    // Edit-name dialog with name validation, its title chosen from name.
    std::function<bool(QWidget* owner, const QString& name, const QString& comment,
                       const std::function<bool(const QString& name, const QString& comment)>& accept)>
        EditName;

    // Passport editor; object is null for a new object.
    std::function<bool(QWidget* owner, const TObjectParams& passport, const QString& name,
                       const QString& comment, TObjectLevel* object,
                       const std::function<bool(const TObjectParams& passport, const QString& name,
                                                const QString& comment)>& accept)>
        EditPassport;

    // Tests menu; accept gets the test kind of the button pressed.
    std::function<bool(QWidget* owner, const std::function<bool(int testKind)>& accept)> ChooseTestKind;

    // Setup panel of the test's kind, filled from object, test, name and
    // comment; accept gets the settings, name and comment read back.
    // Not accepted either when the kind has no panel.
    std::function<bool(QWidget* owner, TObjectLevel* object, TTestLevel* test,
                       const std::function<bool(const TMeasurementSettingsStruct& settings,
                                                const QString& name, const QString& comment)>& accept)>
        EditTestSettings;

    // Result window running a new measurement of the test.
    std::function<bool(QWidget* owner, TObjectLevel* object, TTestLevel* test)> RunMeasurement;

    // Result window showing a stored measurement (free: the free
    // measurement's window).
    std::function<bool(QWidget* owner, TMeasurementLevelBase* measurement, bool free)> ViewMeasurement;

    // Conditions panel of a stored measurement: fills additions and
    // comment when accepted with readable temperatures (shown again until
    // they are).
    std::function<bool(QWidget* owner, TTestLevel* test, TMeasurementResultsAddStruct& additions,
                       QString& comment)>
        EditConditions;

    // Complex-report selection filled from object and shown (null: a new
    // report); when accepted, writes name and selection into target and
    // answers whether the selection holds an entry.
    std::function<bool(QWidget* owner, TDBLevel* object, TComplexReportLevel* shown, TComplexReportLevel* target)>
        SelectReport;

    // Builds and shows the complex report of the object.
    std::function<bool(QWidget* owner, TDBLevel* object, const TComplexReportSelection* selection)> ShowReport;
};

extern TDatabaseScreens DatabaseScreens;
