/*
 * Builds one main window's widget tree, then keeps its geometry, keyboard focus and per-window
 * settings in step as panes come and go. Construction runs buildViews, which makes or adopts the
 * views, and then buildWindow, which parents, places and themes them. A side pane counts as shown
 * while its split view holds it; a hidden one waits on an invisible shelf widget and keeps its
 * state. Resizes reported by the split views end in splitViewDidResizeSubviews, which limits and
 * stores the column widths. The left width is stored from there only after restoreSidebarWidths
 * has run.
 */
#include "ui/MainWindowController.h"

#include "core/Profile.h"
#include "model/SettingsDefaults.h"
#include "platform/Localized.h"
#include "ui/ChildPanel.h"
#include "ui/ExtensionPanelBase.h"
#include "ui/FlippedView.h"
#include "ui/FooterBarBase.h"
#include "ui/MainWindowAccessible.h"
#include "ui/ColorTheme.h"
#include "ui/ModuleCornerView.h"
#include "ui/PlaceholderView.h"
#include "ui/ThemePalette.h"
#include "ui/ThinSplitView.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace quenmar {
namespace {

// Step right and down from the window before: one at (100, 80) is followed by one at (122, 102).
constexpr int cascadeOffset = 22;

// Takes ownership of `shown` through setWidget. The content follows the viewport's width, so it
// scrolls only vertically.
QScrollArea* scrollFor(QWidget* shown)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    shown->setGeometry(0, 0, 260, 10);
    scroll->setWidget(shown);
    // A widget that was never laid out would report Qt's default size, and applyLeftDock takes the
    // dock's height for the one it last had. Starting near zero sends the first showing into its
    // branch for docks below 60.
    scroll->setGeometry(0, 0, 0, 0);
    // The split views' limits hold, not the scroll area's own minimum.
    scroll->setMinimumSize(1, 1);
    return scroll;
}

// Nearest whole pixel, halves away from zero: 30 at scale 1.25 is 37.5 and becomes 38.
int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

}  // namespace

// The index counts from zero and the suffix from one, so index 2 gives ".3". Settings keys and
// autosave names end in it; a different form would no longer find what was stored.
QString MainWindowController::windowSuffix(int index)
{
    return index == 0 ? QString() : QStringLiteral(".%1").arg(index + 1);
}

// Index 1 with profile "work" gives "Quenmar · work · Fenster 2" before localization.
QString MainWindowController::windowTitle(int index, const std::optional<std::string>& profile)
{
    QString title = QStringLiteral("Quenmar");
    if (profile)
        title += QStringLiteral(" · ") + QString::fromStdString(*profile);
    if (index > 0)
        title += localized(" · Fenster %1").arg(index + 1);
    return title;
}

// The clock is kept by reference and must outlive the controller. The two functions are copied
// here, while the view pointers are taken over in buildViews.
MainWindowController::MainWindowController(int index, MainWindowController* cascadeFrom, MainWindowViews views,
                                           const Clock& clock, QObject* parent)
    : QObject(parent), m_index(index), m_clock(clock), m_releaseTerminals(views.releaseTerminals),
      m_focusTile(views.focusTile)
{
    // Only a stored boolean false hides the sidebar. A missing value or one of another type leaves
    // it shown.
    const QVariant visible = quenmarSettingsDefaults().value(QStringLiteral("rightSidebar.visible") + suffix());
    m_isRightSidebarHidden = visible.typeId() == QMetaType::Bool && !visible.toBool();
    // The timer ticks repeatedly and the injected clock decides, so the footer goes at the first
    // tick at or after m_footerHideAt, not after a count of ticks.
    m_footerHideTask.setInterval(50);
    connect(&m_footerHideTask, &QTimer::timeout, this, [this] {
        if (m_clock.monotonic() >= m_footerHideAt)
            hideEmptyFooter();
    });
    // Each move or resize restarts this timer, so a drag writes the settings once, 300 ms after
    // its last event.
    m_frameSave.setSingleShot(true);
    m_frameSave.setInterval(300);
    connect(&m_frameSave, &QTimer::timeout, this, &MainWindowController::saveFrame);
    buildViews(views);
    buildWindow(cascadeFrom);
}

