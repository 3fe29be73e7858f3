/*
 * Arranges sessions as tiles and moves their terminals in and out of them. Changes to selection,
 * mode, focus, size or theme end in applyFocus, which settles the shown keys and the focus, lays
 * out frames, configures or hides the cells, mounts and releases terminals and repaints the view's
 * own area. Terminals belong to the attach manager and may sit in another workspace; a layout
 * takes only free ones, and focusTerminal alone pulls one over. A one-shot timer keeps ages
 * current and follows the keyboard between layouts.
 */
#include "workspace/WorkspaceView.h"

#include "model/SettingsDefaults.h"
#include "model/UsageCounters.h"
#include "platform/ClockTimer.h"
#include "platform/Localized.h"
#include "sessions/AttachManager.h"
#include "sessions/QuenmarTerminalView.h"
#include "ui/ColorTheme.h"
#include "ui/Colors.h"
#include "ui/DrawnViewAccessible.h"
#include "ui/ThemeColors.h"
#include "ui/ThemeNotifier.h"
#include "workspace/CellView.h"
#include "workspace/ModuleCornerMask.h"
#include "workspace/SplitLayout.h"
#include "workspace/TileNeighbours.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QWindow>

#include <array>
#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

// The workspace keys get the view's suffix appended on each access, so views with different
// suffixes keep separate state. The scroll widths are read and written without it and are
// therefore shared.
const QString selectedKey = u"workspace.selected"_qs;
const QString focusedKey = u"workspace.focused"_qs;
const QString modeKey = u"workspace.mode"_qs;
const QString autoKey = u"workspace.auto"_qs;
const QString scrollWidthsKey = u"scroll.widths"_qs;

// Must stay in ascending order: stepScrollWidth goes one entry up to widen a column and one down
// to narrow it.
constexpr std::array<double, 3> scrollPresets{1.0 / 3.0, 1.0 / 2.0, 2.0 / 3.0};

// Accepts a string list or a list of variants, from which entries that are not strings are
// dropped. A value of another type counts as an empty list.
QStringList storedStrings(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList keys;
    for (const QVariant& entry : value.toList()) {
        if (entry.typeId() == QMetaType::QString)
            keys << entry.toString();
    }
    return keys;
}

// Fades a tile with a graphics effect that goes again as soon as the fade is
// over: left on, it would render the tile offscreen at every repaint.
void fade(CellView* cell, double from, double to, std::chrono::milliseconds duration, std::function<void()> done)
{
    auto* effect = new QGraphicsOpacityEffect(cell);
    effect->setOpacity(from);
    cell->setGraphicsEffect(effect);
    // Each fade subscribes under a token of its own, so ending one leaves another fade on the same
    // tile running.
    auto* token = new QObject(cell);
    AnimationClock& clock = AnimationClock::shared();
    const auto start = clock.now();
    // Setting a new graphics effect on a widget deletes the old one, which clears this pointer;
    // that is how a fade learns that it was replaced.
    const QPointer<QGraphicsOpacityEffect> guarded(effect);
    auto frame = [cell, guarded, token, from, to, duration, start, done] {
        const double t = AnimationClock::shared().progress(start, duration);
        if (guarded && t < 1.0) {
            guarded->setOpacity(from + (to - from) * t);
            return;
        }
        AnimationClock::shared().unsubscribe(token);
        token->deleteLater();
        // A later fade replaced this one's effect and finishes on its own.
        if (!guarded)
            return;
        cell->setGraphicsEffect(nullptr);
        if (done)
            done();
    };
    clock.subscribe(token, frame);
    if (AnimationClock::reduceMotion())
        frame();
}

// A session without a group gets the grey given here. In a light theme the colour is mixed with
// black.
QColor groupColorFor(const std::optional<Group>& group)
{
    QColor color = fromHex(group ? QStringView(group->color) : QStringView(u"#6c7086"));
    if (!ColorTheme::current().dark)
        color = mix(color, QColor(0, 0, 0), 0.6);
    return color;
}

}  // namespace

WorkspaceView::WorkspaceView(const QString& suffix, QWidget* parent, const Clock& clock)
    : QWidget(parent),
      defaultsSuffix(suffix),
      breathing(this),
      m_clock(clock)
{
    installDrawnViewAccessible<WorkspaceView, QAccessible::Grouping>();
    setAccessibleName(localized("Arbeitsfläche"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    beep = [] { QApplication::beep(); };
    SettingsDefaults& store = quenmarSettingsDefaults();
    // Stored values are used only when they have the expected type, and an unknown mode name falls
    // back to the grid.
    const QVariant storedMode = store.value(modeKey + defaultsSuffix);
    if (storedMode.typeId() == QMetaType::QString)
        mode = layoutModeFromRawValue(storedMode.toString().toStdString()).value_or(LayoutMode::grid);
    const QVariant storedAuto = store.value(autoKey + defaultsSuffix);
    autoMode = storedAuto.typeId() == QMetaType::Bool && storedAuto.toBool();
    selected = storedStrings(store.value(selectedKey + defaultsSuffix));
    const QVariant storedFocus = store.value(focusedKey + defaultsSuffix);
    // The stored focus counts only if it is part of the restored selection; otherwise the first
    // selected key gets it. Whether these sessions still exist is settled later, in updateModel.
    if (storedFocus.typeId() == QMetaType::QString && selected.contains(storedFocus.toString()))
        focused = storedFocus.toString();
    else if (!selected.isEmpty())
        focused = selected.first();

    // Single shot, because the wait differs from beat to beat: tick starts it again with the time
    // until the next age turns.
    m_tickTimer.setSingleShot(true);
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tickTimer, &QTimer::timeout, this, &WorkspaceView::tick);
    m_lingerTimer.setSingleShot(true);
    connect(&m_lingerTimer, &QTimer::timeout, this, &WorkspaceView::tick);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // After the change that moved the keyboard has run its course, as
        // a beat of the tick would.
        if (now && now->window() == window() && windowVisible())
            QMetaObject::invokeMethod(this, &WorkspaceView::followFirstResponder, Qt::QueuedConnection);
    });
    // A full relayout rather than a repaint, since group colours and terminal backgrounds are
    // worked out while tiles are configured.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { applyFocus(); });
}

