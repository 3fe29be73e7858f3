/*
 * Drives the bar's keys with mouse presses, key clicks, menu actions and accessibility queries,
 * and checks which closure each input reaches. The fixture swaps the bar's closures for recorders
 * that append to one shared list, so a test reads back strings such as "grid 11". Tests set fields
 * on the bar first and paint afterwards, because regions and their values are looked up in the
 * result of the last paint; click() and valueOf() do that paint themselves. The recorders change
 * nothing on the bar, so consecutive clicks start from the same layout and counts.
 */
#include "BarFixture.h"

#include "sessions/Feedback.h"
#include "support/AccessibilityEvents.h"
#include "support/QtPrint.h"

#include <QAccessible>
#include <QAction>
#include <QScopeGuard>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QDir>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using namespace std::chrono_literals;

// A full bar at u = 1.25 whose closures record what they were called with.
class BarControlsTest : public test::BarTest {
protected:
    BarControlsTest()
    {
        applyLook("instrument-dark", 1.25);
        load();
        // The "Zoom aufheben" key has a region only while the bar is zoomed, so without this line
        // the zoom case would find no key.
        bar.zoomed = true;
        bar.onPickLayout = [this](LayoutMode mode) { record(QStringLiteral("layout ") + QString::fromLatin1(rawValue(mode).data())); };
        bar.onGridColumns = [this](int n) { record(QStringLiteral("grid ") + QString::number(n)); };
        bar.onScrollColumns = [this](int n) { record(QStringLiteral("scroll ") + QString::number(n)); };
        bar.onSplit = [this](QChar c) { record(QStringLiteral("split ") + QString(c)); };
        bar.onToggleAuto = [this] { record(u"auto"_qs); };
        bar.onToggleSync = [this] { record(u"sync"_qs); };
        bar.onToggleGrouping = [this] { record(u"grouping"_qs); };
        bar.onCycleSort = [this] { record(u"sort"_qs); };
        bar.onToggleZoom = [this] { record(u"zoom"_qs); };
        bar.onSelectWaiting = [this] { record(u"waiting"_qs); };
        bar.onDetachIdle = [this] { record(u"detach"_qs); };
        bar.onShowUpdate = [this] { record(u"update"_qs); };
        bar.onDismissTip = [this] { record(u"tip"_qs); };
        bar.onExtensionAction = [this](const QString& name, const QString& action) {
            record(QStringLiteral("extension ") + name + u' ' + action);
        };
    }

    void record(const QString& call) { calls.append(call); }

    // Clicks the middle of the region with this label, as the mouse does,
    // and answers what the closures heard.
    QStringList click(const QString& label)
    {
        paint(2200);
        calls.clear();
        const HitRegion* found = region(label);
        EXPECT_NE(found, nullptr) << label.toStdString();
        // Region rectangles are in logical units while the mouse event wants widget pixels: a
        // centre of (100, 20) at scale 1.25 is pressed at (125, 25). No release is sent, so a
        // closure has to run on the press itself to be heard. A missing region has already failed
        // the expectation above and yields an empty list.
        if (found)
            QTest::mousePress(&bar, Qt::LeftButton, {}, (found->rect.center() * currentUIScale()).toPoint());
        return calls;
    }
    // Gives a null string both for a label without a region and for a region without a value, so
    // comparing with non-empty text catches either case.
    QString valueOf(const QString& label)
    {
        paint(2200);
        const HitRegion* found = region(label);
        return found && found->value ? *found->value : QString();
    }

    QStringList calls;
};

TEST_F(BarControlsTest, EveryKeyReachesItsClosure)
{
    const struct {
        const char* label;
        const char* call;
    } cases[] = {{"Auto-Modus", "auto"},       {"Sync", "sync"},
                 {"Gruppierung nach Projekt", "grouping"}, {"Sortierung", "sort"},
                 {"Zoom aufheben", "zoom"},    {"Wartende Sessions", "waiting"},
                 {"Fertige Sessions trennen", "detach"}, {"Update verfügbar", "update"},
                 {"Tipp", "tip"},              {"git", "extension git open"},
                 {"ci", "extension ci runs"}};
    for (const auto& c : cases)
        EXPECT_EQ(click(QString::fromUtf8(c.label)), QStringList{QString::fromUtf8(c.call)}) << c.label;
}

