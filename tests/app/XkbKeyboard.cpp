/*
 * Finds the physical key that yields a wanted Qt key on an XKB keymap and builds the key event
 * that key produces. The constructor compiles the keymap once; lookups then scan its keycodes,
 * comparing what each key gives unshifted and, if needed, shifted. A match is translated again
 * through a fresh xkb state holding the requested modifiers, and that result is what gets injected
 * into Qt's window system queue. Keymap and context are shared by all calls and released in the
 * destructor.
 */
#include "XkbKeyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <qpa/qwindowsysteminterface.h>
#include <private/qxkbcommon_p.h>

#include <xkbcommon/xkbcommon.h>

namespace quenmar::test {

namespace {

struct StateDeleter {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

std::unique_ptr<xkb_state, StateDeleter> stateWith(xkb_keymap* keymap, Qt::KeyboardModifiers modifiers)
{
    std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap));
    xkb_mod_mask_t depressed = 0;
    // A modifier's index is its bit position in the mask: index 0 contributes 1, index 2
    // contributes 4. Holding both gives 5.
    auto hold = [&](const char* name) { depressed |= 1u << xkb_keymap_mod_get_index(keymap, name); };
    if (modifiers & Qt::ShiftModifier)
        hold(XKB_MOD_NAME_SHIFT);
    if (modifiers & Qt::ControlModifier)
        hold(XKB_MOD_NAME_CTRL);
    if (modifiers & Qt::AltModifier)
        hold(XKB_MOD_NAME_ALT);
    // Modifiers go in as depressed, with nothing latched or locked, and layout 0 stays active, the
    // same layout levelKey reads.
    xkb_state_update_mask(state.get(), depressed, 0, 0, 0, 0, 0);
    return state;
}

// The Qt key a level of a key names, keypad keys left out.
std::optional<int> levelKey(xkb_keymap* keymap, xkb_keycode_t code, xkb_level_index_t level)
{
    const xkb_keysym_t* syms = nullptr;
    // A level with no symbol, or with several, names no single key and is passed over.
    if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms) != 1)
        return std::nullopt;
    if (QXkbCommon::isKeypad(syms[0]))
        return std::nullopt;
    return QXkbCommon::keysymToQtKey(syms[0], Qt::NoModifier);
}

}  // namespace

XkbKeyboard::XkbKeyboard(const char* layout) : m_layout(QString::fromLatin1(layout))
{
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    m_keymap = xkb_keymap_new_from_names(m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

XkbKeyboard::~XkbKeyboard()
{
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

std::optional<XkbKeyboard::Press> XkbKeyboard::press(QKeyCombination combination) const
{
    if (!m_keymap)
        return std::nullopt;
    const int wanted = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const xkb_keycode_t first = xkb_keymap_min_keycode(m_keymap), last = xkb_keymap_max_keycode(m_keymap);
    for (xkb_keycode_t code = first; code <= last; ++code) {
        // An empty optional never equals an int, so skipped keys cannot match.
        if (levelKey(m_keymap, code, 0) == wanted)
            return pressOf(code, modifiers);
    }
    // On "us", `!` sits on level 1 of the 1 key: with Shift the second scan finds it, without
    // Shift there is no result.
    if (!(modifiers & Qt::ShiftModifier))
        return std::nullopt;
    for (xkb_keycode_t code = first; code <= last; ++code) {
        if (levelKey(m_keymap, code, 1) == wanted)
            return pressOf(code, modifiers);
    }
    return std::nullopt;
}

XkbKeyboard::Press XkbKeyboard::pressOf(quint32 keycode, Qt::KeyboardModifiers modifiers) const
{
    const auto state = stateWith(m_keymap, modifiers);
    Press press;
    press.scanCode = keycode;
    press.keysym = xkb_state_key_get_one_sym(state.get(), keycode);
    press.modifiers = modifiers;
    // The key is derived afresh under the held modifiers, so it can differ from the one searched
    // for.
    press.key = QXkbCommon::keysymToQtKey(press.keysym, modifiers, state.get(), keycode);
    press.text = QXkbCommon::lookupString(state.get(), keycode);
    return press;
}

bool XkbKeyboard::send(QWindow* window, QKeyCombination combination) const
{
    const auto sent = press(combination);
    if (!sent)
        return false;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleExtendedKeyEvent(window, type, sent->key, sent->modifiers, sent->scanCode,
                                                       sent->keysym, 0, sent->text);
    // The flush hands queued window system events to Qt; processEvents then runs what they posted,
    // so effects are visible on return.
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
    return true;
}

QList<int> XkbKeyboard::possibleKeys(const QKeyEvent& event) const
{
    const auto state = stateWith(m_keymap, event.modifiers());
    return QXkbCommon::possibleKeys(state.get(), &event);
}

}  // namespace quenmar::test
