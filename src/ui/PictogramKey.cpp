/*
 * Lets the base class paint a key cap with an empty label, then has a supplied function draw the
 * picture over it.
 */
#include "ui/PictogramKey.h"

#include "ui/ColorTheme.h"

#include <QPainter>

namespace quenmar {

PictogramKey::PictogramKey(Pictogram pictogram, QWidget* parent)
    : InstrumentKeyStyle(QString(), KeyRole::neutral, true, parent), m_pictogram(std::move(pictogram))
{
}

QSize PictogramKey::sizeHint() const
{
    const double s = currentUIScale();
    // Padding and frame are rounded separately; at scale 1 the key is 34 × 22.
    const QMargins pad(qRound(6 * s), qRound(3 * s), qRound(6 * s), qRound(3 * s));
    return QSize(qRound(22 * s), qRound(16 * s)).grownBy(pad);
}

void PictogramKey::paintEvent(QPaintEvent* event)
{
    InstrumentKeyStyle::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = currentUIScale();
    QRectF square(0, 0, 16 * s, 16 * s);
    // Centred on the label's place, so the picture sits where text would.
    square.moveCenter(labelRect().center());
    // Without a function the key shows a bare cap.
    if (m_pictogram)
        m_pictogram(painter, labelColor(), square);
}

}  // namespace quenmar
