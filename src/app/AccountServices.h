#pragma once

#include "accounts/Account.h"
#include "platform/ProcessRunner.h"

#include <QList>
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
    // The stored logins in their order, the active one included.
    virtual QList<Account> accountList() const { return {}; }
    // Claude Code's login becomes that account's; the outcome is reported
    // by the accounts themselves.
    virtual void switchAccount(const QString& /*id*/) {}
    // Stores the login Claude Code holds now as an account.
    virtual void addCurrentLogin() {}
};

}  // namespace quenmar
