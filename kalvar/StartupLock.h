#pragma once

class DataFolderLock;

// What the program does once it tried the data folder's lock.
enum class TStartupLock {
    Run,        // the lock is held: the program runs on the database
    RunReadOnly, // a folder it can't write, without a lock: it runs, changing nothing there
    EndQuietly, // another kalvar holds it: this one ends at once, silently
    EndShown,   // it can't be taken otherwise: the operator was told
};

// Takes the data folder's lock for the run. A lock that can't be taken for
// any reason but another holder is shown in a box naming its file, and the
// program must not run: a second program on the database is never unseen.
// Without a data folder, or on one it can't write, there is no database to
// share: the program runs.
TStartupLock LockDataFolderForRun(DataFolderLock& lock);
