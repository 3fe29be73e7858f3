/*
 * Starts real child processes in TerminalView, sends them keys, pastes and resizes, and checks the
 * text, exit codes and pixels that come back. Output arrives through the event loop, so the tests
 * wait for a text or a count with a time limit. Many scripts print a word once they are set up,
 * and a closing sleep or cat keeps the child alive while the view is examined. The first fixture
 * covers behaviour; the second puts the view inside a parent that counts its paints and can hold
 * the clock that times frames.
 */
#include "terminal/TerminalView.h"
#include "support/Fixtures.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <csignal>

using quenmar::TerminalView;

namespace {

// In milliseconds. A wait returns as soon as its condition holds, so the length costs time only
// when the condition fails.
constexpr int kWait = 5000;

class TerminalViewTest : public ::testing::Test {
protected:
    void SetUp() override { view.resize(640, 400); }
    void TearDown() override
    {
        // The negative number addresses the child's process group, so what the shell started ends
        // with it. Asking first matters, because a group number of 0 would mean the test's own
        // group.
        if (view.isProcessRunning())
            ::kill(-view.processId(), SIGKILL);
    }

    // Gives the shell a small fixed environment and the temporary folder, so the result does not
    // depend on the user's settings. A failed ASSERT leaves this helper, not the test that called
    // it.
    void run(const QString& script)
    {
        auto started = view.startProcess(u"/bin/sh"_qs, {u"-c"_qs, script}, {u"PATH=/usr/bin:/bin"_qs, u"LANG=C.UTF-8"_qs},
                                         u"sh"_qs, QString::fromStdString(home.root().string()));
        ASSERT_TRUE(started) << started.error().message;
    }
    // Runs the event loop while it waits, or no output would reach the view. It searches the
    // scrollback too, so text that has scrolled off still counts.
    bool shows(const QString& text, int timeout = kWait)
    {
        return QTest::qWaitFor([&] { return view.bufferText().contains(text); }, timeout);
    }
    // Cell sizes can be fractions, so the product is cut to a whole pixel and not the size: with
    // cells 8.4 wide, column 8 is centred at 71, where a width of 8 would give 68.
    QPoint cellCentre(int row, int column) const
    {
        const QSizeF cell = view.cellSize();
        return QPoint(int((column + 0.5) * cell.width()), int((row + 0.5) * cell.height()));
    }

    quenmar::test::TempHome home;
    TerminalView view;
};

TEST_F(TerminalViewTest, ShowsOutputAndReportsTheExitOnce)
{
    QSignalSpy exited(&view, &TerminalView::processExited);
    run(u"printf hi; exit 3"_qs);
    EXPECT_GT(view.processId(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exited.count() > 0; }, kWait));
    // No further wait here: output written before the exit has to be in the buffer by the time the
    // exit is reported.
    EXPECT_EQ(view.visibleRows().first(), u"hi");
    EXPECT_EQ(exited.first().first().value<std::optional<int>>(), std::optional<int>(3));
    EXPECT_FALSE(view.isProcessRunning());
    QTest::qWait(100);
    EXPECT_EQ(exited.count(), 1);
}

TEST_F(TerminalViewTest, ReportsAKillingSignal)
{
    QSignalSpy exited(&view, &TerminalView::processExited);
    run(u"echo up; exec sleep 30"_qs);
    ASSERT_TRUE(shows(u"up"_qs));
    ::kill(-view.processId(), SIGHUP);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exited.count() > 0; }, kWait));
    // 128 plus the signal number, as shells report it: SIGHUP is 1, which gives 129.
    EXPECT_EQ(exited.first().first().value<std::optional<int>>(), std::optional<int>(128 + SIGHUP));
}

