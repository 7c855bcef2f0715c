/*
 * Defines the single program-wide locker, and each flag change or UpdateWindows call emits
 * LockChanged with the current value.
 */
#include "DeviceLocker.h"

TDeviceLocker DeviceLocker;

void TDeviceLocker::Toggle()
{
    Locked = !Locked;
    emit LockChanged(Locked);
}

void TDeviceLocker::Lock()
{
    if (!Locked)
        Toggle();
}

void TDeviceLocker::Unlock()
{
    if (Locked)
        Toggle();
}

void TDeviceLocker::UpdateWindows()
{
    emit LockChanged(Locked);
}
