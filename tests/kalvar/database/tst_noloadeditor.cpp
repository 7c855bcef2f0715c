// No-load factory data editor: column names per terminal notation, the
// single-phase form, reading back, limits and the frame buttons.

#include "TemplateWin.h"
#include "database/NoLoadParamsWin.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Holds a template frame from CreateTemplateWin with a no-load panel built on the frame's
// widgetBase and installed through SetWidget. Only the frame is held by a smart pointer; the panel
// is a plain pointer into it.
struct TRig
{
    TRig()
        : frame(CreateTemplateWin(nullptr))
        , panel(new TNoLoadParamsWin(frame->widgetBase))
    {
        frame->SetWidget(panel);
        frame->show();
    }
    // Looks up a widget by object name anywhere under the panel, so the tests depend on the
    // panel's widget names staying as they are.
    QLabel* label(const QString& name) const { return panel->findChild<QLabel*>(name); }
    QDoubleSpinBox* spin(const QString& name) const { return panel->findChild<QDoubleSpinBox*>(name); }

    std::unique_ptr<TTemplateWin> frame;
    TNoLoadParamsWin* panel;
};

// The three values follow the pair order AB, BC, CA. The tests read them back from those boxes:
// LosesAB is 68.4, LosesCA is 92.3 and RatioBC is 0.746.
TObjectParams::TNoLoadParamsStruct sample()
{
    TObjectParams::TNoLoadParamsStruct data;
    data.NoLoad_Loses = {68.4, 68.9, 92.3};
    data.NoLoad_Ratio = {0.993, 0.746, 1.349};
    return data;
}

} // namespace

class TestNoLoadEditor : public QObject
{
    Q_OBJECT

private slots:
    // Checks the fixed texts and the frame buttons. Only the Database button is off in this frame.
    void formAndFrame()
    {
        TRig rig;
        QCOMPARE(rig.frame->whatsThis(), QString("Добавление нового объекта испытаний в базу данных"));
        QCOMPARE(rig.panel->windowTitle(), QString("Заводские данные параметров холостого хода (ХХ)"));
        QCOMPARE(rig.label("label_Title")->text(), QString("Заводские данные параметров\nхолостого хода (ХХ)"));
        QCOMPARE(rig.label("label_Loses")->text(), QString("Потери ХХ при малом напряжении, Вт"));
        QCOMPARE(rig.label("label_Ratio")->text(), QString("Соотношение потерь ХХ при малом напряжении"));
        QVERIFY(rig.frame->toolButton_Ok->isEnabled());
        QVERIFY(rig.frame->toolButton_Cancel->isEnabled());
        QVERIFY(rig.frame->toolButton_Keyboard->isEnabled());
        QVERIFY(!rig.frame->toolButton_Database->isEnabled());

        // Losses stop at 10000 W, ratios at 10.
        rig.spin("doubleSpinBox_LosesBC")->setValue(10000.5);
        // QDoubleSpinBox clamps an out-of-range setValue to its bounds instead of refusing it, so
        // 10000.5 reads back as 10000.0.
        QCOMPARE(rig.spin("doubleSpinBox_LosesBC")->value(), 10000.0);
        rig.spin("doubleSpinBox_RatioCA")->setValue(10.2);
        QCOMPARE(rig.spin("doubleSpinBox_RatioCA")->value(), 10.0);
        QCOMPARE(rig.spin("doubleSpinBox_RatioAB")->singleStep(), 0.1);
        // Three decimals let values such as 0.993 or 70.125 pass through the boxes unchanged,
        // because a spin box rounds its value to its decimals.
        QCOMPARE(rig.spin("doubleSpinBox_LosesAB")->decimals(), 3);

        // A zero-delay shot runs the click from inside the event loop that exec starts. Clicking
        // first would leave exec waiting for input. Ok ends the dialog as Accepted and Cancel as
        // Rejected.
        QTimer::singleShot(0, rig.frame->toolButton_Ok, &QToolButton::click);
        QCOMPARE(rig.frame->exec(), int(QDialog::Accepted));
        QTimer::singleShot(0, rig.frame->toolButton_Cancel, &QToolButton::click);
        QCOMPARE(rig.frame->exec(), int(QDialog::Rejected));
    }

