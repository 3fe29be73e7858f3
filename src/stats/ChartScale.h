#pragma once

#include <QRectF>

#include <algorithm>

namespace quenmar {

// Where a chart puts a date and a value: from→now across the plot, less an
// end padding of 24 units, and 0→top up its height.
struct ChartScale {
    double from = 0;
    double now = 1;
    double top = 1;
    double scale = 1;
    QRectF plot;

    double usableWidth() const { return std::max(1.0, plot.width() - 24 * scale); }
    double x(double date) const { return plot.left() + (date - from) / std::max(1.0, now - from) * usableWidth(); }
    double date(double atX) const { return from + (atX - plot.left()) / usableWidth() * (now - from); }
    double y(double value) const { return plot.bottom() - value / top * plot.height(); }
};

}  // namespace quenmar
