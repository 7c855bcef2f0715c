#pragma once

#include "DeviceStructs.h"
#include "MeasurementSettings.h"

#include <QList>
#include <QNetworkReply>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

class QChart;
class QCloseEvent;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QScrollArea;
class QSpacerItem;
class QStandardItemModel;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class Chart;
class ChartView;
class GridTableView;
class TMeasurementLevelBase;
struct THeaderCell;
struct TResultRow;
struct TTempReduction;
class TObjectLevel;
class TTemplateWin;
class TTestLevel;

// The result window of the bushing and transformer-winding tests (every
// test kind but the free measurement). It arms a run of a test on the
// board, follows it to its end, shows and judges the results and saves
// them as a measurement of the test; or it shows a stored measurement.
// It lives in a host frame whose buttons drive it.
class TResultWin_Measurement : public QWidget
{
    Q_OBJECT

public:
    explicit TResultWin_Measurement(QWidget* parent = nullptr);
    ~TResultWin_Measurement() override;

    // A new run of the test (the object is taken from the test's parent).
    void InitNewMeasurement(TTestLevel* test);
    void InitNewMeasurement(TObjectLevel* object, TTestLevel* test);
    // Shows a stored measurement, read-only as to its run.
    void InitArchiveMeasurement(TMeasurementLevelBase* measurement);
    void SetRunState(int state);

    // Rebuilds tables, charts and the report text of the shown results.
    virtual void BuildReport();
    void BuildResults(const std::vector<unsigned>& phases, int group);
    // tg (a fraction) in the unit shown, reduced to the target temperature
    // while the reduction is switched on.
    double ReduceTemperature(double tg) const;
    // The reduction the temperature inputs give now.
    TTempReduction CurrentReduction() const;
    void UpdateDependencyList();
    void ShowTempAdjEditor(bool addNew);
    void RefreshIfFinished();

    // Cell writers of the result table (texts and colours built by the
    // model's judging); cells that do not exist are skipped.
    void SetCellText(int row, int column, const QString& text);
    // Colour of a report colour code (1 dark green, 3 red; others none).
    void SetCellCode(int row, int column, int code);
    QString ChannelCaption(const TObjectLevel* object, const TMeasurementSettingsStruct& settings,
                           unsigned channel) const;
    void AddResultRows(const std::vector<unsigned>& phases, int count);
    void AddSeriesHeaderRow(int count);
    void SetSeriesCell(int row, int column, int decimals, double value);
    // A DAR (isPI false) or PI gauge as the cell's widget.
    void SetGaugeCell(int row, int column, bool isPI, double value);
    // Lines through the first and last sweep point of each listed channel
    // into K1, K2 and their means.
    void FitFrequencyLines(const std::vector<unsigned>& phases);
    void ClearChart(QChart* chart);
    // Shows the chart's values from min to max (nice numbers).
    void SetChartRange(QChart* chart, double min, double max);
    // Fixes both chart views at that width (0: free again) and lets the
    // tab widget lay them out anew.
    void SetChartWidth(int width);
    // Lays the charts out at the report width and takes their report
    // pictures again (the rebuild may have shown their tabs only now).
    void GrabReportCharts();

    // The window's data.
    TTemplateWin* Frame = nullptr;
    TObjectLevel* Object = nullptr;
    TTestLevel* Test = nullptr;
    TMeasurementLevelBase* Measurement = nullptr;
    TMeasurementResultsStruct Results;
    TMeasurementSettingsStruct Settings;
    TMeasurementSettingsStruct TestSettings;
    TMeasurementResultsAddStruct Additions;
    QString Comment;                     // comment of the last save
    int TimerId = 0;
    bool IsRunning = false;
    bool HasResults = false;
    bool IsFinished = false;
    bool IsWaiting = false;
    bool IsArchive = false;
    bool IsSaved = false;
    QString SourceVoltageText;
    bool IsReportSection = false;

    QStandardItemModel* ResultModel = nullptr;
    QStandardItemModel* SeriesModel = nullptr;
    GridTableView* ResultTable = nullptr;
    GridTableView* SeriesTable = nullptr;
    QString CapColumnTitle;
    double K1[3] {};
    double K2[3] {};
    double MeanK1 = 0.0;
    double MeanK2 = 0.0;
    Chart* ChartA = nullptr;             // tg (or resistance), tab 0
    Chart* ChartB = nullptr;             // capacitance, tab 1
    ChartView* ChartViewA = nullptr;
    ChartView* ChartViewB = nullptr;
    QLabel* label_Status = nullptr;
    QProgressBar* progressBar = nullptr;
    // Report colour codes of the result cells of the last build, row by row.
    QList<QList<int>> CellCodes;
    // Scheme, chart B and chart A of the last build.
    QList<QPixmap> ReportPictures;

