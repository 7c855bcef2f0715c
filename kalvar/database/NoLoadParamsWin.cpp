/*
 * Edits a transformer object's no-load losses per phase pair and the ratios between those losses,
 * showing three pairs for three-phase objects and only the first loss otherwise.
 * Ui::TNoLoadParamsWin builds the form. SetParams names the phase pairs from a notation, hides the
 * three-phase widgets when needed and loads the values; GetParams copies the spin boxes back into
 * the same structure. Callers pass the same threePhase flag to both calls, so the visible fields
 * match what gets written.
 */
#include "NoLoadParamsWin.h"

#include "SubEditorFrame.h"
#include "NumberSpinBox.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

namespace {

constexpr int FieldWidth = 140;

} // namespace

namespace Ui {

// Holds the form's widget pointers. setupUi fills them, and Qt parent ownership keeps the widgets
// alive with the window.
class TNoLoadParamsWin
{
public:
    QHBoxLayout* horizontalLayout;
    QFrame* frame;
    QFormLayout* formLayout;
    QLabel* label_Title;
    QWidget* widget_Phases;
    QHBoxLayout* horizontalLayout_Phases;
    QLabel* label_Loses_AB;
    QLabel* label_Loses_BC;
    QLabel* label_Loses_CA;
    QLabel* label_Loses;
    QWidget* widget_Loses;
    QHBoxLayout* horizontalLayout_Loses;
    QDoubleSpinBox* doubleSpinBox_LosesAB;
    QDoubleSpinBox* doubleSpinBox_LosesBC;
    QDoubleSpinBox* doubleSpinBox_LosesCA;
    QWidget* widget_Phases_2;
    QHBoxLayout* horizontalLayout_Phases_2;
    QLabel* label_Ratio_AB;
    QLabel* label_Ratio_BC;
    QLabel* label_Ratio_CA;
    QLabel* label_Ratio;
    QWidget* widget_Ratio;
    QHBoxLayout* horizontalLayout_Ratio;
    QDoubleSpinBox* doubleSpinBox_RatioAB;
    QDoubleSpinBox* doubleSpinBox_RatioBC;
    QDoubleSpinBox* doubleSpinBox_RatioCA;
    QSpacerItem* verticalSpacer;

    // Builds the form rows in this order: title, loss phase heads, losses, ratio phase heads,
    // ratios. Those five rows are indices 0 to 4, and the spacer fills row 5.
    void setupUi(QWidget* win)
    {
        win->setObjectName(QStringLiteral("TNoLoadParamsWin"));
        win->setWindowModality(Qt::WindowModal);
        win->resize(804, 500);
        QFont font(QStringLiteral("Liberation Sans"), 14);
        font.setBold(true);
        win->setFont(font);
        QFont titleFont(QStringLiteral("Liberation Sans"), 16);
        titleFont.setBold(true);

        horizontalLayout = new QHBoxLayout(win);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        frame = new QFrame(win);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Raised);
        horizontalLayout->addWidget(frame);

        formLayout = new QFormLayout(frame);
        formLayout->setObjectName(QStringLiteral("formLayout"));
        formLayout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        formLayout->setVerticalSpacing(12);

        label_Title = new QLabel(frame);
        label_Title->setObjectName(QStringLiteral("label_Title"));
        label_Title->setFont(titleFont);
        formLayout->addRow(label_Title);

        // Returns the row widget and hands back its margin-free layout through the reference
        // parameter.
        auto makeRow = [](QWidget* parent, const char* name, QHBoxLayout*& layout) {
            auto* row = new QWidget(parent);
            row->setObjectName(QLatin1String(name));
            layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            return row;
        };
        // A head has the same fixed width as a spin box, so each head lines up over its field.
        auto makeHead = [](QWidget* parent, const char* name) {
            auto* label = new QLabel(parent);
            label->setObjectName(QLatin1String(name));
            label->setAlignment(Qt::AlignCenter);
            label->setFixedWidth(FieldWidth);
            return label;
        };
        // Each box shows three decimals, starts its range at 0 and has both its minimum and
        // maximum width set to FieldWidth.
        auto makeSpin = [](QWidget* parent, const char* name, double max, double step) {
            auto* box = new TNumberSpinBox(parent);
            box->setObjectName(QLatin1String(name));
            box->setDecimals(3);
            box->setRange(0, max);
            box->setSingleStep(step);
            box->setMaximumWidth(FieldWidth);
            box->setMinimumWidth(FieldWidth);
            return box;
        };

