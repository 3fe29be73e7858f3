/*
 * Paints session rows and supplies the shared parts of group rows. A session row is first laid out
 * as a whole, then painted from that layout: background, then content on top of it. The layout in
 * turn asks the renderer for the first line and the dot's square, so the metrics given to the
 * constructor decide where things stand. Group rows are composed by the subclasses from the
 * background and header painters at the end.
 */
#include "sidebar/SidebarRenderer.h"

#include "platform/DifferentiateWithoutColorSetting.h"
#include "sidebar/ClassicSidebarRenderer.h"
#include "sidebar/CompactSidebarRenderer.h"
#include "sidebar/SidebarText.h"
#include "ui/ColorTheme.h"
#include "ui/Icons.h"
#include "ui/ThemeColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quenmar {

namespace {

constexpr double dotSide = 8;
constexpr double dotLeft = 12;
constexpr double highlightRadius = 6;
constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawBackground(QPainter& painter, const SessionRowLayout& layout, const QColor& barColor)
{
    const ColorTheme theme = ColorTheme::current();
    if (layout.ringOuter) {
        // Both outlines go into one path, and the odd-even rule leaves the inner one empty, so
        // only the band between them is filled. Filling the outer shape alone would colour the
        // area under the highlight too.
        QPainterPath ring = rounded(*layout.ringOuter, 8);
        ring.addPath(rounded(layout.ringInner, 6));
        ring.setFillRule(Qt::OddEvenFill);
        painter.fillPath(ring, theme.accent);
    }
    if (layout.filled)
        painter.fillPath(rounded(layout.fill, highlightRadius), theme.bg);
    if (layout.bordered) {
        painter.setPen(QPen(theme.fg, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Half the pen's width of 1.5 is taken off each side, so the stroke stays within the
        // highlight; the radius drops by the same 0.75, from 6 to 5.25.
        const QRectF border = layout.fill.adjusted(0.75, 0.75, -0.75, -0.75);
        painter.drawRoundedRect(border, 5.25, 5.25);
    }
    if (layout.bar)
        painter.fillRect(*layout.bar, barColor);
}

void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::TextElideMode elide)
{
    // Layouts clamp a squeezed-out title or message to width 0; nothing is drawn for it, not even
    // an ellipsis.
    if (rect.width() <= 0)
        return;
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, textFlags, QFontMetricsF(font).elidedText(text, elide, rect.width()));
}

void drawKindIcon(QPainter& painter, Session::Kind kind, const QColor& color, const QRectF& rect)
{
    switch (kind) {
    case Session::Kind::remote: drawRemoteIcon(painter, color, rect); break;
    case Session::Kind::shell: drawShellIcon(painter, color, rect); break;
    case Session::Kind::pi: drawPiIcon(painter, color, rect); break;
    // The layout sets no icon rectangle for this kind, so `drawContent` doesn't get here with it.
    case Session::Kind::claude: break;
    }
}

// The flat list's project prefix and the title read as one line, cut at its
// end.
void drawTitle(QPainter& painter, const SessionRowLayout& layout, const QColor& prefixColor)
{
    QRectF rect = layout.title;
    if (layout.prefix) {
        const QFont prefixFont = sidebarTitleFont(true);
        // The width is capped at the line's, so the title's rectangle can't turn negative. In a
        // line of 100, a prefix of 40 leaves the title 60; a prefix of 120 is elided, leaves 0,
        // and the title is skipped.
        const double width = std::min(sidebarTextWidth(*layout.prefix, prefixFont), rect.width());
        drawText(painter, rect, *layout.prefix, prefixFont, prefixColor, Qt::ElideRight);
        rect.setLeft(rect.left() + width);
    }
    drawText(painter, rect, layout.titleText, sidebarTitleFont(layout.boldTitle), layout.titleColor, Qt::ElideRight);
}

void drawContent(QPainter& painter, const SessionRowLayout& layout, const SidebarSessionItem& item)
{
    const ColorTheme theme = ColorTheme::current();
    // Cut on the left, because the layout keeps the end of the message and its last words are the
    // ones to show.
    if (layout.messageRect)
        drawText(painter, *layout.messageRect, layout.message, sidebarSmallFont(), theme.muted, Qt::ElideLeft);
    if (layout.dot)
        drawStatusDot(painter, item.session.status(), item.attached, item.dot, DifferentiateWithoutColorSetting::enabled(),
                      *layout.dot);
    if (layout.icon)
        drawKindIcon(painter, item.session.kind(), layout.iconColor, *layout.icon);
    if (layout.ageRect) {
        painter.setFont(sidebarSmallFont());
        painter.setPen(theme.muted);
        // The rectangle was measured to fit this very text, so it is neither elided nor clipped; a
        // glyph reaching slightly past its advance stays whole.
        painter.drawText(*layout.ageRect, textFlags | Qt::TextDontClip, layout.age);
    }
    if (layout.badge) {
        painter.fillPath(rounded(*layout.badge, 3), layout.badgeFill);
        painter.setFont(sidebarBadgeFont());
        // The fill depends on the session's status, so the text colour is derived from it to stay
        // legible.
        painter.setPen(readableTextColor(layout.badgeFill));
        painter.drawText(layout.badgeTextRect, textFlags | Qt::TextDontClip, layout.badgeText);
    }
    drawTitle(painter, layout, item.color);
}

}  // namespace

