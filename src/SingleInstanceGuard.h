#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Tells whether another process holding the same key runs on the machine.
// A system semaphore serialises the check between processes; an 8-byte
// shared-memory segment marks the running instance while the guard holds it.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString& key);
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    bool IsOtherInstanceRunning();
    // True when this process is now the only instance.
    bool Acquire();
    void Release();

    // Lower-case hexadecimal SHA-1 of the UTF-8 key followed by the suffix:
    // the system names of the semaphore and the segment.
    static QString HashKey(const QString& key, const QString& suffix);

    static constexpr int SegmentSize = 8;

private:
    bool AttachesToLiveSegment();

    const QString m_key;
    const QString m_memLockKey;
    const QString m_sharedMemKey;
    QSharedMemory m_sharedMem;
    QSystemSemaphore m_memLock;
};
