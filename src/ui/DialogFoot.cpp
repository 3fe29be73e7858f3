/*
 * Tells the nearest enclosing OverlayScroll whenever this declaration appears, changes, moves, is
 * shown or hidden, or goes away. The overlay is looked up anew each time, so no pointer to it can
 * go stale.
 */
#include "ui/DialogFoot.h"

#include "ui/OverlayScroll.h"

#include <QEvent>
#include <QTimer>

namespace quenmar {

DialogFoot::DialogFoot(DialogFootData data, QWidget* parent) : QWidget(parent), m_data(std::move(data))
{
    setFixedHeight(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    tellOverlay();
}

DialogFoot::~DialogFoot()
{
    // The link to the parent still stands here; QWidget's destructor, which runs afterwards, cuts
    // it.
    tellOverlay();
}

void DialogFoot::setData(DialogFootData data)
{
    m_data = std::move(data);
    tellOverlay();
}

bool DialogFoot::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        tellOverlay();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void DialogFoot::tellOverlay()
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
        if (auto* overlay = qobject_cast<OverlayScroll*>(widget)) {
            overlay->footDeclarationsChanged();
            return;
        }
}

}  // namespace quenmar
