#include "Constants.h"
#include "DataFolderLock.h"
#include "DatabaseLevel.h"
#include "LevelReport.h"
#include "MainMenuWin.h"
#include "MessageBoxes.h"
#include "ProgramDir.h"
#include "ReportText.h"
#include "Settings.h"
#include "SingleInstanceGuard.h"
#include "StartupLock.h"
#include "TemplateWin.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QScreen>
#include <QScroller>
#include <QScrollerProperties>
#include <QStyleFactory>
#include <QTranslator>

int main(int argc, char** argv)
{
    QCoreApplication::setSetuidAllowed(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvex"));
    QCoreApplication::setOrganizationDomain(DefaultMakerDomain);
    QCoreApplication::setApplicationName(ProductName);
    QCoreApplication::setApplicationVersion(ProgramVersion);

    // A second instance ends at once, silently.
    SingleInstanceGuard guard(QStringLiteral("kalvar_single_instance_app"));
    if (!guard.Acquire())
        return 0;

    QApplication app(argc, argv);

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The guard's names live in the temporary folder; the database is kept
    // from a second program by a lock in its own folder as well. A lock
    // that can't be taken is shown, and the program does not run; on a
    // folder it can't write it runs without one and changes nothing.
    AppConfig.LoadConfig();
    const QDir dataFolder = AppConfig.DataDir();
    QDir().mkpath(dataFolder.path());
    DataFolderLock dataLock(dataFolder.path());
    switch (LockDataFolderForRun(dataLock)) {
    case TStartupLock::Run: break;
    case TStartupLock::RunReadOnly: DatabaseMayWrite = false; break;
    case TStartupLock::EndQuietly: return 0;
    case TStartupLock::EndShown: return 1;
    }

    // A report row built from lists of different length shows the error box.
    ReportBuildErrorHook = ShowReportBuildError;

    // Touch screen: no pointer for the whole run.
    const QCursor blank(Qt::BlankCursor);
    QApplication::setOverrideCursor(blank);
    QApplication::changeOverrideCursor(blank);

    // Only the programs started from here (shell commands, the updater)
    // see this; our own platform is chosen already.
    qputenv("QT_QPA_PLATFORM", "xcb");

    ShowSplash(QStringLiteral(":/images/kalvar.png"));

    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents);

    QScrollerProperties scrollerProperties;
    scrollerProperties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                                       QVariant::fromValue<QScrollerProperties::OvershootPolicy>(
                                           QScrollerProperties::OvershootAlwaysOff));
    scrollerProperties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                                       QVariant::fromValue<QScrollerProperties::OvershootPolicy>(
                                           QScrollerProperties::OvershootAlwaysOff));
    QScrollerProperties::setDefaultScrollerProperties(scrollerProperties);

    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_ru"), ProgramDir()))
        QCoreApplication::installTranslator(&qtTranslator);
    QTranslator kalvarTranslator;
    if (kalvarTranslator.load(QStringLiteral("kalvar_ru"), ProgramDir()))
        QCoreApplication::installTranslator(&kalvarTranslator);

    auto* frame = new TTemplateWin(nullptr);
    auto* menu = new TMainMenuWin(frame->widgetBase);
    frame->SetWidget(menu);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        frame->move((available.width() - frame->width()) / 2, (available.height() - frame->height()) / 2);
    }
    frame->show();

    const int exitCode = app.exec();
    delete frame;
    return exitCode;
}
