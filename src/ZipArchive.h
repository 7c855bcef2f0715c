#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include <zlib.h>

// Reads a zip file through its central directory. Open() checks every size
// and offset the archive claims against the file and the limit, so that no
// claim can make it reserve more than that or read past the end; entries
// are read by their place, not looked up by name.
class TZipArchive
{
public:
    // One entry as the central directory describes it, checked against the
    // archive file before any of its data is read.
    struct TEntry
    {
        // The name as stored: what a refusal looks at ("/etc/x", "../x").
        // Never holds a control character (Open refuses such an archive).
        QByteArray RawName;
        // The name with leading "/" and "." and trailing "/" cut, as Qt's
        // zip reader hands it out.
        QString FilePath;
        bool IsDir = false;
        bool IsFile = false;
        bool IsSymLink = false;
        quint16 Method = 0;
        quint32 Crc = 0;
        qint64 CompressedSize = 0;
        qint64 Size = 0;
        qint64 DataOffset = 0;
    };

    // Receives the unpacked data piece by piece; false stops the reading.
    using TSink = std::function<bool(const char* data, qint64 size)>;

    TZipArchive() = default;
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;
    ~TZipArchive();

    // False when the file isn't a zip archive this program can read, an
    // entry is larger than maxEntrySize once unpacked, or an entry's name
    // holds a NUL or another control character (the name the kernel would
    // see is not the one that was checked).
    bool Open(const QString& path, qint64 maxEntrySize);

    const QList<TEntry>& Entries() const { return m_Entries; }
    // The sum of the entries' unpacked sizes.
    qint64 UnpackedSize() const;

    // Unpacks an entry into sink in pieces; false when it is damaged (its
    // data doesn't unpack to the size and checksum the directory gives) or
    // the sink refused a piece. The sink may have had data by then.
    bool Read(const TEntry& entry, const TSink& sink);
    // The whole unpacked data of an entry.
    bool Read(const TEntry& entry, QByteArray& data);

    // Whether a raw entry name holds a byte below 0x20 or 0x7F.
    static bool HasControlCharacter(const QByteArray& name);

private:
    bool ReadAt(qint64 offset, qint64 length, char* data);
    bool ReadAt(qint64 offset, qint64 length, QByteArray& data);

    int m_Fd = -1;
    QList<TEntry> m_Entries;
    z_stream m_Stream {};
    bool m_Inflating = false;
};

class QIODevice;

// The comment of the zip file at path (empty when it has none), taken from
// the end record as TZipArchive::Open finds it. False when the file can't
// be read or holds no end record.
bool ReadZipComment(const QString& path, QByteArray& comment);

// Gives a zip file just written a comment. device holds the whole file,
// which ends in an end record without a comment (as Qt's zip writer leaves
// it), and is open for writing. False when the comment is too long or a
// write failed.
bool AppendZipComment(QIODevice& device, const QByteArray& comment);
