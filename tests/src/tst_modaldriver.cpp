// The tests' one modal-screen driver: box actions, named buttons and
// ordered steps on dialogs and boxes.

#include "MessageBoxWatcher.h"
#include "MessageBoxes.h"

#include <QDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A modal dialog with two buttons that end it with 1 and 2.
class TTwoButtons : public QDialog
{
    Q_OBJECT
public:
    TTwoButtons()
    {
        auto* layout = new QVBoxLayout(this);
        auto* one = new QPushButton(QStringLiteral("Один"), this);
        auto* two = new QPushButton(QStringLiteral("Два"), this);
        layout->addWidget(one);
        layout->addWidget(two);
        connect(one, &QPushButton::clicked, this, [this] { done(1); });
        connect(two, &QPushButton::clicked, this, [this] { done(2); });
    }
};

const char* const FailingChecksFlag = "--failing-checks";

// Checks that fail while a modal box or dialog runs; run in a child process
// by failedCheckEndsTheModalRun. Each run must end, and the function go on.
class TFailingChecks : public QObject
{
    Q_OBJECT

private slots:
    void inATimer()
    {
        QTimer::singleShot(0, [] {
            TCloseModalsOnFailure closeOnFailure;
            QTRY_VERIFY_WITH_TIMEOUT(ActiveMessageBox && ActiveMessageBox->isVisible(), 5000);
            QCOMPARE(ActiveMessageBox->text(), QStringLiteral("другой вопрос"));
            ActiveMessageBox->done(QMessageBox::Yes);
        });
        qInfo("ended %d", AskQuestion(QStringLiteral("Вопрос"), QStringLiteral("Удалить?")));
    }

    void inAStep()
    {
        TMessageBoxWatcher driver;
        driver.addStep(QStringLiteral("dialog"), [](QWidget* w) { return qobject_cast<TTwoButtons*>(w) != nullptr; },
                       [](QWidget* w) {
                           QVERIFY(TMessageBoxWatcher::clickButton(w, QStringLiteral("Три")));
                       });
        TTwoButtons dialog;
        qInfo("ended %d", dialog.exec());
    }

    // The box that the code under test shows next is ended too.
    void inTheBoxAction()
    {
        TMessageBoxWatcher boxes([](QMessageBox* box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("Другое"));
            box->done(QMessageBox::Yes);
        });
        const int first = AskQuestion(QStringLiteral("Вопрос"), QStringLiteral("Удалить?"));
        const int second = AskQuestion(QStringLiteral("Вопрос"), QStringLiteral("Точно?"));
        qInfo("ended %d %d", first, second);
    }
};

} // namespace

