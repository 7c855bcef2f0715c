/*
 * Tests the message box, wait popup and splash helpers through the globals they publish:
 * ActiveMessageBox, ActiveWaitMessage and SplashScreen. Each box test first queues an action with
 * WhenOpen and then makes the blocking call. The queued action runs inside that call's exec()
 * loop, where it inspects the published box and ends it. The test then checks the returned code
 * and that the pointer is null again. cleanup closes any wait popup or splash left after each test
 * function.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "MessageBoxWatcher.h"
#include "MessageBoxes.h"
#include "PictureCompare.h"

namespace {

// Runs `action` on the box once its exec() loop is running; a failed check
// in it ends the box.
void WhenOpen(std::function<void(QMessageBox*)> action)
{
    // A zero-delay timer fires only once an event loop runs, so WhenOpen must be called before the
    // blocking RunBox or AskQuestion call, whose exec() loop then runs this lambda.
    QTimer::singleShot(0, [action] {
        // Declared first so the guard lives through every check below, including a failure that
        // returns early from the lambda.
        TCloseModalsOnFailure closeOnFailure;
        QMessageBox* box = ActiveMessageBox;
        QVERIFY2(box, "no box open");
        // The timer can fire before the box is painted, so this polls for up to 2000 ms rather
        // than failing at once.
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 2000);
        action(box);
    });
}

// Ends the box with done(0), so the blocking call returns 0, and clears the pointer by hand. The
// comparison comes first so that a mismatch returns before the wrong box is ended.
void CloseFromOutside(QMessageBox* box)
{
    QCOMPARE(ActiveMessageBox, box);
    ActiveMessageBox->done(0);
    ActiveMessageBox = nullptr;
}

// "message" chooses a critical box with a single OK button; any other kind asks a question with no
// parent. Either way the box's result code is returned.
int RunBox(const QString& kind, const QString& text = QStringLiteral("Текст"))
{
    if (kind == "message")
        return ShowMessageBox(QMessageBox::Critical, QStringLiteral("Ошибка"), text,
                              QStringLiteral("OK"));
    return AskQuestion(nullptr, QStringLiteral("Потверждение"), text);
}

struct TButtonLook
{
    QString text;
    bool escape = false;
};

} // namespace

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, so a failed test cannot leave a popup or splash behind for
    // the next one; no box may still be published.
    void cleanup()
    {
        CloseWaitMessage();
        HideSplash();
        QCOMPARE(ActiveMessageBox, nullptr);
    }

    // Each row pairs a kind with its icon enum, button texts and Escape button, plus its own icon
    // file and the other kind's icon file for a negative check.
    void look_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttonTexts");
        QTest::addColumn<QString>("escapeText");
        QTest::addColumn<QString>("iconFile");
        QTest::addColumn<QString>("otherIconFile");
        QTest::newRow("message") << "message" << int(QMessageBox::Critical) << QStringList{"OK"} << "OK"
                                 << ":/icons/box_critical.png" << ":/icons/box_question.png";
        QTest::newRow("question") << "question" << int(QMessageBox::Question) << QStringList{"Да", "Нет"} << "Нет"
                                  << ":/icons/box_question.png" << ":/icons/box_critical.png";
    }

    // The common look, checked on the running box, which is then closed
    // from outside: the call returns 0 and the pointer is clear again.
    void look()
    {
        QFETCH(QString, kind);
        QFETCH(int, icon);
        QFETCH(QStringList, buttonTexts);
        QFETCH(QString, escapeText);
        QFETCH(QString, iconFile);
        QFETCH(QString, otherIconFile);

        bool checked = false;
        WhenOpen([&](QMessageBox* box) {
            QCOMPARE(box->parent(), nullptr);
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            const Qt::WindowFlags flags = Qt::Dialog | Qt::BypassWindowManagerHint
                                          | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
            // Dialog is a window-type value, so only the hint bits outside the type mask are
            // compared here; the type itself is checked on the next line.
            QCOMPARE(box->windowFlags() & ~Qt::WindowType_Mask, flags & ~Qt::WindowType_Mask);
            QCOMPARE(box->windowType(), Qt::Dialog);
            QVERIFY(box->testAttribute(Qt::WA_StyledBackground));
            QCOMPARE(box->styleSheet(),
                     QStringLiteral("QMessageBox {  background-color: palette(window);  "
                                    "border: 3px solid palette(mid);}"));
            QCOMPARE(box->font().family(), QStringLiteral("Liberation Sans"));
            QCOMPARE(box->font().pointSize(), 14);
            QCOMPARE(box->font().weight(), QFont::Bold);
            QCOMPARE(int(box->icon()), icon);
            // The kind icon is the program's own 48 x 48 picture, not the other kind's.
            const QPixmap kindIcon = box->iconPixmap();
            QCOMPARE(kindIcon.size(), QSize(48, 48));
            // An empty result means the pictures match; otherwise the text describes the
            // difference and becomes the failure message.
            const QString difference = PictureDifference(kindIcon.toImage(), QImage(iconFile));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            // Checking against the other kind's picture shows that the comparison above can tell
            // the two icons apart.
            QVERIFY(!PictureDifference(kindIcon.toImage(), QImage(otherIconFile)).isEmpty());
            QCOMPARE(box->textFormat(), Qt::PlainText);

            const QList<QAbstractButton*> buttons = box->buttons();
            QStringList texts;
            for (QAbstractButton* b : buttons) {
                texts << b->text();
                QCOMPARE(b->font().family(), QStringLiteral("Liberation Sans"));
                QCOMPARE(b->font().pointSize(), 14);
                QCOMPARE(b->font().weight(), QFont::Bold);
                QVERIFY(b->minimumWidth() >= 160);
                QVERIFY(b->minimumHeight() >= 64);
                QVERIFY(b->width() >= 160 && b->height() >= 64);
                QCOMPARE(b->iconSize(), QSize(48, 48));
                QVERIFY2(!b->icon().isNull(), qPrintable(b->text()));
                const bool isEscape = b->text() == escapeText;
                // Only the Escape button carries the Cancel sequence. For the question row, "Нет"
                // must have it and "Да" must not.
                QCOMPARE(b->shortcut() == QKeySequence(QKeySequence::Cancel), isEscape);
            }
            // Both lists are sorted so the order in which buttons() returns the buttons does not
            // matter.
            texts.sort();
            QStringList expected = buttonTexts;
            expected.sort();
            QCOMPARE(texts, expected);
            // A failed check returns from the lambda before this line, so the QVERIFY after the
            // call catches checks that stopped early or never ran.
            checked = true;
            CloseFromOutside(box);
        });
        QCOMPARE(RunBox(kind), 0);
        QVERIFY(checked);
        QCOMPARE(ActiveMessageBox, nullptr);
    }

    // Escape presses the dismissing button; the other buttons answer as named.
    void answers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        // Escape answers with the dismissing button: Ok for a message, No for a question.
        QTest::newRow("message escape") << "message" << "Escape" << int(QMessageBox::Ok);
        QTest::newRow("message click") << "message" << "OK" << int(QMessageBox::Ok);
        QTest::newRow("question escape") << "question" << "Escape" << int(QMessageBox::No);
        QTest::newRow("question yes") << "question" << "Да" << int(QMessageBox::Yes);
        QTest::newRow("question no") << "question" << "Нет" << int(QMessageBox::No);
    }

    void answers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, press);
        QFETCH(int, result);

        WhenOpen([press](QMessageBox* box) {
            if (press == "Escape") {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == press)
                    b->click();
        });
        QCOMPARE(RunBox(kind), result);
        QCOMPARE(ActiveMessageBox, nullptr);
    }

    void noParentOverload()
    {
        // The two-string overload is used; Escape must give No, just as it does with a parent.
        WhenOpen([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(AskQuestion(QStringLiteral("Т"), QStringLiteral("Вопрос?")), int(QMessageBox::No));
    }

    // A nested box is the one published; once it returns, the pointer is null
    // even though the outer box still runs, which can still be closed.
    void nestedBoxes()
    {
        QMessageBox* outer = nullptr;
        int inner = -1;
        WhenOpen([&](QMessageBox* box) {
            outer = box;
            // Queued inside the outer action, this timer fires once the inner RunBox starts its
            // own exec() loop, so ActiveMessageBox then points to the inner box.
            WhenOpen([&](QMessageBox* innerBox) {
                QVERIFY(innerBox != outer);
                QTest::keyClick(innerBox, Qt::Key_Escape);
            });
            inner = RunBox("message");
            QCOMPARE(ActiveMessageBox, nullptr);
            // The outer box is ended through the saved pointer because nothing publishes it any
            // more; done(0) makes the outer RunBox return 0.
            outer->done(0);
        });
        QCOMPARE(RunBox("question"), 0);
        QCOMPARE(inner, int(QMessageBox::Ok));
    }

    // Text from outside (a board reply, a computer's name) is never markup.
    void plainText()
    {
        const QString hostile = QStringLiteral("<b>PC</b><img src=\"/etc/passwd\">");
        QString shown;
        // Starts as RichText, so if the lambda never runs the final comparison fails.
        Qt::TextFormat format = Qt::RichText;
        WhenOpen([&](QMessageBox* box) {
            // The box's text label is looked up by its object name to read exactly what is shown.
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            shown = label->text();
            format = label->textFormat();
            CloseFromOutside(box);
        });
        // The text must appear unchanged and in plain format.
        RunBox("question", hostile);
        QCOMPARE(shown, hostile);
        QCOMPARE(format, Qt::PlainText);
    }

    // The popup must be centred on the parent. With a 1024 x 600 parent and a 400 x 60 popup that
    // gives ((1024-400)/2, (600-60)/2) = (312, 270).
    void waitPopupPlacement()
    {
        QWidget parent(nullptr, Qt::FramelessWindowHint);
        parent.setGeometry(0, 0, 1024, 600);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Pins the parent's origin to global (0, 0), so the expected position does not depend on
        // where the window was placed.
        QCOMPARE(parent.mapToGlobal(QPoint(0, 0)), QPoint(0, 0));

        QWidget* popup = ShowWaitMessage(&parent, QStringLiteral("Идет процесс архивирования !"));
        QVERIFY(popup);
        QCOMPARE(ActiveWaitMessage.data(), popup);
        QCOMPARE(popup->parentWidget(), &parent);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->windowType(), Qt::ToolTip);
        QVERIFY(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(popup->windowModality(), Qt::ApplicationModal);
        QCOMPARE(popup->size(), QSize(400, 60));
        QCOMPARE(popup->pos(), QPoint(312, 270));
        auto* label = popup->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Идет процесс архивирования !"));
        QCOMPARE(label->alignment(), Qt::AlignCenter);

        CloseWaitMessage();
        QVERIFY(ActiveWaitMessage.isNull());
        // The search is recursive, so no QLabel left under the parent means the popup and its
        // label are gone.
        QVERIFY(parent.findChildren<QLabel*>().isEmpty());
    }

    void waitPopupWithoutParent()
    {
        // A null parent produces a warning naming ShowWaitMessage and returns null;
        // CloseWaitMessage is then called with nothing active.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ShowWaitMessage"));
        QCOMPARE(ShowWaitMessage(nullptr, QStringLiteral("Внимание!")), nullptr);
        QVERIFY(ActiveWaitMessage.isNull());
        CloseWaitMessage();
    }

    // Only the last popup is closed; one deleted by its owner is not touched.
    void waitPopupOwnership()
    {
        QWidget parent;
        parent.resize(600, 400);
        parent.show();
        // Only the latest popup is tracked, so closing deletes the second and leaves the first.
        QPointer<QWidget> first = ShowWaitMessage(&parent, QStringLiteral("один"));
        QPointer<QWidget> second = ShowWaitMessage(&parent, QStringLiteral("два"));
        QVERIFY(first && second && first != second);
        CloseWaitMessage();
        QVERIFY(first);
        QVERIFY(!second);

        QPointer<QWidget> third = ShowWaitMessage(&parent, QStringLiteral("три"));
        // Deleting the popup directly must null the tracked pointer, and the later
        // CloseWaitMessage must not touch the first popup, which the test deletes itself.
        delete third.data();
        QVERIFY(ActiveWaitMessage.isNull());
        CloseWaitMessage();
        QVERIFY(first);
        delete first.data();
    }

    void splash()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("splash.png");
        QPixmap picture(200, 100);
        picture.fill(Qt::white);
        QVERIFY(picture.save(file));

        // Hiding and sending a message with no splash shown come first. A missing file leaves
        // SplashScreen null, and a repeated ShowSplash keeps the same instance.
        HideSplash();
        QVERIFY(!SplashScreen);
        SplashMessage(QStringLiteral("ничего"));

        ShowSplash(dir.filePath("missing.png"));
        QVERIFY(!SplashScreen);

        ShowSplash(file);
        QSplashScreen* first = SplashScreen;
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QVERIFY(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        ShowSplash(file);
        QCOMPARE(SplashScreen, first);

        SplashMessage(QStringLiteral("Загрузка Базы Данных"));
        QCOMPARE(SplashScreen->message(), QStringLiteral("Загрузка Базы Данных"));

        HideSplash();
        QVERIFY(!SplashScreen);
    }
};

// Creates the application and runs the private slots in order, calling cleanup after each one.
QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
