/*
 * Three item delegates for the touch-screen tables and lists. DoubleSpinBoxDelegate edits numbers
 * through a TNumberSpinBox set up from its own range, step and decimals, reads either text or
 * numbers out of the cell and writes a double back. ValidatingDelegate checks a typed table name
 * against AdjSettings and renames the matching table together with the list row.
 * TComboItemDelegate only centres the text and raises the row height to at least TouchRowHeight.
 */
#include "Delegates.h"

#include "Constants.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "NumberSpinBox.h"

#include <QDoubleSpinBox>
#include <QLineEdit>

DoubleSpinBoxDelegate::DoubleSpinBoxDelegate(QObject* parent, double minimum, double maximum,
                                             double step, int decimals)
    : QStyledItemDelegate(parent), m_minimum(minimum), m_maximum(maximum), m_step(step),
      m_decimals(decimals)
{
}

QWidget* DoubleSpinBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex&) const
{
    // Each editor takes the delegate's limits when it is created, so later setMinimum and similar
    // calls affect only editors created after them.
    auto* editor = new TNumberSpinBox(parent);
    editor->setFrame(false);
    editor->setMinimum(m_minimum);
    editor->setMaximum(m_maximum);
    editor->setSingleStep(m_step);
    editor->setDecimals(m_decimals);
    editor->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    editor->setStyleSheet(DelegateSpinBoxStyle);
    return editor;
}

void DoubleSpinBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* spinBox = qobject_cast<QDoubleSpinBox*>(editor)) {
        const QVariant data = index.data(Qt::EditRole);
        if (data.typeId() == QMetaType::QString) {
            // A cell holding text: either decimal separator counts.
            QString text = data.toString().trimmed();
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            spinBox->setValue(QLocale::c().toDouble(text));
        } else {
            spinBox->setValue(data.toDouble());
        }
    } else
        QStyledItemDelegate::setEditorData(editor, index);
}

void DoubleSpinBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const
{
    auto* spinBox = qobject_cast<QDoubleSpinBox*>(editor);
    if (!spinBox) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Take over text the operator is still typing.
    spinBox->interpretText();
    model->setData(index, spinBox->value(), Qt::EditRole);
}

void DoubleSpinBoxDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

QString DoubleSpinBoxDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // Example with 2 decimals: 3.14159 shows as 3.14 with the view locale's separator. Values that
    // do not convert fall back to the base class text.
    if (value.canConvert<double>()) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok)
            return locale.toString(number, 'f', m_decimals);
    }
    return QStyledItemDelegate::displayText(value, locale);
}

ValidatingDelegate::ValidatingDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void ValidatingDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const
{
    auto* lineEdit = qobject_cast<QLineEdit*>(editor);
    if (!lineEdit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }

    const QString newName = lineEdit->text().trimmed();
    const QString oldName = index.data(Qt::DisplayRole).toString();
    // An unchanged name, or one that differs only by spaces at either end, leaves both the list
    // and the tables as they are.
    if (newName == oldName)
        return;
    if (newName.isEmpty()) {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Ошибка"),
                       QStringLiteral("Название не может быть пустым!"), QStringLiteral("OK"));
        return;
    }
    // Checked before anything is renamed, so the new name is unique among the tables when renaming
    // starts.
    if (AdjSettings.IndexOf(newName) >= 0) {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Ошибка"),
                       QStringLiteral("Такое название уже есть!"), QStringLiteral("OK"));
        return;
    }

    // The table is renamed first, so that whoever follows the list's change
    // finds it under its new name; the list gets the same trimmed name.
    const int table = AdjSettings.IndexOf(oldName);
    if (table >= 0)
        AdjSettings.Adjs[table].Name = newName;
    // If the model refuses the new text, the table now found under the new name gets its old name
    // back, so the list and the tables agree.
    if (!model->setData(index, newName, Qt::EditRole) && table >= 0) {
        const int renamed = AdjSettings.IndexOf(newName);
        if (renamed >= 0)
            AdjSettings.Adjs[renamed].Name = oldName;
    }
}

TComboItemDelegate::TComboItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QSize TComboItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows keep their natural height when it is already at least TouchRowHeight.
    size.setHeight(qMax(size.height(), TouchRowHeight));
    return size;
}

void TComboItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
}
