/*
 * Builds and runs the measurement-settings panel for transformer insulation tests, which offers
 * several read-only scheme tables with tick boxes. Only one table is shown at a time, chosen by
 * the winding count, the autotransformer flag and the Main/Additional radio buttons. Ticks in that
 * table set Side and Isol. UpdateScheme turns Side and Isol into Scheme and MeasInput, then
 * redraws the scheme picture, the caption of the norm row and, for a new test, the name. SetParams
 * loads a settings record into the form and restores the ticks. GetParams writes the form back,
 * deriving the mode codes and phase flags from MeasInput.
 */
#include "SetupWin_Transformer.h"

#include "Constants.h"
#include "MessageBoxes.h"
#include "ResultVocabulary.h"
#include "Settings.h"
#include "ShowSchemeWin.h"
#include "WindingSchemes.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One row of a scheme table: the texts of its cells; a cell whose text is
// marked with a leading '+' carries a check box, '*' a ticked one; an
// empty text leaves the cell without an item (a spanned cell).
using TRow = QStringList;

// Builds a fixed, non-editable table that cannot be selected. A "+" or "*" marker is dropped from
// the shown text, but the spaces after it stay, so "*  НН" shows as "  НН" with a ticked box. Cell
// items are added only for non-empty texts, so a later setSpan can merge a cell over the empty
// ones below it.
QTableWidget* MakeSchemeTable(QWidget* parent, const char* name, const QStringList& headers,
                              const QList<TRow>& rows, bool main)
{
    auto* table = new QTableWidget(int(rows.size()), int(headers.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setMinimumHeight(28);
    header->setMinimumSectionSize(100);
    header->setDefaultSectionSize(main ? 180 : 120);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->verticalHeader()->setDefaultSectionSize(TouchRowHeight);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            QString text = rows[r][c];
            if (text.isEmpty())
                continue;
            auto* item = new QTableWidgetItem();
            if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('*'))) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                item->setCheckState(text.startsWith(QLatin1Char('*')) ? Qt::Checked : Qt::Unchecked);
                text.remove(0, 1);
            } else {
                item->setFlags(Qt::ItemIsEnabled);
                item->setTextAlignment(Qt::AlignCenter);
            }
            item->setText(text);
            table->setItem(r, c, item);
        }
    }
    // Height of all rows: the table never scrolls.
    int height = header->sizeHint().height() + 2 * table->frameWidth();
    for (int r = 0; r < table->rowCount(); ++r)
        height += table->rowHeight(r);
    table->setFixedHeight(height);
    return table;
}

// True only for items that were given a check state, which MakeSchemeTable does for marked texts
// alone. A null item or a plain text cell returns false.
bool HasCheckBox(const QTableWidgetItem* item)
{
    return item && item->data(Qt::CheckStateRole).isValid();
}

} // namespace

TSetupWin_Transformer::TSetupWin_Transformer(QWidget* parent)
    : TSetupWinCommon(parent)
{
    SetupForm();
    ConnectHost();
    ConnectCommon();
    // Changing the set of tables starts again from row 0 with isolation 0. ShowSchemeTable then
    // ticks that row where it has a box, and UpdateScheme recomputes the scheme.
    connect(radio_Main, &QRadioButton::clicked, this, [this] {
        Side = 0;
        Isol = 0;
        ShowSchemeTable(true, true);
        UpdateScheme();
    });
    connect(radio_Additional, &QRadioButton::clicked, this, [this] {
        Side = 0;
        Isol = 0;
        ShowSchemeTable(false, true);
        UpdateScheme();
    });
    // Both handlers work only on the sender's table, so each table keeps its own ticks even while
    // hidden.
    for (QTableWidget* table : {tableWidget_2_Main, tableWidget_3_Main, tableWidget_P_Main, tableWidget_A_Main})
        connect(table, &QTableWidget::itemChanged, this, &TSetupWin_Transformer::OnMainChanged);
    for (QTableWidget* table : {tableWidget_2_Additional, tableWidget_3_Additional, tableWidget_P_Additional})
        connect(table, &QTableWidget::itemChanged, this, &TSetupWin_Transformer::OnAdditionalChanged);
}

TSetupWin_Transformer::~TSetupWin_Transformer() = default;

