#include "ui/DrawnViewAccessible.h"

namespace quenmar {

DrawnViewAccessible::DrawnViewAccessible(QWidget* view, QAccessible::Role role, Elements elements)
    : QAccessibleWidget(view, role), m_elements(std::move(elements))
{
}

QList<A11yElement*> DrawnViewAccessible::elements() const
{
    QList<A11yElement*> unique;
    for (A11yElement* element : m_elements())
        if (!unique.contains(element))
            unique.append(element);
    return unique;
}

int DrawnViewAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + int(elements().size());
}

QAccessibleInterface* DrawnViewAccessible::child(int index) const
{
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets)
        return QAccessibleWidget::child(index);
    const QList<A11yElement*> drawn = elements();
    return index - widgets < drawn.size() ? drawn.at(index - widgets) : nullptr;
}

int DrawnViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const int index = int(elements().indexOf(child));
    if (index >= 0)
        return QAccessibleWidget::childCount() + index;
    return QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface* DrawnViewAccessible::childAt(int x, int y) const
{
    if (QAccessibleInterface* widget = QAccessibleWidget::childAt(x, y))
        return widget;
    for (A11yElement* element : elements())
        if (element->rect().contains(x, y))
            return element;
    return nullptr;
}

}  // namespace quenmar
