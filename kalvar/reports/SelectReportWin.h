#pragma once

#include "DatabaseScreens.h"

#include <QList>
#include <QString>
#include <QWidget>

class QFrame;
class QGridLayout;
class QLineEdit;
class QTableWidget;
class QToolButton;
class TComplexReportLevel;
class TDBLevel;
class TMeasurementLevel;
class TTemplateWin;

// Title and tree icon name of a method row.
QString ReportMethodTitle(int rowCode);
QString ReportMethodIcon(int rowCode);

// "dd.MM.yyyy HH:mm" of the measurement's time and its comment in
// brackets; empty without a measurement or a valid time.
QString ReportMeasurementText(const TDBLevel* measurement);

// The panel in which the operator picks the measurements of a complex
// report: one row per method (a method may have several rows), and below
// the stored measurements that fit the current row. It lives in a host
// frame: Ok accepts once a measurement is chosen, Report shows the report
// of the rows as they stand.
class TSelectReportWin : public QWidget
{
    Q_OBJECT

public:
    explicit TSelectReportWin(QWidget* parent);
    ~TSelectReportWin() override;

    // Whether a measurement of that kind may stand in the method row of
    // that code: 30 takes 30..33, 34 takes 34..37, 44 and 45 take 44 and
    // 45, 47 takes 31..33 and 47, 48 takes 35..37 and 48, 49 and 50 take
    // 49 and 50; any other row only its own kind.
    static bool IsMethodCompatible(int kind, int rowCode);

    // Name and rows from the report (null: a new report), one group of rows
    // per method code in order.
    void SetValues(TDBLevel* object, const QList<unsigned>& methods, TComplexReportLevel* report);
    // Writes the name and the selection into the report; true when the
    // selection holds an entry.
    bool GetValues(TComplexReportLevel* report);

    // The chosen measurements of the rows, top to bottom; true when any.
    bool BuildSelection(TComplexReportSelection& selection) const;

    // The method code and the chosen measurement of a method row.
    int RowCode(int row) const;
    TMeasurementLevel* RowMeasurement(int row) const;
    // The tool button of a cell (method table: 1 plus/minus, 3 erase,
    // 4 view; measurement table: 2 view), null when there is none.
    QToolButton* CellButton(QTableWidget* table, int row, int column) const;

    // The form.
    QGridLayout* gridLayout = nullptr;
    QFrame* frame = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLineEdit* lineEdit_Name = nullptr;
    QTableWidget* tableWidget_Method = nullptr;
    QTableWidget* tableWidget_Meas1 = nullptr;

private slots:
    void on_MethodCellClicked(int row, int column);
    void on_MeasCellClicked(int row, int column);
    void onOkPressed();
    void ComplexReportWin();

private:
    void SetupForm();
    void AddMethodRow(int row, int code, bool first, TMeasurementLevel* measurement);
    // False (and the row unchanged) when the measurement does not fit the row.
    bool SetRowMeasurement(int row, TMeasurementLevel* measurement);
    void FillMeasurements();
    int ButtonRow(QTableWidget* table, int column, const QToolButton* button) const;
    void AddRowAfterGroup(const QToolButton* button);
    void RemoveRow(const QToolButton* button);
    void EraseMeasurement(const QToolButton* button);
    void ViewRowMeasurement(const QToolButton* button);

    TTemplateWin* m_Frame = nullptr;
    TDBLevel* m_Object = nullptr;
};

// The screens of the complex report for the database's levels.
void InstallReportScreens();