// BuildCommonWidgets must run before the later steps, because they place widgets it creates
// (frame_Mode, box_Voltage, the frequency and averaging frames, the norm frames).
void TSetupWin_Transformer::SetupForm()
{
    setObjectName(QStringLiteral("TSetupWin_Transformer"));
    setWindowTitle(QStringLiteral("Настройки измерения"));
    setWindowModality(Qt::WindowModal);
    resize(960, 789);

    QWidget* area = MakeScrollArea(false);

    BuildCommonWidgets(area, true, {QStringLiteral("2,5"), QStringLiteral("5")});

    auto* form = new QFormLayout(area);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setVerticalSpacing(6);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    label_Name = MakeLabel(area, "label_Name",
                           QStringLiteral("2. Измерение диэлектрических параметров изоляции обмоток трансформатора"));
    QFont title = label_Name->font();
    title.setBold(true);
    label_Name->setFont(title);
    label_Name->setAlignment(Qt::AlignCenter);
    label_Name->setWordWrap(true);
    form->addRow(label_Name);
    AddNameRows(form, area);

    QFrame* frame_5 = nullptr;
    auto* frame = MakeSchemeFrame(area, frame_5);
    auto* passport = new QFormLayout(frame_5);
    passport->setContentsMargins(6, 0, 0, 0);
    edit_Brand = MakePassportLine(frame_5, "edit_Brand", false);
    edit_Transformator = MakePassportLine(frame_5, "edit_Transformator", false);
    edit_Phase = MakePassportLine(frame_5, "edit_Phase", true);
    edit_Windings = MakePassportLine(frame_5, "edit_Windings", true);
    label_Split = MakeLabel(frame_5, "label_Split", QStringLiteral("расщепленная НН"));
    label_Split->hide();
    passport->addRow(MakeLabel(frame_5, "label_3", QStringLiteral("Трансформатор")), edit_Brand);
    passport->addRow(MakeLabel(frame_5, "label_6", QStringLiteral("Марка")), edit_Transformator);
    auto* typeRow = new QHBoxLayout();
    typeRow->addWidget(edit_Phase);
    typeRow->addWidget(MakeLabel(frame_5, "label_9", QStringLiteral("ф.")));
    typeRow->addWidget(edit_Windings);
    typeRow->addWidget(MakeLabel(frame_5, "label_12", QStringLiteral("обм.")));
    typeRow->addWidget(label_Split);
    typeRow->addStretch();
    passport->addRow(MakeLabel(frame_5, "label_15", QStringLiteral("Тип")), typeRow);
    form->addRow(frame);

    // frame_6 holds the caption, the two radio buttons and all seven scheme tables, which start
    // hidden until ShowSchemeTable picks one.
    frame_6 = MakeFrame(area, "frame_6", true);
    SetupSchemeTables(frame_6);
    form->addRow(frame_6);

    auto* frame_2 = MakeFrame(area, "frame_2");
    auto* modeLayout = new QHBoxLayout(frame_2);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->addWidget(MakeLabel(frame_2, "label_8", QStringLiteral("Тип измерений")));
    modeLayout->addSpacing(12);
    modeLayout->addWidget(frame_Mode, 1);
    form->addRow(frame_2);

    auto* voltageRow = new QHBoxLayout();
    voltageRow->addWidget(box_Voltage);
    voltageRow->addWidget(MakeLabel(frame_Measure, "label_7", QStringLiteral("В")));
    voltageRow->addStretch();
    gridLayout_Measure->addWidget(label_Freq_Setup, 0, 0, 1, 2);
    gridLayout_Measure->addWidget(label_Voltage, 1, 0);
    gridLayout_Measure->addLayout(voltageRow, 1, 1);
    gridLayout_Measure->addWidget(label_Fix, 2, 0, Qt::AlignTop);
    gridLayout_Measure->addWidget(frame_FreqMode, 2, 1);
    gridLayout_Measure->addWidget(label_Average, 3, 0);
    gridLayout_Measure->addWidget(frame_Average, 3, 1);
    gridLayout_Measure->setColumnStretch(1, 1);
    form->addRow(frame_Measure);

    label_NormFix->setText(QStringLiteral("Параметры обмоток при вводе в эксплуатацию при 20°С"));
    // Relabels a label created inside frame_NormR, found by its object name. The lookup assumes
    // that label exists.
    frame_NormR->findChild<QLabel*>(QStringLiteral("label_RIsol"))->setText(QStringLiteral("Сопротивление изоляции обмоток"));
    // Must run before frame_Norm is added, so the norm table has its columns and its fixed height
    // when laid out.
    SetupNormTable();
    form->addRow(frame_Norm);
    form->addRow(frame_NormFix);
    form->addRow(frame_NormR);
}