WorkspaceView::~WorkspaceView()
{
    m_tickCancelled = true;
    m_tickTimer.stop();
    // Terminals belong to the attach manager; Qt would delete them with us.
    for (CellView* cell : findChildren<CellView*>(Qt::FindDirectChildrenOnly)) {
        for (auto* terminal : cell->findChildren<QuenmarTerminalView*>(Qt::FindDirectChildrenOnly))
            terminal->setParent(nullptr);
    }
}

// MARK: model

void WorkspaceView::updateModel(const QList<Group>& newGroups, const QList<Session>& newSessions)
{
    groups = newGroups;
    sessions.clear();
    for (const Session& s : newSessions) {
        // When an id occurs twice, the first session keeps the place.
        if (!sessions.contains(s.id))
            sessions.insert(s.id, s);
    }
    selected.removeIf([this](const QString& key) { return !sessions.contains(key); });
    if (preview && !sessions.contains(*preview))
        preview.reset();
    // Sorted before the focus is checked, so that a fallback to the first key means the first in
    // group order.
    sortSelection();
    // In automatic mode the focus may rest on a tile outside the selection as long as the pool
    // holds it.
    if (focused && !selected.contains(*focused) && !(autoMode && autoPool().contains(*focused))) {
        const std::optional<QString> previous = focused;
        focused = selected.isEmpty() ? std::nullopt : std::optional(selected.first());
        noteFocusChange(previous);
    }
    // keys() returns a separate list, so taking cells out of the map does not disturb the loop. A
    // cell that fades away is no longer in the map, and layouts leave it alone.
    for (const QString& key : cells.keys()) {
        if (!sessions.contains(key))
            fadeOutCell(cells.take(key));
    }
    for (const QString& key : selected) {
        if (CellView* cell = ensureCell(key, true)) {
            CellView::State state = cell->state();
            state.session = sessions.value(key);
            state.age = state.session.relativeAge(wallTime());
            cell->setState(state);
        }
    }
    // Set only after the loop above, so the selected tiles of the first model appear at once while
    // those of later models fade in.
    loaded = true;
    applyFocus();
    // New sessions bring ages that turn at moments of their own.
    if (m_tickTimer.isActive())
        startTick();
}

void WorkspaceView::sortSelection()
{
    // A key ranks by its first place in the groups. For [a, b] and [b, c] the ranks are a 0, b 1
    // and c 3. A key in no group gets the final position, here 4, and so sorts last; the stable
    // sort keeps such keys in their previous order.
    QHash<QString, int> rank;
    int position = 0;
    for (const Group& group : groups) {
        for (const QString& key : group.sessionIds) {
            if (!rank.contains(key))
                rank.insert(key, position);
            ++position;
        }
    }
    std::stable_sort(selected.begin(), selected.end(), [&](const QString& a, const QString& b) {
        return rank.value(a, position) < rank.value(b, position);
    });
}

void WorkspaceView::storeSelection() const
{
    quenmarSettingsDefaults().setValue(selectedKey + defaultsSuffix, selected);
}

void WorkspaceView::storeFocus() const
{
    if (focused)
        quenmarSettingsDefaults().setValue(focusedKey + defaultsSuffix, *focused);
    else
        quenmarSettingsDefaults().remove(focusedKey + defaultsSuffix);
}

// Changes the focus and its records but lays nothing out: a caller outside a running layout has to
// follow with applyFocus.
void WorkspaceView::setFocused(const std::optional<QString>& key)
{
    const std::optional<QString> previous = focused;
    focused = key;
    noteFocusChange(previous);
}

// Replaces the selection, or with `toggle` flips each key in turn. With {a, b} selected and b
// focused, toggling b and c first drops b and focuses a, then adds c and focuses it, which leaves
// {a, c}. Unknown keys are ignored, and a preview or zen view ends either way.
void WorkspaceView::select(const QStringList& keys, bool toggle, bool moveKeyboard)
{
    QStringList kept;
    for (const QString& key : keys) {
        if (sessions.contains(key))
            kept << key;
    }
    preview.reset();
    if (toggle) {
        for (const QString& key : kept) {
            if (selected.contains(key)) {
                selected.removeAll(key);
                if (focused == key)
                    setFocused(selected.isEmpty() ? std::nullopt : std::optional(selected.last()));
            } else {
                selected << key;
                setFocused(key);
            }
        }
    } else {
        selected = kept;
        setFocused(kept.isEmpty() ? std::nullopt : std::optional(kept.first()));
    }
    zen = false;
    sortSelection();

    // In automatic mode tiles outside the selection can be on show, so a cell goes only when it is
    // in neither list.
    const QStringList shown = shownKeys();
    for (const QString& key : cells.keys()) {
        if (!selected.contains(key) && !shown.contains(key))
            removeCell(key);
    }
    // Created here without animation; the layout below would otherwise create them with a fade.
    for (const QString& key : selected) {
        if (!cells.contains(key) && sessions.contains(key))
            ensureCell(key, false);
    }
    // Keys that were just toggled off are in `kept` too and must not be started.
    if (attach) {
        for (const QString& key : kept) {
            if (selected.contains(key))
                attach->startAgentSession(sessions.value(key), false);
        }
    }
    storeSelection();
    applyFocus();
    if (moveKeyboard)
        focusTerminal();
}

