/*
 * Declares the hand-built form of the passport editor, Ui::TObjectParamWin, which holds plain
 * pointers to every widget, plus helpers that ObjectParamWin*.cpp share. setupUi builds the outer
 * frame and nameplate rows, then calls SetupWindings and SetupBushings to fill the two group
 * frames. The private static factories each create a widget under a given parent, set its object
 * name and apply the shared sizing, so Qt parent ownership frees everything with the window.
 * ObjectParamForm supplies icons, the grid width, the Tr wrapper and Winding, which gathers one
 * winding's controls so callers can loop over HV, MV and LV by index.
 */
#pragma once

// The hand-written form of the passport editor and the helpers its files
// share. Private to ObjectParamWin*.cpp.

#include "ObjectParamWin.h"
#include "NumberSpinBox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include <array>

namespace ObjectParamForm {

// Resource paths of the two group-toggle icons; setupUi starts both toggles with MinusIcon.
inline const QString PlusIcon = QStringLiteral(":/icons/onebit_31_plus.png");
inline const QString MinusIcon = QStringLiteral(":/icons/onebit_32_minus_green.png");
constexpr int TextLimit = 50;
// Minimum width given by Double, Int and the bushing combo boxes, so the three winding columns of
// a grid start equal instead of sizing to their content.
constexpr int GridFieldWidth = 110;

// The Ui class has no Q_OBJECT and so no tr of its own; routing through TObjectParamWin::tr puts
// every form string in that class's translation context.
inline QString Tr(const char* text)
{
    return TObjectParamWin::tr(text);
}

} // namespace ObjectParamForm

using namespace ObjectParamForm;

namespace Ui {

// The form of the passport editor, built in code.
class TObjectParamWin
{
public:
    // Fills the whole window; its only cell (0, 0) holds the scroll area.
    QGridLayout* gridLayout;
    QScrollArea* scrollArea;
    // Created without a parent; scrollArea->setWidget at the end of setupUi reparents it and takes
    // ownership.
    QWidget* scrollAreaWidgetContents;
    QFormLayout* formLayout;

    QLabel* label_Picture;
    QLabel* label_Title;
    QLabel* label_TechnologyIndex;
    QLineEdit* lineEdit_TechnologyIndex;
    QLabel* label_Brand;
    QLineEdit* lineEdit_Brand;
    QLabel* label_Manufacturer;
    QLineEdit* lineEdit_Manufacturer;
    QLabel* label_ProductionYear;
    QLineEdit* lineEdit_ProductionYear;
    QLabel* label_FactoryNumber;
    QLineEdit* lineEdit_FactoryNumber;
    QLabel* label_Power;
    QDoubleSpinBox* doubleSpinBox_Power;
    QLabel* label_Frequency;
    QDoubleSpinBox* doubleSpinBox_Frequency;
    QLabel* label_Type;
    QWidget* widget_Type;
    QRadioButton* radioButton_Trans;
    QRadioButton* radioButton_Auto;
    QLabel* label_Phases;
    QWidget* widget_Phases;
    QRadioButton* radioButton_3phases;
    QRadioButton* radioButton_1phase;
    QLabel* label_Windings;
    QWidget* widget_Windings;
    QRadioButton* radioButton_Windings2;
    QRadioButton* radioButton_Windings3;
    QRadioButton* radioButton_Windings3R;
    QLabel* label_Material;
    QWidget* widget_Material;
    QRadioButton* radioButton_Copper;
    QRadioButton* radioButton_Aluminum;
    QLabel* label_Isol;
    QWidget* widget_Isol;
    QRadioButton* radioButton_IsolOil;
    QRadioButton* radioButton_IsolGas;
    QRadioButton* radioButton_IsolWipe;
    QLabel* label_Mark;
    QWidget* widget_Mark;
    // Only the phase-marking row also gets a button group, parented to the window; the other radio
    // rows rely on their buttons sharing one parent widget for exclusivity.
    QButtonGroup* buttonGroup_Mark;
    QRadioButton* radioButton_MarkGOST;
    QRadioButton* radioButton_MarkIEC;
    QRadioButton* radioButton_MarkIEEE;

