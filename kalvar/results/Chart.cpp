#include "Chart.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

Chart::Chart(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QChart(QChart::ChartTypeCartesian, parent, flags)
{
}

Chart::~Chart() = default;

ChartView::ChartView(QChart* chart, QWidget* parent)
    : QChartView(chart, parent)
{
    setRubberBand(QChartView::NoRubberBand);
    // New axis labels move the plot area and the labels beside it; the
    // minimal update regions left the old labels painted.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

ChartView::~ChartView() = default;

void ChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        if (chart())
            chart()->zoomReset();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (chart())
            chart()->zoomReset();
        event->accept();
        return;
    }
    QChartView::mouseDoubleClickEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::RightButton) {
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

QPixmap ReportChartPicture(QWidget* view)
{
    if (!view)
        return QPixmap();
    // Each layout may post the next one (widgets, the view's chart, its axes).
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return view->grab();
}
