/*
 * Builds an HTML report in global string buffers: ReportText holds the main flow, and ReportTable,
 * ReportTable2 and ReportData hold tables. Most helpers come in two forms, one taking a target
 * string and one appending to ReportText. ReportHeaderText starts a report by overwriting
 * ReportText with a filled header template. A table is opened by BeginReportTable, which replaces
 * its target, gets header and cell rows, and is closed by the cell row passed close set to true.
 * Templates are written with tabs and newlines for readability, and ReportStripped removes those
 * before the text is used.
 */
#include "ReportText.h"
#include "Judging.h"

#include "MeasurementSettings.h"
#include "ResultVocabulary.h"
#include "Settings.h"
#include "DeviceStructs.h"

#include <QAbstractItemModel>
#include <QLocale>

// Every helper here shares these buffers; ReportHeaderText and BeginReportTable replace their
// targets rather than appending to them.
QString ReportText;
QString ReportData;
QString ReportTable;
QString ReportTable2;
QString ReportHtml;
TTestLevel* ReportTest = nullptr;
TMeasurementResultsAddStruct* ReportAddResults = nullptr;
// An HTML comment, so it does not show where it is left in the page; AddReportDataMarker places
// it.
const QString ReportDataMarker = QStringLiteral("<!--{DATA}-->");
// When set, this is called instead of writing the default warning.
void (*ReportBuildErrorHook)() = nullptr;

