/*
 * Installs a module folder into a program folder so that a crash at any point can be finished or
 * undone at the next start. Stage lists and verifies the source files and records them in a
 * journal in the target folder. It then copies each file beside its target as a hidden new copy
 * and gives each file it replaces a second name. Swap renames the new copies into place, and Keep
 * drops the kept files and the journal. A failure goes through Fail and Rollback, which undo
 * according to the journal's phase; Recover finishes or reverses a journal left by an interrupted
 * run.
 */
#include "ModuleInstall.h"

#include "Firmware.h"
#include "FolderAt.h"
#include "MessageBoxes.h"
#include "Util.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// When it is set, the hook is asked before each step. It can refuse the steps whose answer
// Allowed's callers check, while the steps whose answer is ignored only let it observe the run.
std::function<bool(const QString& step, const QString& target)> TModuleInstall::StepHook;

namespace {

// The journal of an install in progress, in the target folder; hidden, so
// that neither a module nor the copy into "update.old" takes it.
const QString JournalName = QStringLiteral(".update-install.json");
// A journal is written under this name first and then renamed over the real one, so a crash leaves
// either the whole old journal or the whole new one.
const QString JournalTemp = QStringLiteral(".update-install.json.new");

// The mode "sudo chmod 755" gives the program.
constexpr QFile::Permissions ProgramPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
    | QFile::ExeOther;

// Replaces to with from in one step (QFile::rename refuses an existing target).
bool RenameOver(const QString& from, const QString& to)
{
    // Swap and WriteJournal rely on this: after a crash the path names either the whole old file
    // or the whole new one, and there is no moment when it names neither.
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

bool IsVersionFile(const QString& path)
{
    return path.endsWith(QLatin1String(".ver"));
}

QString Beside(const QString& target, const char* suffix)
{
    const QFileInfo info(target);
    // Example: target "/opt/app/lib/a.so" with suffix ".update-new" gives
    // "/opt/app/lib/.a.so.update-new", a hidden name in the same folder, so renaming it to the
    // target stays within one folder.
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1String(suffix);
}

// A file of an install, reached from the target folder without following a
// link: the descriptor of its folder and, in that folder, the names of the
// file, of its new copy and of its old one. A journal is believed only as
// far as what it names is found there.
class TPlace
{
public:
    // The folder descriptor is opened from base down through every part but the last and is kept
    // open until destruction; if base itself cannot be opened, state stays Blocked and nothing is
    // reached.
    TPlace(const QString& base, const QString& relative)
    {
        QStringList parts = relative.split(QLatin1Char('/'));
        const QString last = parts.takeLast();
        name = QFile::encodeName(last);
        staged = QFile::encodeName(QLatin1Char('.') + last + QLatin1String(".update-new"));
        kept = QFile::encodeName(QLatin1Char('.') + last + QLatin1String(".update-old"));
        const int baseFd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (baseFd >= 0) {
            folder = OpenFolderBelow(baseFd, parts, state);
            ::close(baseFd);
        }
    }
    ~TPlace()
    {
        if (folder >= 0)
            ::close(folder);
    }
    TPlace(const TPlace&) = delete;
    TPlace& operator=(const TPlace&) = delete;

    bool Reached() const { return folder >= 0; }
    bool Has(const QByteArray& entry) const { return Reached() && EntryExistsAt(folder, entry); }

    // The digest of the plain file (not a link) at the entry; empty if none.
    QByteArray Digest(const QByteArray& entry) const
    {
        const int fd = Open(entry);
        if (fd < 0)
            return QByteArray();
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return QByteArray();
        }
        return Firmware::FileSha256(file);
    }
    bool IsPlain(const QByteArray& entry) const
    {
        struct stat st {};
        return Reached() && ::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode);
    }
    // Both entries are one plain file, or plain files of the same bytes.
    bool Same(const QByteArray& a, const QByteArray& b) const
    {
        struct stat sa {};
        struct stat sb {};
        if (::fstatat(folder, a.constData(), &sa, AT_SYMLINK_NOFOLLOW) != 0
            || ::fstatat(folder, b.constData(), &sb, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(sa.st_mode)
            || !S_ISREG(sb.st_mode))
            return false;
        // One inode under two names is the hard link StageFile makes. Otherwise the sizes and the
        // contents' digests are compared, and an unreadable file gives an empty digest and never
        // counts as the same.
        if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
            return true;
        const QByteArray digest = Digest(a);
        return sa.st_size == sb.st_size && !digest.isEmpty() && digest == Digest(b);
    }
    bool Remove(const QByteArray& entry) const
    {
        // A missing entry counts as removed, so a repeated undo does not fail on what an earlier
        // run already took away.
        return ::unlinkat(folder, entry.constData(), 0) == 0 || errno == ENOENT;
    }
    // This is used for the places of new folders, whose name is the folder itself; unlinkat with
    // AT_REMOVEDIR fails on a folder that is not empty, so nothing inside it is lost.
    bool RemoveFolder() const { return ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0; }
    bool Rename(const QByteArray& from, const QByteArray& to) const
    {
        return ::renameat(folder, from.constData(), folder, to.constData()) == 0;
    }
    bool SetMode(const QByteArray& entry, mode_t mode) const
    {
        const int fd = Open(entry);
        const bool set = fd >= 0 && ::fchmod(fd, mode) == 0;
        if (fd >= 0)
            ::close(fd);
        return set;
    }

    TEntryState state = TEntryState::Blocked;
    QByteArray name;
    QByteArray staged;
    QByteArray kept;

private:
    // The plain file at the entry, opened for reading; -1 for anything else.
    int Open(const QByteArray& entry) const
    {
        if (!Reached())
            return -1;
        // O_NOFOLLOW refuses a link at the entry, and O_NONBLOCK keeps the open of a FIFO from
        // hanging; anything that is not a regular file is then closed and refused.
        const int fd = ::openat(folder, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    int folder = -1;
};

// A path inside the target folder as the journal gives it.
bool InsideRelative(const QString& path)
{
    // Example: "lib//a.so" and "lib/../a.so" clean to "lib/a.so" and "a.so", which differ from the
    // text given, so both are refused, as are absolute paths and any path with a control
    // character.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path || path == QLatin1String(".")
        || path == QLatin1String("..") || path.startsWith(QLatin1String("../")))
        return false;
    return std::none_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

const char* TModuleInstall::PhaseName(TPhase phase)
{
    switch (phase) {
    case TPhase::Staging:
        return "staging";
    case TPhase::Ready:
        return "ready";
    case TPhase::Undoing:
        return "undo";
    case TPhase::None:
        break;
    }
    // None has no name, and ReadJournal tries only the three named phases, so an empty or unknown
    // state is refused.
    return "";
}

TModuleInstall::TModuleInstall(const QString& source, const QString& target, const QString& program,
                               const QString& name)
    : m_source(QDir::cleanPath(source))
    , m_target(QDir::cleanPath(target))
    , m_program(program)
    , m_name(name)
{
    // Example: with no name and no program, a source of "/media/usb/mod/" is cleaned of its
    // trailing slash and the name becomes "mod".
    if (m_name.isEmpty())
        m_name = program.isEmpty() ? QFileInfo(m_source).fileName() : program;
}

TModuleInstall::~TModuleInstall()
{
    // Unless Keep, Rollback or Recover has marked the install done, leaving scope undoes whatever
    // the journal's phase says was begun.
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
    // Each failure rolls back at once, so a caller only sees false once the changes are already
    // reversed or left in the journal for the next start.
    Rollback();
    return false;
}

QString TModuleInstall::Relative(const QString& path) const
{
    return QDir(m_target).relativeFilePath(path);
}

void TModuleInstall::AddFile(const QString& target, const QByteArray& digest, bool hasOld)
{
    TFile file;
    file.target = target;
    file.staged = Beside(target, ".update-new");
    file.kept = Beside(target, ".update-old");
    file.digest = digest;
    file.hasOld = hasOld;
    m_files << file;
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
        const QString from = source + QLatin1Char('/') + name;
        const QString to = target + QLatin1Char('/') + name;
        const QByteArray digest = Firmware::FileSha256(from);
        if (digest.isEmpty()) {
            m_error = QStringLiteral("cannot read ") + from;
            return false;
        }
        // The file must still be the one whose digest was checked.
        if (!name.endsWith(QLatin1String(".sha256"))) {
            // Every file other than a digest file needs its digest file to hold exactly the digest
            // just computed; because one byte more than the digest's size is read, a longer digest
            // file fails too.
            QFile digestFile(Firmware::DigestPath(from));
            if (!digestFile.open(QIODevice::ReadOnly) || digestFile.read(Firmware::DigestSize + 1) != digest) {
                m_error = QStringLiteral("changed since it was checked: ") + from;
                return false;
            }
        }
        // hasOld is decided here, before anything is touched, and it decides whether a kept copy
        // is made and what Undo restores.
        AddFile(to, digest, Present(to));
        m_files.last().source = from;
        m_files.last().size = QFileInfo(from).size();
    }
    return true;
}

bool TModuleInstall::MakeFolder(const QString& path)
{
    QStringList missing;
    // Walks up to the first ancestor that exists, then creates the missing folders from the
    // outermost in; a file standing at path makes the final check fail.
    for (QString folder = path; !Present(folder); folder = QFileInfo(folder).path())
        missing.prepend(folder);
    for (const QString& folder : missing)
        if (!QDir().mkdir(folder))
            return false;
    return QFileInfo(path).isDir();
}

bool TModuleInstall::SyncFolders() const
{
    // The target folder is flushed, along with the parent of each file and of each new folder, so
    // that the entries changed in them are flushed; the set flushes each folder only once. Folders
    // that are gone, such as new folders Undo removed, are skipped and not counted as failures.
    QSet<QString> folders {m_target};
    for (const TFile& file : m_files)
        folders.insert(QFileInfo(file.target).path());
    for (const QString& folder : m_newFolders)
        folders.insert(QFileInfo(folder).path());
    bool synced = true;
    for (const QString& folder : folders)
        if (QFileInfo(folder).isDir() && !Util::SyncPath(folder)) {
            qDebug().noquote() << "Module install: cannot flush" << folder;
            synced = false;
        }
    return synced;
}

QJsonObject TModuleInstall::Journal(TPhase phase) const
{
    QJsonArray files;
    // Paths are stored relative to the target and digests as hex; ReadJournal checks both back, so
    // each path must stay inside the target and each digest must decode to DigestSize bytes.
    for (const TFile& file : m_files)
        files.append(QJsonObject {{QStringLiteral("path"), Relative(file.target)},
                                  {QStringLiteral("digest"), QString::fromLatin1(file.digest.toHex())},
                                  {QStringLiteral("old"), file.hasOld}});
    QJsonArray folders;
    for (const QString& folder : m_newFolders)
        folders.append(Relative(folder));
    return QJsonObject {{QStringLiteral("state"), QLatin1String(PhaseName(phase))},
                        {QStringLiteral("name"), m_name},
                        {QStringLiteral("program"), m_program},
                        {QStringLiteral("files"), files},
                        {QStringLiteral("folders"), folders}};
}

bool TModuleInstall::ReadJournal(const QJsonObject& journal)
{
    const QString state = journal.value(QStringLiteral("state")).toString();
    m_phase = TPhase::None;
    for (TPhase phase : {TPhase::Staging, TPhase::Ready, TPhase::Undoing})
        if (state == QLatin1String(PhaseName(phase)))
            m_phase = phase;
    if (m_phase == TPhase::None)
        return false;
    m_name = journal.value(QStringLiteral("name")).toString();
    m_program = journal.value(QStringLiteral("program")).toString();
    // A program path that leaves the target folder spoils the whole journal, and so does any bad
    // file or folder entry below; a journal with no files is refused as well.
    if (!m_program.isEmpty() && !InsideRelative(m_program))
        return false;
    for (const QJsonValue& value : journal.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        const QString path = file.value(QStringLiteral("path")).toString();
        const QByteArray digest = QByteArray::fromHex(file.value(QStringLiteral("digest")).toString().toLatin1());
        if (!InsideRelative(path) || digest.size() != Firmware::DigestSize)
            return false;
        AddFile(m_target + QLatin1Char('/') + path, digest, file.value(QStringLiteral("old")).toBool());
    }
    for (const QJsonValue& value : journal.value(QStringLiteral("folders")).toArray()) {
        const QString path = value.toString();
        if (!InsideRelative(path))
            return false;
        m_newFolders << m_target + QLatin1Char('/') + path;
    }
    return !m_files.isEmpty();
}

bool TModuleInstall::WriteJournal(TPhase phase)
{
    const QByteArray data = QJsonDocument(Journal(phase)).toJson(QJsonDocument::Compact);
    const QString temp = m_target + QLatin1Char('/') + JournalTemp;
    QFile file(temp);
    // Unbuffered writing and fsync put the bytes on disk before the rename makes them the journal,
    // and the target folder is synced after the rename.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)
        && file.write(data) == data.size() && ::fsync(file.handle()) == 0;
    file.close();
    written = written && file.error() == QFileDevice::NoError
        && RenameOver(temp, m_target + QLatin1Char('/') + JournalName) && Util::SyncPath(m_target);
    // On failure the phase stays as it was, so Rollback still undoes from the last journal that
    // was actually written.
    if (!written) {
        qDebug().noquote() << "Module install: cannot write its journal" << file.errorString();
        QFile::remove(temp);
        return false;
    }
    m_phase = phase;
    return true;
}

bool TModuleInstall::RemoveJournal()
{
    const QString path = m_target + QLatin1Char('/') + JournalName;
    const bool removed = (!Present(path) || QFile::remove(path)) && Util::SyncPath(m_target);
    if (!removed)
        qDebug().noquote() << "Module install: cannot remove" << path;
    // The phase is cleared even when removal fails, so a later Rollback does nothing and the
    // journal left behind is for Recover to handle.
    m_phase = TPhase::None;
    return removed;
}

bool TModuleInstall::StageFile(TFile& file)
{
    const auto fail = [this](const QString& why) {
        m_error = why;
        return false;
    };
    if (!MakeFolder(QFileInfo(file.target).path()))
        return fail(QStringLiteral("cannot create the folder of ") + file.target);
    const QFileInfo target(file.target);
    // A link to a folder is let through, because the rename replaces the link itself, but a real
    // folder at the target would make that rename fail.
    if (target.isDir() && !target.isSymLink())
        return fail(QStringLiteral("a folder stands in place of ") + file.target);
    // QFile::copy will not overwrite, so a new copy left by an earlier interrupted run is removed
    // first.
    if (Present(file.staged) && !QFile::remove(file.staged))
        return fail(QStringLiteral("cannot remove ") + file.staged);
    if (!Allowed("copy", file.target) || !QFile::copy(file.source, file.staged))
        return fail(QStringLiteral("cannot copy ") + file.source + QStringLiteral(" to ") + file.staged);
    // The copy is checked against the size and digest taken when the source was listed, so a file
    // that changed or was badly copied in between stops the install.
    if (!Allowed("check", file.target) || QFileInfo(file.staged).size() != file.size
        || Firmware::FileSha256(file.staged) != file.digest)
        return fail(QStringLiteral("copy differs from ") + file.source);
    // The new file takes the old one's mode, or the module's; the program
    // is executable before it takes the old one's place.
    QFile::Permissions mode = file.hasOld ? target.permissions() : QFileInfo(file.source).permissions();
    // Example: with program "bin/app", the file whose path relative to the target is "bin/app"
    // gets mode 0755, whatever mode the old file had.
    if (!m_program.isEmpty() && Relative(file.target) == QDir::cleanPath(m_program))
        mode = ProgramPermissions;
    if (!QFile::setPermissions(file.staged, mode) || !Util::SyncPath(file.staged))
        return fail(QStringLiteral("cannot set the mode of ") + file.staged);
    // The kept name is made while the old file still stands at the target, so Undo can find the
    // old file whatever a later rename does.
    if (file.hasOld) {
        Allowed("keep", file.target);
        if (Present(file.kept) && !QFile::remove(file.kept))
            return fail(QStringLiteral("cannot remove ") + file.kept);
        // A second name for the old file, or a copy where links are not
        // to be had.
        if (::link(QFile::encodeName(file.target).constData(), QFile::encodeName(file.kept).constData()) != 0
            && !(QFile::copy(file.target, file.kept) && Util::SyncPath(file.kept)))
            return fail(QStringLiteral("cannot keep ") + file.target);
    }
    return true;
}

bool TModuleInstall::Stage()
{
    m_done = false;
    m_files.clear();
    m_newFolders.clear();
    m_phase = TPhase::None;
    if (!QFileInfo(m_source).isDir())
        return Fail(QStringLiteral("no module folder ") + m_source);
    if (!QFileInfo(m_target).isDir())
        return Fail(QStringLiteral("no program folder ") + m_target);
    if (!List(m_source, m_target))
        return Fail(m_error);
    if (m_files.isEmpty())
        return Fail(QStringLiteral("nothing to install from ") + m_source);
    // A version file names what stands beside it: it comes in last and goes
    // back first.
    std::stable_partition(m_files.begin(), m_files.end(),
                          [](const TFile& file) { return !IsVersionFile(file.target); });
    // With the order set above, the files a.so, app.ver and b.so become a.so, b.so, app.ver. Each
    // missing ancestor of a target is then recorded once, outermost first, so Undo, which walks
    // backwards, tries a child folder before its parent.
    for (const TFile& file : m_files) {
        QStringList missing;
        for (QString folder = QFileInfo(file.target).path(); !Present(folder); folder = QFileInfo(folder).path())
            missing.prepend(folder);
        for (const QString& folder : missing)
            if (!m_newFolders.contains(folder))
                m_newFolders << folder;
    }

    // The journal names every file before any of them is touched, so a crash while staging leaves
    // Recover enough to undo it.
    if (!WriteJournal(TPhase::Staging))
        return Fail(QStringLiteral("cannot write the journal in ") + m_target);
    for (TFile& file : m_files)
        if (!StageFile(file))
            return Fail(m_error);
    if (!SyncFolders())
        return Fail(QStringLiteral("cannot flush the new files"));
    Allowed("ready", m_target);
    // Ready is written only after every new copy is whole and flushed; from then on Recover may
    // finish the install instead of undoing it.
    if (!WriteJournal(TPhase::Ready))
        return Fail(QStringLiteral("cannot write the journal in ") + m_target);
    return true;
}

bool TModuleInstall::Swap()
{
    if (m_phase != TPhase::Ready)
        return Fail(QStringLiteral("nothing staged"));
    // A failure here leaves some files renamed and some not; Fail's rollback tells them apart by
    // comparing each target with its kept copy and with its digest.
    for (const TFile& file : m_files)
        if (!Allowed("rename", file.target) || !RenameOver(file.staged, file.target))
            return Fail(QStringLiteral("cannot rename ") + file.staged + QStringLiteral(" to ") + file.target);
    if (!SyncFolders())
        return Fail(QStringLiteral("cannot flush the new files"));
    return true;
}

bool TModuleInstall::DropOld()
{
    bool dropped = true;
    for (const TFile& file : m_files) {
        if (!file.hasOld)
            continue;
        Allowed("drop", file.target);
        const TPlace place(m_target, Relative(file.target));
        // The kept file is reached from the target folder without following a link, so a link on
        // the way cannot lead the removal outside the target.
        if (place.Has(place.kept) && !place.Remove(place.kept)) {
            qDebug().noquote() << "Module install: cannot remove" << file.kept;
            dropped = false;
        }
    }
    return SyncFolders() && dropped;
}

void TModuleInstall::Keep()
{
    // The old copies go before the journal does; a crash between the two leaves a Ready journal
    // whose files are all in place, and Recover finishes it.
    DropOld();
    Allowed("done", m_target);
    RemoveJournal();
    m_done = true;
}

bool TModuleInstall::Undo()
{
    // In Ready or Undoing some new copies may already stand at their targets, so each target has
    // to be told apart from the old file before anything is put back.
    const bool renamed = m_phase == TPhase::Ready || m_phase == TPhase::Undoing;
    bool undone = true;
    const auto leave = [&undone](const TFile& file, const char* why) {
        qDebug().noquote() << "Module install: left" << file.target << why;
        undone = false;
    };
    for (qsizetype i = m_files.size() - 1; i >= 0; --i) {
        const TFile& file = m_files.at(i);
        Allowed("restore", file.target);
        const TPlace place(m_target, Relative(file.target));
        if (place.state == TEntryState::Missing) {
            // The folder is gone, and the file with it.
            if (file.hasOld)
                leave(file, "(the old file is gone)");
            continue;
        }
        if (!place.Reached()) {
            leave(file, "(not reached without a link)");
            continue;
        }
        const bool hasTarget = place.Has(place.name);
        if (place.Has(place.kept) && !place.IsPlain(place.kept)) {
            leave(file, "(the old file is not a plain file)");
        } else if (place.Has(place.kept)) {
            // Example: before its rename, the target and the kept name are one inode, so only the
            // second name is dropped; if the target is gone, the kept file is renamed back into
            // its place.
            if (!renamed || (hasTarget && place.Same(place.kept, place.name))) {
                // Nothing renamed yet, or this file not yet: the old file
                // stands in its place.
                if (hasTarget ? !place.Remove(place.kept) : !place.Rename(place.kept, place.name))
                    leave(file, "(cannot put back the old file)");
            } else if (!hasTarget || place.Digest(place.name) == file.digest) {
                // The target is the new file or is missing, so the kept file is renamed over it; a
                // target that matches neither is left where it is and reported.
                if (!place.Rename(place.kept, place.name))
                    leave(file, "(cannot put back the old file)");
            } else {
                leave(file, "(neither the old file nor the new one)");
            }
        } else if (file.hasOld) {
            // The old file was never given a second name, so a target that is present is still the
            // old one and stays; only its absence is reported.
            if (!hasTarget)
                leave(file, "(the old file is gone)");
        } else if (renamed && hasTarget) {
            // Only the new file itself is removed.
            if (place.Digest(place.name) != file.digest)
                leave(file, "(not the new file)");
            else if (!place.Remove(place.name))
                leave(file, "(cannot remove the new file)");
        }
        // The new copy is removed in every case, even when the file itself was left.
        if (place.Has(place.staged) && !place.Remove(place.staged))
            leave(file, "(cannot remove the new copy)");
    }
    // Folders the install created are removed innermost first; one that is not empty stays, and
    // this is not counted as a failure.
    for (qsizetype i = m_newFolders.size() - 1; i >= 0; --i) {
        const TPlace place(m_target, Relative(m_newFolders.at(i)));
        if (place.Has(place.name))
            place.RemoveFolder();
    }
    return SyncFolders() && undone;
}

void TModuleInstall::Rollback()
{
    // The install is marked done first so that the destructor does not roll back a second time,
    // whatever happens below.
    m_done = true;
    if (m_phase == TPhase::None)
        return;
    // From here on a restart goes on putting the old files back.
    if (m_phase == TPhase::Ready)
        WriteJournal(TPhase::Undoing);
    // The Undoing journal written from Ready keeps Recover from finishing a half-undone install
    // whose new copies are still whole; a failed undo keeps the journal so the next start goes on
    // from where this one stopped.
    if (Undo())
        RemoveJournal();
    else
        qDebug().noquote() << "Module install: not undone; left to the next start";
}

bool TModuleInstall::Install()
{
    if (m_program.isEmpty())
        return Fail(QStringLiteral("no program file given"));
    // Stage and Swap roll back on their own failure, so nothing is left to undo here.
    if (!Stage() || !Swap())
        return false;
    const QString path = m_target + QLatin1Char('/') + m_program;
    // Staging already gave the program mode 0755; it is set again through sudo after the swap, and
    // a refusal rolls the whole install back.
    if (!Allowed("chmod", path)
        || !Util::BashCommand(QStringLiteral("sudo"), {QStringLiteral("chmod"), QStringLiteral("755"), path}))
        return Fail(QStringLiteral("cannot make executable ") + path);
    Keep();
    return true;
}

TModuleInstall::TRecoveryResult TModuleInstall::Recover(const QString& target)
{
    TRecoveryResult result;
    // A throwaway install with no source, marked done so that leaving the function never rolls
    // anything back by itself.
    TModuleInstall install(QString(), target);
    install.m_done = true;
    const QString temp = install.m_target + QLatin1Char('/') + JournalTemp;
    // A temporary journal can only be a write that never reached its rename, and the real journal
    // is still intact, so the temporary one is dropped.
    if (Present(temp))
        QFile::remove(temp);
    QFile file(install.m_target + QLatin1Char('/') + JournalName);
    if (!Present(file.fileName()))
        return result;

    QJsonParseError parsed {};
    const QJsonDocument journal =
        QJsonDocument::fromJson(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), &parsed);
    file.close();
    // Any bad state, path or digest makes ReadJournal refuse the whole journal rather than act on
    // part of it.
    if (parsed.error != QJsonParseError::NoError || !journal.isObject() || !install.ReadJournal(journal.object())) {
        // Nothing can be done with it; told once.
        qDebug().noquote() << "Module install: unreadable journal" << file.fileName();
        install.RemoveJournal();
        result.what = TRecovery::Failed;
        return result;
    }
    result.name = install.m_name;

    if (install.m_phase == TPhase::Ready) {
        // Every new file, renamed in or still beside its target, must be
        // whole for the install to be finished.
        const bool whole =
            std::all_of(install.m_files.cbegin(), install.m_files.cend(), [&install](const TFile& f) {
                const TPlace place(install.m_target, install.Relative(f.target));
                // A file still beside its target must have a whole new copy, and a file already
                // renamed must have the new digest at its target.
                return place.Digest(place.Has(place.staged) ? place.staged : place.name) == f.digest;
            });
        if (whole) {
            bool finished = true;
            for (const TFile& f : install.m_files) {
                const TPlace place(install.m_target, install.Relative(f.target));
                // The install is finished forward: the remaining new copies are renamed in and the
                // program is made executable directly, without sudo.
                if (place.Has(place.staged) && !place.Rename(place.staged, place.name))
                    finished = false;
            }
            if (!install.m_program.isEmpty()) {
                const TPlace program(install.m_target, install.m_program);
                finished = program.SetMode(program.name, 0755) && finished;
            }
            // The old copies and the journal are removed only when every earlier step succeeded;
            // otherwise the journal stays for another start.
            finished = finished && install.SyncFolders() && install.DropOld() && install.RemoveJournal();
            result.what = finished ? TRecovery::Finished : TRecovery::Failed;
            qDebug().noquote() << "Module install of" << result.name << (finished ? "finished" : "not finished");
            return result;
        }
        // Some new copy is damaged or missing, so the install is undone instead; Undoing is
        // recorded first, so a crash in the middle is undone again rather than checked for
        // finishing.
        install.WriteJournal(TPhase::Undoing);
    }
    // Journals found in Staging or Undoing skip the branch above and go straight to undoing.
    const bool undone = install.Undo() && install.RemoveJournal();
    result.what = undone ? TRecovery::Undone : TRecovery::Failed;
    qDebug().noquote() << "Module install of" << result.name << (undone ? "undone" : "not undone");
    return result;
}

QString TModuleInstall::RecoveryText(const TRecoveryResult& result)
{
    // Example: the name "mod" becomes " mod" and sits between the fixed words; an empty name
    // leaves no stray space.
    const QString name = result.name.isEmpty() ? QString() : QLatin1Char(' ') + result.name;
    switch (result.what) {
    case TRecovery::Finished:
        return QStringLiteral("Прерванное обновление модуля") + name + QStringLiteral(" завершено!");
    case TRecovery::Undone:
        return QStringLiteral("Прерванное обновление модуля") + name
            + QStringLiteral(" отменено!\nВосстановлена прежняя версия");
    case TRecovery::Failed:
        return QStringLiteral("Не могу восстановить модуль") + name
            + QStringLiteral(" после прерванного обновления!");
    case TRecovery::Nothing:
        break;
    }
    return QString();
}

void TModuleInstall::RecoverAtStart(const QString& target, QObject* context)
{
    const TRecoveryResult result = Recover(target);
    const QString text = RecoveryText(result);
    if (text.isEmpty())
        return;
    // The message is deferred to the event loop with context as the receiver, so it appears once
    // the loop runs and not at all if context is destroyed first; Failed gets a critical box and
    // the other results an information box.
    QTimer::singleShot(0, context, [failed = result.what == TRecovery::Failed, text] {
        if (failed)
            ShowCriticalBox(QStringLiteral("Внимание!"), text, QStringLiteral("OK"));
        else
            ShowMessageBox(QMessageBox::Information, QStringLiteral("Информация"), text, QStringLiteral("OK"));
    });
}
