// Renders SVG pictures to PNG or ICO files for the picture generator.
// Reads tab-separated lines "<svg file> <output file> <width> <height>"
// from standard input or from the list file given as the only argument.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

static bool Render(const QString& svg, const QString& out, int width, int height)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "invalid SVG: %s\n", qPrintable(svg));
        return false;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, width, height));
    }
    QImageWriter writer(out);
    // Qt's PNG writer takes the compression as 0 to 100 (zlib level 0 to 9).
    if (out.endsWith(QLatin1String(".png")))
        writer.setCompression(100);
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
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
        const QStringList f = lines.readLine().split(QLatin1Char('\t'));
        if (f.size() != 4)
            continue;
        if (!Render(f[0], f[1], f[2].toInt(), f[3].toInt()))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
