#pragma once

#include <QElapsedTimer>
#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Rejects every open modal dialog, the innermost first, so that each exec()
// on the stack returns.
void RejectModalDialogs();

// For code that answers a modal box or dialog from inside its exec() (a
// timer, a watcher's action): a failed QCOMPARE/QVERIFY returns before the
// answer, and the exec() would then wait for the test's time-out. Once a
// check of the running test has failed, the guard rejects the open modal
// dialogs on its way out, so that the test function ends with its own
// message.
class TCloseModalsOnFailure
{
public:
    TCloseModalsOnFailure() = default;
    ~TCloseModalsOnFailure();
    TCloseModalsOnFailure(const TCloseModalsOnFailure&) = delete;
    TCloseModalsOnFailure& operator=(const TCloseModalsOnFailure&) = delete;
};

// The one driver of modal screens in the tests. While it lives, a 5 ms
// timer (served by the exec() loop of whatever modal screen runs) looks at
// the shown windows:
// - scripted steps act in order on other modal windows (host frames,
//   dialogs) and, when a step matches it, on a styled box;
// - every styled box of ActiveMessageBox is recorded once in `seen`, and a
//   box that no step takes is handled by the box action;
// - a step gets a deadline: once modal dialogs have stayed open that long
//   while the step waited, the driver logs the pending steps, fails the
//   running test and from then on rejects every modal dialog it finds, so
//   that the code under test comes out of exec();
// - once a check of the running test has failed (in a step, in the box
//   action, anywhere), it likewise rejects every modal dialog it finds.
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
    // "title | text" of every box seen.
    QStringList titledTexts() const;
    // Replaces the box action for the boxes still to come.
    void setAction(TAction action) { m_action = std::move(action); }

    // Box actions.
    // Presses the first button of a box.
    static void pressFirstButton(QMessageBox* box);
    // Ends the box's run with a result (0: as if it was closed from outside).
    static TAction answer(int result);
    // Clicks the box's standard button; ends the run with 0 when it has none.
    static TAction press(QMessageBox::StandardButton button);
    // Clicks the button with that text; ends the run with 0 when none has it.
    static TAction pressButton(const QString& text);
    // Leaves the box open (to a step, or to the code under test).
    static TAction leaveOpen();

    // Modal windows. A step acts once on the first shown top-level window
    // it matches, and only when every earlier step has acted; it acts from
    // a timer of its own, so that a screen it opens still sees the later
    // steps.
    using TMatch = std::function<bool(QWidget*)>;
    using TAct = std::function<void(QWidget*)>;
    void addStep(const QString& name, TMatch match, TAct act);
    // A step that answers the next styled box with a standard button and
    // records its text in stepBoxes.
    void answerBoxStep(QMessageBox::StandardButton button);
    bool stepsDone() const { return m_steps.isEmpty(); }
    QStringList pendingSteps() const;
    QStringList stepBoxes;

    static constexpr int DefaultStepDeadlineMs = 20000;
    // Time a step may wait while modal dialogs stay open.
    void setStepDeadline(int ms) { m_deadlineMs = ms; }
    // True once a step's deadline has passed.
    bool timedOut() const { return m_timedOut; }

    // The first shown top-level window of that type (a host frame, a dialog).
    template <class T>
    static T* shownWindow()
    {
        for (QWidget* w : topLevelWindows())
            if (auto* t = qobject_cast<T*>(w))
                return t;
        return nullptr;
    }
    // The widget of type T that a window shows itself, not one inside a
    // window it owns (a frame's child frame); null when it has none.
    template <class T>
    static T* shownIn(QWidget* window)
    {
        if (!window)
            return nullptr;
        for (T* t : window->findChildren<T*>())
            if (t->window() == window)
                return t;
        return nullptr;
    }
    // Clicks the enabled button child of a window whose text is text.
    static bool clickButton(QWidget* window, const QString& text);
    // Chooses path in a file dialog drawn by Qt and accepts it, as typing the
    // name and pressing the button does. selectFile() alone leaves the name
    // box as it is while the box has the focus, which it takes when the
    // dialog is activated: a poll after that left the dialog open.
    static void chooseFile(QFileDialog* dialog, const QString& path);

private:
    struct TStep
    {
        QString name;
        TMatch match;
        TAct act;
    };

    void poll();
    bool runStep();
    void takeBox(bool stepTookBox);
    void checkDeadline();
    static QList<QWidget*> topLevelWindows();

    TAction m_action;
    QList<TStep> m_steps;
    bool m_stepScheduled = false;
    int m_deadlineMs = DefaultStepDeadlineMs;
    QElapsedTimer m_waiting;   // since the first step began to wait
    bool m_timedOut = false;
    QTimer m_timer;
};
