// The extension panels of one window side: layout and keys of the lines,
// tabs that survive new panel lists, keys and clicks, the action menu, and
// what the view draws, at the interface scales 1 and 1.5.
#include "extensionviews/ExtensionPanelView.h"
#include "extensionviews/FooterBarView.h"
#include "model/Settings.h"
#include "ui/ColorTheme.h"

#include "ui/UiFixture.h"
#include "support/QtPrint.h"

#include <QAccessible>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

#include <cmath>

using namespace quenmar;
using namespace quenmar::test;

namespace {

PanelNode section(const QString& title, QList<PanelNode> children, bool collapsed = false)
{
    return {PanelNode::Section{title, collapsed, std::move(children)}};
}
// A missing detail and an empty one are different values: the default leaves the optional unset,
// while passing `QString()` sets it to an empty text.
PanelNode item(const QString& text, QList<PanelAction> actions = {}, std::optional<QString> detail = std::nullopt)
{
    return {PanelNode::Item{text, std::move(detail), std::nullopt, std::move(actions)}};
}
PanelNode text(const QString& value) { return {PanelNode::Text{value, std::nullopt}}; }
PanelNode button(const QString& label, const QString& action) { return {PanelNode::Button{label, action}}; }

// Without a title the view shows the panel's name in its place; the name also starts every line
// key and identifies the selected tab.
PanelEntry panel(const QString& name, QList<PanelNode> nodes, const QString& title = {})
{
    return {name, PanelTree{title, std::move(nodes)}};
}

// The parameter is the interface scale. The view reports line and tab rectangles in unscaled
// units, while widget sizes and mouse events are in pixels, so the tests multiply by `GetParam()`
// whenever they go from one to the other.
class PanelViewTest : public UiTest, public ::testing::WithParamInterface<double> {
protected:
    PanelViewTest()
    {
        // The look, with its scale, is applied before the view gets its size. That size is 300 by
        // 400 units: 300 by 400 pixels at scale 1, 450 by 600 at 1.5.
        applyLook("instrument-dark", GetParam());
        view.resize(int(300 * GetParam()), int(400 * GetParam()));
        // Records each action as `panel:action`, so one list shows which panel sent it and in what
        // order.
        view.onAction = [this](const QString& name, const QString& action) { actions.append(name + u':' + action); };
    }

    void show(QList<PanelEntry> panels)
    {
        // Assigning the list is not enough: `panelsChanged` is what makes the view rebuild its
        // lines, tabs and height from it.
        view.panels = std::move(panels);
        view.panelsChanged();
    }

    // The middle of a line in widget pixels. An item on the first line covers y 34 to 58 in units,
    // so its centre at 46 becomes pixel 69 at scale 1.5.
    QPoint pointOf(int line) const
    {
        const QRectF r = view.lineRect(line);
        return (r.center() * GetParam()).toPoint();
    }

