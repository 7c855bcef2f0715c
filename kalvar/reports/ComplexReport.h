#pragma once

#include "DatabaseScreens.h"
#include "results/Chart.h"

#include <QList>
#include <QString>

class QWidget;
class TDBLevel;

// A document image of a report section under its name in the joined
// report, and the result window's picture it shows (0 the scheme, 1 chart
// B, 2 chart A).
struct TSectionPicture
{
    QString Name;
    int Picture = 0;

    bool operator==(const TSectionPicture& other) const { return Name == other.Name && Picture == other.Picture; }
};

// Gives the pictures of one section the next free names of the joined
// report: "scheme.png" becomes "scheme<n>.png" with the scheme counter,
// "chart0.png" and then "chart1.png" each "chart<n>.png" with the chart
// counter; a name is renamed only in the picture references (src
// attributes) the section has, and a reference renamed once is never
// renamed again. The counters move on by the names given.
QList<TSectionPicture> NumberSectionPictures(QString& section, int& schemeCount, int& chartCount);

// The head block of the joined report: title, plant, object name and
// object text, each on its own line.
QString ComplexReportHeader(const QString& plant, const QString& objectName, const QString& objectText);

// Next-to-last name of the object's display path (empty above two parts)
// and the passport's brand with " №" and the factory number when there is
// one.
QString ComplexReportPlant(const TDBLevel* object);
QString ComplexReportObjectText(const TDBLevel* object);

// Rebuilds the report of every chosen measurement, method by method in
// the order of ComplexReportMethods, in a result window that is never shown,
// and shows the joined document in the report window of a new host frame
// with that parent, modally. Nothing happens without an object or a
// selection.
void ShowComplexReport(QWidget* parent, TDBLevel* object, const TComplexReportSelection* selection);

// Width at which the charts of a complex report are drawn (that of every report).
constexpr int ComplexReportChartWidth = ReportChartWidth;
