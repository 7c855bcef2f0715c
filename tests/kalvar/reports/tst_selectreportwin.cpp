// The selection panel of a complex report: rows filled from a stored
// report, the measurements offered for a row, plus/minus/erase, the
// selection read back in row order and the Ok check.

#include "ComplexReportSample.h"
#include "MessageBoxWatcher.h"

#include "Constants.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "ComplexReportLevel.h"
#include "DatabaseScreens.h"
#include "reports/SelectReportWin.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace complexsample;

namespace {

// The sample object and the panel in its shown frame.
struct TPanelRig
{
    TPanelRig()
    {
        built = Build(db);
        loaded = db.load();
        object = Object(db);
        // The tests depend on m30 and m31 having kinds 30 and 31. The winding row (47) accepts
        // kind 31 but not 30, so only m31 is offered there.
        m30 = Measurement(db, Bushings, 0);
        m31 = Measurement(db, Bushings, 1);
        freeSweep = Measurement(db, Free, 0);
        // The frame is created with the fixture's owner, and the panel is parented to the frame's
        // widgetBase, so Qt deletes the panel along with the frame. The panel pointer is therefore
        // only a non-owning handle.
        frame.reset(CreateTemplateWin(&db.Owner));
        panel = new TSelectReportWin(frame->widgetBase);
        frame->SetWidget(panel);
        frame->resize(1024, 600);
        frame->show();
        // The frame shows the panel from the event loop.
        shown = QTest::qWaitFor([this] { return panel->isVisible(); });
    }

    // Each test checks this first, so a failed build, load, lookup or show fails the test at one
    // point rather than on a null pointer later.
    bool ready() const { return built && loaded && shown && object && m30 && m31 && freeSweep; }

    QTableWidget* methods() const { return panel->tableWidget_Method; }
    QTableWidget* list() const { return panel->tableWidget_Meas1; }

    // Clicks the centre of a cell as a user would, so the panel reacts through its normal mouse
    // handling.
    void clickCell(QTableWidget* table, int row, int column)
    {
        // Scrolling first keeps the cell inside the viewport. Without it, visualRect of a hidden
        // row gives a point outside the viewport and the click misses.
        table->scrollTo(table->model()->index(row, column));
        const QRect rect = table->visualRect(table->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Makes a row current and picks the listed measurement.
    void choose(int methodRow, TMeasurementLevel* measurement)
    {
        // Clicking the method row makes it current, which refills the measurement list for that
        // row before it is searched.
        clickCell(methods(), methodRow, 0);
        for (int row = 0; row < list()->rowCount(); ++row)
            if (listed(row) == measurement) {
                clickCell(list(), row, 1);
                return;
            }
        // Reached only when the list of the chosen row does not hold the measurement. QFAIL marks
        // the running test as failed.
        QFAIL("measurement not offered");
    }
    // Column 1 of the list carries the measurement pointer under Qt::UserRole as a void*. A row
    // without an item, such as one past rowCount, gives nullptr.
    TMeasurementLevel* listed(int row) const
    {
        const QTableWidgetItem* item = list()->item(row, 1);
        return item ? static_cast<TMeasurementLevel*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
    }
    // Returns one method code per panel row, in row order. Rows added with the plus button show up
    // as repeated codes, e.g. {30, 30, 47, ...}.
    QList<int> codes() const
    {
        QList<int> result;
        for (int row = 0; row < methods()->rowCount(); ++row)
            result << panel->RowCode(row);
        return result;
    }
    // Column 2 of a method row shows the time text of the measurement chosen for it, and is empty
    // while none is chosen.
    QString rowText(int row) const { return methods()->item(row, 2)->text(); }
    // In method rows, column 1 holds plus or minus, column 3 erase and column 4 view.
    QToolButton* button(int row, int column) const { return panel->CellButton(methods(), row, column); }

    // Declared first, so it is destroyed last, after the frame that was built on its owner.
    dbtest::TDatabaseFixture db;
    bool built = false;
    bool loaded = false;
    bool shown = false;
    TDBLevel* object = nullptr;
    TMeasurementLevel* m30 = nullptr;
    TMeasurementLevel* m31 = nullptr;
    TMeasurementLevel* freeSweep = nullptr;
    std::unique_ptr<TTemplateWin> frame;
    TSelectReportWin* panel = nullptr;
};

// Builds the text the panel is expected to show for a measurement. A comment "до ремонта" gives
// "dd.MM.yyyy HH:mm (до ремонта)"; an empty comment gives just the time.
QString TimeText(const TDBLevel* level, const QString& comment = QString())
{
    QString text = NumberLocale.toString(level->Time, QStringLiteral("dd.MM.yyyy HH:mm"));
    return comment.isEmpty() ? text : text + " (" + comment + ")";
}

using Entries = QList<QPair<int, TMeasurementLevel*>>;

// Flattens a selection into a list in iteration order, so QCOMPARE checks both the pairs and their
// order.
Entries EntriesOf(const TComplexReportSelection& selection)
{
    Entries entries;
    for (const auto& [code, measurement] : selection)
        entries.append({code, measurement});
    return entries;
}

} // namespace

class TestSelectReportWin : public QObject
{
    Q_OBJECT

private slots:
    // Each data row names a method row code and every measurement kind that row must accept. For
    // example, 47 accepts 31, 32 and 33 besides itself, but not 30.
    void compatibleKinds_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("accepted");
        QTest::newRow("bushings") << 30 << QList<int> {30, 31, 32, 33};
        QTest::newRow("windings") << 47 << QList<int> {31, 32, 33, 47};
        QTest::newRow("bushing sweep") << 34 << QList<int> {34, 35, 36, 37};
        QTest::newRow("winding sweep") << 48 << QList<int> {35, 36, 37, 48};
        QTest::newRow("R60 bushings") << 44 << QList<int> {44, 45};
        QTest::newRow("R600 bushings") << 45 << QList<int> {44, 45};
        QTest::newRow("R60 windings") << 49 << QList<int> {49, 50};
        QTest::newRow("R600 windings") << 50 << QList<int> {49, 50};
        QTest::newRow("free") << 52 << QList<int> {52};
        QTest::newRow("other row") << 21 << QList<int> {21};
    }
    void compatibleKinds()
    {
        QFETCH(int, row);
        QFETCH(QList<int>, accepted);
        // Kinds 0 to 60 cover every code in the data. Each kind is checked both ways: the listed
        // kinds must be accepted and all others refused.
        for (int kind = 0; kind <= 60; ++kind)
            QVERIFY2(TSelectReportWin::IsMethodCompatible(kind, row) == accepted.contains(kind),
                     qPrintable(QStringLiteral("kind %1 in row %2").arg(kind).arg(row)));
    }