TEST_F(TerminalViewTest, FailedStartShowsWhyAndEnds)
{
    QSignalSpy exited(&view, &TerminalView::processExited);
    auto started = view.startProcess(u"/nonexistent/tool"_qs, {}, {}, {}, {});
    // The start itself succeeds even though the program cannot run. That shows later, as a message
    // in the buffer and the exit code 127.
    ASSERT_TRUE(started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exited.count() > 0; }, kWait));
    EXPECT_TRUE(view.bufferText().contains(u"/nonexistent/tool kann nicht gestartet werden"));
    EXPECT_EQ(exited.first().first().value<std::optional<int>>(), std::optional<int>(127));
    EXPECT_FALSE(view.startProcess(u"/bin/true"_qs, {}, {}, {}, {}));
}

// The reason is the system's, in our words: the child writes it between fork
// and exec, where it can look nothing up.
TEST_F(TerminalViewTest, AProgramThatCannotStartSaysWhyInTheInterfacesWords)
{
    const QString folder = QString::fromStdString(home.root().string());
    quenmar::test::writeFile(home.root() / "not-executable", "echo hallo\n");
    struct Case {
        QString executable;
        QString workingFolder;
        QString said;
    };
    // A missing program, a file without the right to execute, and a good program whose working
    // folder is missing. The last fails on the folder, so its message names the folder and not the
    // program. Each gets a view of its own, as a view refuses a second start.
    const std::vector<Case> cases = {
        {u"/nonexistent/tool"_qs, folder, u"/nonexistent/tool kann nicht gestartet werden: Datei oder Ordner nicht gefunden"_qs},
        {folder + u"/not-executable"_qs, folder, folder + u"/not-executable kann nicht gestartet werden: keine Berechtigung"_qs},
        {u"/bin/true"_qs, folder + u"/fehlt"_qs, u"Ordner "_qs + folder + u"/fehlt nicht erreichbar: Datei oder Ordner nicht gefunden"_qs},
    };
    for (const Case& c : cases) {
        TerminalView terminal;
        QSignalSpy exited(&terminal, &TerminalView::processExited);
        ASSERT_TRUE(terminal.startProcess(c.executable, {}, {}, {}, c.workingFolder));
        ASSERT_TRUE(QTest::qWaitFor([&] { return exited.count() > 0; }, kWait));
        EXPECT_EQ(terminal.bufferText().trimmed(), c.said);
    }
}

TEST_F(TerminalViewTest, ChildRunsInItsOwnSessionWithDefaultSignals)
{
    // The test process ignores SIGPIPE; the child must not inherit that.
    std::signal(SIGPIPE, SIG_IGN);
    // Fields 1, 5 and 6 of the stat file are the process, its group and its session, so three
    // equal numbers mean that the child leads both. argv0 is printed last: once it shows, the
    // other lines are there as well.
    run(u"set -- $(cat /proc/$$/stat); echo \"ids=$1 $5 $6\"; grep SigIgn /proc/$$/status; echo \"argv0=$0\"; sleep 30"_qs);
    ASSERT_TRUE(shows(u"argv0="_qs));
    const QString pid = QString::number(view.processId());
    EXPECT_TRUE(view.bufferText().contains(u"ids=%1 %1 %1"_qs.arg(pid))) << view.bufferText().toStdString();
    EXPECT_TRUE(view.bufferText().contains(QRegularExpression(u"SigIgn:\\s+0000000000000000"_qs)));
    EXPECT_TRUE(view.bufferText().contains(u"argv0=sh"));
}

TEST_F(TerminalViewTest, ReturnReachesTheChildAsCarriageReturn)
{
    // Raw mode stops the terminal device from turning the carriage return into a line feed on its
    // way to the child. ready comes after stty, so the key is not sent too soon. dd takes one byte
    // and od prints it in hex.
    run(u"stty raw -echo; echo ready; dd bs=1 count=1 2>/dev/null | od -An -tx1; sleep 30"_qs);
    ASSERT_TRUE(shows(u"ready"_qs));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(shows(u" 0d"_qs)) << view.bufferText().toStdString();
}

