// The temperatures a report states against the values it prints: the
// header's air and tank temperatures and the row of the reduction are those
// the shown tg values were reduced with, and the row is there exactly when
// they were reduced.

#include "ResultWinRig.h"

#include "Settings.h"
#include "TempReduction.h"

#include <QGroupBox>
#include <QComboBox>
#include <QtTest>

using namespace resulttest;

namespace {

const QList<TAdjPoint> BushingTable {{10, 0.8}, {20, 1.0}, {30, 1.3}, {70, 2.0}, {100, 2.6}, {150, 4.0}};
const QString ReducedRow = QStringLiteral("Результаты измерения приведены к температуре: ");

QString HeaderRow(const QString& label, const QString& value)
{
    return QStringLiteral("<td class=\"no-border-td\">%1</td><td class=\"no-border-td\">%2</td>").arg(label, value);
}

QString TankRow(const QString& value)
{
    return HeaderRow(QStringLiteral("Температура масла в баке:"), value + QStringLiteral(" °C"));
}

QString AirRow(const QString& value)
{
    return HeaderRow(QStringLiteral("Температура окружающей среды:"), value + QStringLiteral(" °C"));
}

QString TargetRow(const QString& value)
{
    return HeaderRow(ReducedRow, value + QStringLiteral(" °C"));
}

// The document that the frame's Report button shows.
QString ShownReport(TResultWinRig& rig)
{
    QString html;
    TMessageBoxWatcher watcher;
    watcher.addStep(QStringLiteral("report"), FrameShows<TReportWin>, [&](QWidget* w) {
        auto* frame = static_cast<TTemplateWin*>(w);
        html = frame->findChild<TReportWin*>()->Html();
        frame->toolButton_Cancel->click();
    });
    rig.frame->toolButton_Report->click();
    return watcher.stepsDone() ? html : QString();
}

double Number(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok ? value : -1.0;
}

// tg in % of a bushing reduced with the table from insulation to target.
double Reduced(double tg, double insulation, double target)
{
    TTempReduction reduction;
    reduction.ShowPercent = true;
    reduction.Enabled = true;
    reduction.TableName = QStringLiteral("Вводы");
    reduction.TestMode = TDevice::ttFreqFix;
    reduction.Insulation = insulation;
    reduction.Target = target;
    return ReduceTemperatureWith(tg, reduction, BushingTable);
}

QJsonObject SweepSettings()
{
    return QJsonObject {
        {"MEAS", QJsonObject {{"TestMode", TDevice::ttFreq}, {"StartFreq", 20.0}, {"StopFreq", 60.0},
                              {"StepFreq", 20.0}, {"TestV", 10000}}},
        {"PARAM", QJsonObject {{"NormIndex", 1}, {"Phase", QJsonArray {true, false, false}}, {"IsMain", true},
                               {"DK2", 30.0}}}};
}

TMeasurementResultsStruct FixedResults()
{
    TMeasurementResultsStruct results;
    results.METHODID = TDevice::ttFreqFix;
    for (std::size_t c = 0; c < 3; ++c) {
        results.Channel[c][TMeasurementResultsStruct::RecCurrent].Val = 110.0;
        results.Channel[c][TMeasurementResultsStruct::RecTg].Val = 0.004;
        results.Channel[c][TMeasurementResultsStruct::RecCapacitance].Val = 312.0;
    }
    return results;
}

TMeasurementResultsStruct SweepResults()
{
    TMeasurementResultsStruct results;
    results.METHODID = TDevice::ttFreq;
    auto& records = results.Channel[0];
    records[TMeasurementResultsStruct::RecTg].Val = 0.004;
    records[TMeasurementResultsStruct::RecCapacitance].Val = 312.0;
    const double freqs[3] {20.0, 40.0, 60.0};
    for (std::size_t i = 0; i < 3; ++i) {
        records[TMeasurementResultsStruct::RecFrequency].ValArr[i] = freqs[i];
        records[TMeasurementResultsStruct::RecTg].ValArr[i] = 0.004;
        records[TMeasurementResultsStruct::RecCapacitance].ValArr[i] = 312.0;
        records[TMeasurementResultsStruct::RecVoltage].ValArr[i] = 10000.0;
    }
    return results;
}

// Feeds results as a finished run.
void Finish(TResultWinRig& rig, TMeasurementResultsStruct results)
{
    rig.window->IsFinished = true;
    emit rig.link.link->onGetMeasurementResultsStruct(&results);
}

// Saves through the conditions panel with air, tank and reference typed,
// then opens the stored measurement anew.
void SaveAndReopen(TResultWinRig& rig, const QStringList& temps)
{
    {
        TConditionsScript script({TConditionsScript::Accept(temps)});
        rig.frame->toolButton_Ok->click();
        QVERIFY(script.done());
    }
    QVERIFY(rig.window->IsSaved);
    rig.frame.reset();
    rig.test->ClearChildren();
    rig.test->EnsureLoaded();
    QCOMPARE(rig.test->ChildCount(), 1);
    auto* level = dynamic_cast<TMeasurementLevel*>(rig.test->ChildAt(0));
    QVERIFY(level);
    rig.open(level);
}

// The tg of the first sweep point as shown in the series table.
double FirstSweepTg(const TResultWinRig& rig)
{
    QStandardItem* item = rig.window->SeriesModel->item(1, 2);
    return item ? Number(item->text()) : -1.0;
}

} // namespace

