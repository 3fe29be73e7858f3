#pragma once

#include "app/AccountServices.h"
#include "accounts/AccountService.h"
#include "accounts/UsageService.h"

#include <memory>

namespace quenmar {

// The stored Claude logins and the usage of the active one, polled while
// the application runs.
class LiveAccountServices : public AccountServices {
public:
    static constexpr double usageInterval = 300;
    static constexpr double inactiveAccountInterval = 1200;

    LiveAccountServices();
    ~LiveAccountServices() override;

    void start(const ProcessEnvironment& agentEnvironment) override;
    void stop() override;
    QList<Account> accountList() const override { return m_accounts->accounts; }
    void switchAccount(const QString& id) override { m_accounts->switchToUnderBusy(id); }
    void addCurrentLogin() override { m_accounts->captureCurrentLogin(); }

    AccountService& accounts() { return *m_accounts; }
    UsageService* usage() const { return m_usage.get(); }

private:
    std::unique_ptr<AccountService> m_accounts;
    std::unique_ptr<UsageService> m_usage;
};

}  // namespace quenmar
