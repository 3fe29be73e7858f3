/*
 * Paints a filled capsule in one colour and repaints when that colour changes.
 */
#include "ui/ColorCapsule.h"

#include <QPainter>

namespace quenmar {

ColorCapsule::ColorCapsule(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void ColorCapsule::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // Half the height makes both ends semicircles: 12 high gives a radius of 6.
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

}  // namespace quenmar