void WorkspaceView::addToSelection(const QStringList& keys)
{
    // Keys already selected are left out because the toggle would remove them, and repeats because
    // the second would undo the first.
    QStringList added;
    for (const QString& key : keys) {
        if (!selected.contains(key) && !added.contains(key))
            added << key;
    }
    select(added, true, true);
}

void WorkspaceView::focus(const QString& key, bool moveKeyboard)
{
    // A shown tile outside the selection, as automatic mode can bring up, may take the focus as
    // well.
    if (!selected.contains(key) && !shownKeys().contains(key))
        return;
    setFocused(key);
    if (onActivate)
        onActivate(key);
    applyFocus();
    if (moveKeyboard)
        focusTerminal();
}

void WorkspaceView::noteFocusChange(const std::optional<QString>& previous)
{
    // Setting the same focus again must not store it, count a switch or scroll the view.
    if (previous == focused)
        return;
    // The next start brings the window back with this tile focused.
    storeFocus();
    // Gaining a focus when there was none is not counted as a switch.
    if (previous) {
        lastFocused = previous;
        UsageCounters::countUsage(UsageCounters::Counter::focusSwitches, 1, m_clock);
    }
    // Asks the next layout to scroll the focused column into view; applyFocus clears it
    // afterwards.
    revealFocus = true;
    if (focused && onFocusChange)
        onFocusChange(*focused);
}

void WorkspaceView::activate(const QString& key)
{
    // Started before the focus moves, so the relayout in focus can already mount a terminal that
    // exists by then.
    if (attach && !attach->terminal(key) && sessions.contains(key))
        attach->startAgentSession(sessions.value(key), false);
    focus(key, true);
}

void WorkspaceView::setMode(LayoutMode newMode)
{
    mode = newMode;
    revealFocus = true;
    quenmarSettingsDefaults().setValue(modeKey + defaultsSuffix, QString::fromUtf8(rawValue(mode)));
    applyFocus();
    focusTerminal();
}

void WorkspaceView::toggleAuto()
{
    autoMode = !autoMode;
    quenmarSettingsDefaults().setValue(autoKey + defaultsSuffix, autoMode);
    // Deadlines and matches from an earlier automatic phase would otherwise keep stale tiles on
    // show.
    linger.clear();
    lastMatching.clear();
    zen = false;
    applyFocus();
    focusTerminal();
}

void WorkspaceView::setPreview(const std::optional<QString>& key)
{
    const std::optional<QString> previous = preview;
    preview = key && sessions.contains(*key) ? key : std::nullopt;
    // The cell of the previous preview goes unless the selection or the automatic mode still needs
    // it.
    if (previous && previous != preview && !selected.contains(*previous) && !shownKeys().contains(*previous))
        removeCell(*previous);
    if (preview)
        ensureCell(*preview, false);
    applyFocus();
}

void WorkspaceView::scrollBy(double dx)
{
    if (mode != LayoutMode::scroll || zen || preview)
        return;
    // Added without a limit here; the layout clamps it to the columns' extent.
    scrollX += dx;
    applyFocus();
}

QList<QuenmarTerminalView*> WorkspaceView::syncTargets(const QuenmarTerminalView* source) const
{
    QList<QuenmarTerminalView*> targets;
    if (!sync)
        return targets;
    for (const QString& key : shownKeys()) {
        QuenmarTerminalView* terminal = terminalFor(key);
        if (terminal && terminal != source)
            targets << terminal;
    }
    return targets;
}

std::optional<Group> WorkspaceView::groupOf(const QString& key) const
{
    for (const Group& group : groups) {
        if (group.sessionIds.contains(key))
            return group;
    }
    return std::nullopt;
}

std::optional<Session> WorkspaceView::session(const QString& key) const
{
    const auto found = sessions.constFind(key);
    if (found == sessions.cend())
        return std::nullopt;
    return *found;
}

QString WorkspaceView::focusedSplit() const
{
    if (!focused)
        return u"a"_qs;
    // The character at the tile's own position in the custom split string: with "rd", the second
    // shown tile gives "d". A tile beyond the end of the string gives "a", the choice by shape.
    const qsizetype position = shownKeys().indexOf(*focused);
    const QString splits = Settings::customSplits();
    if (position < 0 || position >= splits.size())
        return u"a"_qs;
    return splits.mid(position, 1);
}

QStringList WorkspaceView::shownKeys() const
{
    if (!autoMode)
        return selected;
    // The result keeps the order of the pool, not the order in which sessions began to match, so
    // tiles do not swap places as statuses change.
    QStringList shown;
    for (const QString& key : autoPool()) {
        if (matches(key) || linger.contains(key))
            shown << key;
    }
    return shown;
}

// MARK: automatic mode

QStringList WorkspaceView::autoPool() const
{
    if (!Settings::autoAllSessions())
        return selected;
    QStringList pool;
    for (const Group& group : groups) {
        for (const QString& key : group.sessionIds) {
            // A session listed in two groups enters the pool once, at its first place.
            if (sessions.contains(key) && !pool.contains(key))
                pool << key;
        }
    }
    return pool;
}

bool WorkspaceView::matches(const QString& key) const
{
    const auto known = sessions.constFind(key);
    if (known == sessions.cend())
        return false;
    const SessionStatus status = known->status();
    return (status == SessionStatus::waiting && Settings::autoShowWaiting()) ||
           (status == SessionStatus::running && Settings::autoShowRunning());
}

double WorkspaceView::mediaTime() const
{
    // Linger deadlines use the monotonic clock, so setting the system time neither cuts them short
    // nor stretches them. Ages use the wall clock below.
    return std::chrono::duration<double>(m_clock.monotonic().time_since_epoch()).count();
}

QDateTime WorkspaceView::wallTime() const
{
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now().time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(since.count(), Qt::UTC);
}

