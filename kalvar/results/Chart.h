#pragma once

#include <QtCharts/QChart>
#include <QtCharts/QChartView>

// Width of the charts in reports.
constexpr int ReportChartWidth = 800;

// A Cartesian chart of the result windows.
class Chart : public QChart
{
    Q_OBJECT

public:
    explicit Chart(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = {});
    ~Chart() override;
};

// The view of a result chart: no rubber band; a double tap or a middle
// click resets the zoom; right-button input goes nowhere. The view owns
// the chart it shows.
class ChartView : public QChartView
{
    Q_OBJECT

public:
    ChartView(QChart* chart, QWidget* parent = nullptr);
    ~ChartView() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// The picture of a chart view for a report: the pending layouts (the
// view's width, then the chart's axes and labels) run first, then the grab.
QPixmap ReportChartPicture(QWidget* view);
