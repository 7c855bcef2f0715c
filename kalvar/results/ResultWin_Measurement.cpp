#include "ResultWin_Measurement.h"

#include "Chart.h"
#include "Constants.h"
#include "DeviceLocker.h"
#include "GridTable/GridTableHeaderView.h"
#include "GridTable/GridTableView.h"
#include "HardwareInterface.h"
#include "Judging.h"
#include "ResultVocabulary.h"
#include "SaveQuestion.h"
#include "ResultWinFree.h"
#include "SaveMeasurementParamsWin.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "DatabaseScreens.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "ReportText.h"
#include "LevelReport.h"
#include "reports/ReportWin.h"
#include "MessageBoxes.h"
#include "TempReduction.h"
#include "setup/SetupWin_Temp.h"
#include "setup/SetupWinTemplate.h"
#include "setup/ShowSchemeWin.h"
#include "setup/WindingSchemes.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGraphicsLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScroller>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QAbstractSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

#include <memory>

int TResultWin_Measurement::ProgressTotal = 0;
int TResultWin_Measurement::ProgressTimeLeft = 0;
bool TResultWin_Measurement::ClearingResults = false;
QString TResultWin_Measurement::ResistanceUnit = UnitGOhm;
double TResultWin_Measurement::ResistanceDivisor = 1e9;
double TResultWin_Measurement::Chart1Min = 0.0;
double TResultWin_Measurement::Chart1Max = 100.0;
double TResultWin_Measurement::Chart2Min = 0.0;
double TResultWin_Measurement::Chart2Max = 100.0;
int TResultWin_Measurement::RefreshIntervalMs = 1000;

namespace {

constexpr int ProgressScale = 1000;

QToolButton* MakeRangeButton(QWidget* parent, const char* name, const QString& icon, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button->setText(text);
    return button;
}

QDoubleSpinBox* MakeTempBox(QWidget* parent, const char* name, double maximum)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->setMinimumSize(120, 30);
    box->setDecimals(1);
    box->setRange(-40.0, maximum);
    box->setSingleStep(0.5);
    box->setValue(20.0);
    return box;
}

// One tab of a chart: a frame (right to left, so that the range buttons
// stand at the right) with the buttons' frame.
void MakeGraphTab(QWidget* tab, QGridLayout*& grid, const char* gridName, QFrame*& graph, const char* graphName,
                  QHBoxLayout*& row, const char* rowName, QFrame*& buttons, const char* buttonsName,
                  QVBoxLayout*& column, const char* columnName, QToolButton*& minMax, const char* minMaxName,
                  QToolButton*& zeroMax, const char* zeroMaxName)
{
    grid = new QGridLayout(tab);
    grid->setObjectName(QLatin1String(gridName));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    graph = new QFrame(tab);
    graph->setObjectName(QLatin1String(graphName));
    graph->setLayoutDirection(Qt::RightToLeft);
    graph->setFrameShape(QFrame::NoFrame);
    grid->addWidget(graph, 0, 0);
    row = new QHBoxLayout(graph);
    row->setObjectName(QLatin1String(rowName));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    buttons = new QFrame(graph);
    buttons->setObjectName(QLatin1String(buttonsName));
    buttons->setFrameShape(QFrame::NoFrame);
    buttons->setAutoFillBackground(false);
    row->addWidget(buttons);
    column = new QVBoxLayout(buttons);
    column->setObjectName(QLatin1String(columnName));
    column->setContentsMargins(0, 9, 6, 9);
    minMax = MakeRangeButton(buttons, minMaxName, QStringLiteral(":/icons/onebit_max_min.png"), QString());
    zeroMax = MakeRangeButton(buttons, zeroMaxName, QStringLiteral(":/icons/onebit_max_0.png"), QStringLiteral("..."));
    column->addWidget(minMax);
    column->addWidget(zeroMax);
}

Chart* MakeChart()
{
    auto* chart = new Chart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setContentsMargins(-20, -10, -10, -15);
    return chart;
}

void SetupTableView(GridTableView* table)
{
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

QStandardItem* CenteredItem(const QString& text = QString())
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

bool IsWindingTest(int testMode)
{
    return testMode >= TDevice::ttFreqFixTr && testMode <= TDevice::ttR600Tr;
}

// Table kind of the temperature-correction tables offered for a test kind.
int AdjTypeOfTest(int testMode)
{
    if (testMode == TDevice::ttFreqFixTr || testMode == TDevice::ttFreqTr)
        return 1;
    if (testMode == TDevice::ttR60Tr || testMode == TDevice::ttR600Tr)
        return 2;
    return 0;
}

const QString NewDependencyText = QStringLiteral("Новая зависимость...");

} // namespace

void CopyNormFields(const TMeasurementSettingsStruct& from, TMeasurementSettingsStruct& to)
{
    to.BaseTgH = from.BaseTgH;
    to.BaseTgM = from.BaseTgM;
    to.BaseTgL = from.BaseTgL;
    to.BaseCapH = from.BaseCapH;
    to.BaseCapM = from.BaseCapM;
    to.BaseCapL = from.BaseCapL;
    to.DAR = from.DAR;
    to.PI = from.PI;
    to.RIsol = from.RIsol;
    to.DK2 = from.DK2;
    to.NormIndex = from.NormIndex;
}

// ---------------------------------------------------------------- form

