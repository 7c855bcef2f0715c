/*
 * Provides the file handling of firmware updates with no window involved. It matches firmware and
 * module file names against configured boards, reads versions from names and from the boards' text
 * replies, and checks files against raw SHA-256 ".sha256" files. It also unpacks zip archives
 * after vetting every entry name, link flag and claimed size, and verifies the module folders of
 * an unpacked archive. ExtractArchive and VerifyModuleFolder both report a failure through a
 * shared pattern: a lambda that stores the reason, logs it and returns false.
 */
#include "Firmware.h"

#include "AppConfig.h"
#include "AtomicFile.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include "ZipArchive.h"

namespace Firmware {

static QString FirmwarePrefix(int idDev, int mbAddr, int idCpu)
{
    // Example: (12, 1, 0) gives "fw_12_1_0_v".
    return QStringLiteral("fw_%1_%2_%3_v").arg(idDev).arg(mbAddr).arg(idCpu);
}

QString FirmwareMask(int idDev, int mbAddr, int idCpu)
{
    // Example: (12, 1, 2) gives "fw_12_1_2_v*.rpd", and CPU 0 gives "...v*.bin".
    return FirmwarePrefix(idDev, mbAddr, idCpu) + QLatin1Char('*')
        + (idCpu == 0 ? QStringLiteral(".bin") : QStringLiteral(".rpd"));
}

bool FileFitsRow(const QString& path, int idDev, const TConfigBoard& board, const QString& archiveRoot)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (board.Path.isEmpty())
        return board.IdCPU >= 0 && name.startsWith(FirmwarePrefix(idDev, board.MBAddr, board.IdCPU));
    if (board.File.isEmpty() || name != board.File)
        return false;
    if (archiveRoot.isEmpty())
        return true;
    const QString folder = ModuleFolderPath(archiveRoot, board.Folder);
    // A module file from an archive must sit directly in its module folder, not in a subfolder or
    // another module's folder.
    return !folder.isEmpty() && QDir::cleanPath(info.absolutePath()) == folder;
}

