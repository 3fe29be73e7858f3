/*
 * Draws an account's limit curves and answers what lies under the pointer. setAccount() stores the
 * curves, marks() hands the layer a function that paints them, and the tooltip and hit regions
 * read the same stored points. Painting relies on points of one line standing next to each other
 * in the list, as a line ends where the key changes. Each limit kind's number also selects its
 * colour slot.
 */
#include "stats/LimitChart.h"

#include "platform/Localized.h"
#include "ui/ThemeNotifier.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quenmar {

namespace {

// How far a point may lie from the asked date and still count as near, in the unit of the point
// dates. Longer ranges allow more: a point 10,000 away is accepted for a month but not for a week.
double nearestDistance(StatsRange range)
{
    switch (range) {
    case StatsRange::day:
    case StatsRange::week: return 3'600;
    case StatsRange::month: return 10'800;
    case StatsRange::year: return 131'400;
    }
    return 3'600;
}

QColor kindColor(LimitKind kind, const ColorTheme& theme, double opacity = 1)
{
    QColor color = slotColor(static_cast<int>(kind), theme);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor kindColor(LimitKind kind)
{
    return kindColor(kind, ThemeNotifier::instance().theme());
}

void paintLines(QPainter& painter, const ChartScale& scale, const ColorTheme& theme, const QList<LimitPoint>& points,
                bool dashed)
{
    QList<QPointF> line;
    QString key;
    std::optional<LimitKind> kind;
    // Strokes the line gathered so far and empties it. The first call, made before any point was
    // taken, finds no kind and does nothing.
    const auto flush = [&] {
        if (!kind || line.isEmpty())
            return;
        QPen pen(kindColor(*kind, theme, dashed ? 0.6 : 1), dashed ? 1.5 : 2);
        // Qt counts dash lengths in pen widths, so dividing by the width of 1.5 gives dashes of 4
        // and gaps of 3.
        if (dashed)
            pen.setDashPattern({4 / 1.5, 3 / 1.5});
        pen.setCapStyle(Qt::FlatCap);
        const QList<QPointF> outline = columnOutline(line);
        // The rasterizer slows down sharply once one outline holds many
        // crossing edges, so a long solid curve goes in short pieces. Each
        // piece repeats its predecessor's last segment, so the joins stay.
        const qsizetype piece = dashed ? outline.size() : 24;
        // With 60 outline points the pieces cover 0–24, 23–48 and 47–59. The bound of size - 1
        // avoids a last piece that would add no new segment: 49 points end with 23–48.
        for (qsizetype start = 0; start == 0 || start < outline.size() - 1; start += piece) {
            const qsizetype first = std::max<qsizetype>(0, start - 1);
            const qsizetype end = std::min(outline.size(), start + piece + 1);
            QPainterPath path(outline[first]);
            for (qsizetype i = first + 1; i < end; ++i)
                path.lineTo(outline[i]);
            painter.strokePath(path, pen);
        }
        line.clear();
    };
    for (const LimitPoint& point : points) {
        const QString pointKey = point.lineKey();
        // The finished line must be flushed before kind changes, since flush() takes its colour
        // from kind.
        if (pointKey != key) {
            flush();
            key = pointKey;
            kind = point.kind;
        }
        line.append(QPointF(scale.x(point.date), scale.y(static_cast<double>(point.value))));
    }
    // No key change follows the last line, so it is stroked here.
    flush();
}

// A measurement alone on its line shows as a dot.
void paintLonePoints(QPainter& painter, const ChartScale& scale, const ColorTheme& theme, const QList<LimitPoint>& points)
{
    // Counted over the whole list first, because a point can't tell by itself whether others share
    // its line.
    QHash<QString, int> perLine;
    for (const LimitPoint& point : points)
        ++perLine[point.lineKey()];
    painter.setPen(Qt::NoPen);
    for (const LimitPoint& point : points) {
        if (perLine.value(point.lineKey()) != 1)
            continue;
        painter.setBrush(kindColor(point.kind, theme));
        painter.drawEllipse(QPointF(scale.x(point.date), scale.y(static_cast<double>(point.value))), 3, 3);
    }
}

}  // namespace

LimitChart::LimitChart(QWidget* parent)
    : StatsChart(parent)
{
}

void LimitChart::setAccount(const AccountLimits& account)
{
    m_account = account;
    // The function from marks() holds its own copy of the account, so a layer made earlier would
    // go on showing the old curves.
    invalidateLayer();
}

QString LimitChart::kindLabel(LimitKind kind)
{
    switch (kind) {
    case LimitKind::session: return localized("5 Stunden");
    case LimitKind::weekly: return localized("7 Tage");
    case LimitKind::fable: return localized("Fable");
    }
    return {};
}

QString LimitChart::valueLabel(qint64 tick) const
{
    return localized("%1 %").arg(tick);
}

QColor LimitChart::dayLabelBackground() const
{
    return ThemeNotifier::instance().theme().bg;
}

int LimitChart::chartHeight() const
{
    return static_cast<int>(std::round(110 * ThemeNotifier::instance().scale()));
}

ChartLayer::Marks LimitChart::marks() const
{
    // Captures the account by value, so the painting depends neither on this widget nor on a later
    // setAccount(). Connectors come first, so that the solid curves and dots lie over them where
    // they meet.
    return [account = m_account](QPainter& painter, const ChartScale& scale, const ColorTheme& theme) {
        paintLines(painter, scale, theme, account.bridges, true);
        paintLines(painter, scale, theme, account.points, false);
        paintLonePoints(painter, scale, theme, account.points);
    };
}

QList<LimitPoint> LimitChart::nearestPoints(double date) const
{
    QList<LimitPoint> nearest;
    // The fixed order of kinds is also the order of the tooltip rows. A kind without points, or
    // with its nearest one too far off, is left out.
    for (const LimitKind kind : {LimitKind::session, LimitKind::weekly, LimitKind::fable}) {
        std::optional<LimitPoint> best;
        for (const LimitPoint& point : m_account.points) {
            // The strict comparison keeps the earlier list entry when two points are equally near.
            if (point.kind == kind && (!best || std::abs(point.date - date) < std::abs(best->date - date)))
                best = point;
        }
        if (best && std::abs(best->date - date) <= nearestDistance(snapshot().range))
            nearest.append(*best);
    }
    return nearest;
}

QList<TooltipRow> LimitChart::tooltipRows(double date) const
{
    // The first row is the date heading, without colour or value. It carries the asked date, which
    // may differ from the dates of the points listed below it.
    QList<TooltipRow> rows{{std::nullopt, chartDate(date, QString::fromLatin1(limitTooltipSkeleton)), {}, false}};
    for (const LimitPoint& point : nearestPoints(date))
        rows.append({kindColor(point.kind), kindLabel(point.kind), localized("%1 %").arg(point.value), false});
    return rows;
}

QList<HitRegion> LimitChart::hitRegions() const
{
    const double scale = ThemeNotifier::instance().scale();
    // plotRect() is divided by the scale, so regions are given in unscaled units: at scale 2, a
    // plot 600 wide is reported as 300.
    const QRectF plot(plotRect().topLeft() / scale, plotRect().size() / scale);
    QList<HitRegion> regions;
    for (const LimitKind kind : {LimitKind::session, LimitKind::weekly, LimitKind::fable}) {
        std::optional<LimitPoint> newest;
        for (const LimitPoint& point : m_account.points) {
            if (point.kind == kind && (!newest || point.date > newest->date))
                newest = point;
        }
        // A kind without measurements gets no region; the others all share the same plot rectangle
        // and differ in label, value and date.
        if (!newest)
            continue;
        // This method is const, but the region's action moves the hover to the newest point. The
        // action keeps a plain pointer, so it may run only while the chart exists.
        auto* self = const_cast<LimitChart*>(this);
        regions.append({plot, kindLabel(kind), localized("%1 %").arg(newest->value),
                        [self, date = newest->date] { self->setHover(date); }});
    }
    return regions;
}

}  // namespace quenmar
