/*
 * Paints a chart into a transparent image, back to front: grid with axis texts, day lines, the
 * caller's marks, day labels. The passes share one scale, so a date or value lands on the same
 * spot in each of them. Painter state set in one pass carries over to the next, except around the
 * marks.
 */
#include "stats/ChartLayer.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quenmar {

namespace {

QColor faded(QColor color, double opacity)
{
    // Multiplies the alpha the colour already has: 0.5 faded by 0.2 gives 0.1.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace

QImage ChartLayer::draw() const
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so all drawing is in logical units: at ratio 2, 800 pixels
    // span 400 units.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintAxes(painter);
    paintDays(painter);
    painter.save();
    // The 2 spare units keep a stroke on the top or bottom edge from being cut in half; restore()
    // lifts the clip again for the day labels.
    painter.setClipRect(scale.plot.adjusted(0, -2, 0, 2));
    if (marks)
        marks(painter, scale, theme);
    painter.restore();
    paintDayLabels(painter);
    return image;
}

void ChartLayer::paintAxes(QPainter& painter) const
{
    const QRectF& plot = scale.plot;
    const QColor grid = faded(theme.muted, 0.2);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const Label& tick : valueLabels) {
        const double y = scale.y(tick.at);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(theme.muted);
        // Keeps the topmost text inside the image, while a tick at 0 stays centred on the plot's
        // bottom edge.
        const double top = std::clamp(y - metrics.height() / 2, 0.0, plot.bottom() - metrics.height() / 2);
        painter.drawText(QRectF(0, top, plot.left() - 4, metrics.height()), Qt::AlignRight | Qt::AlignVCenter, tick.text);
    }
    for (const Label& mark : timeLabels) {
        const double x = scale.x(mark.at);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(theme.muted);
        painter.drawText(QPointF(x + 2, plot.bottom() + 2 + metrics.ascent()), mark.text);
    }
}

void ChartLayer::paintDays(QPainter& painter) const
{
    const QRectF& plot = scale.plot;
    for (const DayMark& day : days) {
        const bool weak = weakUnlabeledDays && !day.labeled;
        painter.setPen(QPen(faded(theme.muted, weak ? 0.25 : 0.55), 1));
        const double x = scale.x(day.date);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
}

// A label near the right end grows to the left of its day.
void ChartLayer::paintDayLabels(QPainter& painter) const
{
    const QRectF& plot = scale.plot;
    const QFontMetricsF metrics(boldFont);
    painter.setFont(boldFont);
    for (const Label& day : dayLabels) {
        const double position = scale.x(day.at) - plot.left();
        const double boxWidth = metrics.horizontalAdvance(day.text) + 6;
        // With a 500 wide plot at scale 1, days beyond 390 flip, and their box ends at the day
        // line.
        const bool trailing = position > plot.width() - 110 * scale.scale;
        const double left = plot.left() + position - (trailing ? boxWidth : 0);
        const QRectF box(left, plot.top() + 1, boxWidth, metrics.height());
        painter.fillRect(box, dayLabelBackground);
        painter.setPen(theme.muted);
        painter.drawText(box, Qt::AlignCenter, day.text);
    }
}

}  // namespace quenmar
