// Tap-changer voltages editor: filling, the two calculations with
// hand-computed positions, reading the table back, and the frame buttons.

#include "DatabaseFixture.h"

#include "Settings.h"
#include "TemplateWin.h"
#include "database/OLTCVoltagesWin.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// A frame with the editor inside, as the passport editor builds it.
struct TRig
{
    // Builds the editor the way the passport editor does: the panel is created with the frame's
    // widgetBase as its Qt parent, and only the frame is held by the unique_ptr.
    TRig()
        : frame(CreateTemplateWin(nullptr))
        , panel(new TOLTCVoltagesWin(frame->widgetBase))
    {
        frame->SetWidget(panel);
    }

    // Each lookup searches the panel's children by object name on every call, so the helpers
    // always reach the widgets the panel currently has.
    QTableWidget* table() const { return panel->findChild<QTableWidget*>("tableWidgetVoltages"); }
    QDoubleSpinBox* spin(const char* name) const { return panel->findChild<QDoubleSpinBox*>(name); }
    QLabel* label(const char* name) const { return panel->findChild<QLabel*>(name); }
    void click(const char* name) const { panel->findChild<QPushButton*>(name)->click(); }

    // Reads the table cells as they are shown, parsed with the global NumberLocale rather than
    // QLocale::c(), so it sees the text a user would see.
    std::vector<double> cells() const
    {
        std::vector<double> out;
        for (int i = 0; i < table()->rowCount(); ++i)
            out.push_back(NumberLocale.toDouble(table()->item(i, 0)->text()));
        return out;
    }
    // Prefills every slot with -1 so that any entry GetParams does not write stays visible as -1
    // in the result.
    std::vector<double> read(int count) const
    {
        std::vector<double> out(count, -1.0);
        panel->GetParams(count, out.data());
        return out;
    }

    std::unique_ptr<TTemplateWin> frame;
    TOLTCVoltagesWin* panel;
};

// Checks the size first, then each position against an absolute tolerance, and reports positions
// from 1 to match the editor's position labels.
void compareCells(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance)
{
    QCOMPARE(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance)
            QFAIL(qPrintable(QString("position %1: %2, expected %3").arg(i + 1).arg(actual[i]).arg(expected[i])));
    }
}

} // namespace

class TestTapVoltages : public QObject
{
    Q_OBJECT

private slots:
    // Resets NumberLocale before every test, because readsTypedCellsWithTheNumberLocale switches
    // it to Russian and later tests expect "." as the decimal separator.
    void init() { NumberLocale = QLocale::c(); }
    void cleanupTestCase() { NumberLocale = QLocale::c(); }

    // Only kind codes 1 and 2 have names; 0, 3 and -1 all give an empty string.
    void kindNames()
    {
        QCOMPARE(TapChangerKindName(1), QString("РПН"));
        QCOMPARE(TapChangerKindName(2), QString("ПБВ"));
        QCOMPARE(TapChangerKindName(0), QString());
        QCOMPARE(TapChangerKindName(3), QString());
        QCOMPARE(TapChangerKindName(-1), QString());
    }

    // The percent field starts at 1 with 4 decimals and tops out at 10, so setting 12 is read back
    // as 10.
    void frameButtonsAndForm()
    {
        TRig rig;
        QVERIFY(rig.frame->toolButton_Ok->isEnabled());
        QVERIFY(rig.frame->toolButton_Cancel->isEnabled());
        QVERIFY(rig.frame->toolButton_Keyboard->isEnabled());
        // Of the four frame buttons, Database is the only one this editor leaves disabled.
        QVERIFY(!rig.frame->toolButton_Database->isEnabled());
        QCOMPARE(rig.frame->whatsThis(), QString("Добавление нового объекта испытаний в базу данных"));
        QCOMPARE(rig.label("label_Title_2")->text(), QString("Расчёт напряжений, В"));
        QCOMPARE(rig.panel->findChild<QPushButton*>("pushButtonCalcByVoltage")->text(),
                 QString("Расчитать по\nнапряжениям"));
        QCOMPARE(rig.panel->findChild<QPushButton*>("pushButtonCalcByPercent")->text(),
                 QString("Расчитать по\nпроцентам"));
        QCOMPARE(rig.spin("doubleSpinBoxPercent")->value(), 1.0);
        QCOMPARE(rig.spin("doubleSpinBoxPercent")->decimals(), 4);
        // Out-of-range input is clamped by the fields.
        rig.spin("doubleSpinBoxPercent")->setValue(12);
        QCOMPARE(rig.spin("doubleSpinBoxPercent")->value(), 10.0);

        // The frame's Ok accepts, Cancel rejects.
        QTimer::singleShot(0, rig.frame->toolButton_Ok, &QToolButton::click);
        QCOMPARE(rig.frame->exec(), int(QDialog::Accepted));
        QTimer::singleShot(0, rig.frame->toolButton_Cancel, &QToolButton::click);
        QCOMPARE(rig.frame->exec(), int(QDialog::Rejected));
    }

