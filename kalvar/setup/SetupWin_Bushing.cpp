/*
 * Builds and runs the bushing setup panel: the shared form parts of TSetupWinCommon are laid out
 * with a passport block, a C1/C2 choice, the controlled winding, phase checks and a six-row limit
 * table. SetParams loads a settings record and the object's passport into the widgets. GetParams
 * writes them back and derives the test mode from the mode and the phases. UpdateScheme runs after
 * each relevant click and recomputes the scheme number, the visible table rows, the picture and,
 * for a new test, the default name.
 */
#include "SetupWin_Bushing.h"

#include "Constants.h"
#include "ResultVocabulary.h"
#include "Settings.h"
#include "ShowSchemeWin.h"
#include "ObjectLevel.h"
#include "TestLevel.h"

#include <QCheckBox>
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
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Check box with an object name and a 36 px minimum height, matching the other form rows.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumHeight(36);
    return box;
}

} // namespace

TSetupWin_Bushing::TSetupWin_Bushing(QWidget* parent)
    : TSetupWinCommon(parent)
{
    // The form must exist before the connections, which use the widgets it creates.
    SetupForm();
    ConnectHost();
    ConnectCommon();
    for (QRadioButton* radio : {radio_NN1, radio_NN2, radio_HV, radio_MV, radio_LV})
        connect(radio, &QRadioButton::clicked, this, [this] { UpdateScheme(); });
    connect(radio_C1, &QRadioButton::clicked, this, &TSetupWin_Bushing::OnRadioC1);
    connect(radio_C2, &QRadioButton::clicked, this, &TSetupWin_Bushing::OnRadioC2);
    // Each lambda captures its own box so OnPhaseClicked knows which phase was clicked.
    for (QCheckBox* box : {check_A, check_B, check_C})
        connect(box, &QCheckBox::clicked, this, [this, box](bool checked) { OnPhaseClicked(box, checked); });
}

TSetupWin_Bushing::~TSetupWin_Bushing() = default;

