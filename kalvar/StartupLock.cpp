#include "StartupLock.h"

#include "DataFolderLock.h"
#include "MessageBoxes.h"

#include <QFileInfo>

TStartupLock LockDataFolderForRun(DataFolderLock& lock)
{
    switch (lock.Acquire()) {
    case DataFolderLock::Locked:
        return TStartupLock::Run;
    case DataFolderLock::HeldByOther:
        return TStartupLock::EndQuietly;
    case DataFolderLock::ReadOnly:
        return TStartupLock::RunReadOnly;
    case DataFolderLock::Unavailable:
        break;
    }
    // No data folder (an unreachable network path): no database to share.
    // The program runs and tells of it as it loads, and its settings can
    // still name another folder.
    if (!QFileInfo(QFileInfo(lock.FilePath()).absolutePath()).isDir())
        return TStartupLock::Run;
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Не могу установить блокировку базы данных:\n") + lock.FilePath()
                       + QStringLiteral("\nПрограмма будет закрыта."),
                   QStringLiteral("OK"));
    return TStartupLock::EndShown;
}
