// The report text builder: buffers, rows and tables, the header block and
// the escaping of operator and passport text.

#include "DeviceStructs.h"
#include "MeasurementSettings.h"
#include "MessageBoxWatcher.h"
#include "ReportHead.h"
#include "Settings.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "ReportText.h"
#include "LevelReport.h"

#include <QStandardItemModel>
#include <QtTest>

// Each slot calls the report builder's free functions on the program-wide buffers. init() resets
// the number locale, the factory flag, ReportText, ReportTable and ReportData before every slot,
// so each slot can compare whole buffer contents.
class tst_ReportText : public QObject
{
    Q_OBJECT

    TMeasurementResultsAddStruct additions()
    {
        // Fixed extras for the header checks: air temperature 20 and object temperature 23.5
        // appear in the header as "20 °C" and "23.5 °C".
        TMeasurementResultsAddStruct add;
        add.Add_DateTime = QDateTime(QDate(2024, 3, 5), QTime(14, 7));
        add.Add_TempAir = 20;
        add.Add_TempObj = 23.5;
        return add;
    }

private slots:
    void init()
    {
        // With the C locale, numbers print with a point, so expected texts such as 1.50 or 23.5
        // hold on any machine. header() replaces this locale in each of its rows.
        NumberLocale = QLocale::c();
        UserSettings.IsFactory = false;
        ReportText.clear();
        ReportTable.clear();
        ReportData.clear();
    }

    void buffersAreOneSet()
    {
        // The names the head declares are the builder's own buffers.
        ReportTable = QStringLiteral("x");
        ReportTable2 = QStringLiteral("y");
        // Both names have the same address, so no local or namespace variable hides the global
        // buffer.
        QCOMPARE(&ReportTable, &::ReportTable);
        QVERIFY(!ReportHead.contains(QLatin1Char('\t')) && !ReportHead.contains(QLatin1Char('\n')));
        QVERIFY(!ReportTail.contains(QLatin1Char('\t')) && !ReportTail.contains(QLatin1Char('\n')));
    }

    void cells()
    {
        // Status codes choose the cell style: 0 plain, 1 green, 2 yellow with " !", 3 red with "
        // !". The fifth cell, with code 7, produces no cell at all, and false keeps the table
        // open.
        AddReportCells(ReportTable, {"a", "b", "c", "d", "e"}, {0, 1, 2, 3, 7}, false);
        QCOMPARE(ReportTable, QStringLiteral("<tr><td><p>a</p></td><td><p style=\"color: green;\">b</p></td>"
                                             "<td><p style=\"color: yellow;\">c !</p></td>"
                                             "<td><p style=\"color: red;\">d !</p></td></tr>"));
        ReportTable.clear();
        // true closes the row, tbody and table and adds an empty paragraph. "%2" comes out
        // literally, so the cell text is not run through arg().
        AddReportList(ReportTable, {"%2", "x"}, true);
        QCOMPARE(ReportTable, QStringLiteral("<tr><td><p>%2</p></td><td><p>x</p></td></tr></tbody></table><p>&nbsp;</p>"));
    }

    void mismatchedListsShowAnErrorAndAddNothing()
    {
        // An error box appears only when the hook is set to the message-box function; the watcher
        // records every box that appears.
        ReportBuildErrorHook = ShowReportBuildError; // as the program sets it
        TMessageBoxWatcher boxes;
        // Two cells with one code, then one header with two spans: each mismatch shows one box and
        // adds nothing to the buffer.
        AddReportCells(ReportTable, {"a", "b"}, {0}, true);
        AddReportHeader(ReportTable, {"a"}, {1, 2});
        QCOMPARE(ReportTable, QString());
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Внимание!"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Ошибка формирования отчета"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
    }

    void tables()
    {
        ReportTable = QStringLiteral("old text");
        // BeginReportTable replaces the target instead of appending to it. The old text is gone,
        // leaving a spacer, the bold title, another spacer and the opened table with its tbody.
        BeginReportTable(ReportTable, QStringLiteral("3. Таблица"));
        QCOMPARE(ReportTable, QStringLiteral("<p>&nbsp;</p><p><b>3. Таблица</b></p><p>&nbsp;</p>"
                                             "<table border=\"1\" width=\"100%\"><tbody>"));
        ReportTable.clear();
        // Each span is written unquoted as colspan=N, and the header text is bold inside th.
        AddReportHeader(ReportTable, {"F, Гц", "A"}, {1, 2});
        QCOMPARE(ReportTable, QStringLiteral("<tr><th colspan=1><b>F, Гц</b></th><th colspan=2><b>A</b></th></tr>"));
    }

