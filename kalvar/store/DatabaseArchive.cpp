#include "DatabaseArchive.h"

#include "ComplexReportLevel.h"
#include "Constants.h"
#include "DBLevel.h"
#include "FolderAt.h"
#include "MeasurementLevel.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "ZipArchive.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <private/qzipwriter_p.h>

namespace {

const QString BaseFolderName = QStringLiteral("base");

QString BaseFolder()
{
    return QDir::cleanPath(AppConfig.DataDir().absoluteFilePath(BaseFolderName));
}

void ShowUnreadable(const QString& path)
{
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Не могу прочитать файл ") + path, QStringLiteral("OK"));
}

void ShowUnwritableArchive(const QString& path)
{
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Ошибка при записи архива:\n") + path, QStringLiteral("OK"));
}

void ShowUnwritableFolder(const QString& path)
{
    ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                   QStringLiteral("Не могу записать данные в папку ") + path, QStringLiteral("OK"));
}

// The record file a folder level keeps: an object's passport or a test's
// settings.
bool IsRecordName(const QString& name)
{
    return name == ObjectFileName || name == SettingsFileName;
}

bool ReadWholeFile(const QString& path, QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// Hands the zip writer's output to a save file, which replaces the
// archive only when committed. The writer neither checks its writes nor
// may it close a save file itself; a short write (a full stick) is kept
// here, as the file system reports the first one without an error.
class TSaveFileDevice : public QIODevice
{
public:
    explicit TSaveFileDevice(QSaveFile* file)
        : m_File(file)
    {
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_File->size(); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_File->seek(pos); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 written = m_File->write(data, length);
        if (written != length)
            m_Failed = true;
        return written;
    }

private:
    QSaveFile* m_File;
    bool m_Failed = false;

public:
    bool Failed() const { return m_Failed; }
};

// No file of the database comes near this size; an entry that claims more
// is refused with the whole archive.
constexpr qint64 MaxRestoredFileSize = qint64(256) * 1024 * 1024;

bool IsUnsafeName(const QByteArray& name)
{
    if (name.startsWith('/') || name.startsWith('\\'))
        return true;
    QByteArray normalized = name;
    normalized.replace('\\', '/');
    return normalized.split('/').contains(QByteArray(".."));
}

// The components below the database folder that an entry restores to
// (empty for the folder itself), or nothing when the entry must not be
// restored: a link or other special entry, an absolute name or a ".."
// component.
std::optional<QStringList> RestoreParts(const TZipArchive::TEntry& entry)
{
    if (entry.IsSymLink || !(entry.IsDir || entry.IsFile) || IsUnsafeName(entry.RawName))
        return std::nullopt;
    QString name = entry.FilePath;
    CutToBase(name);
    if (name.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(name))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Checked as the bytes the kernel gets: it reads a name up to a NUL.
        const QByteArray bytes = QFile::encodeName(part);
        if (bytes == ".." || bytes.contains('\0') || bytes.contains('/'))
            return std::nullopt;
        if (bytes != ".")
            parts << part;
    }
    return parts;
}

// The mark of an archive written here, in the zip file's comment: this
// text and the archived level's path in the archive ("base" for the whole
// database). Zip tools and older programs ignore a comment.
const QByteArray LevelMark = QByteArrayLiteral("Kalvar level: ");

QByteArray LevelComment(const QString& levelPath)
{
    return LevelMark + levelPath.toUtf8();
}

// The components below the database folder of the level an archive names,
// or nothing for an archive without the mark.
std::optional<QStringList> ArchivedLevel(const QString& zipPath)
{
    QByteArray comment;
    if (!ReadZipComment(zipPath, comment) || !comment.startsWith(LevelMark))
        return std::nullopt;
    comment = comment.mid(LevelMark.size());
    if (const qsizetype end = comment.indexOf('\n'); end >= 0)
        comment.truncate(end);
    QString path = QString::fromUtf8(comment);
    CutToBase(path);
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts;
}

