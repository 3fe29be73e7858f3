#pragma once

#include "localmodels/LocalModel.h"
#include "localmodels/LocalModelError.h"
#include "localmodels/OllamaSearchHit.h"
#include "localmodels/PullProgress.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quenmar {

// Speaks the HTTP interface of an Ollama service. Holds only its address and
// the caller's network access manager, so copies are interchangeable; every
// future finishes on the manager's thread.
class OllamaClient {
public:
    OllamaClient(QUrl base, QNetworkAccessManager& network) : m_base(std::move(base)), m_network(&network) {}

    const QUrl& base() const { return m_base; }

    QFuture<LocalResult<QString>> version() const;
    // Installed models, sorted by lower-case name (stable).
    QFuture<LocalResult<QList<LocalModel>>> models() const;
    // Succeeds only once the service reported "success". The stream is read
    // on a thread of its own; `progress` is called on the manager's thread
    // with the newest state whenever it can keep up, always with a
    // "success", and before the future finishes. Cancelling the future stops
    // the download.
    QFuture<LocalResult<void>> pull(const QString& name, std::function<void(const PullProgress&)> progress) const;
    QFuture<LocalResult<void>> remove(const QString& name) const;
    // Loads the model for ten minutes; never fails.
    QFuture<void> load(const QString& name) const;
    // One non-streamed chat turn; the reply text exactly as received.
    QFuture<LocalResult<QString>> chat(const QString& model, const QString& system, const QString& user,
                                       const std::optional<QByteArray>& schema, std::optional<bool> think,
                                       double timeoutSeconds) const;

    // The request bodies, for the tests of their exact form.
    static QJsonObject chatBody(const QString& model, const QString& system, const QString& user,
                                const std::optional<QByteArray>& schema, std::optional<bool> think);

    // The longest line of the pull stream; a longer one ends the download.
    static constexpr qsizetype pullLineLimit = 1 << 20;

    // One line of the pull stream: nothing (skipped), a progress, or the
    // service's own error text.
    using PullLine = std::optional<std::expected<PullProgress, LocalModelError>>;
    static PullLine parsePullLine(const QByteArray& line);

    static LocalResult<QList<LocalModel>> decodeTags(const QByteArray& body);

    // The model library's search page: "ollama.searchURL" of the profile's
    // settings, https, or plain http to this machine only.
    static LocalResult<QUrl> searchURL();
    // Searches the model library by reading its web page (10 s).
    static QFuture<LocalResult<QList<OllamaSearchHit>>> search(const QString& query, QNetworkAccessManager& network);
    // The models a search page lists, in page order, each name once.
    static QList<OllamaSearchHit> parseSearchPage(const QString& html);
    // The size tags ("1.7b") of a page block, lower case, each once.
    static QStringList sizeTags(const QString& html);

private:
    QUrl m_base;
    QNetworkAccessManager* m_network;
};

// Sorts by lower-case name, keeping the server's order among equals.
void sortLocalModels(QList<LocalModel>& models);

}  // namespace quenmar
