#include "ui/KeyboardFocusRing.h"

#include "ui/ColorTheme.h"
#include "ui/InstrumentKeyStyle.h"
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

const InstrumentKeyStyle* KeyboardFocusRing::filledKey() const
{
    const auto* key = qobject_cast<const InstrumentKeyStyle*>(m_control.data());
    return key && key->role() != KeyRole::neutral ? key : nullptr;
}

QColor KeyboardFocusRing::color() const
{
    // On a key filled with the accent (or the error colour) an accent ring
    // would vanish; the key's label colour stands out against its fill.
    if (const InstrumentKeyStyle* key = filledKey())
        return textColor(key->role());
    return ColorTheme::current().accent;
}

void KeyboardFocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRectF bounds(rect());
    // On a filled key the ring lies on the face, with some of the fill
    // around it: on the cap's dark edge a dark ring would not show.
    if (filledKey()) {
        const double s = currentUIScale();
        const double gap = 2.5 * s;
        bounds = bounds.adjusted(gap, gap, -gap, -(gap + 2 * s));
    }
    drawInnerFocusRing(painter, bounds, focused(), color());
}

}  // namespace quenmar
