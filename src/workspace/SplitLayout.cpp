/*
 * Turns a tile count and a rectangle into tile rectangles. Each cut goes through splitRect, which
 * asks splitFractions for the shares of a split key, rounds the edges and appends one SplitLine
 * per inner boundary to m_dividers; the grid, main and successive-cut layouts only decide which
 * cuts to make and in what order. The dividers pile up for as long as the object lives, so an
 * object is meant for one pass. dragSplit runs the placement backwards, from a pointer position to
 * fractions, and therefore needs the gap the tiles were laid out with. scrollColumnRects stands
 * apart and makes no dividers.
 */
#include "workspace/SplitLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quenmar {

namespace {

// Whole points, halves away from zero.
double roundPoint(double value)
{
    return std::round(value);
}

QList<double> equalParts(int parts)
{
    return QList<double>(std::max(parts, 0), parts > 0 ? 1.0 / parts : 0.0);
}

}  // namespace

SplitLayout::SplitLayout(double gap, FractionReader fractions)
    : m_gap(gap)
    , m_fractions(std::move(fractions))
{
}

QList<double> SplitLayout::splitFractions(const QString& splitKey, int parts) const
{
    const std::optional<QList<double>> stored = m_fractions ? m_fractions(splitKey) : std::nullopt;
    // The check for entries above 0 also turns away NaN, and it leaves a positive sum to divide by
    // below. A stored {2, 1, 1} for three parts becomes {0.5, 0.25, 0.25}.
    if (!stored || stored->size() != parts || parts <= 0
        || !std::ranges::all_of(*stored, [](double entry) { return entry > 0; }))
        return equalParts(parts);
    const double sum = std::accumulate(stored->begin(), stored->end(), 0.0);
    QList<double> result;
    for (const double entry : *stored)
        result.append(entry / sum);
    return result;
}

QList<QRectF> SplitLayout::splitRect(bool vertical, const QString& splitKey, int parts,
                                     const QRectF& rect)
{
    const double origin = vertical ? rect.x() : rect.y();
    const double length = vertical ? rect.width() : rect.height();
    const QList<double> fractions = splitFractions(splitKey, parts);
    const auto m = fractions.size();
    // The gaps come off before the fractions apply: 100 points, three parts and a gap of 10 leave
    // 80 to share. Where the gaps alone exceed the length, the parts share 0.
    const double available = std::max(0.0, length - double(m - 1) * m_gap);

    QList<double> starts;
    QList<double> ends;
    double before = 0;  // sum of the fractions of the earlier parts
    for (qsizetype i = 0; i < m; ++i) {
        const double offset = origin + double(i) * m_gap;
        // Both edges are rounded from the exact running sum, so rounding errors do not add up.
        // With thirds of those 80 points the starts are 0, 37 and 73 and the ends 27, 63 and 100:
        // widths of 27, 26 and 27 with gaps of exactly 10.
        starts.append(roundPoint(offset + available * before));
        before += fractions[i];
        ends.append(i + 1 < m ? roundPoint(offset + available * before) : origin + length);
    }

    for (qsizetype i = 0; i + 1 < m; ++i) {
        const double end = ends[i];
        const double start = starts[i + 1];
        // A narrow gap still gets a hit area of 8 points, centred on it and reaching into both
        // neighbours. A gap from 48 to 52 is hit from 46 to 54.
        const double thickness = std::max(8.0, start - end);
        const double centre = (end + start) / 2;
        const QRectF hit = vertical
                               ? QRectF(centre - thickness / 2, rect.y(), thickness, rect.height())
                               : QRectF(rect.x(), centre - thickness / 2, rect.width(), thickness);
        m_dividers.append(SplitLine{splitKey, int(i), parts, vertical, hit, rect});
    }

    QList<QRectF> result;
    for (qsizetype i = 0; i < m; ++i)
        result.append(vertical ? QRectF(starts[i], rect.y(), ends[i] - starts[i], rect.height())
                               : QRectF(rect.x(), starts[i], rect.width(), ends[i] - starts[i]));
    return result;
}

QList<QRectF> SplitLayout::layoutGrid(int count, int columns, const QRectF& rect)
{
    if (count <= 0)
        return {};
    // No more columns than tiles, or a column would stay empty.
    int c = std::min(count, columns);
    if (columns < 1) {
        c = 1;
        // The smallest square that holds the count: 5 tiles give 3 columns, and the rounded-up
        // division below gives 2 rows with one place left free.
        while (c * c < count)
            ++c;
    }
    const int r = (count + c - 1) / c;

    // The number of columns is part of the key, so a grid of 2 and one of 3 keep separate
    // fractions. A single column or row skips the split and so makes no divider.
    const QList<QRectF> cols =
        c >= 2 ? splitRect(true, QStringLiteral("grid.cols.%1").arg(c), c, rect) : QList{rect};
    const QList<QRectF> rows =
        r >= 2 ? splitRect(false, QStringLiteral("grid.rows.%1").arg(r), r, rect) : QList{rect};

    QList<QRectF> tiles;
    for (int i = 0; i < count; ++i) {
        const QRectF& col = cols[i % c];
        const QRectF& row = rows[i / c];
        tiles.append(QRectF(col.x(), row.y(), col.width(), row.height()));
    }
    return tiles;
}

