/*
 * Rounds logical coordinates to whole points, reading the current interface scale afresh at each
 * call.
 */
#include "ui/PixelGrid.h"

#include "ui/ColorTheme.h"

#include <cmath>

namespace quenmar {

double onePoint() { return 1.0 / currentUIScale(); }

double snapToPoint(double value)
{
    const double scale = currentUIScale();
    return std::round(value * scale) / scale;
}

QRectF snapToPixels(const QRectF& rect)
{
    const double left = snapToPoint(rect.left());
    const double top = snapToPoint(rect.top());
    // Both edges are snapped and the size follows from them, so rectangles that share an edge
    // still share it. At scale 1, left 0.4 and right 2.6 give 0 and width 3.
    return {left, top, snapToPoint(rect.right()) - left, snapToPoint(rect.bottom()) - top};
}

}  // namespace quenmar
