/*
 * Passes each resize on to the owner's callback, after QWidget has handled it.
 */
#include "ui/FlippedView.h"

#include <QResizeEvent>

namespace quenmar {

FlippedView::FlippedView(QWidget* parent) : QWidget(parent) {}

void FlippedView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (onResize)
        onResize(rect());
}

}  // namespace quenmar
