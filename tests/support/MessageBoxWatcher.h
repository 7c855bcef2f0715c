#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <functional>

// Watches for the styled message box of ActiveMessageBox while a test runs
// code that opens one (its exec() runs a local event loop, which serves the
// watcher's timer). Every box is recorded once; the action then decides
// what to do with it (press a button, do nothing, ...).
class TMessageBoxWatcher
{
public:
    struct TSeenBox
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QStringList buttons;
    };
    using TAction = std::function<void(QMessageBox* box)>;

    // Without an action every box is answered with its first button.
    explicit TMessageBoxWatcher(TAction action = TAction());
    ~TMessageBoxWatcher();
    TMessageBoxWatcher(const TMessageBoxWatcher&) = delete;
    TMessageBoxWatcher& operator=(const TMessageBoxWatcher&) = delete;

    QList<TSeenBox> seen;
    int count() const { return seen.size(); }
    QString lastText() const { return seen.isEmpty() ? QString() : seen.last().text; }

    // Presses the first button of a box.
    static void pressFirstButton(QMessageBox* box);

private:
    void poll();

    TAction m_action;
    QTimer m_timer;
};
