#pragma once

#include <QByteArray>
#include <QList>

// Zip files written byte by byte, for archives no zip tool makes: names
// holding a NUL, sizes that lie, damaged data.

// A claimed size that is the real one.
constexpr qint64 RealSize = -1;

struct TCraftedEntry
{
    QByteArray Name;
    QByteArray Content;
    bool Deflate = true;
    qint64 ClaimedCompressed = RealSize;
    qint64 ClaimedSize = RealSize;
    bool BadCrc = false;
    // The entry is listed this many times in the central directory, every
    // time with the same local header and data.
    int Listed = 1;
};

QByteArray CraftedZip(const QList<TCraftedEntry>& entries);

// A zip of one entry whose headers claim the sizes given in place of the
// real ones.
QByteArray OneEntryZip(const QByteArray& name, const QByteArray& content, bool deflate,
                       qint64 claimedCompressed, qint64 claimedSize);