void TSetupWin_Transformer::SetupSchemeTables(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    auto* head = new QHBoxLayout();
    auto* caption = MakeLabel(parent, "label_Schemes", QStringLiteral("Схемы измерений"));
    radio_Main = MakeRadio(parent, "radio_Main", QStringLiteral("Основные"));
    radio_Additional = MakeRadio(parent, "radio_Additional", QStringLiteral("Дополнительные"));
    // Main is the default. SetParams later sets the radio button from the saved record.
    radio_Main->setChecked(true);
    head->addWidget(caption);
    head->addSpacing(24);
    head->addWidget(radio_Main);
    head->addSpacing(16);
    head->addWidget(radio_Additional);
    head->addStretch();
    layout->addLayout(head);

    const QStringList mainHeaders = {QStringLiteral("Измеряемая обмотка"), QStringLiteral("Заземленная обмотка"),
                                     QStringLiteral("№ схемы")};
    const QStringList addHeaders = {QStringLiteral("Обмотка"), QStringLiteral("Участок изоляции"),
                                    QStringLiteral("Заземлено"), QStringLiteral("Экран"), QStringLiteral("№ схемы")};
    auto S = [](const char* text) { return QString::fromUtf8(text); };

    tableWidget_2_Main = MakeSchemeTable(parent, "tableWidget_2_Main", mainHeaders,
        {{S("*  НН"), S("ВН, Бак"), S("Т.2.Z.Н.1")},
         {S("+  ВН"), S("НН, Бак"), S("Т.2.Z.В.1")},
         {S("+  ВН + НН"), S("Бак"), S("Т.2.Z.ВН.1")}}, true);
    tableWidget_3_Main = MakeSchemeTable(parent, "tableWidget_3_Main", mainHeaders,
        {{S("*  ВН"), S("СН, НН, Бак"), S("Т.3.Z.В.1")},
         {S("+  СН"), S("ВН, НН, Бак"), S("Т.3.Z.С.1")},
         {S("+  НН"), S("ВН, СН, Бак"), S("Т.3.Z.Н.1")},
         {S("+  ВН + СН"), S("НН, Бак"), S("Т.3.Z.ВС.1")},
         {S("+  ВН + СН + НН"), S("Бак"), S("Т.3.Z.ВСН.1")}}, true);
    tableWidget_P_Main = MakeSchemeTable(parent, "tableWidget_P_Main", mainHeaders,
        {{S("*  НН1"), S("НН2, Бак, ВН"), S("Т.P.Z.Н1.1")},
         {S("+  НН2"), S("НН1, Бак, ВН"), S("Т.P.Z.Н2.1")},
         {S("+  ВН + НН1"), S("НН2, Бак"), S("Т.P.Z.ВН1.1")},
         {S("+  ВН + НН2"), S("НН1, Бак"), S("Т.P.Z.ВН2.1")},
         {S("+  ВН + НН1 + НН2"), S("Бак"), S("Т.3.Z.ВН12.1")}}, true);
    tableWidget_A_Main = MakeSchemeTable(parent, "tableWidget_A_Main", mainHeaders,
        {{S("*  ВН, СН"), S("НН"), S("T.A.Z.В.1")},
         {S("+  НН"), S("ВН, СН"), S("T.A.Z.Н.1")}}, true);
    tableWidget_2_Additional = MakeSchemeTable(parent, "tableWidget_2_Additional", addHeaders,
        {{S("*  ВН"), S("*  ВН-НН"), S("НН"), S("Бак"), S("Т.2.Z+.В.1")},
         {QString(), S("+  ВН-Бак"), S("Бак"), S("НН"), S("Т.2.Z+.В.2")},
         {S("+  НН"), S("НН-Бак"), S("Бак"), S("ВН"), S("Т.2.Z+.Н.1")}}, false);
    // The ВН tick spans rows 0 and 1, so one winding row covers both of its isolation sections in
    // column 1.
    tableWidget_2_Additional->setSpan(0, 0, 2, 1);
    tableWidget_3_Additional = MakeSchemeTable(parent, "tableWidget_3_Additional", addHeaders,
        {{S("*  ВН"), S("*  ВН-СН"), S("СН"), S("НН, Бак"), S("Т.3.Z+.В.1")},
         {QString(), S("+  ВН-НН"), S("НН"), S("СН, Бак"), S("Т.3.Z+.В.2")},
         {QString(), S("+  ВН-Бак"), S("Бак"), S("СН, НН"), S("Т.3.Z+.В.3")},
         {S("+  СН"), S("СН-НН"), S("НН"), S("ВН, Бак"), S("Т.3.Z+.С.1")},
         {S("+  НН"), S("НН-Бак"), S("Бак"), S("ВН, СН"), S("Т.3.Z+.Н.1")}}, false);
    tableWidget_3_Additional->setSpan(0, 0, 3, 1);
    tableWidget_P_Additional = MakeSchemeTable(parent, "tableWidget_P_Additional", addHeaders,
        {{S("*  ВН"), S("*  ВН-НН1"), S("НН1"), S("НН2, Бак"), S("Т.P.Z+.В.1")},
         {QString(), S("+  ВН-НН2"), S("НН2"), S("НН1, Бак"), S("Т.P.Z+.В.2")},
         {QString(), S("+  ВН-Бак"), S("Бак"), S("НН1, НН2"), S("Т.P.Z+.В.3")},
         {S("+  НН1"), S("+  НН1-Бак"), S("Бак"), S("ВН, НН2"), S("Т.P.Z+.Н1.1")},
         {QString(), S("+  НН1-НН2"), S("НН2"), S("ВН, Бак"), S("Т.P.Z+.Н1.2")},
         {S("+  НН2"), S("НН2-Бак"), S("Бак"), S("ВН, НН1"), S("Т.P.Z+.Н2.1")}}, false);
    // The P table has two spans: ВН over rows 0 to 2 and НН1 over rows 3 and 4. Row 5 (НН2) has no
    // box in column 1.
    tableWidget_P_Additional->setSpan(0, 0, 3, 1);
    tableWidget_P_Additional->setSpan(3, 0, 2, 1);

    for (QTableWidget* table : SchemeTables()) {
        layout->addWidget(table);
        table->hide();
    }
}

