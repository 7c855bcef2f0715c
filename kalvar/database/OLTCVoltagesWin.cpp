/*
 * Edits the voltages of one winding's tap positions: a one-column table with a row per position
 * sits beside a panel that fills the table either from the first and last voltage or from a step
 * given in percent of the nominal voltage. Ui::TOLTCVoltagesWin builds the widgets in code.
 * SetParams stores count and nominal, which both calculation slots and the labels depend on, so it
 * must run before the buttons are used. SetCell writes every table value and GetParams parses them
 * back, both through NumberLocale, so the text round-trips.
 */
#include "OLTCVoltagesWin.h"

#include "MessageBoxes.h"
#include "Settings.h"
#include "SubEditorFrame.h"
#include "NumberSpinBox.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Ui {

// Builds the form in code: setupUi creates every widget below under win, and retranslateUi sets
// only the fixed texts. The title, the nominal-position label and the last-position label carry
// numbers, so SetParams sets them instead.
class TOLTCVoltagesWin
{
public:
    QHBoxLayout* horizontalLayout;
    QScrollArea* scrollArea;
    QWidget* scrollAreaWidgetContents;
    QFormLayout* formLayout;
    QFrame* frameVoltages;
    QVBoxLayout* verticalLayout;
    QLabel* label_Title;
    QTableWidget* tableWidgetVoltages;
    QFrame* frameCalc;
    QVBoxLayout* verticalLayout_2;
    QLabel* label_Title_2;
    QGroupBox* groupBox_3;
    QGridLayout* gridLayout_3;
    QLabel* label_PosNominal;
    QDoubleSpinBox* doubleSpinBoxVoltageNominal;
    QGroupBox* groupBox;
    QGridLayout* gridLayout;
    QLabel* label_Pos1;
    QDoubleSpinBox* doubleSpinBoxVoltage1;
    QLabel* label_PosN;
    QDoubleSpinBox* doubleSpinBoxVoltageN;
    QPushButton* pushButtonCalcByVoltage;
    QGroupBox* groupBox_2;
    QGridLayout* gridLayout_2;
    QLabel* label_4;
    QDoubleSpinBox* doubleSpinBoxPercent;
    QPushButton* pushButtonCalcByPercent;

