/*
 * Supplies the charts with axis marks, axis and tooltip texts, slot colours, thinned polylines and
 * painted tooltip boxes. Nothing is kept between calls: results follow from the arguments, the
 * current theme and the interface locale. Times are epoch seconds held as double and become
 * calendar dates only while stepping from mark to mark. Marks come back as times and counts, not
 * as pixel positions.
 */
#include "stats/StatsChartKit.h"

#include "ui/LocaleDateFormat.h"
#include "ui/Localization.h"
#include "ui/MonoFont.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace quenmar {

namespace {

constexpr std::array<QRgb, 7> lightPalette{0x2a78d6, 0xeb6834, 0x1baf7a, 0xeda100, 0xe87ba4, 0x008300, 0x6250d6};
constexpr std::array<QRgb, 7> darkPalette{0x3987e5, 0xd95926, 0x199e70, 0xc98500, 0xd55181, 0x008300, 0x9085e9};

double secondsOf(const QDateTime& dateTime)
{
    return static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000;
}

// The first mark at or after `from` and the step to the next, by range.
QList<double> dayStride(double from, double now, const QTimeZone& zone, int everyDays)
{
    QList<double> marks;
    QDate date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(from)), zone).date();
    // Backs up to the start of the five-day group within the month: on the 14th, 13 % 5 is 3, so
    // the date becomes the 11th. Marks keep to days 1, 6, 11 and so on whatever day the window
    // opens.
    if (everyDays > 1)
        date = date.addDays(-((date.day() - 1) % everyDays));
    // Stepping by date and asking for each day's start keeps the marks right across clock changes,
    // where a day lasts 23 or 25 hours.
    for (; secondsOf(date.startOfDay(zone)) <= now;) {
        const double at = secondsOf(date.startOfDay(zone));
        if (at >= from)
            marks.append(at);
        QDate next = date.addDays(everyDays);
        // Every fifth day restarts at each month's first.
        if (everyDays > 1 && next.month() != date.month())
            next = QDate(next.year(), next.month(), 1);
        date = next;
    }
    return marks;
}

}  // namespace

QColor slotColor(std::optional<int> slot, const ColorTheme& theme)
{
    if (!slot)
        return theme.muted;
    const auto& palette = theme.dark ? darkPalette : lightPalette;
    // Slots past the last entry wrap, so slot 8 takes entry 1. A slot must not be negative, as the
    // remainder becomes an array index.
    return QColor::fromRgb(palette[static_cast<size_t>(*slot % 7)]);
}

QColor slotColor(std::optional<int> slot)
{
    return slotColor(slot, ColorTheme::current());
}

void paintSwatch(QPainter& painter, QPointF at, const QColor& color, double scale)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(at, QSizeF(8 * scale, 8 * scale)), 2, 2);
    painter.fillPath(path, color);
}

QList<double> timeMarks(StatsRange range, double from, double now, const QTimeZone& zone)
{
    switch (range) {
    case StatsRange::day: {
        QList<double> marks;
        QDateTime hour = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(from)), zone);
        // Rounds down to a multiple of four hours on the local clock: 14:35 becomes 12:00, which
        // may lie before `from` and is then skipped below.
        hour = QDateTime(hour.date(), QTime(hour.time().hour() - hour.time().hour() % 4, 0), zone);
        for (; secondsOf(hour) <= now; hour = hour.addSecs(4 * 3'600)) {
            if (secondsOf(hour) >= from)
                marks.append(secondsOf(hour));
        }
        return marks;
    }
    case StatsRange::week: return dayStride(from, now, zone, 1);
    case StatsRange::month: return dayStride(from, now, zone, 5);
    case StatsRange::year: {
        QList<double> marks;
        const QDate start = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(from)), zone).date();
        // Goes back to an odd month, so marks fall on January, March, May and so on: June is 6 - 5
        // % 2, which is May.
        QDate month(start.year(), start.month() - (start.month() - 1) % 2, 1);
        for (; secondsOf(month.startOfDay(zone)) <= now; month = month.addMonths(2)) {
            if (secondsOf(month.startOfDay(zone)) >= from)
                marks.append(secondsOf(month.startOfDay(zone)));
        }
        return marks;
    }
    }
    return {};
}

QList<qint64> valueMarks(qint64 maximum)
{
    // log10 below needs a value above zero, so an empty chart gets the scale of a maximum of 1.
    maximum = std::max<qint64>(maximum, 1);
    const double rough = static_cast<double>(maximum) / 3;
    const double magnitude = std::pow(10, std::floor(std::log10(rough)));
    qint64 step = 1;
    // Takes the first of 1, 2, 5 or 10 times the power of ten that reaches a third of the maximum,
    // which caps the list at four marks. For 12, `rough` is 4 and the step 5, giving 0, 5, 10 and
    // 15.
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        // For a maximum of 1 or 2 the magnitude is 0.1, and the cast alone would give a step of 0.
        step = std::max<qint64>(1, static_cast<qint64>(factor * magnitude));
        if (static_cast<double>(step) >= rough)
            break;
    }
    QList<qint64> marks;
    for (qint64 value = 0; value < maximum + step; value += step) {
        marks.append(value);
        if (value >= maximum)
            break;
    }
    return marks;
}

