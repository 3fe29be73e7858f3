// The tree's drawing: rows through the renderer, the strip of the row under
// the pointer, the markers of a drag and the animations of the dots.
#include "sidebar/SidebarView.h"

#include "platform/Localized.h"
#include "ui/Colors.h"
#include "ui/ColorTheme.h"
#include "ui/Icons.h"
#include "ui/Painters.h"
#include "ui/ThemeColors.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <numbers>

namespace quenmar {

namespace {

// Logical units, as in the rest of the drawing; the painter's scale turns them into pixels. A
// button of 20 centred in the strip's 22 keeps a margin of 1 above and below.
constexpr double buttonSide = 20;
constexpr double stripHeight = 22;
constexpr double stripBand = 24;
constexpr double stripMargin = 6;
constexpr double slideDistance = 24;
constexpr double flashWhite = 0.75;

// Cubic and fast at the start: 0 gives 0, 0.5 already gives 0.875, 1 gives 1.
double easeOut(double t) { return 1 - std::pow(1 - t, 3); }

// The share is not clamped: 400 ms into an 800 ms flash is 0.5, but a start ahead of the clock
// gives a negative value and a finished animation 1 or more. Callers test for both before easing.
double elapsedShare(AnimationClock::TimePoint start, std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(AnimationClock::shared().now() - start) / duration;
}

QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// `groupColor` reaches the filled heart alone, so a favourite keeps its group's colour even under
// the pointer. Both hearts are drawn one unit smaller on each side than the other icons.
void paintRowIcon(QPainter& painter, SidebarView::RowIcon icon, const QColor& color, const QColor& groupColor,
                  const QRectF& rect)
{
    using Icon = SidebarView::RowIcon;
    switch (icon) {
    case Icon::pencil: drawRenameIcon(painter, color, rect); break;
    case Icon::close: drawCloseIcon(painter, color, rect); break;
    case Icon::heart: drawHeartIcon(painter, color, false, rect.adjusted(1, 1, -1, -1)); break;
    case Icon::filledHeart: drawHeartIcon(painter, groupColor, true, rect.adjusted(1, 1, -1, -1)); break;
    case Icon::remote: drawRemoteIcon(painter, color, rect); break;
    case Icon::shell: drawShellIcon(painter, color, rect); break;
    case Icon::plus: drawPlusIcon(painter, color, rect); break;
    }
}

}  // namespace

QColor SidebarView::groupColor(const Group& group)
{
    const QColor parsed = fromHex(group.color);
    return ColorTheme::current().dark ? parsed : mix(parsed, QColor(0, 0, 0), 0.6);
}

// The status colour, lightened while a flash runs. A flash that is over can still be in
// `m_flashes` until `pruneAnimations` takes it out, so its age is checked here and not just its
// presence.
QColor SidebarView::sessionDotColor(const Session& session) const
{
    const QColor base = statusColorOf(session);
    const auto found = m_flashes.constFind(session.id);
    if (found == m_flashes.constEnd() || AnimationClock::reduceMotion())
        return base;
    const double g = elapsedShare(found->start, flashDuration);
    if (g < 0 || g >= 1)
        return base;
    const double e = easeOut(g);
    // A waiting session's dot flashes twice, a finished one once, fading.
    const double strength = found->waiting ? std::abs(std::sin(2 * std::numbers::pi * e)) : 1 - e;
    // With the easing, the waiting dot peaks at e = 0.25 and 0.75, about 73 ms and 296 ms into the
    // 800 ms, and is back at its base colour in between and at the end. A finished one starts at
    // full strength and has 0.125 of it left after 400 ms.
    return mix(QColor(255, 255, 255), base, flashWhite * strength);
}

// No breathing while the session is in `m_appeared`: the breathing dot is placed from the row's
// resting rectangle and would stand still beside a row that is sliding in.
std::optional<QColor> SidebarView::breathingColor(const Session& session) const
{
    if (m_appeared.contains(session.id) || !attach || !isAttached(session.id))
        return std::nullopt;
    const SessionStatus status = session.status();
    // An idle session breathes too as long as its shell is running; any other status leaves the
    // dot steady.
    if (status == SessionStatus::running || (session.hasRunningShell && status == SessionStatus::idle))
        return statusColor(status, true, session.hasRunningShell);
    return std::nullopt;
}

// The row comes in from the left: at the start it stands 24 to the left and fully transparent,
// after 125 ms of 250 it is 3 away at alpha 0.875. No value means it is drawn at rest.
std::optional<SidebarView::Slide> SidebarView::slideIn(const QString& sessionId) const
{
    const auto found = m_appeared.constFind(sessionId);
    if (found == m_appeared.constEnd() || AnimationClock::reduceMotion())
        return std::nullopt;
    const double p = elapsedShare(*found, appearDuration);
    if (p < 0 || p >= 1)
        return std::nullopt;
    const double e = easeOut(p);
    return Slide{-slideDistance * (1 - e), e};
}

// The order of the buttons is relied on elsewhere: `describeGroup` picks a group's four by index,
// and `drawRowButtons` treats the last as the closing one. Modifiers are fixed into the actions
// when the strip is built, so a press needs a strip built with the flags of that press.
SidebarView::RowStrip SidebarView::rowButtons(int row, Qt::KeyboardModifiers flags) const
{
    RowStrip strip;
    if (row < 0 || row >= m_rows.size())
        return strip;
    const Row& target = m_rows[row];
    const QPointer<const SidebarView> self(this);
    // A press that comes after the tree is gone does nothing.
    auto act = [self](auto call) {
        return [self, call] {
            if (self)
                call(*self);
        };
    };
    const bool alt = flags & Qt::AltModifier;
    if (const auto& session = target.session) {
        // Copied, since the action may run after a refresh has replaced the rows that `target`
        // refers to.
        const QString id = session->id;
        strip.buttons = {
            {{}, localized("Umbenennen"), RowIcon::pencil, act([id](const SidebarView& v) {
                 if (v.onRenameSession) v.onRenameSession(id);
             })},
            {{}, localized("Schließen"), RowIcon::close, act([id, alt](const SidebarView& v) {
                 if (v.onCloseSession) v.onCloseSession(id, alt);
             })},
        };
    } else {
        const Group& group = target.group;
        const QString id = group.id;
        // The icon follows `cmdDown`, the action follows `flags`: painting passes no modifiers,
        // yet still has to show what Ctrl would open. A group with a host keeps its remote icon
        // either way.
        const RowIcon newIcon = group.host ? RowIcon::remote : cmdDown ? RowIcon::shell : RowIcon::plus;
        const bool cmd = flags & Qt::ControlModifier;
        strip.buttons = {
            {{}, group.favorite ? localized("Kein Favorit") : localized("Favorit"),
             group.favorite ? RowIcon::filledHeart : RowIcon::heart, act([id](const SidebarView& v) {
                 if (v.onToggleFavorite) v.onToggleFavorite(id);
             })},
            {{}, localized("Neue Session"), newIcon, act([id, cmd](const SidebarView& v) {
                 // The callback is looked up at the press, so one set after the strip was built
                 // still counts.
                 const auto& call = cmd ? v.onNewTerminal : v.onNewSession;
                 if (call) call(id);
             })},
            {{}, localized("Bearbeiten"), RowIcon::pencil, act([id](const SidebarView& v) {
                 if (v.onEditGroup) v.onEditGroup(id);
             })},
            {{}, localized("Schließen"), RowIcon::close, act([id, alt](const SidebarView& v) {
                 if (v.onCloseGroup) v.onCloseGroup(id, alt);
             })},
        };
    }
    const QRectF r = rowRect(row);
    // The strip is centred in the top 24 of a tall row, level with its first line, and in the full
    // height of a lower one. In a row of 20 it begins 1 above the row.
    const double band = std::min(stripBand, r.height());
    // Two units of padding at each end: 84 for a group's four buttons, 44 for a session's two. In
    // a row from 0 to 200 a group's strip spans 110 to 194, with its buttons starting at 112, 132,
    // 152 and 172.
    const double width = double(strip.buttons.size()) * buttonSide + 4;
    strip.frame = QRectF(r.right() - stripMargin - width, r.top() + (band - stripHeight) / 2, width, stripHeight);
    for (qsizetype k = 0; k < strip.buttons.size(); ++k)
        strip.buttons[k].rect = QRectF(strip.frame.left() + 2 + buttonSide * double(k), strip.frame.top() + 1,
                                       buttonSide, buttonSide);
    return strip;
}

// Applies to a session dragged onto a group header; other drags get a line from `dropLineY`. The
// area runs from the header to the last row of its block: header 3 with block end 6 covers rows 3
// to 5.
std::optional<QRectF> SidebarView::dropGroupHighlightRect() const
{
    if (!dragging || !pressed || !pressed->row.isSession() || !dropTarget || !dropTarget->isGroup())
        return std::nullopt;
    // Looked up anew because the target is kept as a row, not an index; if the tree no longer has
    // it, nothing is marked.
    const auto target = rowIndexOfRow(*dropTarget);
    if (!target)
        return std::nullopt;
    return rowRect(*target).united(rowRect(groupBlockEnd(*target) - 1));
}

std::optional<double> SidebarView::dropLineY() const
{
    if (!dragging || !dropTarget || !pressed)
        return std::nullopt;
    const auto target = rowIndexOfRow(*dropTarget);
    if (!target)
        return std::nullopt;
    if (pressed->row.isSession() && dropTarget->isGroup())
        return std::nullopt;
    const auto from = rowIndexOfRow(pressed->row);
    if (!from)
        return std::nullopt;
    // The line lies on the far side of the target in the direction of the drag: row 2 dragged to
    // row 5 marks the bottom of 5, row 5 dragged to row 2 the top of 2. Moving down past a group
    // marks the end of its whole block, not its header.
    if (*from < *target)
        return dropTarget->isGroup() ? rowRect(groupBlockEnd(*target) - 1).bottom() : rowRect(*target).bottom();
    return rowRect(*target).top();
}

void SidebarView::syncBreathingDots()
{
    QHash<QString, BreathingDots::Dot> dots;
    const double s = scale();
    for (int i = 0; i < m_rows.size(); ++i) {
        const auto& session = m_rows[i].session;
        if (!session)
            continue;
        const auto color = breathingColor(*session);
        if (!color)
            continue;
        const QRectF r = renderer->statusDotRect(rowRect(i));
        // Scaled by hand, because `paintEvent` paints the dots after it has taken the interface
        // scale off the painter.
        dots.insert(session->id, {QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s), *color});
    }
    m_breathing->update(dots);
}

