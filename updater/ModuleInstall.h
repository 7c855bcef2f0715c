#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QJsonObject;
class QObject;

// Installs the files of a module folder into the program folder whole or
// not at all, also across a power cut. Stage() copies each file beside its
// target under a temporary name, checks its size and digest, gives it the
// mode of the file it replaces (the program's own file rwxr-xr-x) and
// flushes it to the disk, with a link to the old file beside it; Swap()
// renames the new files over the old ones, version files last; Keep()
// drops the old files. A failed step, Rollback() or the destructor of an
// install not kept puts the old program back and leaves no temporary
// behind. Sub-folders named "base", "firmware" and "update.old" are not
// entered, as in Util::CopyPath; hidden files are left out.
//
// A journal in the target folder, written before the first file is copied
// and again before the first rename, lets Recover() finish or undo an
// install that the process did not live to end.
class TModuleInstall
{
public:
    // program: the module's program file, relative to target; name: the
    // module's name for the operator.
    TModuleInstall(const QString& source, const QString& target, const QString& program = QString(),
                   const QString& name = QString());
    ~TModuleInstall();
    TModuleInstall(const TModuleInstall&) = delete;
    TModuleInstall& operator=(const TModuleInstall&) = delete;

    bool Stage();
    bool Swap();
    void Keep();
    void Rollback();
    // The whole install: Stage(), Swap(), "sudo chmod 755" of the program
    // through the command runner, Keep(); on any failure the old program stays.
    bool Install();
    QString Error() const { return m_error; }

    // What Recover() did with an install left in the target folder.
    enum class TRecovery { Nothing, Finished, Undone, Failed };
    struct TRecoveryResult
    {
        TRecovery what = TRecovery::Nothing;
        QString name; // the module's name
    };
    // Finishes an install whose new files were all in place and checked when
    // it stopped, undoes any other. Files are reached without following a
    // link, and a file is removed or put back only when it is what the
    // journal says (its digest); Failed when the folder could not be put in
    // order (what does not match stays, and so does the journal).
    static TRecoveryResult Recover(const QString& target);
    // The operator's box for a recovery (empty text for Nothing).
    static QString RecoveryText(const TRecoveryResult& result);
    // Recover() at the updater's start; the box is shown from the event loop
    // while context lives.
    static void RecoverAtStart(const QString& target, QObject* context);

    // Test seam: called before each step of a file with the file's target
    // path: "copy", "check", "keep" (the old file linked aside), "rename",
    // "drop" (the old file removed), "restore" (put back on a rollback); and
    // with the program's path before "chmod", with the target folder before
    // "ready" (every new file in place beside its target) and "done" (the
    // journal removed). False makes "copy", "check", "rename" or "chmod" fail.
    static std::function<bool(const QString& step, const QString& target)> StepHook;

private:
    struct TFile
    {
        QString source;
        QString target;
        QString staged; // the new file beside the target
        QString kept;   // the old file beside the target
        QByteArray digest;
        qint64 size = 0;
        bool hasOld = false;
    };
    enum class TPhase { None, Staging, Ready, Undoing };

    bool List(const QString& source, const QString& target);
    void AddFile(const QString& target, const QByteArray& digest, bool hasOld);
    bool MakeFolder(const QString& path);
    bool StageFile(TFile& file);
    bool Fail(const QString& why);
    // Puts the old files back (after the first rename) or drops the new ones.
    bool Undo();
    // Renames every new file still beside its target over it.
    bool RenameIn(bool checked);
    bool DropOld();
    bool SyncFolders() const;
    bool WriteJournal(TPhase phase);
    bool RemoveJournal();
    QJsonObject Journal(TPhase phase) const;
    bool ReadJournal(const QJsonObject& journal);
    QString Relative(const QString& path) const;
    static bool Allowed(const char* step, const QString& target);
    static const char* PhaseName(TPhase phase);

    QString m_source;
    QString m_target;
    QString m_program;
    QString m_name;
    QList<TFile> m_files;
    QStringList m_newFolders; // folders the install makes, parents first
    QString m_error;
    TPhase m_phase = TPhase::None;
    bool m_done = false;
};
