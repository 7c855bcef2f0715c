#pragma once

#include <QByteArray>
#include <QStringList>

// Folders and files reached through folder descriptors, one name after
// another: a link on the way is never followed, wherever it points.

enum class TEntryState { Found, Missing, Link, Blocked };

// Opens the folder name inside the folder parent; -1 with the reason
// otherwise. The caller closes what it gets.
int OpenFolderAt(int parent, const QByteArray& name, TEntryState& state);

// Opens the folder that the parts name below the folder base; base itself
// (a new descriptor of it) for no parts. Missing also when a plain file
// stands on the way: nothing can be below it.
int OpenFolderBelow(int base, const QStringList& parts, TEntryState& state);

// Whether something (a link included) is at the name in the folder; isLink
// tells whether it is a link.
bool EntryExistsAt(int folder, const QByteArray& name, bool* isLink = nullptr);

// Renames from (in the folder fromFolder) to to (in toFolder) in one step,
// never over anything that has that name by now. AT_FDCWD for either
// folder takes the name as a path.
bool RenameWithoutReplacingAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to);
