/*
 * Drives the updater's main window. It finds which configured device answers on the network and
 * fills a table with one row per board or module of that device. The operator then picks new
 * images one at a time or from a zip archive. Each row keeps the installed version in column 1 and
 * the offered version in column 2, with the file path and archive root stored in that item's data
 * roles. Column 3 holds an open-file button and column 4 an include toggle. Update walks the
 * selected rows in order, writing board images over Modbus TCP or installing module folders into
 * the program folder, then rereads versions and makes a backup when everything succeeded. All work
 * runs on the GUI thread with processEvents calls, so the shared flags IsBusy, CancelRequested and
 * CloseRequested let a Cancel click or a window close stop a run between steps.
 */
#include "MainWindow.h"

#include "Firmware.h"
#include "MainWindowForm.h"
#include "MessageBoxes.h"
#include "ModuleInstall.h"
#include "ProgramDir.h"
#include "TcpModbus.h"
#include "UpdaterState.h"
#include "Util.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// Shown in the window title and in the version label.
const char* const ProgramVersion = "1.38";
// Put in the installed-version cell when a version could not be read; UpdateRowState treats it as
// no version and disables the row's buttons.
const QString Unknown = QStringLiteral("???");
const QString WarningTitle = QStringLiteral("Внимание!");

// Statuses with no icon, such as RowPlain, give nullptr, so SetRowStatus leaves the name cell
// without an icon.
const char* StatusIcon(int status)
{
    switch (status) {
    case RowReading:
        return ":/icons/onebit_37_question.png";
    case RowOk:
        return ":/icons/onebit_34_ok.png";
    case RowFailed:
        return ":/icons/onebit_33_cancel.png";
    case RowUpdating:
        return ":/icons/onebit_20_lighting.png";
    default:
        return nullptr;
    }
}

// A module folder that the copy into the program folder can take: not the
// program folder nor one holding it, and not one of the names the copy skips.
bool InstallableFolder(const QString& folder)
{
    // Canonical paths resolve links and "..", so any route to the program folder is caught; a path
    // that does not exist gives an empty string and is refused.
    const QString own = QFileInfo(folder).canonicalFilePath();
    const QString program = QFileInfo(ProgramDir()).canonicalFilePath();
    // With the program folder at /opt/upd, the folder /opt is refused because "/opt/upd" starts
    // with "/opt/", while /opt/upd2 passes because the added slash stops the prefix match.
    if (own.isEmpty() || own == QLatin1String("/") || program.isEmpty() || own == program
        || program.startsWith(own + QLatin1Char('/')))
        return false;
    const QString name = QFileInfo(own).fileName();
    return name != QLatin1String("base") && name != QLatin1String("firmware") && name != QLatin1String("update.old");
}

// Last part of a path, for the operator's messages.
QString ShortName(const QString& path)
{
    // Skipping empty parts makes "a/b/" give "b"; a path made only of slashes comes back
    // unchanged.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

QString CellText(const QTableWidget* table, int row, int column)
{
    // A cell without an item reads as an empty string, so callers can compare text without null
    // checks.
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// An image of no bytes cannot be written: refused when it is chosen.
bool ImageHasData(const QString& path)
{
    if (QFileInfo(path).size() > 0)
        return true;
    ShowCriticalBox(WarningTitle, QStringLiteral("Пустой файл прошивки ") + ShortName(path), QStringLiteral("OK"));
    return false;
}

// A module is installed with its version file or not at all.
bool ModuleFilesPresent(const QString& folder, const QString& file)
{
    // MissingModuleFile returns an empty string when nothing is missing, otherwise the path of the
    // first file that is absent.
    const QString missing = Firmware::MissingModuleFile(folder, file);
    if (missing.isEmpty())
        return true;
    qDebug().noquote() << "Module folder" << folder << "lacks" << missing;
    ShowCriticalBox(WarningTitle, QStringLiteral("Не найден файл ") + ShortName(missing), QStringLiteral("OK"));
    return false;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindowClass)
{
    // The form is built first because every later step touches its widgets.
    ui->setupUi(this);

    connect(ui->buttonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->buttonUpdate, &QPushButton::clicked, this, &MainWindow::Update);
    connect(ui->buttonArchive, &QPushButton::clicked, this, &MainWindow::Archive);
    connect(ui->button_DeviceType, &QPushButton::clicked, this, &MainWindow::FindMainBoard);
    // Start stays disabled until UpdateStartButton finds an included row.
    ui->buttonUpdate->setEnabled(false);

    // The configuration must be loaded before the search, because both the search and the table
    // rows are driven by its devices and boards.
    UpdaterConfig.LoadFromFile(QDir(ProgramDir()).filePath(QLatin1String(UpdaterConfigFileName)));

    QTableWidget* table = ui->tableWidget;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(36);
    // Column 0 (name) stretches; columns 1 to 4 (versions and the two buttons) keep a fixed 90 px.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column <= 4; ++column) {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        table->setColumnWidth(column, 90);
    }
    // The built-in header style is applied only when the form set none.
    if (table->horizontalHeader()->styleSheet().isEmpty())
        table->horizontalHeader()->setStyleSheet(QStringLiteral(
            "QHeaderView { height: 40px; border-top: 1px solid #ecedef; border-bottom: 1px solid #b1b1b5; }"
            "QHeaderView::section:horizontal { height: 40px; border-style: none; border-left: 1px solid #ecedef; "
            "border-right: 1px solid #b1b1b5;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
            "stop: 1 #EBEBEB, stop: 0 #FFFFFF); }"));

    ui->progressBar->reset();
    ui->label_Update->clear();
    setWindowTitle(QStringLiteral("Обновление ПО приборов, версия ") + QLatin1String(ProgramVersion));
    ui->label_Version->setText(QStringLiteral("v") + QLatin1String(ProgramVersion));

    // A module install that the last run did not live to end is finished or
    // undone before any version is read; what a stopped run left half-made
    // is removed.
    TModuleInstall::RecoverAtStart(ProgramDir(), this);
    // Runs after the module recovery and before any copy or archive can start.
    Util::RemoveCopyLeftovers(QDir(ProgramDir()).filePath(QStringLiteral("update.old")));
    TUnpackFolder::RemoveLeftovers();
    // The search is deferred to the event loop so the window is shown before the blocking network
    // calls begin.
    QTimer::singleShot(UpdaterTimings.FirstSearchDelayMs, this, &MainWindow::FindMainBoard);
}

MainWindow::~MainWindow()
{
    delete ui;
}

// The row indexes the boards of CurrentDevice; after FillTable the table has exactly that device's
// BoardCount rows, which keeps the index in range.
const TConfigBoard& MainWindow::Board(int row) const
{
    return UpdaterConfig.Devices[CurrentDevice].Boards[row];
}

// Cell widgets are the containers made by CreateCellButton; the first QPushButton child is
// returned, or nullptr for an empty cell.
QPushButton* MainWindow::GetCellButton(int row, int column) const
{
    QWidget* cell = ui->tableWidget->cellWidget(row, column);
    if (!cell)
        return nullptr;
    for (QObject* child : cell->children())
        if (auto* button = qobject_cast<QPushButton*>(child))
            return button;
    return nullptr;
}

// A checked toggle means the row is excluded, so a row counts as selected only when the button
// exists and is unchecked.
bool MainWindow::IsRowSelected(int row) const
{
    const QPushButton* include = GetCellButton(row, 4);
    return include && !include->isChecked();
}

// Columns 3 and 4 hold the open and include buttons.
void MainWindow::EnableRowButtons(bool enabled)
{
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row)
        for (int column = 3; column <= 4; ++column)
            if (QPushButton* button = GetCellButton(row, column))
                button->setEnabled(enabled);
}