namespace {

// Templates are kept readable and stripped of their layout before use.
const QString DarNormTemplate = QStringLiteral(
    "\n\t\t\t<p>Коэффициент увлажнения DAR (R60/R15):</p>"
    "\n\t\t\t<p style=\"margin-left: 30px;\">"
    "\n\t\t\t\t● менее %1 - предаварийный уровень<BR>"
    "\n\t\t\t\t● от %1 до %2 - удовлетворительный уровень<BR>"
    "\n\t\t\t\t● более %2 - нормальный уровень"
    "\n\t\t\t</p>");

// Filled by AddReportPiNorm with the lower threshold as %1 and the upper as %2. Unlike the DAR
// template, it ends its list with <BR>.
const QString PiNormTemplate = QStringLiteral(
    "\n\t\t\t<p>Коэффициент старения PI (R600/R60):</p>"
    "\n\t\t\t<p style=\"margin-left: 30px;\">"
    "\n\t\t\t\t● менее %1 - предаварийный уровень<BR>"
    "\n\t\t\t\t● от %1 до %2 - удовлетворительный уровень<BR>"
    "\n\t\t\t\t● более %2 - нормальный уровень<BR>"
    "\n\t\t\t</p>");

// Header templates: A method as title with plant and object, B method as
// subtitle, C and D the free measurement with and without them.
const QString HeaderA = QStringLiteral(
    "\n\t\t\t<div align=\"center\">\n\t\t\t\t<p class=\"h1\">%1</p>"
    "\n\t\t\t\t<p class=\"h2\">Предприятие: %2</p>\n\t\t\t\t<p class=\"h2\">Трансформатор: %3</p>"
    "\n\t\t\t</div>\n\t\t\t<p>&nbsp;</p>\n\t\t\t<p><b>1. Условия проведения измерений</b></p>"
    "\n\t\t\t<p>&nbsp;</p>\n\t\t\t<table class=\"no-border\">"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Дата проведения измерений:</td><td class=\"no-border-td\">%4</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Температура окружающей среды:</td><td class=\"no-border-td\">%5 °C</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Температура масла в баке:</td><td class=\"no-border-td\">%6 °C</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Испытательное напряжение:</td><td class=\"no-border-td\">%7 В</td></tr>"
    "\n\t\t");

// Has no plant or object, so it takes five arguments: method, date, air, tank, voltage. Like every
// header, it opens the conditions table and leaves it open for AddReportRow and EndReportTable.
const QString HeaderB = QStringLiteral(
    "\n\t\t\t<div align=\"center\">\n\t\t\t\t<p class=\"h2\">%1</p>\n\t\t\t</div>"
    "\n\t\t\t<p>&nbsp;</p>\n\t\t\t<p><b>1. Условия проведения измерения</b></p>"
    "\n\t\t\t<p>&nbsp;</p>\n\t\t\t<table class=\"no-border\">"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Дата проведения измерений:</td><td class=\"no-border-td\">%2</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Температура окружающей среды:</td><td class=\"no-border-td\">%3 °C</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Температура масла в баке:</td><td class=\"no-border-td\">%4 °C</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Испытательное напряжение:</td><td class=\"no-border-td\">%5 В</td></tr>"
    "\n\t\t");

// Same argument order as HeaderA, under a fixed first title.
const QString HeaderC = QStringLiteral(
    "\n\t\t\t<div align=\"center\">\n\t\t\t\t<p class=\"h1\">Свободное измерение</p>"
    "\n\t\t\t\t<p class=\"h2\">%1</p>"
    "\n\t\t\t\t<p class=\"h2\">Предприятие: %2</p>\n\t\t\t\t<p class=\"h2\">Трансформатор: %3</p>"
    "\n\t\t\t</div>\n\t\t\t<p>&nbsp;</p>\n\t\t\t<p><b>1. Условия проведения измерения</b></p>"
    "\n\t\t\t<p>&nbsp;</p>\n\t\t\t<table class=\"no-border\">"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Дата проведения измерений:</td><td class=\"no-border-td\">%4</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Температура окружающей среды:</td><td class=\"no-border-td\">%5 °C</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Температура масла в баке:</td><td class=\"no-border-td\">%6 °C</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Испытательное напряжение:</td><td class=\"no-border-td\">%7 В</td></tr>"
    "\n\t\t");

// Same five arguments as HeaderB, under the fixed first title.
const QString HeaderD = QStringLiteral(
    "\n\t\t\t<div align=\"center\">\n\t\t\t\t<p class=\"h1\">Свободное измерение</p>"
    "\n\t\t\t\t<p class=\"h2\">%1</p>\n\t\t\t</div>"
    "\n\t\t\t<p>&nbsp;</p>\n\t\t\t<p><b>1. Условия проведения измерения</b></p>"
    "\n\t\t\t<p>&nbsp;</p>\n\t\t\t<table class=\"no-border\">"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Дата проведения измерений:</td><td class=\"no-border-td\">%2</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Температура окружающей среды:</td><td class=\"no-border-td\">%3 °C</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Температура масла в баке:</td><td class=\"no-border-td\">%4 °C</td></tr>"
    "\n\t\t\t\t<tr><td class=\"no-border-td\">Испытательное напряжение:</td><td class=\"no-border-td\">%5 В</td></tr>"
    "\n\t\t");

// complexSection picks the forms without plant and object; free picks the fixed-title forms.
// Example: free true with complexSection false gives HeaderC.
const QString& HeaderTemplate(bool free, bool complexSection)
{
    if (complexSection)
        return free ? HeaderD : HeaderB;
    return free ? HeaderC : HeaderA;
}

// Warning and fail add " !" after the text. Any other code gives an empty template, and
// AddReportCells then drops that cell, so the row comes out shorter.
QString CellTemplate(int code)
{
    switch (code) {
    case ReportNotJudged: return QStringLiteral("<td><p>%1</p></td>");
    case ReportPass: return QStringLiteral("<td><p style=\"color: green;\">%1</p></td>");
    case ReportWarning: return QStringLiteral("<td><p style=\"color: yellow;\">%1 !</p></td>");
    case ReportFail: return QStringLiteral("<td><p style=\"color: red;\">%1 !</p></td>");
    default: return QString();
    }
}

void ReportBuildError()
{
    if (ReportBuildErrorHook)
        ReportBuildErrorHook();
    else
        qWarning("Report: cell lists of different length");
}

QString Threshold(double value)
{
    return FixedText(value, 2);
}

} // namespace

// Turns <, >, & and " into HTML entities, so names cannot open tags in the page.
QString ReportEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

// Removes every tab and newline, including any inside text already substituted, so applying it
// after arg also flattens the inserted values.
QString ReportStripped(const QString& text)
{
    QString result = text;
    result.remove(QLatin1Char('\t'));
    result.remove(QLatin1Char('\n'));
    return result;
}

