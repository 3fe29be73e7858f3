#pragma once

#include <QString>
#include <QStringList>

#include <expected>

namespace quenmar {

// The remote hosts the user started sessions on, newest first, at most
// `maxRecentHosts`, each once: the setting "remote.recent". A value that is
// not a list of texts reads as empty.
inline constexpr qsizetype maxRecentHosts = 20;

QStringList recentRemoteHosts();

// The hosts to offer: the recent ones, then the `configured` ones (those
// the ssh configuration declares) that are not among them, in their order.
QStringList offeredRemoteHosts(const QStringList& configured);

// Moves `host` to the front of the recent hosts (exact comparison).
void rememberRemoteHost(const QString& host);

// A host name typed or sent from outside, trimmed. Empty, or beginning
// with "-" (ssh would read it as an option), is refused with a German
// message before anything is started or written.
std::expected<QString, QString> checkedRemoteHost(const QString& host);

}  // namespace quenmar
