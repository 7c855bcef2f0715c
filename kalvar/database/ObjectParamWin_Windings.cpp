// Passport editor: the group of the windings, their tap changers and the
// no-load data.

#include "ObjectParamWin_Form.h"

#include "NoLoadParamsWin.h"
#include "OLTCVoltagesWin.h"
#include "TemplateWin.h"

#include <memory>

namespace Ui {

// Builds the windings grid on f. Column 0 holds the row labels and columns 1 to 3 hold HV, MV and
// LV. The rows run in this order: header, power, voltage, current, connection, group, tap changer,
// position count, nominal position, voltage-table buttons, three short-circuit rows and no-load.
// Every helper lambda captures row by reference, so each one places its widgets on the next free
// row and then advances it.
void TObjectParamWin::SetupWindings(QWidget* f)
{
    auto* g = gridLayout_ostrel = new QGridLayout(f);
    g->setObjectName(QStringLiteral("gridLayout_ostrel"));
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(12);
    // Only the three winding columns stretch, equally, so they share any spare width while the
    // label column keeps its natural size.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(3, 1);
    // The order matches column w + 1 and the endings of the member names; for example,
    // named("doubleSpinBox_Pover", suffix[0]) gives "doubleSpinBox_PoverHV".
    const char* const suffix[3] = {"HV", "MV", "LV"};
    auto named = [](const char* prefix, const char* end) { return QLatin1String(prefix) + QLatin1String(end); };
    int row = 0;

    label_Winding = Label(f, QStringLiteral("label_Winding"), Tr("Обмотка"));
    label_HV = Label(f, QStringLiteral("label_HV"), Tr("ВН"));
    label_MV = Label(f, QStringLiteral("label_MV"), Tr("СН"));
    label_LV = Label(f, QStringLiteral("label_LV"), Tr("НН"));
    g->addWidget(label_Winding, row, 0);
    QLabel* heads[3] = {label_HV, label_MV, label_LV};
    for (int w = 0; w < 3; ++w) {
        heads[w]->setAlignment(Qt::AlignCenter);
        g->addWidget(heads[w], row, w + 1);
    }
    ++row;

    // Adds one label and three double spin boxes, one per winding, all with the same decimals and
    // range. It returns them through boxes[0..2], which the caller then copies into the named
    // members.
    auto spinRow = [&](QLabel*& label, const char* labelName, const char* text, const char* prefix,
                       QDoubleSpinBox** boxes, int decimals, double min, double max) {
        label = Label(f, QLatin1String(labelName), Tr(text));
        g->addWidget(label, row, 0);
        for (int w = 0; w < 3; ++w) {
            boxes[w] = Double(f, named(prefix, suffix[w]), decimals, min, max);
            g->addWidget(boxes[w], row, w + 1);
        }
        ++row;
    };
    QDoubleSpinBox* powers[3];
    spinRow(label_PowerW, "label_PowerW", "Номинальная\nмощность, кВА", "doubleSpinBox_Pover", powers, 1, 0.1,
            10000000);
    doubleSpinBox_PoverHV = powers[0], doubleSpinBox_PoverMV = powers[1], doubleSpinBox_PoverLV = powers[2];
    QDoubleSpinBox* voltages[3];
    spinRow(label_Voltage, "label_Voltage", "Класс напря-\nжения, кВ", "doubleSpinBox_Voltage", voltages, 2, 0.1,
            9999999);
    doubleSpinBox_VoltageHV = voltages[0], doubleSpinBox_VoltageMV = voltages[1], doubleSpinBox_VoltageLV = voltages[2];
    QDoubleSpinBox* currents[3];
    spinRow(label_Current, "label_Current", "Ток, А ", "doubleSpinBox_Current", currents, 2, 0.1, 100000);
    doubleSpinBox_CurrentHV = currents[0], doubleSpinBox_CurrentMV = currents[1], doubleSpinBox_CurrentLV = currents[2];

    // Connection of each winding, one exclusive group per winding.
    label_Scheme = Label(f, QStringLiteral("label_Scheme"), Tr("Схема\nсоединения"));
    g->addWidget(label_Scheme, row, 0);
    // Pointers to the members let one loop fill each winding's row widget, button group and
    // buttons in place.
    QWidget** schemeRows[3] = {&widget_SchemeHV, &widget_SchemeMV, &widget_SchemeLV};
    QButtonGroup** schemeGroups[3] = {&buttonGroup_SchemeHV, &buttonGroup_SchemeMV, &buttonGroup_SchemeLV};
    // Only LV has a Z button, and the nullptr entries are skipped. Each button's id in its group
    // is its column here (0 Yn, 1 D, 2 Y, 3 Z), so the group's checked id gives the connection
    // code.
    QRadioButton** schemeButtons[3][4] = {
        {&radioButton_YnHV, &radioButton_DHV, &radioButton_YHV, nullptr},
        {&radioButton_YnMV, &radioButton_DMV, &radioButton_YMV, nullptr},
        {&radioButton_YnLV, &radioButton_DLV, &radioButton_YLV, &radioButton_ZLV},
    };
    const char* const schemeNames[4] = {"radioButton_Yn", "radioButton_D", "radioButton_Y", "radioButton_Z"};
    for (int w = 0; w < 3; ++w) {
        QWidget* rowWidget = *schemeRows[w] = RadioRow(f, named("widget_Scheme", suffix[w]));
        // The cast relies on the row widget from RadioRow having a QHBoxLayout.
        static_cast<QHBoxLayout*>(rowWidget->layout())->setSpacing(4);
        *schemeGroups[w] = new QButtonGroup(f);
        for (int code = 0; code < 4; ++code) {
            if (!schemeButtons[w][code])
                continue;
            // These radio buttons are created with empty text.
            QRadioButton* button = Radio(rowWidget, named(schemeNames[code], suffix[w]), QString());
            *schemeButtons[w][code] = button;
            (*schemeGroups[w])->addButton(button, code);
        }
        (*schemeButtons[w][0])->setChecked(true);
        EndRow(rowWidget);
        g->addWidget(rowWidget, row, w + 1);
    }
    ++row;

    label_Group = Label(f, QStringLiteral("label_Group"), Tr("Номер группы"));
    // The group number is 0 to 11 and exists only for MV and LV. Column 1 is left empty on this
    // row because HV has no group number.
    spinBox_GroupMV = Int(f, QStringLiteral("spinBox_GroupMV"), 0, 11, 0);
    spinBox_GroupLV = Int(f, QStringLiteral("spinBox_GroupLV"), 0, 11, 0);
    g->addWidget(label_Group, row, 0);
    g->addWidget(spinBox_GroupMV, row, 2);
    g->addWidget(spinBox_GroupLV, row, 3);
    ++row;

    // Tap changers, one exclusive group per winding.
    label_Switch = Label(f, QStringLiteral("label_Switch"), Tr("Переключатель\nответвлений  "));
    g->addWidget(label_Switch, row, 0);
    QWidget** switchRows[3] = {&widget_SwitchHV, &widget_SwitchMV, &widget_SwitchLV};
    QButtonGroup** switchGroups[3] = {&buttonGroup_SwitchHV, &buttonGroup_SwitchMV, &buttonGroup_SwitchLV};
    // Group ids are 0 none, 1 OLTC and 2 NLTC, the same order TapVoltagesParams uses for its kind.
    QRadioButton** switchButtons[3][3] = {
        {&radioButton_SwitchNoneHV, &radioButton_SwitchOLTCHV, &radioButton_SwitchNLTCHV},
        {&radioButton_SwitchNoneMV, &radioButton_SwitchOLTCMV, &radioButton_SwitchNLTCMV},
        {&radioButton_SwitchNoneLV, &radioButton_SwitchOLTCLV, &radioButton_SwitchNLTCLV},
    };
    const char* const switchNames[3] = {"radioButton_SwitchNone", "radioButton_SwitchOLTC", "radioButton_SwitchNLTC"};
    const char* const switchTexts[3] = {"Нет", "РПН", "ПБВ"};
    // Each of the three tap-changer groups starts on none, its button 0.
    for (int w = 0; w < 3; ++w) {
        QWidget* rowWidget = *switchRows[w] = RadioRow(f, named("widget_Switch", suffix[w]));
        static_cast<QHBoxLayout*>(rowWidget->layout())->setSpacing(5);
        *switchGroups[w] = new QButtonGroup(f);
        for (int kind = 0; kind < 3; ++kind) {
            QRadioButton* button = Radio(rowWidget, named(switchNames[kind], suffix[w]), Tr(switchTexts[kind]));
            *switchButtons[w][kind] = button;
            (*switchGroups[w])->addButton(button, kind);
        }
        (*switchButtons[w][0])->setChecked(true);
        EndRow(rowWidget);
        g->addWidget(rowWidget, row, w + 1);
    }
    ++row;

    // Same as spinRow, but for integer boxes limited to 1 to 99, all starting at value.
    auto intRow = [&](QLabel*& label, const char* labelName, const char* text, const char* prefix, QSpinBox** boxes,
                      int value) {
        label = Label(f, QLatin1String(labelName), Tr(text));
        g->addWidget(label, row, 0);
        for (int w = 0; w < 3; ++w) {
            boxes[w] = Int(f, named(prefix, suffix[w]), 1, 99, value);
            g->addWidget(boxes[w], row, w + 1);
        }
        ++row;
    };
    QSpinBox* counts[3];
    // Defaults are 19 positions with position 10 nominal. TapVoltagesParams requires count >=
    // nominal.
    intRow(label_SwitchCount, "label_SwitchCount", "Количество\nположений ", "spinBox_SwitchCount", counts, 19);
    spinBox_SwitchCountHV = counts[0], spinBox_SwitchCountMV = counts[1], spinBox_SwitchCountLV = counts[2];
    QSpinBox* defaults[3];
    intRow(label_SwitchDefault, "label_SwitchDefault", "Номинальное\nположение", "spinBox_SwitchDefault", defaults,
           10);
    spinBox_SwitchDefaultHV = defaults[0], spinBox_SwitchDefaultMV = defaults[1], spinBox_SwitchDefaultLV = defaults[2];

    label_SwichVoltage = Label(f, QStringLiteral("label_SwichVoltage"), Tr("Таблица\nнапряжений"));
    g->addWidget(label_SwichVoltage, row, 0);
    QPushButton** tapButtons[3] = {&pushButton_SwichVoltageHV, &pushButton_SwichVoltageMV, &pushButton_SwichVoltageLV};
    // Each button opens the tap-voltage table of its own winding, on a taller row with a 32 px
    // icon.
    for (int w = 0; w < 3; ++w) {
        auto* button = new QPushButton(QStringLiteral("-"), f);
        button->setObjectName(named("pushButton_SwichVoltage", suffix[w]));
        button->setIcon(QIcon(QStringLiteral(":/icons/onebit_05_mr2.png")));
        button->setIconSize(QSize(32, 32));
        button->setMinimumHeight(44);
        *tapButtons[w] = button;
        g->addWidget(button, row, w + 1);
    }
    ++row;

    // Short-circuit voltages of the winding pairs.
    label_ShortCircuitVoltage = Label(f, QStringLiteral("label_ShortCircuitVoltage"), Tr("Напряжение\nКЗ, %"));
    // The caption spans three rows. Each pair name goes in column 1 and its box in column 2, one
    // pair per row, so row advances three times in the loop.
    g->addWidget(label_ShortCircuitVoltage, row, 0, 3, 1);
    label_ShortCircuitVoltageHV = Label(f, QStringLiteral("label_ShortCircuitVoltageHV"), Tr("ВН-НН"));
    label_ShortCircuitVoltageMV = Label(f, QStringLiteral("label_ShortCircuitVoltageMV"), Tr("ВН-СН"));
    label_ShortCircuitVoltageLV = Label(f, QStringLiteral("label_ShortCircuitVoltageLV"), Tr("СН-НН"));
    doubleSpinBox_ShortCircuitVoltageHVLV = Double(f, QStringLiteral("doubleSpinBox_ShortCircuitVoltageHVLV"), 3, 0.001, 99.999);
    doubleSpinBox_ShortCircuitVoltageHVMV = Double(f, QStringLiteral("doubleSpinBox_ShortCircuitVoltageHVMV"), 3, 0.001, 99.999);
    doubleSpinBox_ShortCircuitVoltageMVLV = Double(f, QStringLiteral("doubleSpinBox_ShortCircuitVoltageMVLV"), 3, 0.001, 99.999);
    // Index i ties a pair label to its box: the HV label sits beside the HV-LV box, MV beside
    // HV-MV and LV beside MV-LV. CheckedWindings3 sets the same pairing in the label texts.
    QLabel* scLabels[3] = {label_ShortCircuitVoltageHV, label_ShortCircuitVoltageMV, label_ShortCircuitVoltageLV};
    QDoubleSpinBox* scBoxes[3] = {doubleSpinBox_ShortCircuitVoltageHVLV, doubleSpinBox_ShortCircuitVoltageHVMV,
                                  doubleSpinBox_ShortCircuitVoltageMVLV};
    for (int i = 0; i < 3; ++i) {
        scLabels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(scLabels[i], row, 1);
        g->addWidget(scBoxes[i], row, 2);
        ++row;
    }

    // The no-load row comes last; its caption is three lines and may also wrap.
    label_NoLoad = Label(f, QStringLiteral("label_NoLoad"), Tr("Заводские данные\nпараметров\nхолостого хода"));
    label_NoLoad->setWordWrap(true);
    pushButton_NoLoadParams = new QPushButton(Tr("Параметры ХХ"), f);
    pushButton_NoLoadParams->setObjectName(QStringLiteral("pushButton_NoLoadParams"));
    pushButton_NoLoadParams->setMinimumHeight(44);
    g->addWidget(label_NoLoad, row, 0);
    g->addWidget(pushButton_NoLoadParams, row, 1);
}

} // namespace Ui

