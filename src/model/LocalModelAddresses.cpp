/*
 * Answers where a local model server is reached, from the store's hook if there is one and
 * otherwise from validated settings.
 */
#include "model/LocalModelAddresses.h"

#include "model/SettingsDefaults.h"

#include <QPromise>

namespace quenmar {

namespace {

// A value that is not a string gives way to the fallback, but a stored empty string does not: it
// yields nothing. "localhost:11434" is refused as well, because it parses as scheme "localhost"
// without a host.
std::optional<QUrl> storedURL(const QString& key, const QString& fallback)
{
    const QVariant stored = quenmarSettingsDefaults().value(key);
    const QString text = stored.typeId() == QMetaType::QString ? stored.toString() : fallback;
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

}  // namespace

LocalModelAddresses& LocalModelAddresses::shared()
{
    static LocalModelAddresses models;
    return models;
}

std::optional<QUrl> LocalModelAddresses::baseURL(LocalProviderKind provider) const
{
    // The hook's answer is final: when it returns nothing, the settings are not tried.
    if (storeBaseURL)
        return storeBaseURL(provider);
    if (provider == LocalProviderKind::ollama)
        return storedURL(QStringLiteral("local.ollama.url"), QStringLiteral("http://localhost:11434"));
    if (auto configured = storedURL(QStringLiteral("local.llama.url"), {}))
        return configured;
    return std::nullopt;
}

QFuture<void> LocalModelAddresses::llamaClient() const
{
    // With a configured address or no hook there is nothing to start, so the caller gets a future
    // that has already finished.
    if (storedURL(QStringLiteral("local.llama.url"), {}) || !startLlamaServer) {
        QPromise<void> done;
        done.start();
        done.finish();
        return done.future();
    }
    return startLlamaServer();
}

}  // namespace quenmar
