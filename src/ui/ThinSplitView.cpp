/*
 * Extends QSplitter with drag limits, stored pane sizes and wider grab areas. A press on a strip
 * leads to dragDivider, which applies the owner's limits and goes through moveDivider to
 * QSplitter; its splitterMoved signal then reaches afterPanesChanged, which places the strips,
 * saves the sizes and tells the owner. Dividers are numbered among visible panes, whereas
 * QSplitter's indexes count hidden ones too, so code here converts between the two. Strips are
 * children of the view but not panes, and childEvent and eventFilter keep them apart.
 */
#include "ui/ThinSplitView.h"

#include "model/SettingsDefaults.h"
#include "ui/ThemeNotifier.h"
#include "ui/ThinSplitHandle.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

namespace quenmar {
namespace {

// The 10-point strip over one divider. It sits above the panes, so a press
// up to 4 points beside the divider starts a drag instead of reaching the
// pane.
class GrabStrip : public QWidget {
public:
    // Made without a parent and then adopted, so the split view already
    // sees a strip, not a new pane, when the child arrives.
    explicit GrabStrip(ThinSplitView* view) : m_view(view)
    {
        // The strip paints nothing, so the divider and pane edges beneath it stay visible.
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(view->sideBySide() ? Qt::SplitHCursor : Qt::SplitVCursor);
        // In the constructor's body the object already is a GrabStrip to dynamic_cast, which
        // childEvent relies on.
        setParent(view);
    }

    // Index among the visible panes' dividers, rewritten on each placeStrips pass as strips are
    // reused.
    int divider = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // May be negative: a press at 297 beside a divider at 300 stores -3, and the drag keeps
        // that distance.
        m_pressOffset = along(event) - m_view->dividerPosition(divider);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_pressOffset == unset || !(event->buttons() & Qt::LeftButton))
            return;
        m_view->dragDivider(divider, along(event) - m_pressOffset);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_pressOffset = unset; }

private:
    // Far outside real offsets, since -1 is a valid one here.
    static constexpr int unset = -100000;
    int along(QMouseEvent* event) const
    {
        // In the view's coordinates, because the strip follows the divider while it is dragged.
        const QPoint inView = mapTo(m_view, event->position().toPoint());
        return m_view->sideBySide() ? inView.x() : inView.y();
    }

    ThinSplitView* m_view;
    int m_pressOffset = unset;
};

}  // namespace

ThinSplitView::ThinSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setHandleWidth(dividerThickness);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    // Fires for drags and for moveDivider alike, so both are saved and reported.
    connect(this, &QSplitter::splitterMoved, this, [this] { afterPanesChanged(); });
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        for (int i = 0; i < count(); ++i)
            handle(i)->update();
    });
}

