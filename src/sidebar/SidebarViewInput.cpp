// What the pointer and the keyboard do on the tree: selection, folding, the
// row buttons, internal drags, folder drops, hover tracking and row menus.
// The tree changes no model; everything leaves through the callbacks.
#include "sidebar/SidebarView.h"

#include "model/FolderIndex.h"
#include "ui/HitRegion.h"
#include "ui/KeyMonitor.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QUrl>

#include <cmath>

namespace quenmar {

namespace {

// In logical units, measured from the tree's left edge, so it is compared with points that
// `logicalPoint` has already divided by the scale.
constexpr double chevronWidth = 26;
// Logical units as well: at scale 1.5 the pointer has to travel more than 6 view units before a
// press becomes a drag.
constexpr double dragThreshold = 4;
// Added after scaling, so the menu's inset stays 20 view units at every interface scale.
constexpr double menuInset = 20;
// In view units: `trackHover` compares it with the raw event position and the widget's width.
constexpr int hoverDeadZone = 4;

// The modifiers the key bindings tell apart. Masking drops the others, above all Qt's keypad flag:
// with it left in, Enter on the number pad would not compare equal to `NoModifier` and would not
// count as a plain key.
constexpr Qt::KeyboardModifiers significant =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers modifiersOf(const QKeyEvent* event) { return event->modifiers() & significant; }

// The buttons as hit regions: the first whose rectangle holds the point.
std::optional<int> buttonAt(const SidebarView::RowStrip& strip, QPointF point)
{
    // The regions are built in the order of `strip.buttons`, so the distance of the hit from the
    // start of the list is also the button's index. Keep the two in step, or a press runs another
    // button's action.
    QList<HitRegion> regions;
    for (const SidebarView::RowButton& button : strip.buttons)
        regions.append({button.rect, button.label, std::nullopt, button.action});
    const HitRegion* hit = HitRegion::at(regions, point);
    return hit ? std::optional<int>(int(hit - regions.constData())) : std::nullopt;
}

}  // namespace

QPointF SidebarView::logicalPoint(QPointF viewPoint) const { return viewPoint / scale(); }

std::optional<int> SidebarView::rowAt(QPointF logical) const
{
    for (int i = 0; i < m_rowOffsets.size(); ++i)
        if (HitRegion::at({{rowRect(i), {}, std::nullopt, {}}}, logical))
            return i;
    return std::nullopt;
}

void SidebarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressLeft(event);
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        const auto row = rowAt(logicalPoint(event->position()));
        // The row itself is kept, not its index, because a refresh between press and release may
        // rebuild `m_rows`. A press beside the rows stores nothing, which also forgets an earlier
        // press.
        middlePressed = row ? std::optional<Row>(m_rows[*row]) : std::nullopt;
        return;
    }
    ClipWidthView::mousePressEvent(event);
}

void SidebarView::pressLeft(QMouseEvent* event)
{
    const QPointF p = logicalPoint(event->position());
    // A drag whose release never came is over.
    stopWatchingEscape();
    // Cleared before any early return below: after a press on a button, on the chevron or beside
    // the rows, `releaseLeft` finds nothing pressed and does not select.
    pressed.reset();
    const auto row = rowAt(p);
    if (!row)
        return;
    // The hovered row's buttons act at the press; between two buttons the
    // press does nothing at all.
    if (hovered == row) {
        // Built anew with the modifiers of this press, so that the action fits the keys held now
        // and not those of the last hover. The strip is a local copy, so the action stays alive
        // even if running it refreshes the tree.
        const RowStrip strip = rowButtons(*row, event->modifiers());
        if (HitRegion::at({{strip.frame, {}, std::nullopt, {}}}, p)) {
            if (const auto button = buttonAt(strip, p))
                strip.buttons[*button].action();
            return;
        }
    }
    // Only the horizontal position is tested, so the whole height of a group row folds it within
    // this width. Returning without setting `pressed` keeps the release from selecting the group
    // as well.
    if (m_rows[*row].isGroup() && p.x() < chevronWidth) {
        toggleCollapsed(m_rows[*row].group.id);
        return;
    }
    pressed = Press{p, m_rows[*row], event->modifiers()};
}

