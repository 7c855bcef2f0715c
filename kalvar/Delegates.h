#pragma once

#include <QStyledItemDelegate>

// Edits and shows a numeric cell with a fixed range, step and number of
// decimals; the editor has large minus and plus buttons for the touch screen.
class DoubleSpinBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DoubleSpinBoxDelegate(QObject* parent = nullptr, double minimum = 0.0,
                                   double maximum = 99.99, double step = 1.0, int decimals = 2);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;

    // Set by the owner; they apply to editors created afterwards.
    void setMinimum(double minimum) { m_minimum = minimum; }
    void setMaximum(double maximum) { m_maximum = maximum; }
    void setSingleStep(double step) { m_step = step; }
    void setDecimals(int decimals) { m_decimals = decimals; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double singleStep() const { return m_step; }
    int decimals() const { return m_decimals; }

private:
    double m_minimum;
    double m_maximum;
    double m_step;
    int m_decimals;
};

// Edits the name of a temperature-correction table in a list: refuses an
// empty name or one that a table of the current kind already has, and
// renames the table in AdjSettings along with the list.
class ValidatingDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ValidatingDelegate(QObject* parent = nullptr);

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// The rows of a drop-down list on the touch screen: the text centred, each
// row at least a finger high.
class TComboItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TComboItemDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