void TResultWin_Measurement::SetupForm()
{
    setObjectName(QStringLiteral("TResultWin_Measurement"));
    setWindowModality(Qt::WindowModal);
    resize(959, 674);
    setWindowTitle(tr("Результаты измерения"));
    setWhatsThis(tr("Результаты измерения"));

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    gridLayout->addWidget(scrollArea, 0, 0);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(0, 0, 956, 671);
    verticalLayout_3 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));

    label_Data = new QLabel(scrollAreaWidgetContents);
    label_Data->setObjectName(QStringLiteral("label_Data"));
    label_Data->setWordWrap(true);
    verticalLayout_3->addWidget(label_Data);

    tabWidget_Data = new QTabWidget(scrollAreaWidgetContents);
    tabWidget_Data->setObjectName(QStringLiteral("tabWidget_Data"));
    tabWidget_Data->setTabPosition(QTabWidget::North);
    tabWidget_Data->setTabShape(QTabWidget::Rounded);
    tabWidget_Data->setElideMode(Qt::ElideNone);
    tabWidget_Data->setTabBarAutoHide(false);
    tab_Graph = new QWidget();
    tab_Graph->setObjectName(QStringLiteral("tab_Graph"));
    MakeGraphTab(tab_Graph, gridLayout_3, "gridLayout_3", frame_Graph, "frame_Graph", horizontalLayout_2,
                 "horizontalLayout_2", frame_Button, "frame_Button", verticalLayout, "verticalLayout",
                 toolButton_MinMax, "toolButton_MinMax", toolButton_ZeroMax, "toolButton_ZeroMax");
    tabWidget_Data->addTab(tab_Graph, QString());
    tab_Graph1 = new QWidget();
    tab_Graph1->setObjectName(QStringLiteral("tab_Graph1"));
    tab_Graph1->setEnabled(true);
    MakeGraphTab(tab_Graph1, gridLayout_5, "gridLayout_5", frame_Graph1, "frame_Graph1", horizontalLayout_3,
                 "horizontalLayout_3", frame_Button1, "frame_Button1", verticalLayout_1, "verticalLayout_1",
                 toolButton_MinMax1, "toolButton_MinMax1", toolButton_ZeroMax1, "toolButton_ZeroMax1");
    tabWidget_Data->addTab(tab_Graph1, QString());
    tab_Table = new QWidget();
    tab_Table->setObjectName(QStringLiteral("tab_Table"));
    gridLayout_2 = new QGridLayout(tab_Table);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    tabWidget_Data->addTab(tab_Table, QString());
    verticalLayout_3->addWidget(tabWidget_Data);

    spacerTabs = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    verticalLayout_3->addItem(spacerTabs);

    label_Table = new QLabel(scrollAreaWidgetContents);
    label_Table->setObjectName(QStringLiteral("label_Table"));
    label_Table->setWordWrap(true);
    verticalLayout_3->addWidget(label_Table);

    frame_Table = new QFrame(scrollAreaWidgetContents);
    frame_Table->setObjectName(QStringLiteral("frame_Table"));
    frame_Table->setFrameShape(QFrame::NoFrame);
    frame_Table->setFrameShadow(QFrame::Sunken);
    verticalLayout_2 = new QVBoxLayout(frame_Table);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout_3->addWidget(frame_Table);

    verticalLayout_3->addItem(new QSpacerItem(5, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));

    frame_2 = new QFrame(scrollAreaWidgetContents);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setFrameShape(QFrame::NoFrame);
    horizontalLayout = new QHBoxLayout(frame_2);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    const QMargins defaults = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(0, 0, 0, defaults.bottom());
    label = new QLabel(frame_2);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumWidth(309);
    horizontalLayout->addWidget(label);
    label_TempEnv = new QLabel(frame_2);
    label_TempEnv->setObjectName(QStringLiteral("label_TempEnv"));
    horizontalLayout->addWidget(label_TempEnv);
    doubleSpinBox_TempEnv = MakeTempBox(frame_2, "doubleSpinBox_TempEnv", 70.0);
    horizontalLayout->addWidget(doubleSpinBox_TempEnv);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label_TempObj = new QLabel(frame_2);
    label_TempObj->setObjectName(QStringLiteral("label_TempObj"));
    horizontalLayout->addWidget(label_TempObj);
    doubleSpinBox_TempObj = MakeTempBox(frame_2, "doubleSpinBox_TempObj", 99.99);
    horizontalLayout->addWidget(doubleSpinBox_TempObj);
    verticalLayout_3->addWidget(frame_2);

    groupBox_Temp = new QGroupBox(scrollAreaWidgetContents);
    groupBox_Temp->setObjectName(QStringLiteral("groupBox_Temp"));
    groupBox_Temp->setCheckable(true);
    groupBox_Temp->setChecked(true);
    verticalLayout_4 = new QVBoxLayout(groupBox_Temp);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    frame = new QFrame(groupBox_Temp);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    verticalLayout_4->addWidget(frame);
    gridLayout_4 = new QGridLayout(frame);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setVerticalSpacing(6);
    gridLayout_4->setContentsMargins(0, 0, 0, 0);
    label_2 = new QLabel(frame);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setMinimumWidth(300);
    gridLayout_4->addWidget(label_2, 0, 0);
    doubleSpinBox_TempPriv = MakeTempBox(frame, "doubleSpinBox_TempPriv", 70.0);
    gridLayout_4->addWidget(doubleSpinBox_TempPriv, 0, 1);
    gridLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    label_4 = new QLabel(frame);
    label_4->setObjectName(QStringLiteral("label_4"));
    gridLayout_4->addWidget(label_4, 2, 0);
    comboBox_Method = new QComboBox(frame);
    comboBox_Method->setObjectName(QStringLiteral("comboBox_Method"));
    comboBox_Method->setMinimumHeight(30);
    gridLayout_4->addWidget(comboBox_Method, 2, 1, 1, 2);
    toolButton_Method = new QToolButton(frame);
    toolButton_Method->setObjectName(QStringLiteral("toolButton_Method"));
    toolButton_Method->setText(QStringLiteral("..."));
    toolButton_Method->setIcon(QIcon(QStringLiteral(":/icons/onebit_05_mr2.png")));
    toolButton_Method->setIconSize(QSize(24, 24));
    toolButton_Method->setMinimumSize(40, 32);
    gridLayout_4->addWidget(toolButton_Method, 2, 3);
    gridLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 4);
    label_5 = new QLabel(frame);
    label_5->setObjectName(QStringLiteral("label_5"));
    gridLayout_4->addWidget(label_5, 3, 0);
    comboBox_Avg = new QComboBox(frame);
    comboBox_Avg->setObjectName(QStringLiteral("comboBox_Avg"));
    comboBox_Avg->setMinimumHeight(30);
    comboBox_Avg->addItems({QString(), QString(), QString()});
    gridLayout_4->addWidget(comboBox_Avg, 3, 1, 1, 2);
    verticalLayout_3->addWidget(groupBox_Temp);

    verticalLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scrollArea->setWidget(scrollAreaWidgetContents);

    // Texts.
    label_Data->setText(
        tr("Результаты определения зависимости параметров вводов от частоты приложенного напряжения"));
    tabWidget_Data->setTabText(0, tr("График"));
    tabWidget_Data->setTabText(1, tr("Страница"));
    tabWidget_Data->setTabText(2, tr("Таблица"));
    label_Table->setText(tr("Аппроксимация частотных зависимостей уравнением вида y=k1+k2*x"));
    label->setText(tr("Исходные данные:"));
    label_TempEnv->setText(tr("t воздуха, °С"));
    label_TempObj->setText(tr("t бака, °С"));
    groupBox_Temp->setTitle(tr("Приведение по температуре"));
    label_2->setText(tr("Привести к температуре, °C"));
    label_4->setText(tr("Используя зависимости"));
    label_5->setText(tr("Исходные данные"));
    comboBox_Avg->setItemText(0, tr("Температура бака"));
    comboBox_Avg->setItemText(1, tr("Температура воздуха"));
    comboBox_Avg->setItemText(2, tr("Среднее значение"));
    tabWidget_Data->setCurrentIndex(2);
}

void TResultWin_Measurement::CompleteForm()
{
    ChartA = MakeChart();
    ChartB = MakeChart();
    ChartViewA = new ChartView(ChartA);
    ChartViewA->setRenderHint(QPainter::Antialiasing);
    horizontalLayout_2->addWidget(ChartViewA);
    ChartViewB = new ChartView(ChartB);
    ChartViewB->setRenderHint(QPainter::Antialiasing);
    horizontalLayout_3->addWidget(ChartViewB);

    gridLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed), 1, 0);
    label_Status = new QLabel(MeasurementStateText(TDevice::tsStopped), this);
    label_Status->setObjectName(QStringLiteral("label_Status"));
    label_Status->setWordWrap(true);
    gridLayout->addWidget(label_Status, 2, 0);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    gridLayout->addWidget(progressBar, 3, 0);

    ResultModel = new QStandardItemModel(this);
    SeriesModel = new QStandardItemModel(this);
    ResultTable = new GridTableView(frame_Table);
    ResultTable->setObjectName(QStringLiteral("ResultTable"));
    verticalLayout_2->addWidget(ResultTable);
    SeriesTable = new GridTableView(tab_Table);
    SeriesTable->setObjectName(QStringLiteral("SeriesTable"));
    gridLayout_2->addWidget(SeriesTable, 0, 0);
    SetupTableView(ResultTable);
    SetupTableView(SeriesTable);
    SeriesTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    tabWidget_Data->setTabVisible(1, false);
    tabWidget_Data->setCurrentIndex(0);
    tabWidget_Data->setFont(font());
    groupBox_Temp->setChecked(false);
    QScroller::grabGesture(ResultTable->viewport(), QScroller::LeftMouseButtonGesture);
}

// ---------------------------------------------------------------- construction

TResultWin_Measurement::TResultWin_Measurement(QWidget* parent)
    : TResultWin_Measurement(parent, true)
{
}

