/*
 * Turns icon names into pixmaps and multi-size icons. Each name is resolved through IconPath, and
 * the pictures are cached in QPixmapCache under keys built from the name and size. Overlayed
 * pictures are painted from the cached single layers and cached under keys of their own, so a
 * combination is drawn again only after the cache drops it. GetIcon and GetOverlayedIcon add a
 * size only when its files exist.
 */
#include "Pixmaps.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>

const int IconSizes[4] = {16, 22, 32, 48};

QString IconPath(const QString& name, int size)
{
    // An existing file path wins for every size, so such a name gives the same file at 16 as at
    // 48.
    if (QFile::exists(name))
        return name;
    if (size == 0)
        return QStringLiteral(":/icons/%1.png").arg(name);
    // For example, name "tree_meas" with size 22 gives ":/icons/tree_meas-22.png".
    return QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
}

QPixmap GetPixmap(const QString& name, int size)
{
    // Size 0 has its own key, so "pixmap:x" and "pixmap:x:16" are cached apart even when both
    // resolve to one file.
    const QString key = size == 0 ? QStringLiteral("pixmap:%1").arg(name)
                                  : QStringLiteral("pixmap:%1:%2").arg(name).arg(size);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap.load(IconPath(name, size));
    // A failed load is not cached, so a missing file is looked up again on every call.
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon GetIcon(const QString& name)
{
    QIcon icon;
    for (int size : IconSizes) {
        const QString path = IconPath(name, size);
        // Sizes without a file are skipped; when no size exists the icon stays empty.
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size), QIcon::Normal, QIcon::Off);
    }
    return icon;
}

namespace {

QPixmap Overlay(const QString& key, const QStringList& names, int size)
{
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;

    result = QPixmap(size, size);
    // A size of 0 or less gives a null pixmap, and no layer is painted.
    if (size > 0) {
        // Transparent fill, so the parts no layer covers stay see-through.
        result.fill(Qt::transparent);
        QPainter painter(&result);
        for (const QString& name : names) {
            // Layers are drawn in list order, each over the previous one; a layer that fails to
            // load is skipped and the rest are still drawn.
            const QPixmap layer = GetPixmap(name, size);
            if (!layer.isNull())
                painter.drawPixmap(0, 0, layer);
        }
    }
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace

QPixmap GetOverlayedPixmap(const QString& base, const QString& overlay, int size)
{
    // For example, base "a", overlay "b" and size 32 give the key "overlayed:a:b:32".
    const QString key = QStringLiteral("overlayed:%1:%2:%3").arg(base, overlay).arg(size);
    return Overlay(key, {base, overlay}, size);
}

QIcon GetOverlayedIcon(const QString& base, const QString& overlay)
{
    QIcon icon;
    for (int size : IconSizes) {
        // A size is offered only when both layers have a file at it, so a missing overlay size
        // leaves that size out rather than showing the bare base.
        if (QFile::exists(IconPath(base, size)) && QFile::exists(IconPath(overlay, size)))
            icon.addPixmap(GetOverlayedPixmap(base, overlay, size), QIcon::Normal, QIcon::Off);
    }
    return icon;
}

QPixmap GetOverlayed2Pixmap(const QString& a, const QString& b, const QString& c, int size)
{
    // The "overlayed2" prefix keeps three-layer keys apart from two-layer ones with the same
    // names.
    const QString key = QStringLiteral("overlayed2:%1:%2:%3:%4").arg(a, b, c).arg(size);
    return Overlay(key, {a, b, c}, size);
}
