#pragma once

#include <QString>

// Opens the one help viewer of the run at the first bookmark of the manual
// whose title contains topic (an empty topic: where it was left) and
// returns when the operator closes it. The viewer and its frame are built
// on the first call, parented to the database root's owner widget.
void ShowHelp(const QString& topic);
