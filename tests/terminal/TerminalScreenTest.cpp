/*
 * Feeds TerminalScreen the bytes a program would print and checks the buffer that results, with no
 * process and no window. The tests share no state: each builds its own screen and reads back rows,
 * cells, cursor, modes or what the callbacks were given. Line numbers run from the oldest kept
 * scrollback line down through the visible rows, so a number can mean another line once output has
 * scrolled. The later tests resize between feeds and check that wrapped rows join again, in the
 * end against a recording.
 */
#include "terminal/TerminalScreen.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using quenmar::Cell;
using quenmar::CellColor;
using quenmar::CompactLine;
using quenmar::Pen;
using quenmar::TerminalScreen;

namespace {

// Ends each line with a carriage return and line feed, which leaves the cursor on an empty row
// below the last one: n lines take n + 1 rows. When from is greater than to the result is empty.
std::string numberedLines(int from, int to)
{
    std::string out;
    for (int i = from; i <= to; ++i)
        out += "line " + std::to_string(i) + "\r\n";
    return out;
}

// Every wide cell is followed by its continuation and nothing else is.
void expectWideCellsPaired(const TerminalScreen& screen)
{
    for (int line = 0; line < screen.lineCount(); ++line) {
        const std::vector<Cell> cells = screen.lineCells(line);
        // Compares two truth values, so it fails for a width of 0 without a wide cell on its left
        // and also for a wide cell whose right neighbour has another width. Column 0 has no left
        // neighbour and may not be a continuation.
        for (std::size_t col = 0; col < cells.size(); ++col)
            EXPECT_EQ(cells[col].width == 0, col > 0 && cells[col - 1].width == 2) << line << ":" << col;
    }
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
    // Fifteen lines are far more than three rows hold, so the count below would grow if the
    // alternate screen fed the scrollback.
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
    // Fixed values as well, since the loop would pass if the live row and the kept one had lost
    // the same thing.
    EXPECT_EQ(kept[0].pen.foreground, CellColor::rgb(1, 2, 3));
    EXPECT_EQ(kept[1].pen.background, CellColor::index(200));
    EXPECT_EQ(kept[2].pen.foreground, CellColor::index(1));
    EXPECT_TRUE(kept[2].pen.has(Pen::bold));
    // The wide character fills columns 3 and 4, which puts the e and its mark, sharing one cell,
    // in column 5.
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
    // 10,010 lines and the cursor's empty row on ten rows push 10,001 over the top, one more than
    // the limit, so the scrollback is full.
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
    // The x left the cursor on row 5, column 3, just where this sequence puts it. No other row is
    // involved, and row 0 must not turn up again after its damage was taken.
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
    // Both kinds of line break arrive as one carriage return. End markers inside the text are
    // taken out, or the program would think the paste over too early, and this repeats until none
    // is left: A ESC[20 ESC[20 ESC[201~ 1~ 1~ B loses the inner marker, the pieces around it form
    // a new one twice, and AB remains.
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
        // A sequence ending in h switches the mode on and one ending in l switches it off, so the
        // last letter tells the expected state.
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
    // The first \x07 ends the title and the second one rings, hence a single bell. The rest asks
    // for a bar cursor, mouse reports while a button is held, and a hidden cursor.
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

    // The arguments are the text, where to start, whether to go backwards and whether case counts.
    // Without a start, a backward search begins at the end and so finds the newest match first.
    const auto last = screen.find(u"needle"_qs, std::nullopt, true);
    ASSERT_TRUE(last);
    // After a wide character the match starts one column further right.
    EXPECT_EQ(*last, (quenmar::TextMatch{{2, 3}, {2, 8}}));
    // The start itself does not count as a hit, so passing the beginning of the last match moves
    // on to the one before it.
    const auto earlier = screen.find(u"needle"_qs, last->first, true);
    ASSERT_TRUE(earlier);
    EXPECT_EQ(*earlier, (quenmar::TextMatch{{0, 6}, {0, 11}}));
    EXPECT_FALSE(screen.find(u"needle"_qs, earlier->first, true));
    EXPECT_EQ(screen.find(u"needle"_qs, earlier->first, false), last);
    EXPECT_FALSE(screen.find(u"Needle"_qs, last->first, true, true));
    EXPECT_FALSE(screen.find(u"omega"_qs, std::nullopt, true));

    // A match over the place where a line wrapped.
    TerminalScreen narrow(3, 8, 100);
    // Eight columns break the text into "alpha ne" and "edle", so the match runs from column 6 of
    // one row to column 3 of the next, both ends included.
    narrow.feed("alpha needle\r\n");
    EXPECT_EQ(narrow.find(u"needle"_qs, std::nullopt, true), (quenmar::TextMatch{{0, 6}, {1, 3}}));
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
    // In the first case five letters go into the three rows 2 to 4, so a and b scroll out and are
    // not kept. Deleting row 2 of the four numbers gives 1, 3, 4 and a blank; two rows inserted at
    // row 3 then drive the 4 off the bottom. Overwriting one half of a wide character blanks the
    // other half, as half of one cannot stand alone: y on the right half gives a blank, y and x.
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
        expectWideCellsPaired(screen);
    }
}