TEST_F(TerminalViewTest, PasteIsBracketedOnlyWhenTheChildAskedForIt)
{
    // The count has to be exact, or dd would go on waiting or leave bytes unread: 14 is the 6
    // bytes of the opening marker, ab, and the 6 of the closing one. od prints escape as 033.
    const QString reader = u"stty raw -echo; echo ready; dd bs=1 count=%1 2>/dev/null | od -An -c; sleep 30"_qs;
    QApplication::clipboard()->setText(u"ab"_qs);
    {
        run(u"printf '\\033[?2004h'; "_qs + reader.arg(14));
        ASSERT_TRUE(shows(u"ready"_qs));
        EXPECT_TRUE(view.snapshot().bracketedPaste);
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(shows(u"033   [   2   0   0   ~   a   b 033   [   2   0   1   ~"_qs))
            << view.bufferText().toStdString();
    }
    TerminalView plain;
    // A second view, as the first already has its process. It is killed by hand below because
    // TearDown() looks after the fixture's view alone.
    auto started = plain.startProcess(u"/bin/sh"_qs, {u"-c"_qs, reader.arg(2)}, {u"PATH=/usr/bin:/bin"_qs}, {}, {});
    ASSERT_TRUE(started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain.bufferText().contains(u"ready"); }, kWait));
    EXPECT_FALSE(plain.snapshot().bracketedPaste);
    plain.paste();
    EXPECT_TRUE(QTest::qWaitFor([&] { return plain.bufferText().contains(u"   a   b"); }, kWait))
        << plain.bufferText().toStdString();
    ::kill(-plain.processId(), SIGKILL);
}

TEST_F(TerminalViewTest, ResizeReachesTheChild)
{
    view.show();
    // stty size prints rows and columns. read holds back the second one until the view has its new
    // size.
    run(u"stty size; read x; stty size; sleep 30"_qs);
    const QString before = u"%1 %2"_qs.arg(view.rows()).arg(view.columns());
    ASSERT_TRUE(shows(before));
    view.resize(400, 260);
    const QString after = u"%1 %2"_qs.arg(view.rows()).arg(view.columns());
    // Were the two sizes equal, the first print would already satisfy the last check.
    ASSERT_NE(before, after);
    view.sendText(u"\r"_qs);
    EXPECT_TRUE(shows(after)) << view.bufferText().toStdString();
}

TEST_F(TerminalViewTest, DoubleClickSelectsOneWordAndCopiesIt)
{
    view.show();
    run(u"echo 'alpha beta_2 gamma'; sleep 30"_qs);
    ASSERT_TRUE(shows(u"gamma"_qs));
    QTest::qWait(50);
    // Column 8 is inside beta_2, which covers columns 6 to 11. The underscore and the digit belong
    // to the word.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 8));
    EXPECT_EQ(view.selectedText(), u"beta_2");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"beta_2");

    // A drag selects characters across the word boundary.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 3));
    // The move names the left button as held, which makes it part of a drag. From column 3 to
    // column 7, both included, lie h, a, the blank, b and e.
    QMouseEvent move(QEvent::MouseMove, cellCentre(0, 7), view.viewport()->mapToGlobal(cellCentre(0, 7)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 7));
    EXPECT_EQ(view.selectedText(), u"ha be");
}

TEST_F(TerminalViewTest, SearchFindsAWordInTheScrollback)
{
    view.show();
    run(u"echo 'needle in the hay'; i=0; while [ $i -lt 100 ]; do echo filler $i; i=$((i+1)); done; sleep 30"_qs);
    ASSERT_TRUE(shows(u"filler 99"_qs));
    QTest::qWait(50);
    ASSERT_GT(view.screen().scrollbackCount(), 50);
    EXPECT_TRUE(view.find(u"needle"_qs));
    EXPECT_EQ(view.selectedText(), u"needle");
    // Scrolled back to it.
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    // The search goes on from the match it already has. The word occurs once and the search does
    // not start over, so nothing more is found.
    EXPECT_FALSE(view.find(u"needle"_qs));
    EXPECT_FALSE(view.find(u"haystack"_qs));
}

