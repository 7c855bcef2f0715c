#pragma once

#include <QDialog>

class QEvent;
class QFrame;
class QHBoxLayout;
class QLabel;
class QShowEvent;
class QToolButton;
class QVBoxLayout;
class TMeasurementSettingsStruct;

// Connection-scheme number of a test: 0..53 select a picture
// (SchemeFileName), 54 and every other value have none.
using TScheme = int;

// The scheme viewer: a frameless maximised dialog with the picture of one
// connection scheme, closed by a press on the picture, its button or
// Escape.
class TShowSchemeWin : public QDialog
{
    Q_OBJECT

public:
    // parent is required (its geometry is read).
    TShowSchemeWin(QWidget* parent, const TMeasurementSettingsStruct& settings);
    ~TShowSchemeWin() override;

    // Draws the scheme's picture into the label, scaled to the label's
    // present size with its aspect ratio kept; with stand set the stand
    // picture (stand1 for main, stand3 otherwise) is painted over the top
    // left corner. A scheme without a picture clears the label.
    static void DrawScheme(QLabel* label, int scheme, bool stand, bool main);
    // The picture DrawScheme scales: the scheme with the stand overlay when
    // asked for; a null image for a scheme without a picture.
    static QImage SchemeImage(int scheme, bool stand, bool main);
    // The scheme picture with, when stand is set, the stand picture of the
    // main flag (standMain or standSide) painted over its top left corner.
    static QImage ComposeScheme(const QImage& scheme, const QImage& standMain, const QImage& standSide, bool stand,
                                bool main);

    int TestMode() const { return m_TestMode; }
    TScheme Scheme() const { return m_Scheme; }
    bool IsMain() const { return m_IsMain; }
    bool IsDrawn() const { return m_Drawn; }

    // The form.
    QHBoxLayout* horizontalLayout = nullptr;
    QWidget* widgetWin = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QWidget* dataArea = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* label_Scheme = nullptr;
    QFrame* frame_RightMenu = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QToolButton* toolButton_Scheme = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetupForm();

    int m_TestMode = 0;
    TScheme m_Scheme = 0;
    bool m_IsMain = true;
    bool m_Drawn = false;
};

// Runs a viewer built from the settings and deletes it.
void ExecSchemeWin(QWidget* parent, const TMeasurementSettingsStruct& settings);
// The viewer of a test kind, scheme number and main flag: the entry of
// every Scheme button.
void ShowSchemeWin(QWidget* parent, int testMode, int scheme, bool main);
