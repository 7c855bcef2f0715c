/*
 * Builds the measurement window's widgets in code and wires them to the frame, the hardware and
 * the temperature controls. SetupForm lays out a scroll area holding a data label, a tab widget
 * with two chart tabs and a table tab, a result table frame, the temperature inputs and the
 * temperature reduction group. CompleteForm then puts the charts, chart views, status label,
 * progress bar and the two table models and views into those layouts, so it has to run after
 * SetupForm. The constructor runs both, connects the signals and starts the refresh timer.
 * InitNewMeasurement and InitArchiveMeasurement load settings from a test or from a stored
 * measurement, and each ends with BuildReport.
 */
#include "ResultWin_Measurement.h"

#include "Chart.h"
#include "Constants.h"
#include "DeviceLocker.h"
#include "ResultVocabulary.h"
#include "TemplateWin.h"
#include "setup/ShowSchemeWin.h"
#include "GridTable/GridTableHeaderView.h"
#include "GridTable/GridTableView.h"
#include "HardwareInterface.h"
#include "Settings.h"
#include "TempReduction.h"
#include "MeasurementLevel.h"
#include "ObjectLevel.h"
#include "TestLevel.h"
#include "setup/WindingSchemes.h"
#include "NumberSpinBox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScroller>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A fixed width with an expanding height lets the two buttons share the height of their column.
// The icons are 48 px.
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

// The range comes from the given condition's minimum and maximum and the step is 0.5. Because the
// value is set after the range, the starting 20.0 is clamped into the range if it falls outside.
QDoubleSpinBox* MakeTempBox(QWidget* parent, const char* name, TConditionTemperature which)
{
    auto* box = new TNumberSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->setMinimumSize(120, 30);
    box->setDecimals(ConditionTempDecimals);
    box->setRange(ConditionTempMinimum(which), ConditionTempMaximum(which));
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
    // The first button sets the range from the lowest value and the second from zero, as the
    // constructor wires them.
    minMax = MakeRangeButton(buttons, minMaxName, QStringLiteral(":/icons/onebit_max_min.png"), QString());
    zeroMax = MakeRangeButton(buttons, zeroMaxName, QStringLiteral(":/icons/onebit_max_0.png"), QStringLiteral("..."));
    column->addWidget(minMax);
    column->addWidget(zeroMax);
}

// With no animation, a rebuild shows at once. The negative contents margins pull the plot area
// toward the view's edges.
Chart* MakeChart()
{
    auto* chart = new Chart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setContentsMargins(-20, -10, -10, -15);
    return chart;
}

// Both tables are read-only, take no focus and allow no selection. They have no scroll bars and
// adjust to their contents, so each view grows to fit its table.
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

} // namespace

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
    // A resizable widget makes the contents follow the scroll area's width instead of keeping the
    // fixed geometry set below.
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
    // The tab order fixes the indices used later: 0 is the first chart, 1 is the second chart and
    // 2 is the series table.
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
    // Only the bottom default margin is kept, so the row of temperatures lines up with the frames
    // above it.
    const QMargins defaults = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(0, 0, 0, defaults.bottom());
    label = new QLabel(frame_2);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumWidth(309);
    horizontalLayout->addWidget(label);
    label_TempEnv = new QLabel(frame_2);
    label_TempEnv->setObjectName(QStringLiteral("label_TempEnv"));
    horizontalLayout->addWidget(label_TempEnv);
    // Each box takes the limits of its own condition: air here, tank for the object box, target
    // for the reduction box.
    doubleSpinBox_TempEnv = MakeTempBox(frame_2, "doubleSpinBox_TempEnv", ConditionAir);
    horizontalLayout->addWidget(doubleSpinBox_TempEnv);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label_TempObj = new QLabel(frame_2);
    label_TempObj->setObjectName(QStringLiteral("label_TempObj"));
    horizontalLayout->addWidget(label_TempObj);
    doubleSpinBox_TempObj = MakeTempBox(frame_2, "doubleSpinBox_TempObj", ConditionTank);
    horizontalLayout->addWidget(doubleSpinBox_TempObj);
    verticalLayout_3->addWidget(frame_2);

    groupBox_Temp = new QGroupBox(scrollAreaWidgetContents);
    groupBox_Temp->setObjectName(QStringLiteral("groupBox_Temp"));
    // The group's checked state turns temperature reduction on or off. CompleteForm clears it for
    // a new measurement and InitArchiveMeasurement restores the saved state.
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
    doubleSpinBox_TempPriv = MakeTempBox(frame, "doubleSpinBox_TempPriv", ConditionTarget);
    gridLayout_4->addWidget(doubleSpinBox_TempPriv, 0, 1);
    gridLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    label_4 = new QLabel(frame);
    label_4->setObjectName(QStringLiteral("label_4"));
    gridLayout_4->addWidget(label_4, 2, 0);
    comboBox_Method = new QComboBox(frame);
    comboBox_Method->setObjectName(QStringLiteral("comboBox_Method"));
    comboBox_Method->setMinimumHeight(30);
    // The method list spans columns 1 and 2, so the edit button sits in column 3 on the same row.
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
    // The three empty entries are given texts below. Their order is the index stored as AvgIndex.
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
    // This choice of the table tab is overridden by CompleteForm, which selects tab 0.
    tabWidget_Data->setCurrentIndex(2);
}

