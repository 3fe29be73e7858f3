// What the workspace draws itself: stack rows (checked in pixels on the
// 1000 × 600 example with gap 6) and the empty states with their buttons.
#include "WorkspaceFixture.h"

#include "model/Hotkey.h"
#include "model/HotkeyAction.h"
#include "model/Settings.h"
#include "platform/ClockTimer.h"
#include "ui/AnimationClock.h"
#include "ui/ColorTheme.h"
#include "ui/Localization.h"
#include "ui/MonoFont.h"
#include "workspace/DrawnText.h"
#include "workspace/FitCaps.h"

#include "support/ManualClock.h"
#include "support/QtPrint.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

using namespace quenmar;

namespace {

// QDesktopServices calls its handler through a slot named by a string, so this has to be a QObject
// with moc data, which the include of the .moc file supplies. It records links instead of letting
// a browser open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Sessions exist only in the model here; no shells are started. Painting does two jobs in these
// tests: it yields the pixels and it refills emptyHitRects. After a change of state a test
// therefore has to call picture() again before it looks at either.
class WorkspaceDrawingTest : public test::WorkspaceTest {
protected:
    WorkspaceDrawingTest() { useSessions({u"a"_qs, u"b"_qs, u"c"_qs}); }

    // The stack of the example: rows at 6, 32 and 568, the second open.
    WorkspaceView& stackOfThree()
    {
        // The rows are 26 high: the first starts at the gap, 6, the second at 6 + 26 = 32, and the
        // third ends at the lower gap, 600 - 6 - 26 = 568. The open tile fills the space between
        // the second and the third.
        WorkspaceView& ws = makeWorkspace();
        ws.select({u"a"_qs, u"b"_qs, u"c"_qs}, false, false);
        ws.setMode(LayoutMode::stack);
        ws.focus(u"b"_qs, false);
        return ws;
    }
    // grab() paints at once into a pixmap, so no test has to wait for the window to repaint.
    static QImage picture(WorkspaceView& ws) { return ws.grab().toImage(); }
    static QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }
};

TEST_F(WorkspaceDrawingTest, StackRowsInPixels)
{
    WorkspaceView& ws = stackOfThree();
    const ColorTheme theme = ColorTheme::current();
    const QImage image = picture(ws);
    const QRgb panel = theme.panel.rgb();
    const QRgb surface = theme.surface.rgb();
    // Reference colour, taken in the 6 wide gap to the left of the rows.
    const QRgb behind = at(image, 2, 300);

    EXPECT_EQ(at(image, 500, 14), panel) << "row 1";
    // The corner radius is 8, so the curve leaves out the pixel at (6, 6), while at x = 6 + 8 = 14
    // the straight top edge has begun.
    EXPECT_EQ(at(image, 6, 6), behind) << "row 1 is clipped at the rounded corner";
    EXPECT_NE(at(image, 14, 6), behind);
    EXPECT_NE(at(image, 500, 6), panel) << "row 1 has the top edge";
    EXPECT_NE(at(image, 500, 30), panel) << "and a seam";

    EXPECT_EQ(at(image, 500, 45), surface) << "the focused row";
    // 24 below the top of its row, the same offset at which row 1 has its seam (6 + 24 = 30) and
    // row 3 too (568 + 24 = 592).
    EXPECT_EQ(at(image, 500, 56), surface) << "no seam above its open tile";

    EXPECT_NE(at(image, 500, 568), panel) << "row 3 begins with the highlight line";
    EXPECT_EQ(at(image, 500, 575), panel);
    EXPECT_NE(at(image, 500, 592), panel) << "and ends with a seam";
    EXPECT_TRUE(ws.emptyHitRects.isEmpty());

    // The fields are set directly, without mouse events. dropTarget stays set below, so clearing
    // dragging alone has to remove the frame.
    ws.dragging = true;
    ws.dropTarget = u"c"_qs;
    EXPECT_EQ(at(picture(ws), 500, 568), theme.fg.rgb()) << "the drop frame";
    ws.dragging = false;
    EXPECT_NE(at(picture(ws), 500, 568), theme.fg.rgb()) << "gone at the next drawing";
}

