/*
 * Turns each grid from a TVirtualKeyLayout into one page of a stacked widget, switches pages when
 * a switch key is pressed, and passes every other key name on through keyPressed.
 */
#include "keyboard/virtualkeyboard.h"

#include "keyboard/virtualkeylayout.h"

#include <QGridLayout>
#include <QPalette>

namespace {
constexpr int KeyboardHeight = 200;
constexpr int KeySpacing = 4;
}

TVirtualKeyboard::TVirtualKeyboard(QFile& layoutFile, QWidget* parent, const QLocale& numberLocale)
    : QStackedWidget(parent)
{
    setMaximumHeight(KeyboardHeight);

    m_layout = new TVirtualKeyLayout(layoutFile, this, numberLocale);
    const QList<QGridLayout*> grids = m_layout->layouts();
    for (QGridLayout* grid : grids) {
        // Every grid gets the same margins and spacing so that the pages line up.
        grid->setContentsMargins(KeySpacing, KeySpacing, KeySpacing, KeySpacing);
        grid->setSpacing(KeySpacing);
        // Every column and row gets the same share, so a key spanning two
        // columns is twice as wide as a letter.
        for (int column = 0; column < grid->columnCount(); ++column)
            grid->setColumnStretch(column, 1);
        for (int row = 0; row < grid->rowCount(); ++row)
            grid->setRowStretch(row, 1);
        auto* page = new QWidget(this);
        // The page takes over the grid, and with it its keys; this is what TVirtualKeyLayout's
        // destructor checks before deleting a grid itself.
        page->setLayout(grid);
        addWidget(page);
    }

    setCurrentIndex(0);
    setFocusPolicy(Qt::NoFocus);

    QPalette background = palette();
    background.setColor(QPalette::All, QPalette::Window, QColor(0, 206, 209, 255));
    setPalette(background);
    setAutoFillBackground(true);

    // Key names reach this slot from the layout, never directly from the keys.
    connect(m_layout, &TVirtualKeyLayout::keyPressed, this, &TVirtualKeyboard::onKeyPressed);
}

QSize TVirtualKeyboard::sizeHint() const
{
    return QSize(QStackedWidget::sizeHint().width(), maximumHeight());
}

void TVirtualKeyboard::onKeyPressed(QString iKey)
{
    QString target;
    if (!m_layout->switchKeyTarget(iKey, target)) {
        emit keyPressed(iKey);
        return;
    }
    // A switch key whose target names no page (index -1) is ignored and the page stays.
    const int index = m_layout->layoutIndex(target);
    if (index < 0)
        return;
    if (QWidget* page = currentWidget())
        page->hide();
    setCurrentIndex(index);
    if (QWidget* page = currentWidget())
        page->show();
}