    QToolButton* toolButton_ostrel;
    QFrame* frame_ostrel;
    QGridLayout* gridLayout_ostrel;
    QLabel* label_Winding;
    QLabel* label_HV;
    QLabel* label_MV;
    QLabel* label_LV;
    QLabel* label_PowerW;
    QDoubleSpinBox* doubleSpinBox_PoverHV;
    QDoubleSpinBox* doubleSpinBox_PoverMV;
    QDoubleSpinBox* doubleSpinBox_PoverLV;
    QLabel* label_Voltage;
    QDoubleSpinBox* doubleSpinBox_VoltageHV;
    QDoubleSpinBox* doubleSpinBox_VoltageMV;
    QDoubleSpinBox* doubleSpinBox_VoltageLV;
    QLabel* label_Current;
    QDoubleSpinBox* doubleSpinBox_CurrentHV;
    QDoubleSpinBox* doubleSpinBox_CurrentMV;
    QDoubleSpinBox* doubleSpinBox_CurrentLV;
    QLabel* label_Scheme;
    QWidget* widget_SchemeHV;
    QWidget* widget_SchemeMV;
    QWidget* widget_SchemeLV;
    QButtonGroup* buttonGroup_SchemeHV;
    QButtonGroup* buttonGroup_SchemeMV;
    QButtonGroup* buttonGroup_SchemeLV;
    QRadioButton* radioButton_YnHV;
    QRadioButton* radioButton_DHV;
    QRadioButton* radioButton_YHV;
    QRadioButton* radioButton_YnMV;
    QRadioButton* radioButton_DMV;
    QRadioButton* radioButton_YMV;
    QRadioButton* radioButton_YnLV;
    QRadioButton* radioButton_DLV;
    QRadioButton* radioButton_YLV;
    QRadioButton* radioButton_ZLV;
    QLabel* label_Group;
    QSpinBox* spinBox_GroupMV;
    QSpinBox* spinBox_GroupLV;
    QLabel* label_Switch;
    QWidget* widget_SwitchHV;
    QWidget* widget_SwitchMV;
    QWidget* widget_SwitchLV;
    QButtonGroup* buttonGroup_SwitchHV;
    QButtonGroup* buttonGroup_SwitchMV;
    QButtonGroup* buttonGroup_SwitchLV;
    QRadioButton* radioButton_SwitchNoneHV;
    QRadioButton* radioButton_SwitchOLTCHV;
    QRadioButton* radioButton_SwitchNLTCHV;
    QRadioButton* radioButton_SwitchNoneMV;
    QRadioButton* radioButton_SwitchOLTCMV;
    QRadioButton* radioButton_SwitchNLTCMV;
    QRadioButton* radioButton_SwitchNoneLV;
    QRadioButton* radioButton_SwitchOLTCLV;
    QRadioButton* radioButton_SwitchNLTCLV;
    QLabel* label_SwitchCount;
    QSpinBox* spinBox_SwitchCountHV;
    QSpinBox* spinBox_SwitchCountMV;
    QSpinBox* spinBox_SwitchCountLV;
    QLabel* label_SwitchDefault;
    QSpinBox* spinBox_SwitchDefaultHV;
    QSpinBox* spinBox_SwitchDefaultMV;
    QSpinBox* spinBox_SwitchDefaultLV;
    QLabel* label_SwichVoltage;
    QPushButton* pushButton_SwichVoltageHV;
    QPushButton* pushButton_SwichVoltageMV;
    QPushButton* pushButton_SwichVoltageLV;
    QLabel* label_ShortCircuitVoltage;
    QLabel* label_ShortCircuitVoltageHV;
    QLabel* label_ShortCircuitVoltageMV;
    QLabel* label_ShortCircuitVoltageLV;
    QDoubleSpinBox* doubleSpinBox_ShortCircuitVoltageHVLV;
    QDoubleSpinBox* doubleSpinBox_ShortCircuitVoltageHVMV;
    QDoubleSpinBox* doubleSpinBox_ShortCircuitVoltageMVLV;
    QLabel* label_NoLoad;
    QPushButton* pushButton_NoLoadParams;