void MainWindow::UpdateStartButton()
{
    bool any = false;
    // The scan stops at the first selected row.
    for (int row = 0; row < ui->tableWidget->rowCount() && !any; ++row)
        any = IsRowSelected(row);
    ui->buttonUpdate->setEnabled(any);
}

// Ends with UpdateStartButton, so Start follows the selection; FindMainBoard and Update re-enable
// single buttons after this call.
void MainWindow::SetBusy(bool busy)
{
    IsBusy = busy;
    ui->buttonClose->setEnabled(!busy);
    ui->buttonArchive->setEnabled(!busy);
    ui->button_DeviceType->setEnabled(!busy);
    EnableRowButtons(!busy);
    UpdateStartButton();
}

void MainWindow::SetRowStatus(int row, int status)
{
    // The name cell is replaced with a new item carrying the status under RowStatusRole.
    // Processing events lets the icon appear while the caller keeps blocking on network work.
    auto* item = new QTableWidgetItem(Board(row).Name);
    if (const char* icon = StatusIcon(status))
        item->setIcon(QIcon(QLatin1String(icon)));
    item->setData(RowStatusRole, status);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->tableWidget->setItem(row, 0, item);
    QCoreApplication::processEvents();
}

void MainWindow::UpdateRowState(int row)
{
    const QString current = CellText(ui->tableWidget, row, 1);
    const QString fresh = CellText(ui->tableWidget, row, 2);
    // Versions compare as numbers. For example, "1.38" against "1.40" gives 1.38 < 1.40, so the
    // row is offered for update. Empty or unparsable text reads as 0.
    bool upToDate = current.toFloat() >= fresh.toFloat();

    if (QPushButton* include = GetCellButton(row, 4)) {
        // A board without a valid CPU index cannot be written.
        const bool badBoard = Board(row).Path.isEmpty() && Board(row).IdCPU < 0;
        // A row that cannot be written or compared is forced to checked, which means excluded, and
        // its toggle is locked.
        const bool disabled = current.isEmpty() || fresh.isEmpty() || current == Unknown || badBoard;
        if (disabled)
            upToDate = true;
        include->setEnabled(!disabled);
        // The check mark icon shows only on included rows, matching OnCellButtonClicked.
        include->setChecked(upToDate);
        include->setIcon(upToDate ? QIcon() : QIcon(QStringLiteral(":/icons/onebit_34_ok.png")));
    }
    // A new file can be chosen only once the installed version is known.
    if (QPushButton* open = GetCellButton(row, 3))
        open->setEnabled(!current.isEmpty() && current != Unknown);
}

// The caller owns the returned connection; every caller in this window deletes it or hands it to a
// method that does.
TcpModbus* MainWindow::CreateModbus(int device, int board)
{
    const TConfigBoard& config = UpdaterConfig.Devices[device].Boards[board];
    return new TcpModbus(this, config.Ip, config.Port, config.MBAddr);
}