    void mouse(QEvent::Type type, QPoint at)
    {
        // Qt's `buttons` argument is the state after the event: the left button is still down
        // after a press, and none is after a release.
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    QStringList keys() const
    {
        QStringList list;
        for (const auto& line : view.lines())
            list << line.key();
        return list;
    }

    ExtensionPanelView view;
    QStringList actions;
};

TEST_P(PanelViewTest, NoPanelsLeavesAnEmptyStripAtFortyUnits)
{
    show({});
    EXPECT_FALSE(view.selectedTab);
    EXPECT_TRUE(view.lines().isEmpty());
    // These are the 34 units above the first line plus the 6 below the last one, with no lines
    // between: 40 pixels at scale 1, 60 at 1.5.
    EXPECT_EQ(view.height(), int(std::ceil(40 * GetParam())));
    // None of these keys may set a cursor or send an action when there is no line to act on.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Space, Qt::Key_Right})
        type(&view, key);
    EXPECT_FALSE(view.cursor());
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_EQ(view.accessibleLabel(), "Extensions: ");
}

// A key is the panel's name followed by the index at each level, so `P/2/0/3` is the fourth child
// of the first child of the third node. Lines are listed depth first, each open section directly
// before its children.
TEST_P(PanelViewTest, LinesFollowEachOtherWithPositionalKeys)
{
    show({panel("P", {text("a"), item("b"),
                      section("s", {section("t", {item("0"), item("1"), item("2"), item("3")}), button("x", "go")})})});
    EXPECT_EQ(keys(), QStringList({"P/0", "P/1", "P/2", "P/2/0", "P/2/0/0", "P/2/0/1", "P/2/0/2", "P/2/0/3", "P/2/1"}));
    QList<double> ys;
    for (const auto& line : view.lines())
        ys << line.y;
    // Text 20, item 24, section 26, button 32, from y 34.
    EXPECT_EQ(ys, QList<double>({34, 54, 78, 104, 130, 154, 178, 202, 226}));
    EXPECT_EQ(view.lines()[7].depth, 2);
    // The last line, a button, starts at 226 and is 32 high, so the lines end at 258; 6 units of
    // margin follow. That gives 264 pixels at scale 1 and 396 at 1.5.
    EXPECT_EQ(view.height(), int(std::ceil((258 + 6) * GetParam())));
    const QList<QRectF> tabs = view.tabRects();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs[0].x(), 4);
    EXPECT_EQ(tabs[0].height(), 30);
}

TEST_P(PanelViewTest, SelectedTabFollowsItsPanelAndFallsBackToTheFirst)
{
    show({panel("A", {item("a")}), panel("B", {item("b0"), item("b1"), text("t")})});
    EXPECT_EQ(view.selectedTab, "A");
    type(&view, Qt::Key_Right);
    EXPECT_EQ(view.selectedTab, "B");
    type(&view, Qt::Key_Down);
    type(&view, Qt::Key_Down);
    EXPECT_EQ(view.cursor(), 1);

    // B moved to the front: still selected, the cursor where it was.
    show({panel("B", {item("b0"), item("b1"), text("t")}), panel("A", {item("a")})});
    EXPECT_EQ(view.selectedTab, "B");
    EXPECT_EQ(view.cursor(), 1);

    // The cursor's index now holds a text: cleared.
    show({panel("B", {item("b0"), text("t")}), panel("A", {item("a")})});
    EXPECT_EQ(view.selectedTab, "B");
    EXPECT_FALSE(view.cursor());

    type(&view, Qt::Key_Down);
    show({panel("C", {item("c")}), panel("A", {item("a")})});
    EXPECT_EQ(view.selectedTab, "C");
    EXPECT_FALSE(view.cursor());
}

TEST_P(PanelViewTest, ArrowsStopAtTheEnds)
{
    show({panel("A", {item("a0"), text("t"), item("a1")}), panel("B", {})});
    type(&view, Qt::Key_Up);
    EXPECT_EQ(view.cursor(), 2);  // no cursor: Up takes the last selectable line
    type(&view, Qt::Key_Up);
    EXPECT_EQ(view.cursor(), 0);  // over the text
    type(&view, Qt::Key_Up);
    EXPECT_EQ(view.cursor(), 0);
    // Selecting no tab and then A again drops the cursor, so the following Down starts from
    // nothing and takes the first selectable line.
    view.selectTab(std::nullopt);
    view.selectTab("A");
    type(&view, Qt::Key_Down);
    EXPECT_EQ(view.cursor(), 0);
    type(&view, Qt::Key_Down);
    type(&view, Qt::Key_Down);
    EXPECT_EQ(view.cursor(), 2);

    // A is the first tab, so Left has nowhere to go and must leave the cursor alone.
    type(&view, Qt::Key_Left);
    EXPECT_EQ(view.selectedTab, "A");
    EXPECT_EQ(view.cursor(), 2);  // no switch, no clearing
    // The first Right switches to B and clears the cursor; the second finds no further tab and
    // stays. B has no lines at all, which must not disturb the switch.
    type(&view, Qt::Key_Right);
    type(&view, Qt::Key_Right);
    EXPECT_EQ(view.selectedTab, "B");
    EXPECT_FALSE(view.cursor());
}

TEST_P(PanelViewTest, OnlyTextLinesLeaveKeysAndMouseWithoutEffect)
{
    show({panel("A", {text("t0"), text("t1")})});
    type(&view, Qt::Key_Down);
    mouse(QEvent::MouseButtonPress, pointOf(0));
    mouse(QEvent::MouseButtonRelease, pointOf(0));
    // A plain hover: no button takes part, so this checks that a text line is not marked as
    // hovered either.
    QMouseEvent move(QEvent::MouseMove, QPointF(pointOf(1)), view.mapToGlobal(QPointF(pointOf(1))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_FALSE(view.cursor());
    EXPECT_FALSE(view.hovered());
    EXPECT_FALSE(view.pressed());
}

TEST_P(PanelViewTest, ReturnActivatesByKindAndEscapeLeaves)
{
    bool left = false;
    view.onLeave = [&] { left = true; };
    show({panel("P", {item("plain"), item("acting", {{"first", "Erste"}, {"second", "Zweite"}}), button("Go", "go"),
                      section("s", {item("inner")})})});
    for (int i = 0; i < 4; ++i) {
        type(&view, Qt::Key_Down);
        type(&view, i == 2 ? Qt::Key_Space : Qt::Key_Return);
    }
    EXPECT_EQ(actions, QStringList({"P:first", "P:go"}));
    // Folding is remembered under the section's key. Its child `P/3/0` is therefore missing from
    // the keys checked next.
    EXPECT_TRUE(view.toggled().contains("P/3"));
    EXPECT_EQ(keys(), QStringList({"P/0", "P/1", "P/2", "P/3"}));  // the section closed
    type(&view, Qt::Key_Escape);
    EXPECT_TRUE(left);
}

// The press alone moves the cursor; the action waits for the release and needs it on the same
// line. Sliding off before letting go is thus a way to cancel.
TEST_P(PanelViewTest, PressOnOneLineAndReleaseOnAnotherOnlyMovesTheCursor)
{
    show({panel("P", {button("One", "one"), button("Two", "two")})});
    mouse(QEvent::MouseButtonPress, pointOf(0));
    EXPECT_EQ(view.pressed(), 0);
    mouse(QEvent::MouseButtonRelease, pointOf(1));
    EXPECT_EQ(view.cursor(), 0);
    EXPECT_FALSE(view.pressed());
    EXPECT_TRUE(actions.isEmpty());

    mouse(QEvent::MouseButtonPress, pointOf(1));
    mouse(QEvent::MouseButtonRelease, pointOf(1));
    EXPECT_EQ(actions, QStringList({"P:two"}));
    // Clicking must not take the keyboard focus away from where the user was typing.
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
}

TEST_P(PanelViewTest, AClickOnATabSelectsIt)
{
    show({panel("A", {item("a")}), panel("B", {item("b")}, "Bee")});
    const QRectF second = view.tabRects()[1];
    // The press is enough for a tab, unlike for a button line. The rectangle comes in units and
    // has to be scaled to pixels first.
    mouse(QEvent::MouseButtonPress, (second.center() * GetParam()).toPoint());
    EXPECT_EQ(view.selectedTab, "B");
    // The accessible label uses the title `Bee`, while `selectedTab` holds the name `B`.
    EXPECT_EQ(view.accessibleLabel(), "Extensions: Bee");
}

// What is stored is not open or closed but a flip of the declared state, kept under the key `P/0`.
// A section declared closed and flipped shows open; one declared open and flipped shows closed.
TEST_P(PanelViewTest, AFlippedSectionKeepsItsFlipByPosition)
{
    show({panel("P", {section("closed", {item("inside")}, true)})});
    EXPECT_EQ(keys(), QStringList({"P/0"}));
    type(&view, Qt::Key_Down);
    type(&view, Qt::Key_Return);
    EXPECT_EQ(keys(), QStringList({"P/0", "P/0/0"}));

    // The same section again: still open.
    show({panel("P", {section("closed", {item("inside"), item("more")}, true)})});
    EXPECT_EQ(keys(), QStringList({"P/0", "P/0/0", "P/0/1"}));

    // Another section at that place after a reorder inherits the flip: declared
    // open, it shows closed.
    show({panel("P", {section("other", {item("x")}), section("closed", {item("inside")}, true)})});
    // The section that moved to `P/1` has no flip there, so it shows closed as declared. Both
    // children are hidden, for opposite reasons.
    EXPECT_EQ(keys(), QStringList({"P/0", "P/1"}));
}

TEST_P(PanelViewTest, AltReturnOffersTheItemsActions)
{
    show({panel("P", {item("none"), item("acting", {{"a", "R&D"}, {"b", "Zweite"}})})});
    type(&view, Qt::Key_Down);
    type(&view, Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(view.openMenu());

    type(&view, Qt::Key_Down);
    type(&view, Qt::Key_Return, Qt::AltModifier);
    QMenu* menu = view.openMenu();
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << action->text();
    // A single `&` in a Qt menu title marks the shortcut letter and is not drawn. Doubling it
    // makes the title read `R&D`.
    EXPECT_EQ(titles, QStringList({"R&&D", "Zweite"}));
    // No entry is preselected when the menu opens.
    EXPECT_EQ(menu->activeAction(), nullptr);
    // Triggers the second entry, to tell the menu apart from a plain Return, which would send the
    // first action `a`.
    menu->actions()[1]->trigger();
    EXPECT_EQ(actions, QStringList({"P:b"}));
    menu->close();
}

TEST_P(PanelViewTest, AccessibilityNamesThePanelAndSaysTheCursorLine)
{
    show({panel("ext", {item("Build", {}, "ok"), button("Run", "run")})});
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::List);
    EXPECT_EQ(face->text(QAccessible::Name), "Extensions: ext");
    // Without a cursor the value is empty. Later it is the text of the cursor's line, with the
    // detail after a comma when there is one.
    EXPECT_EQ(face->text(QAccessible::Value), "");
    type(&view, Qt::Key_Down);
    EXPECT_EQ(face->text(QAccessible::Value), "Build, ok");
    type(&view, Qt::Key_Down);
    EXPECT_EQ(face->text(QAccessible::Value), "Run");
}

// What the view repaints between two looks: the union of its paint events.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    QRegion painted;

protected:
    // Returning false passes the event on, so the widget still paints; the filter only adds the
    // region to the union. The coordinates are the widget's own pixels.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST_P(PanelViewTest, APanelSentAgainRepaintsOnlyTheLinesThatChanged)
{
    // `lastOpen` is the opposite of the collapsed flag. With it true the panel has four lines: two
    // items, the section and its child.
    const auto nodes = [](const QString& second, bool lastOpen) {
        return QList<PanelNode>{item("first"), item(second, {}, "d"), section("s", {item("in")}, !lastOpen)};
    };
    // In a column taller than the lines, as in the window: folding keeps the view's height.
    QWidget column;
    column.resize(view.size());
    view.setParent(&column);
    // The view belongs to the fixture, but a parent widget deletes its children. The guard is
    // declared after `column`, so it runs first and takes the view out before `column` is
    // destroyed.
    const auto release = qScopeGuard([&] { view.setParent(nullptr); });
    show({panel("P", nodes("zwei", true))});
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    PaintRecorder recorder(view);
    // Forgets what was painted so far and then lets the pending events run, so afterwards the
    // region holds just what those events painted.
    const auto settle = [&] {
        recorder.painted = {};
        QCoreApplication::processEvents();
    };
    const double s = GetParam();
    const auto pixels = [&](int from, int to) {
        return QRectF(0, view.lineRect(from).top() * s, view.width(), (view.lineRect(to).bottom() - view.lineRect(from).top()) * s)
            .toAlignedRect();
    };
    settle();

    // Equal content in new lists repaints nothing.
    show({panel("P", nodes("zwei", true))});
    settle();
    EXPECT_TRUE(recorder.painted.isEmpty());

    // One changed text repaints its line alone: not the tabs, not the others.
    show({panel("P", nodes("drei", true))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.painted.isEmpty(); }, 10000));
    // Equality, not just containment: a repaint of any neighbouring pixel would fail here.
    EXPECT_EQ(recorder.painted, QRegion(pixels(1, 1)));

    // Folding the section repaints its chevron and the child that went.
    settle();
    view.activate(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.painted.isEmpty(); }, 10000));
    EXPECT_EQ(view.lines().size(), 3);
    EXPECT_TRUE(recorder.painted.contains(pixels(2, 2)));
    // The child has no line any more and so no rectangle to ask for. Its former place is worked
    // out as the 24 units, an item's height, below the section.
    EXPECT_TRUE(recorder.painted.contains(QRectF(0, view.lineRect(2).bottom() * s, view.width(), 24 * s).toAlignedRect()));
    EXPECT_FALSE(recorder.painted.intersects(pixels(0, 1)));

