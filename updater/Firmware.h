#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFile;

struct TConfigBoard;

// File names, versions, digests and archives of firmware images and
// program modules; no window involved.
namespace Firmware {

// "fw_<IdDev>_<MBAddr>_<IdCPU>_v*" with ".bin" for CPU 0 and ".rpd" otherwise.
QString FirmwareMask(int idDev, int mbAddr, int idCpu);

// Whether a file is the one of this row: a board's image is named
// "fw_<IdDev>_<MBAddr>_<IdCPU>_v..." (any extension), a program module's
// file exactly as its "File". Only the last part of path counts, except
// that a module file taken from an extracted archive (archiveRoot given)
// must stand in the module's "Folder" directly below that root.
bool FileFitsRow(const QString& path, int idDev, const TConfigBoard& board,
                 const QString& archiveRoot = QString());

// Version carried by a firmware file name ("fw_12_1_0_v1.38.bin" -> "1.38"),
// or "BAD".
QString VersionFromName(const QString& fileName);

// Readings of the boards' text replies ("DEVICETYPE X;", "SERIAL n;",
// "VER a b;").
QString ReplyDeviceType(const QString& reply);
// False when the reply holds no part; serial is then left alone.
bool ReplySerial(const QString& reply, QString& serial);
enum class VersionReading { Failed, Read, NotListed };
VersionReading ReplyVersion(const QString& reply, int idCpu, QString& version);

// Digests: a file is accepted only when <file>.sha256 holds exactly the raw
// 32-byte SHA-256 of its content.
constexpr int DigestSize = 32;
QByteArray Sha256(const QByteArray& data);
// Empty when the file cannot be read.
QByteArray FileSha256(const QString& path);
// Of the rest of a file open for reading.
QByteArray FileSha256(QFile& file);
enum class DigestResult { Match, FileUnreadable, DigestMissing, Mismatch };
DigestResult CheckDigest(const QString& path);
// For data already in memory, against the digest file beside path.
DigestResult CheckDigestOfData(const QByteArray& data, const QString& path);
QString DigestPath(const QString& path);

// No firmware image or module file comes near this size; an archive entry
// that claims more refuses the archive.
constexpr qint64 MaxArchiveEntrySize = qint64(64) * 1024 * 1024;
// Nor does a whole archive of firmware images and program modules come
// near this size unpacked: one that claims more refuses the archive.
constexpr qint64 MaxArchiveUnpackedSize = qint64(256) * 1024 * 1024;

// Extracts a zip archive into an existing, empty folder. Refuses the whole
// archive (writing nothing) when an entry has an absolute name, a ".."
// component, a control character in its name, is a link or is larger than
// MaxArchiveEntrySize, or when the unpacked archive would not fit in the
// folder's free space or is larger than MaxArchiveUnpackedSize (the sizes
// its directory claims, which its data may not exceed). Entries are unpacked to disk piece by piece. files
// receives the file entries' relative paths in the archive's order.
bool ExtractArchive(const QString& zipPath, const QString& target, QStringList* files, QString* error);

// A program module's folder inside an extracted archive: it must exist
// below root, hold no links, and every file in it other than digest files
// must match its digest.
bool VerifyModuleFolder(const QString& root, const QString& folder, QString* error);
// The module folder's path below root, or empty when it would leave root.
QString ModuleFolderPath(const QString& root, const QString& folder);
// The first of a module's own files, the program and its version file,
// that is not a plain file in its folder; empty when both are there.
QString MissingModuleFile(const QString& folder, const QString& file);

} // namespace Firmware