    QToolButton* toolButton_kalvar;
    QFrame* frame_kalvar;
    QGridLayout* gridLayout_kalvar;
    QLabel* label_InputWinding;
    QLabel* label_InputHV;
    QLabel* label_InputMV;
    QLabel* label_InputLV;
    QLabel* label_InputBrand[3];
    QLineEdit* lineEdit_InputBrand[3][3];   // [winding][phase]
    QLabel* label_InputIsol[3];
    // Same [winding][phase] indexing as lineEdit_InputBrand: winding 0 HV, 1 MV, 2 LV, matching
    // the grid's header columns; the same holds for the tg and capacitance arrays below.
    QComboBox* comboBox_Isol[3][3];
    QLabel* label_InputParams;
    QLabel* label_InputTg[3];
    QDoubleSpinBox* doubleSpinBox_tg[3][3];
    QLabel* label_InputCap[3];
    QDoubleSpinBox* doubleSpinBox_C[3][3];

    QLabel* label_Comment;
    QPlainTextEdit* plainTextEdit_Comment;

    // Must run once before any member pointer is read; until then the pointers are uninitialised.
    void setupUi(QWidget* win);

private:
    // Each factory hands the new widget to the given parent, so the caller does not delete it.
    static QLabel* Label(QWidget* parent, const QString& name, const QString& text)
    {
        auto* label = new QLabel(text, parent);
        label->setObjectName(name);
        return label;
    }
    static QLineEdit* Line(QWidget* parent, const QString& name)
    {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(name);
        return edit;
    }
    // Builds a TNumberSpinBox but returns it as QDoubleSpinBox. Decimals are set before the range
    // because QDoubleSpinBox rounds its limits and value to the current decimals; with the
    // opposite order a range such as 0..99999.9 could be rounded to the default two decimals
    // first.
    static QDoubleSpinBox* Double(QWidget* parent, const QString& name, int decimals, double min, double max,
                                  double step = 1.0)
    {
        auto* box = new TNumberSpinBox(parent);
        box->setObjectName(name);
        box->setDecimals(decimals);
        box->setRange(min, max);
        box->setSingleStep(step);
        // The columns share the width; the range alone would ask for more.
        box->setMinimumWidth(GridFieldWidth);
        return box;
    }
    // The value is set after the range so it is clamped into it; for example Int(p, n, 1, 5, 0)
    // ends up showing 1.
    static QSpinBox* Int(QWidget* parent, const QString& name, int min, int max, int value)
    {
        auto* box = new QSpinBox(parent);
        box->setObjectName(name);
        box->setRange(min, max);
        box->setValue(value);
        box->setMinimumWidth(GridFieldWidth);
        return box;
    }
    // The parent must already have a layout, as RadioRow gives it; the button is appended to that
    // layout in call order, so buttons appear left to right in the order they are created.
    static QRadioButton* Radio(QWidget* parent, const QString& name, const QString& text)
    {
        auto* button = new QRadioButton(text, parent);
        button->setObjectName(name);
        parent->layout()->addWidget(button);
        return button;
    }
    // A row of radio buttons in a widget of their own.
    static QWidget* RadioRow(QWidget* parent, const QString& name)
    {
        auto* row = new QWidget(parent);
        row->setObjectName(name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return row;
    }
    // Call after the last Radio of a row: the trailing stretch packs the buttons to the left. The
    // cast relies on the row having come from RadioRow.
    static void EndRow(QWidget* row)
    {
        static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
    }
    // Expands across the form's full row and keeps a fixed height; the 32×32 icon sits beside the
    // text and carries the plus or minus sign.
    static QToolButton* GroupToggle(QWidget* parent, const QString& name, const QString& text, const QString& icon)
    {
        auto* button = new QToolButton(parent);
        button->setObjectName(name);
        button->setText(text);
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return button;
    }
    // A plain box that receives the grid of one group from SetupWindings or SetupBushings.
    static QFrame* GroupFrame(QWidget* parent, const QString& name)
    {
        auto* frame = new QFrame(parent);
        frame->setObjectName(name);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Plain);
        return frame;
    }