    void newReportOffersEveryMethodOnce()
    {
        TPanelRig rig;
        QVERIFY(rig.ready());
        QCOMPARE(rig.panel->windowTitle(), QStringLiteral("Выбор измерений для отчёта"));
        QVERIFY(rig.frame->toolButton_Ok->isEnabled());
        QVERIFY(rig.frame->toolButton_Report->isEnabled());
        QVERIFY(!rig.frame->toolButton_Database->isEnabled());
        QCOMPARE(rig.frame->toolButton_Report->toolTip(), QStringLiteral("Показать отчёт"));

        // Without an object nothing is filled.
        rig.panel->SetValues(nullptr, ComplexReportMethods, nullptr);
        QVERIFY(rig.panel->lineEdit_Name->text().isEmpty());
        QCOMPARE(rig.methods()->rowCount(), 0);

        rig.panel->SetValues(rig.object, ComplexReportMethods, nullptr);
        QCOMPARE(rig.panel->lineEdit_Name->text(), QStringLiteral("Комплексный отчёт"));
        QCOMPARE(rig.panel->lineEdit_Name->maxLength(), 50);
        // Without a stored report, each method row appears once, in this order.
        QCOMPARE(rig.codes(), (QList<int> {30, 47, 34, 48, 45, 50, 52}));
        const QStringList titles = {MethodTitleTg,         MethodTitleTg,         MethodTitleTgFreq,
                                    MethodTitleTgFreq,     MethodTitleResistance, MethodTitleResistance,
                                    "Свободное измерение"};
        for (int row = 0; row < titles.size(); ++row) {
            QCOMPARE(rig.methods()->item(row, 0)->text(), titles[row]);
            QVERIFY(!rig.methods()->item(row, 0)->icon().isNull());
            QCOMPARE(rig.button(row, 1)->toolTip(), QStringLiteral("Добавить ещё один метод в отчёт"));
            QVERIFY(rig.button(row, 1)->isEnabled());
            // Erase and view stay disabled while a row has no chosen measurement.
            QVERIFY(!rig.button(row, 3)->isEnabled());
            QVERIFY(!rig.button(row, 4)->isEnabled());
            QVERIFY(rig.rowText(row).isEmpty());
        }
        // A code outside the known methods falls back to a generic title.
        QCOMPARE(ReportMethodTitle(99), QStringLiteral("Неизвестный метод"));

        // Row 0: the bushing measurements, the newest first.
        QCOMPARE(rig.methods()->currentRow(), 0);
        // Both bushing measurements are offered. m31 is listed before m30, and only m30 carries a
        // comment.
        QCOMPARE(rig.list()->rowCount(), 2);
        QCOMPARE(rig.list()->item(0, 0)->text(), Bushings);
        QCOMPARE(rig.listed(0), rig.m31);
        QCOMPARE(rig.list()->item(0, 1)->text(), TimeText(rig.m31));
        QCOMPARE(rig.list()->item(1, 1)->text(), TimeText(rig.m30, "до ремонта"));
        QCOMPARE(rig.list()->horizontalHeaderItem(1)->text(), QStringLiteral("Список измерений"));
        // Nothing is marked in the list because row 0 has no measurement yet.
        QCOMPARE(rig.list()->currentRow(), -1);

        // The free row lists both free measurements; nothing is chosen yet.
        rig.clickCell(rig.methods(), 6, 0);
        QCOMPARE(rig.list()->rowCount(), 2);
        TComplexReportSelection selection;
        // BuildSelection returns false and leaves the selection empty when no row has a
        // measurement.
        QVERIFY(!rig.panel->BuildSelection(selection));
        QVERIFY(selection.empty());
    }

