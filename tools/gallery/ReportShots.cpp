// The report window with a frequency-sweep report: its head with the
// logos, then the charts and the coefficient table further down.

#include "Shots.h"

#include "ReportSample.h"

#include "Settings.h"
#include "TemplateWin.h"
#include "ReportText.h"
#include "reports/ReportWin.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>

namespace gallery {

void ShootReport()
{
    const bool full = UserSettings.ReportFull;
    UserSettings.ReportFull = true;
    ReportTest = nullptr;
    ReportText = reportsample::Body();
    ReportData = reportsample::Data();
    // The pictures are kept in a named local because ShowReport receives their address.
    QList<QPixmap> pictures = reportsample::Pictures();
    ShootWhenShown(
        QStringLiteral("report_head"),
        []() -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* frame = qobject_cast<TTemplateWin*>(w);
                if (frame && frame->isVisible() && frame->findChild<TReportWin*>())
                    return frame;
            }
            return nullptr;
        },
        [](QWidget* shown) {
            auto* frame = static_cast<TTemplateWin*>(shown);
            QTextBrowser* browser = frame->findChild<TReportWin*>()->textBrowser;
            // Anchors and shot names pair by index. Each search restarts from the document start,
            // so their order in the list does not matter.
            const QStringList anchors = {QStringLiteral("3.1 График"), QStringLiteral("4. Сравнение"),
                                         QStringLiteral("3.3 Сводная")};
            const QStringList names = {QStringLiteral("report_chart"), QStringLiteral("report_table"),
                                       QStringLiteral("report_data")};
            for (int i = 0; i < anchors.size(); ++i) {
                browser->moveCursor(QTextCursor::Start);
                // When an anchor is not found, the shot is still taken at the current scroll
                // position.
                if (browser->find(anchors.at(i))) {
                    const QRect at = browser->cursorRect();
                    QScrollBar* bar = browser->verticalScrollBar();
                    // Scrolls by the found text's offset in the viewport, leaving it 8 pixels
                    // below the top edge.
                    bar->setValue(bar->value() + at.top() - 8);
                    QTextCursor cursor = browser->textCursor();
                    // The selection left by find is cleared so its highlight does not show in the
                    // shot.
                    cursor.clearSelection();
                    browser->setTextCursor(cursor);
                }
                Shoot(names.at(i));
            }
            frame->toolButton_Cancel->click();
        });
    ShowReport(true, &pictures);
    UserSettings.ReportFull = full;
}

} // namespace gallery