void SidebarView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        releaseLeft();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        const std::optional<Row> pressedRow = std::exchange(middlePressed, std::nullopt);
        if (!pressedRow)
            return;
        const auto row = rowAt(logicalPoint(event->position()));
        // Ids are compared instead of whole rows: a session whose title or status changed while
        // the button was down is still the same row. Letting go over another row closes nothing.
        if (!row || m_rows[*row].id() != pressedRow->id())
            return;
        // Read at the release, unlike the modifiers of a left click, which `Press` keeps from the
        // press. It is handed on as `withoutAsking`.
        const bool alt = event->modifiers().testFlag(Qt::AltModifier);
        const Row& target = m_rows[*row];
        if (target.session) {
            if (onCloseSession)
                onCloseSession(target.session->id, alt);
        } else if (onCloseGroup) {
            onCloseGroup(target.group.id, alt);
        }
        return;
    }
    ClipWidthView::mouseReleaseEvent(event);
}

void SidebarView::releaseLeft()
{
    stopWatchingEscape();
    if (!pressed)
        return;
    // The press, the drag flag and the target are moved into locals before anything is reported. A
    // callback may refresh the tree, and it then meets a tree with no press or drag under way.
    const Press press = *std::exchange(pressed, std::nullopt);
    const bool dragged = std::exchange(dragging, false);
    const std::optional<Row> target = std::exchange(dropTarget, std::nullopt);
    update();
    // A drag never falls through to `click`: brought back to its own row it has no target, and the
    // release neither moves nor selects.
    if (dragged) {
        unsetCursor();
        drop(press, target);
        return;
    }
    click(press);
}

void SidebarView::click(const Press& press)
{
    // Modifiers count as they were at the press.
    const bool shift = press.flags.testFlag(Qt::ShiftModifier);
    const bool ctrl = press.flags.testFlag(Qt::ControlModifier);
    if (const auto& session = press.row.session) {
        const QString key = session->id;
        // With visible sessions a, b, c, d, the anchor on d and a Shift click on b, the indices
        // are 3 and 1, and `mid(1, 3)` reports b, c, d. The anchor stays on d, so a further Shift
        // click spans from there again. An anchor that is no longer visible has index -1, and the
        // click then counts as an ordinary one that sets a new anchor.
        if (shift && anchor) {
            const QStringList keys = visibleSessionKeys();
            const qsizetype a = keys.indexOf(*anchor), b = keys.indexOf(key);
            if (a >= 0 && b >= 0) {
                if (onSelect)
                    onSelect(keys.mid(std::min(a, b), std::abs(a - b) + 1), SelectMode::add);
                return;
            }
        }
        anchor = key;
        if (onSelect)
            onSelect({key}, ctrl ? SelectMode::toggle : SelectMode::replace);
        return;
    }
    // A group row stands for all its sessions, including those folded out of sight. The anchor
    // stays where it was, since it names a session.
    if (onSelect)
        onSelect(press.row.group.sessionIds, shift || ctrl ? SelectMode::add : SelectMode::replace);
}

void SidebarView::mouseMoveEvent(QMouseEvent* event)
{
    // The button is checked too: if a release got lost, `pressed` is still set, but moving with no
    // button down must hover and not drag.
    if (pressed && event->buttons().testFlag(Qt::LeftButton)) {
        followDrag(event);
        return;
    }
    trackHover(event);
}

bool SidebarView::dragAllowed(const Row& row) const
{
    // A sorted tree has no order of its own to change, so groups and flat rows stay put. Sessions
    // in the grouped tree may still be dragged, because they can move to another group;
    // `sessionDropTarget` rules out the rest.
    return sort == SidebarSort::Mode::off || (grouped && row.isSession());
}

void SidebarView::followDrag(QMouseEvent* event)
{
    if (!dragAllowed(pressed->row))
        return;
    const QPointF p = logicalPoint(event->position());
    if (!dragging) {
        // Exactly 4 is still a click: a move by (3, 2) is about 3.6 and does nothing, one by (3,
        // 3) is about 4.2 and starts the drag. The test runs only until then, so returning to the
        // start does not turn a drag back into a click.
        if (std::hypot(p.x() - pressed->point.x(), p.y() - pressed->point.y()) <= dragThreshold)
            return;
        dragging = true;
        hovered.reset();
        hoveredButton.reset();
        // The keyboard may be anywhere, in a terminal most often: Escape is
        // taken before it gets there, the press along with its shortcut check.
        m_dragKeys = KeyMonitor::install([self = QPointer(this)](QKeyEvent& event) {
            if (!self || event.key() != Qt::Key_Escape)
                return false;
            // The shortcut check Qt sends ahead of the key press is swallowed without cancelling.
            // Cancelling there would remove this monitor too early, and the press that follows
            // would reach whatever has the keyboard.
            if (event.type() == QEvent::KeyPress)
                self->cancelDrag();
            event.accept();
            return true;
        });
    }
    // The column scrolls while the pointer is beyond its visible part.
    if (QScrollArea* area = scrollArea())
        area->ensureVisible(int(event->position().x()), int(event->position().y()), 0, 0);
    setCursor(Qt::ClosedHandCursor);
    dropTarget = dropTargetAt(pressed->row, p);
    update();
}