    void setupUi(QWidget* win)
    {
        win->setObjectName(QStringLiteral("TOLTCVoltagesWin"));
        win->setWindowModality(Qt::WindowModal);
        win->resize(808, 514);
        QFont font(QStringLiteral("Liberation Sans"), 14);
        font.setBold(true);
        win->setFont(font);
        QFont titleFont(QStringLiteral("Liberation Sans"), 16);
        titleFont.setBold(true);

        horizontalLayout = new QHBoxLayout(win);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        scrollArea = new QScrollArea(win);
        scrollArea->setObjectName(QStringLiteral("scrollArea"));
        // The contents resize with the viewport, and with the horizontal bar off only vertical
        // scrolling is offered when the two frames do not fit.
        scrollArea->setWidgetResizable(true);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollAreaWidgetContents = new QWidget();
        scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
        formLayout = new QFormLayout(scrollAreaWidgetContents);
        formLayout->setObjectName(QStringLiteral("formLayout"));
        formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

        // Left: the table.
        frameVoltages = new QFrame(scrollAreaWidgetContents);
        frameVoltages->setObjectName(QStringLiteral("frameVoltages"));
        frameVoltages->setFrameShape(QFrame::Box);
        frameVoltages->setFrameShadow(QFrame::Raised);
        frameVoltages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        verticalLayout = new QVBoxLayout(frameVoltages);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        label_Title = new QLabel(frameVoltages);
        label_Title->setObjectName(QStringLiteral("label_Title"));
        label_Title->setFont(titleFont);
        label_Title->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(label_Title);
        tableWidgetVoltages = new QTableWidget(frameVoltages);
        tableWidgetVoltages->setObjectName(QStringLiteral("tableWidgetVoltages"));
        tableWidgetVoltages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        verticalLayout->addWidget(tableWidgetVoltages);

        // Right: the calculation.
        frameCalc = new QFrame(scrollAreaWidgetContents);
        frameCalc->setObjectName(QStringLiteral("frameCalc"));
        frameCalc->setFrameShape(QFrame::Box);
        frameCalc->setFrameShadow(QFrame::Raised);
        verticalLayout_2 = new QVBoxLayout(frameCalc);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(2);
        label_Title_2 = new QLabel(frameCalc);
        label_Title_2->setObjectName(QStringLiteral("label_Title_2"));
        label_Title_2->setAlignment(Qt::AlignCenter);
        verticalLayout_2->addWidget(label_Title_2);

        // Every voltage box gets its own lower bound, an upper bound of 10,000,000 and a 170 px
        // minimum width; QDoubleSpinBox clamps any value set later into that range and rounds it
        // to the given decimals.
        auto makeSpin = [](QWidget* parent, const char* name, double min, int decimals, double step) {
            auto* box = new TNumberSpinBox(parent);
            box->setObjectName(QLatin1String(name));
            box->setDecimals(decimals);
            box->setRange(min, 10000000);
            box->setSingleStep(step);
            box->setMinimumWidth(170);
            return box;
        };
        auto makeButton = [](QWidget* parent, const char* name, const char* icon) {
            auto* button = new QPushButton(parent);
            button->setObjectName(QLatin1String(name));
            button->setIcon(QIcon(QLatin1String(icon)));
            button->setIconSize(QSize(32, 32));
            button->setMinimumHeight(52);
            return button;
        };

        groupBox_3 = new QGroupBox(frameCalc);
        groupBox_3->setObjectName(QStringLiteral("groupBox_3"));
        gridLayout_3 = new QGridLayout(groupBox_3);
        gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
        label_PosNominal = new QLabel(groupBox_3);
        label_PosNominal->setObjectName(QStringLiteral("label_PosNominal"));
        // A minimum of 2 keeps the nominal voltage positive, so the divisions by unom in
        // CalcByVoltage never see zero.
        doubleSpinBoxVoltageNominal = makeSpin(groupBox_3, "doubleSpinBoxVoltageNominal", 2, 2, 10);
        gridLayout_3->addWidget(label_PosNominal, 0, 0);
        gridLayout_3->addWidget(doubleSpinBoxVoltageNominal, 0, 1);
        verticalLayout_2->addWidget(groupBox_3);

        groupBox = new QGroupBox(frameCalc);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        gridLayout = new QGridLayout(groupBox);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        label_Pos1 = new QLabel(groupBox);
        label_Pos1->setObjectName(QStringLiteral("label_Pos1"));
        doubleSpinBoxVoltage1 = makeSpin(groupBox, "doubleSpinBoxVoltage1", 3, 2, 10);
        label_PosN = new QLabel(groupBox);
        label_PosN->setObjectName(QStringLiteral("label_PosN"));
        doubleSpinBoxVoltageN = makeSpin(groupBox, "doubleSpinBoxVoltageN", 1, 2, 10);
        pushButtonCalcByVoltage =
            makeButton(groupBox, "pushButtonCalcByVoltage", ":/icons/onebit_05_mr2.png");
        gridLayout->addWidget(label_Pos1, 0, 0);
        gridLayout->addWidget(doubleSpinBoxVoltage1, 0, 1);
        gridLayout->addWidget(label_PosN, 1, 0);
        gridLayout->addWidget(doubleSpinBoxVoltageN, 1, 1);
        gridLayout->addWidget(pushButtonCalcByVoltage, 2, 0, 1, 2);
        verticalLayout_2->addWidget(groupBox);

        groupBox_2 = new QGroupBox(frameCalc);
        groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
        gridLayout_2 = new QGridLayout(groupBox_2);
        gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
        label_4 = new QLabel(groupBox_2);
        label_4->setObjectName(QStringLiteral("label_4"));
        doubleSpinBoxPercent = new TNumberSpinBox(groupBox_2);
        doubleSpinBoxPercent->setObjectName(QStringLiteral("doubleSpinBoxPercent"));
        doubleSpinBoxPercent->setDecimals(4);
        // The step is limited to 0..10 % with four decimals and defaults to 1 %; a percent from
        // CalcByVoltage that falls outside this range is clamped when shown.
        doubleSpinBoxPercent->setRange(0, 10);
        doubleSpinBoxPercent->setSingleStep(0.01);
        doubleSpinBoxPercent->setValue(1);
        doubleSpinBoxPercent->setMinimumWidth(170);
        pushButtonCalcByPercent =
            makeButton(groupBox_2, "pushButtonCalcByPercent", ":/icons/onebit_39_mr1.png");
        gridLayout_2->addWidget(label_4, 0, 0);
        gridLayout_2->addWidget(doubleSpinBoxPercent, 0, 1);
        gridLayout_2->addWidget(pushButtonCalcByPercent, 1, 0, 1, 2);
        verticalLayout_2->addWidget(groupBox_2);
        verticalLayout_2->addStretch(1);

        // The form row puts the table frame in the label column and the calculation frame in the
        // field column, side by side.
        formLayout->addRow(frameVoltages, frameCalc);
        scrollArea->setWidget(scrollAreaWidgetContents);
        horizontalLayout->addWidget(scrollArea);

        retranslateUi(win);
    }

