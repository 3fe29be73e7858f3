#pragma once

#include "sidebar/SidebarRenderer.h"

namespace quenmar {

// The dense look: every row one line, groups parted by an engraved line, a
// collapsed group showing one small dot per session.
class CompactSidebarRenderer final : public SidebarRenderer {
public:
    CompactSidebarRenderer() : SidebarRenderer(24, 22, 0, 4) {}

    Style style() const override { return Style::compact; }
    void drawGroup(QPainter& painter, const SidebarGroupItem& item, const QRectF& row) const override;
};

}  // namespace quenmar
