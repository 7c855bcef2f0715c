/*
 * Creates program and home folders inside a temporary root and switches the program folder to that
 * path while the object lives. The destructor clears the setting again.
 */
#include "TestFolders.h"

#include "ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TTestFolders::TTestFolders()
{
    QDir(m_root.path()).mkpath(QStringLiteral("program"));
    QDir(m_root.path()).mkpath(QStringLiteral("home"));
    SetProgramDir(programDir());
}

TTestFolders::~TTestFolders()
{
    SetProgramDir(QString());
}

QString TTestFolders::programDir() const
{
    return m_root.filePath(QStringLiteral("program"));
}

QString TTestFolders::homeDir() const
{
    return m_root.filePath(QStringLiteral("home"));
}

bool TTestFolders::writeFile(const QString& relative, const QByteArray& data) const
{
    const QString target = m_root.filePath(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Returns true only when every byte was written. WriteOnly replaces any existing content of
    // the file.
    return file.write(data) == data.size();
}
