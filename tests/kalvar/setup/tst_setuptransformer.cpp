/*
 * Checks the winding scheme lookup and the TSetupWin_Transformer panel built on it. Data-driven
 * rows fix the scheme, measuring input and caption for each construction: two windings, three
 * windings, split, and autotransformer, each for main and additional choices. Each row also checks
 * that the panel restores the same choice from stored settings through TSetupFixture. Choices
 * outside a table must fall back to scheme 1 and input 1, set Mismatch and raise a critical box.
 * Click tests flip cells with Tick and read all ticked cells with Ticked, and a round trip per
 * kind checks what read() returns.
 */
#include "MessageBoxWatcher.h"
#include "Constants.h"
#include "SetupFixture.h"
#include "setup/WindingSchemes.h"

#include <QtTest>

using namespace setuptest;

namespace {

// setCheckState emits itemChanged, which is what the panel reacts to. A missing item makes QVERIFY
// fail the test and return from this helper only.
void Tick(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    QVERIFY(item);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Lists every checked cell in row-major order through the panel's own IsCellChecked.
QList<QPair<int, int>> Ticked(QTableWidget* table)
{
    QList<QPair<int, int>> ticked;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            if (TSetupWin_Transformer::IsCellChecked(table, r, c))
                ticked.append({r, c});
    return ticked;
}

} // namespace

class tst_SetupTransformer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The scheme, input and caption of every choice the tables offer.
    void schemeTables_data()
    {
        QTest::addColumn<int>("windings");
        QTest::addColumn<bool>("autotransformer");
        QTest::addColumn<bool>("main");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("isol");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("caption");

        // Arrays are indexed by Side. For example, three-winding side 3 gives scheme 27 with
        // caption "ВН + СН". Main rows always use isol 0 and input 1.
        const int main2[] = {18, 19, 20};
        const char* captions2[] = {"НН", "ВН", "ВН + НН"};
        for (int side = 0; side < 3; ++side)
            QTest::addRow("2 main %d", side) << 2 << false << true << side << 0 << main2[side] << 1
                                             << QString::fromUtf8(captions2[side]);
        const int main3[] = {24, 25, 26, 27, 28};
        const char* captions3[] = {"ВН", "СН", "НН", "ВН + СН", "ВН + СН + НН"};
        for (int side = 0; side < 5; ++side)
            QTest::addRow("3 main %d", side) << 3 << false << true << side << 0 << main3[side] << 1
                                             << QString::fromUtf8(captions3[side]);
        const int mainP[] = {34, 35, 36, 37, 38};
        const char* captionsP[] = {"НН1", "НН2", "ВН + НН1", "ВН + НН2", "ВН + НН1 + НН2"};
        for (int side = 0; side < 5; ++side)
            QTest::addRow("split main %d", side) << 4 << false << true << side << 0 << mainP[side] << 1
                                                 << QString::fromUtf8(captionsP[side]);
        // Autotransformer rows: main side 0 gives 52, and the other choice, side 1, gives 53.
        QTest::newRow("auto 0") << 2 << true << true << 0 << 0 << 52 << 1 << "ВН + СН";
        QTest::newRow("auto 1") << 3 << true << false << 1 << 0 << 53 << 1 << "НН";

        // Additional rows pick a pair through side and isol, and the input varies. For example,
        // three windings with side 0 and isol 1 give scheme 30 on input 3.
        QTest::newRow("2 add ВН-НН") << 2 << false << false << 0 << 0 << 21 << 2 << "ВН-НН";
        QTest::newRow("2 add ВН-Бак") << 2 << false << false << 0 << 1 << 22 << 1 << "ВН-Бак";
        QTest::newRow("2 add НН") << 2 << false << false << 2 << 0 << 23 << 1 << "НН-Бак";
        QTest::newRow("3 add ВН-СН") << 3 << false << false << 0 << 0 << 29 << 2 << "ВН-СН";
        QTest::newRow("3 add ВН-НН") << 3 << false << false << 0 << 1 << 30 << 3 << "ВН-НН";
        QTest::newRow("3 add ВН-Бак") << 3 << false << false << 0 << 2 << 31 << 1 << "ВН-Бак";
        QTest::newRow("3 add СН") << 3 << false << false << 3 << 0 << 32 << 3 << "СН-НН";
        QTest::newRow("3 add НН") << 3 << false << false << 4 << 0 << 33 << 1 << "НН-Бак";
        QTest::newRow("split add ВН-НН1") << 4 << false << false << 0 << 0 << 39 << 2 << "ВН-НН1";
        QTest::newRow("split add ВН-НН2") << 4 << false << false << 0 << 1 << 40 << 3 << "ВН-НН2";
        QTest::newRow("split add ВН-Бак") << 4 << false << false << 0 << 2 << 41 << 1 << "ВН-Бак";
        QTest::newRow("split add НН1-Бак") << 4 << false << false << 3 << 3 << 42 << 1 << "НН1-Бак";
        QTest::newRow("split add НН1-НН2") << 4 << false << false << 3 << 4 << 43 << 3 << "НН1-НН2";
        QTest::newRow("split add НН2") << 4 << false << false << 5 << 0 << 44 << 1 << "НН2-Бак";
    }
    void schemeTables()
    {
        QFETCH(int, windings);
        QFETCH(bool, autotransformer);
        QFETCH(bool, main);
        QFETCH(int, side);
        QFETCH(int, isol);
        QFETCH(int, scheme);
        QFETCH(int, input);
        QFETCH(QString, caption);
        const TWindingScheme found = WindingScheme(windings, autotransformer, main, side, isol);
        QCOMPARE(found.Scheme, scheme);
        QCOMPARE(found.MeasInput, input);
        QVERIFY(!found.Mismatch);
        QCOMPARE(WindingPairCaption(scheme), caption);

        // The panel restores the same choice from stored settings.
        TSetupFixture<TSetupWin_Transformer> f(TPassport{0, windings, int(autotransformer)});
        TMessageBoxWatcher boxes;
        f.setTest(47, QStringLiteral("Обмотки"), [&](TMeasurementSettingsStruct& s) {
            s.IsMain = main;
            s.Side = side;
            s.Isol = isol;
        });
        // A valid stored choice raises no box.
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(f.Win->Scheme, scheme);
        QCOMPARE(f.Win->MeasInput, input);
        QCOMPARE(f.Win->tableWidget_Norm->item(0, 0)->text(), caption);
        const TMeasurementSettingsStruct r = f.read();
        QCOMPARE(r.Scheme, scheme);
        // TestModeFree is 30 plus the input; input 3 gives 33.
        QCOMPARE(r.TestModeFree, 30 + input);
        QCOMPARE(r.Side, side);
        QCOMPARE(r.Isol, isol);
        // Only the phase at index input - 1 is checked to be set.
        QCOMPARE(r.Phase[std::size_t(input - 1)], true);
    }

