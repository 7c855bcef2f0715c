/*
 * Builds one HTML report out of several archived measurements. For each selected measurement,
 * taken in ComplexReportMethods order, a result window is built off screen, loaded from the
 * archive, and asked for its charts and its report section. Each section's picture names are then
 * renumbered so sections never share a file name, and its images are added under the new names.
 * The sections are joined under a header naming the plant and object, and shown in a modal
 * template frame. The global ReportAddResults is cleared whenever it points into a window about to
 * be destroyed.
 */
#include "ComplexReport.h"

#include "Constants.h"
#include "MessageBoxes.h"
#include "ReportHead.h"
#include "ReportText.h"
#include "ReportWin.h"
#include "TemplateWin.h"
#include "DBLevel.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "results/Chart.h"
#include "results/ResultWinFree.h"
#include "results/ResultWin_Measurement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>

#include <memory>

namespace {

// Within a window's ReportPictures, the scheme is picture 0, chart0 is picture 1 and chart1 is
// picture 2.
const QString SchemeName = QStringLiteral("scheme.png");
const QString Chart0Name = QStringLiteral("chart0.png");
const QString Chart1Name = QStringLiteral("chart1.png");

const QString HeaderTemplate = QStringLiteral(
    "\n\t\t<div align=\"center\">\n\t\t\t<p class=\"h1\">Комплексный отчет</p>\n\t\t\t<p class=\"h2\">%1</p>"
    "\n\t\t\t<p class=\"h2\">%2</p>\n\t\t\t<p class=\"h2\">%3</p>\n\t\t</div>\n\t\t<p>&nbsp;</p>\n\t");

// A result window of the report is laid out and painted at the size of its
// form without appearing on the screen: widgets that were never shown have
// no geometry of their own, and their chart grabs would depend on chance.
// It stays wired to the frame it was built in.
void LayOutOffScreen(TResultWin_Measurement* window)
{
    // The size is taken before reparenting, which can change it.
    const QSize size = window->size();
    // A parentless window with WA_DontShowOnScreen can be shown and laid out without appearing.
    window->setParent(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(size);
    window->show();
    // Pending layout requests are processed now, so geometry is set before charts are grabbed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

QList<TSectionPicture> NumberSectionPictures(QString& section, int& schemeCount, int& chartCount)
{
    // Only the picture references the report wrote: operator text may hold
    // the names too.
    const QString schemeSource = ReportPictureSource(SchemeName);
    const QString chart0Source = ReportPictureSource(Chart0Name);
    const QString chart1Source = ReportPictureSource(Chart1Name);
    QList<TSectionPicture> pictures;
    // One scheme number per section, with every occurrence renamed: the first section gets
    // scheme0.png, the next scheme1.png.
    if (section.contains(schemeSource)) {
        const QString name = QStringLiteral("scheme%1.png").arg(schemeCount++);
        section.replace(schemeSource, ReportPictureSource(name));
        pictures.append({name, 0});
    }
    // One pass over the section, so that a new name is never taken for an
    // old one ("chart0.png" may become "chart1.png").
    QString chart0;
    QString chart1;
    if (section.contains(chart0Source)) {
        // The counters run across all sections of the report.
        chart0 = QStringLiteral("chart%1.png").arg(chartCount++);
        pictures.append({chart0, 1});
    }
    if (section.contains(chart1Source)) {
        chart1 = QStringLiteral("chart%1.png").arg(chartCount++);
        pictures.append({chart1, 2});
    }
    if (chart0.isEmpty() && chart1.isEmpty())
        return pictures;
    QString renamed;
    renamed.reserve(section.size() + 16);
    // Example: with chartCount at 1, chart0 becomes chart1.png and chart1 becomes chart2.png. Two
    // replace calls in a row would turn both into chart2.png.
    qsizetype from = 0;
    // Copies text up to each match, writes the new source in its place and continues after it, so
    // text that was just written is never scanned again.
    for (qsizetype at = 0; at < section.size();) {
        const QStringView rest = QStringView(section).mid(at);
        QString name;
        if (!chart0.isEmpty() && rest.startsWith(chart0Source))
            name = chart0;
        else if (!chart1.isEmpty() && rest.startsWith(chart1Source))
            name = chart1;
        if (name.isEmpty()) {
            ++at;
            continue;
        }
        renamed += QStringView(section).mid(from, at - from);
        renamed += ReportPictureSource(name);
        at += chart0Source.size();
        from = at;
    }
    renamed += QStringView(section).mid(from);
    section = renamed;
    return pictures;
}

QString ComplexReportHeader(const QString& plant, const QString& objectName, const QString& objectText)
{
    QString header = HeaderTemplate;
    // Only tabs are dropped; the template's line breaks stay.
    header.remove(QLatin1Char('\t'));
    return header.arg(ReportEscape(plant), ReportEscape(objectName), ReportEscape(objectText));
}

QString ComplexReportPlant(const TDBLevel* object)
{
    if (!object)
        return QString();
    const QStringList parts = object->DisplayPath().split(TDBLevel::PathSeparator);
    // Takes the second-to-last part of the display path. A path with fewer than two parts gives an
    // empty plant.
    return parts.size() >= 2 ? parts.at(parts.size() - 2) : QString();
}

QString ComplexReportObjectText(const TDBLevel* object)
{
    // Only TObjectLevel objects carry a brand; for any other level the text is empty.
    const auto* passport = dynamic_cast<const TObjectLevel*>(object);
    if (!passport)
        return QString();
    QString text = passport->Brand;
    if (!passport->FactoryNumber.isEmpty())
        text += QStringLiteral(" №") + passport->FactoryNumber;
    return text;
}

void ShowComplexReport(QWidget* parent, TDBLevel* object, const TComplexReportSelection* selection)
{
    if (!object || !selection)
        return;
    // Held for the whole function, across all the archive loads.
    TDatabaseInUse inUse;
    ShowWaitMessage(parent, QStringLiteral("Идет создание отчета"));

    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(parent));
    // The report is a child of widgetBase, but it is deleted explicitly below, before the frame.
    auto* report = new TReportWin(frame->widgetBase);
    frame->toolButton_Ok->setIcon(QIcon(QStringLiteral(":/icons/onebit_34_ok.png")));
    frame->toolButton_Ok->setToolTip(QStringLiteral("Сохранить"));

    const QString plant = ComplexReportPlant(object);
    const QString objectText = ComplexReportObjectText(object);

    // With nothing selected, only the warning is shown; the report is still deleted at the end.
    if (selection->empty()) {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание"),
                       QStringLiteral("Отметьте тесты для комплексного отчета!"), QStringLiteral("OK"));
    } else {
        int schemes = 0;
        int charts = 0;
        QString body;
        for (unsigned method : ComplexReportMethods) {
            const int code = int(method);
            const auto range = selection->equal_range(code);
            // Within one method, the sections follow the selection's own order for that key.
            for (auto it = range.first; it != range.second; ++it) {
                TMeasurementLevel* measurement = it->second;
                // Null and invalid levels are skipped without a section.
                if (!measurement || !TDBLevel::IsValid(measurement))
                    continue;
                std::unique_ptr<TResultWin_Measurement> window(
                    code == TDevice::ttFree ? new TResultWin_Free(frame->widgetBase)
                                            : new TResultWin_Measurement(frame->widgetBase));
                // Laid out before the chart width is set and the archive is loaded into it.
                LayOutOffScreen(window.get());
                window->SetChartWidth(ComplexReportChartWidth);
                window->IsReportSection = true;
                window->InitArchiveMeasurement(measurement);
                window->GrabReportCharts();

                // ShowReport returns the section's HTML and takes its pictures from the window.
                QString section = ShowReport(false, &window->ReportPictures);
                for (const TSectionPicture& picture : NumberSectionPictures(section, schemes, charts))
                    if (picture.Picture < window->ReportPictures.size())
                        report->addImage(picture.Name, window->ReportPictures.at(picture.Picture));
                // The additions lived in the window.
                if (ReportAddResults == &window->Additions)
                    ReportAddResults = nullptr;
                // The window is destroyed before the next one is built.
                window.reset();
                body += section;
            }
        }

        const QString document =
            ReportHead + ComplexReportHeader(plant, object->Name(), objectText) + body + ReportTail;
        AddReportLogos(report);
        report->setReport(document);
        frame->SetWidget(report);
        // Closed before the modal exec, so the wait message does not stay over the report.
        CloseWaitMessage();
        frame->exec();
    }
    delete report;
    // Also closes the message on the empty-selection path.
    CloseWaitMessage();
    frame.reset();
}
