#pragma once

#include <QString>
#include <QStringList>

// Shell commands, module version files and folder copies of the updater.
class Util
{
public:
    // Splits the line at blanks (double quotes group words) and runs it with
    // no shell in between.
    static bool BashCommand(const QString& commandLine);
    // Runs the program with these arguments, each passed as it is. True when
    // it started, exited with 0 within 30 s and wrote nothing to standard error.
    static bool BashCommand(const QString& program, const QStringList& arguments);

    // Content of <folder>/<name>.ver, or "???" after the styled error box.
    static QString GetVersion(const QString& folder, const QString& name);

    // Copies the tree below source into destination (created when missing),
    // replacing files; folders named "base", "firmware" and "update.old" are
    // left out (created empty).
    static bool CopyPath(const QString& source, const QString& destination);

    static constexpr int CommandTimeoutMs = 30000;
};

// The styled one-button error box.
int ShowCriticalBox(const QString& title, const QString& text, const QString& buttonText);
