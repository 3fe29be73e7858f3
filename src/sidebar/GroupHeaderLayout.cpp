/*
 * Splits a group's header line into rectangles for the renderer to draw. The chevron and swatch
 * stand at fixed places on the left, while heart, waiting badge and session dots are laid from the
 * right margin inward, each moving a shared right edge left. The count and the name then share
 * what is left between the swatch and that edge.
 */
#include "sidebar/GroupHeaderLayout.h"

#include "sidebar/SidebarText.h"
#include "ui/VisibleSymbols.h"

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

constexpr double nameLeft = 37;
constexpr double rightMargin = 10;
constexpr double heartSide = 12;
constexpr double heartGap = 6;
constexpr double gap = 8;
constexpr double dotSide = 5;
constexpr double dotGap = 3;

// The dots stand right-aligned at `right`, in the item's order.
void layOutDots(GroupHeaderLayout& layout, const SidebarGroupItem& item, double middle, double& right)
{
    if (!item.open) {
        for (qsizetype i = item.dots.size() - 1; i >= 0; --i) {
            right -= dotSide;
            layout.dots.prepend(QRectF(right, middle - dotSide / 2, dotSide, dotSide));
            right -= dotGap;
        }
    }
    // The last dot has already left a gap of 3, so these 5 bring the space between the leftmost
    // dot and the name's area to 8.
    right -= dotSide;
}

}  // namespace

GroupHeaderLayout GroupHeaderLayout::of(const SidebarGroupItem& item, const QRectF& header, bool sessionDots)
{
    GroupHeaderLayout layout;
    const double middle = header.center().y();
    layout.chevron = QRectF(6, middle - 8, 16, 16);
    layout.swatch = QRectF(26, middle - 3, 6, 6);

    double right = header.right() - rightMargin;
    if (item.group.favorite) {
        layout.heart = QRectF(right - heartSide, middle - 6, heartSide, heartSide);
        right -= heartSide + heartGap;
    }
    if (item.waitingCount >= 1) {
        layout.waitingText = QString::number(item.waitingCount) + QStringLiteral(" \u23F3");
        const double width = sidebarTextWidth(layout.waitingText, sidebarWaitingFont());
        layout.waitingBadge = QRectF(right - width, middle - 7, width, 14);
        right -= width + gap;
    }
    if (sessionDots)
        layOutDots(layout, item, middle, right);

    layout.name = capsText(visibleSymbols(item.group.name));
    layout.count = capsText(QStringLiteral(" \u00B7 ") + QString::number(item.dots.size()));
    const double avail = std::max(right - nameLeft, 0.0);
    // The count gets its width first and the name takes the rest, so a long name is what gets cut.
    // With 100 units left and a count 20.3 wide, the count gets 21 and the name at most 79.
    const double countWidth = std::min(avail, std::ceil(layout.count.width()));
    layout.nameWidth = std::min(avail - countWidth, layout.name.width());
    layout.nameRect = QRectF(nameLeft, middle - 7, avail - countWidth, 14);
    layout.countRect = QRectF(nameLeft + layout.nameWidth, middle - 7, countWidth, 14);
    return layout;
}

}  // namespace quenmar