void TSetupWin_Bushing::SetupForm()
{
    setObjectName(QStringLiteral("TSetupWin_Bushing"));
    setWindowTitle(QStringLiteral("Настройки измерения"));
    setWindowModality(Qt::WindowModal);
    resize(960, 714);

    QWidget* area = MakeScrollArea(false);

    // Creates the shared widgets used below before the form places them; the two items are the
    // combo_Delta choices, index 0 for 2,5 and index 1 for 5.
    BuildCommonWidgets(area, true, {QStringLiteral("2,5"), QStringLiteral("5")});

    auto* form = new QFormLayout(area);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setVerticalSpacing(6);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    label_Name = MakeLabel(area, "label_Name", QStringLiteral("1. Измерение диэлектрических параметров изоляции вводов"));
    QFont title = label_Name->font();
    title.setBold(true);
    label_Name->setFont(title);
    label_Name->setAlignment(Qt::AlignCenter);
    form->addRow(label_Name);
    AddNameRows(form, area);

    // Picture and passport.
    QFrame* frame_5 = nullptr;
    auto* frame = MakeSchemeFrame(area, frame_5);
    auto* passport = new QFormLayout(frame_5);
    passport->setContentsMargins(6, 0, 0, 0);
    edit_Brand = MakePassportLine(frame_5, "edit_Brand", false);
    edit_Transformator = MakePassportLine(frame_5, "edit_Transformator", false);
    edit_Phase = MakePassportLine(frame_5, "edit_Phase", true);
    edit_Windings = MakePassportLine(frame_5, "edit_Windings", true);
    passport->addRow(MakeLabel(frame_5, "label_3", QStringLiteral("Трансформатор")), edit_Brand);
    passport->addRow(MakeLabel(frame_5, "label_6", QStringLiteral("Марка")), edit_Transformator);
    auto* typeRow = new QHBoxLayout();
    typeRow->addWidget(edit_Phase);
    typeRow->addWidget(MakeLabel(frame_5, "label_9", QStringLiteral("ф.")));
    typeRow->addWidget(edit_Windings);
    typeRow->addWidget(MakeLabel(frame_5, "label_12", QStringLiteral("обм.")));
    typeRow->addStretch();
    passport->addRow(MakeLabel(frame_5, "label_15", QStringLiteral("Тип")), typeRow);
    label_Winding = MakeLabel(frame_5, "label_Winding", QStringLiteral("Обмотка"));
    frame_Split = MakeFrame(frame_5, "frame_Split");
    auto* splitLayout = new QHBoxLayout(frame_Split);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    check_Split = MakeCheck(frame_Split, "check_Split", QStringLiteral("расщепленная"));
    radio_NN1 = MakeRadio(frame_Split, "radio_NN1", QStringLiteral("НН1"));
    radio_NN2 = MakeRadio(frame_Split, "radio_NN2", QStringLiteral("НН2"));
    splitLayout->addWidget(check_Split);
    splitLayout->addWidget(radio_NN1);
    splitLayout->addWidget(radio_NN2);
    // The split-winding row starts disabled; SetParams enables the НН1/НН2 radios only for a
    // four-winding passport.
    frame_Split->setEnabled(false);
    label_Winding->setEnabled(false);
    passport->addRow(label_Winding, frame_Split);
    form->addRow(frame);

    // Measurement kind: insulation and mode.
    frame_C = MakeFrame(frame_Mode, "frame_C", true);
    auto* cLayout = new QHBoxLayout(frame_C);
    cLayout->setContentsMargins(6, 0, 6, 0);
    radio_C1 = MakeRadio(frame_C, "radio_C1", QStringLiteral("C1"));
    radio_C2 = MakeRadio(frame_C, "radio_C2", QStringLiteral("C2 (C3)"));
    radio_C1->setChecked(true);
    cLayout->addWidget(radio_C1);
    cLayout->addWidget(radio_C2);
    // Assumes frame_Mode already has a horizontal layout; frame_C goes in front of the mode radios
    // with a 24 px gap after it.
    static_cast<QHBoxLayout*>(frame_Mode->layout())->insertWidget(0, frame_C);
    static_cast<QHBoxLayout*>(frame_Mode->layout())->insertSpacing(1, 24);
    form->addRow(MakeLabel(area, "label_8", QStringLiteral("Тип измерений")), frame_Mode);

    // Measurement frame.
    frame_3 = MakeFrame(frame_Measure, "frame_3", true);
    auto* sideLayout = new QHBoxLayout(frame_3);
    sideLayout->setSpacing(16);
    radio_HV = MakeRadio(frame_3, "radio_HV", QStringLiteral("ВН"));
    radio_MV = MakeRadio(frame_3, "radio_MV", QStringLiteral("СН"));
    radio_LV = MakeRadio(frame_3, "radio_LV", QStringLiteral("НН"));
    radio_HV->setChecked(true);
    sideLayout->addWidget(radio_HV);
    sideLayout->addWidget(radio_MV);
    sideLayout->addWidget(radio_LV);
    frame_Phase = MakeFrame(frame_Measure, "frame_Phase", true);
    auto* phaseLayout = new QHBoxLayout(frame_Phase);
    phaseLayout->setSpacing(16);
    check_A = MakeCheck(frame_Phase, "check_A", QStringLiteral("A"));
    check_B = MakeCheck(frame_Phase, "check_B", QStringLiteral("B"));
    check_C = MakeCheck(frame_Phase, "check_C", QStringLiteral("C"));
    check_A->setChecked(true);
    phaseLayout->addWidget(check_A);
    phaseLayout->addWidget(check_B);
    phaseLayout->addWidget(check_C);

    auto* voltageRow = new QHBoxLayout();
    voltageRow->addWidget(box_Voltage);
    voltageRow->addWidget(MakeLabel(frame_Measure, "label_7", QStringLiteral("В")));
    voltageRow->addStretch();
    auto* sideRow = new QHBoxLayout();
    sideRow->addWidget(frame_3);
    sideRow->addStretch();
    auto* phaseRow = new QHBoxLayout();
    phaseRow->addWidget(frame_Phase);
    phaseRow->addStretch();

    // Rows 0 to 5 of the shared grid: caption, winding, phase, voltage, frequency mode and
    // averaging.
    gridLayout_Measure->addWidget(label_Freq_Setup, 0, 0, 1, 2);
    gridLayout_Measure->addWidget(MakeLabel(frame_Measure, "label_Side", QStringLiteral("Контролируемая обмотка")), 1, 0);
    gridLayout_Measure->addLayout(sideRow, 1, 1);
    gridLayout_Measure->addWidget(MakeLabel(frame_Measure, "label_10", QStringLiteral("Фаза:")), 2, 0);
    gridLayout_Measure->addLayout(phaseRow, 2, 1);
    gridLayout_Measure->addWidget(label_Voltage, 3, 0);
    gridLayout_Measure->addLayout(voltageRow, 3, 1);
    gridLayout_Measure->addWidget(label_Fix, 4, 0, Qt::AlignTop);
    gridLayout_Measure->addWidget(frame_FreqMode, 4, 1);
    gridLayout_Measure->addWidget(label_Average, 5, 0);
    gridLayout_Measure->addWidget(frame_Average, 5, 1);
    gridLayout_Measure->setColumnStretch(1, 1);
    form->addRow(frame_Measure);

    label_NormFix->setText(QStringLiteral("Параметры вводов при вводе в эксплуатацию при 20°С"));
    // Finds the caption by object name, so it relies on a QLabel named label_RIsol existing inside
    // frame_NormR.
    qobject_cast<QLabel*>(frame_NormR->findChild<QLabel*>(QStringLiteral("label_RIsol")))
        ->setText(QStringLiteral("Сопротивление изоляции ввода"));
    SetupNormTable();
    form->addRow(frame_Norm);
    form->addRow(frame_NormFix);
    form->addRow(frame_NormR);
}

