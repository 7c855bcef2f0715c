#include "SingleInstanceGuard.h"

#include <QCryptographicHash>

SingleInstanceGuard::SingleInstanceGuard(const QString& key)
    : m_key(key),
      m_memLockKey(HashKey(key, QStringLiteral("_memLockKey"))),
      m_sharedMemKey(HashKey(key, QStringLiteral("_sharedmemKey"))),
      m_sharedMem(m_sharedMemKey),
      m_memLock(m_memLockKey, 1, QSystemSemaphore::Open)
{
    // A segment left behind by a killed instance has no process attached;
    // attaching and detaching once removes it, so it cannot block this start.
    m_memLock.acquire();
    {
        QSharedMemory orphan(m_sharedMemKey);
        orphan.attach();
    }
    m_memLock.release();
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    Release();
}

QString SingleInstanceGuard::HashKey(const QString& key, const QString& suffix)
{
    QByteArray data = key.toUtf8();
    data.append(suffix.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

bool SingleInstanceGuard::IsOtherInstanceRunning()
{
    if (m_sharedMem.isAttached())
        return false;

    m_memLock.acquire();
    const bool running = AttachesToLiveSegment();
    m_memLock.release();
    return running;
}

// Attaching and detaching once removes a segment that no process holds any
// more (its holder was killed, or a killed program's segment has the same
// system key); only one still there afterwards is another instance's.
bool SingleInstanceGuard::AttachesToLiveSegment()
{
    for (int look = 0; look < 2; ++look) {
        if (!m_sharedMem.attach())
            return false;
        m_sharedMem.detach();
    }
    return true;
}

bool SingleInstanceGuard::Acquire()
{
    // Already held by this guard: taking it again must not let it go.
    if (m_sharedMem.isAttached())
        return true;
    if (IsOtherInstanceRunning())
        return false;

    m_memLock.acquire();
    bool created = m_sharedMem.create(SegmentSize);
    // The key file made just now may give the system key of a stale segment.
    if (!created && m_sharedMem.error() == QSharedMemory::AlreadyExists && !AttachesToLiveSegment())
        created = m_sharedMem.create(SegmentSize);
    m_memLock.release();
    if (!created) {
        Release();
        return false;
    }
    return true;
}

void SingleInstanceGuard::Release()
{
    m_memLock.acquire();
    if (m_sharedMem.isAttached())
        m_sharedMem.detach();
    m_memLock.release();
}
