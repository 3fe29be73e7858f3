// How the workspace answers the pointer: hit tests, hover and cursors,
// clicks on header buttons and stack rows, divider and tile drags, and the
// context menu.
#include "workspace/WorkspaceView.h"

#include "model/Settings.h"
#include "platform/Localized.h"
#include "sessions/AttachManager.h"
#include "sessions/QuenmarTerminalView.h"
#include "ui/ColorTheme.h"
#include "workspace/CellView.h"
#include "workspace/SplitLayout.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace quenmar {

namespace {

constexpr double stackCloseWidth = 30;
constexpr double stackRenameWidth = 50;

Qt::CursorShape cursorFor(TileHitRegion region)
{
    return region == TileHitRegion::body || region == TileHitRegion::none ? Qt::ArrowCursor
                                                                         : Qt::PointingHandCursor;
}

Qt::CursorShape dividerCursor(const SplitLine& divider)
{
    return divider.vertical ? Qt::SplitHCursor : Qt::SplitVCursor;
}

bool isStackRegion(TileHitRegion region)
{
    return region == TileHitRegion::stackRow || region == TileHitRegion::stackClose ||
           region == TileHitRegion::stackRename;
}

}  // namespace

QRectF WorkspaceView::headerButtonHitRect(int k, double tileWidth, double scale)
{
    const QRectF logical(tileWidth / scale - 24 - 20 * k, 5, 16, 16);
    const QRectF r(logical.x() * scale, logical.y() * scale, logical.width() * scale, logical.height() * scale);
    return k == 0 ? r.adjusted(-4, -4, 4, 4) : r.adjusted(-2, -4, 2, 4);
}

std::optional<SplitLine> WorkspaceView::dividerAt(QPointF point) const
{
    for (const SplitLine& line : dividers) {
        if (line.rect.contains(point))
            return line;
    }
    return std::nullopt;
}

TileHit WorkspaceView::tileHit(QPointF point) const
{
    const double s = currentUIScale();
    for (const auto& [row, key] : stackRows) {
        if (!row.contains(point))
            continue;
        const double d = (row.right() - point.x()) / s;
        if (d < stackCloseWidth)
            return {key, TileHitRegion::stackClose};
        if (d < stackRenameWidth)
            return {key, TileHitRegion::stackRename};
        return {key, TileHitRegion::stackRow};
    }
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const CellView* cell = it.value();
        if (cell->isHidden() || !QRectF(cell->geometry()).contains(point))
            continue;
        if (!cell->state().headerHidden) {
            static constexpr std::array buttons{TileHitRegion::close, TileHitRegion::rename, TileHitRegion::deselect,
                                                TileHitRegion::zoom};
            const QPointF local = point - QPointF(cell->pos());
            for (int k = 0; k < int(buttons.size()); ++k) {
                if (headerButtonHitRect(k, cell->width(), s).contains(local))
                    return {it.key(), buttons[k]};
            }
        }
        return {it.key(), TileHitRegion::body};
    }
    return {};
}

// MARK: hover

void WorkspaceView::pointerMoved(QPointF point)
{
    // Hover belongs to the window the user works in.
    if (!window()->isActiveWindow())
        return;
    for (const auto& [rect, action] : std::as_const(emptyHitRects)) {
        if (rect.contains(point)) {
            setCursor(Qt::PointingHandCursor);
            return;
        }
    }
    if (point.x() <= ignoredLeftStrip)
        return;
    if (const std::optional<SplitLine> divider = dividerAt(point)) {
        setCursor(dividerCursor(*divider));
        return;
    }
    const TileHit hit = tileHit(point);
    setCursor(cursorFor(hit.region));
    if (hit.region == TileHitRegion::none)
        setHover(std::nullopt, std::nullopt);
    else if (isStackRegion(hit.region))
        setHover(std::nullopt, hit.key);
    else
        setHover(hit.key, std::nullopt);
}

