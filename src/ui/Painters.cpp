/*
 * Draws the engraved, raised and sunken shapes of the interface as filled or stroked paths, with
 * the theme read anew at each call. Engraved edges are a dark line and a light one side by side,
 * each `onePoint()` wide, and they are snapped to the grid first so both stay crisp. Shapes are
 * layered from the back forward, so the order of the fills matters. Painters of curved shapes hold
 * an `Antialiased` for their duration, which gives the caller's render hint back on return.
 */
#include "ui/Painters.h"

#include "ui/ColorTheme.h"
#include "ui/Colors.h"
#include "ui/PixelGrid.h"
#include "ui/ThemeColors.h"

#include <QPainter>

#include <algorithm>

namespace quenmar {

namespace {

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A negative amount grows the rectangle; the focus ring and the ringed row use that to get outside
// their shape.
QRectF inset(const QRectF& rect, double dx, double dy) { return rect.adjusted(dx, dy, -dx, -dy); }
QRectF inset(const QRectF& rect, double d) { return inset(rect, d, d); }

// The area between an outer and an inner rounded rectangle.
void fillRing(QPainter& painter, const QRectF& outer, double outerRadius, const QRectF& inner, double innerRadius,
              const QColor& color)
{
    // Under the odd-even rule a point inside both outlines counts as outside, so only the band
    // between them is filled and whatever was painted in the middle stays.
    QPainterPath ring = roundedRect(outer, outerRadius);
    ring.addPath(roundedRect(inner, innerRadius));
    ring.setFillRule(Qt::OddEvenFill);
    painter.fillPath(ring, color);
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    painter.fillPath(roundedRect(rect, radius), color);
}

// The left edge up into a rounded corner at (left, top), toward the right.
void cornerTo(QPainterPath& path, double left, double top, double radius)
{
    // Expects the path to stand on the left edge below the corner. The arc starts at 180 degrees,
    // the leftmost point of its circle, and sweeps a quarter turn clockwise on screen, ending at
    // (left + radius, top).
    path.lineTo(left, top + radius);
    path.arcTo(QRectF(left, top, 2 * radius, 2 * radius), 180, -90);
}

// Strokes one line of the frame with its middle `h` inside the edge. With a top it is one path up
// the left side, across and down the right; without, two separate verticals.
void strokeFrameLine(QPainter& painter, bool top, const QRectF& r, double radius, double h, const QColor& color)
{
    QPainterPath path;
    path.moveTo(r.left() + h, r.bottom());
    if (top) {
        // Taking `h` off the radius keeps both lines of a frame around one centre: for radius 8,
        // `h` of 0.5 and 1.5 give arcs of 7.5 and 6.5, each centred 8 from the left and the top.
        const double arc = radius - h;
        if (arc > 0)
            cornerTo(path, r.left() + h, r.top() + h, arc);
        else
            path.lineTo(r.left() + h, r.top() + h);
        path.lineTo(r.right() - h, r.top() + h);
    } else {
        path.lineTo(r.left() + h, r.top());
        path.moveTo(r.right() - h, r.top());
    }
    path.lineTo(r.right() - h, r.bottom());
    QPen pen(color, onePoint());
    // A flat cap ends the line exactly at the bottom; the pen's default square cap would run half
    // its width past it.
    pen.setCapStyle(Qt::FlatCap);
    painter.strokePath(path, pen);
}

// Turns antialiasing on for a scope and puts the earlier setting back at its end. It can't be
// copied, as each copy would restore the hint again at its own end.
class Antialiased {
public:
    explicit Antialiased(QPainter& painter) : m_painter(painter), m_was(painter.testRenderHint(QPainter::Antialiasing))
    {
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    ~Antialiased() { m_painter.setRenderHint(QPainter::Antialiasing, m_was); }
    Antialiased(const Antialiased&) = delete;
    Antialiased& operator=(const Antialiased&) = delete;

private:
    QPainter& m_painter;
    bool m_was;
};

}  // namespace

void drawHorizontalSeam(QPainter& painter, double x, double y, double width)
{
    const ColorTheme theme = ColorTheme::current();
    const double top = snapToPoint(y);
    const double p = onePoint();
    painter.fillRect(QRectF(x, top, width, p), engravingShadow(theme));
    painter.fillRect(QRectF(x, top + p, width, p), engravingHighlight(theme));
}

void drawVerticalSeam(QPainter& painter, double x, double y, double height)
{
    const ColorTheme theme = ColorTheme::current();
    const double left = snapToPoint(x);
    const double p = onePoint();
    painter.fillRect(QRectF(left, y, p, height), engravingShadow(theme));
    painter.fillRect(QRectF(left + p, y, p, height), engravingHighlight(theme));
}

QRectF drawKeyCap(QPainter& painter, bool pressed, std::optional<QColor> fill, const QRectF& rect)
{
    const ColorTheme theme = ColorTheme::current();
    const Antialiased antialiased(painter);
    const double d = pressed ? 1 : 0;
    // For a height of 20 the edge fills 0 to 20 and the cap 1 to 17, leaving a rim of 1 above and
    // 3 below. Pressed, the edge fills 1 to 20 and the cap 2 to 18, so the lower rim shrinks to 2.
    // The returned face moves down too, and a label centred in it follows.
    const QRectF face(rect.x(), rect.y() + d, rect.width(), rect.height() - 2);
    const QColor edge = theme.dark ? mix(theme.bg, QColor(0, 0, 0), 0.3) : mix(theme.line, QColor(0, 0, 0), 0.75);
    fillRounded(painter, QRectF(rect.x(), rect.y() + d, rect.width(), rect.height() - d), 5, edge);
    fillRounded(painter, inset(face, 1), 4, fill.value_or(theme.surface));
    return face;
}

void drawRowBackground(QPainter& painter, bool outlined, bool ringed, const QRectF& rect)
{
    const ColorTheme theme = ColorTheme::current();
    const Antialiased antialiased(painter);
    QRectF r = inset(rect, 6, 1);
    if (ringed) {
        // A row of 100 × 24 is filled at 88 × 22 without a ring. Ringed, the ring's outside is 93
        // × 23 and the fill shrinks to 88 × 18, which leaves half a point between the ring and the
        // fill.
        const QRectF outer = inset(r, -2.5, -0.5);
        fillRing(painter, outer, 8, inset(outer, 2), 6, theme.accent);
        r = inset(outer, 2.5);
    }
    fillRounded(painter, r, 6, theme.bg);
    if (outlined) {
        // Half the pen's width inward, with the radius cut by the same 0.75, so the stroke's outer
        // side lies on the edge of the fill.
        QPainterPath outline = roundedRect(inset(r, 0.75), 5.25);
        painter.strokePath(outline, QPen(theme.fg, 1.5));
    }
}

void drawEngravedOutline(QPainter& painter, const QRectF& rect, double radius)
{
    const ColorTheme theme = ColorTheme::current();
    const Antialiased antialiased(painter);
    const QRectF r = snapToPixels(rect);
    const double outer = std::max(radius, 0.0);
    const double p = onePoint();
    // This radius is the inner one of the dark ring and the outer one of the light ring, so the
    // two meet without a gap. Small radii stop at 0 rather than turn negative.
    const double middle = std::max(outer - p, 0.0);
    fillRing(painter, r, outer, inset(r, p), middle, engravingShadow(theme));
    fillRing(painter, inset(r, p), middle, inset(r, 2 * p), std::max(outer - 2 * p, 0.0), engravingHighlight(theme));
}

void drawRaisedPlate(QPainter& painter, const QRectF& rect, double radius, double shadowOffset)
{
    const ColorTheme theme = ColorTheme::current();
    const Antialiased antialiased(painter);
    const QRectF r = snapToPixels(rect);
    // The shadow goes down first, so the plate covers all but the part that sticks out below.
    fillRounded(painter, r.translated(0, snapToPoint(shadowOffset)), radius,
                QColor::fromRgbF(0, 0, 0, theme.dark ? 0.5f : 0.16f));
    fillRounded(painter, r, radius, theme.raised);
    drawEngravedOutline(painter, r, radius);
}

void drawWell(QPainter& painter, bool focused, const QRectF& rect)
{
    const ColorTheme theme = ColorTheme::current();
    const Antialiased antialiased(painter);
    const QRectF r = snapToPixels(rect);
    fillRounded(painter, r, 5, theme.well);
    // The accent ring takes the place of the engraving; the two are not drawn together.
    if (focused)
        fillRing(painter, r, 5, inset(r, 2), 3, theme.accent);
    else
        drawEngravedOutline(painter, r, 5);
}

void drawDisplayPanel(QPainter& painter, const QRectF& rect)
{
    const ColorTheme theme = ColorTheme::current();
    const Antialiased antialiased(painter);
    const QPainterPath panel = roundedRect(rect, 5);
    painter.fillPath(panel, theme.dark ? QColor(5, 5, 5) : QColor(13, 13, 12));
    painter.save();
    // The highlight is a plain rectangle, so the clip trims its ends to the rounded corners.
    // Intersecting keeps the caller's own clip in force, and the restore below lifts this one.
    painter.setClipPath(panel, Qt::IntersectClip);
    painter.fillRect(QRectF(rect.x(), rect.y(), rect.width(), onePoint()), QColor::fromRgbF(1, 1, 1, 0.06f));
    painter.restore();
}

QPainterPath moduleCornerPath(bool open, const QRectF& rect, double radius)
{
    QPainterPath path;
    path.moveTo(rect.left(), rect.bottom());
    // Only one corner is rounded, so the radius may reach the full shorter side, not just half: a
    // tile of 10 × 30 asked for 16 gets 10.
    const double r = std::min(rect.height(), std::min(rect.width(), std::max(radius, 0.0)));
    if (r > 0)
        cornerTo(path, rect.left(), rect.top(), r);
    else
        path.lineTo(rect.left(), rect.top());
    path.lineTo(rect.right(), rect.top());
    path.lineTo(rect.right(), rect.bottom());
    if (!open)
        path.closeSubpath();
    return path;
}

void drawModuleFrame(QPainter& painter, bool top, const QRectF& rect, double radius)
{
    const ColorTheme theme = ColorTheme::current();
    const Antialiased antialiased(painter);
    const QRectF r = snapToPixels(rect);
    const double p = onePoint();
    // Offsets of the lines' middles: with a pen `p` wide the dark line covers 0 to `p` and the
    // light one `p` to `2 * p`.
    const std::pair<double, QColor> lines[] = {{0.5 * p, engravingShadow(theme)}, {1.5 * p, engravingHighlight(theme)}};
    // The one-pixel pen draws a line pixel by pixel, which made a wide top
    // edge most of a stack's repaint. Between its two corners the edge is two
    // rows of whole device pixels: those are filled, and the pen draws only
    // up to them, each part clipped where the other begins.
    const double from = snapToPoint(r.left() + std::max(radius, 0.0) + 4 * p);
    const double to = r.right() - 4 * p;
    // With `p` 1, radius 8 and a frame from 0 to 200, the filled stretch runs from about 12 to
    // 196. A frame only 20 wide would leave about 4, below the minimum of 8, so it is stroked
    // whole.
    if (!top || to - from < 8 * p) {
        for (const auto& [h, color] : lines)
            strokeFrameLine(painter, top, r, radius, h, color);
        return;
    }
    for (const auto& [h, color] : lines) {
        painter.save();
        painter.setClipRect(QRectF(r.left(), r.top(), from - r.left(), r.height()), Qt::IntersectClip);
        // The narrowed frame reaches `2 * p` past the clip so that its right side, which is not
        // wanted here, falls outside: at `h` of `1.5 * p` that line begins exactly at `from`.
        strokeFrameLine(painter, true, QRectF(r.left(), r.top(), from + 2 * p - r.left(), r.height()), radius, h, color);
        painter.restore();
        painter.save();
        painter.setClipRect(QRectF(to, r.top(), r.right() - to, r.height()), Qt::IntersectClip);
        QPainterPath corner;
        // Starting left of the clip puts the stroke's end out of sight, so the line joins the
        // filled part cleanly at `to`.
        corner.moveTo(to - 2 * p, r.top() + h);
        corner.lineTo(r.right() - h, r.top() + h);
        corner.lineTo(r.right() - h, r.bottom());
        QPen pen(color, p);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(corner, pen);
        painter.restore();
        // Moving up by half of `p` turns the line's middle into the top of its row, matching what
        // the pen draws on either side.
        painter.fillRect(QRectF(from, r.top() + h - 0.5 * p, to - from, p), color);
    }
}

void drawFocusRing(QPainter& painter, const QRectF& controlRect, bool focused)
{
    if (!focused)
        return;
    const Antialiased antialiased(painter);
    const double radius = 7 * currentUIScale();
    // The stroke's middle lies 2 outside the control, so the ring covers from 1 to 3 beyond it.
    painter.strokePath(roundedRect(inset(controlRect, -2), radius), QPen(ColorTheme::current().accent, 2));
}

void drawInnerFocusRing(QPainter& painter, const QRectF& bounds, bool focused, const QColor& color)
{
    if (!focused)
        return;
    const Antialiased antialiased(painter);
    // The stroke's middle runs one point in, so its two points end on the edge.
    const double radius = std::max(0.0, 5 * currentUIScale() - 1);
    painter.strokePath(roundedRect(inset(bounds, 1), radius),
                       QPen(color.isValid() ? color : ColorTheme::current().accent, 2));
}

}  // namespace quenmar