    // A new look (the window's theme) repaints everything.
    settle();
    view.rebuildLines();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.painted.contains(view.rect()); }, 10000));

    // Another tab selected repaints everything.
    settle();
    // Adds a second tab and selects it; tabs and lines then both differ, so no part of the old
    // picture may stay.
    show({panel("P", nodes("drei", false)), panel("Q", {item("q")})});
    view.selectTab(QStringLiteral("Q"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.painted.contains(view.rect()); }, 10000));
}

// Runs every test of the fixture once at each of the two scales.
INSTANTIATE_TEST_SUITE_P(Scales, PanelViewTest, ::testing::Values(1.0, 1.5));

// ---- what it draws

class PanelLookTest : public PanelViewTest {
protected:
    QImage grab()
    {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without the window's own background: what lies behind the view shows.
        view.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    }
    // Cuts one line out of a full picture of the view. The rectangle is scaled from units to
    // pixels, so the cut matches the line at both scales.
    QImage lineGrab(int line)
    {
        const QRectF r = view.lineRect(line);
        const double s = GetParam();
        return grab().copy(QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s).toRect());
    }
    // The columns of a line's band in which some pixel differs from the one
    // at its left edge (the background).
    static QList<int> inkedColumns(const QImage& band)
    {
        // Each column is listed once and from left to right, so `last()` is the rightmost column
        // with something drawn in it. The reference pixel sits at half height on the left edge,
        // which the callers' lines leave free of text.
        QList<int> columns;
        const QColor background = band.pixelColor(0, band.height() / 2);
        for (int x = 0; x < band.width(); ++x)
            for (int y = 0; y < band.height(); ++y)
                if (band.pixelColor(x, y) != background) {
                    columns << x;
                    break;
                }
        return columns;
    }
};

