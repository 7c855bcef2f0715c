#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Atomic replacement of a file: the data goes to a temporary file beside the
// target ("<name>.XXXXXX", QSaveFile's pattern), which replaces the target in
// one rename only when every byte reached the disk. On any failure the
// temporary is removed and the target stays byte-identical.

// Opens a save file for writing without Qt's buffer, so that a write the disk
// refuses shows at once (a buffered write that fails inside commit() is
// reported as success by Qt 6.4).
bool OpenAtomicFile(QSaveFile& file);

// Commits a save file opened with OpenAtomicFile when no write failed;
// otherwise discards it. False when the target was not replaced.
bool CommitAtomicFile(QSaveFile& file);

// Replaces fileName with data. error receives the system's text on failure.
bool WriteFileAtomically(const QString& fileName, const QByteArray& data, QString* error = nullptr);