    // SetParams takes the winding name, kind code, position count, nominal position (1-based),
    // nominal voltage and the stored voltage of each position.
    void setParamsFillsPanel()
    {
        TRig rig;
        const double stored[5] = {10400, 10200, 10000, 9800, 9600};
        rig.panel->SetParams("ВН", 1, 5, 3, 10000, stored);

        QCOMPARE(rig.panel->windowTitle(), QString("Обмотка ВН: Напряжения РПН"));
        QCOMPARE(rig.label("label_Title")->text(), QString("Обмотка ВН: Напряжения РПН"));
        QCOMPARE(rig.label("label_PosNominal")->text(), QString("Напряжение\nв номинальном\nположении 3"));
        QCOMPARE(rig.label("label_Pos1")->text(), QString("Напряжение в\nположении 1, В"));
        QCOMPARE(rig.label("label_PosN")->text(), QString("Напряжение в\nположении 5, В"));
        QCOMPARE(rig.spin("doubleSpinBoxVoltageNominal")->value(), 10000.0);
        QCOMPARE(rig.spin("doubleSpinBoxVoltage1")->value(), 10400.0);
        QCOMPARE(rig.spin("doubleSpinBoxVoltageN")->value(), 9600.0);

        QTableWidget* table = rig.table();
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QString(" Напряжение, В "));
        QCOMPARE(table->verticalHeaderItem(0)->text(), QString(" Положение 1 "));
        QCOMPARE(table->verticalHeaderItem(4)->text(), QString(" Положение 5 "));
        QCOMPARE(table->item(0, 0)->text(), QString("10400"));
        QVERIFY(table->item(0, 0)->textAlignment() & Qt::AlignRight);
        // The current row is the nominal position converted to 0-based, so nominal position 3
        // selects row 2.
        QCOMPARE(table->currentRow(), 2);
        QCOMPARE(table->editTriggers(), QAbstractItemView::AllEditTriggers);
        QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);

        // Stored end positions that are not above 0 give 110 % and 90 %.
        const double unset[4] = {-5, 0, 0, 0};
        // With nominal 6300 and stored ends not above 0, position 1 becomes 6300 × 1.1 = 6930 and
        // position N becomes 6300 × 0.9 = 5670.
        rig.panel->SetParams("НН", 2, 4, 2, 6300, unset);
        QCOMPARE(rig.label("label_Title")->text(), QString("Обмотка НН: Напряжения ПБВ"));
        QCOMPARE(rig.spin("doubleSpinBoxVoltage1")->value(), 6930.0);
        QCOMPARE(rig.spin("doubleSpinBoxVoltageN")->value(), 5670.0);
        QCOMPARE(rig.table()->rowCount(), 4);
        // Nominal position 2 moves the current row to 1.
        QCOMPARE(rig.table()->currentRow(), 1);
    }

    // Each row gives the nominal voltage, position count, nominal position and step percent, then
    // the expected table and end fields. Each position away from nominal shifts by unom × percent
    // / 100: positions above nominal add it, positions below subtract it. In the 115 kV row the
    // step is 115000 × 0.0178 = 2047, so position 1 is 115000 + 9 × 2047 = 133423.
    void calculationByPercent_data()
    {
        QTest::addColumn<double>("unom");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nominal");
        QTest::addColumn<double>("percent");
        QTest::addColumn<std::vector<double>>("expected");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");

        QTest::newRow("10 kV, 5 positions, 2.5 %")
            << 10000.0 << 5 << 3 << 2.5 << std::vector<double>{10500, 10250, 10000, 9750, 9500} << 10500.0 << 9500.0;
        // 115 kV, +-9 x 1.78 %: step 2047 V.
        QTest::newRow("115 kV, 19 positions, 1.78 %")
            << 115000.0 << 19 << 10 << 1.78
            << std::vector<double>{133423, 131376, 129329, 127282, 125235, 123188, 121141, 119094, 117047, 115000,
                                   112953, 110906, 108859, 106812, 104765, 102718, 100671, 98624, 96577}
            << 133423.0 << 96577.0;
        // With the nominal at position 1, every other position lies below it: 1000 − 50 = 950,
        // then 900.
        QTest::newRow("nominal first") << 1000.0 << 3 << 1 << 5.0 << std::vector<double>{1000, 950, 900} << 1000.0
                                       << 900.0;
        QTest::newRow("0 %") << 38500.0 << 4 << 2 << 0.0 << std::vector<double>{38500, 38500, 38500, 38500}
                             << 38500.0 << 38500.0;
    }

    // The table starts at zeros so that only the calculation can produce the expected values. The
    // 0.5 V tolerance covers rounding of fractional steps.
    void calculationByPercent()
    {
        QFETCH(double, unom);
        QFETCH(int, count);
        QFETCH(int, nominal);
        QFETCH(double, percent);
        QFETCH(std::vector<double>, expected);
        QFETCH(double, first);
        QFETCH(double, last);

        TRig rig;
        const std::vector<double> zeros(count, 0.0);
        rig.panel->SetParams("ВН", 1, count, nominal, unom, zeros.data());
        rig.spin("doubleSpinBoxPercent")->setValue(percent);
        rig.click("pushButtonCalcByPercent");

        // Besides the table, the calculation also writes the first and last computed voltages back
        // into the end fields.
        compareCells(rig.read(count), expected, 0.5);
        QCOMPARE(rig.spin("doubleSpinBoxVoltage1")->value(), first);
        QCOMPARE(rig.spin("doubleSpinBoxVoltageN")->value(), last);
    }

    // The expected percent is (first − last) / (count − 1) / unom × 100. In the symmetric row that
    // is (10500 − 9500) / 4 / 10000 × 100 = 2.5, and in the asymmetric row (10400 − 9100) / 4 =
    // 325 V, which gives 3.25.
    void calculationByVoltage_data()
    {
        QTest::addColumn<double>("unom");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nominal");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<std::vector<double>>("expected");
        QTest::addColumn<double>("percent");

        QTest::newRow("symmetric, back to 2.5 %")
            << 10000.0 << 5 << 3 << 10500.0 << 9500.0 << std::vector<double>{10500, 10250, 10000, 9750, 9500} << 2.5;
        // Above the nominal position: (10400 - 10000) / 1 per position;
        // below: (9100 - 10000) / 3 per position.
        QTest::newRow("asymmetric") << 10000.0 << 5 << 2 << 10400.0 << 9100.0
                                    << std::vector<double>{10400, 10000, 9700, 9400, 9100} << 3.25;
        // The table keeps 10000 at the nominal first position and steps (10000 − 9000) / 2 = 500
        // down. The percent still uses the typed 10600: (10600 − 9000) / 2 = 800 V, which gives 8.
        QTest::newRow("nominal first ignores position 1")
            << 10000.0 << 3 << 1 << 10600.0 << 9000.0 << std::vector<double>{10000, 9500, 9000} << 8.0;
        // With the nominal last, the steps run from 11000 down to it: (11000 − 10000) / 2 = 500
        // per position. The percent is (11000 − 9000) / 2 = 1000 V, which gives 10.
        QTest::newRow("nominal last") << 10000.0 << 3 << 3 << 11000.0 << 9000.0
                                      << std::vector<double>{11000, 10500, 10000} << 10.0;
        QTest::newRow("ends equal to nominal") << 6000.0 << 3 << 2 << 6000.0 << 6000.0
                                               << std::vector<double>{6000, 6000, 6000} << 0.0;
    }

    void calculationByVoltage()
    {
        QFETCH(double, unom);
        QFETCH(int, count);
        QFETCH(int, nominal);
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(std::vector<double>, expected);
        QFETCH(double, percent);

        TRig rig;
        const std::vector<double> zeros(count, 0.0);
        rig.panel->SetParams("СН", 2, count, nominal, unom, zeros.data());
        rig.spin("doubleSpinBoxVoltage1")->setValue(first);
        rig.spin("doubleSpinBoxVoltageN")->setValue(last);
        // The watcher answers any message box with Ok and records it, so a rejected input cannot
        // block the test and can be checked afterwards.
        TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
        rig.click("pushButtonCalcByVoltage");

        // A valid calculation must show no message box. Any box that appears is printed as the
        // failure text.
        QVERIFY2(boxes.titledTexts().isEmpty(), qPrintable(boxes.titledTexts().join("; ")));
        compareCells(rig.read(count), expected, 1e-6);
        QCOMPARE(rig.spin("doubleSpinBoxPercent")->value(), percent);
    }

    // Position 1 must not fall below the nominal voltage, and position N must not rise above it.
    // Either violation shows one error box and changes nothing.
    void calculationByVoltageRefusesEndsAcrossNominal()
    {
        TRig rig;
        const double stored[5] = {10500, 10250, 10000, 9750, 9500};
        rig.panel->SetParams("ВН", 1, 5, 3, 10000, stored);
        rig.spin("doubleSpinBoxPercent")->setValue(2);

        struct TCase
        {
            double first, last;
            QString text;
        };
        // The first case fails because 9990 is below the 10000 nominal, the second because 10001
        // is above it. The recorded text joins the box title and message with " | ".
        const TCase cases[] = {
            {9990, 9500,
             "Ошибка ввода напряжения | Напряжение Положения 1 должно быть больше или равно напряжения "
             "Номинального Положения !"},
            {10500, 10001,
             "Ошибка ввода напряжения | Напряжение Положения 5 должно быть меньше или равно напряжения "
             "Номинального Положения !"},
        };
        for (const TCase& c : cases) {
            rig.spin("doubleSpinBoxVoltage1")->setValue(c.first);
            rig.spin("doubleSpinBoxVoltageN")->setValue(c.last);
            TMessageBoxWatcher boxes(TMessageBoxWatcher::answer(QMessageBox::Ok));
            rig.click("pushButtonCalcByVoltage");
            QCOMPARE(boxes.titledTexts(), QStringList{c.text});
            // The table must keep its stored values exactly, and the percent must stay at 2 rather
            // than being recomputed from the rejected ends.
            compareCells(rig.cells(), {10500, 10250, 10000, 9750, 9500}, 0);
            QCOMPARE(rig.spin("doubleSpinBoxPercent")->value(), 2.0);
        }
    }

    // Cells are formatted and parsed with the global NumberLocale, here switched to Russian, so
    // the comma is the decimal separator.
    void readsTypedCellsWithTheNumberLocale()
    {
        NumberLocale = QLocale(QLocale::Russian, QLocale::Russia);
        TRig rig;
        const double stored[5] = {0.4125, 1234567, 0, 0, 115000};
        rig.panel->SetParams("НН", 2, 5, 2, 400, stored);
        // Six significant digits in the locale's own notation.
        QCOMPARE(rig.table()->item(0, 0)->text(), NumberLocale.toString(0.4125, 'g', 6));
        QVERIFY(rig.table()->item(0, 0)->text().contains(','));
        // The 'g' format with 6 significant digits shows 1234567 as 1234570. Reading back returns
        // the shown value, not the stored one.
        QCOMPARE(rig.table()->item(1, 0)->text(), NumberLocale.toString(1234570.0, 'g', 6));

        // A comma-decimal entry parses as 10.5 in this locale, while text that does not parse
        // reads as 0.
        rig.table()->item(2, 0)->setText("10,5");
        rig.table()->item(3, 0)->setText("abc");
        const std::vector<double> values = rig.read(5);
        QCOMPARE(values[4], 115000.0);   // shown with the group separator
        QCOMPARE(values[0], 0.4125);
        QCOMPARE(values[1], 1234570.0);
        QCOMPARE(values[2], 10.5);
        QCOMPARE(values[3], 0.0);

        // Only the rows asked for are written.
        std::vector<double> two = {-1, -1, -1};
        // GetParams reports true here and writes only the first two entries, leaving the third at
        // its -1 marker.
        QVERIFY(rig.panel->GetParams(2, two.data()));
        QCOMPARE(two[2], -1.0);
    }
};

QTEST_MAIN(TestTapVoltages)
#include "tst_tapvoltages.moc"