// Tries the main boards of every configured device in configuration order and keeps the first
// whose DEVICETYPE reply equals the board's Type. Each connection is deleted before the next try.
void MainWindow::FindMainBoard()
{
    // A stop asked for earlier (while versions were read) is not this search's.
    CancelRequested = false;
    ui->button_DeviceType->setText(QStringLiteral("Поиск прибора..."));
    SetBusy(true);
    // Close stays enabled during the search, so a close sets CancelRequested through closeEvent;
    // the loop checks that flag before each board.
    ui->buttonClose->setEnabled(true);

    for (int d = 0; d < UpdaterConfig.DeviceCount; ++d) {
        const TConfigDevice& device = UpdaterConfig.Devices[d];
        for (int b = 0; b < device.BoardCount; ++b) {
            if (CancelRequested) {
                // A stopped search leaves the window idle and ready for another.
                CancelRequested = false;
                EndSearch();
                ui->button_DeviceType->setText(QStringLiteral("Прибор не найден!"));
                return;
            }
            const TConfigBoard& board = device.Boards[b];
            if (!board.Main)
                continue;
            qDebug() << "Try connect" << device.Name << board.Name;
            TcpModbus* modbus = CreateModbus(d, b);
            if (!modbus->Connect()) {
                delete modbus;
                continue;
            }
            QString reply;
            const bool answered = modbus->StrCommand(QStringLiteral("DEVICETYPE ?;"), reply);
            const QString type = answered ? Firmware::ReplyDeviceType(reply) : QString();
            qDebug() << "FindMainBoard" << type;
            if (!answered || type != board.Type) {
                delete modbus;
                continue;
            }
            qDebug() << "Found: " << board.Type;
            // CurrentDevice is set before FillTable because Board() and the row count depend on
            // it.
            CurrentDevice = d;
            DeviceFound = true;
            // When the serial query gets no answer, DeviceSerial is not passed to ReplySerial at
            // all.
            if (modbus->StrCommand(QStringLiteral("SERIAL ?;"), reply))
                Firmware::ReplySerial(reply, DeviceSerial);
            delete modbus;

            ui->button_DeviceType->setText(QStringLiteral("Прибор ") + device.Name + QStringLiteral("  № ")
                                           + DeviceSerial);
            FillTable(true);
            ui->label_Update->clear();
            EndSearch();
            return;
        }
    }
    // With no device found, the table is still filled so module rows show their installed
    // versions.
    FillTable(false);
    EndSearch();
    ui->button_DeviceType->setText(QStringLiteral("Прибор не найден!"));
}

// Follows the searches: leaving the busy state first enables every row button, then each row's
// versions disable what cannot be used.
void MainWindow::EndSearch()
{
    SetBusy(false);
    // Leaving the busy state enabled every row button: the versions decide.
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row)
        UpdateRowState(row);
    UpdateStartButton();
}

// Columns 0 and 1 are rebuilt on every call. Column 2 and the button cells are kept when present,
// so an image already offered survives a new search. Versions are read for all rows before any row
// state is set.
void MainWindow::FillTable(bool found)
{
    QTableWidget* table = ui->tableWidget;
    // With no devices configured the table gets no rows, so Devices is never indexed.
    const int count = UpdaterConfig.DeviceCount > 0 ? UpdaterConfig.Devices[CurrentDevice].BoardCount : 0;
    table->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        auto* name = new QTableWidgetItem(Board(row).Name);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->setItem(row, 0, name);
        auto* current = new QTableWidgetItem();
        current->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, 1, current);
        QTableWidgetItem* fresh = table->item(row, 2);
        if (!fresh) {
            fresh = new QTableWidgetItem();
            table->setItem(row, 2, fresh);
        }
        fresh->setTextAlignment(Qt::AlignCenter);
        if (!table->cellWidget(row, 3))
            table->setCellWidget(row, 3, CreateCellButton(row, 0, QIcon(QStringLiteral(":/icons/onebit_13_open.png"))));
        if (!table->cellWidget(row, 4))
            table->setCellWidget(row, 4, CreateCellButton(row, 1, QIcon()));
    }
    if (found) {
        ui->label_Update->setText(QStringLiteral("Считываю версии модулей..."));
        ui->label_Update->show();
    }
    for (int row = 0; row < count; ++row)
        ReadModuleVersion(row, false);
    for (int row = 0; row < count; ++row)
        UpdateRowState(row);
}

// Module rows (non-empty Path) read the version file from the program folder; board rows ask the
// board over the network, but only after a device was found. With compare set, the row turns Ok
// when the read version equals the offered one and Failed otherwise.
bool MainWindow::ReadModuleVersion(int row, bool compare)
{
    const TConfigBoard& board = Board(row);
    QTableWidget* table = ui->tableWidget;
    if (!board.Path.isEmpty()) {
        table->item(row, 1)->setText(Util::GetVersion(ProgramDir(), board.File));
        return true;
    }
    if (!DeviceFound) {
        table->item(row, 1)->setText(Unknown);
        return false;
    }
    SetRowStatus(row, RowReading);
    if (!ReadBoardVersion(row)) {
        table->item(row, 1)->setText(Unknown);
        SetRowStatus(row, RowFailed);
        return false;
    }
    if (compare) {
        SetRowStatus(row, CellText(table, row, 1) == CellText(table, row, 2) ? RowOk : RowFailed);
        UpdateRowState(row);
    } else {
        SetRowStatus(row, RowPlain);
    }
    return true;
}

