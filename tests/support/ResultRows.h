#pragma once

// The texts and codes of a built result row, for comparing with a list.

#include "Judging.h"

#include <QList>
#include <QStringList>

inline QStringList RowTexts(const TResultRow& row)
{
    QStringList texts;
    for (const TResultCell& cell : row.Cells)
        texts << cell.Text;
    return texts;
}

inline QList<int> RowCodes(const TResultRow& row)
{
    QList<int> codes;
    for (const TResultCell& cell : row.Cells)
        codes << cell.Code;
    return codes;
}
