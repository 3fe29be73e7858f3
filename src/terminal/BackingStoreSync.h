#pragma once

class QWidget;

namespace quenmar {

// On X, Qt hands a window's picture to the server through shared memory and,
// before painting over a part the server may still be reading, waits for a
// round trip to the server. Left to the next paint, that wait sits between
// a key and its echo; taken while the window is idle after a paint, it is
// out of the way.
class BackingStoreSync {
public:
    // Settles the window's picture with the server once the event loop is
    // free again; several paints before then settle once.
    static void afterPaint(QWidget* window);

private:
    static void settle(QWidget* window);
};

}  // namespace quenmar
