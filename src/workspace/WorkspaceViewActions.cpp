// The keyboard actions the workspace takes on: focus, swap, resize, split,
// cycle, zoom, layout, sync and close. Everything else goes back to the
// application, except what is typed for a tile whose terminal is still to
// come: that waits here until it runs.
#include "workspace/WorkspaceView.h"

#include "model/Settings.h"
#include "sessions/AttachManager.h"
#include "sessions/QuenmarTerminalView.h"

#include <QKeyEvent>

namespace quenmar {

// The result says whose key it is, not whether anything changed, so an action that finds nothing
// to do still returns true and is not passed on to the application.
bool WorkspaceView::perform(HotkeyAction action)
{
    if (const std::optional<int> index = action.focusIndex()) {
        const QStringList shown = shownKeys();
        // An index past the last tile is swallowed: with three tiles shown, index 3 fails the
        // test, the focus stays and the key still counts as handled.
        if (*index < shown.size())
            focus(shown[*index], true);
        return true;
    }
    const auto& table = workspaceActions();
    const auto found = table.find(action);
    if (found == table.end())
        return false;
    found->second(*this);
    return true;
}

const std::map<HotkeyAction::Case, WorkspaceView::Action>& WorkspaceView::workspaceActions()
{
    using H = HotkeyAction;
    using W = WorkspaceView;
    // The lambdas capture nothing, so they convert to plain function pointers. That lets one
    // table, built at the first call, serve every window, with the workspace to act on passed in
    // by perform.
    static const std::map<H::Case, Action> table{
        {H::focusLeft, [](W& w) { w.moveFocus(Direction::left); }},
        {H::focusRight, [](W& w) { w.moveFocus(Direction::right); }},
        {H::focusUp, [](W& w) { w.moveFocus(Direction::up); }},
        {H::focusDown, [](W& w) { w.moveFocus(Direction::down); }},
        {H::swapLeft, [](W& w) { w.swapFocused(Direction::left); }},
        {H::swapRight, [](W& w) { w.swapFocused(Direction::right); }},
        {H::swapUp, [](W& w) { w.swapFocused(Direction::up); }},
        {H::swapDown, [](W& w) { w.swapFocused(Direction::down); }},
        {H::resizeLeft, [](W& w) { w.resizeFocused(Direction::left); }},
        {H::resizeRight, [](W& w) { w.resizeFocused(Direction::right); }},
        {H::resizeUp, [](W& w) { w.resizeFocused(Direction::up); }},
        {H::resizeDown, [](W& w) { w.resizeFocused(Direction::down); }},
        {H::splitRight, [](W& w) { w.split(u'r'); }},
        {H::splitDown, [](W& w) { w.split(u'd'); }},
        {H::nextSession, [](W& w) { w.cycleFocus(+1); }},
        {H::prevSession, [](W& w) { w.cycleFocus(-1); }},
        {H::lastSession,
         [](W& w) {
             if (w.lastFocused)
                 w.focus(*w.lastFocused, true);
         }},
        {H::zoom, [](W& w) { w.toggleZoom(); }},
        {H::nextLayout, [](W& w) { w.cycleMode(); }},
        {H::syncInput, [](W& w) { w.toggleSync(); }},
        {H::closeFocused, [](W& w) { w.closeFocused(); }},
    };
    return table;
}

void WorkspaceView::moveFocus(Direction direction)
{
    // With no tile on that side the focus stays and no beep sounds, unlike the resize and split
    // actions.
    if (const std::optional<QString> next = neighbour(direction))
        focus(*next, true);
}

void WorkspaceView::swapFocused(Direction direction)
{
    if (!focused)
        return;
    const std::optional<QString> next = neighbour(direction);
    // The order is not changed here. The application gets the focused key first and its neighbour
    // second.
    if (next && onMoveSession)
        onMoveSession(*focused, *next);
}

void WorkspaceView::resizeFocused(Direction direction)
{
    if (!focused || !tileFrames.contains(*focused) || zen || preview) {
        beep();
        return;
    }
    // Scroll mode changes the width of the column itself, the other modes move a divider next to
    // the tile. Either call returns false when it could not move anything, and that is what beeps.
    const bool stepped = mode == LayoutMode::scroll ? stepScrollWidth(*focused, direction)
                                                    : nudgeDivider(direction, tileFrames.value(*focused));
    if (!stepped)
        beep();
}

void WorkspaceView::storeSplitAt(qsizetype position, QChar character)
{
    QString splits = Settings::customSplits();
    // Places without a character yet are filled with 'a'. With "r" stored and position 3 the
    // string grows to "raaa" and then becomes "raad". The position must not be negative, which
    // both callers check first.
    while (splits.size() <= position)
        splits += u'a';
    splits[position] = character;
    Settings::setCustomSplits(splits);
}

void WorkspaceView::split(QChar character)
{
    // A split belongs to a place in the shown order, not to a session: after a reorder the
    // character stays at its index and applies to whichever tile stands there.
    const qsizetype position = focused ? shownKeys().indexOf(*focused) : -1;
    if (position < 0 || zen || preview) {
        beep();
        return;
    }
    storeSplitAt(position, character);
    if (mode == LayoutMode::custom)
        applyFocus();
    else
        setMode(LayoutMode::custom);
}

void WorkspaceView::setFocusedSplit(QChar character)
{
    // Unlike split, this also works while zoomed or previewing, and it leaves the layout mode as
    // it is.
    const qsizetype position = focused ? shownKeys().indexOf(*focused) : -1;
    if (position < 0) {
        beep();
        return;
    }
    storeSplitAt(position, character);
    applyFocus();
}

void WorkspaceView::cycleFocus(int delta)
{
    const QStringList shown = shownKeys();
    const qsizetype i = focused ? shown.indexOf(*focused) : -1;
    if (i < 0)
        return;
    const qsizetype n = shown.size();
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // from tile 0 of 3 with delta -1, -1 becomes 2, the last tile. n is at least 1 here because
    // the focused key was found.
    focus(shown[((i + delta) % n + n) % n], true);
}

void WorkspaceView::cycleMode()
{
    setMode(nextLayoutMode(mode));
}

void WorkspaceView::closeFocused()
{
    // While zoomed, the first close only ends the zoom; the tile itself goes at the next one. It
    // leaves through the selection, not through onCloseSession.
    if (zen) {
        zen = false;
        applyFocus();
    } else if (focused) {
        select({*focused}, true, true);
    }
}

void WorkspaceView::toggleZoom()
{
    if (!focused)
        return;
    zen = !zen;
    // The tiles are brought in line first, so that the keyboard goes to a terminal that already
    // sits in its place.
    applyFocus();
    focusTerminal();
}

void WorkspaceView::toggleSync()
{
    sync = !sync;
    applyFocus();
    focusTerminal();
}

// MARK: typing before the terminal runs

bool WorkspaceView::awaitsTerminal(const QString& key) const
{
    if (terminalFor(key) || (loaded && !sessions.contains(key)))
        return false;
    return !attach || !attach->ended().contains(key);
}

bool WorkspaceView::event(QEvent* event)
{
    // Tab would move the keyboard on to the tree instead of waiting with
    // the other keys for the shell's completion.
    if (event->type() == QEvent::KeyPress && focused && awaitsTerminal(*focused)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab arrives as Backtab. Returning true keeps both from QWidget::event, which would
        // use them to move the focus.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

// The keyboard waits on the workspace until the focused tile's terminal
// runs; what is typed meanwhile is the terminal's.
void WorkspaceView::keyPressEvent(QKeyEvent* event)
{
    if (!focused || !awaitsTerminal(*focused)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!m_typeAhead.hold(*focused, *event))
        beep();
    // Accepted even when the key could not be held, so that it does not travel on to the parent
    // widget after the beep.
    event->accept();
}

void WorkspaceView::deliverTypeAhead()
{
    const QStringList keys = m_typeAhead.keys();
    if (keys.isEmpty())
        return;
    // A tile closed meanwhile keeps nothing for a later start.
    const QStringList shown = shownKeys();
    // The keys are a copy, so delivering or dropping one does not disturb the loop. A key that
    // matches neither branch keeps its text for the next call. Until the sessions are loaded, a
    // key missing from the shown ones is not yet taken for a closed tile.
    for (const QString& key : keys) {
        if (QuenmarTerminalView* terminal = terminalFor(key)) {
            m_typeAhead.deliver(key, *terminal);
        } else if (!awaitsTerminal(key) || (loaded && !shown.contains(key))) {
            m_typeAhead.drop(key);
            beep();
        }
    }
}

}  // namespace quenmar
