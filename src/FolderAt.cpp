#include "FolderAt.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenFolderAt(int parent, const QByteArray& name, TEntryState& state)
{
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        state = TEntryState::Found;
        return fd;
    }
    if (errno == ENOENT) {
        state = TEntryState::Missing;
        return -1;
    }
    bool isLink = false;
    state = EntryExistsAt(parent, name, &isLink) && isLink ? TEntryState::Link : TEntryState::Blocked;
    return -1;
}

int OpenFolderBelow(int base, const QStringList& parts, TEntryState& state)
{
    int fd = ::openat(base, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    state = fd >= 0 ? TEntryState::Found : TEntryState::Blocked;
    for (const QString& part : parts) {
        if (fd < 0)
            break;
        const int parent = fd;
        const QByteArray name = QFile::encodeName(part);
        fd = OpenFolderAt(parent, name, state);
        struct stat st {};
        if (state == TEntryState::Blocked && ::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode))
            state = TEntryState::Missing;
        ::close(parent);
    }
    return fd;
}

bool EntryExistsAt(int folder, const QByteArray& name, bool* isLink)
{
    struct stat st {};
    const bool exists = ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (isLink)
        *isLink = exists && S_ISLNK(st.st_mode);
    return exists;
}

bool RenameWithoutReplacingAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag.
    return !EntryExistsAt(toFolder, to) && ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0;
}