class TestReducedReport : public QObject
{
    Q_OBJECT

private:
    QList<TAdjStruct> m_Tables;

private slots:
    void initTestCase() { NumberLocale = QLocale(QLocale::Russian, QLocale::Russia); }
    void init()
    {
        m_Tables = AdjSettings.Adjs;
        AdjSettings.Adjs = {TAdjStruct {QStringLiteral("Вводы"), 0, BushingTable}};
    }
    void cleanup() { AdjSettings.Adjs = m_Tables; }

    // Fixed frequency before saving: the tank temperature typed in is the
    // one in the header and the one the tg was reduced from, and the report
    // says it was reduced; switched off, it says nothing and the tg is raw.
    void fixedFrequencyStatesWhatItUses()
    {
        TResultWinRig rig;
        rig.open();
        Finish(rig, FixedResults());
        rig.window->comboBox_Avg->setCurrentIndex(TempTank);
        rig.window->groupBox_Temp->setChecked(true);
        rig.window->doubleSpinBox_TempEnv->setValue(18.0);
        rig.window->doubleSpinBox_TempObj->setValue(30.0);

        QString report = ShownReport(rig);
        QVERIFY(report.contains(TankRow("30")));
        QVERIFY(report.contains(AirRow("18")));
        QVERIFY(report.contains(TargetRow("20")));
        QVERIFY(report.indexOf(TargetRow("20")) < report.indexOf(QStringLiteral("2. Схема измерений")));
        QCOMPARE(Number(rig.cell(0, 2)), std::round(Reduced(0.004, 30.0, 20.0) * 1000.0) / 1000.0);

        rig.window->groupBox_Temp->setChecked(false);
        report = ShownReport(rig);
        QVERIFY(report.contains(TankRow("30")));
        QVERIFY(!report.contains(ReducedRow));
        QCOMPARE(Number(rig.cell(0, 2)), 0.4);
    }

    // A reduction that changes nothing (no table of the kind) is not stated.
    void noTableNoReductionRow()
    {
        AdjSettings.Adjs.clear();
        TResultWinRig rig;
        rig.open();
        Finish(rig, FixedResults());
        rig.window->groupBox_Temp->setChecked(true);
        rig.window->doubleSpinBox_TempObj->setValue(30.0);
        const QString report = ShownReport(rig);
        QVERIFY(!report.contains(ReducedRow));
        QCOMPARE(Number(rig.cell(0, 2)), 0.4);
    }

    // A sweep stored reduced, the reduction then switched off: the values
    // and the report are unreduced; a sweep stored unreduced, switched on:
    // both are reduced.
    void reopenedSweepFollowsTheSwitch()
    {
        const double reduced = Reduced(0.004, 30.0, 20.0);
        for (const bool storedReduced : {true, false}) {
            TResultWinRig rig(TDevice::ttFreq, SweepSettings());
            rig.open();
            Finish(rig, SweepResults());
            rig.window->comboBox_Avg->setCurrentIndex(TempTank);
            rig.window->groupBox_Temp->setChecked(storedReduced);
            SaveAndReopen(rig, {"18", "30", "20"});
            QCOMPARE(rig.window->groupBox_Temp->isChecked(), storedReduced);

            QString report = ShownReport(rig);
            QCOMPARE(report.contains(TargetRow("20")), storedReduced);
            QCOMPARE(FirstSweepTg(rig), storedReduced ? std::round(reduced * 1000.0) / 1000.0 : 0.4);

            rig.window->groupBox_Temp->setChecked(!storedReduced);
            report = ShownReport(rig);
            QCOMPARE(report.contains(ReducedRow), !storedReduced);
            QCOMPARE(report.contains(TargetRow("20")), !storedReduced);
            QVERIFY(report.contains(TankRow("30")));
            QCOMPARE(FirstSweepTg(rig), storedReduced ? 0.4 : std::round(reduced * 1000.0) / 1000.0);
        }
    }

    // Conditions beyond the window's inputs: stored, shown, reduced with
    // and stated as the inputs take them.
    void panelStoresWhatTheInputsUse()
    {
        TResultWinRig rig;
        rig.open();
        Finish(rig, FixedResults());
        rig.window->comboBox_Avg->setCurrentIndex(TempTank);
        rig.window->groupBox_Temp->setChecked(true);
        SaveAndReopen(rig, {"23,45", "150", "90"});

        auto* level = dynamic_cast<TMeasurementLevel*>(rig.test->ChildAt(0));
        QCOMPARE(level->Additions.Add_TempAir, 23.4);
        QCOMPARE(level->Additions.Add_TempObj, 100.0);
        QCOMPARE(level->Additions.Add_TempRef, 70.0);
        QCOMPARE(rig.window->doubleSpinBox_TempEnv->value(), 23.4);
        QCOMPARE(rig.window->doubleSpinBox_TempObj->value(), 100.0);
        QCOMPARE(rig.window->doubleSpinBox_TempPriv->value(), 70.0);

        const QString report = ShownReport(rig);
        QVERIFY(report.contains(AirRow("23.4")));
        QVERIFY(report.contains(TankRow("100")));
        QVERIFY(report.contains(TargetRow("70")));
        QCOMPARE(Number(rig.cell(0, 2)), std::round(Reduced(0.004, 100.0, 70.0) * 1000.0) / 1000.0);
    }
};

QTEST_MAIN(TestReducedReport)
#include "tst_reducedreport.moc"
