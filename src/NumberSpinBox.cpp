/*
 * Lets the number field take either decimal separator: NormalizeNumberInput rewrites the typed
 * number into the locale's own form before QDoubleSpinBox judges it, both while typing in validate
 * and when editing ends in fixup.
 */
#include "NumberSpinBox.h"

#include <QLocale>

bool NormalizeNumberInput(QString& text, const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // A locale whose decimal point is not a single character falls back to ".".
    const QChar decimal = point.size() == 1 ? point.at(0) : QLatin1Char('.');
    // Blanks around the number are left as they are.
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    while (first <= last && text.at(first).isSpace())
        ++first;
    while (last >= first && text.at(last).isSpace())
        --last;
    // Example under the Russian locale: "0.35" becomes "0,35" and true; "1 000" gives false at the
    // inner space.
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = text.at(i);
        // The text is rewritten in place, so it may be partly changed when false comes back; both
        // callers pass a copy.
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            text[i] = decimal;
        else if (c.isSpace() || (group.size() == 1 && c == group.at(0)))
            return false;
    }
    return true;
}

TNumberSpinBox::TNumberSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    setGroupSeparatorShown(false);
}

QValidator::State TNumberSpinBox::validate(QString& input, int& pos) const
{
    // Only the number between prefix and suffix is taken as typed.
    const QString pre = prefix();
    const QString post = suffix();
    // Input whose prefix or suffix was damaged goes to the base validator unchanged.
    if (input.size() >= pre.size() + post.size() && input.startsWith(pre) && input.endsWith(post)) {
        QString number = input.mid(pre.size(), input.size() - pre.size() - post.size());
        if (!NormalizeNumberInput(number, locale()))
            return QValidator::Invalid;
        input = pre + number + post;
    }
    return QDoubleSpinBox::validate(input, pos);
}

void TNumberSpinBox::fixup(QString& input) const
{
    QString number = input;
    // On false the original text is kept and left to the base fixup.
    if (NormalizeNumberInput(number, locale()))
        input = number;
    QDoubleSpinBox::fixup(input);
}
