/*
 * Draws and explains the small DAR/PI gauge. Free functions turn a value and its red and yellow
 * thresholds into a needle position, a printed value and a threshold explanation. ProgressWidget
 * lays a label, three coloured band bars and a disabled slider over one another. setValue stores
 * the kind, value and thresholds and updates the label text, the label colour and the slider
 * position together. A tap reads the stored kind and thresholds back to build the explanation box,
 * so a tap before any setValue finds KindNone and shows nothing.
 */
#include "ProgressWidget.h"

#include "Judging.h"
#include "MessageBoxes.h"
#include "Settings.h"

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSlider>

#include <cmath>

int GaugeNeedle(double value, double red, double yellow)
{
    // The band picks the scale: a red value maps onto 0..30 in proportion to the red threshold, a
    // yellow value onto 0..60 in proportion to the yellow one. For example, red 1.0 and value 0.5
    // give 15, and yellow 1.3 and value 1.2 give 55.4.
    double position = 0.0;
    switch (AbsorptionBand(value, red, yellow)) {
    case AbsorptionRed:
        position = red > 0.0 ? value * 30.0 / red : 0.0;
        break;
    case AbsorptionYellow:
        position = yellow > 0.0 ? value * 60.0 / yellow : 0.0;
        break;
    default:
        // The green band always stands at the end of the scale.
        position = GaugeNeedleMax;
        break;
    }
    // A zero threshold, a NaN or a negative value lands at 0, anything past 94 is clamped, and the
    // rest is truncated, so 55.4 gives 55.
    if (std::isnan(position) || position <= 0.0)
        return 0;
    if (position >= GaugeNeedleMax)
        return GaugeNeedleMax;
    return int(position);
}

QString GaugeValueText(double value)
{
    // 9.996 prints 10,00 at 2 decimals: from there on whole numbers.
    return FixedText(value, ShownValue(value, 2) < 10.0 ? 2 : 0);
}

QString GaugeLevelsText(int kind, double red, double yellow)
{
    QString text;
    if (kind == ProgressWidget::KindDar)
        text = QStringLiteral("Коэффициент увлажнения (R60/R15)\nПороги состояния изоляции:\n\n");
    else if (kind == ProgressWidget::KindPi)
        text = QStringLiteral("Коэффициент старения (R600/R60)\nПороги состояния изоляции:\n\n");
    else
        return QString();
    // Thresholds print with one decimal and any point turned into a comma, so 1.3 prints as 1,3.
    auto threshold = [](double v) { return FixedText(v, 1).replace(QLatin1Char('.'), QLatin1Char(',')); };
    text += QStringLiteral("<") + threshold(red) + QStringLiteral("\tКрасный. Опасное\n\n");
    text += threshold(red) + QStringLiteral("..") + threshold(yellow) + QStringLiteral("\tЖелтый. Удовлетворительное\n\n");
    text += QStringLiteral(">") + threshold(yellow) + QStringLiteral("\tЗеленый. Хорошее\n");
    return text;
}

namespace {

// The bars sit side by side at x 45, 90 and 135, each 45 wide, filling the widget's 180 width
// behind the slider. The 32-pixel line width turns the horizontal line into a solid band.
QFrame* BandLine(QWidget* parent, const char* name, int x, const char* style)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setGeometry(x, 6, 45, 20);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(32);
    line->setFixedWidth(45);
    line->setStyleSheet(QLatin1String(style));
    return line;
}

} // namespace

ProgressWidget::ProgressWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressWidgetClass"));
    setWindowTitle(QStringLiteral("ProgressWidget1"));
    resize(180, 30);

    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(0, 6, 41, 20);
    label->setMaximumWidth(50);
    label->setText(QStringLiteral("1.1"));

    line_1 = BandLine(this, "line_1", 45, "QFrame { color: red;}");
    line_2 = BandLine(this, "line_2", 90, "QFrame { color: yellow;}");
    line_3 = BandLine(this, "line_3", 135, "QFrame { color: green;}");

    slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setGeometry(40, 0, 150, 32);
    slider->setMinimumWidth(150);
    slider->setTickPosition(QSlider::TicksBothSides);
    // The range runs to 99 while GaugeNeedle never gives more than 94, so the handle stops short
    // of the right end. Disabling the slider leaves it display-only.
    slider->setRange(0, 99);
    slider->setStyleSheet(QStringLiteral("QSlider::handle:horizontal {background: lightGray;border: 2px solid "
                                         "black;width: 2px;}QSlider::groove:horizontal {border: 0px;height: 26px;}"));
    slider->setEnabled(false);
}

ProgressWidget::~ProgressWidget() = default;

void ProgressWidget::setValue(int kind, double value, double red, double yellow)
{
    // Kept for mouseReleaseEvent, which rebuilds the explanation from these fields, not from the
    // label.
    Kind = kind;
    Value = value;
    Red = red;
    Yellow = yellow;
    label->setText(GaugeValueText(value));
    // Uses the same band test as GaugeNeedle, so the label colour and the needle position agree.
    switch (AbsorptionBand(value, red, yellow)) {
    case AbsorptionRed: label->setStyleSheet(QStringLiteral("color: red;")); break;
    case AbsorptionYellow: label->setStyleSheet(QStringLiteral("color: yellow;")); break;
    default: label->setStyleSheet(QStringLiteral("color: green;")); break;
    }
    slider->setValue(GaugeNeedle(value, red, yellow));
}

int ProgressWidget::needle() const
{
    return slider->value();
}

QString ProgressWidget::text() const
{
    return label->text();
}

void ProgressWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler runs first. A kind other than DAR or PI yields empty text and no box.
    QWidget::mouseReleaseEvent(event);
    const QString text = GaugeLevelsText(Kind, Red, Yellow);
    if (text.isEmpty())
        return;
    ShowMessageBox(QMessageBox::Information, QStringLiteral("Уровни"), text, QStringLiteral("OK"));
}
