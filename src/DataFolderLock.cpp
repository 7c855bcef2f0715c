#include "DataFolderLock.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString DataFolderLock::FileName = QStringLiteral(".kalvar.lock");

DataFolderLock::DataFolderLock(const QString& folder)
    : m_Path(QDir(folder).filePath(FileName))
{
}

DataFolderLock::~DataFolderLock()
{
    Release();
}

namespace {

int OpenLockFile(const QByteArray& path, int flags)
{
    int fd = -1;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

DataFolderLock::Result DataFolderLock::Acquire()
{
    if (m_Fd >= 0)
        return Locked;
    const QByteArray path = QFile::encodeName(m_Path);
    // flock needs no more than a descriptor open for reading: a lock file
    // that another user left, or a folder of that name, is opened read-only,
    // so every program that may read the data folder meets the same lock.
    int fd = OpenLockFile(path, O_RDWR | O_CREAT);
    if (fd < 0) {
        const int writeError = errno;
        fd = OpenLockFile(path, O_RDONLY);
        if (fd < 0) {
            const bool unwritable = writeError == EROFS || writeError == EACCES || writeError == EPERM;
            if (unwritable && errno == ENOENT)
                return ReadOnly;
            qWarning().noquote() << "Cannot open the lock file" << m_Path << std::strerror(writeError) << "/"
                                 << std::strerror(errno);
            return Unavailable;
        }
    }
    int result = -1;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return HeldByOther;
        qWarning().noquote() << "Cannot lock" << m_Path << std::strerror(error);
        return Unavailable;
    }
    m_Fd = fd;
    return Locked;
}

void DataFolderLock::Release()
{
    if (m_Fd < 0)
        return;
    ::flock(m_Fd, LOCK_UN);
    ::close(m_Fd);
    m_Fd = -1;
}