void TResultWin_Measurement::CompleteForm()
{
    // The views are added after the button frames. In a right-to-left row the first item stands at
    // the right, so each chart ends up to the left of its range buttons.
    ChartA = MakeChart();
    ChartB = MakeChart();
    ChartViewA = new ChartView(ChartA);
    ChartViewA->setRenderHint(QPainter::Antialiasing);
    horizontalLayout_2->addWidget(ChartViewA);
    ChartViewB = new ChartView(ChartB);
    ChartViewB->setRenderHint(QPainter::Antialiasing);
    horizontalLayout_3->addWidget(ChartViewB);

    // Rows 1 to 3 of the outer grid sit below the scroll area: a spacer, the status label and the
    // progress bar. This keeps status and progress visible while the contents scroll.
    gridLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed), 1, 0);
    label_Status = new QLabel(MeasurementStateText(TDevice::tsStopped), this);
    label_Status->setObjectName(QStringLiteral("label_Status"));
    label_Status->setWordWrap(true);
    gridLayout->addWidget(label_Status, 2, 0);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    gridLayout->addWidget(progressBar, 3, 0);

    // Both models are owned by this window. ResultTable goes under the tabs in the table frame,
    // and SeriesTable goes into the table tab.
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
    // The series table is the one view that gets a vertical scroll bar again, since its row count
    // follows the number of points.
    SeriesTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The second chart's tab starts hidden, and the first chart is shown.
    tabWidget_Data->setTabVisible(1, false);
    tabWidget_Data->setCurrentIndex(0);
    tabWidget_Data->setFont(font());
    groupBox_Temp->setChecked(false);
    // Dragging with the left mouse button scrolls the result table kinetically.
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
    // Results are cleared before any widget exists, so the first build starts from empty results.
    Results.Clear();
    SetupForm();
    grabGesture(Qt::PinchGesture);
    // window() finds the top-level widget of the parent chain at this point. Frame is set only
    // when that widget is a TTemplateWin; otherwise it is null, and each frame step below checks
    // for it.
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
        // The data area pointer is captured by value and checked on each lock change. The data
        // area is disabled while the device is locked.
        QWidget* data = Frame->dataArea;
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, this, [data](bool locked) {
            if (data)
                data->setEnabled(!locked);
        });
    }
    // Hardware signals are connected only when an interface exists. Without one, the start button
    // is also disabled below.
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

    // Any edit of the three temperatures, or a click on the reduction group, goes to
    // RefreshIfFinished.
    connect(doubleSpinBox_TempEnv, &QDoubleSpinBox::valueChanged, this, &TResultWin_Measurement::RefreshIfFinished);
    connect(doubleSpinBox_TempObj, &QDoubleSpinBox::valueChanged, this, &TResultWin_Measurement::RefreshIfFinished);
    connect(doubleSpinBox_TempPriv, &QDoubleSpinBox::valueChanged, this,
            &TResultWin_Measurement::RefreshIfFinished);
    connect(groupBox_Temp, &QGroupBox::clicked, this, &TResultWin_Measurement::RefreshIfFinished);
    // Only the last entry of a list with at least two entries opens the editor with true. For
    // example, with four entries index 3 opens the editor while indices 0 to 2 refresh.
    connect(comboBox_Method, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index > 0 && index == comboBox_Method->count() - 1)
            ShowTempAdjEditor(true);
        else
            RefreshIfFinished(); // another table: the results again
    });
    connect(toolButton_Method, &QToolButton::clicked, this, [this] { ShowTempAdjEditor(false); });
    // Range buttons: from 0 or from the lowest value up to the highest.
    const auto rangeButton = [this](QToolButton* button, int chart, bool fromZero) {
        // The limits are read on each click, so a button always uses the range stored by the
        // latest DrawCharts.
        connect(button, &QToolButton::clicked, this, [this, chart, fromZero] {
            double min = 0.0;
            double max = 100.0;
            ChartLimits(chart, min, max);
            // Chart 0 maps to ChartA and any other number to ChartB. The zero buttons replace the
            // stored minimum with 0.
            SetChartRange(chart == 0 ? static_cast<QChart*>(ChartA) : ChartB, fromZero ? 0.0 : min, max);
        });
    };
    rangeButton(toolButton_ZeroMax, 0, true);
    rangeButton(toolButton_MinMax, 0, false);
    rangeButton(toolButton_ZeroMax1, 1, true);
    rangeButton(toolButton_MinMax1, 1, false);

    // Cancel, scheme and report are always enabled and the database button is disabled. OK is
    // enabled only when okBeforeRun is set, which the one-argument constructor does. Start is
    // enabled only once the hardware has sent a status.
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
    // This window's eventFilter then receives the events of the frame's blue label.
    if (Frame && Frame->label_Blue)
        Frame->label_Blue->installEventFilter(this);
    // startTimer returns 0 on failure, which is why the destructor kills the timer only when
    // TimerId is nonzero.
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
    // Removing this window's earlier connections first means a repeated call does not connect the
    // view twice.
    Frame->toolButton_TestConfig->disconnect(this);
    connect(Frame->toolButton_TestConfig, &QToolButton::clicked, this, &TResultWin_Measurement::ViewMeasurementParams);
    Frame->toolButton_TestConfig->setToolTip(tr("Просмотр параметров измерения"));
    Frame->EnableButtons({TTemplateWin::BTN_SCHEME, TTemplateWin::BTN_TEST_CONFIG});
}