TResultWin_Measurement::TResultWin_Measurement(QWidget* parent, bool okBeforeRun)
    : QWidget(parent)
{
    Results.Clear();
    SetupForm();
    grabGesture(Qt::PinchGesture);
    Frame = qobject_cast<TTemplateWin*>(window());
    CompleteForm();

    if (Frame) {
        connect(Frame->toolButton_Cancel, &QToolButton::clicked, Frame, &QWidget::close);
        connect(Frame->toolButton_Start, &QToolButton::clicked, this, &TResultWin_Measurement::StartMeasurement);
        connect(Frame->toolButton_Stop, &QToolButton::clicked, this, &TResultWin_Measurement::StopMeasurement);
        connect(Frame->toolButton_Ok, &QToolButton::clicked, this, &TResultWin_Measurement::SaveUserMeasurement);
        connect(Frame->toolButton_Report, &QToolButton::clicked, this, &TResultWin_Measurement::ShowResultReport);
        Frame->toolButton_Ok->setIcon(QIcon(QStringLiteral(":/icons/onebit_save_file.png")));
        Frame->toolButton_Ok->setToolTip(tr("Сохранить замер"));
        connect(Frame, &TTemplateWin::onCloseEvent, this, &TResultWin_Measurement::onCloseEvent);
        connect(Frame->toolButton_Scheme, &QToolButton::clicked, this, [this] {
            ShowSchemeWin(Frame, Test ? Test->TestMode : Settings.TestMode, Settings.Scheme,
                          Test ? Test->IsMain : Settings.IsMain);
        });
        QWidget* data = Frame->dataArea;
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, this, [data](bool locked) {
            if (data)
                data->setEnabled(!locked);
        });
    }
    if (HardwareInterface) {
        connect(HardwareInterface, &THardwareInterface::onStartMeasurement, this,
                &TResultWin_Measurement::onStartMeasurement);
        connect(HardwareInterface, &THardwareInterface::onStartMeasurementHardware, this,
                &TResultWin_Measurement::onStartMeasurementHardware);
        connect(HardwareInterface, &THardwareInterface::onStopMeasurement, this,
                &TResultWin_Measurement::onStopMeasurement);
        connect(HardwareInterface, &THardwareInterface::onGetMeasurementResultsStruct, this,
                &TResultWin_Measurement::onGetMeasurementResultsStruct);
        connect(HardwareInterface, &THardwareInterface::onGetStatusStruct, this,
                &TResultWin_Measurement::onGetStatusStruct);
        connect(HardwareInterface, &THardwareInterface::onError, this, &TResultWin_Measurement::onError);
    }

    connect(doubleSpinBox_TempEnv, &QDoubleSpinBox::valueChanged, this, &TResultWin_Measurement::RefreshIfFinished);
    connect(doubleSpinBox_TempObj, &QDoubleSpinBox::valueChanged, this, &TResultWin_Measurement::RefreshIfFinished);
    connect(doubleSpinBox_TempPriv, &QDoubleSpinBox::valueChanged, this,
            &TResultWin_Measurement::RefreshIfFinished);
    connect(groupBox_Temp, &QGroupBox::clicked, this, &TResultWin_Measurement::RefreshIfFinished);
    connect(comboBox_Method, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index > 0 && index == comboBox_Method->count() - 1)
            ShowTempAdjEditor(true);
        else
            RefreshIfFinished(); // another table: the results again
    });
    connect(toolButton_Method, &QToolButton::clicked, this, [this] { ShowTempAdjEditor(false); });
    // Range buttons: from 0 or from the lowest value up to the highest.
    const auto rangeButton = [this](QToolButton* button, int chart, bool fromZero) {
        connect(button, &QToolButton::clicked, this, [this, chart, fromZero] {
            double min = 0.0;
            double max = 100.0;
            ChartLimits(chart, min, max);
            SetChartRange(chart == 0 ? static_cast<QChart*>(ChartA) : ChartB, fromZero ? 0.0 : min, max);
        });
    };
    rangeButton(toolButton_ZeroMax, 0, true);
    rangeButton(toolButton_MinMax, 0, false);
    rangeButton(toolButton_ZeroMax1, 1, true);
    rangeButton(toolButton_MinMax1, 1, false);

    if (Frame) {
        Frame->EnableButtons({TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_SCHEME, TTemplateWin::BTN_REPORT});
        if (okBeforeRun)
            Frame->EnableButtons({TTemplateWin::BTN_OK});
        Frame->DisableButtons({TTemplateWin::BTN_DATABASE});
        if (HardwareInterface && HardwareInterface->StatusReceived)
            Frame->EnableButtons({TTemplateWin::BTN_START});
        else
            Frame->DisableButtons({TTemplateWin::BTN_START});
    }
    DeviceLocker.UpdateWindows();

    progressBar->hide();
    if (Frame && Frame->label_Blue)
        Frame->label_Blue->installEventFilter(this);
    TimerId = startTimer(RefreshIntervalMs);
}

TResultWin_Measurement::~TResultWin_Measurement()
{
    if (TimerId)
        killTimer(TimerId);
}

void TResultWin_Measurement::ConnectTestConfig()
{
    if (!Frame)
        return;
    Frame->toolButton_TestConfig->disconnect(this);
    connect(Frame->toolButton_TestConfig, &QToolButton::clicked, this, &TResultWin_Measurement::ViewMeasurementParams);
    Frame->toolButton_TestConfig->setToolTip(tr("Просмотр параметров измерения"));
    Frame->EnableButtons({TTemplateWin::BTN_SCHEME, TTemplateWin::BTN_TEST_CONFIG});
}

void TResultWin_Measurement::InitNewMeasurement(TObjectLevel*, TTestLevel* test)
{
    InitNewMeasurement(test);
}

void TResultWin_Measurement::InitNewMeasurement(TTestLevel* test)
{
    Test = test;
    if (!Test)
        return;
    static_cast<const TMeasurementSettingsStruct*>(Test)->CopyTo(&Settings);
    Settings.CopyTo(&CurrentMeasurementSettings);
    Object = dynamic_cast<TObjectLevel*>(Test->Parent());
    ConnectTestConfig();
    Additions.Add_DateTime = QDateTime::currentDateTime();
    SourceVoltageText = tr("Задано напряжение источника ") + QString::number(Settings.TestV) + tr("В");
    label_Status->setText(MeasurementStateText(TDevice::tsStopped) + QStringLiteral(". ") + SourceVoltageText);
    BuildReport();
}