void TSetupWin_Bushing::SetupNormTable()
{
    QTableWidget* table = tableWidget_Norm;
    // Rows 0 to 2 hold the ВН phases A, B, C and rows 3 to 5 the СН phases; SetParams, GetParams
    // and UpdateScheme all rely on this i and i + 3 layout.
    table->setRowCount(6);
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({QStringLiteral("Обмотка"), QStringLiteral("Фаза"), QStringLiteral("Марка"),
                                      QStringLiteral("Δtg δ, %"), QStringLiteral("δC1, %")});
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    table->setColumnWidth(0, 90);
    table->setColumnWidth(1, 80);
    table->setColumnWidth(3, 150);
    table->setColumnWidth(4, 150);
    table->verticalHeader()->setDefaultSectionSize(34);
    static const char* const phases[] = {"A", "B", "C"};
    for (int side = 0; side < 2; ++side) {
        const int first = side * 3;
        table->setSpan(first, 0, 3, 1);
        auto* sideItem = new QTableWidgetItem(side == 0 ? QStringLiteral("ВН") : QStringLiteral("СН"));
        sideItem->setTextAlignment(Qt::AlignCenter);
        table->setItem(first, 0, sideItem);
        for (int i = 0; i < 3; ++i) {
            const int row = first + i;
            table->setRowHeight(row, 34);
            auto* phaseItem = new QTableWidgetItem(QString::fromLatin1(phases[i]));
            phaseItem->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, 1, phaseItem);
            // Tg limit: 0 to 100 with 3 decimals and step 0.01, default 0.7; the capacitance limit
            // beside it takes whole numbers with step 1, default 5.
            table->setCellWidget(row, 3, MakeCellSpinBox(table, 0, 100, 3, 0.01, DefaultTgLimit));
            table->setCellWidget(row, 4, MakeCellSpinBox(table, 0, 100, 0, 1, DefaultCapLimit));
        }
    }
}

int TSetupWin_Bushing::PassportPhases() const
{
    const auto* object = dynamic_cast<const TObjectLevel*>(ObjectLevel);
    // 0 when ObjectLevel is not a TObjectLevel, so a panel without a passport counts as not
    // single-phase.
    return object ? object->Phases : 0;
}

int TSetupWin_Bushing::PassportWindings() const
{
    const auto* object = dynamic_cast<const TObjectLevel*>(ObjectLevel);
    // Two windings when there is no passport object.
    return object ? object->Windings : 2;
}

bool TSetupWin_Bushing::IsSinglePhase() const
{
    return PassportPhases() == 1;
}

double TSetupWin_Bushing::DefaultACVoltage() const
{
    // The AC default follows the insulation choice: the C2 voltage setting for C2, the ordinary
    // one otherwise.
    return radio_C2->isChecked() ? UserSettings.DefVoltC2 : UserSettings.DefVolt;
}

void TSetupWin_Bushing::ModeChanged()
{
    // Resistance (DC) measurement has no C1/C2 choice.
    frame_C->setEnabled(!radio_DC->isChecked());
}

