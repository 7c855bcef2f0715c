#pragma once

#include <QString>

// The fixed page head (style sheet, logo bar, rule) and tail of every
// report document. The head ends inside the open <body>.
extern const QString ReportHead;
extern const QString ReportTail;

// Image names used by the head and the pictures that stand for them.
inline const QString ReportMakerLogoName = QStringLiteral("norvex.png");
inline const QString ReportMakerLogoResource = QStringLiteral(":/images/norvex.png");
inline const QString ReportProductLogoName = QStringLiteral("kalvar.png");
inline const QString ReportProductLogoResource = QStringLiteral(":/images/kalvar_logo.png");

// Buffers of the report being built.
extern QString ReportText;        // body; "{DATA}" marks where ReportData goes
extern QString ReportData;        // detailed data tables
extern QString ReportTableText;   // a table being assembled
extern QString ReportTableText2;  // a second table buffer
extern QString ReportHtml;        // ReportHead + ReportText + ReportTail
