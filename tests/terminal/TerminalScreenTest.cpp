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

}  // namespace
