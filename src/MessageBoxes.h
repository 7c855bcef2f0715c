#pragma once

#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QString>

class QAbstractButton;
class QSplashScreen;
class QWidget;

// The styled box whose exec() is running, null otherwise. Another part may
// end the dialogue with ActiveMessageBox->done(0) and clear the pointer.
extern QMessageBox* ActiveMessageBox;
// The please-wait popup shown last; reads null once it has been destroyed.
extern QPointer<QWidget> ActiveWaitMessage;
// The start-up splash while it exists.
extern QSplashScreen* SplashScreen;

// Look shared by every operator box.
extern const char* const MessageBoxStyleSheet;
extern const char* const WaitMessageStyleSheet;
constexpr int MessageBoxFontSize = 14;
constexpr int MessageBoxFontWeight = 700;
constexpr QSize MessageBoxButtonSize(160, 64);
constexpr QSize MessageBoxIconSize(48, 48);
QFont MessageBoxFont();

// Gives a box the common look: application-modal, frameless, on top,
// styled background, style sheet, font; its text is shown as plain text.
void StyleMessageBox(QMessageBox& box);
// Gives one button of a styled box its font, text, icon and sizes.
void StyleMessageBoxButton(QAbstractButton* button, const QString& text, const QString& iconPath,
                           const QSize& minimumSize = MessageBoxButtonSize);
// Activates, raises and focuses the box, publishes it in ActiveMessageBox
// around exec() and returns the result (0 when closed from outside).
int ExecMessageBox(QMessageBox& box);

// One-button box; Escape presses the button. Returns QMessageBox::Ok, or 0
// when another part closed the box.
int ShowMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                   const QString& buttonText);

// Yes ("Да") / No ("Нет") question; Escape presses No. Returns
// QMessageBox::Yes, QMessageBox::No or 0 when closed from outside.
// The parent is accepted and not used.
int AskQuestion(QWidget* parent, const QString& title, const QString& text);
int AskQuestion(const QString& title, const QString& text);

// Please-wait popup centred over the parent, painted before returning.
// With no parent nothing is shown, a warning is logged and null returned.
QWidget* ShowWaitMessage(QWidget* parent, const QString& text);
// Closes and deletes the popup named by ActiveWaitMessage, if any.
void CloseWaitMessage();

// Start-up splash picture with a status line at the bottom.
void ShowSplash(const QString& picture);
void SplashMessage(const QString& text);
void HideSplash();