void WorkspaceView::setHover(const std::optional<QString>& cell, const std::optional<QString>& row)
{
    if (cell == hoveredCell && row == hoveredRow)
        return;
    const std::optional<QString> previous = hoveredCell;
    hoveredCell = cell;
    hoveredRow = row;
    for (const std::optional<QString>& key : {previous, cell}) {
        CellView* tile = key ? cells.value(*key) : nullptr;
        if (!tile)
            continue;
        // An equal state repaints nothing, so only the tile whose buttons
        // appear or go redraws.
        CellView::State state = tile->state();
        state.hovered = hoveredCell == key;
        tile->setState(state);
    }
    updateOwnArea();
}

void WorkspaceView::pointerLeft()
{
    if (CellView* tile = hoveredCell ? cells.value(*hoveredCell) : nullptr) {
        CellView::State state = tile->state();
        state.hovered = false;
        tile->setState(state);
    }
    hoveredCell.reset();
    hoveredRow.reset();
    updateOwnArea();
}

// MARK: clicks

void WorkspaceView::pointerPressed(QPointF point, int clickCount, Qt::KeyboardModifiers modifiers)
{
    for (const auto& [rect, action] : std::as_const(emptyHitRects)) {
        if (rect.contains(point)) {
            if (action)
                action();
            return;
        }
    }
    pressed.reset();
    if (const std::optional<SplitLine> divider = dividerAt(point)) {
        if (clickCount == 2) {
            // Back to equal parts.
            Settings::setLayoutSplits(divider->key, std::nullopt);
            applyFocus();
        } else {
            draggedDivider = divider;
        }
        return;
    }
    const TileHit hit = tileHit(point);
    const QString key = hit.key.value_or(QString());
    switch (hit.region) {
    case TileHitRegion::close:
    case TileHitRegion::stackClose:
        if (onCloseSession)
            onCloseSession(key, modifiers.testFlag(Qt::AltModifier));
        break;
    case TileHitRegion::rename:
    case TileHitRegion::stackRename:
        if (onRenameSession)
            onRenameSession(key);
        break;
    case TileHitRegion::deselect:
        // A tile the automatic mode shows is not in the selection to leave.
        if (selected.contains(key))
            select({key}, true, true);
        break;
    case TileHitRegion::zoom: zoomTile(key); break;
    case TileHitRegion::none:
        if (!lastError && polled && sessions.isEmpty() && onEmptyClick)
            onEmptyClick();
        setFocus(Qt::MouseFocusReason);
        break;
    case TileHitRegion::body:
    case TileHitRegion::stackRow:
        pressed = std::pair(point, key);
        activate(key);
        break;
    }
}

void WorkspaceView::zoomTile(const QString& key)
{
    if (!zen)
        focus(key, true);
    toggleZoom();
}

// MARK: drags

void WorkspaceView::pointerDragged(QPointF point)
{
    if (draggedDivider) {
        const double gap = Settings::tilesGap();
        Settings::setLayoutSplits(draggedDivider->key,
                                  dragSplit(*draggedDivider, Settings::layoutSplits(draggedDivider->key), point, gap));
        applyFocus();
        return;
    }
    if (pressed && shownKeys().size() > 1 && !zen)
        dragTile(point);
}

void WorkspaceView::dragTile(QPointF point)
{
    if (!dragging) {
        const QPointF moved = point - pressed->first;
        if (std::hypot(moved.x(), moved.y()) <= dragThreshold)
            return;
        dragging = true;
    }
    setCursor(Qt::ClosedHandCursor);
    const TileHit hit = tileHit(point);
    if (hit.region == TileHitRegion::none || hit.key == pressed->second) {
        const bool wasSet = dropTarget.has_value();
        dropTarget.reset();
        if (wasSet)
            applyFocus();
        return;
    }
    if (hit.key == dropTarget)
        return;
    dropTarget = hit.key;
    applyFocus();
}

void WorkspaceView::pointerReleased()
{
    if (draggedDivider) {
        // The fractions were stored while it moved.
        draggedDivider.reset();
        return;
    }
    const std::optional<QString> key = pressed ? std::optional(pressed->second) : std::nullopt;
    const bool wasDragging = dragging;
    const std::optional<QString> target = dropTarget;
    pressed.reset();
    dragging = false;
    dropTarget.reset();
    if (!wasDragging)
        return;
    setCursor(Qt::ArrowCursor);
    applyFocus();
    if (key && target && onMoveSession)
        onMoveSession(*key, *target);
}