void TSetupWin_Bushing::SetParams(TDBLevel* object, TMeasurementSettingsStruct* settings)
{
    // Unlike the base, a null object or record leaves everything untouched, Settings included.
    if (!object || !settings)
        return;
    TSetupMeasurementWinTemplate::SetParams(object, settings);
    // Reads the panel's copy, not the caller's record.
    const TMeasurementSettingsStruct& s = Settings;
    const auto* passport = dynamic_cast<const TObjectLevel*>(object);

    edit_Transformator->setText(object->Name());
    edit_Brand->setText(passport ? passport->Brand : QString());
    edit_Phase->setText(PassportPhases() != 0 ? QStringLiteral("1") : QStringLiteral("3"));
    // The sweep-range submode is selected up front; a fixed or DC record switches the main mode
    // below.
    OnRadioFreqDia(true);
    switch (PassportWindings()) {
    case 2: edit_Windings->setText(QStringLiteral("2")); break;
    case 3: edit_Windings->setText(QStringLiteral("3")); break;
    // A four-winding passport is shown as three windings with a split НН: the split box is checked
    // and НН1 chosen.
    case 4:
        edit_Windings->setText(QStringLiteral("3"));
        check_Split->setChecked(true);
        radio_NN1->setEnabled(true);
        radio_NN2->setEnabled(true);
        radio_NN1->setChecked(true);
        break;
    default: break;
    }
    // 0, 1 and 2 select ВН, СН and НН; any other value keeps the current choice.
    if (s.Windings == 0)
        radio_HV->setChecked(true);
    else if (s.Windings == 1)
        radio_MV->setChecked(true);
    else if (s.Windings == 2)
        radio_LV->setChecked(true);
    // The default name's method follows the loaded record's mode; UpdateScheme uses it for new
    // tests.
    NameKind = s.TestMode;
    radio_LV->hide();
    label_Winding->hide();
    frame_Split->hide();

    switch (s.TestMode) {
    case TDevice::ttFreqFix: case TDevice::ttFreqFixA: case TDevice::ttFreqFixB: case TDevice::ttFreqFixC:
        box_Freq->setValue(s.StartFreq);
        // The stored step picks the deviation: above 2.5 selects the second item (5), otherwise
        // the first (2,5).
        combo_Delta->setCurrentIndex(s.StepFreq > 2.5 ? 1 : 0);
        OnRadioFix(true);
        break;
    case TDevice::ttFreq: case TDevice::ttFreqA: case TDevice::ttFreqB: case TDevice::ttFreqC:
        FillSweepRange(s);
        OnRadioFreq(true);
        break;
    case TDevice::ttR60:
        radio_R60->setChecked(true);
        OnRadioDC(true);
        break;
    case TDevice::ttR600:
        radio_R600->setChecked(true);
        OnRadioDC(true);
        break;
    default:
        break;
    }
    FillFrequencyList(s);

    QCheckBox* boxes[] = {check_A, check_B, check_C};
    // DC records keep the phases as a bit mask, A = 1, B = 2, C = 4; e.g. ActivePhase 5 checks A
    // and C.
    if (radio_DC->isChecked()) {
        for (int i = 0; i < 3; ++i)
            boxes[i]->setChecked((s.ActivePhase >> i) & 1);
    } else if (!IsSinglePhase()) {
        for (int i = 0; i < 3; ++i)
            boxes[i]->setChecked(s.Phase[i]);
    } else {
        // A single-phase passport keeps only the first marked phase, or A when none is marked;
        // e.g. Phase {false, true, true} checks B alone.
        int first = -1;
        for (int i = 0; i < 3 && first < 0; ++i)
            if (s.Phase[i])
                first = i;
        if (first < 0)
            first = 0;
        for (int i = 0; i < 3; ++i)
            boxes[i]->setChecked(i == first);
    }

    // A new test keeps the panel's default voltage instead of the record's.
    if (!IsNewTest)
        box_Voltage->setValue(s.TestV);
    FillAverage(s.MeasTime);

    // A test without limits and a new test start from the panel's own
    // limits (the record's defaults are nobody's choice); the passport's
    // nameplate values are no limits.
    const bool noLimits = s.BaseTgH[0] == 0.0 || (IsNewTest && !LimitsFilled);
    // Set after the first fill, so a later SetParams on the same new test, such as a copy from the
    // archive, takes that record's limits.
    LimitsFilled = true;
    // Brands come from the passport; ВН limits go to rows 0 to 2 and СН limits to rows 3 to 5.
    for (int i = 0; i < 3; ++i) {
        auto* brandH = new QTableWidgetItem(passport ? passport->InputBrandsH[i] : QString());
        auto* brandM = new QTableWidgetItem(passport ? passport->InputBrandsM[i] : QString());
        tableWidget_Norm->setItem(i, 2, brandH);
        tableWidget_Norm->setItem(i + 3, 2, brandM);
        SetCellSpinValue(tableWidget_Norm, i, 3, noLimits ? DefaultTgLimit : s.BaseTgH[i]);
        SetCellSpinValue(tableWidget_Norm, i, 4, noLimits ? DefaultCapLimit : s.BaseCapH[i]);
        SetCellSpinValue(tableWidget_Norm, i + 3, 3, noLimits ? DefaultTgLimit : s.BaseTgM[i]);
        SetCellSpinValue(tableWidget_Norm, i + 3, 4, noLimits ? DefaultCapLimit : s.BaseCapM[i]);
    }
    FillNorms(s);
    updateVoltageMaximum();
    // setChecked emits no clicked, so OnRadioC1 and OnRadioC2 do not reset the voltage just
    // loaded; UpdateScheme then refreshes the header, rows, picture and name.
    radio_C2->setChecked(s.IsC2);
    radio_C1->setChecked(!s.IsC2);
    UpdateScheme();
}

