#pragma once

#include <QDoubleSpinBox>

// The number field of the program: a QDoubleSpinBox that takes both "," and
// "." as the decimal separator (a hardware keyboard types the point, the
// on-screen keyboard the locale's comma) and no group separators, so that
// "0.35" reads 0,35 under the Russian locale and not 35.
//
// No Q_OBJECT: the class reports itself as a QDoubleSpinBox, and code that
// looks fields up by class name treats it as one.
class TNumberSpinBox : public QDoubleSpinBox
{
public:
    explicit TNumberSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// The number text typed as the locale writes it: either separator becomes
// the locale's decimal point. False when the text holds a group separator
// or a space inside the number.
bool NormalizeNumberInput(QString& text, const QLocale& locale);
