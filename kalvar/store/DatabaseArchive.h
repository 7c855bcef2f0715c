#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QZipWriter;
QT_END_NAMESPACE

class QWidget;
class TDBLevel;

// Database archives: zip files whose entry names start with "base/", the
// database folder's name, so that an archive of one measurement and one of
// the whole base restore into the same place.

// Writes the archive of the level's branch: for the base level the whole
// database folder; otherwise the folders on the way down, the "object.json"
// of an object on the way, and the level's folder in full (or, for a
// measurement or complex report, its file and the "settings.json" beside
// it). The zip file's comment names the archived level (see
// RestoreDatabase). The file is replaced only when complete. A file that
// can't be read or an archive that can't be written (missing or full stick)
// is shown to the operator and answers false.
bool ArchiveDatabase(const QString& zipPath, TDBLevel* level, QWidget* owner);

// Puts an archive back into the database folder, merging: files the
// archive doesn't hold stay. When the archive names its level (an archive
// of ArchiveDatabase) and holds just what ArchiveDatabase puts in for it,
// the records ("object.json", "settings.json") of the levels above that
// one are written only where missing; in any other archive (one a zip tool
// added files to keeps the name) every record is restored like the rest. When an entry would
// replace something that exists, asks "Перезаписать данные?" once;
// anything but Yes writes nothing. Each folder's records are written before
// anything below it, whatever the archive's order, and a folder that is
// missing is made under a hidden name with its records in it, then renamed
// in: a restore stopped at any point leaves every level what it is, some
// with fewer children. A folder whose record is damaged is not made. Each
// entry goes to its own name; one whose name is missing on disk goes into
// the only folder or file there whose name differs only in case, when that
// one was there before the restore, the archive doesn't hold it under its
// own name and no other entry would go there too. Never
// writes outside the database folder: absolute names, ".."
// components and link entries are refused, and a link on disk on the way
// to a target (or at it) is neither followed nor replaced. An archive whose
// directory or entries claim sizes beyond the file or beyond any database
// file, or a name holding a NUL or another control character, is
// unreadable; one whose files, each in whole blocks of the file system,
// and folders take more than the free space can't be written. Either is refused before anything is read or written. Files are written atomically,
// readable and writable by the owner and readable by others, whatever
// modes the archive holds, and are on disk when it answers. False when the
// archive can't be read or a file couldn't be written (shown to the
// operator). written, when given, tells whether anything on disk was
// changed; the caller then reloads the tree, also after a failure.
bool RestoreDatabase(const QString& zipPath, QWidget* owner, bool* written = nullptr);

// The bytes free for a restore into the folder (the disk's free space);
// tests put a smaller disk in its place.
qint64 DiskRoom(const QString& folder);
extern qint64 (*RestoreRoom)(const QString& folder);

// The path below the database folder: drops a leading "base/", else
// everything up to and including the first "/base/"; "base" alone (the
// folder's own entry) becomes empty.
void CutToBase(QString& path);

// The cleaned path of a + "/" + b.
QString JoinCleanPath(const QString& a, const QString& b);

// Adds sourceFolder/name as archiveFolder/name when the file exists; a
// missing file is skipped. False (and shown) when it can't be read.
bool ZipAddFile(QZipWriter& writer, const QString& archiveFolder, const QString& sourceFolder,
                const QString& name);

// Adds every visible folder and file below sourceFolder under
// archiveFolder: in each folder its subfolders in full, then its record,
// then its other files. Unreadable files are shown one by one and skipped;
// false when there was one.
bool ZipAddFolder(QZipWriter& writer, const QString& archiveFolder, const QString& sourceFolder);
