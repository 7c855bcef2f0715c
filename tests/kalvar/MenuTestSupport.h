#pragma once

// Drives the modal screens that the menus open: every 5 ms the first
// scripted step whose window is shown acts on it (presses a button, picks a
// row, ...). Unmatched windows are left alone; the steps run in order.
// The driver is the tests' one modal-screen driver (TMessageBoxWatcher).

#include "MessageBoxWatcher.h"
#include "MessageBoxes.h"
#include "TemplateWin.h"
#include "TestsMenuWin.h"
#include "database/DatabaseModel.h"
#include "database/DatabaseWin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>

namespace menutest {

// The menus' scripted steps on the one modal-screen driver; boxes that no
// step answers are left open.
class TModalDriver : public TMessageBoxWatcher
{
public:
    TModalDriver()
        : TMessageBoxWatcher(TMessageBoxWatcher::leaveOpen())
    {
    }

    void add(const QString& name, std::function<bool(QWidget*)> match, std::function<void(QWidget*)> act)
    {
        addStep(name, std::move(match), std::move(act));
    }

    // ---- message boxes
    void answerBox(QMessageBox::StandardButton button) { answerBoxStep(button); }

    // ---- database dialog
    static bool isDatabaseWin(QWidget* w) { return qobject_cast<TDatabaseWin*>(w) != nullptr; }

    // Makes the level current and presses Ok; records the mode.
    void pickInDatabase(const std::function<TDBLevel*()>& level, int column = 0)
    {
        add(QStringLiteral("database"), isDatabaseWin, [this, level, column](QWidget* w) {
            auto* dialog = static_cast<TDatabaseWin*>(w);
            modes << dialog->Mode();
            TDBLevel* target = level ? level() : nullptr;
            if (target) {
                QModelIndex index = dialog->SortModel()->mapFromSource(dialog->TreeModel()->IndexOf(target));
                if (column != 0)
                    index = index.sibling(index.row(), column);
                dialog->treeViewDB->setCurrentIndex(index);
            }
            dialog->toolButton_Ok->click();
        });
    }

    void cancelDatabase()
    {
        add(QStringLiteral("database"), isDatabaseWin, [this](QWidget* w) {
            auto* dialog = static_cast<TDatabaseWin*>(w);
            modes << dialog->Mode();
            dialog->toolButton_Cancel->click();
        });
    }

    // ---- tests menu
    static TTestsMenuWin* testsMenuOf(QWidget* w)
    {
        auto* frame = qobject_cast<TTemplateWin*>(w);
        return frame ? frame->widgetBase->findChild<TTestsMenuWin*>() : nullptr;
    }

    void inTestsMenu(const std::function<void(TTestsMenuWin*)>& act)
    {
        add(QStringLiteral("tests menu"), [](QWidget* w) { return testsMenuOf(w) != nullptr; },
            [this, act](QWidget* w) {
                ++testsMenuShown;
                act(testsMenuOf(w));
            });
    }

    bool done() const { return stepsDone(); }
    QStringList pending() const { return pendingSteps(); }

    QStringList& boxes = stepBoxes;
    QList<int> modes;
    int testsMenuShown = 0;
};

} // namespace menutest
