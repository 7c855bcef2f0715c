/*
 * Exits with 0 at once when the single-instance guard cannot be acquired; otherwise builds the
 * application with a blank cursor and touch events synthesized from unhandled mouse events, then
 * shows the main window frameless and maximized until the event loop ends.
 */
#include "AppSetup.h"
#include "MainWindow.h"
#include "SingleInstanceGuard.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QScreen>

int main(int argc, char* argv[])
{
    // Must come before QApplication is built; without it Qt refuses to start a program running
    // setuid.
    QCoreApplication::setSetuidAllowed(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvex"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("norvex.ru"));
    QCoreApplication::setApplicationName(QStringLiteral("updater"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    SingleInstanceGuard guard(QStringLiteral("updater_single_instance_app"));
    if (!guard.Acquire()) {
        guard.Release();
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    QApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, true);
    InstallQtTranslation();
    QuitOnTermination();

    int result = 0;
    {
        MainWindow window;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            window.move((available.width() - window.width()) / 2, (available.height() - window.height()) / 2);
        }
        window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
        window.showMaximized();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/norvex_icon.png")));
        result = QApplication::exec();
    }
    return result;
}