TEST_P(PanelLookTest, ALongTextEndsBeforeADetailOfAtMostFortyPercent)
{
    const QString longText(200, QChar('W'));
    const QString longDetail(200, QChar('D'));
    show({panel("P", {item(longText, {}, longDetail), item(longText, {}, QString())})});
    // Back in units the view is 300 wide. The detail gets at most 40 percent, 120, and ends 10
    // before the right edge, so it starts at 170; the text has to end 8 before that, at 162.
    const double s = GetParam();
    const double width = view.width() / s;
    const double w = 0.4 * width;
    const double detailLeft = width - 10 - w;
    const double textLimit = width - 18 - w;

    const QList<int> ink = inkedColumns(lineGrab(0));
    ASSERT_FALSE(ink.isEmpty());
    // Nothing in the gap between the cut text and the detail.
    for (int x : ink)
        EXPECT_FALSE(x > std::ceil(textLimit * s) + 1 && x < std::floor(detailLeft * s) - 1) << x;
    EXPECT_GT(ink.last(), detailLeft * s);
    EXPECT_LE(ink.last(), (width - 10) * s + 1);
    // The cut text reaches close to its limit.
    EXPECT_TRUE(std::ranges::any_of(ink, [&](int x) { return x > (textLimit - 20) * s && x <= textLimit * s + 1; }));

    // An empty detail gives the text the whole line.
    const QList<int> full = inkedColumns(lineGrab(1));
    ASSERT_FALSE(full.isEmpty());
    // With no detail to spare room for, the text has to pass 270 of the 300 units, far beyond the
    // 162 of the line above.
    EXPECT_GT(full.last(), (width - 30) * s);
}

