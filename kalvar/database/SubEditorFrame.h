#pragma once

#include "TemplateWin.h"

#include <QToolButton>

// Sets up the host frame of one of the passport editor's sub-editors: Cancel
// rejects it, Ok accepts it as it is, Ok, Cancel and the keyboard are on and
// the database is off. Null when the panel has no host frame.
inline TTemplateWin* SetUpSubEditorFrame(QWidget* panel)
{
    auto* frame = qobject_cast<TTemplateWin*>(panel->window());
    if (frame) {
        QObject::connect(frame->toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
        QObject::connect(frame->toolButton_Ok, &QToolButton::clicked, frame, &QDialog::accept);
        frame->EnableButtons({TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_KEYBOARD});
        frame->DisableButtons({TTemplateWin::BTN_DATABASE});
    }
    return frame;
}
