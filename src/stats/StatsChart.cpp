/*
 * Shows a chart from a kept picture and paints only the hover rule and tooltip live. A new
 * snapshot, size, theme or language leads to measure, which fixes the ticks and the scale and
 * marks the picture stale. The next paint then queues drawLayer; a pool task renders from copied
 * input, and its result is stored on the main thread, followed by another paint. Until then the
 * older picture stays visible. All members are touched on the main thread only.
 */
#include "stats/StatsChart.h"

#include "platform/MainThreadContinuation.h"
#include "stats/PoolTask.h"
#include "ui/A11yElement.h"
#include "ui/DrawnViewAccessible.h"
#include "ui/ThemeNotifier.h"
#include "ui/MonoFont.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QFuture>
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

// The chart font made anew, so that no other font shares its engine cache
// with the pool task that draws with it.
QFont unsharedFont(bool bold)
{
    const QFont font = monoFont(bold, 10 * scale());
    // Built from the family name and set property by property; a plain QFont copy would share its
    // internal data with the original.
    QFont made(font.family());
    made.setPointSizeF(font.pointSizeF());
    made.setStyleHint(QFont::TypeWriter);
    made.setWeight(font.weight());
    return made;
}

}  // namespace

StatsChart::StatsChart(QWidget* parent)
    : QWidget(parent)
{
    installDrawnViewAccessible<StatsChart, QAccessible::Chart>();
    // Without tracking, move events arrive only while a button is held, and hovering would do
    // nothing.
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
    // Comes first because axisLabelWidth measures these ticks to find the plot's left edge.
    m_ticks = valueTicks();
    m_measuredSize = size();
    const double labelHeight = QFontMetricsF(monoFont(false, 10 * scale())).height() + 4;
    const double left = axisLabelWidth();
    // The lower bounds of 1 keep the value range and the plot from being empty with no data or in
    // a tiny widget. At width 300 with a widest label of 18, the plot starts at 24 and is 276
    // wide.
    m_scale = {m_snapshot.from, m_snapshot.now, std::max(1.0, valueTop()), scale(),
               QRectF(left, 0, std::max(1.0, width() - left), std::max(1.0, height() - labelHeight))};
    invalidateLayer();
}

void StatsChart::invalidateLayer()
{
    m_layerValid = false;
    // The counter tells a running drawing that its input is outdated; the flag alone could not,
    // because the finished drawing sets it again.
    ++m_layerGeneration;
    update();
}

void StatsChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rendering a hidden widget sends it a resize to its own size each time.
    if (event->size() != m_measuredSize)
        measure();
}

void StatsChart::setSnapshot(const StatsSnapshot& snapshot)
{
    // Must be stored first: the subclass hooks called by the next two lines may read it through
    // snapshot().
    m_snapshot = snapshot;
    setFixedHeight(chartHeight());
    // Called explicitly, since an unchanged height brings no resize event.
    measure();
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
    return m_scale.x(date);
}

std::optional<double> StatsChart::dateAt(double x) const
{
    return m_scale.date(x);
}

double StatsChart::yOf(double value) const
{
    return m_scale.y(value);
}

// Collects everything the drawing needs on the main thread, with labels already formatted, so the
// pool task need not touch the widget.
ChartLayer StatsChart::layerInput() const
{
    const double ratio = devicePixelRatioF();
    ChartLayer layer;
    // Device pixels: a 300 by 190 widget at ratio 2 gets a 600 by 380 picture.
    layer.pixels = (QSizeF(size()) * ratio).toSize();
    layer.ratio = ratio;
    layer.scale = m_scale;
    layer.theme = theme();
    layer.font = unsharedFont(false);
    layer.boldFont = unsharedFont(true);
    for (const qint64 tick : m_ticks)
        layer.valueLabels.append({static_cast<double>(tick), valueLabel(tick)});
    for (const double mark : timeMarks(m_snapshot.range, m_snapshot.from, m_snapshot.now))
        layer.timeLabels.append({mark, chartDate(mark, axisSkeleton(m_snapshot.range))});
    layer.days = m_snapshot.days;
    // Every day gets a separator entry, but only labeled ones get a text.
    for (const DayMark& day : m_snapshot.days) {
        if (day.labeled)
            layer.dayLabels.append({day.date, chartDate(day.date, QString::fromLatin1(dayLabelSkeleton))});
    }
    layer.weakUnlabeledDays = m_snapshot.range == StatsRange::month;
    layer.dayLabelBackground = dayLabelBackground();
    layer.marks = marks();
    return layer;
}

// One drawing at a time: a change while it runs makes its picture stale, and
// the paint that shows it starts the next.
void StatsChart::drawLayer()
{
    // The input and the generation are taken in the same main-thread call, so no change can slip
    // in between them.
    inPool([layer = layerInput()] { return layer.draw(); })
        .then(mainThreadContext(), whileAlive(this, [this, generation = m_layerGeneration](QImage image) {
            m_layer = std::move(image);
            m_drawing = false;
            // If a change arrived meanwhile, say generation 5 was drawn and 6 is current, the
            // picture is shown but stays invalid, and the paint requested below starts the next
            // drawing.
            m_layerValid = generation == m_layerGeneration;
            update();
        }));
}

void StatsChart::paintEvent(QPaintEvent*)
{
    // The drawing starts once this paint is done, so that its text drawing
    // does not contend with this paint's for the font engine's locks.
    if (!m_layerValid && !m_drawing) {
        // Set here and not in drawLayer, so that further paints before the queued call runs do not
        // queue a second drawing.
        m_drawing = true;
        QMetaObject::invokeMethod(this, &StatsChart::drawLayer, Qt::QueuedConnection);
    }
    QPainter painter(this);
    // Before the first drawing is done the image is null and nothing is painted.
    painter.drawImage(0, 0, m_layer);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover && showsRule(*m_hover)) {
        const QRectF plot = plotRect();
        const double x = xOf(*m_hover);
        painter.setPen(QPen(theme().muted, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        paintTooltip(painter, plot, x, tooltipRows(*m_hover), theme(), scale());
    }
}

QList<A11yElement*> StatsChart::accessibleElements()
{
    m_a11y = A11yElement::sync(this, m_a11y, hitRegions());
    return m_a11y;
}

void StatsChart::mouseMoveEvent(QMouseEvent* event)
{
    // Where the scale has no date for this position the hover is cleared, and the rule and tooltip
    // disappear.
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
