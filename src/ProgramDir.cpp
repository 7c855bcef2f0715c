/*
 * Keeps the program folder: a path set by SetProgramDir wins, and an empty one means the
 * executable's folder.
 */
#include "ProgramDir.h"

#include <QCoreApplication>

namespace {
QString& OverriddenProgramDir()
{
    static QString path;
    return path;
}
}

QString ProgramDir()
{
    const QString& path = OverriddenProgramDir();
    return path.isEmpty() ? QCoreApplication::applicationDirPath() : path;
}

void SetProgramDir(const QString& path)
{
    OverriddenProgramDir() = path;
}
