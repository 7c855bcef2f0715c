#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Atomic replacement of a file: the data goes to a temporary file beside the
// target, which replaces the target in one rename only when every byte
// reached the disk. On any failure the temporary is removed and the target
// stays byte-identical.

// The temporaries of WriteFileAtomically are named with this prefix and a
// random suffix: hidden, and never a name that a database level or record
// can take, so that a temporary a stop left behind is known for one.
inline constexpr char AtomicTemporaryPrefix[] = ".kalvar-save-";

// Opens a save file for writing without Qt's buffer, so that a write the disk
// refuses shows at once (a buffered write that fails inside commit() is
// reported as success by Qt 6.4). Its temporary is Qt's ("<name>.XXXXXX").
bool OpenAtomicFile(QSaveFile& file);

// Commits a save file opened with OpenAtomicFile when no write failed;
// otherwise discards it. False when the target was not replaced.
bool CommitAtomicFile(QSaveFile& file);

// Replaces fileName with data through a temporary named with
// AtomicTemporaryPrefix. A link at fileName is followed, as QSaveFile does;
// an existing file keeps its permissions. error receives the system's text
// on failure.
bool WriteFileAtomically(const QString& fileName, const QByteArray& data, QString* error = nullptr);
