/*
 * Draws a single-line plain text shortened to the label's inner width and keeps the tool tip in
 * step with that shortening. Rich, wrapped or multi-line text and pixmaps fall back to QLabel's
 * own drawing. IsPlainLine picks the path, and ShownText, IsElided, the size hint and painting all
 * go through it.
 */
#include "ElidedLabel.h"

#include <QGestureEvent>
#include <QPainter>
#include <QStyle>
#include <QTapAndHoldGesture>
#include <QToolTip>

namespace {

// What is left of a shortened text at least: a few letters and the "…".
constexpr int MinimumLetters = 6;

} // namespace

TElidedLabel::TElidedLabel(QWidget* parent, Qt::TextElideMode mode)
    : QLabel(parent)
    , m_Mode(mode)
{
    // Word wrap must stay off: IsPlainLine returns false once it is on, and eliding stops.
    setWordWrap(false);
    // Needed so that event() receives the tap-and-hold gestures that show the tool tip.
    grabGesture(Qt::TapAndHoldGesture);
}

bool TElidedLabel::IsPlainLine() const
{
    return !wordWrap() && pixmap().isNull() && !text().contains(QLatin1Char('\n'))
           && (textFormat() == Qt::PlainText || !Qt::mightBeRichText(text()));
}

int TElidedLabel::TextWidth() const
{
    const int m = margin();
    // The inner width leaves out the frame (contentsRect) and the margin on both sides. paintEvent
    // draws in the same rectangle, so the elided text is sized for the area it is painted into.
    return contentsRect().adjusted(m, m, -m, -m).width();
}

QSize TElidedLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    // Only plain lines may shrink. For example, with an average letter of 7 px and an ellipsis
    // character of 8 px the floor is 7*6+8 = 50 px; qMin keeps QLabel's hint if it is smaller.
    if (IsPlainLine())
        size.setWidth(qMin(size.width(), fontMetrics().averageCharWidth() * MinimumLetters
                                             + fontMetrics().horizontalAdvance(QChar(0x2026))));
    return size;
}

QString TElidedLabel::ShownText() const
{
    if (!IsPlainLine())
        return text();
    return fontMetrics().elidedText(text(), m_Mode, TextWidth());
}

bool TElidedLabel::IsElided() const
{
    // The elision is computed again on each call, so the answer follows the current width.
    return ShownText() != text();
}

void TElidedLabel::UpdateToolTip()
{
    const QString tip = IsElided() ? text() : QString();
    // Set only on change, so painting does not call setToolTip each time.
    if (toolTip() != tip)
        setToolTip(tip);
}

void TElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // A resize changes the available width, so the text may become elided or whole.
    UpdateToolTip();
}

void TElidedLabel::paintEvent(QPaintEvent* event)
{
    // setText is not virtual: the tool tip follows the text when it is drawn.
    UpdateToolTip();
    if (!IsPlainLine()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const int m = margin();
    const QRect area = contentsRect().adjusted(m, m, -m, -m);
    // Uses the label's alignment, palette, enabled state and foreground role.
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), ShownText(), foregroundRole());
}

bool TElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gesture = static_cast<QGestureEvent*>(event)->gesture(Qt::TapAndHoldGesture);
        // Only a finished gesture with a non-empty tip is consumed; every other event, including
        // gestures while the text is whole, goes to QLabel.
        if (gesture && gesture->state() == Qt::GestureFinished && !toolTip().isEmpty()) {
            // Shown 40 pixels above the label's top-left corner, converted to screen coordinates.
            QToolTip::showText(mapToGlobal(QPoint(0, -40)), toolTip(), this);
            return true;
        }
    }
    return QLabel::event(event);
}
