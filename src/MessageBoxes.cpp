/*
 * Gives every operator dialogue one look and one way to run: StyleMessageBox and
 * StyleMessageBoxButton dress a QMessageBox, ExecMessageBox runs it while publishing it in
 * ActiveMessageBox, and ShowMessageBox and AskQuestion are built from these three. A single proxy
 * style shared by all boxes supplies the kind icons and their size. The please-wait popup and the
 * splash screen are kept in globals so any part can close them later. ShowWaitMessage, ShowSplash
 * and SplashMessage process pending events so the change is painted before slow work goes on.
 */
#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSplashScreen>
#include <QVBoxLayout>
#include <QWidget>

QMessageBox* ActiveMessageBox = nullptr;
QPointer<QWidget> ActiveWaitMessage;
QSplashScreen* SplashScreen = nullptr;

const char* const MessageBoxStyleSheet =
    "QMessageBox {  background-color: palette(window);  border: 3px solid palette(mid);}";
const char* const WaitMessageStyleSheet =
    "QWidget { background-color: palette(window); border: 3px solid palette(mid); }"
    "QLabel { border: none; padding: 10px; }";

namespace {

const char* const OkIcon = ":/icons/onebit_34_ok.png";
const char* const CancelIcon = ":/icons/onebit_33_cancel.png";

// The application style with the boxes' kind icons drawn in the program's
// own style, 48 x 48.
class TBoxIconStyle : public QProxyStyle
{
public:
    // Only the four message-box kinds map to the program's pictures; every other standard icon
    // comes from the base style, so other widgets keep the application's look.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (icon) {
        case SP_MessageBoxInformation: return QIcon(QStringLiteral(":/icons/box_information.png"));
        case SP_MessageBoxWarning: return QIcon(QStringLiteral(":/icons/box_warning.png"));
        case SP_MessageBoxCritical: return QIcon(QStringLiteral(":/icons/box_critical.png"));
        case SP_MessageBoxQuestion: return QIcon(QStringLiteral(":/icons/box_question.png"));
        default: return QProxyStyle::standardIcon(icon, option, widget);
        }
    }
    // QMessageBox asks this metric for the size of its kind icon; answering 48 makes it match the
    // 48 x 48 button icons.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_MessageBoxIconSize)
            return MessageBoxIconSize.width();
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Made on first use and shared by all boxes; parenting it to the application ties its life to the
// application, since setStyle does not take ownership, and the QPointer makes a new one if the old
// one is gone.
QStyle* BoxIconStyle()
{
    static QPointer<TBoxIconStyle> style;
    if (!style) {
        style = new TBoxIconStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

QFont MessageBoxFont()
{
    return QFont(QStringLiteral("Liberation Sans"), MessageBoxFontSize, MessageBoxFontWeight);
}

void StyleMessageBox(QMessageBox& box)
{
    box.setWindowModality(Qt::ApplicationModal);
    // These flags replace the dialog's defaults, so the box has no title bar or frame; the 3-pixel
    // border of the style sheet stands in for one.
    box.setWindowFlags(Qt::Dialog | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
                       | Qt::WindowStaysOnTopHint);
    // Needed for the style sheet's background colour to be painted on the box itself.
    box.setAttribute(Qt::WA_StyledBackground);
    box.setStyleSheet(QString::fromLatin1(MessageBoxStyleSheet));
    box.setStyle(BoxIconStyle());
    box.setFont(MessageBoxFont());
    // Texts may come from the board or a remote computer: never rich text.
    box.setTextFormat(Qt::PlainText);
}

void StyleMessageBoxButton(QAbstractButton* button, const QString& text, const QString& iconPath,
                           const QSize& minimumSize)
{
    // A null button, e.g. a standard button the box was not made with, is skipped.
    if (!button)
        return;
    button->setFont(MessageBoxFont());
    button->setText(text);
    button->setIcon(QIcon(iconPath));
    button->setMinimumSize(minimumSize);
    button->setIconSize(MessageBoxIconSize);
}

int ExecMessageBox(QMessageBox& box)
{
    // The box is brought forward and given focus here, as window-manager handling is bypassed for
    // it.
    box.activateWindow();
    box.raise();
    box.setFocus(Qt::ActiveWindowFocusReason);

    // Set only for the span of exec(), so another part can end the dialogue with done(0) and the
    // caller then gets 0.
    ActiveMessageBox = &box;
    const int result = box.exec();
    ActiveMessageBox = nullptr;
    return result;
}

int ShowMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                   const QString& buttonText)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    StyleMessageBox(box);

    QAbstractButton* ok = box.button(QMessageBox::Ok);
    StyleMessageBoxButton(ok, buttonText, QString::fromLatin1(OkIcon));
    // The Cancel key sequence (Escape) presses Ok, and as escape button Ok is also the result when
    // the box is closed by Escape.
    ok->setShortcut(QKeySequence(QKeySequence::Cancel));
    box.setEscapeButton(ok);

    return ExecMessageBox(box);
}

