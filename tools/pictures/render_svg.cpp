// Renders SVG pictures to PNG or ICO files for the picture generators.
// Reads tab-separated lines "<svg file> <output file> <width> <height>"
// from standard input or from the list file given as the only argument.
// A fifth field "palette" writes an 8-bit palette PNG (at most 256 colours).
#include <QFile>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One distinct colour and the number of pixels that have it. The count weights the colour in the
// median cut and in the means.
struct TColour
{
    QRgb rgba;
    qint64 count;
};

// k from 0 to 3 picks red, green, blue or alpha; any other k also gives alpha.
int Channel(QRgb c, int k)
{
    switch (k) {
    case 0: return qRed(c);
    case 1: return qGreen(c);
    case 2: return qBlue(c);
    default: return qAlpha(c);
    }
}

// Weighted mean of a run of colours.
QRgb Mean(std::vector<TColour>::const_iterator begin, std::vector<TColour>::const_iterator end)
{
    double sum[4] = {0, 0, 0, 0};
    double n = 0;
    for (auto it = begin; it != end; ++it) {
        for (int k = 0; k < 4; ++k)
            sum[k] += double(Channel(it->rgba, k)) * double(it->count);
        n += double(it->count);
    }
    // Each channel is the count-weighted mean, rounded to nearest. Example: red 0 on 3 pixels and
    // red 255 on 1 pixel give 255/4 + 0.5 = 64.25, so 64. Every range passed in is non-empty, so n
    // is positive.
    auto v = [&](int k) { return int(sum[k] / n + 0.5); };
    return qRgba(v(0), v(1), v(2), v(3));
}

// Median cut over the colours that are not kept exactly.
void MedianCut(std::vector<TColour> rest, int entries, QList<QRgb>& palette)
{
    // Boxes are index ranges into rest. Splitting a box sorts rest in place only within that box's
    // range.
    struct TBox { size_t begin, end; };
    std::vector<TBox> boxes;
    // With no colours there are no boxes, and nothing is added to the palette.
    if (!rest.empty())
        boxes.push_back({0, rest.size()});
    // Returns the widest channel range in the box and sets widest to that channel. On a tie, the
    // earlier channel in red, green, blue, alpha order is kept.
    auto spread = [&](const TBox& b, int& widest) {
        int best = -1;
        for (int k = 0; k < 4; ++k) {
            int lo = 255, hi = 0;
            for (size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, Channel(rest[i].rgba, k));
                hi = std::max(hi, Channel(rest[i].rgba, k));
            }
            if (hi - lo > best) {
                best = hi - lo;
                widest = k;
            }
        }
        return best;
    };
    // Splits until there are entries boxes, one palette entry each. It stops early once no box
    // holds two colours.
    while (int(boxes.size()) < entries) {
        int pick = -1, channel = 0;
        double score = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2)
                continue;
            int k = 0;
            qint64 weight = 0;
            for (size_t j = boxes[i].begin; j < boxes[i].end; ++j)
                weight += rest[j].count;
            // The score is the channel range times the pixel count, so large, spread-out boxes are
            // split first. The colours are distinct, so any box with two or more of them has a
            // spread of at least 1 and a positive score.
            const double s = double(spread(boxes[i], k)) * double(weight);
            if (s > score) {
                score = s;
                pick = int(i);
                channel = k;
            }
        }
        if (pick < 0)
            break;
        TBox box = boxes[size_t(pick)];
        std::sort(rest.begin() + qsizetype(box.begin), rest.begin() + qsizetype(box.end),
                  [channel](const TColour& a, const TColour& b) {
                      return Channel(a.rgba, channel) < Channel(b.rgba, channel);
                  });
        qint64 total = 0, half = 0;
        for (size_t j = box.begin; j < box.end; ++j)
            total += rest[j].count;
        // The cut is the first index where the pixels before it reach half the box's total, capped
        // at end-1 so that both halves keep at least one colour. Example: counts 5, 1, 1, 1 (total
        // 8) reach 5 after the first colour, and 10 >= 8, so the box splits into {5} and {1,1,1}.
        size_t cut = box.begin + 1;
        for (size_t j = box.begin; j < box.end - 1; ++j) {
            half += rest[j].count;
            cut = j + 1;
            if (half * 2 >= total)
                break;
        }
        boxes[size_t(pick)] = {box.begin, cut};
        boxes.push_back({cut, box.end});
    }
    for (const TBox& b : boxes)
        palette << Mean(rest.cbegin() + qsizetype(b.begin), rest.cbegin() + qsizetype(b.end));
}