// The bool argument is ignored; the state is read from the radio buttons. Every MV widget, MV's
// phase input widgets and both MV short-circuit pairs are enabled only when the transformer is not
// two-winding. The column and pair captions are then rebuilt from WindingName.
void TObjectParamWin::CheckedWindings3(bool)
{
    const bool three = !ui->radioButton_Windings2->isChecked();
    QList<QWidget*> mv = {
        ui->label_MV,
        ui->doubleSpinBox_PoverMV,
        ui->doubleSpinBox_VoltageMV,
        ui->doubleSpinBox_CurrentMV,
        ui->spinBox_GroupMV,
        ui->radioButton_YnMV,
        ui->radioButton_DMV,
        ui->radioButton_YMV,
        ui->radioButton_SwitchNoneMV,
        ui->radioButton_SwitchOLTCMV,
        ui->radioButton_SwitchNLTCMV,
        ui->spinBox_SwitchCountMV,
        ui->spinBox_SwitchDefaultMV,
        ui->pushButton_SwichVoltageMV,
        ui->doubleSpinBox_ShortCircuitVoltageHVMV,
        ui->doubleSpinBox_ShortCircuitVoltageMVLV,
        ui->label_ShortCircuitVoltageMV,
        ui->label_ShortCircuitVoltageLV,
        ui->label_InputMV,
    };
    // Index 1 of these per-phase arrays is the MV row, and all three phases p are added.
    for (int p = 0; p < 3; ++p) {
        mv << ui->lineEdit_InputBrand[1][p] << ui->comboBox_Isol[1][p] << ui->doubleSpinBox_tg[1][p]
           << ui->doubleSpinBox_C[1][p];
    }
    for (QWidget* widget : mv)
        widget->setEnabled(three);
    // A two-winding transformer cannot keep a tap changer on its disabled MV column.
    if (!three)
        ui->radioButton_SwitchNoneMV->setChecked(true);

    // WindingName gets 4 when Windings3R is checked and 3 otherwise.
    const int windings = ui->radioButton_Windings3R->isChecked() ? 4 : 3;
    const QString names[3] = {WindingName(windings, 0), WindingName(windings, 1), WindingName(windings, 2)};
    ui->label_HV->setText(names[0]);
    ui->label_MV->setText(names[1]);
    ui->label_LV->setText(names[2]);
    ui->label_InputHV->setText(names[0]);
    ui->label_InputMV->setText(names[1]);
    ui->label_InputLV->setText(names[2]);
    // Pair captions are HV-LV, HV-MV and MV-LV, in the same label order as the grid.
    ui->label_ShortCircuitVoltageHV->setText(names[0] + QLatin1Char('-') + names[2]);
    ui->label_ShortCircuitVoltageMV->setText(names[0] + QLatin1Char('-') + names[1]);
    ui->label_ShortCircuitVoltageLV->setText(names[1] + QLatin1Char('-') + names[2]);
}

