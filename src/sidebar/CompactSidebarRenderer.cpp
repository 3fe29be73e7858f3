#include "sidebar/CompactSidebarRenderer.h"

#include "ui/Painters.h"

#include <QPainter>

namespace quenmar {

void CompactSidebarRenderer::drawGroup(QPainter& painter, const SidebarGroupItem& item, const QRectF& row) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawGroupBackground(painter, item, row);
    drawGroupHeader(painter, item, GroupHeaderLayout::of(item, row, true));
    painter.restore();
    // On the row's top edge, over everything else of the row.
    if (!item.first)
        drawHorizontalSeam(painter, 0, row.top(), row.width());
}

}  // namespace quenmar
