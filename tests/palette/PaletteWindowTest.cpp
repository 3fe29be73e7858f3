// The palette panel: its size and place over the window's content, the
// delayed refresh while typing, and the keys and clicks of its list.
#include "platform/ClockTimer.h"
#include "palette/PaletteList.h"
#include "palette/PaletteWindow.h"
#include "platform/ScreenReaderAnnouncer.h"

#include "PaletteFixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

using namespace quenmar;
using quenmar::test::group;
using quenmar::test::session;

namespace {

// Counts the frame changes a widget goes through.
class FrameCounter : public QObject {
public:
    // Adds up over the counter's lifetime and is not reset, so the filter has to be installed
    // after the moves that should not count.
    int changes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Either comparison adds 0 or 1, so one new frame that both moves and resizes the widget
        // counts as 2.
        changes += event->type() == QEvent::Move || event->type() == QEvent::Resize;
        // False passes the event on: the palette still handles it and behaves as it would
        // unwatched.
        return false;
    }
};

// Gives each test a visible host of 800 × 1000 and a palette driven by m_clock. What the palette
// reports back is collected in focused, refreshes and closes. These are not cleared by open(), so
// a test that opens twice sees the sum of both rounds.
class PaletteWindowTest : public test::PaletteTest {
protected:
    PaletteWindowTest()
    {
        // This value is shared by the whole process, hence the destructor puts it back to 0 for
        // the tests that follow.
        ClockTimer::recheck = std::chrono::milliseconds(1);
        host.resize(800, 1000);
        host.show();
    }
    ~PaletteWindowTest() override { ClockTimer::recheck = std::chrono::milliseconds(0); }

    // Three sessions in one group, and what their lines did.
    PaletteSource threeSessions()
    {
        PaletteSource source;
        const Group web = group("g", "web", "/w", {"a", "b", "c"});
        // The element type is deduced from the first pair alone; the other braces then convert to
        // it.
        for (const auto& [key, title] : {std::pair{"a", "alpha"}, {"b", "beta"}, {"c", "gamma"}})
            source.sessions.append({session(key, title, "/w"), web, {}});
        source.groups = {web};
        // Sessions are noted by their bare key and groups with "group " before the id, so one list
        // shows both the order and the kind of what ran.
        source.onFocusSession = [this](const QString& key) { focused.append(key); };
        source.onFitGroup = [this](const QString& id) { focused.append("group " + id); };
        // Running the second command leaves no trace, as just its label matters here.
        source.commands = {{"Git: Status", [this] { focused.append("git"); }}, {"Neue Session", [] {}}};
        return source;
    }
    // Presents the palette with a fresh source. The callbacks have to be set before present(),
    // because that call already refreshes once, and the typing test counts on finding refreshes at
    // 1 afterwards.
    PaletteWindow& open(const QString& text)
    {
        palette.source = threeSessions();
        // The highlighted set is ignored: one call stands for one refresh.
        palette.onHighlight = [this](const std::optional<QSet<QString>>&) { ++refreshes; };
        palette.onClose = [this] { ++closes; };
        palette.present(&host, text);
        return palette;
    }
    void key(Qt::Key key) { QTest::keyClick(palette.field(), key, Qt::NoModifier); }
    // Reads the items, not the rows. The two differ for an empty result, where the list shows one
    // row and this returns nothing.
    QStringList labels() const
    {
        QStringList result;
        for (const PaletteItem& item : palette.items())
            result.append(item.label);
        return result;
    }

    // Members are destroyed in reverse order, so the palette is gone before the host it was
    // presented over.
    QWidget host;
    PaletteWindow palette{m_clock};
    QStringList focused;
    int refreshes = 0;
    int closes = 0;
};

TEST_F(PaletteWindowTest, PlacementOverTheContent)
{
    EXPECT_EQ(palette.fullSize(), QSize(640, 423));
    // 552 × 352 is the host less 24 on each side. The top also sits at 24, although 12 % of 400
    // would be 48: the palette moves up to the margin before it gives up more height.
    host.resize(600, 400);
    open("");
    EXPECT_EQ(palette.geometry(), QRect(24, 24, 552, 352)) << "24 above the content's bottom";

    // No call to the palette in between: a visible one follows its host's resize by itself.
    // Centred, x is (800 − 640) / 2 = 80.
    host.resize(800, 1000);
    EXPECT_EQ(palette.geometry(), QRect(80, 120, 640, 423)) << "12 % below the top";

    // Whole points, grown outwards: 0.12 × 1001 puts the top at 120.12.
    host.resize(800, 1001);
    // The bottom edge lies at 120.12 + 423 = 543.12 and is rounded up to 544, the top down to 120,
    // which leaves a height of 424.
    EXPECT_EQ(palette.geometry(), QRect(80, 120, 640, 424));

    FrameCounter counter;
    // Installed after the last resize, so that just the frame set by fitToHost() could be counted.
    palette.installEventFilter(&counter);
    palette.fitToHost(&host);
    QApplication::processEvents();
    EXPECT_EQ(counter.changes, 0) << "an equal frame is not set again";

    palette.dismiss(false);
    // Centred in 700 the palette would stand at x = 30, so an unchanged 80 shows that the resize
    // passed it by.
    host.resize(700, 1000);
    EXPECT_EQ(palette.geometry().x(), 80) << "a hidden palette no longer follows";
}

