#pragma once

#include "core/Clock.h"
#include "core/LayoutMode.h"
#include "model/HotkeyAction.h"
#include "model/Group.h"
#include "model/Session.h"
#include "model/Settings.h"
#include "ui/BreathingDots.h"
#include "ui/A11yElement.h"
#include "ui/CapsText.h"
#include "workspace/Direction.h"
#include "workspace/EmptyStateButton.h"
#include "workspace/SplitLine.h"
#include "workspace/TileHit.h"
#include "workspace/TypeAhead.h"

#include <QCursor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QMenu;
class QPainter;
class QWindow;

namespace quenmar {

class AttachManager;
class CellView;
class QuenmarTerminalView;

// The right side of a main window: the shown sessions as tiles around their
// terminals, with selection, focus, zoom, a preview tile and the layout mode
// kept per window. Terminals are only borrowed from the attach manager; every
// path by which a tile or this view goes gives them back first, because Qt
// deletes a widget's children with it.
class WorkspaceView : public QWidget {
    Q_OBJECT
public:
    // `defaultsSuffix` is empty for the first window and ".2", ".3", … for
    // further ones; it follows every key this window keeps in the settings.
    WorkspaceView(const QString& defaultsSuffix, QWidget* parent = nullptr, const Clock& clock = Clock::system());
    ~WorkspaceView() override;

