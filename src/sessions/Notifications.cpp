/*
 * Words session notifications and sends them through one shared DesktopNotifier, created when
 * first needed. The click handler is stored apart from it, so changing the bus replaces the
 * notifier and keeps the handler.
 */
#include "sessions/Notifications.h"

#include "platform/DesktopNotifier.h"
#include "platform/Localized.h"

#include <QCoreApplication>

namespace quenmar {

namespace {

struct NotificationState {
    DesktopNotifier* notifier = nullptr;
    std::function<void(const QString&)> onOpen;
};

NotificationState& state()
{
    static NotificationState s;
    return s;
}

void connectClicks(DesktopNotifier* notifier)
{
    // The handler is looked up at the time of the click, so setOnOpen may be called before or
    // after this. The connection ends with the notifier.
    QObject::connect(notifier, &DesktopNotifier::activated, notifier, [](const QString& key) {
        if (state().onOpen)
            state().onOpen(key);
    });
}

}  // namespace

bool Notifications::allows(Level level, bool waiting)
{
    // `off` blocks both kinds and `all` lets both through. At the remaining level a waiting
    // session passes and a finished one does not.
    return level != Level::off && (waiting || level == Level::all);
}

void Notifications::post(const QString& group, const QString& title, const std::optional<QString>& body,
                         bool waiting, const QString& key)
{
    const QString text = body ? *body
                              : (waiting ? localized("wartet auf dich") : localized("ist fertig"));
    notifier().post(key, group + QStringLiteral(" \u203A ") + title, text, group);
}

void Notifications::setOnOpen(std::function<void(const QString&)> onOpen)
{
    state().onOpen = std::move(onOpen);
}

void Notifications::useBus(QDBusConnection bus)
{
    // Deleting null is harmless on the first call. The clicks of the old notifier go with it,
    // which is why the new one is connected again.
    delete state().notifier;
    state().notifier = new DesktopNotifier(bus, QCoreApplication::instance());
    connectClicks(state().notifier);
}

DesktopNotifier& Notifications::notifier()
{
    // Calling useBus before the first post keeps this from opening the session bus.
    if (!state().notifier)
        useBus(QDBusConnection::sessionBus());
    return *state().notifier;
}

}  // namespace quenmar