// teardown comes first because it may still save the frame, which needs the window. Deleting the
// window then destroys the views parented below it.
MainWindowController::~MainWindowController()
{
    teardown();
    delete m_window;
}

void MainWindowController::buildViews(const MainWindowViews& views)
{
    m_bar = views.bar ? views.bar : new PlaceholderView(PlaceholderView::Surface::bar);
    m_footer = views.footer ? views.footer : new FooterBarBase;
    m_wallpaper = views.wallpaper ? views.wallpaper : new PlaceholderView(PlaceholderView::Surface::wallpaper);
    m_split = new ThinSplitView(Qt::Horizontal);
    m_leftColumn = new ThinSplitView(Qt::Vertical);
    m_sidebar = views.sidebar ? views.sidebar : new PlaceholderView(PlaceholderView::Surface::tree);
    m_sidebarScroll = scrollFor(m_sidebar);
    m_leftDockPanel = views.leftPanel ? views.leftPanel : new ExtensionPanelBase;
    m_leftDockScroll = scrollFor(m_leftDockPanel);
    m_extensionPanel = views.rightPanel ? views.rightPanel : new ExtensionPanelBase;
    m_rightScroll = scrollFor(m_extensionPanel);
    m_corner = new ModuleCornerView;
    m_workspace = views.workspace ? views.workspace : new PlaceholderView(PlaceholderView::Surface::workspace);
    // An explicit minimum replaces the view's minimum size hint, which could otherwise keep the
    // split from narrowing the workspace.
    m_workspace->setMinimumSize(1, 1);

    // The panels keep this callback; the guarded pointer turns a call after the controller is gone
    // into nothing.
    QPointer<MainWindowController> self(this);
    auto leave = [self] {
        if (self)
            self->focusWorkspace();
    };
    m_leftDockPanel->onLeave = leave;
    m_extensionPanel->onLeave = leave;

    // Only the tree goes in here. The dock and the right sidebar join through applyLeftDock and
    // applyRightSidebar once they have panels.
    m_leftColumn->addWidget(m_sidebarScroll);
    m_leftColumn->setAutosaveName(QStringLiteral("QuenmarLeftDock") + suffix());
    m_split->addWidget(m_leftColumn);
    m_split->addWidget(m_workspace);
    // The workspace takes up changes of the window's width while the left column keeps its own.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setAutosaveName(QStringLiteral("QuenmarSplit") + suffix());
    // Both split views ask the same two limit functions, which tell them apart by the view passed
    // along.
    for (ThinSplitView* view : {m_split, m_leftColumn}) {
        view->constrainMin = [this, view](int divider, int proposed) { return constrainMin(view, divider, proposed); };
        view->constrainMax = [this, view](int divider, int proposed) { return constrainMax(view, divider, proposed); };
        connect(view, &ThinSplitView::subviewsResized, this, [this, view] { splitViewDidResizeSubviews(view); });
    }
}