    // Choices a table cannot hold are no match: scheme 1, input 1, and the
    // box; no table is ever read outside its entries.
    void outOfRange_data()
    {
        QTest::addColumn<int>("windings");
        QTest::addColumn<bool>("autotransformer");
        QTest::addColumn<bool>("main");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("isol");
        // The two-winding main table has three rows, so side 3 is already outside it.
        QTest::newRow("2w main row 3") << 2 << false << true << 3 << 0;
        QTest::newRow("main row 99") << 3 << false << true << 99 << 0;
        QTest::newRow("main row -1") << 3 << false << true << -1 << 0;
        QTest::newRow("auto row 2") << 2 << true << true << 2 << 0;
        QTest::newRow("auto row 7") << 2 << true << false << 7 << 0;
        QTest::newRow("2w additional row 4") << 2 << false << false << 0 << 4;
        QTest::newRow("3w additional row 5") << 3 << false << false << 5 << 0;
        QTest::newRow("additional isol 6") << 4 << false << false << 0 << 6;
        QTest::newRow("additional isol -3") << 4 << false << false << -3 << -3;
        QTest::newRow("additional side 1000000") << 4 << false << false << 1000000 << 0;
        // Winding counts with no table at all also fall back.
        QTest::newRow("5 windings main") << 5 << false << true << 0 << 0;
        QTest::newRow("5 windings additional") << 5 << false << false << 0 << 0;
        QTest::newRow("-4 windings") << -4 << false << true << 0 << 0;
    }
    void outOfRange()
    {
        QFETCH(int, windings);
        QFETCH(bool, autotransformer);
        QFETCH(bool, main);
        QFETCH(int, side);
        QFETCH(int, isol);
        const TWindingScheme found = WindingScheme(windings, autotransformer, main, side, isol);
        QVERIFY(found.Mismatch);
        QCOMPARE(found.Scheme, 1);
        QCOMPARE(found.MeasInput, 1);

        TSetupFixture<TSetupWin_Transformer> f(TPassport{0, windings, int(autotransformer)});
        TMessageBoxWatcher boxes;
        f.setTest(48, QStringLiteral("Обмотки"), [&](TMeasurementSettingsStruct& s) {
            s.IsMain = main;
            s.Side = side;
            s.Isol = isol;
        });
        // The first box must be the critical mismatch box; later boxes are allowed.
        QVERIFY(boxes.count() >= 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("Тип трансформатора теста не соответствует текущему"));
        QCOMPARE(boxes.seen.first().icon, QMessageBox::Critical);
        QCOMPARE(f.Win->Scheme, 1);
        // The fallback shows "?" instead of a caption.
        QCOMPARE(f.Win->tableWidget_Norm->item(0, 0)->text(), QStringLiteral("?"));
        QCOMPARE(f.read().Scheme, 1);
    }