TEST_P(PanelLookTest, TheCursorLineHasItsRingOnlyWithFocus)
{
    QWidget window;
    // Focus needs an active window, so the view is made a child before the window is shown and
    // appears along with it.
    view.setParent(&window);
    window.resize(view.size());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    show({panel("P", {item("zero"), item("one")})});

    // Hovered, without a cursor.
    const QPoint at = pointOf(0);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    ASSERT_EQ(view.hovered(), 0);
    const QImage hovered = lineGrab(0);
    // Ends the hover, so the next picture shows the effect of the cursor alone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);

    type(&view, Qt::Key_Down);
    ASSERT_EQ(view.cursor(), 0);
    ASSERT_FALSE(view.hasFocus());
    const QImage unfocused = lineGrab(0);
    // Without focus the cursor's line looks exactly like a hovered one; the ring is the only thing
    // focus adds.
    EXPECT_EQ(unfocused, hovered);

    // Setting the focus from code works although the view's focus policy refuses it on clicks and
    // Tab.
    view.setFocus();
    ASSERT_TRUE(view.hasFocus());
    const QImage focused = lineGrab(0);
    EXPECT_NE(focused, unfocused);
    // The ring is drawn in the accent.
    const QColor accent = ColorTheme::current().accent;
    bool ringed = false;
    for (int x = 0; x < focused.width() && !ringed; ++x)
        for (int y = 0; y < focused.height() && !ringed; ++y) {
            const QColor c = focused.pixelColor(x, y);
            // Smoothed edges blend the ring with the background, so each colour channel may differ
            // from the accent by up to 11. One such pixel is enough.
            ringed = std::abs(c.red() - accent.red()) < 12 && std::abs(c.green() - accent.green()) < 12
                     && std::abs(c.blue() - accent.blue()) < 12;
        }
    EXPECT_TRUE(ringed);
    // The window is a local and would delete the view as its child, while the fixture owns it and
    // destroys it later.
    view.setParent(nullptr);
}

