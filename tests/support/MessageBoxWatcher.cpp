#include "MessageBoxWatcher.h"

#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QVariant>

namespace {
const char* const SeenMark = "messageBoxWatcherSeen";
}

TMessageBoxWatcher::TMessageBoxWatcher(TAction action) : m_action(std::move(action))
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

TMessageBoxWatcher::~TMessageBoxWatcher()
{
    m_timer.stop();
}

void TMessageBoxWatcher::pressFirstButton(QMessageBox* box)
{
    const QList<QAbstractButton*> buttons = box->buttons();
    if (!buttons.isEmpty())
        buttons.first()->click();
}

void TMessageBoxWatcher::poll()
{
    QMessageBox* box = ActiveMessageBox;
    // Boxes live on the stack and a later one may reuse an address: a mark
    // on the object tells a seen box from a new one.
    if (!box || !box->isVisible() || box->property(SeenMark).toBool())
        return;
    box->setProperty(SeenMark, true);
    TSeenBox entry;
    entry.icon = box->icon();
    entry.title = box->windowTitle();
    entry.text = box->text();
    for (QAbstractButton* button : box->buttons())
        entry.buttons << button->text();
    seen << entry;
    if (m_action)
        m_action(box);
    else
        pressFirstButton(box);
}
