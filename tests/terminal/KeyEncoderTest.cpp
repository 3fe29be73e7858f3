/*
 * Feeds key presses to the key encoder and compares the bytes that come out of the terminal screen
 * with what a terminal program reads. Each run of the table test builds a fresh screen, puts it
 * into the modes of its case, then lets the encoder write through the screen's output callback. A
 * separate test covers a key that must be refused, where both the return value and the silence
 * count.
 */
#include "terminal/KeyEncoder.h"
#include "terminal/TerminalScreen.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::string modes;  // sent by the program first
    std::string expected;
};

// googletest finds this overload through the argument's type, so a failure names the case instead
// of dumping the struct with its control characters.
void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeyEncoderTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyEncoderTest, SendsWhatTerminalProgramsExpect)
{
    const KeyCase& c = GetParam();
    quenmar::TerminalScreen screen(5, 20);
    // Modes have to be in place before the key is encoded: after "\x1b[?1h" the Up key becomes
    // "\x1bOA", without it "\x1b[A".
    screen.feed(c.modes);
    std::string sent;
    // Attached after the modes are fed, so that sent holds what the key produced and no answer to
    // the setup.
    screen.onOutput = [&](std::string_view bytes) { sent.append(bytes); };
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
    EXPECT_TRUE(quenmar::KeyEncoder::encode(event, screen));
    EXPECT_EQ(sent, c.expected);
}

// CtrlSpace needs std::string(1, '\0'), since a plain "\0" literal would convert to an empty
// string. "\x1b" "b" is written in two parts because b is a hex digit and would otherwise join the
// escape. In CtrlLeft the 5 is 1 plus 4 for Control.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEncoderTest,
    ::testing::Values(
        KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, u"\r"_qs, "", "\r"},
        KeyCase{"Letter", Qt::Key_A, Qt::NoModifier, u"a"_qs, "", "a"},
        KeyCase{"Umlaut", Qt::Key_Adiaeresis, Qt::NoModifier, u"ä"_qs, "", "\xc3\xa4"},
        KeyCase{"ShiftLetter", Qt::Key_A, Qt::ShiftModifier, u"A"_qs, "", "A"},
        KeyCase{"CtrlC", Qt::Key_C, Qt::ControlModifier, u"\x03"_qs, "", "\x03"},
        KeyCase{"CtrlR", Qt::Key_R, Qt::ControlModifier, u"\x12"_qs, "", "\x12"},
        KeyCase{"CtrlI", Qt::Key_I, Qt::ControlModifier, u"\t"_qs, "", "\t"},
        KeyCase{"CtrlSpace", Qt::Key_Space, Qt::ControlModifier, u" "_qs, "", std::string(1, '\0')},
        KeyCase{"AltAsMeta", Qt::Key_B, Qt::AltModifier, u"b"_qs, "", "\x1b" "b"},
        KeyCase{"CtrlAltD", Qt::Key_D, Qt::ControlModifier | Qt::AltModifier, u"\x04"_qs, "", "\x1b\x04"},
        KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, u"\x1b"_qs, "", "\x1b"},
        KeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, u"\b"_qs, "", "\x7f"},
        KeyCase{"Tab", Qt::Key_Tab, Qt::NoModifier, u"\t"_qs, "", "\t"},
        KeyCase{"ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier, {}, "", "\x1b[Z"},
        KeyCase{"Up", Qt::Key_Up, Qt::NoModifier, {}, "", "\x1b[A"},
        KeyCase{"UpInCursorKeyMode", Qt::Key_Up, Qt::NoModifier, {}, "\x1b[?1h", "\x1bOA"},
        KeyCase{"CtrlLeft", Qt::Key_Left, Qt::ControlModifier, {}, "", "\x1b[1;5D"},
        KeyCase{"Home", Qt::Key_Home, Qt::NoModifier, {}, "", "\x1b[H"},
        KeyCase{"Delete", Qt::Key_Delete, Qt::NoModifier, {}, "", "\x1b[3~"},
        KeyCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier, {}, "", "\x1b[6~"},
        KeyCase{"F1", Qt::Key_F1, Qt::NoModifier, {}, "", "\x1bOP"},
        KeyCase{"F5", Qt::Key_F5, Qt::NoModifier, {}, "", "\x1b[15~"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(KeyEncoder, IgnoresBareModifiers)
{
    quenmar::TerminalScreen screen(5, 20);
    std::string sent;
    screen.onOutput = [&](std::string_view bytes) { sent.append(bytes); };
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    // False tells the caller that the key was not consumed.
    EXPECT_FALSE(quenmar::KeyEncoder::encode(event, screen));
    EXPECT_TRUE(sent.empty());
}

}  // namespace
