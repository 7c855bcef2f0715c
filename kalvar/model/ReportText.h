#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class TTestLevel;
class TMeasurementSettingsStruct;
class TMeasurementResultsAddStruct;

// The report of a measurement is HTML that the result windows append to
// these buffers while they rebuild; the report window wraps ReportText in
// ReportHead and ReportTail. One report at a time, GUI thread only.
extern QString ReportText;        // body; ReportDataMarker marks where ReportData goes
extern QString ReportData;        // detail tables (full report only)
extern QString ReportTable;       // a results table being assembled
extern QString ReportTable2;      // a second results table
extern QString ReportHtml;        // the complete document last shown
extern TTestLevel* ReportTest;    // test of the reported measurement
extern TMeasurementResultsAddStruct* ReportAddResults; // its additions

// Where the detail tables go: an HTML comment, which escaped operator text
// can never hold.
extern const QString ReportDataMarker;

// The src attribute of a report picture, as AddReportPicture writes it
// (operator text, escaped, holds no quote).
QString ReportPictureSource(const QString& imageName);

// Called when a report row is built from lists of different length; the
// program sets it to its error box at start, unset it only warns.
extern void (*ReportBuildErrorHook)();

// Colour codes of report cells: 0 not judged, 1 within the norm,
// 2 warning, 3 outside the norm.
enum TReportCode : int { ReportNotJudged = 0, ReportPass = 1, ReportWarning = 2, ReportFail = 3 };

// Operator and passport text made safe for the report HTML.
QString ReportEscape(const QString& text);

// Removes every tab and newline.
QString ReportStripped(const QString& text);

// Label and value row of the open conditions table (both as given: escape
// operator text first).
void AddReportRow(const QString& label, const QString& value);
void AddReportHeading(const QString& title);
void AddReportSpace();
void AddReportPicture(const QString& title, const QString& imageName);
void AddReportDataMarker();
// Closes the conditions table that the report header opens.
void EndReportTable();
void AddReportParagraph(const QString& text);

// The same pieces appended to target instead of ReportText.
void AddReportRow(QString& target, const QString& label, const QString& value);
void AddReportHeading(QString& target, const QString& title);
void AddReportSpace(QString& target);
void AddReportPicture(QString& target, const QString& title, const QString& imageName);
void AddReportDataMarker(QString& target);
void EndReportTable(QString& target);
void AddReportParagraph(QString& target, const QString& text);

// Report pieces of one result build, kept out of the program-wide buffers
// until AddToReport: Text follows ReportText; a table the build began (not
// empty) replaces its buffer, as BeginReportTable does.
struct TReportFragments
{
    QString Text;      // for ReportText
    QString Table;     // for ReportTable (its rows already in Text)
    QString Table2;    // for ReportTable2 (its rows already in Text)
    QString Data;      // for ReportData: the head of the detail table

    void AddToReport() const;
};

// Replaces target with the opening of a bordered table under a title.
void BeginReportTable(QString& target, const QString& title);
// One row, a cell per text coloured by its code (a code outside 0..3
// leaves that cell out); lists of different length call
// ReportBuildErrorHook and add nothing. close ends the table.
void AddReportCells(QString& target, const QStringList& texts, const QList<int>& codes, bool close);
void AddReportList(QString& target, const QStringList& texts, bool close);
// One header row of <th> cells with their column spans.
void AddReportHeader(QString& target, const QStringList& texts, const QList<int>& spans);
// Rows 1.. of the model as plain rows of ReportData, the last closing it.
// A model without such rows empties ReportData: the detail table begun
// there is left out with its heading.
void AddReportModel(const QAbstractItemModel* model);

// The conditions row that states the temperature the tg values were
// reduced to; nothing when they were not reduced.
void AddReportReductionRow(QString& target, bool reduced, double reducedTo);

// The DAR and PI threshold paragraphs of the settings' "DAR"/"PI" pairs.
void AddReportDarNorm(const TMeasurementSettingsStruct& settings);
void AddReportPiNorm(const TMeasurementSettingsStruct& settings);
void AddReportDarNorm(QString& target, const TMeasurementSettingsStruct& settings);
void AddReportPiNorm(QString& target, const TMeasurementSettingsStruct& settings);

// Replaces ReportText with the title and the open conditions table (date,
// air and tank temperatures, test voltage). free: the template and method
// of the free measurement; complexSection: a section of a complex report (no
// plant and object lines). plantName and objectText unescaped.
void ReportHeaderText(const QString& methodName, const QString& plantName, const QString& objectText,
                      const TMeasurementResultsAddStruct& additions, int testVoltage, bool free,
                      bool complexSection);

// Number in the shortest general form with a point, whatever the locale.
QString ReportNumber(double value);
