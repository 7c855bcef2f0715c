#pragma once

#include <QString>

class QPagedPaintDevice;
class QTextDocument;

// The report HTML as it goes into a text document: the header rows that
// open a table (rows of <th> cells) are marked as its head, so that a
// table continued on the next page repeats them.
QString ReportLayoutHtml(const QString& html);

// Lays out the bordered tables so that a printed value is never broken: a
// value and its mark are joined and do not wrap, every column is at least
// as wide as its widest value and header word, and the first column gets
// the width of its longest word, up to that of a channel caption's
// 15-character name, or what the values leave of a printed page (a caption
// word longer than that may then break).
void SizeReportTables(QTextDocument* document);

// For a document laid out in pages (page size and paint device set):
// a heading or picture caption left at the foot of a page goes to the next
// page with what it heads, a table whose first row would be split by a
// page break goes to the next page with its headings, and a row split by a
// page break has its cells aligned to the top (a centred cell would be
// moved past the page's text area). Repeats until the layout holds.
void PaginateReport(QTextDocument* document);

// Prints the document like QTextDocument::print (2 cm margins, the page
// number at the foot of each page) after PaginateReport on the laid-out
// pages. False when the device cannot be painted on.
bool PrintReport(const QTextDocument* document, QPagedPaintDevice* device);