// The archived level when the archive holds what the writer puts in for
// it: the folders on the way down, the "object.json" of each folder above
// the level, and the level's folder in full or its file with the
// "settings.json" beside it; nothing else. Files added later by a zip tool
// keep the old comment: such an archive counts as one without the mark.
std::optional<QStringList> TrustedLevel(const QList<TZipArchive::TEntry>& entries,
                                        const QList<std::optional<QStringList>>& targets,
                                        const std::optional<QStringList>& level)
{
    if (!level || level->isEmpty())
        return level;
    const QStringList& path = *level;
    // Whether parts are the first components of the level's path.
    const auto onTheWay = [&path](const QStringList& parts) {
        return parts.size() <= path.size() && path.mid(0, parts.size()) == parts;
    };
    QList<bool> way(path.size(), false); // folder entries on the way, by depth
    bool ownFile = false;
    bool inside = false; // entries below the level's folder
    bool besideSettings = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!targets.at(i) || targets.at(i)->isEmpty())
            return std::nullopt;
        const QStringList& parts = *targets.at(i);
        const QStringList folder = parts.mid(0, parts.size() - 1);
        if (parts.size() > path.size() && parts.mid(0, path.size()) == path)
            inside = true;
        else if (entries.at(i).IsDir && onTheWay(parts))
            way[parts.size() - 1] = true;
        else if (entries.at(i).IsDir)
            return std::nullopt;
        else if (parts == path)
            ownFile = true;
        else if (parts.last() == ObjectFileName && !folder.isEmpty() && folder.size() < path.size() && onTheWay(folder))
            continue;
        else if (parts.last() == SettingsFileName && folder.size() == path.size() - 1 && onTheWay(folder))
            besideSettings = true;
        else
            return std::nullopt;
    }
    const bool ownFolder = way.last();
    if (ownFile == ownFolder || (inside && !ownFolder) || (besideSettings && !ownFile)
        || way.mid(0, way.size() - 1).contains(false))
        return std::nullopt;
    return level;
}

// For each entry, whether it is the record ("object.json", "settings.json")
// of a level above the archived one. The archive of a lower level carries
// them so that it restores into an empty database; they must not undo later
// edits. Only an archive that names its level has them: in any other every
// record is the archive's own.
QList<bool> UpperRecords(const QList<TZipArchive::TEntry>& entries,
                         const QList<std::optional<QStringList>>& targets, const std::optional<QStringList>& level)
{
    QList<bool> upper(entries.size(), false);
    if (!level)
        return upper;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::optional<QStringList>& parts = targets.at(i);
        if (!parts || parts->isEmpty() || entries.at(i).IsDir || !IsRecordName(parts->last()))
            continue;
        const QStringList folder = parts->mid(0, parts->size() - 1);
        upper[i] = folder.size() < level->size() && level->mid(0, folder.size()) == folder;
    }
    return upper;
}

// A folder of the restore with what the archive puts into it: its records
// go in before its other files and before anything below it.
struct TRestoreNode
{
    QString Name; // empty for the database folder
    int Parent = -1;
    int Depth = 0; // components below the database folder
    QList<qsizetype> Records;
    QList<qsizetype> Files;
    QList<qsizetype> Folders; // directory entries naming it
    QList<int> Children;
};

// The folders of the entries, the database folder first, each child after
// its parent in the order the archive first names them.
QList<TRestoreNode> RestoreTree(const QList<TZipArchive::TEntry>& entries,
                                const QList<std::optional<QStringList>>& targets)
{
    QList<TRestoreNode> nodes(1);
    QHash<std::pair<int, QString>, int> index;
    const auto nodeFor = [&nodes, &index](const QStringList& parts, qsizetype count) {
        int at = 0;
        for (qsizetype i = 0; i < count; ++i) {
            auto found = index.constFind({at, parts.at(i)});
            if (found == index.constEnd()) {
                TRestoreNode node;
                node.Name = parts.at(i);
                node.Parent = at;
                node.Depth = int(i + 1);
                nodes.append(node);
                nodes[at].Children.append(int(nodes.size() - 1));
                found = index.insert({at, parts.at(i)}, int(nodes.size() - 1));
            }
            at = found.value();
        }
        return at;
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::optional<QStringList>& parts = targets.at(i);
        if (!parts)
            continue;
        if (entries.at(i).IsDir) {
            nodes[nodeFor(*parts, parts->size())].Folders.append(i);
        } else if (!parts->isEmpty()) {
            TRestoreNode& node = nodes[nodeFor(*parts, parts->size() - 1)];
            (IsRecordName(parts->last()) ? node.Records : node.Files).append(i);
        }
    }
    return nodes;
}

// The size of a block of the file system that holds folder: every file
// takes whole blocks.
qint64 BlockSize(const QString& folder)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) == 0) {
        if (st.f_frsize > 0)
            return qint64(st.f_frsize);
        if (st.f_bsize > 0)
            return qint64(st.f_bsize);
    }
    return 4096;
}