QString VersionFromName(const QString& fileName)
{
    const QString bad = QStringLiteral("BAD");
    const QStringList parts = fileName.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // At least five '_' parts are needed: "fw_12_1_0_v1.38.bin" splits into fw, 12, 1, 0 and
    // v1.38.bin.
    if (parts.size() <= 4)
        return bad;
    const QString last = parts.last();
    QStringList pieces;
    if (last.contains(QLatin1String(".bin")))
        pieces = last.split(QStringLiteral(".bin"), Qt::SkipEmptyParts);
    // When the last part holds both extensions, the ".rpd" split wins.
    if (last.contains(QLatin1String(".rpd")))
        pieces = last.split(QStringLiteral(".rpd"), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return bad;
    // mid(1) drops the leading 'v': "v1.38" gives "1.38".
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
    // Example: "DEVICETYPE X;" gives "X".
    return QString(parts.at(1)).remove(QLatin1Char(';'));
}

bool ReplySerial(const QString& reply, QString& serial)
{
    const QStringList parts = ReplyParts(reply, true);
    if (parts.isEmpty())
        return false;
    // Example: "SERIAL 123;" gives "123".
    serial = parts.last();
    return true;
}

VersionReading ReplyVersion(const QString& reply, int idCpu, QString& version)
{
    const QStringList parts = ReplyParts(reply, true);
    if (parts.size() < 2)
        return VersionReading::Failed;
    // A reply with a single version, "VER a", gives that version for any CPU index.
    if (parts.size() == 2) {
        version = parts.at(1);
        return VersionReading::Read;
    }
    // The first word is the command itself: a negative CPU index names no version.
    if (idCpu < 0 || idCpu >= parts.size() - 1)
        return VersionReading::NotListed;
    // Example: "VER a b;" with CPU 1 gives "b"; CPU 2 is NotListed.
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
    return FileSha256(file);
}

QByteArray FileSha256(QFile& file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is hashed in 8 KiB chunks, so large images are never held in memory whole.
    QByteArray buffer(8192, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        // A read error gives an empty result, while an empty file still gives the 32-byte hash of
        // no data.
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
    // An empty digest from an unreadable file fails the size test, and a stored file of 33 bytes
    // or more never equals a 32-byte digest.
    if (digest.size() != DigestSize || stored != digest)
        return DigestResult::Mismatch;
    return DigestResult::Match;
}

DigestResult CheckDigest(const QString& path)
{
    const QByteArray digest = FileSha256(path);
    const DigestResult result = CompareWithDigestFile(digest, path);
    // An unreadable file is reported as FileUnreadable only when its digest file exists; otherwise
    // DigestMissing wins.
    if (digest.isEmpty() && result == DigestResult::Mismatch)
        return DigestResult::FileUnreadable;
    return result;
}

DigestResult CheckDigestOfData(const QByteArray& data, const QString& path)
{
    return CompareWithDigestFile(Sha256(data), path);
}

// A name that stays inside the folder it is extracted to: no control
// character (the kernel reads a name up to a NUL), not absolute, no ".."
// component with either separator.
static bool SafeEntryName(const QString& name)
{
    // A second character ':' refuses drive-letter names such as "C:x".
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    // Backslashes are turned into slashes before the search, so "a\..\b" is refused like "a/../b".
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return false;
    const QString clean = QDir::cleanPath(name);
    // Names that clean to ".", such as "./", would point at the target folder itself.
    return !clean.isEmpty() && clean != QLatin1String(".");
}

// The path below the target folder that an entry is written to, checked as
// the bytes that reach the file system; empty when the entry must not be
// written.
static QString EntryPath(const TZipArchive::TEntry& entry)
{
    // The reader refuses control characters in a name; this is the stored
    // name, before the reader tidies it up.
    if (!SafeEntryName(QString::fromUtf8(entry.RawName)))
        return QString();
    QStringList parts;
    // Each component of the reader's path is checked again as the bytes the file system will see.
    // "." components are dropped, so "dir/./fw.bin" becomes "dir/fw.bin".
    for (const QString& part : entry.FilePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray bytes = QFile::encodeName(part);
        // On Linux a backslash is an ordinary byte in a name, so a component that holds one is
        // refused outright.
        if (bytes == ".." || bytes.contains('\0') || bytes.contains('\\'))
            return QString();
        if (bytes != ".")
            parts << part;
    }
    // A path whose every component was "." joins to empty, and ExtractArchive then refuses it as
    // unsafe.
    return parts.join(QLatin1Char('/'));
}

bool ExtractArchive(const QString& zipPath, const QString& target, QStringList* files, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        qDebug().noquote() << "Archive:" << why;
        return false;
    };
    // files is cleared first, so after a failure it holds only the entries written before it.
    if (files)
        files->clear();
    TZipArchive zip;
    if (!zip.Open(zipPath, MaxArchiveEntrySize))
        return fail(QStringLiteral("not a readable zip file, or an entry too large or badly named"));
    const QList<TZipArchive::TEntry>& entries = zip.Entries();
    if (entries.isEmpty())
        return fail(QStringLiteral("empty archive"));
    QStringList paths;
    // Every name and link flag is vetted before any file is written, so one bad entry refuses the
    // archive before the disk is touched.
    for (const TZipArchive::TEntry& entry : entries) {
        const QString name = QString::fromUtf8(entry.RawName);
        if (entry.IsSymLink)
            return fail(QStringLiteral("link entry ") + name);
        paths << EntryPath(entry);
        if (paths.last().isEmpty())
            return fail(QStringLiteral("unsafe entry name ") + name);
    }
    // The claims are checked against the room before anything is written.
    const QStorageInfo storage(target);
    // Free space is checked before the size limit; both use the sizes the archive's directory
    // claims.
    if (!storage.isValid() || storage.bytesAvailable() < zip.UnpackedSize())
        return fail(QStringLiteral("no room for the unpacked archive in ") + target);
    if (zip.UnpackedSize() > MaxArchiveUnpackedSize)
        return fail(QStringLiteral("archive larger than %1 bytes unpacked").arg(MaxArchiveUnpackedSize));

    const QDir targetDir(target);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TZipArchive::TEntry& entry = entries.at(i);
        const QString& relative = paths.at(i);
        const QString path = targetDir.filePath(relative);
        if (entry.IsDir) {
            if (!QDir().mkpath(path))
                return fail(QStringLiteral("cannot create ") + path);
            continue;
        }
        // Entries that are neither directories nor regular files are skipped silently.
        if (!entry.IsFile)
            continue;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return fail(QStringLiteral("cannot create the folder of ") + path);
        // A file must not be written through anything already in place.
        if (QFileInfo(path).isSymLink() || QFileInfo(path).isDir())
            return fail(QStringLiteral("entry clashes with ") + path);
        // The entry is written through QSaveFile, so a partly written file is only made visible by
        // the commit below.
        QSaveFile file(path);
        if (!OpenAtomicFile(file))
            return fail(QStringLiteral("cannot write ") + path);
        bool writable = true;
        const bool read = zip.Read(entry, [&file, &writable](const char* data, qint64 size) {
            writable = file.write(data, size) == size;
            // Returning false on a failed write stops the reader early.
            return writable;
        });
        // The write failure is tested before the read result, so a failed write is reported as
        // "cannot write" even though it also ended the read.
        if (!writable)
            return fail(QStringLiteral("cannot write ") + path);
        if (!read)
            return fail(QStringLiteral("cannot read entry ") + entry.FilePath);
        if (!CommitAtomicFile(file))
            return fail(QStringLiteral("cannot write ") + path);
        if (files)
            files->append(relative);
    }
    return true;
}

