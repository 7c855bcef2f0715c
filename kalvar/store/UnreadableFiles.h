#pragma once

#include <QString>
#include <QStringList>

// Files of the database or of the settings that exist but cannot be read as
// a record. They are never shown as data nor written over here; the operator
// is told once per pass, in one box that lists every file found meanwhile.
// Until the program switches the box on, the files are only logged.
void ReportUnreadableFile(const QString& path);
void SetUnreadableFilesShown(bool shown);

// The files reported and not yet shown.
QStringList PendingUnreadableFiles();

// Shows the box for the files reported so far, at once (also called from the
// event loop shortly after the first report).
void ShowUnreadableFiles();

// The box's text for these files.
QString UnreadableFilesText(const QStringList& paths);