    // Both fill the frame they are given with a grid layout and store the created widgets in the
    // members above.
    void SetupWindings(QWidget* parent);
    void SetupBushings(QWidget* parent);
};

} // namespace Ui

namespace ObjectParamForm {

// Per-winding widgets of the form, indexed 0 HV, 1 MV, 2 LV.
struct TWindingWidgets
{
    // The power, voltage and current spin boxes of the winding's column.
    QDoubleSpinBox* power;
    QDoubleSpinBox* voltage;
    QDoubleSpinBox* current;
    QButtonGroup* scheme;
    // The winding's three tap-changer choices: none, OLTC or NLTC.
    QRadioButton* none;
    QRadioButton* oltc;
    QRadioButton* nltc;
    // count comes from the spinBox_SwitchCount* box and nominal from spinBox_SwitchDefault*.
    QSpinBox* count;
    QSpinBox* nominal;
    // The winding's pushButton_SwichVoltage* button, which opens the tap-voltage editor.
    QPushButton* tapButton;
};

// Copies the pointers, so the result is valid only after setupUi. Every index other than 0 or 1
// falls to the LV widgets; for example both w = 2 and w = 5 return the LV set.
inline TWindingWidgets Winding(const Ui::TObjectParamWin* ui, int w)
{
    switch (w) {
    case 0:
        return {ui->doubleSpinBox_PoverHV,    ui->doubleSpinBox_VoltageHV, ui->doubleSpinBox_CurrentHV,
                ui->buttonGroup_SchemeHV,     ui->radioButton_SwitchNoneHV, ui->radioButton_SwitchOLTCHV,
                ui->radioButton_SwitchNLTCHV, ui->spinBox_SwitchCountHV,    ui->spinBox_SwitchDefaultHV,
                ui->pushButton_SwichVoltageHV};
    case 1:
        return {ui->doubleSpinBox_PoverMV,    ui->doubleSpinBox_VoltageMV, ui->doubleSpinBox_CurrentMV,
                ui->buttonGroup_SchemeMV,     ui->radioButton_SwitchNoneMV, ui->radioButton_SwitchOLTCMV,
                ui->radioButton_SwitchNLTCMV, ui->spinBox_SwitchCountMV,    ui->spinBox_SwitchDefaultMV,
                ui->pushButton_SwichVoltageMV};
    default:
        return {ui->doubleSpinBox_PoverLV,    ui->doubleSpinBox_VoltageLV, ui->doubleSpinBox_CurrentLV,
                ui->buttonGroup_SchemeLV,     ui->radioButton_SwitchNoneLV, ui->radioButton_SwitchOLTCLV,
                ui->radioButton_SwitchNLTCLV, ui->spinBox_SwitchCountLV,    ui->spinBox_SwitchDefaultLV,
                ui->pushButton_SwichVoltageLV};
    }
}

// The record's three arrays of one bushing field, by winding.
template <typename T>
inline std::array<T*, 3> ByWinding(T& h, T& m, T& l)
{
    // Pointers in h, m, l order, so index w of the result matches the first index of the bushing
    // widget arrays; the referenced fields must outlive the returned array.
    return {&h, &m, &l};
}

inline void CheckIfValid(QAbstractButton* button, bool valid)
{
    // Only ever checks a button and never unchecks one: a false condition or a null button leaves
    // the group as it is, so the checked default stays in place unless another call picks a
    // different button.
    if (valid && button)
        button->setChecked(true);
}

} // namespace ObjectParamForm