    // Ages count in rounded minutes, so the beat comes when the next shown
    // age turns, at least once a minute; focus changes and lingering tiles
    // are followed as they happen.
    static constexpr std::chrono::milliseconds tickInterval{60'000};
    static constexpr std::chrono::milliseconds fadeInDuration{180};
    static constexpr std::chrono::milliseconds fadeOutDuration{150};
    static constexpr const char* ungroupedColor = "#6c7086";

    // The model from the application, after every registry or group change.
    void updateModel(const QList<Group>& newGroups, const QList<Session>& newSessions);
    void select(const QStringList& keys, bool toggle, bool moveKeyboard);
    void addToSelection(const QStringList& keys);
    void focus(const QString& key, bool moveKeyboard);
    // Counts a switch and tells the application; the first focus of a window
    // is not a switch.
    void noteFocusChange(const std::optional<QString>& previous);
    // Starts the session's agent first when it has no terminal.
    void activate(const QString& key);
    void setMode(LayoutMode newMode);
    void toggleAuto();
    void setPreview(const std::optional<QString>& key);
    void scrollBy(double dx);
    QList<QuenmarTerminalView*> syncTargets(const QuenmarTerminalView* source) const;
    std::optional<Group> groupOf(const QString& key) const;
    std::optional<Session> session(const QString& key) const;
    // The custom split character at the focused tile, "a" when none applies.
    QString focusedSplit() const;
    // The keys that get tiles: the selection, or in automatic mode the
    // candidates that need the user now or linger.
    QStringList shownKeys() const;

    // Automatic mode: the candidate keys, whether one needs the user, the
    // update at the start of every relayout, and the focus rule after it
    // (true when it moved the focus, which then takes the keyboard).
    QStringList autoPool() const;
    bool matches(const QString& key) const;
    void refreshAuto();
    bool followAutoFocus(const QStringList& shown);
    static constexpr double lingerSeconds = 3.0;

    // Brings tiles, terminals and layout in line with the state.
    void applyFocus();
    // Gives every borrowed terminal back; called before the window goes.
    void releaseTerminals();

    // The layout pass proper: one rectangle per laid-out key; also sets
    // `dividers`, `stackRows` and `scrollX`.
    QHash<QString, QRectF> layoutTiles(const QStringList& shown);
    CellView* ensureCell(const QString& key, bool animated);
    void configureTile(CellView& cell, const QString& key, const Session& session, bool severalFrames,
                       bool severalTiles, const QRectF& frame);
    void mountTerminal(const QString& key, CellView& cell);
    void releaseTerminal(const QString& key);
    // Gives the focused tile's terminal the keyboard, fetching it from
    // another window's workspace when it sits there.
    void focusTerminal();
    // The keys whose terminals this workspace's tiles hold.
    QStringList mountedKeys() const;
    // Puts the key's terminal into its tile here while no tile holds it.
    void claimTerminal(const QString& key);
    std::optional<QString> neighbour(Direction direction) const;
    bool stepScrollWidth(const QString& key, Direction direction);
    bool nudgeDivider(Direction direction, const QRectF& tileFrame);
    void updateStackDots();

    // What the workspace draws itself: the folded rows of the stack mode,
    // or one of five states while no tile is shown.
    using HitList = QList<std::pair<QRectF, std::function<void()>>>;
    enum class EmptyState { error, loading, welcome, waiting, choose };
    EmptyState emptyState() const;
    // The radius (logical points) of a stack row at the rounded corner.
    double stackRowRadius(const QRectF& row) const;
    void drawStackRow(QPainter& painter, const QString& key, bool first, bool aboveOpen, bool open,
                      const QRectF& rect, double radius);
    void drawRowStatus(QPainter& painter, const Session& known, bool attached, const QRectF& rect) const;
    // Draws hover icons, age, group tag and path from the right; returns
    // the left edge of what it drew.
    double drawRowDetails(QPainter& painter, const Session& known, const std::optional<Group>& group, bool hovered,
                          const QRectF& rect) const;
    void drawWelcome(QPainter& painter, const QRectF& area, HitList& hits);
    EmptyStateButton languageButton(Settings::Language language);
    QString selectionHint() const;
    std::optional<QString> otherTerminalsNote() const;
    void drawButtonRow(QPainter& painter, const QList<EmptyStateButton>& buttons, HitList& hits, double centreX,
                       double top);
    // The key caps of a button row: each label plus 32 wide, 8 apart,
    // centred on centreX.
    static QList<QRectF> buttonRowRects(const QList<double>& labelWidths, double centreX, double top);
    void copyInstallCommand();
    void openSetupDocs();

    // Whether the tile's terminal is still to come: its session is known
    // (or the sessions are not loaded yet), it has no terminal, and its
    // start has not failed. What is typed for such a tile waits for it.
    bool awaitsTerminal(const QString& key) const;

    // One beat of the periodic tick; the timer calls it while the window is
    // shown, not minimised and exposed.
    void tick();
    // Follows the keyboard into a mounted terminal: focuses its tile.
    void followFirstResponder();
    bool tickRunning() const { return m_tickTimer.isActive(); }
    // Until the next beat: when the first of the shown ages turns.
    std::chrono::milliseconds untilNextAge() const;

    // MARK: pointer
    // The first divider whose hit area holds the point (workspace points).
    std::optional<SplitLine> dividerAt(QPointF point) const;
    TileHit tileHit(QPointF point) const;
    // The header buttons at the tile's scale, enlarged for the pointer:
    // the close button by 4 points all round, the others by 2 left and
    // right and 4 above and below. k counts from the right, 0 … 3.
    static QRectF headerButtonHitRect(int k, double tileWidth, double scale);
    // The pointer steps, in workspace points; the mouse events, the event
    // filter on mounted terminals and the tests all come through here.
    void pointerMoved(QPointF point);
    void pointerPressed(QPointF point, int clickCount, Qt::KeyboardModifiers modifiers);
    void pointerDragged(QPointF point);
    void pointerReleased();
    void pointerLeft();
    // The menu of a context click at the point, nothing over empty space:
    // copy and paste while the tile's terminal has selected text, else the
    // application's session menu. A terminal menu belongs to the workspace
    // until the next context click.
    QMenu* menuAt(QPointF point);
    std::unique_ptr<QMenu> terminalMenu(QuenmarTerminalView& terminal) const;
    // Header zoom: focuses the tile unless zoomed, then flips zoom.
    void zoomTile(const QString& key);
    static constexpr double dragThreshold = 4;
    static constexpr double ignoredLeftStrip = 4;

    // MARK: keyboard actions
    // True when the action is the workspace's; focus1 … focus9 always are.
    bool perform(HotkeyAction action);
    using Action = void (*)(WorkspaceView&);
    static const std::map<HotkeyAction::Case, Action>& workspaceActions();
    void moveFocus(Direction direction);
    void swapFocused(Direction direction);
    void resizeFocused(Direction direction);
    // Sets the custom split at the focused tile to 'r' or 'd' and switches
    // to the custom mode; beeps while zoomed or previewing.
    void split(QChar character);
    // The status bar's split key: the character at the focused tile, laid
    // out again at once.
    void setFocusedSplit(QChar character);
    void cycleFocus(int delta);
    void cycleMode();
    void closeFocused();
    // Flips zoom when a tile is focused.
    void toggleZoom();
    void toggleSync();
    // The system alert for an action that cannot act; replaceable.
    std::function<void()> beep;

    // MARK: accessibility
    // The buttons of the folded stack rows, rebuilt from the rows at every
    // request and found again by key.
    QList<A11yElement*> stackRowElements();
    QList<A11yElement*> emptyStateElements();
    A11yElement* stackRowElement(const QString& key, const QRectF& rect);
    // What assistive technology sees besides the child widgets.
    QList<A11yElement*> accessibleElements();

    QList<Group> groups;
    QHash<QString, Session> sessions;
    QStringList selected;
    std::optional<QString> focused;
    std::optional<QString> lastFocused;
    LayoutMode mode = LayoutMode::grid;
    const QString defaultsSuffix;
    bool zen = false;
    std::optional<QString> preview;
    QPointer<AttachManager> attach;
    bool autoMode = false;
    QHash<QString, double> linger;
    QSet<QString> lastMatching;
    QStringList lastTiles;
    QHash<QString, CellView*> cells;
    QList<SplitLine> dividers;
    QHash<QString, QRectF> tileFrames;
    std::optional<SplitLine> draggedDivider;
    double scrollX = 0;
    bool revealFocus = true;
    bool loaded = false;
    QList<std::pair<QRectF, QString>> stackRows;
    std::optional<QString> hoveredCell;
    std::optional<QString> hoveredRow;
    QList<std::pair<QRectF, std::function<void()>>> emptyHitRects;  // view points
    QStringList emptyHitLabels;  // the buttons' titles, in the order of emptyHitRects
    QPointer<QWidget> lastFirstResponder;
    BreathingDots breathing;
    std::optional<std::pair<QPointF, QString>> pressed;
    bool dragging = false;
    std::optional<QString> dropTarget;

    std::function<void()> onChange;
    std::function<void(const QString&)> onFocusChange;
    std::function<void(const QString&)> onActivate;
    std::function<void(const QString&, bool)> onCloseSession;
    std::function<void(const QString&)> onRenameSession;
    std::function<void(const QString&, const QString&)> onMoveSession;
    std::function<void()> onEmptyClick;
    std::optional<QString> lastError;
    bool lastErrorIsMissingBinary = false;
    std::function<void()> onRecheckCLI;
    bool polled = false;
    int otherInteractiveCount = 0;
    std::function<QMenu*(const QString&)> onContextMenu;
    std::function<void(Settings::Language)> onPickLanguage;
    std::function<void()> onReleaseTerminal;
    bool released = false;
    bool sync = false;
    QList<A11yElement*> a11y;
    QList<A11yElement*> m_emptyA11y;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Moves over a terminal's viewport or scroll bar reach the workspace
    // here without being taken; presses on a divider that lies over them
    // are taken.
    bool filterTerminalPointer(QWidget& part, QEvent& event);
    void watchTerminal(QuenmarTerminalView& terminal);
    void setHover(const std::optional<QString>& cell, const std::optional<QString>& row);
    void updateOwnArea();
    void dragTile(QPointF point);
    void storeSplitAt(qsizetype position, QChar character);
    void sortSelection();
    void storeSelection() const;
    void storeFocus() const;
    // Types what waited into the terminals that run now; drops, with a
    // beep, what waited for a tile that cannot start.
    void deliverTypeAhead();
    void setFocused(const std::optional<QString>& key);
    QRectF layoutArea() const;
    QHash<QString, QRectF> layoutStack(const QStringList& shown, const QRectF& area);
    QList<QRectF> layoutSplit(int count, const QRectF& area);
    void revealAndClampScroll(const QStringList& shown, const QList<QRectF>& columns, const QRectF& area);
    void hideCell(const QString& key, CellView& cell);
    void removeCell(const QString& key);
    void fadeOutCell(CellView* cell);
    QuenmarTerminalView* terminalFor(const QString& key) const;
    // The other workspace whose tile holds this terminal, if any.
    WorkspaceView* holderElsewhere(const QuenmarTerminalView& terminal) const;
    void takeKeyboard();
    void updateTickTimer();
    void startTick();
    bool windowVisible() const;
    // Seconds of the injected monotonic clock.
    double mediaTime() const;
    // The injected clock's wall time, which the ages are counted to.
    QDateTime wallTime() const;
    void refreshAges();
    void watchWindow();
    void drawStackRows(QPainter& painter);
    void drawEmptyState(QPainter& painter, HitList& hits);

    // Looked up once per paint rather than once per row: the time, the
    // desktop's wish for shapes and the caption face are each slow to get.
    struct PaintInputs {
        QDateTime now;
        bool differentiate = false;
        CapsText caps;
        bool showPath = true;
        double gap = 6;
    };
    PaintInputs paintInputs() const;
    std::optional<PaintInputs> m_paintInputs;
    // The age each stack row showed when it was last drawn.
    mutable QHash<QString, QString> m_drawnAges;
    std::unique_ptr<QMenu> m_terminalMenu;
    // A terminal's own cursor replaced by a resize cursor over a divider.
    QPointer<QWidget> m_cursorOverride;
    QCursor m_overriddenCursor;

    const Clock& m_clock;
    TypeAhead m_typeAhead;
    QTimer m_tickTimer;
    // Fires when the first lingering tile of automatic mode is due to go.
    QTimer m_lingerTimer;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWindow> m_watchedHandle;
    bool m_tickCancelled = false;
};

}  // namespace quenmar