// Ages change at the minute; only tiles and rows whose text changed repaint.
void WorkspaceView::refreshAges()
{
    const QDateTime now = wallTime();
    for (CellView* cell : std::as_const(cells)) {
        const QString age = cell->state().session.relativeAge(now);
        // Hidden tiles are skipped, since configureTile works out the age anew when they come
        // back.
        if (cell->isVisible() && cell->state().age != age) {
            CellView::State state = cell->state();
            state.age = age;
            cell->setState(state);
        }
    }
    for (const auto& [row, key] : std::as_const(stackRows)) {
        const auto drawn = m_drawnAges.constFind(key);
        if (drawn != m_drawnAges.cend() && *drawn != sessions.value(key).relativeAge(now))
            update(row.toAlignedRect());
    }
}

void WorkspaceView::refreshAuto()
{
    if (!autoMode)
        return;
    const double now = mediaTime();
    const QStringList pool = autoPool();
    QSet<QString> matching;
    for (const QString& key : pool) {
        if (matches(key))
            matching.insert(key);
    }
    // A session that has just stopped matching stays on show until now + lingerSeconds. One that
    // already lingers keeps its first deadline.
    for (const QString& key : std::as_const(lastMatching)) {
        if (!matching.contains(key) && !linger.contains(key))
            linger.insert(key, now + lingerSeconds);
    }
    // An entry goes when its time is up, when the session matches again or when it has left the
    // pool. A deadline equal to `now` counts as over.
    linger.removeIf([&](const QHash<QString, double>::iterator it) {
        return !(it.value() > now) || matching.contains(it.key()) || !pool.contains(it.key());
    });
    lastMatching = matching;
    if (linger.isEmpty()) {
        m_lingerTimer.stop();
    } else {
        // Aims at the earliest deadline and rounds up, so the timer is not set short of it: 0.4 ms
        // left become 1 ms, and an overdue one also waits 1 ms.
        const double due = *std::min_element(linger.cbegin(), linger.cend());
        m_lingerTimer.start(std::max(1, static_cast<int>(std::ceil((due - now) * 1000))));
    }
}

bool WorkspaceView::followAutoFocus(const QStringList& shown)
{
    bool moved = false;
    // Acts only when the focused tile is no longer on show. A tile that was absent at the last
    // layout is preferred: after {a, b} with a focused, {b, c} moves the focus to c. Without a
    // newcomer the first tile gets it.
    if (autoMode && !preview && !shown.isEmpty() && (!focused || !shown.contains(*focused))) {
        QString next = shown.first();
        for (const QString& key : shown) {
            if (!lastTiles.contains(key)) {
                next = key;
                break;
            }
        }
        setFocused(next);
        moved = true;
    }
    lastTiles = shown;
    return moved;
}

// MARK: the central relayout

void WorkspaceView::applyFocus()
{
    // The order matters: shownKeys reads the linger list that refreshAuto brings up to date, and
    // the focus must be settled before the layout, because stack, zen and scroll place tiles by
    // it.
    refreshAuto();
    const QStringList shown = shownKeys();
    const bool wantsKeyboard = followAutoFocus(shown);
    for (const QString& key : shown)
        ensureCell(key, true);
    tileFrames = layoutTiles(shown);
    // Used up by this layout, so later scrolling is not pulled back to the focused column.
    revealFocus = false;

    QHash<QString, QRectF> visible;
    for (auto it = tileFrames.cbegin(); it != tileFrames.cend(); ++it) {
        // Columns scrolled out of view keep their frame but count as not visible: their cells are
        // hidden and their terminals released.
        if (mode != LayoutMode::scroll || it.value().intersects(QRectF(rect())))
            visible.insert(it.key(), it.value());
    }
    // The two differ in zen: one frame, though several tiles are on show. The focus mark goes by
    // the frames, the zoom mark by the tiles.
    const bool severalFrames = tileFrames.size() >= 2;
    const bool severalTiles = shown.size() >= 2;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const auto frame = visible.constFind(it.key());
        const auto known = sessions.constFind(it.key());
        if (frame != visible.cend() && known != sessions.cend())
            configureTile(*it.value(), it.key(), *known, severalFrames, severalTiles, *frame);
        else
            hideCell(it.key(), *it.value());
    }
    // Also reaches terminals whose tile has left `cells`, such as one that is fading out; the loop
    // above no longer sees those.
    if (attach) {
        for (const QString& key : attach->terminalKeys()) {
            QuenmarTerminalView* terminal = attach->terminal(key);
            if (!visible.contains(key) && terminal && terminal->parentWidget())
                releaseTerminal(key);
        }
    }
    // When nothing in the window holds the keyboard, the workspace takes it, so key presses have
    // somewhere to arrive.
    QWidget* firstResponder = window()->focusWidget();
    if (!firstResponder || firstResponder == window())
        setFocus(Qt::OtherFocusReason);
    // The keyboard waited here for the focused tile's terminal, which a
    // restored session starts only after the window shows: it goes in now.
    const bool terminalArrived = window()->focusWidget() == this && focused && terminalFor(*focused) &&
                                 isAncestorOf(terminalFor(*focused));

    updateStackDots();
    updateOwnArea();

    if (wantsKeyboard || terminalArrived)
        focusTerminal();
    deliverTypeAhead();
    if (released) {
        // Cleared before the callback, so a relayout started from there does not report the same
        // release again.
        released = false;
        if (onReleaseTerminal)
            onReleaseTerminal();
    }
    if (onChange)
        onChange();
}

void WorkspaceView::updateOwnArea()
{
    // Only what the workspace draws itself: repainting under the tiles would
    // repaint every tile too.
    QRegion own(rect());
    for (const CellView* cell : std::as_const(cells)) {
        if (cell->isVisible())
            own -= cell->geometry();
    }
    update(own);
}