TEST_F(WorkspaceDrawingTest, TheFocusedRowTitleIsBold)
{
    WorkspaceView& ws = stackOfThree();
    const QImage image = picture(ws);
    // Counts the pixels that match fg exactly in a 26 × 26 box at the start of the title. A title
    // drawn in another colour gives 0, however much text lies in the box.
    auto inked = [&](int top) {
        int count = 0;
        for (int y = top; y < top + 26; ++y)
            for (int x = 34; x < 60; ++x)
                count += image.pixel(x, y) == ColorTheme::current().fg.rgb() ? 1 : 0;
        return count;
    };
    EXPECT_GT(inked(32), 0) << "the highlighted title is in fg";
    EXPECT_EQ(inked(568), 0) << "the others are in sub";
}

TEST_F(WorkspaceDrawingTest, RowRadiusFollowsScaleAndGap)
{
    WorkspaceView& ws = makeWorkspace();
    // Only the row that touches the top gap is rounded; one starting at 32 lies against the row
    // above it and stays square.
    EXPECT_EQ(ws.stackRowRadius(QRectF(6, 6, 988, 26)), 8);
    EXPECT_EQ(ws.stackRowRadius(QRectF(6, 32, 988, 26)), 0);
    ThemeNotifier::instance().apply(u"mocha"_qs, 2.0);
    // The radius does not simply double with the scale: 8 becomes 11 while the gap setting stays
    // at 6.
    EXPECT_EQ(ws.stackRowRadius(QRectF(6, 6, 988, 52)), 11);
    // Back to scale 1, so that the last check shows the effect of the wider gap alone: at 14 even
    // the first row has square corners.
    ThemeNotifier::instance().apply(u"mocha"_qs, 1.0);
    Settings::setTilesGap(14);
    EXPECT_EQ(ws.stackRowRadius(QRectF(14, 14, 972, 26)), 0);
}

TEST_F(WorkspaceDrawingTest, RowDetailsFromTheRight)
{
    WorkspaceView& ws = makeWorkspace();
    // As wide as a row of the example, 1000 - 2 × 6 = 988, but moved to the origin so that image
    // and row coordinates agree.
    const QRectF row(0, 0, 988, 26);
    QImage image(988, 26, QImage::Format_ARGB32_Premultiplied);
    // Returns the x at which the title has to end. The image is cleared on each call, so
    // inkBetween() sees only the latest drawing.
    auto draw = [&](bool hovered, const std::optional<Group>& group) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        return ws.drawRowDetails(painter, sessions[0], group, hovered, row);
    };
    // Any pixel that is not fully transparent counts, in whatever colour; this works because the
    // row background is not part of what is drawn here.
    auto inkBetween = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < 26; ++y)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    const QFont small = monoFont(false, 10.5);
    // Measured instead of written as a number, since the width depends on the installed font.
    const double age = textWidth(small, sessions[0].relativeAge(QDateTime::currentDateTime()));

    Settings::setStackShowPath(false);
    // Details are laid out from the right edge inwards, 10 from it: 988 - 10 = 978. An age 30 wide
    // would let the title run up to 948.
    EXPECT_DOUBLE_EQ(draw(false, std::nullopt), 978 - age) << "no path, no group: the title ends before the age";
    // The 44 make room for two icons: the cross is looked for from 962 to 978 and the pencil from
    // 942 to 958, both to the right of 978 - 44 = 934, where the age now ends.
    EXPECT_DOUBLE_EQ(draw(true, std::nullopt), 978 - age - 44) << "hovered: the age moves 44 to the left";
    EXPECT_TRUE(inkBetween(988 - 26, 988 - 10)) << "the close cross";
    EXPECT_TRUE(inkBetween(988 - 46, 988 - 30)) << "the pencil";

    const double withTag = draw(false, groups[0]);
    // The tag takes the width of its capitals plus 8 of padding, and a further 11 separate it from
    // its neighbours.
    EXPECT_DOUBLE_EQ(withTag, 978 - age - (capsText(u"projekt"_qs).width() + 8) - 11);
    Settings::setStackShowPath(true);
    EXPECT_LT(draw(false, groups[0]), withTag - 16) << "the path takes its place before the tag";
}

TEST_F(WorkspaceDrawingTest, FitCapsShortensWithAnEllipsis)
{
    const QString name = u"eine sehr lange gruppe mit namen"_qs;
    const CapsText full = capsText(name);
    // Half the full width forces a cut, whatever font is in use.
    const CapsText cut = fitCaps(name, full.width() / 2);
    EXPECT_LE(cut.width(), full.width() / 2);
    EXPECT_TRUE(cut.text.endsWith(u"…"_qs)) << cut.text.toStdString();
    EXPECT_EQ(fitCaps(u"kurz"_qs, 300).text, capsText(u"kurz"_qs).text);
    // The ellipsis is returned even though it is wider than the 0 allowed, so the result can
    // exceed the limit in this extreme.
    EXPECT_EQ(fitCaps(u"abc"_qs, 0).text, capsText(u"…"_qs).text) << "nothing left but the ellipsis";
}

