/*
 * Edits temperature-correction dependencies: a list of named dependencies for one test kind, and
 * the temperature/factor table of the selected one. AdjSettings holds the data, while the table
 * widget shows only one dependency at a time. StoreTable must therefore write the shown rows back
 * before the selection moves, the panel is toggled, OK is pressed or a save is confirmed, and
 * LoadTable rebuilds the rows afterwards. Rows are kept sorted by temperature both in storage and
 * on screen. The host window supplies the OK, Cancel and scheme buttons and routes its close event
 * here, so unsaved changes can be asked about.
 */
#include "SetupWin_Temp.h"

#include "Constants.h"
#include "Delegates.h"
#include "DeviceLocker.h"
#include "ResultVocabulary.h"
#include "results/SaveQuestion.h"
#include "Settings.h"
#include "ShowSchemeWin.h"
#include "TemplateWin.h"

#include <QCloseEvent>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// Makes a 48×48 push button with a 32×32 icon, the touch-sized style used by all five list and
// table buttons.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& icon, const QString& tip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(48, 48);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolTip(tip);
    return button;
}

} // namespace

TSetupWin_Temp::TSetupWin_Temp(QWidget* parent, int testMode, int scheme, bool main, bool addNew)
    : TSetupMeasurementWinTemplate(parent), m_TestMode(testMode), m_Scheme(scheme), m_Main(main), m_AddNew(addNew)
{
    SetupForm();
    // Pinch gestures are delivered to this widget.
    grabGesture(Qt::PinchGesture);

    if (HostWin) {
        // The lambda holds a guarded pointer, so a lock change arriving after the host is
        // destroyed does nothing.
        QPointer<TTemplateWin> host(HostWin);
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, this, [host](bool locked) {
            if (host)
                host->dataArea->setEnabled(!locked);
        });
        // Pushes the current lock state out at once, so the data area starts in the right enabled
        // state instead of waiting for the next change.
        DeviceLocker.UpdateWindows();
        // Closing the host goes through onCloseEvent, which may ask to save and may refuse the
        // close.
        connect(HostWin, &TTemplateWin::onCloseEvent, this, &TSetupWin_Temp::onCloseEvent);
        HostWin->EnableButtons({TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_SCHEME,
                                TTemplateWin::BTN_KEYBOARD});
    }

    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The table pane starts at m_TableWidth, the same width toggleTablePanel later restores.
    splitter->setSizes({500, m_TableWidth});

    // The animation steps the table pane width from start to end over 100 ms; animateSplitter
    // applies each step.
    m_Animation = new QVariantAnimation(this);
    m_Animation->setDuration(100);
    m_Animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_Animation, &QVariantAnimation::valueChanged, this, &TSetupWin_Temp::animateSplitter);

    connect(btnAddList, &QPushButton::clicked, this, &TSetupWin_Temp::addToList);
    connect(btnDelList, &QPushButton::clicked, this, &TSetupWin_Temp::deleteFromList);
    connect(btnToggleTable, &QPushButton::clicked, this, &TSetupWin_Temp::toggleTablePanel);
    connect(btnAddTable, &QPushButton::clicked, this, &TSetupWin_Temp::addToTable);
    connect(btnDelTable, &QPushButton::clicked, this, &TSetupWin_Temp::deleteFromTable);
    connect(listWidget, &QListWidget::currentItemChanged, this, &TSetupWin_Temp::onListSelectionChanged);
    if (HostWin) {
        connect(HostWin->toolButton_Cancel, &QToolButton::clicked, HostWin, &QDialog::close);
        connect(HostWin->toolButton_Ok, &QToolButton::clicked, this, &TSetupWin_Temp::OnOk);
        connect(HostWin->toolButton_Scheme, &QToolButton::clicked, this, &TSetupWin_Temp::ShowScheme);
    }

    // Both table buttons stay off until a dependency is selected; onListSelectionChanged switches
    // them.
    btnAddTable->setEnabled(false);
    btnDelTable->setEnabled(false);
    // Temperatures are whole numbers from 0 to 100, and factors run from 0 to 10 in hundredths.
    auto* temperature = new DoubleSpinBoxDelegate(this);
    temperature->setMinimum(0);
    temperature->setMaximum(100);
    temperature->setSingleStep(1);
    temperature->setDecimals(0);
    auto* factor = new DoubleSpinBoxDelegate(this);
    factor->setMinimum(0);
    factor->setMaximum(10);
    factor->setSingleStep(0.01);
    factor->setDecimals(2);
    tableWidget->setItemDelegateForColumn(0, temperature);
    // A temperature typed in puts its row in order once its editor closes.
    connect(temperature, &QAbstractItemDelegate::closeEditor, this,
            [this] { QMetaObject::invokeMethod(this, &TSetupWin_Temp::SortShownTable, Qt::QueuedConnection); });
    tableWidget->setItemDelegateForColumn(1, factor);
    // List names are edited through ValidatingDelegate.
    listWidget->setItemDelegate(new ValidatingDelegate(listWidget));

    // Only the dependencies of this test kind are listed, each renamable in place.
    for (const QString& name : AdjSettings.GetNames(m_TestMode)) {
        auto* item = new QListWidgetItem(name);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setSizeHint(QSize(0, 30));
        listWidget->addItem(item);
    }
    listWidget->setCurrentRow(0);
    // currentItemChanged has already run for row 0 when there is one;
    // show it (or the empty state) explicitly once more in any case.
    onListSelectionChanged(listWidget->currentItem(), nullptr);

    // For winding tests the first column holds a temperature difference rather than a temperature,
    // and the title also tells insulation resistance from tg δ tests.
    if (TDevice::IsWindingTest(m_TestMode)) {
        tableWidget->horizontalHeaderItem(0)->setText(QStringLiteral("Разность Δt°C"));
        label_Name->setText(TDevice::IsResistanceTest(m_TestMode)
                                ? QStringLiteral("Приведение по температуре сопротивления изоляции трансформатора")
                                : QStringLiteral("Приведение по температуре tg δ изоляции трансформатора"));
    } else {
        label_Name->setText(QStringLiteral("Приведение по температуре tg δ изоляции вводов трансформатора"));
    }

    // When asked to add a new dependency, one is created and its name editor opens as soon as the
    // panel is built.
    if (m_AddNew)
        addToList();
}

