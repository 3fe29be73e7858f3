#pragma once

#include "app/AccountServices.h"
#include "accounts/AccountService.h"
#include "accounts/UsageService.h"

#include <QFuture>

#include <memory>

namespace quenmar {

// The stored Claude logins and the usage of the active one, polled while
// the application runs and shown in every window's bar.
class LiveAccountServices : public AccountServices {
public:
    static constexpr double usageInterval = 300;
    static constexpr double inactiveAccountInterval = 1200;

    // Both services read Claude Code's login in the agent's configuration
    // folder, known at the start; the usage service is made then.
    LiveAccountServices();
    // Services of the caller's making (tests); `usage` may be null.
    LiveAccountServices(const Clock& clock, std::unique_ptr<AccountService> accounts,
                        std::unique_ptr<UsageService> usage);
    ~LiveAccountServices() override;

    void start(const ProcessEnvironment& agentEnvironment) override;
    void stop() override;
    void showAccounts(StatusBarView& bar) override;
    void showUsage(StatusBarView& bar) override;
    void wireBar(StatusBarView& bar) override;

    // The bars' account actions.
    QFuture<bool> switchAccount(const QString& id) override;
    QFuture<bool> addCurrentLogin() override;
    QList<Account> accountList() const override;
    AccountService* accountService() override { return m_accounts.get(); }
    QList<LimitSource> limitSources() const override;
    void toggleAutoSwitch();

    AccountService& accounts() { return *m_accounts; }
    UsageService* usage() const { return m_usage.get(); }
    // Done once an interrupted switch is settled and polling runs.
    QFuture<void> started() const { return m_started; }

private:
    void wireServices();
    void beginPolling();
    void activeAccountChanged();
    void checkPace(const Usage& usage);
    void showUsageInAllBars();
    void showAccountsInAllBars();
    const Account* activeAccount() const;

    const Clock& m_clock;
    std::unique_ptr<AccountService> m_accounts;
    std::unique_ptr<UsageService> m_usage;
    QFuture<void> m_started;
    bool m_running = false;
    // The services are this class's own making and follow the agent's folder.
    bool m_followAgent = false;
};

}  // namespace quenmar
