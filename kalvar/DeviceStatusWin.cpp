/*
 * Shows the board's status in a maximized, frameless, window-modal dialog that repeats the host
 * frame's left menu beside a two-column table of captions and values. The constructor builds the
 * form, connects the hardware interface's status signal to ShowStatus, builds the table and then
 * starts a timer. Each tick asks the hardware interface for a status record, and a record that
 * reaches ShowStatus is written into the value column. FitValues then reshapes that column so a
 * long error text wraps instead of pushing the captions aside.
 */
#include "DeviceStatusWin.h"

#include "DeviceLocker.h"
#include "DeviceStructs.h"
#include "HardwareInterface.h"
#include "ResultVocabulary.h"
#include "Settings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every left-menu button gets the same 64 px minimum size and 48 px icon, so the column keeps one
// width whichever buttons are enabled.
QToolButton* MakeMenuButton(QWidget* parent, const char* objectName, const QString& icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setMinimumSize(64, 64);
    button->setIconSize(QSize(48, 48));
    button->setIcon(QIcon(icon));
    return button;
}

} // namespace

TShowDeviceStatusWin::TShowDeviceStatusWin(QWidget* parent, int refreshMs)
    : QDialog(parent)
{
    SetupForm();
    // Status is the only working button here; rejecting ends the exec call in ShowDeviceStatusWin.
    connect(toolButton_Status, &QToolButton::clicked, this, &QDialog::reject);
    // Without a hardware interface the dialog still opens, but the value column stays empty,
    // because both this connection and the timer's request need it.
    if (HardwareInterface)
        connect(HardwareInterface, &THardwareInterface::onGetStatusStruct, this, &TShowDeviceStatusWin::ShowStatus);
    DeviceLocker.UpdateWindows();
    // Taking the parent's frame geometry first places the dialog over the parent before it is
    // maximized.
    if (parent)
        setGeometry(parent->frameGeometry());
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    showMaximized();
    // The items created here are the ones ShowStatus writes into through item(row, 1).
    SetupTable();
    // The timer starts last, so the first request goes out one refreshMs after construction (1000
    // ms by default); until then the values are blank.
    m_timerId = startTimer(refreshMs);
}

void TShowDeviceStatusWin::SetupForm()
{
    setObjectName(QStringLiteral("TShowDeviceStatusWin"));
    setWindowModality(Qt::WindowModal);
    resize(1024, 600);
    setSizeGripEnabled(false);
    setWindowTitle(tr("Состояние прибора"));

    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    widgetWin = new QWidget(this);
    widgetWin->setObjectName(QStringLiteral("widgetWin"));
    horizontalLayout->addWidget(widgetWin);
    horizontalLayout_2 = new QHBoxLayout(widgetWin);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    // The left column of the host frame, with Status where the frame has it.
    frame_LeftMenu = new QFrame(widgetWin);
    frame_LeftMenu->setObjectName(QStringLiteral("frame_LeftMenu"));
    frame_LeftMenu->setFrameShape(QFrame::Box);
    frame_LeftMenu->setFrameShadow(QFrame::Raised);
    frame_LeftMenu->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    verticalLayout_2 = new QVBoxLayout(frame_LeftMenu);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    toolButton_Database = MakeMenuButton(frame_LeftMenu, "toolButton_Database", QStringLiteral(":/icons/onebit_database_tg.png"));
    toolButton_Database->setToolTip(tr("Выбрать объект"));
    // Database and Lock are disabled and only keep the menu's layout; the spacer below pushes
    // Status and Lock to the bottom.
    toolButton_Database->setEnabled(false);
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    toolButton_Status = MakeMenuButton(frame_LeftMenu, "toolButton_Status", QStringLiteral(":/icons/onebit_10_status.png"));
    toolButton_Status->setText(tr("Состояние прибора"));
    toolButton_Status->setToolTip(tr("Состояние прибора"));
    toolButton_Lock = MakeMenuButton(frame_LeftMenu, "toolButton_Lock", QStringLiteral(":/icons/onebit_24_lock.png"));
    toolButton_Lock->setText(tr("Заблокировать "));
    toolButton_Lock->setToolTip(tr("Заблокировать "));
    toolButton_Lock->setEnabled(false);
    verticalLayout_2->addWidget(toolButton_Database);
    verticalLayout_2->addItem(verticalSpacer);
    verticalLayout_2->addWidget(toolButton_Status);
    verticalLayout_2->addWidget(toolButton_Lock);
    horizontalLayout_2->addWidget(frame_LeftMenu);

    dataArea = new QWidget(widgetWin);
    dataArea->setObjectName(QStringLiteral("dataArea"));
    verticalLayout = new QVBoxLayout(dataArea);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    labelTitle = new QLabel(tr("Состояние прибора"), dataArea);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    QFont titleFont(QStringLiteral("Liberation Sans"));
    titleFont.setPointSize(16);
    titleFont.setWeight(QFont::Bold);
    labelTitle->setFont(titleFont);
    tableWidget_Status = new QTableWidget(dataArea);
    tableWidget_Status->setObjectName(QStringLiteral("tableWidget_Status"));
    tableWidget_Status->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_Status->setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalLayout->addWidget(labelTitle);
    verticalLayout->addWidget(tableWidget_Status);
    horizontalLayout_2->addWidget(dataArea);
}

