#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

// One clickable region of a drawn view. The same list answers mouse clicks
// and, through A11yElement::sync, assistive technology.
struct HitRegion {
    QRectF rect;  // in the view's logical units, before the interface scale
    QString label;  // spoken, and the region's identity from one redraw to the next
    std::optional<QString> value;
    std::function<void()> action;

    // The first region whose rectangle holds the point; its left and top
    // edges belong to it, its right and bottom edges do not.
    static const HitRegion* at(const QList<HitRegion>& regions, QPointF point);
};

}  // namespace quenmar