TEST_F(BarControlsTest, TheStepperCountsWithinItsBounds)
{
    // Grid counts from 0 to 12, where 0 means automatic, and scroll from 1 to 12. At a bound the
    // key still reports, but the number stays put: less at grid 0 gives "grid 0", more at scroll
    // 12 gives "scroll 12".
    const struct {
        LayoutMode mode;
        int columns;
        const char* less;
        const char* more;
        const char* value;
    } cases[] = {
        {LayoutMode::grid, 0, "grid 0", "grid 1", "automatisch"},
        {LayoutMode::grid, 12, "grid 11", "grid 12", "12"},
        {LayoutMode::scroll, 12, "scroll 11", "scroll 12", "12"},
        {LayoutMode::scroll, 1, "scroll 1", "scroll 2", "1"},
    };
    for (const auto& c : cases) {
        bar.layoutMode = c.mode;
        bar.gridColumns = bar.scrollColumns = c.columns;
        EXPECT_EQ(click(u"Weniger Spalten"_qs), QStringList{QString::fromLatin1(c.less)});
        EXPECT_EQ(click(u"Mehr Spalten"_qs), QStringList{QString::fromLatin1(c.more)});
        EXPECT_EQ(valueOf(u"Mehr Spalten"_qs), QString::fromLatin1(c.value));
        EXPECT_EQ(region(u"Nächste Kachel teilt"_qs), nullptr);
    }
}

TEST_F(BarControlsTest, StepperAndSplitKeyOnlyInTheirLayouts)
{
    for (const LayoutMode mode : {LayoutMode::main, LayoutMode::spiral, LayoutMode::row, LayoutMode::stack}) {
        bar.layoutMode = mode;
        paint(2200);
        EXPECT_EQ(region(u"Mehr Spalten"_qs), nullptr);
        EXPECT_EQ(region(u"Nächste Kachel teilt"_qs), nullptr);
        // A toggle that is present shows that the controls were painted at all; otherwise the two
        // null checks would also pass on an empty bar.
        EXPECT_NE(region(u"Auto-Modus"_qs), nullptr);
    }
    bar.layoutMode = LayoutMode::custom;
    // The key cycles a, r, d and back to a, and the record names the next letter, not the current
    // one. An unknown letter such as x reads as automatic but steps to a, whereas a itself steps
    // to r.
    const struct {
        char split;
        const char* value;
        const char* next;
    } cases[] = {{'a', "automatisch", "split r"}, {'r', "rechts", "split d"}, {'d', "unten", "split a"},
                 {'x', "automatisch", "split a"}};
    for (const auto& c : cases) {
        bar.split = QLatin1Char(c.split);
        EXPECT_EQ(valueOf(u"Nächste Kachel teilt"_qs), QString::fromUtf8(c.value));
        EXPECT_EQ(click(u"Nächste Kachel teilt"_qs), QStringList{QString::fromLatin1(c.next)});
        EXPECT_EQ(region(u"Mehr Spalten"_qs), nullptr);
    }
}

TEST_F(BarControlsTest, AClickActsOnThePointInLogicalUnits)
{
    bar.layoutMode = LayoutMode::main;
    paint(2200);
    const HitRegion* target = HitRegion::at(bar.hitRects(), QPointF(100, 20));
    ASSERT_NE(target, nullptr);
    const QString label = target->label;
    calls.clear();
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(125, 25));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls, click(label)) << "view point (125, 25) is logical (100, 20)";

    // The status display is no key.
    paint(2200);
    calls.clear();
    QTest::mousePress(&bar, Qt::LeftButton, {}, (bar.status().rect.center() * 1.25).toPoint());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(BarControlsTest, AClickedKeyIsPressedForAMomentUnlessMotionIsReduced)
{
    EXPECT_EQ(click(u"Sortierung"_qs), QStringList{u"sort"_qs});
    EXPECT_TRUE(bar.isPressed(u"Sortierung"_qs));
    // The clock moves by hand, so no real time has to pass. At 79 ms after the click the key is
    // still down; 2 ms more make 81 and it is up, which brackets the end of the press between the
    // two.
    m_clock.advance(79ms);
    EXPECT_TRUE(bar.isPressed(u"Sortierung"_qs));
    m_clock.advance(2ms);
    EXPECT_FALSE(bar.isPressed(u"Sortierung"_qs));

    m_reduceMotion = true;
    Feedback::refreshReduceMotion();
    EXPECT_EQ(click(u"Sync"_qs), QStringList{u"sync"_qs});
    EXPECT_FALSE(bar.isPressed(u"Sync"_qs));
}

