/*
 * Answers the queries with empty results and gives the operations empty bodies; a subclass
 * overrides what it can provide. Nothing here emits `changed`, so a caller that needs a new
 * listing after an operation has to ask for it itself.
 */
#include "settings/LocalModelsAccess.h"

#include "localmodels/OllamaClient.h"

namespace quenmar {

// The clock is held by reference and must outlive this object.
LocalModelsAccess::LocalModelsAccess(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

LocalModels::Status LocalModelsAccess::providerStatus(LocalProviderKind) const
{
    return LocalModels::Status::off();
}

QList<LocalModel> LocalModelsAccess::models(LocalProviderKind) const
{
    return {};
}

QList<LocalModels::Pull> LocalModelsAccess::pulls() const
{
    return {};
}

QList<OllamaSearchHit> LocalModelsAccess::searchHits() const
{
    return {};
}

std::optional<QString> LocalModelsAccess::actionError() const
{
    return std::nullopt;
}

QList<LocalModel> LocalModelsAccess::availableModels() const
{
    return {};
}

void LocalModelsAccess::refresh(LocalProviderKind) {}
void LocalModelsAccess::pull(const QString&) {}
void LocalModelsAccess::cancelPull(const LocalModelRef&) {}
void LocalModelsAccess::remove(const LocalModel&) {}
void LocalModelsAccess::search(const QString&) {}

QString LocalModelsAccess::llamaServerPath() const
{
    return {};
}

QString LocalModelsAccess::searchHost() const
{
    const LocalResult<QUrl> url = OllamaClient::searchURL();
    // If no search URL can be had, the title falls back to the fixed host.
    return url ? url->host() : QStringLiteral("ollama.com");
}

}  // namespace quenmar