    // Notation codes 0, 1 and 2 each give their own pair names. Code 7 matches no notation and
    // gets the same names as code 0.
    void columnNamesFollowNotation_data()
    {
        QTest::addColumn<int>("notation");
        QTest::addColumn<QStringList>("losses");
        QTest::addColumn<QStringList>("ratios");
        QTest::newRow("Russian") << 0 << QStringList{"a-b", "b-c", "c-a"}
                                 << QStringList{"a-b / b-c", "b-c / c-a", "c-a / a-b"};
        QTest::newRow("IEC") << 1 << QStringList{"2U-2V", "2V-2W", "2W-2U"}
                             << QStringList{"2U-2V / 2V-2W", "2V-2W / 2W-2U", "2W-2U / 2U-2V"};
        QTest::newRow("IEEE") << 2 << QStringList{"X1-X2", "X2-X3", "X3-X1"}
                              << QStringList{"X1-X2 / X2-X3", "X2-X3 / X3-X1", "X3-X1 / X1-X2"};
        QTest::newRow("unknown notation") << 7 << QStringList{"a-b", "b-c", "c-a"}
                                          << QStringList{"a-b / b-c", "b-c / c-a", "c-a / a-b"};
    }

    void columnNamesFollowNotation()
    {
        QFETCH(int, notation);
        QFETCH(QStringList, losses);
        QFETCH(QStringList, ratios);
        TRig rig;
        const auto data = sample();
        // The second argument selects three phases; the third is the notation code from the
        // current row.
        rig.panel->SetParams(&data, true, notation);
        // These suffixes complete the label names, for example "label_Loses_" plus "BC".
        const QStringList pairs = {"AB", "BC", "CA"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rig.label("label_Loses_" + pairs[i])->text(), losses[i]);
            QCOMPARE(rig.label("label_Ratio_" + pairs[i])->text(), ratios[i]);
            // isVisibleTo measures visibility relative to the panel, so the check does not depend
            // on the frame's window state.
            QVERIFY(rig.label("label_Ratio_" + pairs[i])->isVisibleTo(rig.panel));
        }
        QCOMPARE(rig.spin("doubleSpinBox_LosesAB")->value(), 68.4);
        QCOMPARE(rig.spin("doubleSpinBox_LosesCA")->value(), 92.3);
        QCOMPARE(rig.spin("doubleSpinBox_RatioBC")->value(), 0.746);
    }

    void threePhaseReadBack()
    {
        TRig rig;
        const auto data = sample();
        rig.panel->SetParams(&data, true, 0);
        rig.spin("doubleSpinBox_LosesBC")->setValue(70.125);
        rig.spin("doubleSpinBox_RatioCA")->setValue(1.5);

        TObjectParams::TNoLoadParamsStruct out;
        // GetParams writes all three losses and all three ratios and returns true when it is given
        // a target.
        QVERIFY(rig.panel->GetParams(&out, true));
        QCOMPARE(out.NoLoad_Loses, (TObjectParams::TDouble3{68.4, 70.125, 92.3}));
        QCOMPARE(out.NoLoad_Ratio, (TObjectParams::TDouble3{0.993, 0.746, 1.5}));
        // A null target makes GetParams return false.
        QVERIFY(!rig.panel->GetParams(nullptr, true));
    }

    void singlePhaseShowsOneLossAndClearsTheRest()
    {
        TRig rig;
        const auto data = sample();
        rig.panel->SetParams(&data, false, 0);

        // In single-phase form only the general loss label and the AB loss box stay visible.
        QVERIFY(rig.label("label_Loses")->isVisibleTo(rig.panel));
        QVERIFY(rig.spin("doubleSpinBox_LosesAB")->isVisibleTo(rig.panel));
        for (const char* name : {"label_Ratio", "label_Loses_AB", "label_Ratio_AB", "label_Loses_BC", "label_Ratio_BC",
                                 "label_Loses_CA", "label_Ratio_CA"})
            QVERIFY2(!rig.label(name)->isVisibleTo(rig.panel), name);
        for (const char* name : {"doubleSpinBox_RatioAB", "doubleSpinBox_LosesBC", "doubleSpinBox_RatioBC",
                                 "doubleSpinBox_LosesCA", "doubleSpinBox_RatioCA"})
            QVERIFY2(!rig.spin(name)->isVisibleTo(rig.panel), name);

        // Starting from the sample rather than a fresh struct shows that GetParams writes the
        // zeros itself and does not just leave untouched defaults.
        TObjectParams::TNoLoadParamsStruct out = sample();
        QVERIFY(rig.panel->GetParams(&out, false));
        QCOMPARE(out.NoLoad_Loses, (TObjectParams::TDouble3{68.4, 0, 0}));
        QCOMPARE(out.NoLoad_Ratio, (TObjectParams::TDouble3{0, 0, 0}));

        // Switching back to three phases shows everything again.
        rig.panel->SetParams(&data, true, 1);
        // Notation 1 turns the pair names into 2U-2V style again, and the ratio boxes come back.
        QVERIFY(rig.spin("doubleSpinBox_RatioCA")->isVisibleTo(rig.panel));
        QCOMPARE(rig.label("label_Loses_AB")->text(), QString("2U-2V"));
    }
};

QTEST_MAIN(TestNoLoadEditor)
#include "tst_noloadeditor.moc"
