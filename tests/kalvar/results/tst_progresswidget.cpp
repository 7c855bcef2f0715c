// The DAR/PI gauge: band, needle and text of a value, and the explanation
// box of a tap.

#include "MessageBoxWatcher.h"
#include "Settings.h"
#include "results/ProgressWidget.h"

#include <QLabel>
#include <QSlider>
#include <QtTest>

#include <limits>

// Data-driven checks of the needle position and label colour for a value, the text a value is
// shown with, the default form, and the box a tap opens.
class tst_ProgressWidget : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test starts from the C locale, so numbers print with a point unless a test switches
        // the locale.
        NumberLocale = QLocale::c();
    }

    void needle_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("yellow");
        QTest::addColumn<int>("needle");
        QTest::addColumn<QString>("colour");

        // These two constants build the rows that check that non-finite values and thresholds
        // never yield a needle outside the band ends.
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Red band: value × 30 / red; yellow: value × 60 / yellow; green: the end.
        QTest::newRow("red, below threshold") << 1.2 << 1.3 << 1.6 << 27 << "red";
        // A value equal to the red threshold leaves the red band: 1.3 × 60 / 1.6 = 48.75, so the
        // needle is 48.
        QTest::newRow("at red threshold is yellow") << 1.3 << 1.3 << 1.6 << 48 << "yellow";
        QTest::newRow("yellow middle") << 1.45 << 1.3 << 1.6 << 54 << "yellow";
        // 1.594 × 60 / 1.6 = 59.775 gives 59; 1.594 prints as 1.59, which stays below 1.60.
        QTest::newRow("just below yellow") << 1.594 << 1.3 << 1.6 << 59 << "yellow";
        // 1.599 shows as 1.60: the band of the number shown.
        QTest::newRow("shown at yellow threshold is green") << 1.599 << 1.3 << 1.6 << 94 << "green";
        QTest::newRow("at yellow threshold is green") << 1.6 << 1.3 << 1.6 << 94 << "green";
        QTest::newRow("green") << 1.7 << 1.3 << 1.6 << 94 << "green";
        // Every green value sits at the same end position, however large it is.
        QTest::newRow("far green") << 1e300 << 1.3 << 1.6 << 94 << "green";
        // The same formulas with the DAR thresholds: 1.0 × 30 / 1.5 = 20.
        QTest::newRow("DAR red") << 1.0 << 1.5 << 2.0 << 20 << "red";
        QTest::newRow("DAR at lower") << 1.5 << 1.5 << 2.0 << 45 << "yellow";
        QTest::newRow("DAR at upper") << 2.0 << 1.5 << 2.0 << 94 << "green";
        QTest::newRow("zero value") << 0.0 << 1.3 << 1.6 << 0 << "red";
        // Negative values clamp to 0 rather than going below the band start.
        QTest::newRow("negative value") << -0.5 << 1.3 << 1.6 << 0 << "red";
        // Thresholds of 0 never divide by zero.
        QTest::newRow("both 0, value 0") << 0.0 << 0.0 << 0.0 << 94 << "green";
        QTest::newRow("both 0, negative") << -1.0 << 0.0 << 0.0 << 0 << "red";
        // With red 0, a value of 0.8 is already past the red band: 0.8 × 60 / 1.6 = 30.
        QTest::newRow("red 0, yellow band") << 0.8 << 0.0 << 1.6 << 30 << "yellow";
        QTest::newRow("red 0, at 0") << 0.0 << 0.0 << 1.6 << 0 << "yellow";
        // Non-finite values are never turned into a number of their own.
        QTest::newRow("nan") << nan << 1.3 << 1.6 << 0 << "red";
        QTest::newRow("infinite") << inf << 1.3 << 1.6 << 94 << "green";
        QTest::newRow("minus infinite") << -inf << 1.3 << 1.6 << 0 << "red";
        // -1e308 × 30 / 1e-300 would overflow to minus infinity; the needle still clamps to 0.
        QTest::newRow("huge negative") << -1e308 << 1e-300 << 1.6 << 0 << "red";
        // 5 × 30 / inf is 0, so a value below infinite thresholds sits at the red start.
        QTest::newRow("infinite threshold") << 5.0 << inf << inf << 0 << "red";
    }
    void needle()
    {
        QFETCH(double, value);
        QFETCH(double, red);
        QFETCH(double, yellow);
        QFETCH(int, needle);
        QFETCH(QString, colour);

        // The free function and the widget must agree on each row.
        QCOMPARE(GaugeNeedle(value, red, yellow), needle);
        ProgressWidget gauge;
        gauge.setValue(ProgressWidget::KindDar, value, red, yellow);
        QCOMPARE(gauge.needle(), needle);
        // The label colour names the band of the value, for example "color: yellow;" at 1.3.
        QCOMPARE(gauge.findChild<QLabel*>("label")->styleSheet(), QStringLiteral("color: %1;").arg(colour));
        // Whatever the input, the needle stays within 0..GaugeNeedleMax.
        QVERIFY(gauge.needle() >= 0 && gauge.needle() <= GaugeNeedleMax);
    }

    void valueText()
    {
        // Below 10 a value has two decimals; from 10 up it has none: 123.7 becomes "124".
        QCOMPARE(GaugeValueText(9.5), QStringLiteral("9.50"));
        QCOMPARE(GaugeValueText(10), QStringLiteral("10"));
        QCOMPARE(GaugeValueText(123.7), QStringLiteral("124"));
        QCOMPARE(GaugeValueText(-1.234), QStringLiteral("-1.23"));
        // Rounded once, half away from zero: 1.005 is stored as 1.00499….
        QCOMPARE(GaugeValueText(1.005), QStringLiteral("1.01"));
        // 9.996 rounds to 10.00, which reaches 10 and so is shown without decimals.
        QCOMPARE(GaugeValueText(9.996), QStringLiteral("10"));
        QCOMPARE(GaugeValueText(10.5), QStringLiteral("11"));
        // A negative value that rounds to zero loses its minus sign.
        QCOMPARE(GaugeValueText(-0.001), QStringLiteral("0.00"));
        // The gauge text follows NumberLocale, so a Russian locale gives a decimal comma.
        NumberLocale = QLocale(QLocale::Russian, QLocale::Russia);
        ProgressWidget gauge;
        gauge.setValue(ProgressWidget::KindPi, 1.25, 1.3, 1.6);
        QCOMPARE(gauge.text(), QStringLiteral("1,25"));
    }

    void form()
    {
        ProgressWidget gauge;
        // A fresh gauge is 180 × 30 with no kind; the picture test relies on that height.
        QCOMPARE(gauge.size(), QSize(180, 30));
        QCOMPARE(gauge.kind(), int(ProgressWidget::KindNone));
        auto* slider = gauge.findChild<QSlider*>("slider");
        QVERIFY(slider);
        // The slider is only a display; it takes no input and its range ends at 99.
        QVERIFY(!slider->isEnabled());
        QCOMPARE(slider->maximum(), 99);
        QCOMPARE(gauge.findChild<QFrame*>("line_2")->styleSheet(), QStringLiteral("QFrame { color: yellow;}"));
    }

    // A tap explains the thresholds with one decimal and a comma, whatever
    // the number locale; a gauge without a kind shows nothing.
    void tapExplains()
    {
        ProgressWidget gauge;
        gauge.show();
        {
            TMessageBoxWatcher boxes;
            QTest::mouseClick(&gauge, Qt::LeftButton);
            // The wait gives any box a chance to appear before the count is checked.
            QTest::qWait(50);
            QCOMPARE(boxes.count(), 0);
        }
        gauge.setValue(ProgressWidget::KindDar, 1.7, 1.5, 2.0);
        TMessageBoxWatcher boxes;
        QTest::mouseClick(&gauge, Qt::LeftButton);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Уровни"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Information);
        QCOMPARE(boxes.seen[0].buttons, QStringList {"OK"});
        // The box text uses one decimal and a comma even though NumberLocale is C here.
        QCOMPARE(boxes.lastText(), QStringLiteral("Коэффициент увлажнения (R60/R15)\nПороги состояния изоляции:\n\n"
                                                  "<1,5\tКрасный. Опасное\n\n1,5..2,0\tЖелтый. Удовлетворительное\n\n"
                                                  ">2,0\tЗеленый. Хорошее\n"));
        // Only the first 31 characters are compared, the title line of the PI text.
        QCOMPARE(GaugeLevelsText(ProgressWidget::KindPi, 1.3, 1.6).left(31),
                 QStringLiteral("Коэффициент старения (R600/R60)"));
        // With no kind there are no levels to explain, so the text is empty.
        QVERIFY(GaugeLevelsText(ProgressWidget::KindNone, 1.3, 1.6).isEmpty());
    }

    // A picture of the gauge at a few values, for a look by eye.
    void picture()
    {
        const QString out = qEnvironmentVariable("KALVAR_GAUGE_PICTURE");
        // The test is skipped unless the environment variable gives a path for the picture.
        if (out.isEmpty())
            QSKIP("set KALVAR_GAUGE_PICTURE to a PNG path to draw the gauges");
        QWidget sheet;
        QPalette palette = sheet.palette();
        palette.setColor(QPalette::Window, Qt::white);
        sheet.setPalette(palette);
        sheet.setAutoFillBackground(true);
        // There are six rows of 34 px, each holding a 30 px gauge placed 2 px down.
        sheet.resize(200, 6 * 34);
        const double values[] = {0.9, 1.3, 1.45, 1.6, 2.4, 12.0};
        int y = 0;
        for (double v : values) {
            // Each gauge is parented to the sheet, so it is destroyed together with the sheet.
            auto* g = new ProgressWidget(&sheet);
            g->move(10, y + 2);
            g->setValue(ProgressWidget::KindPi, v, 1.3, 1.6);
            y += 34;
        }
        sheet.show();
        QVERIFY(sheet.grab().save(out));
    }
};

// Generates main(), which runs every private slot above as a test.
QTEST_MAIN(tst_ProgressWidget)
#include "tst_progresswidget.moc"