QString axisSkeleton(StatsRange range)
{
    switch (range) {
    case StatsRange::day: return QStringLiteral("j");
    case StatsRange::week: return QStringLiteral("EEE");
    case StatsRange::month: return QStringLiteral("dMMM");
    case StatsRange::year: return QStringLiteral("MMM");
    }
    return QStringLiteral("dMMM");
}

QString promptTooltipSkeleton(StatsRange range)
{
    return range == StatsRange::day || range == StatsRange::week ? QStringLiteral("EEEdMMMj")
                                                                 : QStringLiteral("dMMMy");
}

QString chartDate(double seconds, const QString& skeleton)
{
    return LocaleDateFormat::format(seconds, skeleton, Localization::locale());
}

QString groupedNumber(qint64 value)
{
    QLocale locale = Localization::locale();
    // Clears one flag on a local copy, so grouping shows even where the locale omits it, and its
    // other number options stay.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

void paintTooltip(QPainter& painter, const QRectF& bounds, double x, const QList<TooltipRow>& rows,
                  const ColorTheme& theme, double scale)
{
    if (rows.isEmpty())
        return;
    const QFont regular = monoFont(false, 11 * scale);
    const QFont bold = monoFont(true, 11 * scale);
    const double lineHeight = QFontMetricsF(regular).height();
    const double swatch = 8 * scale;
    double width = 0;
    for (const TooltipRow& row : rows) {
        const QFontMetricsF metrics(row.bold ? bold : regular);
        // The measuring must add the same swatch and value gaps as the drawing loop, or text would
        // run past the box.
        double w = metrics.horizontalAdvance(row.text);
        if (row.swatch)
            w += swatch + 4;
        if (!row.value.isEmpty())
            w += 4 + metrics.horizontalAdvance(row.value);
        width = std::max(width, w);
    }
    const double height = rows.size() * lineHeight + (rows.size() - 1) * 2;
    // The extra 16 and 10 are padding: 8 left and right, 5 above and below, matching the offsets
    // used when drawing.
    QRectF box(0, 0, width + 16, height + 10);
    box.moveCenter(QPointF(x, 0));
    box.moveTop(bounds.top());
    if (box.right() > bounds.right())
        box.moveRight(bounds.right());
    // Checked last, so a box wider than the bounds keeps its left edge inside and overflows on the
    // right.
    if (box.left() < bounds.left())
        box.moveLeft(bounds.left());
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    painter.fillPath(path, theme.surface);
    double y = box.top() + 5;
    for (const TooltipRow& row : rows) {
        double left = box.left() + 8;
        if (row.swatch) {
            paintSwatch(painter, QPointF(left, y + (lineHeight - swatch) / 2), *row.swatch, scale);
            left += swatch + 4;
        }
        painter.setFont(row.bold ? bold : regular);
        painter.setPen(theme.fg);
        const QFontMetricsF metrics(painter.font());
        painter.drawText(QPointF(left, y + metrics.ascent()), row.text);
        if (!row.value.isEmpty())
            painter.drawText(QPointF(left + metrics.horizontalAdvance(row.text) + 4, y + metrics.ascent()), row.value);
        y += lineHeight + 2;
    }
}

QList<QPointF> columnOutline(const QList<QPointF>& points)
{
    QList<QPointF> outline;
    outline.reserve(points.size());
    qsizetype start = 0;
    while (start < points.size()) {
        // A column is a run of neighbouring points with the same whole x, so the points must come
        // in x order to be grouped fully.
        const double column = std::floor(points[start].x());
        qsizetype end = start + 1;
        qsizetype low = start;
        qsizetype high = start;
        for (; end < points.size() && std::floor(points[end].x()) == column; ++end) {
            if (points[end].y() < points[low].y())
                low = end;
            if (points[end].y() > points[high].y())
                high = end;
        }
        // The indices ascend, so repeats are neighbours and the check against the previous one
        // drops them. With y values 5, 9, 2, 4 in a column all four stay; a lone point is kept
        // once.
        qsizetype kept[] = {start, std::min(low, high), std::max(low, high), end - 1};
        for (qsizetype k = 0; k < 4; ++k) {
            if (k == 0 || kept[k] != kept[k - 1])
                outline.append(points[kept[k]]);
        }
        start = end;
    }
    return outline;
}

}  // namespace quenmar
