/*
 * Tests the report window end to end: how ShowReport builds the body from the shared report text
 * and data, how the window shows in a frame, and the HTML it adapts for PDF and ODT. It also
 * covers writing by suffix with its failure boxes, saving through the file dialog, and the PDF
 * layout of wide tables. TReportDriver and the timers poll the top-level widgets, so they can act
 * on a frame or dialog while a call waits in its own loop. TSampleReport fills a free-standing
 * window through the same globals, and init() clears those globals before every test.
 */
#include "DatabaseFixture.h"

#include "FileSizeLimit.h"
#include "LongNameSample.h"
#include "MessageBoxWatcher.h"
#include "PdfLayout.h"
#include "ReportSample.h"

#include "Constants.h"
#include "DeviceLocker.h"
#include "FileDialog.h"
#include "Judging.h"
#include "MainMenuWin.h"
#include "ReportHead.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "TestLevel.h"
#include "ReportText.h"
#include "reports/ReportWin.h"

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QtTest>

#include <functional>

using namespace dbtest;

namespace {

// Runs action on the report frame once it shows; the action closes it.
class TReportDriver
{
public:
    // A 5 ms timer looks through the visible top-level frames and runs the action on the first one
    // holding a TReportWin. m_done is set before the action, so later ticks do nothing, while the
    // timer keeps running until the driver is destroyed.
    explicit TReportDriver(std::function<void(TTemplateWin*, TReportWin*)> action)
        : m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            TCloseModalsOnFailure closeOnFailure;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* frame = qobject_cast<TTemplateWin*>(widget);
                if (!frame || !frame->isVisible() || m_done)
                    continue;
                if (auto* report = frame->findChild<TReportWin*>()) {
                    m_done = true;
                    m_action(frame, report);
                    return;
                }
            }
        });
        m_timer.start(5);
    }
    // True as soon as the action has started, even if a check inside it failed.
    bool done() const { return m_done; }

private:
    std::function<void(TTemplateWin*, TReportWin*)> m_action;
    QTimer m_timer;
    bool m_done = false;
};

struct TRun
{
    int exitCode = -1;
    QString out;
};

// Waits up to 60 seconds. If the program does not start or does not end in time, exitCode stays -1
// and out stays empty, so a missing tool fails the exit code check. Only standard output is kept.
TRun Run(const QString& program, const QStringList& arguments)
{
    TRun run;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

// A report window outside any frame, filled with the sample report.
struct TSampleReport
{
    // Members are set up before this body runs, in declaration order, so pictures is already
    // filled when the loop reads it. ShowReport(false, nullptr) returns the finished body from the
    // globals just set. The first picture is added as scheme.png and the rest as chart0.png,
    // chart1.png and so on, then the two logos.
    explicit TSampleReport(bool full = true)
    {
        UserSettings.ReportFull = full;
        ReportText = reportsample::Body();
        ReportData = reportsample::Data();
        const QString body = ShowReport(false, nullptr);
        for (int i = 0; i < pictures.size(); ++i)
            win.addImage(i == 0 ? QStringLiteral("scheme.png") : QStringLiteral("chart%1.png").arg(i - 1), pictures.at(i));
        win.addImage(ReportMakerLogoName, QPixmap(ReportMakerLogoResource));
        win.addImage(ReportProductLogoName, QPixmap(ReportProductLogoResource));
        win.setReport(ReportHead + body + ReportTail);
    }
    QList<QPixmap> pictures = reportsample::Pictures();
    TReportWin win{nullptr};
};

// Reads the first eight bytes as Latin-1, so a file's magic can be compared: "PK" for ODT, "%PDF"
// for PDF. A file that cannot be opened gives an empty string.
QString Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.read(8)) : QString();
}

// Result tables as the result windows write them, with the longest channel
// captions and the widest values, each with its mark where it is judged:
// the bushings at one frequency and the insulation resistance.
struct TMarkedValue
{
    QString text;
    // Judgement code passed to AddReportCells with the value. At ReportWarning or above, the PDF
    // must print "!" as the next word after the value.
    int code;
};

