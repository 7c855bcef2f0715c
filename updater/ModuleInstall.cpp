#include "ModuleInstall.h"

#include "Firmware.h"
#include "Util.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

std::function<bool(const QString& step, const QString& target)> TModuleInstall::StepHook;

namespace {

// Replaces to with from in one step (QFile::rename refuses an existing target).
bool RenameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool Present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool SkippedFolder(const QString& name)
{
    return name == QLatin1String("base") || name == QLatin1String("firmware") || name == QLatin1String("update.old");
}

} // namespace

TModuleInstall::TModuleInstall(const QString& source, const QString& target, const QString& program,
                               const QString& name)
    : m_source(QDir::cleanPath(source))
    , m_target(QDir::cleanPath(target))
    , m_program(program)
    , m_name(name)
{
}

TModuleInstall::~TModuleInstall()
{
    if (!m_done)
        Rollback();
}

bool TModuleInstall::Allowed(const char* step, const QString& target)
{
    return !StepHook || StepHook(QLatin1String(step), target);
}

bool TModuleInstall::Fail(const QString& why)
{
    m_error = why;
    qDebug().noquote() << "Module install:" << why;
    Rollback();
    return false;
}

bool TModuleInstall::List(const QString& source, const QString& target)
{
    const QDir dir(source);
    if (SkippedFolder(dir.dirName()))
        return true;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (SkippedFolder(name))
            continue;
        if (!List(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name))
            return false;
    }
    for (const QString& name : dir.entryList(QDir::Files)) {
        TFile file;
        file.source = source + QLatin1Char('/') + name;
        file.target = target + QLatin1Char('/') + name;
        file.staged = target + QStringLiteral("/.") + name + QStringLiteral(".update-new");
        file.kept = target + QStringLiteral("/.") + name + QStringLiteral(".update-old");
        file.size = QFileInfo(file.source).size();
        file.digest = Firmware::FileSha256(file.source);
        if (file.digest.isEmpty()) {
            m_error = QStringLiteral("cannot read ") + file.source;
            return false;
        }
        // The file must still be the one whose digest was checked.
        if (!name.endsWith(QLatin1String(".sha256"))) {
            QFile digest(Firmware::DigestPath(file.source));
            if (!digest.open(QIODevice::ReadOnly) || digest.read(Firmware::DigestSize + 1) != file.digest) {
                m_error = QStringLiteral("changed since it was checked: ") + file.source;
                return false;
            }
        }
        m_files << file;
    }
    return true;
}

bool TModuleInstall::MakeFolder(const QString& path)
{
    QStringList missing;
    for (QString folder = path; !Present(folder); folder = QFileInfo(folder).path())
        missing.prepend(folder);
    for (const QString& folder : missing) {
        if (!QDir().mkdir(folder))
            return false;
        m_madeFolders << folder;
    }
    return QFileInfo(path).isDir();
}

bool TModuleInstall::Stage()
{
    m_done = false;
    m_files.clear();
    m_madeFolders.clear();
    if (!QFileInfo(m_source).isDir())
        return Fail(QStringLiteral("no module folder ") + m_source);
    if (!List(m_source, m_target))
        return Fail(m_error);
    if (m_files.isEmpty())
        return Fail(QStringLiteral("nothing to install from ") + m_source);

    for (TFile& file : m_files) {
        if (!MakeFolder(QFileInfo(file.target).path()))
            return Fail(QStringLiteral("cannot create the folder of ") + file.target);
        const QFileInfo target(file.target);
        if (target.isDir() && !target.isSymLink())
            return Fail(QStringLiteral("a folder stands in place of ") + file.target);
        if (Present(file.staged) && !QFile::remove(file.staged))
            return Fail(QStringLiteral("cannot remove ") + file.staged);
        file.isStaged = true;
        if (!Allowed("copy", file.target) || !QFile::copy(file.source, file.staged))
            return Fail(QStringLiteral("cannot copy ") + file.source + QStringLiteral(" to ") + file.staged);
        if (!Allowed("check", file.target) || QFileInfo(file.staged).size() != file.size
            || Firmware::FileSha256(file.staged) != file.digest)
            return Fail(QStringLiteral("copy differs from ") + file.source);
    }
    return true;
}

bool TModuleInstall::Swap()
{
    for (TFile& file : m_files) {
        if (!Allowed("rename", file.target))
            return Fail(QStringLiteral("cannot rename ") + file.staged);
        if (Present(file.target)) {
            if (Present(file.kept) && !QFile::remove(file.kept))
                return Fail(QStringLiteral("cannot remove ") + file.kept);
            if (!RenameOver(file.target, file.kept))
                return Fail(QStringLiteral("cannot move aside ") + file.target);
            file.hasKept = true;
        }
        if (!RenameOver(file.staged, file.target))
            return Fail(QStringLiteral("cannot rename ") + file.staged + QStringLiteral(" to ") + file.target);
        file.isStaged = false;
        file.isSwapped = true;
    }
    return true;
}

void TModuleInstall::Keep()
{
    for (TFile& file : m_files) {
        if (file.hasKept && !QFile::remove(file.kept))
            qDebug().noquote() << "Module install: cannot remove" << file.kept;
        file.hasKept = false;
    }
    m_done = true;
}

void TModuleInstall::Rollback()
{
    for (qsizetype i = m_files.size() - 1; i >= 0; --i) {
        TFile& file = m_files[i];
        if (file.isSwapped && !file.hasKept && !QFile::remove(file.target))
            qDebug().noquote() << "Module install: cannot remove" << file.target;
        if (file.hasKept && !RenameOver(file.kept, file.target))
            qDebug().noquote() << "Module install: cannot put back" << file.target;
        if (file.isStaged && Present(file.staged))
            QFile::remove(file.staged);
        file.isStaged = file.hasKept = file.isSwapped = false;
    }
    for (qsizetype i = m_madeFolders.size() - 1; i >= 0; --i)
        QDir().rmdir(m_madeFolders.at(i));
    m_madeFolders.clear();
    m_done = true;
}

bool TModuleInstall::Install()
{
    if (!Stage() || !Swap())
        return false;
    const QString path = m_target + QLatin1Char('/') + m_program;
    if (!Allowed("chmod", path)
        || !Util::BashCommand(QStringLiteral("sudo"), {QStringLiteral("chmod"), QStringLiteral("755"), path}))
        return Fail(QStringLiteral("cannot make executable ") + path);
    Keep();
    return true;
}
