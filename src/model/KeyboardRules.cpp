/*
 * Sorts a key combination by the set of modifiers held and then by the key, in two independent
 * predicates that keep no state. A caller looking for a free combination has to ask both, since
 * each knows only its own side. Modifiers are compared as a whole set, so one more or one fewer
 * makes a different case, and whatever no case names is not kept.
 */
#include "model/KeyboardRules.h"

namespace quenmar {

namespace {

bool isArrow(Qt::Key key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Counts on Qt numbering the function keys without gaps: with `last` 10 the upper end is Key_F1 +
// 9, which is F10, so F11 fails.
bool isFunctionKey(Qt::Key key, int last)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F1 + last - 1;
}

}  // namespace

bool terminalKeepsIt(QKeyCombination combination)
{
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    const Qt::Key key = combination.key();
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier || mods == Qt::ControlModifier)
        return true;
    return mods == Qt::AltModifier && (key == Qt::Key_B || key == Qt::Key_F || key == Qt::Key_D ||
                                       key == Qt::Key_Period || key == Qt::Key_Backspace);
}

bool desktopKeepsIt(QKeyCombination combination)
{
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    const Qt::Key key = combination.key();
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // A bit test, unlike the comparisons below: Meta together with other modifiers counts too.
    if (mods & Qt::MetaModifier)
        return true;
    if (mods == Qt::AltModifier)
        return key == Qt::Key_Tab || key == Qt::Key_Escape || key == Qt::Key_QuoteLeft || key == Qt::Key_Space ||
               isFunctionKey(key, 10);
    // Qt usually reports Shift+Tab as Key_Backtab, so both keys are listed.
    if (mods == (Qt::AltModifier | Qt::ShiftModifier))
        return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape;
    if (mods == ctrlAlt)
        return isArrow(key) || isFunctionKey(key, 12) || key == Qt::Key_T || key == Qt::Key_L ||
               key == Qt::Key_Delete || key == Qt::Key_Escape;
    if (mods == (ctrlAlt | Qt::ShiftModifier))
        return isArrow(key);
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return key == Qt::Key_Escape;
    return false;
}

}  // namespace quenmar
