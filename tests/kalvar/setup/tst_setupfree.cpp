/*
 * Qt Test cases for TSetupWin_Free, always with test kind 52, where the sub-kind lives in
 * TestModeFree and the channel checkboxes Ch1 to Ch3 map to Phase bits 0 to 2. Each case sets a
 * record through TSetupFixture::setTest and then inspects the panel or reads the record back with
 * GetParams. The cases cover the round trip of each sub-kind, the deviation combo and its voltage
 * limit, a record with no channel, default names of a new test, a single-phase passport, and the
 * scheme's main flag.
 */
#include "SetupFixture.h"

#include <QtTest>

using namespace setuptest;

class tst_SetupFree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every sub-kind comes back through GetParams as stored.
    void roundTrip_data()
    {
        // Sub-kinds use the same numbers as the bushing kinds.
        QTest::addColumn<int>("free");
        QTest::addColumn<int>("channels"); // bits 1, 2, 3
        // The scheme follows the channel mask: 1 gives 45, 2 gives 46, 4 gives 47, and any two or
        // three channels (3, 5, 7) give 48.
        QTest::addColumn<int>("scheme");
        QTest::newRow("30") << 30 << 5 << 48;
        QTest::newRow("31") << 31 << 1 << 45;
        QTest::newRow("32") << 32 << 2 << 46;
        QTest::newRow("33") << 33 << 4 << 47;
        QTest::newRow("34") << 34 << 7 << 48;
        QTest::newRow("35") << 35 << 1 << 45;
        QTest::newRow("36") << 36 << 2 << 46;
        QTest::newRow("37") << 37 << 4 << 47;
        QTest::newRow("44") << 44 << 3 << 48;
        QTest::newRow("45") << 45 << 4 << 47;
    }
    void roundTrip()
    {
        QFETCH(int, free);
        QFETCH(int, channels);
        QFETCH(int, scheme);
        // Passport at 60 Hz, which must come back as MainFreq.
        TSetupFixture<TSetupWin_Free> f(TPassport{0, 2, 0, 60});
        f.setTest(52, QStringLiteral("Кабель"), [&](TMeasurementSettingsStruct& s) {
            s.TestModeFree = free;
            s.Phase = {bool(channels & 1), bool(channels & 2), bool(channels & 4)};
            s.ActivePhase = channels;
            // Sub-kinds 34 and up get the range 25 to 300 step 25; the lower ones get 150 with a
            // 2.5 deviation, so each branch below sees its own values.
            s.StartFreq = free >= 34 ? 25 : 150;
            s.StopFreq = 300;
            s.StepFreq = free >= 34 ? 25 : 2.5;
            s.TestV = 1000;
            s.IsMain = false;
        });
        QCOMPARE(f.Win->Scheme, scheme);
        const TMeasurementSettingsStruct r = f.read();
        QCOMPARE(r.TestMode, 52);
        QCOMPARE(r.TestModeFree, free);
        QCOMPARE(r.Scheme, scheme);
        QCOMPARE(r.TestV, 1000);
        QCOMPARE(r.MainFreq, 60.0);
        QVERIFY(r.IsMain); // never written: the fresh record's value
        // RIndex is 2 only for sub-kinds 44 and 45.
        QCOMPARE(r.RIndex, free >= 44 ? 2 : 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(r.Phase[std::size_t(i)], bool(channels & (1 << i)));
        // From 44 up the mask comes back, from 34 the range, and below 34 start and step with
        // StopFreq cleared.
        if (free >= 44) {
            QCOMPARE(r.ActivePhase, channels);
        } else if (free >= 34) {
            QCOMPARE(r.StartFreq, 25.0);
            QCOMPARE(r.StopFreq, 300.0);
            QCOMPARE(r.StepFreq, 25.0);
        } else {
            QCOMPARE(r.StartFreq, 150.0);
            QCOMPARE(r.StopFreq, 0.0);
            QCOMPARE(r.StepFreq, 2.5);
        }
    }

    void deviation_data()
    {
        // Columns: the stored StepFreq, the combo index it selects, the StepFreq written back, and
        // the voltage maximum at 200 Hz.
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("written");
        QTest::addColumn<double>("maximumAt200");
        QTest::newRow("0") << 0.0 << 0 << 0.0 << 12000.0;
        QTest::newRow("2.5") << 2.5 << 1 << 2.5 << 10000.0;
        // A stored 3 is not one of the entries: it selects index 2 and is written back as 5.
        QTest::newRow("3") << 3.0 << 2 << 5.0 << 10000.0;
    }
    // With deviation 0 the limit is 12000, the value at 200 Hz alone. Any nonzero deviation
    // reaches past 200 (200 + 2.5 = 202.5) and drops the limit to 10000, as in voltageLimits_data.
    void deviation()
    {
        QFETCH(double, stored);
        QFETCH(int, index);
        QFETCH(double, written);
        QFETCH(double, maximumAt200);
        TSetupFixture<TSetupWin_Free> f;
        f.setTest(52, QStringLiteral("Кабель"), [&](TMeasurementSettingsStruct& s) {
            s.TestModeFree = 31;
            s.StepFreq = stored;
            s.StartFreq = 200;
        });
        QCOMPARE(f.Win->combo_Delta->currentIndex(), index);
        QCOMPARE(f.Win->box_Voltage->maximum(), maximumAt200);
        QCOMPARE(f.read().StepFreq, written);
    }

    // No channel: the scheme stays, the kind of the AC modes stays as the
    // record had it.
    void noChannel()
    {
        // Sub-kind 32 with channel 2 gives scheme 46.
        TSetupFixture<TSetupWin_Free> f;
        f.setTest(52, QStringLiteral("Кабель"), [](TMeasurementSettingsStruct& s) {
            s.TestModeFree = 32;
            s.Phase = {false, true, false};
        });
        QCOMPARE(f.Win->Scheme, 46);
        // setChecked skips the click handler, so UpdateScheme is called by hand; with no channel
        // the scheme keeps 46.
        f.Win->check_Ch2->setChecked(false);
        f.Win->UpdateScheme();
        QCOMPARE(f.Win->Scheme, 46);
        const TMeasurementSettingsStruct r = f.read();
        // With no channel, read clears TestModeFree and Phase[1].
        QCOMPARE(r.TestModeFree, 0);
        QCOMPARE(r.Phase[1], false);
        // A stored test's mode frame is disabled, so it is enabled by hand to reach the DC radio.
        f.Win->frame_Mode->setEnabled(true);
        f.Win->radio_DC->click();
        QCOMPARE(f.read().ActivePhase, 0);
    }

    // A new test's name follows every channel click with the channel
    // digits; an unknown sub-kind keeps the form as built.
    void newTestNames()
    {
        TSetupFixture<TSetupWin_Free> f;
        // Set after the fixture constructor resets UserSettings and before setTest, so the new
        // test's name uses them: phase digits joined by underscores.
        UserSettings.IsPhase = true;
        UserSettings.Delimiter = 1;
        f.setTest(52, QString(), [](TMeasurementSettingsStruct& s) { s.TestModeFree = 31; });
        QCOMPARE(f.Win->edit_Name->text(), QStringLiteral("Контроль tg и емкости_1"));
        // A channel click rebuilds the name with the digits of every checked channel, and three
        // channels give scheme 48.
        f.Win->check_Ch3->click();
        QCOMPARE(f.Win->edit_Name->text(), QStringLiteral("Контроль tg и емкости_1_3"));
        QCOMPARE(f.Win->Scheme, 48);
        // The sweep radio changes the method name and the sub-kind to 34.
        f.Win->radio_Freq->click();
        QCOMPARE(f.Win->edit_Name->text(), QStringLiteral("Контроль зависимости tg от частоты_1_3"));
        QCOMPARE(f.read().TestModeFree, 34);
        QCOMPARE(f.Win->label_Freq_Setup->text(),
                 QStringLiteral("4.1. Настройка схемы измерения при переменной частоте"));

        TSetupFixture<TSetupWin_Free> g;
        // Sub-kind 99 matches no mode, so the form stays on the fixed radio.
        g.setTest(52, QStringLiteral("Кабель"), [](TMeasurementSettingsStruct& s) { s.TestModeFree = 99; });
        QVERIFY(g.Win->radio_Fix->isChecked());
    }

    void singlePhaseObject()
    {
        // Unlike the bushing panel, a single-phase passport does not make the channels exclusive
        // here.
        TSetupFixture<TSetupWin_Free> f(TPassport{1, 2});
        f.setTest(52, QStringLiteral("Кабель"), [](TMeasurementSettingsStruct& s) {
            s.TestModeFree = 32;
            s.Phase = {false, true, false};
        });
        QVERIFY(f.Win->check_Ch2->isChecked());
        QVERIFY(f.Win->check_Ch1->isChecked()); // keeps its built state
    }

    void schemeMainFlag()
    {
        TSetupFixture<TSetupWin_Free> f;
        f.setTest(52, QStringLiteral("Кабель"), [](TMeasurementSettingsStruct& s) { s.TestModeFree = 31; });
        // One channel of sub-kind 31 gives a main scheme; a second channel clears the flag.
        QVERIFY(f.Win->SchemeMainFlag());
        f.Win->check_Ch2->click();
        QVERIFY(!f.Win->SchemeMainFlag());
    }
};

// Runs the slots under a Qt application; the .moc include is needed for the Q_OBJECT class defined
// in this file.
QTEST_MAIN(tst_SetupFree)
#include "tst_setupfree.moc"
