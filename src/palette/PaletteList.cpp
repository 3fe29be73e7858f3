/*
 * Draws rows of one fixed height, so positions are plain arithmetic: a row's top is its index
 * times the height less the scroll value, and a point maps back to a row the same way. reload()
 * swaps the lines, updates the scroll range and repaints. Painting, clicks and accessibility share
 * this arithmetic. An empty list counts as one row, so its placeholder needs no path of its own.
 */
#include "palette/PaletteList.h"

#include "ui/A11yElement.h"
#include "ui/ColorTheme.h"
#include "ui/DrawnViewAccessible.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

#include <cmath>

namespace quenmar {

PaletteList::PaletteList(QWidget* parent)
    : QAbstractScrollArea(parent), m_rowHeight(int(std::round(44 * currentUIScale()))), m_scale(currentUIScale())
{
    installDrawnViewAccessible<PaletteList, QAccessible::List>();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    verticalScrollBar()->setSingleStep(m_rowHeight);
}

PaletteList::~PaletteList() = default;

void PaletteList::reload(const QList<PaletteItem>& items, int selected)
{
    m_items = items;
    m_selected = selected;
    updateScrollRange();
    viewport()->update();
}

void PaletteList::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Ten rows of 44 in a viewport of 300 give a range of 0 to 140; rows that fit give 0.
    bar->setRange(0, std::max(0, rowCount() * m_rowHeight - viewport()->height()));
}

void PaletteList::scrollToRow(int row)
{
    const QRect rect = rowRect(row);
    QScrollBar* bar = verticalScrollBar();
    // Scrolls by the least amount. QRect::bottom() is the last pixel inside, hence the + 1: with
    // rows of 44, a viewport of 300 and scroll value 0, row 8 ends at 395 and the value becomes
    // 96.
    if (rect.top() < 0)
        bar->setValue(bar->value() + rect.top());
    else if (rect.bottom() >= viewport()->height())
        bar->setValue(bar->value() + rect.bottom() + 1 - viewport()->height());
}

PaletteRow PaletteList::rowAt(int row) const
{
    if (m_items.isEmpty())
        return PaletteRow(std::nullopt, false);
    return PaletteRow(m_items.value(row), row == m_selected);
}

QRect PaletteList::rowRect(int row) const
{
    return QRect(0, row * m_rowHeight - verticalScrollBar()->value(), viewport()->width(), m_rowHeight);
}

int PaletteList::rowAtPoint(QPoint point) const
{
    // Division rounds towards zero, so without this check a point just above the viewport would
    // count as row 0.
    if (!viewport()->rect().contains(point))
        return -1;
    const int row = (point.y() + verticalScrollBar()->value()) / m_rowHeight;
    return row < rowCount() ? row : -1;
}

void PaletteList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int top = verticalScrollBar()->value();
    // Only rows touching the exposed area are drawn.
    const int first = std::max(0, (top + event->rect().top()) / m_rowHeight);
    const int last = std::min(rowCount() - 1, (top + event->rect().bottom()) / m_rowHeight);
    for (int row = first; row <= last; ++row)
        rowAt(row).paint(painter, rowRect(row), m_scale);
}

void PaletteList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void PaletteList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAtPoint(viewport()->mapFrom(this, event->position().toPoint()));
    // For an empty list this reports row 0, the placeholder, so the owner must expect an index
    // without a line.
    if (row >= 0 && onRowClicked)
        onRowClicked(row);
}

QList<A11yElement*> PaletteList::accessibleElements()
{
    QList<A11yElement*> elements;
    // rowRect() is in viewport coordinates, while the elements are placed in those of the widget.
    const QPoint offset = viewport()->pos();
    const int top = verticalScrollBar()->value();
    const int first = top / m_rowHeight;
    const int last = std::min(rowCount() - 1, (top + viewport()->height() - 1) / m_rowHeight);
    for (int row = first; row <= last; ++row) {
        // Elements are keyed by row number, so one stays the same object while its row is in view,
        // even if its line changes.
        A11yElement* element = A11yElement::reuse(QStringLiteral("row:%1").arg(row), m_a11y);
        element->configure(this, rowAt(row).accessibleName(), std::nullopt, rowRect(row).translated(offset), {},
                           [self = QPointer<PaletteList>(this), row] {
                               if (self && self->onRowClicked)
                                   self->onRowClicked(row);
                           });
        element->setRole(QAccessible::StaticText);
        elements.append(element);
    }
    A11yElement::dropUnused(m_a11y, elements);
    m_a11y = elements;
    return m_a11y;
}

}  // namespace quenmar