        widget_Phases = makeRow(frame, "widget_Phases", horizontalLayout_Phases);
        label_Loses_AB = makeHead(widget_Phases, "label_Loses_AB");
        label_Loses_BC = makeHead(widget_Phases, "label_Loses_BC");
        label_Loses_CA = makeHead(widget_Phases, "label_Loses_CA");
        horizontalLayout_Phases->addWidget(label_Loses_AB);
        horizontalLayout_Phases->addWidget(label_Loses_BC);
        horizontalLayout_Phases->addWidget(label_Loses_CA);
        horizontalLayout_Phases->addStretch(1);
        // An empty label text leaves the label column blank, so the heads sit over the fields.
        formLayout->addRow(QString(), widget_Phases);

        label_Loses = new QLabel(frame);
        label_Loses->setObjectName(QStringLiteral("label_Loses"));
        label_Loses->setWordWrap(true);
        widget_Loses = makeRow(frame, "widget_Loses", horizontalLayout_Loses);
        // Losses range from 0 to 10000 W in steps of 1.
        doubleSpinBox_LosesAB = makeSpin(widget_Loses, "doubleSpinBox_LosesAB", 10000, 1);
        doubleSpinBox_LosesBC = makeSpin(widget_Loses, "doubleSpinBox_LosesBC", 10000, 1);
        doubleSpinBox_LosesCA = makeSpin(widget_Loses, "doubleSpinBox_LosesCA", 10000, 1);
        horizontalLayout_Loses->addWidget(doubleSpinBox_LosesAB);
        horizontalLayout_Loses->addWidget(doubleSpinBox_LosesBC);
        horizontalLayout_Loses->addWidget(doubleSpinBox_LosesCA);
        horizontalLayout_Loses->addStretch(1);
        formLayout->addRow(label_Loses, widget_Loses);

        widget_Phases_2 = makeRow(frame, "widget_Phases_2", horizontalLayout_Phases_2);
        label_Ratio_AB = makeHead(widget_Phases_2, "label_Ratio_AB");
        label_Ratio_BC = makeHead(widget_Phases_2, "label_Ratio_BC");
        label_Ratio_CA = makeHead(widget_Phases_2, "label_Ratio_CA");
        horizontalLayout_Phases_2->addWidget(label_Ratio_AB);
        horizontalLayout_Phases_2->addWidget(label_Ratio_BC);
        horizontalLayout_Phases_2->addWidget(label_Ratio_CA);
        horizontalLayout_Phases_2->addStretch(1);
        formLayout->addRow(QString(), widget_Phases_2);

        label_Ratio = new QLabel(frame);
        label_Ratio->setObjectName(QStringLiteral("label_Ratio"));
        label_Ratio->setWordWrap(true);
        widget_Ratio = makeRow(frame, "widget_Ratio", horizontalLayout_Ratio);
        // Ratios range from 0 to 10 in steps of 0.1.
        doubleSpinBox_RatioAB = makeSpin(widget_Ratio, "doubleSpinBox_RatioAB", 10, 0.1);
        doubleSpinBox_RatioBC = makeSpin(widget_Ratio, "doubleSpinBox_RatioBC", 10, 0.1);
        doubleSpinBox_RatioCA = makeSpin(widget_Ratio, "doubleSpinBox_RatioCA", 10, 0.1);
        horizontalLayout_Ratio->addWidget(doubleSpinBox_RatioAB);
        horizontalLayout_Ratio->addWidget(doubleSpinBox_RatioBC);
        horizontalLayout_Ratio->addWidget(doubleSpinBox_RatioCA);
        horizontalLayout_Ratio->addStretch(1);
        formLayout->addRow(label_Ratio, widget_Ratio);

        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        // Row 5 is the first row after the five added above, so the spacer pushes them to the top.
        formLayout->setItem(5, QFormLayout::FieldRole, verticalSpacer);

        retranslateUi(win);
    }

    void retranslateUi(QWidget* win)
    {
        // The window title and the two row labels are fixed here; the phase heads are filled later
        // by SetParams.
        win->setWindowTitle(::TNoLoadParamsWin::tr("Заводские данные параметров холостого хода (ХХ)"));
        win->setWhatsThis(::TNoLoadParamsWin::tr("Добавление нового объекта испытаний в базу данных"));
        label_Title->setText(::TNoLoadParamsWin::tr("Заводские данные параметров\nхолостого хода (ХХ)"));
        label_Loses->setText(::TNoLoadParamsWin::tr("Потери ХХ при малом напряжении, Вт"));
        label_Ratio->setText(::TNoLoadParamsWin::tr("Соотношение потерь ХХ при малом напряжении"));
    }
};

} // namespace Ui

TNoLoadParamsWin::TNoLoadParamsWin(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TNoLoadParamsWin)
{
    ui->setupUi(this);
    // The frame member takes what SetUpSubEditorFrame returns for this widget.
    frame = SetUpSubEditorFrame(this);
}