// When Auto is checked, Windings3R cannot be chosen; if it was checked, the choice moves to
// Windings3 before Windings3R is disabled. CheckedWindings3 then updates the MV widgets and the
// captions.
void TObjectParamWin::CheckedAuto(bool)
{
    if (ui->radioButton_Auto->isChecked()) {
        if (ui->radioButton_Windings3R->isChecked())
            ui->radioButton_Windings3->setChecked(true);
        ui->radioButton_Windings3R->setEnabled(false);
    } else {
        ui->radioButton_Windings3R->setEnabled(true);
    }
    CheckedWindings3(true);
}

// At most one winding keeps an OLTC and at most one keeps an NLTC, with HV taking precedence over
// MV and MV over LV. A lower winding with the same kind reverts to none. For example, OLTC on both
// HV and LV leaves LV on none. The position and table widgets of each winding are then enabled
// only while its changer is not none.
void TObjectParamWin::CheckedSwitch(bool)
{
    // The higher-voltage winding keeps a changer kind.
    auto keepHighest = [this](QRadioButton* TWindingWidgets::*kind) {
        const TWindingWidgets hv = Winding(ui, 0), mv = Winding(ui, 1), lv = Winding(ui, 2);
        if ((hv.*kind)->isChecked()) {
            if ((mv.*kind)->isChecked())
                mv.none->setChecked(true);
            if ((lv.*kind)->isChecked())
                lv.none->setChecked(true);
        } else if ((mv.*kind)->isChecked()) {
            if ((lv.*kind)->isChecked())
                lv.none->setChecked(true);
        }
    };
    keepHighest(&TWindingWidgets::oltc);
    keepHighest(&TWindingWidgets::nltc);

    // Runs after the exclusions above, so a winding just reset to none also has its widgets
    // disabled.
    for (int w = 0; w < 3; ++w) {
        const TWindingWidgets widgets = Winding(ui, w);
        const bool has = !widgets.none->isChecked();
        widgets.count->setEnabled(has);
        widgets.nominal->setEnabled(has);
        widgets.tapButton->setEnabled(has);
    }
}

