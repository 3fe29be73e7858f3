/*
 * Gives the settings sections their reads and commands by passing each one to the store, and keeps
 * no copy of the store's state. Reads therefore return what the store holds at that moment.
 * Commands return nothing; a section learns of the result when the store's change signal is passed
 * on and it reads again.
 */
#include "app/LiveLocalModelsAccess.h"

#include "localmodels/LlamaServerProcess.h"

#include <QDir>

namespace quenmar {

LiveLocalModelsAccess::LiveLocalModelsAccess(LocalModels& store, const Clock& clock, QObject* parent)
    : LocalModelsAccess(clock, parent), m_store(store)
{
    // Connects signal to signal: the store's change is emitted again as this object's own. Qt
    // drops the connection when either side is destroyed.
    connect(&store, &LocalModels::changed, this, &LocalModelsAccess::changed);
}

LocalModels::Status LiveLocalModelsAccess::providerStatus(LocalProviderKind provider) const
{
    return m_store.providerStatus(provider);
}

QList<LocalModel> LiveLocalModelsAccess::models(LocalProviderKind provider) const
{
    return m_store.models(provider);
}

QList<LocalModels::Pull> LiveLocalModelsAccess::pulls() const
{
    return m_store.pulls();
}

QList<OllamaSearchHit> LiveLocalModelsAccess::searchHits() const
{
    return m_store.searchHits();
}

std::optional<QString> LiveLocalModelsAccess::actionError() const
{
    return m_store.actionError();
}

QList<LocalModel> LiveLocalModelsAccess::availableModels() const
{
    return m_store.availableModels();
}

// The outcomes land in the store and reach the sections through `changed`.
void LiveLocalModelsAccess::refresh(LocalProviderKind provider)
{
    m_store.refresh(provider);
}

void LiveLocalModelsAccess::pull(const QString& name)
{
    m_store.pull(name);
}

void LiveLocalModelsAccess::cancelPull(const LocalModelRef& ref)
{
    m_store.cancelPull(ref);
}

void LiveLocalModelsAccess::remove(const LocalModel& model)
{
    m_store.remove(model);
}

void LiveLocalModelsAccess::search(const QString& query)
{
    m_store.search(query);
}

QString LiveLocalModelsAccess::llamaServerPath() const
{
    return LlamaServerProcess::findLlamaServer(m_store.environment(), QDir::homePath());
}

}  // namespace quenmar
