#pragma once

#include "ResistanceResults.h"
#include "ResultWin_Measurement.h"

#include <QList>
#include <QString>

#include <vector>

class QBarCategoryAxis;
class QChart;
class QValueAxis;
class QTableWidget;
class QTabWidget;
class TMeasurementSettingsStruct;
class TMeasurementResultsStruct;

// The result window of the free measurement: one of the board's base
// measurements (fixed frequency, sweep, resistance) chosen by the settings'
// "TestModeFree", shown without judging in a value table, two charts and a
// series table, with the free measurement's report text. The run cycle and
// saving are those of the measurement window, without its conditions and
// norms.
class TResultWin_Free : public TResultWin_Measurement
{
    Q_OBJECT

public:
    explicit TResultWin_Free(QWidget* parent = nullptr);
    ~TResultWin_Free() override;

    // The rebuild of the shown results and the report text.
    void BuildReport() override;
    void BuildResults();

    void SetValueCell(int row, int column, int decimals, double value);

    QTableWidget* tableWidget_Value = nullptr;
    QTabWidget* tabWidget = nullptr;

    // Shared by the windows of this class.
    static double Chart1Min;
    static double Chart1Max;
    static double Chart2Min;
    static double Chart2Max;
    static QString ResistanceUnit;
    static double ResistanceDivisor;

protected:
    // The free measurement has no temperature panel and no method choice:
    // its conditions are those the conditions panel gave.
    void ReadConditions(TMeasurementResultsAddStruct& additions, bool rewrite) const override;
    void ShowConditions() override;
    // The settings view only shows the free test's settings.
    void TakeViewedSettings(const TMeasurementSettingsStruct& viewed) override;
    void ChartLimits(int chart, double& min, double& max) const override;
    bool ShowsDcStatus() const override;

private:
    // The charts' axes, kept from build to build of one kind.
    int AxesKind = -1;
    QValueAxis* AxisY1 = nullptr;
    QValueAxis* AxisX1 = nullptr;
    QValueAxis* AxisY2 = nullptr;
    QValueAxis* AxisX2 = nullptr;
    QBarCategoryAxis* Cat1 = nullptr;
    QBarCategoryAxis* Cat2 = nullptr;

    void SetupFreeForm();
    void BuildFixed(const std::vector<unsigned>& channels, const QString& frequency);
    void BuildSweep(const std::vector<unsigned>& channels);
    void BuildResistance(const std::vector<unsigned>& channels);
    void BuildCharts(const std::vector<unsigned>& channels, int kind);
    void BuildPictures(int channelCount);
    void FixValueTableHeight();
    QString FrequencyText() const;
};