    void retranslateUi(QWidget* win)
    {
        win->setWindowTitle(::TOLTCVoltagesWin::tr("Напряжения"));
        win->setWhatsThis(::TOLTCVoltagesWin::tr("Добавление нового объекта испытаний в базу данных"));
        label_Title_2->setText(::TOLTCVoltagesWin::tr("Расчёт напряжений, В"));
        label_Pos1->setText(::TOLTCVoltagesWin::tr("Напряжение в\nположении 1, В"));
        pushButtonCalcByVoltage->setText(::TOLTCVoltagesWin::tr("Расчитать по\nнапряжениям"));
        label_4->setText(::TOLTCVoltagesWin::tr("Процент изменения\nпо положениям"));
        pushButtonCalcByPercent->setText(::TOLTCVoltagesWin::tr("Расчитать по\nпроцентам"));
    }
};

} // namespace Ui

// Names the tap changer in the window title built by SetParams.
QString TapChangerKindName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("РПН");
    case 2:
        return QStringLiteral("ПБВ");
    default:
        return QString();
    }
}

TOLTCVoltagesWin::TOLTCVoltagesWin(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TOLTCVoltagesWin)
{
    count = 0;
    ui->setupUi(this);
    frame = SetUpSubEditorFrame(this);
    connect(ui->pushButtonCalcByVoltage, &QPushButton::clicked, this, &TOLTCVoltagesWin::CalcByVoltage);
    connect(ui->pushButtonCalcByPercent, &QPushButton::clicked, this, &TOLTCVoltagesWin::CalcByPercent);

    // Keep the current row marked while a spin box or the keyboard has the focus.
    QPalette palette = ui->tableWidgetVoltages->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ui->tableWidgetVoltages->setPalette(palette);
}

TOLTCVoltagesWin::~TOLTCVoltagesWin()
{
    delete ui;
}

// Creates the cell item on first use, right-aligned, and otherwise only replaces its text. Values
// are written with up to six significant digits and without trailing zeros: 10512.345 shows as
// 10512.3 and 105.0 as 105.
void TOLTCVoltagesWin::SetCell(int row, double value)
{
    QTableWidgetItem* item = ui->tableWidgetVoltages->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem();
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui->tableWidgetVoltages->setItem(row, 0, item);
    }
    item->setText(NumberLocale.toString(value, 'g', 6));
}

// Stores aCount and aNominal for the calculation slots, sets the start values of the spin boxes
// and rebuilds the table from voltages, or from zeros when voltages is null.
void TOLTCVoltagesWin::SetParams(QString windingName, int kind, int aCount, int aNominal, double nominalVoltage,
                                 const double* voltages)
{
    count = aCount;
    nominal = aNominal;

    const QString title = tr("Обмотка %1: Напряжения %2").arg(windingName, TapChangerKindName(kind));
    setWindowTitle(title);
    ui->label_Title->setText(title);

    ui->label_PosNominal->setText(tr("Напряжение\nв номинальном\nположении %1").arg(nominal));
    ui->label_Pos1->setText(tr("Напряжение в\nположении 1, В"));
    ui->label_PosN->setText(tr("Напряжение в\nположении %1, В").arg(count));

    ui->doubleSpinBoxVoltageNominal->setValue(nominalVoltage);
    // A missing array or a zero count leaves both ends at 0. Any non-positive end is replaced by
    // nominalVoltage ±10 %, so 10000 V gives 11000 V for position 1 and 9000 V for the last
    // position.
    const double first = voltages && count > 0 ? voltages[0] : 0.0;
    const double last = voltages && count > 0 ? voltages[count - 1] : 0.0;
    ui->doubleSpinBoxVoltage1->setValue(first > 0 ? first : nominalVoltage * 1.1);
    ui->doubleSpinBoxVoltageN->setValue(last > 0 ? last : nominalVoltage * 0.9);

    QTableWidget* table = ui->tableWidgetVoltages;
    // clear() drops the header items as well as the cells, so the headers are recreated below;
    // rows beyond the new count go with setRowCount.
    table->clear();
    table->setColumnCount(1);
    // A negative count yields an empty table instead of a negative row count.
    table->setRowCount(count > 0 ? count : 0);
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(tr(" Напряжение, В ")));
    // Any trigger, including typing over the current cell, starts editing, so a value can be
    // entered without double-clicking.
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < count; ++i) {
        table->setVerticalHeaderItem(i, new QTableWidgetItem(tr(" Положение %1 ").arg(i + 1)));
        SetCell(i, voltages ? voltages[i] : 0.0);
    }
    // Marks the nominal position's row (row nominal - 1); a nominal outside 1..count leaves no
    // current cell.
    if (nominal >= 1 && nominal <= count)
        table->setCurrentCell(nominal - 1, 0);
    table->resizeColumnToContents(0);
    table->horizontalHeader()->setStretchLastSection(true);
    // The whole column stays in sight beside the position names.
    table->setMinimumWidth(table->verticalHeader()->sizeHint().width() + table->columnWidth(0) +
                           table->verticalScrollBar()->sizeHint().width() + 2 * table->frameWidth() + 24);
}

