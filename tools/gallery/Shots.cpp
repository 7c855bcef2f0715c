/*
 * Composes 1024x600 screenshots from Qt's top-level windows, whatever size the platform's screen
 * is, and writes them as PNG files into one output folder. Maximised windows are shrunk to the
 * instrument's screen in two ways: when they are found already visible, and through an
 * application-wide event filter as each one is shown. Shoot lets the event loop settle, stacks the
 * visible windows bottom first, and paints each window's own grab at its place on a black canvas.
 * Out and Saved are shared by every save. ShootWhenShown polls on a timer, so a shot can be taken
 * while a modal window runs its own event loop.
 */
#include "Shots.h"

#include "MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace gallery {

namespace {

// The instrument's screen. It is the canvas size of every shot, and it is also the size by which
// StackedWindows and PlaceOf treat a window as full-screen.
const QSize ScreenSize(1024, 600);

QString Out;
// Starts true and is only ever ANDed with each save's result, so one failed write keeps AllSaved
// false for the rest of the run.
bool Saved = true;

bool IsMaximised(const QWidget* w)
{
    // Either flag counts as maximised; the bitwise test gives a nonzero state, which converts to
    // true.
    return w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

void Fit(QWidget* w)
{
    // The maximised state is cleared first so that the explicit 1024x600 geometry stands instead
    // of the platform's maximised size.
    w->setWindowState(Qt::WindowNoState);
    w->setGeometry(QRect(QPoint(0, 0), ScreenSize));
}

// Fits maximised windows as they are shown, before they are laid out for
// the platform's screen.
class TScreenFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Show events on widgets are handled. Returning false lets every event still reach
        // its target.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && IsMaximised(w))
                Fit(w);
        }
        return false;
    }
};

int Depth(const QWidget* w)
{
    // Counts parent links up to the top: 0 for a parentless window, 1 for a window owned by a
    // top-level one, and so on. Used as the second sort key.
    int depth = 0;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        ++depth;
    return depth;
}

// Visible windows bottom first: screen-sized ones by parentage and age, then
// the smaller ones (boxes, popups, splash) over them.
QList<QWidget*> StackedWindows()
{
    // Creation order of the native windows. A widget without a window handle gets indexOf -1, so
    // it sorts before the others of the same size class and depth.
    const QWindowList order = QGuiApplication::topLevelWindows();
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() != Qt::Desktop)
            windows << w;
    }
    auto key = [&order](QWidget* w) {
        // Example: a parentless 1024x600 main window keys as (false, 0, i), and a 400x150 box
        // owned by it keys as (true, 1, j). The box therefore sorts after the main window and is
        // painted over it.
        const bool small = w->size() != ScreenSize;
        return std::make_tuple(small, Depth(w), order.indexOf(w->windowHandle()));
    };
    std::sort(windows.begin(), windows.end(), [&key](QWidget* a, QWidget* b) { return key(a) < key(b); });
    return windows;
}

// Where a window stands on the instrument's screen. One without a parent (a
// message box, the splash) was placed by the middle of the platform's screen:
// it keeps its place to the middle.
QPoint PlaceOf(const QWidget* w)
{
    // Screen-sized windows have been fitted to the origin, so they are painted at (0,0) whatever
    // their platform position.
    if (w->size() == ScreenSize)
        return {0, 0};
    QPoint at = w->geometry().topLeft();
    if (!w->parentWidget() && w->screen()) {
        const QRect screen = w->screen()->geometry();
        const QPoint middle = screen.topLeft() + QPoint(screen.width() / 2, screen.height() / 2);
        // Example: on a 1920x1080 platform screen, a parentless 400x200 box at (760,440) is
        // shifted by (512,300)-(960,540) = (-448,-240). It lands at (312,200), centred on 1024x600
        // as it would be on the device.
        at += QPoint(ScreenSize.width() / 2, ScreenSize.height() / 2) - middle;
    }
    return at;
}

} // namespace

void SetOutputFolder(const QString& folder)
{
    Out = folder;
    // mkpath also creates every missing parent folder. Its result is not checked, so an unwritable
    // folder shows up later as failed saves.
    QDir().mkpath(Out);
}

bool AllSaved()
{
    return Saved;
}

void FitWindowsToScreen()
{
    // The filter is created and installed once per process, parented to qApp. Later calls only
    // refit windows that are already visible.
    static TScreenFitter* fitter = nullptr;
    if (!fitter) {
        fitter = new TScreenFitter(qApp);
        qApp->installEventFilter(fitter);
    }
    // Windows maximised before this call have already passed their Show event, so the filter never
    // saw them; they are fitted here.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && IsMaximised(w))
            Fit(w);
    }
}

void Settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Runs events in slices of up to 20 ms until ms has passed. Settle(0) returns without
    // processing anything.
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Shoot(const QString& name)
{
    // Refits first, so a window maximised since the last shot is 1024x600 before it is grabbed.
    // Settle then lets it lay out and paint again.
    FitWindowsToScreen();
    Settle();
    QPixmap shot(ScreenSize);
    shot.fill(Qt::black);
    {
        // The painter is scoped so that it ends before save reads the pixmap.
        QPainter painter(&shot);
        for (QWidget* w : StackedWindows()) {
            // Such a window is still painted, clipped to the canvas; only a warning is logged.
            if (w->width() > ScreenSize.width() || w->height() > ScreenSize.height())
                qWarning().noquote() << name << ": a window larger than the screen:" << w->size();
            painter.drawPixmap(PlaceOf(w), w->grab());
        }
    }
    const QString file = QDir(Out).filePath(name + QStringLiteral(".png"));
    const bool saved = shot.save(file);
    Saved = Saved && saved;
    qInfo().noquote() << (saved ? "wrote" : "could not write") << file;
}

void SaveImage(const QString& name, const QImage& image)
{
    const QString file = QDir(Out).filePath(name + QStringLiteral(".png"));
    const bool saved = image.save(file);
    Saved = Saved && saved;
    qInfo().noquote() << (saved ? "wrote" : "could not write") << file;
}

void ShootWhenShown(const QString& name, const std::function<QWidget*()>& find,
                    const std::function<void(QWidget*)>& close)
{
    // The timer has no parent. It deletes itself through deleteLater once it has shot; until then
    // it polls every 20 ms.
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name, find, close] {
        QWidget* shown = find();
        // Keeps polling until find gives a visible window. Timers also fire inside a modal
        // window's nested event loop, which is what lets this shoot windows that block in exec().
        if (!shown || !shown->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        Shoot(name);
        close(shown);
    });
    timer->start();
}

void ShootNextBox(const QString& name)
{
    ShootWhenShown(
        name, [] { return static_cast<QWidget*>(ActiveMessageBox); },
        [](QWidget*) {
            // The global is cleared before done(0), so a later ShootNextBox poll does not find
            // this box again.
            QMessageBox* box = ActiveMessageBox;
            ActiveMessageBox = nullptr;
            box->done(0);
        });
}

void ScrollTo(QWidget* panel, const char* name)
{
    auto* area = panel->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    QWidget* target = panel->findChild<QWidget*>(QLatin1String(name));
    if (!area || !target)
        return;
    // Lets the panel lay out first, so that mapTo gives the final position.
    Settle(50);
    const QPoint at = target->mapTo(area->widget(), QPoint(0, 0));
    // The 4 pixels leave a small margin above the target. The scroll bar clamps values past its
    // range, so targets near the end stop at the bottom.
    area->verticalScrollBar()->setValue(at.y() - 4);
}

} // namespace gallery