QList<QRectF> SplitLayout::layoutMain(int count, const QRectF& rect)
{
    if (count <= 0)
        return {};
    if (count < 2)
        return {rect};
    // The main column keeps its own key whatever the count, so its width survives tiles coming and
    // going; the stack beside it has a key per number of rows.
    const QList<QRectF> halves = splitRect(true, QStringLiteral("main.cols"), 2, rect);
    QList<QRectF> tiles{halves[0]};
    if (count == 2)
        tiles.append(halves[1]);
    else
        tiles.append(splitRect(false, QStringLiteral("main.rows.%1").arg(count - 1), count - 1, halves[1]));
    return tiles;
}

QList<QRectF> SplitLayout::layoutSplits(int count, LayoutMode mode, const QStringList& splitCharacters,
                                        const QRectF& rect)
{
    if (count <= 0)
        return {};
    const QString prefix = QString::fromUtf8(rawValue(mode).data(), qsizetype(rawValue(mode).size()));
    QList<QRectF> tiles;
    QRectF remainder = rect;
    for (int i = 0; i + 1 < count; ++i) {
        bool sideBySide;
        if (mode == LayoutMode::spiral) {
            // The spiral alternates, starting side by side. Otherwise "r" cuts side by side and
            // another character stacks, while "a", an empty entry or a missing one goes by the
            // shape of what is left: 800 × 600 is cut side by side.
            sideBySide = i % 2 == 0;
        } else if (i < splitCharacters.size() && !splitCharacters[i].isEmpty()
                   && splitCharacters[i] != u"a") {
            sideBySide = splitCharacters[i] == u"r";
        } else {
            sideBySide = remainder.width() >= remainder.height();
        }
        // The key holds the mode and the position of the cut, so earlier cuts keep their fractions
        // when a tile is added at the end.
        const QList<QRectF> parts =
            splitRect(sideBySide, prefix + u'.' + QString::number(i), 2, remainder);
        tiles.append(parts[0]);
        remainder = parts[1];
    }
    tiles.append(remainder);
    return tiles;
}

QList<QRectF> scrollColumnRects(int count, const QList<double>& widths, int columns,
                                const QRectF& rect, double gap)
{
    const double defaultShare = 1.0 / std::max(1, columns);
    QList<QRectF> result;
    double x = rect.x();
    for (int j = 0; j < count; ++j) {
        double share = j < widths.size() ? widths[j] : defaultShare;
        // Written as a negation so that NaN also ends up at 0.1.
        if (!(share > 0.1))
            share = 0.1;
        else if (share > 1)
            share = 1;
        // Each column is counted together with one gap, so shares that add up to 1 fill the width
        // exactly: at 990 points and a gap of 10, two halves are 490 each, and 490 + 10 + 490 is
        // 990.
        const double width = roundPoint((rect.width() + gap) * share - gap);
        if (j > 0)
            x += result.back().width() + gap;
        result.append(QRectF(x, rect.y(), width, rect.height()));
    }
    return result;
}

QList<double> dragSplit(const SplitLine& divider, const std::optional<QList<double>>& stored,
                        const QPointF& point, double gap)
{
    const int d = divider.count;
    QList<double> list = stored && stored->size() == d ? *stored : equalParts(d);
    const int i = divider.index;
    if (i < 0 || i + 1 >= d)
        return list;

    const double origin = divider.vertical ? divider.span.x() : divider.span.y();
    const double length = divider.vertical ? divider.span.width() : divider.span.height();
    const double available = length - double(d - 1) * gap;
    // Gaps that use up the whole span leave nothing to divide by, so the list goes back unchanged.
    if (!(available > 0))
        return list;

    const double position = divider.vertical ? point.x() : point.y();
    const double before = std::accumulate(list.begin(), list.begin() + i, 0.0);
    const double together = list[i] + list[i + 1];
    // The inverse of splitRect for the centre of a gap, hence the half gap. Two parts over 210
    // points with a gap of 10 share 200: a pointer at 155 gives (155 − 5) / 200 = 0.75.
    double wanted = (position - origin - i * gap - gap / 2) / available - before;
    wanted = std::max(wanted, 0.05);
    wanted = std::min(wanted, together - 0.05);
    list[i] = wanted;
    list[i + 1] = together - wanted;
    return list;
}

}  // namespace quenmar
