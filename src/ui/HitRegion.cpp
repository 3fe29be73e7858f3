#include "ui/HitRegion.h"

namespace quenmar {

namespace {

// QRectF::contains counts the right and bottom edges in; neighbouring regions
// would then both claim the pixel row they share.
bool holds(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top() &&
           point.y() < rect.top() + rect.height();
}

}  // namespace

const HitRegion* HitRegion::at(const QList<HitRegion>& regions, QPointF point)
{
    for (const HitRegion& region : regions)
        if (holds(region.rect, point))
            return &region;
    return nullptr;
}

}  // namespace quenmar