    // A passport without a known construction shows no table and keeps
    // the scheme; nothing is looked up.
    void unknownConstruction()
    {
        // One winding is not a construction any table serves.
        TSetupFixture<TSetupWin_Transformer> f(TPassport{0, 1, 0});
        TMessageBoxWatcher boxes;
        f.setTest(47, QStringLiteral("Обмотки"));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(f.Win->VisibleSchemeTable(), nullptr);
        // Scheme stays 0 here, not the fallback 1.
        QCOMPARE(f.Win->Scheme, 0);
        QCOMPARE(f.Win->tableWidget_Norm->item(0, 0)->text(), QStringLiteral("?"));
    }

    // A default passport and a new test: the two-winding main table with
    // "НН"; ticks move the choice as the operator makes it.
    void twoWindingClicks()
    {
        TSetupFixture<TSetupWin_Transformer> f;
        f.setTest(47);
        auto* w = f.Win;
        QCOMPARE(w->VisibleSchemeTable(), w->tableWidget_2_Main);
        // A new test starts on main side 0, scheme 18.
        QCOMPARE(w->Scheme, 18);
        Tick(w->tableWidget_2_Main, 2, 0);
        QCOMPARE(Ticked(w->tableWidget_2_Main), (QList<QPair<int, int>>{{2, 0}}));
        // Row 2 gives side 2 and scheme 20.
        QCOMPARE(w->Scheme, 20);
        QCOMPARE(w->Side, 2);
        Tick(w->tableWidget_2_Main, 2, 0); // clearing the ticked row ticks it again
        QCOMPARE(Ticked(w->tableWidget_2_Main), (QList<QPair<int, int>>{{2, 0}}));

        // Switching to additional selects the table's first entry: scheme 21 on input 2.
        w->radio_Additional->click();
        QCOMPARE(w->VisibleSchemeTable(), w->tableWidget_2_Additional);
        QCOMPARE(w->Scheme, 21);
        QCOMPARE(w->MeasInput, 2);
        // One choice at a time: ticking (1,1) clears the earlier tick at (0,1).
        Tick(w->tableWidget_2_Additional, 1, 1); // ВН-Бак
        QCOMPARE(w->Isol, 1);
        QCOMPARE(w->Scheme, 22);
        QCOMPARE(w->MeasInput, 1);
        QVERIFY(!TSetupWin_Transformer::IsCellChecked(w->tableWidget_2_Additional, 0, 1));
        // Choosing side 2 resets Isol to 0.
        Tick(w->tableWidget_2_Additional, 2, 0); // НН: its section has no box
        QCOMPARE(Ticked(w->tableWidget_2_Additional), (QList<QPair<int, int>>{{2, 0}}));
        QCOMPARE(w->Side, 2);
        QCOMPARE(w->Isol, 0);
        QCOMPARE(w->Scheme, 23);
        // The tick is undone, and the choice stays on scheme 23.
        Tick(w->tableWidget_2_Additional, 0, 1); // a section of a winding not chosen
        QCOMPARE(Ticked(w->tableWidget_2_Additional), (QList<QPair<int, int>>{{2, 0}}));
        QCOMPARE(w->Scheme, 23);
        Tick(w->tableWidget_2_Additional, 0, 0); // back to ВН: its first section
        QCOMPARE(Ticked(w->tableWidget_2_Additional), (QList<QPair<int, int>>({{0, 0}, {0, 1}})));
        QCOMPARE(w->Scheme, 21);

        // Back on main, Side resets to 0 and the scheme returns to 18.
        w->radio_Main->click();
        QCOMPARE(w->Side, 0);
        QCOMPARE(w->Scheme, 18);
    }

