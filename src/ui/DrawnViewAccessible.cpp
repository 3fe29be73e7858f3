/*
 * Presents child widgets and drawn elements as one row of children, widgets first: with two
 * widgets and three elements, 0 and 1 are widgets, 2 to 4 elements. childCount, child and
 * indexOfChild have to keep to that order together. Each query asks the view's callback again, so
 * no list is cached here. Paint events of the view trigger the same callback later, through the
 * Refresher.
 */
#include "ui/DrawnViewAccessible.h"

namespace quenmar {

namespace {

// A view repaints when what it shows changed; the elements follow once the
// event loop comes round, one sync for any number of repaints.
class Refresher final : public QObject {
public:
    explicit Refresher(std::function<void()> sync) : m_sync(std::move(sync)) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_pending) {
            m_pending = true;
            // With `this` as context, Qt drops the queued call if the Refresher is gone before it
            // runs.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the sync, so that a repaint during it queues another one.
                    m_pending = false;
                    if (QAccessible::isActive())
                        m_sync();
                },
                Qt::QueuedConnection);
        }
        // The view still has to handle the event, its painting included.
        return false;
    }

private:
    std::function<void()> m_sync;
    bool m_pending = false;
};

}  // namespace

DrawnViewAccessible::DrawnViewAccessible(QWidget* view, QAccessible::Role role, Elements elements)
    : QAccessibleWidget(view, role), m_elements(std::move(elements))
{
    // The returned list is dropped; the call is made for what the view does while building it.
    m_refresher = std::make_unique<Refresher>([this] { m_elements(); });
    view->installEventFilter(m_refresher.get());
}

DrawnViewAccessible::~DrawnViewAccessible() = default;

// The first occurrence sets the place: a, b, a becomes a, b.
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
    // The base class knows only the widgets, so drawn elements are looked up here first.
    const int index = int(elements().indexOf(child));
    if (index >= 0)
        return QAccessibleWidget::childCount() + index;
    return QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface* DrawnViewAccessible::focusChild() const
{
    for (A11yElement* element : elements())
        if (element->state().focused)
            return element;
    return QAccessibleWidget::focusChild();
}

QAccessibleInterface* DrawnViewAccessible::childAt(int x, int y) const
{
    // Child widgets lie above what the view paints, so they win where both cover the point.
    if (QAccessibleInterface* widget = QAccessibleWidget::childAt(x, y))
        return widget;
    for (A11yElement* element : elements())
        if (element->rect().contains(x, y))
            return element;
    return nullptr;
}

}  // namespace quenmar
