/*
 * Builds a sample report in HTML together with its three pictures, for report tests to write and
 * then read back. Body lays out the title block, a borderless conditions table, picture
 * references, and the coefficient, norms and conclusion sections. It leaves ReportDataMarker at
 * the point where Data's detail table belongs. The constants hold texts and values that a reader
 * of the written file must find. Chart and Scheme paint the pictures into pixmaps, and Pictures
 * returns them in a fixed order.
 */
#pragma once

// A report of a bushing frequency sweep as the result window leaves it in
// the report buffers, with its pictures: a scheme and two 800 px charts
// painted here. Used by the report tests, the gallery and the benchmark.

#include "ReportText.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>

namespace reportsample {

// Texts and values that a reader of the written file must find.
inline const QString Title = QStringLiteral("Контроль зависимости tg от частоты");
inline const QString Plant = QStringLiteral("ПС 110 кВ Северная");
inline const QString ObjectText = QStringLiteral("ТДТН-25000/110 №1234");
inline const QString Conclusion = QStringLiteral("Полученные значения не превышают установленных норм.");
inline const QString DataTitle = QStringLiteral("3.3 Сводная таблица измеренных и расчетных параметров");
// K2Value and DeltaValue appear only in the first phase row of the coefficient table, and
// DataValue only in the fourth row of the detail table. Finding one of them shows that its
// particular row was written.
inline const QString K2Value = QStringLiteral("0,0012");
inline const QString DeltaValue = QStringLiteral("12,50");
inline const QString DataValue = QStringLiteral("387,25");

// The body; the data marker stands where the detail table goes.
inline QString Body()
{
    QString body;
    body += QStringLiteral("<div align=\"center\"><p class=\"h1\">%1</p><p class=\"h2\">%2</p><p class=\"h2\">%3</p></div>"
                           "<p>&nbsp;</p>")
                .arg(Title, Plant, ObjectText);
    // The conditions table has no header row, and each of its label cells ends in a colon. That
    // colon is what lets the layout check accept a row of this table at the top of a page without
    // a header.
    body += QStringLiteral("<p class=\"h2\">1. Условия проведения измерений</p>"
                           "<table class=\"no-border\" width=\"100%\">");
    const QStringList rows = {
        QStringLiteral("Дата и время:|14.12.2026 10:15"),
        QStringLiteral("Температура воздуха:|12,5 °C"),
        QStringLiteral("Температура масла:|18,0 °C"),
        QStringLiteral("Испытательное напряжение:|10000 В"),
        QStringLiteral("Частота испытательного напряжения:|20,0 ÷ 500,0 Гц, шаг 10,0 Гц"),
    };
    for (const QString& row : rows) {
        // Each entry holds exactly one "|", which splits it into the label cell and the value
        // cell.
        const QStringList cells = row.split(QLatin1Char('|'));
        body += QStringLiteral("<tr><td class=\"no-border-td\">%1</td><td class=\"no-border-td\">%2</td></tr>")
                    .arg(cells.at(0), cells.at(1));
    }
    body += QStringLiteral("</table><p>&nbsp;</p>");
    // This heading is bold text rather than class h2. It still starts with "2.", so the layout
    // check treats it as a heading.
    body += QStringLiteral("<p><b>2. Схема измерений</b></p><p align=\"center\"><img src=\"scheme.png\"/></p><p>&nbsp;</p>");
    body += QStringLiteral("<p class=\"h2\">3. Результаты проведения измерений</p><p>&nbsp;</p>");
    body += QStringLiteral("<p><b>3.1 График изменения tg δ от частоты</b></p>"
                           "<p align=\"center\"><img src=\"chart1.png\"/></p><p>&nbsp;</p>");
    body += QStringLiteral("<p><b>3.2 График изменения емкости C, пФ от частоты</b></p>"
                           "<p align=\"center\"><img src=\"chart0.png\"/></p><p>&nbsp;</p>");
    // Body itself puts only the marker here, not the detail table.
    body += ReportDataMarker;
    // The two-row header starts with "Фаза", which spans both rows. That is the first th cell, so
    // it is the text ReportTableHeaders takes for this table.
    body += QStringLiteral(
        "<p><b>4. Сравнение коэффициентов уравнения вида y=K1+K2*x,<BR>описывающих частотные зависимости "
        "параметров вводов трансформатора</b></p>"
        "<table width=\"100%\"><tr><th rowspan=\"2\">Фаза</th><th colspan=\"2\">Коэффициенты<br>уравнения</th>"
        "<th colspan=\"2\">Отклонения<br>коэффициентов</th></tr>"
        "<tr><th>К1</th><th>К2</th><th>ΔK1, %</th><th>ΔK2, %</th></tr>");
    const QStringList phases = {QStringLiteral("Фаза A"), QStringLiteral("Фаза B"), QStringLiteral("Фаза C")};
    for (int i = 0; i < phases.size(); ++i) {
        // Phase A carries K2Value and DeltaValue. Phases B and C both show 0,0011 and 4,17. The
        // deviation cell is wrapped in a font colour tag.
        body += QStringLiteral("<tr><td>%1</td><td>0,0031</td><td>%2</td><td>1,05</td><td><font color=\"#006400\">%3</font></td></tr>")
                    .arg(phases.at(i), i == 0 ? K2Value : QStringLiteral("0,0011"), i == 0 ? DeltaValue : QStringLiteral("4,17"));
    }
    body += QStringLiteral("</table><p>&nbsp;</p>");
    body += QStringLiteral("<p class=\"h2\">5. Установленные нормы</p><p>&nbsp;</p>"
                           "<p>При аппроксимации зависимости формулой tgδ(f)=K1+K2*f допустимое пороговое значение "
                           "величины K2 для вводов фаз между собой ≤ 30% (!)</p><p>&nbsp;</p>");
    body += QStringLiteral("<p class=\"h2\">6. Заключение</p><p>&nbsp;</p><p>%1</p>").arg(Conclusion);
    return body;
}

// The detail table of the full report.
inline QString Data()
{
    // DataTitle begins with "3.3" followed by a word, so the layout check sees it as a numbered
    // heading.
    QString data = QStringLiteral("<p><b>%1</b></p><table width=\"100%\"><tr><th>F, Гц</th><th>U, В</th>"
                                  "<th>tg δ, %</th><th>C, пФ</th></tr>")
                       .arg(DataTitle);
    // Six rows cover 20 to 70 Hz. For i = 0 the row is 20,0, 0,310 and 386,90. For i = 3 it is
    // 50,0, 0,313 and DataValue in place of 386,93.
    for (int i = 0; i < 6; ++i) {
        data += QStringLiteral("<tr><td>%1,0</td><td>10000</td><td>0,3%2</td><td>%3</td></tr>")
                    .arg(20 + i * 10)
                    .arg(10 + i)
                    .arg(i == 3 ? DataValue : QStringLiteral("386,%1").arg(90 + i));
    }
    return data + QStringLiteral("</table><p>&nbsp;</p>");
}

// A chart picture: axes, grid and three phase curves.
inline QPixmap Chart(int width, int height, double slope)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The plot keeps 60 px on the left, 20 px on the right, 20 px at the top and 40 px at the
    // bottom for labels. At 800x400 it spans x 60, y 20, width 720, height 340.
    const QRect plot(60, 20, width - 80, height - 60);
    p.setPen(QColor(220, 220, 220));
    // Eleven grid lines each way at tenths of the plot. Integer division rounds each position
    // down.
    for (int i = 0; i <= 10; ++i) {
        const int x = plot.left() + plot.width() * i / 10;
        const int y = plot.top() + plot.height() * i / 10;
        p.drawLine(x, plot.top(), x, plot.bottom());
        p.drawLine(plot.left(), y, plot.right(), y);
    }
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(plot);
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 10));
    // Six axis labels run from 20 to 500 in steps of 96. Each is shifted 15 px left to sit near
    // its tick.
    for (int i = 0; i <= 5; ++i)
        p.drawText(plot.left() + plot.width() * i / 5 - 15, plot.bottom() + 20, QString::number(20 + i * 96));
    p.drawText(plot.right() - 40, plot.bottom() + 40, QStringLiteral("F, Гц"));
    const QColor colours[3] = {QColor(230, 180, 0), QColor(0, 140, 60), QColor(200, 30, 30)};
    for (int c = 0; c < 3; ++c) {
        QPainterPath path;
        // Each curve has 49 points. Phase c starts at 0.2 + 0.1·c of the plot height and rises by
        // slope across the width. With slope 0.45 the top curve ends at 0.85 of the height, still
        // inside the plot.
        for (int i = 0; i <= 48; ++i) {
            const double x = plot.left() + plot.width() * i / 48.0;
            const double y = plot.bottom() - plot.height() * (0.2 + 0.1 * c + slope * i / 48.0);
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        p.setPen(QPen(colours[c], 3));
        p.drawPath(path);
    }
    return pixmap;
}