TEST_F(TerminalViewTest, AFindHighlightEndsWhenTheTextUnderItChanges)
{
    view.show();
    // Each read holds the script until the test sends a return, so the checks fall between two
    // pieces of output. The last printf clears the screen.
    run(u"echo 'needle in the hay'; read x; echo more; read x; printf '\\033[H\\033[2J'; sleep 30"_qs);
    ASSERT_TRUE(shows(u"hay"_qs));
    ASSERT_TRUE(view.find(u"needle"_qs));
    // Output elsewhere leaves it.
    int painted = view.paintCount();
    view.sendText(u"\r"_qs);
    ASSERT_TRUE(shows(u"more"_qs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.paintCount() > painted; }, kWait));
    EXPECT_EQ(view.selectedText(), u"needle");
    // A clear takes the text from under it.
    view.sendText(u"\r"_qs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.hasSelection(); }, kWait));
    EXPECT_FALSE(view.bufferText().contains(u"needle"_qs));
}

TEST_F(TerminalViewTest, ErasingTheScrollbackTakesTheMatchesInItAlong)
{
    view.show();
    // ESC[3J erases the scrollback and leaves the screen. It is sent twice, first with the match
    // in the scrollback and then with it on the screen.
    run(u"echo 'needle in the hay'; i=0; while [ $i -lt 100 ]; do echo filler $i; i=$((i+1)); done; read x; "
        "printf '\\033[3J'; read x; printf '\\033[3Jagain'; sleep 30"_qs);
    ASSERT_TRUE(shows(u"filler 99"_qs));
    ASSERT_TRUE(view.find(u"needle"_qs));
    ASSERT_GT(view.screen().scrollbackCount(), 50);

    view.sendText(u"\r"_qs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.hasSelection(); }, kWait));
    EXPECT_EQ(view.screen().scrollbackCount(), 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view.find(u"needle"_qs));
    EXPECT_TRUE(view.bufferText().contains(u"filler 99"_qs));

    // A match on the screen stays.
    ASSERT_TRUE(view.find(u"filler 99"_qs));
    view.sendText(u"\r"_qs);
    ASSERT_TRUE(shows(u"again"_qs));
    EXPECT_EQ(view.selectedText(), u"filler 99");
}

TEST_F(TerminalViewTest, TypingScrollsBackToTheBottom)
{
    view.show();
    run(u"i=0; while [ $i -lt 60 ]; do echo line $i; i=$((i+1)); done; cat"_qs);
    ASSERT_TRUE(shows(u"line 59"_qs));
    QTest::qWait(50);
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    QTest::keyClicks(&view, u"x"_qs);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(TerminalViewTest, PaintsColoursAndJoinedBoxLines)
{
    view.setBackgroundColor(QColor(0x10, 0x10, 0x10));
    QList<QRgba64> palette = view.ansiPalette();
    palette[1] = QRgba64::fromRgba64(0xffff, 0, 0, 0xffff);
    view.setAnsiPalette(palette);
    view.show();
    // Three blanks on palette colour 1, two on a true blue, then three box-drawing lines. Blanks
    // keep the middle of a cell free of glyphs, so a single pixel there shows the background.
    run(u"printf '\\033[41m   \\033[0m\\n\\033[48;2;0;0;255m  \\033[0m\\n\\342\\224\\200\\342\\224\\200\\342\\224\\200\\n'; sleep 30"_qs);
    ASSERT_TRUE(shows(u"───"_qs));
    QTest::qWait(100);
    const QImage image = view.viewport()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(cellCentre(0, 1))), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(cellCentre(0, 4))), QColor(0x10, 0x10, 0x10));
    EXPECT_EQ(QColor(image.pixel(cellCentre(1, 1))), QColor(0, 0, 255));
    // The horizontal line runs without a gap from the first cell to the last.
    const int y = int(2.5 * view.cellSize().height());
    // Counts the pixel columns that have the foreground colour near the middle of row 2. Two
    // pixels up and down allow for where exactly the line is placed. A gap at a cell border would
    // make the count fall short of the full width.
    int lit = 0;
    for (int x = 0; x < int(3 * view.cellSize().width()); ++x) {
        bool any = false;
        for (int dy = -2; dy <= 2; ++dy)
            any = any || QColor(image.pixel(x, y + dy)) == view.foregroundColor();
        lit += any ? 1 : 0;
    }
    EXPECT_EQ(lit, int(3 * view.cellSize().width()));
}

