/*
 * Tests TZipArchive and the zip comment helpers on archives written to a temporary directory. The
 * archives come from CraftedZip, whose TCraftedEntry fields can misstate sizes or the CRC, and
 * from Qt's private QZipWriter. Every archive is opened with a 4 MiB Limit. The cases separate
 * archives that Open refuses outright from damaged entries that open but fail in Read, and they
 * check that a comment appended to the end record reads back without breaking the entries.
 */
#include "CraftedZip.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <private/qzipwriter_p.h>

namespace {

// Passed to every Open call; an archive holding an entry that claims Limit + 1 unpacked bytes is
// refused.
constexpr qint64 Limit = 4 * 1024 * 1024;

QByteArray Noise(qsizetype size)
{
    // The fixed seed 7 makes the content the same on every run, and masking to 64 byte values
    // gives deflate something to compress.
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& c : data)
        c = char(generator.bounded(256) & 0x3F); // some repetition for deflate
    return data;
}

TCraftedEntry Entry(const QByteArray& name, const QByteArray& content, bool deflate = true)
{
    TCraftedEntry entry;
    entry.Name = name;
    entry.Content = content;
    entry.Deflate = deflate;
    return entry;
}

} // namespace

// Lets QFETCH carry a whole TCraftedEntry in the damaged rows.
Q_DECLARE_METATYPE(TCraftedEntry)