    void appends()
    {
        // The overloads without a target write into ReportText. Caller text such as "%2 %1" and
        // "%1 done" comes out unchanged.
        AddReportRow(QStringLiteral("Примечание:"), QStringLiteral("%2 %1"));
        AddReportHeading(QStringLiteral("4. Нормы"));
        AddReportSpace();
        AddReportPicture(QStringLiteral("2. Схема"), QStringLiteral("scheme.png"));
        // The data marker stays in the text as an HTML comment. EndReportTable writes only the
        // closing table tag, with no closing tbody.
        AddReportDataMarker();
        EndReportTable();
        AddReportParagraph(QStringLiteral("%1 done"));
        QCOMPARE(ReportText, QStringLiteral("<tr><td class=\"no-border-td\">Примечание:</td><td class=\"no-border-td\">%2 %1</td></tr>"
                                            "<p>&nbsp;</p><p><b>4. Нормы</b></p><p>&nbsp;</p>"
                                            "<p><b>2. Схема</b></p><p align=\"center\"><img src=\"scheme.png\"/></p><p>&nbsp;</p>"
                                            "<!--{DATA}--></table><p>%1 done</p>"));
    }

    // Fragments of a result build: the target forms write what the
    // program-wide ones do; AddToReport appends the text and lets only the
    // tables the build began replace their buffers.
    void fragments()
    {
        // DAR and PI limits are set the other way round from norms(); the only requirement is that
        // both runs get the same values.
        TMeasurementSettingsStruct settings;
        settings.DAR = {1.3, 1.6};
        settings.PI = {1.5, 2.0};
        AddReportRow(QStringLiteral("Примечание:"), QStringLiteral("%2 %1"));
        AddReportHeading(QStringLiteral("4. Нормы"));
        AddReportSpace();
        AddReportPicture(QStringLiteral("2. Схема"), QStringLiteral("scheme.png"));
        AddReportDataMarker();
        EndReportTable();
        AddReportParagraph(QStringLiteral("%1 done"));
        AddReportDarNorm(settings);
        AddReportPiNorm(settings);
        // The output of the same calls on ReportText is the reference for the target overloads
        // below.
        const QString expected = ReportText;

        TReportFragments f;
        AddReportRow(f.Text, QStringLiteral("Примечание:"), QStringLiteral("%2 %1"));
        AddReportHeading(f.Text, QStringLiteral("4. Нормы"));
        AddReportSpace(f.Text);
        AddReportPicture(f.Text, QStringLiteral("2. Схема"), QStringLiteral("scheme.png"));
        AddReportDataMarker(f.Text);
        EndReportTable(f.Text);
        AddReportParagraph(f.Text, QStringLiteral("%1 done"));
        AddReportDarNorm(f.Text, settings);
        AddReportPiNorm(f.Text, settings);
        // The target overloads must write exactly what the program-wide ones did.
        QCOMPARE(f.Text, expected);

        ReportText = QStringLiteral("head");
        ReportTable = QStringLiteral("old table");
        ReportTable2 = QStringLiteral("old table 2");
        ReportData = QStringLiteral("old data");
        f.Table = QStringLiteral("table");
        // Only Table was filled. AddToReport appends Text to ReportText and replaces ReportTable,
        // and leaves ReportTable2 and ReportData alone, because their fragment buffers are empty.
        f.AddToReport();
        QCOMPARE(ReportText, QStringLiteral("head") + expected);
        QCOMPARE(ReportTable, QStringLiteral("table"));
        QCOMPARE(ReportTable2, QStringLiteral("old table 2"));
        QCOMPARE(ReportData, QStringLiteral("old data"));
        f.Table2 = QStringLiteral("table 2");
        f.Data = QStringLiteral("data");
        // The first call did not clear f.Text, so it is appended again; Table2 and Data are now
        // filled and replace their buffers.
        f.AddToReport();
        QCOMPARE(ReportText, QStringLiteral("head") + expected + expected);
        QCOMPARE(ReportTable2, QStringLiteral("table 2"));
        QCOMPARE(ReportData, QStringLiteral("data"));
    }