void SidebarView::cancelDrag()
{
    // With `pressed` gone, moves made while the button is still down track the hover again instead
    // of starting a new drag.
    stopWatchingEscape();
    pressed.reset();
    dragging = false;
    dropTarget.reset();
    unsetCursor();
    update();
}

void SidebarView::stopWatchingEscape()
{
    // The id is cleared before the monitor is removed, and without a monitor nothing happens, so
    // every press and release may call this.
    if (m_dragKeys)
        KeyMonitor::remove(*std::exchange(m_dragKeys, std::nullopt));
}

void SidebarView::drop(const Press& press, const std::optional<Row>& target)
{
    if (!target)
        return;
    if (const auto& session = press.row.session) {
        // A session over a session changes the order. A group as target comes from
        // `sessionDropTarget` when the pointer is in another group, and then the session changes
        // its group.
        if (const auto& onto = target->session) {
            if (!grouped)
                moveInFlatOrder(session->id, onto->id);
            else if (onMoveSession)
                onMoveSession(session->id, onto->id);
        } else if (onMoveToGroup) {
            onMoveToGroup({session->id}, target->group.id);
        }
        return;
    }
    if (target->isGroup() && onMoveGroup)
        onMoveGroup(press.row.group.id, target->group.id);
}

std::optional<SidebarView::Row> SidebarView::dropTargetAt(const Row& dragged, QPointF logical) const
{
    const auto row = rowAt(logical);
    if (!row || m_rows[*row].id() == dragged.id())
        return std::nullopt;
    if (dragged.isSession())
        return sessionDropTarget(dragged.group, *row);
    if (sort != SidebarSort::Mode::off)
        return std::nullopt;
    // A dragged group aims at whole groups: over a session row the target is the group that holds
    // it. Over its own sessions there is no target.
    const auto above = groupAbove(*row);
    if (!above || above->id == dragged.group.id)
        return std::nullopt;
    return Row::ofGroup(*above);
}

std::optional<SidebarView::Row> SidebarView::sessionDropTarget(const Group& group, int row) const
{
    if (!grouped) {
        if (sort != SidebarSort::Mode::off)
            return std::nullopt;
        return m_rows[row];
    }
    const auto above = groupAbove(row);
    if (!above)
        return std::nullopt;
    // With the rows A, a1, a2, B, b1, dragging a1 onto b1 yields the row of B, whatever the sort.
    // Dragging a1 onto a2 yields a2 itself, but only while sorting is off, and the header of A is
    // no target.
    if (above->id != group.id)
        return Row::ofGroup(*above);
    if (sort != SidebarSort::Mode::off || m_rows[row].isGroup())
        return std::nullopt;
    return m_rows[row];
}

std::optional<Group> SidebarView::groupAbove(int row) const
{
    // The row itself counts, so a group row answers with its own group. An index past the end
    // starts at the last row; a negative one, or a list without group rows, gives nothing.
    for (int i = std::min(row, int(m_rows.size()) - 1); i >= 0; --i)
        if (m_rows[i].isGroup())
            return m_rows[i].group;
    return std::nullopt;
}

std::optional<QString> SidebarView::folderFromDrag(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    // The first local URL that yields a folder wins and the rest are ignored, so a drop of several
    // folders reports one.
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        if (auto folder = FolderIndex::existingFolder(url.toLocalFile()))
            return folder;
    }
    return std::nullopt;
}

