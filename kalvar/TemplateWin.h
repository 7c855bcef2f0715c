#pragma once

#include "HardwareInterface.h"

#include <QDialog>
#include <QString>

#include <initializer_list>
#include <vector>

class QCloseEvent;
class QFrame;
class QGestureEvent;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;
class TVirtualKeyboard;

// The host frame of the instrument program's screens: a frameless,
// maximised, window-modal dialog with a left and a right column of tool
// buttons, a bottom row with the LEDs and the measurement buttons, and the
// content area widgetBase in the middle. A screen is a panel built with
// widgetBase as parent and handed over with SetWidget. The frame itself
// answers Status, Lock, Help and Keyboard; panels connect to the other
// buttons (public members named after their object names) themselves.
class TTemplateWin : public QDialog
{
    Q_OBJECT

public:
    enum TButtonId : unsigned {
        BTN_SCHEME = 3,
        BTN_TEST_LIST = 4,
        BTN_TEST_SINGLE = 5,
        BTN_TEST_USER = 7,
        BTN_TEST_CONFIG = 8,
        BTN_OK = 9,
        BTN_CANCEL = 10,
        BTN_START = 11,
        BTN_STOP = 12,
        BTN_DATABASE = 13,
        BTN_STATUS = 14,
        BTN_LOCK = 15,
        BTN_VIEW_MEASUREMENT = 16,
        BTN_HELP = 17,
        BTN_REPORT = 18,
        BTN_USB = 19,
        BTN_SETTINGS = 20,
        BTN_KEYBOARD = 21,
    };
    static constexpr int ButtonCount = 22;

    explicit TTemplateWin(QWidget* parent = nullptr);

    // The form.
    QHBoxLayout* horizontalLayout = nullptr;
    QWidget* widgetWin = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QFrame* frame_LeftMenu = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QToolButton* toolButton_Database = nullptr;
    QToolButton* toolButton_ViewMeasurement = nullptr;
    QToolButton* toolButton_Report = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QToolButton* toolButton_Keyboard = nullptr;
    QToolButton* toolButton_USB = nullptr;
    QToolButton* toolButton_Settings = nullptr;
    QToolButton* toolButton_Status = nullptr;
    QToolButton* toolButton_Lock = nullptr;
    QWidget* dataArea = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QWidget* dataArea2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widgetBase = nullptr;
    QGridLayout* layoutBase = nullptr;
    QWidget* widget_DownMenu = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QFrame* frame_Leds = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QSpacerItem* horizontalSpacer_3 = nullptr;
    QLabel* label_Green = nullptr;
    QLabel* label_Red = nullptr;
    QLabel* label_Blue = nullptr;
    QSpacerItem* horizontalSpacer_4 = nullptr;
    QFrame* frame_Meas = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QSpacerItem* horizontalSpacer_5 = nullptr;
    QToolButton* toolButton_Start = nullptr;
    QToolButton* toolButton_StartDown = nullptr;
    QToolButton* toolButton_StartSingle = nullptr;
    QToolButton* toolButton_StopAndNext = nullptr;
    QToolButton* toolButton_Stop = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QSpacerItem* horizontalSpacer_6 = nullptr;
    QFrame* frame_RightMenu = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QToolButton* toolButton_Scheme = nullptr;
    QToolButton* toolButton_TestSingle = nullptr;
    QToolButton* toolButton_TestConfig = nullptr;
    QToolButton* toolButton_TestList = nullptr;
    QToolButton* toolButton_TestUser = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;
    QToolButton* toolButton_Help = nullptr;
    QToolButton* toolButton_Ok = nullptr;
    QToolButton* toolButton_Cancel = nullptr;

    // The button of an id, null for ids that name no button.
    QWidget* Button(unsigned id) const;

    // Embeds a panel (built with widgetBase as parent) into widgetBase or
    // into the given container, and adapts its widgets to touch work.
    void SetWidget(QWidget* content, QWidget* container = nullptr);

    // Ids outside 1..21 and ids without a button are skipped.
    void EnableButtons(const std::vector<unsigned>& ids);
    void DisableButtons(const std::vector<unsigned>& ids);
    void EnableButtons(std::initializer_list<unsigned> ids);
    void DisableButtons(std::initializer_list<unsigned> ids);
    // Bit n of the mask stands for id n.
    void EnableButtons(quint32 mask);
    void DisableButtons(quint32 mask);
    // A single id would silently be read as a mask: use {id}.
    void EnableButtons(TButtonId) = delete;
    void DisableButtons(TButtonId) = delete;

    // Turns the embedded content into a read-only view of stored values;
    // the norm editors stay editable.
    void SetReadOnly();

    // Sets Qt::WA_AcceptTouchEvents on the widget and all its descendants.
    static void SetAcceptTouchEvents(QWidget* widget);

    // The frame's on-screen keyboard, null before its first use.
    TVirtualKeyboard* VirtualKeyboard() const;
    // Creates the keyboard on first use, picks its page for the focused
    // editor and shows it.
    void ShowKeyboard();
    // Gives the focus to the next focusable widget after the given one.
    void FocusNext(QWidget* from);

signals:
    // Window close or Escape. A receiver that must keep the frame open
    // ignores the event.
    void onCloseEvent(QCloseEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    virtual bool gestureEvent(QObject* watched, QGestureEvent* event);

private slots:
    void onVirtualKeyboardKeyPressed(QString key);
    void ShowVirtualKeyboard();
    void ShowHelpWin();
    // Paints the LEDs: entries 0 red, 1 green, 2 blue of the link's arrays.
    void LedsChanged(const THardwareInterface::LED_STATE* LedState, bool* LedOn);

private:
    void SetupForm();
    QToolButton* MakeToolButton(QWidget* parent, const char* objectName, const QString& icon);
    void TranslateForm();
    void UpdateLockButton();
    void SetButtonsEnabled(unsigned id, bool enabled);
    void EnsureVisibleInScrollArea(QWidget* widget);

    QWidget* ButtonTable[ButtonCount];
};

// A new frame with that parent; the caller runs it and deletes it.
TTemplateWin* CreateTemplateWin(QWidget* parent);

// The last keys typed on an on-screen keyboard while no text editor had the
// focus (at most four, shared by every frame).
extern QString TypedKeys;