    void model()
    {
        // Three rows by two columns, with each item reading "row.column".
        QStandardItemModel model(3, 2);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c)));
        ReportData = QStringLiteral("head");
        // AddReportModel appends to ReportData, leaves out model row 0, writes rows 1 and 2 as
        // plain cells, and then closes the table.
        AddReportModel(&model);
        QCOMPARE(ReportData, QStringLiteral("head<tr><td><p>1.0</p></td><td><p>1.1</p></td></tr>"
                                            "<tr><td><p>2.0</p></td><td><p>2.1</p></td></tr></tbody></table><p>&nbsp;</p>"));
        // No data rows: the detail table begun in ReportData (its heading
        // and header rows) is left out, not left open.
        for (const int rows : {0, 1}) {
            // With 0 or 1 rows there is no row after the skipped first one. BeginReportTable has
            // already replaced ReportData, so the empty result means the heading and header row
            // begun here are removed, not left as an open table.
            QStandardItemModel empty(rows, 2);
            BeginReportTable(ReportData, QStringLiteral("3.2 Табличные данные"));
            AddReportHeader(ReportData, {QStringLiteral("Время, сек."), QStringLiteral("Фаза A")}, {1, 1});
            AddReportModel(&empty);
            QCOMPARE(ReportData, QString());
        }
    }

    void reductionRow()
    {
        QString target;
        // When the flag is false nothing is written, whatever the temperature.
        AddReportReductionRow(target, false, 20.0);
        QCOMPARE(target, QString());
        // When the flag is true, one two-cell no-border row is written; under the C locale from
        // init() the value prints as 23.5.
        AddReportReductionRow(target, true, 23.5);
        QCOMPARE(target, QStringLiteral("<tr><td class=\"no-border-td\">Результаты измерения приведены к температуре: "
                                        "</td><td class=\"no-border-td\">23.5 °C</td></tr>"));
    }

    void norms()
    {
        TMeasurementSettingsStruct settings;
        settings.DAR = {1.5, 2.0};
        settings.PI = {1.3, 1.6};
        // The limits 1.5 and 2.0 become three bands (below 1.50, from 1.50 to 2.00, above 2.00)
        // with two decimals, joined by <BR>.
        AddReportDarNorm(settings);
        QCOMPARE(ReportText, QStringLiteral("<p>Коэффициент увлажнения DAR (R60/R15):</p><p style=\"margin-left: 30px;\">"
                                            "● менее 1.50 - предаварийный уровень<BR>● от 1.50 до 2.00 - удовлетворительный "
                                            "уровень<BR>● более 2.00 - нормальный уровень</p>"));
        ReportText.clear();
        AddReportPiNorm(settings);
        // The DAR text ends the last band without <BR>, but the PI text keeps one before the
        // closing paragraph. Only the start and end of the PI text are checked.
        QVERIFY(ReportText.startsWith("<p>Коэффициент старения PI (R600/R60):</p>"));
        QVERIFY(ReportText.endsWith("● более 1.60 - нормальный уровень<BR></p>"));
    }

    // The header block of each template; numbers of the temperatures with a
    // point whatever the locale.
    void header_data()
    {
        // top is only a prefix of ReportText: the rows fix how the method title, the plant line
        // and the object line open the header for each mix of factory, free and complex. Text
        // after the prefix is not checked here.
        QTest::addColumn<bool>("factory");
        QTest::addColumn<bool>("free");
        QTest::addColumn<bool>("complex");
        QTest::addColumn<QString>("top");

        QTest::newRow("A") << false << false << false
                           << "<div align=\"center\"><p class=\"h1\">Контроль tg и емкости</p><p class=\"h2\">ГЭС</p>"
                              "<p class=\"h2\">T1, ТДН</p></div><p>&nbsp;</p><p><b>1. Условия проведения измерений</b></p>";
        QTest::newRow("A factory") << true << false << false
                                   << "<div align=\"center\"><p class=\"h1\">Контроль tg и емкости</p>"
                                      "<p class=\"h2\">Предприятие: ГЭС</p><p class=\"h2\">Трансформатор: T1, ТДН</p></div>";
        // This row shows the method title as h2, not h1, and uses a different wording for the
        // section title than row A.
        QTest::newRow("B") << true << false << true
                           << "<div align=\"center\"><p class=\"h2\">Контроль tg и емкости</p></div><p>&nbsp;</p>"
                              "<p><b>1. Условия проведения измерения</b></p>";
        QTest::newRow("C") << false << true << false
                           << "<div align=\"center\"><p class=\"h1\">Свободное измерение</p><p class=\"h2\">Контроль tg "
                              "и емкости</p><p class=\"h2\">ГЭС</p><p class=\"h2\">T1, ТДН</p></div>";
        QTest::newRow("D") << false << true << true
                           << "<div align=\"center\"><p class=\"h1\">Свободное измерение</p><p class=\"h2\">Контроль tg "
                              "и емкости</p></div>";
    }
    void header()
    {
        QFETCH(bool, factory);
        QFETCH(bool, free);
        QFETCH(bool, complex);
        QFETCH(QString, top);
        UserSettings.IsFactory = factory;
        // Under the Russian locale only the date follows NumberLocale. The temperatures still
        // print with a point, and the voltage 10000 prints without grouping.
        NumberLocale = QLocale(QLocale::Russian, QLocale::Russia);
        ReportHeaderText(QStringLiteral("Контроль tg и емкости"), QStringLiteral("ГЭС"), QStringLiteral("T1, ТДН"),
                         additions(), 10000, free, complex);
        QVERIFY2(ReportText.startsWith(top), qPrintable(ReportText));
        // The expected date is built with the same locale and short format, so this check does not
        // depend on how that format looks.
        const QString date = NumberLocale.toString(additions().Add_DateTime, QLocale::ShortFormat);
        QVERIFY(ReportText.endsWith(
            "<table class=\"no-border\">"
            "<tr><td class=\"no-border-td\">Дата проведения измерений:</td><td class=\"no-border-td\">" + date + "</td></tr>"
            "<tr><td class=\"no-border-td\">Температура окружающей среды:</td><td class=\"no-border-td\">20 °C</td></tr>"
            "<tr><td class=\"no-border-td\">Температура масла в баке:</td><td class=\"no-border-td\">23.5 °C</td></tr>"
            "<tr><td class=\"no-border-td\">Испытательное напряжение:</td><td class=\"no-border-td\">10000 В</td></tr>"));
        // The whole generated header must be one line, like the head.
        QVERIFY(!ReportText.contains(QLatin1Char('\t')) && !ReportText.contains(QLatin1Char('\n')));
    }

    // Plant and object come from the levels; their text is escaped and filled
    // in one substitution.
    void headerFromLevels()
    {
        // A chain of root, plant, object and test. The plant name holds HTML characters and "%3",
        // and the object name holds "%2", so the checks show the text is escaped and is not
        // substituted again after being put in.
        TDBLevel root(nullptr, QString(), QStringLiteral("Kalvar"));
        TDBLevel plant(&root, QString(), QStringLiteral("ГЭС <1> & %3"));
        TObjectLevel object(&plant, QString(), QStringLiteral("T%2"));
        object.Brand = QStringLiteral("ТДН <b>");
        object.FactoryNumber = QStringLiteral("77");
        TTestLevel test(&object, QString(), QStringLiteral("тест"));
        // With these mode codes the header shows the method titles checked below: TestMode in the
        // first call, TestModeFree in the free call.
        test.TestMode = 47;
        test.TestModeFree = 34;
        test.TestV = 500;
        TMeasurementResultsAddStruct add = additions();
        // ReportHeader also keeps the test and extras by address in ReportTest and
        // ReportAddResults.
        ReportHeader(&object, &test, &add, false, false);
        QCOMPARE(ReportTest, &test);
        QCOMPARE(ReportAddResults, &add);
        // The object line is name, escaped brand and "№" with the factory number, separated by
        // commas.
        QVERIFY2(ReportText.contains("<p class=\"h2\">ГЭС &lt;1&gt; &amp; %3</p>"
                                     "<p class=\"h2\">T%2, ТДН &lt;b&gt;, №77</p>"),
                 qPrintable(ReportText));
        QVERIFY(ReportText.contains("<p class=\"h1\">Контроль tg и емкости</p>"));
        QVERIFY(ReportText.contains("500 В"));

        // The free measurement names the method of its sub-kind; no factory
        // number, no "№".
        object.FactoryNumber.clear();
        // With an empty factory number the object line ends after the brand, and the free call
        // takes its method title from TestModeFree.
        ReportHeader(&object, &test, &add, true, false);
        QVERIFY(ReportText.contains("<p class=\"h2\">Контроль зависимости tg от частоты</p>"));
        QVERIFY(ReportText.contains("<p class=\"h2\">T%2, ТДН &lt;b&gt;</p>"));

        // A path of fewer than two parts has no plant.
        TObjectLevel alone(nullptr, QString(), QStringLiteral("T3"));
        // An object without a parent gives an empty plant paragraph. Its brand was never set, so
        // the object line ends with ", ".
        ReportHeader(&alone, &test, &add, false, false);
        QVERIFY(ReportText.contains("<p class=\"h1\">Контроль tg и емкости</p><p class=\"h2\"></p><p class=\"h2\">T3, </p>"));
    }
};

// The message-box watcher in this test needs the GUI application that QTEST_MAIN creates.
QTEST_MAIN(tst_ReportText)
#include "tst_reporttext.moc"
