/*
 * Draws a checkable QAbstractButton as a capsule with a knob, leaving clicks, keys and the checked
 * state to the base class. Sizes are constants multiplied by the current interface scale, read
 * afresh in sizeHint and paintEvent. A notifier change therefore needs just a new layout and a
 * repaint.
 */
#include "ui/ToggleSwitch.h"

#include "ui/ColorMath.h"
#include "ui/ColorTheme.h"
#include "ui/ThemeNotifier.h"

#include <QPainter>

#include <cmath>

namespace quenmar {

namespace {

constexpr double trackWidth = 26;
constexpr double trackHeight = 15;

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        // The size hint depends on the scale, so the layout must ask again; update alone would
        // repaint at the old size.
        updateGeometry();
        update();
    });
}

QSize ToggleSwitch::sizeHint() const
{
    const double scale = currentUIScale();
    // Rounded up so the track is not cut off: at 1.25, 32.5 by 18.75 becomes 33 by 19.
    return {int(std::ceil(trackWidth * scale)), int(std::ceil(trackHeight * scale))};
}

bool ToggleSwitch::hitButton(const QPoint& position) const { return rect().contains(position); }

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const ColorTheme theme = ColorTheme::current();
    const double scale = currentUIScale();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);

    const QSizeF size(trackWidth * scale, trackHeight * scale);
    const QRectF track(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    const double radius = track.height() / 2;
    const bool on = isChecked();
    // Disabled but on uses the muted colour at full strength, and off thins it to 0.35, so the
    // states stay distinct under the fading above.
    QColor fill = on && isEnabled() ? theme.accent : theme.muted;
    if (!on)
        fill.setAlphaF(0.35);
    painter.setPen(QPen(theme.muted, 0.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const double inset = 1.5 * scale;
    const double knob = track.height() - 2 * inset;
    // At scale 1 the knob is 12 wide and starts at 1.5 from the track's left when off, 12.5 when
    // on.
    const double left = on ? track.right() - inset - knob : track.left() + inset;
    QColor knobColor(Qt::white);
    if (isDown())
        knobColor = knobColor.darker(110);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 0.5));
    painter.setBrush(knobColor);
    painter.drawEllipse(QRectF(left, track.top() + inset, knob, knob));
}

}  // namespace quenmar