void MainWindowController::buildWindow(MainWindowController* cascadeFrom)
{
    m_window = new QMainWindow;
    useMainWindowAccessible(m_window);
    // Closing only hides the window; it lives until the destructor deletes it.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setWindowTitle(windowTitle(m_index, launchProfileName()));
    m_content = new FlippedView;
    m_content->setMinimumSize(800, 500);
    m_content->setAutoFillBackground(true);
    // Parent for panes taken out of a split view. Being hidden it keeps them out of sight, and as
    // part of the window it still owns them.
    m_shelf = new QWidget(m_content);
    m_shelf->hide();

    // Later children stack above earlier ones, so the wallpaper goes in first to lie behind the
    // split view.
    m_wallpaper->setParent(m_content);
    m_split->setParent(m_content);
    m_bar->setParent(m_content);
    m_footer->setParent(m_content);
    m_footer->hide();
    m_window->setCentralWidget(m_content);
    m_window->resize(1400, 900);
    m_content->resize(1400, 900);
    // Laid out by hand once, since onResize is not connected yet.
    layoutContent(m_content->rect());
    m_corner->setParent(m_content);
    m_corner->raise();
    QPointer<MainWindowController> self(this);
    m_content->onResize = [self](const QRect& bounds) {
        if (self)
            self->layoutContent(bounds);
    };
    // The workspace's left edge moves with this column, so its moves and resizes must reposition
    // the corner. m_observingCorner tells teardown that the filter is to be removed.
    m_leftColumn->installEventFilter(this);
    m_observingCorner = true;
    applyTheme(true);

    // A stored frame holds, moved onto the screen where it no longer fits
    // there; without one the first window opens centred, a later one a
    // step aside from the window before.
    const QVariant stored = quenmarSettingsDefaults().value(frameName());
    const bool restored = stored.typeId() == QMetaType::QByteArray && m_window->restoreGeometry(stored.toByteArray());
    if (restored) {
        // A screen that became smaller or went since. Only then: before the
        // window shows, Qt still has to put its decorations around it.
        const QRect frame = m_window->frameGeometry();
        // A frame whose centre lies on no screen is brought onto the primary one.
        QScreen* shown = QGuiApplication::screenAt(frame.center()) ?: QGuiApplication::primaryScreen();
        if (shown && !shown->availableGeometry().contains(frame))
            m_window->move(keptInside(frame, shown->availableGeometry()));
    }
    const bool cascades = m_index > 0 && cascadeFrom && cascadeFrom->window();
    QScreen* screen = cascades ? cascadeFrom->window()->screen() : QGuiApplication::primaryScreen();
    // The minimum is applied last and wins: 1400 by 900 becomes 1280 by 720 on a free area of that
    // size, but the width does not fall below the content's 800 on a narrower one.
    if (screen && !restored) {
        // A small screen at a large scale takes less than the usual size;
        // what was stored stays as the user left it.
        m_window->resize(m_window->size().boundedTo(screen->availableGeometry().size()).expandedTo(m_window->minimumSizeHint()));
    }
    if (screen && !restored) {
        std::optional<QPoint> following;
        // The new window is not shown yet and has no decorations to measure, so those of the
        // window before are used. A frame starting at y 50 around content starting at y 80 gives a
        // top margin of 30. For a centred window they stay zero.
        QMargins decorations;
        if (cascades) {
            const QWidget& before = *cascadeFrom->window();
            following = before.pos();
            const QRect frame = before.frameGeometry();
            const QRect inner = before.geometry();
            decorations = QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                   frame.right() - inner.right(), frame.bottom() - inner.bottom());
        }
        m_window->move(newWindowPosition(m_window->size(), screen->availableGeometry(), following, decorations));
    }
    // From here on a move or resize restarts m_frameSave, and a close saves at once.
    m_window->installEventFilter(this);
}

// The result is the frame's corner, decorations included, which is what QWidget::move expects.
// With a 1000 by 700 window and a 1920 by 1080 area at the origin, centring gives (460, 190).
// Following a window at (900, 300) gives (922, 322), which passes the right edge and is pulled
// back to (920, 322).
QPoint MainWindowController::newWindowPosition(QSize size, QRect area, std::optional<QPoint> following,
                                               QMargins decorations)
{
    QRect frame(QPoint(), size.grownBy(decorations));
    frame.moveCenter(area.center());
    if (following)
        frame.moveTopLeft(*following + QPoint(cascadeOffset, cascadeOffset));
    return keptInside(frame, area);
}

QPoint MainWindowController::keptInside(QRect frame, QRect area)
{
    // Back inside where it would pass the right or bottom edge; a window
    // larger than the area keeps its top left corner on it.
    frame.moveRight(std::min(frame.right(), area.right()));
    frame.moveBottom(std::min(frame.bottom(), area.bottom()));
    // Left and top come last so that they win. A frame 1000 wide at x 50 in an area 800 wide is
    // first pulled to x -200 by its right edge, then set back to 0.
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    return frame.topLeft();
}

QString MainWindowController::frameName() const
{
    return QStringLiteral("QuenmarMain") + suffix();
}

// A window not on screen is skipped, so geometry from construction or after a close does not
// replace the stored frame.
void MainWindowController::saveFrame() const
{
    if (m_window && m_window->isVisible())
        quenmarSettingsDefaults().setValue(frameName(), m_window->saveGeometry());
}

