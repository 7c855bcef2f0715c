#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Icon names are file names below ":/icons/" without ".png"
// ("tree_meas", "panel_led_green_on"); a full file or resource path that
// exists is taken as it is. Pictures are kept in QPixmapCache.

// The sizes offered by the multi-size icons, in this order.
extern const int IconSizes[4];

// The file for a name: the name itself when such a file exists, else
// ":/icons/<name>.png" (size 0) or ":/icons/<name>-<size>.png".
QString IconPath(const QString& name, int size);

// The cached picture; null when no file answers the name.
QPixmap GetPixmap(const QString& name, int size = 0);

// Icon with every existing sized file (16, 22, 32, 48) of the name.
QIcon GetIcon(const QString& name);

// base with overlay painted over it at (0, 0) on a transparent square.
QPixmap GetOverlayedPixmap(const QString& base, const QString& overlay, int size);
QIcon GetOverlayedIcon(const QString& base, const QString& overlay);

// a with b and then c painted over it.
QPixmap GetOverlayed2Pixmap(const QString& a, const QString& b, const QString& c, int size);