// OLTC and NLTC receive the index of the winding whose button is checked, or -1 when none is. The
// loop runs from LV down to HV, so the lowest index wins if several are checked. Position counts
// are written only for the windings carrying a changer; the other entries of the record are left
// as they were.
void TObjectParamWin::ReadTapChangers(TObjectParams* record) const
{
    record->OLTC = -1;
    record->NLTC = -1;
    for (int w = 2; w >= 0; --w) {
        if (Winding(ui, w).oltc->isChecked())
            record->OLTC = w;
        if (Winding(ui, w).nltc->isChecked())
            record->NLTC = w;
    }
    for (int w = 0; w < 3; ++w) {
        if (w != record->OLTC && w != record->NLTC)
            continue;
        record->CountTaps[w] = Winding(ui, w).count->value();
        record->NominalTap[w] = Winding(ui, w).nominal->value();
    }
}

// The three slots differ only in the winding index: 0 HV, 1 MV and 2 LV.
void TObjectParamWin::TapVoltagesClickedHV()
{
    TapVoltagesParams(0);
}

void TObjectParamWin::TapVoltagesClickedMV()
{
    TapVoltagesParams(1);
}

void TObjectParamWin::TapVoltagesClickedLV()
{
    TapVoltagesParams(2);
}

// Returns false when w is out of range, the winding has no changer, the positions are invalid or
// the editor is cancelled. Positions are invalid when count <= 1, nominal <= 0, nominal > count or
// count > MaxTaps. For example, 19 positions with 10 nominal pass, while 1 position fails.
bool TObjectParamWin::TapVoltagesParams(int32_t w)
{
    if (w < 0 || w > 2)
        return false;
    const TWindingWidgets widgets = Winding(ui, w);
    // kind follows the group ids: 1 OLTC, 2 NLTC.
    int kind = 0;
    if (widgets.oltc->isChecked())
        kind = 1;
    else if (widgets.nltc->isChecked())
        kind = 2;
    if (kind == 0)
        return false;

    const int count = widgets.count->value();
    const int nominal = widgets.nominal->value();
    const double u = widgets.voltage->value();
    if (count <= 1 || nominal <= 0 || count < nominal || count > TObjectParams::MaxTaps)
        return false;

    // Positions never given start at the voltage class; the working copy
    // changes only when the editor is accepted.
    TObjectParams::TTaps shown = TapVoltages[w];
    // Only the first count entries are prepared and later read back. For example, a voltage box
    // holding 110 fills every unset position with 110 * 1000 = 110000.
    for (int i = 0; i < count; ++i)
        if (shown[i] == 0)
            shown[i] = u * 1000.0;

    // The host parent is frame when there is one, else this editor. The unique_ptr destroys the
    // host window on every return path. The panel is created as a child of the host's widgetBase.
    std::unique_ptr<TTemplateWin> tapFrame(CreateTemplateWin(frame ? static_cast<QWidget*>(frame) : this));
    auto* panel = new TOLTCVoltagesWin(tapFrame->widgetBase);
    tapFrame->SetWidget(panel);
    panel->SetParams(WindingName(CurrentWindings(), w), kind, count, nominal, u * 1000.0, shown.data());
    if (tapFrame->exec() != QDialog::Accepted)
        return false;
    // GetParams fills the first count entries of the copy, and only then is the winding's stored
    // table replaced.
    panel->GetParams(count, shown.data());
    TapVoltages[w] = shown;
    return true;
}

// Opens the no-load editor on NoLoad and writes the result back only on accept. notation is 1 for
// IEC, 2 for IEEE and 0 otherwise, the same index order as TTerminalLabels. The same threePhase
// value goes to both SetParams and GetParams.
void TObjectParamWin::NoLoadParamsClicked()
{
    std::unique_ptr<TTemplateWin> noLoadFrame(CreateTemplateWin(frame ? static_cast<QWidget*>(frame) : this));
    auto* panel = new TNoLoadParamsWin(noLoadFrame->widgetBase);
    noLoadFrame->SetWidget(panel);
    const int notation = ui->radioButton_MarkIEC->isChecked() ? 1 : ui->radioButton_MarkIEEE->isChecked() ? 2 : 0;
    const bool threePhase = ui->radioButton_3phases->isChecked();
    panel->SetParams(&NoLoad, threePhase, notation);
    if (noLoadFrame->exec() == QDialog::Accepted)
        panel->GetParams(&NoLoad, threePhase);
}