// Uses six significant digits in 'g' form. Example: 23.456789 gives "23.4568", and 1234567 gives
// "1.23457e+06".
QString ReportNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// Label and value go in unescaped. The two-argument arg fills both at once, so a "%1" inside the
// label is not substituted a second time.
void AddReportRow(QString& target, const QString& label, const QString& value)
{
    target += QStringLiteral("<tr><td class=\"no-border-td\">%1</td><td class=\"no-border-td\">%2</td></tr>")
                  .arg(label, value);
}

void AddReportRow(const QString& label, const QString& value)
{
    AddReportRow(ReportText, label, value);
}

void AddReportHeading(QString& target, const QString& title)
{
    // The title goes in unescaped.
    target += QStringLiteral("<p>&nbsp;</p><p><b>%1</b></p>").arg(title);
}

void AddReportHeading(const QString& title)
{
    AddReportHeading(ReportText, title);
}

void AddReportSpace(QString& target)
{
    target += QStringLiteral("<p>&nbsp;</p>");
}

void AddReportSpace()
{
    AddReportSpace(ReportText);
}

QString ReportPictureSource(const QString& imageName)
{
    // The name goes in unquoted-escaped as the img src attribute text.
    return QStringLiteral("src=\"%1\"").arg(imageName);
}

void AddReportPicture(QString& target, const QString& title, const QString& imageName)
{
    target += QStringLiteral("<p><b>%1</b></p><p align=\"center\"><img %2/></p><p>&nbsp;</p>")
                  .arg(title, ReportPictureSource(imageName));
}

void AddReportPicture(const QString& title, const QString& imageName)
{
    AddReportPicture(ReportText, title, imageName);
}

void AddReportDataMarker(QString& target)
{
    target += ReportDataMarker;
}

void AddReportDataMarker()
{
    AddReportDataMarker(ReportText);
}

void EndReportTable(QString& target)
{
    target += QStringLiteral("</table>");
}

void EndReportTable()
{
    EndReportTable(ReportText);
}

void AddReportParagraph(QString& target, const QString& text)
{
    target += QStringLiteral("<p>%1</p>").arg(text);
}

void AddReportParagraph(const QString& text)
{
    AddReportParagraph(ReportText, text);
}

// Text is always appended. The tables replace the globals only when non-empty, so an empty
// fragment leaves the earlier tables in place.
void TReportFragments::AddToReport() const
{
    ReportText += Text;
    if (!Table.isEmpty())
        ReportTable = Table;
    if (!Table2.isEmpty())
        ReportTable2 = Table2;
    if (!Data.isEmpty())
        ReportData = Data;
}

void BeginReportTable(QString& target, const QString& title)
{
    // Uses assignment, not +=, so anything already in target is dropped. The title goes in after
    // stripping, so its own line breaks stay.
    target = ReportStripped(QStringLiteral("\n\t\t\t<p>&nbsp;</p>\n\t\t\t<p><b>%1</b></p>\n\t\t\t<p>&nbsp;</p>"
                                           "\n\t\t\t<table border=\"1\" width=\"100%\">\n\t\t\t<tbody>\n\t\t"))
                 .arg(title);
}

// On a length mismatch nothing is appended and the table stays open. Example: {"A","B"} with
// {ReportPass, ReportFail} gives a green "A" cell and a red "B !" cell. close adds the closing
// tags and a blank paragraph.
void AddReportCells(QString& target, const QStringList& texts, const QList<int>& codes, bool close)
{
    if (texts.size() != codes.size()) {
        ReportBuildError();
        return;
    }
    QString row = QStringLiteral("<tr>");
    for (int i = 0; i < texts.size(); ++i) {
        const QString cell = CellTemplate(codes[i]);
        if (!cell.isEmpty())
            row += cell.arg(texts[i]);
    }
    row += QStringLiteral("</tr>");
    target += row;
    if (close)
        target += QStringLiteral("</tbody></table><p>&nbsp;</p>");
}