// The space the restore takes at most: each file rounded up to whole
// blocks, and a block for each folder.
qint64 RestoreSize(const QList<TZipArchive::TEntry>& entries, const QList<std::optional<QStringList>>& targets,
                   qsizetype folders, qint64 block)
{
    qint64 total = qint64(folders) * block;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!targets.at(i) || entries.at(i).IsDir)
            continue;
        total += (entries.at(i).Size + block - 1) / block * block;
    }
    return total;
}

// The database folder, reached through descriptors: every folder below it
// is opened without following a link, so nothing is written through a link
// on disk, and each folder is checked once and then kept open.
class TRestoreFolder
{
public:
    using TState = TEntryState;

    explicit TRestoreFolder(const QString& base)
    {
        m_Base = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    TRestoreFolder(const TRestoreFolder&) = delete;
    TRestoreFolder& operator=(const TRestoreFolder&) = delete;
    ~TRestoreFolder()
    {
        Forget();
        if (m_Base >= 0)
            ::close(m_Base);
    }

    bool IsOpen() const { return m_Base >= 0; }

    // The descriptor of the folder of the first count parts; -1 with the
    // reason otherwise.
    int Folder(const QStringList& parts, qsizetype count, TState& state)
    {
        state = TEntryState::Found;
        int fd = m_Base;
        QString key;
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                key += QLatin1Char('/');
            key += parts.at(i);
            if (const auto it = m_Open.constFind(key); it != m_Open.constEnd()) {
                fd = it.value();
                continue;
            }
            const int parent = fd;
            const auto twin = m_Twins.constFind(key);
            const QByteArray name = QFile::encodeName(twin != m_Twins.constEnd() ? twin.value() : parts.at(i));
            fd = OpenFolderAt(parent, name, state);
            if (fd < 0)
                return -1;
            // Folders come one after another in a restore: a few kept
            // open are enough. The ones on the way are no longer needed.
            if (m_Open.size() >= MaxOpen)
                Forget();
            m_Open.insert(key, fd);
        }
        return fd;
    }

    // The folder of the parts joined by "/" is the one on disk named
    // diskName (see CaseTwins).
    void GoInto(const QString& key, const QString& diskName) { m_Twins.insert(key, diskName); }

    // Makes a new, empty folder in parent under a hidden name of the
    // restore's own (cleared by the next listing when a stop leaves it);
    // its name, or empty.
    QByteArray MakeHiddenFolder(int parent)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray hidden = NextTemporary();
            if (::mkdirat(parent, hidden.constData(), 0777) == 0)
                return hidden;
            if (errno != EEXIST)
                return QByteArray();
        }
        return QByteArray();
    }

    // Removes a hidden folder with the files written into it; what can't
    // be removed is left to the next listing.
    static void RemoveHidden(int parent, const QByteArray& hidden, const QStringList& files)
    {
        const int fd = ::openat(parent, hidden.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            for (const QString& file : files)
                ::unlinkat(fd, QFile::encodeName(file).constData(), 0);
            ::close(fd);
        }
        ::unlinkat(parent, hidden.constData(), AT_REMOVEDIR);
    }

    // Writes a file beside a temporary name and renames it over the
    // target: a reader sees the old file or the new one, and a link at the
    // target is replaced, not followed. No sync here: one for the whole
    // restore at its end.
    bool WriteFile(int folder, const QString& fileName, const QByteArray& data)
    {
        const QByteArray name = QFile::encodeName(fileName);
        QByteArray temporary;
        int fd = -1;
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            temporary = NextTemporary();
            fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                return false;
        }
        if (fd < 0)
            return false;
        bool ok = true;
        for (qint64 done = 0; ok && done < data.size();) {
            const ssize_t written = ::write(fd, data.constData() + done, size_t(data.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            ok = written > 0;
            done += ok ? written : 0;
        }
        ok = ::fchmod(fd, 0644) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::renameat(folder, temporary.constData(), folder, name.constData()) == 0;
        if (!ok)
            ::unlinkat(folder, temporary.constData(), 0);
        return ok;
    }

    // Whether something (a link included) is at the name in the folder;
    // isLink tells whether it is a link.
    static bool Exists(int folder, const QString& fileName, bool* isLink = nullptr)
    {
        return EntryExistsAt(folder, QFile::encodeName(fileName), isLink);
    }

    // Of the names wanted in the folder (folders or plain files, as
    // asked), those that go into a sibling on disk differing only in case,
    // with the sibling's name: only when the name itself is missing, the
    // sibling is the only one of its kind, the archive doesn't hold it
    // under its own name (held) and no other wanted name would go there
    // too. Anything else keeps its own name. Asked before anything is
    // written, so a folder this restore makes is never taken.
    static QHash<QString, QString> CaseTwins(int folder, const QStringList& wanted, bool wantFolder,
                                             const QStringList& held)
    {
        QStringList missing;
        for (const QString& name : wanted) {
            if (!Exists(folder, name))
                missing << name;
        }
        missing.removeDuplicates();
        QHash<QString, QString> twins;
        if (missing.isEmpty())
            return twins;
        QStringList siblings;
        const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0)
                ::close(fd);
            return twins;
        }
        while (const dirent* entry = ::readdir(dir)) {
            struct stat st {};
            if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                && (wantFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
                siblings << QFile::decodeName(entry->d_name);
        }
        ::closedir(dir);
        const auto sameButCase = [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) == 0;
        };
        for (const QString& name : std::as_const(missing)) {
            QStringList found;
            for (const QString& sibling : std::as_const(siblings)) {
                if (sameButCase(sibling, name))
                    found << sibling;
            }
            if (found.size() != 1 || held.contains(found.first()))
                continue;
            const auto others = std::count_if(missing.cbegin(), missing.cend(), [&](const QString& other) {
                return sameButCase(other, found.first());
            });
            if (others == 1)
                twins.insert(name, found.first());
        }
        return twins;
    }

    // Everything restored reaches the disk before success is reported.
    bool Sync() const { return ::syncfs(m_Base) == 0; }

