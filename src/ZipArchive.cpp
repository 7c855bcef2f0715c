/*
 * Reads a zip archive through its end record and central directory, checking each claimed size and
 * offset against the file and a caller's limit before trusting it. Open() finds the end record,
 * parses every central header, confirms each entry's local header, and keeps the entries only when
 * all of them pass. Read() then streams one entry's bytes through pread, unpacking deflated data
 * with one zlib stream that is reused across calls, and checks the result against the directory's
 * size and CRC. Two free functions read a zip comment, or add one to a file whose end record has
 * none.
 */
#include "ZipArchive.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixed sizes of the zip end record, central header and local header, without their
// variable-length names, extras and comments.
constexpr int EndRecordSize = 22;
constexpr int CentralHeaderSize = 46;
constexpr int LocalHeaderSize = 30;
// Unpacking goes through buffers of this size.
constexpr qint64 PieceSize = 64 * 1024;

quint32 ReadLittleEndian(const char* data, int bytes)
{
    quint32 value = 0;
    // Builds the value from the highest byte down: bytes {0x34, 0x12} with bytes = 2 give 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[i]);
    return value;
}

// The kind of an entry from the system that made it, as Qt's zip reader
// tells it; entries of other systems are neither file nor folder. A name
// ending in "/" is a folder.
void SetKind(TZipArchive::TEntry& entry, quint32 madeBy, quint32 attributes)
{
    enum { HostFat = 0, HostUnix = 3, HostHpfs = 6, HostNtfs = 11, HostVfat = 14 };
    // The upper byte of "version made by" names the host system; only Unix and the DOS-style hosts
    // below set a kind.
    switch (madeBy >> 8) {
    case HostUnix:
        // Unix hosts keep st_mode in the upper 16 bits of the external attributes; the mask keeps
        // only the file-type bits.
        switch ((attributes >> 16) & 0170000) {
        case 0120000:
            entry.IsSymLink = true;
            break;
        case 0040000:
            entry.IsDir = true;
            break;
        default:
            entry.IsFile = true;
            break;
        }
        break;
    case HostFat:
    case HostHpfs:
    case HostNtfs:
    case HostVfat:
        // 0x10 is the DOS directory attribute bit.
        if (attributes & 0x10)
            entry.IsDir = true;
        else
            entry.IsFile = true;
        break;
    default:
        return;
    }
    // The trailing slash only turns a file into a folder; a symbolic link keeps its kind.
    if (entry.IsFile && entry.RawName.endsWith('/')) {
        entry.IsFile = false;
        entry.IsDir = true;
    }
}

// The end record in the file's tail: the one whose comment reaches the end
// of the file (a comment may hold the signature itself), else the last one;
// -1 when there is none whole.
qsizetype FindEndRecord(const QByteArray& tail)
{
    const QByteArray signature("PK\x05\x06", 4);
    qsizetype end = -1;
    // Walks the signatures from the last one backwards and stops at the first whose comment length
    // reaches exactly the end of the tail.
    for (qsizetype at = tail.lastIndexOf(signature); at >= 0 && end < 0;
         at = at > 0 ? tail.lastIndexOf(signature, at - 1) : -1) {
        // Example: a record at 100 in a 132-byte tail with a 10-byte comment gives 100 + 22 + 10 =
        // 132, so it is taken.
        if (at + EndRecordSize <= tail.size()
            && at + EndRecordSize + ReadLittleEndian(tail.constData() + at + 20, 2) == tail.size())
            end = at;
    }
    if (end < 0)
        end = tail.lastIndexOf(signature);
    // A record cut off by the end of the tail has no whole comment-length field and is refused.
    if (end < 0 || end + EndRecordSize > tail.size())
        return -1;
    return end;
}

} // namespace

TZipArchive::~TZipArchive()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    // Set only once Read() has initialised the zlib stream, so inflateEnd is never called on a
    // stream that was never set up.
    if (m_Inflating)
        inflateEnd(&m_Stream);
}

bool TZipArchive::HasControlCharacter(const QByteArray& name)
{
    for (const char c : name)
        if (quint8(c) < 0x20 || quint8(c) == 0x7F)
            return true;
    return false;
}

