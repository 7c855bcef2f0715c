#include "StartupLock.h"

#include "DataFolderLock.h"
#include "MessageBoxes.h"

TStartupLock LockDataFolderForRun(DataFolderLock& lock)
{
    switch (lock.Acquire()) {
    case DataFolderLock::Locked:
        return TStartupLock::Run;
    case DataFolderLock::HeldByOther:
        return TStartupLock::EndQuietly;
    case DataFolderLock::Unavailable:
        break;
    }
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Не могу установить блокировку базы данных:\n") + lock.FilePath()
                       + QStringLiteral("\nПрограмма будет закрыта."),
                   QStringLiteral("OK"));
    return TStartupLock::EndShown;
}