private:
    static constexpr int MaxOpen = 64;

    // A hidden name of the restore's own, cleared as a leftover.
    QByteArray NextTemporary()
    {
        return ".restore-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++m_Counter);
    }

    void Forget()
    {
        for (const int fd : std::as_const(m_Open))
            ::close(fd);
        m_Open.clear();
    }

    int m_Base = -1;
    QHash<QString, int> m_Open;
    QHash<QString, QString> m_Twins;
    quint64 m_Counter = 0;
};

} // namespace

qint64 DiskRoom(const QString& folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() >= 0 ? storage.bytesAvailable()
                                                              : std::numeric_limits<qint64>::max();
}

qint64 (*RestoreRoom)(const QString& folder) = DiskRoom;

void CutToBase(QString& path)
{
    static const QString prefix = BaseFolderName + QLatin1Char('/');
    static const QString inner = QLatin1Char('/') + BaseFolderName + QLatin1Char('/');
    // The reader gives directory entries without their final "/".
    if (path == BaseFolderName) {
        path.clear();
        return;
    }
    if (path.startsWith(prefix)) {
        path.remove(0, prefix.size());
        return;
    }
    const int at = path.indexOf(inner);
    if (at >= 0)
        path.remove(0, at + inner.size());
}

QString JoinCleanPath(const QString& a, const QString& b)
{
    return QDir::cleanPath(a + QLatin1Char('/') + b);
}

bool ZipAddFile(QZipWriter& writer, const QString& archiveFolder, const QString& sourceFolder,
                const QString& name)
{
    const QString source = JoinCleanPath(sourceFolder, name);
    const QFileInfo info(source);
    if (!info.exists() || info.isDir())
        return true;
    QByteArray data;
    if (!ReadWholeFile(source, data)) {
        ShowUnreadable(source);
        return false;
    }
    writer.addFile(JoinCleanPath(archiveFolder, name), data);
    return true;
}

