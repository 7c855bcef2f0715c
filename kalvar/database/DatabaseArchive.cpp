#include "DatabaseArchive.h"

#include "ComplexReportLevel.h"
#include "Constants.h"
#include "DBLevel.h"
#include "MeasurementLevel.h"
#include "MessageBoxes.h"
#include "Settings.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

#include <private/qzipreader_p.h>
#include <private/qzipwriter_p.h>

namespace {

const QString BaseFolderName = QStringLiteral("base");

// What a restored file may be: read and write for the owner, read for the
// others.
constexpr QFileDevice::Permissions RestoredFilePermissions = QFileDevice::ReadOwner
    | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup
    | QFileDevice::ReadOther;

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

bool IsInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

quint32 ReadLittleEndian(const char* data, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[i]);
    return value;
}

// The entry names as the archive's central directory holds them, in its
// order. The zip reader hands out names with leading "/" and "." already
// cut off, which would turn "/etc/x" or "../x" into names inside the
// database; these are what the refusal must look at. Empty when the
// directory can't be found or read.
std::optional<QList<QByteArray>> RawEntryNames(const QString& zipPath)
{
    constexpr int EndRecordSize = 22;
    constexpr int CentralHeaderSize = 46;
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    const qint64 tailSize = qMin<qint64>(size, EndRecordSize + 0xFFFF);
    if (!file.seek(size - tailSize))
        return std::nullopt;
    const QByteArray tail = file.read(tailSize);
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + EndRecordSize > tail.size())
        return std::nullopt;
    const char* record = tail.constData() + end;
    const quint32 count = ReadLittleEndian(record + 10, 2);
    const quint32 directorySize = ReadLittleEndian(record + 12, 4);
    const quint32 directoryStart = ReadLittleEndian(record + 16, 4);
    if (!file.seek(directoryStart))
        return std::nullopt;
    const QByteArray directory = file.read(directorySize);
    QList<QByteArray> names;
    qsizetype at = 0;
    for (quint32 i = 0; i < count; ++i) {
        if (at + CentralHeaderSize > directory.size()
            || ReadLittleEndian(directory.constData() + at, 4) != 0x02014b50)
            break;
        const char* header = directory.constData() + at;
        const qsizetype nameLength = ReadLittleEndian(header + 28, 2);
        const qsizetype extraLength = ReadLittleEndian(header + 30, 2);
        const qsizetype commentLength = ReadLittleEndian(header + 32, 2);
        names << directory.mid(at + CentralHeaderSize, nameLength);
        at += CentralHeaderSize + nameLength + extraLength + commentLength;
    }
    return names;
}

bool IsUnsafeName(const QByteArray& name)
{
    if (name.startsWith('/') || name.startsWith('\\'))
        return true;
    QByteArray normalized = name;
    normalized.replace('\\', '/');
    return normalized.split('/').contains(QByteArray(".."));
}

// The file or folder that an entry restores to, or empty when the entry
// must not be restored: a link or other special entry, an absolute name,
// a ".." component, or a target that is (or would be reached through a
// link) outside the database folder.
QString RestoreTarget(const QZipReader::FileInfo& entry, const QByteArray& rawName, const QString& base,
                      const QString& canonicalBase)
{
    if (entry.isSymLink || !(entry.isDir || entry.isFile) || IsUnsafeName(rawName))
        return QString();
    QString name = entry.filePath;
    CutToBase(name);
    if (name.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(name))
        return QString();
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return QString();
    const QString target = QDir::cleanPath(base + QLatin1Char('/') + name);
    if (!IsInside(target, base))
        return QString();
    // Links already on disk must not lead the write elsewhere: the nearest
    // existing entry on the way must resolve inside the database folder.
    for (QString path = target;; path = QFileInfo(path).path()) {
        const QFileInfo info(path);
        if (info.isSymLink() && !info.exists())
            return QString();
        if (info.exists())
            return IsInside(info.canonicalFilePath(), canonicalBase) ? target : QString();
        if (path == base || path.size() <= base.size())
            return QString();
    }
}

// The reader lists no entries for a file that is no zip archive at all;
// an empty archive still starts with the zip signature.
bool LooksLikeZip(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "PK";
}

bool WriteRestoredFile(const QString& target, const QByteArray& data)
{
    if (!QDir().mkpath(QFileInfo(target).path()))
        return false;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(data) != data.size())
        return false;
    file.setPermissions(RestoredFilePermissions);
    return file.commit();
}

} // namespace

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
    bool ok = true;
    const QDir source(sourceFolder);
    QDirIterator it(sourceFolder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = JoinCleanPath(archiveFolder, source.relativeFilePath(path));
        if (info.isDir()) {
            writer.addDirectory(name);
            continue;
        }
        QByteArray data;
        if (!ReadWholeFile(path, data)) {
            ShowUnreadable(info.absoluteFilePath());
            ok = false;
            continue;
        }
        writer.addFile(name, data);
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
    QZipReader reader(zipPath);
    const QList<QZipReader::FileInfo> entries = reader.fileInfoList();
    const std::optional<QList<QByteArray>> rawNames = RawEntryNames(zipPath);
    if (!reader.isReadable() || reader.status() != QZipReader::NoError
        || (entries.isEmpty() && !LooksLikeZip(zipPath)) || !rawNames || rawNames->size() != entries.size()) {
        ShowUnreadable(zipPath);
        return false;
    }

    const QString base = BaseFolder();
    QDir().mkpath(base);
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    if (canonicalBase.isEmpty()) {
        qWarning().noquote() << "No database folder:" << base;
        return false;
    }

    // One question before anything existing would be replaced.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString target = RestoreTarget(entries.at(i), rawNames->at(i), base, canonicalBase);
        if (target.isEmpty() || target == base)
            continue;
        const QFileInfo info(target);
        if (info.exists() || info.isSymLink()) {
            // A box closed from outside counts as No.
            if (AskQuestion(owner, QStringLiteral("Потверждение"), QStringLiteral("Перезаписать данные?"))
                != QMessageBox::Yes)
                return true;
            break;
        }
    }

    QString unwritable;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QZipReader::FileInfo& entry = entries.at(i);
        // Checked again: earlier entries have changed the disk.
        const QString target = RestoreTarget(entry, rawNames->at(i), base, canonicalBase);
        if (target.isEmpty()) {
            qWarning().noquote() << "Archive entry refused:" << entry.filePath;
            continue;
        }
        bool done = true;
        if (entry.isDir)
            done = QDir().mkpath(target);
        else
            done = target != base && WriteRestoredFile(target, reader.fileData(entry.filePath));
        if (done && written)
            *written = true;
        if (!done) {
            qWarning().noquote() << "Couldn't restore" << target;
            if (unwritable.isEmpty())
                unwritable = target;
        }
    }
    reader.close();
    // The operator learns that the base is not complete.
    if (!unwritable.isEmpty()) {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                       QStringLiteral("Не могу записать файл ") + unwritable, QStringLiteral("OK"));
        return false;
    }
    return true;
}
