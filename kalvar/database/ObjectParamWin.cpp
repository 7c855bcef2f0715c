/*
 * Edits a transformer's passport, a TObjectParams record, together with its name and comment.
 * FillForm copies a record into the widgets and GetParams reads them back. The no-load data and
 * the tap voltages are held in the NoLoad and TapVoltages members, which FillForm and GetParams
 * copy without passing them through any widget. When the panel sits in a TTemplateWin, its OK
 * button runs TestAndAccept, which checks the name and each tap changer's nominal position before
 * closing. EditObjectPassport shows the frame until the caller's callback takes the result, and
 * InstallPassportEditor registers it in DatabaseScreens.
 */
#include "ObjectParamWin.h"
#include "ObjectParamWin_Form.h"

#include "DatabaseScreens.h"
#include "DatabaseWin.h"
#include "MessageBoxes.h"
#include "ObjectLevel.h"
#include "TemplateWin.h"

#include <cmath>
#include <memory>

// ---------------------------------------------------------------- functions

QString VectorGroupText(int winding, int code)
{
    // The index is the vector-group code 0..3 stored in the record and used as the button id. HV
    // gets upper-case letters and MV and LV lower-case ones, so winding 2 with code 1 gives "d";
    // any other winding or code gives the empty text.
    static const char* const hv[4] = {"YN", "D", "Y", "Z"};
    static const char* const lower[4] = {"yn", "d", "y", "zn"};
    if (code < 0 || code > 3)
        return QString();
    if (winding == 0)
        return QLatin1String(hv[code]);
    if (winding == 1 || winding == 2)
        return QLatin1String(lower[code]);
    return QString();
}

QString WindingName(int windings, int winding)
{
    // Windings 4 names the LV windings НН1 and НН2. Any other count uses ВН, СН and НН, and a
    // two-winding transformer has no name for winding 1. TestAndAccept uses these names in its
    // messages.
    if (windings == 4) {
        switch (winding) {
        case 0:
            return QStringLiteral("ВН");
        case 1:
            return QStringLiteral("НН1");
        case 2:
            return QStringLiteral("НН2");
        default:
            return QString();
        }
    }
    switch (winding) {
    case 0:
        return QStringLiteral("ВН");
    case 1:
        return windings == 2 ? QString() : QStringLiteral("СН");
    case 2:
        return QStringLiteral("НН");
    default:
        return QString();
    }
}

// Gives the relative deviation in percent regardless of sign: 10450 against 10500 gives |1 -
// 0.99524| * 100 ≈ 0.48. A zero reference gives 0, which passes TestAndAccept's 0.5 % limit.
double DeviationPercent(double value, double reference)
{
    if (reference == 0)
        return 0;
    return std::fabs(1.0 - value / reference) * 100.0;
}

// ---------------------------------------------------------------- panel

