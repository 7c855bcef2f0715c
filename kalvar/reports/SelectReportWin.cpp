/*
 * Lets the user pick measurements for a complex report, one or more per report method. The upper
 * table holds a row per method and assigned measurement, grouped by method code, and the lower
 * table lists every measurement of the object's tests that fits the current upper row. Clicking a
 * lower row assigns that measurement to the current upper row, and the plus, minus, erase and view
 * buttons add, remove, clear or open rows. SetValues fills the tables from a method list and an
 * optional saved report. BuildSelection turns the rows back into (code, measurement) pairs for OK,
 * for the preview and for GetValues.
 */
#include "SelectReportWin.h"

#include "ComplexReport.h"
#include "Constants.h"
#include "MessageBoxes.h"
#include "Pixmaps.h"
#include "Settings.h"
#include "TemplateWin.h"
#include "ComplexReportLevel.h"
#include "MeasurementLevel.h"
#include "TestLevel.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

#include <memory>

namespace {

// Used both as the default header section size and as the row height, so the fixed button columns
// are 48 wide and the rows 48 high, with the 32-pixel buttons centred in them.
constexpr int RowHeight = 48;
constexpr int ButtonSize = 32;

// The plus icon marks the first row of a method group and the minus icon every row added after it
// (see AddMethodRow).
const QString PlusIcon = QStringLiteral(":/icons/onebit_31_plus.png");
const QString MinusIcon = QStringLiteral(":/icons/onebit_32_minus.png");
const QString EraseIcon = QStringLiteral(":/icons/onebit_erase.png");
const QString ViewIcon = QStringLiteral(":/icons/onebit_02_view.png");
const QString PlusTip = QStringLiteral("Добавить ещё один метод в отчёт");
const QString MinusTip = QStringLiteral("Убрать метод из отчёта");
const QString EraseTip = QStringLiteral("Убрать измерение из отчёта");
const QString ViewTip = QStringLiteral("Просомтр измерения");

// Method table columns.
enum { ColMethod = 0, ColPlusMinus = 1, ColMeasurement = 2, ColErase = 3, ColView = 4, MethodColumns = 5 };
// Measurement table columns.
enum { ColTest = 0, ColMeasText = 1, ColMeasView = 2, MeasColumns = 3 };

// The cell keeps only the raw pointer and takes no ownership. A null measurement is stored as an
// invalid QVariant, which LevelOf turns back into nullptr.
QVariant LevelData(TMeasurementLevel* measurement)
{
    return measurement ? QVariant::fromValue(static_cast<void*>(measurement)) : QVariant();
}

// Reverses LevelData and expects the item's UserRole data to have been set by it. A null item or
// empty data gives nullptr.
TMeasurementLevel* LevelOf(const QTableWidgetItem* item)
{
    if (!item)
        return nullptr;
    const QVariant data = item->data(Qt::UserRole);
    return data.isValid() ? static_cast<TMeasurementLevel*>(data.value<void*>()) : nullptr;
}

// Clearing the editable flag, together with NoEditTriggers on both tables, keeps cell texts from
// being typed over.
QTableWidgetItem* ReadOnlyItem(const QString& text = QString())
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A 32 x 32 tool button centred in its cell.
QToolButton* PlaceButton(QTableWidget* table, int row, int column, const QString& icon, const QString& tip)
{
    // The zero-margin holder is there so the button can be centred in its cell. The table takes
    // the holder, and CellButton later finds the button again with findChild.
    auto* holder = new QWidget(table);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QToolButton(holder);
    button->setFixedSize(ButtonSize, ButtonSize);
    button->setIconSize(QSize(ButtonSize, ButtonSize));
    button->setIcon(QIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(button, 0, Qt::AlignCenter);
    table->setCellWidget(row, column, holder);
    return button;
}

// Keeps the selected rows marked while the table has no focus.
void KeepSelectionColors(QTableWidget* table)
{
    // The inactive highlight colours are copied from the active ones, so the chosen method row
    // stays marked while the user works in the other table.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    table->setPalette(palette);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QTableWidget* MakeTable(QWidget* parent, const char* name)
{
    // Rows are selected whole, one at a time. The horizontal scroll bar is off so that the
    // stretched columns share the visible width.
    auto* table = new QTableWidget(parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setIconSize(QSize(48, 48));
    table->verticalHeader()->hide();
    return table;
}

} // namespace

// rowCode is a method row's code and kind a measurement's TestMode. Group codes accept a span in
// enum order: for ttFreqFix, any kind from ttFreqFix to ttFreqFixC inclusive. The Tr codes take
// their A-to-C span plus the Tr code itself, the resistance codes go by the test predicates, and
// every other code needs an exact match.
bool TSelectReportWin::IsMethodCompatible(int kind, int rowCode)
{
    using namespace TDevice;
    switch (rowCode) {
    case ttFreqFix:
        return kind >= ttFreqFix && kind <= ttFreqFixC;
    case ttFreq:
        return kind >= ttFreq && kind <= ttFreqC;
    case ttR60:
    case ttR600:
        return IsBushingTest(kind) && IsResistanceTest(kind);
    case ttFreqFixTr:
        return (kind >= ttFreqFixA && kind <= ttFreqFixC) || kind == ttFreqFixTr;
    case ttFreqTr:
        return (kind >= ttFreqA && kind <= ttFreqC) || kind == ttFreqTr;
    case ttR60Tr:
    case ttR600Tr:
        return IsWindingTest(kind) && IsResistanceTest(kind);
    default:
        return kind == rowCode;
    }
}

// The checks run in this order, so a code that several predicates accept gets the first matching
// title. Codes that none accept get the fallback text.
QString ReportMethodTitle(int rowCode)
{
    using namespace TDevice;
    if (IsFixedFreqTest(rowCode))
        return MethodTitleTg;
    if (IsSweepTest(rowCode))
        return MethodTitleTgFreq;
    if (IsResistanceTest(rowCode))
        return MethodTitleResistance;
    if (IsFreeTest(rowCode))
        return QStringLiteral("Свободное измерение");
    return QStringLiteral("Неизвестный метод");
}

QString ReportMethodIcon(int rowCode)
{
    return TreeIconOfTestMode(rowCode);
}

// Gives the time as day.month.year hours:minutes, with the comment in brackets after it when there
// is one. A null measurement or an invalid time gives an empty string, which leaves the cell
// blank.
QString ReportMeasurementText(const TDBLevel* measurement)
{
    if (!measurement || !measurement->Time.isValid())
        return QString();
    QString text = NumberLocale.toString(measurement->Time, QStringLiteral("dd.MM.yyyy HH:mm"));
    if (!measurement->Comment.isEmpty())
        text += QStringLiteral(" (") + measurement->Comment + QLatin1Char(')');
    return text;
}

// ---------------------------------------------------------------- form

TSelectReportWin::TSelectReportWin(QWidget* parent)
    : QWidget(parent)
{
    // The form has to exist before anything below touches the tables. window() is a TTemplateWin
    // only when the panel sits in such a frame, as InstallReportScreens arranges. Without one no
    // frame buttons are wired, so OK and the report button cannot be reached.
    SetupForm();
    m_Frame = qobject_cast<TTemplateWin*>(window());
    if (m_Frame) {
        connect(m_Frame->toolButton_Cancel, &QToolButton::clicked, m_Frame, &QDialog::reject);
        connect(m_Frame->toolButton_Ok, &QToolButton::clicked, this, &TSelectReportWin::onOkPressed);
        connect(m_Frame->toolButton_Report, &QToolButton::clicked, this, &TSelectReportWin::ComplexReportWin);
        m_Frame->toolButton_Report->setToolTip(QStringLiteral("Показать отчёт"));
        m_Frame->EnableButtons({TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_REPORT,
                                TTemplateWin::BTN_KEYBOARD});
        m_Frame->DisableButtons({TTemplateWin::BTN_DATABASE});
    }

    for (QTableWidget* table : {tableWidget_Method, tableWidget_Meas1})
        KeepSelectionColors(table);

    // The method table's header is hidden in SetupForm, so its five columns get no labels.
    tableWidget_Method->setColumnCount(MethodColumns);
    QHeaderView* header = tableWidget_Method->horizontalHeader();
    // This default size is what sets the width of the Fixed button columns.
    header->setDefaultSectionSize(RowHeight);
    header->setSectionResizeMode(ColMethod, QHeaderView::Stretch);
    header->setSectionResizeMode(ColPlusMinus, QHeaderView::Fixed);
    header->setSectionResizeMode(ColMeasurement, QHeaderView::Stretch);
    header->setSectionResizeMode(ColErase, QHeaderView::Fixed);
    header->setSectionResizeMode(ColView, QHeaderView::Fixed);

    tableWidget_Meas1->setColumnCount(MeasColumns);
    tableWidget_Meas1->setHorizontalHeaderLabels(
        {QStringLiteral("Испытание"), QStringLiteral("Список измерений"), QString()});
    header = tableWidget_Meas1->horizontalHeader();
    header->setDefaultSectionSize(RowHeight);
    header->setSectionResizeMode(ColTest, QHeaderView::Stretch);
    header->setSectionResizeMode(ColMeasText, QHeaderView::Stretch);
    header->setSectionResizeMode(ColMeasView, QHeaderView::Fixed);

    // Both tables use fixed 48-pixel rows to fit the 48-pixel method icons and the buttons.
    for (QTableWidget* table : {tableWidget_Method, tableWidget_Meas1}) {
        table->verticalHeader()->setDefaultSectionSize(RowHeight);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }

    // A click on a row that is already current does not emit currentRowChanged, so the click is
    // connected as well and rebuilds the list.
    connect(tableWidget_Method, &QTableWidget::cellClicked, this, &TSelectReportWin::on_MethodCellClicked);
    // A swipe or a key moves the current row without a click: the list
    // below follows every move.
    connect(tableWidget_Method->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { FillMeasurements(); });
    // Clicking anywhere in a lower row assigns that row's measurement to the current method row.
    connect(tableWidget_Meas1, &QTableWidget::cellClicked, this, &TSelectReportWin::on_MeasCellClicked);
}

TSelectReportWin::~TSelectReportWin() = default;

// Builds the widgets by hand. The name field spans the two grid columns above the method table and
// the measurement table below it.
void TSelectReportWin::SetupForm()
{
    setObjectName(QStringLiteral("TSelectReportWin"));
    resize(734, 484);
    setFont(QFont(QStringLiteral("Liberation Sans"), 14, QFont::Bold));
    setWindowTitle(QStringLiteral("Выбор измерений для отчёта"));
    setWhatsThis(QStringLiteral("Комплексный отчет по результатам испытаний"));

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Raised);
    gridLayout->addWidget(frame, 0, 0);

    gridLayout_2 = new QGridLayout(frame);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setContentsMargins(0, 0, 0, 0);

    lineEdit_Name = new QLineEdit(frame);
    lineEdit_Name->setObjectName(QStringLiteral("lineEdit_Name"));
    lineEdit_Name->setMinimumHeight(30);
    lineEdit_Name->setMaxLength(50);
    gridLayout_2->addWidget(lineEdit_Name, 0, 0, 1, 2);

    tableWidget_Method = MakeTable(frame, "tableWidget_Method");
    tableWidget_Method->horizontalHeader()->hide();
    gridLayout_2->addWidget(tableWidget_Method, 2, 0, 1, 2);

    tableWidget_Meas1 = MakeTable(frame, "tableWidget_Meas1");
    gridLayout_2->addWidget(tableWidget_Meas1, 3, 0, 1, 2);

    setTabOrder(lineEdit_Name, tableWidget_Method);
    setTabOrder(tableWidget_Method, tableWidget_Meas1);
}

// ---------------------------------------------------------------- rows

int TSelectReportWin::RowCode(int row) const
{
    // A missing method item gives 0, which FillMeasurements and BuildSelection treat as a row with
    // no method.
    const QTableWidgetItem* item = tableWidget_Method->item(row, ColMethod);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

TMeasurementLevel* TSelectReportWin::RowMeasurement(int row) const
{
    return LevelOf(tableWidget_Method->item(row, ColMeasurement));
}

// A null table or a cell without a widget gives nullptr.
QToolButton* TSelectReportWin::CellButton(QTableWidget* table, int row, int column) const
{
    QWidget* holder = table ? table->cellWidget(row, column) : nullptr;
    return holder ? holder->findChild<QToolButton*>() : nullptr;
}

// Rows shift whenever rows are inserted or removed, so the button lambdas capture the button and
// look up its row at click time instead of keeping an index. The result is -1 when the button is
// no longer in the column.
int TSelectReportWin::ButtonRow(QTableWidget* table, int column, const QToolButton* button) const
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (CellButton(table, row, column) == button)
            return row;
    return -1;
}

// The method item carries the code in UserRole for RowCode. The empty measurement item and the
// buttons are placed before SetRowMeasurement so that it can fill the item and set the erase and
// view buttons' enabled state.
void TSelectReportWin::AddMethodRow(int row, int code, bool first, TMeasurementLevel* measurement)
{
    tableWidget_Method->insertRow(row);
    QTableWidgetItem* method = ReadOnlyItem(ReportMethodTitle(code));
    method->setIcon(QIcon(GetPixmap(ReportMethodIcon(code))));
    method->setData(Qt::UserRole, code);
    tableWidget_Method->setItem(row, ColMethod, method);
    tableWidget_Method->setItem(row, ColMeasurement, ReadOnlyItem());

    // Only the first row of a group gets plus, which adds a row. Later rows get minus, which
    // removes them, so a group's first row can never be removed.
    QToolButton* plusMinus = PlaceButton(tableWidget_Method, row, ColPlusMinus, first ? PlusIcon : MinusIcon,
                                         first ? PlusTip : MinusTip);
    if (first)
        connect(plusMinus, &QToolButton::clicked, this, [this, plusMinus] { AddRowAfterGroup(plusMinus); });
    else
        connect(plusMinus, &QToolButton::clicked, this, [this, plusMinus] { RemoveRow(plusMinus); });
    QToolButton* erase = PlaceButton(tableWidget_Method, row, ColErase, EraseIcon, EraseTip);
    connect(erase, &QToolButton::clicked, this, [this, erase] { EraseMeasurement(erase); });
    QToolButton* view = PlaceButton(tableWidget_Method, row, ColView, ViewIcon, ViewTip);
    connect(view, &QToolButton::clicked, this, [this, view] { ViewRowMeasurement(view); });
    SetRowMeasurement(row, measurement);
}

// Returns false and leaves the row as it was when the measurement's mode does not fit the row's
// code. A null measurement clears the text and disables erase and view.
bool TSelectReportWin::SetRowMeasurement(int row, TMeasurementLevel* measurement)
{
    // A row takes only a measurement of its own method.
    if (measurement && !IsMethodCompatible(measurement->TestMode, RowCode(row)))
        return false;
    QTableWidgetItem* item = tableWidget_Method->item(row, ColMeasurement);
    if (!item) {
        item = ReadOnlyItem();
        tableWidget_Method->setItem(row, ColMeasurement, item);
    }
    item->setText(ReportMeasurementText(measurement));
    item->setData(Qt::UserRole, LevelData(measurement));
    for (int column : {ColErase, ColView})
        if (QToolButton* button = CellButton(tableWidget_Method, row, column))
            button->setEnabled(measurement != nullptr);
    return true;
}

// A null object changes nothing. An empty method list sets only the name and leaves m_Object and
// the tables as they were.
void TSelectReportWin::SetValues(TDBLevel* object, const QList<unsigned>& methods, TComplexReportLevel* report)
{
    if (!object)
        return;
    lineEdit_Name->setText(report ? report->Name() : QStringLiteral("Комплексный отчёт"));
    if (methods.isEmpty())
        return;
    m_Object = object;
    tableWidget_Method->setRowCount(0);
    for (unsigned method : methods) {
        const int code = int(method);
        bool first = true;
        if (report) {
            // The selection may hold several measurements under one code, and each non-null one
            // becomes a row. For methods {A, B} with two saved measurements under A and none under
            // B, the rows are A (plus, first), A (minus, second) and B (plus, empty).
            const auto range = report->Selection.equal_range(code);
            for (auto it = range.first; it != range.second; ++it) {
                if (!it->second)
                    continue;
                AddMethodRow(tableWidget_Method->rowCount(), code, first, it->second);
                first = false;
            }
        }
        if (first)
            AddMethodRow(tableWidget_Method->rowCount(), code, true, nullptr);
    }
    // Making row 0 current from the emptied table normally fires currentRowChanged, which fills
    // the list. The explicit call covers the case where it does not; an extra fill is harmless
    // because the list is cleared first.
    tableWidget_Method->setCurrentCell(0, 0);
    FillMeasurements();
}

// Always clears the list first. It stays empty when no row is current, no object is set, or the
// row's code is 0.
void TSelectReportWin::FillMeasurements()
{
    tableWidget_Meas1->setRowCount(0);
    const int current = tableWidget_Method->currentRow();
    if (current < 0 || !m_Object)
        return;
    const int code = RowCode(current);
    if (code == 0)
        return;
    TMeasurementLevel* chosen = RowMeasurement(current);
    int chosenRow = -1;
    // Tests and their children are loaded only when needed. Only TTestLevel children of the object
    // and TMeasurementLevel children of those tests are listed.
    m_Object->EnsureLoaded();
    for (TDBLevel* child : m_Object->Children()) {
        auto* test = dynamic_cast<TTestLevel*>(child);
        if (!test)
            continue;
        test->EnsureLoaded();
        // Each test's children are walked from last to first, so within a test the list shows them
        // in reverse child order.
        for (int i = test->ChildCount() - 1; i >= 0; --i) {
            auto* measurement = dynamic_cast<TMeasurementLevel*>(test->ChildAt(i));
            if (!measurement || !IsMethodCompatible(measurement->TestMode, code))
                continue;
            const int row = tableWidget_Meas1->rowCount();
            tableWidget_Meas1->insertRow(row);
            tableWidget_Meas1->setItem(row, ColTest, ReadOnlyItem(test->Name()));
            QTableWidgetItem* text = ReadOnlyItem(ReportMeasurementText(measurement));
            text->setData(Qt::UserRole, LevelData(measurement));
            tableWidget_Meas1->setItem(row, ColMeasText, text);
            QToolButton* view = PlaceButton(tableWidget_Meas1, row, ColMeasView, ViewIcon, ViewTip);
            // The lambda holds the measurement itself. The button dies with its row at the next
            // rebuild.
            connect(view, &QToolButton::clicked, this, [measurement] { measurement->OnView(); });
            if (measurement == chosen)
                chosenRow = row;
        }
    }
    // Setting the current cell from code does not emit cellClicked, so marking the row's own
    // measurement does not assign it again.
    if (chosenRow >= 0)
        tableWidget_Meas1->setCurrentCell(chosenRow, ColMeasText);
}

void TSelectReportWin::on_MethodCellClicked(int, int)
{
    FillMeasurements();
}

void TSelectReportWin::on_MeasCellClicked(int, int)
{
    // Uses the current rows rather than the clicked cell's coordinates. Any click has already made
    // the clicked row current, since the table selects whole rows.
    const int methodRow = tableWidget_Method->currentRow();
    const int measRow = tableWidget_Meas1->currentRow();
    if (methodRow < 0 || measRow < 0)
        return;
    SetRowMeasurement(methodRow, LevelOf(tableWidget_Meas1->item(measRow, ColMeasText)));
}

void TSelectReportWin::AddRowAfterGroup(const QToolButton* button)
{
    // Finds the end of the run of rows with the same code, starting after the plus row. For codes
    // [5, 5, 7] and plus on row 0, end becomes 2 and the new minus row goes in before the 7.
    const int row = ButtonRow(tableWidget_Method, ColPlusMinus, button);
    if (row < 0)
        return;
    const int code = RowCode(row);
    int end = row + 1;
    while (end < tableWidget_Method->rowCount() && RowCode(end) == code)
        ++end;
    AddMethodRow(end, code, false, nullptr);
    // Switching to the new row also fires currentRowChanged. The explicit call rebuilds the list
    // for the empty row either way.
    tableWidget_Method->setCurrentCell(end, ColMethod);
    FillMeasurements();
}

void TSelectReportWin::RemoveRow(const QToolButton* button)
{
    const int row = ButtonRow(tableWidget_Method, ColPlusMinus, button);
    if (row < 0)
        return;
    // Removing the current row makes another row current, and the list is rebuilt for it.
    tableWidget_Method->removeRow(row);
    FillMeasurements();
}

void TSelectReportWin::EraseMeasurement(const QToolButton* button)
{
    const int row = ButtonRow(tableWidget_Method, ColErase, button);
    if (row < 0)
        return;
    TMeasurementLevel* measurement = RowMeasurement(row);
    const int measRow = tableWidget_Meas1->currentRow();
    // If the lower list marks the measurement being erased, that mark is cleared too, so the list
    // no longer suggests it is still assigned.
    if (measurement && measRow >= 0 && LevelOf(tableWidget_Meas1->item(measRow, ColMeasText)) == measurement) {
        tableWidget_Meas1->setCurrentItem(nullptr);
        tableWidget_Meas1->clearSelection();
    }
    SetRowMeasurement(row, nullptr);
}

void TSelectReportWin::ViewRowMeasurement(const QToolButton* button)
{
    const int row = ButtonRow(tableWidget_Method, ColView, button);
    // Does nothing for an unknown button or a row with no measurement; the button is disabled then
    // anyway.
    if (TMeasurementLevel* measurement = row >= 0 ? RowMeasurement(row) : nullptr)
        measurement->OnView();
}

// ---------------------------------------------------------------- results

bool TSelectReportWin::BuildSelection(TComplexReportSelection& selection) const
{
    // The selection is rebuilt from nothing, so it always matches the rows exactly. Rows with code
    // 0 or no measurement add nothing. The result is false when no row has a measurement.
    selection.clear();
    for (int row = 0; row < tableWidget_Method->rowCount(); ++row) {
        const int code = RowCode(row);
        TMeasurementLevel* measurement = RowMeasurement(row);
        if (code != 0 && measurement)
            selection.insert({code, measurement});
    }
    return !selection.empty();
}

bool TSelectReportWin::GetValues(TComplexReportLevel* report)
{
    if (!report)
        return false;
    // The name is written even when no measurement is assigned and the result is false.
    report->SetName(lineEdit_Name->text());
    return BuildSelection(report->Selection);
}

void TSelectReportWin::onOkPressed()
{
    TComplexReportSelection selection;
    // OK is refused with a message box while no row has a measurement, so an accepted dialog
    // always carries at least one pair.
    if (!BuildSelection(selection)) {
        ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                       QStringLiteral("Не выбрано ни одного измерения для комплексного отчёта!"), QStringLiteral("OK"));
        return;
    }
    if (m_Frame)
        m_Frame->accept();
}

void TSelectReportWin::ComplexReportWin()
{
    TComplexReportSelection selection;
    // With nothing selected the report button does nothing and shows no message. The report is
    // shown over the frame when there is one, and the selection dialog stays open.
    if (!BuildSelection(selection))
        return;
    ShowComplexReport(m_Frame ? static_cast<QWidget*>(m_Frame) : this, m_Object, &selection);
}

// ---------------------------------------------------------------- database hooks

void InstallReportScreens()
{
    // The frame is owned by the unique_ptr, and the panel, as a child of its widgetBase, goes with
    // it on return. shown only prefills the form; target is written only after OK. Cancel or a
    // null target gives false.
    DatabaseScreens.SelectReport = [](QWidget* owner, TDBLevel* object, TComplexReportLevel* shown,
                                      TComplexReportLevel* target) {
        std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
        auto* panel = new TSelectReportWin(frame->widgetBase);
        frame->SetWidget(panel);
        panel->SetValues(object, ComplexReportMethods, shown);
        if (frame->exec() != QDialog::Accepted || !target)
            return false;
        return panel->GetValues(target);
    };
    // Shows the report for the given selection and always reports success.
    DatabaseScreens.ShowReport = [](QWidget* owner, TDBLevel* object, const TComplexReportSelection* selection) {
        ShowComplexReport(owner, object, selection);
        return true;
    };
}