class tst_ZipArchive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_Dir;

    // Every call writes to the same test.zip, replacing the previous archive; an empty path is
    // returned when the file cannot be written completely.
    QString Write(const QByteArray& zip)
    {
        const QString path = m_Dir.filePath(QStringLiteral("test.zip"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(zip) != zip.size())
            return QString();
        return path;
    }

private slots:
    // Entries of several pieces, stored and deflated, come back whole in
    // both reading modes; sizes and kinds are as the directory says.
    void roundTrip()
    {
        // One MiB plus 17 bytes is large enough that the streaming Read hands over more than one
        // piece, which the loop checks below.
        const QByteArray big = Noise(1024 * 1024 + 17);
        const QString path = Write(CraftedZip({Entry("a/big.bin", big), Entry("a/stored.bin", big, false),
                                               Entry("empty.txt", QByteArray()), Entry("dir/", QByteArray(), false)}));
        TZipArchive zip;
        QVERIFY(zip.Open(path, Limit));
        const QList<TZipArchive::TEntry>& entries = zip.Entries();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries.at(0).FilePath, QStringLiteral("a/big.bin"));
        QVERIFY(entries.at(0).IsFile);
        QVERIFY(entries.at(3).IsDir);
        // The directory entry is recorded with a trailing slash, and FilePath comes back without
        // it.
        QCOMPARE(entries.at(3).FilePath, QStringLiteral("dir"));
        // The empty file and the directory add nothing, so only the two copies of big count.
        QCOMPARE(zip.UnpackedSize(), 2 * big.size());
        for (int i = 0; i < 2; ++i) {
            QByteArray data;
            QVERIFY(zip.Read(entries.at(i), data));
            QVERIFY(data == big);
            int pieces = 0;
            QByteArray streamed;
            QVERIFY(zip.Read(entries.at(i), [&](const char* piece, qint64 size) {
                ++pieces;
                streamed.append(piece, size);
                return true;
            }));
            QVERIFY(streamed == big);
            QVERIFY(pieces > 1);
        }
        // Pre-filled so the check shows that Read replaces the output rather than appending to it.
        QByteArray data("x");
        QVERIFY(zip.Read(entries.at(2), data));
        QVERIFY(data.isEmpty());
        // A sink that refuses stops the reading.
        QVERIFY(!zip.Read(entries.at(0), [](const char*, qint64) { return false; }));
    }

    // An archive written by Qt's own zip writer reads back.
    void readsQtArchive()
    {
        const QString path = m_Dir.filePath(QStringLiteral("qt.zip"));
        {
            QZipWriter writer(path);
            writer.addDirectory(QStringLiteral("base/Folder"));
            writer.addFile(QStringLiteral("base/Folder/object.json"), QByteArray("{\"a\": 1}"));
            writer.close();
        }
        TZipArchive zip;
        QVERIFY(zip.Open(path, Limit));
        QCOMPARE(zip.Entries().size(), 2);
        QByteArray data;
        QVERIFY(zip.Read(zip.Entries().at(1), data));
        QCOMPARE(data, QByteArray("{\"a\": 1}"));
    }

    // Archives refused by Open, before any data is read.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("zip");
        const TCraftedEntry good = Entry("good.txt", "fine");
        // The lengths are given explicitly because a literal stops at its first NUL.
        QTest::newRow("NUL in a name") << CraftedZip({good, Entry(QByteArray("fw.bin\0.txt", 11), "x")});
        QTest::newRow("NUL after ..") << CraftedZip({Entry(QByteArray("a/..\0/x", 7), "x")});
        QTest::newRow("control character") << CraftedZip({good, Entry("a\nb.txt", "x")});
        QTest::newRow("DEL") << CraftedZip({good, Entry("a\x7f" "b.txt", "x")});
        TCraftedEntry oversize = Entry("big.bin", "small");
        oversize.ClaimedSize = Limit + 1;
        QTest::newRow("claimed size over the limit") << CraftedZip({good, oversize});
        TCraftedEntry past = Entry("past.bin", "data");
        // Claims 4096 compressed bytes for four bytes of data, so the data would run into the
        // directory.
        past.ClaimedCompressed = 4096;
        QTest::newRow("data past the directory") << CraftedZip({good, past});
        TCraftedEntry stored = Entry("stored.bin", "data", false);
        // A stored entry claiming 5 unpacked bytes for 4 stored ones has sizes that cannot agree.
        stored.ClaimedSize = 5;
        QTest::newRow("stored sizes differ") << CraftedZip({stored});
        QByteArray truncated = CraftedZip({good});
        truncated.chop(1);
        // Dropping the last byte leaves the end record incomplete.
        QTest::newRow("truncated end record") << truncated;
        // The end-record signature followed by bytes that form no valid record.
        QTest::newRow("not a zip") << QByteArray("PK\x05\x06", 4) + QByteArray(" and nothing else at all");
    }
    void refused()
    {
        QFETCH(QByteArray, zip);
        TZipArchive archive;
        QVERIFY(!archive.Open(Write(zip), Limit));
    }

    // Entries whose data doesn't match what the directory claims open, but
    // don't read.
    void damaged_data()
    {
        QTest::addColumn<TCraftedEntry>("entry");
        // The structure is valid, so Open succeeds; only checking the data while reading can catch
        // the wrong CRC.
        TCraftedEntry crc = Entry("crc.bin", Noise(200000));
        crc.BadCrc = true;
        QTest::newRow("bad CRC, deflated") << crc;
        crc.Deflate = false;
        QTest::newRow("bad CRC, stored") << crc;
        TCraftedEntry longer = Entry("longer.bin", Noise(200000));
        // The unpacked stream grows past its claimed 1000 bytes, so Read has to stop and fail.
        longer.ClaimedSize = 1000;
        QTest::newRow("unpacks longer than claimed") << longer;
        TCraftedEntry shorter = Entry("shorter.bin", Noise(1000));
        shorter.ClaimedSize = 2000;
        QTest::newRow("unpacks shorter than claimed") << shorter;
        TCraftedEntry cut = Entry("cut.bin", Noise(200000));
        // Only 100 compressed bytes of a 200000-byte stream are claimed, so inflating ends before
        // the stream does.
        cut.ClaimedCompressed = 100;
        QTest::newRow("deflate stream cut short") << cut;
    }
    void damaged()
    {
        QFETCH(TCraftedEntry, entry);
        TZipArchive archive;
        QVERIFY(archive.Open(Write(CraftedZip({entry})), Limit));
        QByteArray data;
        QVERIFY(!archive.Read(archive.Entries().at(0), data));
    }

    // A comment given to what Qt's writer wrote is read back, also one that
    // holds the end record's signature, and leaves the entries readable.
    void comment()
    {
        QByteArray zip;
        {
            QBuffer buffer(&zip);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QZipWriter writer(&buffer);
            writer.addFile(QStringLiteral("a/b.json"), QByteArray("{}"));
            writer.close();
        }
        QByteArray comment;
        // An archive written by QZipWriter has no comment, and reading one still succeeds with an
        // empty result.
        QVERIFY(ReadZipComment(Write(zip), comment));
        QVERIFY(comment.isEmpty());

        // The text carries the end record's signature bytes, so any search for the record's start
        // must not be taken in by them.
        const QByteArray text = QByteArray("Уровень PK\x05\x06 ") + QByteArray(30, 'x');
        {
            QBuffer buffer(&zip);
            // ReadWrite because AppendZipComment has to read the existing end record before it
            // extends the buffer.
            QVERIFY(buffer.open(QIODevice::ReadWrite));
            QVERIFY(AppendZipComment(buffer, text));
        }
        const QString path = Write(zip);
        QVERIFY(ReadZipComment(path, comment));
        QCOMPARE(comment, text);
        TZipArchive archive;
        QVERIFY(archive.Open(path, Limit));
        QCOMPARE(archive.Entries().size(), 1);
        QByteArray data;
        QVERIFY(archive.Read(archive.Entries().at(0), data));
        QCOMPARE(data, QByteArray("{}"));

        // A file that is not a zip but is longer than an end record makes ReadZipComment return
        // false.
        QVERIFY(!ReadZipComment(Write("not a zip at all, longer than an end record"), comment));
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(tst_ZipArchive)
#include "tst_ziparchive.moc"
