#pragma once

#include "stats/StatsRange.h"
#include "ui/ColorTheme.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTimeZone>

#include <optional>

class QPainter;

namespace quenmar {

// The pieces both statistics charts share: the slot palette, swatches, the
// tooltip box, the time axis's calendar strides and the value axis's ticks.

// Palette entry slot mod 7 of the theme's variant; no slot is `muted`.
QColor slotColor(std::optional<int> slot, const ColorTheme& theme);
QColor slotColor(std::optional<int> slot);

// An 8 × 8 (× scale) rounded square of the colour, its top left at `at`.
void paintSwatch(QPainter& painter, QPointF at, const QColor& color, double scale);

// The time axis's marks from→now: every 4 hours, every day, every 5 days or
// every other month, on the calendar of `zone`.
QList<double> timeMarks(StatsRange range, double from, double now, const QTimeZone& zone = QTimeZone::systemTimeZone());
// Round tick values from 0 to at least `maximum`, about four of them.
QList<qint64> valueMarks(qint64 maximum);

// A polyline thinned to what a pixel column can show: per column its first
// and last point and, between them in their order, the highest and lowest.
// A year of samples on a 400-pixel card strokes a few points per column
// instead of dozens, and the drawn band stays the same.
QList<QPointF> columnOutline(const QList<QPointF>& points);

// Locale date texts for the charts, by CLDR skeleton.
QString axisSkeleton(StatsRange range);
QString promptTooltipSkeleton(StatsRange range);
inline constexpr auto dayLabelSkeleton = "EEEdMMM";
inline constexpr auto limitTooltipSkeleton = "EEEdMMMjm";
QString chartDate(double seconds, const QString& skeleton);
// An integer with the interface locale's grouping ("12.345" in German).
QString groupedNumber(qint64 value);

// One line of a chart's tooltip: an optional swatch, a text, and a value
// text set apart after it.
struct TooltipRow {
    std::optional<QColor> swatch;
    QString text;
    QString value;
    bool bold = false;
};

// The tooltip box above the rule at `x`, kept inside `bounds`.
void paintTooltip(QPainter& painter, const QRectF& bounds, double x, const QList<TooltipRow>& rows,
                  const ColorTheme& theme, double scale);

}  // namespace quenmar