void WorkspaceView::releaseTerminals()
{
    // Once this is set, neither updateTickTimer nor tick starts the timer again.
    m_tickCancelled = true;
    m_tickTimer.stop();
    for (const QString& key : cells.keys())
        releaseTerminal(key);
    if (onReleaseTerminal)
        onReleaseTerminal();
}

// MARK: the layout pass

QRectF WorkspaceView::layoutArea() const
{
    const double gap = Settings::tilesGap();
    return QRectF(rect()).adjusted(gap, gap, -gap, -gap);
}

QHash<QString, QRectF> WorkspaceView::layoutTiles(const QStringList& shown)
{
    const QRectF area = layoutArea();
    // Emptied before the early returns, so a single large tile leaves no rows or dividers of the
    // previous layout behind. The preview takes precedence over zen, and zen over the mode.
    stackRows.clear();
    dividers.clear();
    if (preview)
        return {{*preview, area}};
    if (zen && focused && shown.contains(*focused))
        return {{*focused, area}};
    if (mode == LayoutMode::stack)
        return layoutStack(shown, area);
    if (shown.isEmpty())
        return {};

    QList<QRectF> rects;
    if (mode == LayoutMode::scroll) {
        const QList<double> widths = Settings::layoutSplits(scrollWidthsKey).value_or(QList<double>{});
        rects = scrollColumnRects(int(shown.size()), widths, Settings::scrollColumns(), area, Settings::tilesGap());
        // Works on the columns as they lie before scrolling; the shift by scrollX comes after it
        // is clamped.
        revealAndClampScroll(shown, rects, area);
        for (QRectF& r : rects)
            r.translate(-scrollX, 0);
    } else {
        rects = layoutSplit(int(shown.size()), area);
    }
    QHash<QString, QRectF> frames;
    for (qsizetype i = 0; i < std::min(shown.size(), rects.size()); ++i)
        frames.insert(shown[i], rects[i]);
    return frames;
}

QList<QRectF> WorkspaceView::layoutSplit(int count, const QRectF& area)
{
    // A new object for each pass, so the dividers start empty and the fractions come from the
    // current settings.
    SplitLayout layout(Settings::tilesGap(), [](const QString& key) { return Settings::layoutSplits(key); });
    QList<QRectF> rects;
    switch (mode) {
    case LayoutMode::grid: rects = layout.layoutGrid(count, Settings::gridColumns(), area); break;
    case LayoutMode::main: rects = layout.layoutMain(count, area); break;
    // As many columns as tiles makes a single row, which shares its stored fractions with a grid
    // of that many columns.
    case LayoutMode::row: rects = layout.layoutGrid(count, count, area); break;
    case LayoutMode::spiral:
    case LayoutMode::custom: {
        QStringList characters;
        for (QChar c : Settings::customSplits())
            characters << QString(c);
        rects = layout.layoutSplits(count, mode, characters, area);
        break;
    }
    case LayoutMode::scroll:
    case LayoutMode::stack: break;
    }
    dividers = layout.dividers();
    return rects;
}

void WorkspaceView::revealAndClampScroll(const QStringList& shown, const QList<QRectF>& columns, const QRectF& area)
{
    const qsizetype position = focused ? shown.indexOf(*focused) : -1;
    // The right edge is handled first and the left last, so a column wider than the area ends up
    // showing its left edge. With the area from 0 to 900, a column from 1000 to 1400 moves scrollX
    // from 0 to 500.
    if (revealFocus && position >= 0 && position < columns.size()) {
        const QRectF f = columns[position];
        if (f.right() - scrollX > area.right())
            scrollX = f.right() - area.right();
        if (f.left() - scrollX < area.left())
            scrollX = f.left() - area.left();
    }
    const double last = columns.isEmpty() ? 0.0 : columns.last().right();
    // Between 0 and the point where the last column ends at the area's right edge; columns that
    // fit entirely give 0.
    scrollX = std::min(std::max(last - area.right(), 0.0), std::max(scrollX, 0.0));
}

QHash<QString, QRectF> WorkspaceView::layoutStack(const QStringList& shown, const QRectF& area)
{
    const qsizetype n = shown.size();
    if (n == 0)
        return {};
    // Exactly one row is open. A focus that is missing or not on show opens the first.
    const qsizetype open = focused ? std::max<qsizetype>(0, shown.indexOf(*focused)) : 0;
    const double h = std::round(26.0 * currentUIScale());
    double y = std::round(area.top());
    // What the row headers leave over: at a scale of 1, four rows of 26 in a height of 600 leave
    // 496. Too many rows give a body of height 0 instead of a negative one.
    double body = area.height() - double(n) * h;
    body = body >= 0 ? std::round(body) : 0.0;
    QHash<QString, QRectF> frames;
    for (qsizetype j = 0; j < n; ++j) {
        stackRows.append({QRectF(area.left(), y, area.width(), h), shown[j]});
        y += h;
        // Only the open row gets a frame, so applyFocus hides the other cells; the rows after it
        // start below the body.
        if (j == open) {
            frames.insert(shown[j], QRectF(area.left(), y, area.width(), body));
            y += body;
        }
    }
    return frames;
}

CellView* WorkspaceView::ensureCell(const QString& key, bool animated)
{
    // Existing cells are returned as they are, so this can run at each layout. The result is null
    // for a session that is not known.
    if (CellView* cell = cells.value(key))
        return cell;
    const auto known = sessions.constFind(key);
    if (known == sessions.cend())
        return nullptr;
    auto* cell = new CellView(*known, this);
    // The tile passes its pointer events on; moves only reach the
    // workspace's hover when the tile tracks them.
    cell->setMouseTracking(true);
    // Stays hidden until configureTile gives it a frame and shows it.
    cell->hide();
    cells.insert(key, cell);
    if (animated && loaded)
        fade(cell, 0.0, 1.0, fadeInDuration, nullptr);
    return cell;
}

