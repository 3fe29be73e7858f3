#pragma once

#include "model/Group.h"
#include "model/Session.h"
#include "model/SidebarSort.h"
#include "sessions/AttachManager.h"
#include "sidebar/SidebarGroupItem.h"
#include "sidebar/SidebarPulse.h"
#include "sidebar/SidebarRenderer.h"
#include "sidebar/SidebarRow.h"
#include "ui/A11yElement.h"
#include "ui/AnimationClock.h"
#include "ui/BreathingDots.h"
#include "ui/ClipWidthView.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QMenu;
class QMimeData;
class QScrollArea;
class QPainter;

namespace quenmar {


// The tree of groups and sessions in a main window's left column. It keeps
// no store: the application pushes groups, sessions, selection and settings
// in on every refresh, and the tree reports what the user wants only through
// its callbacks. Rows are laid out in logical units and drawn scaled by the
// interface scale.
class SidebarView : public ClipWidthView {
    Q_OBJECT
public:
    using Row = SidebarRow;
    using TimePoint = AnimationClock::TimePoint;

    // How a selection report combines with the workspace's selection.
    enum class SelectMode { replace, toggle, add, cursor };

    struct RowOffset {
        double y = 0;
        double height = 0;
        bool operator==(const RowOffset&) const = default;
    };

    struct Flash {
        TimePoint start;
        bool waiting = false;
    };

    // The press being followed until its release.
    struct Press {
        QPointF point;
        Row row;
        Qt::KeyboardModifiers flags;
    };

    // What a row button shows.
    enum class RowIcon { pencil, close, heart, filledHeart, remote, shell, plus };

    struct RowButton {
        QRectF rect;    // logical
        QString label;  // spoken; the strip shows only the icon
        RowIcon icon = RowIcon::plus;
        std::function<void()> action;
    };

    // The buttons of the row under the pointer, on a raised plate.
    struct RowStrip {
        QRectF frame;
        QList<RowButton> buttons;
    };

    // Where a new row stands while it slides in.
    struct Slide {
        double dx = 0;
        double alpha = 1;
    };

    static constexpr double messageLineHeight = 16;
    static constexpr double bottomMargin = 6;
    static constexpr std::chrono::milliseconds flashDuration{800};
    static constexpr std::chrono::milliseconds appearDuration{250};

    explicit SidebarView(QWidget* parent = nullptr);
    ~SidebarView() override;

    // As tall as the rows: a scroll area that sizes the tree to its view
    // keeps it at least this tall, so every row stays in reach.
    QSize minimumSizeHint() const override;

    // Set by the application's refresh before `sidebarUpdate`.
    std::shared_ptr<const SidebarRenderer> renderer = SidebarRenderer::forStyle(SidebarRenderer::Style::classic);
    bool showAge = true;
    SidebarSort::Mode sort = SidebarSort::Mode::off;
    bool grouped = true;
    QStringList flatOrder;
    QSet<QString> selected;
    // A session is attached while the manager holds a terminal for it.
    QPointer<AttachManager> attach;
    bool showMessages = false;
    QHash<QString, QString> messages;
    QSet<QString> unread;
    QSet<QString> collapsed;

    // Set by the pointer and keyboard handling; the drawing follows them.
    std::optional<int> hovered;
    std::optional<int> hoveredButton;
    std::optional<QString> anchor;
    std::optional<Press> pressed;
    bool dragging = false;
    std::optional<Row> dropTarget;
    bool cmdDown = false;
    std::optional<Row> middlePressed;

