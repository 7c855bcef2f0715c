#pragma once

#include <QLabel>

// A one-line label that never asks for more width than it is given: a text
// too long for it is drawn shortened with "…", and the whole text is then
// its tool tip (shown on hover and on tap-and-hold). text() stays the whole
// text.
class TElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    QSize minimumSizeHint() const override;
    // True when the text does not fit the label's current width.
    bool IsElided() const;
    // The text as it is drawn at the current width.
    QString ShownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool IsPlainLine() const;
    int TextWidth() const;
    void UpdateToolTip();

    Qt::TextElideMode m_Mode;
};