void WorkspaceView::configureTile(CellView& cell, const QString& key, const Session& known, bool severalFrames,
                                  bool severalTiles, const QRectF& frame)
{
    const QRect geometry = frame.toRect();
    // Set only on a change, so a relayout that moves nothing causes no needless geometry work.
    if (cell.geometry() != geometry)
        cell.setGeometry(geometry);
    if (cell.isHidden())
        cell.show();

    const double s = currentUIScale();
    const double gap = Settings::tilesGap();
    // The tile in the area's top-left corner follows the window's rounding, reduced by the gap: at
    // a scale of 1 and a gap of 8 the radius is 14 − 8 = 6, and from a gap of 14 on it is 0. Tiles
    // with a radius of 0 get the corner mask instead, where the rounding reaches them.
    const double radius = frame.topLeft() == QPointF(gap, gap) ? std::max(0.0, std::round(14.0 * s) - gap) : 0.0;
    cell.setModuleCornerRadius(radius);
    cell.setModuleMask(radius > 0 ? std::nullopt : moduleCornerMask(frame, s));

    const std::optional<Group> group = groupOf(key);
    QuenmarTerminalView* terminal = terminalFor(key);
    CellView::State state;
    state.session = known;
    state.age = known.relativeAge(wallTime());
    state.groupName = group ? group->name : QString();
    state.groupColor = groupColorFor(group);
    // A single frame needs no focus mark. With `sync` on, all tiles carry it.
    state.focused = severalFrames && (focused == key || sync);
    state.hovered = hoveredCell == key;
    state.dropTarget = dragging && dropTarget == key;
    state.attached = terminal != nullptr;
    if (attach) {
        state.ended = attach->ended().contains(key);
        state.exitCode = attach->exitCode(key);
        state.missingFolder = attach->missingFolder().contains(key);
        state.lines = attach->snapshots().value(key);
    }
    state.previewing = preview == key;
    state.elsewhere = terminal && holderElsewhere(*terminal);
    // In a stack the row above the body serves as the header. Zen and preview have no such rows,
    // so the tile shows its own.
    state.headerHidden = mode == LayoutMode::stack && !zen && !preview;
    state.rowBelow = !stackRows.isEmpty() && stackRows.last().second != key;
    state.zoomed = severalTiles && zen;
    cell.setState(state);
    mountTerminal(key, cell);
}

void WorkspaceView::mountTerminal(const QString& key, CellView& cell)
{
    QuenmarTerminalView* terminal = terminalFor(key);
    // A terminal in another workspace stays there; the tile here is only marked as `elsewhere`.
    if (!terminal || holderElsewhere(*terminal))
        return;
    if (terminal->parentWidget() != &cell)
        terminal->setParent(&cell);
    watchTerminal(*terminal);
    const QRect frame = cell.terminalFrame();
    if (terminal->geometry() != frame)
        terminal->setGeometry(frame);
    // Changing the parent hides a widget in Qt, so a terminal that has just moved in has to be
    // shown again.
    if (terminal->isHidden())
        terminal->show();
    // "terminal.metal" asks for a renderer this terminal does not have.
    QColor background = ColorTheme::current().bg;
    background.setAlphaF(Settings::tilesOpacity());
    if (terminal->backgroundColor() != background)
        terminal->setBackgroundColor(background);
}

void WorkspaceView::releaseTerminal(const QString& key)
{
    QuenmarTerminalView* terminal = terminalFor(key);
    if (!terminal || !terminal->parentWidget() || holderElsewhere(*terminal))
        return;
    // The keyboard moves to the workspace before the terminal leaves, or it would leave the window
    // along with it.
    if (terminal->hasFocus() || window()->focusWidget() == terminal)
        setFocus(Qt::OtherFocusReason);
    terminal->setParent(nullptr);
    // Only noted here; applyFocus reports once for however many terminals a layout let go.
    released = true;
}

void WorkspaceView::focusTerminal()
{
    QuenmarTerminalView* terminal = focused ? terminalFor(*focused) : nullptr;
    // Without a terminal the workspace itself holds the keyboard, and applyFocus hands it on once
    // the terminal has been mounted.
    if (!terminal) {
        takeKeyboard();
        return;
    }
    // The other workspace lets go first, or the layout here would not mount the terminal. It is
    // laid out last, when the terminal already sits here and its own tile can be marked
    // accordingly.
    if (WorkspaceView* holder = holderElsewhere(*terminal)) {
        holder->releaseTerminal(*focused);
        applyFocus();
        holder->applyFocus();
    }
    if (terminal->parentWidget())
        terminal->setFocus(Qt::OtherFocusReason);
    else
        takeKeyboard();
}

QStringList WorkspaceView::mountedKeys() const
{
    QStringList keys;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const QuenmarTerminalView* terminal = terminalFor(it.key());
        if (terminal && terminal->parentWidget() == it.value())
            keys.append(it.key());
    }
    return keys;
}

void WorkspaceView::claimTerminal(const QString& key)
{
    QuenmarTerminalView* terminal = terminalFor(key);
    CellView* cell = cells.value(key);
    // Takes only a terminal without a parent, and only for a tile that the last layout gave a
    // frame.
    if (terminal && cell && !terminal->parentWidget() && tileFrames.contains(key))
        mountTerminal(key, *cell);
}

void WorkspaceView::takeKeyboard()
{
    setFocus(Qt::OtherFocusReason);
}

