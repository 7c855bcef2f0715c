// The measurement conditions panel and the result charts' view.

#include "ResultWinRig.h"

#include "results/Chart.h"

#include <QMouseEvent>
#include <QtCharts/QLineSeries>
#include <QPointer>
#include <QtTest>

using namespace resulttest;

namespace {

// Places a conditions panel inside a template window frame. The frame is owned by the unique_ptr,
// and the panel is parented to the frame's widgetBase, so Qt deletes the panel along with that
// widget.
struct TPanelRig
{
    TPanelRig()
        : frame(CreateTemplateWin(nullptr))
    {
        panel = new TSaveMeasurementParamsWin(frame->widgetBase);
        frame->SetWidget(panel);
    }
    // Fills row 0 starting at column 1, because column 0 holds the read-only time. SetParams must
    // run first so that the cells exist. The table has four columns, so at most three texts fit.
    void setCells(const QStringList& texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            panel->tableWidgetData->item(0, i + 1)->setText(texts[i]);
    }
    std::unique_ptr<TTemplateWin> frame;
    TSaveMeasurementParamsWin* panel = nullptr;
};

// Gives fixed conditions. Every refused data row expects these temperatures back unchanged: 18.5,
// 25.0 and 20.0.
TMeasurementResultsAddStruct Conditions()
{
    TMeasurementResultsAddStruct add;
    add.Add_DateTime = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
    add.Add_TempAir = 18.5;
    add.Add_TempObj = 25.0;
    add.Add_TempRef = 20.0;
    return add;
}

} // namespace

class TestSaveParamsWin : public QObject
{
    Q_OBJECT

private slots:
    // In the Russian locale the decimal separator is a comma, so 18.5 appears as "18,5" and a
    // typed comma is read as a decimal point.
    void initTestCase() { NumberLocale = QLocale(QLocale::Russian, QLocale::Russia); }

