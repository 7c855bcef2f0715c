// The complex report: the numbering of the section pictures, the joined
// document with its header and the pictures of the hidden result windows,
// and the way from the database's hooks to the shown report.

#include "ComplexReportSample.h"
#include "LongNameSample.h"
#include "MessageBoxWatcher.h"
#include "PdfLayout.h"

#include "Constants.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "ComplexReportLevel.h"
#include "DatabaseScreens.h"
#include "ObjectLevel.h"
#include "reports/ComplexReport.h"
#include "ReportText.h"
#include "reports/ReportWin.h"
#include "reports/SelectReportWin.h"
#include "results/ResultWin_Measurement.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <set>

using namespace complexsample;

namespace {

// What the report frame showed.
struct TShownReport
{
    // Set only by the watcher step; false means no report frame was seen.
    bool shown = false;
    QString html;
    QHash<QString, QImage> images;     // the document images by name
    // Starts true, so the check that Start is disabled fails when no frame was seen.
    bool startEnabled = true;
    bool okEnabled = false;
    bool written = false;              // every file asked for was written
    // Boxes this run's own watcher answered: with a watcher of the caller's
    // alive too, either may be the one that sees a box.
    QList<TMessageBoxWatcher::TSeenBox> boxes;
};

// The document image of that name, null when the document has none.
QImage DocumentImage(TReportWin* report, const QString& name)
{
    // Looks the name up among the image resources of the text browser's document, which the report
    // registers under its img names.
    const QVariant resource = report->textBrowser->document()->resource(QTextDocument::ImageResource, QUrl(name));
    // An absent resource gives an invalid QVariant and therefore a null QImage.
    return resource.value<QImage>();
}

// The names that the document's img elements use, in order.
QStringList ImageNames(const QString& html)
{
    QStringList names;
    // Static, so the pattern is compiled once. It matches only the exact form <img src="…">, so
    // names in plain text or in other attributes are not counted, and a repeated reference is
    // listed each time it occurs.
    static const QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\""));
    for (auto it = img.globalMatch(html); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// True when every pixel equals the top-left one; used to reject blank chart images.
bool SingleColour(const QImage& image)
{
    // Converted to RGB32 so that pixels of any source format compare as plain RGB values.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) != first)
                return false;
    return true;
}

// Dark grey pixels in a strip: the text of an axis.
int AxisTextPixels(const QImage& image, const QRect& strip)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    // Clips the strip to the image, so a strip that reaches past an edge counts only the pixels
    // inside it.
    const QRect area = strip & rgb.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            const int high = std::max({c.red(), c.green(), c.blue()});
            const int low = std::min({c.red(), c.green(), c.blue()});
            // A pixel counts when it is dark and nearly colourless: its brightest channel is below
            // 120 and its channels lie within 30 of each other. (100, 100, 110) counts; (100, 20,
            // 20) and (200, 200, 200) do not.
            count += high < 120 && high - low < 30 ? 1 : 0;
        }
    return count;
}

// A chart drawn with its axes: labels at the left and at the bottom.
bool ChartHasAxes(const QImage& chart)
{
    const int w = chart.width();
    const int h = chart.height();
    // The left strip is the leftmost tenth over the top nine tenths; the bottom strip is the
    // bottom tenth to the right of that. For an 800 × 400 chart these are 80 × 360 at (0, 0) and
    // 720 × 40 at (80, 360), and each needs more than 50 counted pixels.
    return AxisTextPixels(chart, QRect(0, 0, w / 10, h * 9 / 10)) > 50
           && AxisTextPixels(chart, QRect(w / 10, h * 9 / 10, w * 9 / 10, h / 10)) > 50;
}

// Runs the complex report of the selection and closes its frame.
TShownReport ShowAndClose(TDBLevel* object, const TComplexReportSelection* selection, QWidget* parent,
                          const QStringList& files = {})
{
    TShownReport shown;
    TMessageBoxWatcher watcher;
    // The step is registered before the report starts, so it is in place when the frame appears.
    // It matches a template window that shows a report window.
    watcher.addStep(
        QStringLiteral("complex report"),
        [](QWidget* w) { return qobject_cast<TTemplateWin*>(w) && TMessageBoxWatcher::shownIn<TReportWin>(w); },
        [&](QWidget* w) {
            // The match condition already required a TTemplateWin, so static_cast is enough here.
            auto* frame = static_cast<TTemplateWin*>(w);
            auto* report = TMessageBoxWatcher::shownIn<TReportWin>(w);
            shown.shown = true;
            shown.html = report->Html();
            // Copies every image the HTML names, so later checks can work on the pictures after
            // the frame is closed.
            for (const QString& name : ImageNames(shown.html))
                shown.images.insert(name, DocumentImage(report, name));
            shown.startEnabled = frame->toolButton_Start->isEnabled();
            shown.okEnabled = frame->toolButton_Ok->isEnabled();
            // Starts true and stays true only if every write succeeds. The write comes first in
            // the &&, so every file is attempted even after one fails. With no files it stays
            // true.
            shown.written = true;
            for (const QString& file : files)
                shown.written = report->WriteReport(file) && shown.written;
            // Cancel closes the frame once everything has been read.
            frame->toolButton_Cancel->click();
        });
    ShowComplexReport(parent, object, selection);
    // Copied after the call, so it holds every box this watcher answered during the report.
    shown.boxes = watcher.seen;
    return shown;
}

bool NoResultWindowLeft()
{
    // Any measurement result window still alive, hidden or not, counts as left over.
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<TResultWin_Measurement*>(w))
            return false;
    return true;
}