    // Two stored measurements under one method give two rows, the later
    // one with the minus button; the selection comes back in row order.
    void storedReportPreselectsItsRows()
    {
        TPanelRig rig;
        QVERIFY(rig.ready());
        TComplexReportLevel stored(rig.object, QString(), QStringLiteral("Отчёт после ремонта"));
        // Two entries under code 30 expand into two rows of that method, in insertion order.
        stored.Selection.insert({30, rig.m30});
        stored.Selection.insert({30, rig.m31});
        stored.Selection.insert({52, rig.freeSweep});
        rig.panel->SetValues(rig.object, ComplexReportMethods, &stored);

        QCOMPARE(rig.panel->lineEdit_Name->text(), QStringLiteral("Отчёт после ремонта"));
        QCOMPARE(rig.codes(), (QList<int> {30, 30, 47, 34, 48, 45, 50, 52}));
        QCOMPARE(rig.rowText(0), TimeText(rig.m30, "до ремонта"));
        QCOMPARE(rig.rowText(1), TimeText(rig.m31));
        QCOMPARE(rig.rowText(7), TimeText(rig.freeSweep, "частота"));
        QCOMPARE(rig.panel->RowMeasurement(1), rig.m31);
        QCOMPARE(rig.button(0, 1)->toolTip(), QStringLiteral("Добавить ещё один метод в отчёт"));
        // Only the first row of a group keeps the plus button. Later rows of the same method get
        // minus instead.
        QCOMPARE(rig.button(1, 1)->toolTip(), QStringLiteral("Убрать метод из отчёта"));
        QVERIFY(rig.button(1, 1)->isEnabled());
        QVERIFY(rig.button(1, 3)->isEnabled());
        QVERIFY(rig.button(1, 4)->isEnabled());
        // Row 2 (code 47) has no stored entry, so its erase button stays disabled.
        QVERIFY(!rig.button(2, 3)->isEnabled());
        // The chosen measurement of the current row is marked in the list.
        QCOMPARE(rig.listed(rig.list()->currentRow()), rig.m30);
        // Making row 1 current moves the list mark to that row's measurement.
        rig.clickCell(rig.methods(), 1, 0);
        QCOMPARE(rig.listed(rig.list()->currentRow()), rig.m31);

        rig.panel->lineEdit_Name->setText(QStringLiteral("Новое имя"));
        TComplexReportLevel target(rig.object, QString(), QString());
        // GetValues writes both the edited name and the selection built from the rows into the
        // target.
        QVERIFY(rig.panel->GetValues(&target));
        QCOMPARE(target.Name(), QStringLiteral("Новое имя"));
        QCOMPARE(EntriesOf(target.Selection), (Entries {{30, rig.m30}, {30, rig.m31}, {52, rig.freeSweep}}));
    }

    // A kind-31 bushing measurement may stand in the winding row.
    void windingRowTakesSinglePhaseBushingKinds()
    {
        TPanelRig rig;
        QVERIFY(rig.ready());
        rig.panel->SetValues(rig.object, ComplexReportMethods, nullptr);
        // Row 1 is the winding row (47). Only m31 passes the kind check there, so the list holds a
        // single entry.
        rig.clickCell(rig.methods(), 1, 0);
        QCOMPARE(rig.list()->rowCount(), 1);
        QCOMPARE(rig.listed(0), rig.m31);
        rig.clickCell(rig.list(), 0, 1);
        QCOMPARE(rig.rowText(1), TimeText(rig.m31));
        QVERIFY(rig.button(1, 3)->isEnabled());
        QVERIFY(rig.button(1, 4)->isEnabled());

        TComplexReportLevel target(rig.object, QString(), QString());
        QVERIFY(rig.panel->GetValues(&target));
        QCOMPARE(target.Name(), QStringLiteral("Комплексный отчёт"));
        // The entry is saved under the row's code 47, not under the measurement's own kind.
        QCOMPARE(EntriesOf(target.Selection), (Entries {{47, rig.m31}}));
    }

