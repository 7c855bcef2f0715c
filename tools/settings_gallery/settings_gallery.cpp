// Screenshots of the settings screen at the instrument's 1024x600: the top
// of the screen, the device settings below it with and without the
// engineering group, the Wi-Fi key box and the remote-control prompt.
// System commands are recording fakes; nothing real is run.
//   settings_gallery <output folder>   (runs on the offscreen platform)

#include "AppConfigWin.h"
#include "DeviceSettingsWin.h"
#include "FakeCommands.h"
#include "HardwareInterface.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "Synchronizer.h"
#include "TemplateWin.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

QString Out;
bool AllSaved = true;

void Settle(int ms = 150)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Shoot(const QString& name)
{
    Settle();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString file = QDir(Out).filePath(name + QStringLiteral(".png"));
    const bool saved = !shot.isNull() && shot.save(file);
    AllSaved = AllSaved && saved;
    qInfo().noquote() << (saved ? "wrote" : "could not write") << file << shot.size();
}

// Shoots the next styled box once it is shown, then closes it.
void ShootNextBox(const QString& name)
{
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name] {
        if (!ActiveMessageBox || !ActiveMessageBox->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        Shoot(name);
        QMessageBox* box = ActiveMessageBox;
        ActiveMessageBox = nullptr;
        box->done(0);
    });
    timer->start();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        qCritical("usage: settings_gallery <output folder>");
        return 2;
    }

    QTemporaryDir configDir;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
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
    Out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(Out);

    // Every command the screen could run is a fake; the data folder is
    // temporary.
    TFakeCommands fakes;
    QTemporaryDir data;
    AppConfig.IsRemoteDB = true;
    AppConfig.DBPath = data.path();
    AppConfig.PCount = 8;
    THardwareInterface link;
    link.SetTickInterval(0);
    HardwareInterface = &link;

    UserSettings.DefVolt = 10000;
    UserSettings.DefVoltC2 = 500;
    UserSettings.DefVoltDC = 2500;
    UserSettings.IsPhase = true;

    auto* frame = CreateTemplateWin(nullptr);
    auto* panel = new TSetupAppConfigWin(frame->widgetBase, 1234);
    frame->SetWidget(panel);
    auto* device = new TSetupAppDeviceWin(frame->widgetBase);
    frame->SetWidget(device, panel->scrollAreaWidgetContents);
    Settle(300);
    Shoot(QStringLiteral("settings_screen"));

    QScrollBar* bar = panel->scrollArea->verticalScrollBar();
    bar->setValue(bar->maximum());
    Shoot(QStringLiteral("settings_device"));

    // The service code was typed and the board answered a read.
    UserSettings.IsEngineer = true;
    UserSettings.DeviceSettings.CREF = 1002.47;
    UserSettings.DeviceSettings.TGREF = 0.00021;
    UserSettings.SettingsReadDone = true;
    Settle(300);
    bar->setValue(bar->maximum());
    Shoot(QStringLiteral("settings_device_engineer"));

    bar->setValue(0);
    ShootNextBox(QStringLiteral("settings_wifi_key"));
    panel->OnWiFiOn(1234);

    ShootNextBox(QStringLiteral("remote_prompt"));
    Synchronizer::ConfirmRemoteControl({QStringLiteral("LOCK"), QStringLiteral("Ноутбук-7")});

    delete frame;
    HardwareInterface = nullptr;
    Settle(50);
    return AllSaved ? 0 : 1;
}