TEST_F(TerminalViewTest, DrawsTheSymbolsClaudeCodePrintsThatFontsLack)
{
    view.setBackgroundColor(QColor(0, 0, 0));
    view.setForegroundColor(QColor(255, 255, 255));
    view.show();
    // "⎿⎺⎽" drawn as lines, "⏵" from a fallback font, and U+0378, which no
    // font has, as the box it becomes.
    run(u"printf '\\342\\216\\277\\342\\216\\272\\342\\216\\275\\342\\217\\265\\315\\270\\n'; sleep 30"_qs);
    ASSERT_TRUE(shows(u"\u23bf\u23ba\u23bd\u23f5"_qs));
    const QImage image = view.viewport()->grab().toImage();
    const QSizeF cell = view.cellSize();
    // x is a fraction of the cell, y a pixel row of the image. With white on black, more than half
    // brightness counts as drawn, which allows for smoothed edges.
    const auto lit = [&](int column, qreal x, int y) {
        return qGray(image.pixel(int((column + x) * cell.width()), y)) > 128;
    };
    const int bottom = int(cell.height()) - 1;
    const int middle = int(cell.height() / 2);
    // ⎿: down the middle from the top, along the bottom to the right.
    EXPECT_TRUE(lit(0, 0.5, 0));
    EXPECT_TRUE(lit(0, 0.5, middle));
    EXPECT_TRUE(lit(0, 0.9, bottom));
    EXPECT_FALSE(lit(0, 0.9, middle));
    EXPECT_FALSE(lit(0, 0.1, middle));
    // ⎺ along the top, ⎽ along the bottom, each over the whole cell.
    for (const qreal x : {0.05, 0.5, 0.95}) {
        EXPECT_TRUE(lit(1, x, 0)) << x;
        EXPECT_FALSE(lit(1, x, middle)) << x;
        EXPECT_TRUE(lit(2, x, bottom)) << x;
        EXPECT_FALSE(lit(2, x, middle)) << x;
    }
    const auto cellImage = [&](int column) {
        return image.copy(QRectF(column * cell.width(), 0, cell.width(), cell.height()).toRect());
    };
    QImage blank = cellImage(6);
    EXPECT_NE(cellImage(3), cellImage(4)) << "⏵ is drawn as the box of a missing glyph";
    // Not empty either: a symbol left out altogether would pass the check above.
    EXPECT_NE(cellImage(3), blank);
}