TEST_F(PaletteWindowTest, SizeFollowsTheScaleOfItsMaking)
{
    // The fixture's palette was already built at the earlier scale, so a second one is made under
    // 1.5. The full size becomes 640 × 1.5 = 960 by 423 × 1.5 = 634.5, rounded up to 635.
    applyLook("mocha", 1.5);
    PaletteWindow scaled(m_clock);
    EXPECT_EQ(scaled.fullSize(), QSize(960, 635));
    EXPECT_EQ(scaled.list()->rowHeight(), 66);
    // The look outlives this test's palette, so the scale goes back to 1 for later tests.
    applyLook("mocha", 1);
}

TEST_F(PaletteWindowTest, BurstOfKeysRefreshesOnce50msAfterTheLast)
{
    open("");
    ASSERT_EQ(refreshes, 1);
    for (const char* letter : {"a", "l", "p", "h", "a"}) {
        QTest::keyClicks(palette.field(), letter);
        // After five rounds the first key is 50 ms old and the last one 10 ms. A wait counted from
        // the first key would be over by now; one that starts again with each key still has 40 ms
        // to go.
        m_clock.advance(std::chrono::milliseconds(10));
        QTest::qWait(5);
    }
    m_clock.advance(std::chrono::milliseconds(39));
    // Real time for the event loop: a refresh that came due too early would run here and be
    // counted.
    QTest::qWait(20);
    EXPECT_EQ(refreshes, 1) << "49 ms after the fifth key";
    m_clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes == 2; }, 10000));
    // Waits on after the expected refresh, to catch a second one left over from the earlier keys.
    QTest::qWait(20);
    EXPECT_EQ(refreshes, 2);
    // With a text typed, the group's line stands above its matches; an empty text lists the
    // sessions without it.
    EXPECT_EQ(labels(), QStringList({"▾ web", "alpha"}));
}

TEST_F(PaletteWindowTest, ArrowsClampAndAnnounce)
{
    open("");
    // Three items have the indexes 0 to 2, so the fourth press, and even the third, must stop at
    // the end and not wrap round to 0.
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(palette.selected(), 2);
    EXPECT_EQ(ScreenReaderAnnouncer::shared().lastText(), palette.items()[2].spokenDescription());
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Up);
    EXPECT_EQ(palette.selected(), 0);
    EXPECT_EQ(ScreenReaderAnnouncer::shared().lastText(), "alpha, fertig, web, /w");
}

TEST_F(PaletteWindowTest, EmptyListShowsOneRowThatDoesNothing)
{
    open("zzz");
    EXPECT_TRUE(palette.items().isEmpty());
    EXPECT_EQ(palette.list()->rowCount(), 1);
    // The announcer is shared by the process and may still hold another test's text, so the test
    // compares before and after and does not expect an empty string.
    const QString before = ScreenReaderAnnouncer::shared().lastText();
    key(Qt::Key_Down);
    // Index 0 is selected although items() is empty. Code that acts on the selection therefore has
    // to check that an item exists behind it.
    EXPECT_EQ(palette.selected(), 0);
    EXPECT_EQ(ScreenReaderAnnouncer::shared().lastText(), before) << "nothing to announce";
    // A scroll area gets its mouse events through the viewport, so the click goes there and not to
    // the list itself.
    QTest::mouseClick(palette.list()->viewport(), Qt::LeftButton, {}, palette.list()->rowRect(0).center());
    key(Qt::Key_Return);
    EXPECT_TRUE(palette.isVisible());
    EXPECT_EQ(closes, 0);
}

TEST_F(PaletteWindowTest, ClickRunsTheRowsLine)
{
    open("");
    // Without a text there is no group line on top, so row 1 is the second session, "b".
    QTest::mouseClick(palette.list()->viewport(), Qt::LeftButton, {}, palette.list()->rowRect(1).center());
    EXPECT_EQ(focused, QStringList({"b"}));
    EXPECT_FALSE(palette.isVisible());
    EXPECT_EQ(closes, 1);
}