// The object argument is ignored; the object is taken from the test's parent instead.
void TResultWin_Measurement::InitNewMeasurement(TObjectLevel*, TTestLevel* test)
{
    InitNewMeasurement(test);
}

void TResultWin_Measurement::InitNewMeasurement(TTestLevel* test)
{
    // A null test is stored and the call returns, leaving the settings, object and report as they
    // were.
    Test = test;
    if (!Test)
        return;
    // The test level is itself a settings struct. Its settings are copied into Settings and then
    // into CurrentMeasurementSettings.
    static_cast<const TMeasurementSettingsStruct*>(Test)->CopyTo(&Settings);
    Settings.CopyTo(&CurrentMeasurementSettings);
    // Object becomes null when the test's parent is not an object level.
    Object = dynamic_cast<TObjectLevel*>(Test->Parent());
    ConnectTestConfig();
    Additions.Add_DateTime = QDateTime::currentDateTime();
    // For example, a TestV of 10 puts the number 10 between the two translated parts.
    SourceVoltageText = tr("Задано напряжение источника ") + QString::number(Settings.TestV) + tr("В");
    label_Status->setText(MeasurementStateText(TDevice::tsStopped) + QStringLiteral(". ") + SourceVoltageText);
    BuildReport();
}

void TResultWin_Measurement::InitArchiveMeasurement(TMeasurementLevelBase* measurement)
{
    if (!measurement)
        return;
    // Results, additions and settings are copied from the stored measurement, so editing in this
    // window does not change the stored copies through these members.
    measurement->Results.CopyTo(&Results);
    measurement->Additions.CopyTo(&Additions);
    // The test is looked up among the measurement's ancestors, and the object is the test's
    // parent. Either can be null.
    Test = measurement->FindAncestorOfType<TTestLevel>();
    Object = Test ? dynamic_cast<TObjectLevel*>(Test->Parent()) : nullptr;
    Measurement = measurement;
    static_cast<const TMeasurementSettingsStruct*>(measurement)->CopyTo(&Settings);
    Comment = measurement->Comment;
    SourceVoltageText = tr("Задано напряжение источника ") + QString::number(Settings.TestV) + tr("В");

    ConnectTestConfig();
    // A stored measurement cannot be run again, so start is disabled.
    if (Frame)
        Frame->DisableButtons({TTemplateWin::BTN_START});

    {
        // The blockers keep the stored temperatures from triggering RefreshIfFinished before the
        // archive flags below are set.
        const QSignalBlocker env(doubleSpinBox_TempEnv);
        const QSignalBlocker obj(doubleSpinBox_TempObj);
        const QSignalBlocker ref(doubleSpinBox_TempPriv);
        doubleSpinBox_TempEnv->setValue(Additions.Add_TempAir);
        doubleSpinBox_TempObj->setValue(Additions.Add_TempObj);
        doubleSpinBox_TempPriv->setValue(Additions.Add_TempRef);
    }
    label_Status->setText(tr("Архивное от ") + measurement->Time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    // The flags mark the measurement as finished, archived and already saved.
    IsFinished = true;
    IsArchive = true;
    IsSaved = true;

    // The method list is filled before a method is chosen by name, since the name can only match
    // an entry that exists.
    UpdateDependencyList();
    // setChecked does not emit clicked, so restoring the reduction state does not refresh the
    // results.
    groupBox_Temp->setChecked(Additions.IsTempCorrect);
    // An AvgIndex outside the list keeps the current choice.
    if (Additions.AvgIndex >= 0 && Additions.AvgIndex < comboBox_Avg->count())
        comboBox_Avg->setCurrentIndex(Additions.AvgIndex);
    {
        // The blocker stops the index change from opening the editor or refreshing. If no entry
        // matches MethodName, the current entry stays selected.
        const QSignalBlocker blocker(comboBox_Method);
        for (int i = 0; i < comboBox_Method->count(); ++i) {
            if (comboBox_Method->itemText(i) == Additions.MethodName) {
                comboBox_Method->setCurrentIndex(i);
                break;
            }
        }
    }
    if (Test) {
        // TestSettings is filled only when the test level is found; otherwise it keeps its earlier
        // contents.
        static_cast<const TMeasurementSettingsStruct*>(Test)->CopyTo(&TestSettings);
        CopyNormFields(TestSettings, Settings);
    }
    // The report is built last, after results, settings, temperatures, method and flags are all in
    // place.
    BuildReport();
}