TSetupWin_Temp::~TSetupWin_Temp() = default;

void TSetupWin_Temp::SetupForm()
{
    setObjectName(QStringLiteral("TSetupWin_Temp"));
    setWindowTitle(QStringLiteral("Приведение по температуре"));
    resize(950, 500);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    label_Name = new QLabel(this);
    label_Name->setObjectName(QStringLiteral("label_Name"));
    label_Name->setMaximumHeight(30);
    label_Name->setAlignment(Qt::AlignCenter);
    QFont bold = label_Name->font();
    bold.setBold(true);
    label_Name->setFont(bold);
    verticalLayout->addWidget(label_Name);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    verticalLayout->addLayout(horizontalLayout);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setFrameShape(QFrame::Box);
    splitter->setFrameShadow(QFrame::Raised);
    splitter->setLineWidth(1);
    splitter->setHandleWidth(10);
    horizontalLayout->addWidget(splitter);

    leftContainer = new QWidget(splitter);
    leftContainer->setObjectName(QStringLiteral("leftContainer"));
    auto* horizontalLayoutLeft = new QHBoxLayout(leftContainer);
    auto* listLayout = new QVBoxLayout();
    listLayout->setContentsMargins(9, 9, 0, 9);
    labelListTitle = new QLabel(QStringLiteral("Названия зависимостей"), leftContainer);
    labelListTitle->setObjectName(QStringLiteral("labelListTitle"));
    labelListTitle->setAlignment(Qt::AlignCenter);
    listWidget = new QListWidget(leftContainer);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                QAbstractItemView::EditKeyPressed);
    listWidget->setTabKeyNavigation(true);
    listLayout->addWidget(labelListTitle);
    listLayout->addWidget(listWidget);
    horizontalLayoutLeft->addLayout(listLayout);
    auto* listButtonsLayout = new QVBoxLayout();
    listButtonsLayout->addItem(new QSpacerItem(20, 32, QSizePolicy::Minimum, QSizePolicy::Fixed));
    btnAddList = MakeButton(leftContainer, "btnAddList", QStringLiteral(":/icons/onebit_31_plus.png"),
                            QStringLiteral("Добавить в список"));
    btnDelList = MakeButton(leftContainer, "btnDelList", QStringLiteral(":/icons/onebit_32_minus.png"),
                            QStringLiteral("Удалить из списка"));
    btnToggleTable = MakeButton(leftContainer, "btnToggleTable", QStringLiteral(":/icons/onebit_27_right.png"),
                                QStringLiteral("Скрыть/Показать таблицу"));
    listButtonsLayout->addWidget(btnAddList);
    listButtonsLayout->addWidget(btnDelList);
    listButtonsLayout->addWidget(btnToggleTable);
    listButtonsLayout->addStretch();
    horizontalLayoutLeft->addLayout(listButtonsLayout);

    rightContainer = new QWidget(splitter);
    rightContainer->setObjectName(QStringLiteral("rightContainer"));
    auto* horizontalLayoutRight = new QHBoxLayout(rightContainer);
    auto* tableLayout = new QVBoxLayout();
    tableLayout->setContentsMargins(9, 9, -1, 9);
    labelTableTitle = new QLabel(QStringLiteral("Таблица приведения по температуре"), rightContainer);
    labelTableTitle->setObjectName(QStringLiteral("labelTableTitle"));
    labelTableTitle->setAlignment(Qt::AlignCenter);
    tableWidget = new QTableWidget(0, 2, rightContainer);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setHorizontalHeaderLabels({QStringLiteral("Температура, °C"), QStringLiteral("Коэффициент")});
    tableWidget->verticalHeader()->hide();
    tableWidget->verticalHeader()->setDefaultSectionSize(TouchRowHeight);
    tableWidget->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed);
    tableLayout->addWidget(labelTableTitle);
    tableLayout->addWidget(tableWidget);
    horizontalLayoutRight->addLayout(tableLayout);
    auto* tableButtonsLayout = new QVBoxLayout();
    tableButtonsLayout->addItem(new QSpacerItem(20, 32, QSizePolicy::Minimum, QSizePolicy::Fixed));
    btnAddTable = MakeButton(rightContainer, "btnAddTable", QStringLiteral(":/icons/onebit_31_plus.png"),
                             QStringLiteral("Добавить строку"));
    btnDelTable = MakeButton(rightContainer, "btnDelTable", QStringLiteral(":/icons/onebit_32_minus.png"),
                             QStringLiteral("Удалить строку"));
    tableButtonsLayout->addWidget(btnAddTable);
    tableButtonsLayout->addWidget(btnDelTable);
    tableButtonsLayout->addStretch();
    horizontalLayoutRight->addLayout(tableButtonsLayout);

    splitter->addWidget(leftContainer);
    splitter->addWidget(rightContainer);
}

