#pragma once

#include <QString>

// The program folder: where config.json, the translations, the manual and
// the updater live. It is the executable's folder unless a test moved it.
QString ProgramDir();
void SetProgramDir(const QString& path);