TEST_F(BarControlsTest, TogglesSayTheirState)
{
    bar.grouped = false;
    bar.sort = SidebarSort::Mode::alpha;
    bar.autoMode = true;
    EXPECT_EQ(valueOf(u"Gruppierung nach Projekt"_qs), u"aus"_qs);
    EXPECT_EQ(valueOf(u"Sortierung"_qs), u"A–Z"_qs);
    EXPECT_EQ(valueOf(u"Auto-Modus"_qs), u"an"_qs);
    bar.sort = SidebarSort::Mode::off;
    EXPECT_EQ(valueOf(u"Sortierung"_qs), u"aus"_qs);
}

TEST_F(BarControlsTest, TheLayoutMenuChecksTheCurrentModeAndReportsAChoice)
{
    bar.layoutMode = LayoutMode::scroll;
    EXPECT_EQ(valueOf(u"Layout"_qs), QString::fromUtf8(layoutModeTitle(LayoutMode::scroll).data()));
    const std::unique_ptr<QMenu> menu = bar.layoutMenu();
    QStringList checked;
    QStringList names;
    for (QAction* action : menu->actions()) {
        names << action->data().toString();
        if (action->isChecked())
            checked << action->data().toString();
        EXPECT_FALSE(action->icon().isNull());
    }
    EXPECT_EQ(names, (QStringList{"grid", "main", "spiral", "custom", "scroll", "row", "stack"}));
    EXPECT_EQ(checked, QStringList{u"scroll"_qs});
    calls.clear();
    menu->actions()[4]->trigger();
    EXPECT_EQ(calls, QStringList{u"layout scroll"_qs}) << "choosing the current layout again reports it";
    // Neither string is a raw mode name: "Grid" differs from "grid" in case. Both are dropped
    // without a call, so the count stays at the one from the menu.
    bar.pickLayout(u"Grid"_qs);
    bar.pickLayout(u"nonsense"_qs);
    EXPECT_EQ(calls.size(), 1);
}

// Qt tells its update handler nothing unless its accessibility layer is on,
// which the offscreen platform never switches on by itself.
QList<QAccessible::Id>& valueEvents()
{
    // Qt's update handler is a plain function pointer and cannot carry a test's state, so the list
    // is a shared static. It outlives the test that filled it and has to be cleared before a count
    // is taken.
    static QList<QAccessible::Id> events;
    return events;
}

void recordEvent(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::ValueChanged)
        valueEvents().append(event->uniqueId());
}

TEST_F(BarControlsTest, AScreenReaderSeesTheRegionsAndTheStatus)
{
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    const auto previous = QAccessible::installUpdateHandler(recordEvent);
    // Runs at scope exit, also when an ASSERT returns early, so neither the handler nor the active
    // layer leaks into later tests.
    const auto restore = qScopeGuard([&] {
        QAccessible::installUpdateHandler(previous);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    });
    paint(2200);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::ToolBar);
    EXPECT_EQ(view->text(QAccessible::Name), u"Statusleiste"_qs);
    const auto children = [&] {
        QList<QAccessibleInterface*> list;
        for (int i = 0; i < view->childCount(); ++i)
            list << view->child(i);
        return list;
    };
    const QList<QAccessibleInterface*> first = children();
    // One child for each hit region, in the same order, and the status as an extra last child. A
    // wrong count has to stop the test here, since the loop below indexes the children by region.
    ASSERT_EQ(first.size(), bar.hitRects().size() + 1);
    for (qsizetype i = 0; i < bar.hitRects().size(); ++i) {
        EXPECT_EQ(first[i]->role(), QAccessible::Button);
        EXPECT_EQ(first[i]->text(QAccessible::Name), bar.hitRects()[i].label);
    }
    QAccessibleInterface* status = first.last();
    EXPECT_EQ(status->role(), QAccessible::StaticText);
    EXPECT_EQ(status->text(QAccessible::Name), u"Status"_qs);
    EXPECT_EQ(status->text(QAccessible::Value), bar.status().text);

    valueEvents().clear();
    EXPECT_EQ(children(), first) << "asked again: the same elements";
    EXPECT_TRUE(valueEvents().isEmpty()) << "and nothing announced again";

    // A changed count reaches the reader with the next paint: the elements stay the same, and a
    // single value event carries the status element's id.
    bar.counts.running = 7;
    paint(2200);
    EXPECT_EQ(children(), first);
    EXPECT_EQ(valueEvents(), QList<QAccessible::Id>{QAccessible::uniqueId(status)}) << "the counts changed once";
}

