#include "ui/OverlayBackdrop.h"

#include "ui/ColorTheme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quenmar {

OverlayBackdrop::OverlayBackdrop(QWidget* host) : QWidget(host)
{
    setObjectName(QLatin1String(identifier));
    setGeometry(host->rect());
    host->installEventFilter(this);
}

bool OverlayBackdrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void OverlayBackdrop::paintEvent(QPaintEvent*)
{
    // The desktop offers no blur of a window's own content; the panel
    // colour stands in for the frosted material below the black veil.
    QPainter painter(this);
    QColor frost = ColorTheme::current().panel;
    frost.setAlphaF(0.4f);
    painter.fillRect(rect(), frost);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.3f));
}

void OverlayBackdrop::mousePressEvent(QMouseEvent* event) { event->accept(); }
void OverlayBackdrop::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void OverlayBackdrop::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace quenmar