// A translucent background lies once over what is behind the terminal in
// every rectangle of a repaint, the later ones as the first: a tile's
// picture shows evenly through it.
TEST_F(TerminalViewTest, ATranslucentBackgroundCoversEveryRepaintedRectangle)
{
    view.setBackgroundColor(QColor(0, 0, 255, 128));
    view.show();
    run(u"printf 'a\\n'; sleep 30"_qs);
    ASSERT_TRUE(shows(u"a"_qs));
    // Two rectangles far apart, so the region keeps them separate and one paint has to fill both.
    const QRect upper(cellCentre(3, 2), QSize(20, 8));
    const QRect lower(cellCentre(10, 30), QSize(20, 8));
    QImage painted(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(QColor(255, 0, 0));
    // The region's corner lands at the target offset: keep it where it is.
    const QRegion region = QRegion(upper) + lower;
    view.viewport()->render(&painted, region.boundingRect().topLeft(), region, {});
    for (const QRect& rect : {upper, lower}) {
        const QColor shown = painted.pixelColor(rect.center());
        // Covered once, red falls from 255 to 255 * 127 / 255 = 127 and blue rises to 128. A
        // second layer would leave red near 63 and blue near 192, far outside the 2 allowed for
        // rounding.
        EXPECT_NEAR(shown.red(), 127, 2) << rect.y();
        EXPECT_EQ(shown.green(), 0) << rect.y();
        EXPECT_NEAR(shown.blue(), 128, 2) << rect.y();
    }
}

TEST_F(TerminalViewTest, SurvivesBeingMovedBetweenWindows)
{
    QWidget first;
    QWidget second;
    auto* layoutA = new QVBoxLayout(&first);
    auto* layoutB = new QVBoxLayout(&second);
    auto* moving = new TerminalView;
    layoutA->addWidget(moving);
    first.show();
    auto started = moving->startProcess(u"/bin/cat"_qs, {}, {}, {}, {});
    ASSERT_TRUE(started);
    moving->sendText(u"one\r"_qs);
    // Two of them: the terminal device echoes the typed word, and cat prints it once the line is
    // complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return moving->bufferText().count(u"one") == 2; }, kWait));

    layoutA->removeWidget(moving);
    moving->setParent(nullptr);
    layoutB->addWidget(moving);
    second.show();
    first.close();
    moving->sendText(u"two\r"_qs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return moving->bufferText().count(u"two") == 2; }, kWait));
    EXPECT_TRUE(moving->isProcessRunning());
    EXPECT_EQ(moving->bufferText().count(u"one"), 2);
    EXPECT_EQ(moving->window(), &second);
    ::kill(-moving->processId(), SIGKILL);
}

}  // namespace

// ---- what output costs on screen ----

// A parent that counts its paints, standing for the tile around a terminal.
class CountingParent : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class TerminalPaintTest : public ::testing::Test {
protected:
    TerminalPaintTest()
    {
        parent.resize(660, 420);
        view = new TerminalView(QRect(10, 10, 640, 400), TerminalView::defaultFont(), TerminalView::Options::defaults(),
                                &parent);
    }
    ~TerminalPaintTest() override
    {
        // The clock is set for all views at once and is a member of this fixture, so it has to be
        // unset before the members go.
        TerminalView::setFrameClock(nullptr);
        if (view->isProcessRunning())
            ::kill(-view->processId(), SIGKILL);
    }

    // Frames are timed on a clock that stands still unless moved, and every
    // frame interval outlasts the test: only output painted at once shows.
    void stopTime(std::initializer_list<TerminalView*> terminals)
    {
        TerminalView::setFrameClock(&clock);
        for (TerminalView* terminal : terminals)
            terminal->setFrameInterval(std::chrono::hours(1));
    }
    // Output after input, arriving once the input is older than an echo's
    // window: the event loop hands it on only after the clock has moved.
    void sendLate(TerminalView* terminal, std::string_view bytes)
    {
        terminal->send(bytes);
        // The clock stands still otherwise, so these 300 milliseconds are what sets late output
        // apart from an echo.
        clock.advance(std::chrono::milliseconds(300));
    }

    void runCat()
    {
        // The tests using this send no return, so cat gets no complete line to print. What appears
        // is the terminal device's own echo, each letter once.
        auto started = view->startProcess(u"/bin/cat"_qs, {}, {u"PATH=/usr/bin:/bin"_qs}, u"cat"_qs,
                                          QString::fromStdString(home.root().string()));
        ASSERT_TRUE(started) << started.error().message;
    }
    void showSettled()
    {
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        QTest::qWait(50);
    }
    bool shows(const QString& text)
    {
        // Reads the rows, not the pixels: text can be here before it has been painted, and several
        // tests rely on that.
        return QTest::qWaitFor([&] { return view->visibleRows().join(u'\n').contains(text); }, kWait);
    }

    quenmar::test::TempHome home;
    quenmar::test::ManualClock clock;
    CountingParent parent;
    TerminalView* view = nullptr;
};

