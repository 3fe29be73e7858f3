#pragma once

#include <QKeyCombination>

namespace quenmar {

// Who owns a key combination on Linux before the application may: the
// program in the terminal, or the desktop. No built-in binding falls on
// either, and the shortcut recorder refuses them.

// Plain keys, Shift keys and plain Ctrl keys go to the program in the
// terminal, and so do the Alt keys readline and editors use for words and
// history.
bool terminalKeepsIt(QKeyCombination combination);

// The defaults of GNOME, KDE Plasma and Xfce: window switching, the run and
// window menus, workspaces, virtual terminals, the terminal launcher, the
// lock screen, the task managers and whatever uses the Super key.
bool desktopKeepsIt(QKeyCombination combination);

}  // namespace quenmar
