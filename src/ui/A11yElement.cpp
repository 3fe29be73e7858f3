#include "ui/A11yElement.h"

#include "ui/ColorTheme.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <QWindow>

namespace quenmar {

bool customActionHandler(const A11yCustomAction& action)
{
    if (!action.action)
        return true;
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread())
        QMetaObject::invokeMethod(application, action.action, Qt::QueuedConnection);
    else
        action.action();
    return true;
}

A11yElement::A11yElement(QString key) : m_key(std::move(key)) {}

A11yElement::~A11yElement()
{
    QObject::disconnect(m_viewWatch);
}

A11yElement* A11yElement::reuse(const QString& key, const QList<A11yElement*>& elements)
{
    for (A11yElement* element : elements)
        if (element->m_key == key)
            return element;
    auto* element = new A11yElement(key);
    element->m_id = QAccessible::registerAccessibleInterface(element);
    return element;
}

void A11yElement::configure(QWidget* view, const QString& label, const std::optional<QString>& value,
                            const QRectF& rect, const QList<A11yCustomAction>& actions, Press press)
{
    // Parent, frame and label first: the events below hand the whole
    // element to assistive technology.
    watch(view);
    m_rect = rect;
    const bool known = m_configured;
    m_configured = true;
    const QString oldLabel = std::exchange(m_label, label);
    const QStringList oldActions = actionNames();
    m_actions = actions;
    m_press = std::move(press);
    publishValue(value);
    if (!known) {
        m_toldState = state();
        return;
    }
    // A reader that holds this element hears of every change to what it
    // already read.
    if (oldLabel != m_label)
        notify(QAccessible::NameChanged);
    if (oldActions != actionNames())
        notify(QAccessible::ActionChanged);
    publishState();
}

void A11yElement::notify(QAccessible::Event type)
{
    QAccessibleEvent event(this, type);
    QAccessible::updateAccessibility(&event);
}

void A11yElement::publishState()
{
    const QAccessible::State now = state();
    // The states a drawn element ever changes (bit fields, compared one by one).
    QAccessible::State changed;
    changed.invisible = now.invisible != m_toldState.invisible;
    changed.selected = now.selected != m_toldState.selected;
    changed.expanded = now.expanded != m_toldState.expanded;
    changed.collapsed = now.collapsed != m_toldState.collapsed;
    changed.expandable = now.expandable != m_toldState.expandable;
    changed.focused = now.focused != m_toldState.focused;
    const bool any = changed.invisible || changed.selected || changed.expanded || changed.collapsed ||
                     changed.expandable || changed.focused;
    m_toldState = now;
    if (!any)
        return;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// Qt's AT-SPI bridge passes no value of a button or a row on, so the value is
// also the description, which a screen reader speaks after the name.
void A11yElement::publishValue(const std::optional<QString>& value)
{
    if (value == m_lastValue)
        return;
    m_lastValue = value;
    QAccessibleValueChangeEvent event(this, value.value_or(QString()));
    QAccessible::updateAccessibility(&event);
    notify(QAccessible::DescriptionChanged);
}

// An element goes with its view, nothing could show or press it afterwards;
// but only once the event loop comes round, so that whoever still holds it
// while the view is torn down finds a valid element with an empty frame.
void A11yElement::watch(QWidget* view)
{
    if (m_view == view && m_viewWatch)
        return;
    QObject::disconnect(m_viewWatch);
    m_view = view;
    m_viewWatch = {};
    if (view)
        m_viewWatch = QObject::connect(view, &QObject::destroyed, [id = m_id] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [id] { QAccessible::deleteAccessibleInterface(id); },
                Qt::QueuedConnection);
        });
}

QList<A11yElement*> A11yElement::sync(QWidget* view, const QList<A11yElement*>& previous,
                                      const QList<HitRegion>& regions)
{
    const double scale = currentUIScale();
    QList<A11yElement*> elements;
    elements.reserve(regions.size());
    for (const HitRegion& region : regions) {
        A11yElement* element = reuse(region.label, previous);
        const QRectF& r = region.rect;
        element->configure(view, region.label, region.value,
                           QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale), {},
                           region.action);
        elements.append(element);
    }
    dropUnused(previous, elements);
    return elements;
}

void A11yElement::dropUnused(const QList<A11yElement*>& previous, const QList<A11yElement*>& kept)
{
    // The previous list may hold an element twice; delete each once.
    QSet<A11yElement*> dropped(previous.cbegin(), previous.cend());
    for (A11yElement* element : kept)
        dropped.remove(element);
    for (A11yElement* element : std::as_const(dropped))
        QAccessible::deleteAccessibleInterface(element->m_id);
}

bool A11yElement::isValid() const
{
    return !m_view.isNull();
}

QWindow* A11yElement::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* A11yElement::parent() const
{
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString A11yElement::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: return m_label;
    case QAccessible::Value:
    case QAccessible::Description: return m_lastValue.value_or(QString());
    default: return {};
    }
}

QRect A11yElement::rect() const
{
    if (!m_view)
        return {};
    return QRectF(m_view->mapToGlobal(m_rect.topLeft()), m_rect.size()).toAlignedRect();
}

QAccessible::Role A11yElement::role() const
{
    if (m_role)
        return *m_role;
    return m_outline ? QAccessible::TreeItem : QAccessible::Button;
}

QAccessible::State A11yElement::state() const
{
    QAccessible::State state;
    state.invisible = m_view.isNull() || !m_view->isVisible();
    if (m_focused) {
        state.focusable = true;
        state.focused = m_view && m_view->hasFocus();
    }
    if (m_outline) {
        state.selectable = true;
        state.selected = m_outline->selected;
        if (m_outline->expanded) {
            state.expandable = true;
            state.expanded = *m_outline->expanded;
            state.collapsed = !*m_outline->expanded;
        }
    }
    return state;
}

void* A11yElement::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList A11yElement::actionNames() const
{
    QStringList names;
    if (m_press)
        names.append(pressAction());
    for (const A11yCustomAction& action : m_actions)
        names.append(action.name);
    return names;
}

void A11yElement::doAction(const QString& actionName)
{
    if (actionName == pressAction()) {
        if (m_press)
            customActionHandler({actionName, m_press});
        return;
    }
    for (const A11yCustomAction& action : m_actions)
        if (action.name == actionName) {
            // The closure may delete this element along with its view.
            const A11yCustomAction held = action;
            customActionHandler(held);
            return;
        }
}

}  // namespace quenmar