TEST_F(WorkspaceDrawingTest, OtherModesDrawNothingThemselves)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs}, false, false);
    const QImage image = picture(ws);
    // y = 3 lies in the gap above the tiles, where a stack row or a frame would show if the
    // workspace drew one.
    EXPECT_EQ(at(image, 500, 3), at(image, 2, 300)) << "the gap shows what is behind";
    EXPECT_TRUE(ws.emptyHitRects.isEmpty());
    ws.setMode(LayoutMode::stack);
    ws.zen = true;
    ws.applyFocus();
    picture(ws);
    EXPECT_TRUE(ws.emptyHitRects.isEmpty());
}

TEST_F(WorkspaceDrawingTest, EmptyStatePrecedence)
{
    using State = WorkspaceView::EmptyState;
    // Inputs that decide the empty state, followed by the state expected. An error wins over
    // everything else, then a poll still outstanding, then the lack of sessions; only after these
    // does automatic mode tell waiting from choosing.
    struct Case {
        bool error;
        bool polled;
        bool haveSessions;
        bool autoOn;
        State state;
    };
    const QList<Case> cases{
        {true, false, false, false, State::error},    {true, true, true, true, State::error},
        {false, false, true, false, State::loading},  {false, true, false, true, State::welcome},
        {false, true, true, true, State::waiting},    {false, true, true, false, State::choose},
    };
    WorkspaceView& ws = makeWorkspace();
    for (const Case& c : cases) {
        ws.lastError = c.error ? std::optional(u"kaputt"_qs) : std::nullopt;
        ws.polled = c.polled;
        ws.autoMode = c.autoOn;
        // Called after the flags are set and with an empty list where a case has no sessions, so
        // each case starts from its own complete input.
        ws.updateModel(groups, c.haveSessions ? sessions : QList<Session>{});
        EXPECT_EQ(ws.emptyState(), c.state);
    }
    ws.autoMode = true;
    // Automatic mode is still on, but it has no sessions to draw from, so waiting for one would
    // never end.
    Settings::setAutoAllSessions(false);
    EXPECT_EQ(ws.emptyState(), State::choose) << "an empty pool is not waiting";
}

TEST_F(WorkspaceDrawingTest, ErrorButtons)
{
    WorkspaceView& ws = makeWorkspace();
    ws.lastError = u"claude fehlt"_qs;
    ws.polled = true;
    picture(ws);
    ASSERT_EQ(ws.emptyHitRects.size(), 1);
    int rechecks = 0;
    ws.onRecheckCLI = [&] { ++rechecks; };
    // Each entry pairs a rectangle with the action of its button. Calling the action directly
    // tests it without a simulated click.
    ws.emptyHitRects[0].second();
    EXPECT_EQ(rechecks, 1);

    // A missing program adds two buttons to the one for checking again: the second copies the
    // install command, the third opens the setup page.
    ws.lastErrorIsMissingBinary = true;
    picture(ws);
    ASSERT_EQ(ws.emptyHitRects.size(), 3);
    const QRectF first = ws.emptyHitRects[0].first;
    // The middle of the 600 high view is 300, and 300 + 26 = 326.
    EXPECT_EQ(first.top(), 326) << "midY + 26";

    ws.emptyHitRects[1].second();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"curl -fsSL https://claude.ai/install.sh | bash"_qs);
    UrlCatcher catcher;
    // Takes over https links for the whole process. It is unset right after the click, because the
    // catcher is a local object and must not stay registered beyond its life.
    QDesktopServices::setUrlHandler(u"https"_qs, &catcher, "open");
    ws.emptyHitRects[2].second();
    QDesktopServices::unsetUrlHandler(u"https"_qs);
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(u"https://docs.anthropic.com/en/docs/claude-code/setup"_qs)});

    ThemeNotifier::instance().apply(u"mocha"_qs, 2.0);
    // Scale and view size double together, so each coordinate has to double as well; the top edge
    // goes from 326 to 652.
    ws.resize(2000, 1200);
    picture(ws);
    ASSERT_EQ(ws.emptyHitRects.size(), 3);
    EXPECT_EQ(ws.emptyHitRects[0].first, QRectF(first.x() * 2, first.y() * 2, first.width() * 2, first.height() * 2))
        << "hit rects are in view points";
}