bool TSetupWin_Bushing::GetParams(TMeasurementSettingsStruct* settings, QString* name, QString* comment)
{
    // Without a record nothing is written, and EditTestSettings reopens the frame.
    if (!settings)
        return false;
    WriteCommon(settings, name, comment);
    settings->Relay = radio_C1->isChecked() ? 1 : 0;
    settings->IsC2 = radio_C2->isChecked();
    const bool a = check_A->isChecked();
    const bool b = check_B->isChecked();
    const bool c = check_C->isChecked();
    const int count = int(a) + int(b) + int(c);
    // single is used only when exactly one phase is checked.
    const int single = a ? 1 : b ? 2 : 3; // offset of the phase alone
    if (radio_DC->isChecked()) {
        // DC: 45 for R600 and 44 for R60, with the phases as the same bit mask SetParams reads;
        // e.g. A and C give ActivePhase 5.
        settings->TestMode = radio_R600->isChecked() ? 45 : 44;
        settings->ActivePhase = (a ? 1 : 0) + (b ? 2 : 0) + (c ? 4 : 0);
    } else {
        // No phase chosen (a record that marks none): the kind of the mode
        // over several phases, so the test stays a bushing test.
        const int base = radio_Freq->isChecked() ? 34 : 30;
        // One phase adds its offset 1, 2 or 3 to the base; e.g. a sweep with only C gives 34 + 3 =
        // 37, and a fixed frequency with A and B gives 30.
        settings->TestMode = count == 1 ? base + single : base;
    }
    // Windings uses the codes SetParams reads: 0 ВН, 1 СН, 2 НН.
    if (radio_HV->isChecked())
        settings->Windings = 0;
    else if (radio_MV->isChecked())
        settings->Windings = 1;
    else if (radio_LV->isChecked())
        settings->Windings = 2;
    settings->Phase = {a, b, c};
    settings->MainFreq = PassportFrequency();
    // All six rows are read, hidden ones included, so the other winding's limits are kept.
    for (int i = 0; i < 3; ++i) {
        settings->BaseTgH[i] = CellSpinValue(tableWidget_Norm, i, 3);
        settings->BaseCapH[i] = CellSpinValue(tableWidget_Norm, i, 4);
        settings->BaseTgM[i] = CellSpinValue(tableWidget_Norm, i + 3, 3);
        settings->BaseCapM[i] = CellSpinValue(tableWidget_Norm, i + 3, 4);
    }
    WriteNorms(settings);
    return true;
}

QString TSetupWin_Bushing::NameSuffix() const
{
    // Parts are added only when the user settings ask for them; e.g. delimiter 1, IsWinding and
    // IsPhase on, ВН with A and B checked gives _ВН_A_B; НН adds no winding part.
    const QString separator = NameDelimiter(UserSettings.Delimiter);
    QString suffix;
    if (UserSettings.IsWinding) {
        if (radio_HV->isChecked())
            suffix += separator + QStringLiteral("ВН");
        else if (radio_MV->isChecked())
            suffix += separator + QStringLiteral("CН");
    }
    if (UserSettings.IsPhase) {
        if (check_A->isChecked())
            suffix += separator + QStringLiteral("A");
        if (check_B->isChecked())
            suffix += separator + QStringLiteral("B");
        if (check_C->isChecked())
            suffix += separator + QStringLiteral("C");
    }
    return suffix;
}

