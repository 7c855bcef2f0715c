/*
 * Qt Test cases for TSetupWin_Bushing, each built on TSetupFixture. A case constructs a fixture
 * from a passport, passes a test record into the panel with setTest, and then checks one of two
 * things: the panel's widgets and its Scheme and SchemeIsMain fields, or the record that read
 * pulls back through GetParams. The _data slots feed kinds, phase bitmasks and expected scheme
 * numbers row by row, with a fresh fixture for each row. The fixture constructor resets
 * UserSettings and the AppConfig fields it uses, so rows do not see each other's settings. Button
 * clicks stand in for the operator, and the asserts pin down how the panel reacts.
 */
#include "MessageBoxWatcher.h"
#include "Constants.h"
#include "SetupFixture.h"

#include <QHeaderView>
#include <QtTest>

using namespace setuptest;

class tst_SetupBushing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What a stored test shows comes back unchanged through GetParams,
    // for every kind the panel serves.
    void roundTrip_data()
    {
        // TestMode values that setTest stores in the record before the panel sees it.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("phases");   // bits A, B, C
        // Kinds 30 and 34 get all three phases (mask 7).
        for (int kind : {30, 34})
            QTest::addRow("%d", kind) << kind << 7;
        // One phase per kind, picked by (kind - 31) % 4: 31 gives bit 1 (A), 32 gives 2 (B), 33
        // gives 4 (C), 35 gives (4 % 4 = 0) so 1 (A), 36 gives 2 and 37 gives 4.
        for (int kind : {31, 32, 33, 35, 36, 37})
            QTest::addRow("%d", kind) << kind << (1 << ((kind - 31) % 4));
        // Kind 44 gets phases B and C (6); kind 45 below gets A and C (5).
        QTest::newRow("44") << 44 << 6;
        QTest::newRow("45") << 45 << 5;
    }
    void roundTrip()
    {
        QFETCH(int, kind);
        QFETCH(int, phases);
        // A three-phase, three-winding passport at 60 Hz; the 60 must reappear as MainFreq.
        TSetupFixture<TSetupWin_Bushing> f(TPassport{0, 3, 0, 60.0});
        auto adjust = [&](TMeasurementSettingsStruct& s) {
            // Fixed-frequency kinds get start 75 and step 5, the others 20 and 50, so each branch
            // of the asserts below sees values only its own branch would produce.
            s.StartFreq = TDevice::IsFixedFreqTest(kind) ? 75 : 20;
            s.StopFreq = 500;
            s.StepFreq = TDevice::IsFixedFreqTest(kind) ? 5 : 50;
            s.TestV = 3000;
            s.MeasTime = 10;
            s.Windings = 1;
            // Phase holds the mask as three flags and ActivePhase holds the raw mask, so both
            // paths back can be checked.
            s.Phase = {bool(phases & 1), bool(phases & 2), bool(phases & 4)};
            s.ActivePhase = phases;
            s.DK2 = 7;
            s.RIsol = 1500;
            s.DAR = {2.2, 2.5};
            s.PI = {2.0, 4.0};
            s.NormIndex = 1;
            s.BaseTgH = {0.5, 0.6, 0.7};
            s.BaseCapH = {3, 4, 5};
            s.BaseTgM = {0.8, 0.9, 1.0};
            s.BaseCapM = {6, 7, 8};
            s.Temp = 33;         // not the panel's: keeps the fresh record's value
            s.TestModeFree = 77; // the same
        };
        // Passing a name makes this a stored test rather than a new one, so the panel shows the
        // record's values instead of its own defaults.
        f.setTest(kind, QStringLiteral("Вводы СН"), adjust);
        QString name;
        // read fills a fresh record, so any field the panel does not write keeps the
        // TMeasurementSettingsStruct default; Temp and TestModeFree below depend on that.
        const TMeasurementSettingsStruct r = f.read(&name);
        QCOMPARE(name, QStringLiteral("Вводы СН"));
        QCOMPARE(r.TestMode, kind);
        QCOMPARE(r.Windings, 1);
        // MainFreq comes from the passport's Frequency and not from the test record.
        QCOMPARE(r.MainFreq, 60.0);
        QCOMPARE(r.MeasTime, 10);
        // RIndex is 2 for resistance kinds and 1 for all others.
        QCOMPARE(r.RIndex, TDevice::IsResistanceTest(kind) ? 2 : 1);
        QCOMPARE(r.NormIndex, 1);
        QCOMPARE(r.DK2, 7.0);
        QCOMPARE(r.RIsol, 1500.0);
        QCOMPARE(r.DAR[0], 2.2);
        QCOMPARE(r.DAR[1], 2.5);
        QCOMPARE(r.PI[1], 4.0);
        QCOMPARE(r.BaseTgH[2], 0.7);
        QCOMPARE(r.BaseCapM[1], 7.0);
        // The adjust lambda never sets Relay, yet the panel writes 1.
        QCOMPARE(r.Relay, 1);
        QVERIFY(!r.IsC2);
        QCOMPARE(r.Temp, TMeasurementSettingsStruct().Temp);
        QCOMPARE(r.TestModeFree, 0);
        QCOMPARE(r.TestV, 3000);
        // Resistance kinds return the phase mask, sweep kinds return the whole range, and fixed
        // kinds return start and step with StopFreq cleared. For example, kind 31 stored StopFreq
        // 500 and reads back 0.
        if (TDevice::IsResistanceTest(kind)) {
            QCOMPARE(r.ActivePhase, phases);
        } else if (TDevice::IsSweepTest(kind)) {
            QCOMPARE(r.StartFreq, 20.0);
            QCOMPARE(r.StopFreq, 500.0);
            QCOMPARE(r.StepFreq, 50.0);
        } else {
            QCOMPARE(r.StartFreq, 75.0);
            QCOMPARE(r.StopFreq, 0.0);
            QCOMPARE(r.StepFreq, 5.0);
        }
        QCOMPARE(r.Phase[0], bool(phases & 1));
        QCOMPARE(r.Phase[2], bool(phases & 4));
        // The test's own record is untouched.
        QCOMPARE(f.Test->TestV, 3000);
    }

    // Scheme numbers by construction, side, phases and insulation.
    void schemes_data()
    {
        // Columns: object phases, windings, side, C2 flag, phase mask, expected Scheme, and
        // expected SchemeIsMain.
        QTest::addColumn<int>("phasesOfObject"); // passport "Phases"
        QTest::addColumn<int>("windings");
        QTest::addColumn<QString>("side");       // HV or MV
        QTest::addColumn<bool>("c2");
        QTest::addColumn<int>("phases");         // bits A, B, C
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("main");

        // Among these rows only a single phase on a three-phase object without C2 gives a main
        // scheme. Two or three phases, C2, and single-phase objects all give false.
        QTest::newRow("3w HV A") << 0 << 3 << "HV" << false << 1 << 2 << true;
        QTest::newRow("3w HV B") << 0 << 3 << "HV" << false << 2 << 3 << true;
        QTest::newRow("3w HV C") << 0 << 3 << "HV" << false << 4 << 4 << true;
        QTest::newRow("3w HV A C") << 0 << 3 << "HV" << false << 5 << 1 << false;
        QTest::newRow("3w MV A") << 0 << 3 << "MV" << false << 1 << 8 << true;
        QTest::newRow("3w MV C") << 0 << 3 << "MV" << false << 4 << 10 << true;
        QTest::newRow("3w MV A C") << 0 << 3 << "MV" << false << 5 << 7 << false;
        QTest::newRow("2w HV A") << 0 << 2 << "HV" << false << 1 << 14 << true;
        QTest::newRow("2w HV B") << 0 << 2 << "HV" << false << 2 << 15 << true;
        QTest::newRow("2w HV C") << 0 << 2 << "HV" << false << 4 << 16 << true;
        QTest::newRow("2w HV ABC") << 0 << 2 << "HV" << false << 7 << 17 << false;
        // Four windings on HV phase A gives the same scheme as three windings (2).
        QTest::newRow("split HV A") << 0 << 4 << "HV" << false << 1 << 2 << true;
        // With C2 the scheme follows the phase alone (49, 50 and 51 for A, B and C), whatever the
        // windings, side or object phases; the single-phase row at the end also gives 50.
        QTest::newRow("C2 A") << 0 << 2 << "HV" << true << 1 << 49 << false;
        QTest::newRow("C2 B") << 0 << 3 << "MV" << true << 2 << 50 << false;
        QTest::newRow("C2 C") << 0 << 2 << "HV" << true << 4 << 51 << false;
        // A single-phase object has its own numbers for each side and phase, and none of them is
        // main.
        QTest::newRow("1ph HV A") << 1 << 2 << "HV" << false << 1 << 0 << false;
        QTest::newRow("1ph HV B") << 1 << 2 << "HV" << false << 2 << 5 << false;
        QTest::newRow("1ph HV C") << 1 << 2 << "HV" << false << 4 << 6 << false;
        QTest::newRow("1ph MV A") << 1 << 3 << "MV" << false << 1 << 11 << false;
        QTest::newRow("1ph MV B") << 1 << 3 << "MV" << false << 2 << 12 << false;
        QTest::newRow("1ph MV C") << 1 << 3 << "MV" << false << 4 << 13 << false;
        QTest::newRow("1ph C2 B") << 1 << 3 << "MV" << true << 2 << 50 << false;
    }
    void schemes()
    {
        QFETCH(int, phasesOfObject);
        QFETCH(int, windings);
        QFETCH(QString, side);
        QFETCH(bool, c2);
        QFETCH(int, phases);
        QFETCH(int, scheme);
        QFETCH(bool, main);
        TSetupFixture<TSetupWin_Bushing> f(TPassport{phasesOfObject, windings});
        f.setTest(30, QStringLiteral("Тест"), [&](TMeasurementSettingsStruct& s) {
            // HV maps to Windings 0 and MV to Windings 1.
            s.Windings = side == QLatin1String("HV") ? 0 : 1;
            s.Phase = {bool(phases & 1), bool(phases & 2), bool(phases & 4)};
            s.IsC2 = c2;
        });
        // SetTest computes the scheme without any click, and GetParams writes that same value into
        // the record.
        QCOMPARE(f.Win->Scheme, scheme);
        QCOMPARE(f.Win->SchemeIsMain, main);
        QCOMPARE(f.read().Scheme, scheme);
        // The header of norm column 4 names C2 or C1 according to the insulation.
        QCOMPARE(f.Win->tableWidget_Norm->horizontalHeaderItem(4)->text(),
                 c2 ? QStringLiteral("δC2, %") : QStringLiteral("δC1, %"));
    }

    // Clicks on a new three-winding test: phases add, the side switches
    // the rows of the norm table, C2 leaves phase A alone.
    void clicksOnANewTest()
    {
        // No name is given, so this is a new test; it starts with scheme 2 and main, the same as
        // the "3w HV A" row.
        TSetupFixture<TSetupWin_Bushing> f(TPassport{0, 3});
        f.setTest(30);
        auto* w = f.Win;
        QCOMPARE(w->Scheme, 2);
        QVERIFY(w->SchemeIsMain);
        // Adding C makes the mask A+C, giving scheme 1 (not main), as in the "3w HV A C" row.
        w->check_C->click();
        QCOMPARE(w->Scheme, 1);
        QVERIFY(!w->SchemeIsMain);
        // Switching to MV gives 7, as in "3w MV A C", hides norm row 0 and shows rows 3 and 5.
        w->radio_MV->click();
        QCOMPARE(w->Scheme, 7);
        QVERIFY(w->tableWidget_Norm->isRowHidden(0));
        QVERIFY(!w->tableWidget_Norm->isRowHidden(3));
        QVERIFY(!w->tableWidget_Norm->isRowHidden(5));

        // Choosing C2 keeps A, drops C, gives the "C2 A" scheme 49 and sets the C2 voltage.
        w->radio_C2->click();
        QVERIFY(w->check_A->isChecked());
        QVERIFY(!w->check_C->isChecked());
        QCOMPARE(w->Scheme, 49);
        QCOMPARE(w->box_Voltage->value(), 500.0);  // DefVoltC2
        // Under C2 a phase click replaces the current phase instead of adding to it.
        w->check_B->click();                       // exclusive with C2
        QVERIFY(!w->check_A->isChecked());
        QCOMPARE(w->Scheme, 50);
        // Clicking the only checked box again leaves it checked.
        w->check_B->click();                       // the last one stays
        QVERIFY(w->check_B->isChecked());
        // Back on C1 the voltage returns to 6000, and B on MV gives scheme 9.
        w->radio_C1->click();
        QCOMPARE(w->box_Voltage->value(), 6000.0);
        QCOMPARE(w->Scheme, 9);
        // DC disables the C frame, and read gives kind 44 with ActivePhase 2 (B only) and Windings
        // 1 (MV).
        w->radio_DC->click();
        QVERIFY(!w->frame_C->isEnabled());
        const TMeasurementSettingsStruct r = f.read();
        QCOMPARE(r.TestMode, 44);
        QCOMPARE(r.ActivePhase, 2);
        QCOMPARE(r.Windings, 1);
    }

    // On a single-phase object the phase boxes act as radio buttons; a
    // test stored with phase B reopens with B alone and stays kind 32.
    void singlePhaseObject()
    {
        // The stored record marks both B and C, but on a single-phase object only B is shown
        // checked.
        TSetupFixture<TSetupWin_Bushing> f(TPassport{1, 2});
        f.setTest(32, QStringLiteral("Фаза B"), [](TMeasurementSettingsStruct& s) {
            s.Phase = {false, true, true};
        });
        QVERIFY(!f.Win->check_A->isChecked());
        QVERIFY(f.Win->check_B->isChecked());
        QVERIFY(!f.Win->check_C->isChecked());
        // The kind stays 32, the single-B kind in the roundTrip mapping.
        QCOMPARE(f.read().TestMode, 32);
        // Clicking C unchecks B and gives 6, the "1ph HV C" scheme.
        f.Win->check_C->click();
        QVERIFY(!f.Win->check_B->isChecked());
        QCOMPARE(f.Win->Scheme, 6);
    }

    // An existing fixed test keeps its frequency, deviation and voltage;
    // its mode and insulation cannot be changed.
    void existingFixedTest()
    {
        // The default passport: Phases 0, two windings, 50 Hz.
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(31, QStringLiteral("Вводы"), [](TMeasurementSettingsStruct& s) {
            s.StartFreq = 75;
            s.StepFreq = 5;
            s.TestV = 4500;
        });
        QCOMPARE(f.Win->box_Freq->value(), 75.0);
        // StepFreq 5 selects the combo entry whose text is "5".
        QCOMPARE(f.Win->combo_Delta->currentText(), QStringLiteral("5"));
        QCOMPARE(f.Win->box_Voltage->value(), 4500.0);
        // A stored test has its mode frame disabled.
        QVERIFY(!f.Win->frame_Mode->isEnabled());
        // isVisibleTo is used because the frame is never shown, so plain visibility would always
        // be false.
        QVERIFY(f.Win->frame_Fix->isVisibleTo(f.Win));
        QVERIFY(!f.Win->frame_DC->isVisibleTo(f.Win));
        // The comment comes from the one setTest hands to SetTest.
        QCOMPARE(f.Win->edit_Comment->text(), QStringLiteral("примечание"));
        QCOMPARE(f.Win->edit_Name->maxLength(), 50);
    }

    // Limits of 0 are no limits: the panel starts from its own defaults
    // and never takes the passport's nameplate values; nothing is written
    // into the test before Ok.
    void missingLimitsStartFromDefaults()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        f.Object.BaseTgH = {0.3, 0.3, 0.3};
        f.Object.BaseCapH = {450, 450, 450};
        f.setTest(30, QStringLiteral("Вводы"), [](TMeasurementSettingsStruct& s) {
            s.BaseTgH = {0, 0, 0};
            s.BaseCapH = {0, 0, 0};
        });
        // Zero limits are shown as the panel's 0.7 (Δtg, column 3) and 5.0 (δC, column 4), not as
        // the object's 0.3 and 450.
        QCOMPARE(TSetupWinCommon::CellSpinValue(f.Win->tableWidget_Norm, 0, 3), 0.7);
        QCOMPARE(TSetupWinCommon::CellSpinValue(f.Win->tableWidget_Norm, 2, 4), 5.0);
        // The test's own record keeps its zeros; the panel only writes on GetParams.
        QCOMPARE(f.Test->BaseTgH[0], 0.0);
        QCOMPARE(f.Test->BaseCapH[0], 0.0);
        // Without input brands on the object, column 2 stays empty.
        QCOMPARE(f.Win->tableWidget_Norm->item(0, 2)->text(), QString());

        TSetupFixture<TSetupWin_Bushing> g;
        g.Object.InputBrandsH = {QStringLiteral("ГКТ-III"), QStringLiteral("ГКТ-II"), QStringLiteral("БМТ")};
        g.setTest(30, QStringLiteral("Вводы"), [](TMeasurementSettingsStruct& s) { s.BaseTgH = {0.1, 0.2, 0.3}; });
        // Row 1, column 3 shows BaseTgH[1], so rows 0 to 2 follow the array index; row 2, column 2
        // shows the third brand.
        QCOMPARE(TSetupWinCommon::CellSpinValue(g.Win->tableWidget_Norm, 1, 3), 0.2);
        QCOMPARE(g.Win->tableWidget_Norm->item(2, 2)->text(), QStringLiteral("БМТ"));
    }

    // A new test starts from the panel's own limits, not from the fresh
    // record's (Δtg 0.1, δC 300 clamped to 100); a stored test and a copy
    // from the archive keep theirs.
    void newTestStartsFromThePanelsLimits()
    {
        // A new test, so all six rows start at 0.7 and 5.0.
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(30);
        for (int row = 0; row < 6; ++row) {
            QCOMPARE(TSetupWinCommon::CellSpinValue(f.Win->tableWidget_Norm, row, 3), 0.7);
            QCOMPARE(TSetupWinCommon::CellSpinValue(f.Win->tableWidget_Norm, row, 4), 5.0);
        }
        const TMeasurementSettingsStruct r = f.read();
        // read writes the same limits into both the HV and MV arrays.
        QCOMPARE(r.BaseTgH, (std::array<double, 3> {0.7, 0.7, 0.7}));
        QCOMPARE(r.BaseCapH, (std::array<double, 3> {5, 5, 5}));
        QCOMPARE(r.BaseTgM, (std::array<double, 3> {0.7, 0.7, 0.7}));
        QCOMPARE(r.BaseCapM, (std::array<double, 3> {5, 5, 5}));

        // An archive copy reaches the panel through SetParams and keeps its own 0.3 and 4.
        TMeasurementSettingsStruct copy;
        copy.TestMode = 30;
        copy.BaseTgH = {0.2, 0.3, 0.4};
        copy.BaseCapH = {2, 3, 4};
        f.Win->SetParams(&f.Object, &copy);
        QCOMPARE(TSetupWinCommon::CellSpinValue(f.Win->tableWidget_Norm, 1, 3), 0.3);
        QCOMPARE(TSetupWinCommon::CellSpinValue(f.Win->tableWidget_Norm, 2, 4), 4.0);

        // A stored test with no adjust keeps the fresh record's Δtg of 0.1 and reads it back
        // unchanged.
        TSetupFixture<TSetupWin_Bushing> stored;
        stored.setTest(30, QStringLiteral("Вводы"));
        QCOMPARE(TSetupWinCommon::CellSpinValue(stored.Win->tableWidget_Norm, 0, 3), 0.1);
        QCOMPARE(stored.read().BaseTgH[0], 0.1);
    }

    // SetParams works on its own copy: the caller's record stays as given.
    void setParamsKeepsTheCallersRecord()
    {
        // SetParams gets a separate record, so the test checks that this record is left alone and
        // that Settings holds the panel's own copy.
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(30, QStringLiteral("Вводы"));
        TMeasurementSettingsStruct record;
        record.TestMode = 35;
        record.BaseTgH = {0, 0, 0};
        record.FreqTableLen = 0;
        f.Win->SetParams(&f.Object, &record);
        QCOMPARE(record.BaseTgH[0], 0.0);
        QCOMPARE(f.Win->Settings.TestMode, 35);
        // Kind 35 selects the sweep form.
        QVERIFY(f.Win->radio_Freq->isChecked());
        // A null object or a null record must simply return.
        f.Win->SetParams(nullptr, &record);
        f.Win->SetParams(&f.Object, nullptr);
        // GetParams returns false without a record and true with one, even when name and comment
        // are null.
        QVERIFY(!f.Win->GetParams(nullptr, nullptr, nullptr));
        TMeasurementSettingsStruct other;
        QVERIFY(f.Win->GetParams(&other, nullptr, nullptr));
    }

    // A record marking no phase still gives a bushing kind.
    void noPhaseGivesABushingKind()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        // No phase marked: the scheme is 54 and the kind stays 34.
        f.setTest(34, QStringLiteral("Тест"), [](TMeasurementSettingsStruct& s) { s.Phase = {false, false, false}; });
        QCOMPARE(f.Win->Scheme, 54);
        QCOMPARE(f.read().TestMode, 34);
    }

    // The read-only view leaves only the norms editable.
    void readOnlyViewKeepsNorms()
    {
        TSetupFixture<TSetupWin_Bushing> f;
        f.setTest(30, QStringLiteral("Вводы"), [](TMeasurementSettingsStruct& s) { s.NormIndex = 1; });
        // SetReadOnly is called on the frame after the test is set.
        f.Frame->SetReadOnly();
        QVERIFY(!f.Win->check_A->isEnabled());
        QVERIFY(f.Win->box_Voltage->isReadOnly());
        QVERIFY(f.Win->cb_Norm_FX->view()->isEnabled());
        // Each norm cell is a widget that holds a QDoubleSpinBox, and it stays editable.
        auto* cell = f.Win->tableWidget_Norm->cellWidget(0, 3)->findChild<QDoubleSpinBox*>();
        QVERIFY(!cell->isReadOnly());
        QVERIFY(f.Win->tableWidget_Norm->isEnabled());
    }
};

// Builds the application and runs every private slot; the .moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(tst_SetupBushing)
#include "tst_setupbushing.moc"
