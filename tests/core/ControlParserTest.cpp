/*
 * Checks how control command words turn into a typed command or an exact German error text,
 * together with the neighbouring colour, folder, key, layout and help text functions. The larger
 * sets are table driven: a row becomes the parameter of a fixture, and one test body calls the
 * function and picks its success or error branch from what the row expects. Error texts are
 * compared whole, so rewording one or changing which of two errors wins breaks a row here.
 */
#include "core/ControlParser.h"
#include "core/HelpText.h"
#include "core/SendKeys.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

using quenmar::ControlCommand;
using quenmar::LayoutMode;
using C = ControlCommand;

namespace {

// Either the command the words parse to, or the exact error text.
struct ParseCase {
    std::vector<std::string> words;
    std::variant<ControlCommand, std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Each word is quoted on its own, which keeps one word with blanks, such as "-y or n",
// apart from three words.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << '[';
    for (const auto& word : c.words)
        *out << ' ' << '"' << word << '"';
    *out << " ]";
}

ParseCase error(std::vector<std::string> words, std::string message)
{
    return {std::move(words), std::move(message)};
}

ParseCase command(std::vector<std::string> words, ControlCommand result)
{
    return {std::move(words), std::move(result)};
}

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesCommandOrExactError)
{
    const auto& c = GetParam();
    const auto parsed = quenmar::parseControlCommand(c.words);
    if (const auto* message = std::get_if<std::string>(&c.expected)) {
        // ASSERT, not EXPECT, because the next line reads error(), which needs a failed result.
        ASSERT_FALSE(parsed.has_value()) << "parsed instead of failing";
        EXPECT_EQ(parsed.error().message, *message);
    } else {
        ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
        // Compared with == inside EXPECT_TRUE, so a failure reports the index of the parsed
        // alternative instead of printing the two commands.
        EXPECT_TRUE(*parsed == std::get<ControlCommand>(c.expected))
            << "a different case or payload; case index " << parsed->value.index();
    }
}

// Has upper case digits in the first group and lower case in the others. The --resume rows expect
// the same string back, so the parser has to accept both and keep the spelling.
const std::string uuid = "0F8FAD5B-d9cb-469f-a165-70867728950e";

