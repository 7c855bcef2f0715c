// Passport editor: the group of the high-voltage bushings.

#include "ObjectParamWin_Form.h"

namespace Ui {

void TObjectParamWin::SetupBushings(QWidget* f)
{
    // The layout is also stored in gridLayout_kalvar so other code can reach the group's grid.
    // Column 0 holds the row labels and columns 1–3 the HV, MV and LV windings.
    auto* g = gridLayout_kalvar = new QGridLayout(f);
    g->setObjectName(QStringLiteral("gridLayout_kalvar"));
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(10);
    // Only the three winding columns stretch, equally, so the label column keeps its natural
    // width.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(3, 1);
    // Letters that build each field's object name from winding and phase; for example the MV,
    // phase A brand field is named "lineEdit_BrandMA".
    const QString winding[3] = {QStringLiteral("H"), QStringLiteral("M"), QStringLiteral("L")};
    const QString phase[3] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // Rows are taken in turn: the header at 0, brand at 1–3, insulation at 4–6, the caption at 7,
    // tg at 8–10 and capacitance at 11–13; each phase loop advances row once per phase.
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
    // p is the phase row and w the winding column; the widgets are stored as [w][p].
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
            // Index -1 leaves the box blank, so an unset insulation type stays distinct from the
            // first item.
            box->setCurrentIndex(-1);
            box->setMinimumWidth(GridFieldWidth);
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            g->addWidget(box, row, w + 1);
        }
    }

    label_InputParams = Label(f, QStringLiteral("label_InputParams"), Tr("Параметры вводов при вводе в эксплуатацию"));
    label_InputParams->setAlignment(Qt::AlignCenter);
    // The caption spans all four columns, one row, and separates the description rows from the
    // measured values below.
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