void SidebarView::paintEvent(QPaintEvent* event)
{
    // Before any painting, so the dots painted at the end match the rows, colours and scale of
    // this pass.
    syncBreathingDots();
    const QRectF dirty = event->rect();
    QPainter painter(this);
    painter.fillRect(dirty, translucentPanel(ColorTheme::current()));
    const double s = scale();
    painter.save();
    painter.scale(s, s);
    drawContent(painter, QRectF(dirty.x() / s, dirty.y() / s, dirty.width() / s, dirty.height() / s));
    painter.restore();
    m_breathing->paint(painter);
}

// The order makes the layers: tint, rows, button strip, drop line, ring. The strip comes after all
// rows so that no neighbour paints over it where it reaches past its own row.
void SidebarView::drawContent(QPainter& painter, const QRectF& dirty) const
{
    const std::optional<QRectF> highlight = dropGroupHighlightRect();
    drawDropMarkers(painter, highlight, false);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!rowRect(i).intersects(dirty))
            continue;
        if (m_rows[i].isGroup())
            drawGroupRow(painter, i);
        else
            drawSessionRow(painter, i);
    }
    // `hovered` is an index and may point past the end once the rows have become fewer.
    if (hovered && !dragging && *hovered < m_rows.size()) {
        const RowStrip strip = rowButtons(*hovered, Qt::NoModifier);
        if (strip.frame.adjusted(0, -2, 0, 2).intersects(dirty))
            drawRowButtons(painter, strip);
    }
    if (const auto y = dropLineY())
        painter.fillRect(QRectF(0, *y - 1, width() / scale(), 2), ColorTheme::current().fg);
    drawDropMarkers(painter, highlight, true);
}

