#include "ObjectParamWin.h"

#include "DatabaseScreens.h"
#include "DatabaseWin.h"
#include "MessageBoxes.h"
#include "NoLoadParamsWin.h"
#include "OLTCVoltagesWin.h"
#include "ObjectLevel.h"
#include "TemplateWin.h"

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

#include <cmath>
#include <memory>

namespace {

const QString PlusIcon = QStringLiteral(":/icons/onebit_31_plus.png");
const QString MinusIcon = QStringLiteral(":/icons/onebit_32_minus_green.png");
constexpr int TextLimit = 50;
constexpr int GridFieldWidth = 110;

QString Tr(const char* text)
{
    return TObjectParamWin::tr(text);
}

} // namespace

namespace Ui {

// The form of the passport editor, built in code.
class TObjectParamWin
{
public:
    QGridLayout* gridLayout;
    QScrollArea* scrollArea;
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
    QComboBox* comboBox_Isol[3][3];
    QLabel* label_InputParams;
    QLabel* label_InputTg[3];
    QDoubleSpinBox* doubleSpinBox_tg[3][3];
    QLabel* label_InputCap[3];
    QDoubleSpinBox* doubleSpinBox_C[3][3];

    QLabel* label_Comment;
    QPlainTextEdit* plainTextEdit_Comment;

    void setupUi(QWidget* win);

private:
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
    static QDoubleSpinBox* Double(QWidget* parent, const QString& name, int decimals, double min, double max,
                                  double step = 1.0)
    {
        auto* box = new QDoubleSpinBox(parent);
        box->setObjectName(name);
        box->setDecimals(decimals);
        box->setRange(min, max);
        box->setSingleStep(step);
        // The columns share the width; the range alone would ask for more.
        box->setMinimumWidth(GridFieldWidth);
        return box;
    }
    static QSpinBox* Int(QWidget* parent, const QString& name, int min, int max, int value)
    {
        auto* box = new QSpinBox(parent);
        box->setObjectName(name);
        box->setRange(min, max);
        box->setValue(value);
        box->setMinimumWidth(GridFieldWidth);
        return box;
    }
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
    static void EndRow(QWidget* row)
    {
        static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
    }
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
    static QFrame* GroupFrame(QWidget* parent, const QString& name)
    {
        auto* frame = new QFrame(parent);
        frame->setObjectName(name);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Plain);
        return frame;
    }

    void SetupWindings(QWidget* parent);
    void SetupBushings(QWidget* parent);
};

