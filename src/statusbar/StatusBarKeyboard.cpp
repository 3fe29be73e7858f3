// The bar from the keyboard: its keys in a row from left to right, one of
// them with the focus ring while the bar has the focus, each a press away.
#include "statusbar/StatusBarView.h"

#include "ui/ColorTheme.h"
#include "ui/Painters.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace quenmar {

// Works on the regions of the last redraw. Regions without an action are left out, and of several
// with one label the first stored stays, because m_keyFocus knows a key only by its label.
QList<HitRegion> StatusBarView::keysLeftToRight() const
{
    QList<HitRegion> keys;
    for (const HitRegion& region : m_hitRects)
        if (region.action && std::none_of(keys.cbegin(), keys.cend(),
                                          [&](const HitRegion& key) { return key.label == region.label; }))
            keys.append(region);
    // The right-hand parts store their regions from right to left, so the list has to be sorted by
    // left edge before the arrow keys can step through it.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const HitRegion& a, const HitRegion& b) { return a.rect.left() < b.rect.left(); });
    return keys;
}

std::optional<QString> StatusBarView::keyFocus() const
{
    if (!hasFocus())
        return std::nullopt;
    for (const HitRegion& key : keysLeftToRight())
        if (key.label == m_keyFocus)
            return m_keyFocus;
    return std::nullopt;
}

void StatusBarView::moveKeyFocus(int step)
{
    const QList<HitRegion> keys = keysLeftToRight();
    if (keys.isEmpty())
        return;
    const auto at = std::find_if(keys.cbegin(), keys.cend(), [&](const HitRegion& key) { return key.label == m_keyFocus; });
    // A remembered label that is no longer among the keys leads to the first key, whatever the
    // step. Otherwise the ends hold without wrapping: with 5 keys, index 4 and step 1 stay at 4.
    const qsizetype index = at == keys.cend() ? 0 : std::clamp<qsizetype>(at - keys.cbegin() + step, 0, keys.size() - 1);
    m_keyFocus = keys[index].label;
    update();
    if (!QAccessible::isActive())
        return;
    for (A11yElement* element : accessibleElements())
        if (element->isFocused()) {
            QAccessibleEvent focus(element, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
}

void StatusBarView::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is let through because the number pad's Enter carries it, and on macOS
    // the arrow keys do too.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: moveKeyFocus(-1); break;
    case Qt::Key_Right: moveKeyFocus(1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        for (const HitRegion& key : keysLeftToRight())
            if (key.label == m_keyFocus) {
                // With reduced motion press() returns without asking for a frame, hence the
                // separate update().
                press(key.label);
                update();
                key.action();
                break;
            }
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void StatusBarView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Step 0 keeps the key of the last visit if it is still there, else takes the first, and
    // announces it to a screen reader.
    moveKeyFocus(0);
}

void StatusBarView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void StatusBarView::drawKeyFocus(QPainter& painter) const
{
    const std::optional<QString> focused = keyFocus();
    if (!focused)
        return;
    for (const HitRegion& key : m_hitRects)
        if (key.label == *focused) {
            // Around the key's cap, which stands 20 points high in the middle
            // of its region.
            const double scale = currentUIScale();
            const QRectF cap(key.rect.left(), key.rect.center().y() - 10, key.rect.width(), 20);
            painter.save();
            // The painter arrives scaled, so the ring is placed in view points by multiplying
            // here: at scale 1.5 a cap 40 wide gets a ring around 60.
            painter.resetTransform();
            drawFocusRing(painter, QRectF(cap.topLeft() * scale, cap.size() * scale), true);
            painter.restore();
            return;
        }
}

}  // namespace quenmar