// An option takes the next word whatever it looks like, so new -t -d has the target "-d". A
// repeated option keeps its last value (select -t a -t b gives "b"), and -- ends the scan, so send
// -- -k sends the text "-k". Rows with two mistakes fix the order of checks: new-group a b --color
// zz complains about the folder count, not the colour. The second bad UUID has the right length of
// 36 but lacks the first dash, so counting characters isn't enough.
INSTANTIATE_TEST_SUITE_P(
    Commands, ParseTable,
    ::testing::Values(
        // command words and aliases
        command({}, C{C::Help{}}),
        command({"-h"}, C{C::Help{}}),
        command({"--help"}, C{C::Help{}}),
        command({"help", "extra", "--words"}, C{C::Help{}}),
        error({"LS"}, "unbekannter Befehl „LS“, siehe quenmar help"),
        error({"hook", "claude"}, "unbekannter Befehl „hook“, siehe quenmar help"),
        command({"list"}, C{C::List{false}}),
        command({"ls", "--json", "--json"}, C{C::List{true}}),
        error({"ls", "x"}, "unerwartetes Argument „x“"),
        error({"ls", "--json=1"}, "unbekannte Option --json=1"),
        command({"ssh-hosts", "--json"}, C{C::SshHosts{true}}),
        // the option scan
        command({"send", "--", "-k"}, C{C::Send{std::nullopt, "-k", true, false}}),
        command({"send", "-"}, C{C::Send{std::nullopt, "-", true, false}}),
        error({"new", "-t"}, "-t braucht einen Wert"),
        command({"new", "-t", "-d"}, C{C::NewSession{.target = "-d"}}),
        command({"select", "-t", "a", "-t", "b", "-a"}, C{C::Select{"b", true}}),
        error({"select", "-x"}, "unbekannte Option -x"),
        error({"zoom", "a"}, "unerwartetes Argument „a“"),
        // new
        command({"new-session", "-c", "~/p", "--name", "N", "-d", "fix", "the", "bug"},
                C{C::NewSession{.dir = "~/p", .name = "N", .detached = true, .prompt = "fix the bug"}}),
        command({"new", "--resume", uuid}, C{C::NewSession{.resume = uuid}}),
        command({"new", "--resume", uuid, ""}, C{C::NewSession{.prompt = "", .resume = uuid}}),
        error({"new", "--resume", "nope", "hi"}, "--resume und prompt schließen sich aus"),
        error({"new", "--resume", "0f8fad5b-d9cb-469f-a165-70867728950"},
              "--resume braucht eine sessionId (UUID)"),
        error({"new", "--resume", "0f8fad5bd9cb-469f-a165-70867728950e0"},
              "--resume braucht eine sessionId (UUID)"),
        command({"new", "--host", "h", "--tmux", "t", "-d"},
                C{C::NewSession{.detached = true, .host = "h", .tmux = "t"}}),
        error({"new", "--host", "h", "-t", "g"},
              "--host hat eigenen Ordner und eigene Gruppe, nicht mit -t, -c, --resume oder prompt kombinieren"),
        error({"new", "--tmux", "t"}, "--tmux braucht --host"),
        error({"new", "--pi", "--host", "h"}, "--pi nicht mit --resume oder --host kombinieren"),
        error({"new", "--pi", "--host", "h", "-c", "x"},
              "--host hat eigenen Ordner und eigene Gruppe, nicht mit -t, -c, --resume oder prompt kombinieren"),
        error({"new", "--pi", "--resume", uuid}, "--pi nicht mit --resume oder --host kombinieren"),
        command({"new", "--pi", "-t", "g"}, C{C::NewSession{.target = "g", .pi = true}}),
        // groups
        command({"new-group", ".", "--color", "AbCdEf"}, C{C::NewGroup{".", std::nullopt, "#abcdef"}}),
        error({"new-group"}, "new-group braucht genau einen Ordner"),
        error({"new-group", "a", "b", "--color", "zz"}, "new-group braucht genau einen Ordner"),
        error({"new-group", "a", "--color", "zz"}, "Farbe als #rrggbb"),
        command({"set-group", "--favorite", "off", "--name", "web"},
                C{C::SetGroup{std::nullopt, "web", std::nullopt, false}}),
        command({"set-group", "-t", "g", "--favorite", "on", "--color", "#123456"},
                C{C::SetGroup{"g", std::nullopt, "#123456", true}}),
        error({"set-group", "--favorite", "yes", "--color", "zz"}, "--favorite on|off"),
        error({"set-group", "--favorite", "On"}, "--favorite on|off"),
        command({"kill-group", "-t", "g"}, C{C::KillGroup{"g"}}),
        // layout takes exactly one mode word and no options
        command({"layout", "row"}, C{C::Layout{LayoutMode::row}}),
        command({"layout", "stack"}, C{C::Layout{LayoutMode::stack}}),
        error({"layout"}, "layout grid|main|spiral|custom|scroll|row|stack"),
        error({"layout", "Grid"}, "layout grid|main|spiral|custom|scroll|row|stack"),
        error({"layout", "-t", "x", "grid"}, "layout grid|main|spiral|custom|scroll|row|stack"),
        // session commands
        command({"rename", "-t", "x"}, C{C::Rename{"x", ""}}),
        command({"rename", "-t", "x", "a", "b"}, C{C::Rename{"x", "a b"}}),
        command({"move", "web"}, C{C::Move{std::nullopt, "web"}}),
        error({"move", "a", "b"}, "move braucht genau eine Zielgruppe"),
        command({"stop"}, C{C::Stop{}}),
        command({"resume", "-t", "k"}, C{C::Resume{"k"}}),
        command({"kill-session", "-t", "k"}, C{C::KillSession{"k"}}),
        command({"capture-pane", "--all"}, C{C::Capture{std::nullopt, true}}),
        // send
        command({"send-keys", "-k", "Enter", "C-C"}, C{C::Send{std::nullopt, "Enter C-C", false, true}}),
        command({"send", "--no-enter", "hi", "there"}, C{C::Send{std::nullopt, "hi there", false, false}}),
        error({"send", "-k", "Home"}, "unbekannte Taste „Home“"),
        error({"send", "-t", "abc"}, "send braucht Text oder Tasten"),
        // status
        command({"status", "waiting", "--waiting-for", "-y or n", "--title", "a", "--title", "b"},
                C{C::Status{.state = "waiting", .title = "b", .waitingFor = "-y or n"}}),
        command({"status", "idle", "--session-id", "s", "--message", "m", "--first-prompt", "p", "-t", "k"},
                C{C::Status{"k", "idle", "s", std::nullopt, std::nullopt, "m", "p"}}),
        error({"status", "Working"}, "status working|waiting|idle"),
        error({"status", "working", "extra"}, "status working|waiting|idle"),
        error({"status"}, "status working|waiting|idle"),
        error({"status", "idle", "--message"}, "--message braucht einen Wert")));

TEST(ControlCommandTable, HoldsEighteenCommandsAndSevenAliases)
{
    // Aliases take rows of their own: 18 + 7 = 25. A new command or alias has to raise this
    // number.
    EXPECT_EQ(quenmar::controlCommandTable().size(), 25u);
}

