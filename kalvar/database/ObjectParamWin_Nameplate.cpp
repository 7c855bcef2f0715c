// Passport editor: the form's frame and nameplate rows, the two groups and
// the comment.

#include "ObjectParamWin_Form.h"

namespace Ui {

// Builds the whole form into win: an outer grid holding a scroll area whose contents use a form
// layout. That layout gets the title row, five text rows, power and frequency, six radio rows, the
// windings and bushings groups (each a toggle button above its frame) and the comment box,
// followed by the tab order.
void TObjectParamWin::setupUi(QWidget* win)
{
    win->setObjectName(QStringLiteral("TObjectParamWin"));
    win->setWindowModality(Qt::WindowModal);
    win->resize(875, 546);
    // The bold 14 pt font is inherited by every child widget; only the title gets its own 16 pt
    // font.
    QFont font(QStringLiteral("Liberation Sans"), 14);
    font.setBold(true);
    win->setFont(font);
    QFont titleFont(QStringLiteral("Liberation Sans"), 16);
    titleFont.setBold(true);
    win->setWindowTitle(Tr("Параметры трансформатора "));
    win->setWhatsThis(Tr("Добавление нового объекта испытаний в базу данных"));

    gridLayout = new QGridLayout(win);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // With zero margins the scroll area's frame touches the window edges.
    gridLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(win);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::Box);
    scrollArea->setFrameShadow(QFrame::Raised);
    // With the horizontal bar off and widgetResizable on, the contents always take the viewport's
    // width, so every row must be able to shrink to it.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    gridLayout->addWidget(scrollArea, 0, 0);

    // No parent yet; setWidget at the end of setupUi adopts it.
    QWidget* c = scrollAreaWidgetContents = new QWidget();
    c->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    formLayout = new QFormLayout(c);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    // Fields grow to the row width; only power and frequency are capped at 240 px further down.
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

    // Takes the members by reference, so each call assigns both the label pointer and the edit
    // pointer.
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
    // Power in kVA with one decimal, from 0.1 to 10000000; the 0.1 floor means zero cannot be
    // entered. Frequency takes 15–600 Hz.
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
    // These checked buttons are the defaults of a fresh form, one per row, until a passport is
    // loaded into it.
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
    // The third choice is the split-LV layout, whose windings are named ВН, НН1, НН2.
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
    // The group is owned by the window, not by widget_Mark; the buttons still sit in widget_Mark's
    // layout.
    buttonGroup_Mark = new QButtonGroup(win);
    buttonGroup_Mark->setObjectName(QStringLiteral("buttonGroup_Mark"));
    buttonGroup_Mark->addButton(radioButton_MarkGOST);
    buttonGroup_Mark->addButton(radioButton_MarkIEC);
    buttonGroup_Mark->addButton(radioButton_MarkIEEE);
    radioButton_MarkGOST->setChecked(true);
    EndRow(widget_Mark);
    formLayout->addRow(label_Mark, widget_Mark);

    // Both groups start with the minus icon and their frames visible.
    toolButton_ostrel = GroupToggle(c, QStringLiteral("toolButton_ostrel"),
                                    Tr("Общие технические параметры трансформатора"), MinusIcon);
    // A widget-only addRow spans the label and field columns.
    formLayout->addRow(toolButton_ostrel);
    frame_ostrel = GroupFrame(c, QStringLiteral("frame_ostrel"));
    // The frame is filled before it is added, so the layout takes it at its full size hint.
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
    // The fixed height keeps the comment box from growing with the form's width-driven layout.
    plainTextEdit_Comment->setFixedHeight(90);
    formLayout->addRow(label_Comment, plainTextEdit_Comment);

    // Called last, once the contents hold every row; from here the scroll area owns the contents.
    scrollArea->setWidget(c);

    // Only the text rows and the two number boxes are ordered explicitly; every other widget keeps
    // Qt's default focus order, which follows creation.
    QWidget::setTabOrder(lineEdit_TechnologyIndex, lineEdit_Brand);
    QWidget::setTabOrder(lineEdit_Brand, lineEdit_Manufacturer);
    QWidget::setTabOrder(lineEdit_Manufacturer, lineEdit_ProductionYear);
    QWidget::setTabOrder(lineEdit_ProductionYear, lineEdit_FactoryNumber);
    QWidget::setTabOrder(lineEdit_FactoryNumber, doubleSpinBox_Power);
    QWidget::setTabOrder(doubleSpinBox_Power, doubleSpinBox_Frequency);
}

} // namespace Ui