    // Split LV: a winding's tick chooses its first section.
    void splitWindingClicks()
    {
        // Four windings in the passport make the panel show three windings and the split label.
        TSetupFixture<TSetupWin_Transformer> f(TPassport{0, 4});
        f.setTest(47);
        auto* w = f.Win;
        QVERIFY(w->label_Split->isVisibleTo(w));
        QCOMPARE(w->edit_Windings->text(), QStringLiteral("3"));
        w->radio_Additional->click();
        // Ticking row 3 also ticks (3,1), its first section.
        Tick(w->tableWidget_P_Additional, 3, 0);
        QVERIFY(TSetupWin_Transformer::IsCellChecked(w->tableWidget_P_Additional, 3, 1));
        QCOMPARE(w->Scheme, 42);
        // Row 4, column 1 sets Isol 4 and gives scheme 43 on input 3.
        Tick(w->tableWidget_P_Additional, 4, 1);
        QCOMPARE(w->Isol, 4);
        QCOMPARE(w->Scheme, 43);
        QCOMPARE(w->MeasInput, 3);
        // Clearing the ticked winding ticks it again at its first section.
        Tick(w->tableWidget_P_Additional, 3, 0);
        QCOMPARE(w->Scheme, 42);
        QCOMPARE(w->Isol, 0);
    }

    // An autotransformer offers its main table only.
    void autotransformer()
    {
        TSetupFixture<TSetupWin_Transformer> f(TPassport{0, 3, 1});
        f.setTest(47);
        QCOMPARE(f.Win->VisibleSchemeTable(), f.Win->tableWidget_A_Main);
        // The additional choice is disabled; the default is main side 0, scheme 52.
        QVERIFY(!f.Win->radio_Additional->isEnabled());
        QCOMPARE(f.Win->Scheme, 52);
        Tick(f.Win->tableWidget_A_Main, 1, 0);
        QCOMPARE(f.Win->Scheme, 53);
    }

    // Settings of a three-winding test on a passport changed to two
    // windings: the box, then scheme 1 unless a row is ticked.
    void passportChangedAfterSetup()
    {
        TSetupFixture<TSetupWin_Transformer> f(TPassport{0, 2});
        TMessageBoxWatcher boxes;
        // Side 3 lies outside the two-winding main table. This raises one box, and read() returns
        // 1 until a row is ticked, after which row 1 gives 19.
        f.setTest(47, QStringLiteral("Обмотки"), [](TMeasurementSettingsStruct& s) { s.Side = 3; });
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(f.read().Scheme, 1);
        Tick(f.Win->tableWidget_2_Main, 1, 0);
        QCOMPARE(f.read().Scheme, 19);
    }

