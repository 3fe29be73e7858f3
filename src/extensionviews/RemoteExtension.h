#pragma once

#include <QString>
#include <QUrl>

namespace quenmar {

// One hit of the extension catalogue: a public repository on GitHub.
struct RemoteExtension {
    QString owner;
    QString repo;
    QString description;  // empty when the service sends none
    qint64 stars = 0;
    QUrl htmlURL;

    // "owner/repo", also the text an installation's origin is recorded as.
    QString id() const { return owner + u'/' + repo; }

    bool operator==(const RemoteExtension&) const = default;
};

}  // namespace quenmar
