#include "ui/FooterBarView.h"

#include "ui/KitStandIn.h"

#include <QPainter>

namespace quenmar {

FooterBarView::FooterBarView(QWidget* parent) : QWidget(parent) {}

void FooterBarView::paintEvent(QPaintEvent*)
{
    const kitstandin::Roles theme = kitstandin::roles();
    const double s = kitstandin::scale();
    QPainter painter(this);
    painter.fillRect(rect(), theme.panel);
    painter.setFont(kitstandin::mono(false, 11 * s));
    painter.setPen(theme.muted);
    int x = static_cast<int>(10 * s);
    for (const FooterEntry& entry : entries) {
        const int advance = painter.fontMetrics().horizontalAdvance(entry.item.text);
        painter.drawText(QRect(x, 0, advance, height()), Qt::AlignVCenter, entry.item.text);
        x += advance + static_cast<int>(16 * s);
    }
}

}  // namespace quenmar
