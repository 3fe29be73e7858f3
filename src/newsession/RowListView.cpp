/*
 * Serves one list of regions to two users: a left press runs the action of the region it hits, and
 * the accessibility elements are synced from the same regions.
 */
#include "newsession/RowListView.h"

#include "ui/A11yElement.h"
#include "ui/ColorTheme.h"
#include "ui/DrawnViewAccessible.h"

#include <QMouseEvent>

namespace quenmar {

RowListView::RowListView(QWidget* parent) : QWidget(parent)
{
    installDrawnViewAccessible<RowListView, QAccessible::List>();
}

// The accessibility registry deletes the elements with their view.
RowListView::~RowListView() = default;

QList<A11yElement*> RowListView::accessibleElements()
{
    // The elements of the last call go in and the result is kept for the next one.
    m_a11y = A11yElement::sync(this, m_a11y, regions);
    return m_a11y;
}

QRectF RowListView::selectionRect(const QRectF& row)
{
    const double s = currentUIScale();
    return row.adjusted(4 * s, 1 * s, -4 * s, -1 * s);
}

QRectF RowListView::textRect(const QRectF& row, double textInset)
{
    const double s = currentUIScale();
    // At scale 1 text starts 16 from the side and the frame 4, leaving 12 between them.
    return row.adjusted(16 * s, textInset * s, -16 * s, -textInset * s);
}

void RowListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The action may rebuild the regions: it runs from a copy.
    if (const HitRegion* region = HitRegion::at(regions, event->position() / currentUIScale());
        region && region->action) {
        const auto action = region->action;
        action();
    }
}

}  // namespace quenmar