TEST_F(WorkspaceDrawingTest, LoadingWhileNotPolled)
{
    WorkspaceView& ws = makeWorkspace();
    ws.polled = false;
    // Sessions are handed over on purpose: until the first poll is through, even known sessions do
    // not end the loading state.
    ws.updateModel(groups, sessions);
    EXPECT_EQ(ws.emptyState(), WorkspaceView::EmptyState::loading);
    picture(ws);
    EXPECT_TRUE(ws.emptyHitRects.isEmpty());
}

TEST_F(WorkspaceDrawingTest, ButtonRowGeometry)
{
    // Each button is its text plus 32 wide, with 8 between them: 132 + 8 + 232 + 8 + 112 = 492.
    // Centred on 500 the row starts at 500 - 246 = 254, and the next ones at 254 + 132 + 8 = 394
    // and 394 + 232 + 8 = 634.
    const QList<QRectF> caps = WorkspaceView::buttonRowRects({100, 200, 80}, 500, 10);
    ASSERT_EQ(caps.size(), 3);
    EXPECT_EQ(caps[0], QRectF(254, 10, 132, 32));
    EXPECT_EQ(caps[1], QRectF(394, 10, 232, 32));
    EXPECT_EQ(caps[2], QRectF(634, 10, 112, 32));
    EXPECT_EQ(caps[2].right() - caps[0].left(), 492);
    EXPECT_EQ(WorkspaceView::buttonRowRects({100}, 500, 0)[0].center().x(), 500) << "one button is centred";
}

TEST_F(WorkspaceDrawingTest, WelcomeLanguageRowAndButtons)
{
    sessions.clear();
    WorkspaceView& ws = makeWorkspace();
    ws.polled = true;
    ws.otherInteractiveCount = 0;
    ASSERT_TRUE(HotkeyAction(HotkeyAction::showHelp).hotkey().has_value());
    picture(ws);
    ASSERT_EQ(ws.emptyHitRects.size(), 3) << "two languages and the new session button";
    // The text height depends on the font, so it is measured with the one the expected layout
    // uses.
    const double t = textHeight(monoFont(true, 13));
    // The whole block is centred on y = 300 and starts with the language buttons. With a text
    // height of 16 it would be 60 + 16 + 76 + 56 = 208 high and start at 300 - 104 = 196.
    EXPECT_NEAR(ws.emptyHitRects[0].first.top(), 300 - (60 + t + 76 + 56) / 2, 1e-9);

    std::optional<Settings::Language> picked;
    ws.onPickLanguage = [&](Settings::Language language) { picked = language; };
    ws.emptyHitRects[1].second();
    EXPECT_EQ(picked, Settings::Language::en);
    int clicks = 0;
    ws.onEmptyClick = [&] { ++clicks; };
    ws.emptyHitRects[2].second();
    EXPECT_EQ(clicks, 1);

    // Stores a choice, which the next drawing picks up; only the button for a new session is left.
    Settings::setLanguage(Settings::Language::de);
    picture(ws);
    EXPECT_EQ(ws.emptyHitRects.size(), 1) << "the languages go once one was chosen";
}

TEST_F(WorkspaceDrawingTest, NoteOnOtherTerminals)
{
    // As at launch: German carries the forms of its counted texts.
    Localization::apply(Settings::Language::de);
    WorkspaceView& ws = makeWorkspace();
    // One session takes the singular and two the plural. Zero and negative counts give no note at
    // all, rather than an empty text.
    const QList<std::pair<int, std::optional<QString>>> cases{
        {1, u"1 Claude-Session läuft interaktiv in anderen Terminals"_qs},
        {2, u"2 Claude-Sessions laufen interaktiv in anderen Terminals"_qs},
        {0, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& [count, note] : cases) {
        ws.otherInteractiveCount = count;
        EXPECT_EQ(ws.otherTerminalsNote(), note) << count;
    }
}

TEST_F(WorkspaceDrawingTest, SelectionHintNamesLinuxKeys)
{
    WorkspaceView& ws = makeWorkspace();
    const QString help = *HotkeyAction(HotkeyAction::showHelp).hotkey();
    EXPECT_EQ(ws.selectionHint(), u"Ctrl-Klick für mehrere · Shift-Klick Bereich · Gruppe = alle · %1 Hilfe"_qs.arg(help));
    auto bindings = Hotkey::currentBindings();
    // An empty Hotkey stands for an action without a key. The hint then drops its last part
    // together with the separator, so no stray dot is left at the end.
    bindings[HotkeyAction::showHelp] = Hotkey{};
    Hotkey::saveBindings(bindings);
    EXPECT_EQ(ws.selectionHint(), u"Ctrl-Klick für mehrere · Shift-Klick Bereich · Gruppe = alle"_qs);
}

}  // namespace