    void plusMinusAndErase()
    {
        TPanelRig rig;
        QVERIFY(rig.ready());
        rig.panel->SetValues(rig.object, ComplexReportMethods, nullptr);
        rig.choose(0, rig.m30);

        // Plus: a new row of the same method below its group, current.
        rig.button(0, 1)->click();
        QCOMPARE(rig.codes(), (QList<int> {30, 30, 47, 34, 48, 45, 50, 52}));
        QCOMPARE(rig.methods()->currentRow(), 1);
        QCOMPARE(rig.button(1, 1)->toolTip(), QStringLiteral("Убрать метод из отчёта"));
        QVERIFY(rig.rowText(1).isEmpty());
        QCOMPARE(rig.list()->rowCount(), 2);
        QCOMPARE(rig.list()->currentRow(), -1);
        // List row 0 is m31, since the newest measurement comes first.
        rig.clickCell(rig.list(), 0, 1);
        QCOMPARE(rig.panel->RowMeasurement(1), rig.m31);
        // Again from the first row: the new one goes after the group.
        rig.button(0, 1)->click();
        QCOMPARE(rig.codes(), (QList<int> {30, 30, 30, 47, 34, 48, 45, 50, 52}));
        QCOMPARE(rig.methods()->currentRow(), 2);
        rig.clickCell(rig.list(), 1, 1);
        QCOMPARE(rig.panel->RowMeasurement(2), rig.m30);

        TComplexReportSelection selection;
        QVERIFY(rig.panel->BuildSelection(selection));
        // Rows of one method may hold the same measurement. The selection keeps both entries, in
        // row order.
        QCOMPARE(EntriesOf(selection), (Entries {{30, rig.m30}, {30, rig.m31}, {30, rig.m30}}));

        // Minus removes its own row.
        rig.button(1, 1)->click();
        QCOMPARE(rig.codes(), (QList<int> {30, 30, 47, 34, 48, 45, 50, 52}));
        QVERIFY(rig.panel->BuildSelection(selection));
        QCOMPARE(EntriesOf(selection), (Entries {{30, rig.m30}, {30, rig.m30}}));

        // Erase: the row forgets its measurement and the list its mark.
        rig.clickCell(rig.methods(), 1, 0);
        QCOMPARE(rig.listed(rig.list()->currentRow()), rig.m30);
        // Erase clears the row's text and measurement, disables erase and view for that row, and
        // removes the list mark.
        rig.button(1, 3)->click();
        QVERIFY(rig.rowText(1).isEmpty());
        QCOMPARE(rig.panel->RowMeasurement(1), nullptr);
        QVERIFY(!rig.button(1, 3)->isEnabled());
        QVERIFY(!rig.button(1, 4)->isEnabled());
        QCOMPARE(rig.list()->currentRow(), -1);
        QVERIFY(rig.panel->BuildSelection(selection));
        QCOMPARE(EntriesOf(selection), (Entries {{30, rig.m30}}));
    }