void TObjectParamWin::setupUi(QWidget* win)
{
    win->setObjectName(QStringLiteral("TObjectParamWin"));
    win->setWindowModality(Qt::WindowModal);
    win->resize(875, 546);
    QFont font(QStringLiteral("Liberation Sans"), 14);
    font.setBold(true);
    win->setFont(font);
    QFont titleFont(QStringLiteral("Liberation Sans"), 16);
    titleFont.setBold(true);
    win->setWindowTitle(Tr("Параметры трансформатора "));
    win->setWhatsThis(Tr("Добавление нового объекта испытаний в базу данных"));

    gridLayout = new QGridLayout(win);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(win);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::Box);
    scrollArea->setFrameShadow(QFrame::Raised);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    gridLayout->addWidget(scrollArea, 0, 0);

    QWidget* c = scrollAreaWidgetContents = new QWidget();
    c->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    formLayout = new QFormLayout(c);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setRowWrapPolicy(QFormLayout::DontWrapRows);
    formLayout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    formLayout->setContentsMargins(6, 6, 6, 6);

    label_Picture = new QLabel(c);
    label_Picture->setObjectName(QStringLiteral("label_Picture"));
    label_Picture->setFixedSize(64, 64);
    label_Picture->setScaledContents(true);
    label_Picture->setPixmap(QPixmap(QStringLiteral(":/icons/power_transformer_icon_32.png")));
    label_Title = Label(c, QStringLiteral("label_Title"), Tr("Параметры трансформатора"));
    label_Title->setFont(titleFont);
    formLayout->addRow(label_Picture, label_Title);

    auto lineRow = [&](QLabel*& label, const char* labelName, const char* text, QLineEdit*& edit,
                       const char* editName) {
        label = Label(c, QLatin1String(labelName), Tr(text));
        edit = Line(c, QLatin1String(editName));
        formLayout->addRow(label, edit);
    };
    lineRow(label_TechnologyIndex, "label_TechnologyIndex", "Технологический индекс ", lineEdit_TechnologyIndex,
            "lineEdit_TechnologyIndex");
    lineRow(label_Brand, "label_Brand", "Марка трансформатора", lineEdit_Brand, "lineEdit_Brand");
    lineRow(label_Manufacturer, "label_Manufacturer", "Завод-производитель", lineEdit_Manufacturer,
            "lineEdit_Manufacturer");
    lineRow(label_ProductionYear, "label_ProductionYear", "Год выпуска", lineEdit_ProductionYear,
            "lineEdit_ProductionYear");
    lineRow(label_FactoryNumber, "label_FactoryNumber", "Заводской номер", lineEdit_FactoryNumber,
            "lineEdit_FactoryNumber");

    label_Power = Label(c, QStringLiteral("label_Power"), Tr("Мощность трансформатора, кВА "));
    doubleSpinBox_Power = Double(c, QStringLiteral("doubleSpinBox_Power"), 1, 0.1, 10000000);
    doubleSpinBox_Power->setMaximumWidth(240);
    formLayout->addRow(label_Power, doubleSpinBox_Power);
    label_Frequency = Label(c, QStringLiteral("label_Frequency"), Tr("Номинальная частота, Гц"));
    doubleSpinBox_Frequency = Double(c, QStringLiteral("doubleSpinBox_Frequency"), 1, 15, 600);
    doubleSpinBox_Frequency->setMaximumWidth(240);
    formLayout->addRow(label_Frequency, doubleSpinBox_Frequency);

    label_Type = Label(c, QStringLiteral("label_Type"), Tr("Тип"));
    widget_Type = RadioRow(c, QStringLiteral("widget_Type"));
    radioButton_Trans = Radio(widget_Type, QStringLiteral("radioButton_Trans"), Tr("Трансформатор"));
    radioButton_Auto = Radio(widget_Type, QStringLiteral("radioButton_Auto"), Tr("Автотрансформатор"));
    radioButton_Trans->setChecked(true);
    EndRow(widget_Type);
    formLayout->addRow(label_Type, widget_Type);

    label_Phases = Label(c, QStringLiteral("label_Phases"), Tr("Количество фаз"));
    widget_Phases = RadioRow(c, QStringLiteral("widget_Phases"));
    radioButton_3phases = Radio(widget_Phases, QStringLiteral("radioButton_3phases"), Tr("Трёхфазный"));
    radioButton_1phase = Radio(widget_Phases, QStringLiteral("radioButton_1phase"), Tr("Однофазный"));
    radioButton_3phases->setChecked(true);
    EndRow(widget_Phases);
    formLayout->addRow(label_Phases, widget_Phases);

    label_Windings = Label(c, QStringLiteral("label_Windings"), Tr("Количество обмоток"));
    widget_Windings = RadioRow(c, QStringLiteral("widget_Windings"));
    radioButton_Windings2 = Radio(widget_Windings, QStringLiteral("radioButton_Windings2"), Tr("2 (ВН-НН)"));
    radioButton_Windings3 = Radio(widget_Windings, QStringLiteral("radioButton_Windings3"), Tr("3 (ВН-СН-НН)"));
    radioButton_Windings3R =
        Radio(widget_Windings, QStringLiteral("radioButton_Windings3R"), Tr("Расщепл. НН (ВН-НН1-НН2)"));
    radioButton_Windings2->setChecked(true);
    EndRow(widget_Windings);
    formLayout->addRow(label_Windings, widget_Windings);

    label_Material = Label(c, QStringLiteral("label_Material"), Tr("Материал обмоток"));
    widget_Material = RadioRow(c, QStringLiteral("widget_Material"));
    radioButton_Copper = Radio(widget_Material, QStringLiteral("radioButton_Copper"), Tr("Медь"));
    radioButton_Aluminum = Radio(widget_Material, QStringLiteral("radioButton_Aluminum"), Tr("Алюминий"));
    radioButton_Copper->setChecked(true);
    EndRow(widget_Material);
    formLayout->addRow(label_Material, widget_Material);

    label_Isol = Label(c, QStringLiteral("label_Isol"), Tr("Основная изоляция обмоток"));
    widget_Isol = RadioRow(c, QStringLiteral("widget_Isol"));
    radioButton_IsolOil = Radio(widget_Isol, QStringLiteral("radioButton_IsolOil"), Tr("Масло"));
    radioButton_IsolGas = Radio(widget_Isol, QStringLiteral("radioButton_IsolGas"), Tr("Элегазовая"));
    radioButton_IsolWipe = Radio(widget_Isol, QStringLiteral("radioButton_IsolWipe"), Tr("Сухая"));
    radioButton_IsolOil->setChecked(true);
    EndRow(widget_Isol);
    formLayout->addRow(label_Isol, widget_Isol);

    label_Mark = Label(c, QStringLiteral("label_Mark"), Tr("Маркировка фаз трансформатора"));
    widget_Mark = RadioRow(c, QStringLiteral("widget_Mark"));
    radioButton_MarkGOST = Radio(widget_Mark, QStringLiteral("radioButton_MarkGOST"), Tr("Российская\n(ГОСТ) A B C"));
    radioButton_MarkIEC = Radio(widget_Mark, QStringLiteral("radioButton_MarkIEC"), Tr("Европейская\n(IEC) 1U 1V 1W"));
    radioButton_MarkIEEE =
        Radio(widget_Mark, QStringLiteral("radioButton_MarkIEEE"), Tr("Американская\n(IEEE) H1 H2 H3"));
    buttonGroup_Mark = new QButtonGroup(win);
    buttonGroup_Mark->setObjectName(QStringLiteral("buttonGroup_Mark"));
    buttonGroup_Mark->addButton(radioButton_MarkGOST);
    buttonGroup_Mark->addButton(radioButton_MarkIEC);
    buttonGroup_Mark->addButton(radioButton_MarkIEEE);
    radioButton_MarkGOST->setChecked(true);
    EndRow(widget_Mark);
    formLayout->addRow(label_Mark, widget_Mark);

    toolButton_ostrel = GroupToggle(c, QStringLiteral("toolButton_ostrel"),
                                    Tr("Общие технические параметры трансформатора"), MinusIcon);
    formLayout->addRow(toolButton_ostrel);
    frame_ostrel = GroupFrame(c, QStringLiteral("frame_ostrel"));
    SetupWindings(frame_ostrel);
    formLayout->addRow(frame_ostrel);

    toolButton_kalvar = GroupToggle(c, QStringLiteral("toolButton_kalvar"),
                                    Tr("Технические параметры высоковольтных вводов"), MinusIcon);
    formLayout->addRow(toolButton_kalvar);
    frame_kalvar = GroupFrame(c, QStringLiteral("frame_kalvar"));
    SetupBushings(frame_kalvar);
    formLayout->addRow(frame_kalvar);

    label_Comment = Label(c, QStringLiteral("label_Comment"), Tr("Примечание"));
    plainTextEdit_Comment = new QPlainTextEdit(c);
    plainTextEdit_Comment->setObjectName(QStringLiteral("plainTextEdit_Comment"));
    plainTextEdit_Comment->setFixedHeight(90);
    formLayout->addRow(label_Comment, plainTextEdit_Comment);

    scrollArea->setWidget(c);

    QWidget::setTabOrder(lineEdit_TechnologyIndex, lineEdit_Brand);
    QWidget::setTabOrder(lineEdit_Brand, lineEdit_Manufacturer);
    QWidget::setTabOrder(lineEdit_Manufacturer, lineEdit_ProductionYear);
    QWidget::setTabOrder(lineEdit_ProductionYear, lineEdit_FactoryNumber);
    QWidget::setTabOrder(lineEdit_FactoryNumber, doubleSpinBox_Power);
    QWidget::setTabOrder(doubleSpinBox_Power, doubleSpinBox_Frequency);
}