#include "WorkspaceDrawingTest.moc"

// Ages advance at the minute on the workspace's clock, in tile headers and
// stack rows; a tile or row whose age stayed the same is not painted again.
TEST_F(WorkspaceDrawingTest, AgesAdvanceAtTheMinuteAndRepaintOnlyWhatChanged)
{
    // Outlives the workspace, which the fixture closes after the test's body.
    static test::ManualClock clock;
    // advance() moves the manual clock without real time passing, so the timers have to look at it
    // again every 20 ms to notice the jump.
    ClockTimer::recheck = std::chrono::milliseconds(20);
    // The value is static and would carry over into other tests; the guard resets it even when an
    // ASSERT leaves the test early.
    const auto restore = qScopeGuard([] { ClockTimer::recheck = std::chrono::milliseconds(0); });
    const double start = std::chrono::duration<double, std::milli>(clock.now().time_since_epoch()).count();
    // Ages are rounded to the nearest minute, so 10m turns into 11m at 10 min 30 s. At 10 min 20 s
    // this session is 10 s away from that; the other two, at exactly 10 min, are 30 s away.
    sessions[0].startedAt = start - (10 * 60 + 20) * 1000.0;  // turns 11m 10 s later
    sessions[1].startedAt = start - 10 * 60 * 1000.0;         // turns 11m 30 s later
    sessions[2].startedAt = start - 10 * 60 * 1000.0;
    WorkspaceView& ws = makeWorkspace({}, true, clock);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ws.window()));
    ws.select({u"a"_qs, u"b"_qs}, false, false);
    CellView& a = *ws.cells.value(u"a"_qs);
    CellView& b = *ws.cells.value(u"b"_qs);
    EXPECT_EQ(a.state().age, u"10m"_qs);
    EXPECT_EQ(b.state().age, u"10m"_qs);
    // The 10 s until a's age turns plus 5 ms, so that the beat falls just after the turn and not
    // just before it.
    EXPECT_EQ(ws.untilNextAge(), std::chrono::milliseconds(10'005)) << "the beat comes when a's age turns";
    // Tiles repaint while they fade in. Counting starts only after the animation has stopped and
    // pending events are handled, or those paints would be taken for age changes.
    ASSERT_TRUE(QTest::qWaitFor([] { return !AnimationClock::shared().isRunning(); }, 10000)) << "tiles faded in";
    QApplication::processEvents();
    const int bPaints = b.paintCount();

    // a is now 10 min 35 s old and reads 11m, while b at 10 min 15 s still reads 10m.
    clock.advance(std::chrono::seconds(15));
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.state().age == u"11m"_qs; }, 10000)) << a.state().age.toStdString();
    // Delivers any paint still queued, so an unwanted repaint of b would be in the count compared
    // below.
    QApplication::processEvents();
    EXPECT_EQ(b.state().age, u"10m"_qs);
    EXPECT_EQ(b.paintCount(), bPaints) << "a tile whose age did not change is not repainted";

    // Stack rows: a's row is drawn at 11m; c's row turns 11m at 30 s.
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs}, false, false);
    ws.setMode(LayoutMode::stack);
    ws.focus(u"b"_qs, false);
    // Handles the paints caused by the change of mode before the filter is installed; otherwise
    // they would cover both rows.
    QApplication::processEvents();
    ASSERT_EQ(ws.stackRows.size(), 3);
    const QRect rowC = ws.stackRows.last().first.toAlignedRect();
    const QRect rowA = ws.stackRows.first().first.toAlignedRect();
    // Adds up the areas of all paint events the workspace receives. Returning false passes each
    // event on, so drawing goes on as usual.
    struct Painted : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
        QRegion region;
    } painted;
    ws.installEventFilter(&painted);
    // 35 s after the start c is 10 min 35 s old and turns to 11m; a is at 10 min 55 s and keeps
    // its 11m.
    clock.advance(std::chrono::seconds(20));
    // QRegion::contains() with a rectangle is already true when the two overlap in part, so a
    // repaint of only the age text in c's row is enough.
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted.region.contains(rowC); }, 10000)) << "c's row turns 11m";
    EXPECT_FALSE(painted.region.intersects(rowA)) << "a's row still shows 11m";
}