// connectTries goes straight to Connect; RefreshVersions passes 1 for a quick refresh after a
// stop. A reading of Read writes the version; any other reading that is not Failed still counts as
// read but leaves the cell as it was.
bool MainWindow::ReadBoardVersion(int row, int connectTries)
{
    TcpModbus* modbus = CreateModbus(CurrentDevice, row);
    bool read = false;
    QString reply;
    // The version of a board of another type is not this row's.
    std::optional<QString> type;
    if (modbus->Connect(connectTries))
        type = AskBoardType(modbus);
    if (type && *type == Board(row).Type && modbus->StrCommand(QStringLiteral("VER ?;"), reply)) {
        QString version;
        const Firmware::VersionReading reading = Firmware::ReplyVersion(reply, Board(row).IdCPU, version);
        if (reading != Firmware::VersionReading::Failed) {
            if (reading == Firmware::VersionReading::Read)
                ui->tableWidget->item(row, 1)->setText(version);
            read = true;
        }
    }
    delete modbus;
    // The type message is shown after the connection is deleted, so the dialog does not hold the
    // board's connection open.
    if (type && *type != Board(row).Type) {
        ui->tableWidget->item(row, 1)->setText(Unknown);
        SetRowStatus(row, RowFailed);
        ShowTypeMessage(row, *type);
    }
    return read;
}

// Gives nullopt when the board does not answer, otherwise whatever type ReplyDeviceType parses
// from the reply.
std::optional<QString> MainWindow::AskBoardType(TcpModbus* link)
{
    QString reply;
    if (!link->StrCommand(QStringLiteral("DEVICETYPE ?;"), reply))
        return std::nullopt;
    return Firmware::ReplyDeviceType(reply);
}

void MainWindow::ShowTypeMessage(int row, const QString& seen)
{
    const TConfigBoard& board = Board(row);
    qDebug().noquote() << "Board" << board.Name << "reports the type" << seen << "instead of" << board.Type;
    ShowCriticalBox(WarningTitle,
                    QStringLiteral("Не совпадает тип платы ") + board.Name + QStringLiteral(":\nполучен «") + seen
                        + QStringLiteral("», ожидается «") + board.Type + QStringLiteral("»"),
                    QStringLiteral("OK"));
}

// Polls up to RebootAttempts times with RebootPauseMs between tries, blocking the GUI thread and
// stopping early on CancelRequested. On success the open connection goes to *link, or is deleted
// when link is null. *seen keeps the last type any board reported, so a caller can explain a
// wrong-type failure.
bool MainWindow::WaitReboot(int row, std::optional<QString>* seen, TcpModbus** link)
{
    TcpModbus* modbus = CreateModbus(CurrentDevice, row);
    for (int attempt = 0; attempt < UpdaterTimings.RebootAttempts && !CancelRequested; ++attempt) {
        qDebug() << "WaitReboot" << attempt;
        if (modbus->Connect()) {
            const std::optional<QString> type = AskBoardType(modbus);
            if (type && seen)
                *seen = type;
            if (type && *type == Board(row).Type) {
                if (link)
                    *link = modbus;
                else
                    delete modbus;
                return true;
            }
        }
        if (!CancelRequested)
            QThread::msleep(ulong(UpdaterTimings.RebootPauseMs));
    }
    delete modbus;
    return false;
}

// Takes ownership of link and deletes it on every path. The first phase waits until the write's
// connection stops answering; the second reconnects on a fresh connection and needs the row's type
// back.
bool MainWindow::WaitRestart(int row, TcpModbus* link)
{
    // A restart counts only when the board was seen to go away: the
    // connection of the write dropped, or a poll on it went unanswered.
    // A board that answers on it all the while has not restarted.
    const QString command = QStringLiteral("DEVICETYPE ?;");
    bool gone = false;
    for (int attempt = 0; attempt < UpdaterTimings.RebootAttempts && !CancelRequested; ++attempt) {
        qDebug() << "WaitReboot" << attempt << (gone ? "gone" : "not gone yet");
        QString reply;
        if (!gone) {
            // A command that failed while Answered() reports true still counts as the board being
            // present.
            const bool stillThere = link->IsConnected() && (link->StrCommand(command, reply) || link->Answered());
            if (!stillThere && !CancelRequested) {
                gone = true;
                delete link;
                // The dropped connection is replaced, because later polls must open a new one.
                link = CreateModbus(CurrentDevice, row);
            }
        }
        // Can succeed in the same attempt in which the board was first seen gone.
        if (gone && !CancelRequested && link->Connect() && link->StrCommand(command, reply)
            && Firmware::ReplyDeviceType(reply) == Board(row).Type) {
            delete link;
            return true;
        }
        if (!CancelRequested)
            QThread::msleep(ulong(UpdaterTimings.RebootPauseMs));
    }
    delete link;
    return false;
}

// Used only for boards that were sent an image; a failed read shows the unknown marker, and each
// row's buttons are then reset from its versions.
void MainWindow::RefreshVersions(const QList<int>& rows, bool quick)
{
    if (rows.isEmpty())
        return;
    ui->label_Update->setText(QStringLiteral("Считываю версии модулей..."));
    for (int row : rows) {
        if (!ReadBoardVersion(row, quick ? 1 : 0))
            ui->tableWidget->item(row, 1)->setText(Unknown);
        UpdateRowState(row);
    }
}