void AddReportList(QString& target, const QStringList& texts, bool close)
{
    // Every cell is built with the plain, unjudged template.
    AddReportCells(target, texts, QList<int>(texts.size(), ReportNotJudged), close);
}

// The spans go in as unquoted colspan values and the texts go in unescaped. A mismatch appends
// nothing.
void AddReportHeader(QString& target, const QStringList& texts, const QList<int>& spans)
{
    if (texts.size() != spans.size()) {
        ReportBuildError();
        return;
    }
    QString row = QStringLiteral("<tr>");
    for (int i = 0; i < texts.size(); ++i)
        row += QStringLiteral("<th colspan=%2><b>%3</b></th>").arg(QString::number(spans[i]), texts[i]);
    target += row + QStringLiteral("</tr>");
}

void AddReportModel(const QAbstractItemModel* model)
{
    if (!model)
        return;
    const int rows = model->rowCount(QModelIndex());
    const int columns = model->columnCount(QModelIndex());
    // No rows to show: the detail table that the build began (its heading
    // and header rows) is left out, not left open.
    if (rows <= 1) {
        ReportData.clear();
        return;
    }
    // Row 0 of the model is never written. With 4 rows, rows 1 to 3 are written, every row takes
    // the same column count, and row 3 closes the table.
    for (int row = 1; row < rows; ++row) {
        QStringList texts;
        for (int column = 0; column < columns; ++column)
            texts << model->data(model->index(row, column), Qt::DisplayRole).toString();
        AddReportList(ReportData, texts, row == rows - 1);
    }
}

void AddReportReductionRow(QString& target, bool reduced, double reducedTo)
{
    // Adds nothing when reduced is false.
    if (reduced)
        AddReportRow(target, QStringLiteral("Результаты измерения приведены к температуре: "),
                     QStringLiteral("%1 °C").arg(ReportNumber(reducedTo)));
}

void AddReportDarNorm(QString& target, const TMeasurementSettingsStruct& settings)
{
    // DAR[0] fills the lower bound %1 and DAR[1] the upper bound %2.
    target += ReportStripped(DarNormTemplate).arg(Threshold(settings.DAR[0]), Threshold(settings.DAR[1]));
}

void AddReportDarNorm(const TMeasurementSettingsStruct& settings)
{
    AddReportDarNorm(ReportText, settings);
}

void AddReportPiNorm(QString& target, const TMeasurementSettingsStruct& settings)
{
    // PI[0] fills the lower bound %1 and PI[1] the upper bound %2.
    target += ReportStripped(PiNormTemplate).arg(Threshold(settings.PI[0]), Threshold(settings.PI[1]));
}

void AddReportPiNorm(const TMeasurementSettingsStruct& settings)
{
    AddReportPiNorm(ReportText, settings);
}

void ReportHeaderText(const QString& methodName, const QString& plantName, const QString& objectText,
                      const TMeasurementResultsAddStruct& additions, int testVoltage, bool free, bool complexSection)
{
    // Outside factory mode only the two label prefixes are removed; the plant and object values
    // are still substituted into their places.
    QString pattern = HeaderTemplate(free, complexSection);
    if (!UserSettings.IsFactory) {
        pattern.remove(QStringLiteral("Предприятие: "));
        pattern.remove(QStringLiteral("Трансформатор: "));
    }
    // The date uses NumberLocale's short format; the temperatures use ReportNumber.
    const QString date = NumberLocale.toString(additions.Add_DateTime, QLocale::ShortFormat);
    const QString air = ReportNumber(additions.Add_TempAir);
    const QString tank = ReportNumber(additions.Add_TempObj);
    const QString voltage = QString::number(testVoltage);
    const QString method = ReportEscape(methodName);
    // One substitution: text that looks like a placeholder stays as it is.
    if (complexSection)
        ReportText = pattern.arg(method, date, air, tank, voltage);
    else
        ReportText = pattern.arg(method, ReportEscape(plantName), ReportEscape(objectText), date, air, tank, voltage);
    // Stripping after the substitution also removes tabs and newlines from the inserted names.
    ReportText = ReportStripped(ReportText);
}
