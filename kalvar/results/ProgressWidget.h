#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QSlider;

// Scale arithmetic of the DAR/PI gauge (bands as AbsorptionBand).
constexpr int GaugeNeedleMax = 94;
// Needle position 0..94 of a value on the red/yellow/green scale.
int GaugeNeedle(double value, double red, double yellow);
// The value as the gauge prints it: 2 decimals below 10, none from 10 on.
QString GaugeValueText(double value);
// Text of the explanation box of kind 0 (DAR) or 1 (PI); empty for others.
QString GaugeLevelsText(int kind, double red, double yellow);

// Small gauge of an absorption index (DAR or PI) in a result-table cell:
// the value in its band's colour and a needle over red, yellow and green
// bands; a tap explains the thresholds.
class ProgressWidget : public QWidget
{
    Q_OBJECT
public:
    enum TKind : int { KindDar = 0, KindPi = 1, KindNone = 2 };

    explicit ProgressWidget(QWidget* parent = nullptr);
    ~ProgressWidget() override;

    void setValue(int kind, double value, double red, double yellow);

    int kind() const { return Kind; }
    double value() const { return Value; }
    double redThreshold() const { return Red; }
    double yellowThreshold() const { return Yellow; }
    int needle() const;
    QString text() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int Kind = KindNone;
    double Value = 0.0;
    double Red = 1.0;
    double Yellow = 1.0;

    QLabel* label = nullptr;
    QFrame* line_1 = nullptr;
    QFrame* line_2 = nullptr;
    QFrame* line_3 = nullptr;
    QSlider* slider = nullptr;
};
