/*
 * Paints over the square at the workspace's top left corner so that the corner looks round, with
 * two thin rings along the arc. Each paint derives everything from the current size and theme, and
 * mouse events pass through to what lies below.
 */
#include "ui/ModuleCornerView.h"

#include "ui/ColorTheme.h"
#include "ui/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quenmar {
namespace {

// Under the odd-even rule the inner circle is covered twice and stays empty, so only the band
// between the radii is filled.
QPainterPath ring(QPointF centre, double inner, double outer)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(centre, outer, outer);
    path.addEllipse(centre, inner, inner);
    return path;
}

}  // namespace

ModuleCornerView::ModuleCornerView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ModuleCornerView::paintEvent(QPaintEvent*)
{
    const ColorTheme theme = ColorTheme::current();
    const double w = width(), h = height();
    const double c = std::min(w, h);
    // In a square of 16 the circle has radius 14 around the bottom right corner, and the rings
    // cover 14 to 15 and 15 to 16.
    const double r = c - 2;
    const QPointF centre(c, c);
    const QRectF bounds(0, 0, w, h);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(bounds);

    // Everything of the square outside the quarter circle: the workspace's
    // corner looks rounded.
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(bounds);
    outside.addEllipse(centre, r, r);
    const QColor panel = theme.panel;
    painter.fillPath(outside, translucentPanel(theme));

    painter.save();
    painter.setClipPath(outside, Qt::IntersectClip);
    painter.fillRect(QRectF(0, 0, w, 2), panel);
    painter.restore();

    painter.fillPath(ring(centre, r, r + 1), QColor::fromRgbF(1, 1, 1, theme.dark ? 0.05f : 0.65f));
    painter.fillPath(ring(centre, r + 1, c), QColor::fromRgbF(0, 0, 0, theme.dark ? 0.6f : 0.13f));
}

}  // namespace quenmar
