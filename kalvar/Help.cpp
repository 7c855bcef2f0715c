/*
 * Builds the help frame and viewer on first use, reuses them afterwards, jumps to a non-empty
 * topic and runs the frame modally.
 */
#include "Help.h"

#include "Constants.h"
#include "HelpDialog.h"
#include "TemplateWin.h"
#include "DatabaseLevel.h"

void ShowHelp(const QString& topic)
{
    if (!HelpFrame) {
        QWidget* owner = DatabaseRoot ? DatabaseRoot->OwnerWidget() : nullptr;
        HelpFrame = new TTemplateWin(owner);
        HelpDialog = new THelpDialog(HelpFrame->widgetBase, ManualFileName);
        HelpFrame->SetWidget(HelpDialog);
    }
    if (!topic.isEmpty())
        HelpDialog->ShowTopic(topic);
    HelpFrame->exec();
}
