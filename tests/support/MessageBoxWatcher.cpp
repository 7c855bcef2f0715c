/*
 * Drives modal screens from one 5 ms timer whose poll first schedules the oldest pending step on a
 * matching shown window, then records the styled box (ActiveMessageBox) once and answers it unless
 * that step claimed it, then times the wait against the deadline. Steps run from a zero-delay
 * single shot, so at most one is in flight (m_stepScheduled) and a screen the step opens is seen
 * by later polls. RejectModalDialogs and TCloseModalsOnFailure are shared by the steps, the box
 * action and the failure path, so that every exec() returns once a check has failed.
 */
#include "MessageBoxWatcher.h"

#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVariant>
#include <QWidget>

namespace {
// Dynamic property set on each box as it is recorded.
const char* const SeenMark = "messageBoxWatcherSeen";

// Prefers the active modal widget when it is a QDialog; otherwise returns any visible modal
// top-level QDialog, or null when there is none.
QDialog* OpenModalDialog()
{
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        return dialog;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && dialog->isModal())
            return dialog;
    return nullptr;
}
} // namespace

void RejectModalDialogs()
{
    // Bounded: a dialog that stays open whatever it is told is left alone.
    for (int i = 0; i < 100; ++i) {
        // QPointer turns null if rejecting deletes the dialog, so the later checks do not touch a
        // freed object.
        QPointer<QDialog> dialog = OpenModalDialog();
        if (!dialog)
            return;
        dialog->reject();
        if (dialog && dialog->isVisible())
            dialog->QDialog::done(QDialog::Rejected);
        if (dialog && dialog->isVisible())
            return;
    }
}

TCloseModalsOnFailure::~TCloseModalsOnFailure()
{
    if (QTest::currentTestFailed())
        RejectModalDialogs();
}

TMessageBoxWatcher::TMessageBoxWatcher(TAction action) : m_action(std::move(action))
{
    m_waiting.start();
    m_timer.setInterval(5);
    // The timer is a member, so its connection ends with the watcher and poll() never runs on a
    // destroyed object.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

TMessageBoxWatcher::~TMessageBoxWatcher()
{
    m_timer.stop();
}

QStringList TMessageBoxWatcher::titledTexts() const
{
    QStringList texts;
    for (const TSeenBox& box : seen)
        texts << box.title + QStringLiteral(" | ") + box.text;
    return texts;
}

void TMessageBoxWatcher::pressFirstButton(QMessageBox* box)
{
    const QList<QAbstractButton*> buttons = box->buttons();
    if (!buttons.isEmpty())
        buttons.first()->click();
}

TMessageBoxWatcher::TAction TMessageBoxWatcher::answer(int result)
{
    // done() ends the box's exec() with that result without clicking any button, so no button's
    // clicked signal fires.
    return [result](QMessageBox* box) { box->done(result); };
}

TMessageBoxWatcher::TAction TMessageBoxWatcher::press(QMessageBox::StandardButton button)
{
    return [button](QMessageBox* box) {
        if (QAbstractButton* b = box->button(button))
            b->click();
        else
            box->done(0);
    };
}

TMessageBoxWatcher::TAction TMessageBoxWatcher::pressButton(const QString& text)
{
    return [text](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text) {
                b->click();
                return;
            }
        }
        box->done(0);
    };
}

TMessageBoxWatcher::TAction TMessageBoxWatcher::leaveOpen()
{
    return [](QMessageBox*) {};
}

void TMessageBoxWatcher::addStep(const QString& name, TMatch match, TAct act)
{
    // The wait is restarted only when the list was empty, so a step queued behind others shares
    // the wait already running.
    if (m_steps.isEmpty())
        m_waiting.restart();
    m_steps.append({name, std::move(match), std::move(act)});
}

void TMessageBoxWatcher::answerBoxStep(QMessageBox::StandardButton button)
{
    // Matches by pointer identity with ActiveMessageBox, so only the styled box currently open is
    // taken.
    addStep(QStringLiteral("box"), [](QWidget* w) { return w == ActiveMessageBox; },
            [this, button](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                stepBoxes << box->text();
                press(button)(box);
            });
}

QStringList TMessageBoxWatcher::pendingSteps() const
{
    QStringList names;
    for (const TStep& step : m_steps)
        names << step.name;
    return names;
}