class tst_ModalDriver : public QObject
{
    Q_OBJECT

private slots:
    void boxActions()
    {
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::pressButton(QStringLiteral("Нет")));
            QCOMPARE(AskQuestion(QStringLiteral("Вопрос"), QStringLiteral("Удалить?")), int(QMessageBox::No));
            QCOMPARE(boxes.titledTexts(), QStringList {"Вопрос | Удалить?"});
            QCOMPARE(boxes.seen[0].buttons, (QStringList {"Да", "Нет"}));
        }
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::press(QMessageBox::Yes));
            QCOMPARE(AskQuestion(QStringLiteral("Вопрос"), QStringLiteral("Удалить?")), int(QMessageBox::Yes));
        }
        {
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(0));
            QCOMPARE(ShowMessageBox(QMessageBox::Warning, "t", "x", "OK"), 0);
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
        }
        {
            // The default presses the first button; every box is seen once.
            TMessageBoxWatcher boxes;
            QCOMPARE(AskQuestion(QStringLiteral("a"), QStringLiteral("1")), int(QMessageBox::Yes));
            QCOMPARE(AskQuestion(QStringLiteral("b"), QStringLiteral("2")), int(QMessageBox::Yes));
            QCOMPARE(boxes.count(), 2);
            QCOMPARE(boxes.lastText(), QStringLiteral("2"));
        }
    }

    // Steps act in order: the dialog first, then the box it opens; boxes no
    // step takes go to the box action.
    void stepsInOrder()
    {
        TMessageBoxWatcher driver(TMessageBoxWatcher::leaveOpen());
        int boxResult = -1;
        driver.addStep(QStringLiteral("dialog"), [](QWidget* w) { return qobject_cast<TTwoButtons*>(w) != nullptr; },
                       [&boxResult](QWidget* w) {
                           boxResult = AskQuestion(QStringLiteral("Вопрос"), QStringLiteral("Точно?"));
                           QVERIFY(TMessageBoxWatcher::clickButton(w, QStringLiteral("Два")));
                       });
        driver.answerBoxStep(QMessageBox::No);
        QCOMPARE(driver.pendingSteps(), (QStringList {"dialog", "box"}));
        TTwoButtons dialog;
        QCOMPARE(dialog.exec(), 2);
        QCOMPARE(boxResult, int(QMessageBox::No));
        QVERIFY(driver.stepsDone());
        QCOMPARE(driver.stepBoxes, QStringList {"Точно?"});
        QCOMPARE(driver.count(), 1);

        driver.setAction(TMessageBoxWatcher::answer(QMessageBox::Yes));
        QCOMPARE(AskQuestion(QStringLiteral("Ещё"), QStringLiteral("?")), int(QMessageBox::Yes));
        QCOMPARE(driver.count(), 2);
    }

    // A step that never comes: the open dialog is rejected once the deadline
    // has passed, the pending step is named and the test fails; from then on
    // every modal window is rejected.
    void deadlineEndsTheModalRun()
    {
        TMessageBoxWatcher driver;
        driver.setStepDeadline(200);
        driver.addStep(QStringLiteral("missing screen"), [](QWidget*) { return false; }, [](QWidget*) {});
        TTwoButtons dialog;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "steps still pending after 200 ms: missing screen .*TTwoButtons")));
        QEXPECT_FAIL("", "the step's screen never opens", Continue);
        const int result = dialog.exec();
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(driver.timedOut());
        QVERIFY(driver.stepsDone());
        TTwoButtons next;
        QCOMPARE(next.exec(), int(QDialog::Rejected));
    }

    // The deadline runs only while a modal window is open: a step added long
    // before its screen still acts.
    void deadlineWaitsForAModalWindow()
    {
        TMessageBoxWatcher driver;
        driver.setStepDeadline(100);
        driver.addStep(QStringLiteral("dialog"), [](QWidget* w) { return qobject_cast<TTwoButtons*>(w) != nullptr; },
                       [](QWidget* w) { TMessageBoxWatcher::clickButton(w, QStringLiteral("Два")); });
        QTest::qWait(300);
        TTwoButtons dialog;
        QCOMPARE(dialog.exec(), 2);
        QVERIFY(!driver.timedOut());
        QVERIFY(driver.stepsDone());
    }

    // A check that fails inside a modal run (a timer with the guard, a
    // step, the box action) ends the run: the test function fails at once
    // with that check's message instead of waiting for the time-out.
    void failedCheckEndsTheModalRun()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(FailingChecksFlag)});
        const bool ended = child.waitForFinished(60000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        const QString out = QString::fromUtf8(child.readAll());
        QVERIFY2(ended, qPrintable(out));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 3);
        const QStringList expected {
            "FAIL!  : TFailingChecks::inATimer() Compared values are not the same",
            "QINFO  : TFailingChecks::inATimer() ended 0",
            "FAIL!  : TFailingChecks::inAStep() 'TMessageBoxWatcher::clickButton(w, QStringLiteral(\"Три\"))' returned FALSE",
            "QINFO  : TFailingChecks::inAStep() ended 0",
            "FAIL!  : TFailingChecks::inTheBoxAction() Compared values are not the same",
            "QINFO  : TFailingChecks::inTheBoxAction() ended 0 0",
        };
        for (const QString& line : expected)
            QVERIFY2(out.contains(line), qPrintable(line + QStringLiteral("\n") + out));
    }

    void shownWindow()
    {
        QVERIFY(!TMessageBoxWatcher::shownWindow<TTwoButtons>());
        TTwoButtons dialog;
        dialog.show();
        QCOMPARE(TMessageBoxWatcher::shownWindow<TTwoButtons>(), &dialog);
        QVERIFY(!TMessageBoxWatcher::clickButton(&dialog, QStringLiteral("Три")));
    }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    if (argc > 1 && qstrcmp(argv[1], FailingChecksFlag) == 0) {
        TFailingChecks checks;
        return QTest::qExec(&checks, QStringList {QString::fromLocal8Bit(argv[0])});
    }
    tst_ModalDriver test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_modaldriver.moc"