TNoLoadParamsWin::~TNoLoadParamsWin()
{
    // Only the Ui holder is deleted here; the widgets belong to this window.
    delete ui;
}

// Notation 1 names the phases 2U/2V/2W, notation 2 names them X1/X2/X3, and any other value uses
// a/b/c.
void TNoLoadParamsWin::SetParams(const TObjectParams::TNoLoadParamsStruct* data, bool threePhase, int notation)
{
    QString t1, t2, t3;
    switch (notation) {
    case 1:
        t1 = QStringLiteral("2U"), t2 = QStringLiteral("2V"), t3 = QStringLiteral("2W");
        break;
    case 2:
        t1 = QStringLiteral("X1"), t2 = QStringLiteral("X2"), t3 = QStringLiteral("X3");
        break;
    default:
        t1 = QStringLiteral("a"), t2 = QStringLiteral("b"), t3 = QStringLiteral("c");
        break;
    }

    // These widgets show only for a three-phase object; the loss heads and the whole ratio section
    // are among them.
    const QList<QWidget*> threePhaseOnly = {
        ui->label_Ratio,      ui->label_Loses_AB,        ui->label_Ratio_AB,        ui->doubleSpinBox_RatioAB,
        ui->label_Loses_BC,   ui->label_Ratio_BC,        ui->doubleSpinBox_LosesBC, ui->doubleSpinBox_RatioBC,
        ui->label_Loses_CA,   ui->label_Ratio_CA,        ui->doubleSpinBox_LosesCA, ui->doubleSpinBox_RatioCA,
    };
    for (QWidget* w : threePhaseOnly)
        w->setVisible(threePhase);
    // The losses label and the first loss box are always shown.
    ui->label_Loses->setVisible(true);
    ui->doubleSpinBox_LosesAB->setVisible(true);

    // The first head is named before the single-phase return, even though it is hidden in that
    // case.
    ui->label_Loses_AB->setText(t1 + QLatin1Char('-') + t2);
    // With null data the boxes keep their current values.
    if (data)
        ui->doubleSpinBox_LosesAB->setValue(data->NoLoad_Loses[0]);
    // A single-phase object stops here; the hidden heads keep whatever text they had before.
    if (!threePhase)
        return;

    ui->label_Loses_BC->setText(t2 + QLatin1Char('-') + t3);
    ui->label_Loses_CA->setText(t3 + QLatin1Char('-') + t1);
    if (data) {
        ui->doubleSpinBox_RatioAB->setValue(data->NoLoad_Ratio[0]);
        ui->doubleSpinBox_LosesBC->setValue(data->NoLoad_Loses[1]);
        ui->doubleSpinBox_RatioBC->setValue(data->NoLoad_Ratio[1]);
        ui->doubleSpinBox_LosesCA->setValue(data->NoLoad_Loses[2]);
        ui->doubleSpinBox_RatioCA->setValue(data->NoLoad_Ratio[2]);
    }
    // Ratio heads are built from the loss heads. With the default notation they read "a-b / b-c",
    // "b-c / c-a" and "c-a / a-b".
    const QString ab = ui->label_Loses_AB->text();
    const QString bc = ui->label_Loses_BC->text();
    const QString ca = ui->label_Loses_CA->text();
    const QString slash = QStringLiteral(" / ");
    ui->label_Ratio_AB->setText(ab + slash + bc);
    ui->label_Ratio_BC->setText(bc + slash + ca);
    ui->label_Ratio_CA->setText(ca + slash + ab);
}

bool TNoLoadParamsWin::GetParams(TObjectParams::TNoLoadParamsStruct* data, bool threePhase)
{
    // Null data returns false and writes nothing; otherwise the call always returns true.
    if (!data)
        return false;
    data->NoLoad_Loses[0] = ui->doubleSpinBox_LosesAB->value();
    if (threePhase) {
        data->NoLoad_Ratio[0] = ui->doubleSpinBox_RatioAB->value();
        data->NoLoad_Loses[1] = ui->doubleSpinBox_LosesBC->value();
        data->NoLoad_Ratio[1] = ui->doubleSpinBox_RatioBC->value();
        data->NoLoad_Loses[2] = ui->doubleSpinBox_LosesCA->value();
        data->NoLoad_Ratio[2] = ui->doubleSpinBox_RatioCA->value();
    } else {
        // A single-phase object zeroes the second and third losses and all three ratios, the first
        // ratio included.
        data->NoLoad_Loses[1] = 0;
        data->NoLoad_Loses[2] = 0;
        data->NoLoad_Ratio = {0, 0, 0};
    }
    return true;
}