QString ModuleFolderPath(const QString& root, const QString& folder)
{
    // SafeEntryName refuses absolute names and ".." here, and a blank folder is refused too.
    if (root.isEmpty() || folder.trimmed().isEmpty() || !SafeEntryName(folder))
        return QString();
    const QString cleanRoot = QDir::cleanPath(root);
    const QString path = QDir::cleanPath(cleanRoot + QLatin1Char('/') + folder);
    // Example: root "/tmp/x" and folder "mod" give "/tmp/x/mod". A folder that cleans back to the
    // root itself is refused.
    if (path == cleanRoot || !path.startsWith(cleanRoot + QLatin1Char('/')))
        return QString();
    return path;
}

QString MissingModuleFile(const QString& folder, const QString& file)
{
    // The program file is checked before its ".ver" file, and the first one missing is returned.
    for (const QString& name : {file, file + QStringLiteral(".ver")}) {
        const QFileInfo info(QDir(folder).filePath(name));
        // A link counts as missing, even when it points at a plain file.
        if (file.isEmpty() || !info.isFile() || info.isSymLink())
            return name;
    }
    return QString();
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
    // The walk includes hidden and system entries and goes down through subfolders, so nothing in
    // the folder escapes the checks.
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    int checked = 0;
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo entryInfo(entry);
        // Any link anywhere below the folder refuses the whole folder.
        if (entryInfo.isSymLink())
            return fail(QStringLiteral("link ") + entry);
        if (entryInfo.isDir())
            continue;
        if (!entryInfo.isFile())
            return fail(QStringLiteral("not a file: ") + entry);
        // Digest files themselves are skipped; a digest file with no file beside it is not
        // noticed.
        if (entry.endsWith(QLatin1String(".sha256")))
            continue;
        if (CheckDigest(entry) != DigestResult::Match)
            return fail(QStringLiteral("digest does not match: ") + entry);
        ++checked;
    }
    // A folder holding only digest files or subfolders is refused as empty.
    if (checked == 0)
        return fail(QStringLiteral("empty module folder ") + path);
    return true;
}

} // namespace Firmware