void TResultWin_Measurement::InitArchiveMeasurement(TMeasurementLevelBase* measurement)
{
    if (!measurement)
        return;
    measurement->Results.CopyTo(&Results);
    measurement->Additions.CopyTo(&Additions);
    Test = measurement->FindAncestorOfType<TTestLevel>();
    Object = Test ? dynamic_cast<TObjectLevel*>(Test->Parent()) : nullptr;
    Measurement = measurement;
    static_cast<const TMeasurementSettingsStruct*>(measurement)->CopyTo(&Settings);
    Comment = measurement->Comment;
    SourceVoltageText = tr("Задано напряжение источника ") + QString::number(Settings.TestV) + tr("В");

    ConnectTestConfig();
    if (Frame)
        Frame->DisableButtons({TTemplateWin::BTN_START});

    {
        const QSignalBlocker env(doubleSpinBox_TempEnv);
        const QSignalBlocker obj(doubleSpinBox_TempObj);
        const QSignalBlocker ref(doubleSpinBox_TempPriv);
        doubleSpinBox_TempEnv->setValue(Additions.Add_TempAir);
        doubleSpinBox_TempObj->setValue(Additions.Add_TempObj);
        doubleSpinBox_TempPriv->setValue(Additions.Add_TempRef);
    }
    label_Status->setText(tr("Архивное от ") + measurement->Time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    IsFinished = true;
    IsArchive = true;
    IsSaved = true;

    UpdateDependencyList();
    groupBox_Temp->setChecked(Additions.IsTempCorrect);
    if (Additions.AvgIndex >= 0 && Additions.AvgIndex < comboBox_Avg->count())
        comboBox_Avg->setCurrentIndex(Additions.AvgIndex);
    {
        const QSignalBlocker blocker(comboBox_Method);
        for (int i = 0; i < comboBox_Method->count(); ++i) {
            if (comboBox_Method->itemText(i) == Additions.MethodName) {
                comboBox_Method->setCurrentIndex(i);
                break;
            }
        }
    }
    if (Test) {
        static_cast<const TMeasurementSettingsStruct*>(Test)->CopyTo(&TestSettings);
        CopyNormFields(TestSettings, Settings);
    }
    BuildReport();
}

// ---------------------------------------------------------------- run cycle

void TResultWin_Measurement::SetRunState(int state)
{
    progressBar->setMinimum(0);
    progressBar->setValue(0);
    progressBar->setMaximum(ProgressScale);
    if (Frame) {
        if (state == TDevice::tsStarting) {
            Frame->DisableButtons({TTemplateWin::BTN_START, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_OK,
                                   TTemplateWin::BTN_REPORT});
            Frame->EnableButtons({TTemplateWin::BTN_STOP});
        } else {
            Frame->EnableButtons({TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_OK, TTemplateWin::BTN_REPORT});
            Frame->DisableButtons({TTemplateWin::BTN_STOP});
            if (IsArchive)
                Frame->DisableButtons({TTemplateWin::BTN_START});
            else
                Frame->EnableButtons({TTemplateWin::BTN_START});
        }
    }
    progressBar->setVisible(state == TDevice::tsStarting);
    label_Status->setText(MeasurementStateText(state));
    if (state == TDevice::tsStopped && HardwareInterface) {
        HardwareInterface->SetLedState(THardwareInterface::LED_BLUE, THardwareInterface::LED_OFF);
        HardwareInterface->SetLedState(THardwareInterface::LED_RED, THardwareInterface::LED_OFF);
    }
}

void TResultWin_Measurement::StartMeasurement()
{
    if (IsArchive || !HardwareInterface)
        return;
    SetRunState(TDevice::tsStarting);

    ClearingResults = true;
    HasResults = false;
    IsFinished = false;
    Results.Clear();
    if (SeriesModel->rowCount() > 1)
        SeriesModel->setRowCount(1);
    BuildReport();
    ClearingResults = false;

    EmulatorNewRun = true;
    Settings.CopyTo(&CurrentMeasurementSettings);
    IsMeasuring = true;
    Settings.DeviceShortForm = true;

    // The board knows only the base kinds.
    const int testMode = Settings.TestMode;
    if (testMode == TDevice::ttFree || IsWindingTest(testMode))
        Settings.TestMode = Settings.TestModeFree;
    HardwareInterface->StartMeasurement(&Settings);
    Settings.TestMode = testMode;
}

void TResultWin_Measurement::onStartMeasurement()
{
    label_Status->setText(tr("Нажмите кнопку Старт"));
    IsWaiting = true;
}

void TResultWin_Measurement::onStartMeasurementHardware()
{
    IsRunning = true;
    IsWaiting = false;
}

void TResultWin_Measurement::StopMeasurement()
{
    label_Status->setText(MeasurementStateText(TDevice::tsStopping));
    if (HardwareInterface)
        HardwareInterface->StopMeasurement();
    IsWaiting = true;
}

void TResultWin_Measurement::onStopMeasurement()
{
    IsRunning = false;
    IsWaiting = false;
    SetRunState(TDevice::tsStopped);
    IsMeasuring = false;
}

void TResultWin_Measurement::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != TimerId) {
        QWidget::timerEvent(event);
        return;
    }
    if (HardwareInterface)
        HardwareInterface->GetStatusStruct();
    if (IsRunning)
        progressBar->setValue(ProgressTotal - ProgressTimeLeft + 1);
}

void TResultWin_Measurement::onGetStatusStruct(TStatusStruct* aStatus)
{
    if (!aStatus || IsWaiting || IsArchive)
        return;
    QString state = MeasurementStateText(aStatus->State);
    const QString errors = DeviceErrorsText(aStatus->Errors);
    const QString errorPart = aStatus->Errors != 0 ? QStringLiteral(". ") + errors : QString();
    label_Status->setText(state + errorPart + QStringLiteral(". ") + SourceVoltageText);

    if (IsRunning) {
        const bool dc = ShowsDcStatus();
        if (dc) {
            state += QStringLiteral(" (") + NumberLocale.toString(aStatus->DCV, 'f', 1) + QStringLiteral(" В; ")
                + NumberLocale.toString(aStatus->TransCurr, 'f', 2) + QStringLiteral(" мА)");
        } else {
            state += QStringLiteral(" (") + NumberLocale.toString(aStatus->ACV, 'f', 1) + QStringLiteral(" В; ")
                + NumberLocale.toString(aStatus->TransCurr, 'f', 2) + QStringLiteral(" мА; ")
                + NumberLocale.toString(aStatus->FreqMeas, 'f', 1) + QStringLiteral(" Гц)");
        }
        if (aStatus->Errors & TDevice::teEmergencyStop)
            StopMeasurement();
        if (aStatus->State != TDevice::tsStopped) {
            if (progressBar->maximum() == ProgressScale) {
                ProgressTotal = StatusTimeLeft;
                progressBar->setMaximum(ProgressTotal);
                progressBar->setValue(0);
            }
            if (aStatus->State == TDevice::tsMeasuring && HardwareInterface)
                HardwareInterface->GetMeasurementResultsStruct();
        } else {
            IsFinished = true;
            if (HardwareInterface)
                HardwareInterface->GetMeasurementResultsStruct();
        }
        label_Status->setText(state + errorPart);
    } else if (aStatus->State != TDevice::tsStopped) {
        return;
    }
    Settings.CopyTo(&CurrentMeasurementSettings);
    ProgressTimeLeft = StatusTimeLeft;
}

bool TResultWin_Measurement::ShowsDcStatus() const
{
    return Settings.TestMode == TDevice::ttR60 || Settings.TestMode == TDevice::ttR600;
}

void TResultWin_Measurement::onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult)
{
    // A stored measurement keeps what it holds.
    if (!aResult || IsArchive)
        return;
    if (IsFinished && (aResult->State == TDevice::tsStopped || AppConfig.EmulateHardware))
        onStopMeasurement();
    HasResults = true;
    IsSaved = false;
    aResult->CopyTo(&Results);
    BuildReport();
}

void TResultWin_Measurement::onError(QNetworkReply::NetworkError Error)
{
    if (Error != QNetworkReply::TimeoutError)
        return;
    // While a run is armed, running or being stopped the operator must keep
    // Stop and the instrument's button: only the line tells of the lost link.
    if (IsWaiting || IsRunning) {
        label_Status->setText(MeasurementStateText(TDevice::tsLinkError));
        return;
    }
    SetRunState(TDevice::tsLinkError);
    if (HardwareInterface)
        HardwareInterface->ResetMeasurementState();
}

