#pragma once

#include "platform/ProcessRunner.h"

#include <QWidget>

namespace quenmar {



// Accounts and usage for the delegate: started once the agent is known,
// shown in every window's bar.
class AccountServices {
public:
    virtual ~AccountServices() = default;
    // The agent's environment names the Claude configuration folder.
    virtual void start(const ProcessEnvironment& /*agentEnvironment*/) {}
    virtual void stop() {}
    virtual void showAccounts(QWidget* /*bar*/) {}
    virtual void showUsage(QWidget* /*bar*/) {}
};

}  // namespace quenmar
