#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OpenAtomicFile(QSaveFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool CommitAtomicFile(QSaveFile& file)
{
    if (!file.isOpen())
        return false;
    if (file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    return file.error() == QFileDevice::NoError;
}

namespace {

// The file a write to fileName replaces: the end of a chain of links.
QString FinalTarget(const QString& fileName)
{
    QFileInfo info(QFileInfo(fileName).absoluteFilePath());
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? QFileInfo(fileName).absoluteFilePath() : info.absoluteFilePath();
}

bool WriteAll(int fd, const QByteArray& data)
{
    for (qint64 done = 0; done < data.size();) {
        const ssize_t written = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const QString& fileName, const QByteArray& data, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString target = FinalTarget(fileName);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return fail(QStringLiteral("Filename refers to a directory"));
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return fail(QStringLiteral("Existing file %1 is not writable").arg(target));

    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = QFile::encodeName(QDir(folder).absoluteFilePath(
            QLatin1String(AtomicTemporaryPrefix) + QString::number(QRandomGenerator::global()->generate64(), 36)));
        // A new file gets what the process's mask leaves of read and write
        // for everyone, as a plain open would give it.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(qt_error_string(errno));
    }
    if (fd < 0)
        return fail(qt_error_string(EEXIST));

    bool ok = WriteAll(fd, data);
    int code = ok ? 0 : errno;
    if (ok && exists && ::fchmod(fd, existing.st_mode & 07777) != 0) {
        ok = false;
        code = errno;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temporary.constData(), targetName.constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return fail(qt_error_string(code));
    }
    return true;
}
