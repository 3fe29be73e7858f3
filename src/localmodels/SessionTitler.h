#pragma once

#include "localmodels/LocalModelError.h"
#include "model/Session.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

// Gives a session a short title from the local model once its first prompt
// is known; before that it only warms the model, once per session. Knows
// nothing of settings or servers: the delegate hands it what it needs.
// Main thread only.
class SessionTitler : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Whether the title feature may run now; asked at every call.
        std::function<bool()> isActive = [] { return false; };
        // Brings the model's service up.
        std::function<QFuture<void>()> ensureRunning = [] { return QtFuture::makeReadyFuture(); };
        // Loads the model in the background.
        std::function<void()> prewarm = [] {};
        // One chat request: (system text, user text) → reply text.
        std::function<QFuture<LocalResult<QString>>(const QString&, const QString&)> ask;
        // The start of a folder's README; called on a pool thread.
        std::function<std::optional<QString>(const QString& folder)> readme = [](const QString&) {
            return std::optional<QString>();
        };
        std::function<void(const QString& key, const QString& title)> onTitle = [](const QString&, const QString&) {};
    };

    explicit SessionTitler(Hooks hooks, QObject* parent = nullptr);

    // Returns at once; what is slow runs in the background.
    void titleSession(const Session& session);

    static QString systemPrompt();
    // The JSON schema of the reply, serialised once.
    static const QByteArray& titleSchema();
    // The first `limit` characters of "README.md" in `folder`: a regular file
    // only, read without blocking, at most 4 × limit bytes.
    static std::optional<QString> readmeStart(const QString& folder, int limit);
    static QString userMessage(const QString& folder, const QString& firstPrompt, const std::optional<QString>& readme,
                               const QString& home);
    static std::optional<QString> parseTitle(const QString& reply);
    static std::optional<QString> cleanTitle(const QString& text);

    bool wasWarmed(const QString& key) const { return m_warmed.contains(key); }
    bool wasAttempted(const QString& key) const { return m_attempted.contains(key); }

private:
    bool eligible(const Session& session) const;
    void request(const Session& session);
    void askForTitle(const Session& session, const std::optional<QString>& readme);

    Hooks m_hooks;
    QSet<QString> m_warmed;
    QSet<QString> m_attempted;
};

}  // namespace quenmar
