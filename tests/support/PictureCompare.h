#pragma once

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>

// Compares two pictures pixel by pixel in the format that `actual` holds (a
// pixmap's picture is premultiplied; turning it back moves a channel by a
// unit on some processors and not on others), a channel differing by at
// most `tolerance` units. Empty when they match, else the first difference.
inline QString PictureDifference(const QImage& actual, const QImage& expected, int tolerance = 1)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    const QImage other = expected.convertToFormat(actual.format());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = other.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                    std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
            if (d > tolerance)
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x).arg(y).arg(a, 8, 16, QLatin1Char('0')).arg(e, 8, 16, QLatin1Char('0'));
        }
    return QString();
}