// The order here sets which table VisibleSchemeTable finds first, and it is the list every show or
// hide loop walks.
QList<QTableWidget*> TSetupWin_Transformer::SchemeTables() const
{
    return {tableWidget_2_Main, tableWidget_3_Main, tableWidget_P_Main, tableWidget_A_Main,
            tableWidget_2_Additional, tableWidget_3_Additional, tableWidget_P_Additional};
}

// Checks isHidden rather than isVisible, so the table chosen by ShowSchemeTable is found even
// before the window is on screen. Returns null when no table was chosen.
QTableWidget* TSetupWin_Transformer::VisibleSchemeTable() const
{
    for (QTableWidget* table : SchemeTables())
        if (!table->isHidden())
            return table;
    return nullptr;
}

void TSetupWin_Transformer::SetupNormTable()
{
    QTableWidget* table = tableWidget_Norm;
    table->setRowCount(1);
    table->setColumnCount(3);
    // The limit is a percentage and is judged as one.
    table->setHorizontalHeaderLabels({QStringLiteral("Обмотка / Участок изоляции"), QStringLiteral("Δtg δ, %"),
                                      QStringLiteral("δC, %")});
    table->verticalHeader()->hide();
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    table->setColumnWidth(1, 160);
    table->setColumnWidth(2, 160);
    table->setRowHeight(0, 34);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setCellWidget(0, 1, MakeCellSpinBox(table, 0, 100, 3, 0.01, DefaultTgLimit));
    table->setCellWidget(0, 2, MakeCellSpinBox(table, 0, 100, 0, 1, DefaultCapLimit));
    // The height is fixed to the header plus the single 34-pixel row and the frame, so the one
    // norm row never scrolls.
    table->setFixedHeight(header->sizeHint().height() + table->rowHeight(0) + 2 * table->frameWidth());
}