void TSetupWin_Bushing::UpdateScheme()
{
    // 54 is kept when no phase is checked or, on a three-phase passport, when neither ВН nor СН is
    // chosen.
    Scheme = 54;
    const bool c2 = radio_C2->isChecked();
    // The capacitance column is titled after the insulation being measured.
    if (auto* header = tableWidget_Norm->horizontalHeaderItem(4))
        header->setText(c2 ? QStringLiteral("δC2, %") : QStringLiteral("δC1, %"));
    const bool phase[] = {check_A->isChecked(), check_B->isChecked(), check_C->isChecked()};
    const int count = int(phase[0]) + int(phase[1]) + int(phase[2]);
    // The later of the checked phases.
    int last = -1;
    for (int i = 0; i < 3; ++i)
        if (phase[i])
            last = i;
    // Only one phase alone on a three-phase passport's ВН or СН side with C1 marks the scheme as
    // main.
    SchemeIsMain = false;

    static const int c2Schemes[] = {49, 50, 51};
    // On a single-phase passport the table's row visibility is left as it is.
    if (IsSinglePhase()) {
        static const int hv[] = {0, 5, 6};
        static const int mv[] = {11, 12, 13};
        // The scheme is indexed by the last checked phase; C2 ignores the winding, e.g. C2 with B
        // gives 50.
        if (last >= 0)
            Scheme = c2 ? c2Schemes[last] : radio_HV->isChecked() ? hv[last] : mv[last];
    } else if (radio_HV->isChecked() || radio_MV->isChecked()) {
        const bool hvSide = radio_HV->isChecked();
        for (int row = 0; row < 6; ++row)
            tableWidget_Norm->setRowHidden(row, hvSide ? row >= 3 : row < 3);
        if (last >= 0) {
            if (c2) {
                Scheme = c2Schemes[last];
            } else if (hvSide && PassportWindings() == 2) {
                static const int two[] = {14, 15, 16};
                // Two-winding passport on ВН: one phase gives 14, 15 or 16 and several give 17;
                // e.g. only B gives 15.
                Scheme = count == 1 ? two[last] : 17;
                SchemeIsMain = count == 1;
            } else if (hvSide) {
                static const int three[] = {2, 3, 4};
                // Other ВН passports: 2 to 4 for one phase, 1 for several.
                Scheme = count == 1 ? three[last] : 1;
                SchemeIsMain = count == 1;
            } else {
                static const int mv[] = {8, 9, 10};
                // СН: 8 to 10 for one phase, 7 for several.
                Scheme = count == 1 ? mv[last] : 7;
                SchemeIsMain = count == 1;
            }
        }
    }
    // The table shows only its visible rows.
    int height = tableWidget_Norm->horizontalHeader()->sizeHint().height() + 2 * tableWidget_Norm->frameWidth();
    for (int row = 0; row < tableWidget_Norm->rowCount(); ++row)
        if (!tableWidget_Norm->isRowHidden(row))
            height += tableWidget_Norm->rowHeight(row);
    // Sizing the table to the header, frame and visible rows leaves no empty space; e.g. three 34
    // px rows add 102 px.
    tableWidget_Norm->setFixedHeight(height);

    TShowSchemeWin::DrawScheme(label_Scheme, Scheme, AppConfig.IsStand, SchemeIsMain);
    // Only a new test's name is regenerated, from NameKind's method text plus the current suffix.
    if (IsNewTest)
        edit_Name->setText(MethodText(NameKind) + NameSuffix());
}

void TSetupWin_Bushing::OnRadioC1()
{
    // A voltage the user has edited is kept; otherwise the C1 default is restored.
    if (!VoltageEdited)
        box_Voltage->setValue(UserSettings.DefVolt);
    UpdateScheme();
}

void TSetupWin_Bushing::OnRadioC2()
{
    if (!VoltageEdited)
        box_Voltage->setValue(UserSettings.DefVoltC2);
    // Unchecking first makes click() turn A on and emit clicked, so OnPhaseClicked(check_A, true)
    // clears B and C, since C2 is exclusive, and redraws the scheme; C2 thus always starts with
    // phase A alone.
    check_A->setChecked(false);
    check_A->click();
}

void TSetupWin_Bushing::OnPhaseClicked(QCheckBox* box, bool checked)
{
    // Only one phase may be checked on a single-phase passport or with C2.
    const bool exclusive = edit_Phase->text() == QLatin1String("1") || radio_C2->isChecked();
    if (exclusive && checked) {
        for (QCheckBox* other : {check_A, check_B, check_C})
            if (other != box)
                other->setChecked(false);
    }
    // Unchecking the last checked box re-checks it, so at least one phase stays chosen.
    if (!check_A->isChecked() && !check_B->isChecked() && !check_C->isChecked())
        box->setChecked(true);
    UpdateScheme();
}
