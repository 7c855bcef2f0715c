// The selection panel of a complex report with a stored report's rows, and
// the joined report: its head and the pictures of a section further down.

#include "Shots.h"

#include "ComplexReportSample.h"

#include "Constants.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "ComplexReportLevel.h"
#include "reports/ComplexReport.h"
#include "reports/ReportWin.h"
#include "reports/SelectReportWin.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>

#include <memory>

namespace gallery {

namespace {

TTemplateWin* ShownReportFrame()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* frame = qobject_cast<TTemplateWin*>(w);
        if (frame && frame->isVisible() && frame->findChild<TReportWin*>())
            return frame;
    }
    return nullptr;
}

// Scrolls the report so that the text stands at the top.
void ScrollReportTo(QTextBrowser* browser, const QString& text)
{
    // The search starts from the document start, so the first match in the whole report is used,
    // whatever scroll or cursor position the previous call left.
    browser->moveCursor(QTextCursor::Start);
    // When the text is not found, the report stays where it was, and the next shot shows that
    // position.
    if (!browser->find(text))
        return;
    const QRect at = browser->cursorRect();
    QScrollBar* bar = browser->verticalScrollBar();
    // cursorRect is in viewport coordinates, so adding its top to the current value brings the
    // match to the top edge with 8 pixels above it; for example, value 120 and top 340 give 452.
    bar->setValue(bar->value() + at.top() - 8);
    QTextCursor cursor = browser->textCursor();
    // find leaves the match selected, so the selection is dropped to keep the highlight out of the
    // pictures.
    cursor.clearSelection();
    browser->setTextCursor(cursor);
}

} // namespace

void ShootComplexReport()
{
    dbtest::TDatabaseFixture db;
    complexsample::Build(db, QStringLiteral("1234"));
    // The fixture is loaded before the measurements are looked up below, and those lookups read
    // from what load built.
    db.load();
    const bool percent = UserSettings.ShowTgPercent;
    UserSettings.ShowTgPercent = true;
    TDBLevel* object = complexsample::Object(db);
    TMeasurementLevel* bushing = complexsample::Measurement(db, complexsample::Bushings, 0);
    TMeasurementLevel* single = complexsample::Measurement(db, complexsample::Bushings, 1);
    TMeasurementLevel* freeSweep = complexsample::Measurement(db, complexsample::Free, 0);
    TMeasurementLevel* freeResistance = complexsample::Measurement(db, complexsample::Free, 1);
    // If any of the five levels is missing, every shot of this function is skipped with a warning,
    // rather than handing a null level to the report code.
    if (!object || !bushing || !single || !freeSweep || !freeResistance) {
        qWarning("complex report: the sample database is incomplete");
        return;
    }

    // The panel of a stored report: two bushing rows, one free row; the
    // free row is current with its measurements listed below.
    TComplexReportLevel stored(object, QString(), QStringLiteral("Отчёт после ремонта"));
    // Both bushing measurements go under the key 30 and the free one goes under 52. These two keys
    // give the two bushing rows and the one free row.
    stored.Selection.insert({30, bushing});
    stored.Selection.insert({30, single});
    stored.Selection.insert({52, freeSweep});
    {
        // The frame is deleted when this block ends, after it has been hidden.
        std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(nullptr));
        auto* panel = new TSelectReportWin(frame->widgetBase);
        frame->SetWidget(panel);
        panel->SetValues(object, ComplexReportMethods, &stored);
        frame->show();
        Settle();
        Shoot(QStringLiteral("complex_select"));
        // The free row is taken to be the last row of the method table, which holds because 52
        // sorts after 30 in the rows SetValues builds.
        const int freeRow = panel->tableWidget_Method->rowCount() - 1;
        panel->tableWidget_Method->setCurrentCell(freeRow, 0);
        // In Qt, setCurrentCell does not emit cellClicked, so the signal is emitted by hand to
        // make the panel react as if the row had been clicked.
        emit panel->tableWidget_Method->cellClicked(freeRow, 0);
        panel->tableWidget_Method->scrollToBottom();
        Settle();
        Shoot(QStringLiteral("complex_select_free"));
        frame->hide();
    }

    // The selection is copied so that the resistance measurement is added only to the joined
    // report and not to the stored report's rows.
    TComplexReportSelection selection = stored.Selection;
    selection.insert({52, freeResistance});
    // The first lambda finds the report frame. The second takes the further shots and then closes
    // the frame with Cancel. Both are set up before ShowComplexReport opens the report.
    ShootWhenShown(
        QStringLiteral("complex_report_head"), [] { return static_cast<QWidget*>(ShownReportFrame()); },
        [](QWidget* shown) {
            auto* frame = static_cast<TTemplateWin*>(shown);
            // findChild needs no null check here, because ShownReportFrame returns only frames
            // that contain a TReportWin.
            QTextBrowser* browser = frame->findChild<TReportWin*>()->textBrowser;
            ScrollReportTo(browser, QStringLiteral("Свободное измерение"));
            Shoot(QStringLiteral("complex_report_free"));
            ScrollReportTo(browser, QStringLiteral("3.2 Зависимость емкости"));
            Shoot(QStringLiteral("complex_report_chart"));
            frame->toolButton_Cancel->click();
        });
    ShowComplexReport(&db.Owner, object, &selection);
    UserSettings.ShowTgPercent = percent;
}

} // namespace gallery