    void showsTheConditions()
    {
        TPanelRig rig;
        const TMeasurementResultsAddStruct add = Conditions();
        rig.panel->SetParams(nullptr, &add, "осмотр");
        QTableWidget* table = rig.panel->tableWidgetData;
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("t воздуха, °C"));
        // Only the time of day is shown, as hh:mm:ss, so the date 2024-03-05 does not appear in
        // the cell.
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("07:08:09"));
        QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("18,5"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("25,0"));
        QCOMPARE(rig.panel->plainTextEdit_Comment->toPlainText(), QStringLiteral("осмотр"));
        // An empty comment leaves the field as it is.
        rig.panel->SetParams(nullptr, &add, QString());
        QCOMPARE(rig.panel->plainTextEdit_Comment->toPlainText(), QStringLiteral("осмотр"));
        QVERIFY(rig.frame->toolButton_Ok->isEnabled());
        QVERIFY(rig.frame->toolButton_Cancel->isEnabled());
        // Ok and Cancel are usable while the panel is shown, but the Database button is not.
        QVERIFY(!rig.frame->toolButton_Database->isEnabled());
    }

    // Each row gives the three editable cells (air, tank, reference), whether GetParams accepts
    // them, and the temperatures expected afterwards.
    void readsNumbersAndRefusesTheRest_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("air");
        QTest::addColumn<double>("tank");
        QTest::addColumn<double>("reference");
        QTest::newRow("decimal comma") << QStringList {"20,5", "-5", "15.5"} << true << 20.5 << -5.0 << 15.5;
        // Stored as the result window's inputs take them: one decimal, their range.
        QTest::newRow("second decimal") << QStringList {"23,45", "23.46", "15.25"} << true << 23.4 << 23.5 << 15.3;
        // Values past the upper limit are clamped: air and reference to 70, tank to 100.
        QTest::newRow("beyond the inputs") << QStringList {"80", "150", "90"} << true << 70.0 << 100.0 << 70.0;
        // The lower limit is -40 for all three, so -41 and -50 become -40.
        QTest::newRow("below the inputs") << QStringList {"-41", "-50", "-40"} << true << -40.0 << -40.0 << -40.0;
        // Spaces around a number are trimmed before it is read.
        QTest::newRow("blanks around") << QStringList {" 21 ", "22", "23"} << true << 21.0 << 22.0 << 23.0;
        // If any one cell is empty, non-numeric, infinite or NaN, the whole input is refused.
        QTest::newRow("tank emptied") << QStringList {"30", "", "20"} << false << 18.5 << 25.0 << 20.0;
        QTest::newRow("letters") << QStringList {"тепло", "22", "23"} << false << 18.5 << 25.0 << 20.0;
        QTest::newRow("last bad") << QStringList {"30", "31", "x"} << false << 18.5 << 25.0 << 20.0;
        QTest::newRow("not finite") << QStringList {"inf", "31", "20"} << false << 18.5 << 25.0 << 20.0;
        QTest::newRow("nan") << QStringList {"30", "nan", "20"} << false << 18.5 << 25.0 << 20.0;
        // A space used as a group separator is refused, even in this locale.
        QTest::newRow("group separator") << QStringList {"1 000", "31", "20"} << false << 18.5 << 25.0 << 20.0;
    }
    void readsNumbersAndRefusesTheRest()
    {
        QFETCH(QStringList, cells);
        QFETCH(bool, accepted);
        QFETCH(double, air);
        QFETCH(double, tank);
        QFETCH(double, reference);
        TPanelRig rig;
        TMeasurementResultsAddStruct add = Conditions();
        rig.panel->SetParams(nullptr, &add, QString());
        rig.setCells(cells);
        // The typed comment replaces the caller's "старое" only when the input is accepted.
        rig.panel->plainTextEdit_Comment->setPlainText("замечание");
        QString comment = "старое";
        QCOMPARE(rig.panel->GetParams(&add, &comment), accepted);
        // A refused input stores none of the temperatures.
        QCOMPARE(add.Add_TempAir, air);
        QCOMPARE(add.Add_TempObj, tank);
        QCOMPARE(add.Add_TempRef, reference);
        // GetParams leaves the date and time alone in every case.
        QCOMPARE(add.Add_DateTime, Conditions().Add_DateTime);
        QCOMPARE(comment, accepted ? QStringLiteral("замечание") : QStringLiteral("старое"));
    }

    // RunConditionsPanel keeps showing the panel until the cells are readable. Each scripted
    // answer handles one showing, so two unreadable inputs followed by a good one give three
    // showings.
    void runShowsThePanelAgainUntilReadable()
    {
        TDatabaseFixture db;
        TMeasurementResultsAddStruct add = Conditions();
        QString comment;
        {
            TConditionsScript script({TConditionsScript::Accept({"", "25", "20"}),
                                      TConditionsScript::Accept({"abc", "25", "20"}),
                                      TConditionsScript::Accept({"19", "25", "20"}, "готово")});
            // Returns true once the panel is accepted with readable cells, and stores the
            // temperatures and comment from that last showing.
            QVERIFY(RunConditionsPanel(&db.Owner, nullptr, add, comment));
            QCOMPARE(script.shows, 3);
            QVERIFY(script.done());
        }
        QCOMPARE(add.Add_TempAir, 19.0);
        QCOMPARE(comment, QStringLiteral("готово"));

        // Cancel stores nothing.
        {
            // A refused input followed by Cancel makes the run return false and leaves add and
            // comment as the previous run left them.
            TConditionsScript script({TConditionsScript::Accept({"x", "26", "20"}), TConditionsScript::Cancel()});
            QVERIFY(!RunConditionsPanel(&db.Owner, nullptr, add, comment));
            QCOMPARE(script.shows, 2);
        }
        QCOMPARE(add.Add_TempAir, 19.0);
        QCOMPARE(add.Add_TempObj, 25.0);
        QCOMPARE(comment, QStringLiteral("готово"));
    }

    void chartViewResetsZoomAndKeepsTheRightButton()
    {
        auto* chart = new Chart();
        // The guard pointer turns null if the chart is deleted, which shows that the view owns it.
        QPointer<Chart> alive(chart);
        auto* view = new ChartView(chart);
        // The rubber band is off, so dragging does not zoom.
        QCOMPARE(view->rubberBand(), QChartView::NoRubberBand);
        auto* series = new QLineSeries();
        series->append(0, 0);
        series->append(10, 5);
        chart->addSeries(series);
        chart->createDefaultAxes();
        view->resize(400, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        chart->zoomIn();
        QVERIFY(chart->isZoomed());
        // A left double-click undoes the zoom.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton);
        QVERIFY(!chart->isZoomed());
        chart->zoomIn();
        // A middle-button press also undoes the zoom.
        QTest::mousePress(view->viewport(), Qt::MiddleButton);
        QVERIFY(!chart->isZoomed());
        // A right click leaves the chart unzoomed.
        QTest::mousePress(view->viewport(), Qt::RightButton);
        QTest::mouseRelease(view->viewport(), Qt::RightButton);
        QVERIFY(!chart->isZoomed());
        // Deleting the view deletes the chart too.
        delete view;
        QVERIFY(!alive);
    }
};

QTEST_MAIN(TestSaveParamsWin)
#include "tst_saveparamswin.moc"