// Only observes: the base class result is returned, so the events still reach their widget.
bool MainWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a window being destroyed still hears of its children
    // leaving, when it is no longer a main window to compare with.
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (moved && m_observingCorner && watched == m_leftColumn)
        layoutCorner();
    if (moved && watched == m_window)
        m_frameSave.start();
    // The filter sees the close before the window hides. Afterwards saveFrame would find it
    // invisible and store nothing.
    if (event->type() == QEvent::Close && watched == m_window)
        saveFrame();
    return QObject::eventFilter(watched, event);
}

// At scale 1.5 the bar takes 45 and a shown footer 33, which leaves 822 of 900 for the middle. The
// footer is asked isHidden, not isVisible, because isVisible is also false while the window itself
// is not on screen.
void MainWindowController::layoutContent(const QRect& bounds)
{
    const double scale = currentUIScale();
    const int barHeight = rounded(30 * scale);
    const int footerHeight = m_footer->isHidden() ? 0 : rounded(22 * scale);
    m_bar->setGeometry(0, 0, bounds.width(), barHeight);
    m_footer->setGeometry(0, bounds.height() - footerHeight, bounds.width(), footerHeight);
    const QRect middle(0, barHeight, bounds.width(), std::max(0, bounds.height() - barHeight - footerHeight));
    m_split->setGeometry(middle);
    m_wallpaper->setGeometry(middle);
}

// The square starts two pixels above and left of the workspace and is 16 wide at scale 1. The
// split view gets the same square in its own coordinates. Resizes can be reported before
// buildWindow has made the content, hence the early return.
void MainWindowController::layoutCorner()
{
    if (!m_content)
        return;
    const QPoint origin = m_workspace->mapTo(m_content, QPoint(0, 0));
    const int side = rounded(14 * currentUIScale()) + 2;
    const QRect frame(origin.x() - 2, origin.y() - 2, side, side);
    m_corner->setGeometry(frame);
    m_corner->update();
    const QRect inSplit(m_split->mapFrom(m_content, frame.topLeft()), frame.size());
    if (inSplit != m_split->cornerRect())
        m_split->setCornerRect(inSplit);
}

void MainWindowController::focusWorkspace()
{
    if (!focusTile())
        m_workspace->setFocus(Qt::OtherFocusReason);
}

// When the application supplied a function its answer is final, even false; the focus proxy is
// tried only without one.
bool MainWindowController::focusTile()
{
    if (m_focusTile)
        return m_focusTile();
    // A workspace that does not tell its tiles hands the keyboard on through
    // its focus proxy, if it has one.
    if (!m_workspace->focusProxy())
        return false;
    m_workspace->setFocus(Qt::OtherFocusReason);
    return true;
}

void MainWindowController::returnKeyboard(QWidget* before)
{
    // `before` must be null or still alive, since its state is read here.
    if (before && takesKeyboardBack(before)) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (focusTile())
        return;
    // A left column taken out sits on the hidden shelf, where the tree cannot take the keyboard;
    // the workspace takes it then.
    if (m_split->holds(m_leftColumn))
        m_sidebar->setFocus(Qt::OtherFocusReason);
    else
        m_workspace->setFocus(Qt::OtherFocusReason);
}

// A tile's terminal, the tree or a control of the window that is still shown
// in it; not the bare workspace, which only passes the keyboard on, and
// nothing in a panel.
bool MainWindowController::takesKeyboardBack(const QWidget* widget) const
{
    if (widget == m_workspace || widget->window() != m_window || !widget->isVisible() || !widget->isEnabled() ||
        widget->focusPolicy() == Qt::NoFocus)
        return false;
    // The walk starts at the widget itself, so a panel is refused as well as anything nested in
    // it.
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (qobject_cast<const ChildPanel*>(up))
            return false;
    }
    return true;
}

// Asks the window for its focus widget, not the application, so the answer also holds while
// another window is active.
bool MainWindowController::holdsFocus(const QWidget* view) const
{
    const QWidget* focused = m_window ? m_window->focusWidget() : nullptr;
    return focused && (focused == view || view->isAncestorOf(focused));
}

void MainWindowController::setRightDockPanels(const QList<PanelEntry>& panels)
{
    setDockPanels(m_extensionPanel, panels, &MainWindowController::applyRightSidebar);
}