    // What the user asks for; an unset callback makes the action do nothing.
    std::function<void(const QStringList& sessionIds, SelectMode mode)> onSelect;
    std::function<void(const QString& groupId)> onNewSession;
    std::function<void(const QString& groupId)> onNewTerminal;
    std::function<void(const QString& folder)> onDropFolder;
    std::function<void(const QString& groupId)> onEditGroup;
    std::function<void(const QString& groupId)> onToggleFavorite;
    std::function<void(const QString& groupId, bool withoutAsking)> onCloseGroup;
    std::function<void(const QString& sessionId, bool withoutAsking)> onCloseSession;
    std::function<void(const QString& sessionId)> onRenameSession;
    std::function<void(const QString& sessionId, const QString& beforeSessionId)> onMoveSession;
    std::function<void(const QString& groupId, const QString& beforeGroupId)> onMoveGroup;
    std::function<void(const QStringList& sessionIds)> onReorderFlat;
    std::function<QMenu*(const QString& sessionId)> onContextMenu;
    std::function<QMenu*(const QString& groupId)> onGroupContextMenu;
    std::function<void(const QStringList& sessionIds, const QString& groupId)> onMoveToGroup;
    std::function<void(QKeyEvent* event)> onPassKey;

    // Takes a new model: rebuilds the rows, lays them out, sizes the view
    // and repaints what changed.
    void sidebarUpdate(const QList<Group>& groups, const QList<Session>& sessions);
    // The attach manager's terminals changed: the rows whose dots show them
    // are drawn again, though no session changed.
    void followTerminals();
    void setFocused(const std::optional<QString>& sessionId);
    const std::optional<QString>& focused() const { return m_focused; }
    // Sessions that just began to wait and ones that just finished; a session
    // in both flashes as waiting.
    void flash(const QSet<QString>& waiting, const QSet<QString>& finished);
    void toggleCollapsed(const QString& groupId);
    void toggleAllGroups();

    const QList<Group>& groups() const { return m_groups; }
    const QHash<QString, Session>& sessions() const { return m_sessions; }
    const QList<Row>& rows() const { return m_rows; }
    const QList<RowOffset>& rowOffsets() const { return m_rowOffsets; }
    const QHash<QString, Flash>& flashes() const { return m_flashes; }
    const QHash<QString, TimePoint>& appeared() const { return m_appeared; }

    std::optional<int> rowIndex(const QString& sessionId) const;
    std::optional<int> rowIndexOfRow(const Row& row) const;
    QStringList visibleSessionKeys() const;
    // The session `delta` rows away among the visible ones, held at the ends.
    std::optional<QString> sessionKey(const std::optional<QString>& from, int delta) const;
    // The index just past the group block that begins at or holds `row`.
    int groupBlockEnd(int row) const;
    // Logical; the zero rectangle for an index without a row.
    QRectF rowRect(int row) const;

    // Drops flashes and slide-ins that are over, all of them with reduced
    // motion; answers whether any is left.
    bool pruneAnimations(TimePoint now);

    RowStrip rowButtons(int row, Qt::KeyboardModifiers flags) const;
    // The colour a group shows in the tree: darker in light themes.
    static QColor groupColor(const Group& group);
    QColor sessionDotColor(const Session& session) const;
    std::optional<QColor> breathingColor(const Session& session) const;
    std::optional<Slide> slideIn(const QString& sessionId) const;
    std::optional<QRectF> dropGroupHighlightRect() const;
    std::optional<double> dropLineY() const;

    // The first row whose rectangle holds the logical point (left and top
    // edges inside, right and bottom outside).
    std::optional<int> rowAt(QPointF logical) const;

    // Keyboard: the cursor over the visible sessions, moving the focused
    // session within its group or the flat list, folding its group, its menu.
    void moveCursor(int delta);
    void moveFocused(int delta);
    void moveInFlatOrder(const QString& moved, const QString& target);
    std::optional<Group> groupOfSession(const QString& sessionId) const;
    void collapseFocusedGroup();
    void expandFocusedGroup();
    void showKeyboardMenu();

    // Dragging rows inside the tree, and folders dropped onto it.
    std::optional<Row> dropTargetAt(const Row& dragged, QPointF logical) const;
    std::optional<Row> sessionDropTarget(const Group& group, int row) const;
    std::optional<Group> groupAbove(int row) const;
    static std::optional<QString> folderFromDrag(const QMimeData* data);

