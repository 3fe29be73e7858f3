#pragma once

#include "app/LocalModelServices.h"

namespace quenmar {

class LocalModels;

// The local-model store of the process behind the delegate's seam.
class LiveLocalModelServices : public LocalModelServices {
public:
    // Without a store, the process's shared one, made on first use.
    explicit LiveLocalModelServices(LocalModels* store = nullptr) : m_store(store) {}

    void setAgentEnvironment(const ProcessEnvironment& environment) override;
    void killStaleServer() override;
    void shutdown() override;
    std::shared_ptr<SessionTitler> makeSessionTitler(SessionTitlerHooks hooks) override;
    PiModelChoice piSessionModel() override;
    void prewarmPiSession() override;

private:
    LocalModels& store();

    LocalModels* m_store;
};

}  // namespace quenmar
