#pragma once

#include <QTemporaryDir>
#include <QString>

// A temporary program folder and data home for one test: the program
// folder is switched to it for the lifetime of the object.
class TTestFolders
{
public:
    TTestFolders();
    ~TTestFolders();

    bool isValid() const { return m_root.isValid(); }
    QString programDir() const;
    QString homeDir() const;
    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // Writes text into a file below the root, creating folders.
    bool writeFile(const QString& relative, const QByteArray& data) const;

private:
    QTemporaryDir m_root;
};
