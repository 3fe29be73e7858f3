/*
 * Draws small pictograms into the caller's painter. Most functions build a QPainterPath from the
 * given rectangle, by fractions of it or by a fixed inset, and pass it to stroke() or fill(),
 * which leave the painter's state as they found it. The pi sign is drawn as text instead. Layout
 * pictograms share layoutShapes(), and the menu icon runs through the same drawing on a pixmap of
 * its own. Nothing is kept between calls; the spinner takes its angle from the clock.
 */
#include "ui/Icons.h"

#include "ui/MonoFont.h"
#include "ui/ThemeColors.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <cmath>

namespace quenmar {

namespace {

// Takes d off each side, so 16 wide with d = 4 leaves 8. A rectangle narrower than 2d would get a
// negative width.
QRectF inset(const QRectF& rect, double d) { return rect.adjusted(d, d, -d, -d); }

// (a, b) as fractions of the rectangle.
QPointF at(const QRectF& r, double a, double b) { return {r.x() + a * r.width(), r.y() + b * r.height()}; }

// Corner and size are both fractions: in a 16-unit square at the origin, (0.125, 0.125, 0.75,
// 0.3125) starts at (2, 2) and is 12 by 5.
QRectF part(const QRectF& r, double a, double b, double w, double h)
{
    return {at(r, a, b), QSizeF(w * r.width(), h * r.height())};
}

// The pen goes to strokePath directly, so the painter's own pen stays untouched; save and restore
// bring back the antialiasing hint. A flat cap ends a line exactly at its last point, a square cap
// extends it by half the line width.
void stroke(QPainter& painter, const QPainterPath& path, const QColor& color, double width,
            Qt::PenCapStyle cap = Qt::FlatCap)
{
    QPen pen(color, width, Qt::SolidLine, cap, Qt::MiterJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.strokePath(path, pen);
    painter.restore();
}

void fill(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(path, color);
    painter.restore();
}

QPainterPath segment(QPointF from, QPointF to)
{
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

QPainterPath oval(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

// QPainterPath fills by the odd-even rule unless told otherwise, so overlapping rectangles would
// leave a hole where they meet. Callers pass separate ones.
QPainterPath rects(std::initializer_list<QRectF> list)
{
    QPainterPath path;
    for (const QRectF& r : list)
        path.addRect(r);
    return path;
}

// Returns outlines meant for stroking, laid out inside r. Gaps between tiles are a fixed 2 units,
// while dividing lines follow r's size.
QPainterPath layoutShapes(LayoutMode mode, const QRectF& r)
{
    QPainterPath path;
    // Each line begins with moveTo and so forms its own subpath; without it the line would be
    // joined to the shape before.
    auto vertical = [&](double x, double top, double bottom) {
        path.moveTo(x, top);
        path.lineTo(x, bottom);
    };
    auto horizontal = [&](double y, double left, double right) {
        path.moveTo(left, y);
        path.lineTo(right, y);
    };
    switch (mode) {
    case LayoutMode::grid: {
        // Two tiles and one gap fill each direction: r 14 wide gives tiles of 6, at 0 and 8.
        const double cw = (r.width() - 2) / 2;
        const double ch = (r.height() - 2) / 2;
        for (double dx : {0.0, cw + 2})
            for (double dy : {0.0, ch + 2})
                path.addRect(r.x() + dx, r.y() + dy, cw, ch);
        break;
    }
    case LayoutMode::main: {
        // One large tile takes the left 55 percent, and the rest is halved top and bottom.
        const double x = r.x() + 0.55 * r.width();
        path.addRect(r);
        vertical(x, r.top(), r.bottom());
        horizontal(r.center().y(), x, r.right());
        break;
    }
    case LayoutMode::spiral:
        path.addRect(r);
        // Each line halves what the last one left: first the frame, then its right half, then the
        // lower right quarter, whose middle lies a quarter of the width right of the centre.
        vertical(r.center().x(), r.top(), r.bottom());
        horizontal(r.center().y(), r.center().x(), r.right());
        vertical(r.center().x() + 0.25 * r.width(), r.center().y(), r.bottom());
        break;
    case LayoutMode::custom: {
        const double x = r.x() + 0.4 * r.width();
        path.addRect(r);
        vertical(x, r.top(), r.bottom());
        horizontal(r.center().y(), r.left(), x);
        break;
    }
    case LayoutMode::scroll: {
        const double c = (r.width() - 2) * 0.42;
        path.addRect(r.x(), r.y(), c, r.height());
        path.addRect(r.x() + c + 2, r.y(), c, r.height());
        const double x3 = r.x() + 2 * c + 4;
        path.moveTo(r.right(), r.top());
        path.lineTo(x3, r.top());
        path.lineTo(x3, r.bottom());
        path.lineTo(r.right(), r.bottom());
        break;
    }
    case LayoutMode::row: {
        // Three columns and two gaps fill the width: r 16 wide gives columns of 4, at 0, 6 and 12.
        const double c = (r.width() - 4) / 3;
        for (int i = 0; i < 3; ++i)
            path.addRect(r.x() + i * (c + 2), r.y(), c, r.height());
        break;
    }
    case LayoutMode::stack:
        path.addRect(r);
        horizontal(r.y() + r.height() / 3, r.left(), r.right());
        horizontal(r.y() + 2 * r.height() / 3, r.left(), r.right());
        break;
    }
    return path;
}

}  // namespace

void drawStatusDot(QPainter& painter, SessionStatus status, bool attached, const QColor& color,
                   bool differentiateWithoutColor, const QRectF& rect)
{
    // The inset of 1 exceeds half the line width, 0.75, so the ring stays within the rectangle.
    if (differentiateWithoutColor && !attached) {
        stroke(painter, oval(inset(rect, 1)), color, 1.5);
        return;
    }
    fill(painter, oval(rect), color);
    // Without differentiation a plain disc is the whole mark, and status and attachment show
    // through the caller's colour alone.
    if (!differentiateWithoutColor)
        return;
    const double w = rect.width();
    if (status == SessionStatus::waiting) {
        // The bars span 0.30 to 0.46 and 0.54 to 0.70 of the width, symmetric about the middle.
        // Their colour is derived from the dot's.
        fill(painter, rects({part(rect, 0.30, 0.22, 0.16, 0.56), part(rect, 0.54, 0.22, 0.16, 0.56)}),
             readableTextColor(color));
    } else if (status == SessionStatus::error) {
        // Both sides of the dot come from the width, so it stays round.
        const double x = rect.center().x() - 0.08 * w;
        // x lies half the stroke's 0.16 width left of the centre, which centres the mark.
        QPainterPath mark = rects({QRectF(x, rect.y() + 0.20 * rect.height(), 0.16 * w, 0.42 * rect.height())});
        mark.addEllipse(QRectF(x, rect.y() + 0.68 * rect.height(), 0.16 * w, 0.16 * w));
        fill(painter, mark, readableTextColor(color));
    }
}

void drawCloseIcon(QPainter& painter, const QColor& color, const QRectF& rect)
{
    const QRectF r = inset(rect, 4);
    QPainterPath cross = segment(r.topLeft(), r.bottomRight());
    // addPath adds the second diagonal as a separate subpath, with no line joining the two.
    cross.addPath(segment(r.topRight(), r.bottomLeft()));
    stroke(painter, cross, color, 1.5, Qt::SquareCap);
}

void drawRenameIcon(QPainter& painter, const QColor& color, const QRectF& rect)
{
    QPainterPath pencil;
    pencil.moveTo(at(rect, 0.71875, 0.15625));
    pencil.lineTo(at(rect, 0.84375, 0.28125));
    pencil.lineTo(at(rect, 0.3125, 0.8125));
    pencil.lineTo(at(rect, 0.1875, 0.8125));
    pencil.lineTo(at(rect, 0.1875, 0.6875));
    pencil.closeSubpath();
    // The line across the shaft ends on both long edges: x + y is 0.875 along one and 1.125 along
    // the other, as at these two points.
    pencil.addPath(segment(at(rect, 0.625, 0.25), at(rect, 0.75, 0.375)));
    stroke(painter, pencil, color, 1.5, Qt::SquareCap);
}

void drawUnzoomIcon(QPainter& painter, const QColor& color, const QRectF& rect)
{
    const QRectF r = inset(rect, 4);
    stroke(painter, segment({r.left(), r.center().y()}, {r.right(), r.center().y()}), color, 1.5, Qt::SquareCap);
}

void drawSpinner(QPainter& painter, const QColor& color, const QRectF& rect, double lineWidth, const Clock& clock)
{
    const double t = std::chrono::duration<double>(clock.monotonic().time_since_epoch()).count();
    // Only the fraction of the second counts: t = 12.25 gives -90, so Qt's arc starts at 90
    // degrees, the top. As t grows the arc turns counterclockwise.
    const double start = -360.0 * (t - std::trunc(t));
    // The arc runs from start back 270 degrees, angles growing downward as
    // in the view; Qt's angles grow upward, hence the signs.
    const double radius = std::min(rect.width(), rect.height()) * 0.5 - lineWidth * 0.5;
    // The radius leaves out half the line width, so the stroke's outer edge just touches the
    // shorter side: 16 square with width 2 gives radius 7.
    const QRectF circle(rect.center().x() - radius, rect.center().y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    // Moves to the arc's start first; arcTo alone would draw a line there from the path's origin.
    arc.arcMoveTo(circle, -start);
    arc.arcTo(circle, -start, 270);
    stroke(painter, arc, color, lineWidth, Qt::RoundCap);
}

void drawDisclosureChevron(QPainter& painter, bool expanded, const QColor& color, const QRectF& rect)
{
    // A 16-unit square leaves 7 units for the chevron's long side. Its depth is 4 units whatever
    // the rectangle's size.
    const QRectF r = inset(rect, 4.5);
    const double midX = r.center().x();
    const double midY = r.center().y();
    QPainterPath chevron;
    if (expanded) {
        chevron.moveTo(r.left(), midY - 2);
        chevron.lineTo(midX, midY + 2);
        chevron.lineTo(r.right(), midY - 2);
    } else {
        chevron.moveTo(midX - 2, r.top());
        chevron.lineTo(midX + 2, midY);
        chevron.lineTo(midX - 2, r.bottom());
    }
    stroke(painter, chevron, color, 1.5);
}

void drawUpDownChevron(QPainter& painter, const QColor& color, const QRectF& rect)
{
    const double midX = rect.center().x();
    const double half = rect.width() * 0.3;
    QPainterPath chevrons;
    // In a 16-unit square at the origin the upper chevron spans y 2.4 to 6.4 and the lower 9.6 to
    // 13.6. The second moveTo keeps them apart.
    chevrons.moveTo(midX - half, at(rect, 0, 0.4).y());
    chevrons.lineTo(midX, at(rect, 0, 0.15).y());
    chevrons.lineTo(midX + half, at(rect, 0, 0.4).y());
    chevrons.moveTo(midX - half, at(rect, 0, 0.6).y());
    chevrons.lineTo(midX, at(rect, 0, 0.85).y());
    chevrons.lineTo(midX + half, at(rect, 0, 0.6).y());
    stroke(painter, chevrons, color, 1.2);
}

void drawHeartIcon(QPainter& painter, const QColor& color, bool filled, const QRectF& rect)
{
    QPainterPath heart;
    // Starts at the lower tip, goes up the left side to the notch and down the right. The right
    // side mirrors the left about 0.5, 0.2625 against 0.7375 for instance, so moving one control
    // point means moving its partner.
    heart.moveTo(at(rect, 0.5, 0.84375));
    heart.cubicTo(at(rect, 0.2625, 0.6875), at(rect, 0.1125, 0.5375), at(rect, 0.1125, 0.3875));
    heart.cubicTo(at(rect, 0.1125, 0.1625), at(rect, 0.375, 0.15), at(rect, 0.5, 0.325));
    heart.cubicTo(at(rect, 0.625, 0.15), at(rect, 0.8875, 0.1625), at(rect, 0.8875, 0.3875));
    heart.cubicTo(at(rect, 0.8875, 0.5375), at(rect, 0.7375, 0.6875), at(rect, 0.5, 0.84375));
    heart.closeSubpath();
    if (filled)
        fill(painter, heart, color);
    else
        stroke(painter, heart, color, 1.5);
}

void drawRemoteIcon(QPainter& painter, const QColor& color, const QRectF& rect)
{
    QPainterPath units;
    units.addRoundedRect(part(rect, 0.125, 0.125, 0.75, 0.3125), 1, 1);
    units.addRoundedRect(part(rect, 0.125, 0.5625, 0.75, 0.3125), 1, 1);
    stroke(painter, units, color, 1.3);
    // Each light sits at its box's mid-height: 0.21875 + 0.0625 equals 0.125 + 0.15625. They are
    // filled apart from the stroked boxes.
    QPainterPath lights = oval(part(rect, 0.65625, 0.21875, 0.125, 0.125));
    lights.addEllipse(part(rect, 0.65625, 0.65625, 0.125, 0.125));
    fill(painter, lights, color);
}

void drawShellIcon(QPainter& painter, const QColor& color, const QRectF& rect)
{
    QPainterPath monitor;
    monitor.addRoundedRect(part(rect, 0.09375, 0.125, 0.8125, 0.5625), 1.5, 1.5);
    // The stand starts at the screen's lower edge, 0.125 + 0.5625 = 0.6875, and ends on the foot.
    monitor.addPath(segment(at(rect, 0.5, 0.6875), at(rect, 0.5, 0.875)));
    monitor.addPath(segment(at(rect, 0.28125, 0.875), at(rect, 0.71875, 0.875)));
    stroke(painter, monitor, color, 1.3);
}

void drawPiIcon(QPainter& painter, const QColor& color, const QRectF& rect)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(pointSizeForViewPoints(rect.height() * 1.15));
    font.setWeight(QFont::DemiBold);
    const QString pi(QChar(0x03C0));
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(pi), metrics.height());
    // The box has the text's own size and shares the rectangle's centre, so drawing from its top
    // left centres the sign by advance and line height.
    const QRectF box(rect.center().x() - size.width() * 0.5, rect.center().y() - size.height() * 0.5, size.width(),
                     size.height());
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, pi);
    painter.restore();
}

void drawPlusIcon(QPainter& painter, const QColor& color, const QRectF& rect)
{
    const QRectF r = inset(rect, 3);
    QPainterPath plus = segment({r.center().x(), r.top()}, {r.center().x(), r.bottom()});
    plus.addPath(segment({r.left(), r.center().y()}, {r.right(), r.center().y()}));
    stroke(painter, plus, color, 1.5, Qt::SquareCap);
}

void drawFolderIcon(QPainter& painter, const QColor& color, const QRectF& rect)
{
    // A folder with its tab at the top left.
    QPainterPath folder;
    folder.moveTo(at(rect, 0.125, 0.25));
    folder.lineTo(at(rect, 0.40625, 0.25));
    folder.lineTo(at(rect, 0.5, 0.34375));
    folder.lineTo(at(rect, 0.875, 0.34375));
    folder.lineTo(at(rect, 0.875, 0.78125));
    folder.lineTo(at(rect, 0.125, 0.78125));
    folder.closeSubpath();
    stroke(painter, folder, color, 1.2);
}

void drawPhotoIcon(QPainter& painter, const QColor& color, const QRectF& rect)
{
    QPainterPath photo;
    photo.addRect(QRectF(at(rect, 0.125, 0.21875), at(rect, 0.875, 0.78125)));
    // The ridge starts and ends on the frame's sides at the same height.
    photo.moveTo(at(rect, 0.125, 0.71875));
    photo.lineTo(at(rect, 0.375, 0.46875));
    photo.lineTo(at(rect, 0.5625, 0.65625));
    photo.lineTo(at(rect, 0.6875, 0.53125));
    photo.lineTo(at(rect, 0.875, 0.71875));
    const double sun = 0.07 * rect.width();
    // Both radii come from the width, so the sun stays round in a rectangle that is not square.
    photo.addEllipse(at(rect, 0.6875, 0.375), sun, sun);
    stroke(painter, photo, color, 1.2);
}

void drawLayoutIcon(QPainter& painter, LayoutMode mode, const QColor& color, const QRectF& rect)
{
    // The inset of 1 leaves room for half the line width, 0.6, outside the frame.
    stroke(painter, layoutShapes(mode, inset(rect, 1)), color, 1.2);
}

bool drawLayoutIconForMenu(QPainter& painter, LayoutMode mode, const QRectF& rect)
{
    // This inset adds to the one in drawLayoutIcon(): a 16-unit square leaves 12 units for the
    // shapes.
    drawLayoutIcon(painter, mode, QGuiApplication::palette().color(QPalette::Text), inset(rect, 1));
    return true;
}

QIcon layoutMenuIcon(LayoutMode mode)
{
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // At a ratio of 2 the pixmap has 32 × 32 pixels. Setting that ratio before the painter opens
    // lets the drawing keep its 16 × 16 coordinates.
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawLayoutIconForMenu(painter, mode, QRectF(0, 0, 16, 16));
    painter.end();
    // The palette's colour is now fixed in the pixels; a later palette change needs a new icon.
    return QIcon(pixmap);
}

}  // namespace quenmar
