#pragma once

#include <QString>

class QWidget;

// Host name that the Raspberry Pi system image sets; on such a host the
// removable media are mounted under "/media/rpi".
extern QString RaspberryPiHostName;

// Folder under which a USB stick is mounted on a host of that name.
QString RemovableMediaDirForHost(const QString& hostName);
// The removable-media folder of this machine, unless one was set below.
QString RemovableMediaDir();
// Puts the removable-media folder elsewhere (tests); empty restores the
// machine's own.
void SetRemovableMediaDir(const QString& path);

// Styled file chooser. On entry fileName is the proposed file; when the
// operator accepts a file it receives its absolute path and true is
// returned. Cancelling returns false and leaves fileName as it was. The
// name filter chosen last is offered first in the next call; when saving,
// the proposed name takes the suffix of the filter offered first.
// Replacing an existing file is left to the caller (MayReplaceFile).
bool SelectFile(QWidget* parent, const QString& title, const QString& filter, QString& fileName,
                bool save);

// Asks before an existing file (or a link of that name) is replaced: true
// when there is none or the operator answered Yes.
bool MayReplaceFile(QWidget* parent, const QString& fileName);