// MARK: context menu

QMenu* WorkspaceView::menuAt(QPointF point)
{
    const TileHit hit = tileHit(point);
    if (!hit.key)
        return nullptr;
    QuenmarTerminalView* terminal = attach ? attach->terminal(*hit.key) : nullptr;
    if (terminal && !terminal->selectedText().isEmpty()) {
        m_terminalMenu = terminalMenu(*terminal);
        return m_terminalMenu.get();
    }
    return onContextMenu ? onContextMenu(*hit.key) : nullptr;
}

std::unique_ptr<QMenu> WorkspaceView::terminalMenu(QuenmarTerminalView& terminal) const
{
    // The keys are shown, not registered: the one key filter decides keys.
    const auto withKey = [](const QString& title, QKeyCombination key) {
        return title + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    };
    auto menu = std::make_unique<QMenu>();
    menu->addAction(withKey(localized("Kopieren"), Qt::CTRL | Qt::SHIFT | Qt::Key_C), &terminal, &TerminalView::copy);
    menu->addAction(withKey(localized("Einsetzen"), Qt::CTRL | Qt::SHIFT | Qt::Key_V), &terminal, &TerminalView::paste);
    return menu;
}

// MARK: events

void WorkspaceView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        pointerDragged(event->position());
    else if (event->buttons() == Qt::NoButton)
        pointerMoved(event->position());
}

void WorkspaceView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pointerPressed(event->position(), 1, event->modifiers());
}

void WorkspaceView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pointerPressed(event->position(), 2, event->modifiers());
}

void WorkspaceView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pointerReleased();
}

void WorkspaceView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    pointerLeft();
}

void WorkspaceView::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = menuAt(event->pos()))
        menu->popup(event->globalPos());
}

void WorkspaceView::watchTerminal(QuenmarTerminalView& terminal)
{
    // The scroll bar sits at the tile's edge, where a divider may reach.
    for (QWidget* part : {terminal.viewport(), static_cast<QWidget*>(terminal.verticalScrollBar())}) {
        if (part->property("quenmar.workspaceWatch").value<QObject*>() == this)
            continue;
        part->setProperty("quenmar.workspaceWatch", QVariant::fromValue<QObject*>(this));
        // Without tracking the terminal would not see the moves that hover
        // needs; it reports them only to programs that asked for them.
        part->setMouseTracking(true);
        part->installEventFilter(this);
    }
}

bool WorkspaceView::filterTerminalPointer(QWidget& part, QEvent& event)
{
    const QEvent::Type type = event.type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return false;
    // A terminal fetched into another window still carries this filter.
    if (!isAncestorOf(&part))
        return false;
    auto& mouse = static_cast<QMouseEvent&>(event);
    const QPointF point = part.mapTo(this, mouse.position());
    switch (type) {
    case QEvent::MouseMove: {
        if (draggedDivider && (mouse.buttons() & Qt::LeftButton)) {
            pointerDragged(point);
            return true;
        }
        if (mouse.buttons() != Qt::NoButton)
            return false;
        pointerMoved(point);
        const std::optional<SplitLine> divider = dividerAt(point);
        if (divider && window()->isActiveWindow()) {
            if (m_cursorOverride != &part) {
                m_overriddenCursor = part.cursor();
                m_cursorOverride = &part;
            }
            part.setCursor(dividerCursor(*divider));
        } else if (m_cursorOverride == &part) {
            part.setCursor(m_overriddenCursor);
            m_cursorOverride = nullptr;
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (mouse.button() != Qt::LeftButton || !dividerAt(point))
            return false;
        pointerPressed(point, type == QEvent::MouseButtonDblClick ? 2 : 1, mouse.modifiers());
        return true;
    case QEvent::MouseButtonRelease:
        if (!draggedDivider || mouse.button() != Qt::LeftButton)
            return false;
        pointerReleased();
        return true;
    default: return false;
    }
}

}  // namespace quenmar