bool ZipAddFolder(QZipWriter& writer, const QString& archiveFolder, const QString& sourceFolder)
{
    // In each folder: its subfolders in full first, then its record, then
    // its other files.
    bool ok = true;
    const QFileInfoList entries = QDir(sourceFolder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    QFileInfoList files;
    for (const QFileInfo& info : entries) {
        if (!info.isDir()) {
            files << info;
            continue;
        }
        const QString name = JoinCleanPath(archiveFolder, info.fileName());
        writer.addDirectory(name);
        // A link to a folder is listed, not followed.
        if (!info.isSymLink())
            ok = ZipAddFolder(writer, name, info.absoluteFilePath()) && ok;
    }
    std::stable_partition(files.begin(), files.end(),
                          [](const QFileInfo& info) { return IsRecordName(info.fileName()); });
    for (const QFileInfo& info : std::as_const(files)) {
        QByteArray data;
        if (!ReadWholeFile(info.absoluteFilePath(), data)) {
            ShowUnreadable(info.absoluteFilePath());
            ok = false;
            continue;
        }
        writer.addFile(JoinCleanPath(archiveFolder, info.fileName()), data);
    }
    return ok;
}

bool ArchiveDatabase(const QString& zipPath, TDBLevel* level, QWidget* owner)
{
    Q_UNUSED(owner)
    if (!level || level->Path().isEmpty())
        return false;
    const QString base = BaseFolder();
    const QString levelPath = QDir::cleanPath(QFileInfo(level->Path()).absoluteFilePath());
    const QString relative = QDir(base).relativeFilePath(levelPath);
    if (levelPath != base && (relative.isEmpty() || relative == QLatin1String("..")
                              || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative))) {
        qWarning().noquote() << "Level outside the database folder:" << levelPath;
        return false;
    }

    QSaveFile file(zipPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        ShowUnwritableArchive(zipPath);
        return false;
    }
    TSaveFileDevice device(&file);
    device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);

    bool read = true;
    bool written = true;
    {
        QZipWriter writer(&device);
        if (levelPath == base) {
            read = ZipAddFolder(writer, BaseFolderName, base);
        } else {
            // The level's own file: a measurement or a complex report.
            const bool fileLevel = dynamic_cast<TMeasurementLevelBase*>(level)
                || dynamic_cast<TComplexReportLevel*>(level);
            const QStringList parts = relative.split(QLatin1Char('/'));
            QString walked;
            for (int i = 0; i < parts.size(); ++i) {
                const QString& part = parts.at(i);
                const bool last = i == parts.size() - 1;
                const QString archiveFolder = JoinCleanPath(BaseFolderName, walked);
                const QString sourceFolder = JoinCleanPath(base, walked);
                if (last && fileLevel) {
                    read = ZipAddFile(writer, archiveFolder, sourceFolder, part) && read;
                    read = ZipAddFile(writer, archiveFolder, sourceFolder, SettingsFileName) && read;
                    break;
                }
                walked = walked.isEmpty() ? part : walked + QLatin1Char('/') + part;
                writer.addDirectory(JoinCleanPath(BaseFolderName, walked));
                if (last)
                    read = ZipAddFolder(writer, JoinCleanPath(BaseFolderName, walked), JoinCleanPath(base, walked)) && read;
                else
                    read = ZipAddFile(writer, JoinCleanPath(BaseFolderName, walked), JoinCleanPath(base, walked),
                                      ObjectFileName) && read;
            }
        }
        writer.close();
        written = writer.status() == QZipWriter::NoError;
    }
    // The archived level, named for the restore.
    const QString levelInArchive
        = levelPath == base ? BaseFolderName : JoinCleanPath(BaseFolderName, relative);
    written = written && !device.Failed() && AppendZipComment(file, LevelComment(levelInArchive));
    // Nothing replaces the target unless every byte was written.
    if (!written || device.Failed() || !file.commit()) {
        ShowUnwritableArchive(zipPath);
        return false;
    }
    return read;
}

