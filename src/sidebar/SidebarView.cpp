/*
 * Keeps the tree's rows in step with groups and sessions and decides what has to be painted again.
 * `sidebarUpdate` rebuilds the rows, lays them out in logical units, fits the widget's height and
 * then compares with the previous state to repaint as little as possible. Flashes and slide-ins
 * are stored as start times; the pulse prunes them and asks for redraws while they run. Show, hide
 * and expose events start and stop that pulse, and an application-wide event filter follows Ctrl
 * while the view is shown.
 */
#include "sidebar/SidebarView.h"

#include "sessions/AttachManager.h"
#include "platform/Localized.h"
#include "ui/ColorTheme.h"
#include "ui/DrawnViewAccessible.h"
#include "ui/ThemeColors.h"
#include "ui/ThemeNotifier.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quenmar {

namespace {

// How far an animation of `duration` that began at `start` has come, not
// clamped: outside 0 … 1 it is over (or not begun).
double elapsedShare(AnimationClock::TimePoint now, AnimationClock::TimePoint start,
                    std::chrono::milliseconds duration)
{
    // Dividing two durations reconciles their units and yields a plain number: 0.2 s into a
    // duration of 400 ms is 0.5.
    return std::chrono::duration<double>(now - start) / duration;
}

// The end is exclusive, so a share of exactly 1 is over. A start later than `now` gives a negative
// share and counts as not running too.
bool running(double share) { return share >= 0 && share < 1; }

}  // namespace

SidebarView::SidebarView(QWidget* parent) : ClipWidthView(parent)
{
    // A click never takes the keyboard; the focus hotkey and Tab do.
    setFocusPolicy(Qt::TabFocus);
    // Hover needs move events while no button is pressed, which Qt sends only with tracking on.
    setMouseTracking(true);
    setAcceptDrops(true);
    // The factory first: naming the view already asks for its interface.
    installDrawnViewAccessible<SidebarView, QAccessible::Tree>();
    setAccessibleName(localized("Sessions"));
    m_breathing = new BreathingDots(this);
    m_pulse = new SidebarPulse(this, {[this] { return inView(); },
                                      [this](TimePoint now) { return pruneAnimations(now); },
                                      [this] { update(); }});
    // Heights in pixels depend on the interface scale, so the view is fitted again before it is
    // redrawn. Passing `this` as context ends the connection together with the view.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        fitHeight();
        syncBreathingDots();
        update();
    });
}

SidebarView::~SidebarView()
{
    stopWatchingEscape();
}

double SidebarView::scale() const { return currentUIScale(); }

void SidebarView::sidebarUpdate(const QList<Group>& groups, const QList<Session>& sessions)
{
    QSet<QString> ids;
    for (const Session& session : sessions)
        ids.insert(session.id);
    const TimePoint now = AnimationClock::shared().now();
    bool appearing = false;
    // The first update only records the ids, so a freshly filled tree doesn't slide in as a whole.
    // Later, with a and b known and a, b and c arriving, only c is marked. An id that was gone for
    // one update counts as new when it returns.
    if (m_knownIds) {
        for (const QString& id : ids) {
            if (!m_knownIds->contains(id)) {
                m_appeared.insert(id, now);
                appearing = true;
            }
        }
    }
    m_knownIds = ids;

    m_sessions.clear();
    // Of several sessions with the same id the first one is kept.
    for (const Session& session : sessions)
        if (!m_sessions.contains(session.id))
            m_sessions.insert(session.id, session);
    // Sorting looks sessions up in `m_sessions`, so that table has to be filled before this.
    m_groups = grouped ? SidebarSort::sortGroups(groups, m_sessions, sort) : groups;

    // The old rows, height and offsets are saved before anything below replaces them;
    // `repaintChanged` needs them to tell what moved or changed.
    const QList<Row> previous = m_rows;
    const int previousHeight = height();
    const QList<RowOffset> previousOffsets = m_rowOffsets;
    m_rows = grouped ? groupedRows() : flatRows();
    // The hover is a row index, and after the list has shrunk it could point past the end.
    if (hovered && *hovered >= m_rows.size()) {
        hovered.reset();
        hoveredButton.reset();
    }
    // The order matters: `fitHeight` reads the offsets laid out here, and `repaintChanged`
    // compares both the new offsets and the new height with the saved ones.
    layOutRows();
    fitHeight();
    repaintChanged(previous, previousHeight, previousOffsets);
    syncBreathingDots();
    if (appearing)
        m_pulse->wake();
}