// Return first brings the lines up to the text as typed; a selection moved
// after the last delayed refresh is the one that runs.
TEST_F(PaletteWindowTest, ReturnRunsTheLineOfTheTextAsTyped)
{
    open("");
    QTest::keyClicks(palette.field(), "gam");
    // The clock has not moved since the last key, so the delayed refresh cannot have run; Return
    // has to do its work first.
    EXPECT_TRUE(palette.hasPendingRefresh());
    key(Qt::Key_Return);
    EXPECT_EQ(focused, QStringList({"group g"})) << "the first line of \"gam\", not alpha's of the empty text";
    EXPECT_FALSE(palette.isVisible());

    open("");
    QTest::keyClicks(palette.field(), "a");
    m_clock.advance(std::chrono::milliseconds(50));
    // Here the refresh must be over before the arrows, since it is the settled list they move
    // through. Return must then keep the selection at index 2: going back to the first line would
    // run "group g" a second time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !palette.hasPendingRefresh(); }, 10000));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(focused, QStringList({"group g", "b"})) << "the third line of \"a\", under the group line";
}

TEST_F(PaletteWindowTest, EscapeClosesAndKeepsTheLines)
{
    open("");
    key(Qt::Key_Escape);
    EXPECT_FALSE(palette.isVisible());
    EXPECT_EQ(closes, 1);
    // Read after the close: the items of the last refresh are still there.
    EXPECT_EQ(labels(), QStringList({"alpha", "beta", "gamma"}));
    EXPECT_TRUE(focused.isEmpty());
}

TEST_F(PaletteWindowTest, ShowCommandsSwitchesOnlyOtherTexts)
{
    // A text without a leading ">" is replaced as a whole, while the ">ne" further down already
    // asks for commands and stays.
    open("abc");
    palette.showCommands();
    EXPECT_EQ(palette.text(), ">");
    EXPECT_EQ(labels(), QStringList({"Git: Status", "Neue Session"}));
    EXPECT_EQ(palette.items()[0].sub, "Kommando");

    palette.field()->setText(">ne");
    // Refreshes at once, without the clock, so that the count taken next includes this one and any
    // further one would come from showCommands().
    palette.refresh();
    const int before = refreshes;
    palette.showCommands();
    EXPECT_EQ(palette.text(), ">ne");
    EXPECT_EQ(refreshes, before);
}

TEST_F(PaletteWindowTest, PresentingResetsThePresentationsCaches)
{
    int asked = 0;
    open("");
    palette.source.hosts = [&](PaletteSource::HostsAnswer done) {
        ++asked;
        done({"box"});
    };
    // Three refreshes ask for the hosts once: the first answer serves the rest of the same
    // presentation.
    for (const char* text : {"@", "@b", "@bo"}) {
        palette.field()->setText(text);
        palette.refresh();
    }
    EXPECT_EQ(asked, 1);
    PaletteSource kept = palette.source;
    palette.dismiss(true);
    // The same callback is put back and present() called directly, because open() would replace
    // the source with one that has no hosts.
    palette.source = kept;
    palette.present(&host, "@");
    EXPECT_EQ(asked, 2);
}

}  // namespace

namespace {

// The hint in the empty field is longer than the field: its tool tip shows
// it whole, and as written. It read "( &gt; Kommandos" in both languages.
TEST_F(PaletteWindowTest, TheHintsToolTipShowsItAsWritten)
{
    // A host of 600 leaves the palette 552 wide, which makes the field too narrow for its hint.
    // The assertions below confirm this before the tool tip is judged.
    host.resize(600, 400);
    open("");
    QLineEdit* field = palette.field();
    ASSERT_TRUE(field->text().isEmpty());
    const QString hint = field->placeholderText();
    ASSERT_TRUE(hint.contains(u'>'));
    ASSERT_GT(field->fontMetrics().horizontalAdvance(hint), field->width()) << "the hint does not fit";
    // Sent straight to the field, so the test depends on neither the pointer's place nor the hover
    // delay.
    QHelpEvent help(QEvent::ToolTip, field->rect().center(), field->mapToGlobal(field->rect().center()));
    QApplication::sendEvent(field, &help);
    const QString tip = QToolTip::text();
    QString shown = tip;
    // A tool tip that looks like markup is drawn as rich text. It goes through a document to get
    // what the user sees, where "&gt;" has become ">"; a plain tip is compared as it is, and there
    // "&gt;" would show as a fault.
    if (Qt::mightBeRichText(tip)) {
        QTextDocument document;
        document.setHtml(tip);
        shown = document.toPlainText();
    }
    EXPECT_EQ(shown.simplified(), hint.simplified()) << tip.toStdString();
    // The tip is global to the application and would otherwise still be up in the next test.
    QToolTip::hideText();
}

}  // namespace
