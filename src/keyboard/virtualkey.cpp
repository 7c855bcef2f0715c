#include "keyboard/virtualkey.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QResizeEvent>

namespace {
// Room left around the label and the icon inside a key.
constexpr int LabelSpare = 8;
constexpr int IconSpare = 6;
}

TVirtualKey::TVirtualKey(const QString& name, const QString& iconPath, int width, int height,
                         QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(name);

    // A key whose picture is missing shows its name instead.
    const QPixmap picture = iconPath.isEmpty() ? QPixmap() : QPixmap(iconPath);
    if (!picture.isNull())
        setIcon(QIcon(picture));
    else
        setText(name);

    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setMinimumSize(width, height);
    resize(width, height);

    connect(this, &QPushButton::clicked, this, &TVirtualKey::on_clicked);
}

void TVirtualKey::on_clicked()
{
    emit keyPressed();
}

void TVirtualKey::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);

    // Moves the label by at most half a point per resize: grows while two
    // half-point steps fit with room to spare, shrinks when none does.
    double size = font().pointSizeF();
    QFont fresh;
    for (int pass = 0; pass < 2; ++pass) {
        const QRect bounds = QFontMetrics(font()).boundingRect(text());
        if (bounds.height() < height() - LabelSpare && bounds.width() < width() - LabelSpare) {
            size += 0.5;
            if (size > 0) {
                fresh.setPointSizeF(size);
                setFont(fresh);
            }
        }
    }
    // A pixel-sized font has no point size; it is left alone.
    if (size - 0.5 > 0) {
        fresh.setPointSizeF(size - 0.5);
        setFont(fresh);
    }

    if (!icon().isNull()) {
        const int side = qMax(16, qMin(width(), height()) - IconSpare);
        setIconSize(QSize(side, side));
    }
}
