#pragma once

#include "BoardSimulator.h"
#include "FakeCommands.h"
#include "HardwareInterface.h"

#include <memory>

// A board link for tests: recording command fakes on PATH, a simulated
// board on 127.0.0.1 that the configuration points at, and a link with
// short timings. With manualTicks the link's timer is stopped and the test
// calls Tick() itself (every tick then serves the queue).
class TLinkRig
{
public:
    explicit TLinkRig(bool manualTicks = false, bool emulate = false);
    ~TLinkRig();

    TFakeCommands fakes;
    TBoardSimulator board;
    std::unique_ptr<THardwareInterface> link;

    bool isValid() const { return m_valid; }
    // Runs n ticks, letting the event loop run after each.
    void ticks(int n, int waitMs = 0);

private:
    bool m_valid = false;
};
