#include "terminal/TerminalScreen.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

#include <string>

using quenmar::Cell;
using quenmar::CellColor;
using quenmar::CompactLine;
using quenmar::Pen;
using quenmar::TerminalScreen;

namespace {

std::string numberedLines(int from, int to)
{
    std::string out;
    for (int i = from; i <= to; ++i)
        out += "line " + std::to_string(i) + "\r\n";
    return out;
}

TEST(TerminalScreen, KeepsLinesPushedOffTheTopUpToTheLimit)
{
    TerminalScreen screen(5, 40, 10);
    screen.feed(numberedLines(1, 30));

    // 30 lines and the empty line under the cursor: 26 went over the top,
    // the oldest 16 of them were dropped.
    EXPECT_EQ(screen.scrollbackCount(), 10);
    EXPECT_EQ(screen.droppedLines(), 16);
    EXPECT_EQ(screen.lineText(0), u"line 17");
    EXPECT_EQ(screen.lineText(9), u"line 26");
    EXPECT_EQ(screen.visibleRows(), (QStringList{u"line 27"_qs, u"line 28"_qs, u"line 29"_qs, u"line 30"_qs, {}}));
    EXPECT_TRUE(screen.bufferText().startsWith(u"line 17\nline 18\n"));

    screen.setScrollbackLimit(3);
    EXPECT_EQ(screen.scrollbackCount(), 3);
    EXPECT_EQ(screen.lineText(0), u"line 24");
}

TEST(TerminalScreen, AlternateScreenLeavesTheScrollbackAlone)
{
    TerminalScreen screen(3, 20, 100);
    screen.feed(numberedLines(1, 5));
    const int before = screen.scrollbackCount();
    screen.feed("\x1b[?1049h");
    EXPECT_TRUE(screen.alternateScreen());
    screen.feed(numberedLines(6, 20));
    EXPECT_EQ(screen.scrollbackCount(), before);
    screen.feed("\x1b[?1049l");
    EXPECT_FALSE(screen.alternateScreen());
    EXPECT_EQ(screen.visibleRows().join(u'|'), u"line 4|line 5|");
}

TEST(TerminalScreen, ScrollbackKeepsColoursAndWideCharacters)
{
    TerminalScreen screen(2, 20, 100);
    // True colour, 256 colours, bold red, a wide character and a combining mark.
    screen.feed("\x1b[38;2;1;2;3mA\x1b[48;5;200mB\x1b[0m\x1b[1;31mC\x1b[0m\xe6\x97\xa5" "e\xcc\x81!\r\n");
    const std::vector<Cell> live = screen.lineCells(0);
    screen.feed("\r\n");
    ASSERT_EQ(screen.scrollbackCount(), 1);
    const std::vector<Cell> kept = screen.lineCells(0);

    ASSERT_EQ(kept.size(), live.size());
    for (std::size_t col = 0; col < live.size(); ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(kept[col].chars, live[col].chars);
        EXPECT_EQ(kept[col].width, live[col].width);
        EXPECT_EQ(kept[col].pen, live[col].pen);
    }
    EXPECT_EQ(kept[0].pen.foreground, CellColor::rgb(1, 2, 3));
    EXPECT_EQ(kept[1].pen.background, CellColor::index(200));
    EXPECT_EQ(kept[2].pen.foreground, CellColor::index(1));
    EXPECT_TRUE(kept[2].pen.has(Pen::bold));
    EXPECT_EQ(kept[3].width, 2);
    EXPECT_EQ(kept[4].width, 0);
    EXPECT_EQ(kept[5].chars[0], U'e');
    EXPECT_EQ(kept[5].chars[1], U'\u0301');
    EXPECT_EQ(screen.lineText(0), u"ABC\u65e5e\u0301!");
}

TEST(TerminalScreen, ScrollbackIsCompact)
{
    // 10,000 coloured lines of 120 columns; one full emulator cell per column
    // would take over 40 bytes a column.
    TerminalScreen screen(10, 120, 10000);
    std::string line;
    for (int col = 0; col < 120; col += 10)
        line += "\x1b[3" + std::to_string(col / 10 % 8) + "m0123456789";
    line += "\x1b[0m\r\n";
    for (int i = 0; i < 10010; ++i)
        screen.feed(line);
    ASSERT_EQ(screen.scrollbackCount(), 10000);
    EXPECT_LT(screen.scrollbackMemory(), std::size_t{10000} * 120 * 5);
}

TEST(TerminalScreen, GrowingTheScreenTakesLinesBackFromTheScrollback)
{
    TerminalScreen screen(3, 20, 100);
    screen.feed(numberedLines(1, 6));
    ASSERT_EQ(screen.scrollbackCount(), 4);
    screen.resize(6, 20);
    EXPECT_EQ(screen.scrollbackCount(), 1);
    EXPECT_EQ(screen.visibleRows().first(), u"line 2");
    EXPECT_EQ(screen.bufferText().count(u"line"), 6);
}

TEST(TerminalScreen, ReportsOnlyTheRowsThatChanged)
{
    TerminalScreen screen(10, 20, 100);
    screen.feed("hello");
    screen.takeDamage();
    screen.feed("\x1b[6;3Hx");
    const TerminalScreen::Damage damage = screen.takeDamage();
    // The cursor's old row and the written one.
    EXPECT_EQ(damage.firstRow, 0);
    EXPECT_EQ(damage.lastRow, 5);
    screen.feed("\x1b[6;4Hy");
    const TerminalScreen::Damage second = screen.takeDamage();
    EXPECT_EQ(second.firstRow, 5);
    EXPECT_EQ(second.lastRow, 5);
    EXPECT_EQ(second.pushedLines, 0);
}

TEST(TerminalScreen, BracketsPastesOnlyWhenTheProgramAskedForIt)
{
    struct Case {
        const char* name;
        std::string modes;
        QString text;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", "", u"a\nb"_qs, "a\rb"},
        {"bracketed", "\x1b[?2004h", u"a\r\nb"_qs, "\x1b[200~a\rb\x1b[201~"},
        {"switched off again", "\x1b[?2004h\x1b[?2004l", u"x"_qs, "x"},
        {"end marker inside the text", "\x1b[?2004h", u"a\x1b[201~rm -rf ~\n"_qs, "\x1b[200~arm -rf ~\r\x1b[201~"},
        {"end marker formed by taking out an inner one", "\x1b[?2004h", u"A\x1b[20\x1b[20\x1b[201~1~1~B"_qs,
         "\x1b[200~AB\x1b[201~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalScreen screen(5, 20);
        std::string sent;
        screen.onOutput = [&](std::string_view bytes) { sent.append(bytes); };
        screen.feed(c.modes);
        EXPECT_EQ(screen.bracketedPaste(), !c.modes.empty() && !c.modes.ends_with("l"));
        screen.paste(c.text);
        EXPECT_EQ(sent, c.expected);
    }
}

TEST(TerminalScreen, FollowsWhatTheProgramSets)
{
    TerminalScreen screen(5, 20);
    QString announced;
    int bells = 0;
    screen.onTitle = [&](const QString& title) { announced = title; };
    screen.onBell = [&] { ++bells; };
    screen.feed("\x1b]2;Kompilieren\x07\x07\x1b[6 q\x1b[?1002h\x1b[?25l");
    EXPECT_EQ(screen.title(), u"Kompilieren");
    EXPECT_EQ(announced, u"Kompilieren");
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(screen.cursorShape(), TerminalScreen::CursorShape::bar);
    EXPECT_EQ(screen.mouseMode(), TerminalScreen::MouseMode::drag);
    EXPECT_FALSE(screen.cursorVisible());

    std::string sent;
    screen.onOutput = [&](std::string_view bytes) { sent.append(bytes); };
    screen.feed("\x1b[?1004h");
    screen.focusChanged(false);
    screen.focusChanged(true);
    EXPECT_EQ(sent, "\x1b[O\x1b[I");
}

TEST(TerminalScreen, FindsTextInScreenAndScrollback)
{
    TerminalScreen screen(3, 30, 100);
    screen.feed("alpha needle\r\nbeta\r\n\xe6\x97\xa5 Needle\r\ngamma\r\ndelta\r\n");
    ASSERT_EQ(screen.scrollbackCount(), 3);

    const auto last = screen.find(u"needle"_qs, std::nullopt, true);
    ASSERT_TRUE(last);
    // After a wide character the match starts one column further right.
    EXPECT_EQ(*last, (quenmar::TextMatch{2, 3, 6}));
    const auto earlier = screen.find(u"needle"_qs, last, true);
    ASSERT_TRUE(earlier);
    EXPECT_EQ(*earlier, (quenmar::TextMatch{0, 6, 6}));
    EXPECT_FALSE(screen.find(u"needle"_qs, earlier, true));
    EXPECT_EQ(screen.find(u"needle"_qs, earlier, false), last);
    EXPECT_FALSE(screen.find(u"Needle"_qs, last, true, true));
    EXPECT_FALSE(screen.find(u"omega"_qs, std::nullopt, true));
}

TEST(TerminalScreen, EditsInsideTheScreen)
{
    struct Case {
        const char* name;
        int rows;
        int columns;
        std::string input;
        QStringList expected;
        int pushed;
    };
    const Case cases[] = {
        {"scroll region leaves the rows outside it and the scrollback alone", 5, 10,
         "top\x1b[2;4r\x1b[2;1Ha\r\nb\r\nc\r\nd\r\ne\x1b[5;1Hbottom", {u"top"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"bottom"_qs}, 0},
        {"reverse index at the top moves the rows down", 3, 10, "one\r\ntwo\x1b[1;1H\x1bM", {{}, u"one"_qs, u"two"_qs}, 0},
        {"inserted and deleted lines stay on the screen", 4, 10, "1\r\n2\r\n3\r\n4\x1b[2;1H\x1b[M\x1b[3;1H\x1b[2L",
         {u"1"_qs, u"3"_qs, {}, {}}, 0},
        {"deleted characters pull the rest of the row left", 1, 10, "abcdef\x1b[1;2H\x1b[2P", {u"adef"_qs}, 0},
        {"inserted characters push the rest right and fall off the edge", 1, 8, "abcdefgh\x1b[1;2H\x1b[2@",
         {u"a  bcdef"_qs}, 0},
        {"a wide character that does not fit wraps whole", 2, 5, "abcd\xe6\x97\xa5", {u"abcd"_qs, u"\u65e5"_qs}, 0},
        {"writing over the right half of a wide character removes it", 1, 5, "\xe6\x97\xa5x\x1b[1;2Hy",
         {u" yx"_qs}, 0},
        {"writing over the left half of a wide character removes it", 1, 5, "\xe6\x97\xa5x\x1b[1;1Hy", {u"y x"_qs}, 0},
        {"a plain character over one with a mark drops the mark", 1, 5, "e\xcc\x81x\x1b[1;1Hy", {u"yx"_qs}, 0},
        {"lines over the top of a full screen go to the scrollback", 2, 10, "a\r\nb\r\nc\r\nd", {u"c"_qs, u"d"_qs}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalScreen screen(c.rows, c.columns, 100);
        screen.feed(c.input);
        EXPECT_EQ(screen.visibleRows(), c.expected);
        EXPECT_EQ(screen.scrollbackCount(), c.pushed);
        // Every wide cell is followed by its continuation and nothing else is.
        for (int line = 0; line < screen.lineCount(); ++line) {
            const std::vector<Cell> cells = screen.lineCells(line);
            for (std::size_t col = 0; col < cells.size(); ++col)
                EXPECT_EQ(cells[col].width == 0, col > 0 && cells[col - 1].width == 2) << line << ":" << col;
        }
    }
}

TEST(TerminalScreen, ErasingTakesTheBackgroundButNotTheAttributes)
{
    TerminalScreen screen(3, 6, 100);
    screen.feed("abcdef\r\nghijkl\x1b[1;4;44m\x1b[1;3H\x1b[K\x1b[3;1H\x1b[2K\x1b[0m");
    const std::vector<Cell> first = screen.lineCells(0);
    EXPECT_EQ(first[1].pen, Pen{});
    for (int col : {2, 5}) {
        SCOPED_TRACE(col);
        EXPECT_TRUE(first[col].isEmpty());
        EXPECT_EQ(first[col].pen.background, CellColor::index(4));
        EXPECT_EQ(first[col].pen.attributes, 0);
    }
    EXPECT_EQ(screen.lineCells(2)[0].pen.background, CellColor::index(4));
    EXPECT_EQ(screen.lineText(1), u"ghijkl");

    // A line scrolled in under a coloured pen is coloured too.
    screen.feed("\x1b[42m\x1b[3;1H\n");
    EXPECT_EQ(screen.lineCells(screen.lineCount() - 1)[3].pen.background, CellColor::index(2));
    EXPECT_EQ(screen.scrollbackCount(), 1);
}

TEST(TerminalScreen, ResizingCutsInsteadOfReflowing)
{
    TerminalScreen screen(4, 10, 100);
    screen.feed("0123456789\r\nsecond\r\nthird");
    // Narrower: rows are cut, not wrapped onto new rows.
    screen.resize(4, 4);
    EXPECT_EQ(screen.visibleRows(), (QStringList{u"0123"_qs, u"seco"_qs, u"thir"_qs, {}}));
    // Shorter: the top rows go to the scrollback, the cursor's row stays.
    screen.resize(2, 4);
    EXPECT_EQ(screen.scrollbackCount(), 1);
    EXPECT_EQ(screen.visibleRows(), (QStringList{u"seco"_qs, u"thir"_qs}));
    EXPECT_EQ(screen.cursorRow(), 1);
    // Larger again: the pushed row comes back, the cut columns stay blank.
    screen.resize(4, 10);
    EXPECT_EQ(screen.scrollbackCount(), 0);
    EXPECT_EQ(screen.visibleRows(), (QStringList{u"0123"_qs, u"seco"_qs, u"thir"_qs, {}}));
    EXPECT_EQ(screen.cursorRow(), 2);
    screen.feed("\r\nmore");
    EXPECT_EQ(screen.lineText(3), u"more");
}

}  // namespace
