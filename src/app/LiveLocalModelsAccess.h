/*
 * Narrows the local-model store to what the settings sections read and trigger, so that they
 * depend on the base interface and not on the store.
 */
#pragma once

#include "settings/LocalModelsAccess.h"

namespace quenmar {

class LocalModels;

// The settings sections' view of the process's local-model store.
class LiveLocalModelsAccess : public LocalModelsAccess {
    Q_OBJECT
public:
    // The clock goes to the base class; the store is only referenced.
    explicit LiveLocalModelsAccess(LocalModels& store, const Clock& clock = Clock::system(),
                                   QObject* parent = nullptr);

    LocalModels::Status providerStatus(LocalProviderKind provider) const override;
    QList<LocalModel> models(LocalProviderKind provider) const override;
    QList<LocalModels::Pull> pulls() const override;
    QList<OllamaSearchHit> searchHits() const override;
    std::optional<QString> actionError() const override;
    QList<LocalModel> availableModels() const override;

    void refresh(LocalProviderKind provider) override;
    void pull(const QString& name) override;
    void cancelPull(const LocalModelRef& ref) override;
    void remove(const LocalModel& model) override;
    void search(const QString& query) override;

    QString llamaServerPath() const override;

private:
    // Not owned: the store must outlive this object, since each call goes through the reference.
    LocalModels& m_store;
};

}  // namespace quenmar