// Three rows of seven values for the frequency table, used in turn as row % 3.
const QList<QList<TMarkedValue>> FixedRows = {
    {{"3012,500", 0}, {"2,67759", 0}, {"30125,0", 0}, {"+2,67759", 3}, {"-98,25", 3}, {"+2,67759", 2}, {"+12,25", 3}},
    {{"118,200", 0}, {"0,00410", 0}, {"301,5", 0}, {"-0,00125", 3}, {"+300,00", 3}, {"-0,00060", 1}, {"-1,15", 2}},
    {{"121,000", 0}, {"0,00550", 0}, {"299,0", 0}, {"+0,00130", 2}, {"+0,34", 1}, {"+0,00080", 3}, {"-100,00", 3}},
};
// Two rows of five values for the resistance table, one per caption.
const QList<QList<TMarkedValue>> ResistanceRows = {
    {{"12345,678", 3}, {"12345,678", 3}, {"12345,678", 3}, {"0,99", 3}, {"0,99", 2}},
    {{"2100,000", 1}, {"3500,000", 1}, {"4700,000", 1}, {"1,67", 1}, {"1,34", 1}},
};
// Header words that must stay whole, with their count in one pair of tables.
const QList<QPair<QString, int>> HeaderWords = {
    {"Расчетные", 1}, {"Отклонения", 1}, {"параметров", 1}, {"установленной", 1}, {"среднего", 1},
    {"Коэффициент", 2}, {"увлажнения", 1}, {"старения", 1}, {"состояния", 1},
};

// Builds copies pairs of tables: a frequency table of fixedRows rows, then a resistance table of
// two rows. Captions and value rows repeat every three rows, so 12 rows use each of them four
// times.
QString MarkedTables(int copies, int fixedRows)
{
    // The captions as the program writes them, of the longest and widest types.
    const std::array<QString, 3> types {longnames::BushingType, QStringLiteral("ЩЖШМЩЖШМЩЖШМЩЖШМЩЖШМ"),
                                        longnames::BushingType};
    // ChannelCaption gives the captions of channels 0, 1 and 2 from the three types; the middle
    // type is a long run of wide letters.
    const QStringList captions = {ChannelCaption(TDevice::ttFreqFix, types, 0), ChannelCaption(TDevice::ttFreqFix, types, 1),
                                  ChannelCaption(TDevice::ttFreqFix, types, 2)};
    QString body;
    for (int copy = 0; copy < copies; ++copy) {
        QString table;
        BeginReportTable(table, QStringLiteral("3. Результаты проведения измерений"));
        // The spans 1 + 1 + 2 + 4 cover eight columns. So do 1 + 1 + 2 + 2 + 2 in the second
        // header row and the eight single cells of the third. Each data row is a caption and seven
        // values, also eight.
        AddReportHeader(table, {"Фаза / Ввод", "I, мкА", "Расчетные<br>значения", "Отклонения параметров вводов"},
                        {1, 1, 2, 4});
        AddReportHeader(table, {"", "", "", "От установленной<br>нормы", "От среднего<br>значения"}, {1, 1, 2, 2, 2});
        AddReportHeader(table, {"", "", "tg δ, %", "C1, пФ", "Δtg δ, %", "δC1, %", "Δtg δ, %", "δC1, %"},
                        QList<int>(8, 1));
        for (int row = 0; row < fixedRows; ++row) {
            QStringList texts {captions.at(row % 3)};
            // The caption cell carries ReportNotJudged, so codes and texts keep the same length.
            QList<int> codes {ReportNotJudged};
            for (const TMarkedValue& value : FixedRows.at(row % 3)) {
                texts << value.text;
                codes << value.code;
            }
            // The last argument is true only for the final row of the table.
            AddReportCells(table, texts, codes, row == fixedRows - 1);
        }
        body += table;

        BeginReportTable(table, QStringLiteral("4. Сопротивление и оценка изоляции вводов"));
        // Here 1 + 3 + 2 gives six columns, matching the six cells of the next header row and each
        // data row of a caption with five values.
        AddReportHeader(table, {"Фаза / Ввод", "R, МОм", "Параметры состояния изоляции"}, {1, 3, 2});
        AddReportHeader(table, {"", "R15", "R60", "R600", "Коэффициент<br>увлажнения (DAR)",
                                "Коэффициент<br>старения (PI)"},
                        QList<int>(6, 1));
        for (int row = 0; row < ResistanceRows.size(); ++row) {
            QStringList texts {captions.at(row)};
            QList<int> codes {ReportNotJudged};
            for (const TMarkedValue& value : ResistanceRows.at(row)) {
                texts << value.text;
                codes << value.code;
            }
            AddReportCells(table, texts, codes, row == ResistanceRows.size() - 1);
        }
        body += table;
    }
    return body;
}


} // namespace

class tst_ReportWin : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves every test of the run, and its files stay until the test object
    // ends, so tests give their files distinct names.
    QTemporaryDir m_dir;

    // Fails the calling test when the tool is not found on the search path.
    static void requireTool(const char* tool)
    {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is missing: install it with scripts/deps").arg(tool)));
    }

