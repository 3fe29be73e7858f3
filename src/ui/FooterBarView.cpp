/*
 * Draws the entries' names in one row from the left, reading theme and scale anew at each paint.
 */
#include "ui/FooterBarView.h"

#include "ui/ColorTheme.h"
#include "ui/MonoFont.h"

#include <QPainter>

namespace quenmar {

FooterBarView::FooterBarView(QWidget* parent) : QWidget(parent) {}

void FooterBarView::paintEvent(QPaintEvent*)
{
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    QPainter painter(this);
    painter.fillRect(rect(), theme.panel);
    painter.setFont(monoFont(false, 11 * s));
    painter.setPen(theme.muted);
    int x = static_cast<int>(10 * s);
    for (const FooterEntry& entry : entries) {
        const int advance = painter.fontMetrics().horizontalAdvance(entry.item.displayName());
        painter.drawText(QRect(x, 0, advance, height()), Qt::AlignVCenter, entry.item.displayName());
        // At scale 1 a first name 40 wide starts at 10 and the next at 10 + 40 + 16 = 66.
        x += advance + static_cast<int>(16 * s);
    }
}

}  // namespace quenmar