void TShowDeviceStatusWin::SetupTable()
{
    // Indexed by TRow, so the order here must follow the enum from RowSerial to RowTemper; a new
    // row needs both an enum entry and a caption.
    static const char* const captions[RowCount] = {
        "Заводской номер",
        "Версия прошивки",
        "Статус измерения",
        "Ошибки в работе прибора",
        "Температура трансформатора, °С",
        "Масимальная температура инвертора, °С",
    };
    QTableWidget* table = tableWidget_Status;
    table->setRowCount(RowCount);
    table->setColumnCount(2);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every column stretches first, then column 1 is switched to its contents, so the captions
    // take whatever width is left.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    QFont tableFont(QStringLiteral("Liberation Sans"));
    tableFont.setPointSize(14);
    tableFont.setWeight(QFont::Bold);
    table->setFont(tableFont);
    for (int row = 0; row < RowCount; ++row) {
        table->setItem(row, 0, new QTableWidgetItem(tr(captions[row])));
        table->setItem(row, 1, new QTableWidgetItem());
    }
    table->setWordWrap(true);
    table->setCurrentCell(0, 0);
}

void TShowDeviceStatusWin::ShowStatus(TStatusStruct* status)
{
    // A null record is ignored and the last values stay on screen.
    if (!status)
        return;
    const auto fixed = [](double value, int decimals) {
        return NumberLocale.toString(value, 'f', decimals);
    };
    // Built in TRow order. The serial is zero-padded to at least three digits (7 shows as "007",
    // 1234 stays "1234"). The other numbers use NumberLocale with fixed decimals, so version 1.5
    // shows as 1.50 with the locale's separator.
    const QString values[RowCount] = {
        QStringLiteral("%1").arg(uint(status->Serial), 3, 10, QLatin1Char('0')),
        fixed(status->Ver, 2),
        MeasurementStateText(status->State),
        DeviceErrorsText(status->Errors),
        fixed(status->TransTemper, 1),
        fixed(status->Temper, 1),
    };
    for (int row = 0; row < RowCount; ++row)
        tableWidget_Status->item(row, 1)->setText(values[row]);
    // This must run after the texts are set, because the size hints it compares depend on them.
    FitValues();
}

void TShowDeviceStatusWin::FitValues()
{
    // The values column fits its contents while they fit beside the
    // captions; a longer text (several errors) wraps in the room left.
    QTableWidget* table = tableWidget_Status;
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The room is the viewport width minus the caption column's hint: a 900 px viewport with 520
    // px captions leaves 380 px.
    const int room = table->viewport()->width() - static_cast<QAbstractItemView*>(table)->sizeHintForColumn(0);
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    // If the values need 450 px against 380 px of room, column 1 is fixed at 380 px and the errors
    // row grows to its wrapped height, never below the default. Otherwise the errors row returns
    // to the default height, so it shrinks again once the errors get shorter. The room > 0 test
    // skips wrapping before the viewport has a width.
    if (static_cast<QAbstractItemView*>(table)->sizeHintForColumn(1) > room && room > 0) {
        header->setSectionResizeMode(1, QHeaderView::Interactive);
        header->resizeSection(1, room);
        table->resizeRowToContents(RowErrors);
        table->setRowHeight(RowErrors, qMax(rowHeight, table->rowHeight(RowErrors)));
    } else {
        table->setRowHeight(RowErrors, rowHeight);
    }
}

void TShowDeviceStatusWin::timerEvent(QTimerEvent* event)
{
    // Timers other than the refresh timer go to the base class.
    if (event->timerId() != m_timerId) {
        QDialog::timerEvent(event);
        return;
    }
    // This only sends the request; the record arrives through onGetStatusStruct at ShowStatus.
    if (HardwareInterface)
        HardwareInterface->GetStatusStruct();
}

void ShowDeviceStatusWin(QWidget* parent)
{
    // Uses the default 1000 ms refresh.
    auto* dialog = new TShowDeviceStatusWin(parent);
    dialog->exec();
    // exec returns once the Status button rejects. Deleting the dialog ends its timer and its
    // connections with it.
    delete dialog;
}
