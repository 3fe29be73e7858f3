/*
 * Paints one divider of the split view and turns a left-button drag on it into dragDivider calls.
 * A press stores where inside the handle it landed, moves subtract that offset, and the release
 * clears it. Qt's own drag handling is bypassed so that the view's limits apply.
 */
#include "ui/ThinSplitHandle.h"

#include "ui/ColorTheme.h"
#include "ui/ThemeColors.h"
#include "ui/ThinSplitView.h"

#include <QMouseEvent>
#include <QPainter>

namespace quenmar {

ThinSplitHandle::ThinSplitHandle(Qt::Orientation orientation, ThinSplitView* parent)
    : QSplitterHandle(orientation, parent)
{
}

ThinSplitView* ThinSplitHandle::view() const
{
    // The cast holds because the constructor accepts no other kind of parent.
    return static_cast<ThinSplitView*>(splitter());
}

int ThinSplitHandle::dividerIndex() const
{
    // The divider before the pane this handle precedes.
    const QList<QWidget*> panes = view()->arrangedPanes();
    // QSplitter pairs each pane with the handle before it, while dividers count visible panes.
    // With A, a hidden B and C, the handle of C is divider 0. The search starts at 1 since no
    // divider precedes the first visible pane; -1 means not found.
    for (qsizetype i = 1; i < panes.size(); ++i)
        if (view()->handle(view()->indexOf(panes[i])) == this)
            return static_cast<int>(i - 1);
    return -1;
}

void ThinSplitHandle::paintEvent(QPaintEvent*)
{
    // Qt widens a thin handle to a few points of margin; the divider
    // itself is the contents.
    QRectF band = contentsRect();
    const bool vertical = orientation() == Qt::Horizontal;
    if (vertical && !view()->cornerRect().isEmpty()) {
        // The corner is in the view's coordinates; subtracting the handle's position brings it
        // into the handle's own.
        const QRectF corner = QRectF(view()->cornerRect()).translated(-QPointF(pos()));
        const QRectF cut = band.intersected(corner);
        if (!cut.isEmpty()) {
            // The overlap comes off the top: 40 points of it turn a band at y 0 with height 600
            // into y 40 with height 560.
            band.setHeight(band.height() - cut.height());
            band.translate(0, cut.height());
        }
    }
    if (band.width() <= 0 || band.height() <= 0)
        return;

    const ColorTheme theme = ColorTheme::current();
    QPainter painter(this);
    painter.fillRect(band, translucentPanel(theme));

    // The dark line takes the first point of the thickness and the light one the next, together
    // filling a 2-point divider.
    QRectF dark = vertical ? QRectF(band.x(), band.y(), 1, band.height()) : QRectF(band.x(), band.y(), band.width(), 1);
    QRectF light = vertical ? dark.translated(1, 0) : dark.translated(0, 1);
    painter.fillRect(dark, QColor::fromRgbF(0, 0, 0, theme.dark ? 0.6f : 0.13f));
    painter.fillRect(light, QColor::fromRgbF(1, 1, 1, theme.dark ? 0.05f : 0.65f));
}

void ThinSplitHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QSplitterHandle::mousePressEvent(event);
    m_pressOffset = orientation() == Qt::Horizontal ? event->position().toPoint().x() : event->position().toPoint().y();
}

void ThinSplitHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressOffset < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    // Measured in the view, because the handle itself moves during the drag and its own
    // coordinates would shift along. A press at 1 and a pointer at 301 propose position 300.
    const QPoint inView = mapTo(view(), event->position().toPoint());
    const int along = orientation() == Qt::Horizontal ? inView.x() : inView.y();
    view()->dragDivider(dividerIndex(), along - m_pressOffset);
}

void ThinSplitHandle::mouseReleaseEvent(QMouseEvent*)
{
    m_pressOffset = -1;
}

}  // namespace quenmar