bool RestoreDatabase(const QString& zipPath, QWidget* owner, bool* written)
{
    if (written)
        *written = false;
    const QString base = BaseFolder();
    TZipArchive archive;
    if (!archive.Open(zipPath, MaxRestoredFileSize)) {
        ShowUnreadable(zipPath);
        return false;
    }
    const QList<TZipArchive::TEntry>& entries = archive.Entries();
    QList<std::optional<QStringList>> targets;
    targets.reserve(entries.size());
    for (const TZipArchive::TEntry& entry : entries)
        targets << RestoreParts(entry);
    const QList<TRestoreNode> nodes = RestoreTree(entries, targets);

    // An entry may not claim more than the database could ever hold, and
    // the whole must fit on the disk, in the blocks its files and folders
    // take: both are checked before any data is read. An intact archive
    // that doesn't fit is a write failure, not a damaged archive.
    const QString roomFolder = QFileInfo::exists(base) ? base : AppConfig.DataDir().absolutePath();
    if (RestoreSize(entries, targets, nodes.size() - 1, BlockSize(roomFolder)) > RestoreRoom(roomFolder)) {
        qWarning().noquote() << "No room to restore" << zipPath << "into" << base;
        ShowUnwritableFolder(base);
        return false;
    }

    QDir().mkpath(base);
    TRestoreFolder folder(base);
    if (!folder.IsOpen()) {
        qWarning().noquote() << "No database folder:" << base;
        return false;
    }

    // Records of the levels above the archived one are only ever added.
    const QList<bool> upper = UpperRecords(entries, targets, TrustedLevel(entries, targets, ArchivedLevel(zipPath)));

    // Where each folder and file goes, decided on what is on disk before
    // anything is written: its own name, or a sibling differing in case.
    QStringList fileNames(entries.size());
    {
        QList<QStringList> paths(nodes.size());
        for (qsizetype n = 0; n < nodes.size(); ++n) {
            const TRestoreNode& node = nodes.at(n);
            if (n > 0)
                paths[n] = paths.at(node.Parent) + QStringList{node.Name};
            QStringList folders;
            for (const int child : node.Children)
                folders << nodes.at(child).Name;
            QStringList files;
            for (const QList<qsizetype>* list : {&node.Records, &node.Files}) {
                for (const qsizetype i : *list) {
                    fileNames[i] = targets.at(i)->last();
                    files << fileNames.at(i);
                }
            }
            TRestoreFolder::TState state;
            const int fd = folder.Folder(paths.at(n), paths.at(n).size(), state);
            if (fd < 0)
                continue;
            const QString key = paths.at(n).join(QLatin1Char('/'));
            const QHash<QString, QString> folderTwins = TRestoreFolder::CaseTwins(fd, folders, true, folders + files);
            for (auto twin = folderTwins.cbegin(); twin != folderTwins.cend(); ++twin)
                folder.GoInto(key.isEmpty() ? twin.key() : key + QLatin1Char('/') + twin.key(), twin.value());
            const QHash<QString, QString> fileTwins = TRestoreFolder::CaseTwins(fd, files, false, folders + files);
            for (const QList<qsizetype>* list : {&node.Records, &node.Files}) {
                for (const qsizetype i : *list)
                    fileNames[i] = fileTwins.value(fileNames.at(i), fileNames.at(i));
            }
        }
    }

    // One question before anything existing would be replaced.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::optional<QStringList>& parts = targets.at(i);
        if (!parts || parts->isEmpty() || upper.at(i))
            continue;
        TRestoreFolder::TState state;
        const int parent = folder.Folder(*parts, parts->size() - 1, state);
        const bool exists = parent >= 0
            && (entries.at(i).IsDir ? folder.Folder(*parts, parts->size(), state) >= 0
                        || TRestoreFolder::Exists(parent, parts->last())
                                    : TRestoreFolder::Exists(parent, fileNames.at(i)));
        if (exists) {
            // A box closed from outside counts as No.
            if (AskQuestion(owner, QStringLiteral("Потверждение"), QStringLiteral("Перезаписать данные?"))
                != QMessageBox::Yes)
                return true;
            break;
        }
    }

    QString unwritable;
    bool damaged = false;
    const auto targetOf = [&base, &targets](qsizetype i) {
        return JoinCleanPath(base, targets.at(i)->join(QLatin1Char('/')));
    };
    // What became of an entry that was not written.
    enum TFault { NoFault, LinkFault, BlockedFault, DamagedFault };
    const auto report = [&](qsizetype i, TFault fault) {
        if (fault == LinkFault) {
            // Links on disk are neither followed nor replaced.
            qWarning().noquote() << "Archive entry refused:" << entries.at(i).FilePath;
        } else if (fault == DamagedFault) {
            qWarning().noquote() << "Damaged archive entry:" << entries.at(i).FilePath;
            damaged = true;
        } else if (fault == BlockedFault) {
            qWarning().noquote() << "Couldn't restore" << targetOf(i);
            if (unwritable.isEmpty())
                unwritable = targetOf(i);
        }
    };
    // Writes one file entry into the folder; written names it on success.
    const auto writeEntry = [&](int parent, qsizetype i, QString* writtenName) {
        const QString& name = fileNames.at(i);
        bool isLink = false;
        const bool exists = TRestoreFolder::Exists(parent, name, &isLink);
        if (exists && isLink)
            return LinkFault;
        // The level above keeps what it holds now.
        if (exists && upper.at(i))
            return NoFault;
        QByteArray data;
        if (!archive.Read(entries.at(i), data))
            return DamagedFault;
        if (!LevelStep(QStringLiteral("restore-file"), targetOf(i)) || !folder.WriteFile(parent, name, data))
            return BlockedFault;
        if (writtenName)
            *writtenName = name;
        if (written)
            *written = true;
        return NoFault;
    };

    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::optional<QStringList>& parts = targets.at(i);
        if (!parts)
            qWarning().noquote() << "Archive entry refused:" << entries.at(i).FilePath;
        else if (!entries.at(i).IsDir && parts->isEmpty())
            report(i, BlockedFault);
    }

    // Each folder before what it holds, its records before its other files
    // and folders, whatever the archive's order. A folder that is not there
    // yet is made under a hidden name with its records in it and then
    // renamed in: a stop at any point leaves every level what it is.
    QList<TFault> faults(nodes.size(), NoFault);
    std::vector<int> pending{0};
    QStringList parts; // of the folder at hand
    while (!pending.empty()) {
        const int n = pending.back();
        pending.pop_back();
        const TRestoreNode& node = nodes.at(n);
        for (auto child = node.Children.crbegin(); child != node.Children.crend(); ++child)
            pending.push_back(*child);
        if (n > 0) {
            parts.resize(node.Depth - 1);
            parts.append(node.Name);
        }

        TFault fault = n > 0 ? faults.at(node.Parent) : NoFault;
        bool recordsWritten = false;
        TRestoreFolder::TState state = TEntryState::Found;
        int fd = -1;
        if (fault == NoFault) {
            fd = folder.Folder(parts, parts.size(), state);
            if (state == TEntryState::Link)
                fault = LinkFault;
            else if (state == TEntryState::Blocked)
                fault = BlockedFault;
        }
        if (fault == NoFault && state == TEntryState::Missing) {
            const QString path = JoinCleanPath(base, parts.join(QLatin1Char('/')));
            const int parent = folder.Folder(parts, parts.size() - 1, state);
            const QByteArray hidden = parent >= 0 && LevelStep(QStringLiteral("restore-folder"), path)
                ? folder.MakeHiddenFolder(parent)
                : QByteArray();
            if (hidden.isEmpty()) {
                fault = BlockedFault;
            } else {
                const int inside
                    = ::openat(parent, hidden.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                QStringList files;
                for (const qsizetype i : node.Records) {
                    QString name;
                    fault = inside >= 0 ? writeEntry(inside, i, &name) : BlockedFault;
                    if (fault != NoFault)
                        break;
                    files << name;
                }
                if (inside >= 0)
                    ::close(inside);
                if (fault == NoFault
                    && (!LevelStep(QStringLiteral("restore-rename"), path)
                        || !RenameWithoutReplacingAt(parent, hidden, parent, QFile::encodeName(parts.last()))))
                    fault = BlockedFault;
                if (fault != NoFault)
                    TRestoreFolder::RemoveHidden(parent, hidden, files);
                else if (written)
                    *written = true;
            }
            recordsWritten = fault == NoFault;
            if (fault == NoFault)
                fd = folder.Folder(parts, parts.size(), state);
            if (fault == NoFault && fd < 0)
                fault = BlockedFault;
        }
        faults[n] = fault;
        if (fault != NoFault) {
            // Nothing of it or below it is written. A folder whose record
            // is damaged is not made: without it, it would be another level.
            if (fault == DamagedFault)
                damaged = true;
            for (const QList<qsizetype>* list : {&node.Records, &node.Files, &node.Folders}) {
                for (const qsizetype i : *list) {
                    if (fault == DamagedFault)
                        qWarning().noquote() << "Not restored, a record of its folder is damaged:"
                                             << entries.at(i).FilePath;
                    else
                        report(i, fault);
                }
            }
            continue;
        }
        if (!recordsWritten) {
            for (const qsizetype i : node.Records)
                report(i, writeEntry(fd, i, nullptr));
        }
        for (const qsizetype i : node.Files)
            report(i, writeEntry(fd, i, nullptr));
    }

    const bool synced = folder.Sync();
    // The operator learns that the base is not complete.
    if (damaged)
        ShowUnreadable(zipPath);
    if (unwritable.isEmpty() && !synced) {
        ShowUnwritableFolder(base);
        return false;
    }
    if (!unwritable.isEmpty()) {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                       QStringLiteral("Не могу записать файл ") + unwritable, QStringLiteral("OK"));
        return false;
    }
    return !damaged;
}
