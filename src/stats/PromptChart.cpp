/*
 * Draws the prompt bars of the snapshot held by StatsChart, one stack per time bucket, and answers
 * the questions the base class asks about them. The base asks for the value marks and a painting
 * function when it measures and redraws, and for the rule and tooltip when a time is hovered. The
 * tooltip, the hit regions and the rule rest on bars grouped by their start time. Sizes multiplied
 * by the theme's scale are widget pixels.
 */
#include "stats/PromptChart.h"

#include "platform/Localized.h"
#include "ui/ThemeNotifier.h"

#include <QPainter>

#include <cmath>

namespace quenmar {

namespace {

// The number grouped in thousands, so the form is chosen here and the
// number put in afterwards.
QString promptCount(qint64 total)
{
    return localizedCount(QT_TR_N_NOOP("%1 Prompts"), total).arg(groupedNumber(total));
}

}  // namespace

PromptChart::PromptChart(QWidget* parent)
    : StatsChart(parent)
{
}

QList<PromptBar> PromptChart::bucketBars(double date) const
{
    QList<PromptBar> bars;
    for (const PromptBar& bar : snapshot().bars) {
        // The interval is half open: a time on the border of two buckets belongs to the later one,
        // so two stacks are not mixed in one tooltip.
        if (bar.start <= date && bar.end > date)
            bars.append(bar);
    }
    return bars;
}

QList<TooltipRow> PromptChart::tooltipRows(double date) const
{
    const QList<PromptBar> bars = bucketBars(date);
    // The date row below reads the first bar, so an empty bucket must leave here.
    if (bars.isEmpty())
        return {};
    qint64 total = 0;
    for (const PromptBar& bar : bars)
        total += bar.count();
    QList<TooltipRow> rows{
        {std::nullopt, chartDate(bars.first().start, promptTooltipSkeleton(snapshot().range)), {}, false},
        {std::nullopt, promptCount(total), {}, true},
    };
    // Bars come bottom first; walking backwards lists them top to bottom, as the stack looks on
    // screen.
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        const QString name = it->project.isEmpty() ? localized("Andere") : it->project;
        rows.append({slotColor(it->slot, ThemeNotifier::instance().theme()), name, groupedNumber(it->count()), false});
    }
    return rows;
}

QList<qint64> PromptChart::valueTicks() const
{
    qint64 top = 0;
    for (const PromptBar& bar : snapshot().bars)
        top = std::max(top, bar.high);
    return valueMarks(top);
}

double PromptChart::valueTop() const
{
    // The axis ends at the highest mark rather than at the highest bar, so valueMarks must return
    // at least one mark even for a top of 0.
    return static_cast<double>(valueTicks().last());
}

QColor PromptChart::dayLabelBackground() const
{
    QColor color = ThemeNotifier::instance().theme().raised;
    color.setAlphaF(0.85f);
    return color;
}

int PromptChart::chartHeight() const
{
    return static_cast<int>(std::round(190 * ThemeNotifier::instance().scale()));
}

ChartLayer::Marks PromptChart::marks() const
{
    // The bars and times are captured by value because a pool task runs this while the main thread
    // may replace the snapshot.
    return [bars = snapshot().bars, from = snapshot().from, now = snapshot().now](
               QPainter& painter, const ChartScale& scale, const ColorTheme& theme) {
        painter.setPen(Qt::NoPen);
        for (const PromptBar& bar : bars) {
            const auto [lo, hi] = bar.drawnRange(from, now);
            // A bar is at least one pixel wide, so short buckets in a long range do not vanish.
            const QRectF rect(QPointF(scale.x(lo), scale.y(static_cast<double>(bar.high))),
                              QPointF(std::max(scale.x(hi), scale.x(lo) + 1), scale.y(static_cast<double>(bar.low))));
            painter.fillRect(rect, slotColor(bar.slot, theme));
        }
    };
}

QList<HitRegion> PromptChart::hitRegions() const
{
    const double scale = ThemeNotifier::instance().scale();
    const QRectF plot = plotRect();
    QList<HitRegion> regions;
    const QList<PromptBar>& bars = snapshot().bars;
    // The header has no increment: the inner loop moves i past all bars with the same start.
    // Starts 10, 10, 11 give two regions, the first totalling two bars. Equal starts must
    // therefore be adjacent.
    for (qsizetype i = 0; i < bars.size();) {
        const PromptBar& first = bars[i];
        qint64 total = 0;
        for (; i < bars.size() && bars[i].start == first.start; ++i)
            total += bars[i].count();
        const auto [lo, hi] = first.drawnRange(snapshot().from, snapshot().now);
        const QRectF rect(QPointF(xOf(lo), plot.top()), QPointF(std::max(xOf(hi), xOf(lo) + 1), plot.bottom()));
        const double middle = (lo + hi) / 2;
        // The action calls the non-const setHover and holds a bare pointer, so a region must not
        // be used after its chart is gone.
        auto* self = const_cast<PromptChart*>(this);
        // Regions are given in unscaled units: at scale 1.5, pixels 90 to 120 become 60 to 80.
        regions.append({QRectF(rect.topLeft() / scale, rect.size() / scale),
                        chartDate(first.start, promptTooltipSkeleton(snapshot().range)),
                        promptCount(total), [self, middle] { self->setHover(middle); }});
    }
    return regions;
}

}  // namespace quenmar