TEST_F(TerminalPaintTest, FirstOutputAfterAQuietSpellIsPaintedAtOnceAndTheNextWaitsForTheFrame)
{
    stopTime({view});
    runCat();
    showSettled();
    const int before = view->paintCount();

    sendLate(view, "x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintCount() > before; }, kWait)) << "output after a quiet spell waited";
    EXPECT_TRUE(view->visibleRows().first().startsWith(u"x"_qs));

    const int afterFirst = view->paintCount();
    sendLate(view, "y");
    ASSERT_TRUE(shows(u"xy"_qs));
    QTest::qWait(50);
    EXPECT_EQ(view->paintCount(), afterFirst) << "output right after a painted frame is coalesced into the next";

    // Sent without moving the clock, so the answer counts as an echo and is painted though no
    // frame is due.
    view->send("z");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintCount() > afterFirst; }, kWait))
        << "an echo waited for the frame";
    EXPECT_TRUE(view->visibleRows().first().startsWith(u"xyz"_qs)) << "the echo shows what came before it too";
}

TEST_F(TerminalPaintTest, OneCellChangeRepaintsItsCellsAndNotTheRowOrTheTileBehind)
{
    runCat();
    showSettled();
    view->send("ab");
    ASSERT_TRUE(shows(u"ab"_qs));
    QTest::qWait(50);
    const int tilePaints = parent.paints;
    const int before = view->paintCount();

    // The c goes to column 2 and the cursor moves from there to column 3. With a neighbour on
    // either side that is columns 1 to 4, one fewer than the five allowed below.
    view->send("c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintCount() > before; }, kWait));
    EXPECT_LE(view->lastPaintRect().height(), int(view->cellSize().height()) + 2) << "one cell row, not the screen";
    EXPECT_EQ(view->lastPaintRect().top(), 0);
    // The new cell and the cursor's old and new place, with a neighbour on
    // each side for glyphs that reach over.
    EXPECT_LE(view->lastPaintRect().width(), int(5 * view->cellSize().width()) + 2) << "a few cells, not the row";
    EXPECT_EQ(parent.paints, tilePaints) << "an opaque terminal does not make the tile behind it paint";
}

// Painting only the cells that changed must leave on screen exactly what
// painting everything would: colours changing on the same text, lines getting
// shorter, wide characters moving, the cursor going back and forth and
// changing its shape, the whole screen turning to reverse video.
TEST_F(TerminalPaintTest, PaintingOnlyChangedCellsShowsWhatAWholePaintShows)
{
    // Twenty rounds rewrite one row in changing colours and lengths. Every fifth also ends a
    // coloured line with a wide character and every third leaves just the number, so round 15 does
    // both. The short sleeps spread the output over several paints; sent in one go, little of it
    // would be painted in parts. After that the same word turns from red to green, the screen goes
    // to reverse video, and the cursor jumps home and becomes a bar.
    const char* script = R"(i=0
for f in a b c d e f g h i j k l m n o p q r s t; do
  i=$((i + 1))
  printf '\r\033[3%dm%s\033[0m \033[1mDenke nach\033[0m (%ds · Esc)\033[K' $((i % 7 + 1)) "$f" "$i"
  if [ $((i % 5)) = 0 ]; then printf '\r\033[K\033[4%dm界%s\033[0m Zeile %d\r\n' $((i % 7)) "$f" "$i"; fi
  if [ $((i % 3)) = 0 ]; then printf '\r\033[K%d' "$i"; fi
  sleep 0.02
done
printf '\r\033[K\033[31mfertig'
sleep 0.1
printf '\r\033[32mfertig\033[0m.'
sleep 0.1
printf '\033[?5hende\033[1;1H'
sleep 0.1
printf '\033[6 q'
exec cat)";
    auto started = view->startProcess(u"/bin/sh"_qs, {u"-c"_qs, QString::fromUtf8(script)},
                                      {u"PATH=/usr/bin:/bin"_qs}, u"sh"_qs, QString::fromStdString(home.root().string()));
    ASSERT_TRUE(started) << started.error().message;
    showSettled();
    // The cursor shows its shape only with the keyboard.
    parent.activateWindow();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->visibleRows().join(u'\n').contains(u"fertig.ende"_qs); }, kWait));
    // After ende the script sleeps 0.1 seconds and then changes the cursor's shape, so seeing the
    // text does not yet mean that it is done.
    QTest::qWait(200);

    const QRect area(view->mapTo(&parent, QPoint(0, 0)), view->size());
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(parent.winId()).toImage().copy(area);
    const QImage whole = view->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    // Images of different formats do not compare equal, and the screen's may differ from the
    // view's, so both are brought to one.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
}

