// Screenshots of the instrument program's screens at 1024x600, one PNG each:
//   gallery <output folder>
// e.g. QT_QPA_PLATFORM=offscreen gallery out/, or xvfb-run gallery out/ (no display: offscreen).

#include "FakeCommands.h"
#include "Settings.h"
#include "Shots.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    if (argc < 2) {
        qCritical("usage: gallery <output folder>");
        return 2;
    }

    // Offscreen (also without a display): a screen of the instrument's size,
    // so that message boxes wrap their texts as on the device.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    QTemporaryDir configDir;
    if (platform == "offscreen" || (platform.isEmpty() && noDisplay)) {
        const QString config = configDir.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"screens": [{"name": "kalvar", "x": 0, "y": 0, "width": 1024, "height": 600,
                          "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toLocal8Bit());
    }

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    NumberLocale = QLocale();
    gallery::SetOutputFolder(QString::fromLocal8Bit(argv[1]));
    gallery::FitWindowsToScreen();

    // Every system command a screen could run is a recording fake; data
    // folders are temporary.
    TFakeCommands fakes;

    gallery::ShootFrame();
    gallery::ShootDatabase();
    gallery::ShootPassport();
    gallery::ShootSettings();
    gallery::ShootMenus();
    gallery::ShootResults();
    gallery::ShootSchemes();
    gallery::ShootReport();
    gallery::ShootSetup();
    gallery::ShootFreeResults();
    gallery::ShootResistanceResults();
    gallery::ShootComplexReport();
    gallery::ShootLongNames();
    return gallery::AllSaved() ? 0 : 1;
}
