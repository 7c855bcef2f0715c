/*
 * Writes a zip archive in memory. For each entry it appends a local header and the data, and
 * collects the matching central directory records separately. The records and the end record
 * follow all the data. Sizes, CRC and the listing count come from each entry's fields, so the
 * headers can contradict the data.
 */
#include "CraftedZip.h"

#include <zlib.h>

namespace {

// Little-endian zip fields.
void Put(QByteArray& to, quint32 value, int bytes)
{
    // Least significant byte first. Bits above `bytes` bytes are dropped.
    for (int i = 0; i < bytes; ++i)
        to.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray CraftedZip(const QList<TCraftedEntry>& entries)
{
    QByteArray zip;
    QByteArray directory;
    int listed = 0;
    for (const TCraftedEntry& entry : entries) {
        // qCompress gives a 4-byte length, a 2-byte zlib head, the raw
        // deflate stream and a 4-byte check.
        const QByteArray zlib = qCompress(entry.Content);
        // (qCompress of nothing is its length alone: an empty deflate stream is written here.)
        const QByteArray data = !entry.Deflate   ? entry.Content
            : entry.Content.isEmpty()            ? QByteArray("\x03\x00", 2)
                                                 : zlib.mid(6, zlib.size() - 10);
        // Compressed size counts the bytes stored. Uncompressed size counts the original content.
        const qint64 compressed = entry.ClaimedCompressed == RealSize ? data.size() : entry.ClaimedCompressed;
        const qint64 size = entry.ClaimedSize == RealSize ? entry.Content.size() : entry.ClaimedSize;
        quint32 crc = quint32(
            crc32(0, reinterpret_cast<const Bytef*>(entry.Content.constData()), uInt(entry.Content.size())));
        // Flipping the lowest bit makes the stored CRC differ from the real one.
        if (entry.BadCrc)
            crc ^= 1;
        // Taken before the local header is appended, so every central record points at this
        // entry's local header.
        const quint32 offset = quint32(zip.size());
        // One writer for both headers: the central form adds the version-made-by field before the
        // shared fields, and comment, disk, attributes and offset after them.
        auto header = [&](QByteArray& to, bool central) {
            Put(to, central ? 0x02014b50 : 0x04034b50, 4);
            if (central)
                Put(to, 0x0314, 2); // made on Unix
            Put(to, 20, 2);
            Put(to, 0, 2);
            Put(to, entry.Deflate ? 8 : 0, 2);
            Put(to, 0, 4); // time and date
            Put(to, crc, 4);
            Put(to, quint32(compressed), 4);
            Put(to, quint32(size), 4);
            Put(to, quint32(entry.Name.size()), 2);
            Put(to, 0, 2);
            if (central) {
                Put(to, 0, 2); // comment
                Put(to, 0, 2); // disk
                Put(to, 0, 2);
                // Unix mode 0100644 sits in the upper half of the external attributes.
                Put(to, 0100644u << 16, 4);
                Put(to, offset, 4);
            }
            to += entry.Name;
        };
        header(zip, false);
        zip += data;
        // Every copy carries the same offset. Listed 0 leaves the data in the archive but out of
        // the directory.
        for (int i = 0; i < entry.Listed; ++i)
            header(directory, true);
        listed += entry.Listed;
    }
    const int directoryStart = zip.size();
    zip += directory;
    // End record: disk numbers 0, the record count for this disk and in total, the directory's
    // size and start, and no comment.
    Put(zip, 0x06054b50, 4);
    Put(zip, 0, 4);
    Put(zip, quint32(listed), 2);
    Put(zip, quint32(listed), 2);
    Put(zip, quint32(directory.size()), 4);
    Put(zip, quint32(directoryStart), 4);
    Put(zip, 0, 2);
    return zip;
}

// Fields not passed keep their defaults: a correct CRC, and listed once.
QByteArray OneEntryZip(const QByteArray& name, const QByteArray& content, bool deflate,
                       qint64 claimedCompressed, qint64 claimedSize)
{
    TCraftedEntry entry;
    entry.Name = name;
    entry.Content = content;
    entry.Deflate = deflate;
    entry.ClaimedCompressed = claimedCompressed;
    entry.ClaimedSize = claimedSize;
    return CraftedZip({entry});
}