void TObjectParamWin::SetupWindings(QWidget* f)
{
    auto* g = gridLayout_ostrel = new QGridLayout(f);
    g->setObjectName(QStringLiteral("gridLayout_ostrel"));
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(12);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(3, 1);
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
    QWidget** schemeRows[3] = {&widget_SchemeHV, &widget_SchemeMV, &widget_SchemeLV};
    QButtonGroup** schemeGroups[3] = {&buttonGroup_SchemeHV, &buttonGroup_SchemeMV, &buttonGroup_SchemeLV};
    QRadioButton** schemeButtons[3][4] = {
        {&radioButton_YnHV, &radioButton_DHV, &radioButton_YHV, nullptr},
        {&radioButton_YnMV, &radioButton_DMV, &radioButton_YMV, nullptr},
        {&radioButton_YnLV, &radioButton_DLV, &radioButton_YLV, &radioButton_ZLV},
    };
    const char* const schemeNames[4] = {"radioButton_Yn", "radioButton_D", "radioButton_Y", "radioButton_Z"};
    for (int w = 0; w < 3; ++w) {
        QWidget* rowWidget = *schemeRows[w] = RadioRow(f, named("widget_Scheme", suffix[w]));
        static_cast<QHBoxLayout*>(rowWidget->layout())->setSpacing(4);
        *schemeGroups[w] = new QButtonGroup(f);
        for (int code = 0; code < 4; ++code) {
            if (!schemeButtons[w][code])
                continue;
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
    QRadioButton** switchButtons[3][3] = {
        {&radioButton_SwitchNoneHV, &radioButton_SwitchOLTCHV, &radioButton_SwitchNLTCHV},
        {&radioButton_SwitchNoneMV, &radioButton_SwitchOLTCMV, &radioButton_SwitchNLTCMV},
        {&radioButton_SwitchNoneLV, &radioButton_SwitchOLTCLV, &radioButton_SwitchNLTCLV},
    };
    const char* const switchNames[3] = {"radioButton_SwitchNone", "radioButton_SwitchOLTC", "radioButton_SwitchNLTC"};
    const char* const switchTexts[3] = {"Нет", "РПН", "ПБВ"};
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
    intRow(label_SwitchCount, "label_SwitchCount", "Количество\nположений ", "spinBox_SwitchCount", counts, 19);
    spinBox_SwitchCountHV = counts[0], spinBox_SwitchCountMV = counts[1], spinBox_SwitchCountLV = counts[2];
    QSpinBox* defaults[3];
    intRow(label_SwitchDefault, "label_SwitchDefault", "Номинальное\nположение", "spinBox_SwitchDefault", defaults,
           10);
    spinBox_SwitchDefaultHV = defaults[0], spinBox_SwitchDefaultMV = defaults[1], spinBox_SwitchDefaultLV = defaults[2];

    label_SwichVoltage = Label(f, QStringLiteral("label_SwichVoltage"), Tr("Таблица\nнапряжений"));
    g->addWidget(label_SwichVoltage, row, 0);
    QPushButton** tapButtons[3] = {&pushButton_SwichVoltageHV, &pushButton_SwichVoltageMV, &pushButton_SwichVoltageLV};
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
    g->addWidget(label_ShortCircuitVoltage, row, 0, 3, 1);
    label_ShortCircuitVoltageHV = Label(f, QStringLiteral("label_ShortCircuitVoltageHV"), Tr("ВН-НН"));
    label_ShortCircuitVoltageMV = Label(f, QStringLiteral("label_ShortCircuitVoltageMV"), Tr("ВН-СН"));
    label_ShortCircuitVoltageLV = Label(f, QStringLiteral("label_ShortCircuitVoltageLV"), Tr("СН-НН"));
    doubleSpinBox_ShortCircuitVoltageHVLV = Double(f, QStringLiteral("doubleSpinBox_ShortCircuitVoltageHVLV"), 3, 0.001, 99.999);
    doubleSpinBox_ShortCircuitVoltageHVMV = Double(f, QStringLiteral("doubleSpinBox_ShortCircuitVoltageHVMV"), 3, 0.001, 99.999);
    doubleSpinBox_ShortCircuitVoltageMVLV = Double(f, QStringLiteral("doubleSpinBox_ShortCircuitVoltageMVLV"), 3, 0.001, 99.999);
    QLabel* scLabels[3] = {label_ShortCircuitVoltageHV, label_ShortCircuitVoltageMV, label_ShortCircuitVoltageLV};
    QDoubleSpinBox* scBoxes[3] = {doubleSpinBox_ShortCircuitVoltageHVLV, doubleSpinBox_ShortCircuitVoltageHVMV,
                                  doubleSpinBox_ShortCircuitVoltageMVLV};
    for (int i = 0; i < 3; ++i) {
        scLabels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(scLabels[i], row, 1);
        g->addWidget(scBoxes[i], row, 2);
        ++row;
    }

    label_NoLoad = Label(f, QStringLiteral("label_NoLoad"), Tr("Заводские данные\nпараметров\nхолостого хода"));
    label_NoLoad->setWordWrap(true);
    pushButton_NoLoadParams = new QPushButton(Tr("Параметры ХХ"), f);
    pushButton_NoLoadParams->setObjectName(QStringLiteral("pushButton_NoLoadParams"));
    pushButton_NoLoadParams->setMinimumHeight(44);
    g->addWidget(label_NoLoad, row, 0);
    g->addWidget(pushButton_NoLoadParams, row, 1);
}

void TObjectParamWin::SetupBushings(QWidget* f)
{
    auto* g = gridLayout_kalvar = new QGridLayout(f);
    g->setObjectName(QStringLiteral("gridLayout_kalvar"));
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(10);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(3, 1);
    const QString winding[3] = {QStringLiteral("H"), QStringLiteral("M"), QStringLiteral("L")};
    const QString phase[3] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    int row = 0;

    label_InputWinding = Label(f, QStringLiteral("label_InputWinding"), Tr("Обмотка"));
    label_InputHV = Label(f, QStringLiteral("label_InputHV"), Tr("ВН"));
    label_InputMV = Label(f, QStringLiteral("label_InputMV"), Tr("СН"));
    label_InputLV = Label(f, QStringLiteral("label_InputLV"), Tr("НН"));
    g->addWidget(label_InputWinding, row, 0);
    QLabel* heads[3] = {label_InputHV, label_InputMV, label_InputLV};
    for (int w = 0; w < 3; ++w) {
        heads[w]->setAlignment(Qt::AlignCenter);
        g->addWidget(heads[w], row, w + 1);
    }
    ++row;

    const char* const brandTexts[3] = {"Марка ввода, фаза А", "Марка ввода, фаза B", "Марка ввода, фаза C"};
    for (int p = 0; p < 3; ++p, ++row) {
        label_InputBrand[p] = Label(f, QStringLiteral("label_InputBrand") + phase[p], Tr(brandTexts[p]));
        g->addWidget(label_InputBrand[p], row, 0);
        for (int w = 0; w < 3; ++w) {
            lineEdit_InputBrand[w][p] = Line(f, QStringLiteral("lineEdit_Brand") + winding[w] + phase[p]);
            lineEdit_InputBrand[w][p]->setMaxLength(100);
            g->addWidget(lineEdit_InputBrand[w][p], row, w + 1);
        }
    }

    const char* const isolTexts[3] = {"Тип изоляции ввода,\nфаза А", "Тип изоляции ввода,\nфаза B",
                                      "Тип изоляции ввода,\nфаза C"};
    for (int p = 0; p < 3; ++p, ++row) {
        label_InputIsol[p] = Label(f, QStringLiteral("label_InputIsol") + phase[p], Tr(isolTexts[p]));
        g->addWidget(label_InputIsol[p], row, 0);
        for (int w = 0; w < 3; ++w) {
            auto* box = comboBox_Isol[w][p] = new QComboBox(f);
            box->setObjectName(QStringLiteral("comboBox_Isol") + winding[w] + phase[p]);
            box->addItems({Tr("Бумага-масло"), Tr("Изоляция RIP"), Tr("Изоляция RIN")});
            box->setCurrentIndex(-1);
            box->setMinimumWidth(GridFieldWidth);
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            g->addWidget(box, row, w + 1);
        }
    }

    label_InputParams = Label(f, QStringLiteral("label_InputParams"), Tr("Параметры вводов при вводе в эксплуатацию"));
    label_InputParams->setAlignment(Qt::AlignCenter);
    g->addWidget(label_InputParams, row, 0, 1, 4);
    ++row;

    const char* const tgTexts[3] = {"Тангенс tg δ %, фаза A", "Тангенс tg δ %, фаза B", "Тангенс tg δ %, фаза C"};
    for (int p = 0; p < 3; ++p, ++row) {
        label_InputTg[p] = Label(f, QStringLiteral("label_InputTg") + phase[p], Tr(tgTexts[p]));
        g->addWidget(label_InputTg[p], row, 0);
        for (int w = 0; w < 3; ++w) {
            doubleSpinBox_tg[w][p] =
                Double(f, QStringLiteral("doubleSpinBox_tg") + winding[w] + phase[p], 3, 0, 100, 0.01);
            g->addWidget(doubleSpinBox_tg[w][p], row, w + 1);
        }
    }
    const char* const capTexts[3] = {"Емкость С, пФ., фаза A", "Емкость С, пФ., фаза B", "Емкость С, пФ., фаза C"};
    for (int p = 0; p < 3; ++p, ++row) {
        label_InputCap[p] = Label(f, QStringLiteral("label_InputCap") + phase[p], Tr(capTexts[p]));
        g->addWidget(label_InputCap[p], row, 0);
        for (int w = 0; w < 3; ++w) {
            doubleSpinBox_C[w][p] =
                Double(f, QStringLiteral("doubleSpinBox_C") + winding[w] + phase[p], 1, 0, 99999.9, 0.01);
            g->addWidget(doubleSpinBox_C[w][p], row, w + 1);
        }
    }
}

} // namespace Ui

// ---------------------------------------------------------------- functions

QString VectorGroupText(int winding, int code)
{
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

double DeviationPercent(double value, double reference)
{
    if (reference == 0)
        return 0;
    return std::fabs(1.0 - value / reference) * 100.0;
}

// ---------------------------------------------------------------- panel

namespace {

// Per-winding widgets of the form, indexed 0 HV, 1 MV, 2 LV.
struct TWindingWidgets
{
    QDoubleSpinBox* power;
    QDoubleSpinBox* voltage;
    QDoubleSpinBox* current;
    QButtonGroup* scheme;
    QRadioButton* none;
    QRadioButton* oltc;
    QRadioButton* nltc;
    QSpinBox* count;
    QSpinBox* nominal;
    QPushButton* tapButton;
};

TWindingWidgets Winding(const Ui::TObjectParamWin* ui, int w)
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
std::array<T*, 3> ByWinding(T& h, T& m, T& l)
{
    return {&h, &m, &l};
}

void CheckIfValid(QAbstractButton* button, bool valid)
{
    if (valid && button)
        button->setChecked(true);
}

} // namespace

TObjectParamWin::TObjectParamWin(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TObjectParamWin)
{
    ui->setupUi(this);
    frame = qobject_cast<TTemplateWin*>(window());

    if (frame) {
        connect(frame->toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
        connect(frame->toolButton_Ok, &QToolButton::clicked, this, &TObjectParamWin::TestAndAccept);
        connect(frame->toolButton_Database, &QToolButton::clicked, this, &TObjectParamWin::ShowDatabaseWin);
        frame->EnableButtons({TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_KEYBOARD});
    }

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

    for (QLineEdit* edit : {ui->lineEdit_TechnologyIndex, ui->lineEdit_Brand, ui->lineEdit_Manufacturer,
                            ui->lineEdit_ProductionYear, ui->lineEdit_FactoryNumber})
        edit->setMaxLength(TextLimit);

    for (auto& taps : TapVoltages)
        taps.fill(0.0);
    ui->frame_ostrel->hide();
    ui->toolButton_ostrel->setIcon(QIcon(PlusIcon));
    connect(ui->toolButton_ostrel, &QToolButton::clicked, this, &TObjectParamWin::OstrelClicked);
    connect(ui->toolButton_kalvar, &QToolButton::clicked, this, &TObjectParamWin::KalvarClicked);

    for (QDoubleSpinBox* box : {ui->doubleSpinBox_PoverHV, ui->doubleSpinBox_PoverMV, ui->doubleSpinBox_PoverLV})
        connect(box, &QDoubleSpinBox::valueChanged, this, &TObjectParamWin::onPowerValueChanged);
    connect(ui->doubleSpinBox_Power, &QDoubleSpinBox::valueChanged, this, &TObjectParamWin::PowerChanged);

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

int TObjectParamWin::CurrentWindings() const
{
    if (ui->radioButton_Windings2->isChecked())
        return 2;
    if (ui->radioButton_Windings3R->isChecked())
        return 4;
    return 3;
}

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
    if (r.OLTC >= 0 && r.OLTC <= 2 && (r.OLTC != 1 || mvUsed))
        Winding(ui, r.OLTC).oltc->setChecked(true);
    if (r.NLTC >= 0 && r.NLTC <= 2 && (r.NLTC != 1 || mvUsed))
        Winding(ui, r.NLTC).nltc->setChecked(true);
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
    PowerEdited = false;
}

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

    ReadTapChangers(r);
    r->TapVoltages = TapVoltages;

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
    for (int p = 0; p < 3; ++p) {
        mv << ui->lineEdit_InputBrand[1][p] << ui->comboBox_Isol[1][p] << ui->doubleSpinBox_tg[1][p]
           << ui->doubleSpinBox_C[1][p];
    }
    for (QWidget* widget : mv)
        widget->setEnabled(three);
    if (!three)
        ui->radioButton_SwitchNoneMV->setChecked(true);

    const int windings = ui->radioButton_Windings3R->isChecked() ? 4 : 3;
    const QString names[3] = {WindingName(windings, 0), WindingName(windings, 1), WindingName(windings, 2)};
    ui->label_HV->setText(names[0]);
    ui->label_MV->setText(names[1]);
    ui->label_LV->setText(names[2]);
    ui->label_InputHV->setText(names[0]);
    ui->label_InputMV->setText(names[1]);
    ui->label_InputLV->setText(names[2]);
    ui->label_ShortCircuitVoltageHV->setText(names[0] + QLatin1Char('-') + names[2]);
    ui->label_ShortCircuitVoltageMV->setText(names[0] + QLatin1Char('-') + names[1]);
    ui->label_ShortCircuitVoltageLV->setText(names[1] + QLatin1Char('-') + names[2]);
}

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

    for (int w = 0; w < 3; ++w) {
        const TWindingWidgets widgets = Winding(ui, w);
        const bool has = !widgets.none->isChecked();
        widgets.count->setEnabled(has);
        widgets.nominal->setEnabled(has);
        widgets.tapButton->setEnabled(has);
    }
}

void TObjectParamWin::onPowerValueChanged(double)
{
    PowerEdited = true;
}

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

bool TObjectParamWin::TapVoltagesParams(int32_t w)
{
    if (w < 0 || w > 2)
        return false;
    const TWindingWidgets widgets = Winding(ui, w);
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
    for (int i = 0; i < count; ++i)
        if (shown[i] == 0)
            shown[i] = u * 1000.0;

    std::unique_ptr<TTemplateWin> tapFrame(CreateTemplateWin(frame ? static_cast<QWidget*>(frame) : this));
    auto* panel = new TOLTCVoltagesWin(tapFrame->widgetBase);
    tapFrame->SetWidget(panel);
    panel->SetParams(WindingName(CurrentWindings(), w), kind, count, nominal, u * 1000.0, shown.data());
    if (tapFrame->exec() != QDialog::Accepted)
        return false;
    panel->GetParams(count, shown.data());
    TapVoltages[w] = shown;
    return true;
}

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
    std::unique_ptr<TDatabaseWin> dialog(new TDatabaseWin(frame ? static_cast<QWidget*>(frame) : this, nullptr,
                                                          TDatabaseWin::ModeObject, true));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    return CopyFromLevel(dialog->CurrentLevel());
}

