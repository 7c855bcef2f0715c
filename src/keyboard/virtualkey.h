#pragma once

#include <QPushButton>
#include <QString>

// One key of the on-screen keyboard: a push button named after its key.
// The label shrinks or grows with the key; keys never take the focus.
class TVirtualKey : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool pressed READ isKeyPressed WRITE setKeyPressed)
    Q_PROPERTY(bool current READ isCurrent WRITE setCurrent)
    Q_PROPERTY(int keywidth READ keyWidth WRITE setKeyWidth)
    Q_PROPERTY(int keyheight READ keyHeight WRITE setKeyHeight)

public:
    TVirtualKey(const QString& name, const QString& iconPath, int width, int height,
                QWidget* parent = nullptr);

    bool isKeyPressed() const { return m_pressed; }
    void setKeyPressed(bool value) { m_pressed = value; }
    bool isCurrent() const { return m_current; }
    void setCurrent(bool value) { m_current = value; }

    int keyWidth() const { return width(); }
    void setKeyWidth(int value) { resize(value, height()); }
    int keyHeight() const { return height(); }
    void setKeyHeight(int value) { resize(width(), value); }

    // Keys are sized by the keyboard's grid, not by their labels: a letter
    // key and a picture key of the same span get the same room.
    QSize sizeHint() const override { return minimumSize(); }

signals:
    void keyPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_clicked();

private:
    bool m_pressed = false;
    bool m_current = false;
};
