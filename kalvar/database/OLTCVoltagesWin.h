#pragma once

#include <QString>
#include <QWidget>

class TTemplateWin;

namespace Ui {
class TOLTCVoltagesWin;
}

// "РПН" for an on-load tap changer (1), "ПБВ" for an off-circuit one (2),
// the empty text for any other kind.
QString TapChangerKindName(int kind);

// Voltages of the tap positions of one winding (in V), typed in or
// computed from the first and last position or from a step in percent.
// Lives in a host frame of its own; its parent is that frame's widgetBase.
class TOLTCVoltagesWin : public QWidget
{
    Q_OBJECT

public:
    explicit TOLTCVoltagesWin(QWidget* parent);
    ~TOLTCVoltagesWin() override;

    // kind 1 on-load, 2 off-circuit; voltages holds at least count values;
    // count >= 2 and 1 <= nominal <= count.
    void SetParams(QString windingName, int kind, int count, int nominal, double nominalVoltage,
                   const double* voltages);
    // Reads the first count cells into voltages; a cell that is no number
    // reads as 0.
    bool GetParams(int count, double* voltages);

private slots:
    void CalcByVoltage();
    void CalcByPercent();

private:
    void SetCell(int row, double value);

    Ui::TOLTCVoltagesWin* ui;
    TTemplateWin* frame;
    int count = 0;
    int nominal = 1;
};
