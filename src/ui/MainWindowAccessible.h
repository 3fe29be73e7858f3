#pragma once

class QMainWindow;

namespace quenmar {

// The main window as assistive technology sees it: a window that is active
// while it holds the keyboard focus. Qt's own answer (the application's
// active window) still says active when the window has just lost the focus,
// and its bridge then reports an activation before the deactivation, which
// keeps a screen reader on Quenmar when another application comes forward.
void useMainWindowAccessible(QMainWindow* window);

}  // namespace quenmar
