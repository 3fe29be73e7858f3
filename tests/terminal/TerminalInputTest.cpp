/*
 * Compares the fast way of writing plain text into the terminal's rows with the full emulator, and
 * feeds the screen output that is broken, extreme or cut apart. Random streams built from words
 * and control sequences go to two screens in equal pieces, one of them with the fast way turned
 * off, and afterwards all their cells must agree. The other tests use small tables with a new
 * screen for each case, checking when the fast way must be given up, what remains of bad
 * sequences, and how split reads are joined.
 */
#include "terminal/TerminalScreen.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using quenmar::Cell;
using quenmar::TerminalScreen;

namespace {

// Pieces of program output, weighted towards plain text, with every kind of
// sequence that changes how text is printed, malformed ones among them.
const std::vector<std::string>& fragments()
{
    // Built once and shared by all seeds. Cut characters and sequences stand alone on purpose, so
    // whatever is drawn next lands in the middle of them. A NUL needs std::string(1, '\0') because
    // a literal would end before it, and "\x1b" "7" is split so that the digit does not join the
    // hex escape.
    static const std::vector<std::string> list = {
        // text and line control
        "\r\n", "\n", "\r", "\t", "\b", "\x7f", std::string(1, '\0'),
        // UTF-8: accents, box lines, wide, emoji, combining, cut and broken
        "\xC3\xA9", "\xE2\x94\x80", "\xE2\x82\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "e\xCC\x81",
        "\xCC\x81", "\xC3", "\xA9", "\xFF", "\xE2\x94", "\xF0\x9F",
        // pens and cursor
        "\x1b[1m", "\x1b[31;42m", "\x1b[0m", "\x1b[38;5;200m", "\x1b[38:2:1:2:3m", "\x1b[7m", "\x1b[H", "\x1b[5;10H",
        "\x1b[3C", "\x1b[2D", "\x1b[A", "\x1b[K", "\x1b[2J", "\x1b[1P", "\x1b[2@", "\x1b[L", "\x1b[M", "\x1b[5b",
        "\x1b" "7", "\x1b" "8", "\x1b[?1049h", "\x1b[?1049l", "\x1b#8", "\x1b#6", "\x1b[20G",
        // modes that change how text lands
        "\x1b[4h", "\x1b[4l", "\x1b[4;20h", "\x1b[2147483652h", "\x1b[4:1h", "\x1b[?4h", "\x1b[>4h", "\x1b[4$h",
        "\x1b[?6h", "\x1b[?6l", "\x1b[3;6r", "\x1b[r", "\x1b[?7l", "\x1b[?7h", "\x1b[?69h", "\x1b[2;9s", "\x1b[?69l",
        "\x1b[1\"q", "\x1b[0\"q", "\x1b[2\"q", "\x1b[\"q", "\x1b[1$\"q", "\x1b[1?\"q",
        // character sets and shifts
        "\x1b(0", "\x1b(B", "\x1b)0", "\x1b(A", "\x0e", "\x0f", "\x1bn", "\x1bo", "\x1b*0", "\x1b+B", "\x1b(u",
        "\x1b((0", "\x1b[(0", "\x1bN", "\x1bO", "\x1b" "c",
        // strings, cancelled and broken sequences
        "\x1b]0;title (0 \x07", "\x1b]2;x\xC3\xA9\x1b\\", "\x1bP$q\"q\x1b\\", "\x1b]1;\x0e\x07", "\x1b[3\x18", "\x1b[\x1a",
        "\x1b[1;\x1b[2m", "\x1b[1<m", "\x1b\xC3\xA9", "\x1b[1\n2m", "\x1b",
        // far too many arguments
        "\x1b[" + std::string(60, ';') + "4h", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;4h",
    };
    return list;
}

// One to 60 characters, blanks included. At 7 columns a word of 60 fills nine rows, so wrapping
// and scrolling are exercised as well.
std::string plainWord(std::mt19937& random)
{
    static const std::string letters = "abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789_-+=/.,:;!?#*[]{}()'\"`~|<>@$%^&q";
    std::string word(std::uniform_int_distribution<>(1, 60)(random), ' ');
    for (char& c : word)
        c = letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)];
    return word;
}

