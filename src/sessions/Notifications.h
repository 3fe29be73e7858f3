#pragma once

#include "model/Settings.h"

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

class DesktopNotifier;

// One desktop notification per session that starts to wait or finishes; a
// click brings the user to that session through `onOpen`.
class Notifications {
public:
    // Stored under "notifications"; a missing or unknown text reads as `waiting`.
    using Level = Settings::NotificationLevel;

    static bool allows(Level level, bool waiting);

    // Title "group › title"; without a body, "wartet auf dich" or "ist
    // fertig". A later post for the same key replaces the earlier one.
    static void post(const QString& group, const QString& title, const std::optional<QString>& body,
                     bool waiting, const QString& key);

    // Receives the key of a clicked notification, on the main thread.
    static void setOnOpen(std::function<void(const QString& key)> onOpen);

    // Talks to the notification server on this bus from now on (the session
    // bus unless told otherwise).
    static void useBus(QDBusConnection bus);

private:
    static DesktopNotifier& notifier();
};

}  // namespace quenmar
