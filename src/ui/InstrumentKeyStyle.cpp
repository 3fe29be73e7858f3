/*
 * Draws a push button as a key cap whose look follows its role, its size class and its pressed
 * state. Font and padding give the size hint and the label's rectangle, and from these come the
 * shortened text and the painting. Theme and scale are read anew at each use, so a change needs
 * nothing but a new layout and a repaint.
 */
#include "ui/InstrumentKeyStyle.h"

#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/MonoFont.h"
#include "ui/ThemeNotifier.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quenmar {

InstrumentKeyStyle::InstrumentKeyStyle(const QString& text, KeyRole role, bool compact, QWidget* parent)
    : QAbstractButton(parent), m_role(role), m_compact(compact)
{
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With `this` as context the connection ends with the button, though the notifier lives on.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void InstrumentKeyStyle::setRole(KeyRole role)
{
    if (role == m_role)
        return;
    m_role = role;
    // The label's weight follows the role.
    updateGeometry();
    update();
}

QFont InstrumentKeyStyle::labelFont() const
{
    const double scale = currentUIScale();
    // A compact key keeps the same weight in every role.
    if (m_compact)
        return monoFont(false, 11 * scale);
    return monoFont(m_role != KeyRole::neutral, 12 * scale);
}

QColor InstrumentKeyStyle::labelColor() const
{
    return isEnabled() ? textColor(m_role) : ColorTheme::current().muted;
}

QMargins InstrumentKeyStyle::padding() const
{
    const int horizontal = m_compact ? 6 : 12;
    const int vertical = m_compact ? 2 : 5;
    // Room below for the cap's lower edge.
    const int edge = int(std::lround(2 * currentUIScale()));
    // At scale 1 a compact key gets 2 above and 4 below, a normal one 5 and 7.
    return {horizontal, vertical, horizontal, vertical + edge};
}

QRectF InstrumentKeyStyle::labelRect() const
{
    const QRectF inner = QRectF(rect()).marginsRemoved(padding());
    // A pressed key's label moves down by one scaled unit.
    return isDown() ? inner.translated(0, currentUIScale()) : inner;
}

double InstrumentKeyStyle::hitRadius() const { return 5 * currentUIScale(); }

QSize InstrumentKeyStyle::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    const QSizeF label(metrics.horizontalAdvance(text()), metrics.height());
    const QMargins p = padding();
    // Rounding up keeps the label from being cut at its own preferred size: 40.3 wide becomes 41,
    // plus 24 of padding makes 65.
    return {int(std::ceil(label.width())) + p.left() + p.right(), int(std::ceil(label.height())) + p.top() + p.bottom()};
}

QString InstrumentKeyStyle::shownText() const
{
    return QFontMetricsF(labelFont()).elidedText(text(), Qt::ElideRight, labelRect().width());
}

QString InstrumentKeyStyle::effectiveToolTip() const
{
    // A tip set by the caller wins; otherwise the full text shows when the label is cut.
    if (!toolTip().isEmpty())
        return toolTip();
    return isElided() ? text() : QString();
}

bool InstrumentKeyStyle::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        showCutTextTip(*this, *event, effectiveToolTip());
        return true;
    }
    return QAbstractButton::event(event);
}

void InstrumentKeyStyle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::key(isDown(), m_role), rect());
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(labelFont());
    painter.setPen(labelColor());
    painter.drawText(labelRect(), Qt::AlignCenter, shownText());
}

bool InstrumentKeyStyle::hitButton(const QPoint& position) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), hitRadius(), hitRadius());
    // Tests the pixel's centre against the rounded shape, so clicks in the cut corners miss. With
    // radius 5, pixel (0, 0) is tested at (0.5, 0.5), about 6.4 from the corner's centre, and lies
    // outside.
    return shape.contains(QPointF(position) + QPointF(0.5, 0.5));
}

}  // namespace quenmar