// The group a session is dragged onto: tinted under its rows, ringed over them.
void SidebarView::drawDropMarkers(QPainter& painter, const std::optional<QRectF>& highlight, bool ring) const
{
    if (!highlight)
        return;
    const ColorTheme theme = ColorTheme::current();
    const QRectF area = highlight->adjusted(3, 0.5, -3, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (ring) {
        // Two nested outlines, the inner one inset by 2: odd-even filling leaves the inside empty,
        // so a ring 2 wide remains and the rows stay visible.
        QPainterPath path = rounded(area, 8);
        path.addPath(rounded(area.adjusted(2, 2, -2, -2), 6));
        path.setFillRule(Qt::OddEvenFill);
        painter.fillPath(path, theme.accent);
    } else {
        QColor tint = theme.accent;
        tint.setAlphaF(0.14f);
        painter.fillPath(rounded(area, 6), tint);
    }
    painter.restore();
}

// `row` must be a valid group row. One selected id marks the header as selected, even if no
// session is known for it. Dots need a known session, and waiting ones count only while attached:
// of three ids, one unknown, one waiting attached and one waiting detached, the header gets two
// dots and a count of 1.
SidebarGroupItem SidebarView::groupItem(int row) const
{
    const Group& group = m_rows[row].group;
    SidebarGroupItem item{group, groupColor(group), {}, !collapsed.contains(group.id), false, hovered == row, row == 0,
                          0};
    for (const QString& id : group.sessionIds) {
        if (selected.contains(id))
            item.selected = true;
        const auto found = m_sessions.constFind(id);
        if (found == m_sessions.constEnd())
            continue;
        const bool attached = isAttached(id);
        item.dots.append(statusColorOf(*found));
        if (attached && found->status() == SessionStatus::waiting)
            ++item.waitingCount;
    }
    return item;
}

void SidebarView::drawGroupRow(QPainter& painter, int row) const
{
    renderer->drawGroup(painter, groupItem(row), rowRect(row));
}

void SidebarView::drawSessionRow(QPainter& painter, int row) const
{
    const Session& session = *m_rows[row].session;
    const Group& group = m_rows[row].group;
    const std::optional<Slide> slide = slideIn(session.id);
    // Shift and opacity apply to the whole row, so the painter is saved here and restored after
    // the row under the same condition.
    if (slide) {
        painter.save();
        painter.translate(slide->dx, 0);
        painter.setOpacity(slide->alpha);
    }
    SidebarSessionItem item;
    item.session = session;
    item.color = groupColor(group);
    item.dot = sessionDotColor(session);
    // The flat list has no group headers, so the row itself names its group.
    if (!grouped)
        item.project = group.name;
    item.breathing = breathingColor(session).has_value();
    item.attached = isAttached(session.id);
    item.selected = selected.contains(session.id);
    item.focused = m_focused == session.id;
    item.keyFocus = hasFocus();
    item.hover = hovered == row;
    if (showMessages) {
        const auto message = messages.constFind(session.id);
        if (message != messages.constEnd())
            item.message = *message;
    }
    item.showAge = showAge;
    item.unread = unread.contains(session.id);
    renderer->drawSession(painter, item, rowRect(row));
    if (slide)
        painter.restore();
}

void SidebarView::drawRowButtons(QPainter& painter, const RowStrip& strip) const
{
    const ColorTheme theme = ColorTheme::current();
    // The strip belongs to the hovered row, whose group gives the filled heart its colour.
    const QColor groupTint = hovered && *hovered < m_rows.size() ? groupColor(m_rows[*hovered].group) : theme.accent;
    painter.save();
    drawRaisedPlate(painter, strip.frame, 5, 2);
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype k = 0; k < strip.buttons.size(); ++k) {
        const RowButton& button = strip.buttons[k];
        QColor iconColor = theme.muted;
        if (hoveredButton == k) {
            painter.fillPath(rounded(button.rect, 6), contrastSurface());
            // The last button always closes.
            iconColor = k == strip.buttons.size() - 1 ? theme.error : theme.fg;
        }
        paintRowIcon(painter, button.icon, iconColor, groupTint, button.rect.adjusted(2, 2, -2, -2));
    }
    painter.restore();
}

}  // namespace quenmar
