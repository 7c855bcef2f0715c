#pragma once

#include <QObject>

// Program-wide lock of the measuring screens. Followers connect to
// LockChanged and then call UpdateWindows() (or emit LockChanged with the
// current flag) so that every follower shows the present state.
class TDeviceLocker : public QObject
{
    Q_OBJECT

public:
    TDeviceLocker() = default;

    // Readable by everybody; changed only through the slots.
    bool IsLocked() const { return Locked; }

signals:
    void LockChanged(bool isLocked);

public slots:
    void Lock();
    void Unlock();
    void UpdateWindows();
    void Toggle();

private:
    bool Locked = false;
};

extern TDeviceLocker DeviceLocker;
