/*
 * Ties a list filter to the nearest OverlayPanel above it by filling the panel's keyHook, from the
 * constructor and again on reparenting or showing.
 */
#include "ui/FilterKeyHook.h"

#include "ui/ListFilter.h"
#include "ui/OverlayPanel.h"

#include <QEvent>

namespace quenmar {

FilterKeyHook::FilterKeyHook(ListFilter* filter, QWidget* parent, std::function<bool(QKeyEvent*)> first)
    : QWidget(parent), m_filter(filter), m_first(std::move(first))
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    install();
}

bool FilterKeyHook::event(QEvent* event)
{
    // ParentChange reports a new direct parent; Show also covers a panel that came in further up
    // the chain. Installing twice just sets an equal hook again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        install();
    return QWidget::event(event);
}

void FilterKeyHook::install()
{
    OverlayPanel* panel = nullptr;
    for (QWidget* widget = parentWidget(); widget && !panel; widget = widget->parentWidget())
        panel = qobject_cast<OverlayPanel*>(widget);
    if (!panel)
        return;
    // Weak on both sides: a hook left behind by a list that went answers
    // false.
    QPointer<ListFilter> filter = m_filter;
    QPointer<OverlayPanel> weakPanel(panel);
    // Captures copies and not `this`, so the hook can still be called after this widget is gone.
    panel->keyHook = [filter, weakPanel, first = m_first](QKeyEvent* event) {
        if (first && first(event))
            return true;
        return filter ? filter->handleKey(event, weakPanel.data()) : false;
    };
}

}  // namespace quenmar