// Ticking always sets Checked. Unticking only changes a cell that is now Checked, so a plain text
// cell is never given a check box and an already unticked cell emits no itemChanged.
void TSetupWin_Transformer::SetCellChecked(QTableWidget* table, int row, int column, bool tick)
{
    QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    if (!item)
        return;
    if (tick)
        item->setCheckState(Qt::Checked);
    else if (item->checkState() == Qt::Checked)
        item->setCheckState(Qt::Unchecked);
}

// Plain cells count as unticked even though checkState reads them as Unchecked.
bool TSetupWin_Transformer::IsCellChecked(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    return HasCheckBox(item) && item->checkState() == Qt::Checked;
}

// Hides every table first, so at most one is shown. An autotransformer always uses
// tableWidget_A_Main whatever main says. A winding count other than 2, 3 or 4 leaves all tables
// hidden.
void TSetupWin_Transformer::ShowSchemeTable(bool main, bool restore)
{
    for (QTableWidget* table : SchemeTables())
        table->hide();
    QTableWidget* table = nullptr;
    if (IsAutotransformer)
        table = tableWidget_A_Main;
    else if (Windings == 2)
        table = main ? tableWidget_2_Main : tableWidget_2_Additional;
    else if (Windings == 3)
        table = main ? tableWidget_3_Main : tableWidget_3_Additional;
    else if (Windings == 4)
        table = main ? tableWidget_P_Main : tableWidget_P_Additional;
    if (!table)
        return;
    table->show();
    if (!restore)
        return;
    // Only cells with a check box are ticked: a saved row that the table
    // does not offer leaves the ticks as they are, and the scheme derived
    // from Side and Isol reports the mismatch.
    if (main || table == tableWidget_A_Main) {
        if (HasCheckBox(table->item(Side, 0)))
            SetCellChecked(table, Side, 0, true);
    } else {
        // OnAdditionalChanged on column 0 resets Isol to 0 and ticks the group's default section.
        // The saved Isol is kept and restored before its own tick. Example in the P table: Side 3
        // and Isol 4 first ticks (3,1) through the handler, then ticking (4,1) moves Isol to 4 and
        // unticks (3,1).
        const int isol = Isol;
        if (HasCheckBox(table->item(Side, 0)))
            SetCellChecked(table, Side, 0, true);
        Isol = isol;
        if (HasCheckBox(table->item(Isol, 1)))
            SetCellChecked(table, Isol, 1, true);
    }
}

// Makes column 0 act as a one-of-many choice. Unticking a ticked box re-ticks it without a
// blocker, which re-enters this handler as a fresh selection of the same row.
void TSetupWin_Transformer::OnMainChanged(QTableWidgetItem* item)
{
    if (!HasCheckBox(item))
        return;
    QTableWidget* table = item->tableWidget();
    if (item->checkState() != Qt::Checked) {
        item->setCheckState(Qt::Checked);
        return;
    }
    {
        // Blocked so the unticks below do not re-enter this handler for every row.
        const QSignalBlocker blocker(table);
        for (int row = 0; row < table->rowCount(); ++row)
            if (row != item->row())
                SetCellChecked(table, row, 0, false);
        Side = item->row();
        // The main tables have no isolation column, so Isol is always 0 for them.
        Isol = 0;
    }
    UpdateScheme();
}

// Clicks in column 0 choose the winding. Clicks in column 1 choose an isolation section of the
// ticked winding. As in OnMainChanged, an untick is turned back into a tick and then handled as a
// selection.
void TSetupWin_Transformer::OnAdditionalChanged(QTableWidgetItem* item)
{
    if (!HasCheckBox(item))
        return;
    QTableWidget* table = item->tableWidget();
    if (item->checkState() != Qt::Checked) {
        item->setCheckState(Qt::Checked);
        return;
    }
    {
        const QSignalBlocker blocker(table);
        const int row = item->row();
        if (item->column() >= 1) {
            // Rows 0 to 2 belong to the winding in row 0 and rows 3 and up to row 3, following the
            // spans. Example: in the P table a tick at (4,1) is kept only while (3,0) НН1 is
            // ticked. Otherwise it is undone under the blocker.
            const int windingRow = row > 2 ? 3 : 0;
            if (IsCellChecked(table, windingRow, 0)) {
                Isol = row;
                // Isol is the absolute row of the section, so rows 3 and 4 of the P table give
                // Isol 3 or 4.
                for (int other = 0; other < table->rowCount(); ++other)
                    if (other != row)
                        SetCellChecked(table, other, item->column(), false);
            } else {
                item->setCheckState(Qt::Unchecked);
            }
        } else {
            for (int other = 0; other < table->rowCount(); ++other)
                SetCellChecked(table, other, 1, false);
            // Picks the winding's first section as the default. Example: Windings 4 with row 3
            // ticks (3,1). Winding rows without a section box in column 1 (row 2 of the 2-table,
            // rows 3 and 4 of the 3-table, row 5 of the P table) get no section tick.
            if ((Windings == 2 && row <= 1) || (Windings == 3 && row <= 2) || (Windings == 4 && row <= 2))
                SetCellChecked(table, 0, 1, true);
            else if (Windings == 4 && row == 3)
                SetCellChecked(table, 3, 1, true);
            Isol = 0;
            Side = row;
            for (int other = 0; other < table->rowCount(); ++other)
                if (other != row)
                    SetCellChecked(table, other, 0, false);
        }
    }
    UpdateScheme();
}