std::optional<QString> WorkspaceView::neighbour(Direction direction) const
{
    const QStringList shown = shownKeys();
    const qsizetype i = focused ? shown.indexOf(*focused) : -1;
    if (i < 0)
        return std::nullopt;
    // With only one tile framed there is no geometry to compare, so left and up mean the previous
    // tile and right and down the next, without wrapping round.
    if (mode == LayoutMode::stack || zen) {
        const bool backwards = direction == Direction::left || direction == Direction::up;
        const qsizetype j = backwards ? i - 1 : i + 1;
        if (j < 0 || j >= shown.size())
            return std::nullopt;
        return shown[j];
    }
    QList<QRectF> frames;
    // One entry per shown key, with an empty rectangle for a missing frame, so the index found
    // below fits `shown`.
    for (const QString& key : shown)
        frames << tileFrames.value(key);
    const std::optional<int> found = neighbourIndex(int(i), frames, direction);
    if (!found)
        return std::nullopt;
    return shown[*found];
}

bool WorkspaceView::stepScrollWidth(const QString& key, Direction direction)
{
    if (direction != Direction::left && direction != Direction::right)
        return false;
    const qsizetype i = shownKeys().indexOf(key);
    if (i < 0)
        return false;
    QList<double> widths = Settings::layoutSplits(scrollWidthsKey).value_or(QList<double>{});
    // Columns without a stored width are filled in with 0.5 up to the one being changed.
    while (widths.size() <= i)
        widths << 0.5;
    // Steps start from the preset nearest to the current width: 0.45 counts as 1/2, so right gives
    // 2/3 and left gives 1/3. At either end of the presets nothing is stored.
    std::size_t nearest = 0;
    for (std::size_t p = 1; p < scrollPresets.size(); ++p) {
        if (std::abs(scrollPresets[p] - widths[i]) < std::abs(scrollPresets[nearest] - widths[i]))
            nearest = p;
    }
    if (direction == Direction::right && nearest + 1 >= scrollPresets.size())
        return false;
    if (direction == Direction::left && nearest == 0)
        return false;
    widths[i] = scrollPresets[direction == Direction::right ? nearest + 1 : nearest - 1];
    Settings::setLayoutSplits(scrollWidthsKey, widths);
    revealFocus = true;
    applyFocus();
    return true;
}

bool WorkspaceView::nudgeDivider(Direction direction, const QRectF& tile)
{
    const bool vertical = direction == Direction::left || direction == Direction::right;
    const bool growing = direction == Direction::right || direction == Direction::down;
    const double gap = Settings::tilesGap();
    auto overlaps = [&](const SplitLine& line) {
        if (vertical)
            return tile.bottom() > line.rect.top() && line.rect.bottom() > tile.top();
        return tile.right() > line.rect.left() && line.rect.right() > tile.left();
    };
    const double low = vertical ? tile.left() : tile.top();
    const double high = vertical ? tile.right() : tile.bottom();
    // The edge on the side of the movement comes first, then the opposite one. For the right tile
    // of a pair, "right" finds no divider at its right edge and moves the left one to the right,
    // which makes the tile smaller.
    const double first = growing ? high : low;
    const double second = growing ? low : high;
    auto near = [&](double edge) -> const SplitLine* {
        for (const SplitLine& line : dividers) {
            if (line.vertical != vertical || !overlaps(line))
                continue;
            const double middle = vertical ? line.rect.center().x() : line.rect.center().y();
            // Some slack, because rounding and the minimum hit area keep a divider's centre from
            // lying exactly on a tile's edge.
            if (std::abs(middle - edge) <= gap + 10)
                return &line;
        }
        return nullptr;
    };
    const SplitLine* found = near(first);
    if (!found)
        found = near(second);
    if (!found)
        return false;
    // A copy, because a relayout refills `dividers` and would leave the pointer dangling.
    const SplitLine divider = *found;
    // One twentieth of the span per step: 50 points at a span of 1000, negative towards the left
    // or the top.
    const double step = 0.05 * (vertical ? divider.span.width() : divider.span.height()) * (growing ? 1 : -1);
    const QPointF target = vertical ? QPointF(divider.rect.center().x() + step, 0)
                                    : QPointF(0, divider.rect.center().y() + step);
    const QList<double> list = dragSplit(divider, Settings::layoutSplits(divider.key), target, gap);
    Settings::setLayoutSplits(divider.key, list);
    applyFocus();
    return true;
}

void WorkspaceView::updateStackDots()
{
    QHash<QString, BreathingDots::Dot> dots;
    if (!shownKeys().isEmpty() && !zen && !preview && attach) {
        const double s = currentUIScale();
        for (const auto& [row, key] : std::as_const(stackRows)) {
            const auto known = sessions.constFind(key);
            if (known == sessions.cend() || !attach->terminal(key))
                continue;
            const SessionStatus status = known->status();
            if (status != SessionStatus::running && !(status == SessionStatus::idle && known->hasRunningShell))
                continue;
            // Worked out in unscaled points and then scaled. At a scale of 2 and a row height of
            // 52 the dot starts at 12 × 9, which becomes 24 × 18 from the row's corner at a size
            // of 16.
            const QRectF logical(12, (row.height() / s) / 2 - 4, 8, 8);
            const QRectF r(logical.x() * s + row.x(), logical.y() * s + row.y(), 8 * s, 8 * s);
            dots.insert(key, {r, statusColor(status, true, known->hasRunningShell)});
        }
    }
    breathing.update(dots);
}

// MARK: tiles

void WorkspaceView::hideCell(const QString& key, CellView& cell)
{
    if (!cell.isHidden())
        cell.hide();
    // A hidden tile gives its terminal up, which leaves it free for another workspace to mount.
    releaseTerminal(key);
}

void WorkspaceView::removeCell(const QString& key)
{
    CellView* cell = cells.take(key);
    if (!cell)
        return;
    // The terminal has to leave before the cell is deleted, or Qt would delete it as a child of
    // the cell.
    releaseTerminal(key);
    cell->hide();
    cell->deleteLater();
}