int AskQuestion(QWidget* parent, const QString& title, const QString& text)
{
    // The box stays parentless; being application-modal and on top, it covers every window anyway.
    Q_UNUSED(parent);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    StyleMessageBox(box);

    StyleMessageBoxButton(box.button(QMessageBox::Yes), QStringLiteral("Да"),
                          QString::fromLatin1(OkIcon));
    QAbstractButton* no = box.button(QMessageBox::No);
    StyleMessageBoxButton(no, QStringLiteral("Нет"), QString::fromLatin1(CancelIcon));
    // As in the one-button box, Escape answers No rather than leaving the question open.
    no->setShortcut(QKeySequence(QKeySequence::Cancel));
    box.setEscapeButton(no);

    return ExecMessageBox(box);
}

int AskQuestion(const QString& title, const QString& text)
{
    return AskQuestion(nullptr, title, text);
}

QWidget* ShowWaitMessage(QWidget* parent, const QString& text)
{
    // With no parent there is nothing to centre on, so the popup is not made.
    if (!parent) {
        qWarning() << "ShowWaitMessage without a parent, not shown:" << text;
        return nullptr;
    }

    // A child of the parent: if CloseWaitMessage is never called it is deleted with the parent and
    // ActiveWaitMessage reads null.
    auto* popup = new QWidget(parent);
    popup->setWindowFlags(Qt::ToolTip | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
                          | Qt::WindowStaysOnTopHint);
    popup->setWindowModality(Qt::ApplicationModal);
    popup->resize(400, 60);

    auto* layout = new QVBoxLayout(popup);
    layout->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(popup);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(parent->font());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);

    popup->setStyleSheet(QString::fromLatin1(WaitMessageStyleSheet));
    // Shown before it is moved, so the centring uses the size the layout finally gives it.
    popup->show();

    // Example: a parent of 800 x 480 at global (0, 0) has its centre at (400, 240); a 400 x 60
    // popup is moved to (200, 210).
    const QPoint centre = parent->mapToGlobal(QPoint(parent->width() / 2, parent->height() / 2));
    popup->move(centre - QPoint(popup->width() / 2, popup->height() / 2));

    QCoreApplication::processEvents();

    ActiveWaitMessage = popup;
    return popup;
}

void CloseWaitMessage()
{
    if (!ActiveWaitMessage)
        return;
    QWidget* popup = ActiveWaitMessage.data();
    // Cleared before deletion so the global never names a widget being destroyed.
    ActiveWaitMessage = nullptr;
    popup->close();
    delete popup;
}

void ShowSplash(const QString& picture)
{
    // Made once; if the picture fails to load nothing is shown, and the next ShowSplash tries
    // loading again.
    if (!SplashScreen) {
        QPixmap pixmap;
        if (pixmap.load(picture)) {
            SplashScreen = new QSplashScreen(pixmap, Qt::WindowStaysOnTopHint);
            // The status line in the program's font, readable on the touch screen.
            SplashScreen->setFont(MessageBoxFont());
        }
    }
    if (SplashScreen) {
        SplashScreen->show();
        QCoreApplication::processEvents();
    }
}

void SplashMessage(const QString& text)
{
    if (!SplashScreen)
        return;
    SplashScreen->showMessage(text, Qt::AlignBottom | Qt::AlignHCenter, Qt::black);
    QCoreApplication::processEvents();
}

void HideSplash()
{
    if (!SplashScreen)
        return;
    SplashScreen->hide();
    // Events are processed so the hide reaches the screen before the splash is deleted.
    QCoreApplication::processEvents();
    delete SplashScreen;
    SplashScreen = nullptr;
}
