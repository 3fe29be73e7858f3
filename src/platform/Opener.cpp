/*
 * Passes a target to the desktop through xdg-open, and a folder first to the file manager over the
 * session bus. The bus call is asynchronous, so its outcome is known only after showFolder has
 * returned. Both a missing bus and an error reply lead back to open, whose own failure then ends
 * in the log because no caller is left to receive it.
 */
#include "platform/Opener.h"

#include "platform/Localized.h"

#include "core/Relaunch.h"
#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStandardPaths>
#include <QUrl>

namespace quenmar {

Result<void> Opener::open(const QString& target)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return failure(localized("xdg-open ist nicht installiert, deshalb kann nichts mit der Standard-App geöffnet werden.")
                           .toStdString());
    // A relative path that begins with "-" would be read as an option.
    const QString word = target.startsWith(u'-') ? QStringLiteral("./") + target : target;
    if (!handOff({program.toStdString(), word.toStdString()}, true))
        return failure(localized("%1 konnte nicht gestartet werden.").arg(program).toStdString());
    return {};
}

void Opener::showFolder(const QString& folder)
{
    // Holds its own copy of the folder, since it may run long after the caller's string is gone.
    auto fallBack = [folder] {
        if (const auto opened = open(folder); !opened)
            qCWarning(lcApp).noquote() << QString::fromStdString(opened.error().message);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{QUrl::fromLocalFile(folder).toString()} << QString();
    // The file manager may have to start first; the main thread does not wait for it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, fallBack] {
        if (QDBusPendingReply<>(*watcher).isError())
            fallBack();
        // The watcher has no parent and must free itself; deleteLater, because its own signal is
        // still being delivered here.
        watcher->deleteLater();
    });
}

}  // namespace quenmar