// About half the pieces are words and half are fragments. All choices come from the caller's
// generator, so a seed named in a failure gives the same stream again with the same standard
// library.
std::string randomOutput(std::mt19937& random, int pieces)
{
    std::string out;
    const auto& list = fragments();
    for (int i = 0; i < pieces; ++i) {
        if (random() % 2 == 0)
            out += plainWord(random);
        else
            out += list[random() % list.size()];
    }
    return out;
}

// The counts are compared before the cells, which keeps the indexing within both screens. A failed
// ASSERT returns from this function alone, so the caller has to check for it.
void expectSameScreen(const TerminalScreen& direct, const TerminalScreen& reference, const std::string& context)
{
    ASSERT_EQ(direct.lineCount(), reference.lineCount()) << context;
    ASSERT_EQ(direct.cursorRow(), reference.cursorRow()) << context;
    ASSERT_EQ(direct.cursorColumn(), reference.cursorColumn()) << context;
    ASSERT_EQ(direct.title(), reference.title()) << context;
    // The lines include the scrollback, so differences that have already scrolled off are found
    // too.
    for (int line = 0; line < direct.lineCount(); ++line) {
        const std::vector<Cell> a = direct.lineCells(line);
        const std::vector<Cell> b = reference.lineCells(line);
        ASSERT_EQ(a.size(), b.size()) << context;
        for (std::size_t col = 0; col < a.size(); ++col) {
            const std::string where = context + " at line " + std::to_string(line) + " column " + std::to_string(col);
            ASSERT_EQ(a[col].chars, b[col].chars) << where;
            ASSERT_EQ(a[col].width, b[col].width) << where;
            ASSERT_EQ(a[col].protectedCell, b[col].protectedCell) << where;
            ASSERT_TRUE(a[col].pen == b[col].pen) << where;
        }
    }
}

// Plain text written straight into the rows must leave exactly what the
// emulator would have made of it, whatever came before.
TEST(TerminalInput, DirectTextMatchesTheEmulator)
{
    struct Size {
        int rows, columns;
    };
    std::size_t direct = 0;
    for (const Size size : {Size{8, 24}, Size{4, 7}, Size{12, 80}}) {
        for (unsigned seed = 1; seed <= 150; ++seed) {
            std::mt19937 random(seed);
            TerminalScreen fast(size.rows, size.columns, 40);
            TerminalScreen reference(size.rows, size.columns, 40);
            // This screen sends all text through the emulator and so sets the standard for the
            // other.
            reference.setDirectText(false);
            const std::string output = randomOutput(random, 120);
            // Pieces of 1 to 300 bytes cut characters and sequences at random places, at the same
            // places for both screens. substr() shortens the last piece; at may then pass the end,
            // which stops the loop.
            for (std::size_t at = 0; at < output.size();) {
                const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 300)(random);
                fast.feed(std::string_view(output).substr(at, length));
                reference.feed(std::string_view(output).substr(at, length));
                at += length;
            }
            expectSameScreen(fast, reference,
                             "seed " + std::to_string(seed) + ", " + std::to_string(size.columns) + " columns");
            // Stops at the first difference, as later seeds would bury it under more messages.
            if (testing::Test::HasFatalFailure())
                return;
            EXPECT_EQ(reference.directCharacters(), 0U);
            // Summed over 450 runs, three sizes with 150 seeds each; the limit of 30000 asks for
            // about 67 characters a run.
            direct += fast.directCharacters();
        }
    }
    // The comparison means something only if most text went the direct way.
    EXPECT_GT(direct, 30000U);
}

TEST(TerminalInput, PlainTextWaitsWhileTheProgramChangedHowTextLands)
{
    // Forty letters fit into the 80 columns, so wrapping plays no part in the result.
    const std::string line(40, 'x');
    struct Case {
        const char* name;
        std::string before;
        bool direct;
    };
    // Most states come in pairs, set and then undone, because the fast way must also be taken up
    // again. Colours do not hold it back. In a title the letters never reach the rows at all.
    const std::vector<Case> cases = {
        {"nothing", "", true},
        {"colours", "\x1b[1;31m", true},
        {"line drawing set", "\x1b(0", false},
        {"and back", "\x1b(0\x1b(B", true},
        {"shifted to G1 drawing", "\x1b)0\x0e", false},
        {"shifted back", "\x1b)0\x0e\x0f", true},
        {"insert mode", "\x1b[4h", false},
        {"insert mode off", "\x1b[4h\x1b[4l", true},
        {"origin mode", "\x1b[?6h", false},
        {"protected", "\x1b[1\"q", false},
        {"single shift", "\x1bN", false},
        {"reset after all", "\x1b(0\x1b[4h\x1bN\x1b" "c", true},
        {"in a title", "\x1b]0;", false},
    };
    for (const Case& c : cases) {
        TerminalScreen screen(5, 80);
        // State and text arrive in one read, so the switch must take effect in the middle of it.
        screen.feed(c.before + line);
        EXPECT_EQ(screen.directCharacters() > 0, c.direct) << c.name;
    }
}