void MainWindowController::setLeftDockPanels(const QList<PanelEntry>& panels)
{
    setDockPanels(m_leftDockPanel, panels, &MainWindowController::applyLeftDock);
}

// Shared by both docks; `apply` then shows or hides the column to match. The selection is compared
// with the new list before that list is stored. With B selected, going from A, B to B, C leaves
// the keyboard alone, while going to A, C hands it to the workspace.
void MainWindowController::setDockPanels(ExtensionPanelBase* view, const QList<PanelEntry>& panels,
                                         void (MainWindowController::*apply)())
{
    if (panels == view->panels)
        return;
    const bool selectedGoes = !view->selectedTab || std::ranges::none_of(panels, [&](const PanelEntry& entry) {
        return entry.name == *view->selectedTab;
    });
    if (holdsFocus(view) && selectedGoes)
        focusWorkspace();
    view->panels = panels;
    view->panelsChanged();
    (this->*apply)();
}

// An emptied footer stays for footerLinger, so entries that return sooner cancel the hiding and
// cause no new layout.
void MainWindowController::setFooterEntries(const QList<FooterEntry>& entries)
{
    if (entries != m_footer->entries) {
        m_footer->entries = entries;
        m_footer->update();
    }
    if (!entries.isEmpty()) {
        m_footerHideTask.stop();
        if (m_footer->isHidden() && m_content) {
            m_footer->show();
            layoutContent(m_content->rect());
        }
        return;
    }
    // A hide already pending keeps its deadline: emptied at 0 ms and again at 1000 ms, the footer
    // still goes at about 1500 ms.
    if (m_footer->isHidden() || m_footerHideTask.isActive())
        return;
    m_footerHideAt = m_clock.monotonic() + footerLinger;
    m_footerHideTask.start();
}

void MainWindowController::hideEmptyFooter()
{
    m_footerHideTask.stop();
    if (m_footer->entries.isEmpty() && !m_footer->isHidden() && m_content) {
        // Hidden before the layout runs, because layoutContent reads the footer's state to decide
        // its height.
        m_footer->hide();
        layoutContent(m_content->rect());
    }
}

void MainWindowController::applyTheme(bool includingWindow)
{
    const ColorTheme theme = ColorTheme::current();
    if (includingWindow && m_content) {
        // The window's own controls (its menu bar) take the theme too.
        m_window->setPalette(themePalette(theme));
        QPalette palette = m_content->palette();
        palette.setColor(QPalette::Window, theme.bg);
        m_content->setPalette(palette);
    }
    m_split->update();
    m_leftColumn->update();
    // The bar and footer heights depend on the UI scale, which layoutContent reads afresh.
    if (m_content)
        layoutContent(m_content->rect());
    // The cast gives the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* view : {m_wallpaper, m_bar, static_cast<QWidget*>(m_footer), m_sidebar})
        view->update();
    m_extensionPanel->rebuildLines();
    m_leftDockPanel->rebuildLines();
    layoutCorner();
}

// Can run more than once: the flag, the stopped timers and the emptied function leave nothing for
// a second call.
void MainWindowController::teardown()
{
    if (m_observingCorner) {
        m_leftColumn->removeEventFilter(this);
        m_observingCorner = false;
    }
    m_footerHideTask.stop();
    // A move or resize still waiting for its delay is saved now, not lost.
    if (m_frameSave.isActive()) {
        m_frameSave.stop();
        saveFrame();
    }
    // The member is cleared before the function runs, so a nested teardown cannot release twice.
    if (m_releaseTerminals)
        std::exchange(m_releaseTerminals, nullptr)();
}

// The columns.

void MainWindowController::takeOut(QWidget* pane)
{
    // Changing the parent removes the pane from its split view without deleting it, ready to be
    // added again.
    pane->setParent(m_shelf);
}

