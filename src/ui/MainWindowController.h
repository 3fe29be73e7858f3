#pragma once

#include "core/Clock.h"
#include "model/FooterItem.h"
#include "ui/MainWindowViews.h"
#include "model/PanelTree.h"

#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>

class QScrollArea;

namespace quenmar {

class ExtensionPanelBase;
class FlippedView;
class FooterBarBase;
class ModuleCornerView;
class ThinSplitView;

// Builds and owns one main window: the status bar along the top, below it
// the split view of the left column (tree above an optional dock of
// extension panels), the workspace and an optional right sidebar, the
// wallpaper behind, and the extension footer along the bottom while
// extensions supply footer items. It keeps the columns' widths per window
// in the profile's settings.
class MainWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr double defaultSidebarWidth = 260;
    static constexpr double minimumSidebarWidth = 120;
    static constexpr std::chrono::milliseconds footerLinger{1500};

    // The window is built but not yet on screen.
    MainWindowController(int index, MainWindowController* cascadeFrom, MainWindowViews views = {},
                         const Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~MainWindowController() override;

    // "" for the first window, ".2" for the second, and so on.
    static QString windowSuffix(int index);
    static QString windowTitle(int index, const std::optional<std::string>& profile);
    // Where a new window of `size` opens on a screen's free `area`: centred,
    // or a step below and right of the window it follows (whose frame's
    // decorations, `decorations`, it will have too); moved back inside the
    // area where that would pass its right or bottom edge.
    static QPoint newWindowPosition(QSize size, QRect area, std::optional<QPoint> following = std::nullopt,
                                    QMargins decorations = {});
    // Where a frame's top left corner goes so the frame lies in the area.
    static QPoint keptInside(QRect frame, QRect area);

    int index() const { return m_index; }
    QString suffix() const { return windowSuffix(m_index); }
    QMainWindow* window() const { return m_window; }
    FlippedView* content() const { return m_content; }
    QWidget* bar() const { return m_bar; }
    FooterBarBase* footer() const { return m_footer; }
    QWidget* wallpaper() const { return m_wallpaper; }
    ThinSplitView* split() const { return m_split; }
    ThinSplitView* leftColumn() const { return m_leftColumn; }
    QScrollArea* sidebarScroll() const { return m_sidebarScroll; }
    QWidget* sidebar() const { return m_sidebar; }
    QScrollArea* leftDockScroll() const { return m_leftDockScroll; }
    ExtensionPanelBase* leftDockPanel() const { return m_leftDockPanel; }
    QWidget* workspace() const { return m_workspace; }
    QScrollArea* rightScroll() const { return m_rightScroll; }
    ExtensionPanelBase* extensionPanel() const { return m_extensionPanel; }
    ModuleCornerView* corner() const { return m_corner; }
    double lastSidebarWidth() const { return m_lastSidebarWidth; }
    bool isRightSidebarHidden() const { return m_isRightSidebarHidden; }
    bool sidebarWidthRestored() const { return m_sidebarWidthRestored; }
    bool footerHidePending() const { return m_footerHideTask.isActive(); }

    void setRightDockPanels(const QList<PanelEntry>& panels);
    void setLeftDockPanels(const QList<PanelEntry>& panels);
    void setFooterEntries(const QList<FooterEntry>& entries);
    void applyTheme(bool includingWindow);
    void layoutCorner();
    void layoutContent(const QRect& bounds);
    void focusWorkspace();
    // After a panel over the window closed, or a column that had the
    // keyboard was hidden: the keyboard goes back to `before`, what had it
    // when the panel opened, while that can still take it; else to the
    // focused tile, else to the tree.
    void returnKeyboard(QWidget* before);
    void teardown();

    void toggleSidebar();
    bool showRightSidebar();
    void toggleRightSidebar();
    void restoreSidebarWidths();
    void applyRightSidebar();
    void applyLeftDock();
    bool isRightSidebarDivider(int divider) const;

    // The limits of the two split views.
    int constrainMin(const ThinSplitView* view, int divider, int proposed) const;
    int constrainMax(const ThinSplitView* view, int divider, int proposed) const;
    void splitViewDidResizeSubviews(ThinSplitView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildViews(const MainWindowViews& views);
    void buildWindow(MainWindowController* cascadeFrom);
    void setDockPanels(ExtensionPanelBase* view, const QList<PanelEntry>& panels, void (MainWindowController::*apply)());
    void takeOut(QWidget* pane);
    bool holdsFocus(const QWidget* view) const;
    bool focusTile();
    bool takesKeyboardBack(const QWidget* widget) const;
    void storeNumber(const QString& key, double value) const;
    std::optional<double> storedNumber(const QString& key) const;
    void hideEmptyFooter();
    void saveFrame() const;
    QString frameName() const;

    int m_index;
    const Clock& m_clock;
    std::function<void()> m_releaseTerminals;
    std::function<bool()> m_focusTile;
    QPointer<QMainWindow> m_window;
    FlippedView* m_content = nullptr;
    QWidget* m_shelf = nullptr;
    QWidget* m_bar = nullptr;
    FooterBarBase* m_footer = nullptr;
    QWidget* m_wallpaper = nullptr;
    ThinSplitView* m_split = nullptr;
    ThinSplitView* m_leftColumn = nullptr;
    QScrollArea* m_sidebarScroll = nullptr;
    QWidget* m_sidebar = nullptr;
    QScrollArea* m_leftDockScroll = nullptr;
    ExtensionPanelBase* m_leftDockPanel = nullptr;
    QWidget* m_workspace = nullptr;
    QScrollArea* m_rightScroll = nullptr;
    ExtensionPanelBase* m_extensionPanel = nullptr;
    ModuleCornerView* m_corner = nullptr;
    bool m_observingCorner = false;
    QTimer m_footerHideTask;
    std::chrono::steady_clock::time_point m_footerHideAt;
    QTimer m_frameSave;
    double m_lastSidebarWidth = defaultSidebarWidth;
    bool m_isRightSidebarHidden = false;
    bool m_sidebarWidthRestored = false;
};

}  // namespace quenmar
