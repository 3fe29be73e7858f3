/*
 * Keeps the handlers in one process-wide list in order of installation and offers a key from the
 * newest back until one consumes it.
 */
#include "ui/KeyMonitor.h"

namespace quenmar {

QList<KeyMonitor::Entry>& KeyMonitor::entries()
{
    static QList<Entry> installed;
    return installed;
}

KeyMonitor::Handle KeyMonitor::install(Handler handler)
{
    static Handle next = 0;
    // Handles count up from 1 and are not reused after removal, so 0 is never handed out.
    entries().append({++next, std::move(handler)});
    return next;
}

void KeyMonitor::remove(Handle handle)
{
    entries().removeIf([handle](const Entry& entry) { return entry.handle == handle; });
}

bool KeyMonitor::isActive()
{
    return !entries().isEmpty();
}

bool KeyMonitor::offer(QKeyEvent& event)
{
    // A handler may remove itself or install another while it runs.
    const QList<Entry> current = entries();
    for (auto entry = current.rbegin(); entry != current.rend(); ++entry) {
        if (entry->handler(event))
            return true;
    }
    return false;
}

}  // namespace quenmar