// The Start button doubles as Cancel while busy.
void MainWindow::Update()
{
    if (IsBusy) {
        // A second click only raises the flag; disabling the button keeps it from being raised
        // again while the run winds down.
        if (!CancelRequested) {
            CancelRequested = true;
            ui->buttonUpdate->setEnabled(false);
        }
        return;
    }

    CancelRequested = false;
    SetBusy(true);
    ui->buttonUpdate->setText(QStringLiteral("Отмена"));
    ui->buttonUpdate->setEnabled(true);
    QTableWidget* table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row)
        SetRowStatus(row, RowPlain);
    ui->progressBar->show();
    ui->label_Update->show();
    ui->label_Update->clear();
    bool success = true;
    // Boards sent an image whose version was not read back since.
    QList<int> written;

    for (int row = 0; row < table->rowCount() && !CancelRequested; ++row) {
        // Rows with no offered version or with the toggle checked are skipped.
        if (CellText(table, row, 2).isEmpty() || !IsRowSelected(row))
            continue;
        bool sent = false;
        // Board rows are written over the network; module rows, which have a Path, are copied into
        // the program folder.
        const bool goOn =
            Board(row).Path.isEmpty() ? UpdateBoardRow(row, success, sent) : UpdateModuleRow(row, success);
        if (sent)
            written << row;
        // A false return means a stop or a failed write, which ends the whole run.
        if (!goOn)
            break;
    }

    // Their cells show what the boards report now, also after a failure or a
    // stop; a closed window needs no versions.
    bool cancelled = CancelRequested;
    // The flag is cleared so the refresh is not cut short; a stop asked for during the refresh
    // still counts as cancelled.
    if (!CloseRequested) {
        CancelRequested = false;
        RefreshVersions(written, cancelled);
        cancelled = cancelled || CancelRequested;
    }
    // A stopped run never counts as a success, so no backup is made.
    if (cancelled)
        success = false;

    // The backup is taken only after every selected row succeeded; a failed backup shows its own
    // box but does not change the result shown next.
    if (success) {
        ui->label_Update->setText(QStringLiteral("Создаю резервную копию..."));
        QCoreApplication::processEvents();
        MakeBackup();
    }

    CancelRequested = false;
    ui->buttonUpdate->setText(QStringLiteral("Запустить\nобновление"));
    ui->label_Update->hide();
    ui->progressBar->hide();
    SetBusy(false);

    if (cancelled) {
        ShowCriticalBox(QStringLiteral("Информация"), QStringLiteral("Обновление отменено!"), QStringLiteral("OK"));
    } else if (success) {
        // Answering Yes reboots the machine through sudo.
        if (AskQuestion(QStringLiteral("Информация"),
                        QStringLiteral("Все модули успешно обновлены!\nПрибор необходимо перезагрузить"))
            == QMessageBox::Yes)
            Util::BashCommand(QStringLiteral("sudo"), {QStringLiteral("reboot")});
    } else {
        ShowCriticalBox(QStringLiteral("Информация"), QStringLiteral("Произошла ошибка обновления!"),
                        QStringLiteral("OK"));
    }
    // A close asked for during the run accepted the event but left the work going; it is repeated
    // now that IsBusy is false.
    if (CloseRequested)
        close();
}

// Returns false only on a stop or a failed copy, which ends the run; a version mismatch after the
// copy marks the row Failed but lets the run go on.
bool MainWindow::UpdateModuleRow(int row, bool& success)
{
    const TConfigBoard& board = Board(row);
    ui->label_Update->setText(board.Name + QStringLiteral(". Обновление..."));
    SetRowStatus(row, RowUpdating);
    if (CancelRequested) {
        SetRowStatus(row, RowPlain);
        return false;
    }
    if (!CopyFolder(row)) {
        success = false;
        SetRowStatus(row, RowFailed);
        return false;
    }
    // The expected version is taken before ReadModuleVersion overwrites column 1.
    const QString expected = CellText(ui->tableWidget, row, 2);
    ReadModuleVersion(row, true);
    UpdateRowState(row);
    // The installed version file must now name the new version.
    if (CellText(ui->tableWidget, row, 1) != expected) {
        qDebug() << "Module" << board.Name << "reports" << CellText(ui->tableWidget, row, 1) << "after the copy";
        success = false;
        SetRowStatus(row, RowFailed);
        return true;
    }
    SetRowStatus(row, RowOk);
    return true;
}

// written becomes true once WriteFirmware is called and false again after the version is read
// back, so Update refreshes only boards whose version is still unknown. Returns whether the run
// goes on.
bool MainWindow::UpdateBoardRow(int row, bool& success, bool& written)
{
    written = false;
    const TConfigBoard& board = Board(row);
    // Marks the row Failed and the run unsuccessful, then returns true, which moves on to the next
    // row.
    const auto failRow = [&] {
        SetRowStatus(row, RowFailed);
        success = false;
        return true;
    };
    // A negative IdCPU names no processor to write.
    if (board.IdCPU < 0)
        return failRow();

    const QString path = ui->tableWidget->item(row, 2)->data(FilePathRole).toString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failRow();
    const QByteArray image = file.readAll();
    file.close();
    if (image.isEmpty())
        return failRow();
    // The file may have changed since it was chosen: the bytes written are
    // the bytes checked.
    const Firmware::DigestResult digest = Firmware::CheckDigestOfData(image, path);
    if (digest != Firmware::DigestResult::Match) {
        ShowDigestMessage(int(digest), path);
        return failRow();
    }

    ui->progressBar->reset();
    // The progress maximum is the image size; onWriteBlock feeds it values while WriteFirmware
    // runs.
    ui->progressBar->setMaximum(int(image.size()));
    // Nothing is sent to a board before it has answered, on the connection
    // that writes, with the row's type: a wrong address must not lead to a
    // board of another kind.
    std::optional<QString> seen;
    TcpModbus* modbus = nullptr;
    const bool ready = WaitReboot(row, &seen, &modbus);
    // A stop asked for before the write leaves the board untouched.
    if (CancelRequested) {
        delete modbus;
        return false;
    }
    // Without a ready board the row fails; when some board answered with another type, that type
    // is shown.
    if (!ready) {
        failRow();
        if (seen)
            ShowTypeMessage(row, *seen);
        return true;
    }
    // Progress signals come from this connection only, for the time of this write.
    connect(modbus, &TcpModbus::onWriteBlock, this, &MainWindow::onWriteBlock);
    SetRowStatus(row, RowUpdating);
    ui->label_Update->setText(board.Name + QStringLiteral(". Обновление..."));

    written = true;
    // A failed write ends the whole run, not only this row.
    if (!modbus->WriteFirmware(image, board.IdCPU, MaxBlockSize)) {
        success = false;
        SetRowStatus(row, RowFailed);
        delete modbus;
        return false;
    }
    ui->label_Update->setText(board.Name + QStringLiteral(". Ожидание перезагрузки..."));
    QCoreApplication::processEvents();
    // The connection of the write stays open through the sleep: a board
    // that restarts meanwhile drops it.
    QThread::msleep(ulong(RestartWaitMs(board.Type)));

    // WaitRestart takes the connection and deletes it.
    if (!WaitRestart(row, modbus)) {
        failRow();
        // A board that did not come back fails its row, but the run goes on unless it was stopped.
        return !CancelRequested;
    }
    if (!ReadModuleVersion(row, true)) {
        success = false;
        return !CancelRequested;
    }
    // The version was read back, so the final refresh need not ask this board again.
    written = false;
    // A board that came back with another version was not updated.
    if (CellText(ui->tableWidget, row, 1) != CellText(ui->tableWidget, row, 2))
        success = false;
    return true;
}