void SidebarView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!folderFromDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Copy is set explicitly, and `accept` keeps it: a move would tell the drag's source that it
    // may remove the original.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SidebarView::dropEvent(QDropEvent* event)
{
    // Asked again: the folder may have gone since the drag entered.
    const auto folder = folderFromDrag(event->mimeData());
    if (!folder) {
        event->ignore();
        return;
    }
    if (onDropFolder)
        onDropFolder(*folder);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SidebarView::trackHover(QMouseEvent* event)
{
    // Hover belongs to the active window only, and the right edge to the
    // column's divider.
    if (!window()->isActiveWindow() || event->position().x() >= width() - hoverDeadZone)
        return;
    setCmdDown(event->modifiers().testFlag(Qt::ControlModifier));
    const QPointF p = logicalPoint(event->position());
    const auto row = rowAt(p);
    if (row)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    if (!row) {
        // Moving over empty space repaints only if a highlight has to go.
        if (!hovered && !hoveredButton)
            return;
        hovered.reset();
        hoveredButton.reset();
        update();
        return;
    }
    const std::optional<int> button = buttonAt(rowButtons(*row, Qt::NoModifier), p);
    if (hovered == row && hoveredButton == button)
        return;
    hovered = row;
    hoveredButton = button;
    update();
}

void SidebarView::leaveEvent(QEvent* event)
{
    ClipWidthView::leaveEvent(event);
    hovered.reset();
    hoveredButton.reset();
    update();
}

void SidebarView::setCmdDown(bool down)
{
    if (down == cmdDown)
        return;
    cmdDown = down;
    // `hovered` is an index and may point past the end once the rows have shrunk, hence the range
    // check.
    if (hovered && *hovered < m_rows.size() && m_rows[*hovered].isGroup())
        update();
}

void SidebarView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu asked for by key belongs to the focused session, wherever the pointer happens to be.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showKeyboardMenu();
        return;
    }
    const auto row = rowAt(logicalPoint(event->pos()));
    if (!row)
        return;
    const Row& target = m_rows[*row];
    QMenu* menu = nullptr;
    if (target.session) {
        if (onContextMenu)
            menu = onContextMenu(target.session->id);
    } else if (onGroupContextMenu) {
        menu = onGroupContextMenu(target.group.id);
    }
    popUpMenu(menu, event->pos());
}

// `popup` returns at once while the menu is still open, so the menu has to outlive this call; the
// tree does not take ownership of it. Null, from an unset callback or one with nothing to show,
// opens nothing.
void SidebarView::popUpMenu(QMenu* menu, QPoint viewPoint)
{
    if (!menu)
        return;
    menu->popup(mapToGlobal(viewPoint));
}

void SidebarView::keyPressEvent(QKeyEvent* event)
{
    // The bindings compare the whole set of modifiers, so an arrow key with just Ctrl matches none
    // of them and goes to the base class.
    const Qt::KeyboardModifiers mods = modifiersOf(event);
    const Qt::KeyboardModifiers moveMods = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    const bool plain = mods == Qt::NoModifier;
    const int key = event->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_Down && mods == moveMods)
        moveFocused(+1);
    else if (key == Qt::Key_Up && mods == moveMods)
        moveFocused(-1);
    else if (key == Qt::Key_Down && plain)
        moveCursor(+1);
    else if (key == Qt::Key_Up && plain)
        moveCursor(-1);
    else if ((isReturn || key == Qt::Key_Space) && plain) {
        if (m_focused && onSelect)
            onSelect({*m_focused}, SelectMode::replace);
    } else if (isReturn && mods == Qt::ControlModifier) {
        if (onPassKey)
            onPassKey(event);
    } else if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && plain) {
        if (m_focused && onCloseSession)
            onCloseSession(*m_focused, false);
    } else if ((key == Qt::Key_F10 && mods == Qt::ShiftModifier) || (key == Qt::Key_Menu && plain))
        showKeyboardMenu();
    else if (key == Qt::Key_Left && plain)
        collapseFocusedGroup();
    else if (key == Qt::Key_Right && plain)
        expandFocusedGroup();
    else {
        ClipWidthView::keyPressEvent(event);
        return;
    }
    // Reached for every bound key, even when it had nothing to act on, such as Return without a
    // focused session, so the key does not travel on to the parent.
    event->accept();
}

void SidebarView::focusInEvent(QFocusEvent* event)
{
    ClipWidthView::focusInEvent(event);
    update();
    // After Qt has told the reader of the tree itself, so that the row is
    // what it reads last.
    QMetaObject::invokeMethod(this, &SidebarView::announceFocusedRow, Qt::QueuedConnection);
}

