#include "Firmware.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <private/qzipreader_p.h>

namespace Firmware {

QString FirmwareMask(int idDev, int mbAddr, int idCpu)
{
    return QStringLiteral("fw_%1_%2_%3_v*%4")
        .arg(idDev)
        .arg(mbAddr)
        .arg(idCpu)
        .arg(idCpu == 0 ? QStringLiteral(".bin") : QStringLiteral(".rpd"));
}

QString VersionFromName(const QString& fileName)
{
    const QString bad = QStringLiteral("BAD");
    const QStringList parts = fileName.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (parts.size() <= 4)
        return bad;
    const QString last = parts.last();
    QStringList pieces;
    if (last.contains(QLatin1String(".bin")))
        pieces = last.split(QStringLiteral(".bin"), Qt::SkipEmptyParts);
    if (last.contains(QLatin1String(".rpd")))
        pieces = last.split(QStringLiteral(".rpd"), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return bad;
    return pieces.first().mid(1);
}

static QStringList ReplyParts(QString reply, bool dropSemicolons)
{
    if (dropSemicolons)
        reply.remove(QLatin1Char(';'));
    return reply.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString ReplyDeviceType(const QString& reply)
{
    const QStringList parts = ReplyParts(reply, false);
    if (parts.size() < 2)
        return QString();
    return QString(parts.at(1)).remove(QLatin1Char(';'));
}

bool ReplySerial(const QString& reply, QString& serial)
{
    const QStringList parts = ReplyParts(reply, true);
    if (parts.isEmpty())
        return false;
    serial = parts.last();
    return true;
}

VersionReading ReplyVersion(const QString& reply, int idCpu, QString& version)
{
    const QStringList parts = ReplyParts(reply, true);
    if (parts.size() < 2)
        return VersionReading::Failed;
    if (parts.size() == 2) {
        version = parts.at(1);
        return VersionReading::Read;
    }
    // The first word is the command itself: a negative CPU index names no version.
    if (idCpu < 0 || idCpu >= parts.size() - 1)
        return VersionReading::NotListed;
    version = parts.at(qsizetype(idCpu) + 1);
    return VersionReading::Read;
}

QByteArray Sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QByteArray FileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(8192, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    return hash.result();
}

QString DigestPath(const QString& path)
{
    return path + QStringLiteral(".sha256");
}

static DigestResult CompareWithDigestFile(const QByteArray& digest, const QString& path)
{
    QFile digestFile(DigestPath(path));
    if (!digestFile.open(QIODevice::ReadOnly))
        return DigestResult::DigestMissing;
    // One byte more than a digest is enough to tell a wrong file.
    const QByteArray stored = digestFile.read(DigestSize + 1);
    if (digest.size() != DigestSize || stored != digest)
        return DigestResult::Mismatch;
    return DigestResult::Match;
}

DigestResult CheckDigest(const QString& path)
{
    const QByteArray digest = FileSha256(path);
    const DigestResult result = CompareWithDigestFile(digest, path);
    if (digest.isEmpty() && result == DigestResult::Mismatch)
        return DigestResult::FileUnreadable;
    return result;
}

DigestResult CheckDigestOfData(const QByteArray& data, const QString& path)
{
    return CompareWithDigestFile(Sha256(data), path);
}

// A name that stays inside the folder it is extracted to.
static bool SafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return false;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return false;
    const QString clean = QDir::cleanPath(name);
    return !clean.isEmpty() && clean != QLatin1String(".");
}

namespace {

struct TRawEntry
{
    QString name;
    bool link = false;
};

quint32 Le(const QByteArray& data, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(data.at(at + i));
    return value;
}

// The entry names exactly as stored in the archive's central directory (the
// zip reader tidies names up, which would hide a hostile one).
bool ReadRawEntries(const QString& zipPath, QList<TRawEntry>& entries)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const qint64 tailSize = qMin<qint64>(size, 22 + 65535);
    if (tailSize < 22 || !file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > tail.size())
        return false;
    const quint32 count = Le(tail, end + 10, 2);
    const quint32 directorySize = Le(tail, end + 12, 4);
    const quint32 directoryOffset = Le(tail, end + 16, 4);
    if (qint64(directoryOffset) + directorySize > size || !file.seek(directoryOffset))
        return false;
    const QByteArray directory = file.read(directorySize);
    qsizetype at = 0;
    for (quint32 i = 0; i < count; ++i) {
        if (at + 46 > directory.size() || Le(directory, at, 4) != 0x02014b50)
            return false;
        const quint32 madeBy = Le(directory, at + 4, 2);
        const quint32 nameLength = Le(directory, at + 28, 2);
        const quint32 extraLength = Le(directory, at + 30, 2);
        const quint32 commentLength = Le(directory, at + 32, 2);
        const quint32 attributes = Le(directory, at + 38, 4);
        if (at + 46 + nameLength > directory.size())
            return false;
        TRawEntry entry;
        entry.name = QString::fromUtf8(directory.mid(at + 46, nameLength));
        // Unix hosts keep the file kind in the high half of the attributes.
        entry.link = (madeBy >> 8) == 3 && ((attributes >> 16) & 0170000) == 0120000;
        entries.append(entry);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

} // namespace

bool ExtractArchive(const QString& zipPath, const QString& target, QStringList* files, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        qDebug().noquote() << "Archive:" << why;
        return false;
    };
    if (files)
        files->clear();
    QList<TRawEntry> rawEntries;
    if (!ReadRawEntries(zipPath, rawEntries))
        return fail(QStringLiteral("not a readable zip file"));
    if (rawEntries.isEmpty())
        return fail(QStringLiteral("empty archive"));
    for (const TRawEntry& entry : rawEntries) {
        if (entry.link)
            return fail(QStringLiteral("link entry ") + entry.name);
        if (!SafeEntryName(entry.name))
            return fail(QStringLiteral("unsafe entry name ") + entry.name);
    }
    QZipReader zip(zipPath);
    if (!zip.isReadable() || zip.status() != QZipReader::NoError)
        return fail(QStringLiteral("not a readable zip file"));
    const QList<QZipReader::FileInfo> entries = zip.fileInfoList();
    if (zip.status() != QZipReader::NoError || entries.size() != rawEntries.size())
        return fail(QStringLiteral("cannot list the archive"));
    for (const QZipReader::FileInfo& entry : entries) {
        if (entry.isSymLink)
            return fail(QStringLiteral("link entry ") + entry.filePath);
        if (!SafeEntryName(entry.filePath))
            return fail(QStringLiteral("unsafe entry name ") + entry.filePath);
    }

    const QDir targetDir(target);
    for (const QZipReader::FileInfo& entry : entries) {
        const QString relative = QDir::cleanPath(entry.filePath);
        const QString path = targetDir.filePath(relative);
        if (entry.isDir) {
            if (!QDir().mkpath(path))
                return fail(QStringLiteral("cannot create ") + path);
            continue;
        }
        if (!entry.isFile)
            continue;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return fail(QStringLiteral("cannot create the folder of ") + path);
        // A file must not be written through anything already in place.
        if (QFileInfo(path).isSymLink() || QFileInfo(path).isDir())
            return fail(QStringLiteral("entry clashes with ") + path);
        const QByteArray data = zip.fileData(entry.filePath);
        if (zip.status() != QZipReader::NoError || data.size() != entry.size)
            return fail(QStringLiteral("cannot read entry ") + entry.filePath);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            return fail(QStringLiteral("cannot write ") + path);
        if (files)
            files->append(relative);
    }
    return true;
}

QString ModuleFolderPath(const QString& root, const QString& folder)
{
    if (root.isEmpty() || folder.trimmed().isEmpty() || !SafeEntryName(folder))
        return QString();
    const QString cleanRoot = QDir::cleanPath(root);
    const QString path = QDir::cleanPath(cleanRoot + QLatin1Char('/') + folder);
    if (path == cleanRoot || !path.startsWith(cleanRoot + QLatin1Char('/')))
        return QString();
    return path;
}

bool VerifyModuleFolder(const QString& root, const QString& folder, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        qDebug().noquote() << "Module folder:" << why;
        return false;
    };
    const QString path = ModuleFolderPath(root, folder);
    if (path.isEmpty())
        return fail(QStringLiteral("no module folder \"") + folder + QLatin1Char('"'));
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return fail(QStringLiteral("missing ") + path);
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    int checked = 0;
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo entryInfo(entry);
        if (entryInfo.isSymLink())
            return fail(QStringLiteral("link ") + entry);
        if (entryInfo.isDir())
            continue;
        if (!entryInfo.isFile())
            return fail(QStringLiteral("not a file: ") + entry);
        if (entry.endsWith(QLatin1String(".sha256")))
            continue;
        if (CheckDigest(entry) != DigestResult::Match)
            return fail(QStringLiteral("digest does not match: ") + entry);
        ++checked;
    }
    if (checked == 0)
        return fail(QStringLiteral("empty module folder ") + path);
    return true;
}

} // namespace Firmware
