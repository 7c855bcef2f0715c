// Screenshots of the updater's window at 1024x600 against the board
// simulator: versions read and files chosen, a run in progress, the
// question at its end and the window after it.
//   updater_gallery <output folder>

#include "FakeCommands.h"
#include "MainWindow.h"
#include "Shots.h"
#include "TestFolders.h"
#include "UpdaterState.h"
#include "UpdaterTestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Reports success only if the file opened and every byte was written; a short write counts as
// failure.
bool WriteText(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        qCritical("usage: updater_gallery <output folder>");
        return 2;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    QTemporaryDir configDir;
    // On the offscreen platform, whether asked for or chosen because there is no display, a
    // virtual 1024x600 screen is configured. This must happen before QApplication is built, since
    // the platform is read during its construction.
    if (platform == "offscreen" || (platform.isEmpty() && noDisplay)) {
        const QString config = configDir.filePath(QStringLiteral("screen.json"));
        WriteText(config, R"({"screens": [{"name": "kalvar", "x": 0, "y": 0, "width": 1024, "height": 600,
                          "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
        qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toLocal8Bit());
    }

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Keeps the application from quitting when its last visible window closes while shots are
    // still to come.
    QApplication::setQuitOnLastWindowClosed(false);
    gallery::SetOutputFolder(QString::fromLocal8Bit(argv[1]));
    gallery::FitWindowsToScreen();

    TFakeCommands fakes;
    TTestFolders folders;
    TFastTimings timings;
    // Each block answered a little late, so that the run can be seen.
    TBoardSimProcess board({"--versions", "1.38 2.10", "--next-version", "1.39", "--fault", "late=4:write"});
    // Without the board simulator no screen can be shot, so the run fails at once with exit code
    // 1.
    if (!board.isRunning())
        return 1;
    const QString program = folders.programDir();
    // The installed program's version file. The archive below carries 1.39 for the same module.
    WriteText(program + QStringLiteral("/kalvar.ver"), "1.38");
    WriteUpdaterConfig(program,
                       {DeviceJson(QStringLiteral("Калвар"), 12,
                                   {BoardJson(QStringLiteral("Плата измерения"), QStringLiteral("Vantor"), true, 0,
                                              board.port()),
                                    BoardJson(QStringLiteral("Плата управления"), QStringLiteral("Vantor"), false, 1,
                                              board.port()),
                                    ModuleJson(QStringLiteral("Программа прибора"), QStringLiteral("kalvar"),
                                               QStringLiteral("kalvar_mod"))})});
    // Each payload file in the zip is paired with a .sha256 entry holding the raw 32-byte SHA-256
    // digest of its contents.
    const auto digest = [](const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); };
    const QByteArray image = TestImage(120 * 1024, 3);
    const QString zip = folders.path(QStringLiteral("update.zip"));
    WriteZip(zip, {{QStringLiteral("fw_12_1_0_v1.39.bin"), image},
                   {QStringLiteral("fw_12_1_0_v1.39.bin.sha256"), digest(image)},
                   {QStringLiteral("kalvar_mod/kalvar"), "program"},
                   {QStringLiteral("kalvar_mod/kalvar.sha256"), digest("program")},
                   {QStringLiteral("kalvar_mod/kalvar.ver"), "1.39"},
                   {QStringLiteral("kalvar_mod/kalvar.ver.sha256"), digest("1.39")}});

    MainWindow window;
    // Frameless, so that no window decoration takes room from the 1024x600 picture.
    window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
    window.showMaximized();
    // Blocks in the event loop until the device has been found and nothing is busy.
    // WaitForMoreEvents sleeps between events instead of spinning.
    while (!DeviceFound || IsBusy)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    gallery::Shoot(QStringLiteral("updater_found"));
    // The archive is analysed directly, as if the zip had been chosen, so the next shot shows the
    // chosen files.
    window.AnalyseArchive(zip);
    gallery::Shoot(QStringLiteral("updater_ready"));

    // Both shots are armed before the click, because the update and its closing question run
    // inside click(). Their timers fire in those nested event loops: 1.5 s in for the progress
    // shot, and when the question box appears for the other.
    QTimer::singleShot(1500, [] { gallery::Shoot(QStringLiteral("updater_running")); });
    gallery::ShootNextBox(QStringLiteral("updater_question"));
    window.findChild<QPushButton*>(QStringLiteral("buttonUpdate"))->click();
    gallery::Shoot(QStringLiteral("updater_done"));
    // Success also needs the old program copied to update.old. That file is evidence that the
    // module update really ran.
    return gallery::AllSaved() && QFile::exists(program + QStringLiteral("/update.old/kalvar")) ? 0 : 1;
}