// Copies at most aCount values and never more than the table has rows. A row without an item
// leaves its slot in voltages unchanged, and text that NumberLocale cannot parse stores 0. A null
// voltages array reads nothing. The result is true in every case.
bool TOLTCVoltagesWin::GetParams(int aCount, double* voltages)
{
    if (!voltages)
        return true;
    QTableWidget* table = ui->tableWidgetVoltages;
    for (int i = 0; i < aCount && i < table->rowCount(); ++i) {
        if (const QTableWidgetItem* item = table->item(i, 0)) {
            bool ok = false;
            // Trimming lets a value typed with surrounding spaces still parse.
            const double value = NumberLocale.toDouble(item->text().trimmed(), &ok);
            voltages[i] = ok ? value : 0.0;
        }
    }
    return true;
}

// Interpolates linearly on each side of the nominal position: positions 1..nominal run from v1
// down to unom, and positions nominal..count run from unom down to vn. With count 5, nominal 3,
// unom 100, v1 110 and vn 90, the cells become 110, 105, 100, 95, 90 and the percent box shows 5.
void TOLTCVoltagesWin::CalcByVoltage()
{
    const double unom = ui->doubleSpinBoxVoltageNominal->value();
    const double v1 = ui->doubleSpinBoxVoltage1->value();
    const double vn = ui->doubleSpinBoxVoltageN->value();

    // Position 1 must not lie below the nominal voltage, and the last position must not lie above
    // it. Either violation shows an error and leaves the table unchanged.
    if (unom > v1) {
        ShowMessageBox(QMessageBox::Critical, tr("Ошибка ввода напряжения"),
                       tr("Напряжение Положения 1 должно быть больше или равно напряжения Номинального Положения !"),
                       tr("OK"));
        return;
    }
    if (unom < vn) {
        ShowMessageBox(QMessageBox::Critical, tr("Ошибка ввода напряжения"),
                       tr("Напряжение Положения %1 должно быть меньше или равно напряжения Номинального Положения !")
                           .arg(count),
                       tr("OK"));
        return;
    }
    // These bounds keep every write inside the table, and count >= 2 keeps count - 1 in the
    // percent below from being zero.
    if (count < 2 || nominal < 1 || nominal > count)
        return;

    // Runs only when nominal > 1, so its divisor nominal - 1 is never zero; the second loop
    // likewise runs only when count > nominal.
    for (int i = 1; i < nominal; ++i)
        SetCell(i - 1, unom + (v1 - unom) * (nominal - i) / (nominal - 1));
    SetCell(nominal - 1, unom);
    for (int i = nominal + 1; i <= count; ++i)
        SetCell(i - 1, unom + (vn - unom) * (i - nominal) / (count - nominal));

    // The percent is the average step between neighbouring positions relative to unom: (110 - 90)
    // / 100 / 4 * 100 = 5 in the example above.
    ui->doubleSpinBoxPercent->setValue((v1 - vn) / unom / (count - 1) * 100.0);
}

// Fills every position with equal steps of the given percent of unom, higher above the nominal
// position: unom 100, 5 %, nominal 3 and count 5 give 110, 105, 100, 95, 90. The end-position
// boxes get the same first and last values, so a later CalcByVoltage reproduces this table. With
// count 0 the table stays empty.
void TOLTCVoltagesWin::CalcByPercent()
{
    const double unom = ui->doubleSpinBoxVoltageNominal->value();
    const double step = unom * ui->doubleSpinBoxPercent->value() / 100.0;
    for (int i = 1; i <= count; ++i)
        SetCell(i - 1, unom + step * (nominal - i));
    ui->doubleSpinBoxVoltage1->setValue(unom + step * (nominal - 1));
    ui->doubleSpinBoxVoltageN->setValue(unom + step * (nominal - count));
}
