#pragma once

#include <QLocale>
#include <QStackedWidget>
#include <QString>

class QFile;
class TVirtualKeyLayout;

// The on-screen keyboard: one page per page of its layout file. Switch keys
// change the page here; every other key is handed on through keyPressed
// with its name ("back", "return", "clear", a letter, a digit, " ", the
// decimal point of the number locale, ...). The owner picks a page with
// setCurrentIndex.
class TVirtualKeyboard : public QStackedWidget
{
    Q_OBJECT

public:
    TVirtualKeyboard(QFile& layoutFile, QWidget* parent = nullptr,
                     const QLocale& numberLocale = QLocale());

    TVirtualKeyLayout* keyLayout() const { return m_layout; }

    // As tall as the keyboard may be, so that the keys suit a finger.
    QSize sizeHint() const override;

signals:
    void keyPressed(QString key);

private slots:
    void onKeyPressed(QString iKey);

private:
    TVirtualKeyLayout* m_layout = nullptr;
};
