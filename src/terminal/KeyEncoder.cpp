/*
 * Turns one Qt key press into terminal input by trying three ways in order: a named or keypad key,
 * a Ctrl chord with a control byte of its own, then the text the event carries. The first way that
 * matches ends the search, so the order decides what a key that fits several of them sends. Named
 * keys and ordinary characters go through the screen with their modifiers, while control bytes go
 * straight to its onOutput. No state is kept between calls.
 */
#include "terminal/KeyEncoder.h"

#include "terminal/TerminalScreen.h"

#include <QKeyEvent>

#include <vterm_keycodes.h>

#include <optional>

namespace quenmar {

namespace {

// An empty result sends the caller on to the control bytes and the text. Digits and operators
// match only with `keypad` set, so those of the main block are typed as text.
std::optional<VTermKey> specialKey(int key, bool keypad)
{
    switch (key) {
    case Qt::Key_Return: return VTERM_KEY_ENTER;
    case Qt::Key_Enter: return keypad ? VTERM_KEY_KP_ENTER : VTERM_KEY_ENTER;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VTERM_KEY_TAB;
    case Qt::Key_Backspace: return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape: return VTERM_KEY_ESCAPE;
    case Qt::Key_Up: return VTERM_KEY_UP;
    case Qt::Key_Down: return VTERM_KEY_DOWN;
    case Qt::Key_Left: return VTERM_KEY_LEFT;
    case Qt::Key_Right: return VTERM_KEY_RIGHT;
    case Qt::Key_Insert: return VTERM_KEY_INS;
    case Qt::Key_Delete: return VTERM_KEY_DEL;
    case Qt::Key_Home: return VTERM_KEY_HOME;
    case Qt::Key_End: return VTERM_KEY_END;
    case Qt::Key_PageUp: return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown: return VTERM_KEY_PAGEDOWN;
    default: break;
    }
    // Relies on Qt numbering the function keys in sequence: F5 gives 4 + 1, function key 5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return static_cast<VTermKey>(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return static_cast<VTermKey>(VTERM_KEY_KP_0 + (key - Qt::Key_0));
        switch (key) {
        case Qt::Key_Asterisk: return VTERM_KEY_KP_MULT;
        case Qt::Key_Plus: return VTERM_KEY_KP_PLUS;
        case Qt::Key_Comma: return VTERM_KEY_KP_COMMA;
        case Qt::Key_Minus: return VTERM_KEY_KP_MINUS;
        case Qt::Key_Period: return VTERM_KEY_KP_PERIOD;
        case Qt::Key_Slash: return VTERM_KEY_KP_DIVIDE;
        case Qt::Key_Equal: return VTERM_KEY_KP_EQUAL;
        default: break;
        }
    }
    return std::nullopt;
}

// The byte a Ctrl chord stands for in the xterm tradition.
std::optional<char> controlByte(int key)
{
    // Letters count from 1, so Ctrl+C gives 3. NUL is a real result further down, which is why "no
    // control byte" needs the optional.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<char>(key - Qt::Key_A + 1);
    switch (key) {
    case Qt::Key_At:
    case Qt::Key_Space:
    case Qt::Key_2: return '\0';
    case Qt::Key_BracketLeft:
    case Qt::Key_3: return '\x1b';
    case Qt::Key_Backslash:
    case Qt::Key_4: return '\x1c';
    case Qt::Key_BracketRight:
    case Qt::Key_5: return '\x1d';
    case Qt::Key_AsciiCircum:
    case Qt::Key_6: return '\x1e';
    case Qt::Key_Underscore:
    case Qt::Key_Slash:
    case Qt::Key_7: return '\x1f';
    case Qt::Key_Question:
    case Qt::Key_8: return '\x7f';
    default: return std::nullopt;
    }
}

}  // namespace

bool KeyEncoder::encode(const QKeyEvent& event, TerminalScreen& screen)
{
    const Qt::KeyboardModifiers qtMods = event.modifiers();
    int mods = VTERM_MOD_NONE;
    if (qtMods & Qt::ShiftModifier)
        mods |= VTERM_MOD_SHIFT;
    if (qtMods & Qt::AltModifier)
        mods |= VTERM_MOD_ALT;
    if (qtMods & Qt::ControlModifier)
        mods |= VTERM_MOD_CTRL;
    const int key = event.key();
    const bool keypad = qtMods & Qt::KeypadModifier;

    // specialKey folds Backtab into Tab, so without Shift set here it could pass for a plain Tab.
    if (key == Qt::Key_Backtab)
        mods |= VTERM_MOD_SHIFT;
    if (auto special = specialKey(key, keypad)) {
        screen.keyboardKey(*special, mods);
        return true;
    }

    if (mods & VTERM_MOD_CTRL) {
        if (auto byte = controlByte(key)) {
            // Sent as is: an encoded chord would confuse shells that only know
            // the control characters.
            std::string bytes;
            // Alt as Meta is an escape in front: Ctrl+Alt+C sends 0x1b 0x03.
            if (mods & VTERM_MOD_ALT)
                bytes.push_back('\x1b');
            bytes.push_back(*byte);
            if (screen.onOutput)
                screen.onOutput(bytes);
            return true;
        }
    }

    const QString text = event.text();
    if (text.isEmpty())
        return false;
    // A Ctrl chord that gets this far has no control byte, so its text is sent as if Ctrl were not
    // held.
    const int charMods = mods & ~VTERM_MOD_CTRL;
    // Whole code points, as a character beyond the BMP takes two QString units.
    for (char32_t c : text.toUcs4()) {
        if (c < 0x20 || c == 0x7f) {
            const char byte = static_cast<char>(c);
            if (screen.onOutput)
                screen.onOutput(std::string_view(&byte, 1));
            continue;
        }
        screen.keyboardChar(c, charMods);
    }
    return true;
}

}  // namespace quenmar
