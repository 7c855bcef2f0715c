/*
 * Keeps a tree of levels that mirrors folders on disk. Each level has a display name, a path, a
 * depth and a writable flag inherited from its parent. Its children are loaded once by
 * EnsureLoaded and sorted by ChildOrder. Folder changes go through hidden names: a folder to
 * remove is first renamed to a .removing- name, and a new level's folder is built under an
 * .adding- name and moved into place only after its record is written. ClearLeftovers deletes such
 * names left by a stop. LevelStep can refuse any disk step. TDatabaseInUse counts active uses and
 * holds back one piece of work until the count returns to zero.
 */
#include "DBLevel.h"

#include "AtomicFile.h"
#include "FolderAt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

// Joins names in DisplayPath; SanitizeFileName replaces its » with '_' in folder names.
const QString TDBLevel::PathSeparator = QStringLiteral(" \u00BB ");

TLevelStepHook LevelStepHook;

// Without a hook every step goes ahead; with one, the hook sees the step name and path and can
// refuse it.
bool LevelStep(const QString& step, const QString& path)
{
    return !LevelStepHook || LevelStepHook(step, path);
}

namespace {

// Also true for a symbolic link whose target is missing, which QFileInfo::exists alone reports as
// absent.
bool ExistsOnDisk(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool SameIgnoringCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// A folder on its way out is first renamed to this prefix and a random
// suffix beside it: hidden, so no listing shows it, and cleared at the
// next listing when a stop left it.
const QString RemovingPrefix = QStringLiteral(".removing-");
// Temporaries of the archive restore.
const QString RestorePrefix = QStringLiteral(".restore-");
// A new level's folder while its record is written into it.
const QString AddingPrefix = QStringLiteral(".adding-");

// Gives a free hidden name with prefix in folder to what take makes there
// (0 on success, failing with EEXIST or ENOTEMPTY when the name is taken);
// the new path, or empty.
QString TakeHiddenName(const QString& folder, const QString& prefix, const std::function<int(const QByteArray&)>& take)
{
    // Tries up to 100 random base-36 names; after that, or on any error other than a taken name,
    // it returns empty.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString hidden =
            QDir(folder).absoluteFilePath(prefix + QString::number(QRandomGenerator::global()->generate64(), 36));
        // Checked first because rename replaces an existing file without error.
        if (ExistsOnDisk(hidden))
            continue;
        if (take(QFile::encodeName(hidden)) == 0)
            return hidden;
        // EEXIST or ENOTEMPTY means the name was taken between the check and the call, so another
        // name is tried.
        if (errno != EEXIST && errno != ENOTEMPTY)
            return QString();
    }
    return QString();
}

// Renames the entry at path to a free hidden name beside it in one step;
// the new path, or empty when it could not be renamed.
QString HideForRemoval(const QString& path)
{
    // The hidden name is in the same folder, so the rename stays on one file system and is a
    // single step.
    const QByteArray from = QFile::encodeName(path);
    return TakeHiddenName(QFileInfo(path).absolutePath(), RemovingPrefix,
                          [&from](const QByteArray& hidden) { return std::rename(from.constData(), hidden.constData()); });
}

bool RemoveEntry(const QString& path)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link; its target is never entered.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

// Depth counts from 0 at the root, and the root is never writable. A non-empty folder is joined to
// the parent's path, where an absolute folder stays as given. An empty folder gives an empty path,
// meaning not on disk.
TDBLevel::TDBLevel(TDBLevel* parent, const QString& folder, const QString& name)
    : m_Name(name)
    , m_Parent(parent)
    , m_Depth(parent ? parent->m_Depth + 1 : 0)
    , m_Writable(parent ? parent->m_Writable : false)
{
    if (parent && !folder.isEmpty())
        m_Path = JoinPath(parent->m_Path, folder);
    else if (parent)
        m_Path = folder;
}

TDBLevel::~TDBLevel()
{
    // Deletes the children, then zeroes the mark that IsValid checks.
    ClearChildren();
    m_Mark = 0;
}

bool TDBLevel::IsValid(const TDBLevel* level)
{
    return level && level->m_Mark == ValidMark;
}

// QDir::absoluteFilePath keeps an absolute name as it is and joins a relative one to folder.
QString TDBLevel::JoinPath(const QString& folder, const QString& name)
{
    return QDir(folder).absoluteFilePath(name);
}

QString TDBLevel::JoinPath(const TDBLevel* level, const QString& name)
{
    return JoinPath(level ? level->m_Path : QString(), name);
}

QString TDBLevel::SanitizeFileName(const QString& displayName)
{
    if (displayName.isEmpty())
        return QString();
    // Each run of forbidden characters becomes a single '_', and one trailing dot is cut. Example:
    // "A/B:C." becomes "A_B_C".
    static const QRegularExpression forbidden(QStringLiteral("[\\n\\r\\t|<>:\\\\/\"'?*\u00BB]+"));
    QString result = displayName;
    result.replace(forbidden, QStringLiteral("_"));
    if (result.endsWith(QLatin1Char('.')))
        result.chop(1);
    return result;
}

bool TDBLevel::IsUsableName(const QString& displayName)
{
    // A name of blanks only is refused, as is any name that sanitizes to empty or to a hidden
    // name.
    if (displayName.trimmed().isEmpty())
        return false;
    const QString file = SanitizeFileName(displayName);
    // A hidden name would vanish from the next listing of the folder.
    return !file.isEmpty() && !file.startsWith(QLatin1Char('.')) && !file.contains(QLatin1Char('/'))
        && !file.contains(QChar(0));
}

bool TDBLevel::ChildOrder(const TDBLevel* a, const TDBLevel* b)
{
    // Levels below the objects with a time go by time, oldest first; the
    // rest by name. Untimed ones come first, so that the order stays strict.
    const bool timedA = a->m_Depth > 3 && a->Time.isValid();
    const bool timedB = b->m_Depth > 3 && b->Time.isValid();
    // Depth 3 and above never count as timed. A timed level sorts after any untimed one; two
    // untimed levels compare by name.
    if (timedA != timedB)
        return timedB;
    if (timedA && a->Time != b->Time)
        return a->Time < b->Time;
    return a->m_Name < b->m_Name;
}

bool TDBLevel::IsLeftover(const QString& entryName)
{
    // Only the program's own hidden names: no name a level may take (see
    // IsUsableName) and no record starts with a dot.
    return entryName.startsWith(RemovingPrefix) || entryName.startsWith(RestorePrefix)
        || entryName.startsWith(AddingPrefix) || entryName.startsWith(QLatin1String(AtomicTemporaryPrefix));
}

// The listing includes hidden entries so the dot-prefixed names are found. An entry that cannot be
// removed is logged and left for the next call.
void TDBLevel::ClearLeftovers(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(
        {RemovingPrefix + QLatin1Char('*'), RestorePrefix + QLatin1Char('*'), AddingPrefix + QLatin1Char('*'),
         QLatin1String(AtomicTemporaryPrefix) + QLatin1Char('*')},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (IsLeftover(entry) && !RemoveEntry(dir.absoluteFilePath(entry)))
            qWarning().noquote() << "Couldn't clear" << dir.absoluteFilePath(entry);
    }
}

bool TDBLevel::DiscardFolder(const QString& path)
{
    // A missing path counts as already discarded. If hiding fails, the folder is removed in place.
    // Once hidden, a failed removal still returns true, because no listing shows the folder any
    // more.
    if (path.isEmpty() || !ExistsOnDisk(path))
        return true;
    const QString hidden = HideForRemoval(path);
    if (hidden.isEmpty())
        return RemoveEntry(path);
    if (!RemoveEntry(hidden))
        qWarning().noquote() << "Couldn't remove folder" << hidden;
    return true;
}

QString TDBLevel::Name() const
{
    return m_Name;
}

QString TDBLevel::EntryName() const
{
    return m_Path.isEmpty() ? QString() : QFileInfo(m_Path).fileName();
}

QWidget* TDBLevel::OwnerWidget() const
{
    return m_Parent ? m_Parent->OwnerWidget() : nullptr;
}

bool TDBLevel::IsName(const QString& name) const
{
    return SameIgnoringCase(m_Name, name);
}

bool TDBLevel::RenameFolder(const QString& newName)
{
    // Refused when not writable. A level with no path, or whose folder is not on disk, has nothing
    // to move and succeeds.
    if (!m_Writable)
        return false;
    if (m_Path.isEmpty())
        return true;
    if (!IsUsableName(newName) || !m_Parent || m_Parent->m_Path.isEmpty())
        return false;
    const QString newPath = JoinPath(m_Parent->m_Path, SanitizeFileName(newName));
    if (newPath == m_Path)
        return true;
    if (!ExistsOnDisk(m_Path))
        return true;
    // Never onto another entry; a change of letter case alone may meet
    // the folder itself on a file system that ignores case.
    if (ExistsOnDisk(newPath) && !SameIgnoringCase(newPath, m_Path)) {
        qWarning().noquote() << "Rename target exists:" << newPath;
        return false;
    }
    if (!LevelStep(QStringLiteral("rename-folder"), m_Path) || !QDir().rename(m_Path, newPath)) {
        qWarning().noquote() << "Couldn't rename" << m_Path << "to" << newPath;
        return false;
    }
    return true;
}

bool TDBLevel::Rename(const QString& newName)
{
    // The folder is renamed first, and name and path change only after it succeeds, so a failure
    // leaves the level as it was.
    if (newName == m_Name)
        return true;
    if (newName.isEmpty() || !IsUsableName(newName))
        return false;
    if (!RenameFolder(newName))
        return false;
    m_Name = newName;
    if (m_Parent && !m_Parent->m_Path.isEmpty())
        m_Path = JoinPath(m_Parent->m_Path, SanitizeFileName(newName));
    // Unloaded children take their paths when they are listed; loaded ones are moved under the new
    // folder here.
    if (m_Loaded) {
        for (TDBLevel* child : std::as_const(m_Children))
            child->UpdatePath();
    }
    return true;
}

void TDBLevel::UpdatePath()
{
    // Keeps the level's own entry name and swaps only the parent folder, then recurses into loaded
    // children.
    if (m_Parent && !m_Path.isEmpty() && !m_Parent->m_Path.isEmpty())
        m_Path = JoinPath(m_Parent->m_Path, EntryName());
    if (m_Loaded) {
        for (TDBLevel* child : std::as_const(m_Children))
            child->UpdatePath();
    }
}

void TDBLevel::RestoreFolder(const QString& entryName, const QString& name)
{
    // Moves the folder back to entryName under the parent. If the current folder is gone, the old
    // path is simply taken. If the old name is occupied or the rename fails, the folder stays
    // where it is with a warning. The name is restored in every case.
    if (m_Parent && !m_Path.isEmpty() && !m_Parent->m_Path.isEmpty() && !entryName.isEmpty()) {
        const QString back = JoinPath(m_Parent->m_Path, entryName);
        if (back != m_Path) {
            if (!ExistsOnDisk(m_Path))
                m_Path = back;
            else if (!ExistsOnDisk(back) && QDir().rename(m_Path, back))
                m_Path = back;
            else
                qWarning().noquote() << "Couldn't move" << m_Path << "back to" << back;
        }
    }
    m_Name = name;
    if (m_Loaded) {
        for (TDBLevel* child : std::as_const(m_Children))
            child->UpdatePath();
    }
}

bool TDBLevel::SaveRecordInFolder(const QString& recordName, const std::function<bool(const QString& file)>& save)
{
    if (!m_Writable || m_Path.isEmpty())
        return false;
    const auto saveStep = [&save](const QString& file) {
        return LevelStep(QStringLiteral("save-record"), file) && save(file);
    };
    // An existing folder takes the record directly.
    if (QFileInfo(m_Path).isDir())
        return saveStep(JoinPath(m_Path, recordName));
    // A new level: its folder comes with its record or not at all.
    const QString parent = QFileInfo(m_Path).absolutePath();
    if (!QDir().mkpath(parent) || !LevelStep(QStringLiteral("create-folder"), m_Path))
        return false;
    // The mkdir mode is reduced by the process umask, and a taken name is retried.
    const QString hidden = TakeHiddenName(parent, AddingPrefix, [](const QByteArray& name) {
        return ::mkdir(name.constData(), 0777);
    });
    if (hidden.isEmpty())
        return false;
    // The record is written inside the hidden folder, which is then renamed to the level's path.
    // If any step fails, the hidden folder is removed, so the level's folder never appears without
    // its record.
    if (saveStep(JoinPath(hidden, recordName)) && LevelStep(QStringLiteral("add-folder"), m_Path)
        && RenameWithoutReplacingAt(AT_FDCWD, QFile::encodeName(hidden), AT_FDCWD, QFile::encodeName(m_Path)))
        return true;
    if (!RemoveEntry(hidden))
        qWarning().noquote() << "Couldn't remove folder" << hidden;
    return false;
}

void TDBLevel::RefreshWritable()
{
    const QFileInfo info(m_Path);
    // Writable only for an existing folder the process may write into.
    m_Writable = info.isDir() && info.isWritable();
}

bool TDBLevel::SaveToDisk()
{
    if (!m_Writable || m_Path.isEmpty())
        return false;
    if (QFileInfo(m_Path).isDir())
        return true;
    // mkpath also creates missing parent folders; the flag is then read again from disk.
    if (!LevelStep(QStringLiteral("create-folder"), m_Path) || !QDir().mkpath(m_Path))
        return false;
    RefreshWritable();
    return true;
}

QString TDBLevel::ActionText(int flag) const
{
    // Empty text for an action the level does not offer.
    if ((flag & m_Flags) == 0)
        return QString();
    switch (flag) {
    case actAddSubdivision: return QStringLiteral("Добавить подразделение/подстанцию");
    case actAdd: return QStringLiteral("Добавить");
    case actEdit: return QStringLiteral("Исправить");
    case actDelete: return QStringLiteral("Удалить");
    case actView: return QStringLiteral("Просмотр");
    case actChoose: return QStringLiteral("Выбрать");
    case actArchive: return QStringLiteral("Сохранить в архив");
    case actRestore: return QStringLiteral("Восстановить из архива");
    default: return QString();
    }
}

int TDBLevel::DefaultAction() const
{
    // Priority order: choose, view, edit, add, then add-subdivision; 0 when none is offered.
    for (int flag : {actChoose, actView, actEdit, actAdd}) {
        if (m_Flags & flag)
            return flag;
    }
    return (m_Flags & actAddSubdivision) ? int(actAddSubdivision) : 0;
}

// The base level lists no children.
void TDBLevel::LoadChildren()
{
    m_Loaded = true;
}

bool TDBLevel::RemoveFromDisk()
{
    if (!m_Writable)
        return false;
    if (m_Path.isEmpty())
        return true; // never written
    // Only an entry directly inside the parent's folder is ever removed.
    const QString file = EntryName();
    // Refuses a path that is not directly inside the parent's folder, so a stray path never
    // removes anything outside the tree.
    if (!m_Parent || m_Parent->m_Path.isEmpty() || file.isEmpty() || file == QLatin1String(".")
        || file == QLatin1String("..")
        || QDir::cleanPath(QFileInfo(m_Path).absolutePath()) != QDir::cleanPath(m_Parent->m_Path)) {
        qWarning().noquote() << "Refusing to remove" << m_Path;
        return false;
    }
    const QFileInfo info(m_Path);
    // A link is removed as a link, never followed.
    if (info.isSymLink())
        return QFile::remove(m_Path);
    if (info.isDir()) {
        // One rename takes the whole folder out of the tree; only then are
        // its contents removed, so a stop half-way leaves no part of the
        // level listed.
        const QString hidden = LevelStep(QStringLiteral("remove-hide"), m_Path) ? HideForRemoval(m_Path) : QString();
        if (hidden.isEmpty()) {
            qWarning().noquote() << "Couldn't remove folder" << m_Path;
            return false;
        }
        if (!LevelStep(QStringLiteral("remove-delete"), hidden) || !RemoveEntry(hidden))
            qWarning().noquote() << "Couldn't remove folder" << hidden << "(cleared at the next listing)";
        return true;
    }
    // A file already gone counts as removed.
    if (info.exists() && !QFile::remove(m_Path)) {
        qWarning().noquote() << "Couldn't remove file" << m_Path;
        return false;
    }
    return true;
}

int TDBLevel::Compare(const TDBLevel* other) const
{
    if (!other)
        return 1;
    // Orders by depth, then kind, then name ignoring case; a null other sorts below every level.
    if (unsigned(m_Depth) != unsigned(other->m_Depth))
        return unsigned(m_Depth) > unsigned(other->m_Depth) ? 1 : -1;
    if (m_Kind != other->m_Kind)
        return m_Kind > other->m_Kind ? 1 : -1;
    return QString::compare(m_Name, other->m_Name, Qt::CaseInsensitive);
}

bool TDBLevel::IsNameFree(const TDBLevel* self, const QString& name)
{
    // A level keeping its name moves no folder: only the names count.
    const bool unchanged = self && self->m_Name == name && !name.isEmpty();
    if (!unchanged && !IsUsableName(name))
        return false;
    const QString file = SanitizeFileName(name);
    EnsureLoaded();
    for (const TDBLevel* child : std::as_const(m_Children)) {
        if (child == self && self)
            continue;
        if (child->IsName(name))
            return false;
        // Unique by the folder a new name would take, too.
        if (!unchanged
            && (SameIgnoringCase(SanitizeFileName(child->m_Name), file) || SameIgnoringCase(child->EntryName(), file)))
            return false;
    }
    // An entry on disk at the target path blocks the name unless it is the level's own folder.
    if (!unchanged && !m_Path.isEmpty()) {
        const QString target = JoinPath(m_Path, file);
        const bool own = self && !self->m_Path.isEmpty() && SameIgnoringCase(self->m_Path, target);
        if (!own && ExistsOnDisk(target))
            return false; // an entry not listed as a level
    }
    return true;
}

TDBLevel* TDBLevel::FindChild(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    EnsureLoaded();
    // The exact name first: siblings may differ only in case.
    for (TDBLevel* child : std::as_const(m_Children)) {
        // The exact name wins over a sibling that differs only in case.
        if (child->Name() == name)
            return child;
    }
    for (TDBLevel* child : std::as_const(m_Children)) {
        if (child->IsName(name))
            return child;
    }
    return nullptr;
}

TDBLevel* TDBLevel::FindChildByPath(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    EnsureLoaded();
    for (TDBLevel* child : std::as_const(m_Children)) {
        // Compares whole path strings exactly, so the caller must build the path with JoinPath.
        if (child->m_Path == path)
            return child;
    }
    return nullptr;
}

QString TDBLevel::DisplayPath() const
{
    // The root's name comes first, followed by each ancestor's name joined by PathSeparator.
    if (!m_Parent)
        return m_Name;
    return m_Parent->DisplayPath() + PathSeparator + m_Name;
}

namespace {

// The level below `level` named by `rest` (names joined by the separator).
// Names may hold the separator themselves, so every child whose name starts
// the rest is tried, not only the text up to the first separator. Children
// named exactly go before those that differ in case only.
TDBLevel* FindBelow(TDBLevel* level, const QString& rest)
{
    level->EnsureLoaded();
    const QList<TDBLevel*> children = level->Children();
    for (const bool exact : {true, false}) {
        for (TDBLevel* child : children) {
            const qsizetype length = child->Name().size();
            if (rest.size() < length)
                continue;
            const QString head = rest.left(length);
            // The second pass skips exact matches already tried and names that do not match
            // ignoring case.
            if (exact ? child->Name() != head : (child->Name() == head || !child->IsName(head)))
                continue;
            if (rest.size() == length)
                return child;
            // Backtracks across children: for "X » Y » Z", a child named "X » Y" is tried with
            // rest "Z", and a child "X" with rest "Y » Z".
            if (QStringView(rest).mid(length).startsWith(TDBLevel::PathSeparator)) {
                if (TDBLevel* found = FindBelow(child, rest.mid(length + TDBLevel::PathSeparator.size())))
                    return found;
            }
        }
    }
    return nullptr;
}

} // namespace

TDBLevel* TDBLevel::FindByDisplayPath(const QString& displayPath)
{
    if (displayPath.isEmpty())
        return nullptr;
    const qsizetype length = m_Name.size();
    // The first name must be this level's own, ignoring case.
    if (displayPath.size() < length || !IsName(displayPath.left(length)))
        return nullptr;
    if (displayPath.size() == length)
        return this;
    if (!QStringView(displayPath).mid(length).startsWith(PathSeparator))
        return nullptr;
    return FindBelow(this, displayPath.mid(length + PathSeparator.size()));
}

bool TDBLevel::OnAddSubdivision()
{
    return false;
}

TDBLevel* TDBLevel::OnAdd()
{
    return nullptr;
}

bool TDBLevel::OnEdit()
{
    return false;
}

bool TDBLevel::OnView()
{
    return false;
}

void TDBLevel::LevelRemoved(TDBLevel*) {}

void TDBLevel::ForgetBranch(TDBLevel* level)
{
    // Depth-first through loaded children only: the root hears of each level, and its mark is
    // zeroed so IsValid rejects pointers still held to it.
    if (level->m_Loaded) {
        for (TDBLevel* child : std::as_const(level->m_Children))
            ForgetBranch(child);
    }
    Root()->LevelRemoved(level);
    level->m_Mark = 0;
}

bool TDBLevel::RemoveChild(TDBLevel* child)
{
    const int index = IndexOf(child);
    if (index < 0)
        return false;
    // The disk comes first; if removal fails, the level stays in the tree.
    if (!child->RemoveFromDisk())
        return false;
    ForgetBranch(child);
    m_Children.removeAt(index);
    // Keeps the cursor on the same child: with the cursor at 3 and child 1 removed, it becomes 2.
    if (m_Cursor > index)
        --m_Cursor;
    delete child;
    return true;
}

bool TDBLevel::RemoveTree(TDBLevel* level)
{
    if (!level)
        return false;
    bool ok = true;
    // A copy, because RemoveChild changes the list. It goes on after a failure and returns false
    // if any removal failed.
    const QList<TDBLevel*> children = level->Children();
    for (TDBLevel* child : children)
        ok = level->RemoveChild(child) && ok;
    return ok;
}

bool TDBLevel::RunAction(int flag)
{
    // Without writability every action fails, viewing included.
    if (!m_Writable)
        return false;
    TDatabaseInUse inUse;
    switch (flag) {
    case actAddSubdivision: return OnAddSubdivision();
    case actAdd: return OnAdd() != nullptr;
    case actEdit: return OnEdit();
    case actView:
    case actChoose: return OnView();
    default: return false;
    }
}

void TDBLevel::EnsureLoaded()
{
    if (m_Loaded)
        return;
    LoadChildren();
    // Marked loaded after LoadChildren and before sorting. Sorting happens only on this first
    // load; AddChild later appends without sorting.
    m_Loaded = true;
    std::sort(m_Children.begin(), m_Children.end(), ChildOrder);
}

int TDBLevel::ChildCount()
{
    EnsureLoaded();
    return int(m_Children.size());
}

TDBLevel* TDBLevel::ChildAt(int index)
{
    EnsureLoaded();
    // An index out of range gives null.
    return index >= 0 && index < m_Children.size() ? m_Children.at(index) : nullptr;
}

int TDBLevel::IndexOf(const TDBLevel* child)
{
    EnsureLoaded();
    return int(m_Children.indexOf(const_cast<TDBLevel*>(child)));
}

int TDBLevel::Row() const
{
    return m_Parent ? m_Parent->IndexOf(this) : -1;
}

QList<TDBLevel*> TDBLevel::Children()
{
    EnsureLoaded();
    return m_Children;
}

void TDBLevel::AddChild(TDBLevel* child)
{
    if (!child)
        return;
    EnsureLoaded();
    m_Children.append(child);
}

void TDBLevel::ClearChildren()
{
    // The list is emptied before the children are deleted, so the level never lists deleted
    // children.
    const QList<TDBLevel*> children = std::exchange(m_Children, {});
    qDeleteAll(children);
    m_Loaded = false;
    m_Cursor = 0;
    // -1 sets every bit, so every kind passes the filter again.
    KindFilter = -1;
}

TDBLevel* TDBLevel::Root()
{
    TDBLevel* level = this;
    while (level->m_Parent)
        level = level->m_Parent;
    return level;
}

void TDBLevel::MarkAncestorsExpanded()
{
    for (TDBLevel* level = m_Parent; level; level = level->m_Parent)
        level->Expanded = true;
}

bool TDBLevel::PassesFilter(const TDBLevel* child) const
{
    // A child passes when its kind shares a bit with the filter.
    return child && (child->m_Kind & KindFilter) != 0;
}

bool TDBLevel::Eof() const
{
    // Past either end the cursor is at Eof; First and MoveBy skip filtered children until a pass
    // or Eof.
    return m_Cursor < 0 || m_Cursor >= m_Children.size();
}

void TDBLevel::First()
{
    EnsureLoaded();
    m_Cursor = 0;
    while (!Eof() && !PassesFilter(m_Children.at(m_Cursor)))
        ++m_Cursor;
}

void TDBLevel::Last()
{
    EnsureLoaded();
    m_Cursor = int(m_Children.size()) - 1;
    while (!Eof() && !PassesFilter(m_Children.at(m_Cursor)))
        --m_Cursor;
}

void TDBLevel::MoveBy(int step)
{
    m_Cursor += step;
    // A step of 0 moves forward while skipping.
    const int direction = step < 0 ? -1 : 1;
    while (!Eof() && !PassesFilter(m_Children.at(m_Cursor)))
        m_Cursor += direction;
}

TDBLevel* TDBLevel::CurrentChild()
{
    EnsureLoaded();
    return Eof() ? nullptr : m_Children.at(m_Cursor);
}

// ---------------------------------------------------------------------------

namespace {

// Shared by every TDatabaseInUse: the use count, the single held-back work and whether its run is
// already posted.
int UseCount = 0;
std::function<void()> PendingWork;
bool PendingPosted = false;

} // namespace

TDatabaseInUse::TDatabaseInUse()
{
    ++UseCount;
}

// The last release posts the held-back work once; more releases before it runs post nothing more.
TDatabaseInUse::~TDatabaseInUse()
{
    if (--UseCount == 0 && PendingWork && !PendingPosted) {
        // From the event loop: the caller that held the last use may still
        // touch levels on its way out.
        PendingPosted = true;
        QTimer::singleShot(0, QCoreApplication::instance(), &TDatabaseInUse::RunPending);
    }
}

bool TDatabaseInUse::IsActive()
{
    return UseCount > 0;
}

bool TDatabaseInUse::HasPending()
{
    return bool(PendingWork);
}

bool TDatabaseInUse::RunWhenFree(std::function<void()> work)
{
    if (!work)
        return false;
    // When nothing is in use the work runs now and any held-back work is dropped. Otherwise it
    // replaces the held-back work, so only the latest waits.
    if (UseCount == 0) {
        PendingWork = nullptr; // superseded
        work();
        return true;
    }
    PendingWork = std::move(work);
    return false;
}

void TDatabaseInUse::RunPending()
{
    // Cleared first so that a later release can post again.
    PendingPosted = false;
    if (UseCount > 0 || !PendingWork)
        return; // taken up again: the next release posts it
    // Taken out before running, so work that calls RunWhenFree itself starts from an empty slot.
    std::function<void()> work = std::exchange(PendingWork, nullptr);
    work();
}
