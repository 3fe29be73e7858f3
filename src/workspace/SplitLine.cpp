/*
 * Compares two dividers field by field, with both rectangles matched coordinate by coordinate, so
 * even a tiny shift makes them unequal.
 */
#include "workspace/SplitLine.h"

namespace quenmar {

namespace {

bool same(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

}  // namespace

bool SplitLine::operator==(const SplitLine& other) const
{
    return key == other.key && index == other.index && count == other.count
        && vertical == other.vertical && same(rect, other.rect) && same(span, other.span);
}

}  // namespace quenmar
