#pragma once

#include <QList>

#include <functional>

class QKeyEvent;

namespace quenmar {

// A first look at the application's key presses, before any window, menu
// key or hotkey: the application key filter offers every press here first.
// A handler returns true to consume the key. Main thread only.
class KeyMonitor {
public:
    using Handler = std::function<bool(QKeyEvent&)>;
    using Handle = int;

    static Handle install(Handler handler);
    static void remove(Handle handle);
    static bool isActive();
    // True when a handler consumed the key; the latest installed goes first.
    static bool offer(QKeyEvent& event);

private:
    struct Entry {
        Handle handle;
        Handler handler;
    };
    static QList<Entry>& entries();
};

}  // namespace quenmar