// Slot for the write's progress; the value comes unchanged from the TcpModbus signal.
void MainWindow::onWriteBlock(int index)
{
    ui->progressBar->setValue(index);
}

// Installs a module from an extracted archive when the row has an archive root, or else from the
// folder of the file picked for it. The module's files are checked before TModuleInstall copies
// them into the program folder.
bool MainWindow::CopyFolder(int row)
{
    const TConfigBoard& board = Board(row);
    const QTableWidgetItem* fresh = ui->tableWidget->item(row, 2);
    QString root = fresh->data(ArchiveRootRole).toString();
    QString folder = board.Folder;
    if (root.isEmpty()) {
        // A module picked on its own is installed from its own folder.
        const QString path = fresh->data(FilePathRole).toString();
        const QFileInfo own(QFileInfo(path).absolutePath());
        if (path.isEmpty() || !InstallableFolder(own.absoluteFilePath())) {
            qDebug().noquote() << "Module" << board.Name << "not installed from" << path;
            return false;
        }
        // For a pick of /media/x/mod/prog, own is /media/x/mod, so root becomes /media/x and
        // folder becomes mod.
        root = own.absolutePath();
        folder = own.fileName();
    }
    const QString target = ProgramDir();
    if (board.File.isEmpty()) {
        qDebug().noquote() << "Module" << board.Name << "names no program file";
        return false;
    }
    // Never the program without its version file.
    const QString missing = Firmware::MissingModuleFile(Firmware::ModuleFolderPath(root, folder), board.File);
    if (!missing.isEmpty()) {
        qDebug().noquote() << "Module" << board.Name << "not installed: no" << missing;
        return false;
    }
    QString why;
    if (!Firmware::VerifyModuleFolder(root, folder, &why)) {
        qDebug().noquote() << "Module" << board.Name << "not installed:" << why;
        return false;
    }
    const QString source = Firmware::ModuleFolderPath(root, folder);
    // Whole or not at all: the old files stay until the new ones are in
    // place and the program is made executable.
    TModuleInstall install(source, target, board.File, board.Name);
    if (!install.Install()) {
        qDebug().noquote() << "Cannot copy " + source + " to " + target << install.Error();
        return false;
    }
    return true;
}

// Replaces update.old in the program folder with a fresh copy of the program folder; a failure is
// logged and shown to the operator.
bool MainWindow::MakeBackup()
{
    const QString folder = ProgramDir();
    const QString backup = QDir::cleanPath(folder) + QStringLiteral("/update.old");
    if (Util::ReplaceWithCopy(folder, backup))
        return true;
    qDebug().noquote() << "Cannot copy " + folder + " to " + backup;
    ShowCriticalBox(WarningTitle, QStringLiteral("Не могу создать резервную копию ") + ShortName(backup),
                    QStringLiteral("OK"));
    return false;
}

// Module rows filter the dialog by their program file name; board rows get a mask built from the
// device's IdDev and the board's MBAddr and IdCPU.
QString MainWindow::GetFirmwareMask(int row, bool& isModule) const
{
    const TConfigBoard& board = Board(row);
    isModule = !board.Path.isEmpty();
    if (isModule)
        return board.File;
    return Firmware::FirmwareMask(UpdaterConfig.Devices[CurrentDevice].IdDev, board.MBAddr, board.IdCPU);
}

// A module's version comes from the version file in its folder; a board image's version comes from
// its file name.
QString MainWindow::GetFileVersion(const QString& folder, const QString& fileName, bool isModule) const
{
    if (isModule)
        return Util::GetVersion(folder, fileName);
    return Firmware::VersionFromName(QFileInfo(fileName).fileName());
}

// Kind 0 is the open button and kind 1 the include toggle, which starts checked (excluded). Both
// start disabled until UpdateRowState decides. The row index is captured by value, which is why
// FillTable reuses existing cells instead of rebuilding them.
QWidget* MainWindow::CreateCellButton(int row, int kind, const QIcon& icon)
{
    auto* cell = new QWidget();
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    auto* button = new QPushButton(cell);
    button->setFixedSize(36, 32);
    button->setIcon(icon);
    button->setEnabled(false);
    if (kind == 1) {
        button->setCheckable(true);
        button->setChecked(true);
    }
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, button, row, kind] { OnCellButtonClicked(button, row, kind); });
    return cell;
}

