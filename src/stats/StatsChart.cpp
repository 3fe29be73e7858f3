#include "stats/StatsChart.h"

#include "ui/A11yElement.h"
#include "ui/DrawnViewAccessible.h"
#include "ui/ThemeNotifier.h"
#include "ui/MonoFont.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace quenmar {

namespace {

double scale()
{
    return ThemeNotifier::instance().scale();
}

const ColorTheme& theme()
{
    return ThemeNotifier::instance().theme();
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace

StatsChart::StatsChart(QWidget* parent)
    : QWidget(parent)
{
    installDrawnViewAccessible<StatsChart, QAccessible::Chart>();
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        measure();
        updateGeometry();
        update();
    });
}

void StatsChart::measure()
{
    m_ticks = valueTicks();
    m_top = std::max(1.0, valueTop());
    const double labelHeight = QFontMetricsF(monoFont(false, 10 * scale())).height() + 4;
    const double left = axisLabelWidth();
    m_plot = QRectF(left, 0, std::max(1.0, width() - left), std::max(1.0, height() - labelHeight));
    invalidateLayer();
}

void StatsChart::invalidateLayer()
{
    m_layerValid = false;
    update();
}

void StatsChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    measure();
}

void StatsChart::setSnapshot(const StatsSnapshot& snapshot)
{
    m_snapshot = snapshot;
    setFixedHeight(chartHeight());
    measure();
    update();
}

void StatsChart::setHover(std::optional<double> date)
{
    if (date == m_hover)
        return;
    m_hover = date;
    update();
}

QSize StatsChart::sizeHint() const
{
    return {static_cast<int>(300 * scale()), chartHeight()};
}

double StatsChart::axisLabelWidth() const
{
    const QFontMetricsF metrics(monoFont(false, 10 * scale()));
    double widest = 0;
    for (const qint64 tick : m_ticks)
        widest = std::max(widest, metrics.horizontalAdvance(valueLabel(tick)));
    return widest + 6;
}

double StatsChart::xOf(double date) const
{
    const QRectF plot = plotRect();
    const double span = std::max(1.0, m_snapshot.now - m_snapshot.from);
    const double usable = std::max(1.0, plot.width() - 24 * scale());
    return plot.left() + (date - m_snapshot.from) / span * usable;
}

std::optional<double> StatsChart::dateAt(double x) const
{
    const QRectF plot = plotRect();
    const double usable = std::max(1.0, plot.width() - 24 * scale());
    return m_snapshot.from + (x - plot.left()) / usable * (m_snapshot.now - m_snapshot.from);
}

double StatsChart::yOf(double value) const
{
    return m_plot.bottom() - value / m_top * m_plot.height();
}

const QPixmap& StatsChart::layer()
{
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_layerValid && m_layer.size() == pixels && m_layer.devicePixelRatio() == ratio)
        return m_layer;
    m_layer = QPixmap(pixels);
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(Qt::transparent);
    QPainter painter(&m_layer);
    paintLayer(painter);
    m_layerValid = true;
    return m_layer;
}

void StatsChart::paintLayer(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    paintAxes(painter);
    paintDays(painter);
    painter.save();
    painter.setClipRect(plotRect().adjusted(0, -2, 0, 2));
    paintMarks(painter);
    painter.restore();
    paintDayLabels(painter);
}

void StatsChart::paintEvent(QPaintEvent*)
{
    const QPixmap& still = layer();
    QPainter painter(this);
    painter.drawPixmap(0, 0, still);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover && showsRule(*m_hover)) {
        const QRectF plot = plotRect();
        const double x = xOf(*m_hover);
        painter.setPen(QPen(theme().muted, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        paintTooltip(painter, plot, x, tooltipRows(*m_hover), theme(), scale());
    }
}

void StatsChart::paintAxes(QPainter& painter)
{
    const QRectF plot = plotRect();
    const QColor grid = faded(theme().muted, 0.2);
    const QFont font = monoFont(false, 10 * scale());
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const qint64 tick : m_ticks) {
        const double y = yOf(static_cast<double>(tick));
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(theme().muted);
        const QString label = valueLabel(tick);
        const double top = std::clamp(y - metrics.height() / 2, 0.0, plot.bottom() - metrics.height() / 2);
        painter.drawText(QRectF(0, top, plot.left() - 4, metrics.height()), Qt::AlignRight | Qt::AlignVCenter, label);
    }
    for (const double mark : timeMarks(m_snapshot.range, m_snapshot.from, m_snapshot.now)) {
        const double x = xOf(mark);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(theme().muted);
        painter.drawText(QPointF(x + 2, plot.bottom() + 2 + metrics.ascent()), chartDate(mark, axisSkeleton(m_snapshot.range)));
    }
}

void StatsChart::paintDays(QPainter& painter)
{
    const QRectF plot = plotRect();
    for (const DayMark& day : m_snapshot.days) {
        const bool weak = m_snapshot.range == StatsRange::month && !day.labeled;
        painter.setPen(QPen(faded(theme().muted, weak ? 0.25 : 0.55), 1));
        const double x = xOf(day.date);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
}

// A label near the right end grows to the left of its day.
void StatsChart::paintDayLabels(QPainter& painter)
{
    const QRectF plot = plotRect();
    const QFont font = monoFont(true, 10 * scale());
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const DayMark& day : m_snapshot.days) {
        if (!day.labeled)
            continue;
        const QString text = chartDate(day.date, QString::fromLatin1(dayLabelSkeleton));
        const double position = xOf(day.date) - plot.left();
        const double boxWidth = metrics.horizontalAdvance(text) + 6;
        const bool trailing = position > plot.width() - 110 * scale();
        const double left = plot.left() + position - (trailing ? boxWidth : 0);
        const QRectF box(left, plot.top() + 1, boxWidth, metrics.height());
        painter.fillRect(box, dayLabelBackground());
        painter.setPen(theme().muted);
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

QList<A11yElement*> StatsChart::accessibleElements()
{
    m_a11y = A11yElement::sync(this, m_a11y, hitRegions());
    return m_a11y;
}

void StatsChart::mouseMoveEvent(QMouseEvent* event)
{
    setHover(dateAt(event->position().x()));
}

void StatsChart::leaveEvent(QEvent*)
{
    setHover(std::nullopt);
}

// Labels and dates in the kept layer are in the old language until drawn again.
void StatsChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        measure();
}

}  // namespace quenmar