void TSetupWin_Transformer::UpdateScheme()
{
    // With 0 or 1 windings Scheme and MeasInput keep their previous values, but the caption,
    // picture and name below are still refreshed.
    if (Windings != 0 && Windings != 1) {
        const TWindingScheme found =
            WindingScheme(Windings, IsAutotransformer != 0, radio_Main->isChecked(), Side, Isol);
        Scheme = found.Scheme;
        MeasInput = found.MeasInput;
        // Mismatch comes from the WindingScheme lookup for this Side and Isol. It is reported but
        // does not undo the selection.
        if (found.Mismatch)
            ShowMessageBox(QMessageBox::Critical, QStringLiteral("Внимание!"),
                           QStringLiteral("Тип трансформатора теста не соответствует текущему"), QStringLiteral("OK"));
    }
    // A new item is set each time, replacing the previous caption item of the norm row.
    auto* caption = new QTableWidgetItem(WindingPairCaption(Scheme));
    caption->setTextAlignment(Qt::AlignCenter);
    tableWidget_Norm->setItem(0, 0, caption);
    TShowSchemeWin::DrawScheme(label_Scheme, Scheme, AppConfig.IsStand, radio_Main->isChecked());
    if (IsNewTest)
        edit_Name->setText(MethodText(NameKind) + NameSuffix());
}

bool TSetupWin_Transformer::SchemeMainFlag() const
{
    return radio_Main->isChecked();
}

QString TSetupWin_Transformer::NameSuffix() const
{
    // Returns an empty suffix unless winding names are enabled in UserSettings. Otherwise it
    // returns the delimiter followed by the winding pair of the current Scheme.
    if (!UserSettings.IsWinding)
        return QString();
    return NameDelimiter(UserSettings.Delimiter) + WindingPairCaption(Scheme);
}