QList<SidebarView::Row> SidebarView::groupedRows() const
{
    QList<Row> rows;
    for (const Group& group : m_groups) {
        rows.append(Row::ofGroup(group));
        if (collapsed.contains(group.id))
            continue;
        for (const QString& id : group.sessionIds) {
            const auto found = m_sessions.constFind(id);
            // A group may list ids for which no session was passed in; those get no row.
            if (found != m_sessions.constEnd())
                rows.append(Row::ofSession(*found, group));
        }
    }
    return rows;
}

QList<SidebarView::Row> SidebarView::flatRows() const
{
    QList<Row> rows;
    for (const auto& [session, group] : SidebarSort::flatSessions(m_groups, m_sessions, sort, flatOrder))
        rows.append(Row::ofSession(session, group));
    return rows;
}

void SidebarView::layOutRows()
{
    m_rowOffsets.clear();
    m_rowOffsets.reserve(m_rows.size());
    // With a top inset of 4, group rows of 24, session rows of 22 and no group gap, a group with
    // two sessions puts its rows at 4, 28 and 50, and the next group starts at 72.
    double y = renderer->topInset();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        double height = renderer->sessionRow() + (showMessages ? messageLineHeight : 0);
        if (m_rows[i].isGroup()) {
            // A group in the first row starts right at the top inset; the gap only separates it
            // from rows above.
            if (i > 0)
                y += renderer->groupGap();
            height = renderer->groupRow();
        }
        m_rowOffsets.append({y, height});
        y += height;
    }
}

// The rows' height at the interface scale.
int SidebarView::rowsHeight() const
{
    const double bottom = m_rowOffsets.isEmpty() ? renderer->topInset()
                                                 : m_rowOffsets.last().y + m_rowOffsets.last().height;
    // Offsets are logical units and the widget's height is in scaled ones. Rounding up keeps a
    // fractional last unit from being cut off.
    return int(std::ceil((bottom + bottomMargin) * scale()));
}

QSize SidebarView::minimumSizeHint() const { return QSize(0, rowsHeight()); }

// The rows' height, but never shorter than the column.
void SidebarView::fitHeight()
{
    const int rows = rowsHeight();
    // The new height is stored and compared in one step, so the parent's layout is told only when
    // the minimum height has really changed.
    if (rows != std::exchange(m_rowsHeight, rows))
        updateGeometry();
    const int target = std::max(rows, parentWidget() ? parentWidget()->height() : 0);
    if (height() != target)
        resize(width(), target);
}

// Rows that compare equal to the ones before them are not painted again,
// unless a group header's sessions changed what it shows. Rows that moved
// are repainted too: in a column taller than its rows the height stays the
// same when the messages or the look change the layout.
void SidebarView::repaintChanged(const QList<Row>& previous, int previousHeight,
                                 const QList<RowOffset>& previousOffsets)
{
    // Both caches are swapped out and rebuilt from scratch, which also drops groups and sessions
    // that no longer exist. This happens before the early return below, so a full repaint leaves
    // them current as well.
    const QHash<QString, SidebarGroupItem> previousHeaders = std::exchange(m_groupHeaders, {});
    const QHash<QString, TerminalState> previousTerminals = std::exchange(m_drawnTerminals, {});
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it)
        m_drawnTerminals.insert(it.key(), terminalState(it.key()));
    QSet<int> headersChanged;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].isGroup())
            continue;
        SidebarGroupItem item = groupItem(i);
        // Hover is repainted where the pointer moves; open groups show no dots.
        item.hover = false;
        // The colours are blanked but their number is kept: a changed session count still marks
        // the header, since the count is drawn, while a mere status change in an open group
        // doesn't.
        if (item.open)
            item.dots = QList<QColor>(item.dots.size());
        if (previousHeaders.value(item.group.id) != item)
            headersChanged.insert(i);
        m_groupHeaders.insert(item.group.id, item);
    }
    // Beyond this point rows are compared index by index, so the sizes have to match;
    // `previous[i]` relies on it.
    if (height() != previousHeight || previous.size() != m_rows.size() || previousOffsets != m_rowOffsets) {
        update();
        return;
    }
    const double s = scale();
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        // The test for a group has to come first, as a group row has no session to read. Its
        // changes are covered by `headersChanged`.
        const bool terminalKept = row.isGroup() || previousTerminals.value(row.session->id) ==
                                                       m_drawnTerminals.value(row.session->id);
        if (row == previous[i] && terminalKept && !headersChanged.contains(i))
            continue;
        const QRectF r = rowRect(i);
        // Rounded outward so that fractional edges are covered. At scale 1.25 a row from 28 to 50
        // spans 35 to 62.5 and is repainted down to 63.
        update(QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s).toAlignedRect());
    }
}

