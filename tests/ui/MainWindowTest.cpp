/*
 * Opens real main windows and checks their titles, frames, columns, footer and focus through the
 * controller. State goes by way of the settings: a window stores widths, wishes and its frame
 * under keys with its own suffix, and one opened later with the same index reads them back.
 * Sidebar widths are stored only after restoreSidebarWidths, so tests about stored widths call it
 * first. The footer's delay runs on the fixture's manual clock, and checks of the focus need the
 * window activated beforehand.
 */
#include "ui/ExtensionPanelBase.h"
#include "ui/FlippedView.h"
#include "ui/FooterBarBase.h"
#include "ui/MainWindowController.h"
#include "ui/ModuleCornerView.h"
#include "ui/ThinSplitView.h"
#include "model/Settings.h"

#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "UiFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using quenmar::FooterEntry;
using quenmar::MainWindowController;
using quenmar::MainWindowViews;
using quenmar::PanelEntry;
using quenmar::Settings;
using quenmar::test::drag;
using quenmar::ThinSplitView;

namespace {

class MainWindowTest : public quenmar::test::UiTest {
protected:
    // The index is counted from zero and picks the window's settings keys; the controller passed
    // as from is the window the new one is placed after. A failed wait is only recorded, because
    // ASSERT_TRUE cannot be used in a function that returns a value.
    std::unique_ptr<MainWindowController> open(int index, MainWindowController* from = nullptr,
                                               MainWindowViews views = {})
    {
        auto controller = std::make_unique<MainWindowController>(index, from, views, m_clock);
        controller->window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        return controller;
    }
    // A failed assertion here leaves only this helper; the test that called it goes on.
    void activate(MainWindowController& controller)
    {
        QApplication::setActiveWindow(controller.window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    }
    // The content may end up larger than asked, since it has a minimum size. Pending events are
    // run so that the layout has settled before it is measured.
    void resizeContent(MainWindowController& controller, QSize size)
    {
        controller.window()->resize(size);
        QApplication::processEvents();
    }
    QVariant stored(const QString& key) { return settings().value(key); }
};

FooterEntry footerEntry(const QString& text)
{
    FooterEntry entry{"ext", {}};
    // The text serves as the id too, so entries with different texts are different entries.
    entry.item.id = text;
    entry.item.text = text;
    return entry;
}

const QList<PanelEntry> twoPanels{{"git", {"Git", {}}}, {"todo", {"Aufgaben", {}}}};

TEST_F(MainWindowTest, WindowsKeepTheirOwnTitlesFramesAndWidths)
{
    EXPECT_EQ(MainWindowController::windowTitle(0, std::nullopt), "Quenmar");
    EXPECT_EQ(MainWindowController::windowTitle(0, "p"), "Quenmar · p");
    // The title counts from one and the index from zero, and the first window carries no number.
    EXPECT_EQ(MainWindowController::windowTitle(1, "p"), "Quenmar · p · Fenster 2");
    EXPECT_EQ(MainWindowController::windowTitle(2, std::nullopt), "Quenmar · Fenster 3");

    auto first = open(0);
    auto second = open(1, first.get());
    EXPECT_EQ(second->suffix(), ".2");
    // The screen here is smaller than a window: the second one stays on it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(second->window()->pos(), screen.topLeft());
    // Both windows have to restore their widths before the divider moves, since a width is not
    // stored earlier. Otherwise the check of the first window's key would prove nothing.
    second->restoreSidebarWidths();
    first->restoreSidebarWidths();
    second->split()->moveDivider(0, 300);
    EXPECT_EQ(stored("sidebar.width.2").toInt(), 300);
    EXPECT_NE(stored("sidebar.width").toInt(), 300);
    second->toggleRightSidebar();
    EXPECT_EQ(stored("rightSidebar.visible.2"), QVariant(false));
    EXPECT_FALSE(stored("rightSidebar.visible").isValid());
    // An odd size that no default would give, so that it can be recognised when the window opens
    // again.
    second->window()->resize(1111, 777);
    second->window()->close();
    // The second window's frame is its own: the next second window opens with it.
    EXPECT_TRUE(stored("QuenmarMain.2").isValid());
    // The first window may have stored its own frame meanwhile, never the second's.
    EXPECT_NE(stored("QuenmarMain"), stored("QuenmarMain.2"));

    // A stored wish to hide the right sidebar is read when the window opens.
    auto again = open(1);
    EXPECT_TRUE(again->isRightSidebarHidden());
    EXPECT_EQ(again->window()->size(), QSize(1111, 777));
    EXPECT_NE(first->window()->size(), QSize(1111, 777));
}

// A screen smaller than the usual first frame (a laptop at a large scale):
// the new window opens on it whole, a stored frame as it was left.
TEST_F(MainWindowTest, ANewWindowOpensWithinItsScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The test means something only on a screen narrower than the usual first frame.
    ASSERT_LT(screen.width(), 1400);
    auto first = open(0);
    // Where the window's own minimum exceeds the screen, the minimum wins, so the limit is the
    // larger of the two in each direction.
    const QSize fits = screen.size().expandedTo(first->window()->minimumSizeHint());
    EXPECT_LE(first->window()->width(), fits.width());
    EXPECT_LE(first->window()->height(), fits.height());
    EXPECT_LE((first->window()->frameGeometry().center() - screen.center()).manhattanLength(), 8);
    EXPECT_GE(first->content()->width(), 800);
    // So does the next one, which cannot step aside from the first.
    auto second = open(1, first.get());
    // A window whose minimum is larger than the screen cannot lie within it, so only the part up
    // to the screen's size has to.
    EXPECT_TRUE(screen.contains(QRect(second->window()->pos(), second->window()->size().boundedTo(screen.size()))));
    EXPECT_EQ(second->window()->size(), first->window()->size());
}

// After a start every window is where it was left, the first one too (not
// centred again), moved back onto the screen where it hung off it.
TEST_F(MainWindowTest, TheFirstWindowComesBackWhereItWasLeft)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(800, 500);
    // The first place is 40 below the screen's top; at the second, only 100 of the window's 500
    // rows are still on the screen.
    for (const int top : {40, screen.height() - 100}) {
        auto first = open(0);
        first->window()->resize(size);
        const QPoint left = screen.topLeft() + QPoint(0, top);
        first->window()->move(left);
        // Moving a window may take effect only later, and closing it too early would store the old
        // place.
        ASSERT_TRUE(QTest::qWaitFor([&] { return first->window()->pos() == left; }));
        first->window()->close();
        // The old controller goes before the next one opens, as it would between two starts of the
        // program.
        first.reset();
        auto again = open(0);
        const QRect back(again->window()->pos(), again->window()->size());
        EXPECT_EQ(back.size(), size) << top;
        // Within the frame Qt puts around a window on a screen no wider.
        if (QRect(left, size).bottom() <= screen.bottom())
            EXPECT_LE((back.topLeft() - left).manhattanLength(), 4) << back.y();
        else
            EXPECT_TRUE(screen.contains(back)) << back.y();
    }
}

// A later window opens a step below and right of the one before, moved
// back onto the screen where it would hang off it: a second window placed far
// on a 1600 × 1000 screen, with a 30-point title bar, and others.
TEST(NewWindowPosition, CascadesWithinTheScreen)
{
    const QRect screen(0, 0, 1600, 1000);
    const QRect belowPanel(0, 28, 1600, 972);
    const QMargins titleBar(0, 30, 0, 0);
    // The step is 22 both ways, and title bar and window have to stay within the area. After (100,
    // 50) a 1400 × 900 window would be at (122, 72), but 1000 - 930 allows only 70; after (190,
    // 100) the 212 is cut to 1600 - 1400 = 200. Where the frame does not fit, the top left corner
    // wins: 950 + 30 exceeds the 972 below the panel, so y is 28. Without a window before it, it
    // is centred: (1600 - 1000) / 2 = 300.
    const struct {
        QSize size;
        QRect area;
        std::optional<QPoint> following;
        QPoint position;
    } cases[] = {
        {{1000, 600}, screen, std::nullopt, {300, 200}},
        {{1000, 600}, screen, QPoint(100, 100), {122, 122}},
        {{1400, 900}, screen, QPoint(100, 50), {122, 70}},
        {{1400, 600}, screen, QPoint(190, 100), {200, 122}},
        {{1400, 950}, belowPanel, QPoint(0, 28), {22, 28}},
        {{2000, 1200}, belowPanel, QPoint(0, 28), {0, 28}},
    };
    for (const auto& c : cases) {
        const QMargins decorations = c.following ? titleBar : QMargins();
        const QPoint position = MainWindowController::newWindowPosition(c.size, c.area, c.following, decorations);
        EXPECT_EQ(position, c.position) << c.size.width() << "×" << c.size.height();
        const QRect frame(position, c.size.grownBy(decorations));
        // The last two cases have frames larger than their area, so for them the position alone is
        // checked.
        if (frame.width() <= c.area.width() && frame.height() <= c.area.height())
            EXPECT_TRUE(c.area.contains(frame)) << c.size.width() << "×" << c.size.height();
    }
}

TEST_F(MainWindowTest, ContentKeepsItsMinimumAndBarsFollowTheScale)
{
    auto controller = open(0);
    resizeContent(*controller, QSize(500, 300));
    EXPECT_GE(controller->content()->width(), 800);
    EXPECT_GE(controller->content()->height(), 500);

    applyLook("mocha", 1.5);
    // The footer takes space only while it is shown, so it needs an entry before the heights are
    // compared.
    controller->setFooterEntries({footerEntry("läuft")});
    controller->applyTheme(false);
    const QRect bounds = controller->content()->rect();
    // At scale 1.5 the bar is 1.5 × 30 = 45 high and the footer 1.5 × 22 = 33. The columns between
    // them get the rest, the height less 78.
    EXPECT_EQ(controller->bar()->geometry(), QRect(0, 0, bounds.width(), 45));
    EXPECT_EQ(controller->footer()->geometry(), QRect(0, bounds.height() - 33, bounds.width(), 33));
    EXPECT_EQ(controller->split()->geometry(), QRect(0, 45, bounds.width(), bounds.height() - 78));
    EXPECT_EQ(controller->wallpaper()->geometry(), controller->split()->geometry());
}

TEST_F(MainWindowTest, FooterShowsAtOnceAndGoesOnlyAfterItLingered)
{
    auto controller = open(0);
    const auto footer = controller->footer();
    EXPECT_TRUE(footer->isHidden());
    controller->setFooterEntries({footerEntry("eins")});
    EXPECT_FALSE(footer->isHidden());

    // Gone and back within the linger: the footer stays.
    controller->setFooterEntries({});
    m_clock.advance(std::chrono::milliseconds(1000));
    // The linger is measured on the manual clock; the short real wait only gives the controller
    // time to look at it.
    QTest::qWait(120);
    controller->setFooterEntries({footerEntry("zwei")});
    // Now 2000 have passed since the entries went, more than the 1500 that hide the footer below.
    // It stays because the new entry called the hiding off.
    m_clock.advance(std::chrono::milliseconds(1000));
    QTest::qWait(120);
    EXPECT_FALSE(footer->isHidden());
    EXPECT_FALSE(controller->footerHidePending());

    controller->setFooterEntries({});
    QTest::qWait(120);
    EXPECT_FALSE(footer->isHidden()) << "the clock has not moved";
    m_clock.advance(std::chrono::milliseconds(1500));
    EXPECT_TRUE(QTest::qWaitFor([&] { return footer->isHidden(); }, 2000));
    // Once the footer is gone, the columns reach down to the content's lower edge.
    EXPECT_EQ(controller->split()->geometry().bottom(), controller->content()->rect().bottom());
}

TEST_F(MainWindowTest, PanelListsTouchNothingWhenEqualAndHandFocusBack)
{
    auto tile = new QLineEdit;
    auto workspace = new QWidget;
    tile->setParent(workspace);
    // Focus given to the workspace goes on to the tile, which is how the test can tell that the
    // keyboard went back to it.
    workspace->setFocusProxy(tile);
    auto controller = open(0, nullptr, {.workspace = workspace, .releaseTerminals = {}, .focusTile = {}});
    activate(*controller);

    controller->setRightDockPanels(twoPanels);
    ASSERT_TRUE(controller->showRightSidebar());
    // The second tab is chosen because a rebuilt panel could fall back to the first, and the check
    // would then not notice.
    controller->extensionPanel()->selectedTab = "todo";
    // Counts moves of the dividers: setting an equal list must not lay out the columns again.
    QSignalSpy moved(controller->split(), &ThinSplitView::splitterMoved);
    controller->setRightDockPanels(twoPanels);
    EXPECT_EQ(controller->extensionPanel()->selectedTab, "todo");
    EXPECT_EQ(QApplication::focusWidget(), controller->extensionPanel());
    EXPECT_EQ(moved.count(), 0);

    // The selected tab goes: the focused tile takes the keyboard.
    controller->setRightDockPanels({twoPanels.first()});
    EXPECT_EQ(QApplication::focusWidget(), tile);
    // The sidebar itself stays, as one panel is left, and that panel becomes the selected one.
    EXPECT_EQ(controller->extensionPanel()->selectedTab, "git");
}

TEST_F(MainWindowTest, ACornerClickReachesTheViewBelow)
{
    auto controller = open(0);
    controller->restoreSidebarWidths();
    controller->layoutCorner();
    const QRect corner = controller->corner()->geometry();
    ASSERT_FALSE(corner.isEmpty());
    const QPoint inside = corner.center();
    // Like the delivery of clicks, childAt passes over widgets that are transparent for the mouse,
    // so this is the widget a click on the corner would reach.
    QWidget* hit = controller->content()->childAt(inside);
    ASSERT_NE(hit, nullptr);
    EXPECT_NE(hit, controller->corner());
    EXPECT_TRUE(controller->split()->isAncestorOf(hit));
    // The split view keeps the corner free of its divider band.
    EXPECT_EQ(controller->split()->cornerRect(),
              QRect(controller->split()->mapFrom(controller->content(), corner.topLeft()), corner.size()));
}

// The columns.

TEST_F(MainWindowTest, DraggedDividersKeepTheirHalves)
{
    auto controller = open(0);
    resizeContent(*controller, QSize(1000, 700));
    auto split = controller->split();
    // The halves checked below are halves of this width, so 500 is the furthest either sidebar may
    // reach.
    ASSERT_EQ(split->width(), 1000);
    controller->restoreSidebarWidths();
    const int y = split->height() / 2;

    // The press lands just beside the divider's position, within the band that takes the mouse.
    // The drag asks for 760 and stops at 500.
    drag(split, {split->dividerPosition(0) + 3, y}, {760, y});
    EXPECT_EQ(split->dividerPosition(0), 500);

    controller->setRightDockPanels(twoPanels);
    ASSERT_TRUE(split->holds(controller->rightScroll()));
    EXPECT_EQ(controller->rightScroll()->width(), 260);
    // Letting go at 300 would make the right sidebar about 700 wide; it stops at half.
    drag(split, {split->dividerPosition(1) - 2, y}, {300, y});
    EXPECT_EQ(split->dividerPosition(1), 500);

    // Narrowing the window brings both back to half at once.
    controller->split()->moveDivider(0, 300);
    controller->split()->moveDivider(1, 620);
    resizeContent(*controller, QSize(820, 700));
    EXPECT_LE(controller->leftColumn()->width(), split->width() / 2 + 1);
    EXPECT_LE(controller->rightScroll()->width(), split->width() / 2 + 1);
    // What is stored follows the width the narrower window leaves, not the one last set by hand.
    EXPECT_EQ(stored("rightSidebar.width").toInt(), controller->rightScroll()->width());
}

TEST_F(MainWindowTest, SidebarsShowAtTheirStoredOrDefaultWidths)
{
    auto controller = open(0);
    resizeContent(*controller, QSize(1200, 700));
    auto split = controller->split();
    controller->restoreSidebarWidths();

    // A width of 90 is below the least a sidebar keeps, so it comes back with 120.
    split->moveDivider(0, 90);
    controller->toggleSidebar();
    EXPECT_FALSE(split->holds(controller->leftColumn()));
    controller->toggleSidebar();
    EXPECT_EQ(controller->leftColumn()->width(), 120);

    struct Case {
        QVariant stored;
        int width;
    };
    // 50 is raised to the minimum of 120. A text that is no number and a missing value both give
    // the default of 260, while the floating-point 310.0 is taken as it is.
    for (const Case& c : {Case{50, 120}, Case{"breit", 260}, Case{QVariant(), 260}, Case{310.0, 310}}) {
        if (c.stored.isValid())
            settings().setValue("rightSidebar.width", c.stored);
        else
            settings().remove("rightSidebar.width");
        controller->setRightDockPanels(twoPanels);
        EXPECT_EQ(controller->rightScroll()->width(), c.width) << c.stored.toString().toStdString();
        EXPECT_EQ(controller->leftColumn()->width(), 120) << "the left column keeps its width";
        // Without panels the sidebar leaves the split view, so the next round has to read the
        // setting again.
        controller->setRightDockPanels({});
        EXPECT_FALSE(split->holds(controller->rightScroll()));
    }
}

TEST_F(MainWindowTest, TheRightSidebarFollowsTheWishAndThePanels)
{
    auto controller = open(0);
    activate(*controller);
    // With no panels there is nothing to show, hence false. The sidebar still does not count as
    // hidden, because that tells of the stored wish and not of what is on the screen.
    EXPECT_FALSE(controller->showRightSidebar());
    EXPECT_FALSE(controller->isRightSidebarHidden());

    // The wish is stored even while there is no panel to hide, and it holds once panels arrive.
    controller->toggleRightSidebar();
    EXPECT_EQ(stored("rightSidebar.visible"), QVariant(false));
    EXPECT_FALSE(controller->split()->holds(controller->rightScroll()));
    controller->setRightDockPanels(twoPanels);
    EXPECT_FALSE(controller->split()->holds(controller->rightScroll())) << "the wish is to hide";

    // Asking for the sidebar turns the stored wish around and moves the keyboard into the panel.
    EXPECT_TRUE(controller->showRightSidebar());
    EXPECT_TRUE(controller->split()->holds(controller->rightScroll()));
    EXPECT_EQ(stored("rightSidebar.visible"), QVariant(true));
    EXPECT_EQ(QApplication::focusWidget(), controller->extensionPanel());
    controller->toggleRightSidebar();
    EXPECT_FALSE(controller->split()->holds(controller->rightScroll()));
    EXPECT_EQ(QApplication::focusWidget(), controller->workspace());
}

TEST_F(MainWindowTest, TheLeftDockTakesUpToHalfItsColumn)
{
    // Declared outside the loop so that the last round's controller, with the column 800 high, is
    // still there for the drags below.
    std::unique_ptr<MainWindowController> controller;
    // The dock takes 220 points but no more than half its column: of 300 it gets 150, and of 800
    // it gets 220, which puts the divider at 580.
    for (const auto& [height, divider] : {std::pair{300, 150}, std::pair{800, 580}}) {
        controller = open(0);
        resizeContent(*controller, QSize(1000, 900));
        controller->restoreSidebarWidths();
        // The bar takes 30 at the top and no footer is shown, so the column gets exactly the
        // height of the case.
        controller->layoutContent(QRect(0, 0, 1000, height + 30));
        ASSERT_EQ(controller->leftColumn()->height(), height);
        controller->setLeftDockPanels(twoPanels);
        ASSERT_TRUE(controller->leftColumn()->holds(controller->leftDockScroll()));
        EXPECT_EQ(controller->leftColumn()->dividerPosition(0), divider) << height;
    }
    // A drag keeps 80 points of tree and 60 of dock.
    auto column = controller->leftColumn();
    drag(column, {20, column->dividerPosition(0) + 1}, {20, 10});
    EXPECT_EQ(column->dividerPosition(0), 80);
    drag(column, {20, column->dividerPosition(0) + 1}, {20, column->height() - 5});
    EXPECT_EQ(column->dividerPosition(0), column->height() - 60);
}

TEST_F(MainWindowTest, NoSidebarWidthIsStoredBeforeItWasRestored)
{
    auto controller = open(0);
    resizeContent(*controller, QSize(1100, 700));
    // Before the restore, a move of the divider is not a choice to keep; storing it would
    // overwrite the width left from the last run.
    controller->split()->moveDivider(0, 200);
    EXPECT_FALSE(stored("sidebar.width").isValid());
    settings().setValue("sidebar.width", 333);
    controller->restoreSidebarWidths();
    EXPECT_EQ(controller->leftColumn()->width(), 333);
    EXPECT_EQ(stored("sidebar.width").toInt(), 333);
}

}  // namespace
