#include "ui/ClipWidthView.h"

#include <QAbstractScrollArea>
#include <QEvent>

#include <algorithm>

namespace quenmar {

namespace {

// The viewport of a scroll area, when `widget` is one.
bool isViewport(const QWidget* widget)
{
    if (!widget)
        return false;
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}

}  // namespace

ClipWidthView::ClipWidthView(QWidget* parent) : QWidget(parent)
{
    followViewport();
}

void ClipWidthView::syncWidth()
{
    const QWidget* parent = parentWidget();
    if (!parent || width() == parent->width())
        return;
    resize(parent->width(), std::max(height(), parent->height()));
    update();
}

bool ClipWidthView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        followViewport();
    // A scroll area asks its widget to fill its background as it takes it;
    // the view draws its own, translucent where the settings say so.
    if (event->type() == QEvent::Show && m_viewport)
        setAutoFillBackground(false);
    return QWidget::event(event);
}

bool ClipWidthView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        syncWidth();
    return QWidget::eventFilter(watched, event);
}

void ClipWidthView::followViewport()
{
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_viewport = nullptr;
    QWidget* parent = parentWidget();
    if (!isViewport(parent))
        return;
    m_viewport = parent;
    parent->setAutoFillBackground(false);
    parent->installEventFilter(this);
    syncWidth();
}

}  // namespace quenmar
