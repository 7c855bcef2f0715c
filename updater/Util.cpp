/*
 * Runs external programs without a shell, reads module version files, copies folder trees and
 * swaps a fresh copy into a folder's place in one rename. ReplaceWithCopy works in order: clear
 * hidden leftovers, copy into a hidden sibling, flush it, exchange names with the destination,
 * flush the parent, then delete the sibling, which by then holds the earlier tree. TUnpackFolder
 * keeps an flock on its temporary folder while it lives, and RemoveLeftovers deletes only matching
 * folders whose lock it can take at once.
 */
#include "Util.h"

#include "MessageBoxes.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::function<void(const QString& step, const QString& path)> Util::StepHook;

namespace {

void Step(const char* step, const QString& path)
{
    if (Util::StepHook)
        Util::StepHook(QLatin1String(step), path);
}

// The hidden folders beside destination: the copy being made, and the
// earlier copy being removed where the two cannot swap names in one step.
QString Hidden(const QString& destination, const char* suffix)
{
    // For destination "/data/update" and ".copy" this gives "/data/.update.copy", in the same
    // parent, so renames stay within one folder.
    const QFileInfo info(destination);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1String(suffix);
}

// 0 when nothing is there; the entry's type otherwise (a link is a link).
mode_t TypeOf(const QString& path)
{
    struct stat st {};
    // lstat does not follow a link, so a link to a folder reports as a link, not a folder.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Removes a folder with all it holds; links in it are removed, not followed.
bool RemoveFolder(const QString& path)
{
    const mode_t type = TypeOf(path);
    return type == 0 || (type == S_IFDIR ? QDir(path).removeRecursively() : QFile::remove(path));
}

bool SyncTree(const QString& root)
{
    bool synced = Util::SyncPath(root);
    // Hidden and system entries are included; links are skipped because open would reach their
    // targets.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // SyncPath runs before the &&, so one failure does not stop the rest from being flushed.
        if (!it.fileInfo().isSymLink())
            synced = Util::SyncPath(path) && synced;
    }
    return synced;
}

// Gives the folder copy the name destination, the earlier folder there
// taking the copy's name in the same step.
bool SwapIn(const QString& copy, const QString& destination)
{
    const QByteArray from = QFile::encodeName(copy);
    const QByteArray to = QFile::encodeName(destination);
    if (TypeOf(destination) == 0)
        return ::rename(from.constData(), to.constData()) == 0;
    // RENAME_EXCHANGE swaps both names in one step; the earlier tree then takes the copy's name.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return true;
    // Only a missing exchange falls back; any other error fails with both folders where they were.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the exchange: the earlier copy steps aside first.
    const QByteArray aside = QFile::encodeName(Hidden(destination, ".drop"));
    if (::rename(to.constData(), aside.constData()) != 0)
        return false;
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    ::rename(aside.constData(), to.constData());
    return false;
}

} // namespace

bool Util::BashCommand(const QString& commandLine)
{
    // A blank line, or one of blanks only, yields no parts and fails before anything runs.
    const QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty()) {
        qDebug() << "Empty command";
        return false;
    }
    return BashCommand(parts.first(), parts.mid(1));
}

bool Util::BashCommand(const QString& program, const QStringList& arguments)
{
    qDebug().noquote() << "-------- BASH --------\n";
    qDebug().noquote() << program << arguments;
    if (program.isEmpty())
        return false;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadWrite);
    const bool started = process.waitForStarted(CommandTimeoutMs);
    bool finished = false;
    if (started) {
        // With stdin closed at once, a program reading input sees its end instead of waiting until
        // the timeout.
        process.closeWriteChannel();
        finished = process.waitForFinished(CommandTimeoutMs);
    }
    const QString errorText = QString::fromUtf8(process.readAllStandardError());
    qDebug().noquote() << QString::fromLocal8Bit(process.readAllStandardOutput());
    qDebug().noquote() << errorText;
    if (!started)
        qDebug().noquote() << "Command not started:" << process.errorString();
    else if (!finished)
        qDebug() << "Command did not finish in time";
    const bool exitedWell = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (finished && !exitedWell)
        qDebug() << "Command failed with exit code" << process.exitCode();
    process.close();
    qDebug().noquote() << "-------- BASH --------\n";
    // Any output on standard error fails the command even when it exited with 0.
    return exitedWell && errorText.isEmpty();
}

QString Util::GetVersion(const QString& folder, const QString& name)
{
    qDebug() << "Try get ver" << folder << name;
    // cleanPath collapses doubled slashes: folder "/opt/mod/" and name "pump" give
    // "/opt/mod/pump.ver".
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name + QStringLiteral(".ver"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        return text;
    }
    qDebug().noquote() << path << file.errorString();
    ShowCriticalBox(QStringLiteral("Внимание!"), QStringLiteral("Не могу прочитать файл ") + path,
                    QStringLiteral("OK"));
    return QStringLiteral("???");
}