TEST_P(PanelLookTest, APressedButtonSinksAndComesBackUp)
{
    show({panel("P", {button("Ausführen", "run"), item("other")})});
    type(&view, Qt::Key_Down);  // the cursor on the button, so only the press differs
    const QImage up = lineGrab(0);
    mouse(QEvent::MouseButtonPress, pointOf(0));
    const QImage down = lineGrab(0);
    EXPECT_NE(down, up);
    // Released on the other line, so the button comes up without being run and the cursor stays on
    // it. The picture must then equal the first one exactly.
    mouse(QEvent::MouseButtonRelease, pointOf(1));
    EXPECT_EQ(lineGrab(0), up);
}

TEST_P(PanelLookTest, ThePanelLetsTheWallpaperThroughButTheFooterDoesNot)
{
    Settings::setTilesOpacity(0.5);
    show({panel("P", {item("zero")})});
    FooterBarView footer;
    footer.resize(view.width(), int(22 * GetParam()));
    QImage bar(footer.size(), QImage::Format_ARGB32_Premultiplied);
    bar.fill(Qt::transparent);
    footer.render(&bar, {}, {}, QWidget::DrawChildren);

    const QImage panelImage = grab();
    // Two pixels in from the bottom right corner. This lies in the 6 units of margin below the
    // last line, so the panel's background is measured and no text or highlight.
    const QPoint empty(view.width() - 2, view.height() - 2);
    EXPECT_GT(panelImage.pixelColor(empty).alpha(), 0);
    EXPECT_LT(panelImage.pixelColor(empty).alpha(), 255);
    // The same opacity setting applies to the footer, yet its middle has to be fully opaque.
    EXPECT_EQ(bar.pixelColor(bar.width() / 2, bar.height() / 2).alpha(), 255);
}

INSTANTIATE_TEST_SUITE_P(Scales, PanelLookTest, ::testing::Values(1.0, 1.5));

}  // namespace
