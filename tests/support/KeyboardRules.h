#pragma once

// The three rules every built-in key of the application keeps on Linux,
// checked over a whole table of named combinations: a terminal program
// keeps its keys, the desktop keeps its own, and no two entries share one.
#include <QKeyCombination>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace quenmar::test {

using NamedKeys = std::vector<std::pair<QString, QKeyCombination>>;

inline bool isArrow(Qt::Key key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

inline bool isFunctionKey(Qt::Key key, int last)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F1 + last - 1;
}

// Plain keys, Shift keys and plain Ctrl keys go to the program in the
// terminal, and so do the Alt keys readline and editors use for words and
// history.
inline bool terminalKeepsIt(QKeyCombination combination)
{
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    const Qt::Key key = combination.key();
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier || mods == Qt::ControlModifier)
        return true;
    return mods == Qt::AltModifier && (key == Qt::Key_B || key == Qt::Key_F || key == Qt::Key_D ||
                                       key == Qt::Key_Period || key == Qt::Key_Backspace);
}

// The defaults of GNOME, KDE Plasma and Xfce: window switching, the run and
// window menus, workspaces, virtual terminals, the terminal launcher, the
// lock screen, the task managers and whatever uses the Super key.
inline bool desktopKeepsIt(QKeyCombination combination)
{
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    const Qt::Key key = combination.key();
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    if (mods & Qt::MetaModifier)
        return true;
    if (mods == Qt::AltModifier)
        return key == Qt::Key_Tab || key == Qt::Key_Escape || key == Qt::Key_QuoteLeft || key == Qt::Key_Space ||
               isFunctionKey(key, 10);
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

// One line per broken rule; empty when the table keeps all three.
inline QStringList keyboardRuleViolations(const NamedKeys& table)
{
    QStringList broken;
    std::map<int, QString> taken;
    for (const auto& [name, combination] : table) {
        const QString keys = QKeySequence(combination).toString(QKeySequence::NativeText);
        if (terminalKeepsIt(combination))
            broken.append(name + QStringLiteral(": ") + keys + QStringLiteral(" belongs to the terminal"));
        if (desktopKeepsIt(combination))
            broken.append(name + QStringLiteral(": ") + keys + QStringLiteral(" belongs to the desktop"));
        const auto [at, added] = taken.emplace(combination.toCombined(), name);
        if (!added)
            broken.append(name + QStringLiteral(": ") + keys + QStringLiteral(" is also ") + at->second);
    }
    return broken;
}

}  // namespace quenmar::test
