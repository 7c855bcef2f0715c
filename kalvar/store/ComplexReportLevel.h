#pragma once

#include "DBLevel.h"
#include "DatabaseScreens.h"
#include "SavedJSONParameters.h"

#include <QDateTime>

#include <array>

class TMeasurementLevel;

// "report_<yyyyMMdd_hhmmss>.json".
QString ReportFileName(const QDateTime& time);

// A complex report of an object: a file in the object folder naming the
// measurements shown for each method.
class TComplexReportLevel : public TDBLevel, public TSavedJSONParameters
{
public:
    // file: relative to the object folder or absolute; empty for a report
    // not on disk.
    TComplexReportLevel(TDBLevel* object, const QString& file, const QString& name);

    // A new report from a copy of this one.
    TComplexReportLevel* OnAdd() override;
    // Changes the name and the selection.
    bool OnEdit() override;
    // Shows the report.
    bool OnView() override;

    void FromJson(const QJsonObject& object) override;
    void ToJson(QJsonObject& object) override;

    // Drops the entries of a measurement that leaves the tree.
    void ForgetMeasurement(const TDBLevel* measurement);
    // Whether an entry shows a measurement in level (a test) or level itself.
    bool ShowsMeasurementIn(const TDBLevel* level) const;
    // Drops those entries.
    void ForgetMeasurementsIn(const TDBLevel* level);
    void SetReportPath(const QString& path) { SetPath(path); }

    TComplexReportSelection Selection;
    int Winding = 0;
    std::array<bool, 3> Phase{};
    int TransformerConstruction = 0;
    std::array<bool, 5> Test{};
};

// Writes again the reports of the object that show a measurement in level
// (a test) or level itself (a measurement), so that they name the
// measurements where they are now; with drop (level leaves the disk) those
// entries are dropped first. step names the write for LevelStep. A report
// that can't be written is shown.
void RewriteReportsShowing(TDBLevel* level, const QString& step, bool drop);

// Lets the operator build a new report of the object (filled from "from"
// when given), writes it and appends it to the object.
TComplexReportLevel* CreateComplexReport(TDBLevel* object, TComplexReportLevel* from);
