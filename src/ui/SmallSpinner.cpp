/*
 * Draws a spinner that repaints on the ticks of the shared animation clock. Showing subscribes and
 * hiding unsubscribes, with the widget itself as the key, so a hidden spinner causes no repaints.
 */
#include "ui/SmallSpinner.h"

#include "ui/AnimationClock.h"
#include "ui/ColorTheme.h"
#include "ui/Icons.h"

#include <QPainter>

#include <algorithm>

namespace quenmar {

SmallSpinner::SmallSpinner(QWidget* parent) : QWidget(parent) {}

void SmallSpinner::showEvent(QShowEvent*)
{
    AnimationClock::shared().subscribe(this, [this] { update(); });
}

void SmallSpinner::hideEvent(QHideEvent*) { AnimationClock::shared().unsubscribe(this); }

void SmallSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A centred square with one unit free on the tighter sides: 20 by 16 gives side 14 at (3, 1).
    const double side = std::min(width(), height()) - 2;
    drawSpinner(painter, ColorTheme::current().muted, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                1.5);
}

}  // namespace quenmar