bool TMessageBoxWatcher::clickButton(QWidget* window, const QString& text)
{
    if (!window)
        return false;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // Disabled buttons are skipped; the first enabled one with that text, in findChildren
        // order, is clicked.
        if (b->text() == text && b->isEnabled()) {
            b->click();
            return true;
        }
    }
    return false;
}

void TMessageBoxWatcher::chooseFile(QFileDialog* dialog, const QString& path)
{
    dialog->selectFile(path);
    // Only when the dialog has a child line edit of that object name is its text set as well.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
}

QList<QWidget*> TMessageBoxWatcher::topLevelWindows()
{
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w;
    return shown;
}

// Schedules the first step when its window is shown; true when the step
// is for the open styled box.
bool TMessageBoxWatcher::runStep()
{
    // Only one step may be in flight: a step stays scheduled until its single shot has run.
    if (m_steps.isEmpty() || m_stepScheduled)
        return false;
    for (QWidget* w : topLevelWindows()) {
        if (!m_steps.first().match(w))
            continue;
        // The step is taken off the list before it acts, so the next poll matches the following
        // step, including against windows this act opens.
        const TStep step = m_steps.takeFirst();
        m_stepScheduled = true;
        m_waiting.restart();
        QPointer<QWidget> target(w);
        // The watcher's timer as context: a step still pending when the
        // watcher goes is dropped with it.
        QTimer::singleShot(0, &m_timer, [this, step, target] {
            TCloseModalsOnFailure closeOnFailure;
            m_stepScheduled = false;
            if (target)
                step.act(target);
        });
        return w == ActiveMessageBox;
    }
    return false;
}

void TMessageBoxWatcher::poll()
{
    if (QTest::currentTestFailed()) {
        m_steps.clear();
        RejectModalDialogs();
        return;
    }
    // The step runs before the box action, so a step that matches the open box claims it and the
    // box action leaves it alone.
    takeBox(runStep());
    checkDeadline();
}

// A step waits against its deadline only while a modal dialog is open: the
// code under test is then inside exec() and comes out only by a step. A
// wait message (modal, but no dialog) stands for work going on.
void TMessageBoxWatcher::checkDeadline()
{
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // The wait restarts with no modal dialog open, with a step in flight, or with no steps left
    // before any time-out. After a time-out, each poll still rejects the modal dialog it finds.
    if (!modal || m_stepScheduled || (m_steps.isEmpty() && !m_timedOut)) {
        m_waiting.restart();
        return;
    }
    if (!m_timedOut) {
        // With the default 20000 ms, a step that has waited 19999 ms behind an open dialog keeps
        // waiting; at 20000 ms the test fails.
        if (m_waiting.elapsed() < m_deadlineMs)
            return;
        m_timedOut = true;
        const QString message = QStringLiteral("Modal-screen steps still pending after %1 ms: %2 (open: %3 \"%4\")")
                                    .arg(m_deadlineMs)
                                    .arg(pendingSteps().join(QStringLiteral(", ")),
                                         QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
        qWarning().noquote() << message;
        // The steps are dropped so none acts after the failure; m_timedOut stays set, so every
        // later poll reaches the reject below.
        m_steps.clear();
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }
    // One dialog, the active one, is rejected per poll; nested dialogs are closed over successive
    // 5 ms polls.
    modal->reject();
}

void TMessageBoxWatcher::takeBox(bool stepTookBox)
{
    QMessageBox* box = ActiveMessageBox;
    // Boxes live on the stack and a later one may reuse an address: a mark
    // on the object tells a seen box from a new one.
    if (!box || !box->isVisible() || box->property(SeenMark).toBool())
        return;
    // Every new box is recorded, including one a step claimed, so seen lists all boxes in the
    // order they appeared.
    box->setProperty(SeenMark, true);
    TSeenBox entry;
    entry.icon = box->icon();
    entry.title = box->windowTitle();
    entry.text = box->text();
    for (QAbstractButton* button : box->buttons())
        entry.buttons << button->text();
    seen << entry;
    if (stepTookBox)
        return;
    // Closes the open modal dialogs if a check inside the action fails, since the action runs
    // inside the box's exec().
    TCloseModalsOnFailure closeOnFailure;
    if (m_action)
        m_action(box);
    else
        pressFirstButton(box);
}