bool TResultWin_Measurement::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* picture = qobject_cast<QLabel*>(watched);
        if (picture && picture->objectName() == QLatin1String("label_Blue")) {
            // Without a board the blue LED on the screen stands for the
            // instrument's Start button.
            if (AppConfig.EmulateHardware && HardwareInterface && !IsArchive) {
                if (HardwareInterface->MEAS_STATE == 2)
                    HardwareInterface->StartMeasurementHardware(nullptr);
                else if (HardwareInterface->MEAS_STATE == 3)
                    HardwareInterface->StopMeasurement();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- saving

void TResultWin_Measurement::SaveUserMeasurement()
{
    SaveMeasurement();
}

bool TResultWin_Measurement::SaveMeasurement()
{
    if (!Test)
        return false;
    Test->EnsureLoaded();
    // A stored measurement (or the one this window saved) is rewritten
    // in place and keeps its date.
    const bool rewrite = IsSaved && Measurement;

    TMeasurementResultsAddStruct additions;
    Additions.CopyTo(&additions);
    if (!rewrite)
        additions.Add_DateTime = QDateTime::currentDateTime();
    ReadConditions(additions, rewrite);
    QString comment = rewrite ? Measurement->Comment : QString();

    if (!RunConditionsPanel(Frame ? static_cast<QWidget*>(Frame) : this, Test, additions, comment))
        return false;

    Settings.DeviceShortForm = false;
    bool saved = false;
    if (!rewrite) {
        TMeasurementLevel* level = SaveNewMeasurement(Test, &Settings, &Results, &additions, comment);
        if (level) {
            Measurement = level;
            saved = true;
            if (Frame)
                Frame->DisableButtons({TTemplateWin::BTN_OK});
        }
    } else {
        // The run's own settings and results stay as they were stored.
        saved = SaveMeasurementFile(Measurement->Path(), Measurement, &Measurement->Results, &additions, comment,
                                    Measurement->Time);
        if (saved) {
            additions.CopyTo(&Measurement->Additions);
            Measurement->Comment = comment;
        }
    }
    Settings.DeviceShortForm = true;
    if (!saved)
        return false;
    additions.CopyTo(&Additions);
    Comment = comment;
    IsSaved = true;
    // Screen and report follow what the file now holds.
    ShowConditions();
    BuildReport();
    return true;
}

void TResultWin_Measurement::ReadConditions(TMeasurementResultsAddStruct& additions, bool rewrite) const
{
    additions.Add_TempAir = doubleSpinBox_TempEnv->value();
    additions.Add_TempObj = doubleSpinBox_TempObj->value();
    additions.Add_TempRef = doubleSpinBox_TempPriv->value();
    additions.IsTempCorrect = groupBox_Temp->isChecked();
    additions.AvgIndex = comboBox_Avg->currentIndex();
    // A stored table name that is no longer offered stays as it was.
    if (!rewrite || comboBox_Method->findText(additions.MethodName) >= 0)
        additions.MethodName = comboBox_Method->currentText();
}

void TResultWin_Measurement::ShowConditions()
{
    const QSignalBlocker env(doubleSpinBox_TempEnv);
    const QSignalBlocker obj(doubleSpinBox_TempObj);
    const QSignalBlocker ref(doubleSpinBox_TempPriv);
    const QSignalBlocker methods(comboBox_Method);
    doubleSpinBox_TempEnv->setValue(Additions.Add_TempAir);
    doubleSpinBox_TempObj->setValue(Additions.Add_TempObj);
    doubleSpinBox_TempPriv->setValue(Additions.Add_TempRef);
    groupBox_Temp->setChecked(Additions.IsTempCorrect);
    if (Additions.AvgIndex >= 0 && Additions.AvgIndex < comboBox_Avg->count())
        comboBox_Avg->setCurrentIndex(Additions.AvgIndex);
    const int method = comboBox_Method->findText(Additions.MethodName);
    if (method >= 0 && method < comboBox_Method->count() - 1)
        comboBox_Method->setCurrentIndex(method);
}

void TResultWin_Measurement::ViewMeasurementParams()
{
    if (!Test)
        return;
    TTemplateWin frame(Frame ? static_cast<QWidget*>(Frame) : this);
    TSetupMeasurementWinTemplate* panel = Test->CreateSetupWin(&frame);
    if (!panel)
        return;
    frame.SetWidget(panel);
    QString name = Test->Name();
    QString comment = Test->Comment;
    panel->SetTest(Object, Test, &name, &comment);
    panel->SetParams(Object, &Settings);
    frame.SetReadOnly();
    if (frame.exec() != QDialog::Accepted)
        return;
    TMeasurementSettingsStruct viewed;
    Settings.CopyTo(&viewed);
    if (!panel->GetParams(&viewed, &name, &comment))
        return;
    TakeViewedSettings(viewed);
}

void TResultWin_Measurement::TakeViewedSettings(const TMeasurementSettingsStruct& viewed)
{
    // Only the norms are editable: the test takes them and nothing of the
    // run's other settings.
    CopyNormFields(viewed, *Test);
    CopyNormFields(viewed, Settings);
    if (!Test->SaveToDisk())
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                       QStringLiteral("Ошибка при записи файла:\n") + Test->SettingsFilePath(), QStringLiteral("OK"));
}

void TResultWin_Measurement::onCloseEvent(QCloseEvent* event)
{
    if (IsRunning) {
        StopMeasurement();
        event->ignore();
        return;
    }
    if (IsWaiting) {
        // The button was pressed and the start is on its way: stop it.
        if (HardwareInterface && HardwareInterface->MEAS_STATE == 3) {
            StopMeasurement();
            event->ignore();
            return;
        }
        // Armed with no run going: nobody would follow the next press.
        if (HardwareInterface)
            HardwareInterface->ResetMeasurementState();
        IsWaiting = false;
        IsMeasuring = false;
    }
    if (IsFinished && !IsSaved) {
        const int answer = AskSaveQuestion(Frame, tr("Потверждение"), NotSavedText);
        if (answer == QMessageBox::Yes) {
            if (!SaveMeasurement()) {
                event->ignore();
                return;
            }
        } else if (answer != QMessageBox::No) {
            event->ignore();
            return;
        }
    }
    event->accept();
    if (Frame)
        Frame->reject();
}

// ---------------------------------------------------------------- temperature

double TResultWin_Measurement::ReduceTemperature(double tg) const
{
    TTempReduction reduction;
    reduction.ShowPercent = UserSettings.ShowTgPercent;
    reduction.Enabled = groupBox_Temp->isChecked();
    reduction.TableName = comboBox_Method->currentText();
    reduction.TestMode = Settings.TestMode;
    reduction.Insulation = InsulationTemperature(comboBox_Avg->currentIndex(), doubleSpinBox_TempEnv->value(),
                                                 doubleSpinBox_TempObj->value());
    reduction.Target = doubleSpinBox_TempPriv->value();
    return ::ReduceTemperature(tg, reduction, AdjSettings);
}

void TResultWin_Measurement::UpdateDependencyList()
{
    const QString current = comboBox_Method->currentText();
    const int type = AdjTypeOfTest(Settings.TestMode);
    AdjSettings.CurrentType = type;
    const QSignalBlocker blocker(comboBox_Method);
    comboBox_Method->clear();
    for (const auto& table : AdjSettings.Adjs)
        if (table.Type == type)
            comboBox_Method->addItem(table.Name);
    if (comboBox_Method->count() == 0)
        comboBox_Method->addItem(QString());
    comboBox_Method->addItem(NewDependencyText);
    for (int i = 0; i < comboBox_Method->count(); ++i)
        comboBox_Method->setItemData(i, int(Qt::AlignCenter), Qt::TextAlignmentRole);
    // The operator's choice stays while it is offered.
    const int kept = current.isEmpty() ? -1 : comboBox_Method->findText(current);
    comboBox_Method->setCurrentIndex(kept >= 0 && kept < comboBox_Method->count() - 1 ? kept : 0);
}

void TResultWin_Measurement::ShowTempAdjEditor(bool addNew)
{
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(Frame ? static_cast<QWidget*>(Frame) : this));
    auto* editor = new TSetupWin_Temp(frame->widgetBase, Settings.TestMode, Settings.Scheme, Settings.IsMain, addNew);
    frame->SetWidget(editor);
    // A cancelled editor leaves the tables as they were, also when there
    // is no file to read them back from.
    const QList<TAdjStruct> before = AdjSettings.Adjs;
    if (frame->exec() == QDialog::Accepted) {
        if (!AdjSettings.Save())
            ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                           QStringLiteral("Ошибка при записи файла:\n") + AdjSettings.AdjSettingsPath(),
                           QStringLiteral("OK"));
    } else {
        AdjSettings.Adjs = before;
    }
    frame.reset();
    UpdateDependencyList();
    RefreshIfFinished();
}