TObjectParamWin::TObjectParamWin(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TObjectParamWin)
{
    ui->setupUi(this);
    // Under any window other than a TTemplateWin, frame stays null, no tool button is connected
    // and TestAndAccept cannot close anything.
    frame = qobject_cast<TTemplateWin*>(window());

    if (frame) {
        connect(frame->toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
        connect(frame->toolButton_Ok, &QToolButton::clicked, this, &TObjectParamWin::TestAndAccept);
        connect(frame->toolButton_Database, &QToolButton::clicked, this, &TObjectParamWin::ShowDatabaseWin);
        frame->EnableButtons({TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_KEYBOARD});
    }

    // Every radio button of a group feeds the same slot, so one switch can call it twice, once
    // with false for the button turning off and once with true.
    for (QRadioButton* button : {ui->radioButton_Trans, ui->radioButton_Auto})
        connect(button, &QRadioButton::toggled, this, &TObjectParamWin::CheckedAuto);
    for (QRadioButton* button : {ui->radioButton_Windings2, ui->radioButton_Windings3, ui->radioButton_Windings3R})
        connect(button, &QRadioButton::toggled, this, &TObjectParamWin::CheckedWindings3);
    for (int w = 0; w < 3; ++w) {
        const TWindingWidgets widgets = Winding(ui, w);
        for (QRadioButton* button : {widgets.none, widgets.oltc, widgets.nltc})
            connect(button, &QRadioButton::toggled, this, &TObjectParamWin::CheckedSwitch);
    }
    connect(ui->pushButton_SwichVoltageHV, &QPushButton::clicked, this, &TObjectParamWin::TapVoltagesClickedHV);
    connect(ui->pushButton_SwichVoltageMV, &QPushButton::clicked, this, &TObjectParamWin::TapVoltagesClickedMV);
    connect(ui->pushButton_SwichVoltageLV, &QPushButton::clicked, this, &TObjectParamWin::TapVoltagesClickedLV);
    connect(ui->pushButton_NoLoadParams, &QPushButton::clicked, this, &TObjectParamWin::NoLoadParamsClicked);

    // All five identity fields share the same TextLimit maximum length.
    for (QLineEdit* edit : {ui->lineEdit_TechnologyIndex, ui->lineEdit_Brand, ui->lineEdit_Manufacturer,
                            ui->lineEdit_ProductionYear, ui->lineEdit_FactoryNumber})
        edit->setMaxLength(TextLimit);

    // Each winding's tap voltages start at 0, the value TestAndAccept treats as not entered.
    for (auto& taps : TapVoltages)
        taps.fill(0.0);
    // The frame_ostrel section starts collapsed with the plus icon; ToggleGroup flips visibility
    // and icon together, so the two stay in step.
    ui->frame_ostrel->hide();
    ui->toolButton_ostrel->setIcon(QIcon(PlusIcon));
    connect(ui->toolButton_ostrel, &QToolButton::clicked, this, &TObjectParamWin::OstrelClicked);
    connect(ui->toolButton_kalvar, &QToolButton::clicked, this, &TObjectParamWin::KalvarClicked);

    // Any change to a winding power marks it as edited, which stops PowerChanged from overwriting
    // the three boxes with the total.
    for (QDoubleSpinBox* box : {ui->doubleSpinBox_PoverHV, ui->doubleSpinBox_PoverMV, ui->doubleSpinBox_PoverLV})
        connect(box, &QDoubleSpinBox::valueChanged, this, &TObjectParamWin::onPowerValueChanged);
    connect(ui->doubleSpinBox_Power, &QDoubleSpinBox::valueChanged, this, &TObjectParamWin::PowerChanged);

    // The button texts come from the group ids, so a button's id in a scheme group is also the
    // code that GetParams stores in VectorGroup.
    for (int w = 0; w < 3; ++w) {
        const QList<QAbstractButton*> buttons = Winding(ui, w).scheme->buttons();
        for (QAbstractButton* button : buttons)
            button->setText(VectorGroupText(w, Winding(ui, w).scheme->id(button)));
    }
}

TObjectParamWin::~TObjectParamWin()
{
    delete ui;
}

// Maps the winding radio buttons to the record's Windings code: 2, 4 for Windings3R, and 3
// otherwise, also when none is checked.
int TObjectParamWin::CurrentWindings() const
{
    if (ui->radioButton_Windings2->isChecked())
        return 2;
    if (ui->radioButton_Windings3R->isChecked())
        return 4;
    return 3;
}

// The no-load values are copied here and not in FillForm, so CopyFromLevel, which goes only
// through FillForm, keeps them. An empty comment leaves the edit's current text, and a null record
// leaves the form untouched apart from the name and the comment.
void TObjectParamWin::SetParams(const TObjectParams* record, QString name, QString comment, TObjectLevel* level)
{
    Q_UNUSED(level);
    ui->lineEdit_TechnologyIndex->setText(name.isEmpty() ? tr("Трансформатор") : name);
    if (record) {
        NoLoad.NoLoad_Loses = record->NoLoad.NoLoad_Loses;
        NoLoad.NoLoad_Ratio = record->NoLoad.NoLoad_Ratio;
        FillForm(*record);
    }
    if (!comment.isEmpty())
        ui->plainTextEdit_Comment->setPlainText(comment);
    ui->lineEdit_TechnologyIndex->setFocus();
}

// The winding-count buttons are set before the tap changers because the check for MV use further
// down reads radioButton_Windings2 back from the form.
void TObjectParamWin::FillForm(const TObjectParams& r)
{
    ui->lineEdit_Brand->setText(r.Brand);
    ui->lineEdit_Manufacturer->setText(r.Manufacturer);
    ui->lineEdit_ProductionYear->setText(r.ProductionYear);
    ui->lineEdit_FactoryNumber->setText(r.FactoryNumber);

    (r.Phases == 0 ? ui->radioButton_3phases : ui->radioButton_1phase)->setChecked(true);
    ui->doubleSpinBox_Power->setValue(r.Power);

    CheckIfValid(ui->radioButton_Trans, r.IsAutotransformer == 0);
    CheckIfValid(ui->radioButton_Auto, r.IsAutotransformer == 1);
    CheckIfValid(ui->radioButton_Windings2, r.Windings == 2);
    CheckIfValid(ui->radioButton_Windings3, r.Windings == 3);
    CheckIfValid(ui->radioButton_Windings3R, r.Windings == 4);
    ui->doubleSpinBox_Frequency->setValue(r.Frequency);

    // Called directly because setChecked emits toggled only when the state changes, so a record
    // that matches the current buttons would otherwise leave the slots unrun.
    CheckedAuto(true);
    CheckedWindings3(true);

    for (int w = 0; w < 3; ++w) {
        const TWindingWidgets widgets = Winding(ui, w);
        widgets.power->setValue(r.PhasePower[w]);
        widgets.voltage->setValue(r.PhaseVoltage[w]);
        widgets.current->setValue(r.PhaseCurrent[w]);
        // HV and MV know Yn, D, Y; LV also Z.
        CheckIfValid(widgets.scheme->button(r.VectorGroup[w]), r.VectorGroup[w] >= 0 && r.VectorGroup[w] <= 3);
    }
    ui->spinBox_GroupMV->setValue(r.GroupNumber[1]);
    ui->spinBox_GroupLV->setValue(r.GroupNumber[2]);
    ui->doubleSpinBox_ShortCircuitVoltageHVLV->setValue(r.ShortCircuitVoltage[0]);
    ui->doubleSpinBox_ShortCircuitVoltageHVMV->setValue(r.ShortCircuitVoltage[1]);
    ui->doubleSpinBox_ShortCircuitVoltageMVLV->setValue(r.ShortCircuitVoltage[2]);

    // With two windings the MV winding carries no tap changer.
    const bool mvUsed = !ui->radioButton_Windings2->isChecked();
    // OLTC and NLTC hold the index of the winding that carries that tap changer. Values outside
    // 0..2 select nothing, and MV (1) is accepted only when MV is in use.
    if (r.OLTC >= 0 && r.OLTC <= 2 && (r.OLTC != 1 || mvUsed))
        Winding(ui, r.OLTC).oltc->setChecked(true);
    if (r.NLTC >= 0 && r.NLTC <= 2 && (r.NLTC != 1 || mvUsed))
        Winding(ui, r.NLTC).nltc->setChecked(true);
    // The tap count and nominal position are loaded only for the windings named by OLTC or NLTC;
    // the other windings' spin boxes keep what they show.
    for (int w = 0; w < 3; ++w) {
        if (w != r.OLTC && w != r.NLTC)
            continue;
        Winding(ui, w).count->setValue(r.CountTaps[w]);
        Winding(ui, w).nominal->setValue(r.NominalTap[w]);
    }

    TapVoltages = r.TapVoltages;

    const auto brands = ByWinding(r.InputBrandsH, r.InputBrandsM, r.InputBrandsL);
    const auto isols = ByWinding(r.InputIsolH, r.InputIsolM, r.InputIsolL);
    const auto tgs = ByWinding(r.BaseTgH, r.BaseTgM, r.BaseTgL);
    const auto caps = ByWinding(r.BaseCapH, r.BaseCapM, r.BaseCapL);
    for (int w = 0; w < 3; ++w) {
        for (int p = 0; p < 3; ++p) {
            ui->lineEdit_InputBrand[w][p]->setText((*brands[w])[p]);
            QComboBox* box = ui->comboBox_Isol[w][p];
            // Isolation codes are 1-based in the record. A code of 0, or one out of range, gives
            // index -1, which clears the selection, and GetParams maps no selection back to 0.
            const int index = (*isols[w])[p] - 1;
            box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
            ui->doubleSpinBox_tg[w][p]->setValue((*tgs[w])[p]);
            ui->doubleSpinBox_C[w][p]->setValue((*caps[w])[p]);
        }
    }

    CheckIfValid(ui->radioButton_Copper, r.WindingMaterial == 1);
    CheckIfValid(ui->radioButton_Aluminum, r.WindingMaterial == 2);
    CheckIfValid(ui->radioButton_IsolOil, r.WindingIsol == 1);
    CheckIfValid(ui->radioButton_IsolGas, r.WindingIsol == 2);
    CheckIfValid(ui->radioButton_IsolWipe, r.WindingIsol == 3);
    CheckIfValid(ui->radioButton_MarkGOST, r.PhasesMark == 0);
    CheckIfValid(ui->radioButton_MarkIEC, r.PhasesMark == 1);
    CheckIfValid(ui->radioButton_MarkIEEE, r.PhasesMark == 2);

    CheckedSwitch(true);
    // The winding-power setValue calls above marked the powers as edited; resetting the flag lets
    // the total drive them again until the user changes one.
    PowerEdited = false;
}

// name is filled even when r is null, and then only the comment is read as well. The result is
// true in every case.
bool TObjectParamWin::GetParams(TObjectParams* r, QString* name, QString* comment)
{
    if (name)
        *name = ui->lineEdit_TechnologyIndex->text().simplified();
    if (!r) {
        if (comment)
            *comment = ui->plainTextEdit_Comment->toPlainText();
        return true;
    }

    r->Brand = ui->lineEdit_Brand->text().simplified();
    r->Manufacturer = ui->lineEdit_Manufacturer->text().simplified();
    r->ProductionYear = ui->lineEdit_ProductionYear->text().simplified();
    r->FactoryNumber = ui->lineEdit_FactoryNumber->text().simplified();

    // Phases 0 means three-phase, matching FillForm.
    r->Phases = ui->radioButton_3phases->isChecked() ? 0 : 1;
    r->Power = ui->doubleSpinBox_Power->value();
    r->IsAutotransformer = ui->radioButton_Auto->isChecked() ? 1 : 0;
    r->Windings = CurrentWindings();
    r->Frequency = ui->doubleSpinBox_Frequency->value();

    for (int w = 0; w < 3; ++w) {
        const TWindingWidgets widgets = Winding(ui, w);
        r->PhasePower[w] = widgets.power->value();
        r->PhaseVoltage[w] = widgets.voltage->value();
        r->PhaseCurrent[w] = widgets.current->value();
        const int code = widgets.scheme->checkedId();
        // D and Y for every winding, Z for LV only; anything else star with neutral.
        r->VectorGroup[w] = (code == 1 || code == 2 || (code == 3 && w == 2)) ? code : 0;
    }
    // HV has no group number, so slot 0 is always written as 0.
    r->GroupNumber = {0, ui->spinBox_GroupMV->value(), ui->spinBox_GroupLV->value()};
    r->ShortCircuitVoltage = {ui->doubleSpinBox_ShortCircuitVoltageHVLV->value(),
                              ui->doubleSpinBox_ShortCircuitVoltageHVMV->value(),
                              ui->doubleSpinBox_ShortCircuitVoltageMVLV->value()};

    const auto brands = ByWinding(r->InputBrandsH, r->InputBrandsM, r->InputBrandsL);
    const auto isols = ByWinding(r->InputIsolH, r->InputIsolM, r->InputIsolL);
    const auto tgs = ByWinding(r->BaseTgH, r->BaseTgM, r->BaseTgL);
    const auto caps = ByWinding(r->BaseCapH, r->BaseCapM, r->BaseCapL);
    for (int w = 0; w < 3; ++w) {
        for (int p = 0; p < 3; ++p) {
            (*brands[w])[p] = ui->lineEdit_InputBrand[w][p]->text();
            (*isols[w])[p] = ui->comboBox_Isol[w][p]->currentIndex() + 1;
            (*tgs[w])[p] = ui->doubleSpinBox_tg[w][p]->value();
            (*caps[w])[p] = ui->doubleSpinBox_C[w][p]->value();
        }
    }

    // TestAndAccept checks the same tap changer values that ReadTapChangers produces here.
    ReadTapChangers(r);
    r->TapVoltages = TapVoltages;

    // When nothing is checked, material and isolation read as 0; the mark reads 0 both for the
    // GOST button and for no selection.
    r->WindingMaterial = ui->radioButton_Copper->isChecked() ? 1 : ui->radioButton_Aluminum->isChecked() ? 2 : 0;
    r->WindingIsol = ui->radioButton_IsolOil->isChecked()    ? 1
                     : ui->radioButton_IsolGas->isChecked()  ? 2
                     : ui->radioButton_IsolWipe->isChecked() ? 3
                                                             : 0;
    r->PhasesMark = ui->radioButton_MarkIEC->isChecked() ? 1 : ui->radioButton_MarkIEEE->isChecked() ? 2 : 0;

    r->NoLoad.NoLoad_Loses = NoLoad.NoLoad_Loses;
    r->NoLoad.NoLoad_Ratio = NoLoad.NoLoad_Ratio;

    if (comment)
        *comment = ui->plainTextEdit_Comment->toPlainText();
    return true;
}

void TObjectParamWin::onPowerValueChanged(double)
{
    PowerEdited = true;
}

// setValue emits valueChanged, which sets PowerEdited through onPowerValueChanged, so the flag is
// cleared again after the three copies. A box that already holds d emits nothing.
void TObjectParamWin::PowerChanged(double d)
{
    // The winding powers follow the total until one of them is edited.
    if (PowerEdited)
        return;
    ui->doubleSpinBox_PoverHV->setValue(d);
    ui->doubleSpinBox_PoverMV->setValue(d);
    ui->doubleSpinBox_PoverLV->setValue(d);
    PowerEdited = false;
}

void TObjectParamWin::ToggleGroup(QWidget* group, QWidget* button)
{
    // Both callers pass their QToolButton, which the static_cast relies on.
    auto* tool = static_cast<QToolButton*>(button);
    if (group->isHidden()) {
        group->show();
        tool->setIcon(QIcon(MinusIcon));
    } else {
        group->hide();
        tool->setIcon(QIcon(PlusIcon));
    }
}

void TObjectParamWin::OstrelClicked()
{
    ToggleGroup(ui->frame_ostrel, ui->toolButton_ostrel);
}

void TObjectParamWin::KalvarClicked()
{
    ToggleGroup(ui->frame_kalvar, ui->toolButton_kalvar);
}

// Only a TObjectLevel can be copied; any other level returns false and leaves the form as it is.
// The copy goes through FillForm, so NoLoad, the name and the comment stay as they were.
bool TObjectParamWin::CopyFromLevel(TDBLevel* level)
{
    const auto* object = dynamic_cast<const TObjectLevel*>(level);
    if (!object)
        return false;
    TObjectParams copy;
    static_cast<const TObjectParams*>(object)->CopyTo(&copy);
    FillForm(copy);
    return true;
}

bool TObjectParamWin::ShowDatabaseWin()
{
    // The dialog is parented to the frame when there is one and is deleted when the function
    // returns.
    std::unique_ptr<TDatabaseWin> dialog(new TDatabaseWin(frame ? static_cast<QWidget*>(frame) : this, nullptr,
                                                          TDatabaseWin::ModeObject, true));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    // Cancelling the database window returns false without touching the form.
    return CopyFromLevel(dialog->CurrentLevel());
}

void TObjectParamWin::TestAndAccept()
{
    // A name made only of spaces counts as empty.
    if (ui->lineEdit_TechnologyIndex->text().trimmed().isEmpty()) {
        ShowMessageBox(QMessageBox::Critical, tr("Ошибка"), tr("Технологический индекс не может быть пустым !"),
                       tr("OK"));
        return;
    }

    // Reads the tap changer widgets into a throw-away record, so the checks see what GetParams
    // would store.
    TObjectParams scratch;
    ReadTapChangers(&scratch);
    const int windings = CurrentWindings();
    for (int w = 0; w < 3; ++w) {
        // With two windings MV carries no tap changer, so it is not checked.
        if (w == 1 && windings == 2)
            continue;
        if (w != scratch.OLTC && w != scratch.NLTC)
            continue;
        const QString name = WindingName(windings, w);
        const int count = scratch.CountTaps[w];
        const int nominal = scratch.NominalTap[w];
        // The nominal position must lie in 1..count and within MaxTaps, because
        // TapVoltages[w][nominal - 1] is read next.
        if (nominal <= 0 || nominal > count || nominal > TObjectParams::MaxTaps) {
            ShowMessageBox(QMessageBox::Critical, tr("Ошибка"),
                           tr("Неверное номинальное положение на обмотке ") + name + QStringLiteral(" !"), tr("OK"));
            return;
        }
        const double v = TapVoltages[w][nominal - 1];
        // The winding voltage is scaled by 1000 to compare with the tap voltages in V: 10.5 gives
        // 10500 V, and a nominal tap voltage of 10450 V deviates by about 0.48 % and passes.
        const double classVoltage = Winding(ui, w).voltage->value() * 1000.0;
        // A zero tap voltage is taken as not entered and skips the check.
        if (v != 0 && DeviationPercent(v, classVoltage) > 0.5) {
            ShowMessageBox(QMessageBox::Critical, tr("Ошибка"),
                           tr("Напряжение на номинальном положении РПН/ПБВ на обмотке ") + name +
                               tr("\nне соответствует значению Класс напряжения трансформатора !"),
                           tr("OK"));
            return;
        }
    }
    // Only a hosting frame can be accepted; without one the OK path ends here.
    if (frame)
        frame->accept();
}

// ---------------------------------------------------------------- caller

bool EditObjectPassport(QWidget* owner, const TObjectParams& passport, const QString& name, const QString& comment,
                        TObjectLevel* object,
                        const std::function<bool(const TObjectParams& passport, const QString& name,
                                                 const QString& comment)>& accept)
{
    // The frame is owned here and deleted on return, and the panel goes with it as a child of
    // widgetBase.
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
    auto* panel = new TObjectParamWin(frame->widgetBase);
    frame->SetWidget(panel);
    panel->SetParams(&passport, name, comment, object);
    // Each accepted run starts from a fresh copy of passport, so any field GetParams leaves alone
    // keeps the passport's value. If the callback refuses, the dialog is shown again with the
    // panel as the user left it. A null callback takes the first accepted result, and Cancel
    // returns false.
    while (frame->exec() == QDialog::Accepted) {
        TObjectParams edited = passport;
        QString editedName, editedComment;
        panel->GetParams(&edited, &editedName, &editedComment);
        if (!accept || accept(edited, editedName, editedComment))
            return true;
    }
    return false;
}

void InstallPassportEditor()
{
    // Registers the editor, so calls through DatabaseScreens.EditPassport reach
    // EditObjectPassport.
    DatabaseScreens.EditPassport = EditObjectPassport;
}