SidebarRenderer::SidebarRenderer(double groupRow, double sessionRow, double groupGap, double topInset)
    : m_groupRow(groupRow), m_sessionRow(sessionRow), m_groupGap(groupGap), m_topInset(topInset)
{
}

std::shared_ptr<const SidebarRenderer> SidebarRenderer::forStyle(Style style)
{
    if (style == Style::compact)
        return std::make_shared<const CompactSidebarRenderer>();
    return std::make_shared<const ClassicSidebarRenderer>();
}

QRectF SidebarRenderer::sessionLineRect(const QRectF& row) const
{
    // Uses the metric and not the row's own height: a row that is taller because it shows a
    // message keeps its title, dot and badge on the first line. With a metric of 22, a row at y 46
    // has its line from 46 to 68 and the middle at 57.
    return QRectF(row.x(), row.y(), row.width(), m_sessionRow);
}

QRectF SidebarRenderer::statusDotRect(const QRectF& row) const
{
    // The x position is fixed in the tree's coordinates and ignores the row's left edge. With the
    // line's middle at 57 the square runs from 53 to 61.
    return QRectF(dotLeft, sessionLineRect(row).center().y() - dotSide / 2, dotSide, dotSide);
}

SessionRowLayout SidebarRenderer::sessionLayout(const SidebarSessionItem& item, const QRectF& row,
                                                const QDateTime& now) const
{
    return SessionRowLayout::of(*this, item, row, now);
}

void SidebarRenderer::drawSession(QPainter& painter, const SidebarSessionItem& item, const QRectF& row) const
{
    // No time is passed, so the age is worked out against the current time at each draw. That is
    // why a plain redraw is enough to bring ages up to date.
    const SessionRowLayout layout = sessionLayout(item, row);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter, layout, item.color);
    drawContent(painter, layout, item);
    painter.restore();
}

void SidebarRenderer::drawGroupBackground(QPainter& painter, const SidebarGroupItem& item, const QRectF& row)
{
    // The highlight goes first; the header is meant to be painted over it afterwards.
    if (item.hover)
        painter.fillPath(rounded(row.adjusted(6, 1, -6, -1), highlightRadius), ColorTheme::current().bg);
    if (item.selected)
        painter.fillRect(QRectF(0, row.top(), 3, row.height()), item.color);
}

void SidebarRenderer::drawGroupHeader(QPainter& painter, const SidebarGroupItem& item, const GroupHeaderLayout& layout)
{
    const ColorTheme theme = ColorTheme::current();
    drawDisclosureChevron(painter, item.open, theme.muted, layout.chevron);
    painter.fillPath(rounded(layout.swatch, 1.5), item.color);
    if (layout.heart)
        drawHeartIcon(painter, item.color, true, *layout.heart);
    if (layout.waitingBadge) {
        painter.setFont(sidebarWaitingFont());
        painter.setPen(theme.waitingText);
        painter.drawText(*layout.waitingBadge, textFlags | Qt::TextDontClip, layout.waitingText);
    }
    // Without this the pen left by the waiting text would outline the dots and make them larger
    // than their 5 units.
    painter.setPen(Qt::NoPen);
    // The two lists can differ in length: for an open group the layout holds no dots while the
    // item still lists a colour per session for the count.
    for (qsizetype i = 0; i < layout.dots.size() && i < item.dots.size(); ++i) {
        painter.setBrush(item.dots[i]);
        painter.drawEllipse(layout.dots[i]);
    }
    if (layout.nameWidth > 0)
        layout.name.draw(painter, layout.nameRect);
    layout.count.draw(painter, layout.countRect);
}

}  // namespace quenmar