void ThinSplitView::setCornerRect(const QRect& rect)
{
    if (rect == m_cornerRect)
        return;
    m_cornerRect = rect;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

QList<QWidget*> ThinSplitView::arrangedPanes() const
{
    QList<QWidget*> panes;
    // Asks isHidden, not isVisible: before the window is shown no pane is visible, yet those not
    // explicitly hidden must count.
    for (int i = 0; i < count(); ++i)
        if (!widget(i)->isHidden())
            panes.append(widget(i));
    return panes;
}

bool ThinSplitView::holds(const QWidget* pane) const
{
    // A strip is also a child of the view, but indexOf returns -1 for it.
    return pane && pane->parentWidget() == this && indexOf(const_cast<QWidget*>(pane)) >= 0;
}

int ThinSplitView::paneExtent(const QWidget* pane) const
{
    return sideBySide() ? pane->width() : pane->height();
}

QList<QRect> ThinSplitView::grabRects() const
{
    QList<QRect> strips;
    const QList<QWidget*> panes = arrangedPanes();
    for (qsizetype i = 0; i + 1 < panes.size(); ++i) {
        // A pane at x 0 with width 300 has its divider at 300 and 301; the strip starts at 296 and
        // is 10 wide, reaching 4 points into either pane.
        const QRect f = panes[i]->geometry();
        if (sideBySide())
            strips.append(QRect(f.x() + f.width() - grabOverhang, 0, 2 * grabOverhang + dividerThickness, height()));
        else
            strips.append(QRect(0, f.y() + f.height() - grabOverhang, width(), 2 * grabOverhang + dividerThickness));
    }
    return strips;
}

int ThinSplitView::dividerPosition(int divider) const
{
    const QList<QWidget*> panes = arrangedPanes();
    // The last visible pane has no divider after it: three panes allow 0 and 1.
    if (divider < 0 || divider + 1 >= panes.size())
        return 0;
    const QRect f = panes[divider]->geometry();
    // Position plus size, because QRect's right() and bottom() lie one less than the true edge.
    return sideBySide() ? f.x() + f.width() : f.y() + f.height();
}

void ThinSplitView::moveDivider(int divider, int position)
{
    const QList<QWidget*> panes = arrangedPanes();
    if (divider < 0 || divider + 1 >= panes.size())
        return;
    // A QSplitter handle belongs to the pane after it, hence divider + 1, looked up again by its
    // index among all panes.
    moveSplitter(position, indexOf(panes[divider + 1]));
}

void ThinSplitView::dragDivider(int divider, int proposed)
{
    int position = proposed;
    if (constrainMin)
        position = std::max(position, constrainMin(divider, proposed));
    // The upper limit is applied last and wins if the two cross: 200 and 150 give 150. Both
    // callbacks receive the raw proposal, and one that is not set leaves its side open.
    if (constrainMax)
        position = std::min(position, constrainMax(divider, proposed));
    moveDivider(divider, position);
}

void ThinSplitView::setAutosaveName(const QString& name)
{
    m_autosaveName = name;
    const QVariantList stored = quenmarSettingsDefaults().value(name).toList();
    // Hidden panes count too, so the panes must be added before this call; on a mismatch the
    // present sizes stay.
    if (stored.isEmpty() || stored.size() != count())
        return;
    QList<int> extents;
    // Negative entries and ones that are not numbers become 0.
    for (const QVariant& value : stored)
        extents.append(std::max(0, value.toInt()));
    setSizes(extents);
}

QSplitterHandle* ThinSplitView::createHandle()
{
    return new ThinSplitHandle(orientation(), this);
}

void ThinSplitView::resizeEvent(QResizeEvent* event)
{
    // The base class lays out the panes first, so the strips are computed from the new geometry.
    QSplitter::resizeEvent(event);
    afterPanesChanged();
}

void ThinSplitView::childEvent(QChildEvent* event)
{
    // The strips are the view's own; they must not become panes.
    if (dynamic_cast<GrabStrip*>(event->child()))
        return;
    QSplitter::childEvent(event);
    // Panes move without telling the split view (`setSizes`, insertions),
    // so the strips follow the panes themselves.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    // QSplitter has already dropped the pane by now, so the strips are placed for the remaining
    // ones.
    if (event->removed()) {
        event->child()->removeEventFilter(this);
        placeStrips();
    }
}

bool ThinSplitView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->parent() == this && !dynamic_cast<GrabStrip*>(watched) && !dynamic_cast<QSplitterHandle*>(watched) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::Hide))
        placeStrips();
    // Panes are only observed here; their events go on as usual.
    return QSplitter::eventFilter(watched, event);
}

bool ThinSplitView::event(QEvent* event)
{
    const bool handled = QSplitter::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        placeStrips();
    return handled;
}

void ThinSplitView::afterPanesChanged()
{
    placeStrips();
    // Sizes from before the view is shown are not saved, so they cannot overwrite the stored
    // layout.
    if (!m_autosaveName.isEmpty() && isVisible()) {
        QVariantList extents;
        for (int size : sizes())
            extents.append(size);
        quenmarSettingsDefaults().setValue(m_autosaveName, extents);
    }
    emit subviewsResized();
}

void ThinSplitView::placeStrips()
{
    // Creating, showing or deleting strips can raise events that lead back here; a nested pass
    // would work on a half-changed list.
    if (m_placingStrips)
        return;
    m_placingStrips = true;
    const QList<QRect> rects = grabRects();
    // A strip deleted elsewhere leaves a null pointer, which would spoil the count and be
    // dereferenced below.
    m_strips.removeAll(nullptr);
    while (m_strips.size() > rects.size())
        delete m_strips.takeLast();
    while (m_strips.size() < rects.size())
        m_strips.append(new GrabStrip(this));
    for (qsizetype i = 0; i < rects.size(); ++i) {
        auto* strip = static_cast<GrabStrip*>(m_strips[i].data());
        strip->divider = static_cast<int>(i);
        strip->setGeometry(rects[i]);
        strip->show();
        // Raised on each pass, since a pane added later would otherwise lie above the strip.
        strip->raise();
    }
    m_placingStrips = false;
}

}  // namespace quenmar