void SidebarView::focusOutEvent(QFocusEvent* event)
{
    ClipWidthView::focusOutEvent(event);
    update();
}

QScrollArea* SidebarView::scrollArea() const
{
    // A scroll area's widget is a child of its viewport, so the area is two parents up. Anywhere
    // else this is null and the callers skip scrolling.
    const QWidget* viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

void SidebarView::scrollToRow(int row)
{
    QScrollArea* area = scrollArea();
    if (!area)
        return;
    const QRectF r = rowRect(row);
    const double s = scale();
    // The row's middle with half its height as margin brings the whole row into view: at scale 2 a
    // row at 100 and 22 tall gives 222 and 22, which covers 200 to 244.
    area->ensureVisible(0, int(std::lround(r.center().y() * s)), 0, int(std::lround(r.height() * s / 2)));
}

void SidebarView::moveCursor(int delta)
{
    const auto key = sessionKey(m_focused, delta);
    if (!key)
        return;
    anchor = *key;
    if (onSelect)
        onSelect({*key}, SelectMode::cursor);
    // Looked up after the report, because `onSelect` may have refreshed the rows.
    if (const auto row = rowIndex(*key))
        scrollToRow(*row);
}

void SidebarView::moveFocused(int delta)
{
    if (!m_focused)
        return;
    QStringList list;
    if (grouped) {
        if (const auto group = groupOfSession(*m_focused))
            list = group->sessionIds;
    } else {
        list = visibleSessionKeys();
    }
    const qsizetype i = list.indexOf(*m_focused);
    if (i < 0)
        return;
    const qsizetype n = i + delta;
    // At either end the session stays where it is; the move does not wrap around.
    if (n < 0 || n >= list.size())
        return;
    if (!grouped)
        moveInFlatOrder(*m_focused, list[n]);
    else if (onMoveSession)
        onMoveSession(*m_focused, list[n]);
}

void SidebarView::moveInFlatOrder(const QString& moved, const QString& target)
{
    QStringList order = visibleSessionKeys();
    const qsizetype i = order.indexOf(moved), j = order.indexOf(target);
    if (i < 0 || j < 0 || i == j)
        return;
    // The moved session takes the index the target had before the removal. In a, b, c, d, moving a
    // onto c gives b, c, a, d, behind the target; moving d onto b gives a, d, b, c, ahead of it.
    // `j` is still a valid place to insert in the list that is now one shorter.
    order.removeAt(i);
    order.insert(j, moved);
    if (onReorderFlat)
        onReorderFlat(order);
}

std::optional<Group> SidebarView::groupOfSession(const QString& sessionId) const
{
    // Searches the groups and not the rows, so a session inside a folded group is found too. The
    // group is returned as a copy, which callers can go on using after a refresh.
    for (const Group& group : m_groups)
        if (group.sessionIds.contains(sessionId))
            return group;
    return std::nullopt;
}

void SidebarView::collapseFocusedGroup()
{
    if (!m_focused)
        return;
    const auto group = groupOfSession(*m_focused);
    if (group && !collapsed.contains(group->id))
        toggleCollapsed(group->id);
}

void SidebarView::expandFocusedGroup()
{
    if (!m_focused)
        return;
    const auto group = groupOfSession(*m_focused);
    if (!group || !collapsed.contains(group->id))
        return;
    toggleCollapsed(group->id);
    // The session has a row again only after the unfolding, so it is looked up here and not
    // before.
    if (const auto row = rowIndex(*m_focused))
        scrollToRow(*row);
}

void SidebarView::showKeyboardMenu()
{
    if (!m_focused)
        return;
    std::optional<int> row = rowIndex(*m_focused);
    QMenu* menu = nullptr;
    // Folding a group leaves the focus on its hidden session. The group's row then stands in for
    // it, with the group's menu.
    if (row) {
        if (onContextMenu)
            menu = onContextMenu(*m_focused);
    } else {
        const auto group = groupOfSession(*m_focused);
        if (!group)
            return;
        row = rowIndexOfRow(Row::ofGroup(*group));
        if (!row)
            return;
        if (onGroupContextMenu)
            menu = onGroupContextMenu(group->id);
    }
    const QRectF r = rowRect(*row);
    const double s = scale();
    popUpMenu(menu, QPoint(int(std::lround(r.left() * s + menuInset)), int(std::lround(r.center().y() * s))));
}

}  // namespace quenmar