void TSetupWin_Temp::StoreTable(const QString& name)
{
    // The stored list is taken by reference and rebuilt in place from the shown rows, so
    // AdjSettings changes directly.
    QList<TAdjPoint>& points = AdjSettings.GetTemps(name);
    points.clear();
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        const QTableWidgetItem* temp = tableWidget->item(row, 0);
        const QTableWidgetItem* k = tableWidget->item(row, 1);
        TAdjPoint point;
        // A missing cell is stored as 0.
        point.Temp = (temp ? temp->data(Qt::EditRole).toString() : QStringLiteral("0")).toDouble();
        point.K = (k ? k->data(Qt::EditRole).toString() : QStringLiteral("0")).toDouble();
        points.append(point);
    }
    // Points are stored sorted, whatever order the rows were in on screen.
    SortAdjPoints(points);
}

void TSetupWin_Temp::LoadTable(const QString& name)
{
    // Old rows are cleared first, so loading never mixes two dependencies.
    tableWidget->setRowCount(0);
    // A copy is sorted for display; the stored list itself is left as it is.
    QList<TAdjPoint> points = AdjSettings.GetTemps(name);
    SortAdjPoints(points);
    for (const TAdjPoint& point : points) {
        const int row = tableWidget->rowCount();
        tableWidget->insertRow(row);
        auto* temp = new QTableWidgetItem();
        // Values are set as numbers in the edit role, so the spin-box delegates open on the
        // numeric value.
        temp->setData(Qt::EditRole, point.Temp);
        temp->setTextAlignment(Qt::AlignCenter);
        auto* k = new QTableWidgetItem();
        k->setData(Qt::EditRole, point.K);
        k->setTextAlignment(Qt::AlignCenter);
        tableWidget->setItem(row, 0, temp);
        tableWidget->setItem(row, 1, k);
    }
}