// A scheme picture: a bushing between the source and the measuring inputs.
inline QPixmap Scheme()
{
    // The scheme is always 700x350, whatever the chart width.
    QPixmap pixmap(700, 350);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3));
    p.drawRect(40, 120, 140, 110);
    p.drawText(QRect(40, 120, 140, 110), Qt::AlignCenter, QStringLiteral("Калвар"));
    p.drawLine(180, 150, 330, 150);
    p.drawLine(180, 200, 330, 200);
    p.setBrush(QColor(180, 140, 90));
    p.drawPolygon(QPolygon({QPoint(330, 60), QPoint(380, 60), QPoint(400, 290), QPoint(310, 290)}));
    // The brush is cleared after the polygon so that the ellipse is drawn unfilled.
    p.setBrush(Qt::NoBrush);
    p.drawLine(380, 175, 600, 175);
    p.drawEllipse(QPoint(620, 175), 20, 20);
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 14, QFont::Bold));
    p.drawText(560, 230, QStringLiteral("Cx"));
    return pixmap;
}

// Scheme, capacitance chart, tg chart: the order of the result windows.
inline QList<QPixmap> Pictures(int chartWidth = 800)
{
    // Each chart is half as high as it is wide. The slopes 0.15 and 0.45 make the two charts
    // differ.
    return {Scheme(), Chart(chartWidth, chartWidth / 2, 0.15), Chart(chartWidth, chartWidth / 2, 0.45)};
}

} // namespace reportsample