void MainWindow::OnCellButtonClicked(QPushButton* button, int row, int kind)
{
    // Flipping the toggle only updates its icon and the Start button.
    if (kind == 1) {
        button->setIcon(button->isChecked() ? QIcon() : QIcon(QStringLiteral(":/icons/onebit_34_ok.png")));
        UpdateStartButton();
        return;
    }
    bool isModule = false;
    const QString filter = GetFirmwareMask(row, isModule);
    QString fileName;
    // The chosen file passes the row fit, its digest, a non-empty check for images and the folder
    // checks for modules before column 2 changes.
    if (!OpenFileDialog(fileName, QStringLiteral("Открыть файл с прошивкой"), filter, true))
        return;
    // The filter is only a hint: a typed name may still be another board's.
    if (!Firmware::FileFitsRow(fileName, UpdaterConfig.Devices[CurrentDevice].IdDev, Board(row))) {
        qDebug().noquote() << "File" << fileName << "is not for" << Board(row).Name;
        ShowCriticalBox(WarningTitle, QStringLiteral("Не подходит прошивка ") + ShortName(fileName),
                        QStringLiteral("OK"));
        return;
    }
    if (!CheckSha256(fileName))
        return;
    const QFileInfo info(fileName);
    if (!isModule && !ImageHasData(fileName))
        return;
    if (isModule
        && (!CheckModuleFolder(info.absolutePath()) || !ModuleFilesPresent(info.absolutePath(), Board(row).File)))
        return;
    QTableWidgetItem* fresh = ui->tableWidget->item(row, 2);
    fresh->setText(GetFileVersion(info.absolutePath(), info.fileName(), isModule));
    fresh->setData(FilePathRole, info.absoluteFilePath());
    // Clearing the archive root makes this a single pick: CopyFolder installs it from the file's
    // own folder, and a later archive leaves it in place.
    fresh->setData(ArchiveRootRole, QVariant());
    UpdateRowState(row);
    UpdateStartButton();
}

// An empty digest means the file could not be read; the operator is told here.
QByteArray MainWindow::FileHash(const QString& path)
{
    const QByteArray digest = Firmware::FileSha256(path);
    if (digest.isEmpty())
        ShowCriticalBox(WarningTitle, QStringLiteral("Не могу открыть прошивку ") + ShortName(path),
                        QStringLiteral("OK"));
    return digest;
}

void MainWindow::ShowDigestMessage(int result, const QString& path)
{
    const QString digestName = ShortName(path) + QStringLiteral(".sha256");
    if (result == int(Firmware::DigestResult::DigestMissing))
        ShowCriticalBox(WarningTitle, QStringLiteral("Не найден сертификат ") + digestName, QStringLiteral("OK"));
    else
        ShowCriticalBox(WarningTitle, QStringLiteral("Не соответствует сертификат ") + digestName,
                        QStringLiteral("OK"));
}

// Only a digest file whose bytes equal the computed raw digest passes. Reading DigestSize + 1
// bytes makes a file with even one extra byte differ in size.
bool MainWindow::CheckSha256(const QString& path)
{
    const QByteArray digest = FileHash(path);
    QFile digestFile(Firmware::DigestPath(path));
    if (!digestFile.open(QIODevice::ReadOnly)) {
        ShowDigestMessage(int(Firmware::DigestResult::DigestMissing), path);
        return false;
    }
    const QByteArray stored = digestFile.read(Firmware::DigestSize + 1);
    digestFile.close();
    // Only the raw digest itself passes: an empty or short file never does.
    if (digest.size() != Firmware::DigestSize || stored != digest) {
        ShowDigestMessage(int(Firmware::DigestResult::Mismatch), path);
        return false;
    }
    return true;
}

bool MainWindow::CheckModuleFolder(const QString& folder)
{
    if (!InstallableFolder(folder)) {
        qDebug().noquote() << "Module folder cannot be installed:" << folder;
        ShowCriticalBox(WarningTitle, QStringLiteral("Не могу установить модуль из папки ") + ShortName(folder),
                        QStringLiteral("OK"));
        return false;
    }
    // The whole folder is copied: every file in it needs its digest.
    QStringList entries;
    // The walk goes into subfolders and includes hidden and system entries; sorting keeps the
    // order of the failure boxes the same from run to run.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    entries.sort();
    for (const QString& entry : entries) {
        const QFileInfo info(entry);
        // Links and special files are refused, since only plain files can be checked against a
        // digest.
        if (info.isSymLink() || (!info.isDir() && !info.isFile())) {
            ShowDigestMessage(int(Firmware::DigestResult::Mismatch), entry);
            return false;
        }
        if (info.isDir() || entry.endsWith(QLatin1String(".sha256")))
            continue;
        if (!CheckSha256(entry))
            return false;
    }
    return true;
}

// Chooses one of two mount roots by the machine's host name.
QString MainWindow::MediaFolder()
{
    return QSysInfo::machineHostName() == QLatin1String("raspberrypi") ? QStringLiteral("/media/rpi")
                                                                       : QStringLiteral("/media/orangepi");
}

