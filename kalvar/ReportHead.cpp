/*
 * Defines the fixed HTML that wraps every report page, and the shared text buffers a report is
 * built in. ReportHead opens the document and carries the whole style sheet, a full-width header
 * table with two logo images, and a thin black rule below it. It leaves <body> open, and
 * ReportTail closes body and html. The buffers are plain globals that start empty and are shared
 * by all code that builds reports.
 */
#include "ReportHead.h"

// The two img src values must stay equal to the logo names declared in the header, which pair each
// name with its resource picture. The lang attribute and the UTF-8 meta tag tell the viewer how to
// read the page text.
const QString ReportHead = QStringLiteral(
    "<!DOCTYPE html>"
    "<html lang=\"ru\">"
    "<head>"
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"/>"
    "<style>"
    ".header-table {width: 100%;border: none;border-collapse: collapse;margin-top: 0px;margin-bottom: 0px;"
    "padding: 0px;}"
    ".header-table-td {border: none;padding: 0px;margin-top: 0px;margin-bottom: 0px;"
    "<!-- border-bottom: 1px solid #000000; -->vertical-align: bottom;}"
    ".no-border {border-collapse: collapse;border: 0px none;}"
    ".no-border-td {border: 0px none;text-align: left;padding-right: 6px;padding-top: 0px;padding-bottom: 0px;"
    "    padding-left: 0px;}"
    ".h1 {font-size: 16pt;font-weight: bold;line-height: 1pt;margin-top: 10px;margin-bottom: 12px;padding: 0px;}"
    ".h2 {font-size: 14pt;font-weight: bold;line-height: 1pt;margin-top: 0px;margin-bottom: 6px;padding: 0px;}"
    ".h3 {font-size: 12pt;font-weight: normal;line-height: 1pt;margin-top: 0px;margin-bottom: 6px;padding: 0px;}"
    "table {border: 1px solid #000000;border-collapse: collapse;}"
    "th, td {border: 1px solid #000000;padding: 4px;text-align: center;vertical-align: middle;}"
    "p {margin-top: 0px;margin-bottom: 2px;line-height: 1pt;}"
    "p, th, td, caption {font-size: 11pt;font-weight: normal;line-height: 1pt;}"
    "</style>"
    "</head>"
    "<body>"
    "<table class=\"header-table\" width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">"
    "<tr>"
    "<td class=\"header-table-td\" align=\"left\"><img src=\"norvex.png\" height=\"30\" width=\"105\"/></td>"
    "<td class=\"header-table-td\">&nbsp;</td>"
    "<td class=\"header-table-td\" align=\"right\"><img src=\"kalvar.png\" height=\"20\" width=\"119\"/></td>"
    "</tr>"
    "</table>"
    "<table width=\"100%\" height=\"1\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\" bgcolor=\"#000000\" "
    "style=\"margin-top: 0px; margin-bottom: 0px; background-color: #000000; line-height: 0px;\">"
    "<tr>"
    "<td height=\"1\" bgcolor=\"#000000\" "
    "style=\"background-color: #000000; padding: 0px; margin: 0px; line-height: 0px;\">"
    "<p style=\"margin-top: 0px; margin-bottom: -8px; padding: 0px; font-size: 0.1pt; line-height: 0px; "
    "vertical-align: middle;\">&nbsp;</p>"
    "</td>"
    "</tr>"
    "</table>");

// Appended after the body text; closes the <body> and <html> that the head left open.
const QString ReportTail = QStringLiteral("</body></html>");

QString ReportText;
QString ReportData;
QString ReportTableText;
QString ReportTableText2;
QString ReportHtml;