    // Round trip of the four kinds; the fixed default of a new test.
    void roundTrip_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("47") << 47;
        QTest::newRow("48") << 48;
        QTest::newRow("49") << 49;
        QTest::newRow("50") << 50;
    }
    void roundTrip()
    {
        QFETCH(int, kind);
        TSetupFixture<TSetupWin_Transformer> f(TPassport{0, 3});
        f.setTest(kind, QStringLiteral("Обмотки СН"), [&](TMeasurementSettingsStruct& s) {
            s.IsMain = false;
            s.Side = 3;
            // Sweep kinds store a 30 to 450 range with step 100; the others store 60 with step
            // 2.5.
            s.StartFreq = TDevice::IsSweepTest(kind) ? 30 : 60;
            s.StopFreq = 450;
            s.StepFreq = TDevice::IsSweepTest(kind) ? 100 : 2.5;
            s.TestV = 2000;
            s.MeasTime = 3;
            s.BaseTgH = {1.5, 0, 0};
            s.BaseCapH = {150, 0, 0};
            s.NormIndex = 1;
            s.DK2 = 12;
        });
        const TMeasurementSettingsStruct r = f.read();
        QCOMPARE(r.TestMode, kind);
        // Additional side 3 on three windings is scheme 32 on input 3, hence Phase[2].
        QCOMPARE(r.Scheme, 32);
        QVERIFY(!r.IsMain);
        QCOMPARE(r.Side, 3);
        QCOMPARE(r.Isol, 0);
        // Windings and Relay come back as -1 and 0, and the stored MeasTime 3 comes back as 5,
        // whatever was stored.
        QCOMPARE(r.Windings, -1);
        QCOMPARE(r.Relay, 0);
        QCOMPARE(r.TestV, 2000);
        QCOMPARE(r.MeasTime, 5);
        QCOMPARE(r.Phase[2], true);
        QCOMPARE(r.Phase[0], false);
        QCOMPARE(r.BaseTgH[0], 1.5);
        QCOMPARE(r.BaseCapH[0], 100.0); // the box's range
        QCOMPARE(r.NormIndex, 1);
        QCOMPARE(r.DK2, 12.0);
        // The fixed-frequency kind drops StopFreq to 0 but keeps its start and step. The sweep
        // keeps all three values. The other two kinds set ActivePhase 4 and RIndex 2.
        switch (kind) {
        case TDevice::ttFreqFixTr:
            QCOMPARE(r.TestModeFree, 33);
            QCOMPARE(r.StartFreq, 60.0);
            QCOMPARE(r.StopFreq, 0.0);
            QCOMPARE(r.StepFreq, 2.5);
            QCOMPARE(r.RIndex, 1);
            break;
        case TDevice::ttFreqTr:
            QCOMPARE(r.TestModeFree, 37);
            QCOMPARE(r.StartFreq, 30.0);
            QCOMPARE(r.StopFreq, 450.0);
            QCOMPARE(r.StepFreq, 100.0);
            break;
        default:
            QCOMPARE(r.TestModeFree, kind == TDevice::ttR60Tr ? 44 : 45);
            QCOMPARE(r.ActivePhase, 4);
            QCOMPARE(r.RIndex, 2);
            break;
        }
    }

    void newFixedTestDefaults()
    {
        TSetupFixture<TSetupWin_Transformer> f;
        // Set before setTest, which builds the new test's defaults.
        UserSettings.IsWinding = true;
        UserSettings.Delimiter = 1;
        f.setTest(47);
        QVERIFY(f.Win->frame_Fix->isVisibleTo(f.Win));
        QVERIFY(f.Win->frame_NormFix->isVisibleTo(f.Win));
        QCOMPARE(f.Win->box_Voltage->value(), 6000.0);
        QString name;
        const TMeasurementSettingsStruct r = f.read(&name);
        // With these settings, the default name ends in the caption of scheme 18, "НН".
        QCOMPARE(name, QStringLiteral("Контроль tg и емкости_НН"));
        QCOMPARE(r.TestMode, 47);
        QCOMPARE(r.TestModeFree, 31);
        QCOMPARE(r.StartFreq, 50.0);
        QCOMPARE(r.StopFreq, 0.0);
        QCOMPARE(r.StepFreq, 2.5);
        QCOMPARE(r.Windings, -1);
        QCOMPARE(r.MainFreq, 50.0);
        // The default is scheme 18 on input 1, so Phase[0] is set.
        QCOMPARE(r.Scheme, 18);
        QCOMPARE(r.Phase[0], true);
        QCOMPARE(f.Win->tableWidget_Norm->horizontalHeaderItem(2)->text(), QStringLiteral("δC, %"));
        // The panel's own limits, not the fresh record's 0.1 and 300.
        QCOMPARE(TSetupWinCommon::CellSpinValue(f.Win->tableWidget_Norm, 0, 1), 0.7);
        QCOMPARE(TSetupWinCommon::CellSpinValue(f.Win->tableWidget_Norm, 0, 2), 5.0);
        QCOMPARE(r.BaseTgH[0], 0.7);
        QCOMPARE(r.BaseCapH[0], 5.0);
    }
};

QTEST_MAIN(tst_SetupTransformer)
#include "tst_setuptransformer.moc"
