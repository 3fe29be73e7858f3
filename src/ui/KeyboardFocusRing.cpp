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

KeyboardFocusRing::KeyboardFocusRing(QWidget* control) : QWidget(control->parentWidget()), m_control(control)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
    follow();
}

bool KeyboardFocusRing::focused() const
{
    return m_control && m_control->hasFocus();
}

bool KeyboardFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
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
    if (parentWidget() != m_control->parentWidget())
        setParent(m_control->parentWidget());
    setGeometry(m_control->geometry().adjusted(-margin, -margin, margin, margin));
    setVisible(!m_control->isHidden());
    raise();
    update();
}

void KeyboardFocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFocusRing(painter, QRectF(rect()).adjusted(margin, margin, -margin, -margin), focused());
}

}  // namespace quenmar