private slots:
    // The report globals are shared with the code under test. Clearing them before every test
    // keeps one test's report text, data, form or scheme viewer from reaching the next.
    void init()
    {
        ReportTest = nullptr;
        ReportText.clear();
        ReportData.clear();
        UserSettings.ReportFull = false;
        SchemeViewer = nullptr;
    }

    // The body: detail tables by the setting at the program's markers (not
    // at a "{DATA}" typed by the operator), no line breaks, a closing empty
    // paragraph.
    void finishedBody()
    {
        // Both forms are built from the same text: two program markers and one typed {DATA} in a
        // cell. ShowReport writes the finished body back into ReportText and puts ReportData at
        // each marker only in the full form, two copies there and none otherwise. It leaves the
        // typed {DATA} as plain text, drops CR and LF, and adds a closing empty paragraph.
        for (bool full : {false, true}) {
            UserSettings.ReportFull = full;
            ReportText = "<p>Начало</p>\r\n" + ReportDataMarker + "<p>Конец</p>\n" + ReportDataMarker
                         + "<td>" + ReportEscape("{DATA}") + "</td>";
            ReportData = QStringLiteral("<table><tr><td>данные</td></tr></table>");
            const QString body = ShowReport(false, nullptr);
            QCOMPARE(body, ReportText);
            QVERIFY(!body.contains(ReportDataMarker));
            QVERIFY(body.contains("<td>{DATA}</td>"));
            QVERIFY(!body.contains('\n') && !body.contains('\r'));
            QCOMPARE(body.count(ReportData), full ? 2 : 0);
            QVERIFY(body.endsWith("<p>&nbsp;</p>"));
            QVERIFY(body.startsWith("<p>Начало</p>"));
        }
    }

    // Shown: the document in a frame of the test's owner, the pictures and
    // logos under their names, only Cancel and USB of the report's buttons.
    void shownReport()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/ta", "A", 34, QDateTime(QDate(2024, 1, 1), QTime(8, 0))));
        QVERIFY(db.load());
        ReportTest = static_cast<TTestLevel*>(db.find("P » Obj » A"));
        QVERIFY(ReportTest);
        ReportText = reportsample::Body();
        QList<QPixmap> pictures = reportsample::Pictures();
        // The wait message is put up first, since showing the report must close it.
        ShowWaitMessage(&db.Owner, QStringLiteral("Идет создание отчета"));

        QStringList resources;
        QWidget* parent = nullptr;
        bool waitClosed = false;
        QStringList enabled;
        bool sideways = true;
        // The driver records what the frame shows, then cancels it. ShowReport(true, ...) returns
        // only after that, as done() is already true right after the call.
        TReportDriver driver([&](TTemplateWin* frame, TReportWin* report) {
            parent = frame->parentWidget();
            sideways = report->textBrowser->horizontalScrollBar()->isVisible();
            waitClosed = ActiveWaitMessage.isNull();
            for (const char* name : {"scheme.png", "chart0.png", "chart1.png", "norvex.png", "kalvar.png"}) {
                const QVariant image = report->textBrowser->document()->resource(QTextDocument::ImageResource, QUrl(name));
                if (image.isValid() && !image.value<QImage>().isNull())
                    resources << name;
            }
            // Of these six buttons only 10 and 19 may be enabled.
            for (unsigned id : {3u, 9u, 10u, 13u, 18u, 19u})
                if (frame->Button(id)->isEnabled())
                    enabled << QString::number(id);
            frame->toolButton_Cancel->click();
        });
        const QString document = ShowReport(true, &pictures);
        QVERIFY(driver.done());
        QCOMPARE(parent, &db.Owner);
        QVERIFY(waitClosed);
        QCOMPARE(resources, (QStringList{"scheme.png", "chart0.png", "chart1.png", "norvex.png", "kalvar.png"}));
        QCOMPARE(enabled, (QStringList{"10", "19"}));
        QVERIFY(!sideways);
        // The returned document is the same string as ReportHtml: a whole HTML page on one line
        // with no tabs.
        QCOMPARE(document, ReportHtml);
        QVERIFY(document.startsWith("<!DOCTYPE html>"));
        QVERIFY(document.endsWith("</body></html>"));
        QVERIFY(!document.contains('\n') && !document.contains('\t'));
        ReportTest = nullptr;
    }

    // Chart elements get width 600 and the height of their proportions,
    // once per written file; ODT adjustments go only into ODT files.
    void fileHtml()
    {
        // Chart pictures are scaled to width 600, keeping their proportion. Their heights are 800
        // x 400 → 300, 800 x 334 → 251 and 800 x 333 → 250. The scheme keeps its tag unchanged in
        // the PDF form.
        TReportWin win(nullptr);
        win.addImage("chart0.png", QPixmap(800, 400));
        win.addImage("chart1.png", QPixmap(800, 334)); // 250.5: half away from zero
        win.addImage("chart2.png", QPixmap(800, 333)); // 249.75
        win.addImage("scheme.png", QPixmap(700, 350));
        // A picture name in the text is no picture.
        const QString html = "<table width=\"100%\"><tr><td>a<br>b<BR>c chart0.png</td></tr></table>"
                             "<img src=\"scheme.png\"/><img src=\"chart0.png\"/><img src=\"chart1.png\"/>"
                             "<img src=\"chart2.png\"/>";
        win.setReport(html);
        // Two rounds show that FileHtml leaves the window's HTML as it was, so a second file gets
        // the same changes. Html() still returns the text that was set.
        for (int round = 0; round < 2; ++round) {
            const QString pdf = win.FileHtml(false);
            QCOMPARE(pdf.count("width=\"600\""), 3);
            QVERIFY(pdf.contains("src=\"chart0.png\" width=\"600\" height=\"300\"/>"));
            QVERIFY(pdf.contains("src=\"chart1.png\" width=\"600\" height=\"251\"/>"));
            QVERIFY(pdf.contains("src=\"chart2.png\" width=\"600\" height=\"250\"/>"));
            QVERIFY(pdf.contains("a<br>b<BR>c chart0.png</td>"));
            QVERIFY(pdf.contains("width=\"100%\""));
            QVERIFY(pdf.contains("<img src=\"scheme.png\"/>"));

            // For ODT the lower-case <br> becomes a space while <BR> stays. The 100% table width
            // becomes 460, and the 700 x 350 scheme gets width 500 and height 250 in front of its
            // src.
            const QString odt = win.FileHtml(true);
            QCOMPARE(odt.count("width=\"600\""), 3);
            QVERIFY(odt.contains("a b<BR>c chart0.png</td>"));
            QVERIFY(odt.contains("<table width=\"460\">"));
            QVERIFY(odt.contains("<img width=\"500\" height=\"250\" src=\"scheme.png\"/>"));
        }
        QCOMPARE(win.Html(), html);
    }

    void emptyBlocks()
    {
        // The text gives six blocks: four empty ones, the text, and an empty last one. The first
        // three empty blocks get a dot at 1 point, while the empty block just before the text and
        // the last one stay empty.
        QTextDocument document;
        document.setPlainText("\n\n\n\nтекст\n");
        FillEmptyBlocks(&document);
        QStringList texts;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            texts << block.text();
        QCOMPARE(texts, (QStringList{".", ".", ".", "", "текст", ""}));
        for (int i = 0; i < 3; ++i) {
            QTextCursor cursor(document.findBlockByNumber(i));
            cursor.movePosition(QTextCursor::NextCharacter);
            QCOMPARE(cursor.charFormat().fontPointSize(), 1.0);
        }
        // A null document is accepted and changes nothing the test can see.
        FillEmptyBlocks(nullptr);
    }

    // The suffix decides, whatever its letter case; any other suffix and a
    // failed write are told, and nothing is left behind.
    void suffixesAndFailures()
    {
        // Each case gives the expected result, the magic the written file starts with, and the box
        // text, which is empty when no box is due. folder.pdf is made as a folder so writing onto
        // it fails, and missing/ does not exist.
        TSampleReport sample(false);
        struct Case {
            QString name;
            bool written;
            QString magic;
            QString box;
        };
        const QString failed = "Ошибка при записи файла отчёта:\n";
        const QString badSuffix = "Отчёт записывается только в файл ODT или PDF.\nВыберите имя файла с расширением .odt или .pdf";
        QVERIFY(QDir().mkpath(m_dir.filePath("folder.pdf")));
        const QList<Case> cases = {
            {m_dir.filePath("a.odt"), true, "PK", ""},
            {m_dir.filePath("b.ODT"), true, "PK", ""},
            {m_dir.filePath("c.pdf"), true, "%PDF", ""},
            {m_dir.filePath("d.Pdf"), true, "%PDF", ""},
            {m_dir.filePath("e.txt"), false, "", badSuffix},
            {m_dir.filePath("f"), false, "", badSuffix},
            {m_dir.filePath("missing/g.pdf"), false, "", failed + m_dir.filePath("missing/g.pdf")},
            {m_dir.filePath("missing/h.odt"), false, "", failed + m_dir.filePath("missing/h.odt")},
            {m_dir.filePath("folder.pdf"), false, "", failed + m_dir.filePath("folder.pdf")},
        };
        for (const Case& c : cases) {
            TMessageBoxWatcher watcher;
            QCOMPARE(sample.win.WriteReport(c.name), c.written);
            QCOMPARE(watcher.count(), c.box.isEmpty() ? 0 : 1);
            if (!c.box.isEmpty()) {
                QCOMPARE(watcher.lastText(), c.box);
                // A write error shows a critical box, a wrong suffix a warning.
                QCOMPARE(watcher.seen.last().icon, c.box.startsWith("Ошибка") ? QMessageBox::Critical : QMessageBox::Warning);
            }
            if (c.written)
                QCOMPARE(Bytes(c.name).left(c.magic.size()), c.magic);
            else if (!QFileInfo(c.name).isDir())
                QVERIFY(!QFileInfo::exists(c.name));
        }
    }

    // A report file onto a disk that takes only half of it (in a child
    // process): the write box, and the earlier file stays byte for byte.
    void writeOntoFullDisk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("odt") << "full.odt";
        QTest::newRow("pdf") << "full.pdf";
    }
    void writeOntoFullDisk()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        TSampleReport sample(false);
        QVERIFY(sample.win.WriteReport(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // The report is written whole first, over 1000 bytes so that half of it cuts the file, and
        // its bytes are kept for the comparison.
        QVERIFY(before.size() > 1000);

        // The child answers false only when the write failed and said so.
        const auto refusedWithBox = [&sample, &path] {
            TMessageBoxWatcher watcher;
            const bool written = sample.win.WriteReport(path);
            return written || watcher.count() != 1
                || watcher.lastText() != "Ошибка при записи файла отчёта:\n" + path;
        };
        // The child writes under a file size limit of half the earlier file and must report the
        // refusal. Afterwards the earlier file must be unchanged, and no other entry, hidden ones
        // included, may be left in the folder.
        QCOMPARE(filesize::SaveWithLimit(before.size() / 2, refusedWithBox), filesize::Refused);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{name});
    }

    // The written files read by tools that are not ours.
    void independentReaders_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("short") << false;
        QTest::newRow("full") << true;
    }
    // Each row writes the sample as ODT, then as PDF, and reads both with outside tools. The PDF
    // is checked for title, creator, A4 size, text and fonts, and the ODT for its text and
    // pictures.
    void independentReaders()
    {
        QFETCH(bool, full);
        for (const char* tool : {"pdfinfo", "pdftotext", "pdffonts", "odt2txt", "unzip"})
            requireTool(tool);
        TSampleReport sample(full);
        const QString odt = m_dir.filePath(QStringLiteral("Отчёт_%1.odt").arg(full));
        const QString pdf = m_dir.filePath(QStringLiteral("Отчёт_%1.pdf").arg(full));
        QVERIFY(sample.win.WriteReport(odt));
        // A PDF after an ODT of the same report is unchanged by the ODT's adjustments.
        QVERIFY(sample.win.WriteReport(pdf));
        // After the PDF write the output document holds no ODT table width, so the window does not
        // keep the ODT adjustments.
        QVERIFY(!sample.win.OutputDocument()->toHtml().contains("width=\"460\""));

        const TRun info = Run("pdfinfo", {pdf});
        QCOMPARE(info.exitCode, 0);
        QVERIFY2(info.out.contains(QRegularExpression("Title:\\s+Отчет прибора Калвар\n")), qPrintable(info.out));
        QVERIFY2(info.out.contains(QRegularExpression("Creator:\\s+© Норвекс\n")), qPrintable(info.out));
        // pdfinfo prints A4 as 595 by 841 or 842 points, possibly with decimals.
        QVERIFY2(info.out.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")), qPrintable(info.out));

        const TRun text = Run("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        QCOMPARE(text.exitCode, 0);
        for (const QString& expected : {reportsample::Title, reportsample::Plant, reportsample::ObjectText,
                                        reportsample::Conclusion, reportsample::K2Value, reportsample::DeltaValue,
                                        QStringLiteral("Частота испытательного напряжения:"), QStringLiteral("Фаза B"),
                                        QStringLiteral("ΔK2, %")})
            QVERIFY2(text.out.contains(expected), qPrintable(expected + " not in:\n" + text.out));
        // The detail title and value appear only in the full form.
        QCOMPARE(text.out.contains(reportsample::DataTitle), full);
        QCOMPARE(text.out.contains(reportsample::DataValue), full);

        const TRun fonts = Run("pdffonts", {pdf});
        QCOMPARE(fonts.exitCode, 0);
        // pdffonts prints two heading lines first. In each font line the fifth field from the end
        // is the "emb" column, so every font must be embedded.
        const QStringList lines = fonts.out.split('\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY2(!lines.isEmpty(), qPrintable(fonts.out));
        for (const QString& line : lines) {
            const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
            QVERIFY2(fields.size() >= 7 && fields.at(fields.size() - 5) == "yes", qPrintable(fonts.out));
        }

        const TRun odtText = Run("odt2txt", {"--encoding=UTF-8", odt});
        QCOMPARE(odtText.exitCode, 0);
        // Newlines are turned into spaces before searching, so a phrase wrapped across lines by
        // odt2txt is still found.
        const QString flat = QString(odtText.out).replace('\n', ' ').simplified();
        for (const QString& expected : {reportsample::Title, reportsample::Plant, reportsample::Conclusion,
                                        reportsample::K2Value, QStringLiteral("Коэффициенты уравнения")})
            QVERIFY2(flat.contains(expected), qPrintable(expected + " not in:\n" + odtText.out));
        QCOMPARE(flat.contains(reportsample::DataValue), full);

        const TRun zip = Run("unzip", {"-Z1", odt});
        QCOMPARE(zip.exitCode, 0);
        // unzip -Z1 lists one entry name per line. Each entry under Pictures/ is then extracted to
        // standard output and must decode as an image.
        const QStringList pictures = zip.out.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^Pictures/."));
        QVERIFY(zip.out.contains("content.xml"));
        // Each picture whole: scheme, two charts, two logos.
        QList<int> widths;
        for (const QString& picture : pictures) {
            QProcess unzip;
            unzip.start("unzip", {"-p", odt, picture});
            QVERIFY(unzip.waitForFinished(30000));
            const QImage image = QImage::fromData(unzip.readAllStandardOutput());
            QVERIFY2(!image.isNull(), qPrintable(picture));
            widths << image.width();
        }
        std::sort(widths.begin(), widths.end());
        // The five sorted widths must match exactly, so a picture left out or rescaled is caught.
        QCOMPARE(widths, (QList<int>{420, 476, 700, 800, 800}));
    }

    // The PDF of tables whose values need the whole page: every value is
    // printed on one line with its mark, never wrapped inside its cell nor
    // split by a page break, and the header words are whole. Many copies
    // break pages inside the tables.
    void valuesAndHeaderWordsWhole_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("fixedRows");
        QTest::newRow("one report") << 1 << 3;
        // Six copies of twelve rows are long enough to break pages inside the tables, which the
        // page count above two confirms.
        QTest::newRow("pages break inside tables") << 6 << 12;
    }
    void valuesAndHeaderWordsWhole()
    {
        QFETCH(int, copies);
        QFETCH(int, fixedRows);
        requireTool("pdftotext");
        TReportWin win(nullptr);
        win.setReport(ReportHead + MarkedTables(copies, fixedRows) + ReportTail);
        const QString pdf = m_dir.filePath(QStringLiteral("marked_%1.pdf").arg(copies));
        QVERIFY(win.WriteReport(pdf));
        const QString keep = qEnvironmentVariable("KALVAR_KEEP_REPORTS");
        if (!keep.isEmpty()) {
            QFile::remove(keep + QStringLiteral("/marked_%1.pdf").arg(copies));
            QFile::copy(pdf, keep + QStringLiteral("/marked_%1.pdf").arg(copies));
        }
        QString error;
        const QList<TPdfPage> pages = ReadPdfLayout(pdf, &error);
        QVERIFY2(!pages.isEmpty(), qPrintable(error));
        QVERIFY(copies == 1 || pages.size() > 2);

        // Each printed value as the cell holds it: "+2,67759 !" whole in one
        // line ("+2,6775" and "9 !" are other words).
        QHash<QString, int> expected;
        // Each value is expected copies times per use, with "!" appended when its code is
        // ReportWarning or above. With 12 rows each frequency row is used four times, so six
        // copies expect 24 of each of its values; equal keys within a row add up.
        auto expect = [&](const QList<TMarkedValue>& row) {
            for (const TMarkedValue& value : row)
                expected[value.text + (value.code >= ReportWarning ? "!" : "")] += copies;
        };
        for (int row = 0; row < fixedRows; ++row)
            expect(FixedRows.at(row % 3));
        for (const auto& row : ResistanceRows)
            expect(row);
        QHash<QString, int> found;
        QHash<QString, int> words;
        for (const TPdfPage& page : pages) {
            for (const TPdfLine& line : page.lines) {
                // A value, then its mark as the next word of the same line.
                const QStringList parts = QString(line.text).replace(QChar::Nbsp, QLatin1Char(' '))
                                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (int i = 0; i < parts.size(); ++i) {
                    const bool marked = i + 1 < parts.size() && parts.at(i + 1) == QStringLiteral("!");
                    ++found[parts.at(i) + (marked ? "!" : "")];
                }
                // Header words are split on plain spaces only.
                for (const QString& word : line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    ++words[word];
            }
        }
        // Each value must be found whole exactly as often as expected; a value wrapped in its cell
        // or cut by a page break counts fewer.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(found.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: %2 of %3 whole").arg(it.key()).arg(found.value(it.key())).arg(it.value())));
        // A table continued on the next page repeats its head.
        for (const auto& word : HeaderWords) {
            // The count is a lower bound, because a head repeated on the next page adds more.
            // "Коэффициент" occurs twice per pair of tables, so six copies need at least 12.
            QVERIFY2(words.value(word.first) >= word.second * copies,
                     qPrintable(QStringLiteral("%1: %2 of %3 whole").arg(word.first).arg(words.value(word.first))
                                    .arg(word.second * copies)));
            // No leading part of three letters or more may appear as a word of its own, which
            // catches a word broken across lines.
            for (int length = 3; length < word.first.size(); ++length)
                QVERIFY2(!words.contains(word.first.left(length)), qPrintable(word.first.left(length)));
        }
    }

    // Frame wiring: lock, Ok and Cancel, Scheme with and without a test.
    void frameButtons()
    {
        TDatabaseFixture db;
        QVERIFY(db.makeObject("P/O", "Obj"));
        QVERIFY(db.makeTest("P/O/ta", "A", 35, QDateTime(QDate(2024, 1, 1), QTime(8, 0))));
        QVERIFY(db.load());
        QList<int> shown;
        // The scheme viewer is replaced to record the kind, scheme and main flag it is asked to
        // show.
        SchemeViewer = [&](QWidget*, int kind, int scheme, bool main) { shown << kind << scheme << main; };

        std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(nullptr));
        auto* win = new TReportWin(frame->widgetBase);
        frame->SetWidget(win);
        QVERIFY(frame->dataArea->isEnabled());
        // The data area follows the device lock: disabled while locked, enabled again after
        // unlocking.
        DeviceLocker.Lock();
        QVERIFY(!frame->dataArea->isEnabled());
        DeviceLocker.Unlock();
        QVERIFY(frame->dataArea->isEnabled());

        frame->EnableButtons({TTemplateWin::BTN_SCHEME});
        // With no current test the Scheme button calls no viewer. With the kind 35 test set to
        // scheme 7 and not main, it passes 35, 7 and 0.
        DatabaseRoot->CurrentTest = nullptr;
        frame->toolButton_Scheme->click();
        QVERIFY(shown.isEmpty());
        auto* test = static_cast<TTestLevel*>(db.find("P » Obj » A"));
        test->Scheme = 7;
        test->IsMain = false;
        DatabaseRoot->CurrentTest = test;
        frame->toolButton_Scheme->click();
        QCOMPARE(shown, (QList<int>{35, 7, 0}));

        frame->EnableButtons({TTemplateWin::BTN_OK});
        // The single shot fires only once exec() runs its loop. Ok then ends the frame accepted,
        // and Cancel rejected.
        QTimer::singleShot(0, frame.get(), [&] { frame->toolButton_Ok->click(); });
        QCOMPARE(frame->exec(), int(QDialog::Accepted));
        QTimer::singleShot(0, frame.get(), [&] { frame->toolButton_Cancel->click(); });
        QCOMPARE(frame->exec(), int(QDialog::Rejected));
    }

    // The USB button proposes a time-stamped ODT name and writes the chosen file.
    void saveThroughDialog()
    {
        TSampleReport sample(false);
        const QString target = m_dir.filePath("chosen.pdf");
        QString proposed;
        QTimer timer;
        // The timer stops itself at the first visible file dialog, keeps the proposed name, checks
        // the title and filters, and picks chosen.pdf. The PDF suffix of the chosen name then wins
        // over the proposed ODT name.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            TCloseModalsOnFailure closeOnFailure;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                timer.stop();
                proposed = dialog->selectedFiles().value(0);
                QCOMPARE(dialog->windowTitle(), QString("Сохранить отчёт"));
                QCOMPARE(dialog->nameFilters(), (QStringList{"Текст OpenDocument (*.odt)", "Документ PDF (*.pdf)"}));
                TMessageBoxWatcher::chooseFile(dialog, target);
            }
        });
        timer.start(5);
        sample.win.saveReport();
        QVERIFY(QFileInfo(proposed).fileName().contains(QRegularExpression("^Report_\\d{8}_\\d{6}\\.odt$")));
        QCOMPARE(Bytes(target).left(4), QString("%PDF"));
    }

    // A chosen file that exists (here the program's manual) is replaced
    // only when the operator says so; otherwise it stays byte for byte.
    void saveOntoAnExistingFileAsks_data()
    {
        // Answer 0 stands for the box closed without a button; only Yes replaces the file.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("closed from outside") << 0 << false;
    }
    void saveOntoAnExistingFileAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        TSampleReport sample(false);
        QTemporaryDir program;
        const QString manual = program.filePath(QStringLiteral("kalvar_manual.pdf"));
        const QByteArray original("%PDF-1.4 the program's manual");
        {
            QFile file(manual);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
        }
        // The remembered filter is PDF for this test, and the guard clears it on any exit.
        FileDialogFilter = QStringLiteral("Документ PDF (*.pdf)");
        const auto reset = qScopeGuard([] { FileDialogFilter.clear(); });
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(answer));
        boxes.addStep(
            QStringLiteral("file dialog"), [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
            [&](QWidget* w) { TMessageBoxWatcher::chooseFile(static_cast<QFileDialog*>(w), manual); });
        sample.win.saveReport();
        QVERIFY(boxes.stepsDone());
        // Exactly one box must come up, with this title and text.
        QCOMPARE(boxes.titledTexts(),
                 QStringList{"Потверждение | Файл уже существует:\n" + manual + "\nПерезаписать?"});
        QFile file(manual);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        // A replaced file is a real report of over 1000 bytes; otherwise the bytes must be the
        // original ones.
        if (replaced) {
            QVERIFY(now.startsWith("%PDF"));
            QVERIFY(now.size() > 1000);
        } else {
            QCOMPARE(now, original);
        }
    }

    // The proposed name ends in the suffix of the type offered first, and
    // accepting it as it stands writes a file of that type.
    void proposedNameFollowsTheOfferedType_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("magic");
        // An empty remembered filter, or one that is not a report type such as the archive's,
        // falls back to ODT.
        QTest::newRow("nothing remembered") << QString() << "odt" << QByteArray("PK");
        QTest::newRow("ODT") << "Текст OpenDocument (*.odt)" << "odt" << QByteArray("PK");
        QTest::newRow("PDF") << "Документ PDF (*.pdf)" << "pdf" << QByteArray("%PDF");
        QTest::newRow("a filter of the archive") << "Архив базы данных (*.zip)" << "odt" << QByteArray("PK");
    }
    void proposedNameFollowsTheOfferedType()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, suffix);
        QFETCH(QByteArray, magic);
        TSampleReport sample(false);
        // A stick with a file on it: the dialog opens there.
        QTemporaryDir stick;
        QFile other(stick.filePath(QStringLiteral("other.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        // The removable media folder points at the temporary stick. The guard resets it, together
        // with the filter, on any exit.
        SetRemovableMediaDir(stick.path());
        FileDialogFilter = remembered;
        const auto reset = qScopeGuard([] {
            FileDialogFilter.clear();
            SetRemovableMediaDir(QString());
        });
        QString proposed;
        TMessageBoxWatcher boxes;
        boxes.addStep(
            QStringLiteral("file dialog"), [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
            [&](QWidget* w) {
                auto* dialog = static_cast<QFileDialog*>(w);
                proposed = dialog->selectedFiles().value(0);
                // Accepting leaves the proposed name as it is, so its suffix, folder and written
                // magic are checked afterwards.
                static_cast<QDialog*>(dialog)->accept();
            });
        sample.win.saveReport();
        QVERIFY(boxes.stepsDone());
        QCOMPARE(boxes.titledTexts(), QStringList());
        QVERIFY2(QFileInfo(proposed).fileName().contains(QRegularExpression("^Report_\\d{8}_\\d{6}\\." + suffix + "$")),
                 qPrintable(proposed));
        QCOMPARE(QFileInfo(proposed).absolutePath(), QFileInfo(stick.path()).absoluteFilePath());
        QFile file(proposed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(magic.size()), magic);
    }

    // A box that is open when the report window shows is ended.
    void showEndsOpenBox()
    {
        TReportWin win(nullptr);
        int result = -1;
        // The single shot runs inside the message box's own loop. Showing the report window there
        // ends the box, so ShowMessageBox returns 0 and ActiveMessageBox is cleared.
        QTimer::singleShot(0, [&] {
            TCloseModalsOnFailure closeOnFailure;
            QVERIFY(ActiveMessageBox);
            win.show();
        });
        result = ShowMessageBox(QMessageBox::Information, "Внимание!", "Текст", "OK");
        QCOMPARE(result, 0);
        QVERIFY(!ActiveMessageBox);
    }
};

QTEST_MAIN(tst_ReportWin)
#include "tst_reportwin.moc"