TEST(HelpText, MatchesTheReferenceByteForByte)
{
    EXPECT_EQ(quenmar::helpText, quenmar::test::fixture("control/help.txt"));
    EXPECT_EQ(quenmar::helpText.size(), 3099u);
    // Leaves out bytes of the form 10xxxxxx, the continuation bytes of UTF-8, and so counts code
    // points. The difference 3099 - 3083 = 16 is what the non-ASCII characters add in continuation
    // bytes.
    const auto characters = std::count_if(
        quenmar::helpText.begin(), quenmar::helpText.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    EXPECT_EQ(characters, 3083);
}

TEST(SendKeys, MatchInAnyCaseAndGiveTheTerminalBytes)
{
    EXPECT_EQ(quenmar::sendKeyBytes("Enter"), "\r");
    EXPECT_EQ(quenmar::sendKeyBytes("C-C"), "\x03");
    EXPECT_EQ(quenmar::sendKeyBytes("UP"), "\x1b[A");
    EXPECT_EQ(quenmar::sendKeyBytes("BSpace"), "\x7f");
    // An unknown name gives no value rather than its own letters as bytes. The parser table has
    // the same key in send -k Home, as an error.
    EXPECT_EQ(quenmar::sendKeyBytes("home"), std::nullopt);
    EXPECT_EQ(quenmar::sendKeyBytes("enter "), std::nullopt);
}

// One colour argument with its outcome. A good row gives input and result and leaves error empty;
// a bad row fills error, and its color isn't looked at.
struct ColorCase {
    std::optional<std::string> input;
    std::optional<std::string> color;
    std::string error{};  // empty when the input is good
};

void PrintTo(const ColorCase& c, std::ostream* out)
{
    *out << (c.input ? '"' + *c.input + '"' : std::string("absent"));
}

class ColorTable : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorTable, Normalises)
{
    const auto result = quenmar::normalizeColor(GetParam().input);
    if (!GetParam().error.empty()) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, GetParam().error);
    } else {
        ASSERT_TRUE(result.has_value()) << result.error().message;
        // Both sides are optional, so for an absent input this checks that the result is a success
        // that holds nothing.
        EXPECT_EQ(*result, GetParam().color);
    }
}

// A good colour has six hex digits with at most one # before them, and comes back with the # and
// in lower case: ABCDEF gives #abcdef. The bad rows sit just outside that rule: a second #, five
// or seven digits, the letter g, a newline after six good digits.
INSTANTIATE_TEST_SUITE_P(
    Colors, ColorTable,
    ::testing::Values(ColorCase{std::nullopt, std::nullopt},
                      ColorCase{"ABCDEF", "#abcdef"},
                      ColorCase{"#AbCdEf", "#abcdef"},
                      ColorCase{"#012345", "#012345"},
                      ColorCase{"##abcdef", {}, "Farbe als #rrggbb"},
                      ColorCase{"#abcde", {}, "Farbe als #rrggbb"},
                      ColorCase{"abcdef0", {}, "Farbe als #rrggbb"},
                      ColorCase{"abcdeg", {}, "Farbe als #rrggbb"},
                      ColorCase{"abcdef\n", {}, "Farbe als #rrggbb"},
                      ColorCase{"", {}, "Farbe als #rrggbb"}));

struct FolderCase {
    std::string typed;
    std::string base;
    std::string expected;  // "~" stands for the home folder
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << '"' << c.typed << "\" in \"" << c.base << '"';
}

class FolderTable : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderTable, ResolvesLexically)
{
    // Made before the call, since resolveFolderArgument takes no home argument and has to find the
    // folder by itself.
    quenmar::test::TempHome home;
    std::string expected = GetParam().expected;
    // Swaps a leading ~ for the real path: ~/src becomes the home path plus /src. Rows such as
    // /x/~other start with a slash and stay as they are.
    if (expected.starts_with('~'))
        expected = home.home().string() + expected.substr(1);
    EXPECT_EQ(quenmar::resolveFolderArgument(GetParam().typed, GetParam().base), expected);
}

// Relative input is joined to base and then tidied: ../other/./x/ in /home/u/work drops work, the
// single dot and the last slash, giving /home/u/other/x. Absolute input ignores base, and .. at
// the root stays at the root. A tilde means home when it stands alone or before a slash, so ~other
// and a~/b are plain folder names.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderTable,
    ::testing::Values(FolderCase{"proj", "/home/u", "/home/u/proj"},
                      FolderCase{".", "/home/u/work", "/home/u/work"},
                      FolderCase{"../other/./x/", "/home/u/work", "/home/u/other/x"},
                      FolderCase{"/abs//path/..", "/ignored", "/abs"},
                      FolderCase{"/../..", "/x", "/"},
                      FolderCase{"~", "/x", "~"},
                      FolderCase{"~/code/../src", "/x", "~/src"},
                      FolderCase{"~other", "/x", "/x/~other"},
                      FolderCase{"a~/b", "/x", "/x/a~/b"}));

TEST(LayoutModes, NamesRoundTripAndCycle)
{
    // Covers each mode in allLayoutModes, so a mode added there without a name that maps back to
    // it fails here.
    for (const LayoutMode mode : quenmar::allLayoutModes)
        EXPECT_EQ(quenmar::layoutModeFromRawValue(quenmar::rawValue(mode)), mode);
    EXPECT_EQ(quenmar::layoutModeFromRawValue("Grid"), std::nullopt);
    EXPECT_EQ(quenmar::layoutModeFromRawValue(""), std::nullopt);
    EXPECT_EQ(quenmar::layoutModeTitle(LayoutMode::main), "Haupt + Spalte");
    EXPECT_EQ(quenmar::nextLayoutMode(LayoutMode::row), LayoutMode::stack);
    // The cycle wraps round, so the step after stack leads to grid again.
    EXPECT_EQ(quenmar::nextLayoutMode(LayoutMode::stack), LayoutMode::grid);
}

}  // namespace
