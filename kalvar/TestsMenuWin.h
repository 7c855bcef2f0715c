#pragma once

#include "Constants.h"

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class TDBLevel;
class TObjectLevel;

// The panel "Выберите Тест": the kind of a new test (bushings, transformer
// windings, free measurement), or a complex report of the current object.
// The opener runs its frame and, when accepted, reads ChosenKind.
class TTestsMenuWin : public QWidget
{
    Q_OBJECT

public:
    // parent: the new frame's widgetBase.
    explicit TTestsMenuWin(QWidget* parent);
    ~TTestsMenuWin() override;

    // The menu works on the database's current object; this does nothing.
    void SetObject(TObjectLevel* object);
    // The kind of the last kind button pressed, 0 before any.
    TDevice::TTest ChosenKind() const { return m_kind; }

    // Selection of the current object, as in the main menu.
    void SetCurrentLevel(int mode, TDBLevel* level);
    bool SelectInDatabase(int mode);
    bool EnsureObject();
    void SaveSelection();

    // Scheme button: the current test's connection scheme; nothing without
    // a current test.
    void ShowScheme();
    // button_complex: a new complex report of the current object.
    void CreateReport();

    // The form.
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* button_bushing = nullptr;
    QToolButton* button_transformer = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QToolButton* button_complex = nullptr;
    QToolButton* button_free = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;

private slots:
    bool MenuButtonClicked(TDevice::TTest aTestType);

private:
    void SetupForm();

    TDevice::TTest m_kind = TDevice::ttNone;
    QWidget* m_host = nullptr;
};

// Makes the tests menu the screen in which an object's add action chooses
// the kind of a new test.
void InstallTestsMenu();
