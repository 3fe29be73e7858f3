#pragma once

#include "platform/ProcessRunner.h"

namespace quenmar {



// What the delegate needs of the local-model service; does nothing until
// local models are wired to the application.
class LocalModelServices {
public:
    virtual ~LocalModelServices() = default;
    virtual void setAgentEnvironment(const ProcessEnvironment& /*environment*/) {}
    virtual void killStaleServer() {}
    // Cancels downloads and stops the server this application started.
    virtual void shutdown() {}
};

}  // namespace quenmar