    // Keys and swipes move the current method row without a click: the
    // list follows every move, and a row takes only a measurement of its
    // own method, also from a list left over from another row.
    void listFollowsTheCurrentRowAndRowsTakeOnlyTheirMethod()
    {
        TPanelRig rig;
        QVERIFY(rig.ready());
        rig.panel->SetValues(rig.object, ComplexReportMethods, nullptr);
        // Key events reach the table only while it has focus, so the Down key would not move the
        // row without this.
        rig.methods()->setFocus();
        QTest::keyClick(rig.methods(), Qt::Key_Down);
        QCOMPARE(rig.methods()->currentRow(), 1);
        QCOMPARE(rig.list()->rowCount(), 1);
        QCOMPARE(rig.listed(0), rig.m31);

        // A swipe sets the current row as a program does.
        rig.methods()->setCurrentCell(4, 0);
        QCOMPARE(rig.list()->rowCount(), 1);
        // Row 4 is code 45, and the single entry offered there has kind 45.
        QCOMPARE(rig.listed(0)->TestMode, 45);
        rig.methods()->setCurrentCell(6, 0);
        QCOMPARE(rig.list()->rowCount(), 2);
        for (int row = 0; row < rig.list()->rowCount(); ++row)
            QCOMPARE(rig.listed(row)->TestMode, 52);

        // The free measurements stay listed while the bushing row becomes
        // current unseen: a tap on one of them changes nothing.
        {
            // Blocking the selection model's signals makes row 0 current without notifying the
            // panel, so the list still holds the free measurements.
            const QSignalBlocker blocker(rig.methods()->selectionModel());
            rig.methods()->setCurrentCell(0, 0);
        }
        QCOMPARE(rig.list()->rowCount(), 2);
        // The panel checks the tapped measurement against the current row's method, so a free
        // measurement is ignored in the bushing row.
        rig.clickCell(rig.list(), 0, 1);
        QCOMPARE(rig.panel->RowMeasurement(0), nullptr);
        QVERIFY(rig.rowText(0).isEmpty());
        QVERIFY(!rig.button(0, 3)->isEnabled());
        // The other way round: the free row refuses a bushing measurement.
        rig.choose(0, rig.m30);
        {
            const QSignalBlocker blocker(rig.methods()->selectionModel());
            // The same trick in reverse leaves the bushing list showing while the free row is
            // current.
            rig.methods()->setCurrentCell(6, 0);
        }
        QCOMPARE(rig.listed(0), rig.m31);
        rig.clickCell(rig.list(), 0, 1);
        QCOMPARE(rig.panel->RowMeasurement(6), nullptr);
        QCOMPARE(rig.panel->RowMeasurement(0), rig.m30);

        // A stored entry of another method is not shown in the row.
        TComplexReportLevel stored(rig.object, QString(), QStringLiteral("Отчёт"));
        // Code 52 with a bushing measurement fails the kind check and gets no row entry. Only the
        // entry for code 30 survives into the selection.
        stored.Selection.insert({52, rig.m30});
        stored.Selection.insert({30, rig.m31});
        rig.panel->SetValues(rig.object, ComplexReportMethods, &stored);
        TComplexReportSelection selection;
        QVERIFY(rig.panel->BuildSelection(selection));
        QCOMPARE(EntriesOf(selection), (Entries {{30, rig.m31}}));
    }

    void viewButtonsOpenTheMeasurement()
    {
        TPanelRig rig;
        QVERIFY(rig.ready());
        QList<TMeasurementLevelBase*> viewed;
        // Replaces the view hook so that each view request records its measurement instead of
        // opening a screen.
        DatabaseScreens.ViewMeasurement = [&](QWidget*, TMeasurementLevelBase* measurement, bool) {
            viewed << measurement;
            return true;
        };
        rig.panel->SetValues(rig.object, ComplexReportMethods, nullptr);
        // Column 2 of the measurement list is a view button. List row 1 is m30, which is why m30
        // is recorded first.
        rig.panel->CellButton(rig.list(), 1, 2)->click();
        rig.choose(0, rig.m31);
        // The view button of a method row opens the measurement chosen for that row.
        rig.button(0, 4)->click();
        QCOMPARE(viewed, (QList<TMeasurementLevelBase*> {rig.m30, rig.m31}));
    }

    // Ok needs a chosen measurement; Report with none does nothing.
    void okNeedsAChosenMeasurement()
    {
        TPanelRig rig;
        QVERIFY(rig.ready());
        rig.panel->SetValues(rig.object, ComplexReportMethods, nullptr);
        // The watcher records each message box shown while it exists: its icon, title and text.
        TMessageBoxWatcher watcher;
        // Report with nothing chosen neither warns nor closes the frame.
        rig.frame->toolButton_Report->click();
        QCOMPARE(watcher.count(), 0);
        // Ok with nothing chosen shows one critical message, and the frame stays open with a
        // Rejected result.
        rig.frame->toolButton_Ok->click();
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen[0].title, QStringLiteral("Внимание!"));
        QCOMPARE(watcher.seen[0].text, QStringLiteral("Не выбрано ни одного измерения для комплексного отчёта!"));
        QVERIFY(rig.frame->isVisible());
        QCOMPARE(rig.frame->result(), int(QDialog::Rejected));

        // Once any row has a measurement, Ok accepts and hides the frame without a further
        // message.
        rig.choose(6, rig.freeSweep);
        rig.frame->toolButton_Ok->click();
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(rig.frame->result(), int(QDialog::Accepted));
        QVERIFY(!rig.frame->isVisible());
    }
};

// Creates the application object and runs every private slot as a test. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestSelectReportWin)
#include "tst_selectreportwin.moc"