void TSetupWin_Temp::SortShownTable()
{
    QListWidgetItem* current = listWidget->currentItem();
    if (!current)
        return;
    // The edited cell is noted by column and temperature, because the reload below replaces every
    // item and the current position is lost.
    const int column = tableWidget->currentColumn();
    const QTableWidgetItem* edited = tableWidget->item(tableWidget->currentRow(), 0);
    const bool keepCurrent = edited != nullptr;
    const double temp = edited ? edited->data(Qt::EditRole).toString().toDouble() : 0.0;
    StoreTable(current->text());
    // Storing sorts the points and loading shows them, which moves the edited row to its place by
    // temperature.
    LoadTable(current->text());
    // The edited row stays current where it now stands.
    if (keepCurrent) {
        for (int row = 0; row < tableWidget->rowCount(); ++row) {
            // The first row with the same temperature becomes current; with duplicate
            // temperatures, that is the first of them.
            if (tableWidget->item(row, 0)->data(Qt::EditRole).toDouble() == temp) {
                tableWidget->setCurrentCell(row, column);
                break;
            }
        }
    }
}

void TSetupWin_Temp::addToList()
{
    const QString name = QStringLiteral("Новое название");
    auto* item = new QListWidgetItem(name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setSizeHint(QSize(0, 30));
    TAdjStruct table;
    table.Name = name;
    // The new dependency is tagged with the type of this panel's test kind, with no points yet.
    table.Type = TDevice::AdjTypeOfTest(m_TestMode);
    AdjSettings.Adjs.append(table);
    listWidget->addItem(item);
    // Making the item current stores the previously shown table and loads the new, empty one
    // through onListSelectionChanged.
    listWidget->setCurrentItem(item);
    // Opens the name editor at once, so the default name is meant to be replaced.
    listWidget->editItem(item);
    m_Unchanged = false;
}

void TSetupWin_Temp::deleteFromList()
{
    QListWidgetItem* item = listWidget->currentItem();
    if (!item)
        return;
    AdjSettings.RemoveAdj(item->text());
    // takeItem gives the item back to the caller, so it is deleted here.
    delete listWidget->takeItem(listWidget->row(item));
    m_Unchanged = false;
}

void TSetupWin_Temp::addToTable()
{
    // Rows are only added while a dependency is selected; otherwise there is nowhere to store
    // them.
    if (!listWidget->currentItem())
        return;
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);
    auto* temp = new QTableWidgetItem(QStringLiteral("0"));
    temp->setTextAlignment(Qt::AlignCenter);
    auto* k = new QTableWidgetItem(QStringLiteral("0"));
    k->setTextAlignment(Qt::AlignCenter);
    tableWidget->setItem(row, 0, temp);
    tableWidget->setItem(row, 1, k);
    tableWidget->setCurrentCell(row, 0);
    // The new row starts as 0, 0 with its temperature editor open; when that editor closes, the
    // row is sorted into place.
    tableWidget->editItem(temp);
    btnDelTable->setEnabled(true);
    m_Unchanged = false;
}

