#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QVBoxLayout;
class QHBoxLayout;
class TMeasurementResultsAddStruct;
class TTemplateWin;
class TTestLevel;

// The conditions of a measurement before it is stored: its time (shown),
// the air, tank and reduction temperatures and a comment. Lives in a host
// frame whose Ok accepts and Cancel rejects; storing is the caller's.
class TSaveMeasurementParamsWin : public QWidget
{
    Q_OBJECT

public:
    explicit TSaveMeasurementParamsWin(QWidget* parent = nullptr);
    ~TSaveMeasurementParamsWin() override;

    void SetParams(TTestLevel* test, const TMeasurementResultsAddStruct* additions, const QString& comment);
    // Reads the three temperatures (a decimal comma counts as a point) and
    // the comment. False, with the additions untouched, when any of the
    // temperatures is not a number.
    bool GetParams(TMeasurementResultsAddStruct* additions, QString* comment);

    // The form.
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* labelTitle = nullptr;
    QTableWidget* tableWidgetData = nullptr;
    QLabel* label_27 = nullptr;
    QPlainTextEdit* plainTextEdit_Comment = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;

private:
    void SetupForm();
    void ShowScheme();

    TTemplateWin* m_Frame = nullptr;
    TTestLevel* m_Test = nullptr;
};

// Runs the conditions panel in a new host frame of owner until it is
// cancelled (false) or accepted with readable temperatures (true: additions
// and comment hold what was entered).
bool RunConditionsPanel(QWidget* owner, TTestLevel* test, TMeasurementResultsAddStruct& additions,
                        QString& comment);