void SidebarView::followTerminals()
{
    // Passing the current rows, height and offsets as the previous ones means nothing seems to
    // have moved, so only rows whose terminal state or header differs from the caches are
    // repainted.
    repaintChanged(m_rows, height(), m_rowOffsets);
    syncBreathingDots();
}

void SidebarView::setFocused(const std::optional<QString>& sessionId)
{
    if (m_focused == sessionId)
        return;
    m_focused = sessionId;
    update();
    announceFocusedRow();
}

void SidebarView::flash(const QSet<QString>& waiting, const QSet<QString>& finished)
{
    const TimePoint now = AnimationClock::shared().now();
    // Waiting ids are inserted after finished ones, so an id in both sets flashes as waiting. An
    // id that is already flashing starts over from now.
    for (const QString& id : finished)
        m_flashes.insert(id, {now, false});
    for (const QString& id : waiting)
        m_flashes.insert(id, {now, true});
    if (!waiting.isEmpty() || !finished.isEmpty())
        m_pulse->wake();
}

void SidebarView::toggleCollapsed(const QString& groupId)
{
    // `remove` answers false when the id wasn't there, so one lookup serves both directions of the
    // toggle.
    if (!collapsed.remove(groupId))
        collapsed.insert(groupId);
    // Runs the full update on the stored data. The session ids are the same as before, so nothing
    // is taken for new and no slide-in starts.
    sidebarUpdate(m_groups, m_sessions.values());
}

void SidebarView::toggleAllGroups()
{
    // One open group is enough to collapse them all: with two of three collapsed the first call
    // closes the third, the next opens all three. Without groups this is true and the set is just
    // cleared.
    const bool allCollapsed = std::all_of(m_groups.cbegin(), m_groups.cend(),
                                          [this](const Group& group) { return collapsed.contains(group.id); });
    collapsed.clear();
    if (!allCollapsed)
        for (const Group& group : m_groups)
            collapsed.insert(group.id);
    sidebarUpdate(m_groups, m_sessions.values());
}

std::optional<int> SidebarView::rowIndex(const QString& sessionId) const
{
    // Compared with its prefix, so a group whose id happens to be the same isn't found. A session
    // in several rows yields the topmost.
    const QString id = QStringLiteral("s:") + sessionId;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id() == id)
            return i;
    return std::nullopt;
}

std::optional<int> SidebarView::rowIndexOfRow(const Row& row) const
{
    // Matches by id and not by equality, so a row kept from before an update is still found after
    // its title or status has changed.
    const QString id = row.id();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id() == id)
            return i;
    return std::nullopt;
}

QStringList SidebarView::visibleSessionKeys() const
{
    QStringList keys;
    for (const Row& row : m_rows)
        if (row.session)
            keys.append(row.session->id);
    return keys;
}

std::optional<QString> SidebarView::sessionKey(const std::optional<QString>& from, int delta) const
{
    const QStringList keys = visibleSessionKeys();
    if (keys.isEmpty())
        return std::nullopt;
    // No starting key, or one without a visible row such as a session in a collapsed group, leads
    // to the first key whatever `delta` is.
    const qsizetype index = from ? keys.indexOf(*from) : -1;
    if (index < 0)
        return keys.first();
    // Stops at the ends without wrapping: among a, b and c, a step of 1 from c stays at c.
    return keys[std::clamp<qsizetype>(index + delta, 0, keys.size() - 1)];
}

int SidebarView::groupBlockEnd(int row) const
{
    // The result is exclusive: the index of the next group row, or the row count for the last
    // group.
    for (int i = row + 1; i < m_rows.size(); ++i)
        if (m_rows[i].isGroup())
            return i;
    return int(m_rows.size());
}

