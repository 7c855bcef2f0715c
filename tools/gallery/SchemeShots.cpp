// The connection-scheme pictures: a contact sheet of all of them, and two
// pictures with the stand overlays painted over them as the viewer does.

#include "Shots.h"

#include "ResultVocabulary.h"

#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace gallery {

namespace {

// A scheme picture with a stand overlay over its top-left corner.
QImage WithStand(int scheme, const QString& stand)
{
    // The scheme is converted to ARGB32, and SourceOver blends the overlay's transparent parts
    // over it, anchored at the top-left corner.
    QImage image(SchemeFileName(scheme));
    image = image.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, QImage(stand));
    return image;
}

// One contact-sheet tile: a picture and the caption drawn under it.
struct TCell
{
    QImage image;
    QString label;
};

QImage ContactSheet(const QList<TCell>& cells)
{
    const int columns = 4;
    const QSize thumb(470, 235);
    const int label = 28;
    const int pad = 10;
    // Rows are rounded up. Ten cells give (10 + 3) / 4 = 3 rows, so the sheet is 4 × 480 + 10 =
    // 1930 pixels wide and 3 × 273 + 10 = 829 pixels high.
    const int rows = int((cells.size() + columns - 1) / columns);
    QImage sheet(columns * (thumb.width() + pad) + pad, rows * (thumb.height() + label + pad) + pad,
                 QImage::Format_RGB32);
    sheet.fill(QColor(0xCF, 0xD8, 0xDC));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    for (int i = 0; i < cells.size(); ++i) {
        // Cells fill the grid left to right, then top to bottom; i = 5 lands in column 1 of row 1.
        const QPoint at(pad + (i % columns) * (thumb.width() + pad), pad + (i / columns) * (thumb.height() + label + pad));
        // Keeping the aspect ratio can leave the scaled picture smaller than the tile. The white
        // fill covers the rest, and the picture is drawn from the tile's top-left corner.
        const QImage scaled = cells[i].image.scaled(thumb, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.fillRect(QRect(at, thumb), Qt::white);
        painter.drawImage(at, scaled);
        painter.setPen(QColor(0x26, 0x32, 0x38));
        // The caption is centred in the 28-pixel strip under the tile.
        painter.drawText(QRect(at + QPoint(0, thumb.height()), QSize(thumb.width(), label)),
                         Qt::AlignCenter, cells[i].label);
    }
    return sheet;
}

} // namespace

void ShootSchemes()
{
    QList<TCell> cells;
    // Each scheme index up to SchemeCount gets a tile captioned with its index and file name; the
    // two overlay pictures are appended after them.
    for (int scheme = 0; scheme < SchemeCount; ++scheme) {
        const QString path = SchemeFileName(scheme);
        cells.append({QImage(path), QStringLiteral("%1: %2").arg(scheme).arg(QFileInfo(path).fileName())});
    }
    // One-input scheme under stand1, three-lead schemes under stand3.
    const QImage one = WithStand(19, QStringLiteral(":/schemes/stand1.png"));
    const QImage three = WithStand(29, QStringLiteral(":/schemes/stand3.png"));
    // This overlay picture is only saved as its own image and is not added to the sheet.
    const QImage bushings = WithStand(1, QStringLiteral(":/schemes/stand3.png"));
    cells.append({one, QStringLiteral("19 + stand1.png")});
    cells.append({three, QStringLiteral("29 + stand3.png")});
    SaveImage(QStringLiteral("schemes_contact_sheet"), ContactSheet(cells));
    SaveImage(QStringLiteral("scheme_19_stand1"), one);
    SaveImage(QStringLiteral("scheme_29_stand3"), three);
    SaveImage(QStringLiteral("scheme_01_stand3"), bushings);
}

} // namespace gallery