TEST_F(BarControlsTest, TheKeysFromTheKeyboardWithTheReaderFollowing)
{
    paint(2200);
    bar.show();
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    test::AccessibilityEvents events;
    QString leftmost;
    double left = 1e9;
    // The regions are not relied on to run from left to right, so the smallest left edge is
    // searched for. Regions without an action are passed over.
    for (const HitRegion& key : bar.hitRects())
        if (key.action && key.rect.left() < left) {
            left = key.rect.left();
            leftmost = key.label;
        }
    bar.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(bar.keyFocus(), leftmost);
    QTest::keyClick(&bar, Qt::Key_Left);
    EXPECT_EQ(bar.keyFocus(), leftmost) << "no key before the first";

    events.clear();
    // Steps right until the key is reached; the limit of 40 keeps a missing key or a stuck focus
    // from looping forever.
    for (int step = 0; step < 40 && bar.keyFocus() != u"Sync"_qs; ++step)
        QTest::keyClick(&bar, Qt::Key_Right);
    ASSERT_EQ(bar.keyFocus(), u"Sync"_qs);
    const QList<test::AccessibilityEvents::Seen> focus = events.of(QAccessible::Focus);
    ASSERT_FALSE(focus.isEmpty());
    QAccessibleInterface* held = QAccessible::accessibleInterface(focus.last().id);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->text(QAccessible::Name), u"Sync"_qs);
    EXPECT_TRUE(held->state().focused);
    EXPECT_FALSE(held->text(QAccessible::Description).isEmpty()) << "the key's value";

    calls.clear();
    QTest::keyClick(&bar, Qt::Key_Space);
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_EQ(calls, (QStringList{u"sync"_qs, u"sync"_qs}));
    bar.clearFocus();
    EXPECT_EQ(bar.keyFocus(), std::nullopt);
}

TEST_F(BarControlsTest, LookAtIt)
{
    const QDir folder(QStringLiteral(QUENMAR_SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath(u"."_qs));
    for (const char* theme : {"instrument-dark", "instrument-light"}) {
        applyLook(theme, 1.25);
        // At 1.25 the sheet is 1125 by 262 pixels, the half of 262.5 being cut off. Rows advance
        // by int(37.5) = 37, so the seventh starts at 222.
        QImage sheet(int(900 * 1.25), int(30 * 1.25 * 7), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        QPainter painter(&sheet);
        int y = 0;
        for (const LayoutMode mode : allLayoutModes) {
            bar.layoutMode = mode;
            bar.split = QLatin1Char('r');
            // Each toggle departs from its usual state in a single layout, so one sheet shows more
            // than one state of each.
            bar.grouped = mode != LayoutMode::grid;
            bar.sort = mode == LayoutMode::scroll ? SidebarSort::Mode::status : SidebarSort::Mode::off;
            bar.autoMode = mode == LayoutMode::main;
            bar.sync = mode == LayoutMode::spiral;
            painter.drawImage(0, y, paint(900));
            y += int(30 * 1.25);
        }
        painter.end();
        ASSERT_TRUE(sheet.save(folder.filePath(QStringLiteral("bar-controls-%1.png").arg(QString::fromLatin1(theme)))));
    }
}

}  // namespace
}  // namespace quenmar