// At most 256 colours: the colours of large areas are kept exactly, the
// antialiased edges share the remaining entries.
QImage ToPalette(const QImage& argb)
{
    // Counts each exact straight-ARGB value, so the same colour at two opacities makes two
    // entries.
    QHash<QRgb, qint64> histogram;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            ++histogram[row[x]];
    }
    std::vector<TColour> colours;
    colours.reserve(size_t(histogram.size()));
    for (auto it = histogram.cbegin(); it != histogram.cend(); ++it)
        colours.push_back({it.key(), it.value()});
    // Most frequent first; ties by value, so that the same picture always
    // gets the same palette.
    std::sort(colours.begin(), colours.end(), [](const TColour& a, const TColour& b) {
        return a.count != b.count ? a.count > b.count : a.rgba < b.rgba;
    });

    QList<QRgb> palette;
    const qint64 pixels = qint64(argb.width()) * argb.height();
    size_t kept = 0;
    // Keeps up to 96 of the most frequent colours exactly. If the picture has at most 256 colours,
    // it keeps them in frequency order; otherwise it keeps only colours that cover at least 1/2000
    // of the pixels. Example: a 200x100 picture with 300 colours keeps a colour only if it has 10
    // pixels or more. With at most 256 colours, the remainder fits the 160 boxes left, so every
    // colour still ends up exact.
    while (kept < colours.size() && kept < 96
           && (colours.size() <= 256 || colours[kept].count * 2000 >= pixels))
        palette << colours[kept++].rgba;
    // Any remaining colours share the 256 - kept entries that are left.
    if (kept < colours.size())
        MedianCut(std::vector<TColour>(colours.begin() + qsizetype(kept), colours.end()),
                  256 - int(kept), palette);

    // Caches each source colour's index, so the nearest-entry search runs once per distinct colour
    // rather than once per pixel.
    QHash<QRgb, uchar> nearest;
    auto index = [&](QRgb c) {
        auto found = nearest.constFind(c);
        if (found != nearest.cend())
            return *found;
        int best = 0;
        qint64 bestDistance = -1;
        for (int i = 0; i < palette.size(); ++i) {
            qint64 d = 0;
            for (int k = 0; k < 4; ++k) {
                const qint64 v = Channel(c, k) - Channel(palette[i], k);
                d += v * v;
            }
            // The distance is squared over all four channels, alpha included. On a tie, the lower
            // index is kept.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        nearest.insert(c, uchar(best));
        // The palette has at most 96 + (256 - 96) entries, so every index fits in a uchar.
        return uchar(best);
    };
    QImage indexed(argb.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            out[x] = index(row[x]);
    }
    return indexed;
}

} // namespace

static bool Render(const QString& svg, const QString& out, int width, int height, bool palette)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "invalid SVG: %s\n", qPrintable(svg));
        return false;
    }
    // The picture is drawn premultiplied, then converted below to straight ARGB32, so that the
    // histogram and the palette see unpremultiplied colours.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill keeps areas the SVG leaves empty transparent in the output.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
        // The SVG is scaled to the given width and height.
        renderer.render(&painter, QRectF(0, 0, width, height));
    }
    QImageWriter writer(out);
    // Qt's PNG writer takes the compression as 0 to 100 (zlib level 0 to 9).
    if (out.endsWith(QLatin1String(".png")))
        writer.setCompression(100);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // The writer picks the format from the file's suffix, such as .png or .ico.
    if (!writer.write(palette ? ToPalette(argb) : argb)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(out),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QFile input;
    if (argc > 1) {
        input.setFileName(QString::fromLocal8Bit(argv[1]));
        if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
            return 2;
    } else if (!input.open(stdin, QIODevice::ReadOnly | QIODevice::Text)) {
        return 2;
    }
    QTextStream lines(&input);
    int failures = 0;
    while (!lines.atEnd()) {
        // Fields are split on tabs only. A line with other than 4 or 5 fields, blank lines
        // included, is skipped without counting as a failure.
        const QStringList f = lines.readLine().split(QLatin1Char('\t'));
        if (f.size() != 4 && f.size() != 5)
            continue;
        // A fifth field other than palette is ignored, and the picture is written in full colour.
        const bool palette = f.size() == 5 && f[4] == QLatin1String("palette");
        if (!Render(f[0], f[1], f[2].toInt(), f[3].toInt(), palette))
            ++failures;
    }
    // Exits with 1 if any listed picture failed, 2 if the list could not be opened, and 0
    // otherwise.
    return failures == 0 ? 0 : 1;
}