void TSetupWin_Temp::deleteFromTable()
{
    const int row = tableWidget->currentRow();
    if (row >= 0) {
        tableWidget->removeRow(row);
        m_Unchanged = false;
    }
    // The delete button follows the row count, whether or not a row was removed.
    btnDelTable->setEnabled(tableWidget->rowCount() > 0);
}

void TSetupWin_Temp::onListSelectionChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    // Rows edited for the old selection are saved before the new one replaces them.
    if (previous)
        StoreTable(previous->text());
    if (current) {
        btnAddTable->setEnabled(true);
        LoadTable(current->text());
        btnDelTable->setEnabled(tableWidget->rowCount() > 0);
    } else {
        tableWidget->setRowCount(0);
        btnAddTable->setEnabled(false);
        btnDelTable->setEnabled(false);
    }
}

void TSetupWin_Temp::toggleTablePanel()
{
    // The shown table is saved first, because a hidden table cannot be edited further.
    if (QListWidgetItem* current = listWidget->currentItem())
        StoreTable(current->text());
    if (splitter->count() < 2)
        return;
    // Width of the table pane, the second splitter widget; 0 when it is hidden.
    const int width = splitter->sizes().value(1);
    // Stops any running slide, so a quick second press starts from the current width.
    m_Animation->stop();
    if (m_TableShown) {
        // The last visible width is kept for showing again; for example, hiding at 400 slides 400
        // to 0, and the next show slides 0 back to 400.
        if (width > 0)
            m_TableWidth = width;
        m_Animation->setStartValue(width);
        m_Animation->setEndValue(0);
        m_TableShown = false;
    } else {
        m_Animation->setStartValue(width);
        m_Animation->setEndValue(m_TableWidth);
        m_TableShown = true;
    }
    m_Animation->start();
}

void TSetupWin_Temp::animateSplitter(QVariant value)
{
    const int pane = value.toInt();
    // The list pane takes the remaining width, never below 0.
    splitter->setSizes({std::max(0, splitter->width() - pane), pane});
}

void TSetupWin_Temp::OnOk()
{
    // The shown table is saved before the dialog is accepted.
    if (QListWidgetItem* current = listWidget->currentItem())
        StoreTable(current->text());
    if (HostWin)
        HostWin->accept();
}

void TSetupWin_Temp::ShowScheme()
{
    ShowSchemeWin(HostWin, m_TestMode, m_Scheme, m_Main);
}

void TSetupWin_Temp::onCloseEvent(QCloseEvent* event)
{
    // With no list or row added or removed, the window closes as rejected without asking.
    if (m_Unchanged) {
        event->accept();
        if (HostWin)
            HostWin->reject();
        return;
    }
    const int answer = AskSaveQuestion(HostWin, QStringLiteral("Потверждение"),
                                       QStringLiteral("Данные не сохранены.\nСохранить?"));
    // Yes saves the shown table and accepts, No rejects, and Cancel ignores the close event so the
    // window stays open.
    if (answer == QMessageBox::Yes) {
        if (QListWidgetItem* current = listWidget->currentItem())
            StoreTable(current->text());
        event->accept();
        if (HostWin)
            HostWin->accept();
    } else if (answer == QMessageBox::No) {
        event->accept();
        if (HostWin)
            HostWin->reject();
    } else if (answer == QMessageBox::Cancel) {
        event->ignore();
    }
}
