#pragma once

// Drives the modal screens that the menus open: every 5 ms the first
// scripted step whose window is shown acts on it (presses a button, picks a
// row, ...). Unmatched windows are left alone; the steps run in order.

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

class TModalDriver
{
public:
    struct TStep
    {
        QString name;
        std::function<bool(QWidget*)> match;
        std::function<void(QWidget*)> act;
    };

    TModalDriver()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    void add(const QString& name, std::function<bool(QWidget*)> match, std::function<void(QWidget*)> act)
    {
        m_steps.append({name, std::move(match), std::move(act)});
    }

    // ---- message boxes
    void answerBox(QMessageBox::StandardButton button)
    {
        add(QStringLiteral("box"), [](QWidget* w) { return w == ActiveMessageBox; },
            [this, button](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                boxes << box->text();
                if (QAbstractButton* b = box->button(button))
                    b->click();
                else
                    box->done(0);
            });
    }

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

    bool done() const { return m_steps.isEmpty(); }
    QStringList pending() const
    {
        QStringList names;
        for (const TStep& step : m_steps)
            names << step.name;
        return names;
    }

    QStringList boxes;
    QList<int> modes;
    int testsMenuShown = 0;

private:
    void poll()
    {
        if (m_steps.isEmpty() || m_scheduled)
            return;
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows) {
            if (!w->isVisible() || !m_steps.first().match(w))
                continue;
            const TStep step = m_steps.takeFirst();
            // Acts outside this timer's own call, so that a modal screen the
            // step opens still sees the later steps.
            m_scheduled = true;
            QPointer<QWidget> target(w);
            QTimer::singleShot(0, [this, step, target] {
                m_scheduled = false;
                if (target)
                    step.act(target);
            });
            return;
        }
    }

    QTimer m_timer;
    QList<TStep> m_steps;
    bool m_scheduled = false;
};

} // namespace menutest