bool MainWindow::OpenFileDialog(QString& fileName, const QString& caption, const QString& filter,
                                bool firmwareFolder)
{
    // Both the application attribute and the dialog option select the non-native dialog.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QFileDialog dialog(this, caption);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilter(filter);
    dialog.setViewMode(QFileDialog::List);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setFont(QFont(QStringLiteral("Liberation Sans"), 13));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Путь"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));

    const QString programDir = QDir::cleanPath(ProgramDir());
    // Images start in the firmware subfolder and archives in the program folder.
    QString start = firmwareFolder ? QDir::cleanPath(programDir + QStringLiteral("/firmware")) : programDir;
    const QDir media(MediaFolder());
    // The entry list includes "." and "..", so more than two entries means the media folder holds
    // something, and the dialog starts there instead.
    if (media.exists() && media.entryList(QDir::AllEntries | QDir::System | QDir::Hidden).size() > 2)
        start = media.path();
    dialog.setSidebarUrls({QUrl::fromLocalFile(start)});
    dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    return true;
}

// The caller must hide and delete the returned popup. It is a 400 by 60 box centred on the window,
// and processing events makes it appear before blocking work starts.
QWidget* MainWindow::ShowWaitMessage(const QString& text)
{
    auto* popup = new QWidget(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup->setWindowModality(Qt::ApplicationModal);
    const QRect area = geometry();
    popup->setGeometry(area.center().x() - 200, area.center().y() - 30, 400, 60);
    auto* layout = new QVBoxLayout(popup);
    layout->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(text, popup);
    label->setFont(font());
    layout->addWidget(label);
    popup->setStyleSheet(QStringLiteral("QWidget {  background-color: palette(window);  border: 3px solid "
                                        "palette(mid);}QLabel {  border: none;  padding: 10px;}"));
    popup->show();
    QCoreApplication::processEvents();
    return popup;
}

void MainWindow::Archive()
{
    QString archivePath;
    // Only a zip archive can be chosen.
    if (!OpenFileDialog(archivePath, QStringLiteral("Открыть архив с прошивками"), QStringLiteral("*.zip"), false))
        return;
    AnalyseArchive(archivePath);
}

// Extracts into a TUnpackFolder and refuses archives that offer two images for one board. The
// folder is then kept in archiveFolders because rows point at files inside it. On an early return
// the unique_ptr destroys it. Finally each row gets the entries that fit it and pass their checks.
void MainWindow::AnalyseArchive(const QString& archivePath)
{
    QWidget* popup = ShowWaitMessage(QStringLiteral("Идет анализ архива. Пожалуйста подождите..."));
    const auto closePopup = [popup] {
        popup->hide();
        popup->deleteLater();
    };

    auto folder = std::make_unique<TUnpackFolder>();
    QStringList entries;
    if (!folder->isValid() || !Firmware::ExtractArchive(archivePath, folder->path(), &entries, nullptr)) {
        closePopup();
        ShowCriticalBox(WarningTitle, QStringLiteral("Не могу распаковать архив ") + ShortName(archivePath),
                        QStringLiteral("OK"));
        return;
    }
    const QString target = QDir::cleanPath(folder->path());

    QTableWidget* table = ui->tableWidget;
    const int idDev = UpdaterConfig.Devices[CurrentDevice].IdDev;
    // One image per board: which of two the operator meant is not guessed.
    for (int row = 0; row < table->rowCount(); ++row) {
        // Module rows are not checked for duplicates.
        if (!Board(row).Path.isEmpty())
            continue;
        QString first;
        for (const QString& entry : entries) {
            if (entry.contains(QLatin1String(".sha256"))
                || !Firmware::FileFitsRow(target + QLatin1Char('/') + entry, idDev, Board(row), target))
                continue;
            if (first.isEmpty()) {
                first = entry;
                continue;
            }
            closePopup();
            ShowCriticalBox(WarningTitle, QStringLiteral("В архиве две прошивки одной платы: ") + first
                                              + QStringLiteral(" и ") + entry,
                            QStringLiteral("OK"));
            return;
        }
    }
    archiveFolders.push_back(std::move(folder));

    // The new archive replaces what earlier ones offered; files picked one
    // by one stay.
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* fresh = table->item(row, 2);
        if (fresh->data(ArchiveRootRole).toString().isEmpty())
            continue;
        fresh->setText(QString());
        fresh->setData(FilePathRole, QVariant());
        fresh->setData(ArchiveRootRole, QVariant());
        UpdateRowState(row);
    }

    // Entries are tried in archive order; when several pass for one row, the last one stays in
    // column 2.
    for (int row = 0; row < table->rowCount(); ++row) {
        const bool isModule = !Board(row).Path.isEmpty();
        for (const QString& entry : entries) {
            if (entry.contains(QLatin1String(".sha256")))
                continue;
            const QString path = target + QLatin1Char('/') + entry;
            if (!Firmware::FileFitsRow(path, idDev, Board(row), target)) {
                // Entries that fit no row are still digest-checked, so every file without a valid
                // digest shows its box in this pass.
                CheckSha256(path);
                continue;
            }
            if (!CheckSha256(path))
                continue;
            if (!isModule && !ImageHasData(path))
                continue;
            // The run copies the module's whole folder: every file in it
            // must pass (the failing ones have their boxes from this pass).
            if (isModule
                && (!ModuleFilesPresent(QFileInfo(path).absolutePath(), Board(row).File)
                    || !Firmware::VerifyModuleFolder(target, Board(row).Folder, nullptr)))
                continue;
            QTableWidgetItem* fresh = table->item(row, 2);
            fresh->setText(GetFileVersion(target, entry, isModule));
            fresh->setData(FilePathRole, path);
            fresh->setData(ArchiveRootRole, target);
            UpdateRowState(row);
        }
    }
    // Start follows the new offers before the popup goes away.
    UpdateStartButton();
    closePopup();
}

// The event is always accepted; while busy, the flags stop the run, and Update calls close again
// once it has ended.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (IsBusy) {
        CancelRequested = true;
        CloseRequested = true;
    }
    event->accept();
}
