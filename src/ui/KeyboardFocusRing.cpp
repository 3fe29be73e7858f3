#include "ui/KeyboardFocusRing.h"

#include "ui/Painters.h"
#include "ui/ThemeNotifier.h"

#include <QEvent>
#include <QPainter>

namespace quenmar {

KeyboardFocusRing* KeyboardFocusRing::attach(QWidget* control)
{
    return new KeyboardFocusRing(control);
}

KeyboardFocusRing::KeyboardFocusRing(QWidget* control) : QWidget(control), m_control(control)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
    follow();
    show();
}

bool KeyboardFocusRing::focused() const
{
    return m_control && m_control->hasFocus();
}

bool KeyboardFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        // A part the control adds later must not cover the ring.
        case QEvent::ChildAdded:
            follow();
            break;
        default:
            break;
        }
    }
    return false;
}

void KeyboardFocusRing::follow()
{
    if (!m_control)
        return;
    setGeometry(m_control->rect());
    raise();
    update();
}

void KeyboardFocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawInnerFocusRing(painter, QRectF(rect()), focused());
}

}  // namespace quenmar
