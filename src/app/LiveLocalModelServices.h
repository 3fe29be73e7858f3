#pragma once

#include "app/LocalModelServices.h"

#include <memory>

namespace quenmar {

class LocalModels;

// The local-model store of the process behind the delegate's seam.
class LiveLocalModelServices : public LocalModelServices {
public:
    // Without a store, the process's shared one. Made here, at once: the
    // sessions restored at launch may need its llama.cpp server before
    // anything else asks for the store.
    explicit LiveLocalModelServices(LocalModels* store = nullptr);

    void setAgentEnvironment(const ProcessEnvironment& environment) override;
    void killStaleServer() override;
    void shutdown() override;
    std::shared_ptr<SessionTitler> makeSessionTitler(SessionTitlerHooks hooks) override;
    PiModelChoice piSessionModel() override;
    void prewarmPiSession() override;
    std::optional<LocalModelRef> quickStartModel() override;
    void prewarmQuickStart() override;
    QFuture<QString> askQuickStart(const QString& system, const QString& user, const QByteArray& schema) override;
    bool quickStartStripsReference() override;
    LocalModelsAccess& settingsAccess() override;

private:
    LocalModels& store();

    LocalModels* m_store;
    std::unique_ptr<LocalModelsAccess> m_access;
};

}  // namespace quenmar
