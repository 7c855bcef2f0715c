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

DataFolderLock::Result DataFolderLock::Acquire()
{
    if (m_Fd >= 0)
        return Locked;
    const QByteArray path = QFile::encodeName(m_Path);
    int fd = -1;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        qWarning().noquote() << "Cannot open the lock file" << m_Path << std::strerror(errno);
        return Unavailable;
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
