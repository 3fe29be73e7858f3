#pragma once

#include "localmodels/LocalModel.h"
#include "localmodels/LocalModelError.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <optional>

namespace quenmar {

// Speaks HTTP with a llama.cpp server, our own or the user's. Holds only its
// address and the caller's network access manager; every future finishes on
// the manager's thread.
class LlamaClient {
public:
    // One entry of the server's model list.
    struct Entry {
        QString id;
        std::optional<QString> status;  // the status's "value"
        bool canRemove = false;

        LocalModel localModel() const;
    };

    LlamaClient(QUrl base, QNetworkAccessManager& network) : m_base(std::move(base)), m_network(&network) {}

    const QUrl& base() const { return m_base; }

    // True when the server answers its health check with a success.
    QFuture<bool> health() const;
    QFuture<LocalResult<QList<Entry>>> entries() const;
    // The entries as models, sorted by lower-case name (stable).
    QFuture<LocalResult<QList<LocalModel>>> models() const;
    // Asks the server to load a model; never fails.
    QFuture<void> load(const QString& name) const;
    QFuture<LocalResult<void>> remove(const QString& name) const;
    // One chat completion asking for JSON; the first choice's text.
    QFuture<LocalResult<QString>> chat(const QString& model, const QString& system, const QString& user,
                                       const std::optional<QByteArray>& schema, double timeoutSeconds) const;

    static QJsonObject chatBody(const QString& model, const QString& system, const QString& user,
                                const std::optional<QByteArray>& schema);
    static LocalResult<QList<Entry>> decodeList(const QByteArray& body);
    static LocalResult<QString> decodeReply(const QByteArray& body);

private:
    QUrl m_base;
    QNetworkAccessManager* m_network;
};

}  // namespace quenmar