bool TZipArchive::Open(const QString& path, qint64 maxEntrySize)
{
    // Entries stay empty on every failure below; m_Entries is replaced only at the end of a full
    // pass.
    m_Entries.clear();
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_Fd < 0 || ::fstat(m_Fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const qint64 size = st.st_size;
    if (size < EndRecordSize)
        return false;
    // The end record plus the longest possible comment (0xFFFF bytes); a file of 100 bytes is read
    // whole, from 0.
    const qint64 tailStart = size - qMin<qint64>(size, EndRecordSize + 0xFFFF);
    QByteArray tail;
    if (!ReadAt(tailStart, size - tailStart, tail))
        return false;
    const qsizetype end = FindEndRecord(tail);
    if (end < 0)
        return false;
    const char* record = tail.constData() + end;
    const quint32 disk = ReadLittleEndian(record + 4, 2);
    const quint32 directoryDisk = ReadLittleEndian(record + 6, 2);
    const quint32 diskCount = ReadLittleEndian(record + 8, 2);
    const quint32 count = ReadLittleEndian(record + 10, 2);
    const qint64 directorySize = ReadLittleEndian(record + 12, 4);
    const qint64 directoryStart = ReadLittleEndian(record + 16, 4);
    const qint64 endOffset = tailStart + end;
    // One disk only; the directory lies between the data and the end record
    // (a 64-bit archive's markers fail here as well).
    if (disk != 0 || directoryDisk != 0 || diskCount != count || directoryStart + directorySize > endOffset
        || qint64(count) * CentralHeaderSize > directorySize)
        return false;
    QByteArray directory;
    if (!ReadAt(directoryStart, directorySize, directory))
        return false;

    QList<TEntry> entries;
    entries.reserve(count);
    qint64 at = 0;
    for (quint32 i = 0; i < count; ++i) {
        // Each central header must begin within the directory and carry the central-header
        // signature.
        if (at + CentralHeaderSize > directory.size() || ReadLittleEndian(directory.constData() + at, 4) != 0x02014b50)
            return false;
        const char* header = directory.constData() + at;
        const quint32 madeBy = ReadLittleEndian(header + 4, 2);
        const quint32 flags = ReadLittleEndian(header + 8, 2);
        TEntry entry;
        entry.Method = quint16(ReadLittleEndian(header + 10, 2));
        entry.Crc = ReadLittleEndian(header + 16, 4);
        entry.CompressedSize = ReadLittleEndian(header + 20, 4);
        entry.Size = ReadLittleEndian(header + 24, 4);
        const qint64 nameLength = ReadLittleEndian(header + 28, 2);
        const qint64 extraLength = ReadLittleEndian(header + 30, 2);
        const qint64 commentLength = ReadLittleEndian(header + 32, 2);
        const quint32 attributes = ReadLittleEndian(header + 38, 4);
        const qint64 headerOffset = ReadLittleEndian(header + 42, 4);
        // The next header follows this one's name, extra field and comment; running past the
        // directory fails the whole archive.
        const qint64 next = at + CentralHeaderSize + nameLength + extraLength + commentLength;
        if (next > directory.size())
            return false;
        entry.RawName = directory.mid(at + CentralHeaderSize, nameLength);
        at = next;
        if (HasControlCharacter(entry.RawName))
            return false;

        // Encrypted entries, methods other than stored and deflated, and
        // sizes beyond the file or the limit: no archive of ours.
        if ((flags & 0x1) != 0 || (entry.Method != 0 && entry.Method != 8) || entry.Size > maxEntrySize
            || entry.CompressedSize > maxEntrySize || (entry.Method == 0 && entry.CompressedSize != entry.Size)
            || headerOffset + LocalHeaderSize + nameLength + entry.CompressedSize > directoryStart)
            return false;
        char local[LocalHeaderSize];
        // The data starts after the local header's own name and extra lengths, which may differ
        // from the central ones, so the local header is read as well.
        if (!ReadAt(headerOffset, LocalHeaderSize, local) || ReadLittleEndian(local, 4) != 0x04034b50)
            return false;
        entry.DataOffset
            = headerOffset + LocalHeaderSize + ReadLittleEndian(local + 26, 2) + ReadLittleEndian(local + 28, 2);
        if (entry.DataOffset + entry.CompressedSize > directoryStart)
            return false;

        SetKind(entry, madeBy, attributes);
        // Bit 11 of the flags marks a UTF-8 name; otherwise the local 8-bit encoding is used.
        QString name = (flags & 0x800) != 0 ? QString::fromUtf8(entry.RawName) : QString::fromLocal8Bit(entry.RawName);
        qsizetype from = 0;
        // Example: "./a/b/" loses "./" here and the trailing "/" below, giving "a/b"; "../x" gives
        // "x".
        while (from < name.size() && (name.at(from) == QLatin1Char('.') || name.at(from) == QLatin1Char('/')))
            ++from;
        qsizetype to = name.size();
        while (to > from && name.at(to - 1) == QLatin1Char('/'))
            --to;
        entry.FilePath = name.mid(from, to - from);
        entries.append(entry);
    }
    m_Entries = entries;
    return true;
}

qint64 TZipArchive::UnpackedSize() const
{
    qint64 total = 0;
    // Each Size was checked against maxEntrySize in Open, but the sum itself has no limit.
    for (const TEntry& entry : m_Entries)
        total += entry.Size;
    return total;
}

bool TZipArchive::Read(const TEntry& entry, const TSink& sink)
{
    QByteArray packed(int(PieceSize), Qt::Uninitialized);
    QByteArray unpacked(int(PieceSize), Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    qint64 offset = entry.DataOffset;
    qint64 left = entry.CompressedSize;
    qint64 total = 0;
    // Counts and checksums every piece before the sink sees it; a piece that would pass the
    // directory's Size is never handed on. Empty pieces are not passed to the sink.
    const auto deliver = [&](const char* data, qint64 size) {
        total += size;
        // Data that runs longer than claimed is damaged.
        if (total > entry.Size)
            return false;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(size));
        return size == 0 || sink(data, size);
    };

    if (entry.Method == 0) {
        while (left > 0) {
            const qint64 piece = qMin(left, PieceSize);
            // Stored data is copied through in pieces of at most 64 KiB.
            if (!ReadAt(offset, piece, packed.data()) || !deliver(packed.constData(), piece))
                return false;
            offset += piece;
            left -= piece;
        }
        return total == entry.Size && crc == entry.Crc;
    }

    if (!m_Inflating) {
        m_Stream = z_stream();
        // A negative window size selects raw deflate with no zlib header, as zip entries store it.
        if (inflateInit2(&m_Stream, -MAX_WBITS) != Z_OK)
            return false;
        m_Inflating = true;
    } else if (inflateReset(&m_Stream) != Z_OK) {
        return false;
    }
    m_Stream.avail_in = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        // New input is read only after the last piece has been used up, so packed is never
        // overwritten while zlib still reads from it.
        if (m_Stream.avail_in == 0 && left > 0) {
            const qint64 piece = qMin(left, PieceSize);
            if (!ReadAt(offset, piece, packed.data()))
                return false;
            offset += piece;
            left -= piece;
            m_Stream.next_in = reinterpret_cast<Bytef*>(packed.data());
            m_Stream.avail_in = uInt(piece);
        }
        m_Stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
        m_Stream.avail_out = uInt(unpacked.size());
        // No progress (input used up before the stream's end) is an error too.
        result = inflate(&m_Stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return false;
        // What zlib wrote is the buffer size less the output room left over.
        if (!deliver(unpacked.constData(), unpacked.size() - qint64(m_Stream.avail_out)))
            return false;
    }
    return total == entry.Size && crc == entry.Crc;
}

bool TZipArchive::Read(const TEntry& entry, QByteArray& data)
{
    data.clear();
    // Size is bounded by maxEntrySize, so the reserve cannot exceed the limit given to Open.
    data.reserve(entry.Size);
    return Read(entry, [&data](const char* piece, qint64 size) {
        data.append(piece, size);
        return true;
    });
}

bool TZipArchive::ReadAt(qint64 offset, qint64 length, char* data)
{
    qint64 done = 0;
    while (done < length) {
        // pread reads at an absolute offset without moving the descriptor's position; short reads
        // are continued and an interrupted call is retried.
        const ssize_t got = ::pread(m_Fd, data + done, size_t(length - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        // An end of file (0) before length bytes counts as a failure, like an error.
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool TZipArchive::ReadAt(qint64 offset, qint64 length, QByteArray& data)
{
    data.resize(length);
    return ReadAt(offset, length, data.data());
}

bool ReadZipComment(const QString& path, QByteArray& comment)
{
    comment.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < EndRecordSize)
        return false;
    const qint64 tailStart = size - qMin<qint64>(size, EndRecordSize + 0xFFFF);
    if (!file.seek(tailStart))
        return false;
    // Reads the same tail as Open, but through QFile rather than the archive's descriptor.
    const QByteArray tail = file.read(size - tailStart);
    if (tail.size() != size - tailStart)
        return false;
    const qsizetype end = FindEndRecord(tail);
    if (end < 0)
        return false;
    const qsizetype length = ReadLittleEndian(tail.constData() + end + 20, 2);
    // mid clips the comment to what the tail holds when the chosen record's length runs past the
    // end.
    comment = tail.mid(end + EndRecordSize, length);
    return true;
}

bool AppendZipComment(QIODevice& device, const QByteArray& comment)
{
    const qint64 size = device.size();
    // The comment-length field holds 16 bits, so longer comments cannot be recorded.
    if (comment.size() > 0xFFFF || size < EndRecordSize)
        return false;
    // Little-endian length: a 300-byte comment gives 0x2C, 0x01.
    const char length[2] = {char(comment.size() & 0xFF), char((comment.size() >> 8) & 0xFF)};
    // The last two bytes of a comment-less end record are its comment-length field; the comment
    // then goes right after them.
    return device.seek(size - 2) && device.write(length, 2) == 2 && device.seek(size)
        && device.write(comment) == comment.size();
}
