#pragma once

// The words of a PDF with their positions, read by pdftotext -bbox-layout
// (poppler), and the checks of a printed report's pages.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

struct TPdfLine
{
    QRectF box;     // points, from the top left corner of the page
    QString text;   // words joined by blanks
};

struct TPdfPage
{
    QSizeF size;
    QList<TPdfLine> lines;   // in the reader's order
};

// Whether a document reader (pdfinfo, pdftotext, odt2txt, ...) is
// installed; found by full path, also while only fakes are on PATH.
bool HasReader(const QString& program);
// The reader's standard output, or a text that says why it failed.
QString ReaderOutput(const QString& program, const QStringList& arguments);

// Pages of the PDF; empty with error set when the reader fails.
QList<TPdfPage> ReadPdfLayout(const QString& pdfFile, QString* error);

// Faults of a report's pages, one text per fault (empty: none):
// - a word below (or beside) the page number;
// - a page that starts inside a table (a row of several cells at its top)
//   without one of the header texts at its top;
// - a heading (a numbered title such as "2. Схема измерений" or one of
//   headings) as the last line of a page that is not the last, with
//   nothing drawn below it (pictures are seen by pdftoppm).
// headers: the first header cell of every table of the report.
QStringList PdfLayoutFaults(const QString& pdfFile, const QList<TPdfPage>& pages, const QStringList& headers,
                            const QStringList& headings);

// The first header cell of every table of the report HTML.
QStringList ReportTableHeaders(const QString& html);