std::optional<double> MainWindowController::storedNumber(const QString& key) const
{
    const QVariant value = quenmarSettingsDefaults().value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

void MainWindowController::storeNumber(const QString& key, double value) const
{
    quenmarSettingsDefaults().setValue(key, value);
}

void MainWindowController::toggleSidebar()
{
    if (m_split->holds(m_leftColumn)) {
        // Read while the column is still laid out, and raised to 120 if narrower, so it comes back
        // at a usable width.
        m_lastSidebarWidth = std::max<double>(minimumSidebarWidth, m_leftColumn->width());
        // Hidden with the keyboard in it, Qt would hand the keyboard to
        // whatever comes next in the window.
        const bool hadKeyboard = holdsFocus(m_leftColumn);
        takeOut(m_leftColumn);
        m_split->refresh();
        // Runs after the column has left the split view, so returnKeyboard does not choose the
        // tree inside it.
        if (hadKeyboard)
            returnKeyboard(nullptr);
    } else {
        m_split->insertWidget(0, m_leftColumn);
        m_leftColumn->show();
        m_split->setStretchFactor(0, 0);
        m_split->refresh();
        m_split->moveDivider(0, rounded(m_lastSidebarWidth));
    }
}

// The sidebar shows when the user has not hidden it and it has panels. Nothing happens when that
// already holds, so callers may call this after each change.
void MainWindowController::applyRightSidebar()
{
    const bool wanted = !m_isRightSidebarHidden && !m_extensionPanel->panels.isEmpty();
    const bool shown = m_split->holds(m_rightScroll);
    if (wanted == shown)
        return;
    // Adding or removing a pane can redistribute the widths, so the left column's is noted here
    // and put back at the end.
    const int leftWidth = m_split->holds(m_leftColumn) ? m_leftColumn->width() : 0;
    if (wanted) {
        // A missing width gives 260, and a stored 90 is raised to 120.
        const double width = std::max(minimumSidebarWidth,
                                      storedNumber(QStringLiteral("rightSidebar.width") + suffix()).value_or(defaultSidebarWidth));
        m_rightScroll->resize(rounded(width), m_split->height());
        m_split->addWidget(m_rightScroll);
        m_rightScroll->show();
        m_split->refresh();
        m_split->setStretchFactor(m_split->indexOf(m_rightScroll), 0);
        // The last divider's index is two less than the number of panes: 1 with the left column
        // shown, 0 without it.
        const int last = static_cast<int>(m_split->arrangedPanes().size()) - 2;
        // Divider positions count from the left: a sidebar of 260 in a split of 1400 puts it at
        // 1140 less its own thickness.
        m_split->moveDivider(last, m_split->width() - rounded(width) - ThinSplitView::dividerThickness);
    } else {
        if (holdsFocus(m_extensionPanel))
            focusWorkspace();
        takeOut(m_rightScroll);
        m_split->refresh();
    }
    if (m_split->holds(m_leftColumn))
        m_split->moveDivider(0, leftWidth);
}

// The choice is stored, so it holds at the next start as well. The result tells whether the
// keyboard really arrived in the panel; it is false without panels.
bool MainWindowController::showRightSidebar()
{
    if (m_extensionPanel->panels.isEmpty())
        return false;
    if (m_isRightSidebarHidden) {
        m_isRightSidebarHidden = false;
        quenmarSettingsDefaults().setValue(QStringLiteral("rightSidebar.visible") + suffix(), true);
        applyRightSidebar();
    }
    m_extensionPanel->setFocus(Qt::OtherFocusReason);
    return holdsFocus(m_extensionPanel);
}

// Without panels nothing appears, but the choice is stored and takes effect once panels arrive.
void MainWindowController::toggleRightSidebar()
{
    m_isRightSidebarHidden = !m_isRightSidebarHidden;
    quenmarSettingsDefaults().setValue(QStringLiteral("rightSidebar.visible") + suffix(), !m_isRightSidebarHidden);
    applyRightSidebar();
}

void MainWindowController::applyLeftDock()
{
    const bool hasPanels = !m_leftDockPanel->panels.isEmpty();
    const bool shown = m_leftColumn->holds(m_leftDockScroll);
    if (shown == hasPanels)
        return;
    if (shown) {
        // The keyboard leaves while the dock is still in the window's visible tree; afterwards Qt
        // would pick its next holder.
        if (holdsFocus(m_leftDockPanel))
            focusWorkspace();
        takeOut(m_leftDockScroll);
        m_leftColumn->refresh();
        return;
    }
    // The dock comes in at the height it had, as little as nothing the
    // first time.
    const int dockHeight = std::max(0, m_leftDockScroll->height());
    m_leftColumn->addWidget(m_leftDockScroll);
    m_leftDockScroll->show();
    // The tree takes up changes of the column's height and the dock keeps its own.
    m_leftColumn->setStretchFactor(m_leftColumn->indexOf(m_leftDockScroll), 0);
    m_leftColumn->setStretchFactor(m_leftColumn->indexOf(m_sidebarScroll), 1);
    m_leftColumn->refresh();
    const int treeHeight = m_leftColumn->height() - dockHeight - ThinSplitView::dividerThickness;
    m_leftColumn->setSizes({std::max(0, treeHeight), dockHeight});
    // A tall column gives the dock about 220, a short one half: at 870 the divider goes to 650, at
    // 400 to 200.
    if (m_leftDockScroll->height() < 60) {
        const double h = m_leftColumn->height();
        m_leftColumn->moveDivider(0, rounded(std::max(h - 220, h * 0.5)));
    }
}

void MainWindowController::restoreSidebarWidths()
{
    const QString key = QStringLiteral("sidebar.width") + suffix();
    const QList<QWidget*> panes = m_split->arrangedPanes();
    // A stored width wins. Otherwise the default applies only if the first pane is narrower than
    // the minimum.
    if (const auto stored = storedNumber(key))
        m_split->moveDivider(0, rounded(*stored));
    else if (!panes.isEmpty() && m_split->paneExtent(panes.first()) < minimumSidebarWidth)
        m_split->moveDivider(0, rounded(defaultSidebarWidth));
    // Set after the divider moves, so that resizes before this point cannot overwrite the stored
    // width before it is read. The width actually reached is then stored explicitly.
    m_sidebarWidthRestored = true;
    if (m_split->holds(m_leftColumn))
        storeNumber(key, m_leftColumn->width());
}

// Divider n lies between panes n and n + 1, so the sidebar's is the one just before it.
bool MainWindowController::isRightSidebarDivider(int divider) const
{
    const QList<QWidget*> panes = m_split->arrangedPanes();
    return divider >= 0 && divider + 1 < panes.size() && panes[divider + 1] == m_rightScroll;
}

// The tree keeps at least 80 of the column, and the right sidebar's divider may not pass left of
// the middle.
int MainWindowController::constrainMin(const ThinSplitView* view, int divider, int proposed) const
{
    if (view == m_leftColumn)
        return 80;
    if (view == m_split && isRightSidebarDivider(divider))
        return std::max(proposed, m_split->width() / 2);
    return proposed;
}

// In a column 500 high the divider stops at 440, leaving 60 for the dock. The left column's
// divider stops at the middle of the split: 700 of 1400.
int MainWindowController::constrainMax(const ThinSplitView* view, int divider, int proposed) const
{
    if (view == m_leftColumn)
        return m_leftColumn->height() - 60;
    if (view == m_split && isRightSidebarDivider(divider))
        return proposed;
    return std::min(proposed, m_split->width() / 2);
}

void MainWindowController::splitViewDidResizeSubviews(ThinSplitView* view)
{
    if (view != m_split) {
        if (view == m_leftColumn)
            layoutCorner();
        return;
    }
    // A shrinking window can leave a column above half without a drag. The extra pixel absorbs
    // rounding: in a split of 1401 half is 700.5, the divider goes to 701, and that width does not
    // count as too wide again.
    const double half = m_split->width() / 2.0;
    if (m_split->holds(m_leftColumn)) {
        if (m_leftColumn->width() > half + 1)
            m_split->moveDivider(0, rounded(half));
        if (m_sidebarWidthRestored)
            storeNumber(QStringLiteral("sidebar.width") + suffix(), m_leftColumn->width());
    }
    if (m_split->holds(m_rightScroll)) {
        const int last = static_cast<int>(m_split->arrangedPanes().size()) - 2;
        if (m_rightScroll->width() > half + 1)
            m_split->moveDivider(last, m_split->width() - rounded(half));
        // A width of zero is not stored, as it would replace the last usable one.
        if (m_rightScroll->width() > 0)
            storeNumber(QStringLiteral("rightSidebar.width") + suffix(), m_rightScroll->width());
    }
    layoutCorner();
}

}  // namespace quenmar
