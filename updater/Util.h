#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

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

    // Copies source as CopyPath does into a hidden folder beside destination,
    // flushes it to the disk and puts it in destination's place in one
    // rename: destination is then the whole earlier copy or the whole new
    // one. A failed copy removes what it made; something other than a folder
    // at destination is left alone and fails the copy.
    static bool ReplaceWithCopy(const QString& source, const QString& destination);
    // Removes the hidden folders beside destination that a ReplaceWithCopy
    // stopped on the way left.
    static void RemoveCopyLeftovers(const QString& destination);

    // Flushes a file or a folder (its entries) to the disk.
    static bool SyncPath(const QString& path);

    // Test seam: called with "copy" and the target before each file that
    // CopyPath copies, and by ReplaceWithCopy with "flush" (the hidden copy
    // made), "swap" (before its rename) and "drop" (before the earlier copy
    // is removed).
    static std::function<void(const QString& step, const QString& path)> StepHook;

    static constexpr int CommandTimeoutMs = 30000;
};

// The styled one-button error box.
int ShowCriticalBox(const QString& title, const QString& text, const QString& buttonText);

// A folder for an unpacked archive in the temporary folder, named
// "firmware-" and six letters, removed with the object. It is locked while
// the object lives, so that RemoveLeftovers() at a later start takes it only
// once the updater that made it is gone (killed, or the power cut).
class TUnpackFolder
{
public:
    TUnpackFolder();
    ~TUnpackFolder();
    TUnpackFolder(const TUnpackFolder&) = delete;
    TUnpackFolder& operator=(const TUnpackFolder&) = delete;

    bool isValid() const { return m_lock >= 0; }
    QString path() const { return m_dir.path(); }

    // Removes this user's folders of that name in the temporary folder that
    // no running updater holds.
    static void RemoveLeftovers();

private:
    QTemporaryDir m_dir;
    int m_lock = -1;
};