void TObjectParamWin::TestAndAccept()
{
    if (ui->lineEdit_TechnologyIndex->text().trimmed().isEmpty()) {
        ShowMessageBox(QMessageBox::Critical, tr("Ошибка"), tr("Технологический индекс не может быть пустым !"),
                       tr("OK"));
        return;
    }

    TObjectParams scratch;
    ReadTapChangers(&scratch);
    const int windings = CurrentWindings();
    for (int w = 0; w < 3; ++w) {
        if (w == 1 && windings == 2)
            continue;
        if (w != scratch.OLTC && w != scratch.NLTC)
            continue;
        const QString name = WindingName(windings, w);
        const int count = scratch.CountTaps[w];
        const int nominal = scratch.NominalTap[w];
        if (nominal <= 0 || nominal > count || nominal > TObjectParams::MaxTaps) {
            ShowMessageBox(QMessageBox::Critical, tr("Ошибка"),
                           tr("Неверное номинальное положение на обмотке ") + name + QStringLiteral(" !"), tr("OK"));
            return;
        }
        const double v = TapVoltages[w][nominal - 1];
        const double classVoltage = Winding(ui, w).voltage->value() * 1000.0;
        if (v != 0 && DeviationPercent(v, classVoltage) > 0.5) {
            ShowMessageBox(QMessageBox::Critical, tr("Ошибка"),
                           tr("Напряжение на номинальном положении РПН/ПБВ на обмотке ") + name +
                               tr("\nне соответствует значению Класс напряжения трансформатора !"),
                           tr("OK"));
            return;
        }
    }
    if (frame)
        frame->accept();
}

// ---------------------------------------------------------------- caller

bool EditObjectPassport(QWidget* owner, const TObjectParams& passport, const QString& name, const QString& comment,
                        TObjectLevel* object,
                        const std::function<bool(const TObjectParams& passport, const QString& name,
                                                 const QString& comment)>& accept)
{
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
    auto* panel = new TObjectParamWin(frame->widgetBase);
    frame->SetWidget(panel);
    panel->SetParams(&passport, name, comment, object);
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
    DatabaseScreens.EditPassport = EditObjectPassport;
}