void WorkspaceView::fadeOutCell(CellView* cell)
{
    if (!cell)
        return;
    // The cell can be deleted before the fade ends, for instance together with the workspace.
    const QPointer<CellView> guarded(cell);
    fade(cell, 1.0, 0.0, fadeOutDuration, [guarded] {
        if (guarded)
            guarded->deleteLater();
    });
}

QuenmarTerminalView* WorkspaceView::terminalFor(const QString& key) const
{
    return attach ? attach->terminal(key) : nullptr;
}

WorkspaceView* WorkspaceView::holderElsewhere(const QuenmarTerminalView& terminal) const
{
    QWidget* tile = terminal.parentWidget();
    // A mounted terminal's parent is its tile, and the tile's parent is the workspace. Null means
    // that the terminal is free or already here.
    auto* holder = tile ? qobject_cast<WorkspaceView*>(tile->parentWidget()) : nullptr;
    return holder != this ? holder : nullptr;
}

// MARK: events and the tick

void WorkspaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyFocus();
}

void WorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
    updateTickTimer();
}

void WorkspaceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTickTimer();
}

void WorkspaceView::watchWindow()
{
    QWidget* top = window();
    // The view can be moved to another window, so the filter is taken off the old one. The native
    // handle is watched separately, because expose events go to it and not to the widget.
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    QWindow* handle = top->windowHandle();
    if (handle && handle != m_watchedHandle) {
        if (m_watchedHandle)
            m_watchedHandle->removeEventFilter(this);
        m_watchedHandle = handle;
        handle->installEventFilter(this);
    }
}

bool WorkspaceView::eventFilter(QObject* watched, QEvent* event)
{
    // The filter serves terminals as well as the window: a widget other than the watched window
    // has its event offered to the pointer filter, and what that accepts goes no further.
    if (watched != m_watchedWindow && watched != m_watchedHandle && watched->isWidgetType()) {
        if (filterTerminalPointer(*static_cast<QWidget*>(watched), *event))
            return true;
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Expose:
        // A filter sees an event before its receiver has handled it, so visibility is checked on
        // the next turn of the event loop, when the new state holds.
        QTimer::singleShot(0, this, [this] { updateTickTimer(); });
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

bool WorkspaceView::windowVisible() const
{
    const QWidget* top = window();
    const QWindow* handle = top->windowHandle();
    return isVisible() && !top->isMinimized() && handle && handle->isExposed();
}

// An age is the minutes since the start, rounded: it turns at each half
// minute past the start.
std::chrono::milliseconds WorkspaceView::untilNextAge() const
{
    constexpr qint64 minute = 60'000;
    const qint64 now = wallTime().toMSecsSinceEpoch();
    qint64 wait = tickInterval.count();
    const auto consider = [&](const QString& key) {
        const auto found = sessions.constFind(key);
        if (found == sessions.cend())
            return;
        // The time since the last turn. Started at 0 and now at 100 s, it is (100 − 30) mod 60 =
        // 10 s, so the next turn is 50 s away, at 150 s. Within the first half minute the
        // remainder is negative, and adding a minute below corrects that: at 10 s the wait is 20
        // s.
        const qint64 past = (now - qint64(found->startedAt) - minute / 2) % minute;
        wait = std::min(wait, minute - (past + minute) % minute);
    };
    for (auto cell = cells.cbegin(); cell != cells.cend(); ++cell) {
        if (cell.value()->isVisible())
            consider(cell.key());
    }
    for (const auto& [row, key] : std::as_const(stackRows))
        consider(key);
    // Just past the turn, so the beat already sees it.
    return std::chrono::milliseconds(wait + 5);
}

void WorkspaceView::startTick()
{
    std::chrono::milliseconds wait = untilNextAge();
    // A clock moved by hand is looked at as often as its tests ask.
    if (ClockTimer::recheck.count() > 0)
        wait = std::min(wait, ClockTimer::recheck);
    m_tickTimer.start(wait);
}

void WorkspaceView::updateTickTimer()
{
    // A timer already running is left alone, so repeated window events do not push the next beat
    // back.
    const bool run = !m_tickCancelled && windowVisible();
    if (run && !m_tickTimer.isActive())
        startTick();
    else if (!run && m_tickTimer.isActive())
        m_tickTimer.stop();
}

void WorkspaceView::tick()
{
    // No new beat is set while the window cannot be seen; updateTickTimer starts it again when the
    // window shows.
    if (!windowVisible())
        return;
    // The linger timer ends up here too, while the regular beat may still be pending and must not
    // be restarted.
    if (!m_tickCancelled && !m_tickTimer.isActive())
        startTick();
    followFirstResponder();
    refreshAges();
    const double now = mediaTime();
    for (const double deadline : std::as_const(linger)) {
        if (deadline <= now) {
            // One relayout clears all expired entries. It also changes the list being walked, so
            // the loop has to end here.
            applyFocus();
            break;
        }
    }
}

void WorkspaceView::followFirstResponder()
{
    QWidget* firstResponder = window()->focusWidget();
    // Only a move of the keyboard counts. A focus set by other means is not overridden while the
    // keyboard stays where it was.
    if (firstResponder != lastFirstResponder) {
        lastFirstResponder = firstResponder;
        auto* terminal = qobject_cast<QuenmarTerminalView*>(firstResponder);
        auto* tile = terminal ? qobject_cast<CellView*>(terminal->parentWidget()) : nullptr;
        // Empty when the keyboard is not in a terminal of one of this view's cells, in which case
        // the tile focus stays.
        const QString key = tile ? cells.key(tile) : QString();
        if (!key.isEmpty()) {
            if (focused != key) {
                setFocused(key);
                if (onActivate)
                    onActivate(key);
                applyFocus();
            } else if (onActivate) {
                // The tile had the focus already, but the keyboard has come back to it, so it is
                // still reported as activated; no relayout is needed.
                onActivate(key);
            }
        }
    }
}

}  // namespace quenmar