QRectF SidebarView::rowRect(int row) const
{
    if (row < 0 || row >= m_rowOffsets.size())
        return {};
    // The widget's width is divided by the scale because row rectangles are in logical units, as
    // the stored offsets are. An index out of range gives an empty rectangle.
    return QRectF(0, m_rowOffsets[row].y, width() / scale(), m_rowOffsets[row].height);
}

bool SidebarView::pruneAnimations(TimePoint now)
{
    // Remembered before pruning, so that the comparison below notices when a slide-in has ended.
    const std::size_t before = std::size_t(m_appeared.size());
    // With reduced motion everything ends at once and the answer is false, which lets the pulse go
    // back to its slow timer.
    if (AnimationClock::reduceMotion()) {
        m_flashes.clear();
        m_appeared.clear();
    } else {
        m_flashes.removeIf([now](const auto& entry) {
            return !running(elapsedShare(now, entry.value().start, flashDuration));
        });
        m_appeared.removeIf([now](const auto& entry) {
            return !running(elapsedShare(now, entry.value(), appearDuration));
        });
    }
    // A row that has slid in gets its breathing dot now.
    if (std::size_t(m_appeared.size()) != before)
        syncBreathingDots();
    return !m_flashes.isEmpty() || !m_appeared.isEmpty();
}

bool SidebarView::isAttached(const QString& sessionId) const
{
    return attach && attach->terminal(sessionId) != nullptr;
}

SidebarView::TerminalState SidebarView::terminalState(const QString& sessionId) const
{
    // The exit code is looked at first, so it wins over a terminal that is still there.
    // `statusColorOf` checks in the same order, which keeps the drawn colour in line with the
    // state `repaintChanged` compares.
    if (attach && attach->exitCode(sessionId))
        return TerminalState::failed;
    return isAttached(sessionId) ? TerminalState::running : TerminalState::none;
}

QColor SidebarView::statusColorOf(const Session& session) const
{
    if (attach && attach->exitCode(session.id))
        return ColorTheme::current().error;
    return statusColor(session.status(), isAttached(session.id), session.hasRunningShell);
}

bool SidebarView::inView() const
{
    const QWidget* top = window();
    // A top-level widget has no window handle until its native window is created, and without one
    // the view counts as out of view.
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    return isVisible() && handle && handle->isExposed();
}

void SidebarView::watchWindow()
{
    QWindow* handle = window()->windowHandle();
    // The handle can differ from the one seen at the last show, so the filter is moved from the
    // old window to the new one; for the same window nothing is done.
    if (handle == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = handle;
    if (handle)
        handle->installEventFilter(this);
}

// Ctrl is followed through the whole application while the tree is shown,
// so a hovered group's button changes even when the keyboard is elsewhere.
void SidebarView::followCtrl(bool on)
{
    if (on == m_followsCtrl)
        return;
    m_followsCtrl = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void SidebarView::showEvent(QShowEvent* event)
{
    ClipWidthView::showEvent(event);
    // Done at show time because the native window may not exist earlier. If it isn't exposed yet,
    // `wake` below returns without effect and the expose event caught by the filter wakes the
    // pulse later.
    watchWindow();
    followCtrl(true);
    m_pulse->wake();
}

void SidebarView::hideEvent(QHideEvent* event)
{
    ClipWidthView::hideEvent(event);
    followCtrl(false);
    m_pulse->sleep();
}

// Exposure stands for the window being on screen at all: a covered or
// minimised window is neither drawn nor pruned.
bool SidebarView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_followsCtrl && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // For Ctrl itself the event type decides, since the modifiers of its own press and release
        // can't be relied on to include the change. Any other key reports through its modifiers,
        // which corrects the state if Ctrl was pressed or released while another application had
        // the keyboard.
        setCmdDown(key->key() == Qt::Key_Control ? event->type() == QEvent::KeyPress
                                                 : key->modifiers().testFlag(Qt::ControlModifier));
    }
    if (watched == m_watchedWindow && event->type() == QEvent::Expose) {
        // The same event type announces both gaining and losing exposure, so the window has to be
        // asked which it is.
        if (m_watchedWindow->isExposed())
            m_pulse->wake();
        else
            m_pulse->sleep();
    }
    // The filter only observes: what the base class answers is passed on, so keys still reach the
    // widget they were meant for.
    return ClipWidthView::eventFilter(watched, event);
}

}  // namespace quenmar
