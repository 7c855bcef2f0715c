#pragma once

#include <QString>

class QWidget;

// "Сохранить" / "Не сохранять" / "Отмена": returns QMessageBox::Yes, No or
// Cancel, or 0 when the box was closed from outside. parent is not used.
int AskSaveQuestion(QWidget* parent, const QString& title, const QString& text);