// Output that crashed the emulator, hung it or moved its cursor off the
// screen is cut down to what it can take; what is fine still works.
TEST(TerminalInput, SurvivesOutputThatBreaksTheEmulator)
{
    std::string tooManyArguments = "\x1b[";
    for (int i = 0; i < 200; ++i)
        tooManyArguments += "1;";
    struct Case {
        const char* name;
        std::string output;
        QString firstRow;
        int cursorColumn;
    };
    // The repeats show the counting: "x" repeated 3 times gives four, and with 17 arguments the
    // first one, 2, still counts, so "xxx!" ends at column 4. In the tab case the controls take no
    // cell and the tab leads to column 8, so z leaves the cursor at 9. The last string gives its
    // length of 11, since the NUL inside would otherwise end it.
    const std::vector<Case> cases = {
        {"200 arguments", tooManyArguments + "31mred\x1b[0;32mgreen", u"redgreen"_qs, 8},
        {"repeat before any character", "\x1b[5bok", u"ok"_qs, 2},
        {"repeat after a mark of no width", "\xcc\x81\x1b[3bok", u"ok"_qs, 2},
        {"repeat after a letter", "x\x1b[3b", u"xxxx"_qs, 4},
        {"repeat after a line", "\xe2\x94\x80\x1b[2b", u"───"_qs, 3},
        {"repeat cut short", "x\x1b[2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18b!", u"xxx!"_qs, 4},
        {"C1 controls as text", "\xc2\x85\xc2\x9b\xc2\x80" "ab", u"ab"_qs, 2},
        {"tab stop after them", "\xc2\x85\xc2\x85\x1bH\tz", u"        z"_qs, 9},
        {"controls inside the end of a string", std::string("\x1b]2;t\x1b\0\n\\ok", 11), u"ok"_qs, 2},
    };
    for (const Case& c : cases) {
        TerminalScreen screen(3, 40);
        screen.feed(c.output);
        EXPECT_EQ(screen.visibleRows().front(), c.firstRow) << c.name;
        EXPECT_EQ(screen.cursorColumn(), c.cursorColumn) << c.name;
    }
    // The first case again, for its colours: column 3 is the g of "green", and 32 selects colour
    // 2. The sequence after the overlong one must therefore have been read normally.
    TerminalScreen screen(3, 40);
    screen.feed(tooManyArguments + "31mred\x1b[0;32mgreen");
    EXPECT_TRUE(screen.lineCells(screen.scrollbackCount())[3].pen.foreground == quenmar::CellColor::index(2));
}

TEST(TerminalInput, JoinsWhatReadsCutApart)
{
    struct Case {
        std::vector<std::string> reads;
        QString text;
        QString title;
    };
    // Bytes of an unfinished character are held until the next read and not drawn, so "ok\xC3"
    // shows "ok". A title's end may be split between the escape and the backslash. With a second
    // escape in between the title is not set, yet the text behind it still appears.
    const std::vector<Case> cases = {
        {{"ab\xC3", "\xA9" "c"}, u"abéc"_qs, {}},
        {{"x\xF0", "\x9F", "\x98\x80y"}, u"x😀y"_qs, {}},
        {{"\xE2\x94", "\x80\xE2\x94\x80"}, u"──"_qs, {}},
        {{"ok\xC3"}, u"ok"_qs, {}},
        // the end of a title cut after its escape
        {{"\x1b]2;name\x1b", "\\shown"}, u"shown"_qs, u"name"_qs},
        {{"\x1b]2;name\x1b", "\x1b", "\\shown"}, u"shown"_qs, {}},
    };
    for (const Case& c : cases) {
        TerminalScreen screen(3, 20);
        // One feed() for each read; joining them first would hide the cuts being tested.
        for (const std::string& read : c.reads)
            screen.feed(read);
        EXPECT_EQ(screen.visibleRows().front(), c.text);
        EXPECT_EQ(screen.title(), c.title);
    }
}

}  // namespace
