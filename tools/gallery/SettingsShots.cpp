// The settings screen: its top, the device settings below it with and
// without the engineering group, the Wi-Fi key box and the remote-control
// prompt.

#include "Shots.h"

#include "AppConfigWin.h"
#include "DeviceSettingsWin.h"
#include "HardwareInterface.h"
#include "Settings.h"
#include "Synchronizer.h"
#include "TemplateWin.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace gallery {

void ShootSettings()
{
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
}

} // namespace gallery