QString Pictures(const QList<TSectionPicture>& pictures)
{
    // For example "scheme0.png:0 chart0.png:1": each picture's name and its Picture number,
    // separated by spaces, or empty when there are no pictures.
    QStringList parts;
    for (const TSectionPicture& p : pictures)
        parts << QStringLiteral("%1:%2").arg(p.Name).arg(p.Picture);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestComplexReport : public QObject
{
    Q_OBJECT

private slots:
    void sectionPicturesAreNumbered_data()
    {
        // Each row gives a section's HTML and the scheme and chart counts before it, then the HTML
        // after renaming, the expected pictures and the counts after.
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("schemes");
        QTest::addColumn<int>("charts");
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<QString>("pictures");
        QTest::addColumn<int>("schemesAfter");
        QTest::addColumn<int>("chartsAfter");

        const auto img = [](const char* name) { return QStringLiteral("<img src=\"%1\"/>").arg(QLatin1String(name)); };
        // The counts start at 0, so scheme.png becomes scheme0.png. The charts present are
        // numbered from the chart count in chart0, chart1 order, so here both keep their names.
        // Picture numbers are 0 for the scheme, 1 for chart0 and 2 for chart1, and the pictures
        // are listed in that order, not in HTML order.
        QTest::newRow("first section") << img("scheme.png") + img("chart1.png") + img("chart0.png") << 0 << 0
                                       << img("scheme0.png") + img("chart1.png") + img("chart0.png")
                                       << "scheme0.png:0 chart0.png:1 chart1.png:2" << 1 << 2;
        // chart0 becomes chart1 and stays so; the old chart1 becomes chart2.
        QTest::newRow("renamed once") << img("chart0.png") + "|" + img("chart1.png") + "|" + img("chart0.png") << 1
                                      << 1 << img("chart1.png") + "|" + img("chart2.png") + "|" + img("chart1.png")
                                      << "chart1.png:1 chart2.png:2" << 1 << 3;
        // Only chart1 is present, with 3 charts before it: it takes the next number, chart3, and
        // the count rises by one to 4.
        QTest::newRow("resistance chart only") << img("scheme.png") + img("chart1.png") << 2 << 3
                                               << img("scheme2.png") + img("chart3.png")
                                               << "scheme2.png:0 chart3.png:2" << 3 << 4;
        // chart0 alone, with 4 charts before it, becomes chart4 as picture 1.
        QTest::newRow("capacitance chart only") << img("chart0.png") << 0 << 4 << img("chart4.png") << "chart4.png:1"
                                                << 0 << 5;
        // With no img element nothing is renamed or listed, and both counts stay as they were.
        QTest::newRow("nothing to show") << "<p>chart.png scheme0.png</p>" << 1 << 2
                                         << "<p>chart.png scheme0.png</p>" << "" << 1 << 2;
        // Repeated references share one new name and one picture and are counted once: two
        // scheme.png references give scheme0.png and a scheme count of 1.
        QTest::newRow("every reference") << img("scheme.png") + img("scheme.png") + img("chart1.png") + img("chart1.png")
                                         << 0 << 0
                                         << img("scheme0.png") + img("scheme0.png") + img("chart0.png")
                                                + img("chart0.png")
                                         << "scheme0.png:0 chart0.png:2" << 1 << 1;
        // Names in the text (an operator's comment) are no references.
        const QString typed = QStringLiteral("<td>scheme.png chart0.png chart1.png &quot;chart0.png&quot;</td>");
        // Only the img reference is renamed, chart1.png to chart0.png; the typed names in the cell
        // stay as they are.
        QTest::newRow("names in the text") << typed + img("chart1.png") << 0 << 0 << typed + img("chart0.png")
                                           << "chart0.png:2" << 0 << 1;
        QTest::newRow("names in the text only") << typed << 3 << 4 << typed << "" << 3 << 4;
    }
    void sectionPicturesAreNumbered()
    {
        QFETCH(QString, section);
        QFETCH(int, schemes);
        QFETCH(int, charts);
        // NumberSectionPictures changes section, schemes and charts in place; QTEST compares the
        // changed values with the row's later columns.
        const QList<TSectionPicture> pictures = NumberSectionPictures(section, schemes, charts);
        QTEST(section, "renamed");
        QTEST(Pictures(pictures), "pictures");
        QTEST(schemes, "schemesAfter");
        QTEST(charts, "chartsAfter");
    }

    void headerTextsOfTheObject()
    {
        dbtest::TDatabaseFixture db;
        // The string passed to Build shows up as the object's number in the text checked below.
        QVERIFY(Build(db, QStringLiteral("1234")));
        QVERIFY(db.load());
        TDBLevel* object = Object(db);
        QVERIFY(object);
        QCOMPARE(ComplexReportPlant(object), Plant);
        QCOMPARE(ComplexReportObjectText(object), Brand + QStringLiteral(" №1234"));
        // With the factory number cleared, only the brand remains and no "№" is added.
        static_cast<TObjectLevel*>(object)->FactoryNumber.clear();
        QCOMPARE(ComplexReportObjectText(object), Brand);
        // The database's base level is not an object and yields an empty plant.
        QCOMPARE(ComplexReportPlant(db.baseLevel()), QString());

        // The "<1>" in the first line checks that header texts are escaped as HTML.
        const QString header = ComplexReportHeader(QStringLiteral("ПС <1>"), ObjectName, Brand);
        // The header is expected as lines joined by newlines, without tab indentation.
        QVERIFY(!header.contains(QLatin1Char('\t')));
        QVERIFY(header.contains(QLatin1Char('\n')));
        QVERIFY(header.contains(QStringLiteral("<p class=\"h1\">Комплексный отчет</p>")));
        QVERIFY(header.contains(QStringLiteral("<p class=\"h2\">ПС &lt;1&gt;</p>\n<p class=\"h2\">") + ObjectName
                                + QStringLiteral("</p>\n<p class=\"h2\">") + Brand + QStringLiteral("</p>")));
    }

    // Bushings at one frequency and two free measurements (one method with
    // two entries): the sections in method and row order, every picture
    // under its own number, the charts at 800 px and drawn.
    void reportJoinsTheSections()
    {
        dbtest::TDatabaseFixture db;
        QVERIFY(Build(db));
        QVERIFY(db.load());
        TDBLevel* object = Object(db);
        TMeasurementLevel* bushing = Measurement(db, Bushings, 0);
        TMeasurementLevel* freeSweep = Measurement(db, Free, 0);
        TMeasurementLevel* freeResistance = Measurement(db, Free, 1);
        QVERIFY(object && bushing && freeSweep && freeResistance);
        QCOMPARE(freeSweep->TestModeFree, 34);
        QCOMPARE(freeResistance->TestModeFree, 44);

        // Each entry pairs a test kind with a measurement. The free entries are inserted first,
        // yet the bushing section is expected first. The {47, nullptr} entry contributes no
        // picture to the names checked below.
        TComplexReportSelection selection;
        selection.insert({52, freeSweep});
        selection.insert({52, freeResistance});
        selection.insert({30, bushing});
        selection.insert({47, nullptr});
        // db.Owner serves as the parent widget of the report.
        const TShownReport shown = ShowAndClose(object, &selection, &db.Owner);
        QVERIFY(shown.shown);
        // The wait message is gone after the report, and no measurement result window is left
        // behind.
        QVERIFY(ActiveWaitMessage.isNull());
        QVERIFY(NoResultWindowLeft());

        const QString& html = shown.html;
        // The header paragraphs come in order: title, plant, object name and brand, joined by
        // newlines.
        QVERIFY(html.contains(QStringLiteral("<p class=\"h1\">Комплексный отчет</p>\n<p class=\"h2\">") + Plant
                              + QStringLiteral("</p>\n<p class=\"h2\">") + ObjectName
                              + QStringLiteral("</p>\n<p class=\"h2\">") + Brand + QStringLiteral("</p>")));
        // Sections carry the method only.
        QVERIFY(!html.contains(QStringLiteral("Трансформатор: ")));
        // Position of each section's marker text; the checks require bushing first, then sweep,
        // then resistance.
        const qsizetype bushingAt = html.indexOf(QStringLiteral("<p class=\"h2\">") + MethodText(30));
        const qsizetype sweepAt = html.indexOf(QStringLiteral("от частоты"));
        const qsizetype resistanceAt = html.indexOf(QStringLiteral("Зависимость сопротивления от времени"));
        QVERIFY(bushingAt > 0);
        QVERIFY(sweepAt > bushingAt);
        QVERIFY(resistanceAt > sweepAt);

        // norvex.png and kalvar.png come first. Each section's pictures follow under running
        // numbers: the bushing's scheme0, the free sweep's scheme1, chart1 and chart0, and the
        // free resistance's scheme2 and chart2.
        QCOMPARE(ImageNames(html), (QStringList {"norvex.png", "kalvar.png", "scheme0.png", "scheme1.png",
                                                 "chart1.png", "chart0.png", "scheme2.png", "chart2.png"}));
        // Every named image must have been stored in the document.
        for (const QString& name : shown.images.keys())
            QVERIFY2(!shown.images.value(name).isNull(), qPrintable(name));
        for (const char* name : {"chart0.png", "chart1.png", "chart2.png"}) {
            const QImage chart = shown.images.value(name);
            // Each chart must be exactly ComplexReportChartWidth wide, at least 200 high, not
            // blank, and must carry axis text.
            QCOMPARE(chart.width(), ComplexReportChartWidth);
            QVERIFY2(chart.height() >= 200, qPrintable(QString::number(chart.height())));
            QVERIFY2(!SingleColour(chart), name);
            QVERIFY2(ChartHasAxes(chart), name);
        }
        // Capacitance, tg and resistance: three different pictures.
        QVERIFY(shown.images.value("chart0.png") != shown.images.value("chart1.png"));
        QVERIFY(shown.images.value("chart2.png") != shown.images.value("chart1.png"));
        // The scheme picture is kept within 600 px of width.
        QVERIFY(shown.images.value("scheme0.png").width() <= 600);
        // Start is disabled in the report frame.
        QVERIFY(!shown.startEnabled);
        // A bushing section was built: Ok closes the frame, also when free
        // sections came after it.
        QVERIFY(shown.okEnabled);

        // Free sections alone leave Ok as the report window set it.
        TComplexReportSelection onlyFree {{52, freeSweep}};
        // A selection of a single free entry.
        const TShownReport free = ShowAndClose(object, &onlyFree, &db.Owner);
        QVERIFY(free.shown);
        // With no bushing section, Ok is expected to stay disabled.
        QVERIFY(!free.okEnabled);
    }

    // A comment holding the report's own marker and picture names comes out
    // as typed; the detail tables and pictures stay where the report put
    // them, with the full report on and off.
    void operatorTextKeepsMarkersAndPictureNames()
    {
        // The typed comment holds the data marker, picture names, an HTML comment and a src
        // attribute, all of which must come out as plain text.
        const QString typed = QStringLiteral("{DATA} scheme.png, chart0.png и chart1.png <!--{DATA}--> src=\"chart1.png\"");
        // Restores ReportFull on every way out, including a failed QVERIFY, which returns early.
        const auto restore = qScopeGuard([was = UserSettings.ReportFull] { UserSettings.ReportFull = was; });
        for (bool full : {false, true}) {
            UserSettings.ReportFull = full;
            // Each pass builds a fresh database in which both measurements carry the typed
            // comment.
            dbtest::TDatabaseFixture db;
            QVERIFY(Build(db));
            QVERIFY(WriteMeasurement(db, BushingSweep, Settings(34, 0, 0, 0, {true, true, true}), SweepResults(34),
                                     At(6, 11, 0), typed));
            QVERIFY(WriteMeasurement(db, Free, Settings(52, 34, 0, 0, {true, true, true}), SweepResults(34),
                                     At(6, 14, 0), typed));
            QVERIFY(db.load());
            // Walks a test's measurements until Measurement returns null and takes the first whose
            // comment is the typed text.
            auto withComment = [&](const QString& test) -> TMeasurementLevel* {
                for (int i = 0; TMeasurementLevel* m = Measurement(db, test, i); ++i)
                    if (m->Comment == typed)
                        return m;
                return nullptr;
            };
            TMeasurementLevel* bushings = withComment(BushingSweep);
            TMeasurementLevel* free = withComment(Free);
            QVERIFY(bushings && free);
            // Free is listed first and bushings second; the bushing sweep section is expected
            // first in the output.
            TComplexReportSelection selection {{52, free}, {34, bushings}};
            const TShownReport shown = ShowAndClose(Object(db), &selection, &db.Owner);
            QVERIFY(shown.shown);
            const QString& html = shown.html;

            // The comment is expected escaped in its cell, once in each section.
            const QString cell = QStringLiteral("<td class=\"no-border-td\">") + ReportEscape(typed)
                                 + QStringLiteral("</td>");
            QCOMPARE(html.count(cell), 2);
            // Rendering the HTML back to plain text must give the typed comment verbatim twice, so
            // the escaping round-trips.
            QTextDocument rendered;
            rendered.setHtml(html);
            QCOMPARE(rendered.toPlainText().count(typed), 2);
            // The typed names and the src text add no img references. Only the sections' own
            // pictures appear: bushing sweep first, then free.
            QCOMPARE(ImageNames(html), (QStringList {"norvex.png", "kalvar.png", "scheme0.png", "chart1.png",
                                                     "chart0.png", "scheme1.png", "chart3.png", "chart2.png"}));
            for (const QString& name : shown.images.keys())
                QVERIFY2(!shown.images.value(name).isNull(), qPrintable(name));

            // Each section's detail table after its last chart, before its
            // coefficient or results table; none without the full report.
            const qsizetype bushingData = html.indexOf(QStringLiteral("3.3 Сводная таблица"));
            const qsizetype freeData = html.indexOf(QStringLiteral("3.3 Табличные данные"));
            // The report's data marker does not remain in the output in either mode.
            QVERIFY(!html.contains(ReportDataMarker));
            // Without the full report neither detail table is present; the remaining checks apply
            // only to the full report.
            if (!full) {
                QCOMPARE(bushingData, -1);
                QCOMPARE(freeData, -1);
                continue;
            }
            // chart0.png is the bushing section's last picture and chart2.png the free section's,
            // so each table follows its section's charts. The bushing table also precedes its
            // coefficient comparison.
            QVERIFY(bushingData > html.indexOf(QStringLiteral("src=\"chart0.png\"")));
            QVERIFY(bushingData < html.indexOf(QStringLiteral("4. Сравнение коэффициентов")));
            QVERIFY(freeData > html.indexOf(QStringLiteral("src=\"chart2.png\"")));
            QCOMPARE(html.count(QStringLiteral("3.3 Сводная таблица")), 1);
            QCOMPARE(html.count(QStringLiteral("3.3 Табличные данные")), 1);
        }
    }

    // The frequency sections of bushings and windings: two schemes and four
    // charts.
    void frequencySectionsOfBushingsAndWindings()
    {
        dbtest::TDatabaseFixture db;
        QVERIFY(Build(db));
        QVERIFY(db.load());
        TMeasurementLevel* bushings = Measurement(db, BushingSweep, 0);
        TMeasurementLevel* windings = Measurement(db, WindingSweep, 0);
        QVERIFY(bushings && windings);
        // The winding sweep entry comes first in the selection, the bushing sweep second.
        TComplexReportSelection selection {{48, windings}, {34, bushings}};
        const TShownReport shown = ShowAndClose(Object(db), &selection, &db.Owner);
        QVERIFY(shown.shown);
        // A bushing section leaves Ok enabled, as in reportJoinsTheSections.
        QVERIFY(shown.okEnabled);
        // A set, because only which names appear is checked, not their order.
        std::set<QString> names;
        for (const QString& name : ImageNames(shown.html))
            names.insert(name);
        QCOMPARE(names, (std::set<QString> {"norvex.png", "kalvar.png", "scheme0.png", "scheme1.png", "chart0.png",
                                            "chart1.png", "chart2.png", "chart3.png"}));
        for (const char* name : {"chart0.png", "chart1.png", "chart2.png", "chart3.png"}) {
            QCOMPARE(shown.images.value(name).width(), ComplexReportChartWidth);
            QVERIFY2(!SingleColour(shown.images.value(name)), name);
            QVERIFY2(ChartHasAxes(shown.images.value(name)), name);
        }
    }

    // Each section prints and judges its values as its result window does:
    // a resistance table over ГОм and ТОм keeps three digits in one unit,
    // and a tg half-way at its decimals is rounded once for tg and Δtg.
    void sectionsJudgeAsPrinted()
    {
        // Both globals are restored on every exit from the test.
        const auto restore = qScopeGuard([locale = NumberLocale, percent = UserSettings.ShowTgPercent] {
            NumberLocale = locale;
            UserSettings.ShowTgPercent = percent;
        });
        // The C locale without group separators prints values such as 1500.000 with a point and no
        // grouping, matching the strings below.
        NumberLocale = QLocale::c();
        NumberLocale.setNumberOptions(QLocale::OmitGroupSeparator);
        // tg is shown in percent, so 0.006995 is 0.6995 %.
        UserSettings.ShowTgPercent = true;
        dbtest::TDatabaseFixture db;
        QVERIFY(Build(db));
        const QString fixedTest = QStringLiteral("Вводы ВН tg");
        const QString resistanceTest = QStringLiteral("Вводы ВН R600");
        // Fixed-frequency bushing settings with BaseTgH set to 0.3 for each of the three values.
        QJsonObject fixed = Settings(30, 0, 0, 0, {true, false, false});
        QJsonObject param = fixed.value("PARAM").toObject();
        param.insert("BaseTgH", QJsonArray {0.3, 0.3, 0.3});
        fixed.insert("PARAM", param);
        QVERIFY(WriteTest(db, fixedTest, fixed));
        // One channel's values; 0.006995 is the tg that the checks below read.
        QVERIFY(WriteMeasurement(db, fixedTest, fixed,
                                 TBoardSimulator::FixedFrequencyResults(
                                     {TBoardSimulator::TChannelValues {120.0, 0.006995, 306.0}}),
                                 At(7, 10, 0)));
        // RIsol 1000 is the resistance norm, which the comments below give in МОм.
        QJsonObject insulation = Settings(45, 0, 0, 0, {true, true, true});
        param = insulation.value("PARAM").toObject();
        param.insert("RIsol", 1000.0);
        insulation.insert("PARAM", param);
        QVERIFY(WriteTest(db, resistanceTest, insulation));
        // Three channels per time. 1.4 ГОм beside 1.5 and 2.5 ТОм forces one common unit, and
        // R_60's third channel, 1.0004e9, is 1000.4 МОм.
        const QJsonObject resistance {
            {"METHODID", 45},
            {"DCV", QJsonObject {{"R_15", QJsonArray {1.4e9, 1.5e12, 1.2e9}},
                                 {"R_60", QJsonArray {1.45e9, 2.0e12, 1.0004e9}},
                                 {"R_600", QJsonArray {1.5e9, 2.5e12, 1.4e9}},
                                 {"R_ratio", QJsonArray {1.7, 1.7, 1.7}},
                                 {"R_ratio2", QJsonArray {2.3, 2.3, 2.3}}}}};
        QVERIFY(WriteMeasurement(db, resistanceTest, insulation, resistance, At(7, 11, 0)));
        QVERIFY(db.load());
        TMeasurementLevel* tg = Measurement(db, fixedTest, 0);
        TMeasurementLevel* r = Measurement(db, resistanceTest, 0);
        QVERIFY(tg && r);
        TComplexReportSelection selection {{30, tg}, {45, r}};
        const TShownReport shown = ShowAndClose(Object(db), &selection, &db.Owner);
        QVERIFY(shown.shown);
        const QString& html = shown.html;
        // 0.6995 % prints 0.700: 0.700 - 0.40 is 0.300, the limit.
        QVERIFY(html.contains(QStringLiteral("<td><p>0.700</p></td>")));
        // Judged on the unrounded 0.6995, the excess would be 0.2995, below 0.300; the red mark
        // shows that the printed value is the one judged.
        QVERIFY(html.contains(QStringLiteral("<p style=\"color: red;\">+0.300 !</p>")));
        QVERIFY(html.contains(QStringLiteral("обнаружено превышение tg δ от установленной нормы 0.300%")));
        // 1.4 ГОм beside 2.5 ТОм: 1.400 ГОм, within 1000 МОм; 1000.4 МОм
        // prints 1.000, the norm.
        QVERIFY(html.contains(QStringLiteral("опротивление, ГОм")));
        // In ГОм, 1.4e9 prints 1.400, 1.5e12 prints 1500.000 and 2.5e12 prints 2500.000, all
        // within the norm and green.
        for (const char* text : {"1.400", "1.450", "1.500", "1500.000", "2500.000", "1.200", "1.400"})
            QVERIFY2(html.contains(QStringLiteral("<p style=\"color: green;\">%1</p>").arg(QLatin1String(text))), text);
        // 1.0004e9 prints 1.000 ГОм and is marked red; only channel C gets the R60 message.
        QVERIFY(html.contains(QStringLiteral("<p style=\"color: red;\">1.000 !</p>")));
        QVERIFY(html.contains(QStringLiteral("Канал \"C / ГМЛБ-110\":<BR>- Снижение сопротивления изоляции R60 от "
                                             "установленной нормы")));
        QVERIFY(!html.contains(QStringLiteral("Канал \"A / ГМЛБ-110\"")));
    }

    // Three methods of one object written as PDF and ODT, read back by
    // independent readers.
    void threeMethodsWrittenAsPdfAndOdt()
    {
        // Without any one of the external readers the test fails rather than being skipped.
        for (const char* tool : {"pdfinfo", "pdftotext", "pdffonts", "odt2txt"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is missing: run scripts/deps").arg(tool)));
        dbtest::TDatabaseFixture db;
        QVERIFY(Build(db, QStringLiteral("1024")));
        QVERIFY(db.load());
        TMeasurementLevel* bushing = Measurement(db, Bushings, 0);
        TMeasurementLevel* sweep = Measurement(db, BushingSweep, 0);
        TMeasurementLevel* insulation = Measurement(db, Insulation, 0);
        QVERIFY(bushing && sweep && insulation);
        // Insulation (45), bushing sweep (34) and bushing fixed (30) are listed in the reverse of
        // the section order checked below.
        TComplexReportSelection selection {{45, insulation}, {34, sweep}, {30, bushing}};
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("complex.pdf"));
        const QString odt = dir.filePath(QStringLiteral("complex.odt"));
        // Both files are written from the shown frame before it is closed.
        const TShownReport shown = ShowAndClose(Object(db), &selection, &db.Owner, {pdf, odt});
        QVERIFY(shown.shown);
        QVERIFY(shown.written);
        // KALVAR_KEEP_REPORTS=<folder> keeps the files to look at.
        const QString keep = qEnvironmentVariable("KALVAR_KEEP_REPORTS");
        // QFile::copy does not overwrite an existing file, hence the remove first.
        if (!keep.isEmpty()) {
            QFile::remove(keep + QStringLiteral("/complex.pdf"));
            QFile::copy(pdf, keep + QStringLiteral("/complex.pdf"));
        }

        // Pages an engineer can file: nothing in the margin, continued tables
        // under their header, no heading left at the foot of a page.
        QString error;
        // Reads the positioned text lines of every page; at least two pages are expected.
        const QList<TPdfPage> pages = ReadPdfLayout(pdf, &error);
        QVERIFY2(pages.size() >= 2, qPrintable(error));
        // Faults are checked against the report's table headers and against the headings that must
        // not be left at a page's foot.
        const QStringList faults =
            PdfLayoutFaults(pdf, pages, ReportTableHeaders(shown.html),
                            {MethodTitleTg, MethodTitleTgFreq, MethodTitleResistance, QStringLiteral("Комплексный отчет")});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        const QString info = ReaderOutput(QStringLiteral("pdfinfo"), {pdf});
        // The PDF information must carry the report title and an A4 page size.
        QVERIFY2(info.contains(QStringLiteral("Отчет прибора Калвар")) && info.contains(QStringLiteral("A4")),
                 qPrintable(info));
        const QString fonts = ReaderOutput(QStringLiteral("pdffonts"), {pdf});
        // The first two lines of pdffonts output are its column header and rule; every font line
        // after them must contain " yes ".
        for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2))
            if (!line.trimmed().isEmpty())
                QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
        // simplified() turns line breaks into single spaces, so a phrase wrapped at a space still
        // matches.
        const QString pdfText = ReaderOutput(QStringLiteral("pdftotext"), {"-enc", "UTF-8", pdf, "-"}).simplified();
        const QString odtText = ReaderOutput(QStringLiteral("odt2txt"), {"--encoding=UTF-8", odt}).simplified();
        for (const QString& text : {pdfText, odtText}) {
            qsizetype at = 0;
            // The header, then the sections in the order of the methods.
            for (const QString& part : {QStringLiteral("Комплексный отчет"), Plant, Brand + QStringLiteral(" №1024"),
                                        MethodTitleTg, QStringLiteral("Сравнение коэффициентов"),
                                        MethodTitleResistance, QStringLiteral("R600")}) {
                // Searching from the end of the previous match means each part counts only if it
                // comes after the one before it.
                const qsizetype found = text.indexOf(part, at);
                QVERIFY2(found >= 0, qPrintable(part + QStringLiteral(" / ") + text.left(800)));
                at = found + part.size();
            }
        }
    }

    // A free measurement's section whose heading falls at the foot of a
    // page (lines of text before it move it down line by line): the
    // heading goes to the next page with the section's first title.
    void freeHeadingKeepsWithItsSection()
    {
        // Without pdftotext the test fails rather than being skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing: run scripts/deps");
        dbtest::TDatabaseFixture db;
        QVERIFY(Build(db));
        QVERIFY(db.load());
        TMeasurementLevel* freeResistance = Measurement(db, Free, 1);
        QVERIFY(freeResistance);
        TComplexReportSelection selection {{52, freeResistance}};
        const TShownReport shown = ShowAndClose(Object(db), &selection, &db.Owner);
        QVERIFY(shown.shown);
        const QString heading = QStringLiteral("Свободное измерение");
        const QString title = QStringLiteral("1. Условия проведения измерения");
        // Offset of the free section's heading in the shown HTML; filler lines are inserted there
        // to push the section down.
        const qsizetype sectionAt = shown.html.indexOf(QStringLiteral("<div align=\"center\"><p class=\"h1\">") + heading);
        QVERIFY(sectionAt > 0);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("free.pdf"));
        // The pages with that many lines of text before the section.
        const auto layout = [&](int lines, QList<TPdfPage>& pages) {
            QString filler;
            for (int i = 1; i <= lines; ++i)
                filler += QStringLiteral("<p>Строка %1</p>").arg(i);
            // A fresh report window with no parent for each layout. It is loaded with the images
            // copied from the shown frame, so the rendered document has all its pictures.
            TReportWin report(nullptr);
            for (auto it = shown.images.cbegin(); it != shown.images.cend(); ++it)
                report.addImage(it.key(), QPixmap::fromImage(it.value()));
            report.setReport(QString(shown.html).insert(sectionAt, filler));
            QString error;
            // Every call overwrites the same PDF file.
            pages = report.WriteReport(pdf) ? ReadPdfLayout(pdf, &error) : QList<TPdfPage>();
            // True only when the file was written and read back with at least one page.
            return error.isEmpty() && !pages.isEmpty();
        };
        // Page (from 0) and box of the first line with that text.
        const auto find = [](const QList<TPdfPage>& pages, const QString& text, QRectF* box = nullptr) {
            // Compares whole simplified lines, so a line must hold exactly the text searched for.
            for (int p = 0; p < pages.size(); ++p)
                for (const TPdfLine& line : pages.at(p).lines)
                    if (line.text.simplified() == text) {
                        if (box)
                            *box = line.box;
                        return p;
                    }
            return -1;
        };

        // Where one more line puts the heading, and how many lines bring it
        // to the foot of the first page (2 cm above the edge).
        QList<TPdfPage> pages;
        QRectF none;
        QRectF one;
        QVERIFY(layout(0, pages));
        QCOMPARE(find(pages, heading, &none), 0);
        // The bottom of the text area is the page height less 20 mm in points, where 20 / 25.4 ×
        // 72 ≈ 56.7; on an 841.9 pt A4 page that is about 785.2.
        const qreal textBottom = pages.first().size.height() - 20 / 25.4 * 72;
        QVERIFY(layout(1, pages));
        QCOMPARE(find(pages, heading, &one), 0);
        // How far one filler line moves the heading; more than 5 pt shows that the filler really
        // moves it.
        const qreal step = one.top() - none.top();
        QVERIFY(step > 5);
        // The number of lines that bring the heading's bottom to the text bottom, rounded down.
        // For example, a heading bottom of 300, a step of 20 and a text bottom of 785 give 24.
        const int foot = int((textBottom - none.bottom()) / step);
        int moved = 0;
        // Scans three counts either side of the estimate, never below 0, to cover the estimate's
        // error.
        for (int lines = std::max(0, foot - 3); lines <= foot + 3; ++lines) {
            QVERIFY(layout(lines, pages));
            const int headingPage = find(pages, heading);
            // The heading and the section's first title must share a page for every count.
            QVERIFY2(headingPage >= 0 && headingPage == find(pages, title),
                     qPrintable(QStringLiteral("%1 lines before: the heading on page %2, its title on page %3")
                                    .arg(lines).arg(headingPage + 1).arg(find(pages, title) + 1)));
            const QStringList faults = PdfLayoutFaults(pdf, pages, ReportTableHeaders(shown.html), {heading});
            QVERIFY2(faults.isEmpty(), qPrintable(QString::number(lines) + ": " + faults.join(QLatin1Char('\n'))));
            // Counts the runs where the heading opened the second page. The && evaluates
            // pages.at(1) only when the heading was found on that page, so the page exists.
            const bool atTop = headingPage == 1 && pages.at(1).lines.first().text.simplified() == heading;
            const QString keep = qEnvironmentVariable("KALVAR_KEEP_REPORTS");
            if (atTop && !keep.isEmpty()) {
                QFile::remove(keep + QStringLiteral("/complex_free_foot.pdf"));
                QFile::copy(pdf, keep + QStringLiteral("/complex_free_foot.pdf"));
            }
            moved += atTop ? 1 : 0;
        }
        // The scan did reach the foot: the heading went over with its title.
        QVERIFY(moved > 0);
    }

    // Sections with the longest names, enough of them to break pages inside
    // their tables: every number of a result cell is printed whole, on one
    // line and one page, with its mark.
    void valuesWholeAcrossPages()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing: run scripts/deps");
        dbtest::TDatabaseFixture db;
        QVERIFY(longnames::Build(db));
        QVERIFY(db.load());
        TDBLevel* test = db.find(longnames::TestPath(longnames::Bushings));
        QVERIFY(test);
        test->EnsureLoaded();
        // Children are loaded on demand, hence EnsureLoaded before the first child is read.
        auto* bushings = test->ChildCount() > 0 ? dynamic_cast<TMeasurementLevel*>(test->ChildAt(0)) : nullptr;
        QVERIFY(bushings);
        TComplexReportSelection selection;
        // The same entry is inserted five times.
        for (int i = 0; i < 5; ++i)
            selection.insert({30, bushings});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        const TShownReport shown = ShowAndClose(db.find(longnames::ObjectPath()), &selection, &db.Owner, {pdf});
        QVERIFY(shown.shown && shown.written);
        const QString keep = qEnvironmentVariable("KALVAR_KEEP_REPORTS");
        if (!keep.isEmpty()) {
            QFile::remove(keep + QStringLiteral("/complex_long.pdf"));
            QFile::copy(pdf, keep + QStringLiteral("/complex_long.pdf"));
        }

        // The numbers of the result cells, "+1,27 !" read as "+1,27!".
        QHash<QString, int> expected;
        // A result cell: an optional sign, a digit, then digits, points and commas, with an
        // optional " !" mark.
        static const QRegularExpression cell(QStringLiteral("<td><p[^>]*>([-+]?\\d[\\d.,]*)( !)?</p></td>"));
        for (auto it = cell.globalMatch(shown.html); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Counts each number; marked ones are keyed with "!" attached, so "+1,27 !" becomes
            // "+1,27!".
            ++expected[match.captured(1) + (match.captured(2).isEmpty() ? "" : "!")];
        }
        // Requires more than five distinct numbers, so the check has something to compare.
        QVERIFY(expected.size() > 5);
        QString error;
        const QList<TPdfPage> pages = ReadPdfLayout(pdf, &error);
        QVERIFY2(pages.size() > 3, qPrintable(error));
        QHash<QString, int> found;
        for (const TPdfPage& page : pages) {
            for (const TPdfLine& line : page.lines) {
                // Non-breaking spaces count as spaces when a PDF line is split into words.
                const QStringList words = QString(line.text).replace(QChar::Nbsp, QLatin1Char(' '))
                                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (int i = 0; i < words.size(); ++i)
                    ++found[words.at(i) + (i + 1 < words.size() && words.at(i + 1) == QStringLiteral("!") ? "!" : "")];
            }
        }
        // A number broken across lines or pages would not appear whole as one word, so its count
        // would fall short; ">=" allows for the same text appearing elsewhere on the pages.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(found.value(it.key()) >= it.value(),
                     qPrintable(QStringLiteral("%1: %2 of %3 whole").arg(it.key()).arg(found.value(it.key())).arg(it.value())));
    }

    void emptyOrMissingSelection()
    {
        dbtest::TDatabaseFixture db;
        QVERIFY(Build(db));
        QVERIFY(db.load());
        TDBLevel* object = Object(db);
        // A watcher kept alive over every call in this test, beside the one each ShowAndClose
        // makes.
        TMessageBoxWatcher watcher;

        // Nothing at all without an object or a selection.
        TComplexReportSelection empty;
        // A null object or a null selection shows no frame and no box at all.
        QVERIFY(!ShowAndClose(nullptr, &empty, &db.Owner).shown);
        QVERIFY(!ShowAndClose(object, nullptr, &db.Owner).shown);
        QCOMPARE(watcher.count(), 0);

        // A stored report whose entries are all gone: the box, no report.
        const TShownReport gone = ShowAndClose(object, &empty, &db.Owner);
        QVERIFY(!gone.shown);
        // Either watcher may answer the box, so both lists are joined and exactly one box is
        // expected.
        const QList<TMessageBoxWatcher::TSeenBox> boxes = watcher.seen + gone.boxes;
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].title, QStringLiteral("Внимание"));
        QCOMPARE(boxes[0].text, QStringLiteral("Отметьте тесты для комплексного отчета!"));
        QVERIFY(ActiveWaitMessage.isNull());
    }

    // From the object's create action to the stored report and from its
    // view action to the shown document.
    void databaseHooksCreateAndShowTheReport()
    {
        dbtest::TDatabaseFixture db;
        QVERIFY(Build(db, QStringLiteral("77")));
        QVERIFY(db.load());
        // Installs the report screens before the create and view actions are used.
        InstallReportScreens();
        TDBLevel* object = Object(db);
        TMeasurementLevel* bushing = Measurement(db, Bushings, 0);
        QVERIFY(object && bushing);

        QString shownName;
        TMessageBoxWatcher watcher;
        // Answers the selection panel: records its default name, renames the report, picks cell
        // (1, 1) and confirms with Ok.
        watcher.addStep(
            QStringLiteral("selection"),
            [](QWidget* w) { return TMessageBoxWatcher::shownIn<TSelectReportWin>(w) != nullptr; },
            [&](QWidget* w) {
                auto* panel = TMessageBoxWatcher::shownIn<TSelectReportWin>(w);
                shownName = panel->lineEdit_Name->text();
                panel->lineEdit_Name->setText(QStringLiteral("Отчёт 2024"));
                // The older bushing measurement of the first row.
                panel->tableWidget_Meas1->setCurrentCell(1, 1);
                // Qt emits cellClicked only on a mouse click, not from setCurrentCell, so the
                // signal is emitted by hand.
                emit panel->tableWidget_Meas1->cellClicked(1, 1);
                static_cast<TTemplateWin*>(w)->toolButton_Ok->click();
            });
        // The creation runs through the panel that the step above answers.
        TComplexReportLevel* created = CreateComplexReport(object, nullptr);
        // stepsDone confirms that the panel was seen and answered.
        QVERIFY(watcher.stepsDone());
        QCOMPARE(shownName, QStringLiteral("Комплексный отчёт"));
        QVERIFY(created);
        QCOMPARE(created->Name(), QStringLiteral("Отчёт 2024"));
        // One entry: test kind 30 with the bushing measurement looked up above.
        QCOMPARE(created->Selection.size(), std::size_t(1));
        QCOMPARE(created->Selection.begin()->first, 30);
        QCOMPARE(created->Selection.begin()->second, bushing);

        QString html;
        // A second step on the same watcher, for the report frame that the view action opens.
        watcher.addStep(
            QStringLiteral("report"),
            [](QWidget* w) { return TMessageBoxWatcher::shownIn<TReportWin>(w) != nullptr; },
            [&](QWidget* w) {
                html = TMessageBoxWatcher::shownIn<TReportWin>(w)->Html();
                static_cast<TTemplateWin*>(w)->toolButton_Cancel->click();
            });
        // OnView of the stored report opens the frame that the step reads and cancels.
        QVERIFY(created->OnView());
        QVERIFY(watcher.stepsDone());
        // The stored selection reproduces the header with factory number 77 and the bushing
        // section's scheme.
        QVERIFY(html.contains(QStringLiteral("<p class=\"h2\">") + Brand + QStringLiteral(" №77</p>")));
        QVERIFY(html.contains(QStringLiteral("scheme0.png")));
        QVERIFY(html.contains(QStringLiteral("до ремонта")));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets in these tests require.
QTEST_MAIN(TestComplexReport)
#include "tst_complexreport.moc"
