/*
 * A panel for confirming a measurement's conditions before it is saved. It shows a one-row table
 * with a read-only time and three temperatures edited through spin-box delegates, plus a comment
 * editor. RunConditionsPanel places it in a TTemplateWin and fills it with SetParams. It then runs
 * the dialog until GetParams parses every temperature or the operator cancels. The constructor
 * wires the frame's buttons only when the top-level window is a TTemplateWin.
 */
#include "SaveMeasurementParamsWin.h"

#include "Delegates.h"
#include "DeviceStructs.h"
#include "Settings.h"
#include "TempReduction.h"
#include "TemplateWin.h"
#include "TestLevel.h"
#include "setup/ShowSchemeWin.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <memory>

namespace {

// The three temperatures follow the time column in the order air, object, reference, with column i
// + 1 standing for TConditionTemperature(i).
constexpr int TempColumns = 3;

QTableWidgetItem* CenteredItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

TSaveMeasurementParamsWin::TSaveMeasurementParamsWin(QWidget* parent)
    : QWidget(parent)
{
    SetupForm();
    // If the top-level window is not a TTemplateWin, m_Frame is null and no button is wired.
    m_Frame = qobject_cast<TTemplateWin*>(window());
    if (m_Frame) {
        connect(m_Frame->toolButton_Cancel, &QToolButton::clicked, m_Frame, &QDialog::reject);
        connect(m_Frame->toolButton_Ok, &QToolButton::clicked, m_Frame, &QDialog::accept);
        connect(m_Frame->toolButton_Scheme, &QToolButton::clicked, this, &TSaveMeasurementParamsWin::ShowScheme);
        m_Frame->EnableButtons({TTemplateWin::BTN_OK, TTemplateWin::BTN_CANCEL, TTemplateWin::BTN_SCHEME,
                                TTemplateWin::BTN_KEYBOARD});
        m_Frame->DisableButtons({TTemplateWin::BTN_DATABASE});
    }
    tableWidgetData->verticalHeader()->hide();
    // A row a finger can hit.
    tableWidgetData->verticalHeader()->setDefaultSectionSize(40);
    tableWidgetData->horizontalHeader()->setMinimumHeight(40);
    tableWidgetData->setFont(font());
    tableWidgetData->horizontalHeader()->setFont(font());
    // The cells take the temperatures as the result window's inputs do.
    for (int i = 0; i < TempColumns; ++i) {
        const auto which = TConditionTemperature(i);
        // Each delegate uses its kind's limits, a step of 0.5 and ConditionTempDecimals.
        tableWidgetData->setItemDelegateForColumn(
            i + 1, new DoubleSpinBoxDelegate(tableWidgetData, ConditionTempMinimum(which), ConditionTempMaximum(which),
                                             0.5, ConditionTempDecimals));
    }
}

TSaveMeasurementParamsWin::~TSaveMeasurementParamsWin() = default;

void TSaveMeasurementParamsWin::SetupForm()
{
    // The widgets are built by hand. widget and horizontalLayout_3 form an empty row below the
    // comment.
    setObjectName(QStringLiteral("TSaveMeasurementParamsWin"));
    setWindowModality(Qt::WindowModal);
    resize(765, 543);
    setWindowTitle(tr("Параметры измерения"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    labelTitle = new QLabel(this);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setAlignment(Qt::AlignCenter);
    labelTitle->setText(tr("Параметры измерения"));
    verticalLayout->addWidget(labelTitle);

    tableWidgetData = new QTableWidget(this);
    tableWidgetData->setObjectName(QStringLiteral("tableWidgetData"));
    tableWidgetData->setMinimumHeight(230);
    tableWidgetData->setSelectionMode(QAbstractItemView::SingleSelection);
    verticalLayout->addWidget(tableWidgetData);

    label_27 = new QLabel(this);
    label_27->setObjectName(QStringLiteral("label_27"));
    label_27->setText(tr("Примечание"));
    verticalLayout->addWidget(label_27);

    plainTextEdit_Comment = new QPlainTextEdit(this);
    plainTextEdit_Comment->setObjectName(QStringLiteral("plainTextEdit_Comment"));
    plainTextEdit_Comment->setMaximumHeight(64);
    verticalLayout->addWidget(plainTextEdit_Comment);

    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout_3 = new QHBoxLayout(widget);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(widget);

    setTabOrder(tableWidgetData, plainTextEdit_Comment);
}

void TSaveMeasurementParamsWin::SetParams(TTestLevel* test, const TMeasurementResultsAddStruct* additions,
                                          const QString& comment)
{
    m_Test = test;
    // clear() drops the items and header labels, so SetParams can be called again on the same
    // table.
    tableWidgetData->clear();
    tableWidgetData->setRowCount(1);
    tableWidgetData->setColumnCount(1 + TempColumns);
    tableWidgetData->setHorizontalHeaderLabels({tr("Время"), tr("t воздуха, °C"), tr("t бака, °C"),
                                                tr("t приведения, °C")});

    TMeasurementResultsAddStruct shown;
    // Without additions, a default-constructed struct is shown.
    if (additions)
        additions->CopyTo(&shown);
    QTableWidgetItem* time = CenteredItem(shown.Add_DateTime.toString(QStringLiteral("hh:mm:ss")));
    // The time is shown only: its cell can be neither selected nor edited.
    time->setFlags(time->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable));
    tableWidgetData->setItem(0, 0, time);
    const std::array<double, TempColumns> temps {shown.Add_TempAir, shown.Add_TempObj, shown.Add_TempRef};
    for (int i = 0; i < TempColumns; ++i)
        tableWidgetData->setItem(0, i + 1, CenteredItem(NumberLocale.toString(temps[std::size_t(i)], 'f', 1)));

    QHeaderView* header = tableWidgetData->horizontalHeader();
    header->setMinimumSectionSize(150);
    header->setSectionResizeMode(QHeaderView::Stretch);

    // An empty comment leaves whatever text the editor already holds.
    if (!comment.isEmpty())
        plainTextEdit_Comment->setPlainText(comment);
}

bool TSaveMeasurementParamsWin::GetParams(TMeasurementResultsAddStruct* additions, QString* comment)
{
    std::array<double, TempColumns> temps {};
    for (int i = 0; i < TempColumns; ++i) {
        const QTableWidgetItem* item = tableWidgetData->item(0, i + 1);
        QString text = item ? item->text().trimmed() : QString();
        // Both separators are accepted, so "21,5" and "21.5" both parse as 21.5 with the C locale.
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        temps[std::size_t(i)] = QLocale::c().toDouble(text, &ok);
        // One empty, unparsable or non-finite cell rejects the whole input, and nothing is written
        // to the outputs.
        if (!ok || !std::isfinite(temps[std::size_t(i)]))
            return false;
        // Stored as the window will use it.
        temps[std::size_t(i)] = ConditionTemperature(TConditionTemperature(i), temps[std::size_t(i)]);
    }
    // The outputs are written only after all three temperatures have parsed.
    if (additions) {
        additions->Add_TempAir = temps[0];
        additions->Add_TempObj = temps[1];
        additions->Add_TempRef = temps[2];
    }
    if (comment)
        *comment = plainTextEdit_Comment->toPlainText();
    return true;
}

void TSaveMeasurementParamsWin::ShowScheme()
{
    // Without a test, the scheme button does nothing.
    if (m_Test)
        ShowSchemeWin(m_Frame, m_Test->TestMode, m_Test->Scheme, m_Test->IsMain);
}

bool RunConditionsPanel(QWidget* owner, TTestLevel* test, TMeasurementResultsAddStruct& additions,
                        QString& comment)
{
    // The frame is destroyed when the function returns, on every path.
    std::unique_ptr<TTemplateWin> frame(CreateTemplateWin(owner));
    auto* panel = new TSaveMeasurementParamsWin(frame->widgetBase);
    frame->SetWidget(panel);
    panel->SetParams(test, &additions, comment);
    // Invalid input reopens the dialog with the operator's edits kept. Cancel returns false and
    // leaves additions and comment untouched.
    while (frame->exec() == QDialog::Accepted) {
        if (panel->GetParams(&additions, &comment))
            return true;
    }
    return false;
}