    // The form.
    QGridLayout* gridLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* label_Data = nullptr;
    QTabWidget* tabWidget_Data = nullptr;
    QWidget* tab_Graph = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QFrame* frame_Graph = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QFrame* frame_Button = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QToolButton* toolButton_MinMax = nullptr;
    QToolButton* toolButton_ZeroMax = nullptr;
    QWidget* tab_Graph1 = nullptr;
    QGridLayout* gridLayout_5 = nullptr;
    QFrame* frame_Graph1 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QFrame* frame_Button1 = nullptr;
    QVBoxLayout* verticalLayout_1 = nullptr;
    QToolButton* toolButton_MinMax1 = nullptr;
    QToolButton* toolButton_ZeroMax1 = nullptr;
    QWidget* tab_Table = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QSpacerItem* spacerTabs = nullptr;
    QLabel* label_Table = nullptr;
    QFrame* frame_Table = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frame_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label = nullptr;
    QLabel* label_TempEnv = nullptr;
    QDoubleSpinBox* doubleSpinBox_TempEnv = nullptr;
    QLabel* label_TempObj = nullptr;
    QDoubleSpinBox* doubleSpinBox_TempObj = nullptr;
    QGroupBox* groupBox_Temp = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QFrame* frame = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QLabel* label_2 = nullptr;
    QDoubleSpinBox* doubleSpinBox_TempPriv = nullptr;
    QLabel* label_4 = nullptr;
    QComboBox* comboBox_Method = nullptr;
    QToolButton* toolButton_Method = nullptr;
    QLabel* label_5 = nullptr;
    QComboBox* comboBox_Avg = nullptr;

    // Shared by the windows of this class.
    static int ProgressTotal;
    static int ProgressTimeLeft;
    static bool ClearingResults;
    static QString ResistanceUnit;
    static double ResistanceDivisor;
    // The last vertical ranges of charts A and B, for the range buttons.
    static double Chart1Min;
    static double Chart1Max;
    static double Chart2Min;
    static double Chart2Max;
    // Interval of the refresh timer of windows built from now on.
    static int RefreshIntervalMs;

public slots:
    void StartMeasurement();
    void StopMeasurement();
    void onStopMeasurement();
    void onStartMeasurement();
    void onStartMeasurementHardware();
    void onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult);
    void onGetStatusStruct(TStatusStruct* aStatus);
    void onError(QNetworkReply::NetworkError Error);
    void SaveUserMeasurement();
    void ViewMeasurementParams();
    // Rebuilds the results at report width and shows their report.
    void ShowResultReport();
    void onCloseEvent(QCloseEvent* event);

protected:
    // The free window: Ok stays disabled until there is something to save.
    TResultWin_Measurement(QWidget* parent, bool okBeforeRun);
    // The operator's conditions of a save: the temperature panel and the
    // method choice (rewrite: a stored measurement is saved again).
    virtual void ReadConditions(TMeasurementResultsAddStruct& additions, bool rewrite) const;
    // The temperature panel takes the conditions of the last save.
    virtual void ShowConditions();
    // An accepted settings view: the test takes the edited norms.
    virtual void TakeViewedSettings(const TMeasurementSettingsStruct& viewed);
    // The vertical range that chart A (chart 0) or B (1) last got, read by
    // the range buttons.
    virtual void ChartLimits(int chart, double& min, double& max) const;
    // Whether the live values of the status line are the DC ones.
    virtual bool ShowsDcStatus() const;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupForm();
    void CompleteForm();
    // Asks for the conditions and writes the measurement file; true when
    // the measurement is now saved.
    bool SaveMeasurement();
    void ConnectTestConfig();
    std::vector<unsigned> ShownPhases() const;
    bool HoldsResults() const { return HasResults || IsFinished; }
    void BuildGroup1(const std::vector<unsigned>& phases);
    // The rows of a build in the result table: on the first build the rows,
    // the header (section 0 stretching, the others fixed at sectionWidth)
    // and the heights; every time the texts, colours and CellCodes.
    void ShowResultTable(const std::vector<TResultRow>& rows, int columnCount, int levels,
                         const std::vector<THeaderCell>& header, int sectionWidth, int rowHeight);
    // tg and capacitance over a frequency range (ResultWin_Frequency.cpp).
    void BuildGroup2(const std::vector<unsigned>& phases);
    // Insulation resistance with DAR and PI (ResultWin_Resistance.cpp).
    void BuildGroup3(const std::vector<unsigned>& phases);
    // The tg and capacitance (or resistance) charts of groups 2 and 3.
    void DrawCharts(const std::vector<unsigned>& phases, int group);
    void BuildReportPictures();
};

// Copies the norm fields (tg and capacitance limits, DAR, PI, insulation
// resistance, ΔK2 and the norm choice) from one settings record to another.
void CopyNormFields(const TMeasurementSettingsStruct& from, TMeasurementSettingsStruct& to);

// Fills the database's hooks for the result windows and the conditions panel.
void InstallResultWindows();
