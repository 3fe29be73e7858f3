#include "workspace/ModuleCornerMask.h"

#include <algorithm>
#include <cmath>

namespace quenmar {

std::optional<QPainterPath> moduleCornerMask(const QRectF& tile, double scale)
{
    const double d = std::round(14.0 * scale);
    const double e = std::max(tile.left(), 0.0);
    const double g = std::max(tile.top(), 0.0);
    if (!(tile.right() > 0 && tile.bottom() > 0 && d > e && d > g && std::hypot(d - e, d - g) > d))
        return std::nullopt;

    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(0, 0, tile.width(), tile.height());

    // The corner piece: from the origin along the top edge, then the arc
    // back to the left edge through its point nearest the origin.
    QPainterPath piece;
    piece.moveTo(0, 0);
    piece.lineTo(d, 0);
    piece.arcTo(QRectF(0, 0, 2 * d, 2 * d), 90, 90);
    piece.closeSubpath();
    path.addPath(piece.translated(-tile.left(), -tile.top()));
    return path;
}

}  // namespace quenmar