    // Ctrl held: a hovered group's "Neue Session" shows what a press opens.
    void setCmdDown(bool down);

    // What a screen reader sees: the tree as an outline "Sessions" with one
    // element per row, found again by row id on every query.
    QList<A11yElement*> accessibleElements();
    // The elements of selected sessions, from the last query.
    QList<A11yElement*> accessibleSelectedRows() const;
    // The cursor row becomes the screen reader's focus while the tree has
    // the keyboard.
    void announceFocusedRow();

    bool isAttached(const QString& sessionId) const;
    // The status colour, in the failed colour while the session's last start
    // failed (its tile says so), though it holds no terminal any more.
    QColor statusColorOf(const Session& session) const;
    // What the header of the group row at `row` shows: its sessions' dots,
    // how many of them wait, whether it is open or selected.
    SidebarGroupItem groupItem(int row) const;
    const BreathingDots& breathingDots() const { return *m_breathing; }
    SidebarPulse& pulse() { return *m_pulse; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QList<Row> groupedRows() const;
    QList<Row> flatRows() const;
    void layOutRows();
    void fitHeight();
    int rowsHeight() const;
    void repaintChanged(const QList<Row>& previous, int previousHeight, const QList<RowOffset>& previousOffsets);
    void syncBreathingDots();
    bool inView() const;
    QPointF logicalPoint(QPointF viewPoint) const;
    void pressLeft(QMouseEvent* event);
    void releaseLeft();
    // Escape while a row is dragged drops nothing; the release then does nothing.
    void cancelDrag();
    void stopWatchingEscape();
    void click(const Press& press);
    void drop(const Press& press, const std::optional<Row>& target);
    void followDrag(QMouseEvent* event);
    void trackHover(QMouseEvent* event);
    bool dragAllowed(const Row& row) const;
    void popUpMenu(QMenu* menu, QPoint viewPoint);
    void scrollToRow(int row);
    QScrollArea* scrollArea() const;
    void followCtrl(bool on);
    void describeSession(A11yElement& element, int row);
    void describeGroup(A11yElement& element, int row);
    void watchWindow();
    double scale() const;

    void drawContent(QPainter& painter, const QRectF& dirty) const;
    void drawGroupRow(QPainter& painter, int row) const;
    void drawSessionRow(QPainter& painter, int row) const;
    void drawRowButtons(QPainter& painter, const RowStrip& strip) const;
    void drawDropMarkers(QPainter& painter, const std::optional<QRectF>& highlight, bool ring) const;

    std::optional<QString> m_focused;
    // Looks at the keys while a row is dragged, wherever the keyboard is.
    std::optional<int> m_dragKeys;
    QList<Group> m_groups;
    QHash<QString, Session> m_sessions;
    QList<Row> m_rows;
    QList<RowOffset> m_rowOffsets;
    int m_rowsHeight = -1;
    QHash<QString, Flash> m_flashes;
    QHash<QString, TimePoint> m_appeared;
    std::optional<QSet<QString>> m_knownIds;
    // What each session's dot showed of its terminal at the last layout: the
    // terminals are no part of a row, yet the dot follows them.
    enum class TerminalState { none, running, failed };
    TerminalState terminalState(const QString& sessionId) const;
    QHash<QString, TerminalState> m_drawnTerminals;
    // The headers as last laid out, by group id: a header repaints when what
    // it shows of its sessions changes, though its group stayed the same.
    QHash<QString, SidebarGroupItem> m_groupHeaders;
    BreathingDots* m_breathing = nullptr;
    SidebarPulse* m_pulse = nullptr;
    QPointer<QWindow> m_watchedWindow;
    bool m_followsCtrl = false;
    QList<A11yElement*> m_a11y;
    bool m_buildingA11y = false;
};

}  // namespace quenmar
