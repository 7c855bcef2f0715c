#pragma once

#include <QString>

// An exclusive lock on a hidden file in the data folder, held while the
// object lives, so that two programs never work on one database, whatever
// their temporary folders. The system drops the lock when the process ends,
// also when it is killed; programs started from this one do not inherit it.
// The file is locked through a read-only descriptor where it can't be opened
// for writing (another user's file, a folder of that name). A folder that
// holds no lock file and can't be written (a read-only mount, another
// user's folder) is not locked: nothing can change the database from here.
class DataFolderLock
{
public:
    enum Result {
        Locked,      // this process holds the lock
        HeldByOther, // another process holds it
        Unavailable, // the lock file can't be opened or locked here
        ReadOnly,    // no lock file, and the folder can't be written: none taken
    };

    explicit DataFolderLock(const QString& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    Result Acquire();
    void Release();
    QString FilePath() const { return m_Path; }

    static const QString FileName;

private:
    QString m_Path;
    int m_Fd = -1;
};