bool Util::CopyPath(const QString& source, const QString& destination)
{
    const QDir sourceDir(source);
    if (!sourceDir.exists())
        return false;
    const QString ownName = sourceDir.dirName();
    // Checked at every depth: a skipped subfolder was already created empty by the caller's loop,
    // while a top-level source with one of these names creates nothing and still succeeds.
    if (ownName == QLatin1String("base") || ownName == QLatin1String("firmware")
        || ownName == QLatin1String("update.old"))
        return true;
    if (!QDir().mkpath(destination)) {
        qDebug().noquote() << "Cannot create" << destination;
        return false;
    }

    const QStringList folders = sourceDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : folders) {
        const QString target = destination + QLatin1Char('/') + name;
        if (!QDir(target).exists() && !QDir().mkpath(target))
            return false;
        qDebug() << "mkpath" << target << "ok";
        if (!CopyPath(source + QLatin1Char('/') + name, target))
            return false;
    }

    // Without QDir::Hidden, files whose names start with a dot are not listed, so they are not
    // copied.
    const QStringList files = sourceDir.entryList(QDir::Files);
    for (const QString& name : files) {
        const QString from = source + QLatin1Char('/') + name;
        const QString target = destination + QLatin1Char('/') + name;
        Step("copy", target);
        // QFile::copy does not overwrite, so an existing target is removed first.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return false;
        if (!QFile::copy(from, target))
            return false;
        qDebug() << "copy" << from << "to" << target << "ok";
    }
    return true;
}

bool Util::ReplaceWithCopy(const QString& source, const QString& destination)
{
    const mode_t type = TypeOf(destination);
    if (type != 0 && type != S_IFDIR) {
        qDebug().noquote() << "Not a folder:" << destination;
        return false;
    }
    // Clears a stale hidden copy so CopyPath does not merge into an earlier interrupted one.
    RemoveCopyLeftovers(destination);
    const QString copy = Hidden(destination, ".copy");
    bool made = CopyPath(source, copy);
    if (made) {
        Step("flush", copy);
        made = SyncTree(copy);
    }
    if (made) {
        Step("swap", destination);
        // Flushing the parent folder makes the rename itself reach the disk.
        made = SwapIn(copy, destination) && SyncPath(QFileInfo(destination).path());
    }
    if (!made) {
        qDebug().noquote() << "Cannot copy" << source << "to" << copy;
        RemoveFolder(copy);
        return false;
    }
    Step("drop", copy);
    // After the exchange this deletes the earlier tree; a failure here is only logged and the copy
    // still succeeds.
    RemoveCopyLeftovers(destination);
    return true;
}

void Util::RemoveCopyLeftovers(const QString& destination)
{
    for (const char* suffix : {".copy", ".drop"}) {
        const QString path = Hidden(destination, suffix);
        if (TypeOf(path) != 0 && !RemoveFolder(path))
            qDebug().noquote() << "Cannot remove" << path;
    }
}

bool Util::SyncPath(const QString& path)
{
    // A read-only open is enough for fsync and works on folders; a path that cannot be opened
    // counts as not flushed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

int ShowCriticalBox(const QString& title, const QString& text, const QString& buttonText)
{
    return ShowMessageBox(QMessageBox::Critical, title, text, buttonText);
}

namespace {

const QLatin1String UnpackPrefix("firmware-");

// The folder itself, opened without following a link.
int OpenOwnFolder(const QString& path)
{
    // O_NOFOLLOW makes a link at that name fail to open rather than lock its target.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

TUnpackFolder::TUnpackFolder()
    : m_dir(QDir::tempPath() + QLatin1Char('/') + UnpackPrefix + QStringLiteral("XXXXXX"))
{
    // QTemporaryDir fills in the six X and creates the folder; on failure m_lock stays -1, so
    // isValid is false.
    if (!m_dir.isValid())
        return;
    m_lock = OpenOwnFolder(m_dir.path());
    // A start that took it for a leftover in the meantime removed it.
    if (m_lock >= 0 && (::flock(m_lock, LOCK_EX) != 0 || !QFileInfo(m_dir.path()).isDir())) {
        ::close(m_lock);
        m_lock = -1;
    }
}

TUnpackFolder::~TUnpackFolder()
{
    // Removed while still locked, so a concurrent RemoveLeftovers never takes it half-deleted.
    m_dir.remove();
    if (m_lock >= 0)
        ::close(m_lock);
}

void TUnpackFolder::RemoveLeftovers()
{
    // Only the prefix plus six letters or digits matches; other names are ignored.
    static const QRegularExpression name(QStringLiteral("^firmware-[A-Za-z0-9]{6}$"));
    const QDir temp(QDir::tempPath());
    for (const QString& entry : temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (!name.match(entry).hasMatch())
            continue;
        const QString path = temp.filePath(entry);
        const int fd = OpenOwnFolder(path);
        if (fd < 0)
            continue;
        struct stat st {};
        // Only this user's folders are touched; the non-blocking lock fails at once on a folder a
        // running updater holds, while a dead process's lock went with its descriptors.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            qDebug().noquote() << "Removing what a stopped run unpacked:" << path;
            if (!QDir(path).removeRecursively())
                qDebug().noquote() << "Cannot remove" << path;
        }
        ::close(fd);
    }
}