TEST(TerminalScreen, ErasingTakesTheBackgroundButNotTheAttributes)
{
    TerminalScreen screen(3, 6, 100);
    // Under bold, underline and background 4 this erases row 1 from its third column on and then
    // the whole of row 3. Row 2 is not touched.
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

// The rows of the buffer, each with "+" in front when wrapping continued it
// from the row above.
QStringList markedLines(const TerminalScreen& screen)
{
    QStringList lines;
    for (int line = 0; line < screen.lineCount(); ++line)
        lines.append((screen.isContinuation(line) ? u"+"_qs : QString()) + screen.lineText(line));
    // A continued row without text is "+" here, not empty, so it stays. The loop removes just the
    // blank rows below the output.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(TerminalScreen, MarksTheRowsThatAutomaticWrappingContinued)
{
    struct Case {
        const char* name;
        int rows;
        int columns;
        std::string input;
        QStringList expected;
    };
    // After a character in the last column the wrap waits until another character arrives, so
    // abcde and a line feed leave the next row unmarked, while abcdefg marks it. The mark survives
    // erasing and rewriting the row as long as the cursor stays there. It goes when the program
    // moves to the row and writes it from its start, or when the row above no longer reaches the
    // margin.
    const Case cases[] = {
        {"text over the margin", 3, 5, "abcdefg", {u"abcde"_qs, u"+fg"_qs}},
        {"a line feed at the margin is the program's own", 3, 5, "abcde\r\nfg", {u"abcde"_qs, u"fg"_qs}},
        {"a cursor move is the program's own", 3, 5, "abcde\x1b[2;1Hfg", {u"abcde"_qs, u"fg"_qs}},
        {"a wrap at the bottom scrolls and continues", 2, 5, "12345abcdeXY",
         {u"12345"_qs, u"+abcde"_qs, u"+XY"_qs}},
        {"a line feed at the bottom after a full row", 2, 5, "12345\r\nabcde\r\nXY", {u"12345"_qs, u"abcde"_qs, u"XY"_qs}},
        {"a wide character that does not fit", 3, 5, "abcd\xe6\x97\xa5", {u"abcd"_qs, u"+\u65e5"_qs}},
        {"the row wrapping went on to, erased and written again", 3, 5, "abcdefg\r\x1b[2Kxy", {u"abcde"_qs, u"+xy"_qs}},
        {"erasing part of it", 3, 5, "abcdefg\x1b[K", {u"abcde"_qs, u"+fg"_qs}},
        {"a row the cursor moved to, written from its start", 3, 5, "abcdefg\x1b[H\x1b[2;1Hxy", {u"abcde"_qs, u"xy"_qs}},
        {"a row that no longer reaches the margin", 3, 5, "abcdefg\x1b[1;3H\x1b[K", {u"ab"_qs, u"fg"_qs}},
        {"a row erased as the screen is cleared", 3, 5, "abcdefg\x1b[2J\x1b[3;1Hz", {{}, {}, u"z"_qs}},
        {"a one-row screen continues the scrollback", 1, 3, "abcdef", {u"abc"_qs, u"+def"_qs}},
        {"inside a scroll region", 4, 5, "\x1b[2;3r\x1b[3;1H12345abcde", {{}, u"12345"_qs, u"+abcde"_qs}},
        {"blanks before the wrap belong to the text", 3, 6, "hello world", {u"hello "_qs, u"+world"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalScreen screen(c.rows, c.columns, 100);
        screen.feed(c.input);
        EXPECT_EQ(markedLines(screen), c.expected);
    }

    // Joined lines read whole; other lines keep their breaks.
    TerminalScreen screen(4, 6, 100);
    screen.feed("hello world\r\nnext");
    EXPECT_EQ(screen.bufferText(), u"hello world\nnext\n\n");
    EXPECT_EQ(screen.visibleRows(), (QStringList{u"hello "_qs, u"world"_qs, u"next"_qs, {}}));
    const quenmar::JoinedLine joined = screen.joinedLine(1);
    EXPECT_EQ(joined.text, u"hello world");
    EXPECT_EQ(joined.firstLine, 0);
    EXPECT_EQ(joined.lastLine, 1);
    // places leads from a character back to its cell: hello and the blank are characters 0 to 5 on
    // row 0, so character 6, the w, is at the start of row 1.
    EXPECT_EQ(joined.places[6], (quenmar::TextPlace{1, 0}));
}

TEST(TerminalScreen, ANewWidthWrapsTheLinesAgainAndKeepsTheCursorOnItsCharacter)
{
    struct Case {
        const char* name;
        int rows;
        int columns;
        std::string input;
        std::vector<int> widths;  // resized to each in turn
        QStringList expected;     // the buffer's rows, "+" where continued
        int cursorRow;
        int cursorColumn;
        std::string more;  // printed after the last resize
        QString buffer;    // the whole buffer then
    };
    // The cursor stays with its character: on the d of abcdefghij it ends at row 1, column 0 once
    // three columns hold abc, def, ghi and j. Behind a full row it needs a row of its own, so
    // abcdef at width 3 gets an empty continued third row, where the g joins on. Width 0 counts as
    // one column. At width 5 a wide character that would need columns 4 and 5 moves down whole.
    const Case cases[] = {
        {"narrower and back", 4, 10, "0123456789ABCDE\r\nxy", {5, 10}, {u"0123456789"_qs, u"+ABCDE"_qs, u"xy"_qs},
         2, 2, "z", u"0123456789ABCDE\nxyz\n\n"_qs},
        {"a line wrapped when narrow joins when wider", 4, 4, "abcdefghij\r\n", {10},
         {u"abcdefghij"_qs}, 1, 0, "k", u"abcdefghij\nk\n\n\n"_qs},
        {"line feeds are never joined", 4, 10, "short\r\nline\r\n", {3, 20}, {u"short"_qs, u"line"_qs}, 2, 0, "", {}},
        {"the cursor on a character in a wrapped line", 4, 10, "abcdefghij\x1b[1;4H", {4, 3},
         {u"abc"_qs, u"+def"_qs, u"+ghi"_qs, u"+j"_qs}, 1, 0, "X", u"abcXefghij\n"_qs},
        {"the cursor behind a full row", 4, 6, "abcdef", {3},
         {u"abc"_qs, u"+def"_qs, u"+"_qs}, 2, 0, "g", u"abcdefg\n\n"_qs},
        {"the cursor in blanks past the text", 4, 10, "$ ", {1, 10}, {u"$"_qs}, 0, 2, "ls", u"$ ls\n\n\n\n"_qs},
        {"shrunk below one character", 3, 5, "abc", {0}, {u"a"_qs, u"+b"_qs, u"+c"_qs, u"+"_qs}, 3, 0, "", {}},
        {"wide characters at the margin", 3, 6, "ab\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", {5},
         {u"ab\u65e5"_qs, u"+\u672c\u8a9e"_qs}, 1, 4, "", u"ab\u65e5\u672c\u8a9e\n\n"_qs},
        {"a wide character on a one-column screen", 3, 6, "a\xe6\x97\xa5", {1, 6}, {u"a\u65e5"_qs}, 0, 3, "", {}},
        {"blanks at the end of a line do not wrap", 4, 10, "abc       \r\n", {4}, {u"abc"_qs}, 1, 0, "", {}},
        {"an empty screen", 3, 10, "", {4, 20}, {}, 0, 0, "x", u"x\n\n\n"_qs},
        {"combining marks stay with their character", 3, 6, "red e\xcc\x81t\xc3\xa9", {4, 10},
         {u"red e\u0301t\u00e9"_qs}, 0, 7, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalScreen screen(c.rows, c.columns, 100);
        screen.feed(c.input);
        for (int width : c.widths)
            screen.resize(c.rows, width);
        EXPECT_EQ(markedLines(screen), c.expected);
        // Narrowing can push rows off the screen, so the row is counted from the top of the
        // scrollback. At width 0, abc takes four rows on a screen of three, and 2 + 1 gives the
        // expected 3.
        EXPECT_EQ(screen.cursorRow() + screen.scrollbackCount(), c.cursorRow);
        EXPECT_EQ(screen.cursorColumn(), c.cursorColumn);
        expectWideCellsPaired(screen);
        screen.feed(c.more);
        if (!c.buffer.isEmpty()) {
            EXPECT_EQ(screen.bufferText(), c.buffer);
        }
    }
}

TEST(TerminalScreen, ANewWidthKeepsColoursAndTheRowsAboveTheScreen)
{
    TerminalScreen screen(3, 8, 100);
    screen.feed("\x1b[44mblue\x1b[0m plain words here\r\n1\r\n2\r\n3");
    ASSERT_EQ(screen.scrollbackCount(), 3);
    const QString before = screen.bufferText();
    screen.resize(3, 5);
    // The rows that no longer fit went to the scrollback, the cursor's row is at the bottom.
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.visibleRows(), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs}));
    EXPECT_EQ(screen.lineCells(0)[0].pen.background, CellColor::index(4));
    EXPECT_EQ(screen.lineCells(0)[4].pen.background, CellColor{});
    screen.resize(3, 40);
    EXPECT_EQ(screen.bufferText(), before);
    EXPECT_EQ(screen.lineText(0), u"blue plain words here");
    EXPECT_EQ(screen.lineCells(0)[3].pen.background, CellColor::index(4));
}

TEST(TerminalScreen, ANewWidthKeepsTheNewestLinesOfAFullScrollback)
{
    TerminalScreen screen(10, 100, 10000);
    std::string line(95, 'x');
    for (int i = 0; i < 10100; ++i) {
        // Starting at 100000 keeps the numbers six digits long, so every line has 95 characters
        // and fits one row of 100.
        const std::string number = std::to_string(100000 + i);
        screen.feed(number + line.substr(number.size()) + "\r\n");
    }
    ASSERT_EQ(screen.scrollbackCount(), 10000);
    const long long droppedBefore = screen.droppedLines();
    screen.resize(10, 40);
    // Each line takes three rows now; the newest of them stay, up to the limit.
    EXPECT_EQ(screen.scrollbackCount(), 10000);
    EXPECT_GT(screen.droppedLines(), droppedBefore);
    screen.resize(10, 100);
    const QStringList lines = screen.bufferText().split(u'\n', Qt::SkipEmptyParts);
    // At three rows to a line, 10,000 rows hold 3,333 whole lines. The loop counts back from the
    // newest, so a line cut at the old end does not matter.
    ASSERT_GE(lines.size(), 3333);
    for (int i = 0; i < 3333; ++i) {
        const QString& text = lines[lines.size() - 1 - i];
        ASSERT_EQ(text.size(), 95) << i;
        EXPECT_TRUE(text.startsWith(QString::number(100000 + 10099 - i))) << text.toStdString();
    }
}

TEST(TerminalScreen, TheAlternateScreenIsCutWhileTheMainScreenWrapsBeneathIt)
{
    TerminalScreen screen(4, 10, 100);
    screen.feed("0123456789AB\r\n$ \x1b[?1049h\x1b[2J\x1b[Halt screen");
    screen.resize(4, 5);
    EXPECT_EQ(screen.visibleRows(), (QStringList{u"alt s"_qs, {}, {}, {}}));
    // Back on the main screen the cursor stands behind the prompt again,
    // which is a row lower now.
    screen.feed("\x1b[?1049lx");
    // The long line takes three rows at five columns instead of two, so the prompt moved from row
    // 2 to row 3, counted from 0.
    EXPECT_EQ(screen.visibleRows(), (QStringList{u"01234"_qs, u"56789"_qs, u"AB"_qs, u"$ x"_qs}));
    EXPECT_EQ(screen.bufferText(), u"0123456789AB\n$ x\n"_qs);
}

// The lines of scrollback and screen as kitty's get-text gives them: blanks
// at their ends and empty lines at the end left out.
std::vector<std::string> shownLines(const TerminalScreen& screen)
{
    std::vector<std::string> lines;
    for (const QString& line : screen.bufferText().split(u'\n')) {
        std::string text = line.toStdString();
        // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps round to 0, so the
        // whole line is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        lines.push_back(text);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Joins the lines and leaves out blanks, so two lists compare equal when they hold the same
// characters in the same order, wherever their lines break.
std::string characters(const nlohmann::json& lines)
{
    std::string all;
    for (const std::string& line : lines.get<std::vector<std::string>>())
        for (char c : line)
            if (c != ' ')
                all += c;
    return all;
}

TEST(TerminalScreen, ShowsTheLinesKittyShowsForTheSameOutputAndWidths)
{
    // Recorded from kitty by tests/terminal/record_kitty_reflow.py: after each
    // step (output, or a new width) the lines kitty showed, and where the
    // screen deliberately shows others, those with the reason.
    const nlohmann::json recorded = nlohmann::json::parse(quenmar::test::fixture("terminal/kitty-reflow.json"));
    for (const nlohmann::json& c : recorded.at("cases")) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        const int rows = c.at("rows");
        TerminalScreen screen(rows, c.at("columns"), 1000);
        const nlohmann::json& kitty = c.at("kitty");
        // Both lists have one entry per step, so the step number indexes either.
        const nlohmann::json& expected = c.contains("ours") ? c.at("ours") : kitty;
        const nlohmann::json& steps = c.at("steps");
        for (std::size_t step = 0; step < steps.size(); ++step) {
            if (steps[step].contains("feed"))
                screen.feed(steps[step].at("feed").get<std::string>());
            else
                screen.resize(rows, steps[step].at("columns"));
            EXPECT_EQ(shownLines(screen), expected.at(step).get<std::vector<std::string>>()) << "after step " << step;
            // Where the lines differ from kitty's, only where they break
            // and blanks do.
            EXPECT_EQ(characters(expected.at(step)), characters(kitty.at(step))) << "after step " << step;
        }
    }
}

}  // namespace
