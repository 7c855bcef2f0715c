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

// The buffers and operations of the report being built.
#include "ReportText.h"