TEST_F(TerminalPaintTest, HiddenTerminalPaintsNothingWhileItsProgramWritesAndCatchesUpWhenShown)
{
    // read keeps the 200 lines back until the view is hidden.
    auto started = view->startProcess(u"/bin/sh"_qs, {u"-c"_qs, u"read go; seq 1 200; echo fertig; exec cat"_qs},
                                      {u"PATH=/usr/bin:/bin"_qs}, u"sh"_qs, QString::fromStdString(home.root().string()));
    ASSERT_TRUE(started) << started.error().message;
    showSettled();
    view->hide();
    const int before = view->paintCount();

    view->send("\r");
    ASSERT_TRUE(shows(u"fertig"_qs));
    QTest::qWait(50);
    EXPECT_EQ(view->paintCount(), before);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0) << "the scroll bar follows the output unseen";

    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintCount() > before; }, kWait));
    EXPECT_GE(view->lastPaintRect().height(), view->viewport()->height() - 1) << "the whole screen, once shown";
}

TEST_F(TerminalPaintTest, TerminalsOfOneWindowShareItsFramesAndAnEchoWaitsForNone)
{
    auto* other = new TerminalView(QRect(10, 10, 300, 200), TerminalView::defaultFont(),
                                   TerminalView::Options::defaults(), &parent);
    // Moved beside the other terminal, which ends at x = 310, so that painting one does not touch
    // the other.
    view->setGeometry(320, 10, 300, 200);
    stopTime({view, other});
    // Streams on its own, as a busy session does, with no input to answer.
    auto started = other->startProcess(u"/bin/sh"_qs, {u"-c"_qs, u"while :; do printf .; sleep 0.01; done"_qs},
                                       {u"PATH=/usr/bin:/bin"_qs}, u"sh"_qs,
                                       QString::fromStdString(home.root().string()));
    ASSERT_TRUE(started) << started.error().message;
    runCat();
    showSettled();
    // Its first output is painted at once, what follows waits for a frame.
    const auto paintsNothingWhileStreaming = [&] {
        const int paints = other->paintCount();
        const qsizetype dots = other->bufferText().count(u'.');
        return paints > 0 && QTest::qWaitFor([&] { return other->bufferText().count(u'.') > dots + 5; }, kWait) &&
               other->paintCount() == paints;
    };
    ASSERT_TRUE(QTest::qWaitFor(paintsNothingWhileStreaming, kWait));
    const int streamed = other->paintCount();

    const int before = view->paintCount();
    // The view itself was quiet, but the window's frame was taken by the other terminal's output,
    // so this letter has to wait as well.
    sendLate(view, "a");
    ASSERT_TRUE(shows(u"a"_qs));
    QTest::qWait(50);
    EXPECT_EQ(view->paintCount(), before) << "output right after the window's frame waits for its next";

    view->send("b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintCount() > before; }, kWait))
        << "the echo waited for the frame of the streaming terminal";
    EXPECT_TRUE(view->visibleRows().first().startsWith(u"ab"_qs));
    EXPECT_EQ(other->paintCount(), streamed) << "the streaming terminal keeps its frames";
    ::kill(-other->processId(), SIGKILL);
}
