/*
 * Turns a session item and its row into the rectangles, texts and colours the renderer then draws.
 * The background comes first, since the badge's height is taken from the highlight's top edge. Age
 * and badge are placed from the right, each moving the shared right edge inward, and the title
 * gets what remains. Optional pieces that don't apply stay unset, which tells the renderer to skip
 * them.
 */
#include "sidebar/SessionRowLayout.h"

#include "platform/Localized.h"
#include "sidebar/SidebarRenderer.h"
#include "sidebar/SidebarText.h"
#include "ui/ColorTheme.h"
#include "ui/VisibleSymbols.h"

#include <algorithm>

namespace quenmar {

namespace {

constexpr double contentLeft = 26;
constexpr double iconSide = 12;
constexpr double iconGap = 5;
constexpr double rightMargin = 10;
constexpr double gap = 8;
constexpr double badgeHeight = 16;
constexpr double badgePadding = 5;

// The ring, the highlight and the selection bar.
void layOutBackground(SessionRowLayout& layout, const SidebarSessionItem& item, const QRectF& r)
{
    const QRectF plain = r.adjusted(6, 1, -6, -1);
    // The focus ring needs room, so the highlight shrinks vertically and keeps its width. In a row
    // 22 high at y 0 the plain highlight spans 1 to 21; with the ring, the outer edge spans 0.5 to
    // 21.5 and the highlight 3 to 19.
    if (item.focused && item.keyFocus) {
        const QRectF outer = plain.adjusted(-2.5, -0.5, 2.5, 0.5);
        layout.ringOuter = outer;
        layout.ringInner = outer.adjusted(2, 2, -2, -2);
        layout.fill = outer.adjusted(2.5, 2.5, -2.5, -2.5);
    } else {
        layout.fill = plain;
    }
    layout.filled = item.focused || item.selected || item.hover;
    layout.bordered = item.focused;
    if (item.selected)
        layout.bar = QRectF(0, r.top(), 3, r.height());
}

// Lays the badge out at the right edge and moves the edge past it.
void layOutBadge(SessionRowLayout& layout, const SidebarSessionItem& item, double middle, double& right)
{
    const ColorTheme theme = ColorTheme::current();
    layout.badgeFill = item.session.status() == SessionStatus::waiting ? theme.waiting : theme.running;
    layout.badgeText = localized("neu");
    // The badge keeps two points inside the row's highlight.
    const double height = std::min(2 * (middle - layout.fill.top() - 2), badgeHeight);
    const double width = sidebarTextWidth(layout.badgeText, sidebarBadgeFont()) + 2 * badgePadding;
    layout.badge = QRectF(right - width, middle - height / 2, width, height);
    layout.badgeTextRect = QRectF(layout.badge->left() + badgePadding, middle - 7, width - badgePadding, 14);
    right = layout.badge->left() - gap;
}

}  // namespace

SessionRowLayout SessionRowLayout::of(const SidebarRenderer& renderer, const SidebarSessionItem& item,
                                      const QRectF& row, const QDateTime& now)
{
    const ColorTheme theme = ColorTheme::current();
    SessionRowLayout layout;
    layOutBackground(layout, item, row);

    const QRectF line = renderer.sessionLineRect(row);
    const double middle = line.center().y();
    if (item.message) {
        layout.message = lastCharacters(*item.message, messageCharacters);
        layout.messageRect = QRectF(contentLeft, line.bottom() - 4,
                                    std::max(row.right() - rightMargin - contentLeft, 0.0), 14);
    }
    if (!item.breathing)
        layout.dot = renderer.statusDotRect(row);

    double x0 = contentLeft;
    layout.iconColor = item.selected || item.hover ? theme.fg : theme.muted;
    if (item.session.kind() != Session::Kind::claude) {
        layout.icon = QRectF(contentLeft, middle - 6, iconSide, iconSide);
        // An icon moves the title from 26 to 26 + 12 + 5 = 43; a `claude` session has none and
        // keeps 26.
        x0 = contentLeft + iconSide + iconGap;
    }

    double right = line.right() - rightMargin;
    if (item.showAge) {
        layout.age = item.session.relativeAge(now);
        const double width = sidebarTextWidth(layout.age, sidebarSmallFont());
        layout.ageRect = QRectF(right - width, middle - 7, width, 14);
        right -= width + gap;
    }
    if (item.unread)
        layOutBadge(layout, item, middle, right);

    layout.titleText = visibleSymbols(item.session.title());
    layout.boldTitle = item.unread;
    layout.titleColor = item.selected || item.hover || item.focused || item.unread ? theme.fg : theme.sub;
    if (item.project)
        layout.prefix = *item.project + QStringLiteral(" \u203A ");
    // Age and badge may have used up the line; a width of 0 then makes the renderer leave the
    // title out.
    layout.title = QRectF(x0, middle - 8, std::max(right - x0, 0.0), 16);
    return layout;
}

}  // namespace quenmar
