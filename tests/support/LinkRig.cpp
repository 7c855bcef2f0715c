/*
 * Points the global configuration at the simulator and installs the link as the global
 * HardwareInterface. The destructor destroys the link before clearing the emulation flag.
 */
#include "LinkRig.h"

#include "Settings.h"

#include <QCoreApplication>
#include <QTest>

TLinkRig::TLinkRig(bool manualTicks, bool emulate)
{
    // False when the fake folder or the simulator's listener could not be set up; setup still
    // runs.
    m_valid = fakes.isValid() && board.listen();
    AppConfig.Url = board.baseUrl();
    AppConfig.BoardUser = QStringLiteral("admin");
    AppConfig.ServiceCode = QStringLiteral("4321");
    AppConfig.EmulateHardware = emulate ? 1 : 0;
    board.setCredentials(AppConfig.BoardUser, AppConfig.ServiceCode);

    link = std::make_unique<THardwareInterface>();
    link->GiveUpMs = 300;
    link->TransferTimeoutMs = 900;
    if (manualTicks) {
        link->SetTickInterval(0);
        link->ServiceSkipTicks = 0;
    } else {
        link->SetTickInterval(10);
    }
    HardwareInterface = link.get();
}

TLinkRig::~TLinkRig()
{
    link.reset();
    AppConfig.EmulateHardware = 0;
}

void TLinkRig::ticks(int n, int waitMs)
{
    for (int i = 0; i < n; ++i) {
        // Each tick is followed by either a timed wait or one event-loop pass, so queued events
        // are handled between ticks.
        link->Tick();
        if (waitMs > 0)
            QTest::qWait(waitMs);
        else
            QCoreApplication::processEvents();
    }
}