void TResultWin_Measurement::RefreshIfFinished()
{
    if (IsFinished)
        BuildReport();
}

// ---------------------------------------------------------------- building

std::vector<unsigned> TResultWin_Measurement::ShownPhases() const
{
    std::vector<unsigned> phases;
    for (unsigned c = 0; c < 3; ++c)
        if (Settings.Phase[c])
            phases.push_back(c);
    return phases;
}

void TResultWin_Measurement::BuildReport()
{
    const std::vector<unsigned> phases = ShownPhases();
    UpdateDependencyList();
    ReportHeader(Object, Test, &Additions, false, IsReportSection);
    const int group = MethodGroup(Settings.TestMode);
    BuildResults(phases, group);
    if (group == 2 || group == 3)
        DrawCharts(phases, group);
    AddReportModel(SeriesModel);
    BuildReportPictures();
}

void TResultWin_Measurement::BuildReportPictures()
{
    ReportPictures.clear();
    QImage scheme;
    const QString path = SchemeFileName(Settings.Scheme);
    if (!path.isEmpty() && scheme.load(path)) {
        if (AppConfig.IsStand) {
            const QImage stand(Settings.IsMain ? QStringLiteral(":/schemes/stand1.png")
                                               : QStringLiteral(":/schemes/stand3.png"));
            scheme = scheme.convertToFormat(QImage::Format_ARGB32);
            QPainter painter(&scheme);
            painter.drawImage(0, 0, stand);
        }
        scheme = scheme.scaled(600, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    ReportPictures << QPixmap::fromImage(scheme) << ReportChartPicture(ChartViewB) << ReportChartPicture(ChartViewA);
}

void TResultWin_Measurement::GrabReportCharts()
{
    SetChartWidth(ReportChartWidth);
    if (ReportPictures.size() >= 3) {
        ReportPictures[1] = ReportChartPicture(ChartViewB);
        ReportPictures[2] = ReportChartPicture(ChartViewA);
    }
}

void TResultWin_Measurement::SetChartWidth(int width)
{
    for (ChartView* view : {ChartViewA, ChartViewB}) {
        view->setMinimumWidth(width);
        view->setMaximumWidth(width > 0 ? width : QWIDGETSIZE_MAX);
    }
    const int current = tabWidget_Data->currentIndex();
    tabWidget_Data->setCurrentIndex(current == 0 ? 1 : 0);
    tabWidget_Data->setCurrentIndex(current);
}

void TResultWin_Measurement::ShowResultReport()
{
    tabWidget_Data->setCurrentIndex(0);
    SeriesModel->setRowCount(0);
    SetChartWidth(ReportChartWidth);
    BuildReport();
    GrabReportCharts();
    if (MethodGroup(Settings.TestMode) != 1)
        ShowWaitMessage(this, QStringLiteral("Идет создание отчета"));
    ShowReport(true, &ReportPictures);
    SetChartWidth(0);
}

namespace {

struct TRange
{
    double low = 0.0;
    double high = 0.0;
    bool any = false;
    void add(double v)
    {
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    // No point: 0..100; one value v: between 0 and v (0..100 for 0).
    void apply(QValueAxis* axis) const
    {
        double from = low;
        double to = high;
        if (!any || (low == 0.0 && high == 0.0)) {
            from = 0.0;
            to = 100.0;
        } else if (low == high) {
            from = std::min(0.0, low);
            to = std::max(0.0, low);
        }
        axis->setRange(from, to);
        axis->setTickCount(7);
        axis->applyNiceNumbers();
    }
};

QValueAxis* MakeAxis(QChart* chart, Qt::Alignment alignment, const QString& title, const QFont& font)
{
    auto* axis = new QValueAxis();
    axis->setTitleText(title);
    axis->setTitleFont(font);
    axis->setLabelsFont(font);
    chart->addAxis(axis, alignment);
    return axis;
}

QLineSeries* MakeSeries(const QString& name, const QColor& color, const QFont& font)
{
    auto* series = new QLineSeries();
    series->setName(name);
    QPen pen(QBrush(color), 2);
    series->setPen(pen);
    series->setPointLabelsFont(font);
    series->setPointLabelsClipping(false);
    series->setSelectedColor(QColor(Qt::blue));
    return series;
}

// The chart's value axes, made once and kept: a chart that loses and
// regains its axes on every rebuild keeps painting the old ones. Series
// go, titles are cleared.
void ChartAxes(QChart* chart, QValueAxis*& x, QValueAxis*& y)
{
    const QList<QAbstractAxis*> horizontal = chart->axes(Qt::Horizontal);
    const QList<QAbstractAxis*> vertical = chart->axes(Qt::Vertical);
    x = horizontal.size() == 1 ? qobject_cast<QValueAxis*>(horizontal.front()) : nullptr;
    y = vertical.size() == 1 ? qobject_cast<QValueAxis*>(vertical.front()) : nullptr;
    chart->removeAllSeries();
    chart->legend()->hide();
    if (!x || !y) {
        for (QAbstractAxis* axis : chart->axes()) {
            chart->removeAxis(axis);
            delete axis;
        }
        chart->setLocalizeNumbers(true);
        QFont font = chart->font();
        x = MakeAxis(chart, Qt::AlignBottom, QString(), font);
        y = MakeAxis(chart, Qt::AlignLeft, QString(), font);
    }
    x->setTitleText(QString());
    y->setTitleText(QString());
}

// A measured point drawn as a small blue dot.
void MarkPoint(QLineSeries* series, int index)
{
    series->selectPoint(index);
    series->setPointConfiguration(index, {{QXYSeries::PointConfiguration::Color, QColor(Qt::blue)},
                                          {QXYSeries::PointConfiguration::Size, 5},
                                          {QXYSeries::PointConfiguration::LabelVisibility, false}});
}

} // namespace

void TResultWin_Measurement::DrawCharts(const std::vector<unsigned>& phases, int group)
{
    static const QColor colors[3] = {QColor(QStringLiteral("orange")), QColor(QStringLiteral("green")),
                                     QColor(QStringLiteral("red"))};
    const bool percent = UserSettings.ShowTgPercent;
    QValueAxis* yA = nullptr;
    QValueAxis* xA = nullptr;
    QValueAxis* yB = nullptr;
    QValueAxis* xB = nullptr;
    ChartA->setFont(font());
    ChartB->setFont(font());
    ChartAxes(ChartA, xA, yA);
    ChartAxes(ChartB, xB, yB);
    const TPassportSide side = Object ? PassportSide(*Object, Settings.Windings) : TPassportSide();
    // Under emulation the curve grows with the simulated run.
    auto shown = [](int i, int n) {
        if (!AppConfig.EmulateHardware)
            return true;
        return i <= (n + (ProgressTotal - ProgressTimeLeft) * n) / (ProgressTotal + 1);
    };
    TRange rangeA, rangeB, rangeX;

    if (group == 2) {
        xA->setTitleText(tr("Частота, Гц"));
        xB->setTitleText(tr("Частота, Гц"));
        yA->setTitleText(TgColumnTitle());
        yB->setTitleText(CapColumnTitle);
        int k = 0;
        for (unsigned c : phases) {
            if (c >= 3)
                continue;
            ++k;
            const auto& channel = Results.Channel[c];
            // A local list: planned points are drawn, never stored.
            auto freq = channel[TMeasurementResultsStruct::RecFrequency].ValArr;
            const auto& tg = channel[TMeasurementResultsStruct::RecTg].ValArr;
            const auto& cap = channel[TMeasurementResultsStruct::RecCapacitance].ValArr;
            const auto& volt = channel[TMeasurementResultsStruct::RecVoltage].ValArr;
            // The planned frequencies stand in until measured ones arrive.
            const std::vector<double> planned = PlannedFrequencies(Settings);
            if (Settings.FreqTableLen <= 0)
                rangeX.add(Settings.StartFreq);
            if (freq[0] <= 0.0)
                for (std::size_t i = 0; i < planned.size() && i < freq.size(); ++i)
                    freq[i] = planned[i];
            if (!planned.empty())
                rangeX.add(*std::max_element(planned.begin(), planned.end()));
            int n = 0;
            while (n < int(freq.size()) && freq[std::size_t(n)] != 0.0)
                ++n;

            QLineSeries* tgSeries = MakeSeries(::ChannelCaption(Settings.TestMode, side.Types, c), colors[c], font());
            QLineSeries* capSeries = MakeSeries(QString(), colors[c], font());
            bool below50 = false;
            bool at50 = false;
            int r = 0;
            auto addPoint = [&](double f, double t, double C, double U, int index) {
                if (ClearingResults) {
                    t = 0.0;
                    C = 0.0;
                    U = 0.0;
                }
                rangeX.add(f);
                rangeA.add(t);
                rangeB.add(C);
                if (shown(index, n)) {
                    tgSeries->append(f, t);
                    capSeries->append(f, C);
                    MarkPoint(tgSeries, tgSeries->count() - 1);
                    MarkPoint(capSeries, capSeries->count() - 1);
                    if (C != 0.0 || t != 0.0 || U > 0.0) {
                        SetSeriesCell(r, 0, 1, f);
                        SetSeriesCell(r, 1, 1, U);
                        SetSeriesCell(r, 2 * k, percent ? 3 : 5, t);
                        SetSeriesCell(r, 2 * k + 1, 2, C);
                    }
                }
                ++r;
            };
            for (int i = 0; i < n; ++i) {
                const double f = freq[std::size_t(i)];
                if (f == 50.0)
                    at50 = true;
                if (f > 50.0 && below50 && !at50) {
                    at50 = true;
                    addPoint(50.0, ReduceTemperature(channel[TMeasurementResultsStruct::RecTg].Val),
                             channel[TMeasurementResultsStruct::RecCapacitance].Val,
                             Results.Channel[0][TMeasurementResultsStruct::RecVoltage].Val, i); // one "ACVolt"
                }
                if (f < 50.0)
                    below50 = true;
                addPoint(f, ReduceTemperature(tg[std::size_t(i)]), cap[std::size_t(i)], volt[std::size_t(i)], i);
            }
            ChartA->addSeries(tgSeries);
            ChartB->addSeries(capSeries);
            tgSeries->attachAxis(xA);
            tgSeries->attachAxis(yA);
            capSeries->attachAxis(xB);
            capSeries->attachAxis(yB);
            tgSeries->setVisible(!(rangeA.high == 0.0 && rangeA.low == 0.0));
            capSeries->setVisible(!(rangeB.high == 0.0 && rangeB.low == 0.0));
        }
        xA->setLabelFormat(QStringLiteral("%.0f"));
        xB->setLabelFormat(QStringLiteral("%.0f"));
        yA->setLabelFormat(percent ? QStringLiteral("%.3f") : QStringLiteral("%.5f"));
        yB->setLabelFormat(QStringLiteral("%.1f"));
        const double low = rangeX.any ? rangeX.low : 0.0;
        const double high = rangeX.any ? rangeX.high + 1.0 : 100.0;
        for (QValueAxis* x : {xA, xB}) {
            x->setRange(low, high);
            x->setTickCount(10);
            x->applyNiceNumbers();
        }
    } else {
        const bool longRun = Settings.TestMode == TDevice::ttR600 || Settings.TestMode == TDevice::ttR600Tr;
        const int xMax = longRun ? 600 : 60;
        xA->setTitleText(tr("Время, сек."));
        yA->setTitleText(QStringLiteral("R, ") + ResistanceUnit);
        int k = 0;
        for (unsigned c : phases) {
            if (c >= 3)
                continue;
            ++k;
            const TResultValue& res = Results.Channel[c][TMeasurementResultsStruct::RecResistance];
            QLineSeries* series = MakeSeries(::ChannelCaption(Settings.TestMode, side.Types, c), colors[c], font());
            int count = std::clamp(res.GraphLen, 0, int(res.Graph.size()));
            if (!longRun)
                count = std::min(count, 60);
            bool allZero = true;
            for (int i = 0; i < count; ++i)
                allZero = allZero && res.Graph[i] / ResistanceDivisor == 0.0;
            for (int i = 0; !allZero && i < count; ++i) {
                const double value = ClearingResults ? 0.0 : res.Graph[i] / ResistanceDivisor;
                rangeA.add(value);
                if (shown(i, count)) {
                    series->append(i + 1, value);
                    if (i == 14 || i == 59 || i == 599)
                        MarkPoint(series, series->count() - 1);
                }
                SetSeriesCell(i, 0, 0, i + 1);
                SetSeriesCell(i, k, 3, value);
            }
            ChartA->addSeries(series);
            series->attachAxis(xA);
            series->attachAxis(yA);
        }
        xA->setLabelFormat(QStringLiteral("%.0f"));
        xA->setRange(0, xMax);
        xA->setTickCount(10);
        xA->applyNiceNumbers();
        yA->setLabelFormat(QStringLiteral("%.3f"));
    }
    rangeA.apply(yA);
    rangeB.apply(yB);
    Chart1Min = yA->min();
    Chart1Max = yA->max();
    Chart2Min = yB->min();
    Chart2Max = yB->max();
}

void TResultWin_Measurement::BuildResults(const std::vector<unsigned>& phases, int group)
{
    const TResultTitles titles = ResultTitles(Settings.TestMode, Settings.IsC2, WindingPairCaption(Settings.Scheme));
    CapColumnTitle = titles.Cap;
    if (group == 1)
        BuildGroup1(phases);
    else if (group == 2)
        BuildGroup2(phases);
    else if (group == 3)
        BuildGroup3(phases);
}

void TResultWin_Measurement::BuildGroup1(const std::vector<unsigned>& phases)
{
    TGroup1Input in;
    in.Settings = &Settings;
    in.Results = &Results;
    if (Object)
        in.Passport = PassportSide(*Object, Settings.Windings);
    in.Phases = phases;
    in.TgPercent = UserSettings.ShowTgPercent;
    in.HasResults = HoldsResults();
    in.Clearing = ClearingResults;
    in.Comment = IsArchive && Measurement ? Measurement->Comment : QString();
    if (IsWindingTest(Settings.TestMode))
        in.WindingCaption = WindingPairCaption(Settings.Scheme);
    in.Reduce = [this](double tg) { return ReduceTemperature(tg); };
    TGroup1Output out;
    BuildGroup1Results(in, out);

    if (out.WindingsReset)
        Settings.Windings = 0;
    CapColumnTitle = out.CapColumnTitle;
    label_Data->setText(out.DataLabel);
    tabWidget_Data->hide();
    label_Table->hide();
    spacerTabs->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    verticalLayout_3->invalidate();

    ShowResultTable(out.Rows, out.ColumnCount, 3, out.Header, out.SectionWidth, out.RowHeight);
}

void TResultWin_Measurement::ShowResultTable(const std::vector<TResultRow>& rows, int columnCount, int levels,
                                             const std::vector<THeaderCell>& header, int sectionWidth,
                                             int rowHeight)
{
    if (ResultModel->rowCount() == 0) {
        for (const TResultRow& row : rows) {
            QList<QStandardItem*> items;
            QStandardItem* caption = CenteredItem(row.Cells.empty() ? QString() : row.Cells.front().Text);
            if (!row.Icon.isEmpty()) {
                caption->setIcon(QIcon(row.Icon));
                caption->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            }
            items << caption;
            for (int c = 1; c < columnCount; ++c)
                items << CenteredItem();
            ResultModel->appendRow(items);
        }
        ResultTable->setModel(ResultModel);
        ResultTable->setHeaderLevels(Qt::Horizontal, levels);
        if (GridTableHeaderView* view = ResultTable->headerView(Qt::Horizontal)) {
            for (const THeaderCell& cell : header) {
                view->setSpan(cell.Row, cell.Column, cell.RowSpan, cell.ColumnSpan);
                view->setCellText(cell.Row, cell.Column, cell.Text);
            }
            for (int r = 0; r < levels; ++r)
                view->setRowHeight(r, rowHeight);
            for (int c = 1; c < columnCount; ++c) {
                view->resizeSection(c, sectionWidth);
                view->setSectionResizeMode(c, QHeaderView::Fixed);
            }
            view->setSectionResizeMode(0, QHeaderView::Stretch);
        }
        for (int r = 0; r < ResultModel->rowCount(); ++r)
            ResultTable->setRowHeight(r, rowHeight);
        ResultTable->setMinimumHeight((ResultModel->rowCount() + levels) * rowHeight);
    }

    CellCodes.clear();
    for (int r = 0; r < int(rows.size()); ++r) {
        const TResultRow& row = rows[std::size_t(r)];
        QList<int> codes;
        for (int c = 0; c < int(row.Cells.size()); ++c) {
            SetCellText(r, c, row.Cells[std::size_t(c)].Text);
            SetCellCode(r, c, row.Cells[std::size_t(c)].Code);
            codes << row.Cells[std::size_t(c)].Code;
        }
        CellCodes << codes;
    }
}

// ---------------------------------------------------------------- cells

void TResultWin_Measurement::SetCellText(int row, int column, const QString& text)
{
    if (QStandardItem* item = ResultModel->item(row, column))
        item->setText(text);
}

void TResultWin_Measurement::SetCellValue(int row, int column, int decimals, double value)
{
    SetCellText(row, column, ResultValueText(ClearingResults ? 0.0 : value, decimals));
}

void TResultWin_Measurement::SetCellSigned(int row, int column, int decimals, double value)
{
    SetCellText(row, column, ResultSignedText(value, decimals, HoldsResults()));
}

void TResultWin_Measurement::SetCellDash(int row, int column)
{
    SetCellText(row, column, QStringLiteral("-"));
}

void TResultWin_Measurement::SetCellColor(int row, int column, Qt::GlobalColor color)
{
    if (QStandardItem* item = ResultModel->item(row, column))
        item->setForeground(QBrush(color));
}

bool TResultWin_Measurement::MarkNormCell(bool pass, int row, int column, QList<int>& codes)
{
    if (Settings.NormIndex == 0 || !HoldsResults()) {
        codes << ReportNotJudged;
        return false;
    }
    const int code = pass ? ReportPass : ReportFail;
    SetCellCode(row, column, code);
    codes << code;
    return !pass;
}

void TResultWin_Measurement::SetCellCode(int row, int column, int code)
{
    // A judgement sets a colour and never clears one.
    const QColor color = ResultCellColor(code);
    if (!color.isValid())
        return;
    if (QStandardItem* item = ResultModel->item(row, column))
        item->setForeground(QBrush(color));
}

QString TResultWin_Measurement::ChannelCaption(const TObjectLevel* object, const TMeasurementSettingsStruct& settings,
                                               unsigned channel) const
{
    const TPassportSide side = object ? PassportSide(*object, settings.Windings) : TPassportSide();
    return ::ChannelCaption(settings.TestMode, side.Types, channel);
}

void TResultWin_Measurement::AddResultRows(const std::vector<unsigned>& phases, int count)
{
    static const QString icons[3] = {QStringLiteral(":/images/phase_a.png"), QStringLiteral(":/images/phase_b.png"),
                                     QStringLiteral(":/images/phase_c.png")};
    for (unsigned channel : phases) {
        QList<QStandardItem*> items;
        QStandardItem* caption = CenteredItem(ChannelCaption(Object, Settings, channel));
        if (channel < 3) {
            caption->setIcon(QIcon(icons[channel]));
            caption->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        items << caption;
        for (int c = 0; c < count; ++c)
            items << CenteredItem();
        ResultModel->appendRow(items);
    }
    ResultTable->setModel(ResultModel);
}

void TResultWin_Measurement::AddSeriesHeaderRow(int count)
{
    QList<QStandardItem*> items;
    for (int c = 0; c < count; ++c)
        items << CenteredItem();
    SeriesModel->appendRow(items);
    SeriesTable->setModel(SeriesModel);
    SeriesTable->setRowHidden(0, true);
}

void TResultWin_Measurement::SetSeriesCell(int row, int column, int decimals, double value)
{
    if (SeriesModel->rowCount() < 1 || !HoldsResults())
        return;
    if (row + 1 >= SeriesModel->rowCount()) {
        QList<QStandardItem*> items;
        for (int c = 0; c < SeriesModel->columnCount(); ++c)
            items << CenteredItem();
        SeriesModel->appendRow(items);
    }
    if (QStandardItem* item = SeriesModel->item(row + 1, column))
        item->setText(ResultValueText(ClearingResults ? 0.0 : value, decimals));
}

void TResultWin_Measurement::ChartLimits(int chart, double& min, double& max) const
{
    min = chart == 0 ? Chart1Min : Chart2Min;
    max = chart == 0 ? Chart1Max : Chart2Max;
}

void TResultWin_Measurement::SetChartRange(QChart* chart, double min, double max)
{
    if (!chart)
        return;
    chart->zoomReset();
    const auto vertical = chart->axes(Qt::Vertical);
    for (QAbstractAxis* axis : vertical) {
        if (auto* value = qobject_cast<QValueAxis*>(axis)) {
            value->setTickCount(7);
            value->setRange(min, max);
            value->applyNiceNumbers();
            break;
        }
    }
    const auto horizontal = chart->axes(Qt::Horizontal);
    for (QAbstractAxis* axis : horizontal) {
        if (auto* value = qobject_cast<QValueAxis*>(axis)) {
            value->setTickCount(10);
            if (value->max() > value->min())
                value->applyNiceNumbers();
            break;
        }
    }
}

void TResultWin_Measurement::ClearChart(QChart* chart)
{
    if (!chart)
        return;
    chart->removeAllSeries();
    const auto axes = chart->axes();
    for (QAbstractAxis* axis : axes) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->legend()->hide();
}

// ---------------------------------------------------------------- database hooks

namespace {

bool RunResultWindow(QWidget* owner, TTestLevel* test)
{
    if (!test)
        return false;
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
    auto* window = test->TestMode == TDevice::ttFree ? new TResultWin_Free(frame->widgetBase)
                                                     : new TResultWin_Measurement(frame->widgetBase);
    frame->SetWidget(window);
    window->InitNewMeasurement(test);
    return frame->exec() == QDialog::Accepted;
}

bool ViewStoredMeasurement(QWidget* owner, TMeasurementLevelBase* measurement, bool free)
{
    if (!measurement)
        return false;
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
    auto* window = free ? new TResultWin_Free(frame->widgetBase) : new TResultWin_Measurement(frame->widgetBase);
    frame->SetWidget(window);
    window->InitArchiveMeasurement(measurement);
    return frame->exec() == QDialog::Accepted;
}

} // namespace

void InstallResultWindows()
{
    DatabaseScreens.RunMeasurement = [](QWidget* owner, TObjectLevel*, TTestLevel* test) {
        return RunResultWindow(owner, test);
    };
    DatabaseScreens.ViewMeasurement = ViewStoredMeasurement;
    DatabaseScreens.EditConditions = RunConditionsPanel;
}
