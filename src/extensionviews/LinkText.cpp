/*
 * Draws a button as bare text, sized to exactly fit its label in the scaled monospaced font.
 */
#include "extensionviews/LinkText.h"

#include "ui/ColorTheme.h"
#include "ui/MonoFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quenmar {

LinkText::LinkText(const QString& text, bool bold, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setFont(monoFont(bold, 12 * currentUIScale()));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so that a fraction of a pixel cannot cut the last glyph: a text 80.3 wide gives
    // 81 + 2 = 83.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2, int(std::ceil(metrics.height()))};
}

void LinkText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Looked up at each paint, so a repaint is enough to follow a theme change.
    painter.setPen(ColorTheme::current().accentText);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace quenmar
