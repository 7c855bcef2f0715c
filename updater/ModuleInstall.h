#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Installs the files of a module folder into the program folder whole or
// not at all. Stage() copies each file beside its target under a temporary
// name and checks its size and digest; Swap() renames them in, keeping the
// old files aside; Keep() drops the old files. A failed step, Rollback() or
// the destructor of an install not kept puts the old program back and
// leaves no temporary behind. Sub-folders named "base", "firmware" and
// "update.old" are not entered, as in Util::CopyPath; hidden files are left
// out.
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

    // Test seam: asked before each step ("copy", "check", "rename", "chmod")
    // of a file with the file's target path; false makes the step fail.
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
        bool isStaged = false;
        bool hasKept = false;
        bool isSwapped = false;
    };

    bool List(const QString& source, const QString& target);
    bool MakeFolder(const QString& path);
    bool Fail(const QString& why);
    static bool Allowed(const char* step, const QString& target);

    QString m_source;
    QString m_target;
    QString m_program;
    QString m_name;
    QList<TFile> m_files;
    QStringList m_madeFolders;
    QString m_error;
    bool m_done = false;
};
