#pragma once

#include <QRectF>

namespace quenmar {

// Drawn views work in logical units scaled by the interface scale s; one
// point of the view is 1 / s units. Snapping puts a coordinate on a whole
// point, halves away from zero.

double onePoint();
double snapToPoint(double value);
QRectF snapToPixels(const QRectF& rect);

}  // namespace quenmar
