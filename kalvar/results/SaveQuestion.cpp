/*
 * Builds a three-button save question on the shared message-box styling and returns whatever
 * ExecMessageBox gives for it. Each button gets a large fixed size, a caption and an icon.
 */
#include "SaveQuestion.h"

#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QMessageBox>

int AskSaveQuestion(QWidget* parent, const QString& title, const QString& text)
{
    Q_UNUSED(parent);
    QMessageBox box(QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    StyleMessageBox(box);

    const QSize buttonSize(200, 64);
    QAbstractButton* save = box.button(QMessageBox::Yes);
    StyleMessageBoxButton(save, QStringLiteral("Сохранить"), QStringLiteral(":/icons/onebit_save_file.png"),
                          buttonSize);
    save->setShortcut(QKeySequence(QKeySequence::Save));
    StyleMessageBoxButton(box.button(QMessageBox::No), QStringLiteral("Не сохранять"),
                          QStringLiteral(":/icons/onebit_trash.png"), buttonSize);
    QAbstractButton* cancel = box.button(QMessageBox::Cancel);
    StyleMessageBoxButton(cancel, QStringLiteral("Отмена"), QStringLiteral(":/icons/onebit_33_cancel.png"),
                          buttonSize);
    cancel->setShortcut(QKeySequence(QKeySequence::Cancel));
    // Escape maps to Cancel, so dismissing the box from the keyboard counts as cancelling rather
    // than as No. The Save shortcut likewise presses the Yes button.
    box.setEscapeButton(cancel);

    return ExecMessageBox(box);
}