// The order matters here. IsAutotransformer, Windings and the radio button must be set before
// ShowSchemeTable, which picks the table from them. UpdateScheme runs last, after the ticks are
// restored.
void TSetupWin_Transformer::SetParams(TDBLevel* object, TMeasurementSettingsStruct* settings)
{
    if (!object || !settings)
        return;
    TSetupMeasurementWinTemplate::SetParams(object, settings);
    const TMeasurementSettingsStruct& s = Settings;
    // An object that is not a TObjectLevel has no passport data. Brand is then empty, the phase
    // shows "3", the winding count is 2 and the object is not an autotransformer.
    const auto* passport = dynamic_cast<const TObjectLevel*>(object);

    edit_Transformator->setText(object->Name());
    edit_Brand->setText(passport ? passport->Brand : QString());
    edit_Phase->setText(passport && passport->Phases != 0 ? QStringLiteral("1") : QStringLiteral("3"));
    IsAutotransformer = passport ? passport->IsAutotransformer : 0;
    OnRadioFreqDia(true);
    const int windings = passport ? passport->Windings : 2;
    Windings = windings;
    // A count of 4 is shown as three windings with the split low-voltage label. Any other count
    // leaves the windings text unchanged.
    if (windings == 2 || windings == 3) {
        edit_Windings->setText(QString::number(windings));
        label_Split->hide();
    } else if (windings == 4) {
        edit_Windings->setText(QStringLiteral("3"));
        label_Split->show();
    }
    if (s.IsMain)
        radio_Main->setChecked(true);
    else
        radio_Additional->setChecked(true);
    Side = s.Side;
    Isol = s.Isol;
    ShowSchemeTable(s.IsMain, true);

    NameKind = s.TestMode;
    const int kind = s.TestMode;
    if (TDevice::IsFixedFreqTest(kind)) {
        box_Freq->setValue(s.StartFreq);
        // The combo gets index 1 for a stored step above 2.5, otherwise index 0.
        combo_Delta->setCurrentIndex(s.StepFreq > 2.5 ? 1 : 0);
        OnRadioFix(true);
    } else if (TDevice::IsSweepTest(kind)) {
        FillSweepRange(s);
        OnRadioFreq(true);
    } else if (kind == TDevice::ttR60 || kind == TDevice::ttR60Tr) {
        radio_R60->setChecked(true);
        OnRadioDC(true);
    } else if (kind == TDevice::ttR600 || kind == TDevice::ttR600Tr) {
        radio_R600->setChecked(true);
        OnRadioDC(true);
    }
    FillFrequencyList(s);
    // A new test keeps the voltage already in box_Voltage instead of the record's.
    if (!IsNewTest)
        box_Voltage->setValue(s.TestV);
    FillAverage(s.MeasTime);

    // A test without limits and a new test start from the panel's own
    // limits (the record's defaults are nobody's choice); the passport's
    // nameplate values are no limits.
    const bool noLimits = s.BaseTgH[0] == 0.0 || (IsNewTest && !LimitsFilled);
    // Set after the check, so a new test uses the panel defaults only on its first SetParams.
    // Later calls load the stored limits, unless BaseTgH[0] is zero.
    LimitsFilled = true;
    SetCellSpinValue(tableWidget_Norm, 0, 1, noLimits ? DefaultTgLimit : s.BaseTgH[0]);
    SetCellSpinValue(tableWidget_Norm, 0, 2, noLimits ? DefaultCapLimit : s.BaseCapH[0]);
    FillNorms(s);
    updateVoltageMaximum();
    // Only tableWidget_A_Main exists for autotransformers, so the Additional choice is offered
    // only when IsAutotransformer is 0.
    radio_Additional->setEnabled(IsAutotransformer == 0);
    UpdateScheme();
}

// Returns false only for a null settings pointer. Otherwise it fills the record and returns true.
bool TSetupWin_Transformer::GetParams(TMeasurementSettingsStruct* settings, QString* name, QString* comment)
{
    if (!settings)
        return false;
    WriteCommon(settings, name, comment);
    settings->IsMain = radio_Main->isChecked();
    settings->Relay = 0;
    // MeasInput 2 maps to 1, 3 maps to 2 and anything else to 0. Example: fixed frequency with
    // MeasInput 3 gives TestModeFree 33.
    const int offset = MeasInput == 2 ? 1 : MeasInput == 3 ? 2 : 0;
    if (radio_Fix->isChecked()) {
        settings->TestMode = 47;
        settings->TestModeFree = 31 + offset;
    } else if (radio_Freq->isChecked()) {
        settings->TestMode = 48;
        settings->TestModeFree = 35 + offset;
    } else {
        const bool r600 = radio_R600->isChecked();
        settings->TestMode = r600 ? 50 : 49;
        settings->TestModeFree = r600 ? 45 : 44;
        // For the DC modes MeasInput 2 gives 2, 3 gives 4 and anything else 1.
        settings->ActivePhase = MeasInput == 2 ? 2 : MeasInput == 3 ? 4 : 1;
    }
    settings->Windings = -1;
    settings->Side = Side;
    settings->Isol = Isol;
    settings->Phase = {false, false, false};
    // Only MeasInput 1 to 3 sets a phase flag, exactly one of them. Any other value leaves all
    // three false.
    if (MeasInput >= 1 && MeasInput <= 3)
        settings->Phase[std::size_t(MeasInput - 1)] = true;
    settings->MainFreq = PassportFrequency();
    // The limits are read back from the spin boxes of the norm row that SetupNormTable created.
    settings->BaseTgH[0] = CellSpinValue(tableWidget_Norm, 0, 1);
    settings->BaseCapH[0] = CellSpinValue(tableWidget_Norm, 0, 2);
    WriteNorms(settings);
    return true;
}
