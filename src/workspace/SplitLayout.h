#pragma once

#include "core/LayoutMode.h"
#include "workspace/SplitLine.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar {

// One layout pass: the gap between tiles, where the stored fraction lists
// come from, and the dividers collected while the tiles are placed. Lists
// are read afresh on every call, so a changed setting shows at the next pass.
class SplitLayout {
public:
    // The list stored under "layout." + split key, if any.
    using FractionReader = std::function<std::optional<QList<double>>(const QString& splitKey)>;

    SplitLayout(double gap, FractionReader fractions);

    double gap() const { return m_gap; }
    // Every divider so far, in the order of the splits that made them.
    const QList<SplitLine>& dividers() const { return m_dividers; }

    // The stored list scaled to a sum of 1, or equal parts when it is
    // missing, of another length or has an entry not above 0.
    QList<double> splitFractions(const QString& splitKey, int parts) const;

    // Divides `rect` along x (`vertical`) or y into `parts`, separated by
    // the gap; the last part always reaches the far edge.
    QList<QRectF> splitRect(bool vertical, const QString& splitKey, int parts, const QRectF& rect);

    // `columns` below 1 chooses the columns from the count.
    QList<QRectF> layoutGrid(int count, int columns, const QRectF& rect);
    // The first tile in a main column, the others stacked beside it.
    QList<QRectF> layoutMain(int count, const QRectF& rect);
    // Successive two-way cuts for the spiral and custom modes; the split
    // characters are the custom split string, one character each.
    QList<QRectF> layoutSplits(int count, LayoutMode mode, const QStringList& splitCharacters,
                               const QRectF& rect);

private:
    double m_gap;
    FractionReader m_fractions;
    QList<SplitLine> m_dividers;
};

// Columns of the scroll mode before scrolling: shares of the width from
// `widths` (else 1 / columns), kept between 0.1 and 1; they may run past
// the right edge.
QList<QRectF> scrollColumnRects(int count, const QList<double>& widths, int columns,
                                const QRectF& rect, double gap);

// The fraction list of the divider's split after moving the divider to
// `point`; neither neighbouring part drops below 0.05 and their sum stays.
QList<double> dragSplit(const SplitLine& divider, const std::optional<QList<double>>& stored,
                        const QPointF& point, double gap);

}  // namespace quenmar
