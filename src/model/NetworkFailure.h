#pragma once

#include "platform/LimitedReply.h"

#include <QNetworkReply>
#include <QString>

namespace quenmar {

// What a failed network request tells the user, in the interface's language:
// the common failures (host not found, refused, no answer in time, a failed
// secure connection) in words of our own that name the host; anything rarer
// in Qt's description, which Qt's own translations put into the interface's
// language where they are installed.
QString networkFailureText(const QNetworkReply& reply);
// The same for a failure that did not come from a reply (curl's): `fallback`
// stands for the rare ones.
QString networkFailureText(QNetworkReply::NetworkError code, const QString& host, const QString& fallback);
// The same for an answer read under a limit that did not come.
QString networkFailureText(const LimitedBody& read);

}  // namespace quenmar
